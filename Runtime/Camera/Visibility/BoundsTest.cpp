#include <emmintrin.h>

#include "Runtime/Camera/Visibility/CoverageRegion.h"
#include "Runtime/Camera/Visibility/ScreenProjection.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"

// A depth output's samples hold, per pixel, the farthest depth up to which
// the camera sees (0 where it sees nothing). A box is seen when, somewhere
// in its rectangle, the camera sees at least as far as the box's nearest
// corner; a box reaching the near plane is seen without reading a sample.

namespace
{
int32_t ClampToScreen(int32_t v) { return v < 0 ? 0 : (v > int32_t(kScreenSize) ? int32_t(kScreenSize) : v); }

// Calls visit(tile samples, pixel mask) for each 4 x 4 tile the rect touches,
// with the mask of its pixels inside the rect; stops when visit answers true.
template <typename Visit>
bool VisitRectTiles(const float* samples, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit)
{
    int32_t tx0 = x0 >> 2, tx1 = (x1 - 1) >> 2, ty0 = y0 >> 2, ty1 = (y1 - 1) >> 2;
    for (int32_t ty = ty0; ty <= ty1; ++ty)
    {
        uint16_t rows = 0xFFFF;
        if (ty == ty0)
            rows &= kTopEdgeMasks[y0 & 3];
        if (ty == ty1)
            rows &= kBottomEdgeMasks[y1 & 3];
        for (int32_t tx = tx0; tx <= tx1; ++tx)
        {
            uint16_t m = rows;
            if (tx == tx0)
                m &= kLeftEdgeMasks[x0 & 3];
            if (tx == tx1)
                m &= kRightEdgeMasks[x1 & 3];
            if (visit(samples + 16 * tx + 512 * ty, m))
                return true;
        }
    }
    return false;
}

// Lanes set for the pixels of a tile row whose bits (four, from bit 4 row)
// are set in m.
__m128 RowLanes(uint32_t m, int row)
{
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int32_t(m >> (4 * row))), bit), bit));
}

// Whether some pixel of m in the tile has a sample of at least d: one
// comparison per tile row, the rows' answers or-ed, one mask read.
bool TileReaches(const float* tile, uint16_t m, __m128 d)
{
    __m128 any;
    if (m == 0xFFFF)
        any = _mm_or_ps(_mm_or_ps(_mm_cmpge_ps(_mm_loadu_ps(tile), d), _mm_cmpge_ps(_mm_loadu_ps(tile + 4), d)),
                        _mm_or_ps(_mm_cmpge_ps(_mm_loadu_ps(tile + 8), d), _mm_cmpge_ps(_mm_loadu_ps(tile + 12), d)));
    else
    {
        any = _mm_setzero_ps();
        for (int row = 0; row < 4; ++row)
            any = _mm_or_ps(any, _mm_and_ps(RowLanes(m, row), _mm_cmpge_ps(_mm_loadu_ps(tile + 4 * row), d)));
    }
    return _mm_movemask_ps(any) != 0;
}

// Whether some pixel of m in the tile has a sample below d (or one that is
// not a number: it reaches nothing).
bool TileFallsShort(const float* tile, uint16_t m, __m128 d)
{
    __m128 any = _mm_setzero_ps();
    for (int row = 0; row < 4; ++row)
        any = _mm_or_ps(any, _mm_and_ps(RowLanes(m, row), _mm_cmpnge_ps(_mm_loadu_ps(tile + 4 * row), d)));
    return _mm_movemask_ps(any) != 0;
}
} // namespace

bool OcclusionDepthBuffer::AnyPixelReaches(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) const
{
    x0 = ClampToScreen(x0), y0 = ClampToScreen(y0), x1 = ClampToScreen(x1), y1 = ClampToScreen(y1);
    if (x0 >= x1 || y0 >= y1 || m_Samples == nullptr)
        return false;
    const __m128 depth = _mm_set1_ps(d);
    return VisitRectTiles(m_Samples, x0, y0, x1, y1,
                          [depth](const float* tile, uint16_t m) { return TileReaches(tile, m, depth); });
}

bool OcclusionDepthBuffer::AllPixelsReach(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) const
{
    x0 = ClampToScreen(x0), y0 = ClampToScreen(y0), x1 = ClampToScreen(x1), y1 = ClampToScreen(y1);
    if (x0 >= x1 || y0 >= y1 || m_Samples == nullptr)
        return false;
    const __m128 depth = _mm_set1_ps(d);
    return !VisitRectTiles(m_Samples, x0, y0, x1, y1,
                           [depth](const float* tile, uint16_t m) { return TileFallsShort(tile, m, depth); });
}

bool OcclusionDepthBuffer::TestBounds(const float boxMin[3], const float boxMax[3]) const
{
    const QueryFrustum& f = m_Frustum;
    if (f.m_PlaneCount != 0 && !BoxTouchesPlaneList(f, LoadPoint(boxMin), LoadPoint(boxMax)))
        return false;
    if (m_Samples == nullptr)
        return true;
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = boxMin[a] - f.m_Margin[a];
        hi[a] = boxMax[a] + f.m_Margin[a];
    }
    // d is 0 when the box reaches the near plane (or its depth is not a number).
    float d;
    PixelRect r = BoxPixelRectAndNearestDepth(f, lo, hi, kObjectRectBias, d);
    if (d == 0.0f)
        return true;
    return AnyPixelReaches(r.x0, r.y0, r.x1, r.y1, d);
}

bool OcclusionDepthBuffer::TestBoundsUnoccluded(const float boxMin[3], const float boxMax[3]) const
{
    const QueryFrustum& f = m_Frustum;
    if (f.m_PlaneCount != 0 && !BoxInsidePlaneList(f, LoadPoint(boxMin), LoadPoint(boxMax), nullptr))
        return false;
    if (m_Samples == nullptr)
        return true;
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = boxMin[a] - f.m_Margin[a];
        hi[a] = boxMax[a] + f.m_Margin[a];
    }
    float d;
    PixelRect r = BoxPixelRectAndNearestDepth(f, lo, hi, kObjectRectBias, d);
    return AllPixelsReach(r.x0, r.y0, r.x1, r.y1, d);
}

int32_t TestBoundsVisibility(const void* handle, float minX, float minY, float minZ, float maxX, float maxY,
                             float maxZ, int32_t flags)
{
    ScopedExceptionMask masked;
    const OcclusionDepthBuffer& depth = *AlignHandle<OcclusionDepthBuffer>(handle, 16);
    const float boxMin[3] = {minX, minY, minZ}, boxMax[3] = {maxX, maxY, maxZ};
    int32_t answer = kBoundsHidden;
    if (depth.TestBounds(boxMin, boxMax))
        answer = (flags & 1) != 0 && depth.TestBoundsUnoccluded(boxMin, boxMax) ? kBoundsUnoccluded : kBoundsVisible;
    return answer;
}
