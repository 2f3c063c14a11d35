/*
 * Walks kd-trees leaf by leaf with an explicit stack, and uses such walks to find the tile, the
 * leaf in the tile and the cell at a point. An Init function fills a cursor with the root entry;
 * the Next function that matches it then pops entries, splits inner ones with SplitTreeEntry and
 * pushes children until a leaf comes out. LocateCellIndex builds on LocateCell, which runs one
 * point walk over the top-level tree and a second over the tile's own tree. Cursors made here come
 * from the query arena and go back to it before the function returns.
 */
#include "Runtime/Camera/Visibility/KdCursor.h"

#include <cstring>

#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"

namespace
{
bool BoxHoldsPoint(const float p[3], const float boxMin[3], const float boxMax[3])
{
    // Both ends count as inside. The negated test also turns away a NaN coordinate, for which both
    // comparisons are false.
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= boxMin[i] && p[i] <= boxMax[i]))
            return false;
    return true;
}

// A child is "on the point's side" when the point does not lie below its
// minimum nor at or above its maximum on the split axis of the parent: the
// right child holds points on the split.
bool ChildHoldsPoint(const TreeEntry& parent, float split, const float point[3], bool right)
{
    float p = point[parent.m_Code];
    // The two answers are exact opposites, so one side, and only one, is chosen for whatever p is;
    // a NaN goes right.
    return right ? !(split > p) : split > p;
}

float SplitValue(const TreeDescription& tree, const TreeEntry& entry)
{
    return tree.Split(uint32_t(entry.m_Node), entry.m_Min, entry.m_Max);
}

// Links a pushed child into its parent's TileNode.
void LinkChild(TileTreeOwner& owner, uint16_t parent, uint16_t child, int side)
{
    // Index 0 stands for no node, so a walk whose entries carry no TileNode links nothing.
    if (parent == 0 || child == 0)
        return;
    TileNode& node = owner.m_Nodes[parent];
    node.SetChild(child, side);
    node.m_A = uint16_t(node.m_A | kTileNodePending);
}

bool AcceptFiltered(const FilteredWalk& walk, const TreeEntry& child, ExtendedTreeEntry& pushed)
{
    StartNodeFilter filter{walk.m_Quad, 0, walk.m_Owner};
    // With face flags and no quad, a child stays only if it still has one of the wanted faces or
    // its box holds the point. Flags 0x02 against a child mask of 0x04 share no bit, so the point
    // decides. Face bits are only ever cleared on the way down, so no descendant of a refused
    // child could regain a wanted face.
    if (walk.m_Quad == nullptr && walk.m_FaceFlags != 0 && (child.m_FaceMask & walk.m_FaceFlags) == 0 &&
        !BoxHoldsPoint(walk.m_Point, child.m_Min, child.m_Max))
        return false;
    return AcceptStartNode(filter, child, pushed);
}
} // namespace

// The parent must be an inner entry, because its code is used as the split axis: callers test for
// kTreeLeaf first. On false, left and right are left unwritten.
bool SplitTreeEntry(const TreeDescription& tree, const TreeEntry& parent, TreeEntry& left, TreeEntry& right)
{
    uint32_t node = uint32_t(parent.m_Node);
    uint32_t axis = parent.m_Code;
    float split = tree.Split(node, parent.m_Min, parent.m_Max);
    uint32_t rank = tree.Rank(node);
    // Children are found from the rank alone, with no stored links: rank 1 gives nodes 1 and 2,
    // rank 3 gives nodes 5 and 6. Rank 0 would wrap leftNode below zero, and checking the right
    // child against the count covers the left one too, before either code is read.
    uint32_t leftNode = 2 * rank - 1, rightNode = 2 * rank;
    if (rank == 0 || rightNode >= tree.m_NodeCount)
        return false;
    left = parent;
    right = parent;
    left.m_Max[axis] = split;
    right.m_Min[axis] = split;
    // The cut makes a new side that is not the parent's face, so each child loses one bit: the
    // left its maximum side, the right its minimum side. On axis 1 a mask of 0x3F becomes 0x37 on
    // the left and 0x3B on the right.
    left.m_FaceMask = uint8_t(parent.m_FaceMask & ~(1u << (2 * axis + 1)));
    right.m_FaceMask = uint8_t(parent.m_FaceMask & ~(1u << (2 * axis)));
    left.m_Depth = right.m_Depth = uint8_t(parent.m_Depth + 1);
    left.m_Node = int32_t(leftNode);
    right.m_Node = int32_t(rightNode);
    left.m_Code = uint8_t(tree.Code(leftNode));
    right.m_Code = uint8_t(tree.Code(rightNode));
    return true;
}

namespace KdCursor
{
void InitPoint(PointCursor& cursor, const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
               const float point[3], bool requireInside)
{
    PointRecord record{{point[0], point[1], point[2]}, requireInside ? 1 : 0};
    InitPointCursor(cursor, tree, rootMin, rootMax, record, nullptr);
}

void InitFiltered(ExtendedCursor& cursor, const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
                  FilteredWalk& walk)
{
    // Cleared before the early returns, so that an empty tree or a refused root leaves a cursor
    // with no entries. The cursor keeps only the walk's address: the walk has to outlive it.
    cursor.m_Stack.Clear();
    cursor.m_Tree = tree;
    cursor.m_Filter = &walk;
    if (tree.m_NodeCount == 0 || tree.m_Codes == nullptr)
        return;
    ExtendedTreeEntry root;
    if (!AcceptFiltered(walk, MakeRootEntry(tree, rootMin, rootMax), root))
        return;
    if (walk.m_Owner != nullptr)
        walk.m_Owner->m_Root = uint16_t(root.m_Value);
    cursor.m_Stack.Push(root);
}

void InitOverlapping(ExtendedCursor& cursor, const TreeDescription& tree, const float rootMin[3],
                     const float rootMax[3], SphereBatch& batch, uint32_t subset)
{
    cursor.m_Stack.Clear();
    cursor.m_Tree = tree;
    cursor.m_Filter = &batch;
    if (tree.m_NodeCount == 0 || tree.m_Codes == nullptr)
        return;
    ExtendedTreeEntry root;
    // The entry's m_Value holds the subset that NextOverlapping passes on when it tests the
    // children; in a filtered walk the same field is a TileNode index.
    if (AcceptSphereNode(batch, MakeRootEntry(tree, rootMin, rootMax), subset, root))
        cursor.m_Stack.Push(root);
}

bool NextLeaf(CursorStack<TreeEntry>& stack, const TreeDescription& tree, TreeEntry& leaf)
{
    TreeEntry entry;
    while (!stack.m_Overflowed && stack.Pop(entry))
    {
        if (entry.m_Code == kTreeLeaf)
        {
            leaf = entry;
            return true;
        }
        TreeEntry left, right;
        if (!SplitTreeEntry(tree, entry, left, right))
        {
            // A node that cannot be split ends the walk for good: the flag stays set and later
            // calls return false at once. False therefore means either finished or stopped early,
            // and m_Overflowed tells which.
            stack.m_Overflowed = 1;
            return false;
        }
        stack.Push(right);
        stack.Push(left);
    }
    return false;
}

bool NextTowardPoint(PointCursor& cursor, TreeEntry& leaf)
{
    CursorStack<TreeEntry>& stack = cursor.m_Stack;
    TreeEntry entry;
    while (!stack.m_Overflowed && stack.Pop(entry))
    {
        if (entry.m_Code == kTreeLeaf)
        {
            leaf = entry;
            return true;
        }
        TreeEntry left, right;
        if (!SplitTreeEntry(cursor.m_Tree, entry, left, right))
        {
            stack.m_Overflowed = 1;
            return false;
        }
        float split = SplitValue(cursor.m_Tree, entry);
        // One child replaces the entry popped, so the stack does not grow and there is no way back
        // up. A point on the split fails the left test and goes right.
        stack.Push(ChildHoldsPoint(entry, split, cursor.m_Point.m_Point, false) ? left : right);
    }
    return false;
}

bool NextFiltered(ExtendedCursor& cursor, ExtendedTreeEntry& leaf)
{
    const FilteredWalk& walk = *static_cast<const FilteredWalk*>(cursor.m_Filter);
    CursorStack<ExtendedTreeEntry>& stack = cursor.m_Stack;
    // A quad or face flags can accept leaves away from the point, so both children are tried.
    // Without them the walk follows the point's side alone.
    bool both = walk.m_Quad != nullptr || walk.m_FaceFlags != 0;
    ExtendedTreeEntry entry;
    while (!stack.m_Overflowed && stack.Pop(entry))
    {
        if (entry.m_Entry.m_Code == kTreeLeaf)
        {
            leaf = entry;
            return true;
        }
        TreeEntry children[2];
        if (!SplitTreeEntry(cursor.m_Tree, entry.m_Entry, children[0], children[1]))
        {
            stack.m_Overflowed = 1;
            return false;
        }
        float split = SplitValue(cursor.m_Tree, entry.m_Entry);
        // Right first, so that the left comes out first.
        for (int side = 1; side >= 0; --side)
        {
            bool right = side == 1;
            if (!both && !ChildHoldsPoint(entry.m_Entry, split, walk.m_Point, right))
                continue;
            ExtendedTreeEntry pushed;
            if (!AcceptFiltered(walk, children[side], pushed))
                continue;
            // Only accepted children are linked, under the TileNode index their parent carries in
            // m_Value; side 1 is left and 2 is right.
            if (walk.m_Owner != nullptr)
                LinkChild(*walk.m_Owner, uint16_t(entry.m_Value), uint16_t(pushed.m_Value), right ? 2 : 1);
            stack.Push(pushed);
        }
    }
    return false;
}

bool NextOverlapping(ExtendedCursor& cursor, ExtendedTreeEntry& leaf)
{
    // The cursor holds its filter as an untyped const pointer. Casting const away is valid because
    // InitOverlapping stored a mutable batch, so only a cursor set up there may be advanced here.
    SphereBatch& batch = *static_cast<SphereBatch*>(const_cast<void*>(cursor.m_Filter));
    CursorStack<ExtendedTreeEntry>& stack = cursor.m_Stack;
    ExtendedTreeEntry entry;
    while (!stack.m_Overflowed && stack.Pop(entry))
    {
        if (entry.m_Entry.m_Code == kTreeLeaf)
        {
            leaf = entry;
            return true;
        }
        TreeEntry children[2];
        if (!SplitTreeEntry(cursor.m_Tree, entry.m_Entry, children[0], children[1]))
        {
            stack.m_Overflowed = 1;
            return false;
        }
        for (int side = 1; side >= 0; --side)
        {
            ExtendedTreeEntry pushed;
            // Each child is tested against its parent's subset, not the whole batch, and carries
            // its own value further down.
            if (AcceptSphereNode(batch, children[side], entry.m_Value, pushed))
                stack.Push(pushed);
        }
    }
    return false;
}
} // namespace KdCursor

namespace
{
// The code index of the leaf toward the point, -1 when none (or no cursor).
int32_t LeafTowardPoint(QueryContext& context, const TreeDescription& tree, const float rootMin[3],
                        const float rootMax[3], const float point[3])
{
    PointCursor* cursor = static_cast<PointCursor*>(context.m_Arena.Allocate(sizeof(PointCursor)));
    if (cursor == nullptr)
        return -1;
    KdCursor::InitPoint(*cursor, tree, rootMin, rootMax, point, true);
    TreeEntry leaf;
    int32_t result = KdCursor::NextTowardPoint(*cursor, leaf) ? leaf.m_Node : -1;
    context.m_Arena.Release(cursor);
    return result;
}
} // namespace

int32_t LocateTile(QueryContext& context, const float point[3])
{
    const OcclusionData* block = context.m_Query->m_Data;
    if (block == nullptr)
        return -1;
    TreeDescription tree = TreeDescription::FromTopLevel(block);
    return LeafTowardPoint(context, tree, block->m_Tree.m_BoundsMin, block->m_Tree.m_BoundsMax, point);
}

int32_t LocateLeafInTile(QueryContext& context, const uint8_t* tile, const float point[3])
{
    TreeDescription tree = TreeDescription::FromTile(tile);
    if (tree.m_NodeCount < 1)
        return -1;
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    int32_t node = LeafTowardPoint(context, tree, header->m_BoundsMin, header->m_BoundsMax, point);
    if (node < 0)
        return -1;
    // Turns a node index into a leaf ordinal, the numbering the cell locator uses. In a tree of
    // one split, leaves 1 and 2 both have rank 1 and become ordinals 0 and 1. LocateTile, by
    // contrast, returns the node index itself.
    return node - int32_t(tree.Rank(uint32_t(node)));
}

CellLocation LocateCell(QueryContext& context, const float point[3])
{
    // Three results are possible: both -1 when no tile, tile data or leaf is found; the tile with
    // cell -1 when the leaf gives no cell within the tile's count; or both indices.
    CellLocation none{-1, -1};
    int32_t tile = LocateTile(context, point);
    if (tile < 0)
        return none;
    TileRef ref = TileData(context, uint32_t(tile));
    if (ref.m_Data == nullptr)
        return none;
    int32_t leaf = LocateLeafInTile(context, ref.m_Data, point);
    if (leaf < 0)
        return none;
    int32_t cell = CellLocator::FromTile(ref.m_Data).FindCell(uint32_t(leaf), point);
    if (cell < 0 || uint32_t(cell) >= TileCellCount(ref.m_Data))
        return CellLocation{tile, -1};
    return CellLocation{tile, cell};
}

int32_t LocateCellIndex(QueryContext& context, const float point[3])
{
    CellLocation location = LocateCell(context, point);
    if (location.m_Tile < 0 || location.m_Cell < 0)
        return -1;
    const uint8_t* tile = TileData(context, uint32_t(location.m_Tile)).m_Data;
    const TileCellRecord* cells = TileCells(tile);
    if (cells == nullptr)
        return -1;
    // The cell index counts within its tile; the record translates it to the global one.
    return int32_t(cells[location.m_Cell].m_GlobalCell);
}

void DrawCellLeaves(QueryContext& context, const uint8_t* tile, uint32_t cell)
{
    DebugSink* sink = context.m_Query->m_DebugSink;
    if (sink == nullptr)
        return;
    TileCursor* cursor = static_cast<TileCursor*>(context.m_Arena.Allocate(sizeof(TileCursor)));
    if (cursor == nullptr)
        return;
    InitTileCursor(*cursor, tile, 0);
    CellLocator locator = CellLocator::FromTile(tile);
    static const float kColour[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    TreeEntry leaf;
    while (KdCursor::NextLeaf(cursor->m_Stack, cursor->m_Tree, leaf))
    {
        uint32_t ordinal = uint32_t(leaf.m_Node) - cursor->m_Tree.Rank(uint32_t(leaf.m_Node));
        int32_t entry = locator.GridEntry(ordinal);
        // A grid entry of 0 or more is the cell itself, -1 is none, and other negatives name a
        // subtree in their low 31 bits: 0x80000005 is subtree 5. The -1 test has to come before
        // the masking, which would turn it into subtree 0x7FFFFFFF.
        bool holds = entry >= 0 ? uint32_t(entry) == cell
                                : (entry != -1 && locator.SubtreeHasCell(uint32_t(entry) & 0x7FFFFFFF, cell));
        if (holds)
            sink->DrawBox(leaf.m_Min, leaf.m_Max, kColour);
    }
    context.m_Arena.Release(cursor);
}
