#pragma once

// State machines: once per evaluation a layer's state machine advances its
// current state's normalized time, looks for a transition whose conditions
// hold (any-state transitions first), advances a running transition and
// reports the weighted leaves of the current and the next state. State
// requests made by scripts arrive through the layer's GotoStateInfo.
//
// Transition ids: position j of the current state's transitions is j, of the
// any-state transitions 20000 + j; a transition started by a request is 30000
// and has no constant.
//
// A state of speed 0 does not advance (its duration is its trees' duration);
// a state without trees has duration 0 and advances by the frame time. The
// constant must have passed CheckControllerConstant. Evaluation allocates
// nothing; it resets triggers in the input's value array.

#include <vector>

#include "Runtime/Animator/Core/BlendTree.h"

enum
{
    kAnyStateTransitionIdBase = 20000,
    kStateRequestTransitionId = 30000
};

struct StateMemory
{
    UInt32 m_BlendTreeCount = 0;
    BlendTreeMemory** m_BlendTreeMemoryArray = nullptr; // one per entry of the state's tree array
    float m_PreviousTime = 0.0f;
    float m_Duration = 0.0f;
};

struct StateMachineMemory
{
    UInt32 m_MotionSetCount = 0;
    float* m_MotionSetAutoWeightArray = nullptr;
    UInt32 m_StateMemoryCount = 0;
    StateMemory** m_StateMemoryArray = nullptr;
    UInt32 m_CurrentStateIndex = 0;
    UInt32 m_NextStateIndex = 0;
    UInt32 m_TransitionId = 0;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
};

struct GotoStateInfo
{
    UInt32 m_StateID = 0; // a state's name or path id; 0: the time set by a transition start
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TimeOffset = 0.0f; // seconds
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const ValueArrayConstant* m_Constant = nullptr; // the controller's parameters
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr; // one per motion set
    GotoStateInfo* m_GotoStateInfo = nullptr;
};

struct MotionSetLeafList
{
    UInt32 m_Count = 0;
    UInt32 m_Capacity = 0;
    SInt32* m_LeafIndex = nullptr;
    float* m_Weight = nullptr;
    bool* m_Reverse = nullptr;
    bool* m_Mirror = nullptr;
    float* m_CycleOffset = nullptr;
};

struct StateOutput
{
    MotionSetLeafList* m_MotionSets = nullptr; // one per motion set
    float m_NormalizedTime = 0.0f;
    float m_PreviousNormalizedTime = 0.0f;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0.0f;
    StateOutput m_Current;
    StateOutput m_Next;
    UInt32 m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    UInt32 m_MotionSetCount = 0;
    float* m_MotionSetWeights = nullptr; // the input's weights, built by EvaluateStateMachines
    BlendTreeOutput** m_TreeOutputs = nullptr;
    BlendTreeWorkspace** m_TreeWorkspaces = nullptr;
};

// What a condition test sees and gives back.
struct TransitionConditionContext
{
    const ValueArrayConstant* m_Constant = nullptr;
    const ValueArray* m_Values = nullptr;
    float m_PreviousTime = 0.0f; // of the current state, normalized
    float m_Time = 0.0f;
};

// Whether all conditions hold (none: never); `overshoot` is how far past an
// exit time the state went (0 without one).
bool EvaluateTransitionConditions(const TransitionConstant& transition, const TransitionConditionContext& context,
                                  float& overshoot);
// Whether a state's normalized time crossed `exitTime` between the two times.
bool CrossedExitTime(float exitTime, float previous, float current, float& overshoot);

int FindStateIndex(const StateMachineConstant& machine, UInt32 id);
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, UInt32 motionSet);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& machine, const StateConstant& state,
                                                UInt32 id);

// Constant creation (a controller assembled in code): the state keeps the
// non-empty trees in order, each motion set's tree index (-1 without one)
// and its leaf clip ids in node order; the state machine sets each state's
// index offset per motion set to the leaves of that motion set in all
// earlier states, so a layer's clip list is state 0's clips, then state 1's.
StateConstant* CreateStateConstant(const std::vector<TransitionConstant*>& transitions,
                                   const std::vector<BlendTreeConstant*>& motionSetTrees, UInt32 nameID,
                                   UInt32 pathID, UInt32 tagID, float speed, float cycleOffset, bool ikOnFeet,
                                   bool loop, bool mirror, BlobAllocator& allocator);
StateMachineConstant* CreateStateMachineConstant(const std::vector<StateConstant*>& states,
                                                 const std::vector<TransitionConstant*>& anyStateTransitions,
                                                 UInt32 defaultState, UInt32 motionSetCount,
                                                 BlobAllocator& allocator);

// Null when anything cannot be had (what was made is freed).
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, BlobAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, BlobAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, UInt32 leafCapacity,
                                             BlobAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, BlobAllocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, UInt32 leafCapacity,
                                                   BlobAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, BlobAllocator& allocator);

// What the layers hand their state machines.
struct StateMachinesInput
{
    float m_DeltaTime = 0.0f;
    const float* m_LayerWeights = nullptr;  // one per layer
    ValueArray* m_Values = nullptr;         // the controller's parameters
    GotoStateInfo* m_GotoStateInfos = nullptr; // one per layer
};

// Every state machine of the controller (memories, outputs and workspaces
// one per state machine): the layer of motion set 0 gives weight 1 and its
// request record, every other layer its weight when it affects the timing,
// else 0. Answers whether any current or next state asks for foot IK.
bool EvaluateStateMachines(const ControllerConstant& constant, const StateMachinesInput& input,
                           StateMachineMemory* const* memories, StateMachineOutput* const* outputs,
                           StateMachineWorkspace* const* workspaces);

void EvaluateState(const StateConstant& state, const StateMachineInput& input, StateOutput& output,
                   StateMachineMemory& memory, StateMemory& stateMemory, StateMachineWorkspace& workspace);
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
