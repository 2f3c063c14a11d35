/*
 * Runs a portal query by walking the tile tree with a stack, descending only into nodes marked
 * pending and draining one tile at a time. In a tile, each cell taken up is first swapped for a
 * queued neighbour in front of it, if there is one. Its portals then add screen coverage to cells
 * of the same tile, to entries waiting on other tiles' leaves, or to the outside region. Cell
 * entries come from one shared array linked by 16-bit indices, where 0 ends a list.
 * MakeTileCurrent has to succeed before any cell of a tile is touched. A nonzero m_Fault ends the
 * loops, and the closing depth output is then skipped.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/KdCursor.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/ScreenProjection.h"
#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"

// The main loop of a portal query. Tiles are visited front to back through
// the tile tree: for a straight ray from the camera the KD tree's front-to-
// back order is the order in which the ray passes its boxes, so a tile's
// subtree that has no waiting cell when the walk leaves it can never be
// reached by a ray again, and is cut off.
//
// Inside a tile, cells wait in a heap keyed by their distance from the
// tile's corner nearest the viewer; a cell with a queued neighbour in front
// of it (through a portal facing away from the camera) waits until that
// neighbour is done. A cell's coverage only grows while it holds an entry,
// and a finished cell that gains pixels is processed again, so the loop
// ends when no portal adds a pixel; eviction of finished cells can undo
// that bound, hence the visit cap (kPortalVisitLimit).
//
// Positions on a portal's axis are compared in tile units (16-bit fractions
// of the tile's box) as 64-bit integers: the camera may lie far outside the
// tile, and its position there is clamped before it becomes an integer.

namespace
{
const float kSameTilePortalColour[4] = {0.6f, 0.6f, 0.8f, 0.5f};
const float kOtherTilePortalColour[4] = {0.6f, 0.8f, 0.6f, 0.5f};
// Beyond every u16 position and margin: comparisons keep their answers.
const double kTileUnitLimit = 1e12;

// Both tests are negated so that a NaN also takes the first return. Converting a NaN or an
// out-of-range double to int64_t is undefined, so the limits must be applied first. Truncation
// turns 2.9 into 2 and -2.9 into -2.
int64_t ToTileUnits(double v)
{
    if (!(v > -kTileUnitLimit))
        return int64_t(-kTileUnitLimit);
    if (!(v < kTileUnitLimit))
        return int64_t(kTileUnitLimit);
    return int64_t(v); // toward zero
}

// A cell's state word holds its state in the high bits and the index of its entry in m_Entries in
// the low bits. Both halves have to be written together through MakeCellState.
uint16_t State(uint16_t value) { return uint16_t(value >> kCellStateShift); }
uint16_t StateEntry(uint16_t value) { return uint16_t(value & kCellEntryMask); }
} // namespace

// Loads everything the cell methods read about a tile. On false only the index and the data
// pointers have changed; bounds, scales and cell count still belong to the previous tile, so the
// caller must not process cells.
bool PortalTraversal::MakeTileCurrent(uint32_t tile)
{
    m_Context->Count(kStatTilesVisited);
    TileRef ref = TileData(*m_Context, tile);
    m_TileIndex = int32_t(tile);
    m_TileData = ref.m_Data;
    m_TileCells = ref.m_Data != nullptr ? TileCells(ref.m_Data) : nullptr;
    m_TileExtras = ref.m_Data != nullptr ? TileCellExtras(ref.m_Data) : nullptr;
    if (m_TileCells == nullptr)
        return false;
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(m_TileData);
    const float* margin = m_Frustum->m_Margin;
    for (int a = 0; a < 3; ++a)
    {
        m_TileMin[a] = header->m_BoundsMin[a];
        m_TileMax[a] = header->m_BoundsMax[a];
        float extent = header->m_BoundsMax[a] - header->m_BoundsMin[a];
        // A tile that is flat on this axis would divide by zero below; an extent of 1 keeps both
        // scales finite.
        extent = extent != 0.0f ? extent : 1.0f;
        m_TileScale[a] = extent / 65535.0f;
        double scale = 65535.0 / double(extent);
        // For a box from 0 to 10 the scale is 6553.5, so a camera at 5 lands on 32767 and one at
        // -10 on -65535. Positions outside 0 to 65535 are kept, since the side tests need to know
        // how far out the camera is.
        m_CameraTile[a] = ToTileUnits((double(m_CameraPosition[a]) - double(header->m_BoundsMin[a])) * scale);
        // The added half makes the truncation in ToTileUnits round to nearest, while a zero margin
        // still gives 0.
        m_MarginTile[a] = ToTileUnits(double(margin[a]) * scale + 0.5);
    }
    // The vector loads below read four floats, so the fourth lane needs a defined value; its
    // growth is 0.
    m_TileMin[3] = m_TileMax[3] = 1.0f;
    m_TileOpenFaces = TileOpenFaces(m_TileData);
    m_TileCellCount = TileCellCount(m_TileData);
    float content = TileContentMargin(m_TileData);
    __m128 grow = _mm_setr_ps(content, content, content, 0.0f);
    PlanesCrossingBox(*m_Frustum, _mm_loadu_ps(m_TileMin), _mm_loadu_ps(m_TileMax), grow, m_TilePlanes);
    return true;
}

// InFrontCheck and ProcessPortals read the portal range from m_CurrentCell, not from the entry, so
// a switch to another entry must come with this call. The index is not checked here.
void PortalTraversal::LoadCurrentCell(uint16_t cell)
{
    m_CurrentCellIndex = cell;
    m_CurrentCell = m_TileCells[cell];
    m_CurrentExtra = m_TileExtras != nullptr ? m_TileExtras[cell] : CellExtra{};
}

// Builds a 16-bit sort key from the squared distance between the tile corner nearest the viewer
// and the cell's corner on that side. The upper half of a non-negative float keeps its order, so
// keys compare like distances, though close distances can tie. Example: with all view signs set
// and a low corner of (3, 4, 0), the sum is 25.0, its bits are 0x41C80000 and the key is 0x41C8.
uint16_t PortalTraversal::CellKey(uint16_t cell) const
{
    const uint32_t* box = m_TileCells[cell].m_Box;
    // The six 16-bit bounds are packed high half first: low x, low y, low z, then high x, high y,
    // high z.
    const uint32_t lo[3] = {box[0] >> 16, box[0] & 0xFFFF, box[1] >> 16};
    const uint32_t hi[3] = {box[1] & 0xFFFF, box[2] >> 16, box[2] & 0xFFFF};
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        // With a nonzero view sign the near side is the low one, measured from 0; otherwise it is
        // the high one, measured back from 65535.
        float k = float(m_ViewSigns[a] != 0 ? lo[a] : 65535u - hi[a]);
        sum += k * k;
    }
    uint32_t bits;
    memcpy(&bits, &sum, 4);
    return uint16_t(bits >> 16);
}

// Pops the free list and falls back to eviction when it is empty. The result is null if no
// finished cell can be evicted either, and ProcessPortals then skips the portal.
CellEntry* PortalTraversal::TakeEntry()
{
    if (m_FreeEntry == 0)
        return EvictEntry();
    CellEntry* entry = &m_Entries[m_FreeEntry];
    m_FreeEntry = entry->m_Next;
    entry->m_Next = 0;
    entry->m_Region.Clear();
    return entry;
}

// The caller must have flushed or released the region first, because TakeEntry only clears it on
// reuse. m_Next is overwritten here, so a list walk has to read it beforehand.
void PortalTraversal::FreeEntry(CellEntry* entry)
{
    entry->m_Next = m_FreeEntry;
    m_FreeEntry = EntryIndex(entry);
}

// Cells are pushed at the head of m_Finished, so the tail finished longest ago: after A, B, C the
// list reads C, B, A and A is taken. The cell being processed cannot be picked, since RunTile
// links it only after its portals are done.
CellEntry* PortalTraversal::EvictEntry()
{
    if (m_Finished == 0)
        return nullptr;
    uint16_t oldest = m_Finished;
    while (m_Entries[oldest].m_Next != 0)
        oldest = m_Entries[oldest].m_Next;
    UnlinkCellEntry(m_Finished, oldest);
    CellEntry* entry = &m_Entries[oldest];
    FlushCell(entry, true);
    // With the state cleared, a portal that reaches this cell again starts a new entry instead of
    // using the index now handed to another cell.
    m_CellStates[entry->m_Cell] = 0;
    entry->m_Next = 0;
    return entry;
}

// Follows the tile's path from the root, lowest bit first, with 1 for left and 0 for right: path
// 0b01 of length 2 goes left, then right. Null means the leaf cannot be reached or no entry was
// free. A new entry is returned unlinked; the caller links it once it has gained coverage.
CellEntry* PortalTraversal::FindRemoteEntry(uint32_t tile, uint32_t cell, bool& existing, uint16_t& node)
{
    existing = false;
    uint64_t path;
    int32_t length = TilePath(*m_Context->m_Query, tile, path);
    uint16_t n = m_Owner.m_Root;
    if (length < 0 || n == 0)
        return nullptr;
    for (int32_t step = 0; step < length; ++step)
    {
        const TileNode& current = m_Owner.m_Nodes[n];
        if (current.IsLeaf())
            return nullptr;
        n = ((path >> step) & 1) != 0 ? current.Left() : current.Right();
        // Index 0 means no child, which is also how Traverse marks a subtree it has cut off, so
        // late portals into it end here.
        if (n == 0)
            return nullptr;
    }
    if (!m_Owner.m_Nodes[n].IsLeaf())
        return nullptr;
    node = n;
    // On a leaf m_B is the head of the list of waiting entries; on an inner node it is the right
    // child.
    if (CellEntry* found = FindCellEntry(m_Owner.m_Nodes[n].m_B, uint16_t(cell)))
    {
        existing = true;
        return found;
    }
    CellEntry* entry = TakeEntry();
    if (entry != nullptr)
        entry->m_Cell = uint16_t(cell);
    return entry;
}

// Marks each node from the root down to the tile's leaf, because Traverse enters a child only if
// that child is pending; one unmarked node would hide the tile.
void PortalTraversal::MarkPendingPath(uint32_t tile)
{
    uint64_t path;
    int32_t length = TilePath(*m_Context->m_Query, tile, path);
    uint16_t n = m_Owner.m_Root;
    // The bound includes length because a path of 2 steps passes 3 nodes. A negative length marks
    // nothing.
    for (int32_t step = 0; n != 0 && step <= length; ++step)
    {
        TileNode& current = m_Owner.m_Nodes[n];
        current.m_A = uint16_t(current.m_A | kTileNodePending);
        if (step == length || current.IsLeaf())
            break;
        n = ((path >> step) & 1) != 0 ? current.Left() : current.Right();
    }
}

// Expects the starting entry to be on the stack already. A node stays there while it has a pending
// child, so it is examined again after each child returns, and a sibling that became pending in
// the meantime is still entered.
void PortalTraversal::Traverse()
{
    TileTreeOwner& owner = m_Owner;
    TreeDescription tree = TreeDescription::FromTopLevel(m_Context->m_Query->m_Data);
    bool first = true;
    while (m_Fault == 0)
    {
        if (!first)
        {
            // Done with the top entry: cut it off from its parent.
            TraversalEntry done = owner.m_Stack[--owner.m_StackCount];
            if (owner.m_StackCount > 0)
            {
                TileNode& parent = owner.m_Nodes[owner.m_Stack[owner.m_StackCount - 1].m_Node];
                if (!parent.IsLeaf())
                {
                    // m_A shares its word with the leaf and pending flags, so the mask drops only
                    // the child index; m_B of an inner node has no flags and can be zeroed.
                    if (parent.Left() == done.m_Node)
                        parent.m_A = uint16_t(parent.m_A & (kTileNodeLeaf | kTileNodePending));
                    else if (parent.Right() == done.m_Node)
                        parent.m_B = 0;
                }
            }
        }
        first = false;
        if (owner.m_StackCount == 0)
            break;
        for (;;)
        {
            const TraversalEntry& top = owner.m_Stack[owner.m_StackCount - 1];
            const TileNode& node = owner.m_Nodes[top.m_Node];
            if (node.IsLeaf())
            {
                if (node.IsPending())
                {
                    RunTile(top);
                    // From here on ProcessPortals rejects portals that lead back into this tile.
                    ClearBit(m_TileBits, uint32_t(top.m_CodeIndex));
                }
                break;
            }
            uint16_t left = node.Left(), right = node.Right();
            bool leftPending = left != 0 && owner.m_Nodes[left].IsPending();
            bool rightPending = right != 0 && owner.m_Nodes[right].IsPending();
            if (!leftPending && !rightPending)
                break;
            TreeEntry parent{};
            memcpy(parent.m_Min, top.m_Min, sizeof(parent.m_Min));
            memcpy(parent.m_Max, top.m_Max, sizeof(parent.m_Max));
            parent.m_Node = top.m_CodeIndex;
            parent.m_Code = uint8_t(tree.Code(uint32_t(top.m_CodeIndex)));
            TreeEntry children[2];
            // The query's own node has children, so the block's tree must have a split at the same
            // place; if not, the two trees disagree and the walk cannot go on.
            if (parent.m_Code == kTreeLeaf || !SplitTreeEntry(tree, parent, children[0], children[1]))
            {
                m_Fault = 1;
                return;
            }
            bool goLeft = leftPending;
            if (leftPending && rightPending)
            {
                uint32_t axis = parent.m_Code;
                float split = tree.Split(uint32_t(top.m_CodeIndex), top.m_Min, top.m_Max);
                // With both children pending, the one nearer the viewer goes first. In
                // perspective, a split at 4 sends a camera at 3 left and a camera at 4 right;
                // without perspective the view direction's sign on the axis decides.
                goLeft = owner.m_Perspective != 0 ? owner.m_CameraPosition[axis] < split : owner.m_ViewSigns[axis] != 0;
            }
            if (owner.m_StackCount >= kCursorStackEntries)
            {
                m_Fault = 1;
                return;
            }
            const TreeEntry& child = children[goLeft ? 0 : 1];
            TraversalEntry& pushed = owner.m_Stack[owner.m_StackCount++];
            memset(&pushed, 0, sizeof(pushed));
            memcpy(pushed.m_Min, child.m_Min, sizeof(pushed.m_Min));
            memcpy(pushed.m_Max, child.m_Max, sizeof(pushed.m_Max));
            // The two indices belong to different trees: m_CodeIndex to the block's tile tree,
            // m_Node to the query's own nodes. They have to move down together.
            pushed.m_CodeIndex = child.m_Node;
            pushed.m_Node = goLeft ? left : right;
        }
    }
    if (m_Fault == 0)
        Finish();
}

// Moves the entries waiting on the leaf into the heap, processes cells until none is left, then
// flushes the finished ones. Those are held to the end because any of them may still gain pixels
// from a later cell of the tile.
void PortalTraversal::RunTile(const TraversalEntry& top)
{
    uint16_t nodeIndex = top.m_Node;
    // This is a reference to the leaf's own list head. Once the arrivals are in the heap, the same
    // list holds the deferred cells.
    uint16_t& waiting = m_Owner.m_Nodes[nodeIndex].m_B;
    m_TileNodeIndex = nodeIndex;
    if (!MakeTileCurrent(uint32_t(top.m_CodeIndex)))
    {
        // Cells were sent into a tile without cell data.
        m_Context->Fail(kQueryTileDataMissing);
        // The entries and their regions are given back, so that later tiles can use them.
        while (waiting != 0)
        {
            CellEntry* entry = &m_Entries[waiting];
            waiting = entry->m_Next;
            entry->m_Region.Release(*m_Pool);
            FreeEntry(entry);
        }
        return;
    }
    // The states are indexed by cell within one tile, so those of the previous tile mean nothing
    // here.
    memset(m_CellStates, 0, sizeof(m_CellStates));
    for (uint16_t e = waiting; e != 0;)
    {
        CellEntry& entry = m_Entries[e];
        uint16_t next = entry.m_Next;
        // The sending tile could compare the cell only with kMaxTileCells; this tile's real count
        // is known only now.
        if (entry.m_Cell >= m_TileCellCount || entry.m_Cell >= kMaxTileCells)
        {
            m_Fault = 1;
            return;
        }
        entry.m_Next = 0;
        m_CellStates[entry.m_Cell] = MakeCellState(kCellStateQueued, e);
        PushQueuedCell(CellKey(entry.m_Cell), entry.m_Cell);
        e = next;
    }
    waiting = 0;

    while (m_Fault == 0)
    {
        CellEntry* entry = NextCellEntry(waiting);
        if (entry == nullptr)
            break;
        // m_Visits is not reset per tile, so the limit applies across the tiles of the walk.
        if (++m_Visits > m_VisitLimit)
        {
            m_Fault = 1;
            return;
        }
        // The entry returned may be a different cell from the one passed in, with m_CurrentCell
        // switched to match.
        entry = InFrontCheck(entry, waiting);
        ProcessPortals(entry, waiting);
        if (m_Fault != 0)
            return;
        uint16_t index = EntryIndex(entry);
        entry->m_Next = m_Finished;
        m_Finished = index;
        m_CellStates[entry->m_Cell] = MakeCellState(kCellStateFinished, index);
        m_Context->Count(kStatCellsProcessed);
    }
    if (m_Fault != 0)
        return;
    while (m_Finished != 0)
    {
        CellEntry* entry = &m_Entries[m_Finished];
        m_Finished = entry->m_Next;
        FlushCell(entry, true);
        m_CellStates[entry->m_Cell] = 0;
        FreeEntry(entry);
    }
}

// Returns the cell to process now. If A has B queued in front of it and B has C, then A and B are
// deferred, C is returned and the list reads B, A. Each restart turns a queued cell into the
// current one and defers another, so the loop ends.
CellEntry* PortalTraversal::InFrontCheck(CellEntry* entry, uint16_t& waiting)
{
    const bool perspective = m_Owner.m_Perspective != 0;
    const PortalRecord* portals = TilePortals(m_TileData);
    for (;;)
    {
        bool restart = false;
        uint32_t count = portals != nullptr ? m_CurrentCell.m_PortalCount : 0;
        for (uint32_t i = 0; i < count && !restart; ++i)
        {
            const PortalRecord& p = portals[m_CurrentCell.m_FirstPortal + i];
            if (p.IsBoundary() || p.Target() != uint32_t(m_TileIndex))
                continue;
            uint32_t axis = p.Axis();
            bool counts;
            if (p.IsDynamic() && (p.m_Words[3] & 0xFFF) != 0)
                counts = true;
            else if (perspective)
            {
                int64_t plane = int64_t(p.PlanePosition());
                // For portals that are not dynamic this is the exact opposite of the facing test
                // in ProcessPortals: a portal counts here when coverage cannot pass out through
                // it. With side 0, plane 1000 and margin 10, a camera at 900 counts (990 > 900)
                // and one at 995 does not.
                counts = p.Side() == 0 ? plane - m_MarginTile[axis] > m_CameraTile[axis]
                                       : plane + m_MarginTile[axis] < m_CameraTile[axis];
            }
            else
                counts = p.Side() != m_ViewSigns[axis];
            if (!counts)
                continue;
            uint32_t target = p.TargetCell();
            if (target >= m_TileCellCount || target >= kMaxTileCells)
            {
                m_Fault = 1;
                return entry;
            }
            uint16_t state = State(m_CellStates[target]);
            // A deferred neighbour may itself be waiting for this cell, so waiting for it in turn
            // could form a cycle. The current cell is processed instead.
            if (state == kCellStateDeferred)
                return entry;
            if (state != kCellStateQueued || target == entry->m_Cell)
                continue;
            // The neighbour in front goes first; this cell waits for it.
            uint16_t index = EntryIndex(entry);
            m_CellStates[entry->m_Cell] = MakeCellState(kCellStateDeferred, index);
            entry->m_Next = waiting;
            waiting = index;
            // The neighbour is taken up directly, so it must leave the heap or it would come out a
            // second time.
            RemoveQueuedCell(uint16_t(target));
            entry = &m_Entries[StateEntry(m_CellStates[target])];
            LoadCurrentCell(uint16_t(target));
            restart = true;
        }
        if (!restart)
            return entry;
    }
}

// Passes the coverage of one cell on through its portals. m_CurrentCell must describe the same
// cell as the entry. A portal that gets no target entry is skipped without a fault, while a cell
// index out of range sets m_Fault.
void PortalTraversal::ProcessPortals(CellEntry* entry, uint16_t& waiting)
{
    const PortalRecord* portals = TilePortals(m_TileData);
    if (portals == nullptr)
        return;
    const QueryFrustum& frustum = *m_Frustum;
    const OcclusionQuery& query = *m_Context->m_Query;
    const OcclusionData* block = query.m_Data;
    const bool perspective = m_Owner.m_Perspective != 0;
    const bool margin = frustum.m_HasMargin != 0;
    const uint32_t nodeCount = block->m_Tree.m_TreeBits >> 5;
    DebugSink* sink = (m_Context->m_Flags & 0x20) != 0 ? query.m_DebugSink : nullptr;
    const TileCellRecord cell = m_CurrentCell;
    for (uint32_t i = 0; i < cell.m_PortalCount && m_Fault == 0; ++i)
    {
        const PortalRecord& p = portals[cell.m_FirstPortal + i];
        uint32_t axis = p.Axis();
        // a. Facing.
        if (p.IsDynamic())
        {
            if (!IsPortalOpen(query, query.m_LastLink, p))
                continue;
        }
        else if (perspective)
        {
            int64_t plane = int64_t(p.PlanePosition());
            bool faces = p.Side() == 0 ? plane - m_MarginTile[axis] <= m_CameraTile[axis]
                                       : m_CameraTile[axis] <= plane + m_MarginTile[axis];
            if (!faces)
                continue;
        }
        else if (p.Side() != m_ViewSigns[axis])
            continue;
        bool boundary = p.IsBoundary();
        // Boundary portals feed only the depth output, and only through open faces: face 2 passes
        // when bit 2 of m_TileOpenFaces is set.
        if (boundary && (((m_TileOpenFaces >> p.Face()) & 1) == 0 || m_DepthOutput == nullptr))
            continue;
        // b. Target tile.
        uint32_t targetTile = p.Target();
        bool sameTile = !boundary && targetTile == uint32_t(m_TileIndex);
        // The count is compared first so that TestBit never reads beyond the tile bits.
        if (!boundary && !sameTile && (targetTile >= nodeCount || !TestBit(m_TileBits, targetTile)))
            continue;
        // c. Screen rectangle.
        PixelRect rect;
        bool useQuad = false;
        ClipQuad clip{};
        if (!p.IsDynamic() && !margin)
        {
            PortalQuad quad;
            DequantisePortal(m_TileMin, m_TileMax, 0.0f, p.m_Words, quad);
            // Corners in order around the rectangle, one lane each, through
            // the clip rows as ToClip takes them, term after term.
            const float(*c)[3] = quad.m_Corners;
            const __m128 px = _mm_setr_ps(c[0][0], c[3][0], c[1][0], c[2][0]);
            const __m128 py = _mm_setr_ps(c[0][1], c[3][1], c[1][1], c[2][1]);
            const __m128 pz = _mm_setr_ps(c[0][2], c[3][2], c[1][2], c[2][2]);
            __m128 v[4];
            for (int r = 0; r < 4; ++r)
            {
                const float* row = frustum.m_Rows[r];
                v[r] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[0]), px), _mm_mul_ps(_mm_set1_ps(row[1]), py)),
                                             _mm_mul_ps(_mm_set1_ps(row[2]), pz)),
                                  _mm_set1_ps(row[3]));
            }
            bool behindNear;
            rect = QuadPixelRect(frustum, v[0], v[1], v[2], v[3], behindNear);
            // A quad with a corner at or behind the camera has no projected
            // edges: its whole rectangle counts.
            useQuad = _mm_movemask_ps(_mm_cmpgt_ps(v[3], _mm_setzero_ps())) == 0xF;
            clip = ClipQuad{v[0], v[1], v[3]};
        }
        else
        {
            float lo[3], hi[3];
            if (p.IsDynamic())
                PortalExtent(block, p, frustum.m_Margin, lo, hi);
            else
            {
                PortalQuad quad;
                DequantisePortal(m_TileMin, m_TileMax, frustum.m_Margin[0], p.m_Words, quad);
                for (int a = 0; a < 3; ++a)
                {
                    lo[a] = hi[a] = quad.m_Corners[0][a];
                    for (int k = 1; k < 4; ++k)
                    {
                        lo[a] = quad.m_Corners[k][a] < lo[a] ? quad.m_Corners[k][a] : lo[a];
                        hi[a] = quad.m_Corners[k][a] > hi[a] ? quad.m_Corners[k][a] : hi[a];
                    }
                }
                // The portal is flat on its own axis, so the margin is added on both sides here to
                // give the box thickness.
                lo[axis] -= frustum.m_Margin[0];
                hi[axis] += frustum.m_Margin[0];
            }
            rect = BoxPixelRect(frustum, lo, hi, kObjectRectBias);
        }
        if (IsEmptyRect(rect))
            continue;
        // d. Target entry.
        CellEntry* target;
        uint16_t state = kCellStateDeferred;
        bool isNew = false, existing = false;
        uint16_t remoteNode = 0;
        uint32_t targetCell = p.TargetCell();
        if (boundary)
            target = &m_Outside;
        else if (sameTile)
        {
            if (targetCell >= m_TileCellCount || targetCell >= kMaxTileCells)
            {
                m_Fault = 1;
                return;
            }
            if (targetCell == entry->m_Cell)
                continue;
            state = State(m_CellStates[targetCell]);
            if (state == kCellStateNone)
            {
                target = TakeEntry();
                if (target == nullptr)
                    continue;
                target->m_Cell = uint16_t(targetCell);
                // The entry index is stored while the state still says none; the queueing step
                // below relies on that to recognise a cell that is not queued yet.
                m_CellStates[targetCell] = MakeCellState(kCellStateNone, EntryIndex(target));
                isNew = true;
            }
            else
                target = &m_Entries[StateEntry(m_CellStates[targetCell])];
        }
        else
        {
            if (targetCell >= kMaxTileCells)
            {
                m_Fault = 1;
                return;
            }
            target = FindRemoteEntry(targetTile, targetCell, existing, remoteNode);
            if (target == nullptr)
                continue;
            isNew = !existing;
        }
        // e., f. Coverage.
        bool fellBack = !target->m_Region.Grow(*m_Pool, rect);
        bool changed = false;
        if (!fellBack)
        {
            if (useQuad)
            {
                // Looking through the portal from its other side reverses the corner order, and so
                // does a mirrored view; with both, the reversals cancel out.
                bool winding = (frustum.m_Mirrored != 0) != (p.Side() != 0);
                changed = target->m_Region.RasteriseQuad(*m_Pool, rect, clip, winding, entry->m_Region);
            }
            else
                changed = target->m_Region.OrRect(*m_Pool, rect, entry->m_Region);
            m_Context->Count(kStatPortalsProcessed);
            if (!sameTile && !boundary)
                m_Context->Count(kStatExternalPortalsProcessed);
            if (sink != nullptr)
            {
                PortalQuad quad;
                DequantisePortal(m_TileMin, m_TileMax, 0.0f, p.m_Words, quad);
                sink->DrawQuad(quad.m_Corners[0], quad.m_Corners[3], quad.m_Corners[1], quad.m_Corners[2],
                               sameTile ? kSameTilePortalColour : kOtherTilePortalColour);
            }
        }
        // g., h. Queue the target, or give a new entry back.
        if (changed || fellBack)
        {
            // The outside region is not a cell and is never queued; it collects coverage until
            // Finish.
            if (boundary)
                continue;
            if (sameTile)
            {
                uint16_t index = EntryIndex(target);
                if (state == kCellStateFinished)
                {
                    m_Context->Count(kStatCellRevisits);
                    // A finished cell has to leave m_Finished before it is queued again, or
                    // eviction or the final flush could take an entry still in use. Queued and
                    // deferred targets need nothing, since their key depends on the cell's box and
                    // not on its coverage.
                    UnlinkCellEntry(m_Finished, index);
                }
                if (state == kCellStateFinished || state == kCellStateNone)
                {
                    m_CellStates[targetCell] = MakeCellState(kCellStateQueued, index);
                    PushQueuedCell(CellKey(uint16_t(targetCell)), uint16_t(targetCell));
                }
            }
            else if (!existing)
            {
                TileNode& node = m_Owner.m_Nodes[remoteNode];
                // Only a new entry is linked; an existing one is already on this leaf's list.
                target->m_Next = node.m_B;
                node.m_B = EntryIndex(target);
                MarkPendingPath(targetTile);
            }
        }
        else if (isNew)
        {
            // A new entry that gained no pixel goes back at once. Its state word is cleared as
            // well, or it would keep the index of a freed entry.
            FlushCell(target, false);
            if (sameTile)
                m_CellStates[targetCell] = 0;
            FreeEntry(target);
        }
    }
    (void)waiting;
}

// Runs once, after a walk without fault. Outside coverage is written at depth 1 first, and the
// merge with m_DepthReader follows so that it works on the final samples.
void PortalTraversal::Finish()
{
    if (m_DepthSamples != nullptr)
    {
        DepthWriter writer{m_DepthSamples, m_LargestDepth};
        m_Outside.m_Region.WriteDepth(*m_Pool, writer, 1.0f);
        m_LargestDepth = writer.m_Largest;
        if (m_DepthReader != nullptr)
        {
            const int32_t* r = m_Frustum->m_SplitRect;
            for (int32_t y = r[1]; y < r[3]; ++y)
                for (int32_t x = r[0]; x < r[2]; ++x)
                {
                    uint32_t i = DepthSampleIndex(uint32_t(x), uint32_t(y));
                    // Keeps the nearer of the two depths, so 0.4 and 0.7 give 0.4. Samples can
                    // only fall here, so m_LargestDepth remains an upper bound for them.
                    m_DepthSamples[i] = m_DepthReader[i] < m_DepthSamples[i] ? m_DepthReader[i] : m_DepthSamples[i];
                }
        }
    }
    // The overflow is reported only after the depth has been written, so the output exists even
    // when the query is marked as failed.
    if (m_Owner.m_Overflow != 0)
        m_Context->Fail(kQueryOutOfMemory);
}
