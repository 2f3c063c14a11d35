#pragma once

// Skeletons and skeleton poses: the runtime's flat description of a
// transform hierarchy, and one xform per node.
//
// A Skeleton lists its nodes parents first (node 0 is the root; every other
// node's parent index is below its own), with a 32-bit id per node (the path
// hash of its transform) and optional joint axes. A SkeletonPose holds one
// xform per node, local (relative to the parent) or global (relative to the
// skeleton root). Both are blob records: created through a BlobAllocator,
// with their arrays behind OffsetPtr; skeletons are constants shared
// read-only by many animators, poses belong to one.
//
// The conversions take their node indices on trust: callers pass skeletons
// whose parents come first and poses with at least as many transforms as the
// skeleton has nodes (what the builders make and the avatar's checks keep).
// Id lookups return the first node with the id.

#include "Runtime/Animator/Core/Xform.h"
#include "Runtime/Serialize/BlobArrays.h"

struct Node
{
    SInt32 m_ParentId = -1;
    SInt32 m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

// Rotation limits per axis x, y, z in radians (w unused).
struct Limit
{
    float4 m_Min = float4::Splat(1.0f);
    float4 m_Max = float4::Splat(-1.0f);

    static const char* GetTypeString() { return "Limit"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

// The joint axes of one node; the defaults are those of a node without axes
// of its own (with these limits the muscle mapping is the identity).
struct Axes
{
    float4 m_PreQ = kQuaternionIdentity;
    float4 m_PostQ = kQuaternionIdentity;
    float4 m_Sgn = float4::Splat(1.0f);
    Limit m_Limit;
    float m_Length = 1.0f;
    UInt32 m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

struct Skeleton
{
    UInt32 m_Count = 0;            // shared by m_Node and m_ID
    OffsetPtr<Node> m_Node;
    OffsetPtr<UInt32> m_ID;
    UInt32 m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    // Both stored arrays carry the node count. Data whose two counts differ
    // cannot describe one skeleton: it reads as an empty skeleton, with an
    // error.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SkeletonPose
{
    UInt32 m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_Count, "m_Count");
        TransferBlobArray(transfer, m_X, m_Count, "m_X");
    }
};

// Creation and release (the blob construction convention: records and
// arrays through the allocator, arrays released before their record).
// CreateSkeleton: every node without parent and axes, ids unset (builders
// fill them), default axes.
Skeleton* CreateSkeleton(UInt32 nodeCount, UInt32 axesCount, BlobAllocator& allocator);
void DestroySkeleton(Skeleton* skeleton, BlobAllocator& allocator);
// One identity xform per node of the skeleton.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, BlobAllocator& allocator);
SkeletonPose* CreateSkeletonPose(UInt32 count, BlobAllocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, BlobAllocator& allocator);

// Counts, nodes, ids and axes; the destination's arrays must be large enough.
void CopySkeleton(const Skeleton& source, Skeleton& destination);

int FindNodeById(const Skeleton& skeleton, UInt32 id);
// Per source node the first target node with its id, or -1.
void BuildNodeIndexMap(SInt32* outIndices, const Skeleton& source, const Skeleton& target);
// Per target node the source node mapping to it (the later one wins), or -1.
void BuildReverseIndexMap(SInt32* outIndices, const SInt32* indices, const Skeleton& source, const Skeleton& target);

// The first min(source, destination) transforms.
void CopyPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i < count.
void CopyPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, UInt32 count, const SInt32* indices);
// Each source node's transform to the first target node with its id.
void CopyPoseById(const Skeleton& sourceSkeleton, const SkeletonPose& source, const Skeleton& targetSkeleton,
                  SkeletonPose& target);

// Whole-skeleton conversions: one pass in node order (down) or in reverse
// (up), node 0 copied.
void LocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void GlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
// The global transforms from the stop node down to `node`, from the stop
// node's parent's current global transform (the whole chain to the root
// when the stop node is not on the way).
void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node,
                        int stopNode);
void LocalToGlobalChainRotation(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node,
                                int stopNode);
// The local transforms from `node` up to the stop node.
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node,
                        int stopNode);
void GlobalToLocalChainRotation(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node,
                                int stopNode);

void ReportMismatchedSkeletonCounts(UInt32 nodeCount, UInt32 idCount);

template <class TransferFunction>
void Skeleton::Transfer(TransferFunction& transfer)
{
    TransferBlobOnly(transfer, m_Count, "m_Count");
    UInt32 nodeCount = m_Count;
    TransferBlobArray(transfer, m_Node, nodeCount, "m_Node");
    UInt32 idCount = m_Count;
    TransferBlobArray(transfer, m_ID, idCount, "m_ID");
    if (transfer.IsReading())
    {
        if (nodeCount != idCount)
        {
            ReportMismatchedSkeletonCounts(nodeCount, idCount);
            BlobArrayRef<Node>(m_Node, nodeCount, BlobArrayDetail::AllocatorOf(transfer)).clear();
            BlobArrayRef<UInt32>(m_ID, idCount, BlobArrayDetail::AllocatorOf(transfer)).clear();
        }
        m_Count = idCount;
    }
    TransferBlobOnly(transfer, m_AxesCount, "m_AxesCount");
    TransferBlobArray(transfer, m_AxesArray, m_AxesCount, "m_AxesArray");
}
