// The software decoders on blocks whose pixels are worked out by hand from
// the DXT and ETC2/EAC bit layouts, the dispatcher's formats and
// destination rules, and the DXT compressor's block filling and error.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageCompression.h"
#include "Runtime/Textures/Images/ImageDecompression.h"

typedef std::vector<uint8_t> Bytes;

namespace
{
struct Pixel
{
    int r, g, b, a;
};
// The 16 pixels of one decoded block (rows of 4 from the block's first row).
std::vector<Pixel> Decode(int format, const Bytes& block)
{
    uint8_t out[64];
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_TRUE(DecompressNativeTextureFormat(format, 4, 4, block.data(), 4, 4, out));
    std::vector<Pixel> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.push_back({out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]});
    return pixels;
}
::testing::AssertionResult Is(const Pixel& p, int r, int g, int b, int a)
{
    if (p.r == r && p.g == g && p.b == b && p.a == a)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ") instead of ("
                                         << r << ", " << g << ", " << b << ", " << a << ")";
}
Bytes Big(uint32_t high, uint32_t low)
{
    return Bytes {uint8_t(high >> 24), uint8_t(high >> 16), uint8_t(high >> 8), uint8_t(high),
                  uint8_t(low >> 24),  uint8_t(low >> 16),  uint8_t(low >> 8),  uint8_t(low)};
}
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Pixel k of the ETC numbering (column order) in a decoded block.
const Pixel& At(const std::vector<Pixel>& p, int k)
{
    return p[size_t((k % 4) * 4 + k / 4)];
}
// ETC indices: every pixel's index is its row (0-3): LSB bits 0xAAAA, MSB 0xCCCC.
const uint32_t kIndexIsRow = 0xCCCCAAAAu;
} // namespace

// ---- DXT -----------------------------------------------------------------------

TEST(DXTDecoding, FourAndThreeColourModes)
{
    // color0 red 0xF800 > color1 blue 0x001F: color2 (170, 0, 85), color3
    // (85, 0, 170); each row's indices 0, 1, 2, 3 (0xE4).
    std::vector<Pixel> p = Decode(kTexFormatDXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
    EXPECT_TRUE(Is(p[0], 255, 0, 0, 255));
    EXPECT_TRUE(Is(p[1], 0, 0, 255, 255));
    EXPECT_TRUE(Is(p[2], 170, 0, 85, 255));
    EXPECT_TRUE(Is(p[3], 85, 0, 170, 255));
    EXPECT_TRUE(Is(p[15], 85, 0, 170, 255));

    // color0 < color1: color2 is the truncated mean, color3 transparent black.
    p = Decode(kTexFormatDXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0});
    EXPECT_TRUE(Is(p[2], 127, 0, 127, 255));
    EXPECT_TRUE(Is(p[3], 0, 0, 0, 0));
    EXPECT_TRUE(Is(p[4], 0, 0, 255, 255));

    // color0 = color1 gives transparent black for index 3.
    p = Decode(kTexFormatDXT1, {0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF});
    for (const Pixel& pixel : p)
        EXPECT_TRUE(Is(pixel, 0, 0, 0, 0));
}

TEST(DXTDecoding, DXT3AlphaAndItsThreeColourBlock)
{
    // Alphas: pixel i nibble i (low nibble first), times 17.
    Bytes block {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    // A white 3-colour block (color0 = color1) whose row 0 uses index 3.
    block = Concat(block, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    const std::vector<Pixel> p = Decode(kTexFormatDXT3, block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[size_t(i)].a, i * 17) << i;
    // Index 3 of the 3-colour case: black, its alpha replaced.
    EXPECT_TRUE(Is(p[1], 0, 0, 0, 17));
    EXPECT_TRUE(Is(p[4], 255, 255, 255, 4 * 17));
}

TEST(DXTDecoding, DXT5AlphaTablesRound)
{
    // Pixel indices 0-7 in both 24-bit groups: octal 76543210 = 0xFAC688.
    const Bytes indices {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    const Bytes color {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}; // solid red, 3-colour block

    // alpha0 0, alpha1 255: the 4-value table, (255 k + 2) / 5, then 0, 255.
    Bytes block = Concat(Concat({0, 255}, indices), color);
    std::vector<Pixel> p = Decode(kTexFormatDXT5, block);
    const int fourValues[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[size_t(i)].a, fourValues[i % 8]) << i;
    EXPECT_TRUE(Is(p[0], 255, 0, 0, 0));

    // alpha0 200 > alpha1 10: ((7 - k) 200 + 10 k + 3) / 7, where truncating
    // without the +3 would give 172, 145, 118, 91, 64, 37.
    block = Concat(Concat({200, 10}, indices), color);
    p = Decode(kTexFormatDXT5, block);
    const int sixValues[8] = {200, 10, 173, 146, 119, 91, 64, 37};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[size_t(i)].a, sixValues[i % 8]) << i;
}

TEST(DXTDecoding, WholeBlocksNeedAPaddedDestination)
{
    // A 6 x 6 DXT1 image (2 x 2 blocks) needs an 8 x 8 destination.
    Bytes source(32, 0);
    for (int b = 0; b < 4; ++b)
        source[size_t(b * 8 + 1)] = 0xF8; // red color0, indices 0
    std::vector<uint8_t> destination(10 * 10 * 4, 0x5A);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 6, 6, source.data(), 6, 6, destination.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 6, 6, source.data(), 8, 7, destination.data()));
    EXPECT_EQ(destination, std::vector<uint8_t>(destination.size(), 0x5A));
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 6, 6, source.data(), 10, 8, destination.data()));
    // Rows 10 pixels long: 8 written, 2 kept, for 8 rows.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(destination[size_t((y * 10 + x) * 4)], x < 8 && y < 8 ? 255 : 0x5A) << x << "," << y;
}

TEST(DXTDecoding, OnlyTheNativeFormatsAreDecoded)
{
    Bytes source(64, 0x77);
    std::vector<uint8_t> destination(16 * 4, 0x5A);
    for (int format : std::initializer_list<int> {kTexFormatETC_RGB4, kTexFormatEAC_R, kTexFormatEAC_R_SIGNED, kTexFormatEAC_RG,
                       kTexFormatEAC_RG_SIGNED, kTexFormatATC_RGB4, kTexFormatATC_RGBA8, kTexFormatPVRTC_RGB4,
                       kTexFormatASTC_RGB_4x4, kTexFormatReserved38, kTexFormatRGBA32, 0, 99})
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, source.data(), 4, 4, destination.data())) << format;
    EXPECT_EQ(destination, std::vector<uint8_t>(destination.size(), 0x5A));
    for (int format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatETC2_RGB, kTexFormatETC2_RGBA1,
                       kTexFormatETC2_RGBA8})
        EXPECT_TRUE(DecompressTextureData(format, 4, 4, 1234, source.data(), 64, 4, 4, destination.data())) << format;
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 0, 4, source.data(), 4, 4, destination.data()));
}

// ---- ETC2 ----------------------------------------------------------------------

TEST(ETC2Decoding, IndividualMode)
{
    // R1 A, R2 5, G1 3, G2 C, B1 0, B2 F; tables 2 (9, 29) and 5 (24, 80);
    // not differential, not flipped: sub-blocks are columns 0-1 and 2-3.
    const uint32_t high = 0xA53C0F54u;
    std::vector<Pixel> p = Decode(kTexFormatETC2_RGB, Big(high, 0x0000FFFFu)); // index 1: +b
    EXPECT_TRUE(Is(At(p, 0), 170 + 29, 51 + 29, 29, 255));
    EXPECT_TRUE(Is(At(p, 7), 170 + 29, 51 + 29, 29, 255));
    EXPECT_TRUE(Is(At(p, 8), 85 + 80, 255, 255, 255));
    p = Decode(kTexFormatETC2_RGB, Big(high, 0xFFFF0000u)); // index 2: -a
    EXPECT_TRUE(Is(At(p, 3), 161, 42, 0, 255));
    EXPECT_TRUE(Is(At(p, 15), 61, 180, 231, 255));
}

TEST(ETC2Decoding, DifferentialModeFlipped)
{
    // R 10 + 2, G 20 - 3, B 5 + 0; tables 0 (2, 8) and 7 (47, 183); flipped:
    // sub-blocks are rows 0-1 and 2-3. Bases (82, 165, 41) and (99, 140, 41).
    const uint32_t high = 0x52A5281Fu;
    std::vector<Pixel> p = Decode(kTexFormatETC2_RGB, Big(high, 0xFFFFFFFFu)); // -b
    EXPECT_TRUE(Is(At(p, 0), 74, 157, 33, 255));
    EXPECT_TRUE(Is(At(p, 13), 74, 157, 33, 255)); // x 3, y 1
    EXPECT_TRUE(Is(At(p, 2), 0, 0, 0, 255));
    p = Decode(kTexFormatETC2_RGB, Big(high, 0)); // +a
    EXPECT_TRUE(Is(At(p, 4), 84, 167, 43, 255));
    EXPECT_TRUE(Is(At(p, 15), 146, 187, 88, 255));
}

TEST(ETC2Decoding, TMode)
{
    // R 1 - 2 overflows: T mode. C1 (6, 9, 3) -> (102, 153, 51); C2 (C, 4, 8)
    // -> (204, 68, 136); distance index 5: 32.
    const std::vector<Pixel> p = Decode(kTexFormatETC2_RGB, Big(0x0E93C48Bu, kIndexIsRow));
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_TRUE(Is(At(p, x * 4 + 0), 102, 153, 51, 255));
        EXPECT_TRUE(Is(At(p, x * 4 + 1), 236, 100, 168, 255));
        EXPECT_TRUE(Is(At(p, x * 4 + 2), 204, 68, 136, 255));
        EXPECT_TRUE(Is(At(p, x * 4 + 3), 172, 36, 104, 255));
    }
}

TEST(ETC2Decoding, HMode)
{
    // G 31 + 1 overflows: H mode. C1 (3, 5, B) -> (51, 85, 187), C2 (7, A, 1)
    // -> (119, 170, 17); C1 < C2 so the distance index is 4 (da 1, db 0): 23.
    const std::vector<Pixel> p = Decode(kTexFormatETC2_RGB, Big(0x1AF9BD0Eu, kIndexIsRow));
    EXPECT_TRUE(Is(At(p, 0), 74, 108, 210, 255));
    EXPECT_TRUE(Is(At(p, 1), 28, 62, 164, 255));
    EXPECT_TRUE(Is(At(p, 2), 142, 193, 40, 255));
    EXPECT_TRUE(Is(At(p, 3), 96, 147, 0, 255));
    EXPECT_TRUE(Is(At(p, 14), 142, 193, 40, 255));
}

TEST(ETC2Decoding, PlanarMode)
{
    // B 31 + 1 overflows: planar. O (130, 0, 105), H (255, 255, 0),
    // V (0, 129, 255); colour = (x (H - O) + y (V - O) + 4 O + 2) >> 2.
    const std::vector<Pixel> p = Decode(kTexFormatETC2_RGB, Big(0x4000F97Fu, 0xFE00103Fu));
    EXPECT_TRUE(Is(p[0], 130, 0, 105, 255));              // (0, 0)
    EXPECT_TRUE(Is(p[3], 224, 191, 26, 255));             // (3, 0)
    EXPECT_TRUE(Is(p[12], 33, 97, 218, 255));             // (0, 3)
    EXPECT_TRUE(Is(p[15], 126, 255, 139, 255));           // (3, 3), green clamped
    EXPECT_TRUE(Is(p[1 * 4 + 2], (250 - 130 + 522) >> 2, (510 + 129 + 2) >> 2, (-210 + 150 + 422) >> 2, 255));
}

TEST(ETC2Decoding, PunchThroughAlpha)
{
    // The differential block above with its opaque bit clear.
    const uint32_t transparent = 0x52A5281Du, opaque = 0x52A5281Fu;
    std::vector<Pixel> p = Decode(kTexFormatETC2_RGBA1, Big(transparent, 0xFFFF0000u)); // index 2
    for (const Pixel& pixel : p)
        EXPECT_TRUE(Is(pixel, 0, 0, 0, 0));
    p = Decode(kTexFormatETC2_RGBA1, Big(transparent, 0)); // index 0: modifier 0
    EXPECT_TRUE(Is(At(p, 0), 82, 165, 41, 255));
    EXPECT_TRUE(Is(At(p, 3), 99, 140, 41, 255));
    p = Decode(kTexFormatETC2_RGBA1, Big(transparent, 0x0000FFFFu)); // index 1: +b as usual
    EXPECT_TRUE(Is(At(p, 0), 90, 173, 49, 255));
    EXPECT_TRUE(Is(At(p, 2), 255, 255, 224, 255));
    p = Decode(kTexFormatETC2_RGBA1, Big(opaque, 0xFFFF0000u)); // opaque: -a
    EXPECT_TRUE(Is(At(p, 0), 80, 163, 39, 255));

    // T mode, opaque bit clear: index 2 (row 2) transparent, the rest paint.
    p = Decode(kTexFormatETC2_RGBA1, Big(0x0E93C489u, kIndexIsRow));
    EXPECT_TRUE(Is(At(p, 0), 102, 153, 51, 255));
    EXPECT_TRUE(Is(At(p, 2), 0, 0, 0, 0));
    EXPECT_TRUE(Is(At(p, 7), 172, 36, 104, 255));
    // Planar blocks have no transparent pixels (their bit 33 is clear here).
    p = Decode(kTexFormatETC2_RGBA1, Big(0x4000F97Du, 0xFE00103Fu));
    EXPECT_TRUE(Is(p[0], 130, 0, 105, 255));
}

TEST(ETC2Decoding, EACAlphaBlocks)
{
    // Indices k % 8 in column order: 000 001 ... 111 twice.
    const Bytes indices {0x05, 0x39, 0x77, 0x05, 0x39, 0x77};
    const Bytes color = Big(0x52A5281Fu, 0);
    // Base 100, multiplier 3, table 13 {-1, -2, -3, -10, 0, 1, 2, 9}.
    std::vector<Pixel> p = Decode(kTexFormatETC2_RGBA8, Concat(Concat({100, 0x3D}, indices), color));
    const int table13[8] = {-1, -2, -3, -10, 0, 1, 2, 9};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(At(p, k).a, 100 + 3 * table13[k % 8]) << k;
    EXPECT_TRUE(Is(At(p, 4), 84, 167, 43, 100));
    // Base 250, multiplier 15, table 0: clamped both ways.
    p = Decode(kTexFormatETC2_RGBA8, Concat(Concat({250, 0xF0}, indices), color));
    EXPECT_EQ(At(p, 7).a, 255);                // +14 x 15
    EXPECT_EQ(At(p, 3).a, 250 - 15 * 15);      // -15 x 15
    EXPECT_EQ(At(p, 0).a, 250 - 3 * 15);
    p = Decode(kTexFormatETC2_RGBA8, Concat(Concat({20, 0xF1}, indices), color));
    EXPECT_EQ(At(p, 3).a, 0);
    // Multiplier 0: the base everywhere.
    p = Decode(kTexFormatETC2_RGBA8, Concat(Concat({77, 0x0F}, indices), color));
    for (const Pixel& pixel : p)
        EXPECT_EQ(pixel.a, 77);
}

TEST(ETC2Decoding, ClipsToTheDestination)
{
    // A 6 x 6 ETC2 image (2 x 2 blocks) into a 6 x 6 destination writes
    // exactly its 36 pixels.
    Bytes source;
    for (int b = 0; b < 4; ++b)
        source = Concat(source, Big(0x52A5281Fu, 0));
    std::vector<uint8_t> destination(6 * 6 * 4 + 64, 0x5A);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 6, 6, source.data(), 6, 6, destination.data()));
    int written = 0;
    for (int i = 0; i < 36; ++i)
        written += destination[size_t(i * 4 + 3)] == 255;
    EXPECT_EQ(written, 36);
    EXPECT_EQ(std::vector<uint8_t>(destination.begin() + 144, destination.end()), std::vector<uint8_t>(64, 0x5A));
    // The RGBA8 form clips the same way, into a 5 x 3 corner.
    Bytes rgba8;
    for (int b = 0; b < 4; ++b)
        rgba8 = Concat(Concat(rgba8, {9, 0, 0, 0, 0, 0, 0, 0}), Big(0x52A5281Fu, 0));
    std::vector<uint8_t> small(5 * 3 * 4 + 16, 0x5A);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, 6, 6, rgba8.data(), 5, 3, small.data()));
    EXPECT_EQ(small[(2 * 5 + 4) * 4 + 3], 9);
    EXPECT_EQ(std::vector<uint8_t>(small.begin() + 60, small.end()), std::vector<uint8_t>(16, 0x5A));
}

// A 6 x 6 ETC2 level is 18 bytes by its size rule, but its pixels lie in
// four 8-byte blocks: the sized form decodes the two blocks it has and
// treats the others as zero bytes (individual mode, +2 on black), never
// reading past the level (the source here is exactly 18 bytes long).
TEST(ETC2Decoding, ReadsOnlyTheBytesOfTheLevel)
{
    ASSERT_EQ(CalculateImageSize(6, 6, kTexFormatETC2_RGB), 18);
    Bytes level = Concat(Big(0x52A5281Fu, 0), Big(0x52A5281Fu, 0));
    level.resize(18, 0xEE);
    std::vector<uint8_t> destination(6 * 6 * 4, 0x5A);
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, 6, 6, 0, level.data(), level.size(), 6, 6,
                                      destination.data()));
    EXPECT_EQ(destination[0], 84);                 // block 0: (84, 167, 43)
    EXPECT_EQ(destination[(5 * 6 + 0) * 4], 2);    // block 2: zero bytes
    EXPECT_EQ(destination[(5 * 6 + 5) * 4 + 3], 255);
}

// ---- DXT compression -----------------------------------------------------------

namespace
{
// The encoder run directly on a block built by hand from the picture's
// columns xs and rows ys.
Bytes Reference(const std::vector<int>& picture, int width, const int xs[4], const int ys[4], bool dxt5,
                int mode = STB_DXT_NORMAL)
{
    uint8_t block[64];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int c = 0; c < 4; ++c)
                block[(row * 4 + column) * 4 + c] = uint8_t(picture[size_t((ys[row] * width + xs[column]) * 4 + c)]);
    Bytes out(dxt5 ? 16 : 8);
    stb_compress_dxt_block(out.data(), block, dxt5 ? 1 : 0, mode);
    return out;
}
std::vector<int> Picture(int width, int height)
{
    std::vector<int> picture(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int* p = &picture[size_t((y * width + x) * 4)];
            p[0] = (x * 53 + y * 17) % 256;
            p[1] = (x * 29 + y * 71) % 256;
            p[2] = (x * 11 + y * 37 + 90) % 256;
            p[3] = (x * 41 + y * 23 + 30) % 256;
        }
    return picture;
}
Bytes AsBytes(const std::vector<int>& picture)
{
    return Bytes(picture.begin(), picture.end());
}
} // namespace

// Partial edge blocks are filled from their own pixels before encoding: a
// 5 x 5 image has 2 x 2 blocks whose right column repeats column 0 (x 4) and
// whose last row repeats row 0 (y 4); a 7 x 7 image's column 3 repeats its
// column 1 (x 5) and its row 3 repeats row 0 (y 4).
TEST(DXTCompression, EdgeBlocksRepeatTheirOwnPixels)
{
    for (const bool dxt5 : {false, true})
    {
        const std::vector<int> five = Picture(5, 5);
        const Bytes source = AsBytes(five);
        Bytes out(size_t(CalculateImageSize(5, 5, dxt5 ? kTexFormatDXT5 : kTexFormatDXT1)));
        ASSERT_EQ(out.size(), dxt5 ? 64u : 32u);
        CompressImageDXT(5, 5, source.data(), out.data(), dxt5, false);
        const size_t blockBytes = dxt5 ? 16 : 8;
        int full[4] = {0, 1, 2, 3}, last[4] = {4, 4, 4, 4};
        int* columns[2] = {full, last};
        int* rows[2] = {full, last};
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                EXPECT_EQ(Bytes(out.begin() + long((by * 2 + bx) * blockBytes),
                                out.begin() + long((by * 2 + bx + 1) * blockBytes)),
                          Reference(five, 5, columns[bx], rows[by], dxt5))
                    << "5 x 5 block " << bx << "," << by << (dxt5 ? " DXT5" : " DXT1");

        const std::vector<int> seven = Picture(7, 7);
        const Bytes source7 = AsBytes(seven);
        Bytes out7(size_t(CalculateImageSize(7, 7, dxt5 ? kTexFormatDXT5 : kTexFormatDXT1)));
        CompressImageDXT(7, 7, source7.data(), out7.data(), dxt5, false);
        int columns7[4] = {4, 5, 6, 5}, rows7[4] = {4, 5, 6, 4};
        EXPECT_EQ(Bytes(out7.begin() + long(3 * blockBytes), out7.end()), Reference(seven, 7, columns7, rows7, dxt5));
    }

    // Two valid columns and two rows: columns 0 1 0 1, rows 0 1 0 1.
    const std::vector<int> six = Picture(6, 6);
    const Bytes source6 = AsBytes(six);
    Bytes out6(size_t(CalculateImageSize(6, 6, kTexFormatDXT1)));
    CompressImageDXT(6, 6, source6.data(), out6.data(), false, true);
    int pairs[4] = {4, 5, 4, 5};
    EXPECT_EQ(Bytes(out6.begin() + 24, out6.end()), Reference(six, 6, pairs, pairs, false, STB_DXT_DITHER));

    // 1 x 1: one block of sixteen copies of the pixel.
    const Bytes one {10, 200, 30, 255};
    Bytes block(8);
    CompressImageDXT(1, 1, one.data(), block.data(), false, false);
    int zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(block, Reference({10, 200, 30, 255}, 1, zero, zero, false));
    uint8_t decoded[64];
    ASSERT_TRUE(DecodeDXTBlock(kTexFormatDXT1, block.data(), decoded));
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(std::memcmp(decoded, decoded + i * 4, 4), 0) << i;
}

// Compressed and decoded again, a picture whose three channels vary
// independently (so a block's colours are not on one line, the hardest case
// for a 4-colour palette) stays within a mean error of 6 and a largest error
// of 24 per channel, and a solid block within 2 of its colour; alphas of
// DXT5 within 1 mean, 8 at most (eight levels between two 8-bit endpoints).
TEST(DXTCompression, DecodesCloseToTheSource)
{
    const int w = 64, h = 48;
    Bytes source(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &source[size_t((y * w + x) * 4)];
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.1));
            p[1] = uint8_t(128 + 100 * std::cos(y * 0.13));
            p[2] = uint8_t((x + y) * 2);
            p[3] = uint8_t(255 - x * 3);
        }
    for (const bool dxt5 : {false, true})
    {
        const int format = dxt5 ? kTexFormatDXT5 : kTexFormatDXT1;
        Bytes compressed(size_t(CalculateImageSize(w, h, format)));
        CompressImageDXT(w, h, source.data(), compressed.data(), dxt5, false, true);
        Bytes decoded(source.size());
        ASSERT_TRUE(DecompressNativeTextureFormat(format, w, h, compressed.data(), w, h, decoded.data()));
        double sum[4] = {0, 0, 0, 0};
        int worst[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < source.size(); ++i)
        {
            const int e = std::abs(int(source[i]) - int(decoded[i]));
            sum[i % 4] += e;
            worst[i % 4] = std::max(worst[i % 4], e);
        }
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_LE(sum[c] / (w * h), 6.0) << "channel " << c << (dxt5 ? " DXT5" : " DXT1");
            EXPECT_LE(worst[c], 24) << "channel " << c << (dxt5 ? " DXT5" : " DXT1");
        }
        if (dxt5)
        {
            EXPECT_LE(sum[3] / (w * h), 1.0);
            EXPECT_LE(worst[3], 8);
        }
    }

    // Solid blocks: every pixel decodes to within 2 of the colour.
    for (const Bytes& color : {Bytes {100, 150, 200, 77}, Bytes {255, 0, 0, 255}, Bytes {3, 250, 128, 0},
                              Bytes {0, 0, 0, 0}, Bytes {255, 255, 255, 255}})
        for (const bool dxt5 : {false, true})
        {
            Bytes solid;
            for (int i = 0; i < 16; ++i)
                solid.insert(solid.end(), color.begin(), color.end());
            Bytes block(dxt5 ? 16 : 8);
            CompressImageDXT(4, 4, solid.data(), block.data(), dxt5, false);
            uint8_t decoded[64];
            ASSERT_TRUE(DecodeDXTBlock(dxt5 ? kTexFormatDXT5 : kTexFormatDXT1, block.data(), decoded));
            for (int i = 0; i < 16; ++i)
            {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(decoded[i * 4 + c], color[size_t(c)], 2) << int(color[0]) << " channel " << c;
                EXPECT_EQ(decoded[i * 4 + 3], dxt5 ? color[3] : 255);
            }
        }
}
