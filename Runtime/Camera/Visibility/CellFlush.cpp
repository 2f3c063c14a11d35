/*
 * Turns one finished cell's coverage into results, then gives up its storage. FlushCell drives the
 * work: FlushObjects unpacks the cell's object runs and hands undecided objects to TestObject, the
 * region writes its own depth, and FlushCells appends global cell numbers. The bit arrays outlive
 * a single flush, which keeps an object or cell from being listed twice. Each of the three outputs
 * is skipped when its pointers are null.
 */
#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/ScreenProjection.h"
#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"

// A finished cell's coverage is final for its tile: its undecided objects
// are tested against it, its far depth is written under it, its cells are
// listed, and its units go back to the pool. An object's bit means decided:
// listed, or culled by its distance range or the frustum; an object that
// misses this cell's coverage stays undecided for the next cell listing it.

namespace
{
const float kVisibleObjectColour[4] = {0.1f, 0.0f, 1.2f, 1.0f};

float FlushBoxDistanceSq(const float p[3], const float lo[3], const float hi[3])
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Each axis adds the squared gap between point and box, or nothing within the extent: p at
        // 5 against 7 to 9 adds 4.
        float d = p[i] < lo[i] ? lo[i] - p[i] : (p[i] > hi[i] ? p[i] - hi[i] : 0.0f);
        sum += d * d;
    }
    return sum;
}
} // namespace

CellEntry* PortalTraversal::FlushCell(CellEntry* entry, bool full)
{
    if (full && m_TileCells != nullptr && entry->m_Cell < m_TileCellCount)
    {
        const TileCellRecord& cell = m_TileCells[entry->m_Cell];
        const CoverageRegion& region = entry->m_Region;
        if (m_Objects != nullptr && m_ObjectBits != nullptr)
            FlushObjects(cell, region);
        if (m_DepthSamples != nullptr)
        {
            float lo[3], hi[3];
            DequantiseBox(m_TileMin, m_TileMax, cell.m_Box, lo, hi);
            for (int a = 0; a < 3; ++a)
            {
                lo[a] -= m_Frustum->m_Margin[a];
                hi[a] += m_Frustum->m_Margin[a];
            }
            // The largest depth is carried from flush to flush because WriteDepth overwrites fully
            // covered tiles without a comparison once d reaches it. Restarting from a smaller
            // value would let a nearer depth replace a deeper sample.
            DepthWriter writer{m_DepthSamples, m_LargestDepth};
            region.WriteDepth(*m_Pool, writer, FarthestBoxDepth(*m_Frustum, lo, hi));
            m_LargestDepth = writer.m_Largest;
        }
        if (m_Cells != nullptr && m_CellBits != nullptr)
            FlushCells(entry->m_Cell, cell);
    }
    // The region above is a reference into this entry, so its masks may be freed only after the
    // last of the three uses.
    entry->m_Region.Release(*m_Pool);
    return entry;
}

void PortalTraversal::FlushObjects(const TileCellRecord& cell, const CoverageRegion& region)
{
    const uint32_t* words = TileWords(m_TileData);
    TileRunWidths widths = TileRunWidths::FromTile(m_TileData);
    BitStream runs = BitStream::At(m_TileData, words[kTileObjectRunsWord]);
    uint32_t runBits = widths.m_ObjectStart + widths.m_ObjectCount;
    if (words[kTileObjectRunsWord] == 0 || cell.m_ObjectRunCount == 0)
        return;
    for (uint32_t r = cell.m_FirstObjectRun; r < cell.m_FirstObjectRun + cell.m_ObjectRunCount; ++r)
    {
        // Runs are packed without padding, start first and then count. With widths of 10 and 5
        // bits, run 3 begins at bit 45 and its count at bit 55.
        uint64_t bit = uint64_t(r) * runBits;
        uint32_t first = runs.Read(bit, widths.m_ObjectStart);
        uint32_t count = runs.Read(bit + widths.m_ObjectStart, widths.m_ObjectCount);
        for (uint32_t o = first; o < first + count && o < m_ObjectCount; ++o)
            if (!TestBit(m_ObjectBits, o))
                TestObject(o, region);
    }
}

void PortalTraversal::TestObject(uint32_t object, const CoverageRegion& region)
{
    const QueryFrustum& frustum = *m_Frustum;
    const float* box = m_ObjectBounds[object];
    if (m_ObjectExtras != nullptr)
    {
        const float* range = m_ObjectExtras[object];
        // The box is range[0..2] to range[4..6]; range[3] and range[7] are limits on the scaled
        // squared distance, so no root is taken. The lower limit is inclusive and the upper
        // exclusive: a d2 of 4 passes a lower limit of 4 but fails an upper limit of 4.
        float d2 = FlushBoxDistanceSq(m_ReferencePosition, range, range + 4) * m_ReferenceScaleSq[0];
        if (d2 >= range[7] || d2 < range[3])
        {
            SetBit(m_ObjectBits, object);
            return;
        }
    }
    if (!BoxTouchesPlaneList(frustum, LoadPoint(box), LoadPoint(box + 3), &m_TilePlanes))
    {
        SetBit(m_ObjectBits, object);
        return;
    }
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = box[a] - frustum.m_Margin[a];
        hi[a] = box[3 + a] + frustum.m_Margin[a];
    }
    float depth;
    PixelRect rect = BoxPixelRectAndNearestDepth(frustum, lo, hi, kObjectRectBias, depth);
    // With no depth samples TestRect accepts at the first covered pixel of the rect and does not
    // use depth.
    if (m_DepthReader == nullptr)
        depth = 0.0f;
    if (!region.TestRect(*m_Pool, rect, m_DepthReader, depth))
        return;
    SetBit(m_ObjectBits, object);
    m_Objects->Append(int32_t(object));
    DebugSink* sink = m_Context->m_Query->m_DebugSink;
    if (sink != nullptr && (m_Context->m_Flags & 0x80) != 0)
        sink->DrawBox(box, box + 3, kVisibleObjectColour);
}

void PortalTraversal::FlushCells(uint32_t cellIndex, const TileCellRecord& cell)
{
    const OcclusionData* block = m_Context->m_Query->m_Data;
    auto add = [&](uint32_t global) {
        if (global < block->m_CellCount && !TestBit(m_CellBits, global))
        {
            SetBit(m_CellBits, global);
            m_Cells->Append(int32_t(global));
        }
    };
    // The run count sits in the cell record but the first run's index in m_TileExtras, so runs
    // need both; otherwise the cell stands for one global cell.
    if (cell.m_CellRunCount == 0 || m_TileExtras == nullptr)
    {
        add(cell.m_GlobalCell);
        return;
    }
    const uint32_t* words = TileWords(m_TileData);
    TileRunWidths widths = TileRunWidths::FromTile(m_TileData);
    BitStream runs = BitStream::At(m_TileData, words[kTileCellRunsWord]);
    uint32_t runBits = widths.m_CellStart + widths.m_CellCount;
    uint32_t first = m_TileExtras[cellIndex].m_FirstCellRun;
    for (uint32_t r = first; r < first + cell.m_CellRunCount; ++r)
    {
        uint64_t bit = uint64_t(r) * runBits;
        uint32_t start = runs.Read(bit, widths.m_CellStart);
        uint32_t count = runs.Read(bit + widths.m_CellStart, widths.m_CellCount);
        for (uint32_t g = start; g < start + count && g < block->m_CellCount; ++g)
            add(g);
    }
}
