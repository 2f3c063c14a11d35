// Script editing of legacy clips: one property's curve set or removed, all
// curves cleared, rotation curves made continuous, events added.
//
// A refused edit leaves the clip exactly as it was: no record appended, the
// muscle data kept, nobody notified. (An invalid component letter after a
// transform prefix is such a refusal too.)

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// A text shorter than the prefix simply compares unequal, so no length check is needed.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

enum TransformChannel
{
    kNoTransformChannel,
    kRotationChannel,
    kPositionChannel,
    kScaleChannel
};

// Looks at the start of the name only, so "localPosition", "localPosition.x" and
// "m_LocalPosition.x" all select the position curves. Whether the ending is acceptable is decided
// in EditTransformCurve.
TransformChannel ChannelOf(const std::string& property)
{
    if (StartsWith(property, "m_LocalRotation") || StartsWith(property, "localRotation"))
        return kRotationChannel;
    if (StartsWith(property, "m_LocalPosition") || StartsWith(property, "localPosition"))
        return kPositionChannel;
    if (StartsWith(property, "m_LocalScale") || StartsWith(property, "localScale"))
        return kScaleChannel;
    return kNoTransformChannel;
}

// The component a property's last letter names, -1 for none.
int ComponentOf(const std::string& property, bool rotation)
{
    // back() on an empty string is undefined, so an empty name is turned into a character that
    // matches no case.
    switch (property.empty() ? '\0' : property.back())
    {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    // Only a quaternion has a fourth component, so "localPosition.w" gives -1 and is refused.
    case 'w': return rotation ? 3 : -1;
    default: return -1;
    }
}

template <class Record>
typename std::vector<Record>::iterator FindPath(std::vector<Record>& records, const std::string& path)
{
    return std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.path == path; });
}

// Sets or removes one component of a transform curve; false when nothing
// changed.
template <class Record>
bool EditTransformCurve(std::vector<Record>& records, const std::string& path, const std::string& property,
                        const AnimationCurve* curve, bool rotation, const char* exactName, const char* scriptName,
                        const char* removalError)
{
    auto record = FindPath(records, path);
    if (!curve)
    {
        // A transform curve is removed as a whole: "localRotation" is accepted, while
        // "localRotation.x" is refused with the caller's message, whose %s receives the property
        // name.
        if (property != exactName && property != scriptName)
        {
            ErrorString(Format(removalError, property.c_str()));
            return false;
        }
        // Removing a curve that does not exist counts as no change, so SetCurve keeps the muscle
        // data and notifies nobody.
        if (record == records.end())
            return false;
        records.erase(record);
        return true;
    }
    // Checked before a record is appended, so a bad name cannot leave an empty curve behind.
    const int component = ComponentOf(property, rotation);
    if (component < 0)
    {
        ErrorString("Can't assign curve because " + property + " is not a valid Transform property.");
        return false;
    }
    if (record == records.end())
    {
        records.emplace_back();
        // Appending may move the vector's storage, so the iterator is taken again.
        record = records.end() - 1;
        record->path = path;
    }
    // One call brings one component. Setting x, y and z of a position takes three calls, and all
    // of them reach the same record through its path.
    MergeComponentCurve(*curve, component, record->curve);
    return true;
}
} // namespace

// Checks the clip and class, sends transform properties to the matching curve list and everything
// else to the float curves, then drops the compiled data and announces the edit if something
// changed.
void AnimationClip::SetCurve(const std::string& relativePath, int classID, MonoScript* script,
                             const std::string& propertyName, const AnimationCurve* curve)
{
    if (m_AnimationType != kLegacy)
    {
        ErrorString("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    bool changed = false;
    // The name is examined only for the Transform class; a property called "localScale" on another
    // class is an ordinary float curve.
    const TransformChannel channel = classID == int(ClassID::Transform) ? ChannelOf(propertyName) : kNoTransformChannel;
    switch (channel)
    {
    case kRotationChannel:
        changed = EditTransformCurve(m_RotationCurves, relativePath, propertyName, curve, true, "m_LocalRotation",
                                     "localRotation",
                                     "Can't remove individual animation rotation curve %s you must remove the entire "
                                     "animation curve with m_LocalRotation.");
        break;
    case kPositionChannel:
        changed = EditTransformCurve(m_PositionCurves, relativePath, propertyName, curve, false, "m_LocalPosition",
                                     "localPosition",
                                     "Can't remove individual position animation curve %s you must remove the "
                                     "entire animation curve with m_LocalPosition.");
        break;
    case kScaleChannel:
        changed = EditTransformCurve(m_ScaleCurves, relativePath, propertyName, curve, false, "m_LocalScale",
                                     "localScale",
                                     "Can't remove individual scale animation curve %s you must remove the entire "
                                     "animation curve with m_LocalScale.");
        break;
    case kNoTransformChannel:
    {
        // Scripts are compared by instance ID, with 0 for none, so a curve of a built-in component
        // matches only records without a script.
        const int scriptID = script ? script->GetInstanceID() : 0;
        // A float curve is identified by class, path, attribute and script together; the same
        // attribute on two paths makes two curves.
        auto record = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& c) {
            return c.classID == classID && c.path == relativePath && c.attribute == propertyName &&
                   c.script.GetInstanceID() == scriptID;
        });
        if (!curve)
        {
            if (record == m_FloatCurves.end())
                return;
            m_FloatCurves.erase(record);
        }
        else
        {
            if (record == m_FloatCurves.end())
            {
                FloatCurve added;
                added.path = relativePath;
                added.attribute = propertyName;
                added.classID = classID;
                added.script = PPtr<MonoScript>(scriptID);
                m_FloatCurves.push_back(added);
                record = m_FloatCurves.end() - 1;
            }
            // Replaces the whole curve, unlike the transform channels, where one component is
            // merged into a shared record.
            record->curve = *curve;
        }
        changed = true;
        break;
    }
    }
    if (!changed)
        return;
    // The compiled data was built from the curves before this edit, so it is dropped, and this
    // happens before Changed so that listeners do not see it.
    ClearMuscleClip();
    Changed();
}

// Swapping with empty vectors frees the storage too. Events, sample rate and wrap mode stay, and
// the change is announced even if there were no curves.
void AnimationClip::ClearCurves()
{
    QuaternionCurves().swap(m_RotationCurves);
    Vector3Curves().swap(m_PositionCurves);
    Vector3Curves().swap(m_ScaleCurves);
    FloatCurves().swap(m_FloatCurves);
    PPtrCurves().swap(m_PPtrCurves);
    ClearMuscleClip();
    Changed();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    // The leading :: selects the free function that works on one curve; without it the name would
    // mean this method, which takes no argument.
    for (QuaternionCurve& record : m_RotationCurves)
        ::EnsureQuaternionContinuity(record.curve);
    // Calls the callback directly instead of Changed, so the clip's users get no message and the
    // cached range is kept.
    if (AnimationClip::ClipChangedCallback callback = GetClipChangedCallback())
        callback(this, m_AnimationStates);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Finds the first event not earlier than the new one, which keeps the list in the time order
    // GetRange relies on. With events at 0, 1 and 1, another at 1 goes to index 1 and so fires
    // before the older two.
    const auto at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                                     [](const AnimationEvent& e, float time) { return e.time < time; });
    // Works on a copy, so the caller's event keeps its stateSender while the stored one starts
    // without a sender.
    AnimationEvent added = event;
    added.stateSender = nullptr;
    m_Events.insert(at, added);
    Changed();
}
