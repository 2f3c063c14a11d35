// A pass without programs whose only state is a constant colour
// ("Color (1,0,0,1)", lighting off), as a shipped game draws it on each
// OpenGL-family device: the desktop one's own pipeline, and the programs the
// OpenGL ES 2.0 and 3.0 devices generate from the pass's state (3.0 behind
// the render thread). A 2 x 2 quad at z = 5 in front of the camera at the
// origin: its pixels are (255, 0, 0), the pixels around it the Camera's
// background; every frame agrees with the desktop one within 1/255. No
// device refuses the pass.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace constant_color_frame_tests
{

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;                     // the Camera's default
const float kBackground[3] = {49, 77, 121};   // the Camera's default background
const float kRed[3] = {255, 0, 0};
const float kDepth = 5.0f, kHalf = 1.0f;      // the quad's plane and half its side

const char* const kShader = R"(Shader "Tests/ConstantRed" {
SubShader {
    Pass {
        Lighting Off
        Color (1,0,0,1)
    }
}
Fallback Off
}
)";

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/ConstantColor.scene shared sharedassets0.assets
asset Shader ConstantRed file ConstantRed.shader
asset Material Red shader ConstantRed
asset Mesh Quad
  vertices -1 -1 0  -1 1 0  1 -1 0  1 1 0
  normals 0 0 -1  0 0 -1  0 0 -1  0 0 -1
  triangles 0 1 2  2 1 3

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Quad position 0 0 5
  component MeshFilter
  component MeshRenderer
  mesh Quad
  material Red
)";

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

Picture PlayOn(const DeviceCase& device, std::string& logs)
{
    playedframe::GameFolder folder("player_constant_color_frame");
    std::ofstream(folder.Root() / "ConstantRed.shader") << kShader;
    Picture picture;
    [&] { playedframe::PlayLitFrameGame(folder, kGame, kWidth, kHeight, picture, device.arguments); }();
    logs = folder.Logs();
    return picture;
}
} // namespace

TEST(ConstantColorFrame, APassWithoutProgramsDrawsItsColourOnEveryOpenGLDevice)
{
    const DeviceCase devices[] = {{"OpenGL", {}},
                                  {"GLES20", {"-force-gles20"}},
                                  {"GLES30", {"-force-gles30", "-force-gfx-mt"}}};
    std::vector<Picture> pictures;
    for (const DeviceCase& device : devices)
    {
        SCOPED_TRACE(device.name);
        std::string logs;
        pictures.push_back(PlayOn(device, logs));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(logs.find("Fixed-Function not supported"), std::string::npos) << logs;
        EXPECT_EQ(logs.find("Tests/ConstantRed"), std::string::npos) << logs;
        const Picture& picture = pictures.back();
        // The quad's inside, a pixel in from its edges.
        const float inset = 2.0f * kDepth * std::tan(kFov * 0.5f * 3.14159265f / 180.0f) / float(kHeight);
        EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, 0.0f, 0.0f, kHalf - inset, kHalf - inset,
                                                    kRed, "the quad"),
                  10000);
        // Outside it: a band around the quad, a pixel off its edges.
        for (const float side : {-1.0f, 1.0f})
        {
            playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, side * (kHalf + 0.5f), 0.0f, 0.5f - inset,
                                              kHalf, kBackground, "left and right of the quad");
            playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, 0.0f, side * (kHalf + 0.5f), kHalf,
                                              0.5f - inset, kBackground, "above and below the quad");
        }
        if (HasFailure())
            ADD_FAILURE() << logs;
    }
    for (size_t i = 1; i < pictures.size(); ++i)
    {
        SCOPED_TRACE(devices[i].name);
        ASSERT_EQ(pictures[i].rgb.size(), pictures[0].rgb.size());
        size_t apart = 0;
        for (size_t b = 0; b < pictures[i].rgb.size(); ++b)
            apart += std::abs(int(pictures[i].rgb[b]) - int(pictures[0].rgb[b])) > 1;
        EXPECT_EQ(apart, 0u) << "bytes more than 1/255 from the desktop device's frame";
    }
}

} // namespace constant_color_frame_tests
