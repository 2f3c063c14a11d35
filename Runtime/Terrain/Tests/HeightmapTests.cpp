// The heightmap against numbers worked out by hand from its rules: adjusted
// sizes, levels and patch counts, quantised samples, clamped reads, heights,
// Sobel normals and steepness on a hand-made slope; every patch error and
// bound against a brute-force scan written here; a delayed edit and its
// recomputation; the words of the physics height field.

#include <cmath>
#include <limits>
#include <set>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using namespace terraintest;

TEST(HeightmapSizes, AdjustedSizesFollowTheSeventeenthsRule)
{
    const int cases[][2] = {{0, 33},   {17, 33},   {33, 33},   {129, 129},   {257, 257},   {272, 257}, {288, 257},
                            {289, 513}, {512, 513}, {513, 513}, {4097, 4097}, {4369, 8193}};
    for (const auto& c : cases)
        EXPECT_EQ(Heightmap::GetAdjustedSize(c[0]), c[1]) << c[0];
}

TEST_F(TerrainTest, ANewResolutionGivesItsLevelsAndFlatTables)
{
    TerrainData& data = NewTerrainData(513);
    const Heightmap& h = data.GetHeightmap();
    EXPECT_EQ(h.GetLevels(), 5);
    EXPECT_EQ(h.GetPatchCount(), 1024 + 256 + 64 + 16 + 4 + 1);
    EXPECT_EQ(h.GetPrecomputedErrors().size(), 1365u);
    EXPECT_EQ(h.GetMinMaxPatchHeights().size(), 2730u);
    for (float v : h.GetMinMaxPatchHeights())
        ASSERT_EQ(v, 0.0f);
    // Level 0 first, row by row, the root last.
    EXPECT_EQ(h.GetPatchIndex(3, 2, 0), 2 * 32 + 3);
    EXPECT_EQ(h.GetPatchIndex(1, 1, 1), 1024 + 16 + 1);
    EXPECT_EQ(h.GetPatchIndex(0, 0, 5), 1364);
    Object::Delete(&data);
}

TEST_F(TerrainTest, SetHeightsQuantisesAndClampsAndReadsClampIntoTheGrid)
{
    TerrainData& data = NewTerrainData();
    Heightmap& h = data.GetHeightmap();
    const float values[4] = {1.0f, 0.5f, -0.25f, 3.0f};
    h.SetHeights(4, 10, 4, 1, values, false);
    EXPECT_EQ(h.GetRawHeight(4, 10), 32766);
    EXPECT_EQ(h.GetRawHeight(5, 10), 16383);
    EXPECT_EQ(h.GetRawHeight(6, 10), 0);
    EXPECT_EQ(h.GetRawHeight(7, 10), 32766);
    float back[4];
    h.GetHeights(4, 10, 4, 1, back);
    EXPECT_EQ(back[1], 16383.0f / 32766.0f);
    const float edge = 0.75f;
    h.SetHeights(0, 10, 1, 1, &edge, false);
    h.SetHeights(32, 3, 1, 1, &edge, false);
    EXPECT_EQ(h.GetHeight(-5, 10), h.GetHeight(0, 10));
    EXPECT_EQ(h.GetHeight(32, 3), h.GetHeight(33, 3));
    EXPECT_EQ(h.GetHeight(32, 3), h.GetHeight(40, 3));
    EXPECT_NEAR(h.GetHeight(32, 3), 0.75f, 1e-4f);
    // Coordinates beyond the terrain (or not numbers) read its edge.
    EXPECT_EQ(h.GetInterpolatedHeight(3.0f, 10.0f / 32.0f), h.GetHeight(32, 10));
    EXPECT_EQ(h.GetInterpolatedHeight(-1e30f, 10.0f / 32.0f), h.GetHeight(0, 10));
    EXPECT_EQ(h.GetInterpolatedHeight(std::nanf(""), 0.0f), h.GetHeight(0, 0));
    EXPECT_EQ(h.GetInterpolatedNormal(std::numeric_limits<float>::infinity(), 0.5f).y,
              h.GetInterpolatedNormal(1.0f, 0.5f).y);
    Object::Delete(&data);
}

// World height x along x (samples of 1000 x with a full height of
// 32.766), sample spacing 1: a 45-degree slope.
TEST_F(TerrainTest, ASlopeOfOneUnitPerSampleHasHandNormalsAndFortyFiveDegrees)
{
    TerrainData& data = NewTerrainData();
    Heightmap& h = data.GetHeightmap();
    h.SetSize(Vector3f(32, 32.766f, 32));
    std::vector<float> heights(33 * 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            heights[size_t(z * 33 + x)] = float(x) * 1000.0f / 32766.0f;
    h.SetHeights(0, 0, 33, 33, heights.data(), false);
    EXPECT_EQ(h.GetRawHeight(7, 3), 7000);
    EXPECT_EQ(h.GetSize(), Vector3f(32, 32.766f, 32));
    EXPECT_NEAR(h.GetHeight(7, 3), 7.0f, 1e-4f);
    EXPECT_NEAR(h.GetInterpolatedHeight(0.5f, 0.25f), 16.0f, 1e-4f);
    // Between samples 7 and 8 along x: 7.5.
    EXPECT_NEAR(h.GetInterpolatedHeight(7.5f / 32.0f, 0.5f), 7.5f, 1e-4f);
    const float r = 1.0f / std::sqrt(2.0f);
    for (float u : {0.25f, 0.5f, 0.8f})
    {
        const Vector3f n = h.GetInterpolatedNormal(u, 0.5f);
        EXPECT_NEAR(n.x, -r, 1e-4f);
        EXPECT_NEAR(n.y, r, 1e-4f);
        EXPECT_NEAR(n.z, 0.0f, 1e-5f);
        EXPECT_NEAR(h.GetSteepness(u, 0.5f), 45.0f, 1e-2f);
    }
    // The flat terrain: straight up, steepness 0.
    TerrainData& flat = NewTerrainData();
    EXPECT_EQ(flat.GetHeightmap().GetInterpolatedNormal(0.3f, 0.6f), Vector3f(0, 1, 0));
    EXPECT_EQ(flat.GetHeightmap().GetSteepness(0.3f, 0.6f), 0.0f);
    Object::Delete(&flat);
    Object::Delete(&data);
}

// The error of a patch as its definition reads: the largest distance of a
// fine sample from the bilinear surface through the patch's own vertices.
double BruteForceError(const Heightmap& h, int px, int pz, int level)
{
    if (level == 0)
        return 0.0;
    const int s = 1 << level;
    auto world = [&](int x, int z) { return double(h.GetHeight(x, z)); };
    double worst = 0.0;
    for (int i = 0; i <= 16 * s; ++i)
        for (int j = 0; j <= 16 * s; ++j)
        {
            const int ci = std::min(i / s, 15), cj = std::min(j / s, 15);
            const double ti = double(i) / s - ci, tj = double(j) / s - cj;
            auto g = [&](int a, int b) { return world(s * (16 * px + a), s * (16 * pz + b)); };
            const double a = g(ci, cj) + (g(ci + 1, cj) - g(ci, cj)) * ti;
            const double b = g(ci, cj + 1) + (g(ci + 1, cj + 1) - g(ci, cj + 1)) * ti;
            worst = std::max(worst, std::fabs(world(16 * s * px + i, 16 * s * pz + j) - (a + (b - a) * tj)));
        }
    return worst;
}

std::vector<float> NoisyHeights(int n, uint32_t seed)
{
    std::vector<float> heights(size_t(n) * n);
    for (float& v : heights)
    {
        seed = seed * 1664525u + 1013904223u;
        v = float(seed >> 16) / 65535.0f;
    }
    return heights;
}

TEST_F(TerrainTest, EveryPatchErrorAndBoundEqualsABruteForceScan)
{
    TerrainData& data = NewTerrainData(129);
    Heightmap& h = data.GetHeightmap();
    h.SetSize(Vector3f(256, 20, 128));
    const std::vector<float> heights = NoisyHeights(129, 7);
    h.SetHeights(0, 0, 129, 129, heights.data(), false);
    for (int level = 0; level <= h.GetLevels(); ++level)
    {
        const int count = 1 << (h.GetLevels() - level);
        for (int pz = 0; pz < count; ++pz)
            for (int px = 0; px < count; ++px)
            {
                EXPECT_NEAR(h.GetPatchError(px, pz, level), BruteForceError(h, px, pz, level), 1e-4)
                    << px << " " << pz << " " << level;
                // Bounds from the patch's own 17 x 17 vertices only.
                const int s = 1 << level;
                float lo = 1e30f, hi = -1e30f;
                for (int i = 0; i <= 16; ++i)
                    for (int j = 0; j <= 16; ++j)
                    {
                        const float v = h.GetHeight(s * (16 * px + i), s * (16 * pz + j));
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                const AABB box = h.GetPatchBounds(px, pz, level);
                EXPECT_NEAR(box.GetMin().y, lo, 1e-4f);
                EXPECT_NEAR(box.GetMax().y, hi, 1e-4f);
                EXPECT_FLOAT_EQ(box.GetMin().x, float(16 * s * px) * 2.0f);
                EXPECT_FLOAT_EQ(box.GetMax().z, float(16 * s * (pz + 1)) * 1.0f);
            }
    }
    // A new full height rescales every error but leaves the normalized
    // bounds as they were.
    const std::vector<float> bounds = h.GetMinMaxPatchHeights();
    const float rootError = h.GetPatchError(0, 0, 3);
    h.SetSize(Vector3f(256, 40, 128));
    EXPECT_EQ(h.GetMinMaxPatchHeights(), bounds);
    EXPECT_NEAR(h.GetPatchError(0, 0, 3), 2.0f * rootError, 1e-4f);
    Object::Delete(&data);
}

TEST_F(TerrainTest, ADelayedEditLeavesInfiniteErrorsUntilTheyAreRecomputedFinestFirst)
{
    TerrainData& data = NewTerrainData(129);
    Heightmap& h = data.GetHeightmap();
    h.SetSize(Vector3f(128, 10, 128));
    const std::vector<float> block = NoisyHeights(5, 3);
    const int xBase = 40, zBase = 70, w = 5, n = 5;
    h.SetHeights(xBase, zBase, w, n, block.data(), true);
    // The patches a block touches, by the margin rule of one coarse step.
    std::set<int> touched;
    for (int level = 0; level <= h.GetLevels(); ++level)
    {
        const int s = 1 << level, count = 1 << (h.GetLevels() - level);
        for (int pz = 0; pz < count; ++pz)
            for (int px = 0; px < count; ++px)
                if (16 * s * px <= xBase + w && 16 * s * px + 17 * s >= xBase && 16 * s * pz <= zBase + n &&
                    16 * s * pz + 17 * s >= zBase)
                    touched.insert(h.GetPatchIndex(px, pz, level));
    }
    // (32..48, 64..80) at level 0, (32..64, 64..96) at 1, (0..64, 64..128) at
    // 2 and the root.
    EXPECT_EQ(touched.size(), 4u);
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < h.GetPatchCount(); ++i)
        EXPECT_EQ(h.GetPrecomputedErrors()[size_t(i)] == inf, touched.count(i) == 1) << i;
    // The bounds are current already.
    const int leaf = h.GetPatchIndex(2, 4, 0);
    ASSERT_TRUE(touched.count(leaf));
    EXPECT_GT(h.GetMinMaxPatchHeights()[size_t(2 * leaf + 1)], 0.0f);
    std::vector<int> recomputed;
    h.RecomputeInvalidPatches(recomputed);
    EXPECT_EQ(recomputed, std::vector<int>(touched.begin(), touched.end()));
    for (int i : recomputed)
        EXPECT_NE(h.GetPrecomputedErrors()[size_t(i)], inf);
    EXPECT_NEAR(h.GetPatchError(0, 0, 3), BruteForceError(h, 0, 0, 3), 1e-4);
    h.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
    Object::Delete(&data);
}

// Bits 0-15 the height, 16-22 the material, 23 the tessellation flag, 24-30
// the material again, 31 clear; the grid as the samples lie (x rows).
TEST_F(TerrainTest, TheHeightFieldDescriptionLaysOutItsSampleWords)
{
    TerrainData& data = NewTerrainData();
    Heightmap& h = data.GetHeightmap();
    const float values[2] = {1.0f, 0.5f};
    h.SetHeights(3, 5, 1, 2, values, false);
    PhysicsKit::HeightFieldDesc desc;
    std::vector<uint32_t> samples;
    h.BuildHeightFieldDesc(desc, samples);
    EXPECT_EQ(desc.rows, 33u);
    EXPECT_EQ(desc.columns, 33u);
    EXPECT_EQ(desc.sampleStride, 4u);
    EXPECT_EQ(desc.convexEdgeThreshold, 4.0f);
    EXPECT_EQ(desc.samples, samples.data());
    ASSERT_EQ(samples.size(), 33u * 33u);
    EXPECT_EQ(samples[3 * 33 + 5], 0x00807FFEu); // 32766 | tessellation flag
    EXPECT_EQ(samples[3 * 33 + 6], 0x00803FFFu); // 16383
    EXPECT_EQ(samples[0], 0x00800000u);
    EXPECT_EQ(h.GetMaterialIndex(), 0);
    // Without a physics module there is no field, and asking makes none.
    EXPECT_EQ(h.GetPhysicsHeightField(), nullptr);
    Object::Delete(&data);
}
} // namespace
