// A TextMesh as a shipped game shows it: a scene made by the data-folder
// writer (a camera at the origin looking down +z, a game object with a
// MeshRenderer and a TextMesh "Hello" anchored upper left at character size
// 1, drawn with the built-in font "Arial.ttf" and its material), played by
// the player executable on llvmpipe. The text lies at z = 24 sqrt(3), where
// the camera's 60-degree view of 480 pixels makes one world unit ten
// pixels: with the font's pixel scale 0.1 one texel of the font texture
// covers one pixel. The test lays "Hello" out itself from FreeType's metrics
// of the same file (DejaVu Sans at the built-in size, unhinted as rendering
// mode 0 asks): the pen advances by the rounded advances, each glyph sits
// at its bearings below the ascent, and it renders each glyph's coverage
// with FreeType. Every pixel of the text's box and a margin around it is
// then the background blended towards white by that coverage (sampled as
// the texture's bilinear filter samples it at the pixel's centre), within
// 2 of 255.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedGame.h"

namespace
{
using namespace playedgame;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;             // the Camera's default
const int kBackground[3] = {49, 77, 121}; // the Camera's default background
const int kFontSize = 16;             // the built-in font's size
const float kPixelScale = 0.1f;       // the built-in font's world units per pixel
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The text's origin (its upper left corner) in the world.
const float kTextX = -10.0f, kTextY = 10.0f, kTextZ = 41.5692194f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Hello.scene
object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Hello position -10 10 41.5692194
  component MeshRenderer
  textmesh Hello anchor 0 charactersize 1
)";

// One glyph as FreeType renders it, placed in the layout's pixels (x right,
// y down from the line's top).
struct PlacedGlyph
{
    float x = 0, y = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
    // The bitmap's value at texel (i, j), 0 outside it (the texture around a
    // glyph is cleared, and packed glyphs are kept a texel apart).
    float At(int i, int j) const
    {
        return i < 0 || j < 0 || i >= width || j >= rows ? 0.0f : float(coverage[size_t(j * width + i)]);
    }
    // Bilinear coverage at layout point (lx, ly), 0 outside the quad.
    float Sample(float lx, float ly) const
    {
        const float u = lx - x, v = ly - y;
        if (u < 0 || v < 0 || u >= float(width) || v >= float(rows))
            return 0.0f;
        const float s = u - 0.5f, t = v - 0.5f;
        const int i = int(std::floor(s)), j = int(std::floor(t));
        const float fs = s - float(i), ft = t - float(j);
        return (At(i, j) * (1 - fs) + At(i + 1, j) * fs) * (1 - ft) + (At(i, j + 1) * (1 - fs) + At(i + 1, j + 1) * fs) * ft;
    }
};

struct Layout
{
    std::vector<PlacedGlyph> glyphs;
    float width = 0;  // the pen's advance over the text
    float height = 0; // one line
};

// The layout of the text at the built-in size from FreeType's own metrics.
bool LayOut(const char* text, Layout& out)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool ok = FT_New_Face(library, kFontFile, 0, &face) == 0 && FT_Set_Char_Size(face, 0, kFontSize * 64, 72, 72) == 0;
    const float ascent = ok ? float(face->size->metrics.ascender) / 64.0f : 0.0f;
    out.height = ok ? float(face->size->metrics.height) / 64.0f : 0.0f;
    float pen = 0;
    for (const char* c = text; ok && *c; ++c)
    {
        ok = FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(*c)), FT_LOAD_NO_HINTING) == 0 &&
             FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
        if (!ok)
            break;
        const FT_GlyphSlot slot = face->glyph;
        PlacedGlyph glyph;
        glyph.x = pen + float(slot->bitmap_left);
        glyph.y = ascent - float(slot->bitmap_top);
        glyph.width = int(slot->bitmap.width);
        glyph.rows = int(slot->bitmap.rows);
        for (int j = 0; j < glyph.rows; ++j)
            for (int i = 0; i < glyph.width; ++i)
                glyph.coverage.push_back(slot->bitmap.buffer[j * slot->bitmap.pitch + i]);
        out.glyphs.push_back(glyph);
        pen += std::floor(float(slot->advance.x) / 64.0f + 0.5f);
    }
    out.width = pen;
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// The layout point seen through the centre of window pixel (x, y from the
// bottom) on the text's plane.
void LayoutPointAtPixel(int x, int y, float& lx, float& ly)
{
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    const float wx = ((float(x) + 0.5f) / float(kWidth) * 2.0f - 1.0f) * aspect / f * kTextZ;
    const float wy = ((float(y) + 0.5f) / float(kHeight) * 2.0f - 1.0f) / f * kTextZ;
    lx = (wx - kTextX) / kPixelScale;
    ly = (kTextY - wy) / kPixelScale;
}

TEST(TextFrame, PlayedByThePlayerHelloShowsFreeTypesGlyphsAtTheLayoutsPositions)
{
    Layout layout;
    ASSERT_TRUE(LayOut("Hello", layout));
    ASSERT_EQ(layout.glyphs.size(), 5u);

    PlayedGame game;
    ASSERT_TRUE(game.Make(kGame));
    ASSERT_EQ(game.Play(), 0) << game.Logs();
    Picture picture;
    ASSERT_TRUE(game.Screenshot(picture)) << game.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    // The text's box in window pixels (its top left at 220, 340 from the
    // bottom left), with a margin of 4 pixels that must stay background.
    const int left = 220 - 4, right = 220 + int(std::ceil(layout.width)) + 4;
    const int top = 340 + 4, bottom = 340 - int(std::ceil(layout.height)) - 4;
    int mismatches = 0, inked = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
        {
            float lx, ly;
            LayoutPointAtPixel(x, y, lx, ly);
            float expected[3] = {float(kBackground[0]), float(kBackground[1]), float(kBackground[2])};
            for (const PlacedGlyph& glyph : layout.glyphs)
            {
                const float a = glyph.Sample(lx, ly) / 255.0f;
                for (float& channel : expected)
                    channel = channel * (1 - a) + 255.0f * a;
            }
            inked += expected[0] > float(kBackground[0]) + 64 ? 1 : 0;
            const uint8_t* pixel = picture.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::fabs(float(pixel[c]) - expected[c]) > 2.0f && ++mismatches <= 10)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << int(pixel[c])
                                  << " against " << expected[c];
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 60); // the glyphs are there, not only the background
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << game.Logs();
}
} // namespace
