#include "Runtime/Camera/Visibility/ScreenProjection.h"

#include <emmintrin.h>

#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

namespace
{
// Normalised coordinates beyond this are off screen by far: clamping there
// keeps every conversion to pixels defined without moving any edge that
// lies on screen.
const float kNdcLimit = 4.0f;
// A cut point with no projection widens the bounds to the screen.
const float kMinimumW = kMinimumClipW;

const uint8_t kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const uint8_t kQuadEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};

struct NdcBounds
{
    float lo[2] = {kNdcLimit, kNdcLimit};
    float hi[2] = {-kNdcLimit, -kNdcLimit};
    bool any = false;

    void Add(const ClipVertex& v)
    {
        any = true;
        if (!(v.w > kMinimumW))
        {
            lo[0] = lo[1] = -kNdcLimit;
            hi[0] = hi[1] = kNdcLimit;
            return;
        }
        float p[2] = {v.x / v.w, v.y / v.w};
        for (int i = 0; i < 2; ++i)
        {
            // A NaN widens both sides.
            float low = p[i] >= -kNdcLimit ? p[i] : -kNdcLimit;
            float high = p[i] <= kNdcLimit ? p[i] : kNdcLimit;
            lo[i] = low < lo[i] ? low : lo[i];
            hi[i] = high > hi[i] ? high : hi[i];
        }
    }
};

int32_t TruncClamped(float v, int32_t lo, int32_t hi)
{
    // Clamped first: the bounds may be far off screen.
    if (!(v > float(lo)))
        return lo;
    if (!(v < float(hi)))
        return hi;
    return int32_t(v);
}

float Depth(const QueryFrustum& frustum, const float c[3], float notANumber)
{
    const float* r2 = frustum.m_Rows[2];
    const float* r3 = frustum.m_Rows[3];
    float z = r2[0] * c[0] + r2[1] * c[1] + r2[2] * c[2] + r2[3];
    if (!(z > 0.0f))
        return z != z ? notANumber : 0.0f;
    float w = r3[0] * c[0] + r3[1] * c[1] + r3[2] * c[2] + r3[3];
    float d = z / w;
    return d == d ? d : notANumber;
}

// The corner of the box nearest (farthest) along the near plane's normal.
void CornerAlongView(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3], bool farthest,
                     float out[3])
{
    const float* n = frustum.m_Planes[kQueryPlaneNear];
    for (int i = 0; i < 3; ++i)
        out[i] = (n[i] > 0.0f) == farthest ? boxMax[i] : boxMin[i];
}
} // namespace

bool VisibleNdcBounds(const ClipVertex* vertices, uint32_t vertexCount, const uint8_t (*edges)[2], uint32_t edgeCount,
                      float lo[2], float hi[2], bool& behindNear)
{
    NdcBounds bounds;
    behindNear = false;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const ClipVertex& v = vertices[i];
        if (v.z >= 0.0f)
            bounds.Add(v);
        if (!(v.z >= 0.0f) || !(v.w > 0.0f))
            behindNear = true;
    }
    if (behindNear)
        for (uint32_t e = 0; e < edgeCount; ++e)
        {
            const ClipVertex& a = vertices[edges[e][0]];
            const ClipVertex& b = vertices[edges[e][1]];
            if (!((a.z < 0.0f && b.z > 0.0f) || (a.z > 0.0f && b.z < 0.0f)))
                continue;
            float t = a.z / (a.z - b.z);
            bounds.Add(ClipVertex{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0.0f, a.w + t * (b.w - a.w)});
        }
    bool nan = false;
    for (uint32_t i = 0; i < vertexCount; ++i)
        nan = nan || vertices[i].z != vertices[i].z;
    if (nan)
    {
        // Nothing can be said of a solid whose depth is not a number.
        bounds.any = true;
        bounds.lo[0] = bounds.lo[1] = -kNdcLimit;
        bounds.hi[0] = bounds.hi[1] = kNdcLimit;
    }
    for (int i = 0; i < 2; ++i)
    {
        lo[i] = bounds.lo[i];
        hi[i] = bounds.hi[i];
    }
    return bounds.any;
}

PixelRect PixelRectFromNdc(const QueryFrustum& frustum, const float lo[2], const float hi[2], float lowBias,
                           float highBias)
{
    const int32_t* split = frustum.m_SplitRect;
    PixelRect r;
    r.x0 = TruncClamped(lowBias + 64.0f * lo[0], split[0], split[2]);
    r.y0 = TruncClamped(lowBias + 64.0f * lo[1], split[1], split[3]);
    r.x1 = TruncClamped(highBias + 64.0f * hi[0], split[0], split[2]);
    r.y1 = TruncClamped(highBias + 64.0f * hi[1], split[1], split[3]);
    return r;
}

PixelRect BoxPixelRect(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3], uint32_t bias)
{
    ClipVertex v[8];
    for (int k = 0; k < 8; ++k)
    {
        float corner[3];
        BoxCorner(boxMin, boxMax, k, corner);
        v[k] = ToClip(frustum, corner);
    }
    float lo[2], hi[2];
    bool behind;
    if (!VisibleNdcBounds(v, 8, kBoxEdges, 12, lo, hi, behind))
        return PixelRect{0, 0, 0, 0};
    return bias == kPortalRectBias ? PixelRectFromNdc(frustum, lo, hi, 63.5f, 65.5f)
                                   : PixelRectFromNdc(frustum, lo, hi, 64.0f, 65.0f);
}

namespace
{
__m128 LaneMinimum(__m128 v)
{
    v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
}
__m128 LaneMaximum(__m128 v)
{
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The pixel rectangle of normalised bounds held across lanes: PixelRectFromNdc's
// rule, clamped in floats.
__attribute__((always_inline)) inline PixelRect LaneBoundsToRect(const QueryFrustum& frustum, __m128 lowX,
                                                                  __m128 lowY, __m128 highX, __m128 highY,
                                                                  uint32_t bias)
{
    // (low x, low y, high x, high y) to pixels, clamped to the split rectangle.
    __m128 bounds = _mm_movelh_ps(_mm_unpacklo_ps(LaneMinimum(lowX), LaneMinimum(lowY)),
                                  _mm_unpacklo_ps(LaneMaximum(highX), LaneMaximum(highY)));
    const __m128 offset = bias == kPortalRectBias ? _mm_setr_ps(63.5f, 63.5f, 65.5f, 65.5f)
                                                  : _mm_setr_ps(64.0f, 64.0f, 65.0f, 65.0f);
    __m128 pixels = _mm_add_ps(_mm_mul_ps(bounds, _mm_set1_ps(64.0f)), offset);
    // m_SplitMin and m_SplitMax hold each axis's edges twice, in the rect's order.
    pixels = _mm_min_ps(_mm_max_ps(pixels, _mm_load_ps(frustum.m_SplitMin)), _mm_load_ps(frustum.m_SplitMax));
    // Taken from the register in two halves: a rect stored whole and read
    // back in halves waits for the store.
    const __m128i ints = _mm_cvttps_epi32(pixels);
    const int64_t low = _mm_cvtsi128_si64(ints), high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(ints, ints));
    PixelRect rect;
    memcpy(&rect.x0, &low, sizeof(low));
    memcpy(&rect.x1, &high, sizeof(high));
    return rect;
}

// The eight corners of a box through the clip rows, four at a time (the
// minimum z face, then the maximum), in the scalar form's order of
// operations, divisions included, so that both forms give the same pixels
// (a pixel dropped by a rounding step could hide an object). True
// with the pixel rectangle (PixelRectFromNdc's rule, clamped in floats) and
// the nearest corner's depth when every corner lies in front of the near
// plane with a usable w and a number for each coordinate.
// Inlined into both callers: the query's object test and the bounds test
// run it for every box.
__attribute__((always_inline)) inline bool ProjectBoxInFront(const QueryFrustum& frustum, const float boxMin[3],
                                                             const float boxMax[3], uint32_t bias, PixelRect& rect,
                                                             float& nearestDepth)
{
    const __m128 xs = _mm_setr_ps(boxMin[0], boxMax[0], boxMin[0], boxMax[0]);
    const __m128 ys = _mm_setr_ps(boxMin[1], boxMin[1], boxMax[1], boxMax[1]);
    const __m128 zero = _mm_setzero_ps(), minimumW = _mm_set1_ps(kMinimumW);
    // The corner CornerAlongView picks: the maximum on each axis where the
    // near plane's normal is not positive.
    const float* n = frustum.m_Planes[kQueryPlaneNear];
    const int nearestLane = (n[0] > 0.0f ? 0 : 1) | (n[1] > 0.0f ? 0 : 2);
    const int nearestFace = n[2] > 0.0f ? 0 : 1;
    // Each row's four entries spread over the lanes once for both faces; the
    // x and y terms, summed first, are the same for both. Written out with
    // no loop, so that the compiler keeps the rows in registers.
    const __m128 row0 = _mm_load_ps(frustum.m_Rows[0]), row1 = _mm_load_ps(frustum.m_Rows[1]);
    const __m128 row2 = _mm_load_ps(frustum.m_Rows[2]), row3 = _mm_load_ps(frustum.m_Rows[3]);
    auto lane = [](__m128 v, int i) {
        switch (i)
        {
        case 0:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        case 1:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        case 2:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        default:
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        }
    };
    const __m128 xy0 = _mm_add_ps(_mm_mul_ps(lane(row0, 0), xs), _mm_mul_ps(lane(row0, 1), ys));
    const __m128 xy1 = _mm_add_ps(_mm_mul_ps(lane(row1, 0), xs), _mm_mul_ps(lane(row1, 1), ys));
    const __m128 xy2 = _mm_add_ps(_mm_mul_ps(lane(row2, 0), xs), _mm_mul_ps(lane(row2, 1), ys));
    const __m128 xy3 = _mm_add_ps(_mm_mul_ps(lane(row3, 0), xs), _mm_mul_ps(lane(row3, 1), ys));
    const __m128 z0 = lane(row0, 2), z1 = lane(row1, 2), z2 = lane(row2, 2), z3 = lane(row3, 2);
    const __m128 w0 = lane(row0, 3), w1 = lane(row1, 3), w2 = lane(row2, 3), w3 = lane(row3, 3);
    const __m128 minimumZ = _mm_set1_ps(boxMin[2]), maximumZ = _mm_set1_ps(boxMax[2]);
    // Clip x, y, z, w of the minimum z face's corners (a) and the maximum's (b).
    const __m128 ax = _mm_add_ps(_mm_add_ps(xy0, _mm_mul_ps(z0, minimumZ)), w0);
    const __m128 ay = _mm_add_ps(_mm_add_ps(xy1, _mm_mul_ps(z1, minimumZ)), w1);
    const __m128 az = _mm_add_ps(_mm_add_ps(xy2, _mm_mul_ps(z2, minimumZ)), w2);
    const __m128 aw = _mm_add_ps(_mm_add_ps(xy3, _mm_mul_ps(z3, minimumZ)), w3);
    const __m128 bx = _mm_add_ps(_mm_add_ps(xy0, _mm_mul_ps(z0, maximumZ)), w0);
    const __m128 by = _mm_add_ps(_mm_add_ps(xy1, _mm_mul_ps(z1, maximumZ)), w1);
    const __m128 bz = _mm_add_ps(_mm_add_ps(xy2, _mm_mul_ps(z2, maximumZ)), w2);
    const __m128 bw = _mm_add_ps(_mm_add_ps(xy3, _mm_mul_ps(z3, maximumZ)), w3);
    __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(az, zero), _mm_cmpgt_ps(aw, minimumW)),
                           _mm_and_ps(_mm_cmpge_ps(bz, zero), _mm_cmpgt_ps(bw, minimumW)));
    const __m128 anx = _mm_div_ps(ax, aw), any = _mm_div_ps(ay, aw);
    const __m128 bnx = _mm_div_ps(bx, bw), bny = _mm_div_ps(by, bw);
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_and_ps(_mm_cmpord_ps(anx, anx), _mm_cmpord_ps(any, any)),
                                   _mm_and_ps(_mm_cmpord_ps(bnx, bnx), _mm_cmpord_ps(bny, bny))));
    // Folded from the largest float as the bounds of the general form are.
    const __m128 largest = _mm_set1_ps(kVisibilityFloatMax), smallest = _mm_set1_ps(-kVisibilityFloatMax);
    const __m128 lowX = _mm_min_ps(_mm_min_ps(largest, anx), bnx), lowY = _mm_min_ps(_mm_min_ps(largest, any), bny);
    const __m128 highX = _mm_max_ps(_mm_max_ps(smallest, anx), bnx), highY = _mm_max_ps(_mm_max_ps(smallest, any), bny);
    if (_mm_movemask_ps(ok) != 0xF)
        return false;
    rect = LaneBoundsToRect(frustum, lowX, lowY, highX, highY, bias);
    // The nearest corner's z and w from their lanes in registers (a store
    // of the face and a load of one lane would wait for the store).
    const float z = _mm_cvtss_f32(lane(nearestFace == 0 ? az : bz, nearestLane));
    nearestDepth = z > 0.0f ? z / _mm_cvtss_f32(lane(nearestFace == 0 ? aw : bw, nearestLane)) : 0.0f;
    return true;
}
} // namespace

namespace
{
// The rectangle and nearest depth; with rectWhenNear false no rectangle is
// made for a box reaching the near plane.
__attribute__((always_inline)) inline PixelRect BoxRectAndDepth(const QueryFrustum& frustum, const float boxMin[3],
                                                                const float boxMax[3], uint32_t bias,
                                                                float& nearestDepth, bool rectWhenNear)
{
    PixelRect rect;
    if (ProjectBoxInFront(frustum, boxMin, boxMax, bias, rect, nearestDepth))
        return rect;
    nearestDepth = NearestBoxDepth(frustum, boxMin, boxMax);
    if (nearestDepth == 0.0f && !rectWhenNear)
        return PixelRect{0, 0, 0, 0};
    return BoxPixelRect(frustum, boxMin, boxMax, bias);
}
} // namespace

PixelRect BoxPixelRectAndNearestDepth(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3],
                                      uint32_t bias, float& nearestDepth)
{
    return BoxRectAndDepth(frustum, boxMin, boxMax, bias, nearestDepth, true);
}

PixelRect BoxPixelRectBeyondNear(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3],
                                  uint32_t bias, float& nearestDepth)
{
    return BoxRectAndDepth(frustum, boxMin, boxMax, bias, nearestDepth, false);
}

PixelRect QuadPixelRect(const QueryFrustum& frustum, const float corners[4][3], bool& behindNear)
{
    ClipVertex v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = ToClip(frustum, corners[k]);
    return QuadPixelRect(frustum, v, behindNear);
}

PixelRect QuadPixelRect(const QueryFrustum& frustum, const ClipVertex vertices[4], bool& behindNear)
{
    const __m128 x = _mm_setr_ps(vertices[0].x, vertices[1].x, vertices[2].x, vertices[3].x);
    const __m128 y = _mm_setr_ps(vertices[0].y, vertices[1].y, vertices[2].y, vertices[3].y);
    const __m128 z = _mm_setr_ps(vertices[0].z, vertices[1].z, vertices[2].z, vertices[3].z);
    const __m128 w = _mm_setr_ps(vertices[0].w, vertices[1].w, vertices[2].w, vertices[3].w);
    return QuadPixelRect(frustum, x, y, z, w, behindNear);
}

PixelRect QuadPixelRect(const QueryFrustum& frustum, __m128 x, __m128 y, __m128 z, __m128 w, bool& behindNear)
{
    // All four corners in front of the near plane: their projections bound
    // it. Divided as the general form divides, so both give the same pixels.
    const __m128 nx = _mm_div_ps(x, w), ny = _mm_div_ps(y, w);
    __m128 ok = _mm_and_ps(_mm_cmpge_ps(z, _mm_setzero_ps()), _mm_cmpgt_ps(w, _mm_set1_ps(kMinimumW)));
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpord_ps(nx, nx), _mm_cmpord_ps(ny, ny)));
    if (_mm_movemask_ps(ok) == 0xF)
    {
        behindNear = false;
        return LaneBoundsToRect(frustum, nx, ny, nx, ny, kPortalRectBias);
    }
    alignas(16) float xs[4], ys[4], zs[4], ws[4];
    _mm_store_ps(xs, x), _mm_store_ps(ys, y), _mm_store_ps(zs, z), _mm_store_ps(ws, w);
    const ClipVertex vertices[4] = {
        {xs[0], ys[0], zs[0], ws[0]}, {xs[1], ys[1], zs[1], ws[1]}, {xs[2], ys[2], zs[2], ws[2]}, {xs[3], ys[3], zs[3], ws[3]}};
    float lo[2], hi[2];
    if (!VisibleNdcBounds(vertices, 4, kQuadEdges, 4, lo, hi, behindNear))
        return PixelRect{0, 0, 0, 0};
    return PixelRectFromNdc(frustum, lo, hi, 63.5f, 65.5f);
}

float NearestBoxDepth(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3])
{
    float c[3];
    CornerAlongView(frustum, boxMin, boxMax, false, c);
    return Depth(frustum, c, 0.0f);
}

float FarthestBoxDepth(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3])
{
    float c[3];
    CornerAlongView(frustum, boxMin, boxMax, true, c);
    float d = Depth(frustum, c, 1.0f);
    return d < 1.0f ? d : 1.0f;
}
