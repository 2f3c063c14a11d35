// Grass played end to end (a game of its own: one played game a process).
#include <cmath>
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
const int kSplat[3] = {200, 120, 60};

// Grass played end to end: the writer stores a flat terrain (height 5 of a
// 10 high, 32 x 32 terrain) with a detail grid of 2 x 2 patches of 8 x 8
// texels holding one grass layer ('details 16 8 grass Blade 1 3 204 102 51
// texel 7 3 1 texel 9 3 1 wave 0': a white texture drawn as 1 by 3
// billboards of one colour, one blade on each of two texels, standing
// still); the player draws it with the engine's billboard grass shader,
// seen by a level camera at (16, 6, -2) looking along +z.
//
// Expected pixels come from the scene's numbers: the foot points are worked
// out here from the generator's formulas, reseeded per texel with (px x P +
// pz) x 1013 + (z x S + x) (seeds 31 and 2051); the quads face the camera
// (its right world x, its up world y) and are projected by hand through its
// 60-degree view. The colour (0.8, 0.4, 0.2) gives instance bytes (204,
// 102, 51) tinting the quad's foot (160, 160, 160, 0) and top (white) as
// ((instance + 1) x vertex) >> 8: (128, 64, 32, 0) and (204, 102, 51, 255);
// a point at height fraction s has foot + s (top - foot), kept when its
// alpha passes the cut-off 0.375. The sun straight down on the ground's
// normal: N.L = 1, no ambient. Each channel within 2. Above the horizon
// beside a blade the black background; below the cut-off the ground's
// splat colour.
struct GrassGenerator
{
    uint32_t x, y, z, w;
    explicit GrassGenerator(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    float Float()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return float(double(w & 0x7FFFFFu) * (1.0 / 8388608.0 + 1.0 / 70368744177664.0));
    }
};

const char* const kGrassGame = R"(screen 640 480
assembly TerrainGame.dll
script TerrainShooter TerrainGame.dll

scene mainData Assets/Scenes/Terrain.scene shared sharedassets0.assets
ambient 0 0 0 1
asset Texture2D Ground size 4 4 color 200 120 60 255
asset Texture2D Blade size 4 4 color 255 255 255 255
asset TerrainData Meadow size 32 10 32 heights 0.5 0 0 splat Ground 32 32 details 16 8 wave 0 grass Blade 1 3 204 102 51 texel 7 3 1 texel 9 3 1

object Shooter
  behaviour TerrainShooter
object Ground
  terrain Meadow
object Sun rotation 90 0 0
  light directional intensity 1
object Camera position 16 6 -2
  camera clear color background 0 0 0 1
)";

TEST(TerrainGameTest, PlayedGrassCoversThePixelsWhereTheGeneratorPutsItsBlades)
{
    playedframe::GameFolder game("player_grass_game");
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGrassGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_TERRAIN_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                           [](DataFolderDescription&) {}));
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    const std::string logs = game.Logs();
    EXPECT_EQ(logs.find("Unable to find shaders used for the terrain engine."), std::string::npos) << logs;
    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "Terrain.png", picture)) << logs;
    ASSERT_EQ(picture.width, kWidth);

    const float eye[3] = {16.0f, 6.0f, -2.0f};
    struct Texel
    {
        int x, z;
        uint32_t seed;
    };
    const Texel texels[] = {{7, 3, 31u}, {9, 3, 2051u}};
    const float foot[3] = {128.0f, 64.0f, 32.0f}, top[3] = {204.0f, 102.0f, 51.0f};
    for (const Texel& texel : texels)
    {
        GrassGenerator random(texel.seed);
        const float u = float(texel.x) / 16.0f + random.Float() / 16.0f;
        const float w = float(texel.z) / 16.0f + random.Float() / 16.0f;
        const float bx = 32.0f * u, by = 5.0f, bz = 32.0f * w;
        SCOPED_TRACE(testing::Message() << "texel " << texel.x << " foot " << bx << ", " << bz);
        const float depth = bz - eye[2];
        float ignored, feetY, topY;
        ProjectToWindow(0.0f, by - eye[1], depth, kFov, kWidth, kHeight, ignored, feetY);
        ProjectToWindow(0.0f, by + 3.0f - eye[1], depth, kFov, kWidth, kHeight, ignored, topY);
        for (float s : {0.6f, 0.9f})
        {
            float wx, wy;
            ProjectToWindow(bx - eye[0], by + 3.0f * s - eye[1], depth, kFov, kWidth, kHeight, wx, wy);
            const uint8_t* pixel = picture.At(int(wx), int(wy));
            const float at = (std::floor(wy) + 0.5f - feetY) / (topY - feetY);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(pixel[c]), ToByte((foot[c] + at * (top[c] - foot[c])) / 255.0f), 2)
                    << "s " << s << " channel " << c;
        }
        float wx, wy;
        ProjectToWindow(bx + 1.2f - eye[0], by + 2.0f - eye[1], depth, kFov, kWidth, kHeight, wx, wy);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(picture.At(int(wx), int(wy))[c], 0) << "beside, channel " << c;
        ProjectToWindow(bx - eye[0], by + 0.45f - eye[1], depth, kFov, kWidth, kHeight, wx, wy);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(picture.At(int(wx), int(wy))[c]), kSplat[c], 2) << "below the cut-off, channel " << c;
    }
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << logs;
}
} // namespace
