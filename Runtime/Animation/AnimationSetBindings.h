#pragma once

// The animation-set bindings of a controller: the union of every binding of
// every clip it plays, one typed value slot each, with per-clip maps from
// value slots to clip curves, the transform bindings that every clip holds
// at one constant value (left out of evaluation), per-layer masks and the
// parameters driven by animator curves.
//
// Built once per controller (or per change of an override controller) in
// the controller's blob allocator, read by every animator that plays it.
// The records are plain and hold plain pointers: they live as long as the
// allocator block they were carved from and are never stored.
//
// A clip curve index that does not fit the maps' 16 bits leaves its value
// unanimated in that clip (-1) rather than wrapping to another curve.

#include <vector>

#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/ClipSampling.h"
#include "Runtime/Animator/Core/ControllerConstant.h"
#include "Runtime/Core/Objects/PPtr.h"

class AnimationClip;

struct ClipBindingRemap
{
    const ClipMuscleConstant* m_Clip = nullptr;
    SInt32 m_ClipIndex = -1;
    SInt32 m_CurveCount = 0; // how many leading curves evaluation samples
    SInt16* m_PositionMap = nullptr;
    SInt16* m_RotationMap = nullptr;
    SInt16* m_ScaleMap = nullptr;
    SInt16* m_FloatMap = nullptr;
    SInt16* m_IntMap = nullptr;
    const PPtr<Object>* m_ObjectMapping = nullptr; // the clip's object-reference table
    UInt32 m_ObjectMappingCount = 0;

    // The maps as ValuesFromClip reads them.
    ClipValueMaps GetValueMaps(SInt32 stride) const;
};

struct ControllerBindingConstant
{
    UInt32 m_ClipCapacity = 2;
    UInt32 m_LayerCount = 0;
    UInt32* m_LayerClipCounts = nullptr;
    ClipBindingRemap** m_LayerClips = nullptr;
    UInt32 m_ParameterCount = 0;
    SInt32* m_ParameterDrivingBinding = nullptr; // float binding driving each parameter, -1 for none
    ValueArrayConstant* m_Values = nullptr;
    ValueArrayMask** m_LayerMasks = nullptr;
    SInt32 m_GravityWeightIndex = -1;
    SInt32 m_ObjectTableStride = 4;
};

struct TransformBinding
{
    UInt32 m_Path = 0;
    SInt32 m_Kind = 0; // 1 position, 2 rotation, 3 scale
};

struct AnimationSetBindings
{
    UInt32 m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    UInt32 m_ObjectBindingCount = 0;
    GenericBinding* m_ObjectBindings = nullptr;
    UInt32 m_AnimatedTransformCount = 0;
    UInt32 m_TransformBindingCount = 0;
    TransformBinding* m_TransformBindings = nullptr;
    UInt32 m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    ControllerBindingConstant* m_Binding = nullptr;
};

// One clip memory for every remap of every layer (null where the remap has
// no clip), sized to the remap's evaluation curve count with
// `useBoundCount`, else to all the clip's curves, and one output for the
// largest of those counts.
struct ControllerClipMemories
{
    UInt32 m_LayerCount = 0;
    UInt32* m_ClipCounts = nullptr;
    ClipMemory*** m_Memories = nullptr;
    ClipOutput* m_Output = nullptr;
};
ControllerClipMemories* CreateControllerClipMemories(const ControllerBindingConstant& binding, bool useBoundCount,
                                                     BlobAllocator& allocator);
void DestroyControllerClipMemories(ControllerClipMemories* memories, BlobAllocator& allocator);

struct StateMachineMemory;
// Each leaf's clip length (stop - start, 0 without a clip) into the duration
// slots of its state's blend-tree memory, for every layer with a state
// machine; `machineMemories` has one memory per state machine.
void InitBlendTreeDurations(const ControllerConstant& constant, const ControllerBindingConstant& binding,
                            StateMachineMemory* const* machineMemories);

bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b);
int CurveCountOfBindingKind(UInt32 kind);

// Null for a null constant (or when no memory could be had).
AnimationSetBindings* BuildAnimationSetBindings(const ControllerConstant* constant,
                                                const std::vector<PPtr<AnimationClip>>& clips,
                                                BlobAllocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, BlobAllocator& allocator);
