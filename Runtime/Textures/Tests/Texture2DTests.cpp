// Texture2D on the recording device: initialisation and its limits, the
// device copies made when the device cannot take the texture as it is
// (scaled and padded), mip rebuilding, Apply and the unload and reload of a
// texture whose data is gone.

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
class Texture2DTest : public TextureObjectTest
{
protected:
    // Full, restricted or no support for sizes that are not powers of two.
    void SetNPOT(int level) { GetGraphicsCaps().npot = level; }
};

uint32_t Pixel(const uint8_t* data, int width, int x, int y)
{
    uint32_t word;
    std::memcpy(&word, data + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return word;
}

TEST_F(Texture2DTest, InitTextureLimitsAndFill)
{
    Texture2D* texture = Make<Texture2D>();
    EXPECT_TRUE(texture->InitTexture(10000, 1, kTexFormatAlpha8, 0));
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    EXPECT_EQ(texture->GetCompleteImageSize(), 10000);
    EXPECT_EQ(texture->GetRawImageData()[9999], 0xCD);
    // A fresh texture is two-dimensional, with its device size (a power of
    // two on a device without support for other sizes).
    EXPECT_EQ(texture->GetDimension(), 2);
    EXPECT_EQ(texture->GetGLWidth(), 16384);
    EXPECT_EQ(texture->GetGLHeight(), 1);

    EXPECT_FALSE(texture->InitTexture(10001, 1, kTexFormatAlpha8, 0));
    EXPECT_FALSE(texture->InitTexture(1, 10001, kTexFormatAlpha8, 0));
    EXPECT_EQ(TextureTestLog::Count("Texture has out of range width / height"), 2);
    EXPECT_EQ(texture->GetDataWidth(), 10000) << "a failed InitTexture keeps the old data";

    TextureTestLog::Clear();
    EXPECT_FALSE(texture->InitTexture(4, 4, TextureFormat(15), 0));
    EXPECT_EQ(TextureTestLog::Only(), "TextureFormat is invalid!");

    // Image count times size beyond 32 bits fails silently.
    TextureTestLog::Clear();
    EXPECT_FALSE(texture->InitTexture(10000, 10000, kTexFormatARGBFloat, 0, 2));
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    // With mips: the whole chain, here 16 + 4 + 1 pixels of 4 bytes plus
    // one pixel of tail padding.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(texture->GetCompleteImageSize(), 84);
    EXPECT_EQ(texture->CountMipmaps(), 3);
}

TEST_F(Texture2DTest, RestrictedSupportUploadsScaledAndPaddedCopies)
{
    SetNPOT(1);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32));
    // Left half red, right half blue.
    ImageReference level0;
    ASSERT_TRUE(texture->GetWriteImageReference(&level0, 0, 0));
    level0.ClearImage(ColorRGBA32(255, 0, 0, 255));
    level0.ClipImage(50, 0, 50, 60).ClearImage(ColorRGBA32(0, 0, 255, 255));
    texture->RebuildMipMaps();
    texture->UploadTexture(true);

    const std::vector<TextureCall> uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 2u);
    const TextureCall& scaled = uploads[0];
    const TextureCall& padded = uploads[1];
    EXPECT_EQ(scaled.id, texture->Texture::GetTextureID().m_ID);
    EXPECT_EQ(padded.id, texture->GetUnscaledTextureID().m_ID);
    EXPECT_EQ(texture->GetTextureID(), texture->GetUnscaledTextureID());
    for (const TextureCall* call : {&scaled, &padded})
    {
        EXPECT_EQ(call->width, 128);
        EXPECT_EQ(call->height, 64);
        EXPECT_EQ(call->format, kTexFormatRGBA32);
        EXPECT_EQ(call->mipCount, 8); // 128 x 64 down to 1 x 1
        EXPECT_EQ(call->flags, 1u);
        EXPECT_EQ(call->size, CalculateImageMipMapSize(128, 64, kTexFormatRGBA32));
    }
    // The scaled copy stretches the picture: red on the left, blue on the
    // right of the whole 128 columns.
    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u;
    EXPECT_EQ(Pixel(scaled.data.data(), 128, 10, 30), red);
    EXPECT_EQ(Pixel(scaled.data.data(), 128, 120, 30), blue);
    // The padded copy holds the picture at its size in the corner, its last
    // column and row repeated into the rest.
    EXPECT_EQ(Pixel(padded.data.data(), 128, 49, 0), red);
    EXPECT_EQ(Pixel(padded.data.data(), 128, 50, 0), blue);
    EXPECT_EQ(Pixel(padded.data.data(), 128, 127, 63), blue);
    EXPECT_EQ(Pixel(padded.data.data(), 128, 0, 63), red);
    // Both ids are mapped and both get the sampler settings.
    EXPECT_EQ(Texture::FindTextureByID(TextureID(scaled.id)), texture);
    EXPECT_EQ(Texture::FindTextureByID(TextureID(padded.id)), texture);
    EXPECT_EQ(Device().Calls("params").size(), 2u);
    Device().calls.clear();
    texture->ApplySettings();
    EXPECT_EQ(Device().Calls("params").size(), 2u);

    // Without mips the device takes 100 x 60 as it is, and the texture
    // clamps.
    Texture2D* plain = Make<Texture2D>();
    ASSERT_TRUE(plain->InitTexture(100, 60, kTexFormatRGBA32, 0));
    EXPECT_EQ(plain->GetWrapMode(), 1);
    Device().calls.clear();
    plain->UploadTexture(true);
    ASSERT_EQ(Device().Calls("upload2d").size(), 1u);
    EXPECT_EQ(Device().Calls("upload2d")[0].width, 100);
    EXPECT_EQ(Device().Calls("upload2d")[0].height, 60);
    EXPECT_EQ(Device().Calls("upload2d")[0].data.data() != nullptr, true);
    EXPECT_EQ(plain->GetTextureID(), TextureID(Device().Calls("upload2d")[0].id));
    EXPECT_FLOAT_EQ(plain->GetTexelSizeX(), 1.0f / 100.0f);
}

TEST_F(Texture2DTest, ABlockCompressedSizeOffBlocksUploadsADecompressionAndPaddedBlocks)
{
    SetNPOT(2);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(30, 30, kTexFormatDXT1, 0));
    EXPECT_EQ(texture->GetGLWidth(), 32);
    // Every block: colour 0 pure red (0xF800), colour 1 black, indices 0:
    // every pixel red.
    uint8_t* data = texture->GetRawImageData();
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    for (int i = 0; i < texture->GetCompleteImageSize(); i += 8)
        std::memcpy(data + i, block, 8);
    texture->UploadTexture(true);

    const std::vector<TextureCall> uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].id, texture->Texture::GetTextureID().m_ID);
    EXPECT_EQ(uploads[0].width, 30);
    EXPECT_EQ(uploads[0].height, 30);
    EXPECT_EQ(uploads[0].format, kTexFormatRGBA32);
    ASSERT_EQ(uploads[0].size, 30 * 30 * 4);
    for (int i = 0; i < 30 * 30; ++i)
        ASSERT_EQ(Pixel(uploads[0].data.data(), 30, i % 30, i / 30), 0xFF0000FFu) << i;

    EXPECT_EQ(uploads[1].id, texture->GetUnscaledTextureID().m_ID);
    EXPECT_EQ(uploads[1].width, 32);
    EXPECT_EQ(uploads[1].format, kTexFormatDXT1);
    ASSERT_EQ(uploads[1].size, 8 * 8 * 8);
    // 30 x 30 already spans 8 x 8 blocks (the last block column holds
    // columns 28-31), so the padded copy is the data itself.
    EXPECT_EQ(std::memcmp(uploads[1].data.data(), data, 512), 0);

    // Under restricted support a compressed side goes to a power of two:
    // 26 x 26 (7 x 7 blocks) is padded to 32 x 32 with zero blocks after the
    // data's in each row and in the rows after them.
    SetNPOT(1);
    ASSERT_TRUE(texture->InitTexture(26, 26, kTexFormatDXT1, 0));
    for (int i = 0; i < texture->GetCompleteImageSize(); i += 8)
        std::memcpy(texture->GetRawImageData() + i, block, 8);
    Device().calls.clear();
    texture->UploadTexture(true);
    const TextureCall padded = Device().Calls("upload2d")[1];
    ASSERT_EQ(padded.size, 512);
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 8; ++bx)
        {
            const uint8_t* b = padded.data.data() + (by * 8 + bx) * 8;
            const bool inside = bx < 7 && by < 7;
            EXPECT_EQ(b[1], inside ? 0xF8 : 0x00) << bx << " " << by;
        }
}

TEST_F(Texture2DTest, RebuildingMipsAveragesAndRefusesCompressedData)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32));
    const uint8_t texels[16] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 100, 100, 100, 100};
    std::memcpy(texture->GetRawImageData(), texels, 16);
    texture->RebuildMipMaps();
    EXPECT_EQ(texture->GetRawImageData()[16], 100);

    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT5));
    texture->RebuildMipMaps();
    EXPECT_EQ(TextureTestLog::Only(), "Rebuilding mipmaps of compressed textures is not supported");
}

TEST_F(Texture2DTest, ApplyMakingTheTextureUnreadableDropsTheDataForGood)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    texture->Apply(false, true);
    EXPECT_EQ(Device().Calls("upload2d").size(), 1u);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    EXPECT_TRUE(texture->IsUnreloadable());

    Device().calls.clear();
    texture->UnloadFromGfxDevice(false);
    texture->UploadToGfxDevice();
    EXPECT_TRUE(Device().calls.empty());
    EXPECT_TRUE(texture->IsTextureUploaded());
    // A forced unload deletes it all the same.
    texture->UnloadFromGfxDevice(true);
    EXPECT_EQ(Device().Calls("delete").size(), 1u);

    // Without data there is nothing to upload.
    TextureTestLog::Clear();
    texture->UploadTexture(false);
    EXPECT_EQ(TextureTestLog::Only(), "No Texture memory available to upload");
}

TEST_F(Texture2DTest, UploadFlagsAndUsageMode)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kUploadFlag2));
    texture->SetUsageMode(3);
    texture->UploadTexture(false);
    texture->UploadTexture(false);
    texture->UploadTexture(true);
    const std::vector<TextureCall> uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].flags, 3u);
    EXPECT_EQ(uploads[1].flags, 2u);
    EXPECT_EQ(uploads[2].flags, 3u);
    EXPECT_EQ(uploads[0].usage, 3);
    EXPECT_EQ(uploads[0].mipCount, 1);

    // A zero-sized texture uploads nothing, silently.
    Device().calls.clear();
    TextureTestLog::Clear();
    ASSERT_TRUE(texture->InitTexture(0, 4, kTexFormatRGBA32, 0));
    texture->UploadTexture(false);
    EXPECT_TRUE(Device().Calls("upload2d").empty());
    EXPECT_TRUE(TextureTestLog::Messages().empty());
}
} // namespace
