// Terrain data in a game description: "asset TerrainData" with its
// resolution, size, height formula and splat layers arrives in the loaded
// asset (heights as the formula gives them, the alphamap made beside it),
// and statements that cannot be used are refused at their line.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
class WrittenTerrainTest : public WrittenFolderTest
{
protected:
    WrittenTerrainTest() : WrittenFolderTest("writtenterrain") {}
    // Writes the folder, registers the classes and then starts loading, in that order. If the
    // write fails fatally, the helper returns before anything tries to load the folder.
    void WriteAndStartLoading(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(Write(text));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterTerrainModule();
            }
        } startup;
        RunClassStartup(startup);
        StartLoading();
    }
};

TEST_F(WrittenTerrainTest, ATerrainArrivesWithItsFormulasHeightsAndItsSplats)
{
    WriteAndStartLoading(R"(
scene mainData shared sharedassets0.assets
asset Texture2D Grass size 4 4 color 10 200 30 255
asset TerrainData Field resolution 65 size 64 10 32 heights 0.25 0 0.5 splat Grass 8 16
)");
    // The terrain is an asset, so it is looked for in the shared file and not in the scene's own.
    const std::vector<TerrainData*> terrains = Loaded<TerrainData>("sharedassets0.assets");
    ASSERT_EQ(terrains.size(), 1u);
    TerrainData& data = *terrains[0];
    const Heightmap& h = data.GetHeightmap();
    EXPECT_EQ(h.GetWidth(), 65);
    EXPECT_EQ(h.GetLevels(), 2);
    // 65 samples have 64 gaps between them, so the spacing is 64 / 64 = 1 along x and 32 / 64 =
    // 0.5 along z. The middle number is the terrain's full height.
    EXPECT_EQ(h.GetScale(), Vector3f(1.0f, 10.0f, 0.5f));
    // 0.25 + 0.5 z / 64, stored as floor(v x 32766 + 0.5).
    for (int z : {0, 16, 64})
        EXPECT_EQ(h.GetRawHeight(7, z), int(std::floor((0.25f + 0.5f * float(z) / 64.0f) * 32766.0f + 0.5f))) << z;
    const SplatDatabase& splats = data.GetSplatDatabase();
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 1u);
    EXPECT_EQ(splats.GetSplatPrototypes()[0].tileSize, Vector2f(8, 16));
    Texture2D* grass = splats.GetSplatPrototypes()[0].texture.Resolve();
    ASSERT_NE(grass, nullptr);
    EXPECT_STREQ(grass->GetName(), "Grass");
    Texture2D* alphamap = splats.GetAlphaTexture(0);
    ASSERT_NE(alphamap, nullptr);
    EXPECT_STREQ(alphamap->GetName(), "SplatAlpha 0");
    EXPECT_EQ(alphamap->GetDataWidth(), splats.GetAlphamapResolution());
    // With a single splat layer, the first channel carries the full weight and the other three
    // nothing.
    EXPECT_EQ(alphamap->GetPixel(0, 9, 2), ColorRGBA(1, 0, 0, 0));
    // The terrain goes here, so neither data nor the heightmap and splat references taken from it
    // may be used after this line.
    Object::Delete(&data);
}

TEST_F(WrittenTerrainTest, TerrainStatementsThatCannotBeUsedAreRefusedAtTheirLine)
{
    const char* const head = "scene mainData shared sharedassets0.assets\n";
    const struct
    {
        // The statement under test and the beginning of its error. The splat case is refused for
        // its tile size of 0, although no texture Grass is declared in that text either: reading
        // does not look the name up.
        const char* asset;
        const char* reason;
    } cases[] = {
        {"asset TerrainData T resolution 20\n", "line 2: a terrain's resolution is a whole number from 33 to 4097"},
        {"asset TerrainData T size 0 10 5\n", "line 2: a terrain's size is 'size X HEIGHT Z', X and Z above 0"},
        {"asset TerrainData T heights 0 1\n", "line 2: a terrain's heights are"},
        {"asset TerrainData T splat Grass 0 4\n", "line 2: a terrain's splat is"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(std::string(head) + c.asset, m_Folder, description, error)) << c.asset;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the reason.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
    // A splat over no texture of the scene stops the write.
    LogCapture log;
    // Reading accepts the unknown texture name and the write refuses it. The reason then goes to
    // the log and not to an error string, so the capture has to exist before WriteDataFolder runs.
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription(std::string(head) + "asset TerrainData T splat Nothing 4 4\n", m_Folder,
                                    description, error))
        << error;
    description.builtinResources = false;
    EXPECT_FALSE(WriteDataFolder(m_Folder, description));
    EXPECT_EQ(log.Count("a terrain's splat names no Texture2D of the scene: 'Nothing'"), 1u);
}
} // namespace
