/*
 * Turns controller and animator statements into description records, and later writes those
 * records into live controller and Animator objects. The Read functions add to the scene's last
 * shared asset or to a game object, and refer to other assets by index; the Fill functions take a
 * list of made objects addressed by those same indices. Names stay strings until
 * AssembleController hashes them into ids and builds the blob records. A name is looked up the
 * moment its statement is read, so clips, controllers and states must be declared before whatever
 * mentions them. A reader returns an empty string on success, otherwise the message to report.
 */
#include "Tools/DataFolderWriter/WrittenControllers.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// The position returned here is what transitions keep as their from and to, and it later becomes
// the state's index in the state machine. It stays valid because states are only ever appended to
// a layer.
int FindState(const ControllerLayerDescription& layer, const std::string& name)
{
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name)
            return int(i);
    return -1;
}

// Reads the options first, in any order, then exactly one ending that says what the state plays.
// The state is built in a local and joins the layer only at the end, so a refused statement leaves
// the layer as it was.
std::string StateStatement(const std::vector<std::string>& w, SceneDescription& scene, ControllerLayerDescription& layer)
{
    if (w.size() < 2)
        return "a state is 'state NAME ... clip CLIP' or '... blend PARAMETER T CLIP ...'";
    ControllerStateDescription state;
    state.name = w[1];
    // Names must be unique within a layer because transitions find their states by name alone.
    if (FindState(layer, state.name) >= 0)
        return "the layer has a state '" + state.name + "' already";
    // The index outlives the loop: it stops at the first word that is no option, which has to be
    // "clip" or "blend". An option missing its number, such as a trailing "speed", also stops the
    // loop and is then refused by the ending check.
    size_t i = 2;
    for (; i < w.size(); ++i)
    {
        if (w[i] == "speed" && i + 1 < w.size())
        {
            if (!ParseFloat(w[++i], state.speed))
                return "a state's speed is a number";
        }
        else if (w[i] == "offset" && i + 1 < w.size())
        {
            if (!ParseFloat(w[++i], state.cycleOffset))
                return "a state's offset is a number";
        }
        else if (w[i] == "loop")
            state.loop = true;
        else if (w[i] == "mirror")
            state.mirror = true;
        else
            break;
    }
    // The clip must be the very last word. In "state Walk speed 2 loop clip WalkA" there are 7
    // words and the loop stops at index 5, so 5 + 2 == 7 holds; one more word after the clip would
    // be refused.
    if (i + 1 < w.size() && w[i] == "clip" && i + 2 == w.size())
    {
        const int clip = FindSceneAsset(scene, w[i + 1]);
        if (clip < 0)
            return "the state's clip '" + w[i + 1] + "' is no earlier asset of the scene";
        state.clips.push_back(clip);
    }
    else if (i + 1 < w.size() && w[i] == "blend" && (w.size() - i - 2) >= 2 && (w.size() - i - 2) % 2 == 0)
    {
        // The words after the parameter come in pairs of threshold and clip, at least one pair.
        // For "blend Speed 0 Idle 1 Run" four words remain, giving two pairs. The bound test on i
        // + 1 comes first in the condition, so the unsigned subtraction cannot wrap below zero.
        state.blendParameter = w[i + 1];
        for (size_t k = i + 2; k < w.size(); k += 2)
        {
            float threshold = 0.0f;
            if (!ParseFloat(w[k], threshold))
                return "a blend threshold is a number, not '" + w[k] + "'";
            // Written as a negated "greater than" so that an equal threshold is refused along with
            // a falling one, and so is any comparison that involves a NaN.
            if (!state.thresholds.empty() && !(threshold > state.thresholds.back()))
                return "a blend's thresholds rise from clip to clip";
            const int clip = FindSceneAsset(scene, w[k + 1]);
            if (clip < 0)
                return "the blend's clip '" + w[k + 1] + "' is no earlier asset of the scene";
            // Thresholds and clips grow together, so entry k of one belongs to entry k of the
            // other; AssembleController reads both with one index. A single-clip state leaves the
            // thresholds empty.
            state.thresholds.push_back(threshold);
            state.clips.push_back(clip);
        }
    }
    else
        return "a state ends with 'clip CLIP' or 'blend PARAMETER T CLIP T CLIP ...'";
    layer.states.push_back(state);
    return std::string();
}

// Both ends must name states the layer already has, so a transition follows the states it joins.
// The options and conditions after them may come in any order, and conditions are kept in the
// order given.
std::string TransitionStatement(const std::vector<std::string>& w, ControllerLayerDescription& layer)
{
    if (w.size() < 3)
        return "a transition is 'transition FROM TO ...'";
    ControllerTransitionDescription t;
    t.from = w[1] == "any" ? -1 : FindState(layer, w[1]);
    // An unknown name and "any" both leave from at -1, so the word itself has to be tested to tell
    // a mistake from an any-state transition.
    if (w[1] != "any" && t.from < 0)
        return "the layer has no state '" + w[1] + "'";
    t.to = FindState(layer, w[2]);
    if (t.to < 0)
        return "the layer has no state '" + w[2] + "'";
    for (size_t i = 3; i < w.size(); ++i)
    {
        // A reference to the keyword, which stays on it when ++i moves on to the value; the error
        // texts below rely on that.
        const std::string& word = w[i];
        ControllerTransitionDescription::Condition c;
        if ((word == "duration" || word == "offset" || word == "exit") && i + 1 < w.size())
        {
            float value = 0.0f;
            if (!ParseFloat(w[++i], value))
                return "a transition's " + word + " is a number";
            if (word == "duration")
                t.duration = value;
            else if (word == "offset")
                t.offset = value;
            else
            {
                // An exit time is stored as a condition of its own, without a parameter, rather
                // than as a field of the transition. "exit 0.9 if Jump" therefore makes two
                // conditions, modes 5 and 1.
                c.mode = 5;
                c.exitTime = value;
                t.conditions.push_back(c);
            }
        }
        else if (word == "interruptible")
            t.atomic = false;
        else if (word == "self")
            t.toSelf = true;
        else if ((word == "if" || word == "ifnot") && i + 1 < w.size())
        {
            // The two boolean tests take a parameter and no threshold, so they use up one
            // following word where the comparisons below use two.
            c.mode = word == "if" ? 1 : 2;
            c.parameter = w[++i];
            t.conditions.push_back(c);
        }
        else if ((word == "greater" || word == "less" || word == "equals" || word == "notequal") && i + 2 < w.size())
        {
            // Modes 3, 4, 6 and 7; the gap at 5 is the exit time condition above. "less Speed 0.1"
            // becomes mode 4 with parameter "Speed" and threshold 0.1.
            c.mode = word == "greater" ? 3 : word == "less" ? 4 : word == "equals" ? 6 : 7;
            c.parameter = w[++i];
            if (!ParseFloat(w[++i], c.threshold))
                return "a condition's threshold is a number";
            t.conditions.push_back(c);
        }
        else
            return "a transition takes duration, offset, exit, interruptible, self and conditions, not '" + word + "'";
    }
    layer.transitions.push_back(t);
    return std::string();
}

// The one place where names become ids. Parameters, the conditions and blend trees that read them,
// clips, states and layers all pass through it, so equal spelling is what links a condition to its
// parameter.
UInt32 Id(const std::string& name)
{
    return CRC32OfString(name.c_str());
}

// The assembled constant in the controller's allocator, with the names and
// the clip list.
bool AssembleController(AnimatorController& controller, const AnimatorControllerAssetDescription& description,
                        const std::vector<Object*>& assets, std::string& error)
{
    // All records below come from the controller's own allocator, since the finished constant is
    // handed to the controller and must live as long as it does.
    BlobAllocator& allocator = controller.GetBlobAllocator();
    std::map<UInt32, std::string>& names = controller.GetTOS();
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(allocator);
    // The types are collected in statement order, so that entry i of the value array describes
    // parameter i in the loop further down.
    std::vector<UInt32> types;
    for (const ControllerParameterDescription& p : description.parameters)
        types.push_back(p.type);
    ValueArrayConstant* values = CreateValueArrayConstant(types.data(), UInt32(types.size()), allocator);
    ValueArray* defaults = values ? CreateValueArray(*values, allocator) : nullptr;
    if (!constant || !values || !defaults)
    {
        error = "no memory for the controller";
        return false;
    }
    // Each parameter has an entry at its own position, but its default sits in an array per value
    // type, at the slot m_Index gives. Bools and triggers share the bool array. Values were read
    // as floats, so an int default of 2.7 is cut to 2, and any non-zero bool is true.
    for (size_t i = 0; i < description.parameters.size(); ++i)
    {
        const ControllerParameterDescription& p = description.parameters[i];
        ValueConstant& entry = values->m_ValueArray[i];
        entry.m_ID = Id(p.name);
        names[entry.m_ID] = p.name;
        if (p.type == 1)
            defaults->m_FloatValues[entry.m_Index] = p.value;
        else if (p.type == 3)
            defaults->m_IntValues[entry.m_Index] = SInt32(p.value);
        else
            defaults->m_BoolValues[entry.m_Index] = p.value != 0.0f;
    }
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(defaults);

    auto condition = [&](const ControllerTransitionDescription::Condition& c)
    {
        ConditionConstant* made = NewBlobRecord<ConditionConstant>(allocator);
        made->m_ConditionMode = c.mode;
        // Exit time conditions name no parameter and get id 0 instead of the hash of an empty
        // name.
        made->m_EventID = c.parameter.empty() ? 0 : Id(c.parameter);
        made->m_EventThreshold = c.threshold;
        made->m_ExitTime = c.exitTime;
        return made;
    };
    auto transition = [&](const ControllerTransitionDescription& t)
    {
        TransitionConstant* made = NewBlobRecord<TransitionConstant>(allocator);
        // The destination is a position in the layer's state list. It can be used unchanged
        // because the states are built in that same order below.
        made->m_DestinationState = UInt32(t.to);
        made->m_TransitionDuration = t.duration;
        made->m_TransitionOffset = t.offset;
        made->m_Atomic = t.atomic;
        made->m_CanTransitionToSelf = t.toSelf;
        made->m_ConditionConstantCount = UInt32(t.conditions.size());
        OffsetPtr<ConditionConstant>* list = NewBlobArray<OffsetPtr<ConditionConstant>>(allocator, t.conditions.size());
        for (size_t i = 0; list && i < t.conditions.size(); ++i)
            list[i].Set(condition(t.conditions[i]));
        made->m_ConditionConstantArray.Set(list);
        return made;
    };

    std::vector<LayerConstant*> layers;
    std::vector<StateMachineConstant*> machines;
    AnimationClipVector& clips = controller.GetClipList();
    // The clip list is rebuilt from nothing, one entry per leaf in layer, state and clip order.
    // With a first layer of one single-clip state and one three-clip blend, the second layer's
    // clips begin at index 4. A clip used by two states is listed twice.
    clips.clear();
    for (size_t l = 0; l < description.layers.size(); ++l)
    {
        const ControllerLayerDescription& layer = description.layers[l];
        std::vector<StateConstant*> states;
        std::vector<TransitionConstant*> anyState;
        for (size_t s = 0; s < layer.states.size(); ++s)
        {
            const ControllerStateDescription& state = layer.states[s];
            BlendTreeConstant* tree = nullptr;
            std::vector<UInt32> clipIDs;
            for (int asset : state.clips)
            {
                // An asset that was not made still gets its entry, with id 0 and a null reference.
                // Skipping it would shift every later clip against the leaves it belongs to.
                Object* object = asset >= 0 && size_t(asset) < assets.size() ? assets[size_t(asset)] : nullptr;
                clipIDs.push_back(object ? Id(object->GetName()) : 0);
                clips.push_back(PPtr<AnimationClip>(object ? object->GetInstanceID() : 0));
            }
            // Taking the first id relies on StateStatement, which accepts no state without at
            // least one clip.
            if (state.blendParameter.empty())
                tree = CreateSingleClipBlendTree(clipIDs[0], allocator);
            else
            {
                tree = NewBlobRecord<BlendTreeConstant>(allocator);
                const size_t n = clipIDs.size();
                // A blend tree is a flat array with the root at 0 and the leaves behind it. Three
                // clips give four nodes, and the root's child indices are 1, 2 and 3.
                OffsetPtr<BlendTreeNodeConstant>* nodes = NewBlobArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, n + 1);
                BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
                Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(allocator);
                UInt32* children = NewBlobArray<UInt32>(allocator, n);
                float* thresholds = NewBlobArray<float>(allocator, n);
                root->m_BlendEventID = Id(state.blendParameter);
                for (size_t c = 0; c < n; ++c)
                {
                    // Child c is node c + 1 because the root takes the first slot; the threshold
                    // keeps the plain index c.
                    children[c] = UInt32(c + 1);
                    thresholds[c] = state.thresholds[c];
                    BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(allocator);
                    leaf->m_ClipID = clipIDs[c];
                    leaf->m_Duration = 1.0f;
                    nodes[c + 1].Set(leaf);
                }
                root->m_ChildIndices.Set(children);
                root->m_ChildCount = UInt32(n);
                data->m_ChildThresholdArray.Set(thresholds);
                data->m_ChildCount = UInt32(n);
                root->m_Blend1dData.Set(data);
                nodes[0].Set(root);
                tree->m_NodeArray.Set(nodes);
                tree->m_NodeCount = UInt32(n + 1);
            }
            std::vector<TransitionConstant*> own;
            // A state carries the transitions that leave it, in statement order. The any-state
            // ones have from at -1, match no state here, and are gathered once per layer after
            // this loop.
            for (const ControllerTransitionDescription& t : layer.transitions)
                if (t.from == int(s))
                    own.push_back(transition(t));
            // State "Walk" in layer "Base" is stored under both "Walk" and "Base.Walk". The path
            // keeps states apart when two layers use the same state name.
            const std::string path = layer.name + "." + state.name;
            names[Id(state.name)] = state.name;
            names[Id(path)] = path;
            states.push_back(CreateStateConstant(own, {tree}, Id(state.name), Id(path), 0, state.speed,
                                                 state.cycleOffset, true, state.loop, state.mirror, allocator));
        }
        for (const ControllerTransitionDescription& t : layer.transitions)
            if (t.from < 0)
                anyState.push_back(transition(t));
        machines.push_back(CreateStateMachineConstant(states, anyState, 0, 1, allocator));
        LayerConstant* made = NewBlobRecord<LayerConstant>(allocator);
        // Layer l uses machine l: one machine is pushed per layer in this same pass, so the two
        // lists must keep growing together.
        made->m_StateMachineIndex = UInt32(l);
        made->m_Binding = Id(layer.name);
        made->m_LayerBlendingMode = layer.additive ? 1 : 0;
        made->m_DefaultWeight = layer.weight;
        names[made->m_Binding] = layer.name;
        layers.push_back(made);
    }
    // Stores a list of record pointers as a count and a blob array of offset pointers. The record
    // type comes from the vector's element with its reference and pointer stripped; decltype does
    // not evaluate records[0], so an empty list is fine.
    auto setPointers = [&](auto& array, UInt32& count, auto& records)
    {
        typedef std::remove_pointer_t<std::remove_reference_t<decltype(records[0])>> Record;
        count = UInt32(records.size());
        OffsetPtr<Record>* list = NewBlobArray<OffsetPtr<Record>>(allocator, records.size());
        for (size_t i = 0; list && i < records.size(); ++i)
            list[i].Set(records[i]);
        array.Set(list);
    };
    setPointers(constant->m_LayerArray, constant->m_LayerCount, layers);
    setPointers(constant->m_StateMachineArray, constant->m_StateMachineCount, machines);
    // The check needs the layer and machine arrays in place, so it runs last. Only a constant that
    // passes it is set as the controller's own; otherwise the reason is left in error.
    if (!CheckControllerConstant(*constant, &error))
        return false;
    controller.GetControllerMember() = constant;
    return true;
}
} // namespace

// These keywords must match the branches of ReadControllerStatement, whose last line treats
// whatever is not "state" as a transition.
bool IsControllerStatement(const std::string& keyword)
{
    return keyword == "parameter" || keyword == "layer" || keyword == "state" || keyword == "transition" ||
           keyword == "base" || keyword == "override";
}

// Expects at least the keyword in w. It first checks that the open asset is of the class the
// keyword belongs to, then adds to the last shared asset, which is the open one.
std::string ReadControllerStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass)
{
    const bool overrides = w[0] == "base" || w[0] == "override";
    const int wanted = int(overrides ? ClassID::AnimatorOverrideController : ClassID::AnimatorController);
    if (openClass != wanted || scene.sharedAssets.empty())
        return "'" + w[0] + "' belongs to an " +
               std::string(overrides ? "AnimatorOverrideController" : "AnimatorController") + " asset";
    AnimatorControllerAssetDescription& controller = scene.sharedAssets.back().animatorController;
    if (w[0] == "base" || w[0] == "override")
    {
        if (w.size() != size_t(w[0] == "base" ? 2 : 3))
            return w[0] == "base" ? "'base CONTROLLER'" : "'override ORIGINAL REPLACEMENT'";
        // Every name is resolved before anything is stored, so an override with one unknown clip
        // adds nothing. A second "base" replaces the first, while overrides pile up in order.
        std::vector<int> found;
        for (size_t i = 1; i < w.size(); ++i)
        {
            const int asset = FindSceneAsset(scene, w[i]);
            if (asset < 0)
                return "'" + w[i] + "' is no earlier asset of the scene";
            found.push_back(asset);
        }
        if (w[0] == "base")
            controller.base = found[0];
        else
            controller.overrides.push_back({found[0], found[1]});
        return std::string();
    }
    if (w[0] == "parameter")
    {
        if (w.size() < 3 || w.size() > 4)
            return "a parameter is 'parameter NAME float|int|bool|trigger [VALUE]'";
        ControllerParameterDescription p;
        p.name = w[1];
        // 0 is no type code here and marks an unknown word, which the next check refuses.
        p.type = w[2] == "float" ? 1 : w[2] == "int" ? 3 : w[2] == "bool" ? 4 : w[2] == "trigger" ? 9 : 0;
        if (p.type == 0)
            return "a parameter is a float, an int, a bool or a trigger";
        // The value is optional; without it the description's default of 0 stands, which for a
        // bool or trigger means false.
        if (w.size() == 4 && !ParseFloat(w[3], p.value))
            return "a parameter's value is a number";
        controller.parameters.push_back(p);
        return std::string();
    }
    if (w[0] == "layer")
    {
        if (w.size() < 2)
            return "a layer is 'layer NAME [weight W] [additive]'";
        ControllerLayerDescription layer;
        layer.name = w[1];
        for (size_t i = 2; i < w.size(); ++i)
        {
            if (w[i] == "weight" && i + 1 < w.size())
            {
                if (!ParseFloat(w[++i], layer.weight))
                    return "a layer's weight is a number";
            }
            else if (w[i] == "additive")
                layer.additive = true;
            else
                return "a layer takes 'weight W' and 'additive', not '" + w[i] + "'";
        }
        // From here on this layer is the last one, so the states and transitions that follow go to
        // it until another "layer" line comes.
        controller.layers.push_back(layer);
        return std::string();
    }
    if (controller.layers.empty())
        return "'" + w[0] + "' belongs to a layer: 'layer NAME' comes first";
    return w[0] == "state" ? StateStatement(w, scene, controller.layers.back())
                           : TransitionStatement(w, controller.layers.back());
}

// Works on an asset that already exists, with the other made objects in assets at the indices the
// descriptions hold. References are stored as instance ids.
bool FillWrittenController(Object& asset, const AnimatorControllerAssetDescription& description,
                           const std::vector<Object*>& assets, std::string& error)
{
    if (asset.IsDerivedFrom(ClassID::AnimatorOverrideController))
    {
        AnimatorOverrideController& controller = static_cast<AnimatorOverrideController&>(asset);
        // Without a "base" line the index is still -1 and the controller's reference is left as it
        // is.
        if (description.base >= 0 && size_t(description.base) < assets.size())
            controller.SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(assets[description.base]->GetInstanceID()));
        for (const auto& [original, replacement] : description.overrides)
            controller.GetOverridesMember().push_back(
                AnimationClipOverride {PPtr<AnimationClip>(assets[size_t(original)]->GetInstanceID()),
                                       PPtr<AnimationClip>(assets[size_t(replacement)]->GetInstanceID())});
        return true;
    }
    // Other classes count as success, so a caller can pass any asset without sorting them first.
    if (!asset.IsDerivedFrom(ClassID::AnimatorController))
        return true;
    return AssembleController(static_cast<AnimatorController&>(asset), description, assets, error);
}

bool IsAnimatorStatement(const std::string& keyword)
{
    return keyword == "animator";
}

// Resolves the controller and avatar to asset indices and checks their classes at once, so a wrong
// reference is reported with the statement that made it.
std::string ReadAnimatorStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                  const SceneDescription& scene)
{
    if (!object)
        return "'animator' belongs to a game object";
    const char* usage = "an animator names its controller: 'animator CONTROLLER [avatar AVATAR] [optimized]'";
    if (w.size() < 2)
        return usage;
    WrittenAnimatorSettings& settings = object->animator;
    settings.controller = FindSceneAsset(scene, w[1]);
    // The negative index of a name that was not found must be tested before it is used as a
    // subscript; the avatar check below keeps the same order.
    if (settings.controller < 0 ||
        (scene.sharedAssets[size_t(settings.controller)].classID != int(ClassID::AnimatorController) &&
         scene.sharedAssets[size_t(settings.controller)].classID != int(ClassID::AnimatorOverrideController)))
        return "an animator's controller is an AnimatorController asset of the scene ('" + w[1] + "' is none)";
    for (size_t i = 2; i < w.size(); ++i)
    {
        if (w[i] == "optimized")
            settings.optimized = true;
        else if (w[i] == "avatar" && i + 1 < w.size())
        {
            settings.avatar = FindSceneAsset(scene, w[++i]);
            if (settings.avatar < 0 || scene.sharedAssets[size_t(settings.avatar)].classID != int(ClassID::Avatar))
                return "an animator's avatar is an Avatar asset of the scene ('" + w[i] + "' is none)";
        }
        else
            return usage;
    }
    // The component is listed only after all words were accepted, so a refused statement adds no
    // Animator to the object.
    object->components.push_back(int(ClassID::Animator));
    return std::string();
}

void FillWrittenAnimator(Object& component, const WrittenAnimatorSettings& settings, const std::vector<Object*>& assets)
{
    // A controller index of -1 means no "animator" statement filled these settings, and the
    // component is then left untouched.
    if (!component.IsDerivedFrom(ClassID::Animator) || settings.controller < 0)
        return;
    Animator& animator = static_cast<Animator&>(component);
    // The references only: the component binds when the player wakes it.
    Object* avatar = settings.avatar >= 0 ? assets[size_t(settings.avatar)] : nullptr;
    animator.SetStoredReferences(assets[size_t(settings.controller)]->GetInstanceID(),
                                 avatar ? avatar->GetInstanceID() : 0);
    // The stored flag has the opposite sense of the option: "optimized" means the transform
    // hierarchy is gone, so it is negated.
    animator.SetHasTransformHierarchy(!settings.optimized);
}
