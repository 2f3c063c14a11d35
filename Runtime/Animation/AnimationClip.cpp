/*
 * Loads, stores, measures and plays back the events of one animation, held either as editable
 * curves or as a compiled blob in the clip's own allocator. Reading goes through Transfer, which
 * fills the fields in stored order, unpacks rotation curves if needed, repairs key order and marks
 * the cached range stale. AwakeAfterLoad then corrects an unknown type and calls Changed, which
 * tells users and the process-wide callback. GetRange depends on that repaired order, since it
 * takes the first and last entries of object-reference curves and events as their limits.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClipTransfer.h"
#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/NamedValues.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace AnimationClipDetail
{
// One slot for the whole process: setting a callback replaces the earlier one, and null turns the
// calls off, so it is tested before each use.
AnimationClip::ClipChangedCallback s_ClipChangedCallback = nullptr;

constexpr float kRangeInfinity = std::numeric_limits<float>::infinity();
// Start above stop is the neutral value for MergeRange: min(+inf, 2) and max(-inf, 2) both give 2.
// It doubles as the "not cached" mark, which works because infinities compare equal to themselves.
const std::pair<float, float> kInvalidRange(kRangeInfinity, -kRangeInfinity);

// Keys whose time is not a number dropped and the rest in time order (equal
// times keep their stored order); true when anything changed.
template <class Keys, class TimeOf>
bool SanitizeKeys(Keys& keys, TimeOf timeOf)
{
    bool changed = false;
    // Keys without a valid time go first, because NaN compares false with everything and would
    // break the ordering the sort relies on. Times {2, NaN, 1} become {2, 1} here and {1, 2}
    // below.
    const auto firstNaN = std::remove_if(keys.begin(), keys.end(), [&](const auto& key) { return std::isnan(timeOf(key)); });
    if (firstNaN != keys.end())
    {
        keys.erase(firstNaN, keys.end());
        changed = true;
    }
    const auto earlier = [&](const auto& a, const auto& b) { return timeOf(a) < timeOf(b); };
    if (!std::is_sorted(keys.begin(), keys.end(), earlier))
    {
        std::stable_sort(keys.begin(), keys.end(), earlier);
        changed = true;
    }
    return changed;
}

// Scans the curve in place and copies its keys only when something is out of order, so a
// well-formed curve costs one pass and no allocation.
template <class T>
bool SanitizeCurve(AnimationCurveTpl<T>& curve)
{
    const auto& stored = curve.GetKeys();
    bool ordered = true;
    // Equal neighbours pass, so times 0, 1, 1, 2 count as ordered. The NaN test is needed for the
    // first key, which has no predecessor to be compared with.
    for (size_t i = 0; i < stored.size() && ordered; ++i)
        ordered = !std::isnan(stored[i].time) && (i == 0 || stored[i - 1].time <= stored[i].time);
    if (ordered)
        return false;
    std::vector<KeyframeTpl<T>> keys(stored.begin(), stored.end());
    if (!SanitizeKeys(keys, [](const KeyframeTpl<T>& key) { return key.time; }))
        return false;
    curve.Assign(keys.data(), keys.data() + keys.size());
    return true;
}

// Widens the range to take in the curve's: (0, 2) merged with (1, 3) gives (0, 3).
void MergeRange(std::pair<float, float>& range, const std::pair<float, float>& curve)
{
    range.first = std::min(range.first, curve.first);
    range.second = std::max(range.second, curve.second);
}

// Each key needs one time, one value and either 4 or 8 slopes, so 3 times go with 3 values and 12
// or 24 slopes. An empty curve with all counts 0 agrees.
bool CountsAgree(const CompressedAnimationCurve& packed)
{
    if (!packed.m_Times.IsConsistent() || !packed.m_Values.IsConsistent() || !packed.m_Slopes.IsConsistent())
        return false;
    // Widened to 64 bits so the products cannot wrap: with 536870912 times, 8 * n would be 0 in 32
    // bits and would match a curve without slopes.
    const uint64_t n = packed.m_Times.m_NumItems;
    const uint64_t slopes = packed.m_Slopes.m_NumItems;
    return packed.m_Values.m_NumItems == n && (slopes == 4 * n || slopes == 8 * n);
}
} // namespace AnimationClipDetail

using namespace AnimationClipDetail;

void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback)
{
    s_ClipChangedCallback = callback;
}

AnimationClip::ClipChangedCallback AnimationClip::GetClipChangedCallback()
{
    return s_ClipChangedCallback;
}

// The cache starts as (0, 0), which is not the invalid mark, so GetRange returns it until Changed
// or a read invalidates the cache.
AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode creationMode)
    : Motion(label, creationMode), m_ClipAllocator(ChainedBlockAllocator::kDefaultMinimumChunkSize),
      m_CachedRange(0.0f, 0.0f)
{
}

AnimationClip::~AnimationClip()
{
    // Runs while the states are still linked, so the callback can walk the list before it is
    // cleared below. It gets null for the clip because the object is going away.
    if (s_ClipChangedCallback)
        s_ClipChangedCallback(nullptr, m_AnimationStates);
    ClearMuscleClip();
    NotifyUsers(kDidModifyMotion);
    m_AnimationStates.clear();
    m_ClipAllocator.ReleaseAll();
}

void AnimationClip::Changed()
{
    NotifyUsers(kDidModifyMotion);
    // The cache is invalidated before the callback runs, so a callback that asks for the range
    // gets one computed from the new data.
    m_CachedRange = kInvalidRange;
    if (s_ClipChangedCallback)
        s_ClipChangedCallback(this, m_AnimationStates);
}

void AnimationClip::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Motion::AwakeAfterLoad(awakeMode);
    // The player's loader runs no consistency pass of its own: a clip of an
    // unknown kind is made legacy before anything plays it.
    CheckConsistency();
    // Comes after the consistency check, so whoever is told of the loaded clip already sees its
    // corrected type.
    Changed();
}

void AnimationClip::CheckConsistency()
{
    Motion::CheckConsistency();
    // A stored type of 0 or 7, for example, ends up as kLegacy. The compiled data goes with the
    // old type, and the curves are left alone.
    if (m_AnimationType != kLegacy && m_AnimationType != kGeneric && m_AnimationType != kHumanoid)
    {
        ClearMuscleClip();
        m_AnimationType = kLegacy;
    }
}

// The blob lives in m_ClipAllocator, so the pointer and size must be reset along with the release
// or they would refer to freed memory. Nothing is announced here; callers that change the clip
// call Changed themselves.
void AnimationClip::ClearMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
    // Swapping with an empty vector gives the storage back, whereas clear() would keep the
    // capacity.
    std::vector<GenericBinding>().swap(m_ClipBindingConstant.genericBindings);
    std::vector<PPtr<Object>>().swap(m_ClipBindingConstant.pptrCurveMapping);
}

// Only records the blob: it neither releases an earlier one nor announces the change. A null blob
// forces the size to 0, so the two fields stay in step.
void AnimationClip::SetMuscleClip(ClipMuscleConstant* muscleClip, UInt32 size)
{
    m_MuscleClip = muscleClip;
    m_MuscleClipSize = muscleClip ? size : 0;
}

// Merges the limits of everything with keys and keeps the result. Position keys from 0 to 2 and an
// event at 2.5 give (0, 2.5).
std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kInvalidRange)
        return m_CachedRange;
    std::pair<float, float> range = kInvalidRange;
    for (const QuaternionCurve& record : m_RotationCurves)
        MergeRange(range, record.curve.GetRange());
    for (const Vector3Curve& record : m_PositionCurves)
        MergeRange(range, record.curve.GetRange());
    for (const Vector3Curve& record : m_ScaleCurves)
        MergeRange(range, record.curve.GetRange());
    for (const FloatCurve& record : m_FloatCurves)
        MergeRange(range, record.curve.GetRange());
    // An object reference holds its value until the next key, so the last one needs a frame to be
    // seen: a last key at 1.0 with 60 samples per second ends at about 1.017. Empty curves are
    // skipped because front() and back() need an element.
    for (const PPtrCurve& record : m_PPtrCurves)
        if (!record.curve.empty())
            MergeRange(range, {record.curve.front().time, record.curve.back().time + 1.0f / m_SampleRate});
    if (!m_Events.empty())
        MergeRange(range, {m_Events.front().time, m_Events.back().time});
    // Still untouched means nothing contributed, and returning the mark itself would give a length
    // of minus infinity.
    if (range == kInvalidRange)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

// The two branches measure differently. A compiled clip running from 0.5 to 2 is 1.5 long, while
// curves with keys from 1 to 3 give 3, because their time is counted from 0. An animator clip
// without compiled data uses the curves as well.
float AnimationClip::GetLength()
{
    if (m_AnimationType != kLegacy)
        if (const ClipMuscleConstant* muscle = GetMuscleClip())
            return muscle->m_StopTime - muscle->m_StartTime;
    return GetRange().second;
}

void AnimationClip::FireAnimationEvents(float from, float to, Kavio::Component& component)
{
    if (from == to || m_Events.empty())
        return;
    // The events of the window are copied before any fires: a called method
    // may add events to this clip, which moves the list.
    std::vector<AnimationEvent> window;
    // The open start keeps consecutive windows from firing an event twice: one at 0.5 fires in 0
    // to 0.5 but not in 0.5 to 1. An event at exactly 0 would never fall inside such a window,
    // hence its own test.
    if (from < to)
    {
        for (const AnimationEvent& event : m_Events)
            if ((from == 0.0f && event.time == 0.0f) || (from < event.time && event.time <= to))
                window.push_back(event);
    }
    else
    {
        // Two passes keep playback order across the wrap. From 0.9 to 0.1, an event at 0.95 fires
        // before one at 0, though it comes later in the list.
        for (const AnimationEvent& event : m_Events)
            if (event.time > from)
                window.push_back(event);
        for (const AnimationEvent& event : m_Events)
            if (event.time <= to)
                window.push_back(event);
    }
    for (AnimationEvent& event : window)
        FireAnimationEvent(event, nullptr, component);
}

void AnimationClip::SanitizeCurvesAfterRead()
{
    // The results are joined with |=, which evaluates its right side even when the flag is already
    // set, so one repaired curve does not stop the others from being checked.
    bool changed = false;
    for (QuaternionCurve& record : m_RotationCurves)
        changed |= SanitizeCurve(record.curve);
    for (Vector3Curve& record : m_PositionCurves)
        changed |= SanitizeCurve(record.curve);
    for (Vector3Curve& record : m_ScaleCurves)
        changed |= SanitizeCurve(record.curve);
    for (FloatCurve& record : m_FloatCurves)
        changed |= SanitizeCurve(record.curve);
    for (PPtrCurve& record : m_PPtrCurves)
        changed |= SanitizeKeys(record.curve, [](const PPtrKeyframe& key) { return key.time; });
    changed |= SanitizeKeys(m_Events, [](const AnimationEvent& event) { return event.time; });
    if (changed)
        WarningStringObject(Format("Animation Clip '%s' has keys out of time order or keys without a valid time: the "
                                   "keys were sorted and those without a time dropped.",
                                   GetName()),
                            GetInstanceID());
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.clear();
    m_RotationCurves.reserve(compressed.size());
    for (const CompressedAnimationCurve& packed : compressed)
    {
        // Counts are compared before a record is added, so a rejected curve leaves no empty entry:
        // three packed curves with a bad second one give two records.
        if (!CountsAgree(packed))
        {
            WarningStringObject(Format("Animation Clip '%s': the packed rotation curve of '%s' holds %u times, %u "
                                       "values and %u slopes, which do not agree; the curve was dropped.",
                                       GetName(), packed.m_Path.c_str(), packed.m_Times.m_NumItems,
                                       packed.m_Values.m_NumItems, packed.m_Slopes.m_NumItems),
                                GetInstanceID());
            continue;
        }
        m_RotationCurves.emplace_back();
        packed.DecompressQuatCurve(m_RotationCurves.back());
    }
}

// Fills one packed curve per rotation curve at the same index and leaves m_RotationCurves
// unchanged.
void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    compressed.clear();
    compressed.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // Keys are in time order, so the first one is the earliest and looking at it is enough.
        // The small margin ignores rounding noise such as -0.000001. The message appears once per
        // call, and the curve is packed all the same.
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            LogMessage(Format("Animation Clip %s contains negative time keys. This may cause your animation to look "
                              "wrong, as negative time keys are not supported in compressed animation clips!",
                              GetName()),
                       0, "", __LINE__, kModeLog, GetInstanceID());
        }
        compressed[i].CompressQuatCurve(m_RotationCurves[i]);
    }
}

// Walks the value descriptor and appends one binding per curve. A position takes 3 consecutive
// values and a rotation 4, so position, rotation and one float fill entries 0 to 2, 3 to 6 and 7,
// and yield three bindings.
void AnimationClip::DeriveGenericBindings()
{
    const ClipMuscleConstant* muscle = m_MuscleClip;
    const Clip* clip = muscle ? muscle->m_Clip.Get() : nullptr;
    const ValueArrayConstant* values = clip ? clip->m_Binding.Get() : nullptr;
    if (!values || values->m_Count == 0 || values->m_ValueArray.IsNull())
        return;
    const UInt32 positionX = GetNamedValueId(kNamedValuePositionX);
    const UInt32 quaternionX = GetNamedValueId(kNamedValueQuaternionX);
    const UInt32 scaleX = GetNamedValueId(kNamedValueScaleX);
    for (UInt32 i = 0; i < values->m_Count;)
    {
        const ValueConstant& value = values->m_ValueArray[i];
        GenericBinding binding;
        if (value.m_TypeID == positionX || value.m_TypeID == quaternionX || value.m_TypeID == scaleX)
        {
            binding.path = value.m_ID;
            binding.classID = UInt16(ClassID::Transform);
            binding.attribute = value.m_TypeID == positionX ? kBindTransformPosition
                                : value.m_TypeID == quaternionX ? kBindTransformRotation
                                                                : kBindTransformScale;
            // Steps over the remaining components, which would otherwise fall into the branch
            // below and become bindings of their own.
            i += value.m_TypeID == quaternionX ? 4 : 3;
        }
        else
        {
            binding.attribute = value.m_ID;
            binding.classID = UInt16(ClassID::Animator);
            i += 1;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
    }
}

// Rotation curves: packed in the stream when m_Compressed is set (with an
// empty m_RotationCurves before them), plain otherwise (with an empty
// m_CompressedRotationCurves after them).
template <class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const TransferMetaFlags kCurveFlags = TransferMetaFlags(1);
    std::vector<CompressedAnimationCurve> compressed;
    // These two kinds visit both fields without packing or unpacking, so the live curves are
    // passed whatever m_Compressed says.
    if constexpr (std::is_same_v<TransferFunction, ProxyTransfer> || std::is_same_v<TransferFunction, RemapPPtrTransfer>)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kCurveFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveFlags);
    }
    else if (transfer.IsReading())
    {
        // m_Compressed has already been read at this point, since Transfer handles it before
        // calling this method.
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kCurveFlags);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveFlags);
            return;
        }
        // The plain field is still in the stream and has to be consumed to reach the packed one,
        // but its content is not kept.
        QuaternionCurves ignored;
        transfer.Transfer(ignored, "m_RotationCurves", kCurveFlags);
        bool stored = true;
        // Entering and leaving the field only tests whether the data has it. Without it, unpacking
        // is skipped, because DecompressRotationCurves would begin by clearing the current curves.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            stored = transfer.EnterField("m_CompressedRotationCurves", "vector", nullptr) != 0;
            if (stored)
                transfer.LeaveField();
        }
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveFlags);
        if (stored)
            DecompressRotationCurves(compressed);
    }
    else
    {
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kCurveFlags);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveFlags);
            return;
        }
        // Packs into a local list, so saving does not alter the clip in memory.
        CompressRotationCurves(compressed);
        QuaternionCurves none;
        transfer.Transfer(none, "m_RotationCurves", kCurveFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveFlags);
    }
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    const TransferMetaFlags kCurveFlags = TransferMetaFlags(1);
    // The order of the calls below is the stored layout, so moving, adding or removing one changes
    // the format.
    transfer.SetVersion(4);
    Motion::Transfer(transfer);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", TransferMetaFlags(16));
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", TransferMetaFlags(16));
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kCurveFlags);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kCurveFlags);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kCurveFlags);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kCurveFlags);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
        if (!m_MuscleClip)
            m_ClipAllocator.Reserve(m_MuscleClipSize);
    TransferBlobOwner(transfer, m_ClipAllocator, m_MuscleClip, m_MuscleClipSize, "m_MuscleClipSize", "m_MuscleClip");
    // Only the safe reader can find the field missing; for the other kinds it counts as stored.
    bool bindingsStored = true;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        bindingsStored = transfer.EnterField("m_ClipBindingConstant", "AnimationClipBindingConstant", nullptr) != 0;
        if (bindingsStored)
            transfer.LeaveField();
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Bindings are derived only for data that stores none: derived ones
    // appended to stored ones would no longer match the curves one to one.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        if (!bindingsStored)
            DeriveGenericBindings();
    transfer.Transfer(m_Events, "m_Events", kCurveFlags);
    // Done once curves and events are all in. Nobody is notified here; that is left to
    // AwakeAfterLoad.
    if (transfer.IsReading())
    {
        SanitizeCurvesAfterRead();
        m_CachedRange = kInvalidRange;
    }
}

// The transfer templates are defined in this source file, so their instances must be produced here
// for other sources to link against.
KAVIO_INSTANTIATE_TRANSFER(AnimationClip)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AnimationClip)
// The event's own transfer instances, one per kind, for whoever reads or
// writes events apart from their clip.
KAVIO_INSTANTIATE_TRANSFER(AnimationEvent)

void RegisterClass_AnimationClip()
{
    // The next call names Motion as the parent class, so Motion has to be registered first.
    EnsureClassRegistered(int(ClassID::Motion));
    Object::RegisterClass(int(ClassID::AnimationClip), int(ClassID::Motion), "AnimationClip", sizeof(AnimationClip),
                          ProduceObjectOfClass<AnimationClip>, false);
}

namespace
{
void InitializeClass_AnimationClip()
{
    // Lets data that calls the field m_UseCompression fill m_Compressed.
    SafeBinaryRead::RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    SafeBinaryRead::RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}
} // namespace

void RegisterAnimationClipClasses()
{
    RegisterClassImplementation(int(ClassID::Motion), ClassCallbacks {RegisterClass_Motion, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AnimationClip),
                                ClassCallbacks {RegisterClass_AnimationClip, InitializeClass_AnimationClip, nullptr,
                                                nullptr});
}
