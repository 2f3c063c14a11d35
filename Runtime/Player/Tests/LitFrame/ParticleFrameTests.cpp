// Particles as a shipped game draws them on the desktop OpenGL device on
// llvmpipe: a scene made by the data-folder writer (a camera at the origin
// looking down +z) with one-particle systems standing still at known
// places. Billboards of an unlit constant-colour material cover exactly the
// squares the test projects from their positions and size (within a pixel
// at the edges); billboards of a 2 x 2 texture sheet of four colours show
// the tile the test works out from each particle's sheet curve and age.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace particle_frame_tests
{

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;                   // the Camera's default
const float kBackground[3] = {49, 77, 121}; // the Camera's default background
const float kDepth = 5.0f;
// The sheet's tiles in row-major order from the top: red, green, blue, yellow.
const float kTiles[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
// A particle lives 100 s; the screenshot is taken within the first 10 s.
const float kLifetime = 100.0f, kLatestShot = 10.0f;

const char* const kFlatShader = R"(Shader "Tests/ParticleFlat" {
SubShader {
    Pass {
        Lighting Off
        Cull Off
        Color (1,1,1,1)
    }
}
Fallback Off
}
)";

const char* const kSheetShader = R"(Shader "Tests/ParticleSheet" {
Properties {
    _MainTex ("Sheet", 2D) = "white" {}
}
SubShader {
    Pass {
        Lighting Off
        Cull Off
        SetTexture [_MainTex] { combine texture }
    }
}
Fallback Off
}
)";

struct Flat
{
    float x, y, size;
};
const Flat kFlats[] = {{-2.0f, 1.2f, 1.0f}, {0.0f, 1.2f, 0.6f}, {2.0f, 1.2f, 1.4f}};

// Sheet particles: their curve runs from `from` at birth to `to` at death.
struct Sheet
{
    float x, from, to;
};
const Sheet kSheets[] = {{-2.4f, 0.05f, 0.2f}, {-0.8f, 0.3f, 0.45f}, {0.8f, 0.55f, 0.7f}, {2.4f, 0.8f, 0.95f}};
const float kSheetY = -1.2f, kSheetSize = 1.0f;

std::string Game()
{
    std::string game = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Particles.scene shared sharedassets0.assets
asset Shader Flat file ParticleFlat.shader
asset Material FlatMaterial shader Flat
asset Shader SheetShader file ParticleSheet.shader
asset Texture2D Tiles file tiles.png wrap clamp filter point
asset Material SheetMaterial shader SheetShader
  texture _MainTex Tiles

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
)";
    int n = 0;
    for (const Flat& flat : kFlats)
        game += "object Flat" + std::to_string(n++) + " position " + std::to_string(flat.x) + " " +
                std::to_string(flat.y) + " 5\n  particlesystem rate 100 lifetime 100\n  particleshape none\n" +
                "  particlelook speed 0 rotation 0 size " + std::to_string(flat.size) + " max 1\n  particlerenderer\n" +
                "  material FlatMaterial\n";
    n = 0;
    for (const Sheet& sheet : kSheets)
        game += "object Sheet" + std::to_string(n++) + " position " + std::to_string(sheet.x) + " " +
                std::to_string(kSheetY) + " 5\n  particlesystem rate 100 lifetime 100\n  particleshape none\n" +
                "  particlelook speed 0 rotation 0 size 1 max 1 sheet 2 2 frames " + std::to_string(sheet.from) + " " +
                std::to_string(sheet.to) + "\n  particlerenderer\n  material SheetMaterial\n";
    return game;
}

// The 2 x 2 sheet, top row first.
bool WriteTiles(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    uint8_t rgb[12];
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 3; ++c)
            rgb[t * 3 + c] = uint8_t(kTiles[t][c]);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) != 0;
}

// One pixel at the plane's depth, in world units.
float PixelAtDepth()
{
    return 2.0f * kDepth * std::tan(kFov * 0.5f * 3.14159265f / 180.0f) / float(kHeight);
}
} // namespace

TEST(ParticleFrame, BillboardsCoverTheirProjectedSquaresAndSheetParticlesShowTheirTiles)
{
    playedframe::GameFolder folder("player_particle_frame");
    std::ofstream(folder.Root() / "ParticleFlat.shader") << kFlatShader;
    std::ofstream(folder.Root() / "ParticleSheet.shader") << kSheetShader;
    ASSERT_TRUE(WriteTiles(folder.Root() / "tiles.png"));
    Picture picture;
    [&] { playedframe::PlayLitFrameGame(folder, Game(), kWidth, kHeight, picture); }();
    if (HasFatalFailure())
        return;
    const std::string logs = folder.Logs();
    const float inset = PixelAtDepth();
    const float white[3] = {255, 255, 255};

    // A billboard of size s facing the camera at view depth 5 is the square
    // of side s about its position on the plane z = 5; a pixel in from its
    // edges it is the material's white, a pixel out the background.
    for (const Flat& flat : kFlats)
    {
        const float h = flat.size * 0.5f;
        EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, flat.x, flat.y, h - inset, h - inset, white,
                                                    "a flat billboard"),
                  int(1000 * flat.size * flat.size));
        for (const float side : {-1.0f, 1.0f})
        {
            playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, flat.x + side * (h + 2 * inset), flat.y, inset * 0.5f,
                                              h - inset, kBackground, "beside a flat billboard");
            playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, flat.x, flat.y + side * (h + 2 * inset),
                                              h - inset, inset * 0.5f, kBackground, "above or below a flat billboard");
        }
    }

    // A sheet particle of age a shows tile floor(4 x (from + (to - from) x
    // a / life)); every age up to the latest screenshot gives one tile.
    for (const Sheet& sheet : kSheets)
    {
        const int first = int(std::floor(4.0f * sheet.from));
        const int last = int(std::floor(4.0f * (sheet.from + (sheet.to - sheet.from) * kLatestShot / kLifetime)));
        ASSERT_EQ(first, last) << "the scene's curve must keep one tile over the shot's window";
        const float h = kSheetSize * 0.5f;
        EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, sheet.x, kSheetY, h - 2 * inset,
                                                    h - 2 * inset, kTiles[first], "a sheet particle's tile"),
                  800);
    }
    if (HasFailure())
        ADD_FAILURE() << logs;
}

// A system turned out of the camera's view is culled: its particles go
// (the script reads 0 while away); back in view it is rebuilt as it would
// be after the elapsed time: rate x time particles (all of them alive, life
// 100 s), within 0.15 s worth for the frames in which the script's
// clock and the system's start differ; they show on their square again.
TEST(ParticleFrame, ASystemTurnedOutOfViewIsCulledAndBackInViewShowsTheParticlesOfTheElapsedTime)
{
    const float rate = 100.0f;
    const std::string game = R"(screen 640 480
assembly LitFrame.dll
script ParticleCullShooter LitFrame.dll

scene mainData Assets/Scenes/ParticleCull.scene shared sharedassets0.assets
asset Shader Flat file ParticleFlat.shader
asset Material FlatMaterial shader Flat

object Camera
  component Camera
  behaviour ParticleCullShooter
object Emitter position 0 0 5
  particlesystem rate 100 lifetime 100
  particleshape none
  particlelook speed 0 rotation 0 size 1 max 100000
  particlerenderer
  material FlatMaterial
)";
    playedframe::GameFolder folder("player_particle_cull_frame");
    std::ofstream(folder.Root() / "ParticleFlat.shader") << kFlatShader;
    Picture picture;
    [&] { playedframe::PlayLitFrameGame(folder, game, kWidth, kHeight, picture); }();
    if (HasFatalFailure())
        return;
    const std::string logs = folder.Logs();
    const auto number = [&](const std::string& label, size_t from = 0) {
        const size_t at = logs.find(label, from);
        return at == std::string::npos ? -1.0 : std::stod(logs.substr(at + label.size()));
    };
    EXPECT_GE(number("Particles before: "), 1.0) << logs;
    EXPECT_EQ(number("Particles away: "), 0.0) << logs;
    const double back = number("Particles back: ");
    const size_t after = logs.find("Particles back: ");
    const double played = after == std::string::npos ? -1.0 : number(" after ", after);
    ASSERT_GT(played, 0.0) << logs;
    EXPECT_NEAR(back, rate * played, rate * 0.15 + 2.0) << logs;
    const float white[3] = {255, 255, 255};
    EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, 0.0f, 0.0f, 0.5f - PixelAtDepth(),
                                                0.5f - PixelAtDepth(), white, "the particles back in view"),
              3000);
    if (HasFailure())
        ADD_FAILURE() << logs;
}

} // namespace particle_frame_tests
