// The format tables and predicates, typed from the format description, and
// the upload sizes under each level of non-power-of-two support.

#include <gtest/gtest.h>

#include <set>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Checks each format predicate by scanning a run of integers with Where and comparing the values
// it accepts with a set spelled out through Range and Union, so a value wrongly accepted fails
// just as one wrongly refused does. The size and alignment tables are compared entry by entry. The
// upload-size test writes the support level into the global gGraphicsCaps before each group of
// checks, and its fixture restores the defaults afterwards.
std::set<int> Where(bool (*predicate)(int))
{
    std::set<int> values;
    // The scan runs from -2 to 69, past both ends of the valid formats (1 to 59), so a predicate
    // that lets a negative or too large value through is caught.
    for (int f = -2; f < 70; ++f)
        if (predicate(f))
            values.insert(f);
    return values;
}
std::set<int> Range(int low, int high)
{
    std::set<int> values;
    // Both ends are included: Range(10, 12) gives 10, 11 and 12.
    for (int f = low; f <= high; ++f)
        values.insert(f);
    return values;
}
std::set<int> Union(std::initializer_list<std::set<int>> sets)
{
    std::set<int> all;
    for (const std::set<int>& s : sets)
        all.insert(s.begin(), s.end());
    return all;
}

class UploadSizeTest : public ::testing::Test
{
protected:
    // The capabilities are global, so without this reset the last npot a test set would leak into
    // the tests that run after it.
    void TearDown() override { gGraphicsCaps = GraphicsCaps(); }
};
} // namespace

TEST(TextureFormat, PredicatesHoldForExactlyTheListedValues)
{
    EXPECT_EQ(Where(IsValidTextureFormat), Union({Range(1, 14), Range(30, 36), Range(38, 59)}));
    EXPECT_EQ(Where(IsCompressedTextureFormat), Union({Range(10, 12), Range(30, 36), Range(38, 59)}));
    EXPECT_EQ(Where(HasAlphaTextureFormat),
              Union({{1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 31, 33, 36, 39, 46, 47}, Range(54, 59)}));
    EXPECT_EQ(Where(IsATCTextureFormat), (std::set<int> {35, 36}));
    EXPECT_EQ(Where(IsTextureFormatGroup38To40), (std::set<int> {38, 39, 40}));
    EXPECT_FALSE(IsValidTextureFormat(0));
    EXPECT_FALSE(IsValidTextureFormat(15));
    EXPECT_FALSE(IsValidTextureFormat(29));
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_TRUE(IsValidTextureFormat(38));
    EXPECT_FALSE(IsCompressedTextureFormat(9));
    EXPECT_TRUE(HasAlphaTextureFormat(9));
}

TEST(TextureFormat, BytesRowsBlocksAndAlignment)
{
    // Pairs of format and bytes per pixel.
    const int bytes[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 16}, {7, 2}, {8, 3}, {9, 2}, {13, 2}, {14, 4}};
    for (const auto& entry : bytes)
        EXPECT_EQ(GetBytesPerPixel(entry[0]), entry[1]) << entry[0];
    // Block-compressed formats have no whole byte count per pixel and give 0, as do values outside
    // the valid ranges, negative ones included.
    for (int f : {0, 10, 11, 12, 15, 30, 34, 45, 47, 59, 60, -1, 1000})
        EXPECT_EQ(GetBytesPerPixel(f), 0) << f;
    EXPECT_EQ(GetRowSize(5, kTexFormatBGR24), 15);

    const std::set<int> blocks4 = Union({Range(10, 12), Range(34, 36), Range(41, 47)});
    for (int f = 0; f < 60; ++f)
        EXPECT_EQ(GetTextureFormatBlockDimension(f), blocks4.count(f) ? 4 : 1) << f;
    EXPECT_EQ(GetTextureFormatBlockDimension(31), 1);

    for (int f = 0; f < 60; ++f)
    {
        // Alignment is not the block dimension: formats 30 to 33 report a block dimension of 1
        // above, yet need 16 or 8 here.
        const int expected = f == 30 || f == 31 ? 16 : f == 32 || f == 33 ? 8 : blocks4.count(f) ? 4 : 1;
        EXPECT_EQ(GetDecompressAlignment(f), expected) << f;
    }
    EXPECT_EQ(GetDecompressAlignment(31), 16);
    // The padding expected is one pixel's bytes, hence 0 for a compressed format.
    EXPECT_EQ(GetTextureDataTailPadding(kTexFormatARGBFloat), 16);
    EXPECT_EQ(GetTextureDataTailPadding(kTexFormatRGB24), 3);
    EXPECT_EQ(GetTextureDataTailPadding(kTexFormatDXT5), 0);
}

TEST(TextureFormat, RenderTextureFormatsAndDepthFormats)
{
    const int bytes[21] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};
    for (int f = 0; f <= 20; ++f)
        EXPECT_EQ(GetRenderTextureBytesPerPixel(f), bytes[f]) << f;
    for (int f = 0; f <= 20; ++f)
        EXPECT_EQ(IsDepthRTFormat(f), f == 1 || f == 3) << f;
    EXPECT_EQ(DepthBitsToDepthFormat(-5), 0);
    EXPECT_EQ(DepthBitsToDepthFormat(0), 0);
    // Bits round up to the next depth format: 1 to 16 give format 1, and 17 gives format 2, which
    // reads back as 24 bits.
    EXPECT_EQ(DepthBitsToDepthFormat(1), 1);
    EXPECT_EQ(DepthBitsToDepthFormat(16), 1);
    EXPECT_EQ(DepthBitsToDepthFormat(17), 2);
    EXPECT_EQ(DepthFormatToDepthBits(0), 0);
    EXPECT_EQ(DepthFormatToDepthBits(1), 16);
    EXPECT_EQ(DepthFormatToDepthBits(2), 24);
    EXPECT_EQ(GetDepthBufferBytesPerPixel(1), 2);
    // The 24-bit format still occupies 4 bytes per pixel.
    EXPECT_EQ(GetDepthBufferBytesPerPixel(2), 4);
}

TEST_F(UploadSizeTest, SizesFollowTheSupportLevel)
{
    // Level 2 leaves plain sizes alone, but DXT1 still rounds up to whole blocks of 4: 101 becomes
    // 104.
    gGraphicsCaps.npot = 2;
    EXPECT_TRUE(HasNPOTSupport(true));
    EXPECT_EQ(GetUploadSize(kTexFormatRGBA32, 100, true), 100);
    EXPECT_EQ(GetUploadSize(kTexFormatDXT1, 101, true), 104);
    EXPECT_EQ(GetUploadSize(kTexFormatDXT1, 30, true), 32);

    // At level 1 the flag decides for plain formats, while a compressed size goes to a power of
    // two even when it is false: 101 becomes 128, not 104.
    gGraphicsCaps.npot = 1;
    EXPECT_FALSE(HasNPOTSupport(true));
    EXPECT_TRUE(HasNPOTSupport(false));
    EXPECT_EQ(GetUploadSize(kTexFormatRGBA32, 100, true), 128);
    EXPECT_EQ(GetUploadSize(kTexFormatRGBA32, 100, false), 100);
    EXPECT_EQ(GetUploadSize(kTexFormatDXT1, 101, false), 128);
    // PVRTC is compressed with block edge 1: only the power-of-two rule.
    EXPECT_EQ(GetUploadSize(kTexFormatPVRTC_RGB4, 100, false), 128);

    // Level 0 rounds up whatever the flag; 64 and 1 are powers of two already and stay.
    gGraphicsCaps.npot = 0;
    EXPECT_FALSE(HasNPOTSupport(false));
    EXPECT_EQ(GetUploadSize(kTexFormatRGB24, 60, false), 64);
    EXPECT_EQ(GetUploadSize(kTexFormatRGB24, 64, false), 64);
    EXPECT_EQ(GetUploadSize(kTexFormatRGB24, 1, false), 1);
}
