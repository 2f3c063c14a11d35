// Pixel access: wrap and clamp addressing, the per-format read and write
// rules, rectangle reads of DXT blocks, the error messages and the bilinear
// sample.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Textures/Images/ImagePixels.h"
#include "Runtime/Textures/Tests/TextureTestLog.h"

typedef std::vector<uint8_t> Bytes;

namespace
{
// A DXT1 block of one 5:6:5 colour (both endpoints it, every index 0).
void SolidDXT1(uint8_t* block, uint16_t color)
{
    block[0] = block[2] = uint8_t(color);
    block[1] = block[3] = uint8_t(color >> 8);
    std::memset(block + 4, 0, 4);
}
// A DXT5 block: alpha endpoints both `alpha`, then a solid colour block.
void SolidDXT5(uint8_t* block, uint8_t alpha, uint16_t color)
{
    block[0] = block[1] = alpha;
    std::memset(block + 2, 0, 6);
    SolidDXT1(block + 8, color);
}

class ImagePixelsTest : public ::testing::Test
{
protected:
    TextureTestLog log;
};
} // namespace

TEST_F(ImagePixelsTest, WrapAndClampAddressing)
{
    EXPECT_EQ(WrapOrClampCoordinate(-1, 4, false), 3);
    EXPECT_EQ(WrapOrClampCoordinate(-4, 4, false), 0);
    EXPECT_EQ(WrapOrClampCoordinate(-5, 4, false), 3);
    EXPECT_EQ(WrapOrClampCoordinate(9, 4, false), 1);
    EXPECT_EQ(WrapOrClampCoordinate(-1, 4, true), 0);
    EXPECT_EQ(WrapOrClampCoordinate(9, 4, true), 3);
    EXPECT_EQ(WrapOrClampCoordinate(5, 0, false), 0);
    EXPECT_EQ(WrapOrClampCoordinate(-2147483647 - 1, 1, false), 0);

    // A 3 x 2 RGB24 image: (-1, 0) wraps to the last column of row 0.
    const Bytes rgb {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(GetImagePixel32(rgb.data(), 3, 2, kTexFormatRGB24, -1, 0, false), ColorRGBA32(7, 8, 9, 255));
    EXPECT_EQ(GetImagePixel32(rgb.data(), 3, 2, kTexFormatRGB24, -1, 0, true), ColorRGBA32(1, 2, 3, 255));
    EXPECT_EQ(GetImagePixel32(rgb.data(), 3, 2, kTexFormatRGB24, 1, 3, false), ColorRGBA32(13, 14, 15, 255));
}

TEST_F(ImagePixelsTest, ReadRulesPerFormat)
{
    const uint8_t a8 = 77;
    EXPECT_EQ(GetImagePixel32(&a8, 1, 1, kTexFormatAlpha8, 0, 0, true), ColorRGBA32(255, 255, 255, 77));
    // ARGB4444 word 0x8C4F -> bytes 4F 8C: low nibbles (B 15, R 12) x 17,
    // high nibbles (G 4, A 8) kept in place.
    const uint8_t argb4444[2] = {0x4F, 0x8C};
    EXPECT_EQ(GetImagePixel32(argb4444, 1, 1, kTexFormatARGB4444, 0, 0, true), ColorRGBA32(204, 0x40, 255, 0x80));
    // RGBA4444 0x8C4F: R 8 (0x80), G 12 (x 17), B 4 (0x40), A 15 (x 17).
    EXPECT_EQ(GetImagePixel32(argb4444, 1, 1, kTexFormatRGBA4444, 0, 0, true), ColorRGBA32(0x80, 204, 0x40, 255));
    const uint8_t argb[4] = {4, 1, 2, 3}, bgra[4] = {3, 2, 1, 4}, rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(GetImagePixel32(argb, 1, 1, kTexFormatARGB32, 0, 0, true), ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(GetImagePixel32(bgra, 1, 1, kTexFormatBGRA32, 0, 0, true), ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(GetImagePixel32(rgba, 1, 1, kTexFormatRGBA32, 0, 0, true), ColorRGBA32(1, 2, 3, 4));
    const uint8_t rgb565[2] = {0x10, 0x04}; // g6 32 -> 130, b5 16 -> 132
    EXPECT_EQ(GetImagePixel32(rgb565, 1, 1, kTexFormatRGB565, 0, 0, true), ColorRGBA32(0, 130, 132, 255));

    // DXT1: a 8 x 4 image of two blocks; pixel (5, 2) is in the second.
    uint8_t dxt[16];
    SolidDXT1(dxt, 0xF800);
    SolidDXT1(dxt + 8, 0x001F);
    EXPECT_EQ(GetImagePixel32(dxt, 8, 4, kTexFormatDXT1, 5, 2, true), ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(GetImagePixel32(dxt, 8, 4, kTexFormatDXT1, -1, 0, false), ColorRGBA32(0, 0, 255, 255));
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    EXPECT_EQ(GetImagePixel32(rgba, 1, 1, kTexFormatAlphaLum16, 0, 0, true), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(TextureTestLog::Only(), kUnsupportedGetPixelFormatMessage);
}

TEST_F(ImagePixelsTest, WriteRulesPerFormat)
{
    const ColorRGBA color(1.5f, 0.5f, 0.2f, -1.0f); // saturated first
    Bytes rgba(4), argb(4), rgb(3), a8(1), rgb565(2);
    SetImagePixel(rgba.data(), 1, 1, kTexFormatRGBA32, 0, 0, true, color);
    SetImagePixel(argb.data(), 1, 1, kTexFormatARGB32, 0, 0, true, color);
    SetImagePixel(rgb.data(), 1, 1, kTexFormatRGB24, 0, 0, true, color);
    SetImagePixel(a8.data(), 1, 1, kTexFormatAlpha8, 0, 0, true, ColorRGBA(0, 0, 0, 0.3f));
    SetImagePixel(rgb565.data(), 1, 1, kTexFormatRGB565, 0, 0, true, color);
    // 0.5 x 255 + 0.5 = 128, 0.2 x 255 + 0.5 = 51.5 -> 51.
    EXPECT_EQ(rgba, (Bytes {255, 128, 51, 0}));
    EXPECT_EQ(argb, (Bytes {0, 255, 128, 51}));
    EXPECT_EQ(rgb, (Bytes {255, 128, 51}));
    EXPECT_EQ(a8, (Bytes {77})); // 0.3 x 255 + 0.5 = 77
    // r 31, g trunc(0.5 x 63 + 0.5) = 32, b trunc(0.2 x 31 + 0.5) = 6.
    EXPECT_EQ(rgb565, (Bytes {uint8_t((32 << 5 | 6) & 0xFF), uint8_t((31 << 11 | 32 << 5) >> 8)}));
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    // Wrapping write: (4, -1) of a 2 x 2 image is (0, 1).
    Bytes small(4, 0);
    SetImagePixel(small.data(), 2, 2, kTexFormatAlpha8, 4, -1, false, ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(small, (Bytes {0, 0, 255, 0}));

    Bytes bgra(4, 9);
    SetImagePixel(bgra.data(), 1, 1, kTexFormatBGRA32, 0, 0, true, color);
    EXPECT_EQ(bgra, Bytes(4, 9));
    EXPECT_EQ(TextureTestLog::Only(), kUnsupportedSetPixelFormatMessage);
}

TEST_F(ImagePixelsTest, GetPixelsChecksReportTheLastFailure)
{
    Bytes image(16 * 4, 0);
    ColorRGBA out[64];
    struct Case
    {
        int x, y, w, h;
        const char* message;
    } cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {-1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {-1, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 20, 2, "Texture rectangle is out of bounds (-1 + 20 > 4)"},
        {3, 2, 2, 3, "Texture rectangle is out of bounds (2 + 3 > 4)"},
        {3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
    };
    for (const Case& c : cases)
    {
        TextureTestLog::Clear();
        EXPECT_FALSE(GetImagePixels(image.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out));
        EXPECT_EQ(TextureTestLog::Only(), c.message);
    }
    TextureTestLog::Clear();
    EXPECT_FALSE(GetImagePixels(image.data(), 4, 4, kTexFormatARGB4444, 0, 0, 1, 1, out));
    EXPECT_EQ(TextureTestLog::Only(), kUnsupportedGetPixelFormatMessage);

    // A 2 x 1 read of RGB565 at (1, 1), row by row.
    Bytes words(16 * 2, 0);
    words[(1 * 4 + 1) * 2 + 1] = 0xF8; // red
    words[(1 * 4 + 2) * 2] = 0x1F;     // blue
    TextureTestLog::Clear();
    ASSERT_TRUE(GetImagePixels(words.data(), 4, 4, kTexFormatRGB565, 1, 1, 2, 1, out));
    EXPECT_EQ(out[0], ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(out[1], ColorRGBA(0, 0, 1, 1));
}

// The 3 x 3 rectangle at (5, 6) of a 12 x 12 DXT5 image lies in block column
// 1 and block rows 1 and 2: every block has its own colour, so each pixel
// shows which block was decoded for it.
TEST_F(ImagePixelsTest, DXTRectanglesDecodeTheCoveringBlocks)
{
    Bytes dxt5(3 * 3 * 16);
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 3; ++bx)
            SolidDXT5(&dxt5[size_t((by * 3 + bx) * 16)], uint8_t(by * 3 + bx), uint16_t((by * 3 + bx) << 11));
    ColorRGBA out[9];
    ASSERT_TRUE(GetImagePixels(dxt5.data(), 12, 12, kTexFormatDXT5, 5, 6, 3, 3, out));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int block = ((6 + row) / 4) * 3 + 1;
            const int r5 = block;
            EXPECT_EQ(out[row * 3 + column], ColorRGBA((r5 << 3 | r5 >> 2) / 255.0f, 0, 0, block / 255.0f))
                << column << "," << row;
        }
    // Wide enough for the heap row (more than 500 pixels a block row).
    const int wide = 160;
    Bytes big(size_t(wide / 4) * 16, 0);
    for (int bx = 0; bx < wide / 4; ++bx)
        SolidDXT1(&big[size_t(bx) * 8], uint16_t(bx << 5)); // green 6 bits = bx
    std::vector<ColorRGBA> row(wide * 4);
    ASSERT_TRUE(GetImagePixels(big.data(), wide, 4, kTexFormatDXT1, 0, 0, wide, 4, row.data()));
    EXPECT_EQ(row[3 * wide + 157], ColorRGBA(0, ((39 << 2) | (39 >> 4)) / 255.0f, 0, 1));
}

TEST_F(ImagePixelsTest, SetPixelsWritesNothingOnAnyFailure)
{
    Bytes image(4 * 4 * 3, 0);
    const ColorRGBA colors[6] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1),
                                 ColorRGBA(1, 1, 1, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(1, 0, 1, 1)};
    struct Case
    {
        int format, x, y, w, h, count;
        const char* message;
    } cases[] = {
        {kTexFormatDXT1, 0, 0, 2, 2, 6, kUnsupportedSetPixelFormatMessage},
        {kTexFormatETC2_RGB, 0, 0, 2, 2, 6, kUnsupportedSetPixelFormatMessage},
        {kTexFormatRGB24, 0, 0, 0, 2, 6, "Width and height must be positive"},
        {kTexFormatRGB24, 0, 0, 3, 3, 6, "Array size must be at least width*height"},
        {kTexFormatRGB24, 0, 0, 65536, 65536, 6, "Array size must be at least width*height"},
        {kTexFormatRGB24, 3, 0, 2, 1, 6, "Texture rectangle is out of bounds"},
        {kTexFormatRGB24, 0, -1, 2, 1, 6, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 0, 0, 2, 1, 6, kUnsupportedSetPixelFormatMessage},
    };
    for (const Case& c : cases)
    {
        TextureTestLog::Clear();
        EXPECT_FALSE(SetImagePixels(image.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colors));
        EXPECT_EQ(TextureTestLog::Only(), c.message) << c.w << "x" << c.h;
    }
    EXPECT_EQ(image, Bytes(image.size(), 0));

    TextureTestLog::Clear();
    ASSERT_TRUE(SetImagePixels(image.data(), 4, 4, kTexFormatRGB24, 2, 1, 2, 3, 6, colors));
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    EXPECT_EQ(Bytes(image.begin() + (1 * 4 + 2) * 3, image.begin() + (1 * 4 + 4) * 3),
              (Bytes {255, 0, 0, 0, 255, 0}));
    EXPECT_EQ(Bytes(image.begin() + (3 * 4 + 2) * 3, image.begin() + (3 * 4 + 4) * 3),
              (Bytes {0, 0, 0, 255, 0, 255}));
}

TEST_F(ImagePixelsTest, BilinearSampleInterpolatesFourTexels)
{
    // 2 x 2 Alpha8: alphas 0, 100 (bottom), 200, 255 (top).
    const uint8_t a8[4] = {0, 100, 200, 255};
    // u = 0.25 x 2 = 0.5: halfway between columns 0 and 1 of row 0 and 1
    // at v = 0.25 (y 0.5).
    const ColorRGBA c = GetImagePixelBilinear(a8, 2, 2, kTexFormatAlpha8, true, 0.25f, 0.25f);
    EXPECT_NEAR(c.a, (0.5f * (0 + 100) + 0.5f * (200 + 255)) / 2 / 255.0f, 1e-6);
    EXPECT_EQ(c.r, 1.0f);
    // At u = 0.75 (x 1.5) wrapping reads column 0 as the right neighbour;
    // clamping reads column 1 again.
    EXPECT_NEAR(GetImagePixelBilinear(a8, 2, 2, kTexFormatAlpha8, false, 0.75f, 0.0f).a, 50 / 255.0f, 1e-6);
    EXPECT_NEAR(GetImagePixelBilinear(a8, 2, 2, kTexFormatAlpha8, true, 0.75f, 0.0f).a, 100 / 255.0f, 1e-6);
    // Far outside and not a number stay defined.
    EXPECT_NEAR(GetImagePixelBilinear(a8, 2, 2, kTexFormatAlpha8, true, -1e30f, 0.0f).a, 0.0f, 1e-6);
    GetImagePixelBilinear(a8, 2, 2, kTexFormatAlpha8, false, std::nanf(""), 1e30f);
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    EXPECT_EQ(GetImagePixelBilinear(a8, 2, 2, kTexFormatETC2_RGB, true, 0, 0), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(TextureTestLog::Only(), kUnsupportedGetPixelFormatMessage);
}
