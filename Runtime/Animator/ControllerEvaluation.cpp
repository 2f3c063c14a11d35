#include "Runtime/Animator/ControllerEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animator/AvatarEvaluation.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/EvaluationRecords.h"
#include "Runtime/Animator/Core/QuaternionMath.h"

namespace
{
constexpr float kFullWeightTolerance = 0.000001f;
constexpr UInt32 kNoStateMachine = 0xFFFFFFFFu;

constexpr int kFirstLegBit = 19;
constexpr int kLastLegBit = 34;

bool HasLeaves(const StateOutput& state)
{
    return state.m_MotionSets && state.m_MotionSets[0].m_Count > 0;
}

UInt32 LargestDeltaCount(const ControllerBindingConstant& binding)
{
    UInt32 largest = 0;
    for (UInt32 l = 0; l < binding.m_LayerCount; ++l)
        for (UInt32 c = 0; c < binding.m_LayerClipCounts[l]; ++c)
            if (const ClipMuscleConstant* clip = binding.m_LayerClips[l][c].m_Clip)
                largest = clip->m_ValueArrayDeltaCount > largest ? clip->m_ValueArrayDeltaCount : largest;
    return largest;
}

// The additive reference, for masked entries: differences for positions
// and floats, the start's inverse first for rotations, quotients for scales
// (a zero start scale keeps the value).
void MakeValuesAdditive(const ValueArray& start, ValueArray& values, const ValueArrayMask& mask)
{
    for (UInt32 i = 0; i < values.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] = values.m_FloatValues[i] - start.m_FloatValues[i];
    for (UInt32 i = 0; i < values.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            values.m_PositionValues[i] = values.m_PositionValues[i] - start.m_PositionValues[i];
    for (UInt32 i = 0; i < values.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] =
                QuatNormalize(QuatMul(QuatConjugate(start.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    for (UInt32 i = 0; i < values.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
        {
            float4& v = values.m_ScaleValues[i];
            const float4& s = start.m_ScaleValues[i];
            v = float4(s.x != 0.0f ? v.x / s.x : v.x, s.y != 0.0f ? v.y / s.y : v.y, s.z != 0.0f ? v.z / s.z : v.z,
                       v.w);
        }
}

float LoopScale(float start, float stop, float t)
{
    if (stop == 0.0f)
        return 1.0f;
    const float ratio = start / stop;
    return (ratio < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(ratio), t);
}

// The loop correction at the clip-relative time t, for masked entries: the
// values move toward the start by t of the way the stop is off it.
void ApplyLoopBlendToValues(const ValueArray& start, const ValueArray& stop, ValueArray& values, float t,
                            const ValueArrayMask& mask)
{
    for (UInt32 i = 0; i < values.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] += t * (start.m_FloatValues[i] - stop.m_FloatValues[i]);
    for (UInt32 i = 0; i < values.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            values.m_PositionValues[i] =
                values.m_PositionValues[i] + (start.m_PositionValues[i] - stop.m_PositionValues[i]) * t;
    for (UInt32 i = 0; i < values.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
        {
            float4 d = QuatMul(QuatConjugate(stop.m_QuaternionValues[i]), start.m_QuaternionValues[i]);
            d = QuatNormalize(float4(d.x * t, d.y * t, d.z * t, d.w));
            values.m_QuaternionValues[i] = QuatNormalize(QuatMul(values.m_QuaternionValues[i], d));
        }
    for (UInt32 i = 0; i < values.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
        {
            float4& v = values.m_ScaleValues[i];
            const float4& a = start.m_ScaleValues[i];
            const float4& b = stop.m_ScaleValues[i];
            v = float4(v.x * LoopScale(a.x, b.x, t), v.y * LoopScale(a.y, b.y, t), v.z * LoopScale(a.z, b.z, t), v.w);
        }
}

// A clip's first or last samples laid out as the values.
void ValuesFromDeltas(const ControllerBundle& bundle, const ClipMuscleConstant& muscle, const ClipValueMaps& maps,
                      bool stop, float* scratch, ValueArray& values, ValueArrayMask& mask)
{
    for (UInt32 k = 0; k < muscle.m_ValueArrayDeltaCount; ++k)
        scratch[k] = stop ? muscle.m_ValueArrayDelta[k].m_Stop : muscle.m_ValueArrayDelta[k].m_Start;
    ClipOutput samples;
    samples.m_Values = scratch;
    samples.m_Count = muscle.m_ValueArrayDeltaCount;
    ValuesFromClip(*bundle.m_Defaults, samples, maps, values, mask);
}

struct LayerContext
{
    const ControllerBundle& bundle;
    const AvatarInput& input;
    UInt32 layer;
    bool additive;
    bool human;
    bool rootMotionBone;
    ControllerWorkspace& workspace;
    ControllerClipMemories& clips;
    ValueArray* direct;
    float* deltaStarts;
    UInt32& slots;
    bool& directUsed;
    AvatarWorkspace& avatarWorkspace;
};

void EvaluateStateLeaves(LayerContext& c, const StateOutput& state, float stateWeight)
{
    const ControllerBindingConstant& binding = *c.bundle.m_Binding;
    if (!state.m_MotionSets)
        return;
    const MotionSetLeafList& leaves = state.m_MotionSets[0];
    for (UInt32 i = 0; i < leaves.m_Count; ++i)
    {
        const SInt32 leafIndex = leaves.m_LeafIndex[i];
        if (leafIndex < 0 || UInt32(leafIndex) >= binding.m_LayerClipCounts[c.layer] ||
            c.slots >= c.workspace.m_SlotCapacity)
            continue;
        const ClipBindingRemap& remap = binding.m_LayerClips[c.layer][leafIndex];
        ClipMemory* clipMemory = c.clips.m_Memories[c.layer][leafIndex];
        if (!remap.m_Clip || remap.m_Clip->m_Clip.IsNull() || !clipMemory)
            continue;
        const ClipMuscleConstant& muscle = *remap.m_Clip;
        const bool reverse = leaves.m_Reverse[i];
        const float cycleOffset = muscle.m_CycleOffset + leaves.m_CycleOffset[i];
        const ClipTime previous = ComputeClipTime(state.m_PreviousNormalizedTime, muscle.m_StartTime,
                                                  muscle.m_StopTime, cycleOffset, muscle.m_LoopTime, reverse);
        const ClipTime now = ComputeClipTime(state.m_NormalizedTime, muscle.m_StartTime, muscle.m_StopTime,
                                             cycleOffset, muscle.m_LoopTime, reverse);
        ClipLeafPlayback playback;
        playback.m_CurrentTime = state.m_NormalizedTime;
        playback.m_PreviousTime = state.m_PreviousNormalizedTime;
        playback.m_Reverse = reverse;
        playback.m_Mirror = leaves.m_Mirror && leaves.m_Mirror[i];
        playback.m_CycleOffset = leaves.m_CycleOffset[i];
        playback.m_TargetIndex = c.input.m_TargetIndex < 0 ? 0 : c.input.m_TargetIndex > 5 ? 5 : c.input.m_TargetIndex;
        playback.m_TargetTime = c.input.m_TargetTime;
        MotionOutput* motion = c.workspace.m_SlotMotions ? c.workspace.m_SlotMotions[c.slots] : nullptr;
        if (motion)
        {
            MotionOutputClear(*motion);
            if (c.human)
                EvaluateHumanPreviousRoot(muscle, playback, *motion, *clipMemory);
            else
                EvaluateGenericRootMotion(muscle, playback, *motion, *clipMemory);
        }
        EvaluateClip(*muscle.m_Clip, now.m_Time, *clipMemory, *c.clips.m_Output);

        const bool first = c.layer == 0 && c.slots == 0 && c.direct;
        ValueArray& target = first ? *c.direct : *c.workspace.m_Slots[c.slots];
        const ClipValueMaps maps = remap.GetValueMaps(binding.m_ObjectTableStride);
        ValuesFromClip(*c.bundle.m_Defaults, *c.clips.m_Output, maps, target, *c.workspace.m_LeafMask);
        OrValueMask(*c.workspace.m_LayerMask, *c.workspace.m_LeafMask);
        HumanPose* pose = c.human && c.workspace.m_SlotPoses ? c.workspace.m_SlotPoses[c.slots] : nullptr;
        if (motion && pose)
        {
            EvaluateHumanClip(muscle, playback, *c.clips.m_Output, *motion, *pose, *clipMemory);
            if (c.additive && c.workspace.m_StartPose)
            {
                // Relative to the clip's first pose, its root where the
                // motion leaves it.
                HumanPose& start = *c.workspace.m_StartPose;
                HumanPoseFromValueDeltas(muscle, false, start);
                start.m_RootX = XformInvMul(muscle.m_StartX, start.m_RootX);
                for (HumanGoal& goal : start.m_GoalArray)
                    goal.m_X = XformInvMul(muscle.m_StartX, goal.m_X);
                HumanPoseSub(*pose, *pose, start);
            }
        }
        if (motion)
        {
            const SInt32 gravity = binding.m_GravityWeightIndex;
            if (gravity >= 0 && UInt32(gravity) < target.m_FloatCount && c.workspace.m_LeafMask->m_FloatValues[gravity])
                motion->m_GravityWeight = target.m_FloatValues[gravity];
            else
                motion->m_GravityWeight = muscle.m_LoopBlendPositionY ? 1.0f : 0.0f;
        }
        const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
        const bool deltas = (c.additive || loopBlend) && c.deltaStarts && muscle.m_ValueArrayDeltaCount;
        const bool boneChain = motion && c.rootMotionBone && !c.human && c.bundle.m_RootMotionValues.m_Count &&
                               c.avatarWorkspace.m_RootMotionSkeletonPoseWsA &&
                               c.avatarWorkspace.m_RootMotionSkeletonPoseWsB;
        // Only the loop correction and the bone chain read the stop values:
        // an additive layer's clip without either skips that pass.
        const bool stops = deltas && (loopBlend || boneChain);
        if (deltas)
        {
            // The deltas' maps are the samples' own, so the leaf mask stays
            // that of the sampled values.
            ValuesFromDeltas(c.bundle, muscle, maps, false, c.deltaStarts, *c.workspace.m_StartValues,
                             *c.workspace.m_LeafMask);
            if (stops)
                ValuesFromDeltas(c.bundle, muscle, maps, true, c.deltaStarts, *c.workspace.m_StopValues,
                                 *c.workspace.m_LeafMask);
        }
        // The bone chain without the motion the root takes out of it.
        if (boneChain)
            RootMotionBoneToValues(*c.bundle.m_Avatar, c.bundle.m_RootMotionValues, *motion,
                                   deltas ? c.workspace.m_StartValues : nullptr,
                                   stops ? c.workspace.m_StopValues : nullptr, target,
                                   *c.avatarWorkspace.m_RootMotionSkeletonPoseWsA,
                                   *c.avatarWorkspace.m_RootMotionSkeletonPoseWsB);
        // An additive clip is relative to its start; a loop-blended clip (of
        // either kind of layer) is corrected toward its start.
        if (deltas && c.additive)
            MakeValuesAdditive(*c.workspace.m_StartValues, target, *c.workspace.m_LeafMask);
        if (deltas && loopBlend)
            ApplyLoopBlendToValues(*c.workspace.m_StartValues, *c.workspace.m_StopValues, target,
                                   now.m_NormalizedTime, *c.workspace.m_LeafMask);
        c.directUsed = c.directUsed || first;
        c.workspace.m_SlotWeights[c.slots] = leaves.m_Weight[i] * stateWeight;
        if (c.workspace.m_ClipCount < c.workspace.m_ClipCapacity)
        {
            EvaluatedClip& record = c.workspace.m_Clips[c.workspace.m_ClipCount++];
            record.m_ClipIndex = remap.m_ClipIndex;
            record.m_LayerIndex = SInt32(c.layer);
            record.m_Weight = c.workspace.m_SlotWeights[c.slots];
            record.m_PreviousTime = previous.m_Time;
            record.m_Time = now.m_Time;
            record.m_Reverse = reverse;
        }
        ++c.slots;
    }
}
} // namespace

bool HasHuman(const AvatarConstant* avatar)
{
    return avatar && IsHumanAvatar(*avatar);
}

bool HasRootMotionBone(const AvatarConstant* avatar)
{
    return avatar && avatar->m_RootMotionBoneIndex >= 0;
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller,
                                         const ControllerBindingConstant& binding, BlobAllocator& allocator,
                                         const AvatarConstant* avatar)
{
    const bool human = HasHuman(avatar);
    const bool motion = human || HasRootMotionBone(avatar);
    ControllerMemory* memory = NewRuntimeRecord<ControllerMemory>(allocator);
    if (!memory)
        return nullptr;
    memory->m_StateMachineCount = controller.m_StateMachineCount;
    memory->m_StateMachineMemory = NewRuntimeArray<StateMachineMemory*>(allocator, controller.m_StateMachineCount);
    for (UInt32 s = 0; s < controller.m_StateMachineCount; ++s)
        memory->m_StateMachineMemory[s] = CreateStateMachineMemory(*controller.m_StateMachineArray[s], allocator);
    memory->m_LayerCount = controller.m_LayerCount;
    memory->m_InteruptedTransitionsBlendingStateArray =
        NewRuntimeArray<BlendingState>(allocator, controller.m_LayerCount);
    memory->m_LayerWeights = NewRuntimeArray<float>(allocator, controller.m_LayerCount);
    for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
    {
        BlendingState& state = memory->m_InteruptedTransitionsBlendingStateArray[l];
        state = BlendingState();
        if (binding.m_Values)
        {
            state.m_DynamicValuesBlending = CreateValueArray(*binding.m_Values, allocator);
            state.m_DynamicValuesBlendingMask = CreateValueArrayMask(*binding.m_Values, allocator);
        }
        if (motion)
            state.m_MotionBlending = NewRuntimeRecord<MotionOutput>(allocator);
        if (human)
            state.m_HumanPoseBlending = NewRuntimeRecord<HumanPose>(allocator);
        memory->m_LayerWeights[l] = controller.m_LayerArray[l]->m_DefaultWeight;
    }
    if (!controller.m_Values.IsNull())
    {
        memory->m_Values = CreateValueArray(*controller.m_Values, allocator);
        if (memory->m_Values && !controller.m_DefaultValues.IsNull())
            ValueArrayCopy(*controller.m_DefaultValues, *memory->m_Values);
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, BlobAllocator& allocator)
{
    if (!memory)
        return;
    DestroyValueArray(memory->m_Values, allocator);
    for (UInt32 l = 0; memory->m_InteruptedTransitionsBlendingStateArray && l < memory->m_LayerCount; ++l)
    {
        allocator.Deallocate(memory->m_InteruptedTransitionsBlendingStateArray[l].m_HumanPoseBlending);
        allocator.Deallocate(memory->m_InteruptedTransitionsBlendingStateArray[l].m_MotionBlending);
        DestroyValueArrayMask(memory->m_InteruptedTransitionsBlendingStateArray[l].m_DynamicValuesBlendingMask,
                              allocator);
        DestroyValueArray(memory->m_InteruptedTransitionsBlendingStateArray[l].m_DynamicValuesBlending, allocator);
    }
    allocator.Deallocate(memory->m_LayerWeights);
    allocator.Deallocate(memory->m_InteruptedTransitionsBlendingStateArray);
    for (UInt32 s = 0; memory->m_StateMachineMemory && s < memory->m_StateMachineCount; ++s)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[s], allocator);
    allocator.Deallocate(memory->m_StateMachineMemory);
    allocator.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller,
                                               const ControllerBindingConstant& binding, BlobAllocator& allocator,
                                               const AvatarConstant* avatar)
{
    const bool human = HasHuman(avatar);
    const bool motion = human || HasRootMotionBone(avatar);
    ControllerWorkspace* workspace = NewRuntimeRecord<ControllerWorkspace>(allocator);
    if (!workspace || !binding.m_Values)
        return workspace;
    const UInt32 capacity = binding.m_ClipCapacity < 2 ? 2 : binding.m_ClipCapacity;
    workspace->m_StateMachineOutput = NewRuntimeArray<StateMachineOutput*>(allocator, controller.m_StateMachineCount);
    workspace->m_StateMachineWorkspace =
        NewRuntimeArray<StateMachineWorkspace*>(allocator, controller.m_StateMachineCount);
    for (UInt32 s = 0; s < controller.m_StateMachineCount; ++s)
    {
        workspace->m_StateMachineOutput[s] =
            CreateStateMachineOutput(*controller.m_StateMachineArray[s], capacity, allocator);
        workspace->m_StateMachineWorkspace[s] =
            CreateStateMachineWorkspace(*controller.m_StateMachineArray[s], capacity, allocator);
    }
    workspace->m_SlotCapacity = capacity;
    workspace->m_Slots = NewRuntimeArray<ValueArray*>(allocator, capacity);
    workspace->m_SlotWeights = NewRuntimeArray<float>(allocator, capacity);
    workspace->m_SlotSources = NewRuntimeArray<const ValueArray*>(allocator, capacity);
    for (UInt32 i = 0; i < capacity; ++i)
    {
        workspace->m_Slots[i] = CreateValueArray(*binding.m_Values, allocator);
        workspace->m_SlotWeights[i] = 0.0f;
    }
    workspace->m_LayerValues = CreateValueArray(*binding.m_Values, allocator);
    if (motion)
    {
        workspace->m_SlotMotions = NewRuntimeArray<MotionOutput*>(allocator, capacity);
        workspace->m_SlotMotionSources = NewRuntimeArray<const MotionOutput*>(allocator, capacity);
        for (UInt32 i = 0; i < capacity; ++i)
            workspace->m_SlotMotions[i] = NewRuntimeRecord<MotionOutput>(allocator);
        workspace->m_LayerMotion = NewRuntimeRecord<MotionOutput>(allocator);
    }
    if (human)
    {
        workspace->m_SlotPoses = NewRuntimeArray<HumanPose*>(allocator, capacity);
        workspace->m_SlotPoseSources = NewRuntimeArray<const HumanPose*>(allocator, capacity);
        for (UInt32 i = 0; i < capacity; ++i)
            workspace->m_SlotPoses[i] = NewRuntimeRecord<HumanPose>(allocator);
        workspace->m_LayerPose = NewRuntimeRecord<HumanPose>(allocator);
        workspace->m_StartPose = NewRuntimeRecord<HumanPose>(allocator);
    }
    workspace->m_StartValues = CreateValueArray(*binding.m_Values, allocator);
    workspace->m_StopValues = CreateValueArray(*binding.m_Values, allocator);
    workspace->m_LeafMask = CreateValueArrayMask(*binding.m_Values, allocator);
    workspace->m_LayerMask = CreateValueArrayMask(*binding.m_Values, allocator);
    workspace->m_UnwrittenMask = CreateValueArrayMask(*binding.m_Values, allocator);
    workspace->m_DeltaScratchCount = LargestDeltaCount(binding);
    workspace->m_DeltaScratch = NewRuntimeArray<float>(allocator, workspace->m_DeltaScratchCount);
    workspace->m_ClipCapacity = controller.m_LayerCount * capacity;
    workspace->m_Clips = NewRuntimeArray<EvaluatedClip>(allocator, workspace->m_ClipCapacity);
    for (UInt32 i = 0; i < workspace->m_ClipCapacity; ++i)
        workspace->m_Clips[i] = EvaluatedClip();
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, BlobAllocator& allocator)
{
    if (!workspace)
        return;
    allocator.Deallocate(workspace->m_Clips);
    allocator.Deallocate(workspace->m_DeltaScratch);
    DestroyValueArrayMask(workspace->m_UnwrittenMask, allocator);
    DestroyValueArrayMask(workspace->m_LayerMask, allocator);
    DestroyValueArrayMask(workspace->m_LeafMask, allocator);
    DestroyValueArray(workspace->m_StopValues, allocator);
    DestroyValueArray(workspace->m_StartValues, allocator);
    allocator.Deallocate(workspace->m_StartPose);
    allocator.Deallocate(workspace->m_LayerPose);
    for (UInt32 i = 0; workspace->m_SlotPoses && i < workspace->m_SlotCapacity; ++i)
        allocator.Deallocate(workspace->m_SlotPoses[i]);
    allocator.Deallocate(workspace->m_SlotPoseSources);
    allocator.Deallocate(workspace->m_SlotPoses);
    allocator.Deallocate(workspace->m_LayerMotion);
    for (UInt32 i = 0; workspace->m_SlotMotions && i < workspace->m_SlotCapacity; ++i)
        allocator.Deallocate(workspace->m_SlotMotions[i]);
    allocator.Deallocate(workspace->m_SlotMotionSources);
    allocator.Deallocate(workspace->m_SlotMotions);
    DestroyValueArray(workspace->m_LayerValues, allocator);
    for (UInt32 i = 0; workspace->m_Slots && i < workspace->m_SlotCapacity; ++i)
        DestroyValueArray(workspace->m_Slots[i], allocator);
    allocator.Deallocate(workspace->m_SlotSources);
    allocator.Deallocate(workspace->m_SlotWeights);
    allocator.Deallocate(workspace->m_Slots);
    allocator.Deallocate(workspace->m_StateMachineWorkspace);
    allocator.Deallocate(workspace->m_StateMachineOutput);
    allocator.Deallocate(workspace);
}

namespace controller_evaluation_detail
{
bool BodyBit(const HumanPoseMask& mask, int bit)
{
    return mask.Test(bit);
}

bool BothLegs(const HumanPoseMask& mask)
{
    for (int bit = kFirstLegBit; bit <= kLastLegBit; ++bit)
        if (!mask.Test(bit))
            return false;
    return true;
}

struct MotionSelection
{
    bool delta = false;  // m_DX and the gravity weight
    bool motion = false; // m_MotionX, start and stop
    bool previous = false;
    bool target = false;
};

MotionSelection SelectMotion(bool rootMotionBone, bool human, const HumanPoseMask& mask)
{
    MotionSelection s;
    s.delta = rootMotionBone || (human && BodyBit(mask, 0));
    s.motion = rootMotionBone;
    s.previous = human && BothLegs(mask);
    s.target = human && BodyBit(mask, 0);
    return s;
}

template <class Visit>
void ForSelected(const MotionSelection& s, MotionOutput& a, const MotionOutput& b, const Visit& visit)
{
    if (s.delta)
        visit(a.m_DX, b.m_DX);
    if (s.motion)
    {
        visit(a.m_MotionX, b.m_MotionX);
        visit(a.m_MotionStartX, b.m_MotionStartX);
        visit(a.m_MotionStopX, b.m_MotionStopX);
    }
    if (s.previous)
    {
        visit(a.m_PrevRootX, b.m_PrevRootX);
        visit(a.m_PrevLeftFootX, b.m_PrevLeftFootX);
        visit(a.m_PrevRightFootX, b.m_PrevRightFootX);
    }
    if (s.target)
        visit(a.m_TargetX, b.m_TargetX);
}

// The length of a rotation's angle vector: twice the arc tangent of each
// vector lane over w.
float AngleLength(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    const float x = 2.0f * std::atan(q.x / w), y = 2.0f * std::atan(q.y / w), z = 2.0f * std::atan(q.z / w);
    return std::sqrt(x * x + y * y + z * z);
}

// The highest speed of each foot among the slots: the foot's movement from
// the slot's previous foot, the slot's root movement applied to the goal.
void FootSpeeds(UInt32 slots, const ControllerWorkspace& workspace, float deltaTime, AvatarWorkspace& avatar)
{
    for (UInt32 i = 0; i < slots; ++i)
    {
        const MotionOutput& motion = *workspace.m_SlotMotions[i];
        const HumanPose& pose = *workspace.m_SlotPoses[i];
        for (int foot = 0; foot < 2; ++foot)
        {
            const xform& previous = foot == 0 ? motion.m_PrevLeftFootX : motion.m_PrevRightFootX;
            const xform step = XformInvMul(previous, XformMul(motion.m_DX, pose.m_GoalArray[foot].m_X));
            const float speedT = std::sqrt(Dot(step.t, step.t)) / deltaTime;
            const float speedQ = AngleLength(step.q) / deltaTime;
            float& maxT = foot == 0 ? avatar.m_LeftFootSpeedT : avatar.m_RightFootSpeedT;
            float& maxQ = foot == 0 ? avatar.m_LeftFootSpeedQ : avatar.m_RightFootSpeedQ;
            maxT = speedT > maxT ? speedT : maxT;
            maxQ = speedQ > maxQ ? speedQ : maxQ;
        }
    }
}
} // namespace controller_evaluation_detail

using namespace controller_evaluation_detail;

void BlendLayerMotion(const MotionOutput* const* sources, const float* weights, UInt32 count, MotionOutput& result,
                      bool rootMotionBone, bool human, const HumanPoseMask& bodyMask)
{
    if (count == 1 && std::fabs(weights[0] - 1.0f) < kFullWeightTolerance)
    {
        result = *sources[0];
        return;
    }
    MotionOutputClear(result);
    const MotionSelection selection = SelectMotion(rootMotionBone, human, bodyMask);
    float total = 0.0f;
    for (UInt32 i = 0; i < count; ++i)
        total += weights[i];
    const float missing = std::clamp(1.0f - total, 0.0f, 1.0f);
    MotionOutput sum;
    ForSelected(selection, sum, sum,
                [](xform& x, const xform&) { x = xform(float4(), float4(0, 0, 0, 0), float4()); });
    float gravity = 0.0f;
    for (UInt32 i = 0; i < count; ++i)
    {
        const float w = weights[i];
        ForSelected(selection, sum, *sources[i],
                    [w](xform& a, const xform& b)
                    {
                        a.t += b.t * w;
                        a.q += (Dot(a.q, b.q) < 0.0f ? -w : w) * b.q;
                        a.s += b.s * w;
                    });
        gravity += w * sources[i]->m_GravityWeight;
    }
    ForSelected(selection, result, sum,
                [missing](xform& a, const xform& b)
                {
                    a.t = b.t;
                    a.q = QuatNormalize(b.q + kQuaternionIdentity * missing);
                    a.s = b.s + float4(missing, missing, missing, 0.0f);
                    a.s.w = 1.0f;
                });
    if (selection.delta)
        result.m_GravityWeight = total > 0.0f ? gravity / total : 0.0f;
}

void BlendMotionIntoOutput(const MotionOutput& layer, UInt32 layerIndex, float weight, bool additive,
                           MotionOutput& output, bool rootMotionBone, bool human, const HumanPoseMask& bodyMask)
{
    const MotionSelection selection = SelectMotion(rootMotionBone, human, bodyMask);
    if (layerIndex == 0 || (!additive && weight >= 1.0f))
    {
        ForSelected(selection, output, layer, [](xform& a, const xform& b) { a = b; });
        if (selection.delta)
            output.m_GravityWeight = layer.m_GravityWeight;
        return;
    }
    if (!(weight > 0.0f))
        return;
    if (additive)
    {
        ForSelected(selection, output, layer,
                    [weight](xform& a, const xform& b)
                    { a = XformMul(a, xform(b.t * weight, QuatWeight(b.q, weight), ScaleWeight(b.s, weight))); });
        if (selection.delta)
            output.m_GravityWeight += weight * layer.m_GravityWeight;
        return;
    }
    ForSelected(selection, output, layer,
                [weight](xform& a, const xform& b)
                { a = xform(a.t + (b.t - a.t) * weight, QuatNlerp(a.q, b.q, weight), ScaleBlend(a.s, b.s, weight)); });
    if (selection.delta)
        output.m_GravityWeight += (layer.m_GravityWeight - output.m_GravityWeight) * weight;
}

void BlendHumanPoseIntoOutput(const Human& human, const HumanPose& layer, const HumanPoseMask& bodyMask,
                              UInt32 layerIndex, float weight, bool additive, HumanPose& massCentre,
                              HumanPose& blended)
{
    if (layerIndex == 0)
    {
        HumanPoseCopyMasked(massCentre, layer, bodyMask);
        HumanPoseCopyMasked(blended, layer, bodyMask);
        return;
    }
    if (!(weight > 0.0f))
        return;
    HumanPoseMask mask = bodyMask;
    if (!human.m_HasLeftHand)
        mask.Set(kMaskLeftHandBit, false);
    if (!human.m_HasRightHand)
        mask.Set(kMaskRightHandBit, false);
    auto apply = [&](HumanPose& pose)
    {
        if (additive)
            HumanPoseAddMasked(pose, layer, weight, mask);
        else
            HumanPoseLerpMasked(pose, layer, weight, mask);
    };
    apply(blended);
    if (mask.Test(kMaskRootBit))
        apply(massCentre);
}

bool EvaluateLayer(const ControllerBundle& bundle, const AvatarInput& input, UInt32 layerIndex,
                   AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, ControllerClipMemories& clips,
                   ValueArray* direct, UInt32& slots)
{
    ControllerMemory& memory = *avatarMemory.m_ControllerMemory;
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    const LayerConstant& layer = *bundle.m_Controller->m_LayerArray[layerIndex];
    const UInt32 machineIndex = layer.m_StateMachineIndex;
    StateMachineMemory& machine = *memory.m_StateMachineMemory[machineIndex];
    const StateMachineOutput& output = *workspace.m_StateMachineOutput[machineIndex];
    BlendingState& blending = memory.m_InteruptedTransitionsBlendingStateArray[layerIndex];
    const bool additive = layer.m_LayerBlendingMode == 1;
    const float blendFactor = output.m_BlendFactor;
    // Motion and poses only where the records were made for them.
    const bool human = HasHuman(bundle.m_Avatar) && workspace.m_SlotPoses && workspace.m_LayerPose;
    const bool rootMotionBone = HasRootMotionBone(bundle.m_Avatar);
    const bool motion = workspace.m_SlotMotions && workspace.m_LayerMotion;

    SetValueMask(*workspace.m_LayerMask, false);
    slots = 0;
    bool directUsed = false;
    LayerContext context {bundle,    input,      layerIndex, additive, human,
                          rootMotionBone && motion, workspace, clips, layerIndex == 0 ? direct : nullptr,
                          workspace.m_DeltaScratch, slots, directUsed, avatarWorkspace};

    if (machine.m_InInterruptedTransition && blending.m_DynamicValuesBlending)
    {
        ValueArrayCopy(*blending.m_DynamicValuesBlending, *workspace.m_Slots[0]);
        OrValueMask(*workspace.m_LayerMask, *blending.m_DynamicValuesBlendingMask);
        if (motion && blending.m_MotionBlending)
            *workspace.m_SlotMotions[0] = *blending.m_MotionBlending;
        if (human && blending.m_HumanPoseBlending)
            HumanPoseCopy(*workspace.m_SlotPoses[0], *blending.m_HumanPoseBlending);
        workspace.m_SlotWeights[0] = 1.0f - blendFactor;
        slots = 1;
    }
    else
        EvaluateStateLeaves(context, output.m_Current, HasLeaves(output.m_Next) ? 1.0f - blendFactor : 1.0f);
    EvaluateStateLeaves(context, output.m_Next,
                        HasLeaves(output.m_Current) || machine.m_InInterruptedTransition ? blendFactor : 1.0f);

    // The slots into the layer's values.
    ValueArray& result = *workspace.m_LayerValues;
    ValueArray* layerResult = &result;
    bool reportedDirect = false;
    const bool single = slots == 1 && std::fabs(workspace.m_SlotWeights[0] - 1.0f) < kFullWeightTolerance;
    if (slots == 0)
        ValueArrayMaskedCopy(*bundle.m_Defaults, result, *workspace.m_LayerMask);
    else if (single)
    {
        if (directUsed)
            reportedDirect = true;
        else
            layerResult = workspace.m_Slots[0]; // read in place: no copy
    }
    else
    {
        const ValueArray** sources = workspace.m_SlotSources;
        for (UInt32 i = 0; i < slots; ++i)
            sources[i] = (i == 0 && directUsed) ? direct : workspace.m_Slots[i];
        ValueArrayBlend(additive ? nullptr : bundle.m_Defaults, result, sources, workspace.m_SlotWeights, int(slots),
                        workspace.m_LayerMask);
    }
    if (motion && slots > 0)
    {
        for (UInt32 i = 0; i < slots; ++i)
            workspace.m_SlotMotionSources[i] = workspace.m_SlotMotions[i];
        BlendLayerMotion(workspace.m_SlotMotionSources, workspace.m_SlotWeights, slots, *workspace.m_LayerMotion,
                         rootMotionBone, human, layer.m_BodyMask);
    }
    if (human && slots > 0)
    {
        if (single)
            HumanPoseCopy(*workspace.m_LayerPose, *workspace.m_SlotPoses[0]);
        else
        {
            for (UInt32 i = 0; i < slots; ++i)
                workspace.m_SlotPoseSources[i] = workspace.m_SlotPoses[i];
            HumanPoseBlend(*workspace.m_LayerPose, workspace.m_SlotPoseSources, workspace.m_SlotWeights, int(slots));
        }
    }
    if (machine.m_InTransition && blending.m_DynamicValuesBlending)
    {
        ValueArrayMaskedCopy(reportedDirect ? *direct : *layerResult, *blending.m_DynamicValuesBlending,
                             *workspace.m_LayerMask);
        CopyValueMask(*blending.m_DynamicValuesBlendingMask, *workspace.m_LayerMask);
        if (motion && blending.m_MotionBlending)
            *blending.m_MotionBlending = *workspace.m_LayerMotion;
        if (human && blending.m_HumanPoseBlending)
            HumanPoseCopy(*blending.m_HumanPoseBlending, *workspace.m_LayerPose);
        blending.m_BlendFactor = blendFactor;
    }
    if (human && input.m_DeltaTime != 0.0f)
        FootSpeeds(slots, workspace, input.m_DeltaTime, avatarWorkspace);
    workspace.m_LayerResult = layerResult;
    return reportedDirect;
}

bool EvaluateLayer(const ControllerBundle& bundle, UInt32 layerIndex, ControllerMemory& memory,
                   ControllerWorkspace& workspace, ControllerClipMemories& clips, ValueArray* direct)
{
    ControllerBundle generic = bundle;
    generic.m_Avatar = nullptr;
    AvatarInput input;
    AvatarMemory avatarMemory;
    avatarMemory.m_ControllerMemory = &memory;
    AvatarWorkspace avatarWorkspace;
    avatarWorkspace.m_ControllerWorkspace = &workspace;
    UInt32 slots = 0;
    return EvaluateLayer(generic, input, layerIndex, avatarMemory, avatarWorkspace, clips, direct, slots);
}

void EvaluateController(const ControllerBundle& bundle, const AvatarInput& input, AvatarOutput& avatarOutput,
                        AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, ControllerClipMemories& clips)
{
    const ControllerConstant& controller = *bundle.m_Controller;
    const ControllerBindingConstant& binding = *bundle.m_Binding;
    ControllerMemory& memory = *avatarMemory.m_ControllerMemory;
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    ValueArray& output = *avatarOutput.m_DynamicValuesOutput;
    StateMachinesInput machines;
    machines.m_DeltaTime = input.m_DeltaTime;
    machines.m_LayerWeights = memory.m_LayerWeights;
    machines.m_Values = memory.m_Values;
    machines.m_GotoStateInfos = input.m_GotoStateInfos;
    EvaluateStateMachines(controller, machines, memory.m_StateMachineMemory, workspace.m_StateMachineOutput,
                          workspace.m_StateMachineWorkspace);

    const bool rootMotionBone = HasRootMotionBone(bundle.m_Avatar);
    const bool human = HasHuman(bundle.m_Avatar) && workspace.m_LayerPose && avatarOutput.m_HumanPoseOutput &&
                       avatarOutput.m_HumanPoseBaseOutput;
    MotionOutput* motionOutput = workspace.m_LayerMotion ? avatarOutput.m_MotionOutput : nullptr;
    SetValueMask(*workspace.m_UnwrittenMask, true);
    workspace.m_ClipCount = 0;
    if (motionOutput)
        MotionOutputClear(*motionOutput);
    if (human)
    {
        avatarWorkspace.m_LeftFootSpeedT = avatarWorkspace.m_LeftFootSpeedQ = 0.0f;
        avatarWorkspace.m_RightFootSpeedT = avatarWorkspace.m_RightFootSpeedQ = 0.0f;
    }
    avatarWorkspace.m_IKOnFeet = false;
    for (UInt32 l = 0; l < controller.m_LayerCount && l < binding.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *controller.m_LayerArray[l];
        if (layer.m_StateMachineIndex == kNoStateMachine || layer.m_StateMachineIndex >= memory.m_StateMachineCount)
            continue;
        const StateMachineMemory& machine = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
        const UInt32 motionSet = layer.m_StateMachineMotionSetIndex;
        const float autoWeight =
            motionSet < machine.m_MotionSetCount ? machine.m_MotionSetAutoWeightArray[motionSet] : 0.0f;
        const float weight = l == 0 ? 1.0f : autoWeight * memory.m_LayerWeights[l];
        const bool additive = layer.m_LayerBlendingMode == 1;
        UInt32 slots = 0;
        const bool direct = EvaluateLayer(bundle, input, l, avatarMemory, avatarWorkspace, clips,
                                          l == 0 ? &output : nullptr, slots);
        AndValueMask(*workspace.m_LayerMask, *binding.m_LayerMasks[l]);
        if (direct)
        {
            CopyValueMask(*workspace.m_UnwrittenMask, *workspace.m_LayerMask);
            InvertValueMask(*workspace.m_UnwrittenMask);
        }
        else
            ValueArrayLayerBlend(*bundle.m_Defaults, *workspace.m_LayerResult, *workspace.m_LayerMask, weight,
                                 additive, output, *workspace.m_UnwrittenMask);
        if (motionOutput)
        {
            if (l == 0 && slots == 0)
                MotionOutputClear(*motionOutput);
            else if (slots > 0)
            {
                const bool affects = !bundle.m_LayerAffectsRootMotion || bundle.m_LayerAffectsRootMotion[l];
                BlendMotionIntoOutput(*workspace.m_LayerMotion, l, weight, additive, *motionOutput,
                                      rootMotionBone && affects, human, layer.m_BodyMask);
            }
        }
        if (human)
        {
            if (l == 0 && slots == 0)
            {
                HumanPoseReset(*avatarOutput.m_HumanPoseBaseOutput);
                HumanPoseReset(*avatarOutput.m_HumanPoseOutput);
            }
            else if (slots > 0)
                BlendHumanPoseIntoOutput(*bundle.m_Avatar->m_Human, *workspace.m_LayerPose, layer.m_BodyMask, l,
                                         weight, additive, *avatarOutput.m_HumanPoseBaseOutput,
                                         *avatarOutput.m_HumanPoseOutput);
            const StateMachineOutput& states = *workspace.m_StateMachineOutput[layer.m_StateMachineIndex];
            if (l == 0)
                avatarWorkspace.m_IKOnFeet = states.m_Current.m_IKOnFeet || states.m_Next.m_IKOnFeet;
        }
    }
    ValueArrayMaskedCopy(*bundle.m_Defaults, output, *workspace.m_UnwrittenMask);

    // Parameters driven by curves take their animated values.
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    for (UInt32 p = 0; parameters && memory.m_Values && p < binding.m_ParameterCount && p < parameters->m_Count; ++p)
    {
        const SInt32 source = binding.m_ParameterDrivingBinding[p];
        const ValueConstant& parameter = parameters->m_ValueArray[p];
        if (source >= 0 && UInt32(source) < output.m_FloatCount && parameter.m_Type == kFloatType &&
            parameter.m_Index < memory.m_Values->m_FloatCount)
            memory.m_Values->m_FloatValues[parameter.m_Index] = output.m_FloatValues[source];
    }

    if (human && motionOutput)
    {
        // The feet pivot: the movement is corrected by how far the point
        // between the feet slid, and the pivot moves toward the slower foot.
        MotionOutput& m = *motionOutput;
        if (!avatarMemory.m_FirstEval)
        {
            const float w = avatarMemory.m_PivotWeight;
            const float4 between = m.m_PrevLeftFootX.t + (m.m_PrevRightFootX.t - m.m_PrevLeftFootX.t) * w;
            float4 slide = avatarMemory.m_Pivot - between;
            slide.y = 0.0f;
            slide.w = 0.0f;
            slide = slide * input.m_FeetPivotActive * m.m_DX.s;
            m.m_DX.t = m.m_DX.t + QuatRotate(m.m_DX.q, slide);
        }
        const float sL = avatarWorkspace.m_LeftFootSpeedT, sR = avatarWorkspace.m_RightFootSpeedT;
        avatarMemory.m_PivotWeight = std::clamp((sL + 0.25f) / (sL + sR + 0.5f), 0.0f, 1.0f);
        const HumanPose& pose = *avatarOutput.m_HumanPoseOutput;
        const float4 left = pose.m_GoalArray[0].m_X.t, right = pose.m_GoalArray[1].m_X.t;
        avatarMemory.m_Pivot = left + (right - left) * avatarMemory.m_PivotWeight;
        xform dx = m.m_DX;
        dx.t = dx.t * bundle.m_Avatar->m_Human->m_Scale;
        avatarWorkspace.m_AvatarX = XformMul(avatarMemory.m_AvatarX, dx);
    }
    else if (motionOutput)
        avatarWorkspace.m_AvatarX = XformMul(avatarMemory.m_AvatarX, motionOutput->m_DX);
}

void EvaluateController(const ControllerBundle& bundle, float deltaTime, GotoStateInfo* gotoStateInfos,
                        ControllerMemory& memory, ControllerWorkspace& workspace, ControllerClipMemories& clips,
                        ValueArray& output)
{
    ControllerBundle generic = bundle;
    generic.m_Avatar = nullptr;
    AvatarInput input;
    input.m_DeltaTime = deltaTime;
    input.m_GotoStateInfos = gotoStateInfos;
    AvatarOutput avatarOutput;
    avatarOutput.m_DynamicValuesOutput = &output;
    AvatarMemory avatarMemory;
    avatarMemory.m_ControllerMemory = &memory;
    AvatarWorkspace avatarWorkspace;
    avatarWorkspace.m_ControllerWorkspace = &workspace;
    EvaluateController(generic, input, avatarOutput, avatarMemory, avatarWorkspace, clips);
}
