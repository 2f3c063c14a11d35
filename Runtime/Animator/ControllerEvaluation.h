#pragma once

// The layered evaluation of a controller's generic values: every layer's
// state machine says which clips play at which weights, the clips are
// sampled into the leaf slots, a layer's slots blend into its result, and the
// layer results blend in layer order into the animator's values (override
// layers interpolate by their weight, additive layers add their difference
// from the clip's start), each through the mask of what the layer may write.
// Values no layer wrote take their defaults; parameters driven by curves
// read back their animated values.
//
// Everything is sized when the controller is bound (CreateControllerMemory,
// CreateControllerWorkspace); evaluation allocates nothing. One job
// evaluates one animator: it writes only that animator's memory, workspace,
// output and clip memories; the constants are shared read-only.

#include "Runtime/Animation/AnimationSetBindings.h"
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

// What one evaluation reads: the controller, its bindings and the generic
// values' defaults.
struct ControllerBundle
{
    const ControllerConstant* m_Controller = nullptr;
    const ControllerBindingConstant* m_Binding = nullptr;
    const ValueArray* m_Defaults = nullptr;
};

// Null when anything cannot be had (what was made is freed).
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller,
                                         const ControllerBindingConstant& binding, BlobAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, BlobAllocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller,
                                               const ControllerBindingConstant& binding, BlobAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, BlobAllocator& allocator);

// The state machines over `deltaTime`, then every layer into `output` (laid
// out by the binding's values).
void EvaluateController(const ControllerBundle& bundle, float deltaTime, GotoStateInfo* gotoStateInfos,
                        ControllerMemory& memory, ControllerWorkspace& workspace, ControllerClipMemories& clips,
                        ValueArray& output);

// One layer into the workspace's layer values; true when layer 0's single
// full-weight clip went straight into `direct` (nothing to blend then).
bool EvaluateLayer(const ControllerBundle& bundle, UInt32 layerIndex, ControllerMemory& memory,
                   ControllerWorkspace& workspace, ControllerClipMemories& clips, ValueArray* direct);
