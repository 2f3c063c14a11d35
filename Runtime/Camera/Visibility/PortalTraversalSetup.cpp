/*
 * Carries a portal query from bound outputs to its result code. Run points the traversal at the
 * caller's lists, lets Prepare build the shared state, walks the cells with Traverse and gives the
 * coverage pool back. Prepare chains the cell entries into a free list and calls SelectStart,
 * where FindStartCells hangs start entries on tile nodes before BuildTileTree fills in the nodes
 * around them. Failures take two routes: Fail reports an error code, while m_Fault makes Run
 * replace the partial lists with complete ones.
 */
#include <cstring>

#include "Runtime/Camera/Visibility/KdCursor.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

// Before its main loop a portal query finds the cells the camera starts in
// (those whose leaves touch the near-plane rectangle, or the one holding the
// camera), gives each the whole split rectangle as its coverage, and builds
// the tile tree: the top-level tree cut down to the tiles the frustum may
// reach, with the start tiles' nodes already in it. The coverage pool is
// taken before the start cells, because their regions name the viewport mask
// by its offset from the pool.

namespace
{
// Whether the box reaches the inner side of the plane at its corner farthest
// along the plane's normal (the positive-corner rule); a NaN never rejects.
bool SetupBoxReachesPlane(const float plane[4], const float lo[3], const float hi[3])
{
    // With the plane (1, 0, 0, -5), a box from x = 2 to 4 gives d = -5 + 4 = -1 and is rejected;
    // one from 2 to 6 gives 1 and stays, as does a box just touching at 0.
    float d = plane[3];
    for (int i = 0; i < 3; ++i)
        d += plane[i] * (plane[i] > 0.0f ? hi[i] : lo[i]);
    return !(d < 0.0f);
}

// Adds the squared gap on each axis, 0 where the point lies between the faces. From the origin to
// a box starting at (3, 4, 0) that is 9 + 16 = 25.
float SetupBoxDistanceSq(const float p[3], const float lo[3], const float hi[3])
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = p[i] < lo[i] ? lo[i] - p[i] : (p[i] > hi[i] ? p[i] - hi[i] : 0.0f);
        sum += d * d;
    }
    return sum;
}

bool SetupPointInBounds(const float p[3], const float lo[3], const float hi[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= lo[i] && p[i] <= hi[i]))
            return false;
    return true;
}

const float kStartTileColour[4] = {0.8f, 0.2f, 0.8f, 0.7f};
} // namespace

int32_t PortalTraversal::Run(QueryOutputs& outputs, bool nearPlaneStart)
{
    m_Outputs = &outputs;
    m_Objects = outputs.m_Objects;
    m_ObjectBits = outputs.m_ObjectBits;
    m_Cells = outputs.m_Cells;
    m_CellBits = outputs.m_CellBits;
    m_DepthOutput = outputs.m_DepthOutput;
    m_DepthInput = outputs.m_DepthInput;
    m_DepthSamples = m_DepthOutput != nullptr ? m_DepthOutput->m_Samples : nullptr;
    if (m_DepthSamples != nullptr)
        memset(m_DepthSamples, 0, kDepthSamples * sizeof(float));
    m_LargestDepth = 0.0f;
    m_DepthReader = outputs.m_DepthInput;
    if (m_VisitLimit == 0)
        m_VisitLimit = kPortalVisitLimit;
    if (Prepare(nearPlaneStart) && m_Fault == 0)
        Traverse();
    // Prepare can also return false with m_Fault still 0, as when there is no start cell; then
    // nothing is listed and the result code alone tells of it.
    if (m_Fault != 0)
        outputs.ListEverything(*m_Frustum);
    if (m_Pool != nullptr)
        m_Context->m_Arena.Release(m_Pool);
    m_Pool = nullptr;
    return m_Context->m_Result;
}

bool PortalTraversal::Prepare(bool nearPlaneStart)
{
    m_Finished = 0;
    for (uint32_t e = 0; e < kCellEntryCount; ++e)
    {
        // The free list runs from the highest index down: four entries would chain 3, 2, 1 and
        // then 0. Index 0 ends a list, so entry 0 is not part of it.
        m_Entries[e].m_Next = uint16_t(e == 0 ? 0 : e - 1);
        m_Entries[e].m_Region.Clear();
    }
    m_FreeEntry = uint16_t(kCellEntryCount - 1);
    m_Outside.m_Next = 0;
    m_Outside.m_Region.Clear();
    const float* row3 = m_Frustum->m_ClipMatrix + 12;
    // With x, y and z of the last row all 0, w is the same for each point: a parallel projection,
    // which has no eye point to locate a cell with and so starts from the near rectangle.
    bool orthographic = row3[0] == 0.0f && row3[1] == 0.0f && row3[2] == 0.0f;
    m_Pool = static_cast<CoveragePool*>(m_Context->m_Arena.Allocate(kCoveragePoolBytes));
    if (m_Pool != nullptr)
        m_Pool->Init(m_ViewportMask);
    // A null pool does not stop the search, since AddStartCells then writes 0 as the mask offset.
    // The shortage is reported afterwards, so a camera without a start cell is reported as such
    // first.
    if (!SelectStart(nearPlaneStart || orthographic))
        return false;
    if (m_Pool == nullptr)
    {
        m_Context->Fail(kQueryOutOfMemory);
        return false;
    }
    // AddStartCells marks cells by their number within one tile. Left standing, the last start
    // tile's marks would be taken for cells of the next tile.
    memset(m_CellStates, 0, sizeof(m_CellStates));
    return true;
}

// The order is fixed: m_Perspective must be set before FindStartCells reads it, and the start
// nodes must exist before BuildTileTree, which keeps a node it finds without testing it against
// the frustum. On false, either Fail was called or m_Fault is set.
bool PortalTraversal::SelectStart(bool nearPlaneStart)
{
    TileTreeOwner& owner = m_Owner;
    owner.Reset();
    owner.m_StackCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        owner.m_CameraPosition[i] = m_CameraPosition[i];
        owner.m_ViewSigns[i] = m_ViewSigns[i];
    }
    const float* row3 = m_Frustum->m_ClipMatrix + 12;
    owner.m_Perspective = (row3[0] != 0.0f || row3[1] != 0.0f || row3[2] != 0.0f) ? 1 : 0;
    if (!FindStartCells(nearPlaneStart))
    {
        m_Context->Fail(kQueryNoStartCell);
        return false;
    }
    if (m_Fault != 0)
        return false;
    BuildTileTree();
    if (owner.m_Overflow != 0)
    {
        m_Context->Fail(kQueryOutOfMemory);
        return false;
    }
    if (m_Fault != 0)
        return false;
    TraversalEntry& root = owner.m_Stack[0];
    memset(&root, 0, sizeof(root));
    for (int i = 0; i < 3; ++i)
    {
        root.m_Min[i] = m_DataMin[i];
        root.m_Max[i] = m_DataMax[i];
    }
    root.m_CodeIndex = 0;
    root.m_Node = owner.m_Root;
    owner.m_StackCount = 1;
    return true;
}

bool PortalTraversal::FindStartCells(bool nearPlaneStart)
{
    const QueryFrustum& frustum = *m_Frustum;
    const OcclusionData* block = m_Context->m_Query->m_Data;
    // Per axis the face bits (minimum, maximum) of the data's box beyond
    // which the camera lies, or toward which an orthographic view looks from.
    const float* view = frustum.m_Planes[kQueryPlaneNear];
    const bool perspective = m_Owner.m_Perspective != 0;
    uint32_t outside = 0;
    for (uint32_t a = 0; a < 3; ++a)
    {
        // Axis a owns bits 2a and 2a + 1, so x has 1 and 2, y has 4 and 8, z has 16 and 32. A
        // camera below the data in y and above it in z gives 4 + 32 = 36.
        uint32_t below = 1u << (2 * a), above = 2u << (2 * a);
        if (perspective)
            outside |= (m_CameraPosition[a] < m_DataMin[a] ? below : 0u) | (m_CameraPosition[a] > m_DataMax[a] ? above : 0u);
        else
            outside |= view[a] >= 0.0f ? below : above;
    }
    float quad[4][3];
    if (nearPlaneStart)
    {
        FrustumNearQuad(frustum, quad);
        for (const float* corner : quad)
            if (!SetupPointInBounds(corner, m_DataMin, m_DataMax))
                return false;
    }
    else if (!SetupPointInBounds(m_CameraPosition, m_DataMin, m_DataMax))
        return false;

    ExtendedCursor* cursor = static_cast<ExtendedCursor*>(m_Context->m_Arena.Allocate(sizeof(ExtendedCursor)));
    if (cursor == nullptr)
    {
        m_Context->Fail(kQueryOutOfMemory);
        return false;
    }
    FilteredWalk walk{nearPlaneStart ? quad : nullptr, m_CameraPosition, 0, &m_Owner};
    KdCursor::InitFiltered(*cursor, TreeDescription::FromTopLevel(block), m_DataMin, m_DataMax, walk);
    bool any = false;
    ExtendedTreeEntry leaf;
    while (m_Fault == 0 && KdCursor::NextFiltered(*cursor, leaf))
    {
        if (m_Owner.m_Overflow != 0)
            break;
        // The call stands left of || so that it runs for each leaf; the other way round, the first
        // tile with a start cell would keep later tiles from getting theirs.
        any = AddStartCells(uint16_t(leaf.m_Value), leaf.m_Entry, walk.m_Quad, leaf.m_Entry.m_FaceMask & outside) || any;
    }
    if (cursor->m_Stack.m_Overflowed != 0)
        m_Fault = 1;
    m_Context->m_Arena.Release(cursor);
    if (m_Owner.m_Overflow != 0)
    {
        m_Context->Fail(kQueryOutOfMemory);
        return false;
    }
    return any;
}

bool PortalTraversal::AddStartCells(uint16_t node, const TreeEntry& tileEntry, const float (*quad)[3],
                                    uint32_t faceFlags)
{
    if (node == 0)
        return false;
    TileRef ref = TileData(*m_Context, uint32_t(tileEntry.m_Node));
    if (ref.m_Data == nullptr || TileCells(ref.m_Data) == nullptr)
    {
        m_Context->Fail(kQueryTileDataMissing);
        return false;
    }
    const uint8_t* tile = ref.m_Data;
    TreeDescription tree = TreeDescription::FromTile(tile);
    if (tree.m_NodeCount == 0 || tree.m_Codes == nullptr)
        return false;
    memset(m_CellStates, 0, sizeof(m_CellStates));
    ExtendedCursor* cursor = static_cast<ExtendedCursor*>(m_Context->m_Arena.Allocate(sizeof(ExtendedCursor)));
    if (cursor == nullptr)
    {
        m_Context->Fail(kQueryOutOfMemory);
        return false;
    }
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    FilteredWalk walk{quad, m_CameraPosition, faceFlags, nullptr};
    KdCursor::InitFiltered(*cursor, tree, header->m_BoundsMin, header->m_BoundsMax, walk);
    CellLocator locator = CellLocator::FromTile(tile);
    uint32_t cellCount = TileCellCount(tile);
    TileNode& tileNode = m_Owner.m_Nodes[node];
    DebugSink* sink = (m_Context->m_Flags & 0x10) != 0 ? m_Context->m_Query->m_DebugSink : nullptr;
    if (sink != nullptr)
        sink->DrawBox(header->m_BoundsMin, header->m_BoundsMax, kStartTileColour);
    bool added = false;
    ExtendedTreeEntry leaf;
    while (KdCursor::NextFiltered(*cursor, leaf))
    {
        uint32_t code = uint32_t(leaf.m_Entry.m_Node);
        int32_t cell = locator.FindCell(code - tree.Rank(code), m_CameraPosition);
        if (cell < 0)
            continue;
        // The number indexes m_CellStates next, so it is checked against the tile's count and the
        // limit per tile. The loop is left with break, not return, so that the cursor still goes
        // back to the arena.
        if (uint32_t(cell) >= cellCount || uint32_t(cell) >= kMaxTileCells)
        {
            m_Fault = 1;
            break;
        }
        // Several leaves can lead to the same cell. Bits above kCellStateShift show that it
        // already has an entry, and a second one would put it in the list twice.
        if (m_CellStates[cell] >= (1u << kCellStateShift))
            continue;
        CellEntry* entry = TakeEntry();
        if (entry == nullptr)
            break;
        uint16_t index = EntryIndex(entry);
        entry->m_Cell = uint16_t(cell);
        entry->m_Region.x0 = m_Viewport[0];
        entry->m_Region.y0 = m_Viewport[1];
        entry->m_Region.x1 = m_Viewport[2];
        entry->m_Region.y1 = m_Viewport[3];
        entry->m_Region.m_MaskOffset = m_Pool != nullptr ? m_Pool->OffsetOf(m_ViewportMask) : 0;
        // The entry goes to the head of the node's list, so the cell found last comes first. Its
        // index is also kept in the low bits of the cell state.
        entry->m_Next = tileNode.m_B;
        tileNode.m_B = index;
        m_CellStates[cell] = MakeCellState(kCellStateDeferred, index);
        added = true;
        if (sink != nullptr)
            DrawCellLeaves(*m_Context, tile, uint32_t(cell));
    }
    if (cursor->m_Stack.m_Overflowed != 0)
        m_Fault = 1;
    m_Context->m_Arena.Release(cursor);
    if (added)
        tileNode.m_A = uint16_t(tileNode.m_A | kTileNodePending);
    return added;
}

void PortalTraversal::BuildTileTree()
{
    const OcclusionData* block = m_Context->m_Query->m_Data;
    TreeDescription tree = TreeDescription::FromTopLevel(block);
    TileTreeCursor& cursor = *m_TileTreeCursor;
    InitExtendedCursor(cursor, tree, m_DataMin, m_DataMax, this, nullptr, m_Owner.m_Root);
    if (tree.m_NodeCount == 0 || tree.m_Codes == nullptr)
        return;
    if (tree.Code(0) == kTreeLeaf)
    {
        // The whole data is one tile, already the tile tree's root.
        SetBit(m_TileBits, 0);
        return;
    }
    ExtendedTreeEntry entry;
    while (cursor.m_Stack.Pop(entry))
    {
        if (entry.m_Entry.m_Code == kTreeLeaf)
            continue;
        TreeEntry children[2];
        if (!SplitTreeEntry(tree, entry.m_Entry, children[0], children[1]))
        {
            m_Fault = 1;
            return;
        }
        // The second child is pushed first, so the first is popped and split first. Child 0 goes
        // by side 1 and child 1 by side 2.
        for (int side = 1; side >= 0; --side)
        {
            ExtendedTreeEntry pushed;
            if (AcceptTileNode(entry, children[side], side == 1 ? 2 : 1, pushed))
                cursor.m_Stack.Push(pushed);
        }
        if (cursor.m_Stack.m_Overflowed != 0)
        {
            m_Fault = 1;
            return;
        }
    }
}

// Decides on one child of a split node. True asks the caller to push it for a further split. False
// is not always a rejection: a leaf, or a tile coarse enough for its distance, has its tile bit
// set and ends the descent here.
bool PortalTraversal::AcceptTileNode(const ExtendedTreeEntry& parent, const TreeEntry& child, int side,
                                     ExtendedTreeEntry& pushed)
{
    TileTreeOwner& owner = m_Owner;
    TileNode& parentNode = owner.m_Nodes[uint16_t(parent.m_Value)];
    uint16_t node = 0;
    if (!parentNode.IsLeaf())
        node = side == 1 ? parentNode.Left() : parentNode.Right();
    const uint8_t* data = TileData(*m_Context, uint32_t(child.m_Node)).m_Data;
    // A node that already exists was made for a start tile, so it skips the plane tests. A child
    // without tile data has no content margin to grow its box by and goes straight to NewNode.
    if (node == 0)
    {
        if (data != nullptr)
        {
            float grow = TileContentMargin(data) + m_Frustum->m_Margin[0];
            float lo[3], hi[3];
            for (int i = 0; i < 3; ++i)
            {
                lo[i] = child.m_Min[i] - grow;
                hi[i] = child.m_Max[i] + grow;
            }
            const QueryFrustum& f = *m_Frustum;
            // The parallel plane through the camera replaces the near plane here, and the loop
            // below starts at the far plane, so a tile between the camera and the near plane is
            // kept.
            if (!SetupBoxReachesPlane(f.m_CameraPlane, lo, hi))
                return false;
            for (int p = kQueryPlaneFar; p <= kQueryPlaneBottom; ++p)
                if (!SetupBoxReachesPlane(f.m_Planes[p], lo, hi))
                    return false;
        }
        node = owner.NewNode();
        if (node == 0)
            return false;
        parentNode.SetChild(node, side);
    }
    if (child.m_Code == kTreeLeaf)
    {
        SetBit(m_TileBits, uint32_t(child.m_Node));
        return false;
    }
    const OcclusionData* block = m_Context->m_Query->m_Data;
    const float* refine = OcclusionTable<float>(block, block->m_NodeRefineOffset);
    // A tile stands for its whole subtree once it is far enough away. A refine value of 10 and a
    // factor of 2 give size 20: a box 25 away stops here (400 < 625), one 15 away is split on (400
    // > 225). A negative size stops at any distance. The factor of -1 that Construct may set turns
    // the test off.
    if (data != nullptr && m_DistanceFactor > 0.0f && refine != nullptr)
    {
        float d2 = SetupBoxDistanceSq(m_CameraPosition, child.m_Min, child.m_Max);
        float size = refine[child.m_Node] * m_DistanceFactor;
        if (size < 0.0f || size * size < d2)
        {
            SetBit(m_TileBits, uint32_t(child.m_Node));
            return false;
        }
    }
    pushed.m_Entry = child;
    pushed.m_Value = node;
    return true;
}
