#pragma once

// Walks over the occlusion data's KD trees (the top-level tree of tiles, or
// one tile's tree of leaves) and point location built on them.
//
// A cursor pops one entry at a time from its 40-entry stack; an inner node's
// children (the right one pushed first, so that the left comes out first)
// are pushed as the walk's rule lets them through, and the next leaf is
// returned. Children come from the rank directory; a split value beyond the
// tree's explicit splits is the middle of the box.
//
// Safety: the trees are those the validator accepted. A child index past the
// tree's node count or a push past the stack (data that bypassed the
// validator) stops the walk and raises the stack's m_Overflowed; the locate
// operations then answer -1 and the queries end with their conservative
// answer (result 2, everything listed). Single-threaded: cursors live in a
// query's arena and are given back when their walk ends.

#include <cstdint>

#include "Runtime/Camera/Visibility/TreeWalk.h"

struct QueryContext;

// The two children of an inner entry: boxes split at the node's split value,
// face masks narrowed, depth + 1, codes read. False when a child index lies
// past the tree (the entry is then a dead end).
bool SplitTreeEntry(const TreeDescription& tree, const TreeEntry& parent, TreeEntry& left, TreeEntry& right);

// The rule of a filtered walk (start cells): with a quad both children pass
// when they overlap it; without one but with face flags both pass when they
// lie on a flagged face of the root box; otherwise only the child holding
// the point. With an owner every pushed child gets a TileNode linked into
// its parent's (the walk records the tile tree).
struct FilteredWalk
{
    const float (*m_Quad)[3];
    const float* m_Point;
    uint32_t m_FaceFlags;
    TileTreeOwner* m_Owner;
};

namespace KdCursor
{
// Pushes the root (or the given entry) when the tree has codes.
void InitPoint(PointCursor& cursor, const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
               const float point[3], bool requireInside);
// Pushes the root when the walk's rule accepts it; with an owner the root's
// node becomes the tile tree's root.
void InitFiltered(ExtendedCursor& cursor, const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
                  FilteredWalk& walk);
// The sphere batch rule: the root is pushed with every sphere of the batch
// that the batch filter keeps.
void InitOverlapping(ExtendedCursor& cursor, const TreeDescription& tree, const float rootMin[3],
                     const float rootMax[3], SphereBatch& batch, uint32_t subset);

// Both children.
bool NextLeaf(CursorStack<TreeEntry>& stack, const TreeDescription& tree, TreeEntry& leaf);
// Only the child holding the point: left when split > point on the axis, else right.
bool NextTowardPoint(PointCursor& cursor, TreeEntry& leaf);
// The FilteredWalk of cursor.m_Filter; the leaf carries its TileNode.
bool NextFiltered(ExtendedCursor& cursor, ExtendedTreeEntry& leaf);
// Children whose box the batch's spheres overlap (AcceptSphereNode); the
// leaf carries its sphere subset.
bool NextOverlapping(ExtendedCursor& cursor, ExtendedTreeEntry& leaf);
} // namespace KdCursor

// Point location through the query's tiles. Each takes its cursor from the
// context's sub-arena (none: -1).
struct CellLocation
{
    int32_t m_Tile; // top-level node index, -1 when none holds the point
    int32_t m_Cell; // cell within the tile, -1 when none holds the point
};
int32_t LocateTile(QueryContext& context, const float point[3]);
int32_t LocateLeafInTile(QueryContext& context, const uint8_t* tile, const float point[3]);
CellLocation LocateCell(QueryContext& context, const float point[3]);
int32_t LocateCellIndex(QueryContext& context, const float point[3]);
// Debug drawing of every leaf of the tile that can hold the cell.
void DrawCellLeaves(QueryContext& context, const uint8_t* tile, uint32_t cell);
