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

// Rectangles of at most this many pixels are read pixel by pixel.
const int32_t kSmallRectPixels = 12;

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

// Whether some pixel of m in the tile has a sample below d (or one that is
// not a number: it reaches nothing).
bool TileFallsShort(const float* tile, uint16_t m, __m128 d)
{
    MaskedTile t(m);
    __m128 r0 = _mm_and_ps(_mm_cmpnge_ps(_mm_loadu_ps(tile), d), t.lanes[0]);
    __m128 r1 = _mm_and_ps(_mm_cmpnge_ps(_mm_loadu_ps(tile + 4), d), t.lanes[1]);
    __m128 r2 = _mm_and_ps(_mm_cmpnge_ps(_mm_loadu_ps(tile + 8), d), t.lanes[2]);
    __m128 r3 = _mm_and_ps(_mm_cmpnge_ps(_mm_loadu_ps(tile + 12), d), t.lanes[3]);
    return _mm_movemask_ps(_mm_or_ps(_mm_or_ps(r0, r1), _mm_or_ps(r2, r3))) != 0;
}
} // namespace

bool OcclusionDepthBuffer::AnyPixelReaches(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) const
{
    x0 = ClampToScreen(x0), y0 = ClampToScreen(y0), x1 = ClampToScreen(x1), y1 = ClampToScreen(y1);
    if (x0 >= x1 || y0 >= y1 || m_Samples == nullptr)
        return false;
    // A few pixels are read one by one: fewer steps than masking their tiles.
    if ((x1 - x0) * (y1 - y0) <= kSmallRectPixels)
    {
        for (int32_t y = y0; y < y1; ++y)
        {
            const float* row = m_Samples + 512 * (y >> 2) + 4 * (y & 3);
            for (int32_t x = x0; x < x1; ++x)
                if (row[16 * (x >> 2) + (x & 3)] >= d)
                    return true;
        }
        return false;
    }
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
    const __m128 a = LoadPoint(boxMin), b = LoadPoint(boxMax);
    if (f.m_PlaneCount != 0 && !BoxTouchesFrustum(f, a, b))
        return false;
    if (m_Samples == nullptr)
        return true;
    // The box grown by the margin (lane 3 of the margin is 0).
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, _mm_sub_ps(a, _mm_load_ps(f.m_Margin)));
    _mm_store_ps(hi, _mm_add_ps(b, _mm_load_ps(f.m_Margin)));
    // d is 0 when the box reaches the near plane (or its depth is not a number).
    float d;
    PixelRect r = BoxPixelRectBeyondNear(f, lo, hi, kObjectRectBias, d);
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
