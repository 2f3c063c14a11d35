// Reading rendered pixels back, as a shipped game does, played by the player
// executable on llvmpipe:
//  - rectangles that clipping leaves empty (left of or below the target by
//    more than their size), whose numbers are NaN or past the int range, or
//    of no size, read nothing on every OpenGL-family device (the fresh
//    texture keeps its 205 bytes), and a NaN corner reads as 0; the game
//    plays on (no abort, no undefined behaviour under the sanitizers);
//  - render textures of 2, 4 and 8 samples on the desktop OpenGL device are
//    resolved before they are read: the centre shows the red quad the
//    camera drew, the corner its background;
//  - on OpenGL ES 3.0 a program whose colour comes from a uniform block's
//    member (behind another member, so that its offset is not 0) draws the
//    global colour a script set: the screenshot's quad is that colour.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/RenderGuards/RenderGuardGame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace read_back_tests
{

namespace
{
using namespace renderguard;

const char* const kRedShader = "Shader \"Tests/Red\" { SubShader { Pass { Color (1,0,0,1) } } Fallback Off }";

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class EmptyReadBack : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(EmptyReadBack, EmptyOrUnrepresentableRectanglesReadNothing)
{
    GameFolder folder("player_empty_read_back");
    const std::string game = "screen 320 240\n" + ScriptLines() +
                             "scene mainData Assets/Scenes/ReadBack.scene\n"
                             "object Quitter\n"
                             "  behaviour GuardQuitter\n"
                             "object Camera\n"
                             "  component Camera\n"
                             "  behaviour ReadBackGuard\n";
    std::string logs;
    EXPECT_EQ(PlayGuardGame(folder, game, GetParam().arguments, logs), 0);
    const char* const untouched[] = {"left of the target",     "below the target",
                                     "far right and up",       "far left",
                                     "a huge width and a NaN height", "an empty size"};
    for (const char* what : untouched)
        EXPECT_EQ(Count(logs, std::string("ReadBackGuard: ") + what + ": 205 205 205 205\n"), 1u) << what;
    // NaN reads as 0: the rectangle from the corner, where the Camera's
    // background is.
    EXPECT_EQ(Count(logs, "ReadBackGuard: a NaN corner: 49 77 121 "), 1u);
    EXPECT_EQ(Count(logs, "ReadBackGuard: done"), 1u);
    EXPECT_EQ(Count(logs, "GuardQuitter: quitting at frame 8"), 1u);
    EXPECT_EQ(logs.find("runtime error"), std::string::npos);
    if (HasFailure())
        ADD_FAILURE() << FromGameStart(logs);
}

INSTANTIATE_TEST_SUITE_P(Devices, EmptyReadBack,
                         ::testing::Values(DeviceCase{"OpenGL", {}}, DeviceCase{"GLES20", {"-force-gles20"}},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// A 2 x 2 quad at z = 5 before each reader camera at the origin: in the
// readers' 64 x 64 view it covers the centre and leaves the corners.
TEST(MultisampleReadBack, ARenderTextureOfTwoFourOrEightSamplesIsResolvedBeforeItIsRead)
{
    GameFolder folder("player_multisample_read_back");
    std::ofstream(folder.Root() / "Red.shader") << kRedShader;
    std::string game = "screen 320 240\n" + ScriptLines() +
                       "scene mainData Assets/Scenes/Multisample.scene shared sharedassets0.assets\n"
                       "asset Shader Red file Red.shader\n"
                       "asset Material RedPaint shader Red\n"
                       "asset Mesh Quad\n"
                       "  vertices -1 -1 0  -1 1 0  1 -1 0  1 1 0\n"
                       "  triangles 0 1 2  2 1 3\n"
                       "object Quitter\n"
                       "  behaviour GuardQuitter\n"
                       "object Quad position 0 0 5\n"
                       "  component MeshFilter\n"
                       "  component MeshRenderer\n"
                       "  mesh Quad\n"
                       "  material RedPaint\n";
    for (const int samples : {2, 4, 8})
        game += "object Reader" + std::to_string(samples) +
                "\n"
                "  component Camera\n"
                "  behaviour MultisampleReader\n"
                "    field samples number " +
                std::to_string(samples) + "\n";
    std::string logs;
    EXPECT_EQ(PlayGuardGame(folder, game, {}, logs), 0);
    for (const int samples : {2, 4, 8})
        EXPECT_EQ(Count(logs, "MultisampleReader: " + std::to_string(samples) +
                                  " samples: centre 255 0 0 255, corner 49 77 121 "),
                  1u)
            << samples << " samples";
    EXPECT_EQ(Count(logs, "GuardQuitter: quitting at frame 8"), 1u);
    if (HasFailure())
        ADD_FAILURE() << FromGameStart(logs);
}

// The program's colour is the block's second member; the first, unused,
// puts it at offset 16.
const char* const kBlockProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
layout(std140) uniform GuardGlobals {
    mediump vec4 unused;
    mediump vec4 tint;
};
out mediump vec4 _glesFragColor;
void main() { _glesFragColor = tint; }
#endif
)";

std::string BlockTintShader()
{
    const std::string sub = std::string("            SubProgram \"gles3 \" { \"!!GLES3\n") + kBlockProgram + "\" }\n";
    return "Shader \"Tests/BlockTint\" {\n"
           "SubShader {\n"
           "    Pass {\n"
           "        Program \"vp\" {\n" +
           sub +
           "        }\n"
           "        Program \"fp\" {\n" +
           sub +
           "        }\n"
           "    }\n"
           "}\n"
           "Fallback Off\n"
           "}\n";
}

TEST(UniformBlockValues, OnOpenGLES30AGlobalReachesAUniformBlocksMemberAtItsOffset)
{
    GameFolder folder("player_uniform_block");
    std::ofstream(folder.Root() / "BlockTint.shader") << BlockTintShader();
    const std::string game = "screen 640 480\n" + ScriptLines() +
                             "scene mainData Assets/Scenes/Block.scene shared sharedassets0.assets\n"
                             "asset Shader BlockTint file BlockTint.shader\n"
                             "asset Material Tinted shader BlockTint\n"
                             "asset Mesh Quad\n"
                             "  vertices -1 -1 0  -1 1 0  1 -1 0  1 1 0\n"
                             "  triangles 0 1 2  2 1 3\n"
                             "object Quitter\n"
                             "  behaviour GuardQuitter\n"
                             "  behaviour GuardShooter\n"
                             "  behaviour GlobalTinter\n"
                             "    field r number 0.25\n"
                             "    field g number 0.5\n"
                             "    field b number 0.75\n"
                             "object Camera\n"
                             "  component Camera\n"
                             "object Quad position 0 0 5\n"
                             "  component MeshFilter\n"
                             "  component MeshRenderer\n"
                             "  mesh Quad\n"
                             "  material Tinted\n";
    std::string logs;
    EXPECT_EQ(PlayGuardGame(folder, game, {"-force-gles30", "-force-gfx-mt"}, logs), 0);
    EXPECT_EQ(logs.find("Tests/BlockTint"), std::string::npos) << "the shader is refused";
    playedframe::Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(folder.Root() / "Guard.png", picture)) << FromGameStart(logs);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    const float tint[3] = {0.25f * 255.0f, 0.5f * 255.0f, 0.75f * 255.0f};
    const float background[3] = {49, 77, 121};
    // The quad's inside (a margin of a tenth of a unit), and the screen's
    // left and right edges, away from it.
    EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, 60.0f, 5.0f, 0.0f, 0.0f, 0.9f, 0.9f, tint, "the quad"), 1000);
    playedframe::ExpectPlaneRectangle(picture, 60.0f, 5.0f, -3.5f, 0.0f, 0.3f, 2.0f, background, "left of it");
    playedframe::ExpectPlaneRectangle(picture, 60.0f, 5.0f, 3.5f, 0.0f, 0.3f, 2.0f, background, "right of it");
    if (HasFailure())
        ADD_FAILURE() << FromGameStart(logs);
}
} // namespace

} // namespace read_back_tests
