// The texture format table, the RGBA conversions, the 2D upload plan and the
// staging shapes, with the expected values typed from the formats' layouts.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/GfxDevice/D3D11/TextureUploadD3D11.h"
#include "Runtime/Textures/TextureFormat.h"

TEST(TextureFormatsD3D11, Table)
{
    struct Case
    {
        int format, level; // feature-level index
        uint32_t linear, srgb;
        bool converted;
    };
    const Case cases[] = {
        {1, 5, 65, 65, false},  {1, 3, 65, 65, false},  {1, 2, 28, 28, true}, // A8 below 10.0: RGBA
        {2, 5, 28, 29, true},   {3, 5, 28, 29, true},   {4, 0, 28, 29, true},   {5, 5, 28, 29, true},
        {7, 5, 28, 29, true},   {8, 5, 28, 29, true},   {13, 5, 28, 29, true},  {9, 5, 56, 56, false},
        {9, 1, 56, 56, false},  {9, 0, 28, 28, true}, // R16 at 9.1: RGBA
        {10, 5, 71, 72, false}, {11, 5, 74, 75, false}, {12, 0, 77, 78, false}, {14, 5, 87, 87, false},
        {0, 5, 0, 0, false},    {6, 5, 0, 0, false},    {34, 5, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        const TextureFormatD3D11 f = GetTextureFormatD3D11(c.format, c.level);
        EXPECT_EQ(f.linear, c.linear) << c.format << " at " << c.level;
        EXPECT_EQ(f.srgb, c.srgb) << c.format << " at " << c.level;
        EXPECT_EQ(f.converted, c.converted) << c.format << " at " << c.level;
    }
    EXPECT_EQ(GetTextureDXGIFormat(4, 5, 0), 28u);
    EXPECT_EQ(GetTextureDXGIFormat(4, 5, 1), 29u);
    EXPECT_EQ(GetTextureDXGIFormat(4, 5, 2), 29u);
    EXPECT_EQ(GetTextureDXGIFormat(4, 5, 3), 28u);
    EXPECT_EQ(GetGDICompatibleFormat(28), 87u);
    EXPECT_EQ(GetGDICompatibleFormat(29), 91u);
    EXPECT_EQ(GetGDICompatibleFormat(71), 71u);
}

TEST(TextureFormatsD3D11, ConversionsToRGBA)
{
    // RGB565 red, green, blue, black; little-endian texels.
    const uint8_t rgb565[8] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00};
    uint8_t out[16] = {};
    ASSERT_TRUE(ConvertTexelsToRGBA8(rgb565, 8, kTexFormatRGB565, 4, 1, out, 16));
    const uint8_t rgb565Expected[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(rgb565Expected, rgb565Expected + 16));

    // ARGB4444 (A in the top nibble, then R, G, B): 0xF0F0 opaque green,
    // 0x0F0F transparent magenta.
    const uint8_t argb4444[4] = {0xF0, 0xF0, 0x0F, 0x0F};
    ASSERT_TRUE(ConvertTexelsToRGBA8(argb4444, 4, kTexFormatARGB4444, 2, 1, out, 8));
    const uint8_t argbExpected[8] = {0, 255, 0, 255, 255, 0, 255, 0};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(argbExpected, argbExpected + 8));

    // R16 kept as RGBA at 9.1: each texel's high byte as grey, alpha 255;
    // two rows with a padded source pitch.
    const uint8_t r16[12] = {0x34, 0x12, 0xFF, 0x80, 0xEE, 0xEE, 0x01, 0x00, 0xFF, 0xFF, 0xEE, 0xEE};
    uint8_t grey[16] = {};
    ASSERT_TRUE(ConvertTexelsToRGBA8(r16, 6, kTexFormatAlphaLum16, 2, 2, grey, 8));
    const uint8_t greyExpected[16] = {0x12, 0x12, 0x12, 255, 0x80, 0x80, 0x80, 255,
                                      0x00, 0x00, 0x00, 255, 0xFF, 0xFF, 0xFF, 255};
    EXPECT_EQ(std::vector<uint8_t>(grey, grey + 16), std::vector<uint8_t>(greyExpected, greyExpected + 16));
    // BGR order for B8G8R8A8 targets.
    ASSERT_TRUE(ConvertTexelsToRGBA8(rgb565, 8, kTexFormatRGB565, 1, 1, out, 4, true));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 255);
    // Compressed data has no texel conversion.
    EXPECT_FALSE(ConvertTexelsToRGBA8(rgb565, 8, kTexFormatDXT1, 4, 4, out, 16));
}

TEST(TextureFormatsD3D11, Texture2DUploadPlan)
{
    const UploadFormatChoice dxt = {true, false}, dxtDecompressed = {true, true}, plain = {false, false};
    // DXT1 256 x 256, 9 levels, 7 to skip: never below 4 x 4, so 6.
    Texture2DUploadPlanD3D11 p = PlanTexture2DUpload(256, 256, kTexFormatDXT1, 9, 7, dxt, 0, 5, 8192, false, 1 << 20);
    EXPECT_TRUE(p.upload);
    EXPECT_EQ(p.firstLevel, 6);
    EXPECT_EQ(p.dataOffset, 32768u + 8192 + 2048 + 512 + 128 + 32);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.mipCount, 3);
    EXPECT_EQ(p.dxgiFormat, 71u);
    EXPECT_FALSE(p.scaled);
    // Decompressed, the 7 levels are skipped and the texture is RGBA.
    p = PlanTexture2DUpload(256, 256, kTexFormatDXT1, 9, 7, dxtDecompressed, 1, 5, 8192, false, 1 << 20);
    EXPECT_EQ(p.firstLevel, 7);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.uploadFormat, int(kTexFormatRGBA32));
    EXPECT_EQ(p.dxgiFormat, 29u);
    // Over the maximum size with levels to spare: levels are skipped.
    p = PlanTexture2DUpload(4096, 2048, kTexFormatRGBA32, 13, 0, plain, 0, 5, 1024, false, size_t(64) << 20);
    EXPECT_EQ(p.firstLevel, 2);
    EXPECT_EQ(p.dataOffset, size_t(4096) * 2048 * 4 + size_t(2048) * 1024 * 4);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 512);
    EXPECT_EQ(p.mipCount, 11);
    EXPECT_FALSE(p.scaled);
    // No level to skip: a smaller texture, its level scaled from the source.
    p = PlanTexture2DUpload(2048, 2048, kTexFormatRGBA32, 1, 0, plain, 0, 2, 1024, false, size_t(16) << 20);
    EXPECT_TRUE(p.upload);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.sourceWidth, 2048);
    EXPECT_TRUE(p.scaled);
    // Data short of its levels (8 x 8 and 4 x 4 RGBA32: 320 bytes).
    EXPECT_TRUE(PlanTexture2DUpload(8, 8, kTexFormatRGBA32, 2, 0, plain, 0, 5, 8192, false, 320).upload);
    EXPECT_FALSE(PlanTexture2DUpload(8, 8, kTexFormatRGBA32, 2, 0, plain, 0, 5, 8192, false, 319).upload);
    EXPECT_FALSE(PlanTexture2DUpload(0, 8, kTexFormatRGBA32, 1, 0, plain, 0, 5, 8192, false, 1000).upload);
    // GDI-compatible: B8G8R8A8.
    EXPECT_EQ(PlanTexture2DUpload(8, 8, kTexFormatRGB24, 1, 0, plain, 0, 5, 8192, true, 1000).dxgiFormat, 87u);
    EXPECT_EQ(PlanTexture2DUpload(8, 8, kTexFormatRGB24, 1, 0, plain, 2, 5, 8192, true, 1000).dxgiFormat, 91u);
}

TEST(TextureFormatsD3D11, StagingShapesAndFill)
{
    StagingShapeD3D11 s = GetStagingShape(2, 2, false, true);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.levels, 2);
    EXPECT_EQ(s.level, 1);
    s = GetStagingShape(1, 2, false, true);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.levels, 3);
    EXPECT_EQ(s.level, 2);
    s = GetStagingShape(2, 1, true, false);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 4);
    EXPECT_EQ(s.levels, 1);
    s = GetStagingShape(2, 1, false, false);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 1);
    const StagingKeyD3D11 k = GetStagingKey(16, 16, 28, 1);
    EXPECT_EQ(k.size, 0x01000010u);
    EXPECT_EQ(k.format, 0x1001Cu);

    // DXT1 8 x 8: two rows of two 8-byte blocks into a 32-byte pitch.
    std::vector<uint8_t> blocks(32);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i + 1);
    std::vector<uint8_t> mapped(64, 0xEE);
    ASSERT_TRUE(FillStagingLevel(mapped.data(), 32, blocks.data(), kTexFormatDXT1, 8, 8, 71));
    EXPECT_EQ(mapped[15], 16);
    EXPECT_EQ(mapped[16], 0xEE);
    EXPECT_EQ(mapped[32], 17);
    EXPECT_EQ(mapped[47], 32);
    // RGB24 into R8G8B8A8 with a wider pitch.
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> rgba(32, 0xEE);
    ASSERT_TRUE(FillStagingLevel(rgba.data(), 16, rgb, kTexFormatRGB24, 1, 2, 28));
    const std::vector<uint8_t> expected = {1,    2,    3,    255,  0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                           0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 4,    5,    6,    255};
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 20), expected);
}
