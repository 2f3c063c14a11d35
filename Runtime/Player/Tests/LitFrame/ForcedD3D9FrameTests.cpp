// A game started with "-force-d3d9" on a machine without Direct3D: the
// device selection names the forced kind, loading Direct3D 9 fails with its
// log line, and the game plays on the desktop OpenGL device: a 2 x 2 quad of
// constant red at z = 5 in front of the camera at the origin.

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace forced_d3d9_frame_tests
{
namespace
{
const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;
const float kRed[3] = {255, 0, 0};

const char* const kShader = R"(Shader "Tests/ForcedRed" {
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

scene mainData Assets/Scenes/ForcedD3D9.scene shared sharedassets0.assets
asset Shader ForcedRed file ForcedRed.shader
asset Material Red shader ForcedRed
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
} // namespace

TEST(ForcedD3D9Frame, FallsBackToOpenGLAndDraws)
{
    playedframe::GameFolder folder("player_forced_d3d9_frame");
    std::ofstream(folder.Root() / "ForcedRed.shader") << kShader;
    playedframe::Picture picture;
    [&] { playedframe::PlayLitFrameGame(folder, kGame, kWidth, kHeight, picture, {"-force-d3d9"}); }();
    if (HasFatalFailure())
        return;
    const std::string logs = folder.Logs();
    EXPECT_NE(logs.find("Forcing GfxDevice: 1\n"), std::string::npos) << logs;
    EXPECT_NE(logs.find("d3d: no D3D9 installed\n"), std::string::npos) << logs;
    EXPECT_NE(logs.find("OpenGL:"), std::string::npos) << logs;
    const float inset = 2.0f * 5.0f * std::tan(kFov * 0.5f * 3.14159265f / 180.0f) / float(kHeight);
    EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, 5.0f, 0.0f, 0.0f, 1.0f - inset, 1.0f - inset, kRed,
                                                "the quad"),
              10000);
}
} // namespace forced_d3d9_frame_tests
