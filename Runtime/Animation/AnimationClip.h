#pragma once

// AnimationClip (class 74, base Motion): one animation. Legacy clips
// (m_AnimationType 1) hold curves that the Animation component plays and
// scripts edit: rotation, position and scale curves per transform path, float
// curves of component and script properties, object-reference curves.
// Clips made for the animator (types 2 and 3) carry a compiled
// ClipMuscleConstant in the clip's own chained allocator and the bindings of
// its curves. Both share events, sample rate, wrap mode and bounds.
//
// Stored form (version 4): NamedObject's, then m_AnimationType,
// m_Compressed, m_UseHighQualityCurve (meta 16, aligned after),
// m_RotationCurves, m_CompressedRotationCurves, m_PositionCurves,
// m_ScaleCurves, m_FloatCurves, m_PPtrCurves (meta 1), m_SampleRate,
// m_WrapMode, m_Bounds, m_MuscleClipSize, m_MuscleClip,
// m_ClipBindingConstant and m_Events (meta 1). A compressed clip stores its
// rotation curves packed (an empty m_RotationCurves beside them) and unpacks
// them when read.
//
// What reading checks: keys of every curve are put in time order and keys
// whose time is not a number dropped (warned once per clip); a packed
// rotation curve whose times, values and slopes disagree in count is dropped
// (warned); an m_AnimationType other than 1, 2 or 3 makes the clip an empty
// legacy clip (its muscle data dropped, its curves kept) when it awakes.
// Everything else is taken as stored.
//
// Every change is announced: "OnDidModifyMotion" to the clip's users, the
// cached range invalidated, and the process-wide clip-changed callback called
// with the clip and the legacy states that play it.
//
// Main thread, except reading, which the loading thread may do.

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"

struct ClipMuscleConstant;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

// The curve records. Each owns its storage; the cached hash is the curve's
// identity hash (CurveID.h), 0 until computed.
struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    unsigned hash = 0;
};

struct FloatCurve
{
    std::string path;
    std::string attribute;
    int classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    unsigned hash = 0;
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    std::string path;
    std::string attribute;
    int classID = 0;
    PPtr<MonoScript> script;
    std::vector<PPtrKeyframe> curve;
};

// The bindings of a compiled clip's curves, in curve order, and the objects
// its object-reference curves switch between.
struct AnimationClipBindingConstant
{
    std::vector<GenericBinding> genericBindings;
    std::vector<PPtr<Object>> pptrCurveMapping;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The link by which a legacy animation state joins the list of states that
// play a clip (the state embeds it).
class AnimationClipStateLink : public ListNode
{
};
typedef List<AnimationClipStateLink> AnimationClipStateList;

class AnimationClip : public Motion
{
public:
    static constexpr ClassID kClassID = ClassID::AnimationClip;
    static const char* GetClassStringStatic() { return "AnimationClip"; }
    static const char* GetTypeString() { return "AnimationClip"; }

    enum AnimationType
    {
        kLegacy = 1,
        kGeneric = 2,
        kHumanoid = 3
    };

    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;

    // Called after every change with the clip and its states, and with null
    // and the states when the clip is destroyed.
    typedef void (*ClipChangedCallback)(AnimationClip* clip, AnimationClipStateList& states);
    static void SetClipChangedCallback(ClipChangedCallback callback);
    static ClipChangedCallback GetClipChangedCallback();

    AnimationClip(MemoryLabel label, ObjectCreationMode creationMode);
    ~AnimationClip() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual bool IsAnimatorMotion() const { return m_AnimationType == kGeneric || m_AnimationType == kHumanoid; }

    // (start, stop) in seconds over every curve's keys (an object-reference
    // curve lasts one frame past its last key) and the events; (0, 1) for a
    // clip with neither. Cached until the next change.
    std::pair<float, float> GetRange();
    // A compiled clip's stop - start time; otherwise the range's stop.
    float GetLength();
    // The compiled clip when there is one (and its size is known), else null.
    ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    // Drops the compiled clip, its memory and its bindings.
    void ClearMuscleClip();
    // Takes a compiled clip built in this clip's allocator (the clip
    // compiler's), `size` its byte count.
    void SetMuscleClip(ClipMuscleConstant* muscleClip, UInt32 size);
    ChainedBlockAllocator& GetClipAllocator() { return m_ClipAllocator; }

    bool HasEvents() const { return !m_Events.empty(); }
    // Fires, in list order, the events of the window (from, to]: forward
    // when from < to (every event at 0 too when from is 0), wrapped past the
    // loop's end when from > to (events after from, then those up to to).
    void FireAnimationEvents(float from, float to, Kavio::Component& component);

    // The change announcement.
    void Changed();

    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    bool IsLegacy() const { return m_AnimationType == kLegacy; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    UInt32 GetMuscleClipSize() const { return m_MuscleClipSize; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    AnimationClipStateList& GetAnimationStates() { return m_AnimationStates; }
    const std::pair<float, float>& GetCachedRange() const { return m_CachedRange; }

    // Script editing of legacy clips (AnimationClipEditing.cpp). SetCurve
    // with a null curve removes the property's curve.
    void SetCurve(const std::string& relativePath, int classID, MonoScript* script, const std::string& propertyName,
                  const AnimationCurve* curve);
    void ClearCurves();
    void EnsureQuaternionContinuity();
    void AddEvent(const AnimationEvent& event);

    // Rebuilds the rotation curves from packed ones, and the reverse.
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed);

private:
    // Keys in time order and keys without a valid time gone, after a read.
    void SanitizeCurvesAfterRead();
    // Bindings from the muscle constant's value descriptor (safe reading of
    // data without stored bindings).
    void DeriveGenericBindings();
    template <class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);

    int m_AnimationType = kLegacy;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    float m_SampleRate = 60.0f;
    int m_WrapMode = 0;
    AABB m_Bounds;
    UInt32 m_MuscleClipSize = 0;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    AnimationClipBindingConstant m_ClipBindingConstant;
    Events m_Events;
    ChainedBlockAllocator m_ClipAllocator;
    AnimationClipStateList m_AnimationStates;
    std::pair<float, float> m_CachedRange;
};

void RegisterClass_AnimationClip();
// Hands Motion and AnimationClip to the class table (the animation module's
// classes); call from a ClassStartup's RegisterClassOwners.
void RegisterAnimationClipClasses();
