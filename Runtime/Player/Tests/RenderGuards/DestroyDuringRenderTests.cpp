// Destroying what is being rendered from the render's own callbacks, as a
// shipped game may: a camera destroys itself (or its game object) from its
// "OnPreRender" or "OnPostRender", a renderer destroys the camera that
// renders it from its "OnWillRenderObject", and a camera destroys a visible
// renderer from its "OnPreRender" or "OnPostRender". Played by the player
// executable (under the sanitizers in their build) on the desktop OpenGL
// device and on OpenGL ES 3.0 behind the render thread: the destroyed camera ends its render at once and
// renders no more, a destroyed renderer is left out of the draws, the other
// renderer of the scene is still rendered in later frames when a camera is
// left, and the game plays to its own end.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/RenderGuards/RenderGuardGame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace destroy_during_render_tests
{

namespace
{
using namespace renderguard;

const char* const kShader = "Shader \"Tests/Plain\" { SubShader { Pass { Color (1,1,1,1) } } Fallback Off }";

// The scene: a camera at the origin, the wall and the ball in front of it;
// each case adds its destroyer's lines to the camera or to the wall.
std::string Game(const std::string& cameraLines, const std::string& wallLines)
{
    return "screen 320 240\n" + ScriptLines() +
           "scene mainData Assets/Scenes/Guard.scene shared sharedassets0.assets\n"
           "asset Shader Plain file Plain.shader\n"
           "asset Material White shader Plain\n"
           "asset Mesh Box cube\n"
           "object Quitter\n"
           "  behaviour GuardQuitter\n"
           "object Camera\n"
           "  component Camera\n" +
           cameraLines +
           "object Wall position -1 0 5\n"
           "  component MeshFilter\n"
           "  component MeshRenderer\n"
           "  mesh Box\n"
           "  material White\n" +
           wallLines +
           "object Ball position 1 0 5\n"
           "  component MeshFilter\n"
           "  component MeshRenderer\n"
           "  mesh Box\n"
           "  material White\n"
           "  behaviour RenderWitness\n";
}

struct DestroyCase
{
    const char* name;
    std::string cameraLines, wallLines;
    const char* destroyLine; // what the destroyer logs
    bool cameraGone;         // the scene has no camera afterwards
};

std::vector<DestroyCase> Cases()
{
    const std::string whole = "    field wholeObject number 1\n";
    const std::string targetCamera = "    field target object Camera Camera\n";
    const std::string targetWall = "    field target object Wall MeshRenderer\n";
    return {
        {"CameraInItsOnPreRender", "  behaviour PreRenderDestroyer\n", "",
         "PreRenderDestroyer: OnPreRender destroys Camera at frame 3", true},
        {"CameraObjectInItsOnPreRender", "  behaviour PreRenderDestroyer\n" + whole, "",
         "PreRenderDestroyer: OnPreRender destroys the game object of Camera at frame 3", true},
        {"CameraInItsOnPostRender", "  behaviour PostRenderDestroyer\n", "",
         "PostRenderDestroyer: OnPostRender destroys Camera at frame 3", true},
        {"CameraObjectInItsOnPostRender", "  behaviour PostRenderDestroyer\n" + whole, "",
         "PostRenderDestroyer: OnPostRender destroys the game object of Camera at frame 3", true},
        {"CameraInARenderersOnWillRenderObject", "", "  behaviour WillRenderDestroyer\n" + targetCamera,
         "WillRenderDestroyer: OnWillRenderObject destroys Camera at frame 3", true},
        {"CameraObjectInARenderersOnWillRenderObject", "",
         "  behaviour WillRenderDestroyer\n" + targetCamera + whole,
         "WillRenderDestroyer: OnWillRenderObject destroys the game object of Camera at frame 3", true},
        {"VisibleRendererInOnPreRender", "  behaviour PreRenderDestroyer\n" + targetWall, "",
         "PreRenderDestroyer: OnPreRender destroys MeshRenderer at frame 3", false},
        {"VisibleRendererObjectInOnPreRender", "  behaviour PreRenderDestroyer\n" + targetWall + whole, "",
         "PreRenderDestroyer: OnPreRender destroys the game object of MeshRenderer at frame 3", false},
        {"VisibleRendererInOnPostRender", "  behaviour PostRenderDestroyer\n" + targetWall, "",
         "PostRenderDestroyer: OnPostRender destroys MeshRenderer at frame 3", false},
    };
}

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class DestroyDuringRender : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(DestroyDuringRender, TheRenderGoesOnSafelyAndTheGamePlaysToItsEnd)
{
    for (const DestroyCase& destroy : Cases())
    {
        SCOPED_TRACE(destroy.name);
        GameFolder folder("player_destroy_during_render");
        std::ofstream(folder.Root() / "Plain.shader") << kShader;
        std::string logs;
        const int exitCode = PlayGuardGame(folder, Game(destroy.cameraLines, destroy.wallLines), GetParam().arguments,
                                           logs);
        const bool failedBefore = HasFailure();
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(Count(logs, destroy.destroyLine), 1u);
        EXPECT_EQ(Count(logs, "GuardQuitter: quitting at frame 8"), 1u);
        EXPECT_EQ(logs.find("ERROR: AddressSanitizer"), std::string::npos);
        EXPECT_EQ(logs.find("pure virtual method called"), std::string::npos);
        // The ball is rendered before the destruction, and afterwards as
        // long as the camera is there.
        EXPECT_EQ(Count(logs, "RenderWitness: Ball will render at frame 2"), 1u);
        EXPECT_EQ(Count(logs, "RenderWitness: Ball will render at frame 6"), destroy.cameraGone ? 0u : 1u);
        if (HasFailure() && !failedBefore)
            ADD_FAILURE() << "the player's output and log, from the game's start:\n" << FromGameStart(logs);
    }
}

// (Batch mode renders no camera.)
INSTANTIATE_TEST_SUITE_P(Devices, DestroyDuringRender,
                         ::testing::Values(DeviceCase{"OpenGL", {}}, DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
} // namespace

} // namespace destroy_during_render_tests
