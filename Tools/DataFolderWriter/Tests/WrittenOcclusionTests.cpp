// A scene's baked occlusion culling in a game description: the block of
// the "occlusion data" file arrives in the loaded SceneSettings, its lists
// name the renderers and portals the objects' entries give (gaps stay
// null), and statements that cannot be used are refused at their line.

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

namespace
{
// Two rooms along x joined by a dynamic doorway (user id 3), objects of
// user ids 0 and 2.
std::vector<uint8_t> TwoRoomBlock(uint32_t word0 = 0)
{
    // A word0 other than 0 replaces the block's first four bytes after building, which gives a
    // block that is well formed except for its first word.
    OcclusionWorld world;
    world.m_Bounds = {{0, 0, 0}, {20, 10, 10}};
    // The two rooms meet in the plane x = 10 and together fill the bounds. The doorway's box lies
    // in that plane and has no thickness along x.
    world.m_Rooms = {{{0, 0, 0}, {10, 10, 10}}, {{10, 0, 0}, {20, 10, 10}}};
    OcclusionWorld::Doorway door;
    door.m_RoomA = 0;
    door.m_RoomB = 1;
    door.m_Box = {{10, 3, 3}, {10, 7, 7}};
    door.m_Dynamic = true;
    // Portals are numbered after the renderer list. With entries 0 to 2 that list is 3 long, so
    // portal 0 has the user id 3 + 0 = 3. Changing the highest object id means changing this one
    // as well.
    door.m_UserId = 3;
    world.m_Doorways = {door};
    // User id 1 is left out on purpose of the numbering, so that the renderer list gets a gap
    // between its entries 0 and 2.
    world.m_Objects = {{{{2, 2, 2}, {3, 3, 3}}, 0}, {{{12, 2, 2}, {13, 3, 3}}, 2}};
    std::vector<uint8_t> bytes;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value. The code therefore goes on
    // after a failed build, which is why the size is checked before the first word is replaced.
    EXPECT_TRUE(BuildOcclusionData(world, kOcclusionLittleEndian, bytes, &error)) << error;
    if (word0 != 0 && bytes.size() >= 4)
        std::memcpy(bytes.data(), &word0, 4);
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the function returns. Binary mode keeps bytes that look like line ends from being changed.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class WrittenOcclusionTest : public WrittenFolderTest
{
protected:
    WrittenOcclusionTest() : WrittenFolderTest("writtenocclusion") {}
    void WriteAndStartLoading(const std::string& text)
    {
        // Passes on a fatal failure of Write, so that no classes are started for a folder that
        // could not be written.
        ASSERT_NO_FATAL_FAILURE(Write(text));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base's owners come first and the classes for the scenes' objects are added
                // to them. A component type used in a new test text needs its class registered
                // here as well.
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterShaderClasses();
                RegisterLightingClasses();
                RegisterMeshClass();
                RegisterRendererClasses();
                RegisterSceneEffectsClasses();
                RegisterSceneSettingsClass();
            }
        } startup;
        RunClassStartup(startup);
        StartLoading();
    }
};

TEST_F(WrittenOcclusionTest, TheBlockAndTheEntriesArriveInTheLoadedSceneSettings)
{
    const std::vector<uint8_t> block = TwoRoomBlock();
    // The file has to exist before the description is read, because its name is looked up in
    // m_Folder and a missing file is refused at the statement.
    WriteFile(m_Folder + "/Rooms.occlusion", block);
    WriteAndStartLoading(R"(
scene mainData
occlusion data Rooms.occlusion
object Front
  component MeshFilter
  component MeshRenderer
  occlusion renderer 0
object Back
  component MeshFilter
  component MeshRenderer
  occlusion renderer 2
object Door
  portal closed
  occlusion portal 0
)");
    const std::vector<SceneSettings*> settings = Loaded<SceneSettings>();
    // The count has to be certain before settings[0] is used, so a mismatch ends the test here.
    ASSERT_EQ(settings.size(), 1u);
    const SceneSettings& s = *settings[0];
    ASSERT_NE(s.GetOcclusionData(), nullptr);
    // The size read from the loaded block itself has to match the file's, so a block that was cut
    // short or padded would show.
    EXPECT_EQ(GetOcclusionDataSize(s.GetOcclusionData()), block.size());
    EXPECT_EQ(GetObjectCount(s.GetOcclusionData()), 2u);
    // The id comes from the block's doorway and has to agree with the length of the renderer list
    // checked below.
    EXPECT_EQ(GetDynamicPortalUserId(s.GetOcclusionData(), 0), 3);

    const std::vector<MeshRenderer*> renderers = Loaded<MeshRenderer>();
    ASSERT_EQ(renderers.size(), 2u);
    // Entries 0 and 2 are given, so the list has 2 + 1 = 3 places although there are only two
    // renderers.
    ASSERT_EQ(s.m_PVSObjectsArray.size(), 3u) << "one past the highest entry";
    // This relies on Loaded returning the renderers in the order of their objects, Front before
    // Back.
    EXPECT_EQ(s.m_PVSObjectsArray[0].GetInstanceID(), renderers[0]->GetInstanceID());
    EXPECT_EQ(s.m_PVSObjectsArray[1].GetInstanceID(), 0) << "a gap names nothing";
    EXPECT_EQ(s.m_PVSObjectsArray[2].GetInstanceID(), renderers[1]->GetInstanceID());
    const std::vector<OcclusionPortal*> portals = Loaded<OcclusionPortal>();
    ASSERT_EQ(portals.size(), 1u);
    ASSERT_EQ(s.m_PVSPortalsArray.size(), 1u);
    EXPECT_EQ(s.m_PVSPortalsArray[0].GetInstanceID(), portals[0]->GetInstanceID());
    // The state comes from the object's 'portal closed' line; the occlusion entry only gives the
    // portal its place in the list.
    EXPECT_FALSE(portals[0]->GetStoredOpen());
}

// A scene without the statement stores an empty SceneSettings; "renderers
// COUNT" sets the renderer list's length, which moves the portals' user ids.
TEST_F(WrittenOcclusionTest, ScenesWithoutDataStoreNoneAndTheRendererCountIsKept)
{
    WriteFile(m_Folder + "/Rooms.occlusion", TwoRoomBlock());
    WriteAndStartLoading(R"(
scene mainData shared sharedassets0.assets
occlusion data Rooms.occlusion renderers 3
object Front
  component MeshFilter
  component MeshRenderer
  occlusion renderer 0
scene level0 shared sharedassets1.assets
)");
    const std::vector<SceneSettings*> first = Loaded<SceneSettings>();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0]->GetOcclusionData(), nullptr);
    // The only entry is 0, which by itself would make a list of length 1; the count of 3 in the
    // statement is what is kept.
    EXPECT_EQ(first[0]->m_PVSObjectsArray.size(), 3u);
    // The block has a dynamic doorway, but no object gives a portal entry. The list is built from
    // the entries and not from the block.
    EXPECT_TRUE(first[0]->m_PVSPortalsArray.empty());
    // The second scene has its own settings, and nothing of the first scene's block or lists may
    // appear in them.
    const std::vector<SceneSettings*> second = Loaded<SceneSettings>("level0");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->GetOcclusionData(), nullptr);
    EXPECT_TRUE(second[0]->m_PVSObjectsArray.empty());
}

TEST_F(WrittenOcclusionTest, StatementsThatCannotBeUsedNameTheirLine)
{
    WriteFile(m_Folder + "/Rooms.occlusion", TwoRoomBlock());
    // Only the first word differs from a good block, so the refusal comes from the check of the
    // version and form, before the validator is asked.
    WriteFile(m_Folder + "/Old.occlusion", TwoRoomBlock(0xD6000011));
    WriteFile(m_Folder + "/Text.occlusion", {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> corrupt = TwoRoomBlock();
    const uint32_t past = 0x7FFFFFF0u;
    // Word 17 starts at byte 68. The offset put there lies far past the end of this small block,
    // while the first word stays valid, so the block passes the version check and is left to the
    // validator.
    std::memcpy(corrupt.data() + 17 * 4, &past, 4); // the object boxes' offset
    WriteFile(m_Folder + "/Corrupt.occlusion", corrupt);
    const std::string missing = m_Folder + "/Missing.occlusion";
    // The two limits in the messages belong together: entry N needs a list of N + 1 places, so the
    // highest entry, 1048575, just fits the greatest length, 1048576. An entry given twice is
    // reported at the second line, with the name of the object that already has it.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"occlusion data Rooms.occlusion\nscene mainData\n", "line 1: 'occlusion' belongs to a scene"},
        {"scene mainData\nocclusion renderer 0\n", "line 2: 'occlusion renderer' belongs to a game object"},
        {"scene mainData\nocclusion data Missing.occlusion\n",
         "line 2: the occlusion data file '" + missing + "' cannot be read"},
        {"scene mainData\nocclusion data Text.occlusion\n",
         "line 2: the occlusion data file '" + m_Folder +
             "/Text.occlusion' cannot be used: it holds no occlusion-data block"},
        {"scene mainData\nocclusion data Old.occlusion\n",
         "line 2: the occlusion data file '" + m_Folder +
             "/Old.occlusion' cannot be used: its block's version or form is refused (status 3)"},
        {"scene mainData\nocclusion data Corrupt.occlusion\n",
         "line 2: the occlusion data file '" + m_Folder +
             "/Corrupt.occlusion' cannot be used: its block is refused by the validator: " +
             GetOcclusionDataFaultName(kOcclusionFaultSection)},
        {"scene mainData\nocclusion data Rooms.occlusion\nocclusion data Rooms.occlusion\n",
         "line 3: the scene's occlusion data is given already"},
        {"scene mainData\nocclusion data Rooms.occlusion renderers -1\n",
         "line 2: the renderer list's length is a whole number from 0 to 1048576"},
        {"scene mainData\nocclusion rooms\n", "line 2: occlusion is 'occlusion data FILE [renderers COUNT]', "
                                              "'occlusion renderer N' or 'occlusion portal N'"},
        {"scene mainData\nobject A\n  occlusion portal x\n",
         "line 3: an object's occlusion entry is 'occlusion renderer N' or 'occlusion portal N' (0 to 1048575)"},
        {"scene mainData\nobject A\n  occlusion renderer 1\nobject B\n  occlusion renderer 1\n",
         "line 5: the occlusion renderer entry 1 is given to 'A' already"},
    };
    // All of these are refused while reading, the faulty files included, so no folder is written.
    // Each case starts with a fresh description and error, so nothing carries over from the one
    // before.
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, m_Folder, description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// An entry on an object without a renderer (or portal) stops the write at
// the entry's line.
TEST_F(WrittenOcclusionTest, AnEntryWithoutItsComponentStopsTheWrite)
{
    WriteFile(m_Folder + "/Rooms.occlusion", TwoRoomBlock());
    // The capture has to exist before the writes whose messages it counts. It serves both rounds,
    // as their messages differ in the word 'renderer' or 'portal'.
    LogCapture log;
    for (const char* entry : {"renderer", "portal"})
    {
        DataFolderDescription description;
        std::string error;
        ASSERT_TRUE(ReadGameDescription(std::string("scene mainData\nocclusion data Rooms.occlusion\nobject Lamp\n"
                                                    "  component Light\n  occlusion ") +
                                            entry + " 0\n",
                                        m_Folder, description, error))
            << error;
        description.builtinResources = false;
        // Each round writes to a folder of its own, so the second does not meet anything the first
        // left behind.
        EXPECT_FALSE(WriteDataFolder(m_Folder + "/" + entry, description)) << entry;
        // The line number has to survive from reading to writing, and the message has to be logged
        // exactly once.
        EXPECT_EQ(log.Count(std::string("line 5: game object 'Lamp' names occlusion ") + entry +
                            " entry 0 but has no " + entry),
                  1u);
    }
}
} // namespace
