// The detail grid: resolution rules, layer reads and writes with their
// clamps and messages, the xorshift128 generator against values worked out
// from its formulas, the ordered dither's instance counts and the patch
// mesh's vertex cap.

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace
{
TEST(DetailDatabaseTest, TheResolutionGivesPatchesAndSamplesPerPatch)
{
    struct Case
    {
        int resolution, perPatch, patches, samples;
    };
    // A resolution per patch of 0 or below divides as 1 (no division by
    // zero, no negative patch count) and is raised to the 8 samples minimum.
    const Case cases[] = {{1024, 16, 64, 16}, {100, 4, 25, 8}, {64, 0, 64, 8}, {64, -3, 64, 8},
                          {-40, 8, 0, 8},     {8, 2000, 0, 1000}, {200000, 8, 10000, 8}};
    for (const Case& c : cases)
    {
        DetailDatabase details(nullptr, nullptr);
        details.SetDetailResolution(c.resolution, c.perPatch);
        SCOPED_TRACE(testing::Message() << c.resolution << ", " << c.perPatch);
        EXPECT_EQ(details.GetPatchCount(), c.patches);
        EXPECT_EQ(details.GetPatchSamples(), c.samples);
        EXPECT_EQ(details.GetResolution(), c.patches * c.samples);
        EXPECT_EQ(details.GetPatches().size(), size_t(c.patches) * size_t(c.patches));
    }
}

class DetailLayersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Details.GetDetailPrototypes().resize(4);
        m_Details.SetDetailResolution(32, 8); // 4 x 4 patches of 8 x 8
    }
    DetailDatabase m_Details {nullptr, nullptr};
};

TEST_F(DetailLayersTest, CountsAreClampedToAByteAndAnEmptiedLayerLeavesThePatch)
{
    const int in[2] = {300, -5};
    m_Details.SetLayers(3, 2, 2, 1, 1, in);
    int out[2] = {7, 7};
    m_Details.GetLayer(3, 2, 2, 1, 1, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    ASSERT_EQ(m_Details.GetPatches()[0].layerIndices, std::vector<uint8_t>({1}));
    EXPECT_EQ(m_Details.GetPatches()[0].numberOfObjects.size(), 64u);
    EXPECT_EQ(m_Details.GetPatches()[0].numberOfObjects[2 * 8 + 3], 255);
    EXPECT_FALSE(m_Details.IsPatchEmpty(0, 0));
    EXPECT_FALSE(m_Details.IsPatchDirty(0, 0)); // cleared after the change is announced

    // A layer across two patches, then zeros over all of it.
    std::vector<int> block(12 * 2, 4);
    m_Details.SetLayers(2, 0, 12, 2, 2, block.data());
    EXPECT_EQ(m_Details.GetPatches()[1].layerIndices, std::vector<uint8_t>({2}));
    std::vector<int> zeros(12 * 2, 0);
    m_Details.SetLayers(2, 0, 12, 2, 2, zeros.data());
    EXPECT_EQ(m_Details.GetPatches()[0].layerIndices, std::vector<uint8_t>({1}));
    EXPECT_TRUE(m_Details.IsPatchEmpty(1, 0));
    EXPECT_TRUE(m_Details.GetPatches()[1].layerIndices.empty());
}

// A rectangle starting beyond the grid's edge touches nothing (the last
// patch's last texel would lie before the caller's array).
TEST_F(DetailLayersTest, ARectangleBeyondTheGridTouchesNoTexel)
{
    const int in[4] = {9, 9, 9, 9};
    m_Details.SetLayers(40, 40, 2, 2, 1, in);
    EXPECT_TRUE(m_Details.IsPatchEmpty(3, 3));
    int out[4] = {7, 7, 7, 7};
    const int one = 1;
    m_Details.SetLayers(31, 31, 1, 1, 1, &one);
    m_Details.GetLayer(40, 40, 2, 2, 1, out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(m_Details.GetSupportedLayers(40, 40, 2, 2, nullptr), 0);
    m_Details.GetLayer(31, 31, 1, 1, 1, out);
    EXPECT_EQ(out[0], 1);
}

TEST_F(DetailLayersTest, SupportedLayersOfTwoPatchesComeInIncreasingOrder)
{
    const int one = 1;
    m_Details.SetLayers(1, 1, 1, 1, 3, &one);  // patch (0, 0): prototype 3
    m_Details.SetLayers(9, 1, 1, 1, 1, &one);  // patch (1, 0): prototype 1
    m_Details.SetLayers(20, 20, 1, 1, 2, &one); // patch (2, 2): outside the rectangle
    int layers[4] = {};
    EXPECT_EQ(m_Details.GetSupportedLayers(0, 0, 12, 4, nullptr), 2);
    ASSERT_EQ(m_Details.GetSupportedLayers(0, 0, 12, 4, layers), 2);
    EXPECT_EQ(layers[0], 1);
    EXPECT_EQ(layers[1], 3);
}

TEST(DetailDatabaseTest, LayerCallsReportAZeroResolutionAndABadPrototype)
{
    DetailDatabase details(nullptr, nullptr);
    details.GetDetailPrototypes().resize(1);
    LogCapture log;
    int value = 5;
    EXPECT_EQ(details.GetSupportedLayers(0, 0, 4, 4, nullptr), 0);
    details.GetLayer(0, 0, 1, 1, 0, &value);
    details.SetLayers(0, 0, 1, 1, 0, &value);
    EXPECT_EQ(log.Count("Terrain has zero detail resolution"), 3u);
    details.SetDetailResolution(16, 8);
    details.SetLayers(0, 0, 1, 1, 1, &value);
    EXPECT_EQ(log.Count("Detail index out of bounds in DetailDatabase.SetLayers"), 1u);
    EXPECT_TRUE(details.IsPatchEmpty(0, 0));
    details.RemoveDetailPrototype(0);
    EXPECT_EQ(log.Count("only implemented in editor"), 1u);
    EXPECT_EQ(details.GetDetailPrototypes().size(), 1u);
}

// Values worked out from the generator's formulas: the seed-0 state's first
// steps, a seed's four words and steps, and a float of 23 bits.
TEST(DetailDatabaseTest, TheXorshiftGeneratorFollowsItsFormulas)
{
    DetailDatabase::Random fresh;
    EXPECT_EQ(fresh.Next(), 0x714AC516u);
    EXPECT_EQ(fresh.Next(), 0x714AC336u);

    DetailDatabase::Random seeded;
    seeded.Seed(1013 * 3 + 5);
    EXPECT_EQ(seeded.x, 3044u);
    EXPECT_EQ(seeded.y, 2308814069u);
    EXPECT_EQ(seeded.z, 4290937258u);
    EXPECT_EQ(seeded.w, 1120346643u);
    EXPECT_EQ(seeded.Next(), 1117281924u);
    EXPECT_EQ(seeded.Next(), 650539070u);
    EXPECT_EQ(seeded.Next(), 3454167709u);

    DetailDatabase::Random f;
    f.Seed(7);
    // Step 0x5C3EBF32: its low 23 bits 0x3EBF32 x (2^-23 + 2^-46).
    EXPECT_FLOAT_EQ(f.NextFloat(), 0.4902098774909973f);
}

TEST(DetailDatabaseTest, TheDitherKeepsOneObjectOfHalfDensityWhereItsEntryIs33OrMore)
{
    int kept = 0;
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
        {
            const int entry = DetailDatabase::DitherEntry(x, z);
            EXPECT_EQ(DetailDatabase::InstancesOfTexel(x, z, 1, 0.5f), entry >= 33 ? 1 : 0) << x << ", " << z;
            EXPECT_EQ(DetailDatabase::InstancesOfTexel(x + 8, z + 16, 3, 1.0f), 3);
            kept += DetailDatabase::InstancesOfTexel(x, z, 1, 0.5f);
        }
    EXPECT_EQ(kept, 32);
    EXPECT_EQ(DetailDatabase::DitherEntry(0, 1), 49);
    EXPECT_EQ(DetailDatabase::DitherEntry(1, 0), 33);
    EXPECT_EQ(DetailDatabase::DitherEntry(7, 7), 22);
    // Densities above 1 count as 1, so the counting pass stays an upper bound.
    EXPECT_EQ(DetailDatabase::InstancesOfTexel(2, 3, 10, 4.0f), 10);
}

TEST(DetailDatabaseTest, APatchMeshNeverExceeds50000Vertices)
{
    DetailDatabase details(nullptr, nullptr);
    details.GetDetailPrototypes().resize(3);
    // A grass quad (4 vertices, 6 indices), a 7-vertex mesh, and a prototype
    // of another render mode.
    DetailPrototype& quad = details.GetDetailPrototypes()[0];
    quad.renderMode = 0;
    quad.vertices.resize(4);
    quad.triangles.resize(6);
    DetailPrototype& rock = details.GetDetailPrototypes()[1];
    rock.renderMode = 0;
    rock.vertices.resize(7);
    rock.triangles.resize(9);
    details.GetDetailPrototypes()[2].renderMode = 1;
    details.GetDetailPrototypes()[2].vertices.resize(3);
    details.GetDetailPrototypes()[2].triangles.resize(3);
    details.SetDetailResolution(64, 64); // one patch of 64 x 64
    const std::vector<int> full(64 * 64, 255);
    details.SetLayers(0, 0, 64, 64, 0, full.data());
    details.SetLayers(0, 0, 64, 64, 1, full.data());
    int vertices = 0, indices = 0;
    details.CountPatchMesh(0, 0, 0, 1.0f, vertices, indices);
    // 64 x 64 x 255 quads exceed the cap: 12500 quads fill it, no rock fits.
    EXPECT_EQ(vertices, 50000);
    EXPECT_EQ(indices, 12500 * 6);
    details.CountPatchMesh(0, 0, 1, 1.0f, vertices, indices);
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(indices, 0);

    // A few: 2 quads and 3 rocks (7 vertices each).
    details.SetDetailResolution(8, 8);
    const int two = 2, three = 3;
    details.SetLayers(0, 0, 1, 1, 0, &two);
    details.SetLayers(5, 5, 1, 1, 1, &three);
    details.CountPatchMesh(0, 0, 0, 1.0f, vertices, indices);
    EXPECT_EQ(vertices, 2 * 4 + 3 * 7);
    EXPECT_EQ(indices, 2 * 6 + 3 * 9);
}
TEST(DetailDatabaseTest, ATexturePrototypesQuadTakesItsAtlasRectangle)
{
    DetailPrototype grass;
    DetailDatabase::SetBillboardQuad(grass);
    ASSERT_EQ(grass.vertices.size(), 4u);
    EXPECT_EQ(grass.vertices[1], Vector3f(-0.5f, 1.0f, 0.0f));
    EXPECT_EQ(grass.triangles, std::vector<uint16_t>({0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(grass.colors[0].r, 160);
    EXPECT_EQ(grass.colors[0].a, 0);
    EXPECT_EQ(grass.colors[2].a, 255);
    DetailDatabase::MapIntoAtlas(grass, Rectf(0.5f, 0.0f, 0.25f, 1.0f));
    const Vector2f expected[4] = {Vector2f(0.5f, 0.0f), Vector2f(0.5f, 1.0f), Vector2f(0.75f, 1.0f),
                                  Vector2f(0.75f, 0.0f)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grass.uvs[size_t(i)], expected[i]) << i;
}
} // namespace
