#pragma once

// Animation (class 111, base Behaviour): the legacy animation component. It
// owns a list of clips and one AnimationState per clip (built on first need),
// plays, cross-fades, blends and queues them by name, and on every update of
// the AnimationManager advances its enabled states, starts queued states and
// samples the result onto the bound transforms and properties (blending by
// layer and weight, additive states on top).
//
// States are kept in state order: higher layers first, and at equal layers
// the greater name first (byte-wise, a proper prefix being the smaller).
//
// With culling type 1 the component watches the renderers of its hierarchy
// and is animated only while one of them is visible; a component coming into
// view is updated at once, so it shows the pose of the current time.
//
// Stored form (version 3), after Behaviour's: m_Animation, m_Animations,
// m_WrapMode, m_PlayAutomatically, m_AnimatePhysics, aligned, m_CullingType.
// Version 2 stored the bool m_AnimateOnlyIfVisible in place of the culling
// type; culling types 2 and 3 read as 1.
//
// Clips removed while the component is updating (an event handler removing
// the clip of the state that fires it, say) leave their states pending: they
// stop at once and are destroyed when the running update ends.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Objects/PPtr.h"

class AnimationClip;
class Renderer;
class Transform;

class Animation : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Animation;
    static const char* GetClassStringStatic() { return "Animation"; }
    static const char* GetTypeString() { return "Animation"; }

    enum CullingType
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1
    };
    enum PlayMode
    {
        kStopSameLayer = 0,
        kPlayQueuedDeprecated = 1,
        kStopAll = 4
    };
    enum QueueMode
    {
        kCompleteOthers = 0,
        kPlayNow = 2
    };
    enum { kMaxActiveStates = 32 };

    struct QueuedState
    {
        int playMode = 0;
        int reserved = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };
    typedef std::vector<AnimationState*> States;

    Animation(MemoryLabel label, ObjectCreationMode creationMode);
    ~Animation() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void AddToManager() override { RegisterWithManager(); }
    void RemoveFromManager() override { UnregisterFromManager(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The manager's lists.
    void RegisterWithManager();
    void UnregisterFromManager();
    BehaviourListNode& GetManagerNode() { return m_ManagerNode; }

    // The update step, at the global time.
    void UpdateAnimation(double globalTime);
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateAtIndex(int index);
    int GetStateCount();
    const States& GetStates() const { return m_StateList; }
    const std::vector<QueuedState>& GetQueue() const { return m_QueuedStates; }

    // Play operations (by name: the "couldn't be found" message when none).
    bool PlayByName(const std::string& name, int playMode);
    bool PlayDefaultAnimation(int playMode);
    void CrossFadeByName(const std::string& name, float fadeLength, int playMode);
    void BlendByName(const std::string& name, float targetWeight, float fadeLength);
    AnimationState* PlayQueuedByName(const std::string& name, float fadeLength, int queueMode, int playMode);
    void PlayState(AnimationState& state, float fadeLength, int playMode, bool stopQueued);
    void BlendState(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* CloneState(AnimationState& state);
    AnimationState* QueueState(AnimationState& state, float fadeLength, int queueMode, int playMode);

    void StopAll();
    void StopByName(const std::string& name);
    void RewindAll();
    void RewindByName(const std::string& name);
    bool IsPlaying() const;
    bool IsPlayingByName(const std::string& name);
    void Sample();

    void AddClip(AnimationClip& clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip) { AddClip(clip, clip.GetName(), int(0x80000000u), 0x7FFFFFFF, false); }
    void RemoveClip(AnimationClip& clip);
    void RemoveClipByName(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    void SyncLayer(int layer);

    AnimationClip* GetClip() const { return m_Animation.Resolve(); }
    void SetClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips) { m_Animations = clips; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool IsVisible() const { return m_Visible; }
    const std::vector<Renderer*>& GetWatchedRenderers() const { return m_WatchedRenderers; }
    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    int GetTransformChangeMask() const { return m_TransformChangeMask; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    // Whether the last sampling blended over all states per curve.
    bool LastSampleWasUnmasked() const { return m_LastSampleUnmasked; }

    // Sampling (AnimationSampling.cpp).
    void SampleInternal();

private:
    friend class AnimationManager;

    // The state's place in the list, -1 when it is not one of this
    // component's.
    int IndexOfState(const AnimationState* state) const;
    AnimationState* NewState(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone);
    void DestroyState(size_t index);
    // Destroys them now, or marks them pending while an update runs.
    void DestroyStatesWhere(bool (*match)(const AnimationState&, const void*), const void* context);
    void DestroyPendingStates();
    void RemoveQueueEntriesOf(const AnimationState* state);
    void ProcessQueue();
    void GetRemainingTime(int layer, float& allLayers, float& ofLayer) const;
    void SyncLayerTimes(int layer);
    void SortStates();
    void ReportNotFound(const std::string& name) const;
    void ReportNotAttached(const AnimationState& state) const;
    bool IsClipUsable(AnimationClip& clip) const;

    // Culling.
    void WatchRenderers(Transform& transform);
    void StopWatchingRenderers();
    void CheckRendererVisibility();
    void RebuildRendererWatch();
    static void RendererEvent(void* userData, Object* sender, int eventCode);
    void VisibilityChanged();

    // Sampling.
    void ValidateBoundCurves();
    void RebuildBoundCurves();
    void ReleaseBoundCurves();
    bool UpdateActiveStateMasks();
    void BlendMasked();
    void BlendUnmasked();
    void ApplyAdditiveStates();
    void NotifyTransformsChanged();

    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int m_CullingType = 0;
    std::vector<Transform*> m_AffectedTransforms;
    int m_TransformChangeMask = 0;
    std::vector<Renderer*> m_WatchedRenderers;
    std::vector<BoundCurve> m_BoundCurves;
    States m_StateList;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = 0;
    BehaviourListNode m_ManagerNode;
    std::vector<int> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    std::vector<QueuedState> m_QueuedStates;
    // Updates under way (an event handler may start a nested one).
    int m_Updating = 0;
    bool m_LastSampleUnmasked = false;
};

void RegisterAnimationClass();
// The class's set-up and clean-up (AnimationModule.cpp).
void InitializeClass_Animation();
void CleanupClass_Animation();
