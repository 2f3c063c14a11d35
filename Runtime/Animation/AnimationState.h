#pragma once

// AnimationState: one playable instance of a clip inside a legacy Animation
// component. It keeps the clip's playback time (unwrapped, and wrapped into
// the clip's range by the wrap mode), speed, weight, layer and blend mode,
// runs fades towards a target weight, stops itself when a fade asks for it or
// a once clip reaches its end, fires the clip's events for the stretch of time
// each update covers, and limits the transforms it animates to its mixing
// transforms when it has any.
//
// The owning component creates, sorts, blends and destroys states; a state is
// a plain record, never an object of its own, and never stored. It stays in
// its clip's list of states so the clip can refresh or detach it.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Animation/AnimationClip.h"

class Animation;
class AnimationState;
class Transform;

// Clears the native pointer in a state's managed wrapper and frees its
// handle; the scripting bindings install it. Null: no wrappers exist.
typedef void (*AnimationStateWrapperRelease)(AnimationState& state);
void SetAnimationStateWrapperRelease(AnimationStateWrapperRelease release);
AnimationStateWrapperRelease GetAnimationStateWrapperRelease();

class AnimationState : public AnimationClipStateLink
{
public:
    // Curve table entries: the clip curve this state plays for one bound
    // curve of its component, with the kind of record it points at (a
    // rotation, position or scale curve of the clip, or a float curve), so
    // that a curve is only ever read as what it is; null for none.
    enum CurveKind : uint8_t
    {
        kNoCurve = 0,
        kVector3Curve = 1,
        kQuaternionCurve = 2,
        kFloatCurve = 3
    };
    struct CurveEntry
    {
        void* curve = nullptr;
        CurveKind kind = kNoCurve;
    };

    enum WrapModes
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8
    };
    enum BlendModes
    {
        kBlend = 0,
        kAdditive = 1
    };
    enum Flags : uint32_t
    {
        kFading = 1u << 0,
        kEnabled = 1u << 1,
        kStopWhenFadedOut = 1u << 2,
        kDestroyWhenStopped = 1u << 3,
        kOwnsCurves = 1u << 4,
        kAutoFadeOutStarted = 1u << 5,
        kPendingDestruction = 1u << 6,
        kHasEvents = 1u << 7,
        kIsClone = 1u << 8,
        kEventSyncShift = 9,
        kEventSyncMask = 3u << kEventSyncShift
    };
    // The event sync state: where the event index stands against the time.
    enum EventSync
    {
        kInSync = 0,
        kResync = 1,
        kNothingLeft = 2,
        kHaltedAtEvent = 3
    };
    enum DirtyBits : uint32_t
    {
        kRebindDirty = 1,
        kResortDirty = 2
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);
    void Cleanup();

    void AllocateCurves(int count);
    void ShareCurves(const AnimationState& other);
    void FreeCurves();
    CurveEntry* GetCurves() const { return m_Curves; }
    int GetCurveCount() const { return m_CurveCount; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    // Scripts' normalized time: over the stop of the range (not its length).
    float GetNormalizedTime() const { return float(m_Time) / m_Range.second; }
    void SetNormalizedTime(float value) { SetTime(value * m_Range.second); }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    // normalizedSpeed: both speeds, nothing else.
    void SetBothSpeedsDirectly(float speed) { m_Speed = m_EffectiveSpeed = speed; }
    float GetWeight() const { return m_Weight; }
    // A running fade continues from the new value.
    void SetWeight(float weight) { m_Weight = weight; }
    void Fade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void Stop();

    // Advances to the global time; true when the state stopped itself.
    bool UpdateTime(double globalTime, Animation& owner);
    void SetupStoppedSample();
    void CleanupStoppedSample();

    void AddMixingTransform(Transform* transform, bool recursive);
    void RemoveMixingTransform(Transform* transform);
    bool ShouldMixTransform(Transform& transform) const;
    const std::map<int, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

    // The clip-changed callback the animation module installs.
    static void ClipChanged(AnimationClip* clip, AnimationClipStateList& states);
    // The time wrapped into the range by the state's wrap mode.
    float WrapTime(double time) const;

    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kResortDirty;
    }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    float GetLength() const { return m_Range.second; }
    const std::pair<float, float>& GetRange() const { return m_Range; }
    float GetStopTime() const { return m_StopTime; }
    float GetStoppedTime() const { return m_StoppedTime; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    bool IsPendingDestruction() const { return (m_Flags & kPendingDestruction) != 0; }
    void SetPendingDestruction() { m_Flags |= kPendingDestruction; }
    bool ShouldDestroyWhenStopped() const { return (m_Flags & kDestroyWhenStopped) != 0; }
    void SetDestroyWhenStopped() { m_Flags |= kDestroyWhenStopped; }
    bool HasEvents() const { return (m_Flags & kHasEvents) != 0; }
    int GetEventSync() const { return int((m_Flags & kEventSyncMask) >> kEventSyncShift); }
    int GetEventIndex() const { return m_EventIndex; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(uint32_t mask) { m_DirtyMask = mask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    // A usable state of the blend: a clip, enabled, above the threshold.
    bool IsWeighted() const { return m_Clip && GetEnabled() && m_Weight > 0.0001f; }

    // The managed wrapper's handle (0: none); the bindings keep it.
    uint32_t m_ScriptHandle = 0;

private:
    void UpdateStopTime();
    bool UpdateFadeWeight(float dt, bool force);
    bool UpdateFading(float dt);
    void SetEventSync(int sync) { m_Flags = (m_Flags & ~kEventSyncMask) | (uint32_t(sync) << kEventSyncShift); }
    // One event window (see the .cpp); false when a handler interrupted it.
    bool FireEvents(float end, bool forward, Animation& owner, float baseWrapped, double baseTime, bool reversed);

    CurveEntry* m_Curves = nullptr;
    int m_CurveCount = 0;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint32_t m_Flags = 0;
    int m_EventIndex = -1;
    uint32_t m_DirtyMask = 0;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_StoppedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_Range {0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    std::string m_Name;
    std::string m_ParentName;
    std::map<int, bool> m_MixingTransforms;
};
