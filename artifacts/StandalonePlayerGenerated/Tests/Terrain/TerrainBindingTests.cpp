// The terrain data's scripting API over the started player: the height
// block checks (reads and writes alike), the alphamap argument check, the
// detail resolution and supported layers, tree instances copied whole and
// kept on a null array, and splat prototypes whose destroyed texture is
// stored as none.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kCalls = "TerrainTests.Calls";

class TerrainBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsStarted()) << StartError();
        // The assertion above leaves SetUp at once when the player did not start, and gtest then
        // skips the test body. 33 is the heightmap width that the first test reads back.
        CallStatic(kCalls, "Make", {33});
    }
};

TEST_F(TerrainBindingsTest, HeightBlocksOutsideTheHeightmapRaiseTheEnginesArgumentException)
{
    ASSERT_EQ(CallStatic(kCalls, "Width").Int(), 33);
    // The full width in two rows gives 33 x 2 = 66 samples.
    EXPECT_EQ(CallStatic(kCalls, "HeightsLength", {0, 0, 33, 2}).Int(), 66);
    // The far corner: 32 + 1 = 33 just touches the edge, so a single sample is returned.
    EXPECT_EQ(CallStatic(kCalls, "HeightsLength", {32, 32, 1, 1}).Int(), 1);
    struct Block
    {
        int x, y, width, height;
    };
    // Each block breaks one bound: 0 + 34 and 1 + 33 both pass the width of 33, 33 + 1 passes the
    // height, and the last two have a negative base and a negative size.
    for (const Block& b : {Block {0, 0, 34, 1}, Block {1, 0, 33, 1}, Block {0, 33, 1, 1}, Block {-1, 0, 1, 1},
                           Block {0, 0, -1, 1}})
    {
        const CallResult r = CallStatic(kCalls, "HeightsLength", {b.x, b.y, b.width, b.height});
        // The trace adds the block's four numbers to a failure of either check below.
        SCOPED_TRACE(testing::Message() << b.x << ", " << b.y << ", " << b.width << ", " << b.height);
        EXPECT_EQ(r.exceptionType, "System.ArgumentException");
        EXPECT_EQ(r.exceptionMessage, "Trying to access out-of-bounds terrain height information.");
    }
    // Writes check their block the same way: a negative base never reaches
    // the samples.
    CallStatic(kCalls, "SetHeight", {4, 5, 0.5f});
    EXPECT_NEAR(CallStatic(kCalls, "Height", {4, 5}).Float(), 0.5f, 1.0f / 32766.0f);
    const CallResult negative = CallStatic(kCalls, "SetHeight", {-1, 0, 0.5f});
    EXPECT_EQ(negative.exceptionMessage, "Trying to access out-of-bounds terrain height information.");
    // Column 33 is one past the last, 32.
    const CallResult beyond = CallStatic(kCalls, "SetHeight", {33, 0, 0.5f});
    EXPECT_EQ(beyond.exceptionType, "System.ArgumentException");
}

TEST_F(TerrainBindingsTest, AlphamapsRefuseNegativeArgumentsAndTexturesOutOfRangeAreNull)
{
    const CallResult r = CallStatic(kCalls, "AlphamapsLength", {0, 0, -1, 1});
    EXPECT_EQ(r.exceptionType, "System.ArgumentException");
    EXPECT_EQ(r.exceptionMessage, "Invalid argument for GetAlphaMaps");
    EXPECT_FALSE(CallStatic(kCalls, "AlphamapsLength", {0, 0, 2, 2}).Threw());
    // An index with no texture gives null instead of an exception, on either side of the range.
    EXPECT_TRUE(CallStatic(kCalls, "AlphamapTextureIsNull", {5}).Bool());
    EXPECT_TRUE(CallStatic(kCalls, "AlphamapTextureIsNull", {-1}).Bool());
}

TEST_F(TerrainBindingsTest, DetailResolutionAndSupportedLayers)
{
    // 1024 / 16 gives 64 patches of 16, so the resolution is unchanged. Below 8, the requested
    // patch size still decides the number of patches (100 / 4 = 25), but each patch counts as 8.
    EXPECT_EQ(CallStatic(kCalls, "DetailResolution", {1024, 16}).Int(), 1024);
    EXPECT_EQ(CallStatic(kCalls, "DetailResolution", {100, 4}).Int(), 200); // 25 patches of 8
    EXPECT_EQ(CallStatic(kCalls, "DetailResolution", {64, 0}).Int(), 512);  // 64 patches of 8
    EXPECT_EQ(CallStatic(kCalls, "SupportedLayers").text, "");
}

TEST_F(TerrainBindingsTest, ANullTreeArrayRaisesAndKeepsTheTrees)
{
    EXPECT_EQ(CallStatic(kCalls, "SetTrees", {2}).Int(), 2);
    // The second element is read because a wrong element size in the copy would not show on the
    // first.
    EXPECT_EQ(CallStatic(kCalls, "SecondTreeWidth").Float(), 2.0f);
    const CallResult r = CallStatic(kCalls, "SetNullTrees");
    EXPECT_EQ(r.exceptionType, "System.NullReferenceException");
    EXPECT_EQ(r.exceptionMessage, "(null)");
    // The refusal comes before the stored trees are touched, so both are still there.
    EXPECT_EQ(CallStatic(kCalls, "TreeCount").Int(), 2);
    EXPECT_EQ(CallStatic(kCalls, "SetInvalidTrees").Int(), 0);
}

TEST_F(TerrainBindingsTest, ADestroyedSplatTextureIsStoredAsNone)
{
    EXPECT_EQ(CallStatic(kCalls, "Splats").text, "2 True 4 True layers 2");
    const CallResult r = CallStatic(kCalls, "NullSplat");
    EXPECT_EQ(r.exceptionType, "System.NullReferenceException");
    EXPECT_EQ(r.exceptionMessage, "(null)");
}

// A multiset keeps duplicates, so a name's count tells a missing binding (0) from a repeated one
// (2).
void Collect(const char* name, const void*, void* context)
{
    static_cast<std::multiset<std::string>*>(context)->insert(name);
}

// A plain TEST, outside the fixture: walking the registered names needs no terrain data.
TEST(TerrainBindingNames, TheTerrainAndTreeNativesAreRegisteredOnce)
{
    std::multiset<std::string> registered;
    ForEachScriptingBinding(Collect, &registered);
    for (const char* name :
         {"Terrain::Construct", "Terrain::Cleanup", "Terrain::Internal_OnEnable", "Terrain::Internal_OnDisable",
          "Terrain::get_activeTerrain", "Terrain::get_activeTerrains", "Terrain::Internal_SetLightmapSize",
          "Tree::get_data", "Tree::set_data", "TerrainData::GetHeights", "TerrainData::set_treeInstances",
          "TerrainData::GetAlphamaps", "TerrainData::set_splatPrototypes"})
        EXPECT_EQ(registered.count(std::string("KavioEngine.") + name), 1u) << name;
}
} // namespace
