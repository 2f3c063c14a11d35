// A game that quits while render textures are alive, on the desktop OpenGL
// device (behind its render thread, as the player starts it, and direct):
// a render texture a script created and keeps, the pooled textures of a
// grab pass and of an image effect, and the sun's shadow maps. Everything is
// given back while a context is current: the whole log after the quit has
// no "GLContext: failed to activate" line, and the game ends by itself.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/ShadowScene.h"
#include "Runtime/Player/Tests/RenderGuards/RenderGuardGame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace quit_with_render_textures_tests
{

namespace
{
using namespace renderguard;

// A grab pass and a pass that shows what it grabbed.
const char* const kGrabShader = "Shader \"Tests/Grabbing\" { SubShader {\n"
                                "    GrabPass { }\n"
                                "    Pass { SetTexture [_GrabTexture] { combine texture } }\n"
                                "} Fallback Off }";

const char* const kGame = R"(screen 320 240
SCRIPTSscene mainData Assets/Scenes/Quit.scene shared sharedassets0.assets
asset Shader ShadowLit file ShadowLit.shader
asset Material Lit shader ShadowLit
asset Shader Grabbing file Grabbing.shader
asset Material Grab shader Grabbing
asset Mesh Cube cube
asset Mesh Wall
  vertices -8 -8 0  -8 8 0  8 -8 0  8 8 0
  normals 0 0 -1  0 0 -1  0 0 -1  0 0 -1
  triangles 0 1 2  2 1 3

object Quitter
  behaviour GuardQuitter
  behaviour RenderTextureKeeper
object Camera
  component Camera
  behaviour CopyingImageEffect
object Sun rotation 0 25 0
  light directional intensity 0.6 shadows hard
object Box position 0 0 7
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Lit
object Window position 1.5 0 6
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Grab
object Wall position 0 0 10
  component MeshFilter
  component MeshRenderer
  mesh Wall
  material Lit
)";

struct ThreadingCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class QuitWithRenderTextures : public ::testing::TestWithParam<ThreadingCase>
{
};

TEST_P(QuitWithRenderTextures, EverySurfaceIsDeletedWhileAContextIsCurrent)
{
    GameFolder folder("player_quit_with_render_textures");
    std::ofstream(folder.Root() / "ShadowLit.shader") << renderlooptest::ShadowLitShader();
    std::ofstream(folder.Root() / "Grabbing.shader") << kGrabShader;
    std::string game = kGame;
    game.replace(game.find("SCRIPTS"), 7, ScriptLines());
    std::string logs;
    EXPECT_EQ(PlayGuardGame(folder, game, GetParam().arguments, logs), 0);
    EXPECT_EQ(Count(logs, "RenderTextureKeeper: created True"), 1u);
    const size_t quit = logs.find("GuardQuitter: quitting at frame 8");
    ASSERT_NE(quit, std::string::npos) << FromGameStart(logs);
    EXPECT_EQ(logs.find("GLContext: failed to activate"), std::string::npos) << FromGameStart(logs);
    EXPECT_EQ(logs.find("Shader Unsupported"), std::string::npos) << FromGameStart(logs);
}

INSTANTIATE_TEST_SUITE_P(Threading, QuitWithRenderTextures,
                         ::testing::Values(ThreadingCase{"RenderThread", {}},
                                           ThreadingCase{"Direct", {"-force-gfx-direct"}}),
                         [](const ::testing::TestParamInfo<ThreadingCase>& info) { return std::string(info.param.name); });
} // namespace

} // namespace quit_with_render_textures_tests
