// Coverage regions: allocation from the unit pool and its fallback to the
// full mask, growing, OR-ing rectangles, and the conservative quad
// rasteriser checked against exact polygon clipping.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/Visibility/CoverageRegion.h"
#include "Runtime/Camera/Visibility/Tests/SeededQuads.h"

using namespace visibility_test;

namespace
{
// The pool and its full mask together, as they lie in a query's arena.
struct PoolFixture
{
    alignas(16) uint16_t m_FullMask[kFullMaskBytes / 2];
    CoveragePool m_Pool;

    PoolFixture()
    {
        for (uint16_t& mask : m_FullMask)
            mask = 0xFFFF;
        m_Pool.Init(m_FullMask);
    }
    // Called after the fallback paths have run: one cleared bit anywhere means that a region wrote
    // to storage all fallback regions share.
    bool FullMaskIntact() const
    {
        for (uint16_t mask : m_FullMask)
            if (mask != 0xFFFF)
                return false;
        return true;
    }
};

std::unique_ptr<PoolFixture> MakePool() { return std::make_unique<PoolFixture>(); }

bool Pixel(const CoveragePool& pool, const CoverageRegion& region, int x, int y)
{
    // Region columns are 8 pixels wide and rows 4 high. Pixels outside read as unset, which also
    // keeps Mask from being asked for a cell the region does not hold.
    if (x < 8 * region.x0 || x >= 8 * region.x1 || y < 4 * region.y0 || y >= 4 * region.y1)
        return false;
    // Mask takes screen-wide 4x4 cell coordinates, not ones relative to the region. Pixel (17, 9)
    // is in cell (4, 2), at bit 1 + 4 * 1 = 5.
    return ((region.Mask(pool, uint32_t(x >> 2), uint32_t(y >> 2)) >> ((x & 3) + 4 * (y & 3))) & 1) != 0;
}

// Returns a handle by value: the masks stay in the pool's units, so the pool must outlive the
// region and a copy refers to the same masks.
CoverageRegion Region(CoveragePool& pool, const PixelRect& rect, uint16_t fill)
{
    CoverageRegion region;
    region.Clear();
    EXPECT_TRUE(region.Allocate(pool, rect));
    for (uint32_t i = 0; i < region.MaskCount(); ++i)
        region.Masks(pool)[i] = fill;
    return region;
}
} // namespace

TEST(CoverageRegion, AllocateRoundsTheRectToBlocksAndUnits)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    CoverageRegion region;
    region.Clear();
    // x 5 to 9 rounds out to columns 0 to 2 and y 6 to 7 to rows 1 to 2. That makes two 8x4 blocks
    // of two masks each, so 4 masks, which fit in one unit.
    ASSERT_TRUE(region.Allocate(pool, {5, 6, 9, 7}));
    EXPECT_EQ(region.x0, 0);
    EXPECT_EQ(region.y0, 1);
    EXPECT_EQ(region.x1, 2);
    EXPECT_EQ(region.y1, 2);
    EXPECT_EQ(region.MaskCount(), 4u);
    EXPECT_EQ(region.UnitCount(), 1u);
    EXPECT_EQ(pool.m_Bitmap[0], 1u);
    EXPECT_EQ(region.Masks(pool), reinterpret_cast<uint16_t*>(pool.m_Units[0]));
    region.Release(pool);
    EXPECT_EQ(pool.m_Bitmap[0], 0u);
    EXPECT_FALSE(region.HasMasks());

    EXPECT_EQ(pool.FindRun(1024), 0);
    EXPECT_EQ(pool.FindRun(1025), -1);
}

TEST(CoverageRegion, AnExhaustedPoolFallsBackToTheFullMaskAndNeverWritesIt)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    // Leaves just unit 1023 free, so a request for one unit could still succeed while a run of two
    // cannot.
    ASSERT_NE(pool.AllocUnits(1023), nullptr);
    EXPECT_EQ(pool.FindRun(2), -1) << "the sentinel word ends the search";
    CoverageRegion region;
    region.Clear();
    EXPECT_FALSE(region.Allocate(pool, {0, 0, 24, 12})); // 9 blocks, 2 units
    EXPECT_TRUE(region.UsesFullMask(pool));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_TRUE(Pixel(pool, region, x, y)) << "reads as fully covered";

    // Growing a region that has no storage yet, with no units free: it falls
    // back to the full mask and must not clear it.
    CoverageRegion grown;
    grown.Clear();
    EXPECT_FALSE(grown.Grow(pool, {0, 0, 64, 64}));
    EXPECT_TRUE(grown.UsesFullMask(pool));
    EXPECT_TRUE(fixture->FullMaskIntact());
    // OR-ing into a region on the full mask changes nothing and writes nothing.
    CoverageRegion source = region;
    // Both regions read from the full mask, so each bit of the source is already set in the target
    // and the result is false.
    EXPECT_FALSE(grown.OrRect(pool, {0, 0, 24, 12}, source));
    grown.Release(pool);
    region.Release(pool);
    EXPECT_EQ(pool.FindRun(1), 1023) << "releasing a full-mask region frees no units";
    EXPECT_TRUE(fixture->FullMaskIntact());
}

TEST(CoverageRegion, GrowKeepsThePixelsAlreadySet)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    CoverageRegion source = Region(pool, {0, 0, 128, 128}, 0xFFFF);
    CoverageRegion region;
    region.Clear();
    ASSERT_TRUE(region.Grow(pool, {16, 8, 24, 12}));
    EXPECT_EQ(region.Masks(pool)[0], 0) << "a new region is cleared";
    EXPECT_TRUE(region.OrRect(pool, {17, 9, 19, 11}, source));
    // The first free unit serves as a witness: a reallocation inside the next Grow would change
    // it.
    uint32_t firstUnit = uint32_t(pool.FindRun(1));
    ASSERT_TRUE(region.Grow(pool, {17, 9, 18, 10})) << "inside: nothing changes";
    EXPECT_EQ(uint32_t(pool.FindRun(1)), firstUnit);
    // The new box is the union of old and requested: y 30 to 33 alone gives rows 7 to 9, but the
    // start stays at the old row 2.
    ASSERT_TRUE(region.Grow(pool, {0, 30, 40, 33}));
    EXPECT_EQ(region.x0, 0);
    EXPECT_EQ(region.y0, 2);
    EXPECT_EQ(region.x1, 5);
    EXPECT_EQ(region.y1, 9);
    // Growth changes both origin and row length, so the old masks have to land at new indices. The
    // check covers the whole 40x36 pixels, including y 0 to 7, which lie outside the region and
    // read as unset.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Pixel(pool, region, x, y), x >= 17 && x < 19 && y >= 9 && y < 11) << x << "," << y;
    region.Release(pool);
    source.Release(pool);
    EXPECT_EQ(pool.FindRun(1024), 0) << "every unit back";
}

TEST(CoverageRegion, OrRectUsesTheEdgeMasksAndTheSource)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    CoverageRegion source = Region(pool, {0, 0, 16, 4}, 0xFFFF);
    CoverageRegion target = Region(pool, {0, 0, 16, 4}, 0);
    // x 1 to 6 drops pixel column 0 of the first mask, leaving 0b1110 = 0xE in each row, and takes
    // only columns 4 and 5 of the second, 0b0011 = 0x3 in each row.
    EXPECT_TRUE(target.OrRect(pool, {1, 0, 6, 4}, source));
    EXPECT_EQ(target.Mask(pool, 0, 0), 0xEEEE);
    EXPECT_EQ(target.Mask(pool, 1, 0), 0x3333);
    EXPECT_EQ(target.Mask(pool, 2, 0), 0);
    EXPECT_FALSE(target.OrRect(pool, {1, 0, 6, 4}, source)) << "nothing new";
    EXPECT_FALSE(target.OrRect(pool, {40, 40, 60, 60}, source)) << "outside the source";
    EXPECT_TRUE(target.OrRect(pool, {9, 1, 11, 3}, source));
    EXPECT_EQ(target.Mask(pool, 2, 0), 0x0660);

    // Only the source's pixels are added.
    CoverageRegion sparse = Region(pool, {0, 0, 16, 4}, 0x8001);
    CoverageRegion other = Region(pool, {0, 0, 16, 4}, 0);
    EXPECT_TRUE(other.OrRect(pool, {0, 0, 16, 4}, sparse));
    EXPECT_EQ(other.Mask(pool, 3, 0), 0x8001);
    // A rect reaching past the target is clipped to it.
    CoverageRegion small = Region(pool, {8, 0, 16, 4}, 0);
    EXPECT_TRUE(small.OrRect(pool, {0, 0, 128, 128}, source));
    EXPECT_EQ(small.Mask(pool, 2, 0), 0xFFFF);
    EXPECT_EQ(small.Mask(pool, 3, 0), 0xFFFF);
}

namespace
{
// Returns 0 for a point inside or on the border, otherwise the distance to the nearest edge
// segment. The quad must be convex, because inside means being on the same side of all four edges.
double DistanceToQuad(const Vec2 (&quad)[4], Vec2 p, bool counterClockwise)
{
    bool inside = true;
    double best = 1e30;
    for (int i = 0; i < 4; ++i)
    {
        Vec2 a = quad[i], b = quad[(i + 1) & 3];
        double ex = b.x - a.x, ey = b.y - a.y;
        double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
        if (counterClockwise ? cross < 0 : cross > 0)
            inside = false;
        // Parameter of the closest point on the edge's line, clamped below to the segment so that
        // corners count too. Edges need a length above zero, or this divides by zero.
        double t = ((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        double dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y;
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return inside ? 0 : best;
}
} // namespace

TEST(CoverageRegion, RasteriseQuadCoversEveryPixelThePolygonTouchesOnAllThreePaths)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    std::mt19937 random(2024);
    CoverageRegion full = Region(pool, {0, 0, 128, 128}, 0xFFFF);
    CoverageRegion sparse = Region(pool, {0, 0, 128, 128}, 0);
    for (uint32_t i = 0; i < sparse.MaskCount(); ++i)
        sparse.Masks(pool)[i] = uint16_t(random());
    CoverageRegion byTile = Region(pool, {0, 0, 128, 128}, 0);
    CoverageRegion byRows = Region(pool, {0, 0, 128, 128}, 0);
    CoverageRegion byBlock = Region(pool, {0, 0, 128, 128}, 0);

    for (int trial = 0; trial < 200; ++trial)
    {
        // Either orientation, each vertex at its own w.
        bool counterClockwise = (trial & 1) != 0;
        SeededQuad seeded = NextSeededQuad(random, counterClockwise);
        const Vec2(&quad)[4] = seeded.m_Corners;
        const float(&w)[4] = seeded.m_W;
        ClipQuad clipQuad = seeded.m_Clip;
        // The 0.01 below zero moves each edge out by 0.01 over its gradient
        // per pixel; corners of at least 60 degrees move out by at most
        // twice the largest such shift (plus the half pixel).
        double slack = 0;
        for (int v = 0; v < 4; ++v)
        {
            // Reads the four x and y values as plain arrays, which relies on ClipQuad keeping each
            // as four adjacent floats.
            const float* xs = reinterpret_cast<const float*>(&clipQuad.x);
            const float* ys = reinterpret_cast<const float*>(&clipQuad.y);
            int u = (v + 1) & 3;
            // A and B are the x and y factors of the line through two corners, from the cross
            // product of their (x, y, w). The 128 pixels span 2 clip units, hence the division by
            // 64 to get the gradient per pixel.
            double A = double(ys[v]) * w[u] - double(ys[u]) * w[v], B = double(w[v]) * xs[u] - double(w[u]) * xs[v];
            slack = std::max(slack, 0.01 / (std::sqrt(A * A + B * B) / 64));
        }
        // A pixel's centre lies up to sqrt(0.5) from its corner, so a pixel touched only at a
        // corner is still that far from the quad by the measure below. Without slack the bound is
        // about 1.415.
        double bound = 2 * (std::sqrt(0.5) + slack) + 1e-3;
        // Every third trial takes the sparse source. Trials 2 and 5 differ in parity, so both
        // windings meet both sources.
        const CoverageRegion& source = (trial % 3) == 2 ? sparse : full;

        // RasteriseQuad only adds pixels, so the masks of the previous trial have to go first.
        for (CoverageRegion* region : {&byTile, &byRows, &byBlock})
            memset(region->Masks(pool), 0, region->MaskCount() * 2);
        byTile.RasteriseQuad(pool, {0, 0, 128, 128}, clipQuad, counterClockwise, source); // 1024 blocks
        for (int y = 0; y < 128; y += 24)
            for (int x = 0; x < 128; x += 24) // 36 blocks a rect
                byRows.RasteriseQuad(pool, {x, y, x + 24, y + 24}, clipQuad, counterClockwise, source);
        for (int y = 0; y < 128; y += 4)
            for (int x = 0; x < 128; x += 4)
                byBlock.RasteriseQuad(pool, {x, y, x + 4, y + 4}, clipQuad, counterClockwise, source);
        ASSERT_EQ(memcmp(byTile.Masks(pool), byBlock.Masks(pool), 2048), 0) << "tile path, trial " << trial;
        ASSERT_EQ(memcmp(byRows.Masks(pool), byBlock.Masks(pool), 2048), 0) << "block-test path, trial " << trial;

        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
            {
                bool set = Pixel(pool, byTile, x, y);
                bool inSource = Pixel(pool, source, x, y);
                if (set)
                {
                    ASSERT_TRUE(inSource) << x << "," << y;
                    ASSERT_LE(DistanceToQuad(quad, Vec2{x + 0.5, y + 0.5}, counterClockwise), bound)
                        << "a pixel far from the quad, trial " << trial << " at " << x << "," << y;
                }
                else if (inSource)
                {
                    // The promise runs one way: a pixel may be covered without need, but one the
                    // quad overlaps must not be left out. The small area allows for rounding.
                    ASSERT_LT(OverlapArea(quad, x, y), 1e-3) << "trial " << trial << " misses " << x << "," << y;
                }
            }
        EXPECT_FALSE(byTile.RasteriseQuad(pool, {0, 0, 128, 128}, clipQuad, counterClockwise, source))
            << "nothing new the second time";
    }
}

TEST(CoverageRegion, RasteriseQuadEdgeCases)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    CoverageRegion full = Region(pool, {0, 0, 128, 128}, 0xFFFF);
    CoverageRegion target = Region(pool, {0, 0, 128, 128}, 0);

    // The whole screen and beyond: every mask 0xFFFF.
    const Vec2 screen[4] = {{-10, -10}, {-10, 140}, {140, 140}, {140, -10}};
    const float ones[4] = {1, 1, 1, 1};
    EXPECT_TRUE(target.RasteriseQuad(pool, {0, 0, 128, 128}, ToClip(screen, ones), false, full));
    for (uint32_t i = 0; i < target.MaskCount(); ++i)
        ASSERT_EQ(target.Masks(pool)[i], 0xFFFF) << i;

    // A band from x 10.25 to 119.5: pixels 10 and 119 are partly inside, so
    // covered; pixels 8 and 121 lie over a pixel away (the edges are long,
    // so the 0.01 term moves them by about a third of a pixel).
    memset(target.Masks(pool), 0, 2048);
    const Vec2 square[4] = {{10.25, -10}, {10.25, 140}, {119.5, 140}, {119.5, -10}};
    EXPECT_TRUE(target.RasteriseQuad(pool, {0, 0, 128, 128}, ToClip(square, ones), false, full));
    EXPECT_TRUE(Pixel(pool, target, 10, 15));
    EXPECT_TRUE(Pixel(pool, target, 119, 15));
    EXPECT_FALSE(Pixel(pool, target, 8, 15));
    EXPECT_FALSE(Pixel(pool, target, 121, 15));
    // The opposite winding flag turns every edge inside out: nothing inside.
    memset(target.Masks(pool), 0, 2048);
    target.RasteriseQuad(pool, {0, 0, 128, 128}, ToClip(square, ones), true, full);
    EXPECT_FALSE(Pixel(pool, target, 15, 15));

    // Only inside the rect and the target.
    CoverageRegion small = Region(pool, {8, 8, 16, 16}, 0);
    EXPECT_TRUE(small.RasteriseQuad(pool, {0, 0, 128, 128}, ToClip(screen, ones), false, full));
    EXPECT_EQ(small.Mask(pool, 2, 2), 0xFFFF);
    CoverageRegion none;
    none.Clear();
    // Pixel (15, 15) was just seen unset in the target and this quad covers it, so false can only
    // come from the source being empty, not from pixels already set.
    EXPECT_FALSE(target.RasteriseQuad(pool, {0, 0, 128, 128}, ToClip(screen, ones), false, none))
        << "an empty source adds nothing";
}

TEST(CoverageRegion, CopyFromTakesTheSharedColumns)
{
    auto fixture = MakePool();
    CoveragePool& pool = fixture->m_Pool;
    // Here are columns 1 and 2 of rows 0 and 1; the target below has columns 0 and 1 of rows 1 and
    // 2. They share the block at column 1, row 1, whose two masks are cells 2 and 3.
    CoverageRegion from = Region(pool, {8, 0, 24, 8}, 0x1234);
    CoverageRegion to = Region(pool, {0, 4, 16, 12}, 0);
    to.CopyFrom(pool, from);
    EXPECT_EQ(to.Mask(pool, 0, 1), 0) << "column 0 is not shared";
    EXPECT_EQ(to.Mask(pool, 2, 1), 0x1234);
    EXPECT_EQ(to.Mask(pool, 3, 1), 0x1234);
    EXPECT_EQ(to.Mask(pool, 2, 2), 0) << "row 2 is not shared";
}
