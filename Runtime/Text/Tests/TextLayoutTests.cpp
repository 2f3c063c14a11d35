// Rich-text tags and the layout: a static font of known metrics for the walk
// (tabs, wrapping, tags as text, quads, materials, the character limit), and
// DejaVu for the advances and kerning against FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using texttest::TextTest;

namespace
{
// uint16_t and char16_t are distinct types, so the units are copied one by one into the type that
// ParseFormatTags reads. No terminator is added; the callers pass the vector's size as the length.
std::vector<uint16_t> Units(const std::u16string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// Alpha counts too: a colour that differs only in being transparent is not the same.
bool SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// One finished layout with the storage it was made from. The input points into the vertices
// vector, so that vector must not be resized once the layout exists. The layout is declared after
// both and is therefore destroyed before them.
struct Laid
{
    std::vector<TextVertex> vertices;
    TextLayoutInput input;
    std::unique_ptr<TextLayout> layout;
    bool prepared = false, complete = false;
};

class TextLayoutTest : public TextTest
{
protected:
    // Lays out the text in one call and returns everything the tests look at. A wrap of 0 leaves
    // lines unbroken; the tests that pass no width rely on that.
    static std::unique_ptr<Laid> Layout(Font* font, const std::u16string& text, bool rich = false, float wrap = 0)
    {
        auto laid = std::make_unique<Laid>();
        laid->input.text.CopyFrom(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()));
        laid->input.font = font;
        laid->input.richText = rich;
        laid->input.extentsWidth = wrap;
        // A height no test text comes near, so only the wrap width can restrict the layout.
        laid->input.extentsHeight = 1e30f;
        // Four vertices per UTF-16 unit, tags included, plus four spare. The resize has to come
        // before data() is taken below, since growing the vector would move its storage.
        laid->vertices.resize(text.size() * 4 + 4);
        laid->input.vertices = laid->vertices.data();
        laid->input.vertexCapacity = int(laid->vertices.size());
        laid->layout = std::make_unique<TextLayout>(laid->input);
        // Prepare runs before Generate. Both results are stored rather than asserted, so a test
        // can look at a layout whichever way they turn out.
        laid->prepared = laid->layout->Prepare();
        laid->complete = laid->layout->Generate();
        return laid;
    }
    // The pen before character i. The index may equal the text's length, which gives the pen after
    // the last character.
    static Vector2f Cursor(const Laid& laid, int i) { return laid.layout->GetCursorPositions()[i]; }
    // True when all four corners of character i coincide, so its quad has no area. Hidden tag
    // characters keep their index and their four vertices, and this is how the tests recognise
    // them.
    static bool Degenerate(const Laid& laid, int i)
    {
        const Vector3f& p = laid.vertices[size_t(4 * i)].position;
        for (int v = 1; v < 4; ++v)
            if (!(laid.vertices[size_t(4 * i + v)].position == p))
                return false;
        return true;
    }
};
} // namespace

TEST_F(TextLayoutTest, ColourValuesByNameAndHexDigits)
{
    // Three or four digits are doubled, so "#f00" reads as ff, 00, 00 with alpha 255, and "#ff00"
    // takes its last digit as alpha 0. Six or eight digits are read in pairs. Five digits, a
    // non-hex digit or an unknown name give opaque white, and names ignore case.
    struct Case
    {
        const char* value;
        ColorRGBA32 expected;
    } cases[] = {
        {"#f00", ColorRGBA32(255, 0, 0, 255)},      {"#ff0000ff", ColorRGBA32(255, 0, 0, 255)},
        {"#ff00", ColorRGBA32(255, 255, 0, 0)},     {"#12345", ColorRGBA32(255, 255, 255, 255)},
        {"redd", ColorRGBA32(255, 255, 255, 255)},  {"RED", ColorRGBA32(255, 0, 0, 255)},
        {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"darkblue", ColorRGBA32(0, 0, 160, 255)},
        {"#80402010", ColorRGBA32(0x80, 0x40, 0x20, 0x10)}, {"#AbCdEf", ColorRGBA32(0xAB, 0xCD, 0xEF, 255)},
        {"", ColorRGBA32(255, 255, 255, 255)},      {"#ggg", ColorRGBA32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameColor(ParseColorValue(c.value), c.expected)) << c.value;
}

TEST_F(TextLayoutTest, TagsParseIntoChangesOrAllBecomeText)
{
    std::vector<TextFormatChange> changes;
    // The text's units are a at 0, the opening tag at 1 to 3, the word at 4 to 7 and the closing
    // tag at 8 to 11. Each change covers its whole tag, brackets included, and the closing one
    // repeats the flag with kFormatPop added.
    const std::vector<uint16_t> bold = Units(u"a<b>bold</b>");
    ASSERT_TRUE(ParseFormatTags(bold.data(), int(bold.size()), 1, changes));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].startPosition, 1);
    EXPECT_EQ(changes[0].length, 3);
    EXPECT_EQ(changes[0].flags, kFormatBold);
    EXPECT_EQ(changes[1].startPosition, 8);
    EXPECT_EQ(changes[1].length, 4);
    EXPECT_EQ(changes[1].flags, kFormatBold | kFormatPop);

    // The third argument scales sizes: 20 x 1.5 = 30. Tag names match whatever their case, and
    // either kind of quote is accepted. The changes come in text order, so index 2 is the opening
    // colour tag.
    const std::vector<uint16_t> sized = Units(u"<SIZE='20'>x</size><color=\"#f00\">y</color>");
    ASSERT_TRUE(ParseFormatTags(sized.data(), int(sized.size()), 1.5f, changes));
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].size, 30);
    EXPECT_TRUE(SameColor(changes[2].color, ColorRGBA32(255, 0, 0, 255)));

    // Unclosed, crossed, or an attribute name used as a tag: no changes.
    for (const std::u16string& text : {std::u16string(u"<color=red>abc"), std::u16string(u"<b><i>x</b></i>"),
                                       std::u16string(u"<b>x</i>"), std::u16string(u"<x>a</x>")})
    {
        const std::vector<uint16_t> units = Units(text);
        // The vector still holds the four changes of the previous parse on the first pass, so the
        // emptiness check also proves that a failed parse clears old results.
        EXPECT_FALSE(ParseFormatTags(units.data(), int(units.size()), 1, changes));
        EXPECT_TRUE(changes.empty());
    }
    // Not a tag at all: ordinary text, valid.
    const std::vector<uint16_t> plain = Units(u"a < b <bee> <");
    // The list is empty here as well, so only the return value tells plain text from rejected
    // tags.
    EXPECT_TRUE(ParseFormatTags(plain.data(), int(plain.size()), 1, changes));
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextLayoutTest, RichTextHidesTagsUnlessTheyAreInvalidOrOff)
{
    Font* font = StaticFont();
    // Units 0 to 2 are the opening tag, 3 and 4 are a and b, 5 to 8 the closing tag and 9 is c.
    // Hidden characters do not advance the pen, so a still starts at 0.
    auto on = Layout(font, u"<b>ab</b>c", true);
    EXPECT_TRUE(Degenerate(*on, 0));
    EXPECT_TRUE(Degenerate(*on, 2));
    EXPECT_FALSE(Degenerate(*on, 3));
    EXPECT_EQ(Cursor(*on, 3).x, 0.0f);
    EXPECT_EQ(Cursor(*on, 9).x, 11.0f); // 'c' after a (5) and b (6)

    auto off = Layout(font, u"<b>ab</b>c", false);
    EXPECT_FALSE(Degenerate(*off, 0));
    // With rich text off the three tag characters are drawn and advance 6 each, which puts a at
    // 18.
    EXPECT_EQ(Cursor(*off, 3).x, 18.0f);

    // An unclosed colour: every tag is text, and nothing is red.
    auto unclosed = Layout(font, u"<color=red>ab", true);
    EXPECT_FALSE(Degenerate(*unclosed, 0));
    // Thirteen characters: eleven of the tag and the two letters after it.
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(SameColor(unclosed->vertices[size_t(4 * i)].color, ColorRGBA32(255, 255, 255, 255)));

    auto coloured = Layout(font, u"<color=#ff00>a</color>", true);
    // The opening tag is 13 units long, so a is character 13 and its vertices start at 52.
    EXPECT_TRUE(SameColor(coloured->vertices[size_t(4 * 13)].color, ColorRGBA32(255, 255, 0, 0)));
}

TEST_F(TextLayoutTest, GlyphQuadsTakeTheirCornersFromTheEntry)
{
    Font* font = StaticFont();
    auto laid = Layout(font, u"Ab");
    // 'b' at pen x 6: vert (0, 0, 5, -10) placed y down.
    const TextVertex* v = &laid->vertices[4];
    // The corners run clockwise on screen from the top left. The entry's height of -10 becomes +10
    // because the layout's y grows downwards.
    EXPECT_EQ(v[0].position, Vector3f(6, 0, 0));
    EXPECT_EQ(v[1].position, Vector3f(11, 0, 0));
    EXPECT_EQ(v[2].position, Vector3f(11, 10, 0));
    EXPECT_EQ(v[3].position, Vector3f(6, 10, 0));
    // The test font gives each glyph a column 1/128 wide at its character code: b is 98, so u is
    // 98 / 128 = 0.765625. Dividing by a power of two is exact, which allows the comparison
    // without a tolerance.
    const float u = float('b') / 128;
    EXPECT_EQ(v[0].uv, Vector2f(u, 0.25f));
    EXPECT_EQ(v[2].uv, Vector2f(u + 1.0f / 128, 0.5f));
    const dynamic_array<uint16_t>& indices = laid->layout->GetIndices(0);
    ASSERT_EQ(indices.size(), 12u);
    // The second quad's vertices start at 4, and its two triangles share the diagonal from 4 to 6.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.end()), (std::vector<uint16_t> {5, 6, 4, 6, 7, 4}));
}

TEST_F(TextLayoutTest, QuadTagDrawsAnImageInItsMaterial)
{
    Font* font = StaticFont();
    const std::u16string text = u"<quad material=1 size=20 x=0 y=0 width=0.5 height=0.5>";
    auto laid = Layout(font, text, true);
    // The count is the highest material used plus one, so it is 2 even though material 0 draws
    // nothing.
    EXPECT_EQ(laid->layout->GetMaterialCount(), 2);
    ASSERT_EQ(laid->layout->GetIndices(1).size(), 6u);
    EXPECT_TRUE(laid->layout->GetIndices(0).empty());
    // Height 20 / 10 x ascent 8 = 16, square; from pen y + 8 - 16 to pen y + 8.
    const int last = int(text.size()) - 1;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // The extremes are gathered from all corners, so the check does not depend on their order. The
    // image is held by the tag's last character, and the pen moves on by its width.
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f& p = laid->vertices[size_t(4 * last + k)].position;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(Rectf(minX, minY, maxX - minX, maxY - minY), Rectf(0, -8, 16, 16));
    EXPECT_EQ(Cursor(*laid, last + 1).x, 16.0f);
}

TEST_F(TextLayoutTest, MaterialsBeyondEightWarnAndUseTheFirst)
{
    Font* font = StaticFont();
    auto laid = Layout(font, u"<material=9>a</material>", true);
    EXPECT_EQ(Logged("Only 8 materials are allowed per TextMesh."), 1u);
    EXPECT_EQ(laid->layout->GetMaterialCount(), 1);
    // The one glyph went to material 0; six indices also show that the hidden tag characters add
    // no triangles.
    EXPECT_EQ(laid->layout->GetIndices(0).size(), 6u);
    auto seven = Layout(font, u"<material=7>a</material>", true);
    // Index 7 is the last one allowed. The count includes the unused materials before it.
    EXPECT_EQ(seven->layout->GetMaterialCount(), 8);
    EXPECT_EQ(seven->layout->GetIndices(7).size(), 6u);
}

TEST_F(TextLayoutTest, TabsWrapsAndTheCharacterLimit)
{
    Font* font = StaticFont();
    // Tab size 4 from x 5 ('a') to 8.
    auto tab = Layout(font, u"a\tb");
    EXPECT_EQ(Cursor(*tab, 2).x, 8.0f);

    // A word longer than the wrap width breaks inside, before the first
    // character that does not fit; the next line is 12 lower.
    auto word = Layout(font, u"bcdefgh", false, 20);
    // Each letter is 6 wide, so three end at 18 and a fourth would end at 24, past 20. Seven
    // letters split as 3, 3 and 1.
    ASSERT_EQ(word->layout->GetLines().size(), 3u);
    EXPECT_EQ(word->layout->GetLines()[1].firstCharacter, 3);
    EXPECT_EQ(Cursor(*word, 3), Vector2f(0, 12));
    EXPECT_EQ(word->vertices[12].position, Vector3f(0, 12, 0));

    // Between words the line breaks at the word's start.
    auto words = Layout(font, u"bc de", false, 20);
    // The letters alone come to 24, so both words cannot share a line of 20. The space stays on
    // the first line, and d, character 3, opens the second.
    ASSERT_EQ(words->layout->GetLines().size(), 2u);
    EXPECT_EQ(words->layout->GetLines()[1].firstCharacter, 3);
    EXPECT_EQ(Cursor(*words, 4), Vector2f(6, 12));

    // A tab past the wrap width ends the line: the pen goes on at x 4 below.
    auto tabWrap = Layout(font, u"bcd\te", false, 19);
    // The letters end at 18 and the next tab stop is 20, past the width of 19, so the tab is
    // applied from the start of the next line.
    EXPECT_EQ(Cursor(*tabWrap, 4), Vector2f(4, 12));

    // Centred: a line of width 12 moves left by 6; trailing spaces do not count.
    std::unique_ptr<Laid> centred = std::make_unique<Laid>();
    {
        // Built by hand because Layout() has no parameter for the alignment. The same order holds:
        // size the vertices, point the input at them, then construct the layout.
        const std::u16string text = u"bc  ";
        centred->input.text.CopyFrom(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()));
        centred->input.font = font;
        centred->input.alignment = 1;
        centred->input.extentsHeight = 1e30f;
        centred->vertices.resize(text.size() * 4 + 4);
        centred->input.vertices = centred->vertices.data();
        centred->input.vertexCapacity = int(centred->vertices.size());
        centred->layout = std::make_unique<TextLayout>(centred->input);
        centred->layout->Prepare();
        centred->layout->Generate();
    }
    EXPECT_EQ(centred->vertices[0].position.x, -6.0f);
    EXPECT_EQ(centred->layout->GetBounds(), Rectf(-6, 0, 12, 12));

    auto many = Layout(font, std::u16string(20000, u'b'));
    // The buffer has room for 80004 vertices, so it is the layout's own limit that cuts the text.
    // At four vertices each, 16382 characters use 65528, and the highest index still fits in
    // uint16_t.
    EXPECT_EQ(many->layout->GetCharacterCount(), 16382);
    EXPECT_EQ(many->layout->GetVertexCount(), 4 * 16382);
}

TEST_F(TextLayoutTest, DynamicAdvancesAreFreeTypesAndStoredPairsKern)
{
    Font* font = NewDynamicFont(16);
    const std::u16string text = u"AVAW g";
    // FreeType's rounded advances on the same file, unhinted (mode 0).
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, texttest::DejaVuPath(), 0, &face), 0);
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so this asks for 16 pixels.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    std::vector<float> expected {0};
    for (char16_t c : text)
    {
        FT_Load_Char(face, c, FT_LOAD_NO_HINTING);
        // Each advance is rounded before it is added. Rounding the running sum instead would give
        // other positions.
        expected.push_back(expected.back() + std::floor(float(face->glyph->advance.x) / 64.0f + 0.5f));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    auto plain = Layout(font, text);
    // One more position than there are characters, to cover the end of the text. The sums hold for
    // the adjacent A and V too, so nothing but a stored pair may kern.
    for (size_t i = 0; i <= text.size(); ++i)
        EXPECT_EQ(Cursor(*plain, int(i)).x, expected[i]) << i;

    // A stored pair (A, V) of -3 moves the pen before V and everything after.
    font->GetKerningValues().push_back(KerningPair {'A', 'V', -3});
    auto kerned = Layout(font, text);
    EXPECT_EQ(Cursor(*kerned, 1).x, expected[1]); // the cursor is the pen before kerning
    // V's own bearing is in both positions and cancels out, leaving just the kerning.
    EXPECT_EQ(kerned->vertices[4].position.x - plain->vertices[4].position.x, -3.0f);
    EXPECT_EQ(Cursor(*kerned, 2).x, expected[2] - 3);
    // The pair is ordered and occurs once in the text, so the shift at the end is still 3.
    EXPECT_EQ(Cursor(*kerned, 6).x, expected[6] - 3);
}
