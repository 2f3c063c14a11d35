// The dynamic font texture: requests, the packing of glyphs into cells
// (rotation, padding and spacing, cell sizes), and the rebuild and growth of
// a full texture up to the device's limit.

#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using texttest::TextTest;

namespace
{
const char* const kLimitMessage =
    "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single texture. "
    "Try using less text or a smaller font size.";

class DynamicFontTextureTest : public TextTest
{
protected:
    static bool Request(Font& font, const std::u16string& text, int size = 0, int style = 0)
    {
        return font.RequestCharacters(reinterpret_cast<const UInt16*>(text.data()), int(text.size()), size, style, {});
    }
    static const CharacterInfo* Entry(Font& font, unsigned character, int size = 0, int style = 0)
    {
        for (const CharacterInfo& entry : font.GetCharacterRects())
            if (entry.index == int(character) && entry.size == size && entry.style == style)
                return &entry;
        return nullptr;
    }
    // A glyph's size as the font engine renders it.
    static std::pair<int, int> GlyphSize(Font& font, unsigned character)
    {
        RenderedGlyph glyph;
        font.RenderGlyph(character, 0, 0, glyph);
        return {glyph.width, glyph.rows};
    }
    // Text of `count` distinct letters and signs that all draw something.
    static std::u16string DistinctCharacters(int count)
    {
        std::u16string text;
        for (char16_t c = 0x21; int(text.size()) < count; ++c)
            if (c < 0x7F || c >= 0xC0)
                text.push_back(c);
        return text;
    }
};
} // namespace

TEST_F(DynamicFontTextureTest, RequestingTheSameCharactersAgainAddsNothing)
{
    Font* font = NewDynamicFont(16);
    EXPECT_TRUE(Request(*font, u"AB"));
    ASSERT_EQ(font->GetCharacterRects().size(), 2u);
    EXPECT_TRUE(Request(*font, u"AB"));
    EXPECT_EQ(font->GetCharacterRects().size(), 2u);
    // Another size and another style are other entries; the font's own size
    // is size 0.
    EXPECT_TRUE(Request(*font, u"A", 16));
    EXPECT_EQ(font->GetCharacterRects().size(), 2u);
    EXPECT_TRUE(Request(*font, u"A", 20, kStyleBold));
    EXPECT_NE(Entry(*font, 'A', 20, kStyleBold), nullptr);
    EXPECT_EQ(font->GetCharacterRects().size(), 3u);
    Rectf vert, uv;
    bool flipped;
    EXPECT_TRUE(font->GetCharacterInfo('A', 20, kStyleBold, vert, uv, flipped));

    // Size 16 makes cells of 128: four of them in the 256 x 256 texture.
    EXPECT_EQ(font->GetCellSize(), 128);
    EXPECT_EQ(font->GetTextureWidth(), 256);
    EXPECT_EQ(font->GetTextureHeight(), 256);

    // A static font answers at once and changes nothing.
    Font* staticFont = NewFont();
    EXPECT_TRUE(Request(*staticFont, u"AB"));
    EXPECT_TRUE(staticFont->GetCharacterRects().empty());
}

TEST_F(DynamicFontTextureTest, WideGlyphsAreStoredRotated)
{
    Font* font = NewDynamicFont(32);
    const auto [w, h] = GlyphSize(*font, 0x2014); // em dash: wide and flat
    ASSERT_GT(w, h);
    RenderedGlyph glyph;
    font->RenderGlyph(0x2014, 0, 0, glyph);
    const Rectf glyphVert(glyph.vertX, glyph.vertY, glyph.vertWidth, glyph.vertHeight);
    ASSERT_TRUE(Request(*font, u"\u2014"));
    const CharacterInfo* entry = Entry(*font, 0x2014);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->flipped);
    EXPECT_EQ(entry->vert, glyphVert); // in glyph orientation
    // In the texture it is h wide and w high.
    EXPECT_FLOAT_EQ(entry->uv.width, float(h) / 256);
    EXPECT_FLOAT_EQ(entry->uv.height, -float(w) / 256);
}

TEST_F(DynamicFontTextureTest, PaddingAndSpacingWidenThePlacedRectangle)
{
    GetGraphicsCaps().updatesFontTexturesThroughPixelCopy = true;
    Font* font = NewDynamicFont(16);
    font->SetCharacterPadding(1);
    font->SetCharacterSpacing(1);
    const auto [w, h] = GlyphSize(*font, 'H');
    ASSERT_LE(w, h);
    ASSERT_TRUE(Request(*font, u"HH"));
    const CharacterInfo* entry = Entry(*font, 'H');
    ASSERT_NE(entry, nullptr);
    // First in the cell: the rectangle (w + 3) x (h + 3) at (0, 0); the uv
    // covers (w + 2) x (h + 2) from its corner, bottom up.
    EXPECT_EQ(entry->uv, Rectf(0, float(h + 2) / 256, float(w + 2) / 256, -float(h + 2) / 256));
    RenderedGlyph glyph;
    font->RenderGlyph('H', 0, 0, glyph);
    EXPECT_EQ(entry->vert, Rectf(glyph.vertX - 1, glyph.vertY + 1, glyph.vertWidth + 2, glyph.vertHeight - 2));
    std::vector<uint8_t> pixels(glyph.buffer, glyph.buffer + size_t(glyph.pitch) * size_t(glyph.rows));

    // The pixels start one in; the border row and column stay 0.
    Texture2D* texture = static_cast<Texture2D*>(font->GetTexture().Resolve());
    ASSERT_NE(texture, nullptr);
    const uint8_t* texels = texture->GetRawImageData();
    ASSERT_NE(texels, nullptr);
    for (int x = 0; x < w + 3; ++x)
        EXPECT_EQ(texels[x], 0);
    for (int y = 0; y < h; ++y)
    {
        EXPECT_EQ(texels[(y + 1) * 256], 0);
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(texels[(y + 1) * 256 + x + 1], pixels[size_t(y) * size_t(glyph.pitch) + size_t(x)]);
    }

    // The next glyph goes to the right of the first rectangle.
    ASSERT_TRUE(Request(*font, u"I"));
    EXPECT_FLOAT_EQ(Entry(*font, 'I')->uv.x, float(w + 3) / 256);
    GetGraphicsCaps().updatesFontTexturesThroughPixelCopy = false;
}

TEST_F(DynamicFontTextureTest, FullTextureRebuildsWithTheFramesCharactersThenGrows)
{
    Font* font = NewDynamicFont(16);
    ASSERT_TRUE(Request(*font, u"xyz"));
    AdvanceFontFrameCounter();
    // Characters of this frame fill more than one 256 x 256 texture at 48:
    // the rebuild keeps only them, and the texture grows.
    const std::u16string text = DistinctCharacters(120);
    ASSERT_TRUE(Request(*font, text, 48));
    EXPECT_EQ(Entry(*font, 'x'), nullptr); // last frame's: dropped
    EXPECT_NE(Entry(*font, '!', 48), nullptr);
    const int width = font->GetTextureWidth(), height = font->GetTextureHeight();
    // 256 x 256, 256 x 512, 512 x 512, 512 x 1024, ...
    EXPECT_TRUE(height == width || height == 2 * width) << width << " x " << height;
    EXPECT_GT(width * height, 256 * 256);
    for (char16_t c : text)
        EXPECT_NE(Entry(*font, c, 48), nullptr) << int(c);
    // Cells of at least 4 x 48 rounded up to a power of two.
    EXPECT_EQ(font->GetCellSize(), 256);
    EXPECT_EQ(Logged(kLimitMessage), 0u);
}

TEST_F(DynamicFontTextureTest, GrowthEndsAtTheDeviceLimitWithTheEnginesMessage)
{
    Font* font = NewDynamicFont(16);
    {
        // The growth order by itself.
        Font* probe = NewDynamicFont(16);
        std::vector<std::pair<int, int>> sizes;
        for (int i = 0; i < 4; ++i)
        {
            probe->GrowTexture(16);
            sizes.emplace_back(probe->GetTextureWidth(), probe->GetTextureHeight());
        }
        EXPECT_EQ(sizes, (std::vector<std::pair<int, int>> {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}}));
    }
    GetGraphicsCaps().maxTextureSize = 512;
    EXPECT_FALSE(Request(*font, DistinctCharacters(200), 64));
    EXPECT_EQ(Logged(kLimitMessage), 1u);
    EXPECT_EQ(font->GetTextureWidth(), 512);
    EXPECT_EQ(font->GetTextureHeight(), 512);

    // A size whose 26.6 value overflows can never be placed: the same error.
    Font* other = NewDynamicFont(16);
    EXPECT_FALSE(Request(*other, u"A", kMaxGlyphSize + 1));
    EXPECT_EQ(Logged(kLimitMessage), 2u);
}

TEST_F(DynamicFontTextureTest, TagsOfTheTextChooseSizeAndStyle)
{
    Font* font = NewDynamicFont(16);
    const std::u16string text = u"a<b>b</b><size=20>c</size>";
    std::vector<TextFormatChange> changes;
    ASSERT_TRUE(ParseFormatTags(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 1, changes));
    ASSERT_TRUE(font->RequestCharacters(reinterpret_cast<const UInt16*>(text.data()), int(text.size()), 0, 0, changes));
    EXPECT_NE(Entry(*font, 'a'), nullptr);
    EXPECT_NE(Entry(*font, 'b', 0, kStyleBold), nullptr);
    EXPECT_NE(Entry(*font, 'c', 20), nullptr);
    EXPECT_EQ(Entry(*font, '<'), nullptr); // tags draw nothing
    EXPECT_EQ(font->GetCharacterRects().size(), 3u);
}
