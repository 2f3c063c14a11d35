// TerrainData's stored form typed by hand from the layout in both byte
// orders (splat records of 32 bytes, detail prototypes of 84, tree
// instances of 32 with their colours byte for byte, tree prototypes of 12,
// a patch's 5-entry layer array padded by 3 zero bytes, an odd height count
// padded by 2) and written back; a version-1 detail prototype; stored arrays
// that disagree with the stored sizes; the defaults of a new asset; the user
// set and "OnTerrainChanged", the last one sent while the asset dies.

#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using namespace terraintest;

const int kSamples = 33 * 33; // odd: two zero bytes follow

uint16_t SampleAt(int i)
{
    return uint16_t((i * 37) % 32767);
}

// Everything but the heightmap's tables, which `heights`, `errors` and
// `minMax` give (counts as stored).
std::vector<UInt8> StoredTerrain(bool big, int heights = kSamples, int errors = 5, int minMax = 10, int width = 33,
                                 int levels = 1)
{
    Bytes b(big);
    b.I32(4).Raw({'H', 'i', 'l', 'l'}).Align();
    // m_SplatDatabase: one prototype (32 bytes), one alphamap, resolutions.
    b.I32(1).Ref().Ref().F32(15).F32(10).F32(1).F32(2);
    b.I32(1).Ref();
    b.I32(256).I32(128);
    // m_DetailDatabase: one patch with 5 layer entries and 2 counts.
    b.I32(1);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        b.F32(f);
    b.I32(5).Raw({1, 2, 3, 4, 5}).Align();
    b.I32(2).Raw({7, 8}).Align();
    // One detail prototype: 84 bytes.
    b.I32(1).Ref().Ref();
    for (float f : {0.5f, 3.0f, 0.25f, 4.0f, 7.0f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f})
        b.F32(f);
    b.I32(1).I32(1);
    b.I32(1).I32(16);                                       // m_PatchCount, m_PatchSamples
    b.I32(1).F32(0.0f).F32(90.0f).F32(0.0f);                // m_RandomRotations
    b.F32(0.7f).F32(0.6f).F32(0.5f).F32(0.0f);              // WavingGrassTint
    b.F32(0.25f).F32(0.5f).F32(0.75f);                      // strength, amount, speed
    b.I32(1).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.5f).F32(2.5f); // a tree instance
    b.Raw({1, 2, 3, 4}).Raw({5, 6, 7, 8}).I32(0);           // its colours, prototype 0
    b.I32(1).Ref().F32(0.5f);                               // a tree prototype: 12 bytes
    b.I32(0);                                               // m_PreloadTextureAtlasData
    // m_Heightmap.
    b.I32(heights);
    for (int i = 0; i < heights; ++i)
        b.U16(SampleAt(i));
    b.Align();
    b.I32(errors);
    for (int i = 0; i < errors; ++i)
        b.F32(0.0f);
    b.I32(minMax);
    for (int i = 0; i < minMax; ++i)
        b.F32(0.0f);
    b.Ref();
    b.I32(width).I32(width).I32(levels);
    b.F32(2.0f).F32(50.0f).F32(3.0f);
    return b.data;
}

TEST_F(TerrainTest, TheStoredFormReadsInBothByteOrdersAndWritesBackByteForByte)
{
    // The layout's fixed paddings, counted from the stored bytes themselves.
    {
        const std::vector<UInt8> bytes = StoredTerrain(false);
        const size_t heightsEnd = bytes.size() - (4 + 5 * 4 + 4 + 10 * 4 + 8 + 12 + 12);
        EXPECT_EQ(bytes[heightsEnd - 1], 0);
        EXPECT_EQ(bytes[heightsEnd - 2], 0);
        EXPECT_EQ(heightsEnd % 4, 0u);
    }
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        TerrainData& data = NewTerrainData();
        const std::vector<UInt8> bytes = StoredTerrain(big);
        ASSERT_EQ(ReadStreamed(data, bytes, big), bytes.size());
        EXPECT_STREQ(data.GetName(), "Hill");

        const SplatDatabase& splats = data.GetSplatDatabase();
        ASSERT_EQ(splats.GetSplatPrototypes().size(), 1u);
        EXPECT_EQ(splats.GetSplatPrototypes()[0].tileSize, Vector2f(15, 10));
        EXPECT_EQ(splats.GetSplatPrototypes()[0].tileOffset, Vector2f(1, 2));
        EXPECT_EQ(splats.GetAlphaTextureCount(), 1);
        EXPECT_EQ(splats.GetAlphamapResolution(), 256);
        EXPECT_EQ(splats.GetBaseMapResolution(), 128);

        DetailDatabase& details = data.GetDetailDatabase();
        ASSERT_EQ(details.GetPatches().size(), 1u);
        const DetailPatch& patch = details.GetPatches()[0];
        EXPECT_EQ(patch.bounds.m_Center, Vector3f(1, 2, 3));
        EXPECT_EQ(patch.bounds.m_Extent, Vector3f(4, 5, 6));
        EXPECT_EQ(patch.layerIndices, (std::vector<uint8_t> {1, 2, 3, 4, 5}));
        EXPECT_EQ(patch.numberOfObjects, (std::vector<uint8_t> {7, 8}));
        ASSERT_EQ(details.GetDetailPrototypes().size(), 1u);
        const DetailPrototype& prototype = details.GetDetailPrototypes()[0];
        EXPECT_EQ(prototype.minWidth, 0.5f);
        EXPECT_EQ(prototype.maxHeight, 4.0f);
        EXPECT_EQ(prototype.bendFactor, 0.75f);
        EXPECT_EQ(prototype.healthyColor, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(prototype.dryColor, ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f));
        EXPECT_EQ(prototype.lightmapFactor, 0.9f);
        EXPECT_EQ(prototype.renderMode, 1);
        EXPECT_EQ(prototype.usePrototypeMesh, 1);
        EXPECT_EQ(details.GetPatchSamples(), 16);
        EXPECT_EQ(details.GetRandomRotations().at(0).y, 90.0f);
        EXPECT_EQ(details.GetWavingGrassSpeed(), 0.75f);

        const TreeDatabase& trees = data.GetTreeDatabase();
        ASSERT_EQ(trees.GetInstances().size(), 1u);
        const TreeInstance& tree = trees.GetInstances()[0];
        EXPECT_EQ(tree.position, Vector3f(0.25f, 0.5f, 0.75f));
        EXPECT_EQ(tree.heightScale, 2.5f);
        // Packed colours keep their byte order in both byte orders.
        EXPECT_EQ(tree.color, PackedColorRGBA(1, 2, 3, 4));
        EXPECT_EQ(tree.lightmapColor, PackedColorRGBA(5, 6, 7, 8));
        ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
        EXPECT_EQ(trees.GetTreePrototypes()[0].bendFactor, 0.5f);

        const Heightmap& heightmap = data.GetHeightmap();
        EXPECT_EQ(heightmap.GetWidth(), 33);
        EXPECT_EQ(heightmap.GetLevels(), 1);
        EXPECT_EQ(heightmap.GetScale(), Vector3f(2, 50, 3));
        EXPECT_EQ(heightmap.GetRawHeight(0, 1), SampleAt(1));
        EXPECT_EQ(heightmap.GetRawHeight(32, 32), SampleAt(kSamples - 1));

        std::vector<UInt8> written;
        WriteObjectToBytes(data, written);
        EXPECT_EQ(written, StoredTerrain(false));
        Object::Delete(&data);
    }
}

// Arrays that disagree with the stored sizes (or no heights at all) read as
// the flat terrain a new asset has instead of reading past their ends.
TEST_F(TerrainTest, StoredArraysThatDisagreeWithTheSizesReadAsTheDefaults)
{
    struct Case
    {
        const char* name;
        int heights, errors, minMax, width, levels;
        int expectedWidth;
        bool keepsHeights;
    };
    const Case cases[] = {
        {"no heights", 0, 0, 0, 33, 1, 33, false},
        {"too few heights", 7, 5, 10, 33, 1, 33, false},
        {"width not of the levels", kSamples, 5, 10, 33, 3, 33, false},
        {"huge levels", kSamples, 5, 10, 33, 40, 33, false},
        {"short error tables", kSamples, 2, 3, 33, 1, 33, true},
    };
    for (const Case& c : cases)
        for (bool big : {false, true})
        {
            SCOPED_TRACE(c.name);
            TerrainData& data = NewTerrainData();
            const std::vector<UInt8> bytes = StoredTerrain(big, c.heights, c.errors, c.minMax, c.width, c.levels);
            ASSERT_EQ(ReadStreamed(data, bytes, big), bytes.size());
            const Heightmap& heightmap = data.GetHeightmap();
            EXPECT_EQ(heightmap.GetWidth(), c.expectedWidth);
            EXPECT_EQ(heightmap.GetRawHeights().size(), size_t(c.expectedWidth * c.expectedWidth));
            EXPECT_EQ(heightmap.GetPrecomputedErrors().size(), size_t(heightmap.GetPatchCount()));
            EXPECT_EQ(heightmap.GetMinMaxPatchHeights().size(), size_t(2 * heightmap.GetPatchCount()));
            EXPECT_EQ(heightmap.GetRawHeight(32, 32), c.keepsHeights ? SampleAt(kSamples - 1) : 0);
            // Every query stays inside the grid.
            EXPECT_GE(heightmap.GetInterpolatedHeight(0.5f, 0.5f), 0.0f);
            EXPECT_GE(heightmap.GetPatchError(0, 0, 1), 0.0f);
            if (c.keepsHeights)
            {
                // The rebuilt tables are the heights' own.
                EXPECT_EQ(heightmap.GetPatchError(1, 1, 1), heightmap.ComputeMaximumHeightError(1, 1, 1));
                EXPECT_GT(heightmap.GetMinMaxPatchHeights()[2 * heightmap.GetPatchIndex(0, 0, 1) + 1], 0.0f);
            }
            Object::Delete(&data);
        }
}

// A version-1 prototype had no flag: one with a game object drew its mesh.
TEST_F(TerrainTest, AVersionOneDetailPrototypeUsesItsMeshWhenItsGameObjectExists)
{
    Kavio::GameObject& grass = NewObject("Grass");
    for (int prototypeID : {grass.GetInstanceID(), 0})
        for (bool big : {false, true})
        {
            TerrainData& data = NewTerrainData();
            data.GetDetailDatabase().GetDetailPrototypes().resize(1);
            TypeTree stored;
            BuildObjectTypeTree(data, stored, 0);
            TypeTree* element = Child(*Child(*Child(*Child(stored, "m_DetailDatabase"), "m_DetailPrototypes"), "Array"),
                                      "data");
            ASSERT_NE(element, nullptr);
            element->m_Version = 1;
            ASSERT_EQ(element->m_Children.back().m_Name, "usePrototypeMesh");
            element->m_Children.pop_back();

            Bytes b(big);
            b.I32(0);                                    // m_Name
            b.I32(0).I32(0).I32(512).I32(512);           // splats
            b.I32(0);                                    // patches
            b.I32(1).Ref(prototypeID).Ref();             // one prototype of 80 bytes
            for (float f : {1.0f, 2.0f, 1.0f, 2.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f})
                b.F32(f);
            b.I32(2);                                    // renderMode
            b.I32(0).I32(8).I32(0).F32(0).F32(0).F32(0).F32(0).F32(0.5f).F32(0.5f).F32(0.5f);
            b.I32(0).I32(0).I32(0);                      // trees, tree prototypes, atlas
            b.I32(0).I32(0).I32(0).Ref().I32(0).I32(0).I32(0).F32(1).F32(1).F32(1);
            ReadSafe(data, b.data, stored, big);
            ASSERT_EQ(data.GetDetailDatabase().GetDetailPrototypes().size(), 1u);
            EXPECT_EQ(data.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh, prototypeID ? 1 : 0);
            EXPECT_EQ(data.GetDetailDatabase().GetDetailPrototypes()[0].renderMode, 2);
            Object::Delete(&data);
        }
}

TEST_F(TerrainTest, ANewAssetHasTheDefaultsOfItsLayout)
{
    TerrainData& data = NewTerrainData(0);
    EXPECT_EQ(data.GetSplatDatabase().GetAlphamapResolution(), 512);
    EXPECT_EQ(data.GetSplatDatabase().GetBaseMapResolution(), 512);
    EXPECT_EQ(data.GetDetailDatabase().GetPatchSamples(), 8);
    EXPECT_EQ(data.GetDetailDatabase().GetWavingGrassTint(), ColorRGBA(0.7f, 0.6f, 0.5f, 0.0f));
    EXPECT_EQ(data.GetDetailDatabase().GetWavingGrassStrength(), 0.5f);
    EXPECT_EQ(data.GetHeightmap().GetScale(), Vector3f(1, 1, 1));
    EXPECT_EQ(data.GetHeightmap().GetWidth(), 33);
    EXPECT_TRUE(data.GetSplatDatabase().GetSplatPrototypes().empty());
    EXPECT_TRUE(data.GetTreeDatabase().GetInstances().empty());
    const DetailPrototype prototype;
    EXPECT_EQ(prototype.healthyColor, ColorRGBA(67.0f / 255, 249.0f / 255, 42.0f / 255, 1.0f));
    EXPECT_EQ(prototype.renderMode, 2);
    EXPECT_EQ(prototype.noiseSpread, 10.0f);
    Object::Delete(&data);
}

TEST_F(TerrainTest, UsersAreASetAndHearOfEveryChangeAndOfTheDestruction)
{
    TerrainData& data = NewTerrainData();
    Kavio::GameObject& a = NewUser("A");
    Kavio::GameObject& b = NewUser("B");
    data.AddUser(&a);
    data.AddUser(&a);
    data.AddUser(&b);
    EXPECT_EQ(data.GetUsers().size(), 2u);
    data.RemoveUser(nullptr);
    EXPECT_TRUE(data.HasUser(&a));
    Changes().clear();
    const float one = 1.0f;
    data.GetHeightmap().SetHeights(0, 0, 1, 1, &one, false);
    data.GetHeightmap().SetHeights(0, 0, 1, 1, &one, true);
    ASSERT_EQ(Changes().size(), 4u);
    // In ascending instance-id order: ids made at run time step down, so the
    // later user comes first.
    EXPECT_EQ(Changes()[0].receiver, "B");
    EXPECT_EQ(Changes()[1].receiver, "A");
    EXPECT_EQ(Changes()[0].flags, kHeightmapChanged);
    EXPECT_EQ(Changes()[2].flags, kHeightmapChangedLODDeferred);
    // A user that died is skipped and the others still hear.
    DestroyObjectChecked(&a);
    Changes().clear();
    Object::Delete(&data);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].receiver, "B");
    EXPECT_EQ(Changes()[0].flags, kTerrainDataDestroyed);
}
} // namespace
