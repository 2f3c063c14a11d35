/*
 * Builds, frees and copies skeletons and poses, matches nodes of two skeletons by id, and converts
 * poses between local and global transforms. The conversions come in two forms: whole-skeleton
 * passes that rely on parents preceding children, and chain walks that touch just the nodes
 * between a given node and a stop node. Counts are taken from the skeletons or poses passed in, so
 * the arrays must be made and sized beforehand. Nothing is kept between calls; what one conversion
 * leaves for the next lies in the poses.
 */
#include "Runtime/Animator/Core/Skeleton.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

Skeleton* CreateSkeleton(UInt32 nodeCount, UInt32 axesCount, BlobAllocator& allocator)
{
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    if (!skeleton)
        return nullptr;
    Node* nodes = NewBlobArray<Node>(allocator, nodeCount);
    UInt32* ids = NewBlobArray<UInt32>(allocator, nodeCount);
    Axes* axes = NewBlobArray<Axes>(allocator, axesCount);
    // A null array is a failure just when its count is nonzero, so a skeleton without nodes or
    // axes is still built. The record is filled in after this test, so on failure the locals are
    // the sole references to what must be released.
    if ((nodeCount && (!nodes || !ids)) || (axesCount && !axes))
    {
        allocator.Deallocate(axes);
        allocator.Deallocate(ids);
        allocator.Deallocate(nodes);
        allocator.Deallocate(skeleton);
        return nullptr;
    }
    skeleton->m_Count = nodeCount;
    skeleton->m_Node.Set(nodes);
    skeleton->m_ID.Set(ids);
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray.Set(axes);
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, BlobAllocator& allocator)
{
    if (!skeleton)
        return;
    allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton->m_ID.Get());
    allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
}

SkeletonPose* CreateSkeletonPose(UInt32 count, BlobAllocator& allocator)
{
    SkeletonPose* pose = NewBlobRecord<SkeletonPose>(allocator);
    if (!pose)
        return nullptr;
    xform* transforms = NewBlobArray<xform>(allocator, count);
    if (count && !transforms)
    {
        allocator.Deallocate(pose);
        return nullptr;
    }
    pose->m_Count = count;
    pose->m_X.Set(transforms);
    return pose;
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, BlobAllocator& allocator)
{
    return CreateSkeletonPose(skeleton.m_Count, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, BlobAllocator& allocator)
{
    if (!pose)
        return;
    allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// Elements go into the arrays the destination already has, and its counts are overwritten by the
// source's. Afterwards the counts tell what is in use, not how much was allocated.
void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    for (UInt32 i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (UInt32 i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

int FindNodeById(const Skeleton& skeleton, UInt32 id)
{
    for (UInt32 i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int(i);
    return -1;
}

// With source ids 7, 9 and target ids 9, 5, 7 the map is 2, 0. Each entry is a linear search, so
// the cost is the product of both node counts.
void BuildNodeIndexMap(SInt32* outIndices, const Skeleton& source, const Skeleton& target)
{
    for (UInt32 i = 0; i < source.m_Count; ++i)
        outIndices[i] = FindNodeById(target, source.m_ID[i]);
}

void BuildReverseIndexMap(SInt32* outIndices, const SInt32* indices, const Skeleton& source, const Skeleton& target)
{
    // Target nodes that no source node maps to keep this -1. The map 2, 0 onto three target nodes
    // reverses to 1, -1, 0.
    for (UInt32 i = 0; i < target.m_Count; ++i)
        outIndices[i] = -1;
    for (UInt32 i = 0; i < source.m_Count; ++i)
        if (indices[i] != -1)
            outIndices[indices[i]] = SInt32(i);
}

void CopyPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const UInt32 count = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (UInt32 i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

// Entries are used as they are, without a test for -1, so a map from BuildNodeIndexMap fits here
// only if every node was found.
void CopyPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, UInt32 count, const SInt32* indices)
{
    for (UInt32 i = 0; i < count; ++i)
        destination.m_X[indices[i]] = source.m_X[i];
}

void CopyPoseById(const Skeleton& sourceSkeleton, const SkeletonPose& source, const Skeleton& targetSkeleton,
                  SkeletonPose& target)
{
    for (UInt32 i = 0; i < sourceSkeleton.m_Count; ++i)
    {
        // Target nodes without a match keep the transform they had, so the target pose should hold
        // meaningful values before the call.
        const int index = FindNodeById(targetSkeleton, sourceSkeleton.m_ID[i]);
        if (index != -1)
            target.m_X[index] = source.m_X[i];
    }
}

// Each parent's global transform is finished before its children read it, because parents have
// lower indices. Both arguments may be the same pose, since in[i] is read before out[i] replaces
// it.
void LocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const UInt32 count = skeleton.m_Count;
    if (count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* in = local.m_X.Get();
    xform* out = global.m_X.Get();
    out[0] = in[0];
    for (UInt32 i = 1; i < count; ++i)
        out[i] = XformMul(out[nodes[i].m_ParentId], in[i]);
}

void GlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    const UInt32 count = skeleton.m_Count;
    // Without this return, count - 1 would wrap to the largest UInt32 and the loop would run far
    // outside the arrays.
    if (count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* in = global.m_X.Get();
    xform* out = local.m_X.Get();
    // Going from the last node down keeps the conversion valid when both arguments are the same
    // pose: a node's parent has a lower index and is still global when it is read.
    for (UInt32 i = count - 1; i > 0; --i)
        out[i] = XformInvMul(in[nodes[i].m_ParentId], in[i]);
    out[0] = in[0];
}

namespace
{
// The chain from `node` up to the stop node (or to the root), in the order
// the downward conversions visit it: topmost first.
template <class Visit>
void VisitChainDownward(const Skeleton& skeleton, int node, int stopNode, Visit visit)
{
    // The recursion runs before the visit, which gives the topmost-first order. The stop node is
    // visited too, with its real parent: in a chain 0, 1, 2, 3 with node 3 and stop node 1, the
    // visits are 1, 2, 3, and node 1 reads the global transform of node 0.
    const int parent = skeleton.m_Node[node].m_ParentId;
    if (parent != -1 && node != stopNode)
        VisitChainDownward(skeleton, parent, stopNode, visit);
    visit(node, parent);
}
} // namespace

void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node,
                        int stopNode)
{
    VisitChainDownward(skeleton, node, stopNode,
                       [&](int i, int parent)
                       { global.m_X[i] = parent == -1 ? local.m_X[i] : XformMul(global.m_X[parent], local.m_X[i]); });
}

void LocalToGlobalChainRotation(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node,
                                int stopNode)
{
    VisitChainDownward(skeleton, node, stopNode,
                       [&](int i, int parent)
                       {
                           // Only q is written; the rest of each global xform stays as it was.
                           // Normalizing at each joint keeps rounding errors in length from
                           // building up along the chain.
                           global.m_X[i].q = parent == -1 ? local.m_X[i].q
                                                          : QuatNormalize(QuatMul(global.m_X[parent].q, local.m_X[i].q));
                       });
}

void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node,
                        int stopNode)
{
    for (;;)
    {
        const int parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node] = global.m_X[node];
            return;
        }
        // Only global transforms are read, and the parent's is read before the walk moves up to
        // overwrite that node, so this works in place as well. The stop test follows the write, so
        // the stop node is converted too.
        local.m_X[node] = XformInvMul(global.m_X[parent], global.m_X[node]);
        if (node == stopNode)
            return;
        node = parent;
    }
}

void GlobalToLocalChainRotation(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node,
                                int stopNode)
{
    for (;;)
    {
        const int parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node].q = global.m_X[node].q;
            return;
        }
        // The conjugate is the inverse only for a unit quaternion, so the global rotations must be
        // normalized for this to undo the parent's rotation.
        local.m_X[node].q = QuatNormalize(QuatMul(QuatConjugate(global.m_X[parent].q), global.m_X[node].q));
        if (node == stopNode)
            return;
        node = parent;
    }
}

// Skeleton::Transfer calls this before it clears the two arrays, so the message shows the counts
// as they were read.
void ReportMismatchedSkeletonCounts(UInt32 nodeCount, UInt32 idCount)
{
    ErrorString(Format("Skeleton data holds %u nodes but %u node ids; the skeleton is read as empty.", nodeCount,
                       idCount));
}
