// Shader warm-up of one game, played in batch mode (the null device, which
// keeps every API's programs of a pass) and on the desktop OpenGL device
// (which keeps its own API's): both report the same totals, worked out here
// from the game's shaders. Loaded at frame 2 are the built-in error shader
// and "Sprites/Default" (each a sub-shader of programs and a fixed-function
// one, one pass each, no keywords: 2 combinations each), the demo's
// "Demo/Lit" (a base and an additive pass of programs without keywords: 2)
// and "Demo/VertexLit" (one fixed-function pass: 1): 4 shaders, 7
// combinations.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/RenderGuards/RenderGuardGame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace warmup_counts_tests
{

namespace
{
using namespace renderguard;

std::string WarmupLine(const std::string& logs)
{
    const size_t at = logs.find("Shader warmup: ");
    return at == std::string::npos ? std::string() : logs.substr(at, logs.find('\n', at) - at);
}
} // namespace

TEST(WarmupCounts, TheNullAndTheOpenGLDeviceCountOneGameAlike)
{
    std::vector<std::string> lines;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-batchmode"}, std::vector<std::string>{}})
    {
        GameFolder folder("player_warmup_counts");
        for (const char* shader : {"Lit.shader", "VertexLit.shader"})
            fs::copy_file(fs::path(KAVIO_TEST_DEMO_SHADERS) / shader, folder.Root() / shader);
        const std::string game = "screen 320 240\n" + ScriptLines() +
                                 "scene mainData Assets/Scenes/Warm.scene shared sharedassets0.assets\n"
                                 "asset Shader Lit file Lit.shader\n"
                                 "asset Material LitPaint shader Lit\n"
                                 "asset Shader VertexLit file VertexLit.shader\n"
                                 "asset Material VertexLitPaint shader VertexLit\n"
                                 "asset Mesh Box cube\n"
                                 "object Quitter\n"
                                 "  behaviour GuardQuitter\n"
                                 "  behaviour ShaderWarmer\n"
                                 "object Camera\n"
                                 "  component Camera\n"
                                 "object Left position -1 0 5\n"
                                 "  component MeshFilter\n"
                                 "  component MeshRenderer\n"
                                 "  mesh Box\n"
                                 "  material LitPaint\n"
                                 "object Right position 1 0 5\n"
                                 "  component MeshFilter\n"
                                 "  component MeshRenderer\n"
                                 "  mesh Box\n"
                                 "  material VertexLitPaint\n";
        std::string logs;
        EXPECT_EQ(PlayGuardGame(folder, game, arguments, logs), 0);
        lines.push_back(WarmupLine(logs));
        EXPECT_EQ(lines.back().rfind("Shader warmup: 4 shaders 7 combinations ", 0), 0u)
            << (arguments.empty() ? "OpenGL" : "batch mode") << ": " << lines.back() << "\n"
            << FromGameStart(logs);
    }
}

} // namespace warmup_counts_tests
