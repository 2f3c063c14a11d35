/*
 * Carries animation from the words of a game description to the engine's clips and Animation
 * components, in two stages. The reading functions check the words and store curves, events and
 * clip lists in the description, where other assets are held as indices into the scene's shared
 * assets. The filling functions later turn these records into runtime objects and look the indices
 * up in an array of made objects, which must therefore keep the same order. A statement reader
 * returns its complaint as text, and an empty string means the statement was accepted. Key times
 * are checked while reading because the slopes worked out later divide by their differences.
 */
#include "Tools/DataFolderWriter/WrittenAnimation.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Tools/ClipCompiler/ClipCompiler.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace WrittenAnimationDetail
{
// Compares the name with each entry of the class table, exact in spelling and case. Gives -1 when
// no entry matches, which the caller turns into an error.
int TableClassID(const std::string& name)
{
    for (int i = 0; i < GetClassTableSize(); ++i)
        if (name == GetClassTableEntry(i).className)
            return GetClassTableEntry(i).classID;
    return -1;
}

// Decides whether the word after a curve's names is a tangent mode. Any other word there is taken
// as the first key's time and fails as a number if it is not one.
bool IsTangentMode(const std::string& word)
{
    return word == "linear" || word == "smooth" || word == "flat" || word == "step";
}

// "curve KIND ..." after an AnimationClip asset.
std::string CurveStatement(const std::vector<std::string>& w, SceneDescription& scene, AnimationClipAssetDescription& clip)
{
    AnimationCurveDescription curve;
    // The two branches make a temporary string, not a reference into the words. Binding it to a
    // const reference keeps it alive to the end of the function.
    const std::string& kind = w.size() > 1 ? w[1] : std::string();
    size_t i = 2;
    int components = 0;
    if (kind == "position" || kind == "scale" || kind == "rotation")
    {
        curve.kind = kind == "position" ? AnimationCurveDescription::kPosition
                     : kind == "scale"  ? AnimationCurveDescription::kScale
                                        : AnimationCurveDescription::kRotation;
        components = kind == "rotation" ? 4 : 3;
        // The count is checked before the path is taken, as w[i++] does no check of its own. The
        // float and object curves below need five words for the same reason: the statement, the
        // kind, a path, a class and an attribute.
        if (w.size() < 3)
            return "'curve " + kind + "' names the path of its transform";
        curve.path = w[i++];
    }
    else if (kind == "float" || kind == "object")
    {
        curve.kind = kind == "float" ? AnimationCurveDescription::kFloat : AnimationCurveDescription::kObject;
        components = kind == "float" ? 1 : 0;
        if (w.size() < 5)
            return "'curve " + kind + "' names a path, a class and an attribute";
        curve.path = w[i++];
        // The class is stored as its ID, so a misspelt name is refused here. The index moves on
        // only after the check because the message still quotes the word.
        curve.classID = TableClassID(w[i]);
        if (curve.classID < 0)
            return "no class is named '" + w[i] + "'";
        ++i;
        curve.attribute = w[i++];
    }
    else
        return "a curve is 'curve position', 'rotation', 'scale', 'float' or 'object'";
    // A single dot is how a description writes the empty path.
    if (curve.path == ".")
        curve.path.clear();
    // Object curves have no values to slope between, so they take no tangent mode. Without one the
    // curve keeps the description's default.
    if (curve.kind != AnimationCurveDescription::kObject && i < w.size() && IsTangentMode(w[i]))
        curve.tangents = w[i++];
    // The numbers one key takes up: 4 for position and scale, 5 for rotation, 2 for float. For an
    // object curve this is 1, as its keys list holds only times.
    const size_t perKey = size_t(components) + 1;
    const size_t remaining = w.size() - i;
    if (curve.kind == AnimationCurveDescription::kObject)
    {
        if (remaining == 0 || remaining % 2 != 0)
            return "an object curve's keys are pairs of a time and an asset";
        for (; i < w.size(); i += 2)
        {
            float time = 0.0f;
            if (!ParseFloat(w[i], time))
                return "a key's time is a number, not '" + w[i] + "'";
            const int asset = FindSceneAsset(scene, w[i + 1]);
            if (asset < 0)
                return "the key's object '" + w[i + 1] + "' is no earlier asset of the scene";
            // Times and assets go into two lists that stay in step: objects[k] is the asset shown
            // from keys[k] on. FillWrittenAnimationClip relies on both having the same length.
            curve.keys.push_back(time);
            curve.objects.push_back(asset);
        }
    }
    else
    {
        if (remaining == 0 || remaining % perKey != 0)
            return Format("a '%s' curve's keys are a time and %d value(s) each", kind.c_str(), components);
        // The list gets its full size first because the numbers are parsed straight into its
        // storage. Eight numbers on a position curve are two keys of four; seven would have been
        // refused above.
        curve.keys.resize(remaining);
        if (!ParseFloatWords(w, i, remaining, curve.keys.data()))
            return "a key's time and values are numbers";
    }
    // Compares each key's time with the one before it, starting at the second key: a position
    // curve compares keys[4] with keys[0], then keys[8] with keys[4]. Written as 'not greater',
    // the test also refuses equal times and values that are not numbers. ComponentCurve needs
    // this, since it divides by the difference of neighbouring times.
    for (size_t k = perKey; k < curve.keys.size(); k += curve.kind == AnimationCurveDescription::kObject ? 1 : perKey)
        if (!(curve.keys[k] > curve.keys[k - (curve.kind == AnimationCurveDescription::kObject ? 1 : perKey)]))
            return "a curve's key times rise from key to key";
    // Added only after every check has passed, so a refused statement leaves no half-read curve in
    // the clip.
    clip.curves.push_back(curve);
    return std::string();
}

// "event T FUNCTION [float F] [int I] [string S] [object ASSET]".
std::string EventStatement(const std::vector<std::string>& w, SceneDescription& scene, AnimationClipAssetDescription& clip)
{
    AnimationEventDescription event;
    if (w.size() < 3 || !ParseFloat(w[1], event.time))
        return "an event is 'event TIME FUNCTION' with its argument";
    event.function = w[2];
    // Arguments come as a word and its value, hence the step of two. Different kinds can be
    // combined in one event; if a kind is given twice, the later value replaces the earlier one.
    for (size_t i = 3; i < w.size(); i += 2)
    {
        if (i + 1 >= w.size())
            return "the event's '" + w[i] + "' needs its value";
        const std::string& value = w[i + 1];
        // A value that does not parse does not return here. It falls through the remaining tests
        // to the message at the end of the loop, which quotes both words.
        if (w[i] == "float" && ParseFloat(value, event.floatParameter))
            continue;
        if (w[i] == "int" && ParseInt(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                      event.intParameter))
            continue;
        if (w[i] == "string")
        {
            event.stringParameter = value;
            continue;
        }
        if (w[i] == "object")
        {
            // Kept as an index into the shared assets; the object itself is looked up when the
            // clip is filled.
            event.object = FindSceneAsset(scene, value);
            if (event.object < 0)
                return "the event's object '" + value + "' is no earlier asset of the scene";
            continue;
        }
        return "an event's argument is 'float F', 'int I', 'string S' or 'object ASSET', not '" + w[i] + " " + value +
               "'";
    }
    clip.events.push_back(event);
    return std::string();
}

// The keys of one component with the description's tangents.
AnimationCurve ComponentCurve(const AnimationCurveDescription& description, int component, int components)
{
    // Picks one component out of the interleaved keys. In a rotation curve a key takes five
    // numbers, so component 2 of the second key is at 5 + 1 + 2 = 8 and its time at 5.
    const size_t perKey = size_t(components) + 1;
    AnimationCurve curve;
    for (size_t k = 0; k + perKey <= description.keys.size(); k += perKey)
        curve.AddKey(Keyframe(description.keys[k], description.keys[k + 1 + size_t(component)]));
    const int n = curve.GetKeyCount();
    for (int k = 0; k < n; ++k)
    {
        // Only slopes are changed in this loop, while the slope calculation reads times and
        // values, so the order of the keys does not matter. The step mode sets an infinite
        // outgoing slope, which holds the value until the next key. The flat mode has no branch
        // and leaves the slopes as the key was made with.
        Keyframe& key = curve.GetKey(k);
        if (description.tangents == "linear")
        {
            // The rise between two keys over the time between them: from value 1 at time 0 to
            // value 5 at time 2 it is 2. The divisor is not zero because the reader refuses key
            // times that do not rise.
            const auto slope = [&](int a, int b)
            { return (curve.GetKey(b).value - curve.GetKey(a).value) / (curve.GetKey(b).time - curve.GetKey(a).time); };
            // The first key has nothing before it and the last nothing after it, so those outer
            // slopes are 0. A clip with a single key gets 0 on both sides.
            key.inSlope = k > 0 ? slope(k - 1, k) : 0.0f;
            key.outSlope = k + 1 < n ? slope(k, k + 1) : 0.0f;
        }
        else if (description.tangents == "step")
            key.outSlope = std::numeric_limits<float>::infinity();
    }
    // Smoothing works on the curve and a key's index, so it runs in a pass of its own once all
    // keys are in place.
    if (description.tangents == "smooth")
        for (int k = 0; k < n; ++k)
            SmoothKeyTangents(curve, k, 0.0f);
    // The slopes were written through references to the keys, so anything the curve had cached
    // from them has to be dropped before it is used.
    curve.InvalidateCache();
    return curve;
}

// Builds one plain curve for each component and merges it into that component of the vector or
// quaternion curve. The parts fit together because they are all cut from the same keys and so
// share their times.
template <class T>
void MergeInto(const AnimationCurveDescription& description, int components, AnimationCurveTpl<T>& curve)
{
    for (int c = 0; c < components; ++c)
        MergeComponentCurve(ComponentCurve(description, c, components), c, curve);
}
} // namespace WrittenAnimationDetail

// The result tells only whether the word is a clip option. A known option with a bad value still
// returns true and puts its reason in error, so a caller has to look at both. The index is left on
// the last word used, not past it. 'rate' or 'wrap' as the final word has no value and counts as
// not recognised.
bool ReadAnimationClipOption(const std::vector<std::string>& w, size_t& i, AnimationClipAssetDescription& clip,
                             std::string& error)
{
    const std::string& word = w[i];
    if (word == "rate" && i + 1 < w.size())
    {
        // Asking for 'not above 0' refuses zero, negative rates and values that are not numbers in
        // one test.
        if (!ParseFloat(w[++i], clip.sampleRate) || !(clip.sampleRate > 0.0f))
            error = "a clip's rate is a number of frames a second above 0";
    }
    else if (word == "wrap" && i + 1 < w.size())
    {
        const std::string& mode = w[++i];
        // The four names become 1, 2, 4 and 8. Any other word gives -1 for the moment and is then
        // tried as a number, so 'wrap 2' and 'wrap loop' come to the same. The separate option
        // 'loop' sets another field, which is used only when the clip is compiled.
        clip.wrapMode = mode == "once" ? 1 : mode == "loop" ? 2 : mode == "pingpong" ? 4 : mode == "clampforever" ? 8 : -1;
        if (clip.wrapMode < 0 && !ParseInt(mode, 0, 8, clip.wrapMode))
            error = "a clip's wrap mode is once, loop, pingpong, clampforever or a number from 0 to 8";
    }
    else if (word == "compressed")
        clip.compressed = true;
    else if (word == "compiled")
        clip.compiled = true;
    else if (word == "dense")
        clip.dense = true;
    else if (word == "loop")
        clip.loop = true;
    else
        return false;
    return true;
}

bool IsAnimationStatement(const std::string& keyword)
{
    return keyword == "curve" || keyword == "event";
}

// Statements belong to the asset opened last, so the clip is the final entry of the list and
// openClass has to confirm that it is one. Callers should test the keyword with
// IsAnimationStatement first, because every word other than 'curve' is read as an event here.
std::string ReadAnimationStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass)
{
    if (openClass != int(ClassID::AnimationClip) || scene.sharedAssets.empty())
        return "'" + w[0] + "' belongs to an AnimationClip asset";
    AnimationClipAssetDescription& clip = scene.sharedAssets.back().animationClip;
    return w[0] == "curve" ? WrittenAnimationDetail::CurveStatement(w, scene, clip)
                           : WrittenAnimationDetail::EventStatement(w, scene, clip);
}

// Can be called for an asset of any class: one that is no clip is left alone and counts as
// success. The one way to fail is the compile step at the end, which is given error for its
// reason. The assets array must follow the order of the scene's shared assets, as the stored
// indices point into it.
bool FillWrittenAnimationClip(Object& asset, const AnimationClipAssetDescription& description,
                              const std::vector<Object*>& assets, std::string& error)
{
    using namespace WrittenAnimationDetail;
    if (!asset.IsDerivedFrom(ClassID::AnimationClip))
        return true;
    AnimationClip& clip = static_cast<AnimationClip&>(asset);
    clip.SetSampleRate(description.sampleRate);
    clip.SetWrapMode(description.wrapMode);
    clip.SetCompressed(description.compressed);
    for (const AnimationCurveDescription& curve : description.curves)
        switch (curve.kind)
        {
        case AnimationCurveDescription::kPosition:
        case AnimationCurveDescription::kScale:
        {
            Vector3Curve record;
            record.path = curve.path;
            // Position and scale have the same three-part shape, so they share this code and
            // differ only in the list of the clip they are added to.
            MergeInto(curve, 3, record.curve);
            (curve.kind == AnimationCurveDescription::kPosition ? clip.GetPositionCurves() : clip.GetScaleCurves())
                .push_back(record);
            break;
        }
        case AnimationCurveDescription::kRotation:
        {
            QuaternionCurve record;
            record.path = curve.path;
            MergeInto(curve, 4, record.curve);
            clip.GetRotationCurves().push_back(record);
            break;
        }
        case AnimationCurveDescription::kFloat:
        {
            FloatCurve record;
            record.path = curve.path;
            record.classID = curve.classID;
            record.attribute = curve.attribute;
            // A float curve has one component, so it needs no merging and takes the plain curve as
            // it is.
            record.curve = ComponentCurve(curve, 0, 1);
            clip.GetFloatCurves().push_back(record);
            break;
        }
        case AnimationCurveDescription::kObject:
        {
            PPtrCurve record;
            record.path = curve.path;
            record.classID = curve.classID;
            record.attribute = curve.attribute;
            for (size_t k = 0; k < curve.keys.size(); ++k)
            {
                PPtrKeyframe key;
                key.time = curve.keys[k];
                const int index = curve.objects[k];
                // An index that is negative or past the end gives a key with no object. The key
                // itself stays, so the times of the curve are unchanged.
                key.value = PPtr<Object>(index >= 0 && size_t(index) < assets.size() ? assets[size_t(index)] : nullptr);
                record.curve.push_back(key);
            }
            clip.GetPPtrCurves().push_back(record);
            break;
        }
        }
    for (const AnimationEventDescription& described : description.events)
    {
        AnimationEvent event;
        event.time = described.time;
        event.functionName = described.function;
        event.floatParameter = described.floatParameter;
        event.intParameter = described.intParameter;
        event.data = described.stringParameter;
        // Here an index out of range leaves the event's reference as it was made, and the event is
        // still added.
        if (described.object >= 0 && size_t(described.object) < assets.size())
            event.objectReferenceParameter = PPtr<Object>(assets[size_t(described.object)]);
        clip.AddEvent(event);
    }
    // Called once, after the curves and events are all in and before the compiler gets the clip.
    clip.Changed();
    if (!description.compiled)
        return true;
    ClipCompilerSettings settings;
    // 'dense' and 'loop' have an effect only on a clip that is also marked 'compiled', since
    // without it the function has returned above.
    settings.dense = description.dense;
    settings.loopTime = description.loop;
    return CompileAnimationClip(clip, settings, error);
}

bool IsLegacyAnimationStatement(const std::string& keyword)
{
    return keyword == "animation";
}

// The object is null when no game object is open. Clips are stored as indices and may be any
// AnimationClip already in the scene's assets.
std::string ReadLegacyAnimationStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                         const SceneDescription& scene)
{
    if (!object)
        return "'animation' belongs to a game object";
    WrittenLegacyAnimationSettings& settings = object->legacyAnimation;
    for (size_t i = 1; i < w.size(); ++i)
    {
        // The word may stand anywhere among the clips. It is tested before the asset lookup, so a
        // clip named 'play' cannot be listed.
        if (w[i] == "play")
        {
            settings.play = true;
            continue;
        }
        const int asset = FindSceneAsset(scene, w[i]);
        if (asset < 0 || scene.sharedAssets[size_t(asset)].classID != int(ClassID::AnimationClip))
            return "an animation's clips are AnimationClip assets of the scene ('" + w[i] + "' is none)";
        settings.clips.push_back(asset);
    }
    // Reached with no clips by 'animation' alone and also by 'animation play'.
    if (settings.clips.empty())
        return "an animation names its clips: 'animation CLIP... [play]'";
    // The component is added only once the statement is accepted. The settings filled above are
    // what FillWrittenLegacyAnimation later puts into it.
    object->components.push_back(int(ClassID::Animation));
    return std::string();
}

// Does nothing for a component of another class, so it can be called without a check. Every index
// in range must lead to a made object, because its instance ID is read from it.
void FillWrittenLegacyAnimation(Object& component, const WrittenLegacyAnimationSettings& settings,
                                const std::vector<Object*>& assets)
{
    if (!component.IsDerivedFrom(ClassID::Animation))
        return;
    Animation& animation = static_cast<Animation&>(component);
    std::vector<PPtr<AnimationClip>> clips;
    // Indices outside the array are skipped, so the list can end up shorter than the statement's
    // but keeps its order.
    for (int index : settings.clips)
        if (index >= 0 && size_t(index) < assets.size())
            clips.push_back(PPtr<AnimationClip>(assets[size_t(index)]->GetInstanceID()));
    animation.SetClips(clips);
    // The first clip listed becomes the default one. If no clip is left, the default is cleared,
    // and the test for an empty list must come before front() is called.
    animation.SetClip(clips.empty() ? nullptr : clips.front().Resolve());
    animation.SetPlayAutomatically(settings.play);
}
