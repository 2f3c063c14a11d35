// The screen GUI as a shipped game shows it: a scene made by the data-folder
// writer with a camera that has a GUILayer, a GUITexture of a 32 x 32 ramp
// texture (texel (x, y) has red x and green y) with borders of 8 pixels,
// placed at the viewport's centre at scale 1 with the inset (100, 100,
// -200, -200), and a pixel-correct GUIText "Hello" anchored upper left at
// viewport (0.1, 0.9) with the built-in font. Played by the player on
// llvmpipe, the frame shows, in a 640 x 480 window:
// - the texture's nine-slice grid over (100, 100) - (540, 380): the corners
//   keep their 8 texels a pixel each, the edges and the centre stretch the
//   texture's middle half (U1 = V1 = 0.25, U2 = V2 = 0.75) across the rest;
//   every pixel is the texel the bilinear filter gives at the pixel centre's
//   uv, times twice the default tint 128 / 255 (the GUI texture shader's
//   formula), within 2 of 255;
// - the text's glyphs, FreeType's coverage of each at the pixel-correct
//   layout's positions (the pen at (64, 432), y down), blended white over
//   the background, within 2 of 255.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Text/Tests/FreeTypeLayout.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace gui_frame_tests
{

namespace
{
using playedframe::Picture;
using namespace freetypelayout;

const int kWidth = 640, kHeight = 480;
const int kBackground[3] = {49, 77, 121};   // the Camera's default background
const float kTint = 2.0f * 128.0f / 255.0f; // the default tint 0.5 as a byte, doubled
const float kBlue = 200;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/GUI.scene shared sharedassets0.assets
asset Texture2D Ramp size 32 32 ramp color 0 0 200 255

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
  component GUILayer
object Panel position 0.5 0.5 0
  guitexture Ramp inset 100 100 -200 -200 border 8 8 8 8
object Label position 0.1 0.9 1
  guitext Hello
)";

// The texture coordinate of a pixel centre along one axis of the grid
// (X0..X3 in pixels, U0..U3 in uv).
float GridCoordinate(float centre, const float X[4], const float U[4])
{
    for (int i = 0; i < 3; ++i)
        if (centre >= X[i] && centre < X[i + 1])
            return U[i] + (centre - X[i]) / (X[i + 1] - X[i]) * (U[i + 1] - U[i]);
    return -1;
}

// The ramp's channel (its texel index along the axis) the bilinear filter
// gives at texture coordinate u, clamped at the edges.
float RampAt(float u)
{
    return std::clamp(u * 32.0f - 0.5f, 0.0f, 31.0f);
}

float Shaded(float texel)
{
    return std::min(255.0f, texel * kTint);
}

TEST(GUIFrame, PlayedByThePlayerTheGUILayerShowsTheNineSliceTexelsAndTheGlyphs)
{
    Layout layout;
    ASSERT_TRUE(LayOut("Hello", layout));

    playedframe::GameFolder game("player_gui_frame");
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER, [](DataFolderDescription&) {}));
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "LitFrame.png", picture)) << game.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    int mismatches = 0;
    auto expect = [&](int x, int y, const float expected[3], const char* what)
    {
        const uint8_t* pixel = picture.At(x, y);
        for (int c = 0; c < 3; ++c)
            if (std::fabs(float(pixel[c]) - expected[c]) > 2.0f && ++mismatches <= 10)
                ADD_FAILURE() << what << " pixel " << x << ", " << y << " channel " << c << ": " << int(pixel[c])
                              << " against " << expected[c];
    };

    // The nine-slice grid, rows from the bottom (y up), and a margin of
    // background around it.
    const float X[4] = {100, 108, 532, 540}, Y[4] = {100, 108, 372, 380};
    const float U[4] = {0, 0.25f, 0.75f, 1};
    for (int y = 96; y < 384; ++y)
        for (int x = 96; x < 544; ++x)
        {
            const float u = GridCoordinate(float(x) + 0.5f, X, U);
            const float v = GridCoordinate(float(y) + 0.5f, Y, U);
            float expected[3] = {float(kBackground[0]), float(kBackground[1]), float(kBackground[2])};
            if (u >= 0 && v >= 0)
            {
                expected[0] = Shaded(RampAt(u));
                expected[1] = Shaded(RampAt(v));
                expected[2] = Shaded(kBlue);
            }
            expect(x, y, expected, "texture");
        }

    // The text: the pixel-correct line height is the rounded line spacing,
    // which moves the first line down by round(ascent x (rounded / spacing -
    // 1)).
    const float lineHeight = std::floor(layout.height + 0.5f);
    const float firstLine = std::floor(layout.ascent * (lineHeight / layout.height - 1.0f) + 0.5f);
    const int penX = 64, penY = 432;
    int inked = 0;
    for (int y = penY - int(lineHeight) - 4; y < penY + 4; ++y)
        for (int x = penX - 4; x < penX + int(layout.width) + 4; ++x)
        {
            const float lx = float(x) + 0.5f - float(penX);
            const float ly = float(penY) - (float(y) + 0.5f) - firstLine;
            float expected[3] = {float(kBackground[0]), float(kBackground[1]), float(kBackground[2])};
            for (const PlacedGlyph& glyph : layout.glyphs)
            {
                const float a = glyph.Sample(lx, ly) / 255.0f;
                for (float& channel : expected)
                    channel = channel * (1 - a) + 255.0f * a;
            }
            inked += expected[0] > float(kBackground[0]) + 64 ? 1 : 0;
            expect(x, y, expected, "text");
        }
    EXPECT_GT(inked, 60);
    EXPECT_EQ(mismatches, 0);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << game.Logs();
}
} // namespace

} // namespace gui_frame_tests
