// A camera's depth texture as a shipped game gets it: a scene made by the
// data-folder writer and played by the player executable on llvmpipe. A
// script asks the camera for a depth texture, which the built-in resources'
// "Hidden/Camera-DepthTexture" draws by tag "RenderType": a unit cube at
// (0, 0, 4) whose shader is tagged "Opaque". A quad at z = 1 in the
// transparent queue covers the view and shows the depth texture's value at
// each pixel as grey. Played on the desktop OpenGL device, on OpenGL ES 3.0
// behind the render thread and on OpenGL ES 2.0.
//
// The same game with the camera asking for a depth-normals texture instead
// ("Hidden/Camera-DepthNormalTexture") shows, through another reader, the
// texture's encoded normal and its second depth byte: on the cube's face,
// which faces the camera, the encoded view normal (0.5, 0.5) and
// frac(255 x 3.5 / far); elsewhere the cleared (0.5, 0.5, 1).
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
script DepthNormalsTextureCamera LitFrame.dll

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

// A reader showing at each pixel the colour `shown` makes of the value v
// the camera's texture `texture` holds there.
std::string ReaderShader(const char* texture, const char* shown)
{
    const std::string program = std::string("void main() {\n    gl_Position = LIT_MVP * LIT_POSITION;\n}\n#endif\n"
                                            "#ifdef FRAGMENT\nuniform sampler2D ") +
                                texture + ";\nuniform vec4 _ScreenParams;\nvoid main() {\n    vec4 v = texture2D(" +
                                texture + ", gl_FragCoord.xy / _ScreenParams.xy);\n    gl_FragColor = " + shown +
                                ";\n}\n#endif\n";
    return std::string("Shader \"Tests/DepthReader\" {\nSubShader {\n    Tags { \"Queue\" = \"Transparent\" }\n"
                       "    Pass {\n        ZWrite Off\n") +
           LitPassPrograms(program.c_str()) + "    }\n}\nFallback Off\n}\n";
}

// The pixels of the cube's front face (corners (+-0.5, +-0.5, 3.5)) and of
// the rest of the view, 3 pixels away from its outline, every fourth pixel:
// each gets the expected bytes of its side.
template <class Expected>
void CheckAroundTheCube(const Picture& picture, const playedframe::GameFolder& folder, Expected expected)
{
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
            (in ? inside : outside)++;
            const uint8_t* pixel = picture.At(x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << (in ? " on the cube" : " beside it"));
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(pixel[c], expected(in, c), 2) << "channel " << c << "\n" << folder.Logs();
        }
    EXPECT_GT(inside, 200);
    EXPECT_GT(outside, 1000);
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
    // The depth as grey.
    std::ofstream(folder.Root() / "DepthReader.shader")
        << ReaderShader("_CameraDepthTexture", "vec4(v.r, v.r, v.r, 1.0)");
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(
        playedframe::PlayLitFrameGame(folder, kGame, kWidth, kHeight, picture, GetParam().arguments));

    const float n = 0.3f, f = 1000.0f;
    const float face = ((f + n) / (f - n) - 2.0f * f * n / ((f - n) * 3.5f) + 1.0f) * 0.5f;
    CheckAroundTheCube(picture, folder, [&](bool in, int) { return ToByte(in ? face : 1.0f); });
}

TEST_P(DepthTextureFrame, PlayedByThePlayerTheDepthNormalsTextureHoldsTheCubesNormalAndDepth)
{
    playedframe::GameFolder folder("player_depth_normals_frame");
    std::string game = kGame;
    const std::string behaviour = "behaviour DepthTextureCamera";
    game.replace(game.find(behaviour), behaviour.size(), "behaviour DepthNormalsTextureCamera");
    std::ofstream(folder.Root() / "OpaqueLit.shader") << WithRenderType(kForwardShader, "Opaque");
    // The encoded normal and the second depth byte.
    std::ofstream(folder.Root() / "DepthReader.shader")
        << ReaderShader("_CameraDepthNormalsTexture", "vec4(v.x, v.y, v.w, 1.0)");
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(
        playedframe::PlayLitFrameGame(folder, game, kWidth, kHeight, picture, GetParam().arguments));

    // The linear depth 3.5 / far in two bytes; the reader shows the second,
    // frac(255 d).
    const float d = 3.5f / 1000.0f;
    const float second = 255.0f * d - std::floor(255.0f * d);
    CheckAroundTheCube(picture, folder, [&](bool in, int c) { return ToByte(c < 2 ? 0.5f : (in ? second : 1.0f)); });
}

INSTANTIATE_TEST_SUITE_P(Devices, DepthTextureFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}},
                                           DeviceCase{"GLES20", {"-force-gles20"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
