// Texture atlases on the recording device: the packer's tree worked by hand,
// shared and null entries, the first atlas size, DXT atlases copied block by
// block (DXT1 widened into DXT5), halving to the maximum, shrinking and the
// failure after it, pixels and their mip levels at the reported places, the
// unreadable-input message, and the upload step.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturePacking.h"

namespace
{
class TexturePackingTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npot = 2;
    }
    // An uncompressed texture whose every texel of every level is the colour
    // (red raised by the level).
    Texture2D* Solid(int width, int height, ColorRGBA32 color, bool mipMaps = false)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, mipMaps ? Texture2D::kMipmapMask : 0));
        for (int level = 0; level < texture->CountDataMipmaps(); ++level)
        {
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            ColorRGBA32 levelColor = color;
            levelColor.r = uint8_t(color.r + level);
            std::vector<ColorRGBA32> colors(size_t(w) * size_t(h), levelColor);
            texture->SetPixels32(level, colors.data(), int(colors.size()));
        }
        return texture;
    }
    // A block-compressed texture whose byte i of its data is seed + i.
    Texture2D* Blocks(int width, int height, TextureFormat format, uint8_t seed, bool mipMaps = false)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : 0));
        for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
            texture->GetRawImageData()[i] = uint8_t(seed + i);
        return texture;
    }
    static ColorRGBA32 AtlasPixel(const Texture2D& atlas, int level, int x, int y)
    {
        const int width = std::max(atlas.GetDataWidth() >> level, 1), height = std::max(atlas.GetDataHeight() >> level, 1);
        std::vector<ColorRGBA32> colors(size_t(width) * size_t(height));
        EXPECT_TRUE(atlas.GetPixels32(level, colors.data()));
        return colors[size_t(y) * size_t(width) + size_t(x)];
    }
};

bool Same(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Splits and takes worked by hand from a 16 x 16 root: aligned places stay
// on multiples of 4 and take nodes up to 3 texels too large; padded places
// take nodes up to twice the padding too large.
TEST(PackNodeTest, InsertSplitsAndTakesAsWorkedByHand)
{
    struct Case
    {
        int padding;
        bool aligned;
        Rectf expected[3];
    } cases[] = {
        {0, true, {{0, 0, 5, 5}, {8, 0, 8, 5}, {0, 8, 5, 8}}},
        {2, false, {{0, 0, 7, 7}, {7, 0, 9, 7}, {0, 7, 7, 9}}},
        {0, false, {{0, 0, 5, 5}, {5, 0, 5, 5}, {10, 0, 5, 5}}},
    };
    for (const Case& c : cases)
    {
        PackNode::Store store;
        PackNode& root = store.emplace_back(store, Rectf(0, 0, 16, 16));
        for (const Rectf& expected : c.expected)
        {
            const PackNode* node = root.Insert(5, 5, c.padding, c.aligned);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->rect, expected) << c.padding << " " << c.aligned << " " << node->rect.x << ","
                                            << node->rect.y << " " << node->rect.width << "x" << node->rect.height;
        }
    }
    // Too large for the root, and for it less the padding.
    PackNode::Store store;
    PackNode& root = store.emplace_back(store, Rectf(0, 0, 16, 16));
    EXPECT_EQ(root.Insert(17, 1, 0, false), nullptr);
    EXPECT_EQ(root.Insert(15, 1, 2, false), nullptr);
    EXPECT_NE(root.Insert(14, 1, 2, false), nullptr);
}

TEST_F(TexturePackingTest, SharedAndNullEntries)
{
    Texture2D* texture = Solid(32, 32, ColorRGBA32(1, 2, 3, 4));
    Texture2D* atlas = Make<Texture2D>();
    Texture2D* inputs[] = {texture, nullptr, texture, texture};
    Rectf rects[4];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 4, inputs, rects, 0, false, false));
    // One place only: the atlas is exactly the one texture.
    EXPECT_EQ(atlas->GetDataWidth(), 32);
    EXPECT_EQ(atlas->GetDataHeight(), 32);
    EXPECT_EQ(rects[0], Rectf(0, 0, 1, 1));
    EXPECT_EQ(rects[1], Rectf(0, 0, 0, 0));
    EXPECT_EQ(rects[2], rects[0]);
    EXPECT_EQ(rects[3], rects[0]);

    // Only null entries: every rectangle empty and the atlas untouched.
    Texture2D* none[] = {nullptr, nullptr};
    Rectf empty[2] = {Rectf(1, 1, 1, 1), Rectf(1, 1, 1, 1)};
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, none, empty, 0, false, false));
    EXPECT_EQ(empty[0], Rectf());
    EXPECT_EQ(empty[1], Rectf());
    EXPECT_EQ(atlas->GetDataWidth(), 32);
}

// 128 x 128 and 16 x 10: total area 16544, s = 128, so 128 x (16544 / 128 =
// 129 -> 256); the larger at (0, 0), the smaller below it at (0, 128), each
// texel copied exactly and the rest cleared.
TEST_F(TexturePackingTest, FirstAtlasSizeAndPixelsAtTheirPlaces)
{
    Texture2D* large = Solid(128, 128, ColorRGBA32(200, 10, 20, 255));
    Texture2D* small = Solid(16, 10, ColorRGBA32(5, 150, 60, 128));
    Texture2D* atlas = Make<Texture2D>();
    Texture2D* inputs[] = {small, large};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, rects, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 256);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_FALSE(atlas->HasMipMap());
    EXPECT_EQ(rects[1], Rectf(0, 0, 1, 0.5f));
    EXPECT_EQ(rects[0], Rectf(0, 0.5f, 16.0f / 128.0f, (128.0f + 10.0f) / 256.0f - 0.5f));

    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 0, 0), ColorRGBA32(200, 10, 20, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 127, 127), ColorRGBA32(200, 10, 20, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 0, 128), ColorRGBA32(5, 150, 60, 128)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 15, 137), ColorRGBA32(5, 150, 60, 128)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 16, 128), ColorRGBA32(0, 0, 0, 0)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 0, 138), ColorRGBA32(0, 0, 0, 0)));
    // Without the upload flag the atlas keeps its previous data's device
    // copy and goes nowhere.
    EXPECT_EQ(atlas->GetCreationFlags(), Texture2D::kKeepPreviousData);
    EXPECT_TRUE(Device().Calls("upload2d").empty());
}

// Four 64 x 64 DXT1 textures: s = 128, a 128 x 128 DXT1 atlas, each
// texture's blocks in its quadrant (block rows of 32 blocks of 8 bytes).
TEST_F(TexturePackingTest, DXT1InputsCopyBlockByBlock)
{
    Texture2D* inputs[4];
    for (int i = 0; i < 4; ++i)
        inputs[i] = Blocks(64, 64, kTexFormatDXT1, uint8_t(i * 61));
    Texture2D* atlas = Make<Texture2D>();
    Rectf rects[4];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 4, inputs, rects, 0, false, false));
    ASSERT_EQ(atlas->GetDataWidth(), 128);
    ASSERT_EQ(atlas->GetDataHeight(), 128);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatDXT1);
    std::vector<Rectf> quadrants;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rects[i].width, 0.5f);
        EXPECT_EQ(rects[i].height, 0.5f);
        for (const Rectf& other : quadrants)
            EXPECT_NE(rects[i], other);
        quadrants.push_back(rects[i]);
        const int bx = int(rects[i].x * 128) / 4, by = int(rects[i].y * 128) / 4;
        for (int row : {0, 7, 15})
            for (int column : {0, 9, 15})
            {
                const uint8_t* block = atlas->GetRawImageData() + ((by + row) * 32 + bx + column) * 8;
                const uint8_t* source = inputs[i]->GetRawImageData() + (row * 16 + column) * 8;
                EXPECT_EQ(std::memcmp(block, source, 8), 0) << i << " " << row << " " << column;
            }
    }
}

// A DXT1 input in a DXT5 atlas becomes alpha blocks of 0xFF then its colour
// block; mip levels follow at half the place while it stays on block edges.
TEST_F(TexturePackingTest, DXT1InADXT5AtlasAndBlockMipLevels)
{
    Texture2D* dxt5 = Blocks(64, 64, kTexFormatDXT5, 7, true);
    Texture2D* dxt1 = Blocks(32, 32, kTexFormatDXT1, 90, true);
    Texture2D* atlas = Make<Texture2D>();
    Texture2D* inputs[] = {dxt1, dxt5};
    Rectf rects[2];
    // Area 5120, s = 71: 128 x (5120 / 128 = 40 -> 64); the DXT5 at (0, 0),
    // the DXT1 at (64, 0).
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, rects, 0, false, false));
    ASSERT_EQ(atlas->GetTextureFormat(), kTexFormatDXT5);
    ASSERT_EQ(atlas->GetDataWidth(), 128);
    ASSERT_EQ(atlas->GetDataHeight(), 64);
    EXPECT_TRUE(atlas->HasMipMap());
    EXPECT_EQ(rects[1], Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(rects[0], Rectf(0.5f, 0, 0.25f, 0.5f));

    const uint8_t* data = atlas->GetRawImageData();
    // Level 0: block (16, 0), and (16, 7) of the 32 blocks of 16 bytes a row.
    for (int row : {0, 7})
    {
        const uint8_t* block = data + (row * 32 + 16) * 16;
        const uint8_t* source = dxt1->GetRawImageData() + row * 8 * 8;
        EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(8, 0xFF));
        EXPECT_EQ(std::memcmp(block + 8, source, 8), 0);
    }
    // Level 1 (64 x 32, 16 blocks a row, after 128 * 64 bytes): the DXT1's
    // level 1 (after its 512 bytes of level 0) at x 32, block 8.
    const uint8_t* level1 = data + 128 * 64;
    EXPECT_EQ(std::memcmp(level1 + 8 * 16 + 8, dxt1->GetRawImageData() + 512, 8), 0);
    // The DXT5 keeps its own blocks at (0, 0) of level 1.
    EXPECT_EQ(std::memcmp(level1, dxt5->GetRawImageData() + 64 * 64, 16), 0);
}

// Inputs above the maximum halve (and force ARGB32); the device's maximum
// bounds the requested one; a requested maximum of 4 counts as 8.
TEST_F(TexturePackingTest, HalvingToTheMaximumAndItsFloor)
{
    Texture2D* big = Make<Texture2D>();
    ASSERT_TRUE(big->InitTexture(512, 512, kTexFormatDXT1, 0));
    // Every block solid red: both endpoints 0xF800, every index 0.
    for (int i = 0; i < big->GetCompleteImageSize(); i += 8)
    {
        const uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        std::memcpy(big->GetRawImageData() + i, block, 8);
    }
    GetGraphicsCaps().maxTextureSize = 256;
    Texture2D* atlas = Make<Texture2D>();
    Rectf rect;
    ASSERT_TRUE(PackTextures(*atlas, 1024, 1, &big, &rect, 0, false, false));
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(atlas->GetDataWidth(), 256);
    EXPECT_EQ(atlas->GetDataHeight(), 256);
    EXPECT_EQ(rect, Rectf(0, 0, 1, 1));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 0, 0), ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 255, 255), ColorRGBA32(255, 0, 0, 255)));

    // Two 4 x 4 with a maximum of 4: area 32, 8 x 4 under the raised
    // maximum, side by side (a 4 x 4 atlas would never hold both).
    Texture2D* small[] = {Solid(4, 4, ColorRGBA32(1, 1, 1, 1)), Solid(4, 4, ColorRGBA32(2, 2, 2, 2))};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 4, 2, small, rects, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 8);
    EXPECT_EQ(atlas->GetDataHeight(), 4);
    EXPECT_EQ(rects[0], Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(rects[1], Rectf(0.5f, 0, 0.5f, 1));
}

// Two 8 x 8 at a maximum of 8 shrink to 6 x 6 (still one only) and then to
// 4 x 4, side by side, each scaled into its place. Five 4 x 4 never fit an
// 8 x 8 atlas: after the shrink steps the call fails and touches nothing.
TEST_F(TexturePackingTest, ShrinkingAndTheFailureAfterIt)
{
    Texture2D* inputs[] = {Solid(8, 8, ColorRGBA32(40, 50, 60, 70)), Solid(8, 8, ColorRGBA32(90, 80, 70, 60))};
    Texture2D* atlas = Make<Texture2D>();
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 8, 2, inputs, rects, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 8);
    EXPECT_EQ(atlas->GetDataHeight(), 8);
    EXPECT_EQ(rects[0], Rectf(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(rects[1], Rectf(0.5f, 0, 0.5f, 0.5f));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 3, 3), ColorRGBA32(40, 50, 60, 70)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 4, 0), ColorRGBA32(90, 80, 70, 60)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 0, 4), ColorRGBA32(0, 0, 0, 0)));

    std::vector<Texture2D*> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Solid(4, 4, ColorRGBA32(uint8_t(i), 0, 0, 255)));
    std::vector<Rectf> untouched(5, Rectf(9, 9, 9, 9));
    EXPECT_FALSE(PackTextures(*atlas, 8, 5, five.data(), untouched.data(), 0, true, false));
    EXPECT_EQ(untouched, std::vector<Rectf>(5, Rectf(9, 9, 9, 9)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 4, 0), ColorRGBA32(90, 80, 70, 60)));
    EXPECT_TRUE(Device().Calls("upload2d").empty());
}

// Mip-mapped inputs: each atlas level holds the inputs' same level at half
// the place; the upload rebuilds the levels, uploads and, when asked, drops
// the data.
TEST_F(TexturePackingTest, PixelMipLevelsAndTheUpload)
{
    Texture2D* a = Solid(16, 16, ColorRGBA32(100, 1, 2, 255), true);
    Texture2D* b = Solid(16, 16, ColorRGBA32(150, 3, 4, 255), true);
    Texture2D* atlas = Make<Texture2D>();
    Texture2D* inputs[] = {a, b};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, rects, 0, false, false));
    ASSERT_EQ(atlas->GetDataWidth(), 32);
    ASSERT_EQ(atlas->GetDataHeight(), 16);
    EXPECT_EQ(atlas->GetCreationFlags(), Texture2D::kKeepPreviousData | Texture2D::kMipmapMask);
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 15, 15), ColorRGBA32(100, 1, 2, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 0, 16, 0), ColorRGBA32(150, 3, 4, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 1, 7, 7), ColorRGBA32(101, 1, 2, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 1, 8, 0), ColorRGBA32(151, 3, 4, 255)));
    EXPECT_TRUE(Same(AtlasPixel(*atlas, 3, 2, 1), ColorRGBA32(153, 3, 4, 255)));

    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, rects, 0, true, true));
    EXPECT_EQ(atlas->GetCreationFlags(), Texture2D::kMipmapMask);
    const std::vector<TextureCall> uploads = Device().Calls("upload2d");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 32);
    EXPECT_EQ(uploads[0].height, 16);
    EXPECT_EQ(uploads[0].mipCount, 6);
    // Rebuilt level 1: the box of four level-0 texels of the first input.
    const uint8_t* level1 = uploads[0].data.data() + 32 * 16 * 4;
    EXPECT_EQ(std::vector<uint8_t>(level1, level1 + 4), (std::vector<uint8_t>{255, 100, 1, 2})) << "ARGB32";
    EXPECT_FALSE(atlas->IsReadable());
    EXPECT_EQ(atlas->GetRawImageData(), nullptr);
}

// A DXT input without data: the engine's message with its name, and its
// area stays cleared.
TEST_F(TexturePackingTest, UnreadableBlockInputIsReportedAndLeftBlack)
{
    Texture2D* kept = Blocks(8, 8, kTexFormatDXT1, 1);
    Texture2D* gone = Blocks(8, 8, kTexFormatDXT1, 50);
    gone->SetName("leaves");
    gone->SetIsReadable(false);
    gone->UploadTextureOnly();
    ASSERT_EQ(gone->GetRawImageData(), nullptr);
    TextureTestLog::Clear();
    Texture2D* atlas = Make<Texture2D>();
    Texture2D* inputs[] = {kept, gone};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, rects, 0, false, false));
    EXPECT_EQ(TextureTestLog::Only(), "Could not read texture data for texture 'leaves'. Make sure that Read/Write "
                                      "access is enabled in the texture importer advanced settings\n");
    ASSERT_EQ(atlas->GetTextureFormat(), kTexFormatDXT1);
    const int gx = int(rects[1].x * float(atlas->GetDataWidth())) / 4;
    const int gy = int(rects[1].y * float(atlas->GetDataHeight())) / 4;
    const int rowBlocks = atlas->GetDataWidth() / 4;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
        {
            const uint8_t* block = atlas->GetRawImageData() + ((gy + row) * rowBlocks + gx + column) * 8;
            EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(8, 0));
        }
}

// A negative padding would let places overlap (and block copies run past
// their place); it packs as no padding.
TEST_F(TexturePackingTest, NegativePaddingPacksAsNone)
{
    Texture2D* inputs[] = {Blocks(8, 8, kTexFormatDXT1, 3), Blocks(8, 8, kTexFormatDXT1, 4)};
    Texture2D* atlas = Make<Texture2D>();
    Rectf padded[2], plain[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, padded, -4, false, false));
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, inputs, plain, 0, false, false));
    EXPECT_EQ(padded[0], plain[0]);
    EXPECT_EQ(padded[1], plain[1]);
    EXPECT_EQ(plain[1], Rectf(0.5f, 0, 0.5f, 1));
}
} // namespace
