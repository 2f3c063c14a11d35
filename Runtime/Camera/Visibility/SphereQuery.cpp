/*
 * Decides which spheres can matter to a camera, given the cells it sees, and writes their indices
 * to the output list. QuerySphereVisibility opens the context and CullSpheres does the work: it
 * marks the visible cells as bits, lets ClassifySphereBatch thin out batches when a summary
 * exists, and floods what remains with SphereReachesVisibleCell. The scratch storage comes from
 * the context's arena, is shared by the spheres in turn, and is released in the reverse order of
 * its allocation.
 */
#include <cstring>

#include "Runtime/Camera/Visibility/KdCursor.h"
#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"

// A light matters to a camera when some cell the camera sees lies within its
// range along a path through open portals. Each sphere floods the global
// cell graph from its centre's cell through the portals it touches, and
// stops at the first visible cell. With many spheres, batches of 31 first
// walk the top-level tree against a summary of the tiles that hold visible
// cells: a sphere whose box meets none of them is hidden without a flood.
//
// Every failure errs on the visible side: a sphere the query cannot decide
// is listed.

namespace
{
const float kSphereColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};
// The spheres of a batch are bits of one 32-bit mask, so this may not go above 32.
const uint32_t kSpheresPerBatch = 31;
// Travels in the same return value as the kQuery codes, so it has to differ from those
// SphereReachesVisibleCell returns.
const int32_t kSphereHidden = 8;

// What the flood and the batch step share. m_Summary and m_Flood may be null: without a summary no
// batch is classified, and without flood storage a sphere that needs a flood is listed undecided.
struct SphereRun
{
    QueryContext& m_Context;
    const OcclusionData* m_Block;
    const uint32_t* m_Visible;
    const uint32_t* m_Summary;
    SphereFloodState* m_Flood;
};

bool SphereCentreInData(const OcclusionData* block, const float c[3])
{
    // The test is negated, so a NaN coordinate counts as outside. A centre exactly on the bounds
    // is inside.
    for (int a = 0; a < 3; ++a)
        if (!(c[a] >= block->m_Tree.m_BoundsMin[a] && c[a] <= block->m_Tree.m_BoundsMax[a]))
            return false;
    return true;
}

// 0 reaches a visible cell, 8 does not, 2 no flood storage or its stack is
// full, 5 the centre lies in no cell.
int32_t SphereReachesVisibleCell(SphereRun& run, const float centre[3], float radius)
{
    SphereFloodState* flood = run.m_Flood;
    if (flood == nullptr || flood->m_Stack == nullptr || flood->m_Visited == nullptr)
        return kQueryOutOfMemory;
    QueryContext& context = run.m_Context;
    const OcclusionData* block = run.m_Block;
    CellLocation at = LocateCell(context, centre);
    // The tile in at goes into the stack entry; c is the cell's index in the data-wide tables and
    // bit arrays.
    int32_t c = at.m_Cell >= 0 ? LocateCellIndex(context, centre) : -1;
    if (c < 0 || uint32_t(c) >= block->m_CellCount)
        return kQueryNoStartCell;
    if (TestBit(run.m_Visible, uint32_t(c)))
        return kQueryOk;
    // The visited bits are shared by successive spheres and must be cleared for each flood.
    memset(flood->m_Visited, 0, size_t(WordsForBits(block->m_CellCount)) * 4);
    SetBit(flood->m_Visited, uint32_t(c));
    flood->m_Stack[0] = FloodEntry{at.m_Tile, c};
    flood->m_StackCount = 1;
    const GlobalCellRecord* cells = OcclusionTable<GlobalCellRecord>(block, block->m_CellRecordOffset);
    const PortalRecord* portals = OcclusionTable<PortalRecord>(block, block->m_CellPortalOffset);
    const OcclusionQuery& query = *context.m_Query;
    while (flood->m_StackCount > 0)
    {
        FloodEntry entry = flood->m_Stack[--flood->m_StackCount];
        flood->m_CurrentTile = entry.m_Tile;
        const GlobalCellRecord& cell = cells[entry.m_Cell];
        const uint32_t first[2] = {cell.m_FirstPortal, cell.m_SecondFirstPortal};
        const uint32_t count[2] = {cell.m_PortalCount, cell.m_SecondPortalCount};
        for (int list = 0; list < 2; ++list)
            for (uint32_t k = 0; k < count[list]; ++k)
            {
                const PortalRecord& p = portals[first[list] + k];
                if (p.IsBoundary() || (p.IsDynamic() && !IsPortalOpen(query, query.m_LastLink, p)))
                    continue;
                uint32_t v = p.Target();
                if (v >= block->m_CellCount || TestBit(flood->m_Visited, v))
                    continue;
                // The portal is tested against the sphere itself, not against a distance
                // travelled, so the path through the portals may be longer than the radius. It
                // comes after the bit tests, which also stop cycles.
                if (!SphereReachesPortal(centre, radius, p, query.m_LastLink, nullptr, nullptr))
                    continue;
                if (TestBit(run.m_Visible, v))
                    return kQueryOk;
                // Marked when pushed rather than when popped, so a cell enters the stack at most
                // once per sphere. Visible cells return above and are never pushed.
                SetBit(flood->m_Visited, v);
                if (flood->m_StackCount >= flood->m_StackCapacity)
                    return kQueryOutOfMemory;
                // A portal in the first list stays in the current tile; one in the second names
                // its own tile.
                int32_t tile = list == 0 ? entry.m_Tile : int32_t(p.SecondListTile());
                flood->m_Stack[flood->m_StackCount++] = FloodEntry{tile, int32_t(v)};
            }
    }
    return kSphereHidden;
}

// Two bits per top-level node: whether its tiles hold some visible cell,
// and whether all their cells are visible. Null when it does not fit.
uint32_t* BuildVisibleCellSummary(QueryContext& context, const uint32_t* visible)
{
    const OcclusionData* block = context.m_Query->m_Data;
    TreeDescription tree = TreeDescription::FromTopLevel(block);
    uint32_t n = tree.m_NodeCount;
    if (n == 0 || tree.m_Codes == nullptr)
        return nullptr;
    // Sixteen nodes share a word: 17 nodes need (17 + 15) / 16 = 2 words, or 8 bytes.
    uint32_t* summary = static_cast<uint32_t*>(context.m_Arena.Allocate(size_t((n + 15) / 16) * 4));
    if (summary == nullptr)
        return nullptr;
    uint32_t(*ranges)[2] = static_cast<uint32_t(*)[2]>(context.m_Arena.Allocate(size_t(n) * 8));
    if (ranges == nullptr)
    {
        context.m_Arena.Release(summary);
        return nullptr;
    }
    memset(summary, 0, size_t((n + 15) / 16) * 4);
    uint32_t running = 0;
    // Global cell numbers run on from tile to tile in node order, so a running total gives the
    // half-open range of each node. Tiles with 3, 0 and 5 cells get [0, 3), [3, 3) and [3, 8).
    for (uint32_t node = 0; node < n; ++node)
    {
        const uint8_t* tile = TileData(context, node).m_Data;
        uint32_t cells = tile != nullptr && TileHasCells(tile) ? TileGlobalCellCount(tile) : 0;
        // Never past the cells the bits hold.
        uint32_t end = running + cells < block->m_CellCount ? running + cells : block->m_CellCount;
        ranges[node][0] = running;
        ranges[node][1] = end;
        running = end;
    }
    bool some, all;
    BuildTreeSummary(tree, 0, visible, ranges, summary, some, all);
    context.m_Arena.Release(ranges);
    return summary;
}

// Lists the batch's spheres outside the data; the rest that may reach a
// tile with visible cells come back in overlap (those the summary resolved
// are listed, and not among them).
void ClassifySphereBatch(SphereRun& run, SphereBatch& batch, VisIndexList* output, const VisibilitySphere* spheres,
                         const int32_t* indices, uint32_t count, uint32_t& overlap)
{
    const OcclusionData* block = run.m_Block;
    batch.Init(output, run.m_Summary);
    batch.m_Count = count;
    uint32_t outside = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const VisibilitySphere& s = spheres[indices[i]];
        batch.m_Indices[i] = indices[i];
        for (int a = 0; a < 3; ++a)
        {
            batch.m_Centres[i][a] = s.m_Centre[a];
            batch.m_Boxes[i][a] = s.m_Centre[a] - s.m_Radius;
            batch.m_Boxes[i][3 + a] = s.m_Centre[a] + s.m_Radius;
        }
        // A centre out here has no cell to start from, so the sphere is listed at once. Its bit in
        // outside keeps it from the flood, which would list it a second time.
        if (!SphereCentreInData(block, s.m_Centre))
        {
            outside |= 1u << i;
            output->Append(indices[i]);
        }
    }
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. A full batch of 31
    // gives 0x7FFFFFFF.
    uint32_t all = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    overlap = 0;
    ExtendedCursor* cursor = static_cast<ExtendedCursor*>(run.m_Context.m_Arena.Allocate(sizeof(ExtendedCursor)));
    if (cursor == nullptr)
    {
        overlap = all & ~outside;
        return;
    }
    KdCursor::InitOverlapping(*cursor, TreeDescription::FromTopLevel(block), block->m_Tree.m_BoundsMin,
                              block->m_Tree.m_BoundsMax, batch, all & ~outside);
    ExtendedTreeEntry leaf;
    // A leaf's value is a mask of the batch's spheres, so a sphere touching several leaves still
    // yields one bit.
    while (KdCursor::NextOverlapping(*cursor, leaf))
        overlap |= leaf.m_Value;
    if (cursor->m_Stack.m_Overflowed != 0)
        overlap = all & ~outside; // the walk could not finish: flood them all
    run.m_Context.m_Arena.Release(cursor);
    // Runs after the overflow fallback too, so a sphere resolved before the stack overflowed is
    // not listed twice.
    overlap &= ~batch.m_Resolved & ~outside;
}

int32_t CullSpheres(QueryContext& context, VisIndexList* output, int32_t flags, const VisibilitySphere* spheres,
                    int32_t count, const VisIndexList* visibleCells, const VisIndexList* subset)
{
    if (count <= 0)
        return kQueryOk;
    int32_t tested = subset != nullptr ? subset->StoredCount() : count;
    auto sphereIndex = [&](int32_t i) { return subset != nullptr ? subset->m_Data[i] : i; };
    output->m_Count = 0;
    auto listAll = [&]() {
        // The fallback when nothing can be decided: each valid index is listed, so a failure hides
        // no sphere.
        for (int32_t i = 0; i < tested; ++i)
            if (sphereIndex(i) >= 0 && sphereIndex(i) < count)
                output->Append(sphereIndex(i));
    };
    const OcclusionData* block = context.m_Query->m_Data;
    if (block == nullptr)
    {
        listAll();
        return kQueryNoData;
    }
    ScratchArena& arena = context.m_Arena;
    uint32_t words = WordsForBits(block->m_CellCount);
    uint32_t* visible = arena.AllocateCounted(words);
    if (visible == nullptr)
    {
        listAll();
        return kQueryOutOfMemory;
    }
    memset(visible, 0, size_t(words) * 4);
    // Without a list no bit is set, so the floods find no visible cell; spheres whose centre lies
    // in no cell are still listed.
    if (visibleCells != nullptr)
        for (int32_t i = 0; i < visibleCells->StoredCount(); ++i)
        {
            int32_t c = visibleCells->m_Data[i];
            if (c >= 0 && uint32_t(c) < block->m_CellCount)
                SetBit(visible, uint32_t(c));
        }
    int32_t result = kQueryOk;
    // The decision uses the total count, not the size of the subset. A null summary means no
    // batch, and the spheres are flooded singly.
    uint32_t* summary = count > int32_t(kSphereBatchSize) ? BuildVisibleCellSummary(context, visible) : nullptr;
    SphereFloodState* flood = SphereFloodState::Construct(context);
    // Not a reason to stop: for a null flood SphereReachesVisibleCell answers out of memory, and
    // the loop below lists the sphere.
    if (flood == nullptr || !flood->Allocate())
        result = kQueryOutOfMemory;
    SphereBatch* batch = nullptr;
    if (summary != nullptr)
    {
        batch = static_cast<SphereBatch*>(arena.Allocate(sizeof(SphereBatch)));
        if (batch == nullptr)
            result = kQueryOutOfMemory;
    }
    SphereRun run{context, block, visible, summary, flood};
    int32_t indices[kSpheresPerBatch];
    for (int32_t start = 0; start < tested; start += int32_t(kSpheresPerBatch))
    {
        uint32_t n = 0;
        for (int32_t i = start; i < tested && n < kSpheresPerBatch; ++i)
            if (sphereIndex(i) >= 0 && sphereIndex(i) < count)
                indices[n++] = sphereIndex(i);
        // Set bits mean flood, so without a batch each sphere of the group is flooded.
        uint32_t overlap = 0xFFFFFFFFu;
        if (batch != nullptr)
            ClassifySphereBatch(run, *batch, output, spheres, indices, n, overlap);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (((overlap >> i) & 1) == 0)
                continue;
            const VisibilitySphere& s = spheres[indices[i]];
            int32_t answer = SphereReachesVisibleCell(run, s.m_Centre, s.m_Radius);
            // Error answers count as visible. The first one becomes the result if no error is set
            // yet, and the loop carries on.
            if (answer != kSphereHidden)
                output->Append(indices[i]);
            if (answer != kQueryOk && answer != kSphereHidden && result == kQueryOk)
                result = answer;
        }
    }
    if (batch != nullptr)
        arena.Release(batch);
    if (flood != nullptr)
        flood->Release();
    if (summary != nullptr)
        arena.Release(summary);
    arena.ReleaseCounted(visible);
    DebugSink* sink = context.m_Query->m_DebugSink;
    if ((flags & 1) != 0 && sink != nullptr)
        for (int32_t i = 0; i < output->StoredCount(); ++i)
        {
            const VisibilitySphere& s = spheres[output->m_Data[i]];
            DrawWireSphere(*sink, s.m_Centre, s.m_Radius, kSphereColour);
        }
    return result;
}
} // namespace

int32_t QuerySphereVisibility(void* query, void* output, int32_t flags, const VisibilitySphere* spheres, int32_t count,
                              const void* visibleCells, const void* subset)
{
    QueryContext context;
    // Begin and End bracket the call on every path, since CullSpheres returns its errors as a
    // value.
    context.Begin(GetOcclusionQuery(query), flags);
    int32_t result = CullSpheres(context, GetVisIndexList(output), flags, spheres, count,
                                 visibleCells != nullptr ? GetVisIndexList(visibleCells) : nullptr,
                                 subset != nullptr ? GetVisIndexList(subset) : nullptr);
    context.End();
    return result;
}
