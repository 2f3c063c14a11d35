#pragma once

// Sets of pixels of the query's 128 x 128 screen through which a cell is
// seen. A region is a rectangle of blocks with one bit per pixel: x counts
// 8-pixel columns, y 4-pixel rows; each column of a row holds two 16-bit
// masks of 4 x 4 pixels (bit (x & 3) + 4 (y & 3)).
//
// Mask storage comes from one fixed pool of 1024 units of 32 bytes taken from
// the query arena. A region's masks are named by a signed 32-bit byte offset
// from its pool (0: none), so that a region stays 8 bytes with 64-bit
// pointers; every operation that reads masks is given the pool. Running out
// of units degrades to the pool's full mask, 2048 bytes of all ones owned by
// the traversal: a region left on it reads as fully covered (more pixels
// counted as seen, never fewer). Nothing writes to the full mask.
//
// Single-threaded, like the query that owns the pool.

#include <emmintrin.h>

#include <cstdint>

enum : uint32_t
{
    kCoverageUnits = 1024,
    kCoverageUnitBytes = 32,
    kCoverageBitmapWords = 33,
    kCoveragePoolBytes = 32960,
    kFullMaskBytes = 2048,
};

struct PixelRect
{
    int32_t x0, y0, x1, y1; // end exclusive
};

struct CoveragePool
{
    // Bits 0-1023 for the units, set = in use; word 32 all ones so that no run
    // passes the end.
    uint32_t m_Bitmap[kCoverageBitmapWords];
    // Every unit below this one is in use: first-fit searches start here.
    uint32_t m_FirstFree;
    alignas(16) uint8_t m_Units[kCoverageUnits][kCoverageUnitBytes];
    const uint16_t* m_FullMask;

    // All units free; fullMask (2048 bytes of all ones) serves regions
    // without units.
    void Init(const uint16_t* fullMask);
    int32_t FindRun(uint32_t n) const;
    uint16_t* AllocUnits(uint32_t n);
    void FreeUnits(const void* address, uint32_t n);
    int32_t OffsetOf(const void* address) const
    {
        return int32_t(reinterpret_cast<const uint8_t*>(address) - reinterpret_cast<const uint8_t*>(this));
    }
    uint16_t* AtOffset(int32_t offset) const
    {
        return reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + offset);
    }
};
static_assert(sizeof(CoveragePool) <= kCoveragePoolBytes, "the coverage pool fits its 32960 bytes");

// The corners of a projected quad in clip space, one lane per vertex.
struct ClipQuad
{
    __m128 x, y, w;
};

// The depth samples a query writes (128 x 128 in 4 x 4 tiles, as in
// OcclusionDepthBuffer) and the largest depth written so far.
// Whether the processor and the system run AVX: the depth writes and reads
// then take 8-wide paths, with the same results as the 4-wide ones.
bool HasVisibilityAvx();

// Whether AVX2 runs too: the bounds test then reads small rectangles with
// 256-bit integer packs.
bool HasVisibilityAvx2();

struct DepthWriter
{
    float* m_Samples;
    float m_Largest;
};

struct CoverageRegion
{
    uint8_t x0, y0, x1, y1; // 8-pixel columns, 4-pixel rows, end exclusive
    int32_t m_MaskOffset;   // from the pool; 0 = no masks

    bool HasMasks() const { return m_MaskOffset != 0; }
    bool IsEmptyRect() const { return x1 <= x0 || y1 <= y0; }
    uint32_t MaskCount() const { return IsEmptyRect() ? 0 : 2u * (x1 - x0) * (y1 - y0); }
    uint32_t UnitCount() const { return IsEmptyRect() ? 0 : (uint32_t(y1 - y0) * (x1 - x0) * 4 + 31) >> 5; }
    uint16_t* Masks(const CoveragePool& pool) const { return m_MaskOffset != 0 ? pool.AtOffset(m_MaskOffset) : nullptr; }
    bool UsesFullMask(const CoveragePool& pool) const { return HasMasks() && Masks(pool) == pool.m_FullMask; }
    // The mask of block (bx, by), bx in 4-pixel columns.
    uint16_t& Mask(const CoveragePool& pool, uint32_t bx, uint32_t by) const
    {
        return Masks(pool)[bx - 2u * x0 + 2u * (x1 - x0) * (by - y0)];
    }

    void Clear()
    {
        x0 = y0 = x1 = y1 = 0;
        m_MaskOffset = 0;
    }
    // The region becomes the rect's blocks; false (and the full mask) without
    // free units. The masks are not cleared.
    bool Allocate(CoveragePool& pool, const PixelRect& rect);
    // Makes room for the rect, keeping the masks held; false when it fell
    // back to the full mask.
    bool Grow(CoveragePool& pool, const PixelRect& rect);
    // Gives the units back (never the full mask) and clears the region.
    void Release(CoveragePool& pool);
    void CopyFrom(const CoveragePool& pool, const CoverageRegion& other);
    // ORs the source's pixels inside the rect into this region; whether any
    // bit was newly set.
    bool OrRect(const CoveragePool& pool, const PixelRect& rect, const CoverageRegion& source);
    // Adds every pixel of the source inside the rect that the quad may cover
    // (conservatively: any part of the pixel inside); whether any bit was
    // newly set. The winding flag flips the inside of the edges.
    bool RasteriseQuad(const CoveragePool& pool, const PixelRect& rect, const ClipQuad& quad, bool winding,
                       const CoverageRegion& source);
    // Whether some pixel of the rect is covered (and, with samples, has a
    // sample of at least d).
    bool TestRect(const CoveragePool& pool, const PixelRect& rect, const float* samples, float d) const;
    // Every covered pixel's sample becomes at least d.
    void WriteDepth(const CoveragePool& pool, DepthWriter& writer, float d) const;
};
static_assert(sizeof(CoverageRegion) == 8, "a region is 8 bytes: its masks are an offset, not a pointer");

// The lanes of a 4 x 4 tile's rows whose bits are set in m (bit c + 4 r for
// row r's pixel c), all bits set in each such lane; no loop, no branch.
struct MaskedTile
{
    __m128 lanes[4];
    explicit MaskedTile(uint16_t m)
    {
        const __m128i bits = _mm_set1_epi32(m);
        const __m128i row0 = _mm_setr_epi32(1, 2, 4, 8), row1 = _mm_slli_epi32(row0, 4), row2 = _mm_slli_epi32(row0, 8),
                      row3 = _mm_slli_epi32(row0, 12);
        lanes[0] = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, row0), row0));
        lanes[1] = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, row1), row1));
        lanes[2] = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, row2), row2));
        lanes[3] = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, row3), row3));
    }
};

// Whether some pixel of m in the tile's 16 samples (4 x 4, row after row)
// has a sample of at least d: one comparison per tile row; a whole tile ors
// the rows' answers, a part of one keeps m's bits of them.
inline bool TileReaches(const float* tile, uint16_t m, __m128 d)
{
    __m128 r0 = _mm_cmpge_ps(_mm_loadu_ps(tile), d), r1 = _mm_cmpge_ps(_mm_loadu_ps(tile + 4), d);
    __m128 r2 = _mm_cmpge_ps(_mm_loadu_ps(tile + 8), d), r3 = _mm_cmpge_ps(_mm_loadu_ps(tile + 12), d);
    if (m == 0xFFFF)
        return _mm_movemask_ps(_mm_or_ps(_mm_or_ps(r0, r1), _mm_or_ps(r2, r3))) != 0;
    // The rows' answers as the tile's 16 pixel bits, kept where m is set.
    const uint32_t reach = uint32_t(_mm_movemask_ps(r0)) | (uint32_t(_mm_movemask_ps(r1)) << 4) |
                           (uint32_t(_mm_movemask_ps(r2)) << 8) | (uint32_t(_mm_movemask_ps(r3)) << 12);
    return (reach & m) != 0;
}

// Edge masks of partial 4 x 4 blocks, indexed by the pixel coordinate & 3.
extern const uint16_t kLeftEdgeMasks[4];
extern const uint16_t kRightEdgeMasks[4]; // exclusive end
extern const uint16_t kTopEdgeMasks[4];
extern const uint16_t kBottomEdgeMasks[4]; // exclusive end
