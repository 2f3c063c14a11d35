// A terrain played end to end: the data-folder writer stores a sloped
// terrain's data ('asset TerrainData ... heights 0 1 0 splat ...') and a
// game object drawing it through the engine's scripted Terrain component
// ('terrain DATA'); the player executable plays it on llvmpipe with the
// engine's own terrain shaders, under a sun shining straight down and a
// camera looking straight down, and a script takes a screenshot.
//
// Expected pixels come from the scene's numbers: heights x / 32 of a 16
// high, 32 x 32 terrain rise 0.5 per unit along x, so the heightmap's Sobel
// normal is normalize(-0.5 x 8, 8, 0) = normalize(-1, 2, 0) and N.L =
// 2 / sqrt(5); sample points (x, x / 2, z) are projected by hand through the
// camera's 60-degree view of the 640 x 480 window; each channel within 2 of
// the splat colour x N.L. Beyond the terrain's edge the black background.

#include <cmath>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;
const float kCameraX = 16.0f, kCameraY = 40.0f, kCameraZ = 16.0f;
const int kSplat[3] = {200, 120, 60};

const char* const kGame = R"(screen 640 480
assembly TerrainGame.dll
script TerrainShooter TerrainGame.dll

scene mainData Assets/Scenes/Terrain.scene shared sharedassets0.assets
ambient 0 0 0 1
asset Texture2D Ground size 4 4 color 200 120 60 255
asset TerrainData Hill size 32 16 32 heights 0 1 0 splat Ground 32 32

object Shooter
  behaviour TerrainShooter
object Ground
  terrain Hill
object Sun rotation 90 0 0
  light directional intensity 1
object Camera position 16 40 16 rotation 90 0 0
  camera clear color background 0 0 0 1
)";

TEST(TerrainGameTest, APlayedSlopeIsItsSplatColourTimesTheLambertTerm)
{
    playedframe::GameFolder game("player_terrain_game");
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_TERRAIN_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                           [](DataFolderDescription&) {}));
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    const std::string logs = game.Logs();
    EXPECT_NE(logs.find("TerrainShooter: active True terrains 1"), std::string::npos) << logs;
    // The slope's height at x = 24 (sample 24 of 33): 24 / 32 quantised to
    // the stored 0 .. 32766, times the 16 high terrain.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        logs, match, std::regex("TerrainShooter: data Hill height at 24 ([0-9.E-]+) pixel error 5 lightmap size 1024")))
        << logs;
    const float stored = std::floor(24.0f / 32.0f * 32766.0f + 0.5f) / 32766.0f * 16.0f;
    EXPECT_NEAR(std::stof(match[1].str()), stored, 1e-5f);
    // Setting the lightmap size does nothing.
    EXPECT_NE(logs.find("TerrainShooter: lightmap size after setting 1024"), std::string::npos) << logs;

    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "Terrain.png", picture)) << logs;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const float ndl = 2.0f / std::sqrt(5.0f);
    for (int sx : {6, 12, 16, 22, 26})
        for (int sz : {6, 16, 26})
        {
            const float y = float(sx) * 0.5f;
            float wx, wy;
            ProjectToWindow(float(sx) - kCameraX, float(sz) - kCameraZ, kCameraY - y, kFov, kWidth, kHeight, wx, wy);
            const uint8_t* pixel = picture.At(int(wx), int(wy));
            SCOPED_TRACE(testing::Message() << "sample " << sx << ", " << sz);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(pixel[c]), ToByte(float(kSplat[c]) / 255.0f * ndl), 2) << "channel " << c;
        }
    float wx, wy;
    ProjectToWindow(-4.0f - kCameraX, 16.0f - kCameraZ, kCameraY, kFov, kWidth, kHeight, wx, wy);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(picture.At(int(wx), int(wy))[c], 0) << "background channel " << c;
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << logs;
}
} // namespace
