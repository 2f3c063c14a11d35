#include "Runtime/Animator/ControllerEvaluation.h"

#include <cmath>

#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/EvaluationRecords.h"
#include "Runtime/Animator/Core/QuaternionMath.h"

namespace
{
constexpr float kFullWeightTolerance = 0.000001f;
constexpr UInt32 kNoStateMachine = 0xFFFFFFFFu;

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
    UInt32 layer;
    bool additive;
    ControllerWorkspace& workspace;
    ControllerClipMemories& clips;
    ValueArray* direct;
    float* deltaStarts;
    UInt32& slots;
    bool& directUsed;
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
        EvaluateClip(*muscle.m_Clip, now.m_Time, *clipMemory, *c.clips.m_Output);

        const bool first = c.layer == 0 && c.slots == 0 && c.direct;
        ValueArray& target = first ? *c.direct : *c.workspace.m_Slots[c.slots];
        const ClipValueMaps maps = remap.GetValueMaps(binding.m_ObjectTableStride);
        ValuesFromClip(*c.bundle.m_Defaults, *c.clips.m_Output, maps, target, *c.workspace.m_LeafMask);
        OrValueMask(*c.workspace.m_LayerMask, *c.workspace.m_LeafMask);
        const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
        if ((c.additive || loopBlend) && c.deltaStarts && muscle.m_ValueArrayDeltaCount)
        {
            // The deltas' maps are the samples' own, so the leaf mask stays
            // that of the sampled values.
            ValuesFromDeltas(c.bundle, muscle, maps, false, c.deltaStarts, *c.workspace.m_StartValues,
                             *c.workspace.m_LeafMask);
            ValuesFromDeltas(c.bundle, muscle, maps, true, c.deltaStarts, *c.workspace.m_StopValues,
                             *c.workspace.m_LeafMask);
            if (c.additive)
                MakeValuesAdditive(*c.workspace.m_StartValues, target, *c.workspace.m_LeafMask);
            else
                ApplyLoopBlendToValues(*c.workspace.m_StartValues, *c.workspace.m_StopValues, target,
                                       now.m_NormalizedTime, *c.workspace.m_LeafMask);
        }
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

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller,
                                         const ControllerBindingConstant& binding, BlobAllocator& allocator)
{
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
                                               const ControllerBindingConstant& binding, BlobAllocator& allocator)
{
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

bool EvaluateLayer(const ControllerBundle& bundle, UInt32 layerIndex, ControllerMemory& memory,
                   ControllerWorkspace& workspace, ControllerClipMemories& clips, ValueArray* direct)
{
    const LayerConstant& layer = *bundle.m_Controller->m_LayerArray[layerIndex];
    const UInt32 machineIndex = layer.m_StateMachineIndex;
    StateMachineMemory& machine = *memory.m_StateMachineMemory[machineIndex];
    const StateMachineOutput& output = *workspace.m_StateMachineOutput[machineIndex];
    BlendingState& blending = memory.m_InteruptedTransitionsBlendingStateArray[layerIndex];
    const bool additive = layer.m_LayerBlendingMode == 1;
    const float blendFactor = output.m_BlendFactor;

    SetValueMask(*workspace.m_LayerMask, false);
    UInt32 slots = 0;
    bool directUsed = false;
    LayerContext context {bundle,    layerIndex, additive,   workspace, clips, layerIndex == 0 ? direct : nullptr,
                          workspace.m_DeltaScratch, slots, directUsed};

    if (machine.m_InInterruptedTransition && blending.m_DynamicValuesBlending)
    {
        ValueArrayCopy(*blending.m_DynamicValuesBlending, *workspace.m_Slots[0]);
        OrValueMask(*workspace.m_LayerMask, *blending.m_DynamicValuesBlendingMask);
        workspace.m_SlotWeights[0] = 1.0f - blendFactor;
        slots = 1;
    }
    else
        EvaluateStateLeaves(context, output.m_Current, HasLeaves(output.m_Next) ? 1.0f - blendFactor : 1.0f);
    EvaluateStateLeaves(context, output.m_Next,
                        HasLeaves(output.m_Current) || machine.m_InInterruptedTransition ? blendFactor : 1.0f);

    // The slots into the layer's values.
    ValueArray& result = *workspace.m_LayerValues;
    bool reportedDirect = false;
    if (slots == 0)
        ValueArrayMaskedCopy(*bundle.m_Defaults, result, *workspace.m_LayerMask);
    else if (slots == 1 && std::fabs(workspace.m_SlotWeights[0] - 1.0f) < kFullWeightTolerance)
    {
        if (directUsed)
            reportedDirect = true;
        else
            ValueArrayMaskedCopy(*workspace.m_Slots[0], result, *workspace.m_LayerMask);
    }
    else
    {
        const ValueArray** sources = workspace.m_SlotSources;
        for (UInt32 i = 0; i < slots; ++i)
            sources[i] = (i == 0 && directUsed) ? direct : workspace.m_Slots[i];
        ValueArrayBlend(additive ? nullptr : bundle.m_Defaults, result, sources, workspace.m_SlotWeights, int(slots),
                        workspace.m_LayerMask);
    }
    if (machine.m_InTransition && blending.m_DynamicValuesBlending)
    {
        ValueArrayMaskedCopy(reportedDirect ? *direct : result, *blending.m_DynamicValuesBlending,
                             *workspace.m_LayerMask);
        CopyValueMask(*blending.m_DynamicValuesBlendingMask, *workspace.m_LayerMask);
        blending.m_BlendFactor = blendFactor;
    }
    return reportedDirect;
}

void EvaluateController(const ControllerBundle& bundle, float deltaTime, GotoStateInfo* gotoStateInfos,
                        ControllerMemory& memory, ControllerWorkspace& workspace, ControllerClipMemories& clips,
                        ValueArray& output)
{
    const ControllerConstant& controller = *bundle.m_Controller;
    const ControllerBindingConstant& binding = *bundle.m_Binding;
    StateMachinesInput input;
    input.m_DeltaTime = deltaTime;
    input.m_LayerWeights = memory.m_LayerWeights;
    input.m_Values = memory.m_Values;
    input.m_GotoStateInfos = gotoStateInfos;
    EvaluateStateMachines(controller, input, memory.m_StateMachineMemory, workspace.m_StateMachineOutput,
                          workspace.m_StateMachineWorkspace);

    SetValueMask(*workspace.m_UnwrittenMask, true);
    workspace.m_ClipCount = 0;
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
        const bool direct = EvaluateLayer(bundle, l, memory, workspace, clips, l == 0 ? &output : nullptr);
        AndValueMask(*workspace.m_LayerMask, *binding.m_LayerMasks[l]);
        if (direct)
        {
            CopyValueMask(*workspace.m_UnwrittenMask, *workspace.m_LayerMask);
            InvertValueMask(*workspace.m_UnwrittenMask);
        }
        else
            ValueArrayLayerBlend(*bundle.m_Defaults, *workspace.m_LayerValues, *workspace.m_LayerMask, weight,
                                 additive, output, *workspace.m_UnwrittenMask);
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
}
