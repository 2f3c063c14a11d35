// The device copies of Texture2D on the logging device that stands for the
// API devices: the exact calls, with the uploaded bytes' checksums worked
// out from the texels the test gave.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Swaps the recording device for a logging one and compares the complete log of a single
// UploadTexture call with the expected lines. The textures are filled with one colour, so the
// bytes after scaling, padding or decompression are known beforehand and their checksum can be
// computed in the test. Each upload makes two device textures, a scaled and a padded one, whose
// ids go into the expected lines. The log is cleared after the texture is filled, so setup calls
// do not appear in it.
class TextureLoggingDeviceTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        // The base SetUp has to run first, as it creates the device that is deleted here. The
        // pointer is nulled so that the fixture does not keep the address of a freed device.
        KAVIO_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        m_Logging = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Logging);
    }
    LoggingGfxDevice* m_Logging = nullptr;
};

// `count` copies of the 4 bytes.
std::vector<uint8_t> Repeated(const uint8_t pixel[4], size_t count)
{
    // The count is in pixels, so 900 gives 3600 bytes.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), pixel, pixel + 4);
    return bytes;
}

TEST_F(TextureLoggingDeviceTest, ScaledAndPaddedCopiesUnderRestrictedSupport)
{
    // Level 1 makes this mipmapped texture go up to powers of two: 100 becomes 128 and 60 becomes
    // 64.
    GetGraphicsCaps().npot = 1;
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32));
    const uint8_t pixel[4] = {9, 80, 160, 255};
    // The complete image size spans all mip levels, so the lower levels get the colour too and not
    // just the first.
    const std::vector<uint8_t> chain = Repeated(pixel, size_t(texture->GetCompleteImageSize()) / 4);
    std::memcpy(texture->GetRawImageData(), chain.data(), chain.size());
    m_Logging->ClearLog();
    texture->UploadTexture(true);

    // 128 x 64 with 8 levels: 8192 + 2048 + 512 + 128 + 32 + 8 + 2 + 1 pixels,
    // 43692 bytes, every pixel the colour in both.
    const uint32_t sum = LoggingChecksum(Repeated(pixel, 10923).data(), 43692);
    // The qualified call goes past Texture2D's own GetTextureID, which returns the padded texture,
    // as the last check of this test shows. Without the qualifier both ids would be the same.
    const int scaled = texture->Texture::GetTextureID().m_ID, padded = texture->GetUnscaledTextureID().m_ID;
    // Comparing whole vectors also fixes the order, each upload followed by its sampler settings,
    // and fails on any additional call.
    EXPECT_EQ(m_Logging->GetLog(),
              (std::vector<std::string> {
                  Format("UploadTexture2D tex=%d dim=2 size=43692 data=%08x 128x64 format=4 mips=8 flags=1 skip=0 "
                         "usage=0 cs=0",
                         scaled, sum),
                  Format("SetTextureParams tex=%d 2 1 0 1 1 0", scaled),
                  Format("UploadTexture2D tex=%d dim=2 size=43692 data=%08x 128x64 format=4 mips=8 flags=1 skip=0 "
                         "usage=0 cs=0",
                         padded, sum),
                  Format("SetTextureParams tex=%d 2 1 0 1 1 0", padded),
              }));
    EXPECT_EQ(texture->GetTextureID().m_ID, padded);
}

TEST_F(TextureLoggingDeviceTest, ADXT1SizeOffBlocksUploadsItsDecompression)
{
    // With level 2 no power of two is needed, so only the 4-pixel blocks of DXT1 stand in the way
    // of 30 x 30.
    GetGraphicsCaps().npot = 2;
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(30, 30, kTexFormatDXT1, 0));
    // Colour 0 pure green (0x07E0) in every block, all indices 0.
    const uint8_t block[8] = {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> blocks;
    // 30 pixels need 8 blocks a side, so 64 blocks of 8 bytes, 512 bytes in all.
    for (int i = 0; i < 64; ++i)
        blocks.insert(blocks.end(), block, block + 8);
    std::memcpy(texture->GetRawImageData(), blocks.data(), blocks.size());
    m_Logging->ClearLog();
    texture->UploadTexture(true);

    // 0x07E0 has all six green bits set, which expand to 255. Colour 0 is greater than colour 1,
    // which selects the DXT1 mode without transparency, so alpha is 255.
    const uint8_t green[4] = {0, 255, 0, 255};
    const int scaled = texture->Texture::GetTextureID().m_ID, padded = texture->GetUnscaledTextureID().m_ID;
    // The first copy is decompressed at the texture's own size, 30 x 30 x 4 = 3600 bytes. The
    // second keeps the blocks unchanged and only declares them as 32 x 32, so its checksum is that
    // of the typed blocks.
    EXPECT_EQ(m_Logging->GetLog(),
              (std::vector<std::string> {
                  Format("UploadTexture2D tex=%d dim=2 size=3600 data=%08x 30x30 format=4 mips=1 flags=1 skip=0 "
                         "usage=0 cs=0",
                         scaled, LoggingChecksum(Repeated(green, 900).data(), 3600)),
                  Format("SetTextureParams tex=%d 2 1 0 1 0 0", scaled),
                  Format("UploadTexture2D tex=%d dim=2 size=512 data=%08x 32x32 format=10 mips=1 flags=1 skip=0 "
                         "usage=0 cs=0",
                         padded, LoggingChecksum(blocks.data(), blocks.size())),
                  Format("SetTextureParams tex=%d 2 1 0 1 0 0", padded),
              }));
}
} // namespace
