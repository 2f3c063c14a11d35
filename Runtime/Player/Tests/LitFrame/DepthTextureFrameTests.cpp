// A camera's depth texture as a shipped game gets it: a scene made by the
// data-folder writer and played by the player executable on llvmpipe. A
// script asks the camera for a depth texture, which the built-in resources'
// "Hidden/Camera-DepthTexture" draws by tag "RenderType": a unit cube at
// (0, 0, 4) whose shader is tagged "Opaque". A quad at z = 1 in the
// transparent queue covers the view and shows the depth texture's value at
// each pixel as grey. Played on the desktop OpenGL device, on OpenGL ES 3.0
// behind the render thread and on OpenGL ES 2.0.
//
// Expected from the camera's numbers (60 degrees, near 0.3, far 1000): the
// window depth of the cube's front face at view depth 3.5 is
// ((f + n) / (f - n) - 2 f n / ((f - n) 3.5) + 1) / 2; elsewhere the cleared
// 1. Bytes within 2 of 255 x depth, away from the cube's outline.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/PrePassScene.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll
script DepthTextureCamera LitFrame.dll

scene mainData Assets/Scenes/Depth.scene shared sharedassets0.assets
ambient 0.2 0.1 0.05 1
asset Shader OpaqueLit file OpaqueLit.shader
asset Shader DepthReader file DepthReader.shader
asset Material Lit shader OpaqueLit
asset Material Reader shader DepthReader
asset Mesh Cube cube
asset Mesh Screen
  vertices -2 -2 0  -2 2 0  2 -2 0  2 2 0
  normals 0 0 -1  0 0 -1  0 0 -1  0 0 -1
  triangles 0 1 2  2 1 3

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
  behaviour DepthTextureCamera
object Box position 0 0 4
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Lit
object Reader position 0 0 1
  component MeshFilter
  component MeshRenderer
  mesh Screen
  material Reader
)";

// Shows the camera's depth texture at the pixel as grey.
const char* const kDepthReaderProgram = R"(void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ScreenParams;
void main() {
    float d = texture2D(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    gl_FragColor = vec4(d, d, d, 1.0);
}
#endif
)";

std::string DepthReaderShader()
{
    return std::string("Shader \"Tests/DepthReader\" {\nSubShader {\n    Tags { \"Queue\" = \"Transparent\" }\n"
                       "    Pass {\n        ZWrite Off\n") +
           LitPassPrograms(kDepthReaderProgram) + "    }\n}\nFallback Off\n}\n";
}
} // namespace

namespace
{
struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class DepthTextureFrame : public ::testing::TestWithParam<DeviceCase>
{
};
} // namespace

TEST_P(DepthTextureFrame, PlayedByThePlayerTheDepthTextureHoldsTheCubesDepth)
{
    playedframe::GameFolder folder("player_depth_texture_frame");
    std::ofstream(folder.Root() / "OpaqueLit.shader") << WithRenderType(kForwardShader, "Opaque");
    std::ofstream(folder.Root() / "DepthReader.shader") << DepthReaderShader();
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(
        playedframe::PlayLitFrameGame(folder, kGame, kWidth, kHeight, picture, GetParam().arguments));

    const float n = 0.3f, f = 1000.0f;
    const float face = ((f + n) / (f - n) - 2.0f * f * n / ((f - n) * 3.5f) + 1.0f) * 0.5f;
    // The face's corners (+-0.5, +-0.5, 3.5) and a margin of 3 pixels.
    float x0, y0, x1, y1;
    ProjectToWindow(-0.5f, -0.5f, 3.5f, kFov, kWidth, kHeight, x0, y0);
    ProjectToWindow(0.5f, 0.5f, 3.5f, kFov, kWidth, kHeight, x1, y1);
    int inside = 0, outside = 0;
    for (int y = 4; y < kHeight - 4; y += 4)
        for (int x = 4; x < kWidth - 4; x += 4)
        {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const bool in = px > x0 + 3 && px < x1 - 3 && py > y0 + 3 && py < y1 - 3;
            const bool out = px < x0 - 3 || px > x1 + 3 || py < y0 - 3 || py > y1 + 3;
            if (!in && !out)
                continue;
            const int expected = ToByte(in ? face : 1.0f);
            (in ? inside : outside)++;
            const uint8_t* pixel = picture.At(x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << (in ? " on the cube" : " beside it"));
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(pixel[c], expected, 2) << "channel " << c << "\n" << folder.Logs();
        }
    EXPECT_GT(inside, 200);
    EXPECT_GT(outside, 1000);
}

INSTANTIATE_TEST_SUITE_P(Devices, DepthTextureFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}},
                                           DeviceCase{"GLES20", {"-force-gles20"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
