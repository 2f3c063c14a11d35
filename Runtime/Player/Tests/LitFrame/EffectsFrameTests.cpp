// The scene effects as a shipped game shows them: a scene made by the data-
// folder writer (a camera at the origin looking down +z with a flare layer;
// a point light 5 ahead and 1.5 to the left carrying a halo and a lens
// flare; a projector and an occlusion portal beside them) played by the
// player executable on the headless window backend (llvmpipe). The shooter
// script captures the third frame; the test checks the halo's and the
// flare's pixels against values worked out here.
//
// Halo: the light's colour x intensity x halo strength x alpha = 0.5, in
// bytes 128 each; size = range x strength = 1; 5 deep it is unscaled; at its
// centre the built-in falloff is 255 (texels 31 and 32 around the centre
// are 1 - d^2 with d^2 at most 2/1024), so the pixel is the background plus
// 128. Flare: one element at position 1 (the screen centre), size 20 without
// zoom (half-size 20 x 5 x 0.01 = 1 at depth 5), white atlas, colour
// (1, 0.5, 0.25, 1) x the light's colour x fade 1 (a fade speed far above
// one frame) x flare strength 0.6, added to the background.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace effects_frame_tests
{

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;
const int kBackground[3] = {49, 77, 121}; // the Camera's default background

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Effects.scene shared sharedassets0.assets
effects flarestrength 0.6 flarefadespeed 100000
asset Texture2D White size 4 4 color 255 255 255 255
asset Flare Glow
  atlas White nofog
  element 0 1 20 1 0.5 0.25 1 nozoom
asset Shader Decal file Decal.shader
asset Material DecalMaterial shader Decal

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
  component FlareLayer
object Lamp position -1.5 0 5
  light point color 1 1 1 1 intensity 1 range 2 halo flare Glow
object Slide position 0 3 0
  projector DecalMaterial orthographic 1 far 20
object Door position 4 0 8
  portal closed
)";

const char* const kDecalShader = R"(Shader "Tests/Decal" {
SubShader {
    Tags { "Queue" = "Transparent" }
    Pass { ZWrite Off Color (1, 0, 0, 1) }
}
Fallback Off
}
)";

// Window pixel of a point in the camera's space.
void PixelOf(float px, float py, float pz, int& x, int& y)
{
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    x = int(std::floor((px / pz * f / aspect + 1.0f) * 0.5f * float(kWidth)));
    y = int(std::floor((py / pz * f + 1.0f) * 0.5f * float(kHeight)));
}

void ExpectPixel(const Picture& picture, int x, int y, const int added[3], const char* what)
{
    SCOPED_TRACE(what);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(picture.At(x, y)[c], std::min(255, kBackground[c] + added[c]), 2)
            << "channel " << c << " at " << x << ", " << y;
}
} // namespace

TEST(EffectsFrame, PlayedByThePlayerTheHaloAndTheFlareShowTheirColours)
{
    playedframe::GameFolder game("player_effects_frame");
    std::ofstream(game.Root() / "Decal.shader") << kDecalShader;
    game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS}, KAVIO_TEST_RUNTIME_LIBRARY,
                   KAVIO_TEST_PLAYER, [](DataFolderDescription&) {});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "LitFrame.png", picture)) << game.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    // The halo at the light's pixel.
    const int halo = NormalizedFloatToByte(1.0f * 1.0f * 0.5f * 1.0f);
    const int haloAdded[3] = {halo, halo, halo};
    int hx, hy;
    PixelOf(-1.5f, 0.0f, 5.0f, hx, hy);
    ExpectPixel(picture, hx, hy, haloAdded, "the halo's centre");

    // The flare's square around the screen centre: half-size 1 at depth 5.
    const int flareAdded[3] = {NormalizedFloatToByte(1.0f * 0.6f), NormalizedFloatToByte(0.5f * 0.6f),
                               NormalizedFloatToByte(0.25f * 0.6f)};
    int fx, fy;
    PixelOf(0.5f, 0.3f, 5.0f, fx, fy);
    ExpectPixel(picture, fx, fy, flareAdded, "inside the flare");
    int edge, ey;
    PixelOf(1.0f, 0.0f, 5.0f, edge, ey);
    ExpectPixel(picture, edge - 2, ey, flareAdded, "inside the flare's right edge");
    const int none[3] = {0, 0, 0};
    ExpectPixel(picture, edge + 2, ey, none, "outside the flare's right edge");
    ExpectPixel(picture, kWidth - 10, kHeight - 10, none, "the background");
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << game.Logs();
}

} // namespace effects_frame_tests
