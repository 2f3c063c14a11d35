#pragma once

// What the render-guard tests share: a game of the writer's description with
// the guard scripts (RenderGuardScripts.cs), written by the data-folder
// writer's own tool (which reads the scripts' fields with the scripting
// runtime), played by the player executable in its own process until it
// quits by itself, and its log.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"

namespace renderguard
{
namespace fs = std::filesystem;
using playedframe::GameFolder;
using playedframe::ReadFile;

// The script lines every guard game's description starts with.
inline std::string ScriptLines()
{
    std::string lines = "assembly RenderGuards.dll\n";
    for (const char* script : {"GuardQuitter", "PreRenderDestroyer", "PostRenderDestroyer", "WillRenderDestroyer",
                               "RenderWitness", "ReadBackGuard", "MultisampleReader", "GlobalTinter", "GuardShooter",
                               "RenderTextureKeeper", "CopyingImageEffect", "PassOptionsProbe", "ShaderWarmer"})
        lines += std::string("script ") + script + " RenderGuards.dll\n";
    return lines;
}

// Writes the game's "Data" from the description (files it names relative to
// the folder's root) with the writer's tool and links the player beside it.
inline void WriteGuardGame(const GameFolder& folder, const std::string& game)
{
    ASSERT_FALSE(folder.Root().empty());
    std::ofstream(folder.Root() / "Game.txt") << game;
    PlayerChildProcess writer;
    writer.words = {KAVIO_TEST_DATA_FOLDER_WRITER,
                    (folder.Root() / "Data").string(),
                    "--game",
                    (folder.Root() / "Game.txt").string(),
                    "--scripting-runtime",
                    KAVIO_TEST_RUNTIME_LIBRARY,
                    "--managed",
                    KAVIO_TEST_ENGINE_ASSEMBLY,
                    "--managed",
                    KAVIO_TEST_RENDER_GUARD_SCRIPTS};
    // The writer is no part of what is tested: what the scripting runtime
    // keeps for its life is not reported at its end.
    writer.environment = EnvironmentWith({"ASAN_OPTIONS=detect_leaks=0"});
    writer.folder = folder.Root();
    writer.output = folder.Root() / "writer_output.txt";
    ASSERT_EQ(writer.Run(), 0) << ReadFile(folder.Root() / "writer_output.txt");
    std::error_code linkError;
    fs::create_hard_link(KAVIO_TEST_PLAYER, folder.Root() / "KavioPlayer", linkError);
    if (linkError)
        fs::copy_file(KAVIO_TEST_PLAYER, folder.Root() / "KavioPlayer");
}

// Writes and plays the game with the arguments (its own HOME, XDG and
// registry folders, Mesa's llvmpipe) and answers its exit code (-1: stopped
// by the safety net, far above the game's run time); `logs` gets the
// player's output and log.
inline int PlayGuardGame(const GameFolder& folder, const std::string& game, const std::vector<std::string>& arguments,
                         std::string& logs)
{
    int exitCode = -1;
    [&] {
        ASSERT_NO_FATAL_FAILURE(WriteGuardGame(folder, game));
        PlayerChildProcess run;
        run.words = {(folder.Root() / "KavioPlayer").string()};
        run.words.insert(run.words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> variables = OwnFolderVariables(folder.Root());
        variables.push_back("GALLIUM_DRIVER=llvmpipe");
        run.environment = EnvironmentWith(variables, {"KAVIO_WINDOW_BACKEND", "KAVIO_LOG_FILE"});
        run.folder = folder.Root();
        run.output = folder.Root() / "player_output.txt";
        run.timeoutSeconds = 120;
        exitCode = run.Run();
    }();
    logs = folder.Logs();
    return exitCode;
}

// The log from the graphics device's start on (the engine's start-up lines
// are the same in every game), for failure messages.
inline std::string FromGameStart(const std::string& logs)
{
    const size_t at = logs.find("GfxDevice");
    return at == std::string::npos ? logs : logs.substr(at);
}

inline size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace renderguard
