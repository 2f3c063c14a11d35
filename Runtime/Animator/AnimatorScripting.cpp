// What scripts do to an animator: its controller's parameters by id, with a
// status for every operation; its layers: weights, the current and the next
// state, the running transition, the clips playing, and state requests
// carried out by the next evaluation; its body (root, body, IK goals,
// look-at, feet, target matching); recording and playback.
//
// Main thread, never while the evaluation jobs run.

#include <cmath>
#include <cstdio>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Core/HumanIK.h"
#include "Runtime/Animator/Core/QuaternionMath.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// Writes meet two refusals that reads do not: playback, and a parameter driven by a curve.
enum ParameterAccess
{
    kRead,
    kWrite
};

// The result of a lookup. The constant is also filled in on a type mismatch, so callers must test
// the status and not the pointer. The default status lets the lookup return early for an unbound
// animator without setting anything.
struct ParameterSlot
{
    int status = kAnimatorNotInitialized;
    const ValueConstant* constant = nullptr;
};

// Bool access also takes triggers, since both are read and written through m_BoolValues. No other
// types mix: an integer parameter is not readable as a float.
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
    // Mode 1 is playback and mode 2 recording, as StartRecording and SetPlaybackTime use them.
    // While recording, writes are refused only at negative speed. The test comes before the one
    // for initialization, so an unbound animator in playback reports playback.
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
    // An entry of -1 means that no curve drives the parameter. An index at or past
    // m_ParameterCount has no entry and counts as not driven.
    if (access == kWrite && binding && UInt32(index) < binding->m_ParameterCount &&
        binding->m_ParameterDrivingBinding[index] != -1)
    {
        slot.status = kParameterControlledByCurve;
        return slot;
    }
    // Two indices are in play: index counts parameters of all types, while the constant's m_Index
    // is the place within the array of its own type. The accessors below must use m_Index.
    slot.constant = &values->m_ValueArray[index];
    slot.status = AcceptsType(slot.constant->m_Type, type) ? kParameterDone : kParameterTypeMismatch;
    return slot;
}

// The value is zeroed before the lookup, so it is defined on failure too; only the status tells a
// real zero from a failed read.
int Animator::GetFloat(UInt32 id, float& value) const
{
    value = 0.0f;
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kFloatType, kRead);
    if (slot.status == kParameterDone)
        value = m_Bindings.controllerMemory->m_Values->m_FloatValues[slot.constant->m_Index];
    return slot.status;
}

// Stores into the live controller memory without clamping. On any refusal the old value stays.
int Animator::SetFloat(UInt32 id, float value)
{
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kFloatType, kWrite);
    if (slot.status == kParameterDone)
        m_Bindings.controllerMemory->m_Values->m_FloatValues[slot.constant->m_Index] = value;
    return slot.status;
}

// Moves the parameter a part of the way to the target: step / (dampTime + step). With value 0,
// target 10 and both times 0.1 the first call stores 5 and the next 7.5. The part stays below one
// for finite times, so the value approaches the target without passing it.
int Animator::SetFloatDamp(UInt32 id, float target, float dampTime, float deltaTime)
{
    // Written as a negation so that NaN also sets the target at once, along with zero and negative
    // times. It also keeps the division below from becoming 0 / 0.
    if (!(dampTime > 0.0f))
        return SetFloat(id, target);
    float value = 0.0f;
    // The status can be ignored: whatever makes this read fail makes the write fail too, and the
    // write's status is returned.
    GetFloat(id, value);
    // The magnitude is used so that a negative delta, as in reversed time, still moves toward the
    // target.
    const float step = std::fabs(deltaTime);
    return SetFloat(id, value + (target - value) * step / (dampTime + step));
}

// Reads triggers as well as bools, by the rule in AcceptsType.
int Animator::GetBool(UInt32 id, bool& value) const
{
    value = false;
    const ParameterSlot slot = FindParameter(m_Bindings, IsInitialized(), m_RecorderMode, m_Speed, id, kBoolType, kRead);
    if (slot.status == kParameterDone)
        value = m_Bindings.controllerMemory->m_Values->m_BoolValues[slot.constant->m_Index];
    return slot.status;
}

// Also sets or clears a trigger, which is held in the same array as the bools.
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

// Asks without a type and without regard to playback, which is why it does not go through
// FindParameter. The answer is a status, not a truth value: kParameterDone means that the
// parameter exists and no curve drives it.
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

// Gives text for three failures only; every other status, success and playback included, yields an
// empty string. For a type mismatch the subject is printed after "Parameter type", otherwise after
// "Parameter".
std::string Animator::ParameterStatusText(int status, const std::string& subject)
{
    const char* format = status == kParameterTypeMismatch        ? "Parameter type '%s' does not match."
                         : status == kParameterDoesNotExist      ? "Parameter '%s' does not exist."
                         : status == kParameterControlledByCurve ? "Parameter '%s' is controlled by a curve."
                                                                 : nullptr;
    if (!format)
        return std::string();
    // The longest format adds 38 characters to the subject, so 64 extra leave room for the
    // terminator. The resize then cuts the string to the length snprintf reports, dropping the
    // padding. A longer message needs this margin checked again.
    std::string text(subject.size() + 64, '\0');
    text.resize(size_t(std::snprintf(text.data(), text.size(), format, subject.c_str())));
    return text;
}

// ---- Layers and states ---------------------------------------------------------

namespace
{
// Does no checking; the index must already be known to lie below m_LayerCount.
const LayerConstant& Layer(const ControllerConstant& constant, int layer)
{
    return *constant.m_LayerArray[layer];
}
} // namespace

int Animator::GetLayerCount() const
{
    return IsInitialized() && m_Bindings.controllerConstant ? int(m_Bindings.controllerConstant->m_LayerCount) : 0;
}

// The gate for nearly every layer call. It fails silently when nothing is bound or the layer has
// no state machine, and logs only an index out of range. Success does not prove that the machine
// index lies below the machine count, so callers that index machines check that themselves.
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

// The layer's constant holds only an id; the text comes from the controller asset, so both must be
// present.
std::string Animator::GetLayerName(int layer)
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (!ValidateLayerIndex(layer) || !controller)
        return std::string();
    return controller->StringFromID(Layer(*m_Bindings.controllerConstant, layer).m_Binding);
}

// Without a valid layer the answer is what a base layer would have: 1 for layer 0 and 0 for the
// others.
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

// The flag belongs to the state machine, so layers that share a machine report the same
// transition.
bool Animator::IsInTransition(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const UInt32 machine = Layer(*m_Bindings.controllerConstant, layer).m_StateMachineIndex;
    return machine < m_Bindings.controllerMemory->m_StateMachineCount &&
           m_Bindings.controllerMemory->m_StateMachineMemory[machine]->m_InTransition;
}

// Fills info only when it returns true; on false the caller's struct is left untouched.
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
    // The next state index has a meaning only while a transition runs, so a request for it is
    // refused at other times.
    if (!current && !memory.m_InTransition)
        return false;
    const UInt32 state = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    // The same index is used in the memory and in the constant, so it is tested against the length
    // of both arrays.
    if (state >= memory.m_StateMemoryCount || state >= machine.m_StateConstantCount)
        return false;
    const StateConstant& stateConstant = *machine.m_StateConstantArray[state];
    const StateMemory& stateMemory = *memory.m_StateMemoryArray[state];
    info.m_NameID = SInt32(stateConstant.m_NameID);
    info.m_PathID = SInt32(stateConstant.m_PathID);
    // The whole part counts finished loops and the fraction is the place in the present one;
    // MatchTarget splits it this way.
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
    // The transition is found through the current state, the one being left, together with the id
    // kept in memory. If it is not found the ids are 0, but the call still succeeds and reports
    // the time.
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

// Position of the layer's first clip in the controller's clip list: the sum of the clip counts of
// all states in the layers before it. If layer 0 has two states with 2 and 1 clips, layer 1 starts
// at 3. It relies on the list having that order and on a bound controller, which the caller must
// have checked.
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
            // Layers sharing a machine each count their own motion set. A state without that set
            // adds nothing.
            if (before.m_StateMachineMotionSetIndex < state.m_LeafInfoCount)
                offset += int(state.m_LeafInfoArray[before.m_StateMachineMotionSetIndex].m_Count);
        }
    }
    return offset;
}

// Appends to clips without clearing it, so a caller can gather the current and the next state in
// one list. True means that the layer was valid, not that any clip was added.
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
    // The blend factor is the next state's share: at 0.25 the current clips are scaled by 0.75 and
    // the next ones by 0.25.
    const float factor = current ? 1.0f - output.m_BlendFactor : output.m_BlendFactor;
    const StateOutput& state = current ? output.m_Current : output.m_Next;
    const UInt32 motionSet = layerConstant.m_StateMachineMotionSetIndex;
    // Null here means no clips, and the loop below then does not run. The next state is looked at
    // only during a transition.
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
        // Leaf indices count from the layer's own first clip: leaf 1 in a layer with offset 3 is
        // entry 4 of the list.
        const int index = offset + leaves->m_LeafIndex[i];
        AnimatorClipWeight entry;
        // An index outside the list gives a null clip, but the entry is kept with its weight, so
        // callers must expect null.
        entry.clip = index >= 0 && size_t(index) < list.size() ? list[size_t(index)].Resolve() : nullptr;
        entry.weight = factor * leaves->m_Weight[i];
        clips.push_back(entry);
    }
    return true;
}

// Changes no state itself. It leaves one request per layer, so a second call before the evaluation
// replaces the first.
void Animator::GotoState(int layer, UInt32 stateID, float normalizedTime, float transitionDuration,
                         float transitionTime)
{
    if (!IsInitialized() || !m_Bindings.controllerConstant)
        return;
    const ControllerConstant& constant = *m_Bindings.controllerConstant;
    // Layer -1 means to find the layer from the state; with state id 0 it is simply layer 0.
    if (layer == -1)
    {
        if (stateID == 0)
            layer = 0;
        else
        {
            // The first layer that has the state wins, as finding it ends the loop. Only layers
            // with motion set 0 are candidates, because the others are refused further down.
            for (UInt32 l = 0; l < constant.m_LayerCount && layer == -1; ++l)
            {
                const LayerConstant& candidate = Layer(constant, int(l));
                if (candidate.m_StateMachineMotionSetIndex == 0 &&
                    candidate.m_StateMachineIndex < constant.m_StateMachineCount &&
                    FindStateIndex(*constant.m_StateMachineArray[candidate.m_StateMachineIndex], stateID) != -1)
                    layer = int(l);
            }
            // The layer is still -1 here, and ValidateLayerIndex below turns that into a return.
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
    // A layer with another motion set plays along with a machine it does not control, so a request
    // has to go to the layer with set 0.
    if (layerConstant.m_StateMachineMotionSetIndex != 0)
    {
        ErrorString("Calling Animator.GotoState on Synchronize layer");
        return;
    }
    // Negative infinity stands for "no time given": a state that is already playing, matched by
    // name or path id, carries on undisturbed, and any other starts at 0. An explicit time
    // restarts even the playing state.
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f)
    {
        AnimatorStateInfo playing;
        if (GetAnimatorStateInfo(layer, true, playing) &&
            (stateID == UInt32(playing.m_NameID) || stateID == UInt32(playing.m_PathID)))
            return;
        normalizedTime = 0.0f;
    }
    // Tested before the flag is raised, so that the machine is not marked active without a stored
    // request.
    if (size_t(layer) >= m_Bindings.gotoStateInfos.size())
        return;
    // The flag sits on the machine, while the request itself sits with the layer.
    m_Bindings.controllerMemory->m_StateMachineMemory[layerConstant.m_StateMachineIndex]->m_ActiveGotoState = true;
    GotoStateInfo& request = m_Bindings.gotoStateInfos[size_t(layer)];
    request.m_StateID = stateID;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}

// ---- The body: root, body, goals, look-at, feet, target matching ------------

namespace
{
float4 AsFloat4(const Vector3f& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}
float4 AsFloat4(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}
Vector3f AsVector3(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf AsQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Callers test the goal before the state, so a bad index is logged even on an animator that is not
// bound.
bool ValidGoal(int goal)
{
    if (goal >= 0 && goal < kHumanGoalCount)
        return true;
    ErrorString("Invalid Goal Index");
    return false;
}
} // namespace

Vector3f Animator::GetRootPosition() const
{
    return m_Bindings.state ? AsVector3(m_Bindings.state->m_AvatarX.t) : Vector3f::zero;
}

void Animator::SetRootPosition(const Vector3f& position)
{
    if (m_Bindings.state)
        m_Bindings.state->m_AvatarX.t = AsFloat4(position);
}

// Normalized on reading, because SetRootRotation stores what it is given. Without a state the
// default quaternion is returned.
Quaternionf Animator::GetRootRotation() const
{
    return m_Bindings.state ? AsQuaternion(QuatNormalize(m_Bindings.state->m_AvatarX.q)) : Quaternionf();
}

void Animator::SetRootRotation(const Quaternionf& rotation)
{
    if (m_Bindings.state)
        m_Bindings.state->m_AvatarX.q = AsFloat4(rotation);
}

// The body accessors also need a human avatar, unlike the root ones; otherwise they read as zero
// or the default rotation and ignore writes.
Vector3f Animator::GetBodyPosition() const
{
    return m_Bindings.state && IsHuman() ? AsVector3(m_Bindings.state->m_HumanPose.m_RootX.t) : Vector3f::zero;
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (m_Bindings.state && IsHuman())
        m_Bindings.state->m_HumanPose.m_RootX.t = AsFloat4(position);
}

Quaternionf Animator::GetBodyRotation() const
{
    return m_Bindings.state && IsHuman() ? AsQuaternion(QuatNormalize(m_Bindings.state->m_HumanPose.m_RootX.q))
                                         : Quaternionf();
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (m_Bindings.state && IsHuman())
        m_Bindings.state->m_HumanPose.m_RootX.q = AsFloat4(rotation);
}

// The goal accessors ask only for a valid index and a state, not for a human avatar.
Vector3f Animator::GetIKPosition(int goal) const
{
    if (!ValidGoal(goal) || !m_Bindings.state)
        return Vector3f::zero;
    return AsVector3(m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_X.t);
}

void Animator::SetIKPosition(int goal, const Vector3f& position)
{
    if (ValidGoal(goal) && m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_X.t = AsFloat4(position);
}

// Scripts see a goal's rotation in the frame of the goal's own axes.
Quaternionf Animator::GetIKRotation(int goal) const
{
    if (!ValidGoal(goal) || !m_Bindings.state)
        return Quaternionf();
    return AsQuaternion(QuatNormalize(QuatMul(m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_X.q, GoalAxes(goal))));
}

// Inverse of GetIKRotation: the axes are taken off by their conjugate on the right and multiplied
// back on the right when read, so a unit rotation comes back as it was set. Quaternion products do
// not commute, so both methods must keep this side.
void Animator::SetIKRotation(int goal, const Quaternionf& rotation)
{
    if (ValidGoal(goal) && m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_X.q =
            QuatNormalize(QuatMul(AsFloat4(rotation), QuatConjugate(GoalAxes(goal))));
}

// Position and rotation weights of a goal are separate, and neither is clamped when set.
float Animator::GetIKPositionWeight(int goal) const
{
    return ValidGoal(goal) && m_Bindings.state ? m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_WeightT : 0.0f;
}

void Animator::SetIKPositionWeight(int goal, float weight)
{
    if (ValidGoal(goal) && m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_WeightT = weight;
}

float Animator::GetIKRotationWeight(int goal) const
{
    return ValidGoal(goal) && m_Bindings.state ? m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_WeightR : 0.0f;
}

void Animator::SetIKRotationWeight(int goal, float weight)
{
    if (ValidGoal(goal) && m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_GoalArray[goal].m_WeightR = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_LookAtPosition = AsFloat4(position);
}

// The four look-at weights share one vector: clamp in x, body in y, head in z and eyes in w.
// GetLookAtWeight returns them in that order, so a change of place must be made in all five
// methods.
void Animator::SetLookAtClampWeight(float weight)
{
    if (m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (m_Bindings.state)
        m_Bindings.state->m_HumanPose.m_LookAtWeight.w = weight;
}

Vector4f Animator::GetLookAtWeight() const
{
    if (!m_Bindings.state)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float4& w = m_Bindings.state->m_HumanPose.m_LookAtWeight;
    return Vector4f(w.x, w.y, w.z, w.w);
}

float Animator::GetGravityWeight() const
{
    return m_Bindings.state ? m_Bindings.state->m_GravityWeight : 0.0f;
}

float Animator::GetPivotWeight() const
{
    return m_Bindings.state ? m_Bindings.state->m_PivotWeight : 0.0f;
}

float Animator::GetFeetPivotActive() const
{
    return m_Bindings.state ? m_Bindings.state->m_FeetPivotActive : 0.0f;
}

void Animator::SetFeetPivotActive(float active)
{
    if (m_Bindings.state)
        m_Bindings.state->m_FeetPivotActive = active;
}

bool Animator::GetStabilizeFeet() const
{
    return m_Bindings.state && m_Bindings.state->m_StabilizeFeet;
}

void Animator::SetStabilizeFeet(bool stabilize)
{
    if (m_Bindings.state)
        m_Bindings.state->m_StabilizeFeet = stabilize;
}

bool Animator::GetLayersAffectMassCenter() const
{
    return m_Bindings.state && m_Bindings.state->m_LayersAffectMassCenter;
}

void Animator::SetLayersAffectMassCenter(bool affect)
{
    if (m_Bindings.state)
        m_Bindings.state->m_LayersAffectMassCenter = affect;
}

// Stores which target to follow and the normalized time to follow it at. The valid range is 0 to
// 5, and 2 to 5 are the four goals.
void Animator::SetTarget(int target, float normalizedTime)
{
    if (target < 0 || target > 5)
    {
        ErrorString("Invalid Target Index");
        return;
    }
    if (!IsInitialized())
        return;
    // A running match keeps its own target in the same two fields, so overwriting them here would
    // redirect it.
    if (IsMatchingTarget())
    {
        ErrorString("Calling Animator::SetTarget while already Matching Target does not have any effect");
        return;
    }
    m_Bindings.state->m_TargetIndex = target;
    m_Bindings.state->m_TargetTime = normalizedTime;
}

Quaternionf Animator::GetTargetRotation() const
{
    const int target = m_Bindings.state ? m_Bindings.state->m_TargetIndex : -1;
    // Targets 2 to 5 are goals 0 to 3 and get the goal's axes multiplied on the right, as in
    // GetIKRotation. The others, and an animator without a state, return the stored rotation
    // unchanged.
    if (target < 2 || target > 5)
        return m_TargetRotation;
    return QuaternionMultiply(m_TargetRotation, AsQuaternion(QuatNormalize(GoalAxes(target - 2))));
}

float Animator::GetMatchTargetTime() const
{
    return IsMatchingTarget() && m_Bindings.state ? m_Bindings.state->m_TargetTime : -1.0f;
}

// Times are given as fractions of a loop and turned into absolute normalized times of the state
// playing on layer 0. Apart from a bad target index, each refusal is silent.
void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target,
                           const MatchTargetWeightMask& mask, float startNormalizedTime, float targetNormalizedTime)
{
    if (target < 0 || target > 5)
    {
        ErrorString("Invalid Target Index");
        return;
    }
    // A running match is not replaced. A transition is refused as well, because the window is
    // measured in the loops of one playing state.
    if (IsMatchingTarget() || !IsInitialized() || GetLayerCount() == 0 || IsInTransition(0))
        return;
    AnimatorStateInfo current;
    if (!GetAnimatorStateInfo(0, true, current))
        return;
    // The window in loops of the playing state: this loop's when the start
    // is still ahead, from now when inside it, else the next loop's.
    const float t = current.m_NormalizedTime;
    const float whole = std::floor(t);
    const float fraction = t - whole;
    float start, end;
    // With the state at 2.4, a window of 0.5 to 0.8 becomes 2.5 to 2.8, one of 0.2 to 0.8 becomes
    // 2.4 to 2.8, and one of 0.1 to 0.3, already over, becomes 3.1 to 3.3.
    if (startNormalizedTime >= fraction)
    {
        start = whole + startNormalizedTime;
        end = whole + targetNormalizedTime;
    }
    else if (fraction < targetNormalizedTime)
    {
        start = t;
        end = whole + targetNormalizedTime;
    }
    else
    {
        start = whole + 1.0f + startNormalizedTime;
        end = whole + 1.0f + targetNormalizedTime;
    }
    // A state that does not loop has no next round: at 0.4 a window of 0.1 to 0.3 would start at
    // 1.1, beyond its target of 0.3, so the request is dropped.
    if (current.m_Loop == 0 && targetNormalizedTime < start)
        return;
    m_MatchWeightMask = mask;
    m_MatchStateID = UInt32(current.m_NameID);
    m_MatchStartTime = start;
    m_MatchPosition = position;
    const float lengthSquared =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    // An all-zero quaternion is no rotation and is replaced by the default one; any other is kept
    // without normalizing.
    m_MatchRotation = lengthSquared > 0.0f ? rotation : Quaternionf();
    m_Bindings.state->m_TargetIndex = target;
    // A target time before the start time means the following loop: at 0.4 in a looping state, 0.8
    // to 0.2 gives start 0.8 and end 1.2.
    m_Bindings.state->m_TargetTime = end < start ? end + 1.0f : end;
}

// Completing only raises a flag here and leaves the match data in place. Cancelling resets the
// start time and the state id to values that stand for no match.
void Animator::InterruptMatchTarget(bool complete)
{
    if (complete)
        m_MatchComplete = true;
    else
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = 0xFFFFFFFFu;
    }
}

// ---- Recording and playback ----------------------------------------------------

void Animator::StartRecording(int frameCount)
{
    // Refused during playback, which would otherwise lose its frames. A call while already
    // recording starts the recorder afresh.
    if (!m_Bindings.state || m_RecorderMode == 1)
        return;
    m_Recorder.Start(frameCount);
    m_RecorderMode = 2;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode != 1)
        return;
    // A time that is no number of seconds shows the first frame.
    Playback(std::isfinite(time) ? time : m_Recorder.GetStartTime());
}

void Animator::Playback(float time)
{
    float frameTime = 0.0f;
    if (!m_Recorder.RestoreFrame(time, m_Bindings, frameTime))
    {
        // Nothing was restored, so both times go back to 0 and leave no remainder from an earlier
        // frame.
        m_PlaybackRemainder = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    m_PlaybackTime = time;
    // What the found frame falls short of the requested time: for time 1.02 and a frame at 1.00 it
    // is 0.02.
    m_PlaybackRemainder = time - frameTime;
}

// Steps this animator alone through the shared update, passed as an array of one; the pointer is
// local, so it is valid only during the call.
void Animator::Update(float deltaTime)
{
    Animator* self = this;
    UpdateAnimators(&self, 1, deltaTime, true, true, deltaTime);
}
