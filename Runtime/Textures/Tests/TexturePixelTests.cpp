// The pixel operations of Texture2D: readability and image-index checks
// with their messages, single pixels with wrap and clamp, blocks and whole
// levels (also of compressed data), read-back from the render target,
// resizing and DXT compression.

#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// TextureObjectTest gives each test a fresh device, log and class start-up, so nothing set in one
// test, such as a graphics capability, is relied on in the next. Textures come from Make, so they
// need that start-up to have run.
class TexturePixelTest : public TextureObjectTest
{
protected:
    // A named 4 x 2 RGBA32 texture without mips; pixel (x, y) holds bytes
    // (10 x, 100 + y, 7, 255).
    Texture2D* MakeGradient()
    {
        // Red tells the column (0, 10, 20, 30) and green the row (100, 101), so a wrong result
        // shows which texel was read instead. Several tests rely on these exact bytes.
        Texture2D* texture = Make<Texture2D>();
        texture->SetName("Gradient");
        EXPECT_TRUE(texture->InitTexture(4, 2, kTexFormatRGBA32, 0));
        uint8_t* data = texture->GetRawImageData();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Rows are packed with no gap and y 0 comes first: pixel (3, 0) starts at byte 12
                // and pixel (0, 1) at byte 16.
                uint8_t* p = data + (y * 4 + x) * 4;
                p[0] = uint8_t(10 * x);
                p[1] = uint8_t(100 + y);
                p[2] = 7;
                p[3] = 255;
            }
        return texture;
    }
};

::testing::AssertionResult SameColor(const ColorRGBA& a, const ColorRGBA& b)
{
    // On a mismatch the message prints only the first argument, so callers pass the colour the
    // texture returned first and the expected one second.
    if (a == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ")";
}

TEST_F(TexturePixelTest, AnImageOutsideTheTextureAnswersWhiteWithTheMessage)
{
    // The gradient has one image, so 0 is the sole valid index; 1 and -1 try both sides of that
    // range. Each method puts its own name in the message, which is why every one is checked
    // separately.
    Texture2D* texture = MakeGradient();
    EXPECT_TRUE(SameColor(texture->GetPixel(1, 0, 0), ColorRGBA(1, 1, 1, 1)));
    EXPECT_EQ(TextureTestLog::Only(), "GetPixel called on an undefined image (valid values are 0 - 0");
    TextureTestLog::Clear();
    EXPECT_TRUE(SameColor(texture->GetPixelBilinear(-1, 0.5f, 0.5f), ColorRGBA(1, 1, 1, 1)));
    EXPECT_EQ(TextureTestLog::Only(), "GetPixelBilinear called on an undefined image (valid values are 0 - 0");
    TextureTestLog::Clear();
    // SetPixel returns nothing, so its refusal shows only in the log. These three calls share one
    // log, and Count then finds each message by its text. In the two block calls the image index
    // is the last argument, after the mip level.
    texture->SetPixel(1, 0, 0, ColorRGBA(0, 0, 0, 0));
    ColorRGBA block[1];
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, block, 1));
    EXPECT_FALSE(texture->SetPixels(0, 0, 1, 1, 1, block, 0, 1));
    EXPECT_EQ(TextureTestLog::Count("SetPixel called on an undefined image (valid values are 0 - 0"), 1);
    EXPECT_EQ(TextureTestLog::Count("GetPixels called on an undefined image (valid values are 0 - 0"), 1);
    EXPECT_EQ(TextureTestLog::Count("SetPixels called on an undefined image (valid values are 0 - 0"), 1);
}

TEST_F(TexturePixelTest, PixelAccessWithoutDataNamesTheTexture)
{
    // Without InitTexture there is no pixel data at all, which gives a different message from data
    // that was dropped later.
    Texture2D* texture = Make<Texture2D>();
    texture->SetName("Empty");
    EXPECT_TRUE(SameColor(texture->GetPixel(0, 0, 0), ColorRGBA(1, 1, 1, 1)));
    EXPECT_EQ(TextureTestLog::Only(), "Texture 'Empty' has no data");

    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // The second argument drops the readable data after the upload. The texture keeps its size and
    // format but refuses pixel access from here on.
    texture->Apply(false, true);
    TextureTestLog::Clear();
    ColorRGBA32 colors[4];
    EXPECT_FALSE(texture->GetPixels32(0, colors));
    EXPECT_EQ(TextureTestLog::Only(), "Texture 'Empty' is not readable, the texture memory can not be accessed from "
                                      "scripts. You can make the texture readable in the Texture Import Settings.");
}

TEST_F(TexturePixelTest, ATextureWithAnEmptySideHasNoPixelToTouch)
{
    // 4 x 0: the data is only the tail padding (one pixel's bytes).
    Texture2D* texture = Make<Texture2D>();
    // The width is valid and only the height is empty, so a check of x alone would let the calls
    // below through to the padding bytes.
    ASSERT_TRUE(texture->InitTexture(4, 0, kTexFormatRGBA32));
    texture->SetPixel(0, 3, 0, ColorRGBA(1, 0, 0, 1));
    EXPECT_TRUE(SameColor(texture->GetPixel(0, 3, 0), ColorRGBA(1, 1, 1, 1)));
    ColorRGBA32 colors[4];
    EXPECT_FALSE(texture->GetPixels32(0, colors));
    texture->RebuildMipMaps();
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(&image));
    // With the capability on, a missing DXT support cannot be what stops Compress; the empty side
    // has to, and the format must stay RGBA32.
    GetGraphicsCaps().hasS3TCCompression = true;
    texture->Compress(false);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    // None of the calls above may log anything: an empty side is answered quietly, unlike a bad
    // image index or missing data.
    EXPECT_TRUE(TextureTestLog::Messages().empty());
}

TEST_F(TexturePixelTest, SinglePixelsWrapOrClampByTheWrapMode)
{
    // A new texture repeats by default, since no wrap mode is set before the first checks.
    Texture2D* texture = MakeGradient();
    EXPECT_TRUE(SameColor(texture->GetPixel(0, 3, 1), ColorRGBA(30 / 255.0f, 101 / 255.0f, 7 / 255.0f, 1)));
    // Repeat: x 5 is column 1, y -1 row 1.
    EXPECT_TRUE(SameColor(texture->GetPixel(0, 5, -1), ColorRGBA(10 / 255.0f, 101 / 255.0f, 7 / 255.0f, 1)));
    // Mode 1 clamps: x 5 goes to column 3 (red 30) and y -1 to row 0 (green 100), where repeating
    // gave column 1 and row 1.
    texture->SetWrapMode(1);
    EXPECT_TRUE(SameColor(texture->GetPixel(0, 5, -1), ColorRGBA(30 / 255.0f, 100 / 255.0f, 7 / 255.0f, 1)));
    // Bilinear halfway between columns 0 and 1 of row 0.
    const ColorRGBA mid = texture->GetPixelBilinear(0, 0.125f, 0.0f);
    // 0.125 x 4 columns = 0.5, halfway between red 0 and red 10, so 5. The coordinate is not
    // shifted by half a texel: u 0 is column 0 itself.
    EXPECT_NEAR(mid.r, 5 / 255.0f, 1e-6f);

    texture->SetPixel(0, 9, 0, ColorRGBA(1, 0, 0, 0.5f)); // clamped to column 3
    // Column 3 of row 0 starts at byte 3 x 4 = 12, with its alpha at 15. Alpha 0.5 x 255 = 127.5
    // is stored rounded up, as 128.
    EXPECT_EQ(texture->GetRawImageData()[12], 255);
    EXPECT_EQ(texture->GetRawImageData()[15], 128);
}

// Wrapping an infinite (or NaN) coordinate has no texel to go to: the
// sample is the first column's (the first row's), with no undefined
// conversion on the way (the sanitizer build would stop on one).
TEST_F(TexturePixelTest, BilinearSamplesAtInfiniteCoordinatesWrapToTheFirstTexel)
{
    Texture2D* texture = MakeGradient();
    const float infinity = std::numeric_limits<float>::infinity();
    // The texel at column 0, row 0, with red 0 and green 100. Any other column would raise the
    // red, and row 1 would give green 101.
    const ColorRGBA row0(0.0f, 100 / 255.0f, 7 / 255.0f, 1.0f);
    for (const float u : {infinity, -infinity, std::numeric_limits<float>::quiet_NaN()})
    {
        // One axis at a time is made infinite or NaN while the other stays 0, so a failure shows
        // which axis went wrong; the streamed u tells the value.
        EXPECT_TRUE(SameColor(texture->GetPixelBilinear(0, u, 0.0f), row0)) << u;
        EXPECT_TRUE(SameColor(texture->GetPixelBilinear(0, 0.0f, u), row0)) << u;
    }
    EXPECT_TRUE(SameColor(texture->GetPixelBilinear(0, infinity, -infinity), row0));
    // Clamped, the infinities go to the edges.
    texture->SetWrapMode(1);
    // Plus infinity goes to the last column (red 30) and minus infinity to the first row (green
    // 100).
    EXPECT_TRUE(SameColor(texture->GetPixelBilinear(0, infinity, -infinity),
                          ColorRGBA(30 / 255.0f, 100 / 255.0f, 7 / 255.0f, 1.0f)));
    EXPECT_TRUE(TextureTestLog::Messages().empty());
}

TEST_F(TexturePixelTest, BlocksAndLevelsRoundTripAndCheckTheirLevel)
{
    Texture2D* texture = Make<Texture2D>();
    // Without a flags argument the texture gets its mip levels: 4 x 4, 2 x 2 and 1 x 1, so 2 is
    // the last valid level.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    std::vector<ColorRGBA> colors(4, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    // The 4 is the number of colours passed, matching the 2 x 2 block, and the final 1 is the mip
    // level. The block covers that level completely.
    ASSERT_TRUE(texture->SetPixels(0, 0, 2, 2, 4, colors.data(), 1));
    ColorRGBA32 level1[4];
    ASSERT_TRUE(texture->GetPixels32(1, level1));
    for (const ColorRGBA32& c : level1)
        EXPECT_EQ(c, ColorRGBA32(0, 255, 0, 255));

    // Level 3 is the first one past the end.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, colors.data()));
    EXPECT_EQ(TextureTestLog::Only(), "Invalid mip level");
    TextureTestLog::Clear();
    // An empty block does nothing, silently.
    EXPECT_FALSE(texture->GetPixels(0, 0, 0, 1, 9, colors.data()));
    // Level 9 does not exist either, so the silence shows that the empty size is tested before the
    // level.
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    // SetPixels32 needs exactly the level's pixel count.
    const ColorRGBA32 red[1] = {ColorRGBA32(255, 0, 0, 255)};
    // Level 2 is a single pixel, so a count of 2 is turned down and nothing is written. Its data
    // starts at byte 80: 4 x 4 x 4 = 64 for level 0 plus 2 x 2 x 4 = 16 for level 1.
    texture->SetPixels32(2, red, 2);
    EXPECT_NE(texture->GetRawImageData()[80], 255);
    texture->SetPixels32(2, red, 1);
    EXPECT_EQ(texture->GetRawImageData()[80], 255);
}

TEST_F(TexturePixelTest, CompressedLevelsReadAsTheirOwnSize)
{
    // 256 x 256 DXT1 with mips: level 7 is 2 x 2, one block.
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(256, 256, kTexFormatDXT1));
    // A DXT1 block covers 4 x 4 texels in 8 bytes, so the 2 x 2 level still takes a whole block,
    // of which only the top left corner counts.
    uint8_t* level7 = texture->GetRawImageData() + CalculateMipMapOffset(256, 256, kTexFormatDXT1, 7);
    // Colour 0 white (0xFFFF) above colour 1 black: 4-colour mode; pixel
    // (0, 0) index 0, (1, 0) index 1, (0, 1) index 2, (1, 1) index 3.
    const uint8_t block[8] = {0xFF, 0xFF, 0x00, 0x00, 0x04, 0x0E, 0x00, 0x00};
    std::memcpy(level7, block, 8);
    // The fifth colour is a marker. Decoding the full block straight into the output would
    // overwrite it.
    std::vector<ColorRGBA32> colors(5, ColorRGBA32(1, 2, 3, 4));
    ASSERT_TRUE(texture->GetPixels32(7, colors.data()));
    EXPECT_EQ(colors[0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(colors[1], ColorRGBA32(0, 0, 0, 255));
    // The output is packed at the level's own width of 2, so entry 2 is pixel (0, 1), not the
    // third texel of the block's first row.
    EXPECT_EQ(colors[2], ColorRGBA32(170, 170, 170, 255)); // (2 x 255 + 0) / 3
    // The other mix of the two end colours: (255 + 2 x 0) / 3 = 85.
    EXPECT_EQ(colors[3], ColorRGBA32(85, 85, 85, 255));
    EXPECT_EQ(colors[4], ColorRGBA32(1, 2, 3, 4)) << "four colours written, no more";

    // Writing single pixels of compressed data is refused.
    texture->SetPixel(0, 0, 0, ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(TextureTestLog::Only(), "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
}

TEST_F(TexturePixelTest, CompressPicksDXT5ForAlphaAndDXT1Otherwise)
{
    GetGraphicsCaps().hasS3TCCompression = true;
    Texture2D* opaque = Make<Texture2D>();
    ASSERT_TRUE(opaque->InitTexture(8, 8, kTexFormatRGB24));
    ImageReference level;
    // The reference points into the texture's own memory, so clearing it fills level 0 of the
    // texture.
    ASSERT_TRUE(opaque->GetWriteImageReference(&level, 0, 0));
    level.ClearImage(ColorRGBA32(0, 255, 0, 255));
    // Only level 0 was filled; this carries the green down to the smaller levels, which the check
    // of level 3 (1 x 1) reads after compression.
    opaque->RebuildMipMaps();
    opaque->Compress(false);
    EXPECT_EQ(opaque->GetTextureFormat(), kTexFormatDXT1);
    EXPECT_EQ(opaque->GetImageCount(), 1);
    EXPECT_TRUE(opaque->HasMipMap());
    ColorRGBA32 colors[64];
    ASSERT_TRUE(opaque->GetPixels32(0, colors));
    // Entry 63 is the last texel of 8 x 8. Pure green has an exact value in DXT1's 5:6:5 end
    // colours, so it can be compared without a tolerance.
    EXPECT_EQ(colors[63], ColorRGBA32(0, 255, 0, 255));
    ASSERT_TRUE(opaque->GetPixels32(3, colors));
    EXPECT_EQ(colors[0], ColorRGBA32(0, 255, 0, 255));
    // The test never calls Apply, so this upload in the new format comes from Compress itself.
    EXPECT_EQ(Device().Calls("upload2d").back().format, kTexFormatDXT1);

    Texture2D* withAlpha = Make<Texture2D>();
    // No pixel is written here: having an alpha channel in the format is enough to get DXT5.
    ASSERT_TRUE(withAlpha->InitTexture(4, 4, kTexFormatARGB32, 0));
    withAlpha->Compress(true);
    EXPECT_EQ(withAlpha->GetTextureFormat(), kTexFormatDXT5);

    // A device without DXT leaves the texture alone.
    GetGraphicsCaps().hasS3TCCompression = false;
    Texture2D* kept = Make<Texture2D>();
    ASSERT_TRUE(kept->InitTexture(4, 4, kTexFormatRGB24, 0));
    kept->Compress(false);
    EXPECT_EQ(kept->GetTextureFormat(), kTexFormatRGB24);
}

TEST_F(TexturePixelTest, ResizeRefusesCompressedTargetsAndUnreadableTextures)
{
    Texture2D* texture = MakeGradient();
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT1, 0));
    EXPECT_EQ(TextureTestLog::Only(), "Can't resize to a compressed texture format");
    // The refusal above left the texture usable, and an uncompressed format is accepted on the
    // same object.
    EXPECT_TRUE(texture->Resize(8, 2, kTexFormatAlpha8, 0));
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    // The data is still in memory; clearing the flag alone is enough to block the resize. The
    // format asked for is uncompressed, so that cannot be the reason.
    texture->SetIsReadable(false);
    TextureTestLog::Clear();
    EXPECT_FALSE(texture->Resize(4, 4, kTexFormatAlpha8, 0));
    EXPECT_EQ(TextureTestLog::Only(), "Texture is not readable.");
}

TEST_F(TexturePixelTest, ReadPixelsChecksTheRectangleFormatAndDevice)
{
    // ARGB32: bytes A, R, G, B.
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatARGB32, 0));
    // Zeroed first so that bytes ReadPixels leaves alone can be told from written ones.
    std::memset(texture->GetRawImageData(), 0, 32);
    Device().SetInsideFrameForTests(true);
    // The destination x stays 1 although a source column was cut off: 4 - 1 = 3 columns remain,
    // and the checks below find the first one at pixel (1, 0).
    texture->ReadPixels(0, -1, 0, 8, 2, 1, 0, false, false);
    // x -1 shrinks the width to 7, then the destination cuts it to 3.
    ASSERT_EQ(Device().Calls("readback").size(), 1u);
    EXPECT_EQ(Device().Calls("readback")[0].width, 3);
    EXPECT_EQ(Device().Calls("readback")[0].height, 2);
    EXPECT_EQ(Device().Calls("readback")[0].filter, 0); // x
    const uint8_t* data = texture->GetRawImageData();
    EXPECT_EQ(data[4], 40); // pixel (1, 0): alpha, red
    EXPECT_EQ(data[5], 10);
    // Row 1 starts at byte 4 x 4 = 16 and pixel 1 four bytes later, with red after alpha. The
    // device raises red by the row, 10 + 1 = 11.
    EXPECT_EQ(data[16 + 5], 11); // pixel (1, 1): the second row read
    EXPECT_EQ(data[0], 0);       // pixel (0, 0) not written

    // Flipped: the rectangle written is turned upside down.
    texture->ReadPixels(0, 0, 0, 1, 2, 0, 0, true, false);
    // Row 0 now holds the red of the second row read and row 1 that of the first. The data pointer
    // taken earlier still serves, as reading does not move the texture's memory.
    EXPECT_EQ(data[1], 11);
    EXPECT_EQ(data[16 + 1], 10);

    // Three refusals with one cause each: destination x 4 in a texture 4 wide, a negative width,
    // and an image index past the only image.
    texture->ReadPixels(0, 0, 0, 1, 1, 4, 0, false, false);
    texture->ReadPixels(0, 0, 0, -1, 1, 0, 0, false, false);
    texture->ReadPixels(1, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(TextureTestLog::Count("Trying to read pixels out of bounds"), 1);
    EXPECT_EQ(TextureTestLog::Count("Negative read pixels rectangle width|height"), 1);
    EXPECT_EQ(TextureTestLog::Count("ReadPixels called on undefined image 1 (valid values are 0 - 0"), 1);

    // The same kind of call succeeded above; only the frame state has changed.
    Device().SetInsideFrameForTests(false);
    TextureTestLog::Clear();
    texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(TextureTestLog::Only(),
              "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");

    // Alpha8 only on the OpenGL ES devices; RGBA32 on none.
    Device().SetInsideFrameForTests(true);
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatAlpha8, 0));
    for (GfxDeviceRenderer renderer :
         {kGfxRendererOpenGL, kGfxRendererD3D11, kGfxRendererOpenGLES20, kGfxRendererOpenGLES30})
    {
        // The renderer is switched on the same device, and the log is cleared each round so that
        // the count covers one renderer only.
        Device().SetRendererForTests(renderer);
        TextureTestLog::Clear();
        texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
        const bool accepted = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES30;
        EXPECT_EQ(TextureTestLog::Count("Unsupported image format - the texture needs to be ARGB32 or RGB24"),
                  accepted ? 0 : 1)
            << renderer;
    }
    // The loop leaves the device on OpenGL ES 3.0, which accepted Alpha8, so RGBA32 is refused
    // even there.
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    TextureTestLog::Clear();
    texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(TextureTestLog::Only(), "Unsupported image format - the texture needs to be ARGB32 or RGB24");
}
} // namespace
