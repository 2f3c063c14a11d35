// PNG and JPEG coding: files made by the tests load into textures right way
// up in the formats and channel orders of the loaders (checked against
// stb_image's decode of the same bytes, flipped), with compression into the
// RGBA buffer and DXT levels; bytes that are neither give the 8 x 8 error
// image typed from its rows; sizes the texture refuses and truncated data;
// encoded bytes read back by stb_image; the texture's encoders.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/ImageCompression.h"
#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/Images/ImageEncoding.h"
#include "Runtime/Textures/Images/ImageOperations.h"
#include "Runtime/Textures/Tests/ImageFileFixtures.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace ImageFileFixtures
{
// Encodes tightly packed RGB, top row first, into a JPEG held in memory. The tests take their JPEG
// input from here, so the loader is fed files it had no part in making.
std::vector<uint8_t> WriteColorJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality)
{
    std::vector<uint8_t> out;
    // stb hands over the encoded file in pieces, calling back many times, so each piece is
    // appended and not assigned. The lambda captures nothing because stb takes a plain C function
    // pointer; the vector travels through the context argument.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size)
        {
            std::vector<uint8_t>& bytes = *static_cast<std::vector<uint8_t>*>(context);
            bytes.insert(bytes.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 3, rgb.data(), quality);
    return out;
}

// Gives the reference picture the loaders are measured against. The caller chooses the channel
// count and stb converts to it; the file's own count lands in channels and plays no part in the
// result.
Decoded DecodeWithStb(const uint8_t* data, size_t size, int components)
{
    Decoded decoded;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &decoded.width, &decoded.height, &channels, components);
    // stb may have filled in the width and height from the header before it failed on the pixels,
    // so a fresh Decoded is returned rather than the half-filled one.
    if (!pixels)
        return Decoded();
    // The length follows the requested components, not the file's channels: a grey file asked for
    // as 4 components yields 4 bytes a pixel. The copy has to be made before stb's own buffer is
    // freed.
    decoded.pixels.assign(pixels, pixels + size_t(decoded.width) * size_t(decoded.height) * size_t(components));
    stbi_image_free(pixels);
    return decoded;
}

Decoded DecodeWithStb(const std::vector<uint8_t>& file, int components)
{
    return DecodeWithStb(file.data(), file.size(), components);
}
} // namespace ImageFileFixtures

namespace
{
using namespace ImageFileFixtures;

class ImageCodingTest : public TextureObjectTest
{
protected:
    // The small default size and format are only a starting state which a load replaces. The mips
    // flag matters more, because a loaded picture gets a mip chain when the texture had one
    // before.
    Texture2D* MakeTexture(int width = 4, int height = 4, TextureFormat format = kTexFormatARGB32, bool mips = false)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? Texture2D::kMipmapMask : 0));
        return texture;
    }
};

// Pixel (x, y) of a picture given top row first, as the texture's image
// holds it: the file's row y is the image's row height - 1 - y.
const uint8_t* ImageRow(const Texture2D& texture, int fileRow, int pixelBytes)
{
    // With a height of 8, file row 0 is image row 7 and file row 7 is image row 0. The pointer sum
    // below takes level 0 to start the data and its rows to have no padding, so pixelBytes must
    // fit the texture's format.
    const int imageRow = texture.GetDataHeight() - 1 - fileRow;
    return texture.GetRawImageData() + size_t(imageRow) * size_t(texture.GetDataWidth()) * size_t(pixelBytes);
}

// The texture's level 0 against stb's RGBA decode flipped, as ARGB bytes.
::testing::AssertionResult MatchesStbAsARGB(const Texture2D& texture, const std::vector<uint8_t>& file, int tolerance,
                                            const std::vector<uint8_t>* expectedRGBA = nullptr)
{
    // The decode is needed even when expectedRGBA is given: that only replaces the pixel values,
    // while the size still comes from the file.
    const Decoded decoded = DecodeWithStb(file, 4);
    const std::vector<uint8_t>& rgba = expectedRGBA ? *expectedRGBA : decoded.pixels;
    // Format and size are compared before any pixel, since the loop below reads 4 bytes a pixel
    // over the decoded size and would leave the texture's buffer if they differed.
    if (texture.GetTextureFormat() != kTexFormatARGB32 || texture.GetDataWidth() != decoded.width ||
        texture.GetDataHeight() != decoded.height)
        return ::testing::AssertionFailure() << "format " << texture.GetTextureFormat() << " size "
                                             << texture.GetDataWidth() << "x" << texture.GetDataHeight();
    for (int y = 0; y < decoded.height; ++y)
    {
        const uint8_t* row = ImageRow(texture, y, 4);
        for (int x = 0; x < decoded.width; ++x)
        {
            const uint8_t* expected = &rgba[size_t(y * decoded.width + x) * 4];
            // The alpha moves from last to first: an opaque red of (255, 0, 0, 255) in stb's order
            // is expected as (255, 255, 0, 0) in the texture.
            const uint8_t argb[4] = {expected[3], expected[0], expected[1], expected[2]};
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(row[x * 4 + c]) - int(argb[c])) > tolerance)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << ": "
                                                         << int(row[x * 4 + c]) << " against " << int(argb[c]);
        }
    }
    return ::testing::AssertionSuccess();
}

// A picture whose every byte differs from its neighbours.
std::vector<uint8_t> Pattern(size_t count, int seed)
{
    // Each byte is 37 above the one before, or 38 where i >> 3 steps, modulo 256. With seed 1 the
    // bytes start 11, 48, 85. The i >> 3 term also keeps byte 256 from repeating byte 0: it is 32
    // higher, so swapped or shifted rows show up.
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((i * 37 + size_t(seed) * 11 + (i >> 3)) & 0xFF);
    return bytes;
}

// A smooth picture for the lossy coder: R follows x, G follows y, B both.
std::vector<uint8_t> SmoothRGB(int width, int height)
{
    // The integer steps keep all channels well inside 0 to 255, so the lossy coder has no clipping
    // to do. At 24 x 16, R runs from 40 to 193, G from 200 down to 60 and B from 90 to 147.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgb[size_t(y * width + x) * 3];
            p[0] = uint8_t(40 + x * 160 / width);
            p[1] = uint8_t(200 - y * 150 / height);
            p[2] = uint8_t(90 + (x + y) * 60 / (width + height));
        }
    return rgb;
}

// Cuts a flat byte run into the rows a PngSpec wants. The length must be a multiple of rowBytes,
// otherwise the last slice would reach past the end: 36 bytes with 18 a row give two rows.
std::vector<std::vector<uint8_t>> Rows(const std::vector<uint8_t>& bytes, size_t rowBytes)
{
    std::vector<std::vector<uint8_t>> rows;
    for (size_t at = 0; at < bytes.size(); at += rowBytes)
        rows.emplace_back(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + rowBytes));
    return rows;
}

TEST_F(ImageCodingTest, PngFilesOfEveryKindLoadAsARGB32RightWayUp)
{
    struct Case
    {
        const char* what;
        PngSpec spec;
    };
    std::vector<Case> cases;
    {
        PngSpec grey;
        grey.colorType = PNG_COLOR_TYPE_GRAY;
        grey.rows = {{77}};
        cases.push_back({"grey 1 x 1", grey});
    }
    {
        // 2-bit palette indices with per-entry alpha, 5 x 3 (rows pack
        // four pixels a byte).
        PngSpec palette;
        palette.width = 5;
        palette.height = 3;
        palette.colorType = PNG_COLOR_TYPE_PALETTE;
        palette.bitDepth = 2;
        palette.palette = {{255, 0, 0}, {0, 200, 10}, {20, 30, 250}, {128, 128, 0}};
        palette.transparency = {255, 0, 100, 33};
        // The leftmost pixel sits in the highest two bits. The first row reads as indices 0, 1, 2,
        // 3 and then 0 from the second byte, whose low six bits are padding; the second row reads
        // 3, 2, 1, 0, 1.
        palette.rows = {{0b00011011, 0b00000000}, {0b11100100, 0b01000000}, {0b01010101, 0b10000000}};
        cases.push_back({"palette with tRNS", palette});
    }
    {
        PngSpec deep;
        deep.width = 3;
        deep.height = 2;
        deep.bitDepth = 16;
        // Three pixels of three 16-bit samples make 18 bytes a row. stb's 8-bit decode keeps the
        // high byte of each sample, and with tolerance 0 the loader has to reduce them to the same
        // values.
        deep.rows = Rows(Pattern(3 * 2 * 6, 1), 18);
        cases.push_back({"16-bit RGB", deep});
    }
    {
        PngSpec interlaced;
        interlaced.width = 11;
        interlaced.height = 9;
        interlaced.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        interlaced.interlaced = true;
        // At 11 x 9 all seven interlace passes hold pixels, and as neither side is a multiple of 8
        // the passes have uneven widths.
        interlaced.rows = Rows(Pattern(11 * 9 * 4, 2), 44);
        cases.push_back({"interlaced RGBA", interlaced});
    }
    {
        PngSpec greyAlpha;
        greyAlpha.width = 4;
        greyAlpha.height = 2;
        greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        greyAlpha.rows = Rows(Pattern(4 * 2 * 2, 3), 8);
        cases.push_back({"grey with alpha", greyAlpha});
    }
    {
        PngSpec greyKey;
        greyKey.width = 8;
        greyKey.height = 1;
        greyKey.colorType = PNG_COLOR_TYPE_GRAY;
        greyKey.bitDepth = 1;
        greyKey.transparentGrey = 1;
        // The pixels are 1, 0, 1, 1, 0, 0, 1, 0. Grey 1 is the transparent one, so the set bits
        // load as white with alpha 0 and the clear bits as opaque black.
        greyKey.rows = {{0b10110010}};
        cases.push_back({"1-bit grey with a transparent grey", greyKey});
    }
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> file = WritePng(c.spec);
        ASSERT_FALSE(file.empty()) << c.what;
        Texture2D* texture = MakeTexture();
        // Success alone proves little, because bytes that are no image also return true with the
        // error image. The comparison that follows tells them apart: the error image is RGB24 and
        // fails the ARGB32 check.
        EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, file.data(), file.size(), kImageLoadUncompressed, false));
        EXPECT_TRUE(MatchesStbAsARGB(*texture, file, 0)) << c.what;
    }
    // The grey pixel as the format has it: (255, g, g, g).
    const std::vector<uint8_t> grey = WritePng(cases[0].spec);
    Texture2D* texture = MakeTexture(1, 1);
    LoadMemoryImageIntoTexture(*texture, grey.data(), grey.size(), kImageLoadUncompressed, false);
    const uint8_t* pixel = texture->GetRawImageData();
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t> {255, 77, 77, 77}));
    // Palette entry 1 is fully transparent, entry 2 at 100.
    const std::vector<uint8_t> palette = WritePng(cases[1].spec);
    // The same texture goes from the 1 x 1 grey picture to 5 x 3 here, so a load has to resize a
    // texture that already holds an image.
    LoadMemoryImageIntoTexture(*texture, palette.data(), palette.size(), kImageLoadUncompressed, false);
    // Pixels are 4 bytes with alpha first, so byte 4 is the alpha of pixel 1 and byte 8 that of
    // pixel 2. The top file row uses palette entries 1 and 2 at those places.
    EXPECT_EQ(ImageRow(*texture, 0, 4)[4], 0);
    EXPECT_EQ(ImageRow(*texture, 0, 4)[8], 100);
    EXPECT_EQ(TextureTestLog::Messages().size(), 0u);
}

TEST_F(ImageCodingTest, AGammaChunkIsCorrectedForAScreenGammaOfTwo)
{
    // File gamma 1/2.2 against screen gamma 2.0: out = 255 (v / 255)^(1 /
    // (0.45455 x 2)), within one step of libpng's 8-bit tables.
    PngSpec spec;
    spec.width = 6;
    // The exponent comes to about 1.1, which darkens the middle values and leaves 0 and 255 alone:
    // 100 becomes 255 x (100 / 255)^1.1, about 91.
    spec.gamma = 0.45455;
    spec.rows = {{0, 10, 60, 100, 128, 150, 200, 230, 250, 255, 1, 77, 33, 180, 240, 5, 90, 160}};
    const std::vector<uint8_t> file = WritePng(spec);
    std::vector<uint8_t> expected;
    for (int x = 0; x < 6; ++x)
    {
        for (int c = 0; c < 3; ++c)
            expected.push_back(uint8_t(std::floor(255.0 * std::pow(spec.rows[0][size_t(x * 3 + c)] / 255.0,
                                                                   1.0 / (0.45455 * 2.0)) + 0.5)));
        // The file has no alpha channel, so each pixel is expected opaque, and gamma does not
        // apply to alpha.
        expected.push_back(255);
    }
    Texture2D* texture = MakeTexture();
    LoadMemoryImageIntoTexture(*texture, file.data(), file.size(), kImageLoadUncompressed, false);
    // stb does not apply the gamma chunk, so its pixels cannot serve as the reference here. The
    // computed values are passed in and the decode supplies the size alone.
    EXPECT_TRUE(MatchesStbAsARGB(*texture, file, 1, &expected));
    // A gamma equal to the screen's inverse changes nothing.
    spec.gamma = 0.5;
    const std::vector<uint8_t> neutral = WritePng(spec);
    LoadMemoryImageIntoTexture(*texture, neutral.data(), neutral.size(), kImageLoadUncompressed, false);
    // As stb leaves gamma alone, an exact match with its pixels shows that no correction took
    // place.
    EXPECT_TRUE(MatchesStbAsARGB(*texture, neutral, 0));
}

// JPEG pixels against stb_image's decode: two independent decoders of the
// same file (different inverse transforms and chroma upsampling) agree
// within this many steps per channel on the smooth test pictures.
const int kJpegTolerance = 6;

TEST_F(ImageCodingTest, JpegFilesLoadAsRGB24RightWayUpWithinATolerance)
{
    const int width = 24, height = 16;
    const std::vector<uint8_t> file = WriteColorJpeg(width, height, SmoothRGB(width, height), 95);
    Texture2D* texture = MakeTexture();
    EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, file.data(), file.size(), kImageLoadUncompressed, false));
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    ASSERT_EQ(texture->GetDataWidth(), width);
    ASSERT_EQ(texture->GetDataHeight(), height);
    const Decoded decoded = DecodeWithStb(file, 3);
    // The largest difference is collected and checked once, so a failure reports how far off the
    // decode was instead of one line for every byte.
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            worst = std::max(worst, std::abs(int(ImageRow(*texture, y, 3)[x]) - int(decoded.pixels[size_t(y * width * 3 + x)])));
    EXPECT_LE(worst, kJpegTolerance);
    // The top file row (G near 200) is the texture's last image row.
    EXPECT_GT(texture->GetRawImageData()[size_t((height - 1) * width * 3) + 1], 190);
    // Image row 0 is the file's last row, where G is 200 - 15 x 150 / 16 = 60. A picture loaded
    // upside down would have about 200 here and 60 in the last image row, failing both checks.
    EXPECT_LT(texture->GetRawImageData()[1], 70);

    // Grey: (g, g, g).
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(30 + (i % size_t(width)) * 8);
    const std::vector<uint8_t> greyFile = WriteGreyJpeg(width, height, grey);
    LoadMemoryImageIntoTexture(*texture, greyFile.data(), greyFile.size(), kImageLoadUncompressed, false);
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    const Decoded greyDecoded = DecodeWithStb(greyFile, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = ImageRow(*texture, y, 3) + x * 3;
            // The channels must be exactly equal, with no tolerance, since a grey file has one
            // sample per pixel to fill all three. Only the sample's value may differ between
            // decoders.
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
            EXPECT_LE(std::abs(int(p[0]) - int(greyDecoded.pixels[size_t(y * width + x)])), kJpegTolerance);
        }
}

TEST_F(ImageCodingTest, CompressionDecodesIntoAnRGBABufferAndFillsEveryDXTLevel)
{
    // The DXT cases depend on this flag, as the loader falls back to an uncompressed format
    // without it. It is cleared again further down to show that fallback.
    GetGraphicsCaps().hasS3TCCompression = true;
    // A grey JPEG: RGBA32 with alpha 255 everywhere, the texture DXT1.
    const int width = 16, height = 8;
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 2);
    const std::vector<uint8_t> greyFile = WriteGreyJpeg(width, height, grey);
    Texture2D* texture = MakeTexture(4, 4, kTexFormatARGB32, true);
    uint8_t* rgba = nullptr;
    // The decoder is called directly so that the intermediate pixels can be looked at. With
    // compress set, the texture only gets its DXT1 format and size, while the decoded pixels come
    // back in a separate buffer which the caller has to release.
    ASSERT_TRUE(DecodeJPEG(*texture, greyFile.data(), greyFile.size(), true, &rgba));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatDXT1);
    EXPECT_TRUE(texture->HasMipMap());
    for (int i = 0; i < width * height; ++i)
    {
        EXPECT_EQ(rgba[i * 4 + 3], 255);
        EXPECT_EQ(rgba[i * 4 + 0], rgba[i * 4 + 2]);
    }
    FreeDecodedImageBuffer(rgba);

    // A PNG with mips: DXT5, every level the compression of the bilinear
    // chain of stb's pixels (flipped).
    PngSpec spec;
    spec.width = 16;
    spec.height = 8;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    spec.rows = Rows(Pattern(16 * 8 * 4, 5), 64);
    const std::vector<uint8_t> file = WritePng(spec);
    for (int compression : {int(kImageLoadDXT), int(kImageLoadDXTDithered)})
    {
        Texture2D* mipped = MakeTexture(4, 4, kTexFormatARGB32, true);
        EXPECT_TRUE(LoadMemoryImageIntoTexture(*mipped, file.data(), file.size(), compression, false));
        ASSERT_EQ(mipped->GetTextureFormat(), kTexFormatDXT5);
        // The levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
        ASSERT_EQ(mipped->CountDataMipmaps(), 5);
        const Decoded decoded = DecodeWithStb(file, 4);
        std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(16, 8, kTexFormatRGBA32)));
        // The rows are flipped into image order before the mip chain is built, because every lower
        // level is derived from level 0. One row is 16 pixels of 4 bytes, hence the 64.
        for (int y = 0; y < 8; ++y)
            std::memcpy(&chain[size_t(y) * 64], &decoded.pixels[size_t(7 - y) * 64], 64);
        CreateMipMap(chain.data(), 16, 8, 1, kTexFormatRGBA32);
        for (int level = 0; level < 5; ++level)
        {
            // The shorter side runs out first: at level 4 the height would be 8 >> 4 = 0, so both
            // sides are held at 1 or more.
            const int w = std::max(16 >> level, 1), h = std::max(8 >> level, 1);
            std::vector<uint8_t> blocks(size_t(CalculateImageSize(w, h, kTexFormatDXT5)));
            CompressImageDXT(w, h, &chain[size_t(CalculateMipMapOffset(16, 8, kTexFormatRGBA32, level))],
                             blocks.data(), true, compression == kImageLoadDXTDithered);
            // Both sides use the same compressor, so equal bytes confirm the decoded pixels, the
            // mip chain, the level offsets and the dithering choice. They say nothing about how
            // good the compression looks.
            EXPECT_EQ(std::memcmp(blocks.data(),
                                  mipped->GetRawImageData() + CalculateMipMapOffset(16, 8, kTexFormatDXT5, level),
                                  blocks.size()),
                      0)
                << "level " << level << " compression " << compression;
        }
        EXPECT_EQ(Device().Calls("upload2d").back().format, kTexFormatDXT5);
    }

    // Without DXT on the device the compression is dropped.
    GetGraphicsCaps().hasS3TCCompression = false;
    Texture2D* plain = MakeTexture();
    LoadMemoryImageIntoTexture(*plain, file.data(), file.size(), kImageLoadDXT, false);
    EXPECT_TRUE(MatchesStbAsARGB(*plain, file, 0));
}

// The error image typed from its rows, bottom row first.
std::vector<uint8_t> TypedErrorImage()
{
    const char* rows[8] = {"...##...", "...##...", "........", "...##...",
                           "....##..", ".##..##.", ".##..##.", "..####.."};
    std::vector<uint8_t> pixels;
    for (const char* row : rows)
        for (int x = 0; x < 8; ++x)
        {
            // Red pixels are (255, 0, 0) and the others white, so the first byte is 255 either way
            // and only the other two vary. Read from the last row up, the picture is a question
            // mark.
            const bool red = row[x] == '#';
            pixels.insert(pixels.end(), {255, uint8_t(red ? 0 : 255), uint8_t(red ? 0 : 255)});
        }
    return pixels;
}

// The format, size and mip checks come first because the comparison reads exactly 8 x 8 x 3 = 192
// bytes. A failed ASSERT leaves this helper only; the calling test carries on.
void ExpectErrorImage(const Texture2D& texture, const char* what)
{
    ASSERT_EQ(texture.GetTextureFormat(), kTexFormatRGB24) << what;
    ASSERT_EQ(texture.GetDataWidth(), 8) << what;
    ASSERT_EQ(texture.GetDataHeight(), 8) << what;
    EXPECT_FALSE(texture.HasMipMap()) << what;
    const uint8_t* data = texture.GetRawImageData();
    ASSERT_NE(data, nullptr) << what;
    EXPECT_EQ(std::vector<uint8_t>(data, data + 192), TypedErrorImage()) << what;
}

TEST_F(ImageCodingTest, BytesThatAreNoImageGiveTheErrorImageAndSuccess)
{
    std::vector<uint8_t> random(300);
    uint32_t state = 12345;
    for (uint8_t& b : random)
    {
        // A fixed seed makes the bytes the same in every run. The top byte is taken because the
        // low bits of such a generator repeat quickly. The first byte comes out as 5, which starts
        // neither a PNG (0x89) nor a JPEG (0xFF).
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    for (int compression : {0, 1, 2})
    {
        GetGraphicsCaps().hasS3TCCompression = compression != 0;
        // The texture starts with another size, another format and mips, so the error image has to
        // replace all three, and must stay RGB24 even when DXT was asked for.
        Texture2D* texture = MakeTexture(16, 16, kTexFormatARGB32, true);
        EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, random.data(), random.size(), compression, false));
        ExpectErrorImage(*texture, "random bytes");
    }
    Texture2D* texture = MakeTexture();
    EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, nullptr, 0, 0, false));
    ExpectErrorImage(*texture, "no bytes");
    EXPECT_EQ(GetErrorImageRGB24()[0], 255);
    EXPECT_EQ(std::vector<uint8_t>(GetErrorImageRGB24(), GetErrorImageRGB24() + 192), TypedErrorImage());
}

TEST_F(ImageCodingTest, ASizeTheTextureRefusesFailsTheDecodeBeforeAnyPixelIsWritten)
{
    // 20000 x 1: the texture refuses a side above 10,000 and keeps its old
    // 4 x 4 image, which the rows must not be written into.
    PngSpec wide;
    wide.width = 20000;
    wide.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    wide.rows = {std::vector<uint8_t>(20000 * 4, 0x5A)};
    const std::vector<uint8_t> png = WritePng(wide);
    const std::vector<uint8_t> jpeg = WriteColorJpeg(20000, 1, std::vector<uint8_t>(20000 * 3, 90), 50);
    for (const std::vector<uint8_t>* file : {&png, &jpeg})
        for (bool compress : {false, true})
        {
            GetGraphicsCaps().hasS3TCCompression = compress;
            Texture2D* texture = MakeTexture();
            uint8_t* rgba = nullptr;
            // Each file goes through both decoders: one refuses it for its signature, the other
            // for its size. Either way rgba has to stay null, as a caller seeing false has no
            // buffer to free.
            EXPECT_FALSE(DecodePNG(*texture, file->data(), file->size(), compress, &rgba));
            EXPECT_FALSE(DecodeJPEG(*texture, file->data(), file->size(), compress, &rgba));
            EXPECT_EQ(rgba, nullptr);
            // The direct calls above have logged the size message already. Clearing it makes the
            // count below belong to the loader's own attempt.
            TextureTestLog::Clear();
            EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, file->data(), file->size(), compress ? 1 : 0, false));
            ExpectErrorImage(*texture, file == &png ? "20000 x 1 PNG" : "20000 x 1 JPEG");
            EXPECT_GE(TextureTestLog::Count("Texture has out of range width / height"), 1);
        }
}

TEST_F(ImageCodingTest, TruncatedPngFailsAndTruncatedJpegDecodesAsFarAsItGoes)
{
    PngSpec spec;
    spec.width = 32;
    spec.height = 32;
    spec.rows = Rows(Pattern(32 * 32 * 3, 7), 96);
    const std::vector<uint8_t> png = WritePng(spec);
    // The cuts fall after the 8-byte signature, inside the checksum of the header chunk (which
    // ends at byte 33), halfway, and just before the 12-byte end chunk. In the last case all the
    // pixel data is there and the decode must still fail.
    for (size_t keep : {size_t(8), size_t(30), png.size() / 2, png.size() - 12})
    {
        Texture2D* texture = MakeTexture();
        uint8_t* rgba = nullptr;
        EXPECT_FALSE(DecodePNG(*texture, png.data(), keep, false, &rgba)) << keep;
        EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, png.data(), keep, 0, false));
        ExpectErrorImage(*texture, "truncated PNG");
    }

    // The scan after the headers is most of a 128 x 128 file: cut in it.
    const int width = 128, height = 128;
    const std::vector<uint8_t> jpeg = WriteColorJpeg(width, height, SmoothRGB(width, height), 90);
    // The file stores its blocks from the top of the picture down, so keeping three quarters of
    // the bytes leaves the first rows complete and loses the lower ones.
    const size_t keep = jpeg.size() * 3 / 4;
    Texture2D* texture = MakeTexture();
    EXPECT_TRUE(LoadMemoryImageIntoTexture(*texture, jpeg.data(), keep, 0, false));
    // The loader's true does not tell a partial picture from the error image, which is RGB24 too.
    // The 128 x 128 size checked next does, as the error image is 8 x 8.
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    ASSERT_EQ(texture->GetDataWidth(), width);
    ASSERT_EQ(texture->GetDataHeight(), height);
    // The first file rows came before the cut: they match the whole file's.
    const Decoded whole = DecodeWithStb(jpeg, 3);
    for (int x = 0; x < width * 3; ++x)
        EXPECT_LE(std::abs(int(ImageRow(*texture, 0, 3)[x]) - int(whole.pixels[size_t(x)])), kJpegTolerance) << x;
}

TEST_F(ImageCodingTest, EncodedPngBytesReadBackAsTheImage)
{
    // The colour type byte of the header (offset 25) typed from the format:
    // 2 RGB, 6 RGB with alpha; bit depth (offset 24) 8.
    struct Case
    {
        TextureFormat format;
        int colorType;
        int components;
    };
    const Case cases[] = {{kTexFormatRGB24, 2, 3},  {kTexFormatRGB565, 2, 3},   {kTexFormatBGR24, 2, 3},
                          {kTexFormatRGBA32, 6, 4}, {kTexFormatARGB32, 6, 4},   {kTexFormatAlpha8, 6, 4},
                          {kTexFormatARGB4444, 6, 4}, {kTexFormatBGRA32, 6, 4}};
    const int width = 7, height = 5;
    for (const Case& c : cases)
    {
        Image image(width, height, c.format);
        // The format's number seeds the pattern, so each format is filled with different bytes and
        // a result left over from the case before could not pass.
        const std::vector<uint8_t> bytes = Pattern(size_t(image.GetRowBytes()) * size_t(height), c.format);
        std::memcpy(image.GetImageData(), bytes.data(), bytes.size());
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, png)) << c.format;
        // The signature takes 8 bytes and the header chunk 25, so more than 33 bytes means that
        // offsets 24 and 25 can be read and something follows the header.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[24], 8) << c.format;
        EXPECT_EQ(png[25], c.colorType) << c.format;

        // What the file should hold: the image converted to RGB24 / RGBA32
        // (BGR24 as stored), rows top first.
        Image expected(width, height, c.components == 3 ? kTexFormatRGB24 : kTexFormatRGBA32);
        if (c.format == kTexFormatBGR24)
            std::memcpy(expected.GetImageData(), bytes.data(), bytes.size());
        else
            expected.BlitImage(image);
        const Decoded decoded = DecodeWithStb(png.data(), png.size(), c.components);
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, height);
        // The file is top row first and the image bottom row first: with a height of 5, file row 0
        // must equal image row 4.
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(std::memcmp(&decoded.pixels[size_t(y * width * c.components)],
                                  expected.GetRowPtr(height - 1 - y), size_t(width * c.components)),
                      0)
                << c.format << " row " << y;
    }
    dynamic_array<uint8_t> none;
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(), none));
    EXPECT_TRUE(none.empty());
}

TEST_F(ImageCodingTest, EncodedJpegBytesReadBackAsTheImageWithinATolerance)
{
    const int width = 32, height = 24;
    const std::vector<uint8_t> smooth = SmoothRGB(width, height);
    for (TextureFormat format : {kTexFormatRGB24, kTexFormatRGBA32})
    {
        Image source(width, height, kTexFormatRGB24);
        // The bytes go in as image rows, so the first row of SmoothRGB is the bottom of the
        // picture here. That is why the comparison below reads source from its last row.
        std::memcpy(source.GetImageData(), smooth.data(), smooth.size());
        Image image(width, height, format);
        image.BlitImage(source);
        dynamic_array<uint8_t> jpeg;
        ASSERT_TRUE(ConvertImageToJPGBuffer(image, jpeg));
        const Decoded decoded = DecodeWithStb(jpeg.data(), jpeg.size(), 3);
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, height);
        // Quality 50 on a smooth picture: each channel within 12 steps.
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                worst = std::max(worst, std::abs(int(decoded.pixels[size_t(y * width * 3 + x)]) -
                                                 int(source.GetRowPtr(height - 1 - y)[x])));
        EXPECT_LE(worst, 12) << format;
    }
    // Loading the encoder's output gives the picture back.
    Image image(width, height, kTexFormatRGB24);
    std::memcpy(image.GetImageData(), smooth.data(), smooth.size());
    dynamic_array<uint8_t> jpeg;
    ASSERT_TRUE(ConvertImageToJPGBuffer(image, jpeg));
    Texture2D* texture = MakeTexture();
    LoadMemoryImageIntoTexture(*texture, jpeg.data(), jpeg.size(), 0, false);
    ASSERT_EQ(texture->GetDataWidth(), width);
    // Encoding flips the rows and loading flips them back, so the texture's first byte corresponds
    // to the first byte put in, an R of 40.
    EXPECT_LE(std::abs(int(texture->GetRawImageData()[0]) - int(smooth[0])), 12);
}

TEST_F(ImageCodingTest, TheTextureEncodesLevelZeroOrSaysWhy)
{
    Texture2D* texture = MakeTexture(4, 2, kTexFormatRGBA32, true);
    std::memset(texture->GetRawImageData(), 0x40, size_t(texture->GetCompleteImageSize()));
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(texture->EncodeToPNG(bytes));
    const Decoded decoded = DecodeWithStb(bytes.data(), bytes.size(), 4);
    EXPECT_EQ(decoded.width, 4);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_TRUE(texture->EncodeToJPG(bytes));
    EXPECT_EQ(DecodeWithStb(bytes.data(), bytes.size(), 3).width, 4);
    EXPECT_EQ(TextureTestLog::Messages().size(), 0u);

    Texture2D* compressed = MakeTexture(4, 4, kTexFormatDXT1);
    EXPECT_FALSE(compressed->EncodeToPNG(bytes));
    EXPECT_EQ(TextureTestLog::Only(), "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
    // The earlier message is removed so that the next check finds only the one logged for the
    // texture that was never initialised.
    TextureTestLog::Clear();
    Texture2D* empty = Make<Texture2D>();
    EXPECT_FALSE(empty->EncodeToJPG(bytes));
    EXPECT_EQ(TextureTestLog::Only(), "Unable to retrieve image reference");
}

TEST_F(ImageCodingTest, LoadingUploadsAndCanDropTheData)
{
    PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.rows = Rows(Pattern(48, 9), 12);
    const std::vector<uint8_t> file = WritePng(spec);
    Texture2D* texture = MakeTexture(2, 2, kTexFormatARGB32, true);
    // Calls recorded while the texture was being made are dropped, so the single upload counted
    // below is the one from the load.
    Device().calls.clear();
    LoadMemoryImageIntoTexture(*texture, file.data(), file.size(), 0, true);
    ASSERT_EQ(Device().Calls("upload2d").size(), 1u);
    // The file is 4 x 4 and the texture was made with mips, so the levels are 4, 2 and 1 texels
    // wide.
    EXPECT_EQ(Device().Calls("upload2d")[0].mipCount, 3);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
}

TEST_F(ImageCodingTest, SavingWritesTheEncodedBytes)
{
    Image image(3, 2, kTexFormatRGB24);
    std::memset(image.GetImageData(), 200, 18);
    const std::string path = std::string(::testing::TempDir()) + "/kavio_saved.png";
    ASSERT_TRUE(SaveImageToPNGFile(image, path));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(4096);
    // The buffer is cut down to the number of bytes actually read. The comparison needs the whole
    // file, so the saved picture has to stay under 4096 bytes; this one has 18 bytes of pixels.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // The file is removed before the contents are compared, so a mismatch leaves nothing behind in
    // the temporary folder.
    std::remove(path.c_str());
    dynamic_array<uint8_t> encoded;
    // Encoding the image a second time gives the reference, which relies on the encoder producing
    // the same bytes for the same image.
    ConvertImageToPNGBuffer(image, encoded);
    EXPECT_EQ(bytes, std::vector<uint8_t>(encoded.begin(), encoded.end()));
    EXPECT_FALSE(SaveImageToPNGFile(image, "/nonexistent-folder/x.png"));
}
} // namespace
