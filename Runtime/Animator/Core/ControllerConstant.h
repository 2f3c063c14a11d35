#pragma once

// The runtime form of an animator controller: one blob rooted in a
// ControllerConstant (layers, state machines, states, transitions,
// conditions, blend trees with their 1D and 2D data, leaf lists and masks),
// made through one BlobAllocator and linked by OffsetPtr.
//
// Stored forms (every transfer kind moves the fields in declaration order):
// arrays are "vector"s, references "OffsetPtr" with a "data" child, records
// holding bools end with a 4-byte alignment. A record created by a reader
// (or by the writer, for a missing one) starts at its defaults below.
// Two stored names are not what the member says: the blending mode is
// "(int&)m_LayerBlendingMode", and the 1D data carries the type name
// "Blend2dDataConstant" (as older data and the safe reader expect).
//
// A state's blend-tree index array and its leaf-info array hold one entry per
// motion set and were once one shared count in memory; here each keeps its
// own count, so a stored pair of different sizes can be seen and refused by
// CheckControllerConstant instead of being read past its end.
//
// Readers take indices as stored: CheckControllerConstant, run once after a
// controller is read, tells whether every index stays inside its array, and
// only a constant that passes is evaluated.

#include <string>

#include "Runtime/Animator/Core/HumanPoseMask.h"
#include "Runtime/Animator/Core/ValueArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"

enum
{
    kControllerNoClip = 0xFFFFFFFFu,
    kControllerNoParameter = 0xFFFFFFFFu,
    kControllerNoStateMachine = 0xFFFFFFFFu
};

enum ConditionMode : UInt32
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeExitTime = 5,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

enum BlendTreeType : UInt32
{
    kBlendTree1d = 0,
    kBlendTreeSimpleDirectional2d = 1,
    kBlendTreeFreeformDirectional2d = 2,
    kBlendTreeFreeformCartesian2d = 3
};

struct SkeletonMaskElement
{
    UInt32 m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    UInt32 m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_Count, "m_Count");
        TransferBlobArray(transfer, m_Data, m_Count, "m_Data");
    }
};

struct LayerConstant
{
    UInt32 m_StateMachineIndex = 0;
    UInt32 m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    UInt32 m_Binding = 0;
    SInt32 m_LayerBlendingMode = 0; // 0 override, 1 additive
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ConditionConstant
{
    UInt32 m_ConditionMode = kConditionModeIf;
    UInt32 m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    UInt32 m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    UInt32 m_DestinationState = 0;
    UInt32 m_ID = 0;
    UInt32 m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_Atomic = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_ConditionConstantCount, "m_ConditionConstantCount");
        TransferBlobArray(transfer, m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_Atomic, "m_Atomic");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

struct LeafInfoConstant
{
    UInt32 m_Count = 0;
    OffsetPtr<UInt32> m_IDArray;
    UInt32 m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_Count, "m_Count");
        TransferBlobArray(transfer, m_IDArray, m_Count, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct Blend1dDataConstant
{
    UInt32 m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    // The 1D data has always been stored under the 2D type's name.
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_ChildCount, "m_ChildCount");
        TransferBlobArray(transfer, m_ChildThresholdArray, m_ChildCount, "m_ChildThresholdArray");
    }
};

struct MotionNeighborList
{
    UInt32 m_Count = 0;
    OffsetPtr<UInt32> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_Count, "m_Count");
        TransferBlobArray(transfer, m_NeighborArray, m_Count, "m_NeighborArray");
    }
};

struct Blend2dDataConstant
{
    UInt32 m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    UInt32 m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    UInt32 m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    UInt32 m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    UInt32 m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_ChildCount, "m_ChildCount");
        TransferBlobArray(transfer, m_ChildPositionArray, m_ChildCount, "m_ChildPositionArray");
        TransferBlobOnly(transfer, m_ChildMagnitudeCount, "m_ChildMagnitudeCount");
        TransferBlobArray(transfer, m_ChildMagnitudeArray, m_ChildMagnitudeCount, "m_ChildMagnitudeArray");
        TransferBlobOnly(transfer, m_ChildPairVectorCount, "m_ChildPairVectorCount");
        TransferBlobArray(transfer, m_ChildPairVectorArray, m_ChildPairVectorCount, "m_ChildPairVectorArray");
        TransferBlobOnly(transfer, m_ChildPairAvgMagInvCount, "m_ChildPairAvgMagInvCount");
        TransferBlobArray(transfer, m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount, "m_ChildPairAvgMagInvArray");
        TransferBlobOnly(transfer, m_ChildNeighborListCount, "m_ChildNeighborListCount");
        TransferBlobArray(transfer, m_ChildNeighborListArray, m_ChildNeighborListCount, "m_ChildNeighborListArray");
    }
};

struct BlendTreeNodeConstant
{
    UInt32 m_BlendType = kBlendTree1d;
    UInt32 m_BlendEventID = kControllerNoParameter;
    UInt32 m_BlendEventYID = kControllerNoParameter;
    UInt32 m_ChildCount = 0;
    OffsetPtr<UInt32> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    UInt32 m_ClipID = kControllerNoClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    bool IsLeaf() const { return m_ClipID != kControllerNoClip; }

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferBlobOnly(transfer, m_ChildCount, "m_ChildCount");
        TransferBlobArray(transfer, m_ChildIndices, m_ChildCount, "m_ChildIndices");
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // Version 1 kept a 1D node's thresholds in the node itself.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            if (transfer.IsOldVersion(1))
                if (BlobAllocator* allocator = GetTransferBlobAllocator(transfer))
                {
                    if (m_Blend1dData.IsNull())
                        m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(*allocator));
                    if (Blend1dDataConstant* data = m_Blend1dData.Get())
                        TransferBlobArray(transfer, data->m_ChildThresholdArray, data->m_ChildCount,
                                          "m_ChildThresholdArray");
                }
        }
    }
};

struct BlendTreeConstant
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_NodeCount, "m_NodeCount");
        TransferBlobArray(transfer, m_NodeArray, m_NodeCount, "m_NodeArray");
    }
};

struct StateConstant
{
    UInt32 m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    UInt32 m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<SInt32> m_BlendTreeConstantIndexArray;
    UInt32 m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    UInt32 m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    UInt32 m_NameID = 0;
    UInt32 m_PathID = 0;
    UInt32 m_TagID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_TransitionConstantCount, "m_TransitionConstantCount");
        TransferBlobArray(transfer, m_TransitionConstantArray, m_TransitionConstantCount, "m_TransitionConstantArray");
        TransferBlobOnly(transfer, m_BlendTreeConstantIndexCount, "m_BlendTreeConstantIndexCount");
        TransferBlobArray(transfer, m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount,
                          "m_BlendTreeConstantIndexArray");
        TransferBlobOnly(transfer, m_LeafInfoCount, "m_LeafInfoCount");
        TransferBlobArray(transfer, m_LeafInfoArray, m_LeafInfoCount, "m_LeafInfoArray");
        TransferBlobOnly(transfer, m_BlendTreeCount, "m_BlendTreeCount");
        TransferBlobArray(transfer, m_BlendTreeConstantArray, m_BlendTreeCount, "m_BlendTreeConstantArray");
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

struct StateMachineConstant
{
    UInt32 m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    UInt32 m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    UInt32 m_DefaultState = 0;
    UInt32 m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_StateConstantCount, "m_StateConstantCount");
        TransferBlobArray(transfer, m_StateConstantArray, m_StateConstantCount, "m_StateConstantArray");
        TransferBlobOnly(transfer, m_AnyStateTransitionConstantCount, "m_AnyStateTransitionConstantCount");
        TransferBlobArray(transfer, m_AnyStateTransitionConstantArray, m_AnyStateTransitionConstantCount,
                          "m_AnyStateTransitionConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct ControllerConstant
{
    UInt32 m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    UInt32 m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_LayerCount, "m_LayerCount");
        TransferBlobArray(transfer, m_LayerArray, m_LayerCount, "m_LayerArray");
        TransferBlobOnly(transfer, m_StateMachineCount, "m_StateMachineCount");
        TransferBlobArray(transfer, m_StateMachineArray, m_StateMachineCount, "m_StateMachineArray");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

// The stored names older data used for these records; the safe reader finds
// them under the current names. Called once at start-up (idempotent).
void RegisterControllerConstantFieldRenames();

// Whether every index of the constant stays inside the array it indexes, every
// array element is present and every per-child table of a blend node has one
// entry per child (n x n for pair tables). On failure `error` names the first
// fault found. Constants that fail must not be evaluated.
bool CheckControllerConstant(const ControllerConstant& constant, std::string* error);

// The state machine of a layer, or null (index -1).
inline const StateMachineConstant* GetLayerStateMachine(const ControllerConstant& constant, UInt32 layer)
{
    const LayerConstant& l = *constant.m_LayerArray[layer];
    return l.m_StateMachineIndex < constant.m_StateMachineCount ? constant.m_StateMachineArray[l.m_StateMachineIndex].Get()
                                                               : nullptr;
}
