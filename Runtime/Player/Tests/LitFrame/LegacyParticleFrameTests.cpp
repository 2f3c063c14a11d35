// The older particle components as a shipped game draws them on the desktop
// OpenGL device on llvmpipe: a scene made by the data-folder writer (a
// camera at the origin looking down +z) with ellipsoid emitters of zero
// semi-axes, so that every particle is born at its emitter and stays there,
// drawn by a ParticleRenderer with an unlit constant-colour material. Each
// emitter's billboards face the camera: squares of the emitter's particle
// size about its position on the plane z = 5, which the test projects
// through the camera's 60-degree view (within a pixel at the edges).

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace legacy_particle_frame_tests
{
namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;                   // the Camera's default
const float kBackground[3] = {49, 77, 121}; // the Camera's default background
const float kDepth = 5.0f;

const char* const kFlatShader = R"(Shader "Tests/LegacyParticleFlat" {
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

struct Emitter
{
    float x, y, size;
};
// The largest stays below the renderer's limit of a quarter of the view's
// width at depth 5 (2 x 5 x tan 30 x 4/3 / 4 = 1.92).
const Emitter kEmitters[] = {{-2.0f, 1.0f, 1.0f}, {0.5f, 0.8f, 0.6f}, {2.0f, -1.2f, 1.4f}};

std::string Game()
{
    std::string game = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/LegacyParticles.scene shared sharedassets0.assets
asset Shader Flat file LegacyParticleFlat.shader
asset Material FlatMaterial shader Flat

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
)";
    int n = 0;
    for (const Emitter& emitter : kEmitters)
        game += "object Sparks" + std::to_string(n++) + " position " + std::to_string(emitter.x) + " " +
                std::to_string(emitter.y) + " 5\n  legacyemitter size " + std::to_string(emitter.size) +
                " energy 100 rate 20 ellipsoid 0 0 0\n  component ParticleRenderer\n  material FlatMaterial\n";
    return game;
}

// One pixel at the plane's depth, in world units.
float PixelAtDepth()
{
    return 2.0f * kDepth * std::tan(kFov * 0.5f * 3.14159265f / 180.0f) / float(kHeight);
}
} // namespace

TEST(LegacyParticleFrame, BillboardsCoverTheSquaresProjectedFromTheirEmittersAndSizes)
{
    playedframe::GameFolder folder("player_legacy_particle_frame");
    std::ofstream(folder.Root() / "LegacyParticleFlat.shader") << kFlatShader;
    Picture picture;
    [&] { playedframe::PlayLitFrameGame(folder, Game(), kWidth, kHeight, picture); }();
    if (HasFatalFailure())
        return;
    const float inset = PixelAtDepth();
    const float white[3] = {255, 255, 255};
    for (const Emitter& emitter : kEmitters)
    {
        const float h = emitter.size * 0.5f;
        EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, emitter.x, emitter.y, h - inset, h - inset,
                                                    white, "an older particle's billboard"),
                  int(1000 * emitter.size * emitter.size));
        for (const float side : {-1.0f, 1.0f})
        {
            playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, emitter.x + side * (h + 2 * inset), emitter.y,
                                              inset * 0.5f, h - inset, kBackground, "beside a billboard");
            playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, emitter.x, emitter.y + side * (h + 2 * inset),
                                              h - inset, inset * 0.5f, kBackground, "above or below a billboard");
        }
    }
    if (HasFailure())
        ADD_FAILURE() << folder.Logs();
}
} // namespace legacy_particle_frame_tests
