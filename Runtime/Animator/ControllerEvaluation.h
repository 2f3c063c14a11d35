#pragma once

// The layered evaluation of a controller's generic values: every layer's
// state machine says which clips play at which weights, the clips are
// sampled into the leaf slots, a layer's slots blend into its result, and the
// layer results blend in layer order into the animator's values (override
// layers interpolate by their weight, additive layers add their difference
// from the clip's start), each through the mask of what the layer may write.
// Values no layer wrote take their defaults; parameters driven by curves
// read back their animated values. With a humanoid avatar or a root-motion
// bone the layers also blend the root's movement (MotionOutput) and, for a
// humanoid, the human pose (by the layer's body mask), and the root of this
// evaluation is the avatar's root moved by it (corrected for the feet pivot
// of a humanoid).
//
// Everything is sized when the controller is bound (CreateControllerMemory,
// CreateControllerWorkspace); evaluation allocates nothing. One job
// evaluates one animator: it writes only that animator's memory, workspace,
// output and clip memories; the constants are shared read-only.

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animator/Core/AvatarConstant.h"
#include "Runtime/Animator/Core/ClipMuscles.h"
#include "Runtime/Animator/Core/ClipSampling.h"
#include "Runtime/Animator/Core/ControllerConstant.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Animator/Core/ValueArray.h"

// A layer's blended result of the evaluation before, kept while a
// transition runs so that an interrupting transition starts from it.
struct BlendingState
{
    ValueArray* m_DynamicValuesBlending = nullptr;
    ValueArrayMask* m_DynamicValuesBlendingMask = nullptr;
    MotionOutput* m_MotionBlending = nullptr;  // humanoid or root-motion bone
    HumanPose* m_HumanPoseBlending = nullptr;  // humanoid
    float m_BlendFactor = 0.0f;
};

struct ControllerMemory
{
    UInt32 m_StateMachineCount = 0;
    StateMachineMemory** m_StateMachineMemory = nullptr;
    UInt32 m_LayerCount = 0;
    BlendingState* m_InteruptedTransitionsBlendingStateArray = nullptr;
    float* m_LayerWeights = nullptr; // from each layer's default weight
    ValueArray* m_Values = nullptr;  // the parameters
};

// One clip played by one layer in the last evaluation.
struct EvaluatedClip
{
    SInt32 m_ClipIndex = -1;
    SInt32 m_LayerIndex = -1;
    float m_Weight = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Time = 0.0f;
    bool m_Reverse = false;
};

struct ControllerWorkspace
{
    StateMachineOutput** m_StateMachineOutput = nullptr;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    UInt32 m_SlotCapacity = 0;
    ValueArray** m_Slots = nullptr; // the leaf pool
    float* m_SlotWeights = nullptr;
    const ValueArray** m_SlotSources = nullptr; // the blend's sources, one per slot
    ValueArray* m_LayerValues = nullptr;
    // The last layer's result: the layer values, or the slot of a layer made
    // of one full-weight clip (read in place).
    const ValueArray* m_LayerResult = nullptr;
    // With a humanoid or a root-motion bone: each slot's motion and the
    // layer's; humanoid: each slot's pose and the layer's.
    MotionOutput** m_SlotMotions = nullptr;
    const MotionOutput** m_SlotMotionSources = nullptr;
    MotionOutput* m_LayerMotion = nullptr;
    HumanPose** m_SlotPoses = nullptr;
    const HumanPose** m_SlotPoseSources = nullptr;
    HumanPose* m_LayerPose = nullptr;
    HumanPose* m_StartPose = nullptr; // an additive clip's first pose
    ValueArray* m_StartValues = nullptr;
    ValueArray* m_StopValues = nullptr;
    UInt32 m_DeltaScratchCount = 0;
    float* m_DeltaScratch = nullptr; // a clip's first samples, as many as the largest clip's curves
    ValueArrayMask* m_LeafMask = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_UnwrittenMask = nullptr;
    UInt32 m_ClipCount = 0;
    UInt32 m_ClipCapacity = 0;
    EvaluatedClip* m_Clips = nullptr;
};

// The value indices of a skeleton's nodes among the generic values (-1:
// not animated): position, quaternion and scale, one each per node.
struct SkeletonValueIndices
{
    UInt32 m_Count = 0;
    const SInt32* m_Position = nullptr;
    const SInt32* m_Rotation = nullptr;
    const SInt32* m_Scale = nullptr;
};

// What one evaluation reads: the controller, its bindings, the generic
// values' defaults, and the avatar (none: generic values only).
struct ControllerBundle
{
    const ControllerConstant* m_Controller = nullptr;
    const ControllerBindingConstant* m_Binding = nullptr;
    const ValueArray* m_Defaults = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    // Per layer whether it moves the root-motion bone (none: every layer).
    const bool* m_LayerAffectsRootMotion = nullptr;
    // The root-motion skeleton's nodes among the generic values.
    SkeletonValueIndices m_RootMotionValues;
};

// Per animator, written by the animator before each evaluation.
struct AvatarInput
{
    GotoStateInfo* m_GotoStateInfos = nullptr; // one per layer, or none
    float m_DeltaTime = 0.0f;
    SInt32 m_TargetIndex = -1;     // clamped to 0 .. 5 where used
    float m_TargetTime = 1.0f;     // normalized
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_LayersAffectMassCenter = false;
};

// What persists between evaluations of one animator.
struct AvatarMemory
{
    ControllerMemory* m_ControllerMemory = nullptr;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

// Rewritten by every evaluation; the poses and motion records exist only
// when the avatar needs them.
struct AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPoseWs = nullptr;  // the human (or avatar) skeleton's local pose
    SkeletonPose* m_BodySkeletonPoseWsA = nullptr; // its global pose, then the twisted copy
    SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseWsA = nullptr; // root-motion bone without a human
    SkeletonPose* m_RootMotionSkeletonPoseWsB = nullptr;
    HumanPose* m_HumanPoseWs = nullptr;
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    xform m_AvatarX; // the root of this evaluation
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    bool m_IKOnFeet = false;
};

struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr;
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_HumanPoseBaseOutput = nullptr; // the mass-centre pose
    HumanPose* m_HumanPoseOutput = nullptr;     // the blended pose
};

bool HasHuman(const AvatarConstant* avatar);
bool HasRootMotionBone(const AvatarConstant* avatar);

// Null when anything cannot be had (what was made is freed). With an avatar
// the records also hold the motion (humanoid or root-motion bone) and the
// human poses (humanoid).
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller,
                                         const ControllerBindingConstant& binding, BlobAllocator& allocator,
                                         const AvatarConstant* avatar = nullptr);
void DestroyControllerMemory(ControllerMemory* memory, BlobAllocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller,
                                               const ControllerBindingConstant& binding, BlobAllocator& allocator,
                                               const AvatarConstant* avatar = nullptr);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, BlobAllocator& allocator);

// The state machines over `deltaTime`, then every layer into `output` (laid
// out by the binding's values); generic values only.
void EvaluateController(const ControllerBundle& bundle, float deltaTime, GotoStateInfo* gotoStateInfos,
                        ControllerMemory& memory, ControllerWorkspace& workspace, ControllerClipMemories& clips,
                        ValueArray& output);
// The state machines, then every layer into the output's values, motion
// and poses; the memory's and the workspace's controller records are used.
void EvaluateController(const ControllerBundle& bundle, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, ControllerClipMemories& clips);

// One layer into the workspace's layer values (and motion and pose); true
// when layer 0's single full-weight clip went straight into `direct`
// (nothing to blend then). `slots` receives the number of leaves used.
bool EvaluateLayer(const ControllerBundle& bundle, const AvatarInput& input, UInt32 layerIndex,
                   AvatarMemory& memory, AvatarWorkspace& workspace, ControllerClipMemories& clips,
                   ValueArray* direct, UInt32& slots);
bool EvaluateLayer(const ControllerBundle& bundle, UInt32 layerIndex, ControllerMemory& memory,
                   ControllerWorkspace& workspace, ControllerClipMemories& clips, ValueArray* direct);

// Weighted blends of records (the sign of each rotation agreeing with the
// running sum, the missing weight as identity). Which xforms take part: the
// movement and gravity with a root-motion bone or with the root in the body
// mask of a humanoid; the motion, start and stop with a root-motion bone;
// the previous root and feet with both legs in a humanoid's mask; the
// target with the root in a humanoid's mask.
void BlendLayerMotion(const MotionOutput* const* sources, const float* weights, UInt32 count, MotionOutput& result,
                      bool rootMotionBone, bool human, const HumanPoseMask& bodyMask);
void BlendMotionIntoOutput(const MotionOutput& layer, UInt32 layerIndex, float weight, bool additive,
                           MotionOutput& output, bool rootMotionBone, bool human, const HumanPoseMask& bodyMask);
void BlendHumanPoseIntoOutput(const Human& human, const HumanPose& layer, const HumanPoseMask& bodyMask,
                              UInt32 layerIndex, float weight, bool additive, HumanPose& massCentre,
                              HumanPose& blended);
