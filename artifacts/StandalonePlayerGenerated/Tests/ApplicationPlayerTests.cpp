// A game's script drives Application, AsyncOperation and Debug while the
// player executable plays the game in batch mode: the data folder (made by
// the project's writer) carries the demo game's three levels and, on a game
// object of the first scene, the script ApplicationPlayer/ApplicationProbe.cs,
// which survives the level loads, reports what it saw through Debug.Log and
// finally quits. The test reads the exit code and the player's log.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a script's Debug.Log line stands in the log: the message, a line break
// and the (empty) stack trace, then the file and line of the debug binding.
std::string ScriptLogEntry(const std::string& message)
{
    return message + "\n \n(Filename: artifacts/StandalonePlayerGenerated/KavioEngineDebug.cpp Line: 49)\n\n";
}

struct PlayerRun
{
    int exitCode = -1;
    bool ended = false;   // exited by itself (or through the quit a signal asked for)
    bool awaited = false; // the awaited text appeared in its output
    std::string log;
};

class ApplicationPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/application_player_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // The demo game's levels with `script` (a class of ApplicationScripts.dll)
    // on a game object of the first scene.
    bool WriteGame(const char* script = "ApplicationProbe")
    {
        DataFolderDescription description = DefaultDataFolderDescription();
        description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_APPLICATION_SCRIPTS};
        description.scriptAssemblyNames = {"KavioEngine.dll", "", "ApplicationScripts.dll"};
        description.scripts.push_back({script, "KavioTests", "ApplicationScripts.dll", 0});
        GameObjectDescription probe;
        probe.name = "Probe";
        probe.scripts = {script};
        description.scenes[0].gameObjects.push_back(probe);
        return WriteDataFolder((m_Root / "Data").string(), description);
    }

    // The player as "<root>/KavioPlayer" in batch mode, its per-user data
    // folder and its registry under the root. A player that does not end by
    // itself is stopped after a generous wait, and the run counts as not
    // ended. With `awaited`, the player is sent `signal` once that text
    // stands in its output (and stopped, not ended, when it never does).
    PlayerRun Play(const std::string& awaited = std::string(), int signal = 0)
    {
        const fs::path player = m_Root / "KavioPlayer";
        std::error_code error;
        if (!fs::exists(player))
            fs::create_hard_link(KAVIO_TEST_PLAYER, player, error);
        if (error)
            fs::copy_file(KAVIO_TEST_PLAYER, player);
        const std::string xdgData = (m_Root / "xdg-data").string();
        const std::string output = (m_Root / "player_output.txt").string();
        const std::string registry = (m_Root / "registry").string();
        PlayerRun run;
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
            setenv("KAVIO_REGISTRY_DIR", registry.c_str(), 1);
            unsetenv("KAVIO_LOG_FILE");
            if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr) ||
                chdir(m_Root.c_str()) != 0)
                _exit(126);
            execl(player.c_str(), player.c_str(), "-batchmode", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        bool signalled = awaited.empty();
        while (child > 0 && waitpid(child, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            if (!signalled && (ReadFile(m_Root / "Data" / "output_log.txt") + ReadFile(output)).find(awaited) !=
                                  std::string::npos)
            {
                signalled = run.awaited = true;
                kill(child, signal);
                // The quit a signal asks for takes a frame or two.
                deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.ended = child > 0 && WIFEXITED(status);
        run.exitCode = run.ended ? WEXITSTATUS(status) : -1;
        run.log = ReadFile(m_Root / "Data" / "output_log.txt") + ReadFile(output);
        return run;
    }

    fs::path m_Root;
};

TEST_F(ApplicationPlayer, AScriptLoadsLevelsLogsAndQuitsThePlayerWithExitCodeZero)
{
    ASSERT_TRUE(WriteGame());
    const PlayerRun run = Play();
    ASSERT_TRUE(run.ended) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    const std::string& log = run.log;

    // Debug.Log in the engine's format, with the debug binding's file and line.
    EXPECT_NE(log.find(ScriptLogEntry("probe: start in level 0 of 3")), std::string::npos) << log;
    EXPECT_NE(log.find(ScriptLogEntry("probe warning")), std::string::npos) << log;
    EXPECT_NE(log.find(ScriptLogEntry("probe error")), std::string::npos) << log;
    // An exception: its type and message, then its managed stack trace.
    const size_t exception = log.find("InvalidOperationException: probe failure\n");
    ASSERT_NE(exception, std::string::npos) << log;
    EXPECT_NE(log.find("KavioTests.ApplicationProbe.Start", exception), std::string::npos) << log;

    // Folders: the data folder, and the per-user folder of the XDG data home
    // named after the company and product.
    EXPECT_NE(log.find("probe: dataPath=" + (m_Root / "Data").string() + "\n"), std::string::npos) << log;
    EXPECT_NE(
        log.find("probe: persistentDataPath=" + (m_Root / "xdg-data" / "Kavio Samples" / "Demo Game").string() + "\n"),
        std::string::npos)
        << log;
    EXPECT_TRUE(fs::is_directory(m_Root / "xdg-data" / "Kavio Samples" / "Demo Game"));

    const char* const reports[] = {
        "probe: targetFrameRate -1\n",
        "probe: targetFrameRate now 30\n",
        "probe: runInBackground no\n",
        "probe: runInBackground now yes\n",
        "probe: platform 2, web player no, playing yes\n",
        // A request to end the process abnormally is refused.
        "probe: alive after CommitSuicide\n",
        // A level outside the build: the build-settings error, no operation.
        "Level 'NoSuchLevel' (-1) couldn't be loaded because it has not been added to the build settings.",
        "probe: a missing level gives null\n",
        // Quit then CancelQuit in one frame leaves the player running; the
        // log callback saw the script's own message as a log (3).
        "probe: running after CancelQuit; the callback got 'callback probe' as type 3\n",
        "Priority can't be set to negative value\n",
        "probe: priority 0\n",
        "probe: held at 0.9 yes, done no, in level 0\n",
        "probe: activated: done yes, at 1 yes, in level 1\n",
        "probe: in level 2 'Level2'\n",
        "probe: OnApplicationQuit in step 4\n",
    };
    size_t from = 0;
    for (const char* report : reports)
    {
        const size_t at = log.find(report, from);
        EXPECT_NE(at, std::string::npos) << "in order: " << report << "\n" << log;
        if (at != std::string::npos)
            from = at;
    }
}
// Regression: a NaN fixed timestep (and a NaN maximum delta time) was stored,
// and the fixed-step loop never ended: no frame after it, and the player no
// longer answered SIGTERM. The setters refuse NaN and clamp or refuse
// infinities; frames go on with fixed steps, and SIGTERM ends the player
// through its quit (exit code 0).
TEST_F(ApplicationPlayer, NaNClockValuesLeaveTheFramesRunningAndSIGTERMEndsThePlayer)
{
    ASSERT_TRUE(WriteGame("TimeProbe"));
    const PlayerRun run = Play("time probe: update 5 after fixed steps\n", SIGTERM);
    EXPECT_TRUE(run.awaited) << run.log;
    ASSERT_TRUE(run.ended) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("time probe: values kept yes\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("time probe: infinite step clamped yes\n"), std::string::npos) << run.log;
    // Both time scales were refused with the setter's message.
    size_t refusals = 0;
    for (size_t at = run.log.find("Time.timeScale is out of range. Needs to be between 0 and 100."); at != std::string::npos;
         at = run.log.find("Time.timeScale is out of range. Needs to be between 0 and 100.", at + 1))
        ++refusals;
    EXPECT_GE(refusals, 2u) << run.log;
}

// Regression: preferences were written behind, so a player killed right
// after a set lost the value. Written through, the next run reads it.
TEST_F(ApplicationPlayer, PreferencesSetRightBeforeSIGKILLAreReadByTheNextRun)
{
    ASSERT_TRUE(WriteGame("PrefsWriter"));
    const PlayerRun killed = Play("prefs probe: stored\n", SIGKILL);
    ASSERT_TRUE(killed.awaited) << killed.log;
    EXPECT_FALSE(killed.ended) << killed.log;

    fs::remove_all(m_Root / "Data");
    ASSERT_TRUE(WriteGame("PrefsReader"));
    const PlayerRun next = Play();
    ASSERT_TRUE(next.ended) << next.log;
    EXPECT_EQ(next.exitCode, 0) << next.log;
    EXPECT_NE(next.log.find("prefs probe: read 1234, a quarter, 'still here'\n"), std::string::npos) << next.log;
}
} // namespace
