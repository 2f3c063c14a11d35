/*
 * Run finds the camera's cell once, prepares the ray state, then aims a ray at each pixel in turn
 * and turns the distance CastRay reports into a depth sample. CastRay works off a stack of cells
 * in m_Visits: it pops a cell, makes its tile current through LoadTile, enters it, tests its
 * objects and pushes the cells behind the portals it passes. Distances are fractions of the vector
 * from the camera to the far plane, and m_T holds the largest one reached. The object and cell
 * bits in the outputs last for the whole query, so an index is listed once, while the stack, m_T
 * and the visited bits start afresh with each ray.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/KdCursor.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

// The ray-cast mode: one ray through the centre of every pixel walks depth
// first from the camera's cell through the portals it passes, listing the
// cells it enters and the objects it hits inside them (from the near plane
// on), and records as the pixel's depth how far it got.
//
// Portals and objects are met by the thin ray itself. Only the depth grows
// each cell's box by the pixel's footprint at its far corner (BoxInterval),
// so that the depth reaches at least as far as any part of the pixel in the
// cells the ray entered. A ray widened for the portal and object tests too
// would pass the edges of doorways that no part of its pixel sees through
// and list objects beside them: the answer must stay within what the portal
// traversal, which covers every pixel some part of which sees through a
// portal, lists.
//
// A dynamic portal is passed only where the ray meets its extent: without
// that test a ray would pass every open door of its cell and walk on
// through the walls beside it.

namespace
{
const float kRayColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kHitColour[4] = {0.5f, 1.0f, 0.5f, 1.0f};
// Cells one ray may pop at most; with visited bits a ray enters each cell
// once, without them (data lacking the first-cell table) this ends it.
const uint32_t kRayPopLimit = 1u << 16;

// Squared distance from a point to a box, 0 inside it. With p = (5, 0, 0) and a box from -1 to 3
// on each axis, only x contributes: 5 - 3 = 2, so the result is 4.
float RayBoxDistanceSq(const float p[3], const float lo[3], const float hi[3])
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = p[i] < lo[i] ? lo[i] - p[i] : (p[i] > hi[i] ? p[i] - hi[i] : 0.0f);
        sum += d * d;
    }
    return sum;
}

// Saturating conversion: a double outside the int64 range has no defined conversion, so values are
// held to plus or minus 1e12 first. In-range values are truncated toward zero.
int64_t RayTileUnits(double v)
{
    const double limit = 1e12;
    // Negated on purpose: a NaN fails the comparison and so takes this branch instead of reaching
    // the cast.
    if (!(v > -limit))
        return int64_t(-limit);
    if (!(v < limit))
        return int64_t(limit);
    return int64_t(v);
}
} // namespace

// Fills the per-tile state that CastRay dequantises boxes and compares portal planes with.
// Consecutive cells often share a tile, so a repeated index returns at once and leaves that state
// as it is.
bool RayTraversal::LoadTile(int32_t tile)
{
    if (tile == m_TileIndex)
        return m_TileData != nullptr && TileCells(m_TileData) != nullptr;
    TileRef ref = TileData(*m_Context, uint32_t(tile));
    // Stored before the data is checked, so a tile without cells is remembered too and the early
    // return above answers false for it again.
    m_TileIndex = tile;
    m_TileData = ref.m_Data;
    if (m_TileData == nullptr || TileCells(m_TileData) == nullptr)
        return false;
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(m_TileData);
    for (int a = 0; a < 3; ++a)
    {
        m_TileMin[a] = header->m_BoundsMin[a];
        m_TileMax[a] = header->m_BoundsMax[a];
        float extent = header->m_BoundsMax[a] - header->m_BoundsMin[a];
        // A tile that is flat on this axis would divide by zero below; an extent of 1 stands in
        // for both uses.
        extent = extent != 0.0f ? extent : 1.0f;
        m_TileScale[a] = extent / 65535.0f;
        // The camera in the 0 to 65535 units of the tile's box, computed in double. With the box
        // from 10 to 50 and the camera at 30, 20 * 65535 / 40 = 32767.5 gives 32767. A camera
        // outside the tile gives a value below 0 or above 65535, which the portal side test needs,
        // so it is not clamped to the box.
        m_CameraTile[a] =
            RayTileUnits((double(m_CameraPosition[a]) - double(header->m_BoundsMin[a])) * 65535.0 / double(extent));
    }
    m_TileOpenFaces = TileOpenFaces(m_TileData);
    return true;
}

// Two failures are kept apart: no cell at the camera, and a tile there that has no cell data. The
// depth output is cleared after both checks, so neither failure touches it here.
int32_t RayTraversal::LocateCamera()
{
    CellLocation at = LocateCell(*m_Context, m_CameraPosition);
    if (at.m_Tile < 0 || at.m_Cell < 0)
        return kQueryNoStartCell;
    const uint8_t* tile = TileData(*m_Context, uint32_t(at.m_Tile)).m_Data;
    if (tile == nullptr || TileCells(tile) == nullptr)
        return kQueryInvalidArguments;
    const OcclusionData* block = m_Context->m_Query->m_Data;
    const int32_t* starts = OcclusionTable<int32_t>(block, block->m_NodeCellStartOffset);
    m_StartTile = at.m_Tile;
    m_StartCell = at.m_Cell;
    // The global index is the tile's first cell plus the local one, for example 200 + 3 = 203;
    // without the table the cell's own record supplies it.
    m_StartGlobal = starts != nullptr ? starts[at.m_Tile] + at.m_Cell : int32_t(TileCells(tile)[at.m_Cell].m_GlobalCell);
    m_DepthSamples = m_Outputs->m_DepthOutput != nullptr ? m_Outputs->m_DepthOutput->m_Samples : nullptr;
    if (m_DepthSamples != nullptr)
        memset(m_DepthSamples, 0, kDepthSamples * sizeof(float));
    return kQueryOk;
}

int32_t RayTraversal::Run(QueryOutputs& outputs)
{
    m_Outputs = &outputs;
    int32_t result = LocateCamera();
    if (result != kQueryOk)
        return result;
    if (!SetUpRay())
        return kQueryOutOfMemory;
    const float* r2 = m_Frustum->m_Rows[2];
    const float* r3 = m_Frustum->m_Rows[3];
    DebugSink* sink = (m_Context->m_Flags & 0x40) != 0 ? m_Context->m_Query->m_DebugSink : nullptr;
    for (uint32_t i = 0; i < kScreenSize && m_Fault == 0; ++i)
        for (uint32_t j = 0; j < kScreenSize && m_Fault == 0; ++j)
        {
            // The half aims at the pixel's centre: index 0 maps to -0.9921875 and index 127 to
            // 0.9921875. The third coordinate of 1 puts the point on the far plane.
            float ndc[3] = {(float(j) + 0.5f) / 64.0f - 1.0f, (float(i) + 0.5f) / 64.0f - 1.0f, 1.0f};
            float farPoint[3];
            TransformPoint(m_InverseClip, ndc, farPoint);
            // Left unnormalised, so that parameter 0 is the camera and 1 the far plane for this
            // ray, whatever its length.
            Sub3(farPoint, m_CameraPosition, m_Direction);
            for (int a = 0; a < 3; ++a)
                m_Reciprocal[a] = 1.0f / m_Direction[a];
            float lengthSq = Dot3(m_Direction, m_Direction);
            m_InverseLengthSq = lengthSq != 0.0f ? 1.0f / lengthSq : 0.0f;
            m_T = 0.0f;
            // The stack starts with the camera's cell alone. The visited bits must be cleared with
            // it, or cells entered by the previous pixel's ray would be closed to this one.
            m_Visits[0] = RayVisit{m_StartTile, m_StartCell, m_StartGlobal, 0};
            m_VisitCount = 1;
            if (m_VisitedCells != nullptr)
                memset(m_VisitedCells, 0, size_t(m_VisitedWords) * 4);
            CastRay();
            float hit[3];
            for (int a = 0; a < 3; ++a)
                hit[a] = m_CameraPosition[a] + m_T * m_Direction[a];
            if (m_DepthSamples != nullptr)
            {
                // A ray that got to 1 or beyond keeps the far depth without projection. Otherwise
                // the hit point goes through the z and w rows and is clamped to 0 to 1; a NaN
                // fails the first comparison and becomes 0.
                float depth = 1.0f;
                if (m_T < 1.0f)
                {
                    float z = r2[0] * hit[0] + r2[1] * hit[1] + r2[2] * hit[2] + r2[3];
                    float w = r3[0] * hit[0] + r3[1] * hit[1] + r3[2] * hit[2] + r3[3];
                    depth = z / w;
                    depth = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
                }
                m_DepthSamples[DepthSampleIndex(j, i)] = depth;
            }
            if (sink != nullptr)
            {
                sink->DrawLine(m_CameraPosition, hit, kRayColour);
                float a[3], b[3], c[3], d[3];
                for (int k = 0; k < 3; ++k)
                {
                    // The pixel's size grows linearly with distance, so the far-plane step is
                    // scaled by m_T: at 0.5 the cross is half as wide as at the far plane.
                    a[k] = hit[k] - 0.5f * m_T * m_StepX[k];
                    b[k] = hit[k] + 0.5f * m_T * m_StepX[k];
                    c[k] = hit[k] - 0.5f * m_T * m_StepY[k];
                    d[k] = hit[k] + 0.5f * m_T * m_StepY[k];
                }
                sink->DrawLine(a, b, kHitColour);
                sink->DrawLine(c, d, kHitColour);
            }
        }
    // A fault ends both loops early, leaving partial lists and depth; the conservative answer
    // takes their place.
    if (m_Fault != 0)
    {
        outputs.ListEverything(*m_Frustum);
        return kQueryOutOfMemory;
    }
    return kQueryOk;
}

// Walks one ray from the stack Run has seeded. The order of the pops does not matter to m_T, which
// is a maximum over the cells entered.
void RayTraversal::CastRay()
{
    QueryContext& context = *m_Context;
    const OcclusionQuery& query = *context.m_Query;
    const OcclusionData* block = query.m_Data;
    const int32_t* starts = OcclusionTable<int32_t>(block, block->m_NodeCellStartOffset);
    const float(*objectBoxes)[6] = OcclusionTable<float[6]>(block, block->m_ObjectBoundsOffset);
    const float(*objectRanges)[8] = OcclusionTable<float[8]>(block, block->m_ObjectExtraOffset);
    const uint32_t nodeCount = block->m_Tree.m_TreeBits >> 5;
    QueryOutputs& out = *m_Outputs;
    const float noMargin[3] = {0.0f, 0.0f, 0.0f};
    // Where the ray crosses the near plane: nothing nearer is seen.
    const float* nearPlane = m_Frustum->m_Planes[kQueryPlaneNear];
    float towardNear = Dot3(nearPlane, m_Direction);
    // Solves plane(camera + t * direction) = 0 for t. With normal (0, 0, 1), offset -0.5, the
    // camera at the origin and direction (0, 0, 100), t is 0.5 / 100 = 0.005. A ray not heading
    // into the plane's positive side, or a camera already past it, starts at 0.
    float nearStart = towardNear > 0.0f ? -(Dot3(nearPlane, m_CameraPosition) + nearPlane[3]) / towardNear : 0.0f;
    nearStart = nearStart > 0.0f ? nearStart : 0.0f;
    for (uint32_t pops = 0; m_VisitCount > 0 && pops < kRayPopLimit; ++pops)
    {
        RayVisit visit = m_Visits[--m_VisitCount];
        if (!LoadTile(visit.m_Tile))
            continue;
        // An index past the tile's cells means inconsistent data, so the whole query falls back to
        // its conservative answer. The unsigned cast catches negative indices as well.
        if (uint32_t(visit.m_Cell) >= TileCellCount(m_TileData))
        {
            m_Fault = 1;
            return;
        }
        // Two portals can push the same cell before it is popped, so the visited test on pushing
        // is not enough; the second pop is dropped here.
        if (!EnterCell(visit, m_TileData, query.m_LastLink))
            continue;
        const TileCellRecord cell = m_Ray->m_Cell;
        if (out.m_Cells != nullptr && out.m_CellBits != nullptr && cell.m_GlobalCell < block->m_CellCount &&
            !TestBit(out.m_CellBits, cell.m_GlobalCell))
        {
            SetBit(out.m_CellBits, cell.m_GlobalCell);
            out.m_Cells->Append(int32_t(cell.m_GlobalCell));
        }
        float lo[3], hi[3];
        DequantiseBox(m_TileMin, m_TileMax, cell.m_Box, lo, hi);
        // Missing the box skips the object tests only; the depth and the portals of the cell are
        // still handled below.
        float cellNear = nearStart, cellFar = kVisibilityFloatMax;
        bool inCell = BoxInterval(lo, hi, cellNear, cellFar, m_Direction, false);

        // Objects hit inside this cell.
        if (inCell && out.m_Objects != nullptr && out.m_ObjectBits != nullptr && cell.m_ObjectRunCount != 0)
        {
            const uint32_t* words = TileWords(m_TileData);
            TileRunWidths widths = TileRunWidths::FromTile(m_TileData);
            BitStream runs = BitStream::At(m_TileData, words[kTileObjectRunsWord]);
            uint32_t runBits = widths.m_ObjectStart + widths.m_ObjectCount;
            for (uint32_t r = cell.m_FirstObjectRun; r < cell.m_FirstObjectRun + cell.m_ObjectRunCount; ++r)
            {
                // Runs are packed without padding. With widths 12 and 4, run 3 starts at bit 48
                // and its count at bit 60.
                uint64_t bit = uint64_t(r) * runBits;
                uint32_t first = runs.Read(bit, widths.m_ObjectStart);
                uint32_t count = runs.Read(bit + widths.m_ObjectStart, widths.m_ObjectCount);
                for (uint32_t o = first; o < first + count && o < block->m_ObjectCount; ++o)
                {
                    // A set bit means already decided. An object that fails a test below keeps its
                    // bit clear, so a later ray or cell can still list it.
                    if (TestBit(out.m_ObjectBits, o))
                        continue;
                    const float* box = objectBoxes[o];
                    // Starting from the cell's interval demands a hit within this cell and past
                    // the near plane, not just somewhere along the ray.
                    float n = cellNear, f = cellFar;
                    if (!BoxInterval(box, box + 3, n, f, m_Direction, false))
                        continue;
                    if (objectRanges != nullptr)
                    {
                        const float* range = objectRanges[o];
                        float d2 = RayBoxDistanceSq(m_CameraPosition, range, range + 4) * m_ReferenceScaleSq;
                        // Limits are squared distances, near inclusive and far exclusive: with 100
                        // and 400, a scaled distance of 10 passes and one of 20 does not.
                        if (!(d2 >= range[3] && d2 < range[7]))
                            continue;
                    }
                    if (!BoxTouchesPlaneList(*m_Frustum, LoadPoint(box), LoadPoint(box + 3)))
                        continue;
                    SetBit(out.m_ObjectBits, o);
                    out.m_Objects->Append(int32_t(o));
                }
            }
        }
        // Unlike the object interval, this one starts at the camera and includes the pixel
        // footprint. Far ends of 0.3, 0.7 and 0.5 in turn leave m_T at 0.7.
        float depthNear = 0.0f, depthFar = kVisibilityFloatMax;
        if (BoxInterval(lo, hi, depthNear, depthFar, m_Direction) && depthFar > m_T)
            m_T = depthFar;

        // Portals.
        for (uint32_t list = 0; list < 2; ++list)
            for (uint32_t k = 0; k < m_Ray->m_PortalCount[list]; ++k)
            {
                const PortalRecord& p = m_Ray->m_PortalCursor[list][k];
                if ((p.m_Words[0] & kPortalNoRayWalk) != 0)
                    continue;
                // Starts at 0 and not at nearStart, so a portal between the camera and the near
                // plane still leads on.
                float near = 0.0f, far = kVisibilityFloatMax;
                if (p.IsDynamic())
                {
                    if (!IsPortalOpen(query, query.m_LastLink, p))
                        continue;
                    float extentMin[3], extentMax[3];
                    PortalExtent(block, p, noMargin, extentMin, extentMax);
                    if (!BoxInterval(extentMin, extentMax, near, far, m_Direction, false))
                        continue;
                }
                else
                {
                    uint32_t axis = p.Axis();
                    int64_t plane = int64_t(p.PlanePosition());
                    // Compared as integers in tile units, with equality passing for both sides: a
                    // camera at 500 passes a plane at 500 either way, but a plane at 600 only when
                    // Side() is not 0.
                    bool faces = p.Side() == 0 ? plane <= m_CameraTile[axis] : plane >= m_CameraTile[axis];
                    if (!faces)
                        continue;
                    PortalQuad quad;
                    DequantisePortal(m_TileMin, m_TileMax, 0.0f, p.m_Words, quad);
                    float rectMin[3], rectMax[3];
                    for (int a = 0; a < 3; ++a)
                    {
                        // The two corners may come in either order on an axis, while BoxInterval
                        // takes a minimum and a maximum.
                        rectMin[a] = quad.m_Corners[0][a] < quad.m_Corners[1][a] ? quad.m_Corners[0][a] : quad.m_Corners[1][a];
                        rectMax[a] = quad.m_Corners[0][a] < quad.m_Corners[1][a] ? quad.m_Corners[1][a] : quad.m_Corners[0][a];
                    }
                    if (!BoxInterval(rectMin, rectMax, near, far, m_Direction, false))
                        continue;
                }
                if (p.IsBoundary())
                {
                    // A boundary portal has no cell to push. Through an open face the ray counts
                    // as reaching the far plane, which makes the pixel's depth 1; a closed face
                    // leaves m_T alone.
                    if (((m_TileOpenFaces >> p.Face()) & 1) != 0)
                        m_T = m_T > 1.0f ? m_T : 1.0f;
                    continue;
                }
                uint32_t tile = p.Target();
                if (tile >= nodeCount)
                    continue;
                int32_t targetCell = int32_t(p.TargetCell());
                int32_t global = starts != nullptr ? starts[tile] + targetCell : 0;
                // Skipping cells already entered saves stack slots; EnterCell still makes the
                // final decision.
                if (m_VisitedCells != nullptr && uint32_t(global) < m_VisitedWords * 32 &&
                    TestBit(m_VisitedCells, uint32_t(global)))
                    continue;
                if (m_VisitCount < kRayVisitCount)
                    m_Visits[m_VisitCount++] = RayVisit{int32_t(tile), targetCell, global, 0};
            }
    }
}
