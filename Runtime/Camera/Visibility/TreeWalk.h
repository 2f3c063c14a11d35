#pragma once

// The records the visibility runtime's KD-tree walks start from: tree
// entries, the cursor records with their 40-entry stacks, the sparse tile
// tree that a portal query builds over the top-level tree, the two child
// filters (start cells, sphere batches), and the sphere-to-portal test of the
// sphere query. The validator keeps every tree of a block shallow enough for
// the 40-entry stacks. Single-threaded: the records live in a query's arena.

#include <cstdint>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/TileBlock.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

enum : uint32_t
{
    kCursorStackEntries = 40,
    kTileNodeCount = 2048,
    kTileNodeLeaf = 0x8000,
    kTileNodePending = 0x4000,
    kTileNodeChildMask = 0x3FFF,
    kRootFaceMask = 63,
    kSphereBatchSize = 32,
};

struct TreeEntry
{
    float m_Min[3];
    int32_t m_Node; // node code index
    float m_Max[3];
    uint8_t m_Depth;
    uint8_t m_Code;     // 0, 1, 2 split on x, y, z; 3 leaf
    uint8_t m_FaceMask; // bit 2a: the minimum face on axis a lies on the root box's boundary, 2a + 1 the maximum
    uint8_t m_Spare;
};
static_assert(sizeof(TreeEntry) == 32, "a tree entry is 32 bytes");

// A tree entry and a 32-bit value: a sphere subset, or a tile-tree node index in its low half.
struct ExtendedTreeEntry
{
    TreeEntry m_Entry;
    uint32_t m_Value;
};
static_assert(sizeof(ExtendedTreeEntry) == 36, "an extended tree entry is 36 bytes");

TreeEntry MakeRootEntry(const TreeDescription& tree, const float rootMin[3], const float rootMax[3]);

// A walk's stack. The validator keeps trees within 40 entries; a push past
// them (data that bypassed it) is dropped and raises m_Overflowed, which the
// walk's owner turns into the query's conservative answer.
template <typename Entry>
struct CursorStack
{
    uint32_t m_Count;
    Entry m_Entries[kCursorStackEntries];
    uint32_t m_Overflowed;

    // Every entry min (0, 0, 0), node -1, max (0, 0, 0).
    void Clear();
    void Push(const Entry& entry)
    {
        if (m_Count >= kCursorStackEntries)
        {
            m_Overflowed = 1;
            return;
        }
        m_Entries[m_Count++] = entry;
    }
    bool Pop(Entry& entry)
    {
        if (m_Count == 0)
            return false;
        entry = m_Entries[--m_Count];
        return true;
    }
};

// A point to walk toward; with the flag set the walk starts only when the
// point lies in the root box.
struct PointRecord
{
    float m_Point[3];
    int32_t m_Flag;
};

struct PointCursor
{
    TreeDescription m_Tree;
    PointRecord m_Point;
    CursorStack<TreeEntry> m_Stack;
};

struct TileCursor
{
    TreeDescription m_Tree;
    int32_t m_Tag;
    CursorStack<TreeEntry> m_Stack;
};

// The cursors whose entries carry a value (start cells, the tile tree, sphere batches).
struct ExtendedCursor
{
    TreeDescription m_Tree;
    const void* m_Filter;
    CursorStack<ExtendedTreeEntry> m_Stack;
};
using StartCellCursor = ExtendedCursor;
using TileTreeCursor = ExtendedCursor;
using SphereBatchCursor = ExtendedCursor;

void InitPointCursor(PointCursor& cursor, const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
                     const PointRecord& point, const TreeEntry* first);
void InitTileCursor(TileCursor& cursor, const uint8_t* tile, int32_t tag);
// The root entry carries rootValue (the tile tree's root node index).
void InitExtendedCursor(ExtendedCursor& cursor, const TreeDescription& tree, const float rootMin[3],
                        const float rootMax[3], const void* filter, const ExtendedTreeEntry* first, uint32_t rootValue);

// A node of the sparse tile tree. Word a: bit 15 leaf (no child linked yet),
// bit 14 pending (some tile below has waiting cells), bits 13-0 the left
// child; word b: the right child, or in a leaf the head of the tile's
// waiting CellEntry list. Node 0 means none.
struct TileNode
{
    uint16_t m_A;
    uint16_t m_B;

    bool IsLeaf() const { return (m_A & kTileNodeLeaf) != 0; }
    bool IsPending() const { return (m_A & kTileNodePending) != 0; }
    uint16_t Left() const { return uint16_t(m_A & kTileNodeChildMask); }
    uint16_t Right() const { return m_B; }
    // A leaf first keeps only its pending bit and loses its waiting list;
    // side 1 links the left child, any other side the right one.
    void SetChild(uint16_t child, int side);
};
static_assert(sizeof(TileNode) == 4, "a tile node is 4 bytes");

// A traversal stack record: box, node code index, box, the entry's TileNode.
struct TraversalEntry
{
    float m_Min[3];
    int32_t m_CodeIndex;
    float m_Max[3];
    uint16_t m_Node;
    uint8_t m_Spare[2];
};
static_assert(sizeof(TraversalEntry) == 32, "a traversal stack record is 32 bytes");

// The tile tree of a portal query and the stack that walks it.
struct TileTreeOwner
{
    uint32_t m_StackCount;
    TraversalEntry m_Stack[kCursorStackEntries];
    uint16_t m_Root;
    uint16_t m_FreeNode;
    float m_CameraPosition[3];
    uint8_t m_ViewSigns[3];
    uint8_t m_Perspective;
    TileNode m_Nodes[kTileNodeCount];
    uint8_t m_Overflow;

    // Chains the free list 2047, 2046, ..., 1 and clears the overflow flag.
    void Reset();
    // A new leaf without children; node 0 and the overflow flag when none is free.
    uint16_t NewNode();
};

// The start-cell filter: with a quad the child's box must overlap it;
// without one a set reject flag refuses every child.
struct StartNodeFilter
{
    const float (*m_Quad)[3];
    int32_t m_Reject;
    TileTreeOwner* m_Owner;
};
bool AcceptStartNode(const StartNodeFilter& filter, const TreeEntry& child, ExtendedTreeEntry& pushed);

// Up to 31 spheres tested together against the top-level tree.
struct SphereBatch
{
    VisIndexList* m_Output;
    const uint32_t* m_Summary; // the tree summary of visible cells
    uint32_t m_Count;
    float m_Centres[kSphereBatchSize][3];
    int32_t m_Indices[kSphereBatchSize];
    float m_Boxes[kSphereBatchSize][6]; // empty at construction
    int32_t m_OutputBase;
    uint32_t m_Word;
    uint32_t m_Resolved;

    void Init(VisIndexList* output, const uint32_t* summary);
};
// Whether to push child with the subset of parentSubset whose spheres it may
// hold (in pushed.m_Value); spheres the child resolves are listed.
bool AcceptSphereNode(SphereBatch& batch, const TreeEntry& child, uint32_t parentSubset, ExtendedTreeEntry& pushed);

// Candidate objects: 0 .. count - 1 without an input list; the output's own
// array as is (count n); otherwise the first n input indices below count.
void BuildCandidateList(const VisIndexList* input, VisIndexList& output, int32_t objectCount, int32_t n);

struct CellExtraTable
{
    const uint8_t* m_Base;
    const CellExtra* m_Data;
    uint32_t m_ElementSize;
    uint32_t m_Count;
};
// The tile's cell extras, or all zero when it has none.
CellExtraTable CellExtraView(const uint8_t* tile);

// Whether a sphere reaches a global portal record; the margins, when given,
// shrink to the distance by which it reaches (inside) or misses (outside).
bool SphereReachesPortal(const float centre[3], float radius, const PortalRecord& portal, const TileLink& link,
                         float* insideMargin, float* outsideMargin);
