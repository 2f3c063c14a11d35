// Read-back on the CPU side: boxes, accepted formats, rows bottom first with
// the BGRA swap, pixels written into images, the grab's decision and
// coordinates, and the resolve-texture cache's eviction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/D3D11/ReadbackD3D11.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
struct Made : ID3D11DeviceChild
{
    explicit Made(D3D11Journal* j) : ID3D11DeviceChild(j) {}
};

struct Maker : ResolveTextureMakerD3D11
{
    D3D11Journal journal;
    int fail = 0;
    bool MakeResolveTexture(int w, int h, int format, bool sRGB, ID3D11DeviceChild*& texture,
                            ID3D11DeviceChild*& view) override
    {
        journal.Add("Make " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(format) +
                    (sRGB ? " srgb" : ""));
        if (fail > 0)
        {
            --fail;
            return false;
        }
        texture = new Made(&journal);
        view = new Made(&journal);
        return true;
    }
};
} // namespace

TEST(ReadbackD3D11, BoxesAndFormats)
{
    // (2, 1, 3, 4) of a 10-high target: rows 5 to 9 from the top.
    const D3D11_BOX b = GetReadbackSourceBox(2, 1, 3, 4, 10);
    EXPECT_EQ(b.left, 2u);
    EXPECT_EQ(b.right, 5u);
    EXPECT_EQ(b.top, 5u);
    EXPECT_EQ(b.bottom, 9u);
    EXPECT_EQ(b.front, 0u);
    EXPECT_EQ(b.back, 1u);
    EXPECT_TRUE(IsRectangleInside(0, 0, 4, 4, 4, 4));
    EXPECT_FALSE(IsRectangleInside(1, 0, 4, 4, 4, 4));
    EXPECT_FALSE(IsRectangleInside(0, -1, 4, 4, 8, 8));
    EXPECT_FALSE(IsRectangleInside(0, 0, 0, 4, 8, 8));

    EXPECT_EQ(GetCapturePixelOrder(27), kReadbackRGBA);
    EXPECT_EQ(GetCapturePixelOrder(29), kReadbackRGBA);
    EXPECT_EQ(GetCapturePixelOrder(87), kReadbackBGRA);
    EXPECT_EQ(GetCapturePixelOrder(90), kReadbackRefused); // typeless B8G8R8A8
    EXPECT_EQ(GetCapturePixelOrder(91), kReadbackRefused);
    EXPECT_EQ(GetCapturePixelOrder(10), kReadbackRefused);
    EXPECT_EQ(GetReadbackPixelOrder(90), kReadbackBGRA);
    EXPECT_EQ(GetReadbackPixelOrder(91), kReadbackBGRA);
    EXPECT_EQ(GetReadbackPixelOrder(28), kReadbackRGBA);
    EXPECT_EQ(GetReadbackPixelOrder(24), kReadbackRefused);

    EXPECT_EQ(GetDXGIBitsPerPixel(28), 32);
    EXPECT_EQ(GetDXGIBitsPerPixel(87), 32);
    EXPECT_EQ(GetDXGIBitsPerPixel(10), 64); // R16G16B16A16 float: a grab into it draws
    EXPECT_EQ(GetDXGIBitsPerPixel(2), 128);
    EXPECT_EQ(GetDXGIBitsPerPixel(71), 4);
    EXPECT_EQ(GetDXGIBitsPerPixel(0), 0);

    const GrabTexCoordsD3D11 t = GetGrabTexCoords(16, 8, 32, 16, 64, 32);
    EXPECT_FLOAT_EQ(t.left, 0.25f);
    EXPECT_FLOAT_EQ(t.right, 0.75f);
    EXPECT_FLOAT_EQ(t.top, 0.75f);
    EXPECT_FLOAT_EQ(t.bottom, 0.25f);
}

TEST(ReadbackD3D11, CapturedRowsBottomFirst)
{
    // A 2 x 2 mapped BGRA target with a padded pitch; row 0 is the top.
    const uint8_t mapped[2 * 12] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0};
    uint8_t out[16] = {};
    WriteCapturedRows(mapped, 12, 2, 2, kReadbackBGRA, out);
    const uint8_t bgra[16] = {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(bgra, bgra + 16));
    WriteCapturedRows(mapped, 12, 2, 2, kReadbackRGBA, out);
    const uint8_t rgba[16] = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(rgba, rgba + 16));
}

TEST(ReadbackD3D11, ImagesGetTheirOwnLayouts)
{
    const uint8_t mapped[8] = {10, 20, 30, 40, 50, 60, 70, 80}; // one row of two RGBA pixels
    Image argb(4, 2, kTexFormatARGB32);
    argb.ClearImage(ColorRGBA32(0, 0, 0, 0));
    ASSERT_TRUE(WriteReadbackRows(mapped, 8, 2, 1, kReadbackRGBA, argb, 1, 1));
    const uint8_t* row = argb.GetRowPtr(1);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 40, 10, 20, 30, 80, 50, 60, 70, 0, 0, 0, 0}));
    Image rgb(2, 1, kTexFormatRGB24);
    ASSERT_TRUE(WriteReadbackRows(mapped, 8, 2, 1, kReadbackBGRA, rgb, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(rgb.GetImageData(), rgb.GetImageData() + 6),
              (std::vector<uint8_t>{30, 20, 10, 70, 60, 50}));
    // An alpha-only image: success, nothing written.
    Image alpha(2, 1, kTexFormatAlpha8);
    alpha.ClearImage(ColorRGBA32(0, 0, 0, 7));
    EXPECT_TRUE(WriteReadbackRows(mapped, 8, 2, 1, kReadbackRGBA, alpha, 0, 0));
    EXPECT_EQ(alpha.GetImageData()[0], 7);
    // Outside the image: refused, nothing written.
    argb.ClearImage(ColorRGBA32(0, 0, 0, 0));
    EXPECT_FALSE(WriteReadbackRows(mapped, 8, 2, 1, kReadbackRGBA, argb, 3, 0));
    EXPECT_FALSE(WriteReadbackRows(mapped, 8, 2, 1, kReadbackRGBA, argb, 0, 2));
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(argb.GetRowPtr(y)[i], 0);
}

TEST(ReadbackD3D11, TheNinthResolveSizeEvictsTheLeastRecentlyUsed)
{
    Maker maker;
    {
        ResolveTextureCacheD3D11 cache;
        for (int i = 0; i < 8; ++i)
            ASSERT_NE(cache.GetResolveTexture(maker, 100 + i, 50, 0, false), nullptr);
        // Use all but the 100-wide one again; the same key is a hit.
        for (int i = 1; i < 8; ++i)
            cache.GetResolveTexture(maker, 100 + i, 50, 0, false);
        maker.journal.Clear();
        const int live = maker.journal.LiveObjects();
        const ResolveTextureCacheD3D11::Entry* e = cache.GetResolveTexture(maker, 200, 50, 0, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(maker.journal.Lines(), std::vector<std::string>{"Make 200x50 0"});
        EXPECT_EQ(maker.journal.LiveObjects(), live); // two released, two made
        EXPECT_EQ(&cache.GetEntry(0), e);             // in place of the 100-wide entry
        // sRGB and format are part of the key.
        maker.journal.Clear();
        cache.GetResolveTexture(maker, 101, 50, 0, true);
        cache.GetResolveTexture(maker, 102, 50, 2, false);
        EXPECT_EQ(maker.journal.Lines().size(), 2u);
        // A failed creation gives null and leaves the entry empty.
        maker.fail = 1;
        EXPECT_EQ(cache.GetResolveTexture(maker, 300, 50, 0, false), nullptr);
    }
    EXPECT_EQ(maker.journal.LiveObjects(), 0);
}
