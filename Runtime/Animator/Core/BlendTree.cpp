/*
 * Turns a tree of blend nodes and the current parameter values into a list of weighted clips and a
 * blended duration. EvaluateBlendTree walks the node array once from the front, handing each
 * node's weight down to its children through the weight function for its blend type. This relies
 * on children being stored after their parents. Leaves are numbered in node order, and that same
 * numbering links the clip ids, the duration array in the memory and the evaluation. The workspace
 * holds the scratch arrays that one evaluation overwrites, so it must not be shared by evaluations
 * running at the same time.
 */
#include "Runtime/Animator/Core/BlendTree.h"

#include <cmath>

namespace
{
const float kOneOverPi = 0.31830987f;

const BlendTreeNodeConstant& NodeAt(const BlendTreeConstant& tree, UInt32 i)
{
    return *tree.m_NodeArray[i];
}

// A float parameter by id; false when it is missing or of another type.
bool ReadFloatParameter(const BlendTreeInput& input, UInt32 id, float& value)
{
    const int index = FindValueIndex(input.m_Constant, id);
    if (index < 0 || !input.m_Values)
        return false;
    const ValueConstant& entry = input.m_Constant->m_ValueArray[UInt32(index)];
    // The type is tested before the index is used, because the entry's index only selects a float
    // slot when the entry is a float.
    if (entry.m_Type != kFloatType || entry.m_Index >= input.m_Values->m_FloatCount)
        return false;
    value = input.m_Values->m_FloatValues[entry.m_Index];
    return true;
}

// An exact test: only a position of exactly zero is a centre child. Any other position, however
// small, has a direction and is normalised.
bool AtOrigin(Vector2f v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// Positive when b lies counter-clockwise from a: from (1, 0) to (0, 1) gives a quarter turn, about
// 1.57, and to (0, -1) gives -1.57. A zero vector gives 0.
float SignedAngle(Vector2f a, Vector2f b)
{
    const float lengths = Magnitude(a) * Magnitude(b);
    float cosine = lengths > 0.0f ? Dot(a, b) / lengths : 1.0f;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return not-a-number.
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    const float angle = std::acos(cosine);
    return a.x * b.y - b.x * a.y < 0.0f ? -angle : angle;
}
} // namespace

UInt32 GetBlendTreeLeafCount(const BlendTreeConstant& tree)
{
    UInt32 count = 0;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        count += NodeAt(tree, i).IsLeaf() ? 1 : 0;
    return count;
}

// The caller provides room for GetBlendTreeLeafCount entries. The order is the leaf order
// EvaluateBlendTree uses to look up durations, so the two must stay in step.
void GetBlendTreeLeafClipIds(const BlendTreeConstant& tree, UInt32* ids)
{
    UInt32 k = 0;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        if (NodeAt(tree, i).IsLeaf())
            ids[k++] = NodeAt(tree, i).m_ClipID;
}

// An upper bound on how many leaves can carry weight at once, whatever the parameter values.
UInt32 GetMaxActiveLeaves(const BlendTreeConstant& tree)
{
    if (tree.m_NodeCount == 0)
        return 0;
    // Children follow their parents, so a walk from the back sees every
    // child's count before its parent needs it.
    UInt32 stackCounts[64];
    // Small trees use the stack; larger ones take a heap array, released before returning.
    UInt32* counts = tree.m_NodeCount <= 64 ? stackCounts : new UInt32[tree.m_NodeCount];
    for (UInt32 i = tree.m_NodeCount; i-- > 0;)
    {
        const BlendTreeNodeConstant& node = NodeAt(tree, i);
        UInt32 count = 0;
        if (node.IsLeaf())
            count = 1;
        else if (node.m_BlendType == kBlendTree1d)
        {
            // A 1D blend weights at most two adjacent children, so the bound is the largest sum of
            // a neighbouring pair. Child counts of 1, 2 and 1 give 3, not 4. The other blend types
            // may weight every child, so their counts are added up.
            for (UInt32 c = 0; c < node.m_ChildCount; ++c)
            {
                UInt32 pair = counts[node.m_ChildIndices[c]];
                if (c > 0)
                    pair += counts[node.m_ChildIndices[c - 1]];
                count = pair > count ? pair : count;
            }
        }
        else
            for (UInt32 c = 0; c < node.m_ChildCount; ++c)
                count += counts[node.m_ChildIndices[c]];
        counts[i] = count;
    }
    const UInt32 result = counts[0];
    if (counts != stackCounts)
        delete[] counts;
    return result;
}

// Returns null only if the tree record cannot be allocated; later failures give a tree without
// nodes.
BlendTreeConstant* CreateSingleClipBlendTree(UInt32 clipID, BlobAllocator& allocator)
{
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    OffsetPtr<BlendTreeNodeConstant>* nodes = tree ? NewBlobArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, 1) : nullptr;
    BlendTreeNodeConstant* leaf = nodes ? NewBlobRecord<BlendTreeNodeConstant>(allocator) : nullptr;
    if (!leaf)
        return tree; // an empty tree plays nothing
    leaf->m_ClipID = clipID;
    // EvaluateBlendTree multiplies the clip's length by this, so 1 keeps the length unchanged and
    // plays forward.
    leaf->m_Duration = 1.0f;
    nodes[0].Set(leaf);
    tree->m_NodeArray.Set(nodes);
    tree->m_NodeCount = 1;
    return tree;
}

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, BlobAllocator& allocator)
{
    BlendTreeMemory* memory = NewRuntimeRecord<BlendTreeMemory>(allocator);
    if (!memory)
        return nullptr;
    const UInt32 leaves = GetBlendTreeLeafCount(tree);
    // The count is set only together with the storage. Without it the evaluation takes the length
    // of each leaf as 0.
    if (float* durations = NewRuntimeArray<float>(allocator, leaves))
    {
        memory->m_NodeDurationArray.Set(durations);
        memory->m_NodeCount = leaves;
    }
    return memory;
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, BlobAllocator& allocator)
{
    if (!memory)
        return;
    // The array goes first, because its pointer is read from the record.
    allocator.Deallocate(memory->m_NodeDurationArray.Get());
    allocator.Deallocate(memory);
}

BlendTreeOutput* CreateBlendTreeOutput(UInt32 capacity, BlobAllocator& allocator)
{
    BlendTreeOutput* output = NewRuntimeRecord<BlendTreeOutput>(allocator);
    if (!output)
        return nullptr;
    output->m_Leaves = NewRuntimeArray<BlendTreeLeafOutput>(allocator, capacity);
    // With no storage the capacity is 0, so the evaluation writes no leaves.
    output->m_Capacity = output->m_Leaves ? capacity : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, BlobAllocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_Leaves);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCount, BlobAllocator& allocator)
{
    BlendTreeWorkspace* workspace = NewRuntimeRecord<BlendTreeWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    workspace->m_NodeWeights = NewRuntimeArray<float>(allocator, nodeCount);
    workspace->m_ChildWeights = NewRuntimeArray<float>(allocator, nodeCount);
    workspace->m_Scratch = NewRuntimeArray<float>(allocator, nodeCount);
    workspace->m_Polar = NewRuntimeArray<Vector2f>(allocator, nodeCount);
    const bool made = nodeCount == 0 || (workspace->m_NodeWeights && workspace->m_ChildWeights &&
                                         workspace->m_Scratch && workspace->m_Polar);
    // If any one array is missing the whole workspace reports 0 nodes, which makes
    // EvaluateBlendTree stop early instead of writing through a null pointer.
    workspace->m_NodeCount = made ? nodeCount : 0;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, BlobAllocator& allocator)
{
    if (!workspace)
        return;
    allocator.Deallocate(workspace->m_Polar);
    allocator.Deallocate(workspace->m_Scratch);
    allocator.Deallocate(workspace->m_ChildWeights);
    allocator.Deallocate(workspace->m_NodeWeights);
    allocator.Deallocate(workspace);
}

// Thresholds must be in ascending order. With 0, 1, 3 and x = 1.5 the weights are 0, 0.75 and
// 0.25: child 1 gets (1.5 - 3) / (1 - 3) and child 2 gets (1.5 - 1) / (3 - 1).
void Blend1dWeights(const float* thresholds, UInt32 count, float x, float* weights)
{
    if (count == 0)
        return;
    const float first = thresholds[0], last = thresholds[count - 1];
    // Clamping x to the threshold range makes the outermost child play alone beyond the ends.
    // Writing the test as a negation also catches not-a-number, for which every comparison is
    // false.
    if (!(x >= first)) // below, or not a number
        x = first;
    if (x > last)
        x = last;
    for (UInt32 i = 0; i < count; ++i)
    {
        const float t = thresholds[i];
        float w;
        // This child is at or below x, so its weight falls off towards the next child; the other
        // branch mirrors this towards the previous one.
        if (t <= x)
        {
            if (i + 1 == count)
                w = 1.0f;
            else if (x > thresholds[i + 1])
                w = 0.0f;
            else
            {
                // Equal neighbours at x: the later one takes the weight.
                const float span = t - thresholds[i + 1];
                w = span != 0.0f ? (x - thresholds[i + 1]) / span : 0.0f;
            }
        }
        else
        {
            if (i == 0)
                w = 1.0f;
            else if (x < thresholds[i - 1])
                w = 0.0f;
            else
            {
                const float span = t - thresholds[i - 1];
                w = span != 0.0f ? (x - thresholds[i - 1]) / span : 0.0f;
            }
        }
        weights[i] = w;
    }
}

// Finds the nearest child direction on each side of the point and solves for the point as a mix of
// those two positions. What they leave over goes to the centre child, or to all children equally
// if there is none.
void BlendSimpleDirectionalWeights(const Vector2f* positions, UInt32 count, Vector2f point, float* weights)
{
    for (UInt32 i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (count == 0)
        return;
    if (count == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // The origin has no direction to compare, so it is handled apart: a child at the centre plays
    // alone, otherwise all share equally.
    if (AtOrigin(point))
    {
        for (UInt32 i = 0; i < count; ++i)
            if (AtOrigin(positions[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (UInt32 i = 0; i < count; ++i)
            weights[i] = 1.0f / float(count);
        return;
    }
    int a = -1, b = -1, centre = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (UInt32 i = 0; i < count; ++i)
    {
        const Vector2f p = positions[i];
        if (AtOrigin(p))
        {
            if (centre >= 0)
                return; // two centre children: nothing is weighted
            centre = int(i);
            continue;
        }
        const Vector2f d = p / Magnitude(p);
        const float dot = Dot(point, d);
        // Positive when the point lies counter-clockwise from the child. So a ends up as the
        // best-aligned child on the clockwise side and b as the best on the other side or exactly
        // in line.
        const float side = point.y * d.x - point.x * d.y;
        if (side > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = int(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = int(i);
        }
    }
    float remainder = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2f pa = positions[a], pb = positions[b];
        const float det = pa.x * pb.y - pb.x * pa.y;
        // Two children on one line through the origin span no triangle: the
        // remainder takes it all.
        if (det != 0.0f)
        {
            // Solves point = wa * pa + wb * pb. For children at (1, 0) and (0, 1) and the point
            // (0.25, 0.5) this gives 0.25 and 0.5, leaving 0.25. Without a centre child that is
            // split in two, for final weights of 0.375 and 0.625.
            float wa = (point.x * pb.y - point.y * pb.x) / det;
            float wb = (point.y * pa.x - point.x * pa.y) / det;
            remainder = 1.0f - wa - wb;
            // The point lies beyond the line between the two children. Scaling by their sum, which
            // is above 1 here, keeps the total at 1.
            if (remainder < 0.0f)
            {
                const float sum = wa + wb;
                wa /= sum;
                wb /= sum;
                remainder = 0.0f;
            }
            else if (remainder > 1.0f)
            {
                wa = wb = 0.0f;
                remainder = 1.0f;
            }
            weights[a] = wa;
            weights[b] = wb;
        }
    }
    if (centre >= 0)
        weights[centre] += remainder;
    else
        for (UInt32 i = 0; i < count; ++i)
            weights[i] += remainder / float(count);
}

// Compares children by angle and distance from the origin. A child's weight is the lowest limit
// any listed neighbour puts on it, and the weights are then scaled to add up to 1. The polar array
// needs one entry per child and is overwritten.
void BlendFreeformDirectionalWeights(const Blend2dDataConstant& data, Vector2f point, float* weights,
                                     Vector2f* polar)
{
    const UInt32 n = data.m_ChildCount;
    if (n == 0)
        return;
    const float pointMagnitude = Magnitude(point);
    for (UInt32 i = 0; i < n; ++i)
    {
        const Vector2f p = data.m_ChildPositionArray[i];
        const float angle = AtOrigin(point) || AtOrigin(p) ? 0.0f : SignedAngle(p, point);
        // Holds the signed angle from child to point and how much farther out the point is. The
        // whole array must be ready before the next loop, which also reads entries of neighbours.
        polar[i] = Vector2f(angle, pointMagnitude - data.m_ChildMagnitudeArray[i]);
    }
    float sum = 0.0f;
    for (UInt32 i = 0; i < n; ++i)
    {
        const bool iAtOrigin = AtOrigin(data.m_ChildPositionArray[i]);
        const float ai = polar[i].x, ri = polar[i].y;
        // The weight starts from the angle alone: 1 when the point is straight ahead, 0.5 at a
        // quarter turn and 0 in the opposite direction. Neighbours can only lower it.
        float w = 1.0f - std::fabs(ai) * kOneOverPi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < list.m_Count; ++k)
        {
            const UInt32 j = list.m_NeighborArray[k];
            // Pair data is a flat n by n table with i running fastest: for n = 3, i = 1 and j = 2
            // the entry is 7. The same index is used for both pair arrays.
            const Vector2f pair = data.m_ChildPairVectorArray[i + j * n];
            const float u = data.m_ChildPairAvgMagInvArray[i + j * n] * ri;
            float v, f;
            // A child at the origin has no direction, so the stored pair angle cannot serve. The
            // angle of whichever child does have one, measured to the point, is used instead.
            if (iAtOrigin)
            {
                v = polar[j].x;
                f = ai;
            }
            else if (!AtOrigin(data.m_ChildPositionArray[j]))
            {
                v = pair.x;
                f = pair.x == 0.0f || AtOrigin(point) ? pair.x : ai;
            }
            else
            {
                v = ai;
                f = ai;
            }
            const float denominator = v * v + pair.y * pair.y;
            // A band of no width constrains nothing.
            const float h = denominator != 0.0f ? 1.0f - (pair.y * u + v * f) / denominator : 1.0f;
            // One neighbour that shuts the child out settles it, as later ones cannot raise the
            // weight again.
            if (h <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = h < w ? h : w;
        }
        weights[i] = w;
        sum += w;
    }
    // When every child is shut out, equal shares avoid a division by zero.
    if (sum > 0.0f)
        for (UInt32 i = 0; i < n; ++i)
            weights[i] /= sum;
    else
        for (UInt32 i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
}

// Works on plain position differences instead of angles. Each child starts at 1 and takes the
// lowest limit set by its neighbours; a point exactly on a child leaves that child at 1, since its
// difference is zero.
void BlendFreeformCartesianWeights(const Blend2dDataConstant& data, Vector2f point, float* weights,
                                   Vector2f* differences)
{
    const UInt32 n = data.m_ChildCount;
    if (n == 0)
        return;
    for (UInt32 i = 0; i < n; ++i)
        differences[i] = point - data.m_ChildPositionArray[i];
    float sum = 0.0f;
    for (UInt32 i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < list.m_Count; ++k)
        {
            const UInt32 j = list.m_NeighborArray[k];
            if (j == i)
                continue;
            const float h = 1.0f - Dot(differences[i], data.m_ChildPairVectorArray[i + j * n]) *
                                       data.m_ChildPairAvgMagInvArray[i + j * n];
            if (h < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = h < w ? h : w;
        }
        weights[i] = w;
        sum += w;
    }
    if (sum > 0.0f)
    {
        const float inverse = 1.0f / sum;
        for (UInt32 i = 0; i < n; ++i)
            weights[i] *= inverse;
        return;
    }
    // No child's region holds the point: the nearest child plays alone.
    UInt32 nearest = 0;
    // The strict comparison keeps the lower index when two children are equally near.
    for (UInt32 i = 1; i < n; ++i)
        if (SqrMagnitude(differences[i]) < SqrMagnitude(differences[nearest]))
            nearest = i;
    for (UInt32 i = 0; i < n; ++i)
        weights[i] = i == nearest ? 1.0f : 0.0f;
}

// Weights are left untouched when the node's blend data is missing or its type is not handled, so
// the caller must clear them first. The polar array doubles as the difference array in the
// cartesian case.
void ComputeBlendTreeNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights,
                                 float x, float y)
{
    const Vector2f point(x, y);
    switch (node.m_BlendType)
    {
        case kBlendTree1d:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                Blend1dWeights(data->m_ChildThresholdArray.Get(), data->m_ChildCount, x, weights);
            break;
        case kBlendTreeSimpleDirectional2d:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                BlendSimpleDirectionalWeights(data->m_ChildPositionArray.Get(), data->m_ChildCount, point, weights);
            break;
        case kBlendTreeFreeformDirectional2d:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                BlendFreeformDirectionalWeights(*data, point, weights, workspace.m_Polar);
            break;
        case kBlendTreeFreeformCartesian2d:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                BlendFreeformCartesianWeights(*data, point, weights, workspace.m_Polar);
            break;
        default:
            break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, const BlendTreeMemory& memory,
                       BlendTreeOutput& output, BlendTreeWorkspace& workspace)
{
    // Marks every entry as unused, so entries after the last emitted leaf can be told apart by
    // their id of -1.
    for (UInt32 i = 0; i < output.m_Capacity; ++i)
        output.m_Leaves[i].m_ID = -1;
    output.m_Duration = 0.0f;
    if (tree.m_NodeCount == 0 || workspace.m_NodeCount < tree.m_NodeCount)
    {
        // A duration of 1 rather than 0 is reported when nothing plays, here and at the end.
        output.m_Duration = 1.0f;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        nodeWeights[i] = 0.0f;
    // The root starts with the full weight. Its descendants receive products of the weights along
    // the path, so 0.5 under 0.5 gives 0.25.
    nodeWeights[0] = 1.0f;
    UInt32 leaf = 0, emitted = 0;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = NodeAt(tree, i);
        const float weight = nodeWeights[i];
        if (node.IsLeaf())
        {
            // Leaves without weight take no slot, and once the output is full further leaves are
            // dropped along with their share of the duration.
            if (weight > 0.0f && emitted < output.m_Capacity)
            {
                const float length = leaf < memory.m_NodeCount ? memory.m_NodeDurationArray[leaf] : 0.0f;
                const float d = length * node.m_Duration;
                BlendTreeLeafOutput& out = output.m_Leaves[emitted++];
                out.m_Weight = weight;
                out.m_ID = SInt32(node.m_ClipID);
                // The sign gives the direction of play and the magnitude goes into the average.
                // Lengths 2 and 1 with weights 0.25 and 0.75 give a duration of 1.25.
                out.m_Reverse = d < 0.0f;
                out.m_Mirror = node.m_Mirror;
                out.m_CycleOffset = node.m_CycleOffset;
                output.m_Duration += std::fabs(d) * weight;
            }
            // Counted for skipped leaves too, or the following leaves would read the wrong clip's
            // length.
            ++leaf;
            continue;
        }
        if (node.m_ChildCount == 0)
            continue;
        // One array serves every node in turn. Its values are copied into the node weights before
        // the next node clears it.
        float* childWeights = workspace.m_ChildWeights;
        for (UInt32 c = 0; c < node.m_ChildCount; ++c)
            childWeights[c] = 0.0f;
        float x = 0.0f, y = 0.0f;
        const bool twoD = node.m_BlendType != kBlendTree1d;
        // The second parameter is looked up only for 2D blends, so a 1D node does not fail for
        // lacking one.
        const bool found = ReadFloatParameter(input, node.m_BlendEventID, x) &&
                           (!twoD || ReadFloatParameter(input, node.m_BlendEventYID, y));
        // A node without its parameter weights none of its children.
        if (found)
            ComputeBlendTreeNodeWeights(node, workspace, childWeights, x, y);
        for (UInt32 c = 0; c < node.m_ChildCount; ++c)
            nodeWeights[node.m_ChildIndices[c]] = childWeights[c] * weight;
    }
    if (emitted == 0)
        output.m_Duration = 1.0f;
}
