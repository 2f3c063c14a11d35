// Replacement rendering as a shipped game asks for it: a script gives the
// camera the scene's "Tests/Replace" shader by tag "RenderType" (a
// sub-shader tagged "Opaque" that draws red). Of two cubes, the one whose
// shader is tagged "Opaque" is drawn red; the other's shader has no
// "RenderType" tag, so no replacement sub-shader matches and it is not
// drawn: its pixels are the background's.

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/PrePassScene.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace replacement_frame_tests
{

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll
script ReplacementCamera LitFrame.dll

scene mainData Assets/Scenes/Replaced.scene shared sharedassets0.assets
ambient 0.2 0.1 0.05 1
asset Shader OpaqueLit file OpaqueLit.shader
asset Shader PlainLit file PlainLit.shader
asset Shader Replace file Replace.shader
asset Material Tagged shader OpaqueLit
asset Material Untagged shader PlainLit
asset Mesh Cube cube

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
  behaviour ReplacementCamera
object Sun rotation 30 0 0
  light directional intensity 0.5
object Left position -1.2 0 4
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Tagged
object Right position 0.9 0 4
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Untagged
)";

const char* const kRedProgram = R"(void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";

std::string ReplaceShader()
{
    return std::string("Shader \"Tests/Replace\" {\nSubShader {\n    Tags { \"RenderType\" = \"Opaque\" }\n"
                       "    Pass {\n") +
           DesktopPrograms(kRedProgram) + "    }\n}\nFallback Off\n}\n";
}
} // namespace

TEST(ReplacementFrame, PlayedByThePlayerOnlyTheTaggedCubeIsDrawnByTheReplacement)
{
    playedframe::GameFolder folder("player_replacement_frame");
    std::ofstream(folder.Root() / "OpaqueLit.shader") << WithRenderType(kForwardShader, "Opaque", "Tests/OpaqueLit");
    std::ofstream(folder.Root() / "PlainLit.shader") << kForwardShader;
    std::ofstream(folder.Root() / "Replace.shader") << ReplaceShader();
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(playedframe::PlayLitFrameGame(folder, kGame, kWidth, kHeight, picture));

    float x, y;
    ProjectToWindow(-1.2f, 0.0f, 3.5f, kFov, kWidth, kHeight, x, y);
    const uint8_t* tagged = picture.At(int(x), int(y));
    EXPECT_EQ(int(tagged[0]), 255);
    EXPECT_EQ(int(tagged[1]), 0);
    EXPECT_EQ(int(tagged[2]), 0);
    const uint8_t* background = picture.At(kWidth / 2, kHeight - 20);
    ProjectToWindow(0.9f, 0.0f, 3.5f, kFov, kWidth, kHeight, x, y);
    const uint8_t* untagged = picture.At(int(x), int(y));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(int(untagged[c]), int(background[c])) << "channel " << c << "\n" << folder.Logs();
}

} // namespace replacement_frame_tests
