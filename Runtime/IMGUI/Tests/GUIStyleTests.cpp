// GUIStyle: its stored form with all eight states typed by hand in both
// byte orders, and the content rects of text and image.

#include <cstdlib>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Text/Font.h"
#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace HandTypedBytes;
using namespace imguitest;

namespace
{
class GUIStyleTest : public IMGUITest
{
};

// State i: no background, text colour (i / 10, 0.5, 1, 1).
Bytes StoredState(int i, bool big)
{
    return Join({I32(0, big), I32(0, big), Floats({float(i) / 10, 0.5f, 1, 1}, big)});
}

Bytes StoredStyle(bool big)
{
    Bytes bytes = Text("button", big);
    for (int i = 0; i < 8; ++i)
        bytes = Join({bytes, StoredState(i, big)});
    for (int offset = 0; offset < 4; ++offset) // border, margin, padding, overflow
        bytes = Join({bytes, I32(offset * 4 + 1, big), I32(offset * 4 + 2, big), I32(offset * 4 + 3, big),
                      I32(offset * 4 + 4, big)});
    return Join({bytes, I32(0, big), I32(0, big),        // m_Font
                 I32(14, big), I32(2, big), I32(4, big), // m_FontSize, m_FontStyle, m_Alignment
                 Bytes{1, 0, 0, 0},                      // m_WordWrap, m_RichText, align
                 I32(1, big), I32(3, big),               // m_TextClipping, m_ImagePosition
                 Floats({2, -3}, big),                   // m_ContentOffset
                 Floats({40, 0}, big),                   // m_FixedWidth, m_FixedHeight
                 Bytes{0, 1, 0, 0}});                    // m_StretchWidth, m_StretchHeight, align
}

template <bool kSwap> void CheckStoredStyle()
{
    GUIStyle style;
    const Bytes bytes = StoredStyle(kSwap);
    EXPECT_EQ(ReadFromBytes<kSwap>(bytes, style), bytes.size());
    EXPECT_EQ(style.m_Name, "button");
    const GUIStyleState* states[8] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                      &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(states[i]->m_TextColor, ColorRGBA(float(i) / 10, 0.5f, 1, 1)) << i;
    EXPECT_EQ(style.m_Border.m_Left, 1);
    EXPECT_EQ(style.m_Margin.m_Right, 6);
    EXPECT_EQ(style.m_Padding.m_Top, 11);
    EXPECT_EQ(style.m_Overflow.m_Bottom, 16);
    EXPECT_EQ(style.m_FontSize, 14);
    EXPECT_EQ(style.m_FontStyle, 2);
    EXPECT_EQ(style.m_Alignment, 4);
    EXPECT_TRUE(style.m_WordWrap);
    EXPECT_FALSE(style.m_RichText);
    EXPECT_EQ(style.m_TextClipping, 1);
    EXPECT_EQ(style.m_ImagePosition, 3);
    EXPECT_EQ(style.m_ContentOffset.y, -3.0f);
    EXPECT_EQ(style.m_FixedWidth, 40.0f);
    EXPECT_FALSE(style.m_StretchWidth);
    EXPECT_TRUE(style.m_StretchHeight);
    EXPECT_EQ(WriteToBytesInOrder<kSwap>(style), bytes);
}
} // namespace

TEST_F(GUIStyleTest, StoredFormWithEightStatesReadsInBothByteOrders)
{
    CheckStoredStyle<false>();
    CheckStoredStyle<true>();
    // A new style: black text, rich, stretching in width only.
    GUIStyle fresh;
    EXPECT_EQ(fresh.m_Normal.m_TextColor, ColorRGBA(0, 0, 0, 1));
    EXPECT_TRUE(fresh.m_RichText);
    EXPECT_TRUE(fresh.m_StretchWidth);
    EXPECT_FALSE(fresh.m_StretchHeight);
}

TEST_F(GUIStyleTest, ContentRectsPlaceTextAndImageByTheAnchor)
{
    Rectf image, text;
    Vector2f size;
    // Image left of the text, centred in a 100 x 40 rect: the image (20 x 10)
    // then one pixel, then the text (30 x 12).
    CalcGUIContentRects(Rectf(0, 0, 100, 40), 20, 10, 30, 12, kImageLeft, 4, Vector2f(0, 0), image, text, size);
    EXPECT_EQ(size, Vector2f(50, 12));
    EXPECT_EQ(image, Rectf(25, 15, 20, 10));
    EXPECT_EQ(text, Rectf(46, 14, 30, 12));
    // An image larger than the rect shrinks to fit, never grows; with
    // image only it may shrink below any bound.
    CalcGUIContentRects(Rectf(0, 0, 10, 10), 40, 20, 0, 0, kImageOnly, 0, Vector2f(0, 0), image, text, size);
    EXPECT_EQ(image, Rectf(0, 0, 10, 5));
    CalcGUIContentRects(Rectf(0, 0, 100, 100), 40, 20, 0, 0, kImageOnly, 0, Vector2f(0, 0), image, text, size);
    EXPECT_EQ(image, Rectf(0, 0, 40, 20));
    // Text only, lower right, offset by the content offset.
    CalcGUIContentRects(Rectf(10, 10, 100, 50), 0, 0, 30, 12, kTextOnly, 8, Vector2f(1, 2), image, text, size);
    EXPECT_EQ(text, Rectf(81, 50, 30, 12));
    EXPECT_EQ(image, Rectf());
}

TEST_F(GUIStyleTest, TheSkinFontsAndCursorSpeedFromTheBuiltinResources)
{
    // Without built-in resources: no skin, no font (with its message).
    EXPECT_EQ(GetBuiltinSkin(0), nullptr);
    EXPECT_EQ(GetBuiltinSkin(1), nullptr);
    EXPECT_EQ(GetBuiltinDefaultFont(), nullptr);
    EXPECT_EQ(Logged("Couldn't load default font or font material!"), 1u);
    // The caret blinks 1000 / 530 times a second unless the setting says
    // otherwise.
    unsetenv("KAVIO_CARET_BLINK_MS");
    EXPECT_FLOAT_EQ(GetCursorFlashSpeed(), 1000.0f / 530.0f);
    setenv("KAVIO_CARET_BLINK_MS", "250", 1);
    EXPECT_FLOAT_EQ(GetCursorFlashSpeed(), 4.0f);
    unsetenv("KAVIO_CARET_BLINK_MS");
}

namespace
{
// A static font of 10-pixel-wide 'a's on 12-pixel lines.
Font* TenPixelFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    font->SetFontSize(10);
    font->SetRawLineSpacing(12);
    CharacterInfo entry;
    entry.index = 'a';
    entry.vert = Rectf(0, 0, 10, -10);
    entry.width = 10;
    font->GetCharacterRects().push_back(entry);
    font->CacheRects();
    return font;
}
} // namespace

TEST_F(GUIStyleTest, SelectionsCoverTheirLinesAndTheCursorStaysInsideTheRect)
{
    GUIStyle style;
    style.m_Font.instanceID = TenPixelFont()->GetInstanceID();
    GUIContent content;
    content.m_Text = UTF16String(std::string("aaa\naaaaa\naa")); // ends at index 12, (20, 24)
    ImmediateGUIState& state = GetImmediateGUIState();
    const Rectf rect(0, 0, 200, 100);
    // One line: one rect a pixel wider than the cursors are apart.
    EXPECT_EQ(GetGUIStyleSelectionRects(style, state, rect, content, 2, 1), (std::vector<Rectf>{Rectf(10, 0, 11, 12)}));
    // Three lines: the rest of the first, the lines between, the start of
    // the last.
    EXPECT_EQ(GetGUIStyleSelectionRects(style, state, rect, content, 1, 12),
              (std::vector<Rectf>{Rectf(10, 0, 190, 12), Rectf(0, 12, 200, 12), Rectf(0, 24, 21, 12)}));
    // The cursor at the end of a line beyond the rect is drawn a pixel left.
    EXPECT_EQ(GetGUIStyleSelectionRects(style, state, Rectf(0, 0, 15, 100), content, 12, 12),
              (std::vector<Rectf>{Rectf(19, 24, 1, 12)}));
    // The composition underline: a line per row, 0.95 of the line height
    // down, at least a pixel thick.
    const std::vector<Rectf> underline = GetGUIStyleCompositionRects(style, state, rect, content, 4, 11);
    ASSERT_EQ(underline.size(), 2u);
    EXPECT_FLOAT_EQ(underline[0].y, 12 + 12 * 0.95f - 1);
    EXPECT_EQ(underline[0].height, 1.0f);
    EXPECT_EQ(underline[1].x, 0.0f);
    EXPECT_EQ(underline[1].width, 11.0f);
}

TEST_F(GUIStyleTest, TheGUIDefaultFontServesStylesWithoutTheirOwn)
{
    Font* skinFont = TenPixelFont();
    Font* own = TenPixelFont();
    GUIStyle style;
    InitializeDefaultFont(skinFont);
    EXPECT_EQ(GetGUIStyleFont(style), skinFont);
    style.m_Font.instanceID = own->GetInstanceID();
    EXPECT_EQ(GetGUIStyleFont(style), own);
    // The line height is the effective font's line spacing.
    EXPECT_EQ(GetGUIStyleLineHeight(style), 12.0f);
}
