// The vertex-lit path as a shipped game draws it: a scene made by the
// data-folder writer and played by the player executable on llvmpipe. A
// script puts the camera on the vertex-lit path; a 16 x 16 wall facing the
// camera at z = 10 has a fixed-function pass ("Lighting On", material
// diffuse and ambient white) and the sun, turned 25 degrees about y, lights
// it. Every wall pixel is the fixed-function lighting of its vertices, the
// same at all four: scene ambient + cos 25 x intensity. Bytes within 3.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace vertex_lit_frame_tests
{

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kAmbient[3] = {0.2f, 0.1f, 0.05f};
const float kSunIntensity = 0.6f;
const float kSunYawDegrees = 25.0f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll
script VertexLitCamera LitFrame.dll

scene mainData Assets/Scenes/VertexLit.scene shared sharedassets0.assets
ambient 0.2 0.1 0.05 1
asset Shader FixedLit file FixedLit.shader
asset Material Lit shader FixedLit
asset Mesh Wall
  vertices -8 -8 0  -8 8 0  8 -8 0  8 8 0
  normals 0 0 -1  0 0 -1  0 0 -1  0 0 -1
  triangles 0 1 2  2 1 3

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
  behaviour VertexLitCamera
object Sun rotation 0 25 0
  light directional intensity 0.6
object Wall position 0 0 10
  component MeshFilter
  component MeshRenderer
  mesh Wall
  material Lit
)";

const char* const kFixedLitShader = "Shader \"Tests/FixedFunctionVertexLit\" { SubShader { Pass {\n"
                                    "    Tags { \"LightMode\" = \"Vertex\" }\n"
                                    "    Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) }\n"
                                    "    Lighting On\n"
                                    "} } Fallback Off }";
} // namespace

TEST(VertexLitFrame, PlayedByThePlayerTheWallShowsTheFixedFunctionLighting)
{
    playedframe::GameFolder folder("player_vertex_lit_frame");
    std::ofstream(folder.Root() / "FixedLit.shader") << kFixedLitShader;
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(playedframe::PlayLitFrameGame(folder, kGame, kWidth, kHeight, picture));
    ASSERT_NE(folder.Logs().find("Actual rendering path: 0"), std::string::npos) << folder.Logs();

    const float lit = kSunIntensity * std::cos(kSunYawDegrees * 3.14159265f / 180.0f);
    // The wall fills the window.
    for (int y = 8; y < kHeight - 8; y += 16)
        for (int x = 8; x < kWidth - 8; x += 16)
        {
            const uint8_t* pixel = picture.At(x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(pixel[c], ToByte(kAmbient[c] + lit), 3) << "channel " << c << "\n" << folder.Logs();
        }
}

} // namespace vertex_lit_frame_tests
