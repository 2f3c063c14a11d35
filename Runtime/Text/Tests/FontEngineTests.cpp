// The font engine: the catalogue of a Windows fonts folder (a test folder of
// DejaVu copies), face look-up by name and style, the synthetic styles, the
// load flags of the rendering modes, bottom-up bitmaps, and glyphs checked
// against FreeType called here on the same file.

#include <cstdlib>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Platform/Windows/RegistryAccess.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using texttest::TextTest;

namespace
{
class FontEngineTest : public TextTest
{
protected:
    void TearDown() override
    {
        unsetenv("KAVIO_WINDOWS_DIR");
        TextTest::TearDown();
    }
    // $HOME/windows/Fonts holding copies of the given files, named as given,
    // and a file that is not a font; the Windows directory setting names it.
    static std::string MakeFontFolder(const std::vector<std::pair<std::string, std::string>>& files)
    {
        const std::filesystem::path windows = std::filesystem::path(std::getenv("HOME")) / "windows";
        std::filesystem::remove_all(windows);
        std::filesystem::create_directories(windows / "Fonts");
        for (const auto& file : files)
            std::filesystem::copy_file(file.first, windows / "Fonts" / file.second);
        FILE* text = std::fopen((windows / "Fonts" / "readme.txt").c_str(), "w");
        std::fputs("not a font", text);
        std::fclose(text);
        setenv("KAVIO_WINDOWS_DIR", windows.c_str(), 1);
        return windows.string();
    }
};

// FreeType's own answer for one glyph of DejaVu Sans, unhinted.
struct DirectGlyph
{
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<uint8_t> pixels; // top row first
};
DirectGlyph RenderDirectly(const char* path, unsigned character, int size)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, path, 0, &face);
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    FT_Load_Char(face, character, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
    DirectGlyph out;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    out.width = int(bitmap.width);
    out.rows = int(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.advance = std::floor(float(face->glyph->advance.x) / 64.0f + 0.5f);
    for (int y = 0; y < out.rows; ++y)
        out.pixels.insert(out.pixels.end(), bitmap.buffer + y * bitmap.pitch, bitmap.buffer + y * bitmap.pitch + out.width);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}
} // namespace

TEST_F(FontEngineTest, FontFolderFromTheWindowsDirectoryBuildsTheCatalogue)
{
    // Unset: the usual folder, which does not exist here, and nothing in it.
    EXPECT_EQ(GetFontFolders(), std::vector<std::string> {"C:\\Windows\\Fonts"});

    const std::string windows = MakeFontFolder({{texttest::DejaVuPath(), "DejaVuSans.ttf"},
                                                {texttest::DejaVuBoldPath(), "SANSBOLD.TTF"},
                                                {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", "o.otf"}});
    EXPECT_EQ(GetFontFolders(), std::vector<std::string> {windows + "\\Fonts"});
    std::vector<std::string> files;
    GetSystemFontFiles(files);
    EXPECT_EQ(files.size(), 3u); // not readme.txt

    const FontCatalogue& catalogue = GetSystemFontCatalogue();
    ASSERT_EQ(catalogue.size(), 3u);
    EXPECT_NE(catalogue.at(FaceKey {"DejaVu Sans", 0}).path.find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(catalogue.at(FaceKey {"DejaVu Sans", 1}).path.find("SANSBOLD.TTF"), std::string::npos);
    EXPECT_NE(catalogue.at(FaceKey {"DejaVu Sans", 2}).path.find("o.otf"), std::string::npos);
    // Built once: a font installed later is not seen.
    std::filesystem::copy_file(texttest::DejaVuBoldPath(), windows + "/Fonts/late.ttf");
    EXPECT_EQ(GetSystemFontCatalogue().size(), 3u);
}

TEST_F(FontEngineTest, CatalogueKeepsTheFirstFaceUnlessALaterOneHasTheCanonicalStyleName)
{
    struct Case
    {
        int style;
        const char* laterStyleName;
        const char* expected;
    } cases[] = {
        {0, "Book", "first"}, {0, "Regular", "later"}, {1, "Bold", "later"}, {1, "bold", "first"},
        {3, "Bold Italic", "later"}, {2, "Oblique", "first"},
    };
    for (const Case& c : cases)
    {
        FontCatalogue catalogue;
        AddFaceToCatalogue(catalogue, FaceKey {"F", c.style}, "first", 0, "Whatever");
        AddFaceToCatalogue(catalogue, FaceKey {"F", c.style}, "later", 0, c.laterStyleName);
        EXPECT_EQ(catalogue.at(FaceKey {"F", c.style}).path, c.expected) << c.laterStyleName;
    }
    // Keys order by name bytes, a prefix first, then style.
    EXPECT_TRUE((FaceKey {"Arial", 3} < FaceKey {"Arial Black", 0}));
    EXPECT_TRUE((FaceKey {"B", 0} < FaceKey {"a", 0}));
    EXPECT_TRUE((FaceKey {"a", 0} < FaceKey {"a", 1}));
}

TEST_F(FontEngineTest, BoldInTheNameIsTriedAsTheFamilyWithTheBoldStyle)
{
    MakeFontFolder({{texttest::DejaVuPath(), "a.ttf"}, {texttest::DejaVuBoldPath(), "b.ttf"}});
    Font* font = NewFont();
    font->SetConvertCase(kDynamicFont);
    font->SetFontNames({"DejaVu Sans Bold"});
    FontFace face = font->ResolveFace(font->GetFontNames(), 0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(GetFaceFamilyName(face), "DejaVu Sans");
    EXPECT_EQ(GetFaceStyle(face), kStyleBold);

    // Italic the family lacks: the regular face, drawn slanted.
    FontFace regular = font->ResolveFace({"DejaVu Sans"}, kStyleItalic, 'A');
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(GetFaceStyle(regular), 0);
    // A family nobody has, no fallback family either: nothing.
    EXPECT_EQ(font->ResolveFace({"Nobody"}, 0, 'A'), nullptr);
    Font* nobody = NewFont();
    nobody->SetConvertCase(kDynamicFont);
    nobody->SetFontNames({"Nobody"});
    RenderedGlyph glyph;
    EXPECT_FALSE(nobody->RenderGlyph('A', 16, 0, glyph));
    EXPECT_EQ(glyph.buffer, nullptr);
}

TEST_F(FontEngineTest, SyntheticStylesAreTheScaleAndSlantMatrices)
{
    struct Case
    {
        int asked, face;
        long xx, xy;
    } cases[] = {{0, 0, 0x10000, 0}, {1, 0, 0x14000, 0}, {2, 0, 0x10000, 0x4000}, {3, 0, 0x14000, 0x4000},
                 {1, 1, 0x10000, 0}, {3, 3, 0x10000, 0}, {3, 1, 0x10000, 0x4000}};
    for (const Case& c : cases)
    {
        const SyntheticStyleMatrix m = GetSyntheticStyleMatrix(c.asked, c.face);
        EXPECT_EQ(m.xx, c.xx);
        EXPECT_EQ(m.xy, c.xy);
        EXPECT_EQ(m.yx, 0);
        EXPECT_EQ(m.yy, 0x10000);
    }

    // Synthetic bold widens the bitmap by about a quarter.
    Font* font = NewDynamicFont(32);
    RenderedGlyph regular, bold;
    ASSERT_TRUE(font->RenderGlyph('H', 0, 0, regular));
    const int regularWidth = regular.width;
    ASSERT_TRUE(font->RenderGlyph('H', 0, kStyleBold, bold));
    EXPECT_NEAR(float(bold.width), regularWidth * 1.25f, 2.0f);
}

TEST_F(FontEngineTest, RenderingModesGiveTheirLoadFlags)
{
    EXPECT_EQ(GetLoadFlagsForRenderingMode(16, 0), 2);
    EXPECT_EQ(GetLoadFlagsForRenderingMode(16, 1), 0);
    EXPECT_EQ(GetLoadFlagsForRenderingMode(16, 2), 0x20000);
    EXPECT_EQ(GetLoadFlagsForRenderingMode(16, 4), 2);
    EXPECT_EQ(Logged("Unknown font rendering mode."), 1u);
    // Mode 3: the system's smoothing setting, read once.
    ASSERT_TRUE(WriteRegistryString("Control Panel\\Desktop", "FontSmoothing", "0"));
    EXPECT_EQ(GetLoadFlagsForRenderingMode(16, 3), 0x20000);
    ASSERT_TRUE(WriteRegistryString("Control Panel\\Desktop", "FontSmoothing", "2"));
    EXPECT_EQ(GetLoadFlagsForRenderingMode(16, 3), 0x20000);
}

TEST_F(FontEngineTest, MonochromeGlyphsBecomeFullCoverage)
{
    Font* font = NewDynamicFont(24);
    font->SetFontRenderingMode(2);
    RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('W', 0, 0, glyph));
    ASSERT_NE(glyph.buffer, nullptr);
    bool sawFull = false;
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
        {
            const uint8_t v = glyph.buffer[y * glyph.pitch + x];
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
            sawFull |= v == 255;
        }
    EXPECT_TRUE(sawFull);
}

TEST_F(FontEngineTest, BottomUpBitmapsAreCopiedInRowOrderFromTheirOwnBytes)
{
    // Three rows of two bytes with pitch 4, stored bottom row first: the
    // buffer starts at the bottom row, and nothing before it is read (ASan).
    const uint8_t* memory = new uint8_t[12] {5, 6, 0, 0, 3, 4, 0, 0, 1, 2, 0, 0};
    uint8_t out[6];
    CopyBitmapRowsTopDown(memory, 2, 3, -4, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t> {1, 2, 3, 4, 5, 6}));
    CopyBitmapRowsTopDown(memory, 2, 3, 4, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t> {5, 6, 3, 4, 1, 2}));
    delete[] memory;
}

TEST_F(FontEngineTest, GlyphsMatchFreeTypeOnTheSameFile)
{
    Font* font = NewDynamicFont(16);
    font->SetAscent(3);
    for (unsigned character : {unsigned('A'), unsigned('g'), unsigned('W'), unsigned('1'), 0xE9u})
    {
        const DirectGlyph direct = RenderDirectly(texttest::DejaVuPath(), character, 16);
        RenderedGlyph glyph;
        ASSERT_TRUE(font->RenderGlyph(character, 0, 0, glyph));
        EXPECT_EQ(glyph.advance, direct.advance);
        ASSERT_EQ(glyph.width, direct.width);
        ASSERT_EQ(glyph.rows, direct.rows);
        EXPECT_EQ(glyph.vertX, float(direct.left));
        EXPECT_EQ(glyph.vertY, float(direct.top - 3));
        EXPECT_EQ(glyph.vertWidth, float(direct.width));
        EXPECT_EQ(glyph.vertHeight, -float(direct.rows));
        std::vector<uint8_t> pixels;
        for (int y = 0; y < glyph.rows; ++y)
            pixels.insert(pixels.end(), glyph.buffer + y * glyph.pitch, glyph.buffer + y * glyph.pitch + glyph.width);
        EXPECT_EQ(pixels, direct.pixels);
    }
    // A space: no buffer, its advance.
    RenderedGlyph space;
    EXPECT_TRUE(font->RenderGlyph(' ', 0, 0, space));
    EXPECT_EQ(space.buffer, nullptr);
    EXPECT_EQ(space.advance, RenderDirectly(texttest::DejaVuPath(), ' ', 16).advance);
    // A size whose 26.6 value does not fit in 32 bits.
    RenderedGlyph huge;
    EXPECT_FALSE(font->RenderGlyph('A', kMaxGlyphSize + 1, 0, huge));
    EXPECT_TRUE(huge.sizeTooLarge);
}
