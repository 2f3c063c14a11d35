// Image sizes, mip-level layout, references and owned images, their blits
// through the engine's mask table, and the padding and mip-map operations.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageOperations.h"

// Checks the layers images are built from, each expectation worked out by hand. The size functions
// come first because the later mip-map tests allocate their buffers with them. ImageReference is a
// view of pixels with a row stride, and Image a view that has its own buffer; both give a null
// data pointer when the format cannot be blitted, and blits then do nothing. The image operations
// at the end mostly take raw byte buffers instead, so those tests fill the bytes around the result
// with marker values to show what was written.
typedef std::vector<uint8_t> Bytes;

TEST(ImageSizes, LevelSizesByFormat)
{
    // Formats round differently. DXT counts whole 4 x 4 blocks, so 5 x 5 DXT1 is 2 x 2 x 8 = 32
    // bytes, and ASTC rounds up to its own block size. The ETC2 and EAC rows only raise small
    // sides to 4: 6 x 6 ETC2_RGB is 36 x 4 bits = 18 bytes, not four blocks. PVRTC raises sides to
    // 16 x 8 at 2 bits and 8 x 8 at 4 bits, 32 bytes either way. RGB24 rows are not padded, and a
    // reserved format has size 0.
    struct Case
    {
        int w, h, format, bytes;
    } cases[] = {
        {1, 1, kTexFormatDXT1, 8},         {5, 5, kTexFormatDXT1, 32},          {4, 4, kTexFormatATC_RGB4, 8},
        {5, 4, kTexFormatDXT5, 32},        {2, 2, kTexFormatETC2_RGBA8, 16},    {4, 4, kTexFormatPVRTC_RGB2, 32},
        {32, 16, kTexFormatPVRTC_RGBA2, 128}, {4, 4, kTexFormatPVRTC_RGB4, 32}, {16, 8, kTexFormatPVRTC_RGBA4, 64},
        {1, 1, kTexFormatETC_RGB4, 8},     {6, 6, kTexFormatETC2_RGB, 18},      {6, 6, kTexFormatEAC_RG, 36},
        {5, 5, kTexFormatASTC_RGB_5x5, 16}, {6, 5, kTexFormatASTC_RGBA_5x5, 32}, {13, 12, kTexFormatASTC_RGB_12x12, 32},
        {4, 4, kTexFormatASTC_RGBA_4x4, 16}, {64, 64, kTexFormatReserved39, 0}, {3, 5, kTexFormatRGB24, 45},
        {3, 5, kTexFormatARGBFloat, 240},  {3, 5, kTexFormatAlphaLum16, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " format " << c.format;
    // 10^10 pixels of 16 bytes do not fit an int, hence the 64-bit variant.
    EXPECT_EQ(CalculateImageSize64(100000, 100000, kTexFormatARGBFloat), int64_t(160000000000));
    // Sizes read from files may be anything: the largest still sum over a
    // whole chain without overflow and stay above every int.
    EXPECT_EQ(CalculateImageSize64(0x7FFFFFFF, 0x7FFFFFFF, kTexFormatARGBFloat), int64_t(1) << 56);
    // 31 levels of at most 2^56 bytes sum to less than 2^61, so int64_t cannot overflow.
    EXPECT_GT(CalculateMipMapOffset64(0x7FFFFFFF, 0x7FFFFFFF, kTexFormatARGBFloat, 31), int64_t(0x7FFFFFFF));
    EXPECT_EQ(CalculateImageSize64(0x40000000, 1, kTexFormatAlpha8), int64_t(0x40000000));
}

TEST(ImageSizes, MipCountsAndOffsets)
{
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(256, 128, 1), 9);
    // The larger side decides, halved with truncation: 100, 50, 25, 12, 6, 3, 1 are 7 levels.
    EXPECT_EQ(CalculateMipMapCount3D(100, 60, 1), 7);
    // Depth counts as well: 33, 16, 8, 4, 2, 1.
    EXPECT_EQ(CalculateMipMapCount3D(4, 4, 33), 6);
    EXPECT_EQ(CalculateMipMapOffset(16, 16, kTexFormatRGBA32, 0), 0);
    // The offset of level 2 is the size of levels 0 and 1: 16 x 16 x 4 + 8 x 8 x 4.
    EXPECT_EQ(CalculateMipMapOffset(16, 16, kTexFormatRGBA32, 2), 1024 + 256);
    EXPECT_EQ(CalculateMipMapOffset(0, 16, kTexFormatRGBA32, 2), 0);
    // 8 x 2 RGB24: levels 8x2, 4x1, 2x1, 1x1.
    EXPECT_EQ(CalculateImageMipMapSize(8, 2, kTexFormatRGB24), 48 + 12 + 6 + 3);
    // DXT1 levels of 8 x 8: 32, 8, 8, 8 (a block each below 4 x 4).
    EXPECT_EQ(CalculateImageMipMapSize(8, 8, kTexFormatDXT1), 56);
}

TEST(ImageReferences, OnlyBlittableFormatsCarryData)
{
    uint8_t buffer[64] = {};
    EXPECT_EQ(ImageReference(2, 2, 8, kTexFormatRGBA32, buffer).GetImageData(), buffer);
    EXPECT_EQ(ImageReference(0, 2, 8, kTexFormatRGBA32, buffer).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(2, 2, 8, kTexFormatDXT1, buffer).GetImageData(), nullptr);
    // AlphaLum16 is uncompressed and has a size, yet gets no data either: being blittable is what
    // counts.
    EXPECT_EQ(ImageReference(2, 2, 8, kTexFormatAlphaLum16, buffer).GetImageData(), nullptr);

    Image dxt(8, 8, kTexFormatDXT1);
    EXPECT_EQ(dxt.GetImageData(), nullptr);
    Image rgba(8, 8, kTexFormatRGBA32);
    ASSERT_NE(rgba.GetImageData(), nullptr);
    EXPECT_EQ(rgba.GetRowBytes(), 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rgba.GetImageData()) % 4, 0u);
    rgba.ClearImage(ColorRGBA32(1, 2, 3, 4));
    // Blitting to or from a DXT1 image does nothing.
    dxt.BlitImage(rgba);
    rgba.BlitImage(dxt, ImageReference::kBlitBilinearScale);
    // Byte 255 is the last of 8 x 8 x 4 = 256, the alpha of pixel 63; it still holds the cleared
    // value after the scaling blit.
    EXPECT_EQ(rgba.GetImageData()[4 * 63 + 3], 4);

    Image bgra(1, 1, kTexFormatBGRA32);
    EXPECT_EQ(bgra.GetRowBytes(), 4);
}

TEST(ImageReferences, SetImageKeepsTheBufferByTheExactRule)
{
    Image image(4, 4, kTexFormatRGBA32); // 64 + 16 bytes
    uint8_t* first = image.GetImageData();
    image.SetImage(2, 8, kTexFormatRGBA32, true); // same size
    EXPECT_EQ(image.GetImageData(), first);
    // The last argument asks for an exact buffer size. Without it a buffer that is large enough is
    // reused, so 16 bytes of pixels stay in the one made for 64.
    image.SetImage(2, 2, kTexFormatRGBA32, false); // smaller, not exact: kept
    EXPECT_EQ(image.GetImageData(), first);
    EXPECT_EQ(image.GetWidth(), 2);
    // The stride follows the new width even though the buffer is the old one.
    EXPECT_EQ(image.GetRowBytes(), 8);
    image.SetImage(2, 2, kTexFormatRGBA32, true); // smaller, exact: new
    // Only non-null is checked, since a new allocation may land on the old address.
    EXPECT_NE(image.GetImageData(), nullptr);
    image.SetImage(4, 4, kTexFormatDXT5, false);
    EXPECT_EQ(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetFormat(), kTexFormatDXT5);
}

TEST(ImageReferences, ReformatConvertsInPlaceThroughTheMaskTable)
{
    Image image(2, 1, kTexFormatRGB565);
    const uint8_t words[4] = {0x1F, 0xF8, 0xE0, 0x07}; // magenta, green
    std::memcpy(image.GetImageData(), words, 4);
    image.ReformatImageIfNeeded(2, 1, kTexFormatRGB565);
    EXPECT_EQ(std::memcmp(image.GetImageData(), words, 4), 0);
    // Widening 2 pixels to 4 without filtering doubles each one. RGB565 has no alpha, so it is
    // filled with 255, and ARGB32 stores it first: magenta becomes 255, 255, 0, 255.
    image.ReformatImage(4, 1, kTexFormatARGB32, ImageReference::kBlitScale);
    ASSERT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(Bytes(image.GetImageData(), image.GetImageData() + 16),
              (Bytes {255, 255, 0, 255, 255, 255, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0}));
}

TEST(ImageReferences, ClipClampsToTheImage)
{
    Image image(8, 4, kTexFormatRGB24);
    // Only 8 - 6 = 2 columns are left of the 5 asked for. The view keeps the parent's stride of 24
    // and starts one row (24) and six pixels (18) into its data.
    ImageReference clip = image.ClipImage(6, 1, 5, 2);
    EXPECT_EQ(clip.GetWidth(), 2);
    EXPECT_EQ(clip.GetHeight(), 2);
    EXPECT_EQ(clip.GetRowBytes(), 24);
    EXPECT_EQ(clip.GetImageData(), image.GetImageData() + 24 + 18);
    // A negative origin moves to 0 without shortening the rectangle: the width stays 5 rather than
    // becoming 2.
    ImageReference negative = image.ClipImage(-3, -1, 5, 3);
    EXPECT_EQ(negative.GetWidth(), 5);
    EXPECT_EQ(negative.GetHeight(), 3);
    EXPECT_EQ(negative.GetImageData(), image.GetImageData());
    EXPECT_EQ(image.ClipImage(8, 0, 4, 4).GetImageData(), nullptr);
    EXPECT_EQ(image.ClipImage(2, 2, -4, 1).GetWidth(), 0);
    Image none(4, 4, kTexFormatDXT1);
    ImageReference empty = none.ClipImage(0, 0, 2, 2);
    EXPECT_EQ(empty.GetImageData(), nullptr);
    EXPECT_EQ(empty.GetFormat(), kTexFormatDXT1);

    // Flipping a clipped view reverses only its rows.
    for (int y = 0; y < 4; ++y)
        std::memset(image.GetRowPtr(y), y + 1, 24);
    // Rows 1 to 3 hold 2, 3, 4 and become 4, 3, 2; row 0 is outside the view and keeps its 1.
    image.ClipImage(0, 1, 8, 3).FlipImageY();
    EXPECT_EQ(image.GetRowPtr(0)[0], 1);
    EXPECT_EQ(image.GetRowPtr(1)[0], 4);
    EXPECT_EQ(image.GetRowPtr(3)[0], 2);
}

TEST(ImageReferences, BlitDescriptionsFollowTheTable)
{
    const ImageBlitter::PixelFormat argb = GetBlitPixelFormat(kTexFormatARGB32);
    EXPECT_EQ(argb.bitsPerPixel, 32);
    // Masks apply to the pixel read as a little-endian word: alpha is byte 0 (0xFF), red byte 1
    // (0xFF00) and blue byte 3, whose top bit is 31. Float formats give component positions
    // instead.
    EXPECT_EQ(argb.channels[ImageBlitter::kRed].mask, 0x0000FF00u);
    EXPECT_EQ(argb.channels[ImageBlitter::kAlpha].mask, 0x000000FFu);
    EXPECT_EQ(argb.channels[ImageBlitter::kBlue].highBit, 31);
    const ImageBlitter::PixelFormat floats = GetBlitPixelFormat(kTexFormatARGBFloat);
    EXPECT_EQ(floats.bitsPerPixel, 128);
    EXPECT_EQ(floats.floatComponent[ImageBlitter::kAlpha], 0);
    EXPECT_EQ(floats.floatComponent[ImageBlitter::kRed], 1);
    // bitsPerPixel 0 is how a format without a blit description is reported.
    for (int f : {0, 9, 10, 12, 15, 34, 59})
        EXPECT_EQ(GetBlitPixelFormat(f).bitsPerPixel, 0) << f;
    const ImageBlitter::PixelFormat bgr = GetBlitPixelFormat(kTexFormatBGR24);
    EXPECT_EQ(bgr.channels[ImageBlitter::kRed].mask, 0xFF0000u);
    EXPECT_EQ(bgr.channels[ImageBlitter::kRed].width, 8);
}

TEST(ImageOperations, PadImageBorderRepeatsTheLastColumnAndRow)
{
    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.GetImageData(), 0, 12);
    const uint8_t used[2][2] = {{1, 2}, {3, 4}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(image.GetRowPtr(y), used[y], 2);
    // The bottom row repeats the already widened row above it, so the corner gets the last used
    // texel, 4.
    PadImageBorder(image, 2, 2);
    EXPECT_EQ(Bytes(image.GetImageData(), image.GetImageData() + 12), (Bytes {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4}));
}

TEST(ImageOperations, PadCompressedImageZeroFillsRightAndBelow)
{
    // A 30 x 30 DXT1 level (8 x 8 blocks) into 32 x 32: whole blocks, so the
    // same; a 6 x 5 level (2 x 2 blocks) into 12 x 12 (3 x 3 blocks).
    Bytes source(2 * 2 * 8);
    // Starting at 1 keeps every source byte nonzero, so copied bytes cannot be mistaken for the
    // zero fill.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    Bytes destination(3 * 3 * 8, 0xAA);
    PadCompressedImage(kTexFormatDXT1, source.data(), 6, 5, destination.data(), 12, 12, true);
    for (int row = 0; row < 3; ++row)
        for (int block = 0; block < 3; ++block)
            for (int b = 0; b < 8; ++b)
            {
                const uint8_t expected = row < 2 && block < 2 ? uint8_t(row * 16 + block * 8 + b + 1) : 0;
                EXPECT_EQ(destination[size_t((row * 3 + block) * 8 + b)], expected) << row << "," << block;
            }
    // 16-byte blocks for DXT5; without clear the rest is untouched.
    Bytes dxt5(16, 7), wide(3 * 2 * 16, 0xAA);
    PadCompressedImage(kTexFormatDXT5, dxt5.data(), 4, 4, wide.data(), 12, 8, false);
    EXPECT_EQ(wide[0], 7);
    EXPECT_EQ(wide[15], 7);
    // Byte 16 starts the second block, the first one to the right of the copied block.
    EXPECT_EQ(wide[16], 0xAA);
}

TEST(ImageOperations, DXT1BlocksWidenToDXT5Blocks)
{
    Bytes source(2 * 8);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i);
    Bytes destination(4 * 16, 0x11); // a 16-texel-wide atlas row
    // Each 8-byte block becomes 16: eight 0xFF bytes, which decode to alpha 255 everywhere, then
    // the colour block unchanged. Source byte 8 thus lands at 16 + 8, and the atlas row's third
    // block, at byte 32, stays untouched.
    ConvertDXT1ToDXT5Blocks(source.data(), 8, 4, destination.data(), 16);
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 16),
              (Bytes {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(destination[16 + 8], 8);
    EXPECT_EQ(destination[32], 0x11);
}

TEST(ImageOperations, MipMapsHalveEachLevel)
{
    // 4 x 2 Alpha8 -> 2 x 1 -> 1 x 1.
    const int total = CalculateImageMipMapSize(4, 2, kTexFormatAlpha8);
    ASSERT_EQ(total, 8 + 2 + 1);
    Bytes chain(size_t(total), 0);
    const uint8_t level0[8] = {0, 40, 100, 100, 80, 120, 200, 220};
    std::memcpy(chain.data(), level0, 8);
    CreateMipMap(chain.data(), 4, 2, 1, kTexFormatAlpha8);
    // The 2 x 2 box means are 60 and 155. The tolerance of 1 leaves the rounding open, and the
    // last level is compared with the stored level 1 values, not with level 0.
    EXPECT_NEAR(chain[8], (0 + 40 + 80 + 120) / 4.0, 1.0);
    EXPECT_NEAR(chain[9], (100 + 100 + 200 + 220) / 4.0, 1.0);
    EXPECT_NEAR(chain[10], (chain[8] + chain[9]) / 2.0, 1.0);

    // A 2 x 2 x 2 volume: its 1 x 1 x 1 level is the mean of the two slices'
    // averages.
    Bytes volume(8 + 1, 0);
    const uint8_t slices[8] = {10, 20, 30, 40, 100, 100, 100, 100};
    std::memcpy(volume.data(), slices, 8);
    CreateMipMap(volume.data(), 2, 2, 2, kTexFormatAlpha8);
    // Exact this time: the slice averages 25 and 100 give 125 >> 1 = 62, truncated.
    EXPECT_EQ(volume[8], (25 + 100) >> 1);

    // Compressed chains are left alone.
    Bytes dxt(size_t(CalculateImageMipMapSize(8, 8, kTexFormatDXT1)), 3);
    CreateMipMap(dxt.data(), 8, 8, 1, kTexFormatDXT1);
    EXPECT_EQ(dxt.back(), 3);
}

TEST(ImageOperations, RGBMBecomesDoubleLDR)
{
    // RGBA32 (r 200, g 100, b 10, a 51): c x 51 x 8 / 510 = 0.8 c.
    Bytes rgba {200, 100, 10, 51, 255, 255, 255, 255};
    // The second pixel would reach 255 x 255 x 8 / 510 = 1020 and saturates at 255. Alpha, the
    // multiplier until now, is set to 255.
    ConvertRGBMToDoubleLDR(2, 1, rgba.data(), 8, kTexFormatRGBA32);
    EXPECT_EQ(rgba, (Bytes {160, 80, 8, 255, 255, 255, 255, 255}));
    // ARGB32 names other bytes.
    Bytes argb {51, 200, 100, 10};
    ConvertRGBMToDoubleLDR(1, 1, argb.data(), 4, kTexFormatARGB32);
    EXPECT_EQ(argb, (Bytes {255, 160, 80, 8}));
}
