#pragma once

// Animator (class 95, base Behaviour): plays an animator controller on its
// game object, optionally through an avatar. It owns the binding set (the
// evaluation records and the bindings of the controller and the avatar to
// its hierarchy), keeps it valid when the avatar, the controller or the
// hierarchy change (the three modification messages only clear it; the next
// evaluation binds again), decides whether it is visible (culling mode 1
// watches the renderers of its hierarchy) and is listed by the
// AnimatorManager exactly while it has a controller reference and is
// enabled in an active game object.
//
// Stored form (version 3), after Behaviour's: m_Avatar, m_Controller,
// m_CullingMode, m_UpdateMode, m_ApplyRootMotion, aligned,
// m_HasTransformHierarchy (both bools flagged 0x800000 so that no curve
// drives them). Version 2 and older stored the bool m_AnimatePhysics in
// place of m_UpdateMode (true reads as update mode 1).
//
// Main thread, but for the evaluation jobs of AnimatorManager, which touch
// only their own animator's binding set and members between the manager's
// main-thread steps.

#include <string>
#include <vector>

#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorRecorder.h"
#include "Runtime/Animator/ControllerEvaluation.h"
#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/HumanPose.h"
#include "Runtime/Animator/Core/Xform.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Objects/BackReferenceList.h"
#include "Runtime/Core/Objects/PPtr.h"

class AnimationClip;
class Avatar;
class Renderer;
class RuntimeAnimatorController;

// What persists between evaluations of one animator and what the main thread
// hands its jobs.
struct AnimatorEvaluationState
{
    xform m_AvatarX;          // the animator's world placement (scale w = 1)
    float m_DeltaTime = 0.0f; // the frame time of the next evaluation (speed applied)
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
    // The blended human pose the IK pass works on: scripts set its goals,
    // look-at and body between the evaluation and the IK job.
    HumanPose m_HumanPose;
    // What the next evaluation reads of the scripts' settings.
    SInt32 m_TargetIndex = -1; // the body part whose xform the evaluation reports
    float m_TargetTime = 1.0f; // normalized
    float m_FeetPivotActive = 1.0f;
    float m_PivotWeight = 0.5f;
    float m_GravityWeight = 0.0f;
    bool m_StabilizeFeet = false;
    bool m_LayersAffectMassCenter = false;
    bool m_IKPending = false;
    bool m_WritePending = false;
};

// Everything one binding makes; all null when unbound.
struct AnimatorBindingSet
{
    const AvatarConstant* avatarConstant = nullptr;
    bool ownsAvatarConstant = false;
    AnimatorEvaluationState* state = nullptr; // made with the avatar: the animator's memory
    SkeletonPose* skeletonPoseLocal = nullptr;  // optimized: scratch of the write job
    SkeletonPose* skeletonPoseOutput = nullptr; // optimized: the global pose skinned meshes read
    const ControllerConstant* controllerConstant = nullptr;
    const AnimationSetBindings* setBindings = nullptr;
    ControllerMemory* controllerMemory = nullptr;
    ControllerWorkspace* controllerWorkspace = nullptr;
    ControllerClipMemories* clipMemories = nullptr;
    AnimatorGenericBindings* genericBindings = nullptr;
    AvatarBindings* avatarBindings = nullptr;
    ValueArray* outputValues = nullptr;
    std::vector<GotoStateInfo> gotoStateInfos; // one per layer
};

// The weights of a target match: per axis of the position, and the rotation.
struct MatchTargetWeightMask
{
    Vector3f positionXYZWeight = Vector3f(1.0f, 1.0f, 1.0f);
    float rotationWeight = 1.0f;
};

// What scripts read of a layer's state (the managed record, field by field).
struct AnimatorStateInfo
{
    SInt32 m_NameID = 0;
    SInt32 m_PathID = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f; // seconds
    SInt32 m_TagID = 0;
    SInt32 m_Loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 24, "six 4-byte fields");

struct AnimatorTransitionInfo
{
    SInt32 m_ID = 0;
    SInt32 m_UserID = 0;
    float m_NormalizedTime = 0.0f;
};
static_assert(sizeof(AnimatorTransitionInfo) == 12, "three 4-byte fields");

struct AnimatorClipWeight
{
    AnimationClip* clip = nullptr;
    float weight = 0.0f;
};

// The result of every parameter operation.
enum AnimatorParameterStatus
{
    kParameterDone = 0,
    kParameterTypeMismatch = 1,
    kParameterDoesNotExist = 2,
    kAnimatorNotInitialized = 3,
    kParameterControlledByCurve = 4,
    kAnimatorInPlayback = 5
};

class Animator : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Animator;
    static const char* GetClassStringStatic() { return "Animator"; }
    static const char* GetTypeString() { return "Animator"; }

    enum CullingMode
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1
    };
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2
    };

    Animator(MemoryLabel label, ObjectCreationMode creationMode);
    ~Animator() override;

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

    void RegisterWithManager();
    void UnregisterFromManager();
    bool IsInManagerList() const { return m_NormalListIndex != -1 || m_FixedListIndex != -1; }

    // Binding.
    void Bind();
    void ClearBindings();
    // Whether the main set's blobs lie in one chunk (tests).
    int GetBindingChunkCount() const { return m_Allocator.GetChunkCount(); }
    void Rebind();
    // Evaluates and writes this animator at once over `deltaTime`, as one
    // frame of both passes would.
    void Update(float deltaTime);
    bool IsInitialized() const { return m_Bindings.state && m_Bindings.controllerMemory; }
    bool EnsureBound();
    const AnimatorBindingSet& GetBindingSet() const { return m_Bindings; }
    AnimatorBindingSet& GetBindingSet() { return m_Bindings; }
    const AvatarConstant* GetBoundAvatarConstant();
    // The optimized animator's global skeleton pose once a write job made it.
    const SkeletonPose* GetSkeletonPoseOutput() const;

    // Properties.
    Avatar* GetAvatar() const;
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetAvatar(Avatar* avatar);
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    // Tools: the stored references, set without binding.
    void SetStoredReferences(int controllerInstanceID, int avatarInstanceID)
    {
        m_Controller.SetInstanceID(controllerInstanceID);
        m_Avatar.SetInstanceID(avatarInstanceID);
    }
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool log) { m_LogWarnings = log; }
    bool IsOptimizable() const;
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;

    // Parameters by id; each answers an AnimatorParameterStatus and changes
    // nothing unless it is kParameterDone (getters then answer 0 or false).
    int GetFloat(UInt32 id, float& value) const;
    int SetFloat(UInt32 id, float value);
    int SetFloatDamp(UInt32 id, float target, float dampTime, float deltaTime);
    int GetBool(UInt32 id, bool& value) const;
    int SetBool(UInt32 id, bool value);
    int GetInteger(UInt32 id, SInt32& value) const;
    int SetInteger(UInt32 id, SInt32 value);
    int SetTrigger(UInt32 id) { return SetBool(id, true); }
    int ResetTrigger(UInt32 id) { return SetBool(id, false); }
    int IsParameterControlledByCurve(UInt32 id) const;
    // The text of a failed status for a parameter named `subject` (empty for
    // statuses without one); the setters never log it.
    static std::string ParameterStatusText(int status, const std::string& subject);

    // Recorder mode: 0 none, 1 playback, 2 recording. While recorded frames
    // are replayed (mode 1, or 2 at a negative speed) parameter writes are
    // refused and each evaluation only covers the time past the frame shown.
    int GetRecorderMode() const { return m_RecorderMode; }
    void StartRecording(int frameCount);
    void StartPlayback()
    {
        if (m_RecorderMode != 2)
            m_RecorderMode = 1;
    }
    void StopRecorder() { m_RecorderMode = 0; }
    float GetPlaybackTime() const { return m_RecorderMode == 1 ? m_PlaybackTime : -1.0f; }
    // Mode 1 only: shows the recorded frame of `time` (a time that is not
    // finite shows the first frame).
    void SetPlaybackTime(float time);
    bool IsReplaying() const { return m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f); }
    float GetPlaybackRemainder() const { return m_PlaybackRemainder; }
    const AnimatorRecorder& GetRecorder() const { return m_Recorder; }
    AnimatorRecorder& GetRecorder() { return m_Recorder; }

    // Layers and states.
    int GetLayerCount() const;
    std::string GetLayerName(int layer);
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool IsInTransition(int layer) const;
    bool ValidateLayerIndex(int layer) const;
    bool GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool GetAnimationClipState(int layer, bool current, std::vector<AnimatorClipWeight>& clips);
    int GetLayerClipOffset(int layer) const;
    // Asks the next evaluation to put the layer into the state (-1: the
    // first unsynchronized layer that has it).
    void GotoState(int layer, UInt32 stateID, float normalizedTime, float transitionDuration, float transitionTime);

    // The body: the root and (humanoid) the body xform, the IK goals (0 left
    // foot, 1 right foot, 2 left hand, 3 right hand), the look-at, the feet
    // pivot, and target matching (targets 0 root, 1 body, 2-5 the goals).
    Vector3f GetRootPosition() const;
    void SetRootPosition(const Vector3f& position);
    Quaternionf GetRootRotation() const;
    void SetRootRotation(const Quaternionf& rotation);
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation() const;
    void SetBodyRotation(const Quaternionf& rotation);
    Vector3f GetIKPosition(int goal) const;
    void SetIKPosition(int goal, const Vector3f& position);
    Quaternionf GetIKRotation(int goal) const;
    void SetIKRotation(int goal, const Quaternionf& rotation);
    float GetIKPositionWeight(int goal) const;
    void SetIKPositionWeight(int goal, float weight);
    float GetIKRotationWeight(int goal) const;
    void SetIKRotationWeight(int goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);
    // The stored look-at weights: clamp, body, head, eyes (zero unbound).
    Vector4f GetLookAtWeight() const;
    float GetGravityWeight() const;
    float GetPivotWeight() const;
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float active);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool stabilize);
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool affect);
    void SetTarget(int target, float normalizedTime);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    Quaternionf GetTargetRotation() const;
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target,
                     const MatchTargetWeightMask& mask, float startNormalizedTime, float targetNormalizedTime);
    void InterruptMatchTarget(bool complete);
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    // The match's start and target normalized times (tests); -1 when none runs.
    float GetMatchStartTime() const { return m_MatchStartTime; }
    float GetMatchTargetTime() const;

    // Culling.
    bool IsVisible() const { return m_Visible; }
    void RefreshCulling();
    void SetVisible(bool visible);
    const std::vector<Renderer*>& GetWatchedRenderers() const { return m_Renderers; }

    // Queries about the avatar.
    Transform& GetAvatarRoot();
    Transform* GetBoneTransform(int humanId);
    bool IsBoneTransform(const Transform& transform);

    // Root motion of the last evaluation.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }

    // The per-frame steps (AnimatorManager).
    void PrepareDeltaTime(float deltaTime);
    static int StateMachineJob(void* animator);
    void FireAnimationEvents();
    void ApplyRootMotion();
    static int WriteJob(void* animator);
    // The main-thread step after the write jobs.
    void FinishOutput(float deltaTime);

    // Sampling a clip through this animator's private controller; false when
    // the caller has to sample the clip itself.
    bool SampleAnimation(AnimationClip& clip, float time);
    void ResetSamplingContext();

    // Message handlers.
    void OnTransformChanged(int flags);
    void OnDidAddComponent(Kavio::Component* component);

private:
    friend class AnimatorManager;

    void BindAvatar(const AvatarConstant* constant, BlobAllocator& allocator, AnimatorBindingSet& set);
    bool BindController(const ControllerConstant& constant, const AnimationSetBindings& setBindings,
                        BlobAllocator& allocator, AnimatorBindingSet& set);
    void ClearBindingSet(AnimatorBindingSet& set, BlobAllocator& allocator);
    void ClearRenderers();
    void CollectRenderers(Transform& transform);
    bool IsAnyRendererVisible() const;
    static void OnRendererEvent(void* userData, Object* sender, int eventCode);
    void ApplyBuiltinRootMotion();
    Transform& OwnTransform() const;
    void WriteOutput();

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int m_CullingMode = 0;
    int m_UpdateMode = 0;
    bool m_ApplyRootMotion = true;
    bool m_HasTransformHierarchy = true;

    int m_NormalListIndex = -1;
    int m_FixedListIndex = -1;
    bool m_Visible = false;
    // The main binding set's blobs. One chunk holds them all: their records
    // reach their arrays through 32-bit offsets, which separate heap blocks
    // may lie beyond.
    ChainedBlockAllocator m_Allocator;
    ChainedBlockAllocator m_EmptyAvatarAllocator; // the constant of an animator without avatar
    AnimatorBindingSet m_Bindings;
    ChainedBlockAllocator m_SamplingAllocator;
    AnimatorBindingSet m_SamplingBindings;
    Vector3f m_DeltaPosition = Vector3f::zero;
    Quaternionf m_DeltaRotation;
    float m_Speed = 1.0f;
    void Playback(float time);

    int m_RecorderMode = 0;
    float m_PlaybackRemainder = 0.0f;
    AnimatorRecorder m_Recorder;
    Vector3f m_PivotPosition = Vector3f::zero;
    Vector3f m_TargetPosition = Vector3f::zero;
    Quaternionf m_TargetRotation;
    float m_MatchStartTime = -1.0f;
    UInt32 m_MatchStateID = 0xFFFFFFFFu;
    Vector3f m_MatchPosition = Vector3f::zero;
    Quaternionf m_MatchRotation;
    MatchTargetWeightMask m_MatchWeightMask;
    bool m_MatchComplete = false;
    float m_PlaybackTime = 0.0f;
    bool m_LogWarnings = true;
    bool m_FireEvents = true;
    std::vector<Renderer*> m_Renderers;
    BackReferenceNode m_AvatarUser;
    BackReferenceNode m_ControllerUser;
};

void RegisterAnimatorClass();
