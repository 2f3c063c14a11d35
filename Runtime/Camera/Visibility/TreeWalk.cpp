/*
 * Supplies the pieces a KD-tree walk starts from and the tests it applies to children on the way
 * down. The Init functions clear a cursor, store the tree and push either a caller's entry or the
 * root; a tree without nodes leaves the stack empty, so the first Pop returns false. The two
 * Accept functions decide whether a child is pushed and fill the value that travels with it. A
 * TileTreeOwner must be Reset before AcceptStartNode takes nodes from it, and a SphereBatch must
 * be initialised before AcceptSphereNode, which updates its resolved bits as the walk goes on.
 */
#include "Runtime/Camera/Visibility/TreeWalk.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

namespace
{
// Bounds are inclusive, and the negated comparison puts a NaN coordinate outside.
bool PointInBox(const float p[3], const float boxMin[3], const float boxMax[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= boxMin[i] && p[i] <= boxMax[i]))
            return false;
    return true;
}

// Boxes that merely share a face touch. An inverted box, as SphereBatch::Init leaves it, fails on
// the first axis against an ordinary box.
bool BoxesTouch(const float aMin[3], const float aMax[3], const float bMin[3], const float bMax[3])
{
    for (int i = 0; i < 3; ++i)
        if (aMax[i] < bMin[i] || aMin[i] > bMax[i])
            return false;
    return true;
}

} // namespace

// Reads code 0, so the tree must have at least one node and a code array; the cursor functions
// check both before calling.
TreeEntry MakeRootEntry(const TreeDescription& tree, const float rootMin[3], const float rootMax[3])
{
    TreeEntry entry{};
    memcpy(entry.m_Min, rootMin, sizeof(entry.m_Min));
    memcpy(entry.m_Max, rootMax, sizeof(entry.m_Max));
    entry.m_Node = 0;
    entry.m_Depth = 0;
    entry.m_Code = uint8_t(tree.Code(0));
    // All six face bits are set because the root's own faces are the boundary.
    entry.m_FaceMask = kRootFaceMask;
    return entry;
}

template <typename Entry>
void CursorStack<Entry>::Clear()
{
    // Also zeroes the count and the overflow flag, so a reused stack starts empty.
    memset(this, 0, sizeof(*this));
    for (Entry& entry : m_Entries)
    {
        // The cast fits both instantiations because ExtendedTreeEntry begins with its TreeEntry.
        // Node is set to -1 because 0 is the root's index.
        TreeEntry* e = reinterpret_cast<TreeEntry*>(&entry);
        e->m_Node = -1;
    }
}
// The body of Clear is visible in this file alone, so a stack of another entry type needs its own
// instantiation here.
template struct CursorStack<TreeEntry>;
template struct CursorStack<ExtendedTreeEntry>;

void InitPointCursor(PointCursor& cursor, const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
                     const PointRecord& point, const TreeEntry* first)
{
    cursor.m_Stack.Clear();
    cursor.m_Tree = tree;
    cursor.m_Point = point;
    // A supplied entry resumes a walk at that node: neither the tree nor the point is checked on
    // this path.
    if (first != nullptr)
    {
        cursor.m_Stack.Push(*first);
        return;
    }
    if (tree.m_NodeCount == 0 || tree.m_Codes == nullptr)
        return;
    if (point.m_Flag != 0 && !PointInBox(point.m_Point, rootMin, rootMax))
        return;
    cursor.m_Stack.Push(MakeRootEntry(tree, rootMin, rootMax));
}

void InitTileCursor(TileCursor& cursor, const uint8_t* tile, int32_t tag)
{
    cursor.m_Stack.Clear();
    cursor.m_Tree = TreeDescription::FromTile(tile);
    cursor.m_Tag = tag;
    // The tile must begin with its TreeHeader; the bounds are read from it only once the tree is
    // known to have nodes.
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    if (cursor.m_Tree.m_NodeCount != 0 && cursor.m_Tree.m_Codes != nullptr)
        cursor.m_Stack.Push(MakeRootEntry(cursor.m_Tree, header->m_BoundsMin, header->m_BoundsMax));
}

void InitExtendedCursor(ExtendedCursor& cursor, const TreeDescription& tree, const float rootMin[3],
                        const float rootMax[3], const void* filter, const ExtendedTreeEntry* first, uint32_t rootValue)
{
    cursor.m_Stack.Clear();
    cursor.m_Tree = tree;
    cursor.m_Filter = filter;
    if (first != nullptr)
    {
        // The supplied entry brings its own value, so rootValue is ignored here.
        cursor.m_Stack.Push(*first);
        return;
    }
    if (tree.m_NodeCount == 0 || tree.m_Codes == nullptr)
        return;
    cursor.m_Stack.Push(ExtendedTreeEntry{MakeRootEntry(tree, rootMin, rootMax), rootValue});
}

void TileNode::SetChild(uint16_t child, int side)
{
    // In a leaf, word b is a list head. It must be zeroed before the leaf bit goes, or the head
    // would be read as a right child. For example, a pending leaf 0xC000 given left child 5
    // becomes 0x4005 with b = 0.
    if (IsLeaf())
    {
        m_A = uint16_t(m_A & kTileNodePending);
        m_B = 0;
    }
    if (side == 1)
        m_A = uint16_t((m_A & (kTileNodeLeaf | kTileNodePending)) | (child & kTileNodeChildMask));
    else
        m_B = child;
}

void TileTreeOwner::Reset()
{
    m_Overflow = 0;
    m_Root = 0;
    // Node 0 means none, so it stays out of the free list.
    m_Nodes[0] = TileNode{0, 0};
    // Node n's word b chains to n - 1; node 1 ends the list with 0.
    for (uint32_t n = 1; n < kTileNodeCount; ++n)
        m_Nodes[n] = TileNode{0, uint16_t(n - 1)};
    m_FreeNode = uint16_t(kTileNodeCount - 1);
}

uint16_t TileTreeOwner::NewNode()
{
    uint16_t node = m_FreeNode;
    if (node == 0)
    {
        m_Overflow = 1;
        return 0;
    }
    // The link has to be read before the node is overwritten. After Reset the first call returns
    // 2047 and leaves 2046 at the head.
    m_FreeNode = m_Nodes[node].m_B;
    m_Nodes[node] = TileNode{uint16_t(kTileNodeLeaf), 0};
    return node;
}

bool AcceptStartNode(const StartNodeFilter& filter, const TreeEntry& child, ExtendedTreeEntry& pushed)
{
    // The quad takes precedence; the reject flag counts only without one.
    if (filter.m_Quad != nullptr)
    {
        if (!BoxOverlapsQuad(child.m_Min, child.m_Max, filter.m_Quad))
            return false;
    }
    else if (filter.m_Reject != 0)
        return false;
    // A tile node is taken after the tests, so refused children use none. With no owner, or with
    // the pool exhausted, the child is still accepted and carries node 0.
    uint16_t node = filter.m_Owner != nullptr ? filter.m_Owner->NewNode() : 0;
    pushed.m_Entry = child;
    pushed.m_Value = node;
    return true;
}

void SphereBatch::Init(VisIndexList* output, const uint32_t* summary)
{
    memset(this, 0, sizeof(*this));
    m_Output = output;
    m_Summary = summary;
    for (float* box : m_Boxes)
    {
        // Minimum above maximum makes the box empty: growing it by a first point with min and max
        // yields exactly that point.
        box[0] = box[1] = box[2] = kVisibilityFloatMax;
        box[3] = box[4] = box[5] = -kVisibilityFloatMax;
    }
}

bool AcceptSphereNode(SphereBatch& batch, const TreeEntry& child, uint32_t parentSubset, ExtendedTreeEntry& pushed)
{
    // Summary bit 0 clear prunes the child for the whole batch; bit 1 allows a sphere whose centre
    // lies in the child to be resolved at once.
    uint32_t summary = TreeSummaryBits(batch.m_Summary, uint32_t(child.m_Node));
    if ((summary & 1) == 0)
        return false;
    uint32_t subset = 0;
    // Clearing the lowest set bit visits each sphere of the subset once: 0b1100 gives i = 2, then
    // 3. The loop condition also keeps zero away from __builtin_ctz, whose result is undefined
    // there.
    for (uint32_t remaining = parentSubset; remaining != 0; remaining &= remaining - 1)
    {
        uint32_t i = uint32_t(__builtin_ctz(remaining));
        // Entries pushed earlier may still carry a sphere that was resolved since; skipping it
        // prevents a second append.
        if ((batch.m_Resolved >> i) & 1)
            continue;
        if ((summary & 2) != 0 && PointInBox(batch.m_Centres[i], child.m_Min, child.m_Max))
        {
            batch.m_Resolved |= 1u << i;
            batch.m_Output->Append(batch.m_Indices[i] + batch.m_OutputBase);
        }
        else if (BoxesTouch(batch.m_Boxes[i], batch.m_Boxes[i] + 3, child.m_Min, child.m_Max))
            subset |= 1u << i;
    }
    // Spheres may have been listed above even when the child is refused.
    if (subset == 0)
        return false;
    pushed.m_Entry = child;
    pushed.m_Value = subset;
    return true;
}

void BuildCandidateList(const VisIndexList* input, VisIndexList& output, int32_t objectCount, int32_t n)
{
    if (input == nullptr)
    {
        output.m_Count = 0;
        for (int32_t i = 0; i < objectCount; ++i)
            output.Append(i);
        return;
    }
    // The indices are already in place, so just the count is set and no range check is made.
    if (input->m_Data == output.m_Data)
    {
        output.m_Count = n;
        return;
    }
    output.m_Count = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t index = input->m_Data[i];
        // Indices out of range are dropped, so the output can be shorter than n; the order is
        // kept.
        if (index >= 0 && index < objectCount)
            output.Append(index);
    }
}

CellExtraTable CellExtraView(const uint8_t* tile)
{
    const CellExtra* extras = TileCellExtras(tile);
    if (extras == nullptr)
        return CellExtraTable{};
    return CellExtraTable{tile, extras, kCellExtraBytes, TileCellCount(tile)};
}

namespace
{
// Squared distance from c to a general portal's disc of radius limit around P0
// in its plane, along c's projection.
float DiscDistanceSq3(const float c[3], const float p0[3], const float w[3], float l, float limit)
{
    // Beyond the limit the nearest point stops on the rim: with l = 5 and limit = 3, 2 units
    // remain in the plane, so the result is the height squared plus 4.
    float length = l < limit ? l : limit;
    float p[3] = {p0[0] + w[0] * length, p0[1] + w[1] * length, p0[2] + w[2] * length};
    return DistanceSq3(p, c);
}
} // namespace

// Computes the squared distance d2 to the portal's shape and compares it with the squared radius.
// Margins are lowered with min, so the caller must initialise them and can pass the same ones for
// several portals.
bool SphereReachesPortal(const float centre[3], float radius, const PortalRecord& portal, const TileLink& link,
                         float* insideMargin, float* outsideMargin)
{
    const OcclusionData* block = link.m_TargetBlock;
    float r2 = radius * radius;
    float d2;
    bool reached;
    if (portal.IsDynamic())
    {
        const float(*shapes)[3] = OcclusionTable<float[3]>(block, block->m_PortalShapeOffset);
        uint32_t s = portal.ShapeIndex();
        uint32_t n = portal.ShapeCount();
        // The shape's records are P0, the normal, (d, inner, outer), then the fan's shared corner
        // and its rim points.
        const float* p0 = shapes[s];
        const float* normal = shapes[s + 1];
        float d = shapes[s + 2][0], inner = shapes[s + 2][1], outer = shapes[s + 2][2];
        float t = normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2] + d;
        float w[3];
        for (int i = 0; i < 3; ++i)
            w[i] = centre[i] - t * normal[i] - p0[i];
        float l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // A centre that projects onto P0 has no direction; w then stays zero.
        if (l != 0.0f)
            for (float& v : w)
                v /= l;
        d2 = DiscDistanceSq3(centre, p0, w, l, outer);
        if (d2 > r2)
            reached = false;
        else
        {
            // Reaching the inner disc settles the answer without visiting triangles, and the
            // inside margin is then measured to that disc.
            d2 = DiscDistanceSq3(centre, p0, w, l, inner);
            if (d2 < r2)
                reached = true;
            else
            {
                d2 = kVisibilityFloatMax;
                // The count n includes the leading records: n = 7 gives k = 0 and 1, two
                // triangles. The early exit is skipped when an inside margin is wanted, since that
                // needs the smallest distance.
                for (uint32_t k = 0; k + 6 <= n; ++k)
                {
                    float e = PointTriangleDistanceSq(shapes[s + 4 + k], shapes[s + 5 + k], centre, shapes[s + 3]);
                    d2 = e < d2 ? e : d2;
                    if (insideMargin == nullptr && d2 <= r2)
                        break;
                }
                reached = d2 <= r2;
            }
        }
    }
    else
    {
        uint32_t axis = portal.Axis();
        uint32_t axisA = (axis + 1) % 3, axisB = (axis + 2) % 3;
        const float* lo = block->m_Tree.m_BoundsMin;
        const float* hi = block->m_Tree.m_BoundsMax;
        float rectMin[3], rectMax[3];
        rectMin[axis] = rectMax[axis] = DequantiseFraction(portal.PlanePosition(), lo[axis], hi[axis]);
        rectMin[axisA] = DequantiseFraction(portal.m_Words[2] >> 16, lo[axisA], hi[axisA]);
        rectMax[axisA] = DequantiseFraction(portal.m_Words[2] & 0xFFFF, lo[axisA], hi[axisA]);
        rectMin[axisB] = DequantiseFraction(portal.m_Words[3] >> 16, lo[axisB], hi[axisB]);
        rectMax[axisB] = DequantiseFraction(portal.m_Words[3] & 0xFFFF, lo[axisB], hi[axisB]);
        float clamped[3];
        // Clamping gives the rectangle's nearest point; on the portal's axis both limits equal the
        // plane.
        for (int i = 0; i < 3; ++i)
            clamped[i] = centre[i] < rectMin[i] ? rectMin[i] : (centre[i] > rectMax[i] ? rectMax[i] : centre[i]);
        d2 = DistanceSq3(clamped, centre);
        reached = d2 <= r2;
    }
    if (reached && insideMargin != nullptr)
    {
        // Radius 5 and d2 = 9 give an inside margin of 2.
        float m = radius - std::sqrt(d2);
        *insideMargin = m < *insideMargin ? m : *insideMargin;
    }
    if (!reached && outsideMargin != nullptr)
    {
        float m = std::sqrt(d2) - radius;
        *outsideMargin = m < *outsideMargin ? m : *outsideMargin;
    }
    return reached;
}
