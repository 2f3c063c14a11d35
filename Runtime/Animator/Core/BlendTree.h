#pragma once

// Blend-tree evaluation: the controller's parameters turn a tree of blend
// nodes (ControllerConstant.h) into weighted leaves and a duration.
//
// The tree's nodes come parent first (CheckControllerConstant guarantees
// children after their parent and per-child tables of the right size), so
// weights flow down in one pass. Every 0/0 the weight formulas can meet ends
// in a finite answer: equal neighbouring 1D thresholds give the later child
// the weight, a parallel pair of directional children or a zero band
// denominator constrains nothing, a zero cartesian sum gives the nearest
// child everything. A node whose parameter is missing (or is not a float)
// gives its children weight 0. Nothing here allocates but the create
// functions.

#include "Runtime/Animator/Core/ControllerConstant.h"
#include "Runtime/Animator/Core/EvaluationRecords.h"

struct BlendTreeMemory
{
    UInt32 m_NodeCount = 0; // leaves
    OffsetPtr<float> m_NodeDurationArray; // each leaf's clip length, seconds

    static const char* GetTypeString() { return "BlendTreeMemory"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_NodeCount, "m_NodeCount");
        TransferBlobArray(transfer, m_NodeDurationArray, m_NodeCount, "m_NodeDurationArray");
    }
};

struct BlendTreeLeafOutput
{
    float m_Weight = 0.0f;
    SInt32 m_ID = -1; // the leaf's clip id; -1 ends the used entries
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct BlendTreeOutput
{
    BlendTreeLeafOutput* m_Leaves = nullptr;
    UInt32 m_Capacity = 0;
    float m_Duration = 0.0f;
};

struct BlendTreeWorkspace
{
    UInt32 m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    float* m_Scratch = nullptr;     // the directional angles
    Vector2f* m_Polar = nullptr;    // per child: the polar pair (angle, radius)
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Constant = nullptr;
    const ValueArray* m_Values = nullptr;
};

UInt32 GetBlendTreeLeafCount(const BlendTreeConstant& tree);
// The leaves' clip ids in node order into `ids` (room for the leaf count).
void GetBlendTreeLeafClipIds(const BlendTreeConstant& tree, UInt32* ids);
// How many leaves can carry weight at once.
UInt32 GetMaxActiveLeaves(const BlendTreeConstant& tree);

BlendTreeConstant* CreateSingleClipBlendTree(UInt32 clipID, BlobAllocator& allocator);

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, BlobAllocator& allocator);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, BlobAllocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(UInt32 capacity, BlobAllocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, BlobAllocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCount, BlobAllocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, BlobAllocator& allocator);

// The weight functions: one weight per child into `weights`.
void Blend1dWeights(const float* thresholds, UInt32 count, float x, float* weights);
void BlendSimpleDirectionalWeights(const Vector2f* positions, UInt32 count, Vector2f point, float* weights);
void BlendFreeformDirectionalWeights(const Blend2dDataConstant& data, Vector2f point, float* weights,
                                     Vector2f* polar);
void BlendFreeformCartesianWeights(const Blend2dDataConstant& data, Vector2f point, float* weights,
                                   Vector2f* differences);
void ComputeBlendTreeNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights,
                                 float x, float y);

// The tree's weighted leaves into the output (ended by clip id -1) and its
// duration in seconds (1 when nothing is weighted).
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, const BlendTreeMemory& memory,
                       BlendTreeOutput& output, BlendTreeWorkspace& workspace);
