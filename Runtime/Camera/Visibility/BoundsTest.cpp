#include <immintrin.h>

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

// The bits of a tile's 16 samples (4 x 4, row after row) that reach
// depth, bit (x & 3) + 4 (y & 3); a sample that is not a number reaches
// nothing.
__attribute__((target("avx"), always_inline)) inline uint32_t TileReachBits(const float* tile, __m256 depth)
{
    const uint32_t upper = uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(tile), depth, _CMP_GE_OQ)));
    const uint32_t lower = uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(tile + 8), depth, _CMP_GE_OQ)));
    return upper | (lower << 8);
}

// AnyPixelReaches on AVX for a non-empty rect on the screen, tile by tile:
// rows of tiles from the top, each from the left. Answers as the bounds test
// does (visible or hidden), so that the straight path can end in a jump here.
__attribute__((target("avx"), noinline)) int32_t RectReachesLoop(const float* samples, int32_t x0, int32_t y0,
                                                                 int32_t x1, int32_t y1, float d)
{
    const __m256 depth = _mm256_set1_ps(d);
    const int32_t tx0 = x0 >> 2, ty0 = y0 >> 2, tx1 = (x1 - 1) >> 2, ty1 = (y1 - 1) >> 2;
    const uint32_t right = kRightEdgeMasks[x1 & 3], left = kLeftEdgeMasks[x0 & 3] & (tx1 == tx0 ? right : 0xFFFFu);
    const uint32_t bottom = kBottomEdgeMasks[y1 & 3];
    uint32_t rows = kTopEdgeMasks[y0 & 3] & (ty1 == ty0 ? bottom : 0xFFFFu);
    for (int32_t ty = ty0; ty <= ty1; ++ty)
    {
        if (ty == ty1)
            rows &= bottom;
        const float* row = samples + 512 * ty;
        if ((TileReachBits(row + 16 * tx0, depth) & left & rows) != 0)
            return kBoundsVisible;
        for (int32_t tx = tx0 + 1; tx < tx1; ++tx)
            if ((TileReachBits(row + 16 * tx, depth) & rows) != 0)
                return kBoundsVisible;
        if (tx1 > tx0 && (TileReachBits(row + 16 * tx1, depth) & right & rows) != 0)
            return kBoundsVisible;
        rows = 0xFFFFu;
    }
    return kBoundsHidden;
}

// A rect within two tiles on each axis is read as four tiles (its first
// again where an axis has one), their 64 compare lanes packed to bytes in
// 256-bit registers and taken as one 64-bit word. Within each 128-bit half
// the packs keep their operands' order, so the bit of tile t (bit 0 the
// right tile, bit 1 the lower), pixel row r and column c of that tile is:
constexpr uint32_t PackedReachBit(uint32_t t, uint32_t r, uint32_t c)
{
    return 32 * (t >> 1) + 16 * (r & 1) + 8 * (t & 1) + 4 * (r >> 1) + c;
}

// The bits of the pixels inside the rect, as columns (by tiles across, x0 & 3
// and (x1 - 1) & 3) and rows (by tiles down, y0 & 3 and (y1 - 1) & 3), each
// over every pixel of the other axis; with one tile on an axis only the first
// tile's bits are kept.
struct PackedRectMasks
{
    uint64_t columns[32];
    uint64_t rows[32];
};

constexpr PackedRectMasks MakePackedRectMasks()
{
    PackedRectMasks m{};
    for (uint32_t two = 0; two < 2; ++two)
        for (uint32_t first = 0; first < 4; ++first)
            for (uint32_t last = 0; last < 4; ++last)
            {
                const auto inside = [&](uint32_t tile, uint32_t v)
                {
                    if (two == 0)
                        return tile == 0 && v >= first && v <= last;
                    return tile == 0 ? v >= first : v <= last;
                };
                uint64_t columns = 0, rows = 0;
                for (uint32_t t = 0; t < 4; ++t)
                    for (uint32_t r = 0; r < 4; ++r)
                        for (uint32_t c = 0; c < 4; ++c)
                        {
                            const uint64_t bit = uint64_t(1) << PackedReachBit(t, r, c);
                            columns |= inside(t & 1, c) ? bit : 0;
                            rows |= inside(t >> 1, r) ? bit : 0;
                        }
                m.columns[16 * two + 4 * first + last] = columns;
                m.rows[16 * two + 4 * first + last] = rows;
            }
    return m;
}

constexpr PackedRectMasks kPackedRectMasks = MakePackedRectMasks();

__attribute__((target("avx2"), always_inline)) inline __m256i PackedTileLanes(const float* tile, __m256 depth)
{
    return _mm256_packs_epi32(_mm256_castps_si256(_mm256_cmp_ps(_mm256_loadu_ps(tile), depth, _CMP_GE_OQ)),
                              _mm256_castps_si256(_mm256_cmp_ps(_mm256_loadu_ps(tile + 8), depth, _CMP_GE_OQ)));
}

// AnyPixelReaches on AVX2 for a non-empty rect on the screen, as the bounds
// test answers: the usual small rect, within two tiles on each axis, with no
// branch on its samples or on where it lies in its tiles; a larger one by the
// tile loop.
__attribute__((target("avx2"), always_inline)) inline int32_t
RectReachesAvx2(const float* samples, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d)
{
    const int32_t tx0 = x0 >> 2, ty0 = y0 >> 2, across = ((x1 - 1) >> 2) - tx0, down = ((y1 - 1) >> 2) - ty0;
    if ((across | down) > 1)
        return RectReachesLoop(samples, x0, y0, x1, y1, d);
    const __m256 depth = _mm256_set1_ps(d);
    const float* first = samples + 16 * tx0 + 512 * ty0;
    const float* below = first + 512 * down;
    const __m256i upper =
        _mm256_packs_epi16(PackedTileLanes(first, depth), PackedTileLanes(first + 16 * across, depth));
    const __m256i lower =
        _mm256_packs_epi16(PackedTileLanes(below, depth), PackedTileLanes(below + 16 * across, depth));
    const uint64_t bits =
        uint64_t(uint32_t(_mm256_movemask_epi8(upper))) | (uint64_t(uint32_t(_mm256_movemask_epi8(lower))) << 32);
    const uint64_t inside = kPackedRectMasks.columns[16 * across + 4 * (x0 & 3) + ((x1 - 1) & 3)] &
                            kPackedRectMasks.rows[16 * down + 4 * (y0 & 3) + ((y1 - 1) & 3)];
    return (bits & inside) != 0 ? kBoundsVisible : kBoundsHidden;
}

__attribute__((target("avx2"))) bool RectReachesOnAvx2(const float* samples, int32_t x0, int32_t y0, int32_t x1,
                                                       int32_t y1, float d)
{
    return RectReachesAvx2(samples, x0, y0, x1, y1, d) == kBoundsVisible;
}

// Whether the AVX2 read and the straight path may run.
const bool g_BoundsAvx2 = HasVisibilityAvx2();
} // namespace

bool OcclusionDepthBuffer::AnyPixelReaches(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) const
{
    x0 = ClampToScreen(x0), y0 = ClampToScreen(y0), x1 = ClampToScreen(x1), y1 = ClampToScreen(y1);
    if (x0 >= x1 || y0 >= y1 || m_Samples == nullptr)
        return false;
    if (g_BoundsAvx2)
        return RectReachesOnAvx2(m_Samples, x0, y0, x1, y1, d);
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

namespace
{
// Column c of the clip matrix (its four rows' factors) in both halves.
__attribute__((target("avx"), always_inline)) inline __m256 ColumnPair(const QueryFrustum& f, int c)
{
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(f.m_Columns[c]));
}

// mask ? a : b, lane by lane (by each lane's sign bit: the masks' lanes are
// all ones or all zeros).
__attribute__((target("avx"), always_inline)) inline __m256 Select(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_blendv_ps(b, a, mask);
}

// The straight path's answer for a box with a corner behind the near plane
// (or without a usable projection): the general cut's depth and rectangle.
__attribute__((target("avx2"), noinline)) int32_t TestBoundsCut(const OcclusionDepthBuffer& depth, __m128 boxMin,
                                                                __m128 boxMax)
{
    const QueryFrustum& f = depth.m_Frustum;
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, _mm_sub_ps(boxMin, _mm_load_ps(f.m_Margin)));
    _mm_store_ps(hi, _mm_add_ps(boxMax, _mm_load_ps(f.m_Margin)));
    const float d = NearestBoxDepth(f, lo, hi);
    if (d == 0.0f)
        return kBoundsVisible;
    PixelRect r = BoxPixelRect(f, lo, hi, kObjectRectBias);
    r = PixelRect{ClampToScreen(r.x0), ClampToScreen(r.y0), ClampToScreen(r.x1), ClampToScreen(r.y1)};
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return kBoundsHidden;
    return RectReachesAvx2(depth.m_Samples, r.x0, r.y0, r.x1, r.y1, d);
}

// TestBounds for a frustum Setup made with no extra planes, in one straight
// path on AVX2: the six planes in one register, the eight corners projected
// by terms, turned to one register per clip component and divided by two
// divisions, the rectangle and the nearest depth from the same registers,
// a small rectangle's samples read inline. Each lane takes the
// general form's operations in its order (no fused multiply-add: the
// target adds none), so every sum, quotient and pixel is the same; only the
// order in which the lanes' minima and maxima are folded differs, which
// changes nothing, as no lane is then a NaN (a zero's sign is lost in the
// pixel offset, and an infinite bound clamps as the largest float did).
__attribute__((target("avx2"))) int32_t TestBoundsAvx2(const OcclusionDepthBuffer& depth, float minX, float minY,
                                                       float minZ, float maxX, float maxY, float maxZ)
{
    const QueryFrustum& f = depth.m_Frustum;
    // The box grown by the margin (lane 3: 1 and 1, the margin's w being 0),
    // made from the arguments' registers. Without a margin the box is used
    // as it is: adding 0 changes at most a zero's sign, which no test or
    // quotient here sees (every divisor is above 0, and the general cut is
    // given the grown box).
    const __m128 box0 = _mm_setr_ps(minX, minY, minZ, 1.0f), box1 = _mm_setr_ps(maxX, maxY, maxZ, 1.0f);
    __m128 low = box0, high = box1;
    if (f.m_HasMargin != 0)
    {
        low = _mm_sub_ps(box0, _mm_load_ps(f.m_Margin));
        high = _mm_add_ps(box1, _mm_load_ps(f.m_Margin));
    }
    const int outside = _mm_movemask_ps(
        _mm_or_ps(_mm_cmplt_ps(high, _mm_load_ps(f.m_BoundsMin)), _mm_cmpgt_ps(low, _mm_load_ps(f.m_BoundsMax))));
    // A box outside the frustum's bounds is answered here, before the planes:
    // whether a box is rejected follows no pattern a predictor learns, and this
    // branch is decided a plane test earlier, so a wrong guess costs less.
    if ((outside & 7) != 0)
        return kBoundsHidden;
    // Lane k: plane k's (x + y) + (z + w) at the box's corner farthest along
    // it (lanes 6 and 7 hold no plane and give 0).
    const __m256 lows = _mm256_set_m128(low, low), highs = _mm256_set_m128(high, high);
    const float(*p)[8] = f.m_GroupPlanes;
    const __m256 mx = _mm256_loadu_ps(reinterpret_cast<const float*>(f.m_GroupMasks[0]));
    const __m256 my = _mm256_loadu_ps(reinterpret_cast<const float*>(f.m_GroupMasks[1]));
    const __m256 mz = _mm256_loadu_ps(reinterpret_cast<const float*>(f.m_GroupMasks[2]));
    const __m256 sx =
        _mm256_mul_ps(Select(mx, _mm256_permute_ps(highs, 0x00), _mm256_permute_ps(lows, 0x00)), _mm256_loadu_ps(p[0]));
    const __m256 sy =
        _mm256_mul_ps(Select(my, _mm256_permute_ps(highs, 0x55), _mm256_permute_ps(lows, 0x55)), _mm256_loadu_ps(p[1]));
    const __m256 sz =
        _mm256_mul_ps(Select(mz, _mm256_permute_ps(highs, 0xAA), _mm256_permute_ps(lows, 0xAA)), _mm256_loadu_ps(p[2]));
    const __m256 sums = _mm256_add_ps(_mm256_add_ps(sx, sy), _mm256_add_ps(sz, _mm256_loadu_ps(p[3])));
    // Below 0 on some plane rejects; a NaN never does.
    const int beyond = _mm256_movemask_ps(_mm256_cmp_ps(sums, _mm256_setzero_ps(), _CMP_LT_OQ));
    if (beyond != 0)
        return kBoundsHidden;
    if (depth.m_Samples == nullptr)
        return kBoundsVisible;

    // The corners through the clip rows by terms: each axis's values times
    // the matrix column in one register (x: the four rows at the low value,
    // then at the high one; y and z: one register for each value, in both
    // halves), the terms summed in ToClip's order, ((x + y) + z) + w, per
    // corner. Corner k (bit 0 maximum x, bit 1 maximum y, bit 2 maximum z)
    // comes out as clip (x, y, z, w) in half k & 1 of register k >> 1.
    const __m256 column1 = ColumnPair(f, 1), column2 = ColumnPair(f, 2), offset = ColumnPair(f, 3);
    const __m256 termX = _mm256_mul_ps(ColumnPair(f, 0), _mm256_permute_ps(_mm256_set_m128(high, low), 0x00));
    const __m256 yLow = _mm256_mul_ps(column1, _mm256_permute_ps(lows, 0x55));
    const __m256 yHigh = _mm256_mul_ps(column1, _mm256_permute_ps(highs, 0x55));
    const __m256 zLow = _mm256_mul_ps(column2, _mm256_permute_ps(lows, 0xAA));
    const __m256 zHigh = _mm256_mul_ps(column2, _mm256_permute_ps(highs, 0xAA));
    const __m256 xLowY = _mm256_add_ps(termX, yLow), xHighY = _mm256_add_ps(termX, yHigh);
    const __m256 c01 = _mm256_add_ps(_mm256_add_ps(xLowY, zLow), offset);
    const __m256 c23 = _mm256_add_ps(_mm256_add_ps(xHighY, zLow), offset);
    const __m256 c45 = _mm256_add_ps(_mm256_add_ps(xLowY, zHigh), offset);
    const __m256 c67 = _mm256_add_ps(_mm256_add_ps(xHighY, zHigh), offset);
    // Turned to one register per clip component: corner k in lane
    // 4 (k & 1) + (k >> 1).
    const __m256 xy0 = _mm256_unpacklo_ps(c01, c23), zw0 = _mm256_unpackhi_ps(c01, c23);
    const __m256 xy1 = _mm256_unpacklo_ps(c45, c67), zw1 = _mm256_unpackhi_ps(c45, c67);
    const __m256 cx = _mm256_shuffle_ps(xy0, xy1, 0x44), cy = _mm256_shuffle_ps(xy0, xy1, 0xEE);
    const __m256 cz = _mm256_shuffle_ps(zw0, zw1, 0x44), cw = _mm256_shuffle_ps(zw0, zw1, 0xEE);
    const __m256 nx = _mm256_div_ps(cx, cw), ny = _mm256_div_ps(cy, cw);
    // Every corner in front of the near plane with a usable w, and numbers
    // on both axes; otherwise the general cut answers.
    const __m256 ok = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(cz, _mm256_setzero_ps(), _CMP_GE_OQ),
                                                  _mm256_cmp_ps(cw, _mm256_set1_ps(kMinimumClipW), _CMP_GT_OQ)),
                                    _mm256_cmp_ps(nx, ny, _CMP_ORD_Q));
    if (_mm256_movemask_ps(ok) != 0xFF)
        return TestBoundsCut(depth, box0, box1);
    // The nearest corner's z and w taken from their lanes in registers
    // (a store and a load of one lane would wait for the whole store).
    const uint32_t k = f.m_NearestCorner;
    const __m128i lane = _mm_set1_epi32(int32_t(k >> 1));
    const __m128 faceZ = (k & 1) != 0 ? _mm256_extractf128_ps(cz, 1) : _mm256_castps256_ps128(cz);
    const __m128 faceW = (k & 1) != 0 ? _mm256_extractf128_ps(cw, 1) : _mm256_castps256_ps128(cw);
    // Every corner's z is at least 0 and its w above 0 here, so z / w is
    // the nearest depth, 0 when z is (of either sign).
    const float d = _mm_cvtss_f32(_mm_permutevar_ps(faceZ, lane)) / _mm_cvtss_f32(_mm_permutevar_ps(faceW, lane));
    if (d == 0.0f)
        return kBoundsVisible; // reaching the near plane: seen wherever it lands
    // (min x, min y, max x, max y) over the eight lanes: the lanes' pairs
    // folded, then the candidates for the minima beside those for the
    // maxima, folded twice more.
    const __m256 xy = _mm256_unpacklo_ps(nx, ny), xyFar = _mm256_unpackhi_ps(nx, ny);
    const __m256 least = _mm256_min_ps(xy, xyFar), most = _mm256_max_ps(xy, xyFar);
    const __m256 first = _mm256_shuffle_ps(least, most, 0x44), second = _mm256_shuffle_ps(least, most, 0xEE);
    const __m256 halves = _mm256_blend_ps(_mm256_min_ps(first, second), _mm256_max_ps(first, second), 0xCC);
    const __m128 low4 = _mm256_castps256_ps128(halves), high4 = _mm256_extractf128_ps(halves, 1);
    const __m128 bounds = _mm_blend_ps(_mm_min_ps(low4, high4), _mm_max_ps(low4, high4), 0xC);
    // PixelRectFromNdc's rule with the objects' offsets, clamped to the
    // split rectangle in floats.
    __m128 pixels = _mm_add_ps(_mm_mul_ps(bounds, _mm_set1_ps(64.0f)), _mm_setr_ps(64.0f, 64.0f, 65.0f, 65.0f));
    // A split Setup made lies on the screen, so this clamps to the screen
    // as well: truncating a float in [0, 128] gives what clamping its
    // truncation would.
    pixels = _mm_min_ps(_mm_max_ps(pixels, _mm_load_ps(f.m_SplitMin)), _mm_load_ps(f.m_SplitMax));
    const __m128i ints = _mm_cvttps_epi32(pixels);
    const int32_t x0 = _mm_cvtsi128_si32(ints), y0 = _mm_extract_epi32(ints, 1), x1 = _mm_extract_epi32(ints, 2),
                  y1 = _mm_extract_epi32(ints, 3);
    if (((x1 - x0 - 1) | (y1 - y0 - 1)) < 0) // empty
        return kBoundsHidden;
    return RectReachesAvx2(depth.m_Samples, x0, y0, x1, y1, d);
}

} // namespace

namespace
{
// The test with its exception masks set for it, by the straight path or
// the general steps.
__attribute__((noinline)) int32_t TestBoundsMasked(const OcclusionDepthBuffer& depth, bool straight, float minX,
                                                   float minY, float minZ, float maxX, float maxY, float maxZ,
                                                   int32_t flags)
{
    ScopedExceptionMask masked;
    const float boxMin[3] = {minX, minY, minZ}, boxMax[3] = {maxX, maxY, maxZ};
    int32_t answer = kBoundsHidden;
    if (straight ? TestBoundsAvx2(depth, minX, minY, minZ, maxX, maxY, maxZ) == kBoundsVisible
                 : depth.TestBounds(boxMin, boxMax))
        answer = (flags & 1) != 0 && depth.TestBoundsUnoccluded(boxMin, boxMax) ? kBoundsUnoccluded : kBoundsVisible;
    return answer;
}
} // namespace

int32_t TestBoundsVisibility(const void* handle, float minX, float minY, float minZ, float maxX, float maxY, float maxZ,
                             int32_t flags)
{
    const OcclusionDepthBuffer& depth = *AlignHandle<OcclusionDepthBuffer>(handle, 16);
    const QueryFrustum& f = depth.m_Frustum;
    const bool straight = g_BoundsAvx2 && f.m_GroupedPlanes == 6 && f.m_PlaneCount == 6 && f.m_PlaneList.m_Count == 6;
    // With every exception already masked (as a frame runs) there is no
    // mask to set and restore: the straight path answers alone, called last.
    if (straight && (flags & 1) == 0 && (_mm_getcsr() & kFloatExceptionMasks) == kFloatExceptionMasks)
        return TestBoundsAvx2(depth, minX, minY, minZ, maxX, maxY, maxZ);
    return TestBoundsMasked(depth, straight, minX, minY, minZ, maxX, maxY, maxZ, flags);
}
