#include "Runtime/Camera/Visibility/CoverageRegion.h"

#include <immintrin.h>

#include <cassert>
#include <cstring>

// RasteriseQuad evaluates the quad's four edge functions together, one edge
// per lane. Edge i runs from vertex i to vertex i + 1 in homogeneous clip
// space; its line is (A, B, C) = v_i x v_(i+1). In pixel units (the centre of
// pixel x lies at clip (x - 63.5) / 64) the edge becomes E = a x + b y + c,
// lowered by half the pixel's extent along the edge's normal, so E < 0 on
// every edge means that some part of the pixel lies inside; the extra 0.01
// keeps pixels that only touch an edge. Small quads get exact per-pixel
// masks for every block; larger ones first test whole 4 x 4 blocks by the
// extreme corners of each edge, and the largest whole 16 x 16 tiles, so that
// the blocks wholly inside or outside cost one test.

const uint16_t kLeftEdgeMasks[4] = {0xFFFF, 0xEEEE, 0xCCCC, 0x8888};
const uint16_t kRightEdgeMasks[4] = {0xFFFF, 0x1111, 0x3333, 0x7777};
const uint16_t kTopEdgeMasks[4] = {0xFFFF, 0xFFF0, 0xFF00, 0xF000};
const uint16_t kBottomEdgeMasks[4] = {0xFFFF, 0x000F, 0x00FF, 0x0FFF};

void CoveragePool::Init(const uint16_t* fullMask)
{
    memset(m_Bitmap, 0, sizeof(m_Bitmap));
    m_Bitmap[kCoverageBitmapWords - 1] = 0xFFFFFFFFu;
    m_FirstFree = 0;
    m_FullMask = fullMask;
    // Regions name the full mask by its offset from the pool: both lie in one arena.
    assert(int64_t(reinterpret_cast<const uint8_t*>(fullMask) - reinterpret_cast<const uint8_t*>(this)) ==
           OffsetOf(fullMask));
}

int32_t CoveragePool::FindRun(uint32_t n) const
{
    if (n == 0)
        return 0;
    // No run starts below m_FirstFree, so the search may begin there.
    if (n <= 32)
    {
        // A word and the next one (word 32 is all ones) hold every run of up
        // to 32 units that starts in the word: bit i of runs is set when the
        // n units from i are free. The lowest start of the lowest word is
        // the first fit.
        for (uint32_t word = m_FirstFree >> 5; word + 1 < kCoverageBitmapWords; ++word)
        {
            uint64_t runs = ~(uint64_t(m_Bitmap[word]) | (uint64_t(m_Bitmap[word + 1]) << 32));
            for (uint32_t length = 1; length < n;)
            {
                uint32_t step = length < n - length ? length : n - length;
                runs &= runs >> step;
                length += step;
            }
            runs &= 0xFFFFFFFFu;
            if (runs != 0)
                return int32_t(word * 32 + uint32_t(__builtin_ctzll(runs)));
        }
        return -1;
    }
    uint32_t run = 0;
    uint32_t start = 0;
    for (uint32_t word = m_FirstFree >> 5, first = m_FirstFree & 31; word < kCoverageBitmapWords; ++word, first = 0)
    {
        uint32_t bits = m_Bitmap[word];
        if (bits == 0xFFFFFFFFu)
        {
            run = 0;
            continue;
        }
        for (uint32_t bit = first; bit < 32; ++bit)
        {
            if ((bits >> bit) & 1)
            {
                run = 0;
                continue;
            }
            if (run == 0)
                start = word * 32 + bit;
            if (++run == n)
                return int32_t(start);
        }
    }
    return -1;
}

uint16_t* CoveragePool::AllocUnits(uint32_t n)
{
    int32_t first = FindRun(n);
    if (first < 0)
        return nullptr;
    for (uint32_t i = uint32_t(first); i < uint32_t(first) + n; ++i)
        m_Bitmap[i >> 5] |= 1u << (i & 31);
    if (uint32_t(first) == m_FirstFree)
        m_FirstFree = uint32_t(first) + n;
    return reinterpret_cast<uint16_t*>(m_Units[first]);
}

void CoveragePool::FreeUnits(const void* address, uint32_t n)
{
    uint32_t first = uint32_t((static_cast<const uint8_t*>(address) - &m_Units[0][0]) / kCoverageUnitBytes);
    for (uint32_t i = first; i < first + n && i < kCoverageUnits; ++i)
        m_Bitmap[i >> 5] &= ~(1u << (i & 31));
    if (n != 0 && first < m_FirstFree)
        m_FirstFree = first;
}

namespace
{
int32_t ClampScreen(int32_t v) { return v < 0 ? 0 : (v > 128 ? 128 : v); }

// A pixel rect in region units.
struct BlockRect
{
    int32_t x0, y0, x1, y1;
    static BlockRect FromPixels(const PixelRect& r)
    {
        int32_t x0 = ClampScreen(r.x0), y0 = ClampScreen(r.y0), x1 = ClampScreen(r.x1), y1 = ClampScreen(r.y1);
        return BlockRect{x0 >> 3, y0 >> 2, (x1 + 7) >> 3, (y1 + 3) >> 2};
    }
    static BlockRect Of(const CoverageRegion& region) { return BlockRect{region.x0, region.y0, region.x1, region.y1}; }
    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
    bool Contains(const BlockRect& o) const { return o.IsEmpty() || (o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1); }
};

void SetRect(CoverageRegion& region, const BlockRect& r)
{
    region.x0 = uint8_t(r.x0);
    region.y0 = uint8_t(r.y0);
    region.x1 = uint8_t(r.x1);
    region.y1 = uint8_t(r.y1);
}

// Takes units for the region's rect; the full mask when none are free.
bool TakeStorage(CoveragePool& pool, CoverageRegion& region)
{
    uint32_t units = region.UnitCount();
    if (units == 0)
    {
        region.m_MaskOffset = 0;
        return true;
    }
    uint16_t* masks = pool.AllocUnits(units);
    if (masks == nullptr)
    {
        region.m_MaskOffset = pool.OffsetOf(pool.m_FullMask);
        return false;
    }
    region.m_MaskOffset = pool.OffsetOf(masks);
    return true;
}

// The two masks of 8-pixel column cx and row r as one 32-bit pair.
uint32_t ReadPair(const CoveragePool& pool, const CoverageRegion& region, int32_t cx, int32_t r)
{
    uint32_t v;
    memcpy(&v, &region.Mask(pool, uint32_t(2 * cx), uint32_t(r)), 4);
    return v;
}
void WritePair(const CoveragePool& pool, const CoverageRegion& region, int32_t cx, int32_t r, uint32_t v)
{
    memcpy(&region.Mask(pool, uint32_t(2 * cx), uint32_t(r)), &v, 4);
}

// The source's rows and columns, both regions' pixel rects clipped to.
PixelRect ClipToRegions(const PixelRect& rect, const CoverageRegion& a, const CoverageRegion& b)
{
    PixelRect r = rect;
    const CoverageRegion* regions[2] = {&a, &b};
    for (const CoverageRegion* region : regions)
    {
        r.x0 = r.x0 > 8 * region->x0 ? r.x0 : 8 * region->x0;
        r.y0 = r.y0 > 4 * region->y0 ? r.y0 : 4 * region->y0;
        r.x1 = r.x1 < 8 * region->x1 ? r.x1 : 8 * region->x1;
        r.y1 = r.y1 < 4 * region->y1 ? r.y1 : 4 * region->y1;
    }
    return r;
}

// ORs bits into block (bx, by) of the target; whether any was new. A block
// of the full mask never takes a new bit, so it is never written.
bool OrBlock(const CoveragePool& pool, const CoverageRegion& target, uint32_t bx, uint32_t by, uint16_t bits)
{
    uint16_t& mask = target.Mask(pool, bx, by);
    uint16_t added = uint16_t(bits & ~mask);
    if (added == 0)
        return false;
    mask = uint16_t(mask | added);
    return true;
}
} // namespace

bool CoverageRegion::Allocate(CoveragePool& pool, const PixelRect& rect)
{
    SetRect(*this, BlockRect::FromPixels(rect));
    return TakeStorage(pool, *this);
}

bool CoverageRegion::Grow(CoveragePool& pool, const PixelRect& rect)
{
    BlockRect wanted = BlockRect::FromPixels(rect);
    if (!HasMasks())
    {
        bool ok = Allocate(pool, rect);
        // A region that fell back to the full mask is not cleared: that would
        // zero the mask every such region shares.
        if (ok && HasMasks())
            memset(Masks(pool), 0, MaskCount() * 2);
        return ok;
    }
    BlockRect old = BlockRect::Of(*this);
    if (old.Contains(wanted))
        return true;
    BlockRect grown = old;
    if (!wanted.IsEmpty())
    {
        grown.x0 = wanted.x0 < old.x0 ? wanted.x0 : old.x0;
        grown.y0 = wanted.y0 < old.y0 ? wanted.y0 : old.y0;
        grown.x1 = wanted.x1 > old.x1 ? wanted.x1 : old.x1;
        grown.y1 = wanted.y1 > old.y1 ? wanted.y1 : old.y1;
    }
    CoverageRegion previous = *this;
    SetRect(*this, grown);
    bool ok = TakeStorage(pool, *this);
    if (ok)
    {
        memset(Masks(pool), 0, MaskCount() * 2);
        for (int32_t r = old.y0; r < old.y1; ++r)
            for (int32_t cx = old.x0; cx < old.x1; ++cx)
                WritePair(pool, *this, cx, r, ReadPair(pool, previous, cx, r));
    }
    if (!previous.UsesFullMask(pool))
        pool.FreeUnits(previous.Masks(pool), previous.UnitCount());
    return ok;
}

void CoverageRegion::Release(CoveragePool& pool)
{
    if (HasMasks() && !UsesFullMask(pool))
        pool.FreeUnits(Masks(pool), UnitCount());
    Clear();
}

void CoverageRegion::CopyFrom(const CoveragePool& pool, const CoverageRegion& other)
{
    if (!HasMasks() || !other.HasMasks() || UsesFullMask(pool))
        return;
    int32_t cx0 = x0 > other.x0 ? x0 : other.x0, cx1 = x1 < other.x1 ? x1 : other.x1;
    int32_t r0 = y0 > other.y0 ? y0 : other.y0, r1 = y1 < other.y1 ? y1 : other.y1;
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t cx = cx0; cx < cx1; ++cx)
            WritePair(pool, *this, cx, r, ReadPair(pool, other, cx, r));
}

bool CoverageRegion::OrRect(const CoveragePool& pool, const PixelRect& rect, const CoverageRegion& source)
{
    if (!HasMasks() || !source.HasMasks())
        return false;
    PixelRect r = ClipToRegions(rect, source, *this);
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return false;
    int32_t bx0 = r.x0 >> 2, bx1 = (r.x1 - 1) >> 2, by0 = r.y0 >> 2, by1 = (r.y1 - 1) >> 2;
    bool changed = false;
    for (int32_t by = by0; by <= by1; ++by)
    {
        uint16_t rows = 0xFFFF;
        if (by == by0)
            rows &= kTopEdgeMasks[r.y0 & 3];
        if (by == by1)
            rows &= kBottomEdgeMasks[r.y1 & 3];
        for (int32_t bx = bx0; bx <= bx1; ++bx)
        {
            uint16_t bits = rows;
            if (bx == bx0)
                bits &= kLeftEdgeMasks[r.x0 & 3];
            if (bx == bx1)
                bits &= kRightEdgeMasks[r.x1 & 3];
            bits &= source.Mask(pool, uint32_t(bx), uint32_t(by));
            changed |= OrBlock(pool, *this, uint32_t(bx), uint32_t(by), bits);
        }
    }
    return changed;
}

namespace
{
struct EdgeFunctions
{
    __m128 a, b, c;
    // Per-lane pixel offsets of the smallest and largest E over a 4 x 4 block.
    __m128 minX, minY, maxX, maxY;
    // Each edge's a, b and c in every lane, made once per quad for BlockMask.
    __m128 ak[4], bk[4], ck[4];

    // E at pixel (x, y), one lane per edge.
    __m128 At(__m128 x, __m128 y) const { return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, x), _mm_mul_ps(b, y)), c); }

    // Bit (c + 4 r) set when every edge is below zero at pixel (4 bx + c, 4 by + r):
    // each edge over a row's four pixels at once, E computed as At does.
    // Only the edges in crossing (bit k for edge k) are evaluated: the caller
    // knows every pixel of the block to lie inside the others.
    uint16_t BlockMask(int32_t bx, int32_t by, uint32_t crossing = 15) const
    {
        const __m128 xs = _mm_add_ps(_mm_set1_ps(float(4 * bx)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
        // The rows' y in every lane; whole numbers, so the sums are exact.
        const __m128 y0 = _mm_set1_ps(float(4 * by));
        const __m128 ys[4] = {y0, _mm_add_ps(y0, _mm_set1_ps(1.0f)), _mm_add_ps(y0, _mm_set1_ps(2.0f)),
                              _mm_add_ps(y0, _mm_set1_ps(3.0f))};
        const __m128 zero = _mm_setzero_ps();
        // Written out row by row: the compiler keeps the four rows' answers
        // in registers.
        auto below = [&](int k, __m128 ax, int r) {
            return _mm_cmplt_ps(_mm_add_ps(_mm_add_ps(ax, _mm_mul_ps(bk[k], ys[r])), ck[k]), zero);
        };
        __m128 inside[4];
        inside[0] = inside[1] = inside[2] = inside[3] = _mm_cmpeq_ps(zero, zero);
        for (int k = 0; k < 4; ++k)
        {
            if ((crossing & (1u << k)) == 0)
                continue;
            const __m128 ax = _mm_mul_ps(ak[k], xs);
            inside[0] = _mm_and_ps(inside[0], below(k, ax, 0)), inside[1] = _mm_and_ps(inside[1], below(k, ax, 1));
            inside[2] = _mm_and_ps(inside[2], below(k, ax, 2)), inside[3] = _mm_and_ps(inside[3], below(k, ax, 3));
        }
        return uint16_t(uint32_t(_mm_movemask_ps(inside[0])) | (uint32_t(_mm_movemask_ps(inside[1])) << 4) |
                        (uint32_t(_mm_movemask_ps(inside[2])) << 8) | (uint32_t(_mm_movemask_ps(inside[3])) << 12));
    }

    // BlockMask on AVX: rows 0 and 1 in one 8-wide register, rows 2 and 3
    // in the other, each lane's E computed as BlockMask computes it.
    __attribute__((target("avx"))) uint16_t BlockMaskAvx(int32_t bx, int32_t by, uint32_t crossing = 15) const
    {
        const __m128 xs = _mm_add_ps(_mm_set1_ps(float(4 * bx)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
        const __m256 y0 = _mm256_set1_ps(float(4 * by));
        const __m256 upper = _mm256_add_ps(y0, _mm256_setr_ps(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f));
        const __m256 lower = _mm256_add_ps(y0, _mm256_setr_ps(2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f, 3.0f));
        const __m256 zero = _mm256_setzero_ps();
        __m256 insideUpper = _mm256_cmp_ps(zero, zero, _CMP_EQ_OQ), insideLower = insideUpper;
        for (int k = 0; k < 4; ++k)
        {
            if ((crossing & (1u << k)) == 0)
                continue;
            const __m128 ax4 = _mm_mul_ps(ak[k], xs);
            const __m256 ax = _mm256_set_m128(ax4, ax4);
            const __m256 b = _mm256_set_m128(bk[k], bk[k]), c = _mm256_set_m128(ck[k], ck[k]);
            insideUpper = _mm256_and_ps(
                insideUpper, _mm256_cmp_ps(_mm256_add_ps(_mm256_add_ps(ax, _mm256_mul_ps(b, upper)), c), zero, _CMP_LT_OS));
            insideLower = _mm256_and_ps(
                insideLower, _mm256_cmp_ps(_mm256_add_ps(_mm256_add_ps(ax, _mm256_mul_ps(b, lower)), c), zero, _CMP_LT_OS));
        }
        return uint16_t(uint32_t(_mm256_movemask_ps(insideUpper)) | (uint32_t(_mm256_movemask_ps(insideLower)) << 8));
    }
};

__m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// Lane k of v in every lane of out[k].
void SpreadLanes(__m128 v, __m128 out[4])
{
    out[0] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    out[1] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    out[2] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    out[3] = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
}

EdgeFunctions MakeEdgeFunctions(const ClipQuad& quad, bool winding)
{
    // Lanes of vertex i + 1 (vertex 0 after vertex 3).
    __m128 x1 = _mm_shuffle_ps(quad.x, quad.x, _MM_SHUFFLE(0, 3, 2, 1));
    __m128 y1 = _mm_shuffle_ps(quad.y, quad.y, _MM_SHUFFLE(0, 3, 2, 1));
    __m128 w1 = _mm_shuffle_ps(quad.w, quad.w, _MM_SHUFFLE(0, 3, 2, 1));
    __m128 A = _mm_sub_ps(_mm_mul_ps(quad.y, w1), _mm_mul_ps(y1, quad.w));
    __m128 B = _mm_sub_ps(_mm_mul_ps(quad.w, x1), _mm_mul_ps(w1, quad.x));
    __m128 C = _mm_sub_ps(_mm_mul_ps(quad.x, y1), _mm_mul_ps(x1, quad.y));
    __m128 s = _mm_set1_ps(winding ? -1.0f : 1.0f);
    EdgeFunctions e;
    // Dividing by 64 and multiplying by 1 / 64 round the same exact value.
    e.a = _mm_mul_ps(_mm_mul_ps(s, A), _mm_set1_ps(1.0f / 64.0f));
    e.b = _mm_mul_ps(_mm_mul_ps(s, B), _mm_set1_ps(1.0f / 64.0f));
    __m128 centre = _mm_mul_ps(_mm_set1_ps(63.5f), _mm_add_ps(e.a, e.b));
    __m128 half = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(Abs(e.a), Abs(e.b)));
    e.c = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(s, C), centre), half), _mm_set1_ps(0.01f));
    __m128 three = _mm_set1_ps(3.0f);
    __m128 aPositive = _mm_cmpgt_ps(e.a, _mm_setzero_ps());
    __m128 bPositive = _mm_cmpgt_ps(e.b, _mm_setzero_ps());
    e.minX = _mm_andnot_ps(aPositive, three);
    e.maxX = _mm_and_ps(aPositive, three);
    e.minY = _mm_andnot_ps(bPositive, three);
    e.maxY = _mm_and_ps(bPositive, three);
    SpreadLanes(e.a, e.ak);
    SpreadLanes(e.b, e.bk);
    SpreadLanes(e.c, e.ck);
    return e;
}

enum BlockCoverage
{
    kCoverNone,
    kCoverPartial,
    kCoverAll,
};

// The extremes of E over a square of pixels from (x, y) with side 4 (scale
// 1) or 16 (scale 5: offsets 0 or 15). Each rounding step of E is monotonic
// in x and y, so the corners give the extremes of the computed E too. For a
// partial square, crossing gets the edges (bit k for edge k) that some pixel
// may lie outside of; every pixel lies inside the others.
inline BlockCoverage ClassifySquare(const EdgeFunctions& e, int32_t x, int32_t y, float scale, bool tile,
                                    uint32_t& crossing)
{
    __m128 fx = _mm_set1_ps(float(x)), fy = _mm_set1_ps(float(y)), s = _mm_set1_ps(scale);
    __m128 lo = e.At(_mm_add_ps(fx, _mm_mul_ps(e.minX, s)), _mm_add_ps(fy, _mm_mul_ps(e.minY, s)));
    __m128 hi = e.At(_mm_add_ps(fx, _mm_mul_ps(e.maxX, s)), _mm_add_ps(fy, _mm_mul_ps(e.maxY, s)));
    __m128 zero = _mm_setzero_ps();
    if (tile)
    {
        if (_mm_movemask_ps(_mm_cmpgt_ps(lo, zero)) != 0)
            return kCoverNone;
        if (_mm_movemask_ps(_mm_cmple_ps(hi, zero)) == 15)
            return kCoverAll;
        return kCoverPartial;
    }
    if (_mm_movemask_ps(_mm_cmpge_ps(lo, zero)) != 0)
        return kCoverNone;
    const uint32_t inside = uint32_t(_mm_movemask_ps(_mm_cmplt_ps(hi, zero)));
    if (inside == 15)
        return kCoverAll;
    crossing = ~inside & 15u;
    return kCoverPartial;
}

// A region's masks addressed by block (bx in 4-pixel columns, by in rows).
struct MaskGrid
{
    uint16_t* m_Masks;
    int32_t m_Stride, m_X0, m_Y0;
    MaskGrid(const CoveragePool& pool, const CoverageRegion& region)
        : m_Masks(region.Masks(pool)), m_Stride(2 * (region.x1 - region.x0)), m_X0(2 * region.x0), m_Y0(region.y0)
    {
    }
    // Row by's masks, indexed by bx - m_X0.
    uint16_t* Row(int32_t by) const { return m_Masks + m_Stride * (by - m_Y0); }
};

// wide: the block masks on AVX.
template <bool wide>
struct QuadRaster
{
    const EdgeFunctions& edges;
    bool changed = false;

    uint16_t BlockMask(int32_t bx, int32_t by, uint32_t crossing = 15) const
    {
        return wide ? edges.BlockMaskAvx(bx, by, crossing) : edges.BlockMask(bx, by, crossing);
    }

    // A block of the full mask never takes a new bit, so it is never written.
    void Add(uint16_t& target, uint16_t bits)
    {
        uint16_t added = uint16_t(bits & ~target);
        if (added == 0)
            return;
        target = uint16_t(target | added);
        changed = true;
    }
    void Whole(uint16_t& target, uint16_t source) { Add(target, source); }
    // Without source pixels that the target lacks, no edge needs evaluating.
    void Exact(uint16_t& target, uint16_t source, int32_t bx, int32_t by)
    {
        if ((source & ~target) == 0)
            return;
        Add(target, uint16_t(BlockMask(bx, by) & source));
    }
    void Tested(uint16_t& target, uint16_t source, int32_t bx, int32_t by)
    {
        if ((source & ~target) == 0)
            return;
        uint32_t crossing = 15;
        switch (ClassifySquare(edges, 4 * bx, 4 * by, 1.0f, false, crossing))
        {
        case kCoverNone:
            break;
        case kCoverAll:
            Add(target, source);
            break;
        case kCoverPartial:
            Add(target, uint16_t(BlockMask(bx, by, crossing) & source));
            break;
        }
    }
};
} // namespace

namespace
{
// CoverageRegion::RasteriseQuad of region's masks, the block masks on AVX when wide.
template <bool wide>
__attribute__((always_inline)) inline bool RasteriseBlocks(const CoverageRegion& region, const CoveragePool& pool,
                                                           const PixelRect& rect, const ClipQuad& quad, bool winding,
                                                           const CoverageRegion& source)
{
    const int32_t x0 = region.x0, y0 = region.y0, x1 = region.x1, y1 = region.y1;
    auto maxOf = [](int32_t a, int32_t b) { return a > b ? a : b; };
    auto minOf = [](int32_t a, int32_t b) { return a < b ? a : b; };
    // Block columns in 4-pixel units, rows in 4-pixel units; the target's
    // rect bounds them too, so nothing is written outside its masks.
    int32_t bx0 = maxOf(maxOf(ClampScreen(rect.x0) >> 2, 2 * source.x0), 2 * x0);
    int32_t bx1 = minOf(minOf((ClampScreen(rect.x1) + 3) >> 2, 2 * source.x1), 2 * x1);
    int32_t by0 = maxOf(maxOf(ClampScreen(rect.y0) >> 2, source.y0), y0);
    int32_t by1 = minOf(minOf((ClampScreen(rect.y1) + 3) >> 2, source.y1), y1);
    if (bx1 <= bx0 || by1 <= by0)
        return false;
    EdgeFunctions edges = MakeEdgeFunctions(quad, winding);
    QuadRaster<wide> raster{edges};
    const MaskGrid targetGrid(pool, region), sourceGrid(pool, source);
    int32_t n = (bx1 - bx0) * (by1 - by0);
    if (n <= 10)
    {
        for (int32_t by = by0; by < by1; ++by)
        {
            uint16_t* target = targetGrid.Row(by);
            const uint16_t* from = sourceGrid.Row(by);
            for (int32_t bx = bx0; bx < bx1; ++bx)
                raster.Exact(target[bx - targetGrid.m_X0], from[bx - sourceGrid.m_X0], bx, by);
        }
    }
    else if (n <= 40)
    {
        for (int32_t by = by0; by < by1; ++by)
        {
            uint16_t* target = targetGrid.Row(by);
            const uint16_t* from = sourceGrid.Row(by);
            for (int32_t bx = bx0; bx < bx1; ++bx)
                raster.Tested(target[bx - targetGrid.m_X0], from[bx - sourceGrid.m_X0], bx, by);
        }
    }
    else
    {
        for (int32_t ty = by0 >> 2; ty <= (by1 - 1) >> 2; ++ty)
            for (int32_t tx = bx0 >> 2; tx <= (bx1 - 1) >> 2; ++tx)
            {
                uint32_t crossing = 15;
                BlockCoverage tile = ClassifySquare(edges, 16 * tx, 16 * ty, 5.0f, true, crossing);
                if (tile == kCoverNone)
                    continue;
                const int32_t cx0 = maxOf(4 * tx, bx0), cx1 = minOf(4 * tx + 4, bx1);
                for (int32_t by = maxOf(4 * ty, by0); by < minOf(4 * ty + 4, by1); ++by)
                {
                    uint16_t* target = targetGrid.Row(by);
                    const uint16_t* from = sourceGrid.Row(by);
                    for (int32_t bx = cx0; bx < cx1; ++bx)
                    {
                        if (tile == kCoverAll)
                            raster.Whole(target[bx - targetGrid.m_X0], from[bx - sourceGrid.m_X0]);
                        else
                            raster.Tested(target[bx - targetGrid.m_X0], from[bx - sourceGrid.m_X0], bx, by);
                    }
                }
            }
    }
    return raster.changed;
}

__attribute__((target("avx"))) bool RasteriseQuadAvx(const CoverageRegion& region, const CoveragePool& pool,
                                                     const PixelRect& rect, const ClipQuad& quad, bool winding,
                                                     const CoverageRegion& source)
{
    return RasteriseBlocks<true>(region, pool, rect, quad, winding, source);
}

const bool g_RasteriseAvx = HasVisibilityAvx();
} // namespace

bool CoverageRegion::RasteriseQuad(const CoveragePool& pool, const PixelRect& rect, const ClipQuad& quad, bool winding,
                                   const CoverageRegion& source)
{
    if (!HasMasks() || !source.HasMasks())
        return false;
    return g_RasteriseAvx ? RasteriseQuadAvx(*this, pool, rect, quad, winding, source)
                          : RasteriseBlocks<false>(*this, pool, rect, quad, winding, source);
}

bool CoverageRegion::TestRect(const CoveragePool& pool, const PixelRect& rect, const float* samples, float d) const
{
    if (!HasMasks())
        return false;
    int32_t x0 = rect.x0 > 8 * this->x0 ? rect.x0 : 8 * this->x0;
    int32_t x1 = rect.x1 < 8 * this->x1 ? rect.x1 : 8 * this->x1;
    int32_t y0 = rect.y0 > 4 * this->y0 ? rect.y0 : 4 * this->y0;
    int32_t y1 = rect.y1 < 4 * this->y1 ? rect.y1 : 4 * this->y1;
    if (x0 >= x1 || y0 >= y1)
        return false;
    int32_t tx0 = x0 >> 2, tx1 = ((x1 + 3) >> 2) - 1, ty0 = y0 >> 2, ty1 = ((y1 + 3) >> 2) - 1;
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
            m &= Mask(pool, uint32_t(tx), uint32_t(ty));
            if (m == 0)
                continue;
            if (samples == nullptr)
                return true;
            if (TileReaches(samples + 16 * tx + 512 * ty, m, _mm_set1_ps(d)))
                return true;
        }
    }
    return false;
}

namespace
{
// Calls write(tile, m) for each tile of the region's rows whose mask m is
// not 0.
template <typename Write>
__attribute__((always_inline)) inline void ForEachMaskedTile(const uint16_t* masks, int32_t columns, int32_t x0,
                                                             int32_t y0, int32_t y1, float* samples, const Write& write)
{
    for (int32_t by = y0; by < y1; ++by)
    {
        const uint16_t* row = masks + columns * (by - y0);
        float* tiles = samples + 512 * by + 32 * x0;
        for (int32_t i = 0; i < columns; ++i)
            if (row[i] != 0)
                write(tiles + 16 * i, row[i]);
    }
}

// max(d, sample) in the lanes of m, the sample elsewhere; every lane set to d
// where the whole tile takes the deepest depth written, as no sample can be
// deeper.
struct TileDepthWrite
{
    __m128 depth;
    bool deepest;
    void operator()(float* tile, uint16_t m) const
    {
        if (m == 0xFFFF && deepest)
        {
            _mm_storeu_ps(tile, depth), _mm_storeu_ps(tile + 4, depth);
            _mm_storeu_ps(tile + 8, depth), _mm_storeu_ps(tile + 12, depth);
            return;
        }
        if (m == 0xFFFF)
        {
            for (int r = 0; r < 4; ++r)
                _mm_storeu_ps(tile + 4 * r, _mm_max_ps(depth, _mm_loadu_ps(tile + 4 * r)));
            return;
        }
        const MaskedTile t(m);
        for (int r = 0; r < 4; ++r)
        {
            const __m128 sample = _mm_loadu_ps(tile + 4 * r);
            const __m128 deeper = _mm_max_ps(depth, sample);
            _mm_storeu_ps(tile + 4 * r, _mm_or_ps(_mm_and_ps(t.lanes[r], deeper), _mm_andnot_ps(t.lanes[r], sample)));
        }
    }
};

// The same on AVX: a tile's 16 samples as two 8-wide registers (rows 0 and
// 1, rows 2 and 3), with the same maximum and the same choice lane by lane,
// so the same samples.
struct TileDepthWriteAvx
{
    float depth;
    bool deepest;
    __attribute__((target("avx"))) void operator()(float* tile, uint16_t m) const
    {
        const __m256 d = _mm256_set1_ps(depth);
        if (m == 0xFFFF && deepest)
        {
            _mm256_storeu_ps(tile, d), _mm256_storeu_ps(tile + 8, d);
            return;
        }
        const __m256 top = _mm256_loadu_ps(tile), bottom = _mm256_loadu_ps(tile + 8);
        if (m == 0xFFFF)
        {
            _mm256_storeu_ps(tile, _mm256_max_ps(d, top));
            _mm256_storeu_ps(tile + 8, _mm256_max_ps(d, bottom));
            return;
        }
        const MaskedTile t(m);
        const __m256 topLanes = _mm256_set_m128(t.lanes[1], t.lanes[0]);
        const __m256 bottomLanes = _mm256_set_m128(t.lanes[3], t.lanes[2]);
        _mm256_storeu_ps(tile, _mm256_or_ps(_mm256_and_ps(topLanes, _mm256_max_ps(d, top)),
                                            _mm256_andnot_ps(topLanes, top)));
        _mm256_storeu_ps(tile + 8, _mm256_or_ps(_mm256_and_ps(bottomLanes, _mm256_max_ps(d, bottom)),
                                                _mm256_andnot_ps(bottomLanes, bottom)));
    }
};

__attribute__((target("avx"))) void WriteDepthAvx(const uint16_t* masks, int32_t columns, int32_t x0, int32_t y0,
                                                  int32_t y1, float* samples, float d, bool deepest)
{
    ForEachMaskedTile(masks, columns, x0, y0, y1, samples, TileDepthWriteAvx{d, deepest});
}

const bool g_WriteDepthAvx = HasVisibilityAvx();
} // namespace

bool HasVisibilityAvx()
{
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

bool HasVisibilityAvx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return HasVisibilityAvx() && __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

void CoverageRegion::WriteDepth(const CoveragePool& pool, DepthWriter& writer, float d) const
{
    if (IsEmptyRect() || !HasMasks())
        return;
    bool deepest = d >= writer.m_Largest;
    writer.m_Largest = deepest ? d : writer.m_Largest;
    const int32_t columns = 2 * (x1 - x0);
    const uint16_t* masks = Masks(pool);
    if (g_WriteDepthAvx)
        WriteDepthAvx(masks, columns, x0, y0, y1, writer.m_Samples, d, deepest);
    else
        ForEachMaskedTile(masks, columns, x0, y0, y1, writer.m_Samples, TileDepthWrite{_mm_set1_ps(d), deepest});
}
