// Textures of a data folder made by the project's writer from a game
// description, loaded by the engine's persistent object manager and
// uploaded to the recording device as they awaken.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
const char* const kGame = R"(product "Texture Test"
scene mainData shared sharedassets0.assets
asset Texture2D Bricks size 30 30 format 10 color 255 0 0 255
asset Texture2D Glass size 8 4 mipmaps color 0 0 255 128
asset Cubemap Sky size 4 4 mipmaps color 0 255 0 255
asset Texture2D Nothing
)";

class TextureDataFolderTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        InitializeMemory();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/texture_folder_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        DataFolderDescription description;
        std::string error;
        ASSERT_TRUE(ReadGameDescription(kGame, m_Folder, description, error)) << error;
        description.builtinResources = false;
        // The writer brings the class system up for the write and down again.
        ASSERT_TRUE(WriteDataFolder(m_Folder, description));
        TextureObjectTest::SetUp();
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }
    void TearDown() override
    {
        DestroyPersistentObjectManager();
        TextureObjectTest::TearDown();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // The asset at position i of the shared-assets file (after its PreloadData).
    template <class T>
    T* Load(int i)
    {
        return PPtr<T>(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2 + i))
            .Resolve();
    }

    std::string m_Folder;
};

TEST_F(TextureDataFolderTest, WrittenTexturesLoadAndReachTheDevice)
{
    GetGraphicsCaps().npot = 2;

    Texture2D* bricks = Load<Texture2D>(0);
    ASSERT_NE(bricks, nullptr);
    EXPECT_STREQ(bricks->GetName(), "Bricks");
    EXPECT_EQ(bricks->GetTextureFormat(), kTexFormatDXT1);
    // 30 x 30 DXT1: a decompression at its size and the blocks at 32 x 32.
    std::vector<TextureCall> uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].format, kTexFormatRGBA32);
    EXPECT_EQ(uploads[0].width, 30);
    ASSERT_EQ(uploads[0].data.size(), 30u * 30u * 4u);
    for (size_t i = 0; i < uploads[0].data.size(); i += 4)
        ASSERT_EQ(ColorRGBA32::FromUInt32(uploads[0].data[i] | uploads[0].data[i + 1] << 8 |
                                          uploads[0].data[i + 2] << 16 | uint32_t(uploads[0].data[i + 3]) << 24),
                  ColorRGBA32(255, 0, 0, 255))
            << i;
    EXPECT_EQ(uploads[1].format, kTexFormatDXT1);
    EXPECT_EQ(uploads[1].width, 32);
    EXPECT_EQ(uploads[1].id, bricks->GetTextureID().m_ID);

    Device().calls.clear();
    Texture2D* glass = Load<Texture2D>(1);
    ASSERT_NE(glass, nullptr);
    uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 8);
    EXPECT_EQ(uploads[0].height, 4);
    EXPECT_EQ(uploads[0].mipCount, 4);
    ASSERT_EQ(uploads[0].data.size(), size_t(CalculateImageMipMapSize(8, 4, kTexFormatRGBA32)));
    // The last level (1 x 1) carries the colour too.
    const uint8_t* last = uploads[0].data.data() + uploads[0].data.size() - 4;
    EXPECT_EQ(last[2], 255);
    EXPECT_EQ(last[3], 128);
    EXPECT_TRUE(glass->IsPersistent());

    Device().calls.clear();
    Cubemap* sky = Load<Cubemap>(2);
    ASSERT_NE(sky, nullptr);
    const std::vector<TextureCall> cubes = Device().Calls("uploadcube");
    ASSERT_EQ(cubes.size(), 1u);
    EXPECT_EQ(cubes[0].width, 4);
    EXPECT_EQ(cubes[0].mipCount, 3);
    EXPECT_EQ(cubes[0].size, 6 * (16 + 4 + 1) * 4);
    EXPECT_EQ(cubes[0].data[6 * 84 - 3], 255); // green of the last face's last level
    EXPECT_EQ(sky->GetWrapMode(), 1);

    // A texture without texels loads and uploads nothing.
    Device().calls.clear();
    TextureTestLog::Clear();
    Texture2D* nothing = Load<Texture2D>(3);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetDataWidth(), 0);
    EXPECT_TRUE(Device().Calls("upload2d").empty());
    EXPECT_TRUE(TextureTestLog::Messages().empty());
}

TEST_F(TextureDataFolderTest, ATextureWhoseDataWentIsReadAgainFromItsFile)
{
    Texture2D* glass = Load<Texture2D>(1);
    ASSERT_NE(glass, nullptr);
    // Not readable: the data goes after the next upload, and a reload
    // (after a device reset) reads it from the file again, keeping the
    // sampler settings the texture has now.
    glass->SetIsReadable(false);
    glass->UploadTexture(false);
    ASSERT_EQ(glass->GetRawImageData(), nullptr);
    glass->SetFilterMode(0);
    Device().calls.clear();
    Texture::ReloadAllTextures(true, true, false);
    ASSERT_NE(glass->GetRawImageData(), nullptr);
    EXPECT_EQ(glass->GetFilterMode(), 0);
    EXPECT_EQ(Device().Calls("delete").size(), 1u);
    const std::vector<TextureCall> uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].data[2], 255);
    EXPECT_EQ(Device().Calls("params").back().filter, 0);
}

TEST_F(TextureDataFolderTest, TheDescriptionNamesBadTextureOptions)
{
    DataFolderDescription description;
    std::string error;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset Texture2D T size 0 4\n", m_Folder,
                                     description, error));
    EXPECT_EQ(error, "line 2: a texture's size is 'size WIDTH HEIGHT', each 1 to 10000");
    DataFolderDescription other;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset Texture2D T color 1 2 3 256\n", m_Folder,
                                     other, error));
    EXPECT_EQ(error, "line 2: a texture's colour is 'color R G B A', each 0 to 255");
}
} // namespace
