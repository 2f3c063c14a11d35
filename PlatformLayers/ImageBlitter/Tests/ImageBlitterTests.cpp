// The blitter against values worked out by hand from the masks, against a
// plain per-pixel twin of its rules over every pair of the engine's formats,
// and its scaling against hand-computed filters and stb_image_resize.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"
#include "PlatformLayers/ImageBlitter/ImageBlitterInternal.h"

using namespace ImageBlitter;

namespace
{
// The engine's blittable formats, typed from its mask table.
struct NamedFormat
{
    const char* name;
    PixelFormat format;
};
const std::vector<NamedFormat>& Formats()
{
    static const std::vector<NamedFormat> s_Formats = {
        {"Alpha8", MakeMaskedFormat(8, 0, 0, 0, 0xFF)},
        {"ARGB4444", MakeMaskedFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000)},
        {"RGB24", MakeMaskedFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0)},
        {"RGBA32", MakeMaskedFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)},
        {"ARGB32", MakeMaskedFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF)},
        {"ARGBFloat", MakeFloatFormat(1, 2, 3, 0)},
        {"RGB565", MakeMaskedFormat(16, 0xF800, 0x07E0, 0x001F, 0)},
        {"BGR24", MakeMaskedFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0)},
        {"RGBA4444", MakeMaskedFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F)},
        {"BGRA32", MakeMaskedFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)},
    };
    return s_Formats;
}
const PixelFormat& F(const char* name)
{
    for (const NamedFormat& f : Formats())
        if (std::strcmp(f.name, name) == 0)
            return f.format;
    static PixelFormat none;
    return none;
}

Surface Make(std::vector<uint8_t>& bytes, int width, int height, const PixelFormat& format)
{
    const int bpp = format.bitsPerPixel / 8;
    if (bytes.size() < size_t(width * height * bpp))
        bytes.resize(size_t(width * height * bpp), 0);
    Surface s;
    s.width = width;
    s.height = height;
    s.pitch = width * bpp;
    s.format = format;
    s.data = bytes.data();
    return s;
}

// One pixel from RGBA32 bytes into a format, through the blitter.
std::vector<uint8_t> From(const char* format, std::vector<uint8_t> rgba, int pixels = 1)
{
    std::vector<uint8_t> out;
    Blit(Make(rgba, pixels, 1, F("RGBA32")), Make(out, pixels, 1, F(format)), kBlitCopy);
    return out;
}
std::vector<uint8_t> To(const char* format, std::vector<uint8_t> pixel)
{
    std::vector<uint8_t> out;
    Blit(Make(pixel, 1, 1, F(format)), Make(out, 1, 1, F("RGBA32")), kBlitCopy);
    return out;
}
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
std::vector<float> AsFloats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}
typedef std::vector<uint8_t> Bytes;
} // namespace

TEST(ImageBlitter, MaskDescriptionsCarryHighestBitAndWidth)
{
    EXPECT_EQ(HighestBit(0), -1);
    EXPECT_EQ(LowestBit(0), -1);
    EXPECT_EQ(HighestBit(0x07E0), 10);
    EXPECT_EQ(LowestBit(0x07E0), 5);
    const PixelFormat& rgb565 = F("RGB565");
    EXPECT_EQ(rgb565.channels[kGreen].highBit, 10);
    EXPECT_EQ(rgb565.channels[kGreen].width, 6);
    EXPECT_EQ(rgb565.channels[kAlpha].width, 0);
    EXPECT_EQ(rgb565.channels[kAlpha].highBit, -1);
}

// Each value below is worked out from the masks and the header's rules.
TEST(ImageBlitter, ConversionsMatchValuesWorkedOutFromTheMasks)
{
    // ARGB4444 word 0xF8C4: A 15, R 8, G 12, B 4 widen by x 17.
    EXPECT_EQ(To("ARGB4444", Bytes {0xC4, 0xF8}), (Bytes {0x88, 0xCC, 0x44, 0xFF}));
    // RGBA4444 word 0x8C4F: R 8, G 12, B 4, A 15.
    EXPECT_EQ(To("RGBA4444", Bytes {0x4F, 0x8C}), (Bytes {0x88, 0xCC, 0x44, 0xFF}));
    // RGB565 0x0410: g6 = 32 -> 32 << 2 | 32 >> 4 = 130, b5 = 16 -> 16 << 3 |
    // 16 >> 2 = 132; alpha missing -> 255.
    EXPECT_EQ(To("RGB565", Bytes {0x10, 0x04}), (Bytes {0, 130, 132, 255}));
    // 0xF81F: r5 31, b5 31 widen to 255.
    EXPECT_EQ(To("RGB565", Bytes {0x1F, 0xF8}), (Bytes {255, 0, 255, 255}));
    // b5 = 1 -> 8.
    EXPECT_EQ(To("RGB565", Bytes {0x01, 0x00}), (Bytes {0, 0, 8, 255}));
    // Alpha8 lacks colour: white.
    EXPECT_EQ(To("Alpha8", Bytes {77}), (Bytes {255, 255, 255, 77}));
    EXPECT_EQ(To("BGR24", Bytes {1, 2, 3}), (Bytes {3, 2, 1, 255}));
    EXPECT_EQ(To("BGRA32", Bytes {1, 2, 3, 4}), (Bytes {3, 2, 1, 4}));
    EXPECT_EQ(To("ARGB32", Bytes {4, 1, 2, 3}), (Bytes {1, 2, 3, 4}));

    // Narrowing keeps the high bits: r 0xFF -> 31, g 0x81 -> 32, b 0x07 -> 0.
    EXPECT_EQ(From("RGB565", {0xFF, 0x81, 0x07, 0x10}), (Bytes {0x00, 0xFC}));
    // 0x9F -> 9, 0x3C -> 3, 0xE1 -> 14, alpha 0x7A -> 7.
    EXPECT_EQ(From("ARGB4444", {0x9F, 0x3C, 0xE1, 0x7A}), (Bytes {0x3E, 0x79}));
    EXPECT_EQ(From("RGBA4444", {0x9F, 0x3C, 0xE1, 0x7A}), (Bytes {0xE7, 0x93}));
    EXPECT_EQ(From("Alpha8", {1, 2, 3, 200}), (Bytes {200}));
    EXPECT_EQ(From("ARGB32", {1, 2, 3, 4}), (Bytes {4, 1, 2, 3}));
    EXPECT_EQ(From("RGB24", {1, 2, 3, 4}), (Bytes {1, 2, 3}));
    EXPECT_EQ(From("BGR24", {1, 2, 3, 4}), (Bytes {3, 2, 1}));

    // Float ARGB keeps A, R, G, B in floats 0-3; bytes divide by 255.
    EXPECT_EQ(AsFloats(From("ARGBFloat", {51, 0, 255, 102})), (std::vector<float> {0.4f, 0.2f, 0.0f, 1.0f}));
    // Floats clamp and round: 0.5 -> trunc(127.5 + 0.5) = 128; 0.498 -> 127.
    EXPECT_EQ(To("ARGBFloat", Floats({2.0f, 0.5f, 0.498f, -1.0f})), (Bytes {128, 127, 0, 255}));
    EXPECT_EQ(To("ARGBFloat", Floats({std::nanf(""), 1.0f, 0.0f, 1.0f}))[3], 0);
}

// The blitter's paths (row copy, direct moves, byte shuffles, byte rows,
// float rows), with the vector paths and without, against a plain per-pixel
// twin of the rules, for every pair of formats and rows of several lengths
// (the vector paths leave tails to the plain ones).
TEST(ImageBlitter, EveryFormatPairAgreesWithThePlainRules)
{
    auto channelOf = [](const PixelFormat& f, const uint8_t* pixel, int c, double* value) {
        if (f.isFloat)
        {
            float v[4];
            std::memcpy(v, pixel, 16);
            *value = f.floatComponent[c] >= 0 ? v[f.floatComponent[c]] : 1.0;
            return;
        }
        uint32_t p = 0;
        std::memcpy(&p, pixel, size_t(f.bitsPerPixel / 8));
        const Channel& ch = f.channels[c];
        if (ch.width == 0)
        {
            *value = -1; // missing: the maximum
            return;
        }
        *value = double((p & ch.mask) >> LowestBit(ch.mask)) + 1000.0 * ch.width; // value and width
    };
    auto widen = [](uint32_t v, int from, int to) {
        uint32_t r = 0;
        for (int bit = to - 1; bit >= 0; --bit)
        {
            const int srcBit = from - 1 - ((to - 1 - bit) % from);
            r |= ((v >> srcBit) & 1u) << bit;
        }
        return r;
    };

    std::mt19937 random(7);
    for (const bool fast : {true, false})
    for (const int count : {1, 5, 7, 300}) // 300: past one stack row of the converter
    for (const NamedFormat& from : Formats())
        for (const NamedFormat& to : Formats())
        {
            const int sb = from.format.bitsPerPixel / 8, db = to.format.bitsPerPixel / 8;
            Bytes src(size_t(count * sb)), dst;
            for (int i = 0; i < count; ++i)
            {
                if (from.format.isFloat)
                {
                    const float v[4] = {float(random() % 1201) / 1000.0f - 0.1f, float(random() % 1001) / 1000.0f,
                                        float(random() % 256) / 255.0f, float(random() % 1001) / 1000.0f};
                    std::memcpy(&src[size_t(i) * 16], v, 16);
                }
                else
                    for (int b = 0; b < sb; ++b)
                        src[size_t(i * sb + b)] = uint8_t(random());
            }
            Internal::SetFastPathsEnabled(fast);
            Blit(Make(src, count, 1, from.format), Make(dst, count, 1, to.format), kBlitCopy);
            Internal::SetFastPathsEnabled(true);
            for (int i = 0; i < count; ++i)
            {
                Bytes expected(size_t(db), 0);
                uint32_t packed = 0;
                float floats[4] = {0, 0, 0, 0};
                for (int c = 0; c < 4; ++c)
                {
                    double v;
                    channelOf(from.format, &src[size_t(i * sb)], c, &v);
                    if (to.format.isFloat)
                    {
                        double f = v;
                        if (!from.format.isFloat)
                            f = v < 0 ? 1.0 : std::fmod(v, 1000.0) / double((1u << int(v / 1000)) - 1);
                        floats[to.format.floatComponent[c]] = float(f);
                        continue;
                    }
                    const Channel& ch = to.format.channels[c];
                    if (ch.width == 0)
                        continue;
                    uint32_t out;
                    if (from.format.isFloat)
                    {
                        const double f = v < 0 ? 0 : v > 1 ? 1 : v;
                        out = uint32_t(f * double((1u << ch.width) - 1) + 0.5);
                    }
                    else if (v < 0)
                        out = (1u << ch.width) - 1;
                    else
                    {
                        const int w = int(v / 1000);
                        const uint32_t value = uint32_t(std::fmod(v, 1000.0));
                        out = w >= ch.width ? value >> (w - ch.width) : widen(value, w, ch.width);
                    }
                    packed |= out << LowestBit(ch.mask);
                }
                if (to.format.isFloat)
                    std::memcpy(expected.data(), floats, 16);
                else
                    std::memcpy(expected.data(), &packed, size_t(db));
                ASSERT_EQ(Bytes(dst.begin() + i * db, dst.begin() + (i + 1) * db), expected)
                    << from.name << " -> " << to.name << " pixel " << i << " of " << count
                    << (fast ? "" : " without vector paths");
            }
        }
}

TEST(ImageBlitter, CopyAtAndFlipKeepToTheirRegions)
{
    // 3 x 2 source of pixel numbers into a 4 x 4 destination.
    Bytes src {1, 2, 3, 4, 5, 6}, dst(16, 0);
    const PixelFormat& a8 = F("Alpha8");
    Blit(Make(src, 3, 2, a8), Make(dst, 4, 4, a8), kBlitCopy);
    EXPECT_EQ(dst, (Bytes {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Corner at (2, 3): one row, two columns fit.
    std::fill(dst.begin(), dst.end(), 0);
    BlitAt(Make(src, 3, 2, a8), Make(dst, 4, 4, a8), 2, 3);
    EXPECT_EQ(dst, (Bytes {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
    // Corner at (-2, -1): the source's pixel (2, 1) lands on (0, 0).
    std::fill(dst.begin(), dst.end(), 0);
    BlitAt(Make(src, 3, 2, a8), Make(dst, 4, 4, a8), -2, -1);
    EXPECT_EQ(dst, (Bytes {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::fill(dst.begin(), dst.end(), 0);
    BlitAt(Make(src, 3, 2, a8), Make(dst, 4, 4, a8), 4, 0);
    EXPECT_EQ(dst, Bytes(16, 0));

    // Flip with a pitch wider than the row: the padding stays.
    Bytes rows {1, 2, 9, 3, 4, 9, 5, 6, 9};
    Surface s = Make(rows, 2, 3, a8);
    s.pitch = 3;
    FlipRows(s);
    EXPECT_EQ(rows, (Bytes {5, 6, 9, 3, 4, 9, 1, 2, 9}));
}

TEST(ImageBlitter, ClearFillsTheMaskedChannels)
{
    Bytes argb(8, 0x11);
    const uint8_t red[4] = {255, 0, 0, 128};
    Clear(Make(argb, 2, 1, F("ARGB32")), red, kClearAll);
    EXPECT_EQ(argb, (Bytes {128, 255, 0, 0, 128, 255, 0, 0}));
    Bytes rgb565 {0x00, 0x00};
    const uint8_t color[4] = {0x10, 0xFF, 0x08, 0};
    Clear(Make(rgb565, 1, 1, F("RGB565")), color, kClearColor);
    EXPECT_EQ(rgb565, (Bytes {0xE1, 0x17})); // r 2, g 63, b 1
    Bytes rgba {1, 2, 3, 4};
    Clear(Make(rgba, 1, 1, F("RGBA32")), red, kClearAlpha);
    EXPECT_EQ(rgba, (Bytes {1, 2, 3, 128}));
    Bytes floats = Floats({0.0f, 0.0f, 0.0f, 0.0f});
    Clear(Make(floats, 1, 1, F("ARGBFloat")), red, kClearColor);
    EXPECT_EQ(AsFloats(floats), (std::vector<float> {0.0f, 1.0f, 0.0f, 0.0f}));
}

TEST(ImageBlitter, NothingHappensWithoutDataOrFormat)
{
    Bytes src {1, 2, 3, 4}, dst(4, 9);
    PixelFormat none; // bits 0: the engine's formats that are not blittable
    Blit(Make(src, 1, 1, F("RGBA32")), Make(dst, 1, 1, none), kBlitBilinear);
    Blit(Make(src, 1, 1, none), Make(dst, 1, 1, F("RGBA32")), kBlitCopy);
    Surface nodata = Make(src, 1, 1, F("RGBA32"));
    nodata.data = nullptr;
    Blit(nodata, Make(dst, 1, 1, F("RGBA32")), kBlitCopy);
    Surface empty = Make(dst, 0, 1, F("RGBA32"));
    Blit(Make(src, 1, 1, F("RGBA32")), empty, kBlitNearest);
    EXPECT_EQ(dst, Bytes(4, 9));
}

TEST(ImageBlitter, NearestTakesThePixelUnderEachCentre)
{
    Bytes src {10, 20, 30}, dst;
    const PixelFormat& a8 = F("Alpha8");
    Blit(Make(src, 3, 1, a8), Make(dst, 6, 1, a8), kBlitNearest);
    EXPECT_EQ(dst, (Bytes {10, 10, 20, 20, 30, 30}));
    Bytes six {1, 2, 3, 4, 5, 6}, two;
    Blit(Make(six, 6, 1, a8), Make(two, 2, 1, a8), kBlitNearest);
    EXPECT_EQ(two, (Bytes {2, 5})); // centres at 1.5 and 4.5
    // With conversion: RGB565 to RGBA32, rows too.
    Bytes rgb {0x1F, 0xF8, 0x00, 0x00}, out;
    Blit(Make(rgb, 1, 2, F("RGB565")), Make(out, 1, 4, F("RGBA32")), kBlitNearest);
    EXPECT_EQ(out, (Bytes {255, 0, 255, 255, 255, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

// Bilinear: enlarging interpolates between pixel centres, halving averages
// 2 x 2; both rounded to the nearest byte, so the stated tolerance is 1.
TEST(ImageBlitter, BilinearAgainstHandComputedFilters)
{
    const PixelFormat& rgba = F("RGBA32");
    // A 4 x 4 picture of distinct values; halved to 2 x 2.
    Bytes src(64), half;
    for (int i = 0; i < 64; ++i)
        src[size_t(i)] = uint8_t(i * 4 + (i % 3));
    Blit(Make(src, 4, 4, rgba), Make(half, 2, 2, rgba), kBlitBilinear);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int px, int py) { return double(src[size_t((py * 4 + px) * 4 + c)]); };
                const double mean =
                    (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
                EXPECT_NEAR(half[size_t((y * 2 + x) * 4 + c)], mean, 1.0) << x << "," << y << " channel " << c;
            }

    // Two pixels 0 and 200 to four: centres at -0.25, 0.25, 0.75, 1.25
    // source pixels, edges clamped: 0, 50, 150, 200.
    Bytes pair {0, 200}, four;
    Blit(Make(pair, 2, 1, F("Alpha8")), Make(four, 4, 1, F("Alpha8")), kBlitBilinear);
    ASSERT_EQ(four.size(), 4u);
    const double expected[4] = {0, 50, 150, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(four[size_t(i)], expected[i], 1.0) << i;

    // Float pictures stay float: 0 and 1 become 0, 0.25, 0.75, 1 exactly.
    Bytes fpair = Floats({1, 0, 0, 0, 1, 1, 1, 1}), ffour;
    Blit(Make(fpair, 2, 1, F("ARGBFloat")), Make(ffour, 4, 1, F("ARGBFloat")), kBlitBilinear);
    const std::vector<float> f = AsFloats(ffour);
    EXPECT_NEAR(f[1 * 4 + 1], 0.25f, 1e-6);
    EXPECT_NEAR(f[2 * 4 + 1], 0.75f, 1e-6);
    EXPECT_FLOAT_EQ(f[0 * 4 + 0], 1.0f);
}

// A smooth picture scaled both ways stays within 3 of stb_image_resize's own
// default filters (Catmull-Rom up, Mitchell down) run on the same bytes.
TEST(ImageBlitter, BilinearStaysCloseToStbDefaults)
{
    const int w = 37, h = 23;
    Bytes src(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                src[size_t((y * w + x) * 4 + c)] =
                    uint8_t(127.5 + 120 * std::sin(0.05 * x * (c + 1) + 0.04 * y * (4 - c)));
    const int sizes[][2] = {{64, 40}, {19, 12}, {50, 17}};
    for (const auto& size : sizes)
    {
        Bytes ours, theirs(size_t(size[0] * size[1] * 4));
        Blit(Make(src, w, h, F("RGBA32")), Make(ours, size[0], size[1], F("RGBA32")), kBlitBilinear);
        stbir_resize_uint8(src.data(), w, h, 0, theirs.data(), size[0], size[1], 0, 4);
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, 3) << size[0] << " x " << size[1];
    }
}
