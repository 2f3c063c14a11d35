// The Font asset: its stored form typed by hand from the format (version 4 in
// both byte orders, the version 3 grid font), the character lookups and the
// loading step of a dynamic font.

#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using namespace HandTypedBytes;
using texttest::TextTest;

namespace
{
Bytes Rect(float x, float y, float w, float h, bool big)
{
    return Floats({x, y, w, h}, big);
}

// A static font: offset 32, one character entry ('!' as index 1), the pair
// (A, V) -1.5, size 11.7, rendering mode 1.
Bytes StoredStaticFont(bool big, float storedSize)
{
    return Join({
        Text("Mono", big),
        I32(32, big),        // m_AsciiStartOffset
        F32(2, big),         // m_Kerning
        F32(12.5f, big),     // m_LineSpacing
        I32(1, big),         // m_CharacterSpacing
        I32(0, big),         // m_CharacterPadding
        I32(0, big),         // m_ConvertCase
        I32(0, big), I32(0, big), // m_DefaultMaterial
        U32(1, big),         // m_CharacterRects: one entry
        U32(1, big), Rect(0.25f, 0.5f, 0.125f, 0.25f, big), Rect(1, -2, 6, -9, big), F32(7, big),
        Bytes {1, 0, 0, 0},  // flipped, align
        I32(0, big), I32(0, big), // m_Texture
        U32(1, big), U16('A', big), U16('V', big), F32(-1.5f, big), // m_KerningValues
        F32(0.25f, big),     // m_PixelScale
        U32(3, big), Bytes {'a', 'b', 'c', 0}, // m_FontData, align
        F32(storedSize, big), // m_FontSize
        F32(9.5f, big),      // m_Ascent
        U32(2, big),         // m_DefaultStyle
        U32(1, big), Text("Mono", big), // m_FontNames
        U32(0, big),         // m_FallbackFonts
        I32(1, big),         // m_FontRenderingMode
    });
}

template <bool kSwap>
void CheckStaticFont(Font& font, const Bytes& bytes)
{
    EXPECT_EQ(ReadFromBytes<kSwap>(bytes, font), bytes.size());
    EXPECT_STREQ(font.GetName(), "Mono");
    EXPECT_EQ(font.GetAsciiStartOffset(), 32);
    EXPECT_EQ(font.GetKerningScale(), 2.0f);
    EXPECT_EQ(font.GetRawLineSpacing(), 12.5f);
    EXPECT_EQ(font.GetFontSize(), 11);
    EXPECT_EQ(font.GetAscent(), 9.5f);
    EXPECT_EQ(font.GetDefaultStyle(), 2u);
    EXPECT_EQ(font.GetFontRenderingMode(), 1);
    EXPECT_EQ(font.GetPixelScale(), 0.25f);
    EXPECT_EQ(font.GetFontData().size(), 3u);
    ASSERT_EQ(font.GetCharacterRects().size(), 1u);
    const CharacterInfo& entry = font.GetCharacterRects()[0];
    EXPECT_EQ(entry.index, 1);
    EXPECT_EQ(entry.uv, Rectf(0.25f, 0.5f, 0.125f, 0.25f));
    EXPECT_EQ(entry.vert, Rectf(1, -2, 6, -9));
    EXPECT_EQ(entry.width, 7.0f);
    EXPECT_TRUE(entry.flipped);
    ASSERT_EQ(font.GetKerningValues().size(), 1u);
    float kerning = 0;
    EXPECT_TRUE(font.GetKerning('A', 'V', kerning));
    EXPECT_EQ(kerning, -1.5f);
    EXPECT_FALSE(font.GetKerning('V', 'A', kerning));
    ASSERT_EQ(font.GetFontNames().size(), 1u);
    EXPECT_EQ(font.GetFontNames()[0], "Mono");
    // Written back: the same bytes, the size as the int it became.
    EXPECT_EQ(WriteToBytesInOrder<kSwap>(font), StoredStaticFont(kSwap, 11.0f));
}

// A version 3 font as it was stored: the grid fields after the others.
struct GridFontVersion3
{
    static const char* GetTypeString() { return "Font"; }
    Font* font;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        font->Transfer(transfer);
        transfer.SetVersion(3);
        bool grid = true;
        int columns = 16, rows = 8;
        std::vector<std::pair<int, float>> widths;
        transfer.Transfer(grid, "m_GridFont");
        transfer.Align();
        transfer.Transfer(columns, "m_FontCountX");
        transfer.Transfer(rows, "m_FontCountY");
        transfer.Transfer(widths, "m_PerCharacterKerning");
    }
};
} // namespace

TEST_F(TextTest, StoredVersion4ReadsInBothByteOrdersAndTruncatesTheSize)
{
    CheckStaticFont<false>(*NewFont(), StoredStaticFont(false, 11.7f));
    CheckStaticFont<true>(*NewFont(), StoredStaticFont(true, 11.7f));
}

TEST_F(TextTest, StoredGridFontOfVersion3BecomesPixelEntries)
{
    for (bool big : {false, true})
    {
        // The stored tree: a version 3 font with the grid fields.
        Font* prototype = NewFont();
        GridFontVersion3 old {prototype};
        TypeTree tree;
        BuildTypeTree(old, tree);
        ASSERT_EQ(tree.m_Version, 3);

        const Bytes bytes = Join({
            Text("Grid", big), I32(32, big), F32(1, big), F32(-0.5f, big), I32(1, big), I32(0, big), I32(0, big),
            I32(0, big), I32(0, big), // m_DefaultMaterial
            U32(0, big),              // m_CharacterRects
            I32(0, big), I32(0, big), // m_Texture (set below, by reference)
            U32(0, big), F32(0.1f, big), U32(0, big), F32(0, big), F32(0, big), U32(0, big), U32(0, big), U32(0, big),
            I32(0, big),
            Bytes {1, 0, 0, 0},       // m_GridFont, align
            I32(16, big), I32(8, big),
            U32(2, big), I32(33, big), F32(0.5f, big), I32(33, big), F32(0.75f, big), // '!' twice: the last wins
        });
        Font* font = NewFont();
        const UInt32 flags = big ? UInt32(kTransferSwapEndian) : 0u;
        EXPECT_EQ(SafeReadFromBytes(bytes, tree, *font, flags), bytes.size());
        ASSERT_EQ(font->GetCharacterRects().size(), 128u);
        EXPECT_EQ(font->GetPixelScale(), -16.0f);
        // Cell 17: column 1, row 1 (counted from the top).
        EXPECT_EQ(font->GetCharacterRects()[17].uv, Rectf(1.0f / 16, 1.0f - 2.0f / 8, 1.0f / 16, 1.0f / 8));

        Texture2D* texture = NewTexture();
        ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatAlpha8, 0, 1));
        font->SetTexture(PPtr<Texture>(texture));
        font->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        EXPECT_EQ(font->GetPixelScale(), 0.0625f);
        for (const CharacterInfo& entry : font->GetCharacterRects())
            ASSERT_EQ(entry.vert, Rectf(0, 0, 16, -16));
        EXPECT_EQ(font->GetCharacterWidth('!'), 0.75f * 16);
        EXPECT_EQ(font->GetCharacterWidth('"'), 16.0f);
        EXPECT_EQ(font->GetRawLineSpacing(), -0.5f * 16);
    }
}

TEST_F(TextTest, StaticLookupsApplyOffsetCaseAndKerningScale)
{
    Font* font = NewFont();
    font->SetAsciiStartOffset(32);
    font->SetFontSize(10);
    auto add = [&](int index, float width)
    {
        CharacterInfo entry;
        entry.index = index;
        entry.vert = Rectf(0, 0, 5, -7);
        entry.width = width;
        font->GetCharacterRects().push_back(entry);
    };
    add(0, 3);          // ' '
    add('A' - 32, 6);
    add('B' - 32, 6);
    add('C' - 32, 6);
    add(0xE9 - 32, 5); // é
    add(0xE9 - 32 + 256, 9); // beyond the table: the sorted vector
    font->CacheRects();

    Rectf vert, uv;
    bool flipped = true;
    EXPECT_TRUE(font->GetCharacterInfo(' ', 0, 0, vert, uv, flipped));
    EXPECT_FALSE(font->HasCharacter(31));
    EXPECT_FALSE(font->GetCharacterInfo(31, 0, 0, vert, uv, flipped));
    EXPECT_EQ(vert, Rectf());
    EXPECT_FALSE(flipped);
    EXPECT_FALSE(font->HasCharacter('a'));

    font->SetConvertCase(kConvertCaseUpper);
    for (unsigned c : {'a', 'b', 'c'})
        EXPECT_TRUE(font->HasCharacter(c)) << char(c);
    EXPECT_TRUE(font->HasCharacter(0xE9));
    EXPECT_FALSE(font->HasCharacter(0xC9)); // É is not é
    EXPECT_TRUE(font->HasCharacter(0xE9 + 256));

    // The font's own size is size 0; another size on a static font is
    // refused and answered for size 0.
    EXPECT_TRUE(font->HasCharacter('A', 10, 0));
    EXPECT_EQ(Logged("Font size and style overrides are only supported for dynamic fonts."), 0u);
    EXPECT_TRUE(font->HasCharacter('A', 12, 0));
    EXPECT_EQ(Logged("Font size and style overrides are only supported for dynamic fonts."), 1u);

    font->SetKerningScale(2);
    EXPECT_EQ(font->GetCharacterWidth('a'), 12.0f);
    ASSERT_TRUE(font->GetCharacterInfo('a', 0, 0, vert, uv, flipped));
    EXPECT_EQ(vert, Rectf(0, 0, 5, -7));
    EXPECT_EQ(font->GetCharacterWidth('z'), 0.0f);
}

TEST_F(TextTest, DynamicFontWithoutNamesIsArialAndTakesItsEmbeddedFamily)
{
    Font* font = NewFont();
    font->SetConvertCase(kDynamicFont);
    font->SetFontSize(16);
    font->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(Logged("Font does not contain font names!"), 1u);
    EXPECT_EQ(font->GetFontNames(), std::vector<std::string> {"Arial"});

    // With embedded data the face's family goes first.
    Font* embedded = NewFont();
    const std::vector<char> bytes = texttest::ReadFileBytes(texttest::DejaVuPath());
    embedded->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    embedded->SetConvertCase(kDynamicFont);
    embedded->SetFontSize(16);
    embedded->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(embedded->GetFontNames(), (std::vector<std::string> {"DejaVu Sans", "Arial"}));
    EXPECT_TRUE(embedded->HasCharacter(' '));
    EXPECT_FALSE(embedded->HasCharacter(31));

    // Names are for dynamic fonts only.
    Font* staticFont = NewFont();
    staticFont->SetFontNames({"X"});
    EXPECT_EQ(Logged("Font.names can only be set for dynamic fonts."), 1u);
    EXPECT_TRUE(staticFont->GetFontNames().empty());
}
