// A skinned arm as a shipped game shows it: a scene made by the data-folder
// writer (a camera at the origin looking down +z; an arm of six vertices on
// two bones, the forearm bent 90 degrees by its bind pose; a white material
// of the project's own; PlayerSettings' gpuSkinning on) played by the player
// executable on the headless window backend and captured at its third frame.
// The desktop OpenGL device skins it on the CPU; OpenGL ES 3.0 behind the
// render thread on the device's transform-feedback skinner, given the bones
// through the recording client. Both frames cover exactly the projected
// triangles of the arm skinned here from the description's bind poses, bone
// positions and weights (within one pixel at the edges), white on the
// camera's background. The mesh's blend shape pushes the hand's upper vertex
// away from the camera; at 50% the renderer skins on the CPU whatever the
// device (an active blend shape keeps it off the GPU skinner), so the
// transform-feedback path is played with the shape at weight 0.

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Meshes/Renderers/Tests/SkinnedArmScene.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace skinned_arm_frame_tests
{

namespace
{
using namespace playedframe;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f; // the Camera's default
const float kArmX = -1.0f, kArmY = -0.5f, kArmZ = 4.0f;
const uint8_t kBackground[3] = {49, 77, 121}; // the Camera's default background

const float kBulge = 2.0f; // the blend shape's z delta of vertex 5 at full weight 100

const char kArmGame[] = R"(screen 640 480
gpuskinning on
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Arm.scene shared sharedassets0.assets
asset Shader WhiteShader file White.shader
asset Material White shader WhiteShader
asset Mesh Arm
  vertices 0 0 0  0 1 0  1 0 0  1 1 0  2 0 0  2 1 0
  triangles 0 1 2  1 3 2  2 3 4  3 5 4
  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  bindpose 0 -1 0 0  1 0 0 -1  0 0 1 0  0 0 0 1
  skin 0 1 1 0 0 0 0 0  0 1 1 0 0 0 0 0
  skin 0 0.5 1 0.5 0 0 0 0  0 0.5 1 0.5 0 0 0 0
  skin 0 0 1 1 0 0 0 0  0 0 1 1 0 0 0 0
  blendshape bulge 100
  delta 5 0 0 2

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Arm position -1 -0.5 4
  skinned Arm quality 2
  bones Bone0 Bone1
  material White
object Bone0 parent Arm
object Bone1 parent Bone0 position 1 0 0
)";

// The game with the arm's blend-shape weight (0 to 100) stated on its object.
std::string ArmGame(int blendWeight)
{
    std::string text = kArmGame;
    const std::string anchor = "  material White\n";
    text.insert(text.find(anchor) + anchor.size(), "  blendweight 0 " + std::to_string(blendWeight) + "\n");
    return text;
}

// White from every OpenGL-family device's program.
std::string WhiteShader()
{
    const char* const body = "void main() { gl_Position = POSITION_MVP; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "void main() { gl_FragColor = vec4(1.0); }\n"
                             "#endif\n";
    const char* const es = "\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                           "#define POSITION_MVP glstate_matrix_mvp * _glesVertex\n";
    const char* const desktop = "\n#ifdef VERTEX\n#define POSITION_MVP gl_ModelViewProjectionMatrix * gl_Vertex\n";
    std::string vertex, fragment;
    for (const auto& [name, prefix, inputs] :
         {std::tuple<const char*, const char*, const char*>{"gles3 ", "!!GLES3", es},
          {"gles ", "!!GLES", es},
          {"opengl ", "!!GLSL", desktop}})
    {
        const std::string text = std::string(prefix) + inputs + body;
        vertex += std::string("SubProgram \"") + name + "\" { \"" + text + "\" }\n";
        // The ES devices keep a pass only with a fragment program of its own.
        fragment +=
            std::string("SubProgram \"") + name + "\" { \"" + (inputs == es ? text : std::string(prefix)) + "\" }\n";
    }
    return "Shader \"Tests/White\" {\nSubShader {\nPass {\nCull Off\nProgram \"vp\" {\n" + vertex +
           "}\nProgram \"fp\" {\n" + fragment + "}\n}\n}\nFallback Off\n}\n";
}

// The arm skinned by hand: bone 0's world is the translation to the arm,
// its bind pose the identity; bone 1's world is one further along x and its
// bind pose takes (x, y, z) to (-y, x - 1, z); each vertex is the weighted
// sum of both bones' skinning of it. The blend shape moves the rest vertex
// first (along z, which neither bone turns).
void SkinnedArm(float blendWeight, float world[6][3])
{
    const float rest[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    const float weight1[6] = {0, 0, 0.5f, 0.5f, 1, 1};
    for (int v = 0; v < 6; ++v)
    {
        const float x = rest[v][0], y = rest[v][1];
        const float bone0[2] = {x, y};
        const float bone1[2] = {-y + 1.0f, x - 1.0f};
        world[v][0] = kArmX + bone0[0] * (1 - weight1[v]) + bone1[0] * weight1[v];
        world[v][1] = kArmY + bone0[1] * (1 - weight1[v]) + bone1[1] * weight1[v];
        world[v][2] = kArmZ + (v == 5 ? kBulge * blendWeight / 100.0f : 0.0f);
    }
}

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
    int blendWeight;
};

class SkinnedArmFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    void SetUp() override
    {
        std::ofstream(m_Folder.Root() / "White.shader") << WhiteShader();
        m_Folder.WriteGame(ArmGame(GetParam().blendWeight), {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                           [](DataFolderDescription& description)
                           { description.assignMaterials = AssignRendererMaterials; });
    }

    GameFolder m_Folder{"player_skinned_arm_frame"};
};

TEST_P(SkinnedArmFrame, TheBentArmCoversItsProjectedTriangles)
{
    ASSERT_EQ(m_Folder.Play(GetParam().arguments), 0) << m_Folder.Logs();
    Picture picture;
    ASSERT_TRUE(DecodePng(m_Folder.Root() / "LitFrame.png", picture)) << m_Folder.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    float world[6][3], window[6][2];
    SkinnedArm(float(GetParam().blendWeight), world);
    for (int v = 0; v < 6; ++v)
        renderlooptest::ProjectToWindow(world[v][0], world[v][1], world[v][2], kFov, kWidth, kHeight, window[v][0],
                                        window[v][1]);
    const uint32_t triangles[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    const uint8_t white[3] = {255, 255, 255};
    const int inside = ExpectProjectedTriangles(
        window, triangles, 4, kWidth, kHeight, [&](int x, int y) { return picture.At(x, y); }, white, kBackground);
    EXPECT_GT(inside, 2000);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << m_Folder.Logs();
}

INSTANTIATE_TEST_SUITE_P(Devices, SkinnedArmFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}, 50},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}, 50},
                                           DeviceCase{"GLES30GpuSkinned", {"-force-gles30", "-force-gfx-mt"}, 0}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
} // namespace

} // namespace skinned_arm_frame_tests
