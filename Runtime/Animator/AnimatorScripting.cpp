// What scripts do to an animator: its controller's parameters by id, with a
// status for every operation, and its layers: weights, the current and the
// next state, the running transition, the clips playing, and state requests
// carried out by the next evaluation.
//
// Main thread, never while the evaluation jobs run.

#include <cmath>
#include <cstdio>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
enum ParameterAccess
{
    kRead,
    kWrite
};

struct ParameterSlot
{
    int status = kAnimatorNotInitialized;
    const ValueConstant* constant = nullptr;
};

bool AcceptsType(UInt32 type, UInt32 wanted)
{
    if (wanted == kBoolType)
        return type == kBoolType || type == kTriggerType;
    return type == wanted;
}
} // namespace

// The shared lookup: playback, binding, the id, the driving curve (writes),
// the type, in this order.
static ParameterSlot FindParameter(const AnimatorBindingSet& set, bool initialized, int recorderMode, float speed,
                                   UInt32 id, UInt32 type, ParameterAccess access)
{
    ParameterSlot slot;
    if (access == kWrite && (recorderMode == 1 || (recorderMode == 2 && speed < 0.0f)))
    {
        slot.status = kAnimatorInPlayback;
        return slot;
    }
    if (!initialized || !set.controllerConstant || !set.controllerMemory->m_Values)
        return slot;
    const ValueArrayConstant* values = set.controllerConstant->m_Values.Get();
    const int index = FindValueIndex(values, id);
    if (index < 0)
    {
        slot.status = kParameterDoesNotExist;
        return slot;
    }
    const ControllerBindingConstant* binding = set.setBindings ? set.setBindings->m_Binding : nullptr;
    if (access == kWrite && binding && UInt32(index) < binding->m_ParameterCount &&
        binding->m_ParameterDrivingBinding[index] != -1)
    {
        slot.status = kParameterControlledByCurve;
        return slot;
    }
    slot.constant = &values->m_ValueArray[index];
    slot.status = AcceptsType(slot.constant->m_Type, type) ? kParameterDone : kParameterTypeMismatch;
    return slot;
}

int Animator::GetFloat(UInt32 id, float& value) const
{
    value = 0.0f;
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kFloatType, kRead);
    if (slot.status == kParameterDone)
        value = m_Bindings.controllerMemory->m_Values->m_FloatValues[slot.constant->m_Index];
    return slot.status;
}

int Animator::SetFloat(UInt32 id, float value)
{
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kFloatType, kWrite);
    if (slot.status == kParameterDone)
        m_Bindings.controllerMemory->m_Values->m_FloatValues[slot.constant->m_Index] = value;
    return slot.status;
}

int Animator::SetFloatDamp(UInt32 id, float target, float dampTime, float deltaTime)
{
    if (!(dampTime > 0.0f))
        return SetFloat(id, target);
    float value = 0.0f;
    GetFloat(id, value);
    const float step = std::fabs(deltaTime);
    return SetFloat(id, value + (target - value) * step / (dampTime + step));
}

int Animator::GetBool(UInt32 id, bool& value) const
{
    value = false;
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kBoolType, kRead);
    if (slot.status == kParameterDone)
        value = m_Bindings.controllerMemory->m_Values->m_BoolValues[slot.constant->m_Index];
    return slot.status;
}

int Animator::SetBool(UInt32 id, bool value)
{
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kBoolType, kWrite);
    if (slot.status == kParameterDone)
        m_Bindings.controllerMemory->m_Values->m_BoolValues[slot.constant->m_Index] = value;
    return slot.status;
}

int Animator::GetInteger(UInt32 id, SInt32& value) const
{
    value = 0;
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kInt32Type, kRead);
    if (slot.status == kParameterDone)
        value = m_Bindings.controllerMemory->m_Values->m_IntValues[slot.constant->m_Index];
    return slot.status;
}

int Animator::SetInteger(UInt32 id, SInt32 value)
{
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kInt32Type, kWrite);
    if (slot.status == kParameterDone)
        m_Bindings.controllerMemory->m_Values->m_IntValues[slot.constant->m_Index] = value;
    return slot.status;
}

int Animator::IsParameterControlledByCurve(UInt32 id) const
{
    if (!IsInitialized() || !m_Bindings.controllerConstant)
        return kAnimatorNotInitialized;
    const int index = FindValueIndex(m_Bindings.controllerConstant->m_Values.Get(), id);
    if (index < 0)
        return kParameterDoesNotExist;
    const ControllerBindingConstant* binding = m_Bindings.setBindings ? m_Bindings.setBindings->m_Binding : nullptr;
    return binding && UInt32(index) < binding->m_ParameterCount && binding->m_ParameterDrivingBinding[index] != -1
               ? kParameterControlledByCurve
               : kParameterDone;
}

std::string Animator::ParameterStatusText(int status, const std::string& subject)
{
    const char* format = status == kParameterTypeMismatch        ? "Parameter type '%s' does not match."
                         : status == kParameterDoesNotExist      ? "Parameter '%s' does not exist."
                         : status == kParameterControlledByCurve ? "Parameter '%s' is controlled by a curve."
                                                                 : nullptr;
    if (!format)
        return std::string();
    std::string text(subject.size() + 64, '\0');
    text.resize(size_t(std::snprintf(text.data(), text.size(), format, subject.c_str())));
    return text;
}

// ---- Layers and states ---------------------------------------------------------

namespace
{
const LayerConstant& Layer(const ControllerConstant& constant, int layer)
{
    return *constant.m_LayerArray[layer];
}
} // namespace

int Animator::GetLayerCount() const
{
    return IsInitialized() && m_Bindings.controllerConstant ? int(m_Bindings.controllerConstant->m_LayerCount) : 0;
}

bool Animator::ValidateLayerIndex(int layer) const
{
    if (!IsInitialized() || !m_Bindings.controllerConstant)
        return false;
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    if (layer < 0 || UInt32(layer) >= constant.m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return false;
    }
    return Layer(constant, layer).m_StateMachineIndex != kNoStateMachine;
}

std::string Animator::GetLayerName(int layer)
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (!ValidateLayerIndex(layer) || !controller)
        return std::string();
    return controller->StringFromID(Layer(*m_Bindings.controllerConstant, layer).m_Binding);
}

float Animator::GetLayerWeight(int layer) const
{
    if (ValidateLayerIndex(layer))
        return m_Bindings.controllerMemory->m_LayerWeights[layer];
    return layer == 0 ? 1.0f : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    if (ValidateLayerIndex(layer))
        m_Bindings.controllerMemory->m_LayerWeights[layer] = weight;
}

bool Animator::IsInTransition(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const UInt32 machine = Layer(*m_Bindings.controllerConstant, layer).m_StateMachineIndex;
    return machine < m_Bindings.controllerMemory->m_StateMachineCount &&
           m_Bindings.controllerMemory->m_StateMachineMemory[machine]->m_InTransition;
}

bool Animator::GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    const UInt32 machineIndex = Layer(constant, layer).m_StateMachineIndex;
    if (machineIndex >= constant.m_StateMachineCount || machineIndex >= m_Bindings.controllerMemory->m_StateMachineCount)
        return false;
    const StateMachineMemory& memory = *m_Bindings.controllerMemory->m_StateMachineMemory[machineIndex];
    const StateMachineConstant& machine = *constant.m_StateMachineArray[machineIndex];
    if (!current && !memory.m_InTransition)
        return false;
    const UInt32 state = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (state >= memory.m_StateMemoryCount || state >= machine.m_StateConstantCount)
        return false;
    const StateConstant& stateConstant = *machine.m_StateConstantArray[state];
    const StateMemory& stateMemory = *memory.m_StateMemoryArray[state];
    info.m_NameID = SInt32(stateConstant.m_NameID);
    info.m_PathID = SInt32(stateConstant.m_PathID);
    info.m_NormalizedTime = stateMemory.m_PreviousTime;
    info.m_Length = stateMemory.m_Duration;
    info.m_TagID = SInt32(stateConstant.m_TagID);
    info.m_Loop = stateConstant.m_Loop ? 1 : 0;
    return true;
}

bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    const UInt32 machineIndex = Layer(constant, layer).m_StateMachineIndex;
    if (machineIndex >= constant.m_StateMachineCount || machineIndex >= m_Bindings.controllerMemory->m_StateMachineCount)
        return false;
    const StateMachineMemory& memory = *m_Bindings.controllerMemory->m_StateMachineMemory[machineIndex];
    if (!memory.m_InTransition)
        return false;
    const StateMachineConstant& machine = *constant.m_StateMachineArray[machineIndex];
    const TransitionConstant* transition =
        memory.m_CurrentStateIndex < machine.m_StateConstantCount
            ? GetTransitionConstant(machine, *machine.m_StateConstantArray[memory.m_CurrentStateIndex],
                                    memory.m_TransitionId)
            : nullptr;
    info.m_ID = transition ? SInt32(transition->m_ID) : 0;
    info.m_UserID = transition ? SInt32(transition->m_UserID) : 0;
    info.m_NormalizedTime = memory.m_TransitionTime;
    return true;
}

int Animator::GetLayerClipOffset(int layer) const
{
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    int offset = 0;
    for (int l = 0; l < layer && UInt32(l) < constant.m_LayerCount; ++l)
    {
        const LayerConstant& before = Layer(constant, l);
        if (before.m_StateMachineIndex == kNoStateMachine || before.m_StateMachineIndex >= constant.m_StateMachineCount)
            continue;
        const StateMachineConstant& machine = *constant.m_StateMachineArray[before.m_StateMachineIndex];
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            if (before.m_StateMachineMotionSetIndex < state.m_LeafInfoCount)
                offset += int(state.m_LeafInfoArray[before.m_StateMachineMotionSetIndex].m_Count);
        }
    }
    return offset;
}

bool Animator::GetAnimationClipState(int layer, bool current, std::vector<AnimatorClipWeight>& clips)
{
    if (!ValidateLayerIndex(layer))
        return false;
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    const LayerConstant& layerConstant = Layer(constant, layer);
    const UInt32 machineIndex = layerConstant.m_StateMachineIndex;
    if (machineIndex >= constant.m_StateMachineCount || !m_Bindings.controllerWorkspace)
        return false;
    const StateMachineMemory& memory = *m_Bindings.controllerMemory->m_StateMachineMemory[machineIndex];
    const StateMachineOutput& output = *m_Bindings.controllerWorkspace->m_StateMachineOutput[machineIndex];
    const float factor = current ? 1.0f - output.m_BlendFactor : output.m_BlendFactor;
    const StateOutput& state = current ? output.m_Current : output.m_Next;
    const UInt32 motionSet = layerConstant.m_StateMachineMotionSetIndex;
    const MotionSetLeafList* leaves =
        (current || memory.m_InTransition) && state.m_MotionSets && motionSet < output.m_MotionSetCount
            ? &state.m_MotionSets[motionSet]
            : nullptr;
    AnimationClipVector list;
    if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
        controller->GetAnimationClips(list);
    const int offset = GetLayerClipOffset(layer);
    for (UInt32 i = 0; leaves && i < leaves->m_Count; ++i)
    {
        const int index = offset + leaves->m_LeafIndex[i];
        AnimatorClipWeight entry;
        entry.clip = index >= 0 && size_t(index) < list.size() ? list[size_t(index)].Resolve() : nullptr;
        entry.weight = factor * leaves->m_Weight[i];
        clips.push_back(entry);
    }
    return true;
}

void Animator::GotoState(int layer, UInt32 stateID, float normalizedTime, float transitionDuration,
                         float transitionTime)
{
    if (!IsInitialized() || !m_Bindings.controllerConstant)
        return;
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    if (layer == -1)
    {
        if (stateID == 0)
            layer = 0;
        else
        {
            for (UInt32 l = 0; l < constant.m_LayerCount && layer == -1; ++l)
            {
                const LayerConstant& candidate = Layer(constant, int(l));
                if (candidate.m_StateMachineMotionSetIndex == 0 &&
                    candidate.m_StateMachineIndex < constant.m_StateMachineCount &&
                    FindStateIndex(*constant.m_StateMachineArray[candidate.m_StateMachineIndex], stateID) != -1)
                    layer = int(l);
            }
            if (layer == -1)
                ErrorString("Animator.GotoState: State could not be found");
        }
    }
    if (!ValidateLayerIndex(layer))
        return;
    const LayerConstant& layerConstant = Layer(constant, layer);
    if (layerConstant.m_StateMachineIndex >= constant.m_StateMachineCount)
    {
        ErrorString("Animator.GotoState: Cannot find statemachine");
        return;
    }
    if (layerConstant.m_StateMachineMotionSetIndex != 0)
    {
        ErrorString("Calling Animator.GotoState on Synchronize layer");
        return;
    }
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f)
    {
        AnimatorStateInfo playing;
        if (GetAnimatorStateInfo(layer, true, playing) &&
            (stateID == UInt32(playing.m_NameID) || stateID == UInt32(playing.m_PathID)))
            return;
        normalizedTime = 0.0f;
    }
    if (size_t(layer) >= m_Bindings.gotoStateInfos.size())
        return;
    m_Bindings.controllerMemory->m_StateMachineMemory[layerConstant.m_StateMachineIndex]->m_ActiveGotoState = true;
    GotoStateInfo& request = m_Bindings.gotoStateInfos[size_t(layer)];
    request.m_StateID = stateID;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}
