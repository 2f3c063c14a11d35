// The demo game played end to end, as the main job plays it: its data folder
// made by the data-folder writer's tool from Tools/Demo/Game.txt with the
// game's script assembly, and
//  - the player executable (a hard link next to the data folder) run twice in
//    batch mode until the game quits by itself: the log's start-up texts and
//    the scripts' lines in their order, the same lines in both runs but for
//    the run counter, the preferences counting the runs, no "OpenGL:" block
//    (batch mode draws on the null device), both screenshots at the
//    batch-mode window's size and black;
//  - the player's main routine in a child process of this binary (the managed
//    runtime starts once per process), with every memory label back at its
//    baseline when it ends.
// Registry, HOME and XDG folders are the test's own. The frames the game
// draws on the OpenGL device are DemoFramesTests.cpp's.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The screenshot's pixels, decoded by a reader that is not the engine's.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Tests/Main/PlayerRunLabels.h"
#include "Tools/Demo/Tests/DemoGameSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

bool demotest::DecodePicture(const fs::path& path, Picture& picture)
{
    const std::string png = ReadFile(path);
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()),
                                                  &picture.width, &picture.height, &channels, 3);
    if (!pixels)
        return false;
    picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
    stbi_image_free(pixels);
    return true;
}

namespace
{
using namespace demotest;

// A PNG's size from its header chunk (after the 8-byte signature: length,
// "IHDR", then width and height as big-endian 32-bit numbers).
bool PngSize(const std::string& bytes, int& width, int& height)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    auto number = [&](size_t at)
    {
        return int((unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
                   (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3])));
    };
    width = number(16);
    height = number(20);
    return true;
}

// The game's run counter as the registry holds it ("Runs", REG_DWORD under
// the PlayerSettings' company and product); -1 when absent.
int StoredRuns()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PlayerPrefsKeyPath("Kavio Samples", "Demo Game").c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return -1;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG result =
        RegQueryValueExA(key, PlayerPrefsValueName("Runs").c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == 4 ? int(value) : -1;
}

// The registry, HOME and XDG folders of both kinds of run, under `root`.
void UseOwnFolders(const fs::path& root)
{
    for (const char* name : {"home", "config", "data", "cache", "registry"})
        fs::create_directories(root / name);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("KAVIO_REGISTRY_DIR", (root / "registry").c_str(), 1);
    unsetenv("KAVIO_LOG_FILE");
}

class DemoGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::path(TempRoot()) / "demo_game";
        fs::remove_all(s_Root);
        fs::create_directories(s_Root);
        UseOwnFolders(s_Root);
        s_Written = WriteDemoDataFolder(s_Root / "Data");
        PutPlayerIn(s_Root);
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    // Runs the executable in batch mode in the root folder until it ends by
    // itself; the exit code, or -1 when it had to be stopped (a safety net
    // far above the game's run time, never reached by a working game). As
    // the main job does, a second player process joins the lobby as its
    // client once the first has written its port (chosen by the kernel) to
    // the port file: its exit code in `clientExit`, its log in
    // "client_log.txt".
    static int Play(int& clientExit)
    {
        const fs::path portFile = s_Root / "port.txt";
        fs::remove(portFile);
        PlayerChildProcess player;
        player.words = {(s_Root / "KavioPlayer").string(), "-batchmode", "-lobby-port-file", portFile.string()};
        player.environment = EnvironmentWith({});
        player.folder = s_Root;
        player.output = s_Root / "player_output.txt";
        clientExit = -2;
        player.whileWaiting = [&]
        {
            if (clientExit != -2 || !fs::exists(portFile))
                return;
            PlayerChildProcess client;
            client.words = {(s_Root / "KavioPlayer").string(), "-batchmode", "-logfile",
                            (s_Root / "client_log.txt").string(), "-lobby-client", ReadFile(portFile)};
            client.environment = EnvironmentWith({});
            client.folder = s_Root;
            client.output = s_Root / "client_output.txt";
            client.timeoutSeconds = 60;
            clientExit = client.Run();
        };
        return player.Run();
    }

    static fs::path s_Root;
    static bool s_Written;
};
fs::path DemoGame::s_Root;
bool DemoGame::s_Written = false;

TEST_F(DemoGame, PlaysToItsOwnEndTheSameWayTwiceAndCountsTheRuns)
{
    ASSERT_TRUE(s_Written);
    const fs::path data = s_Root / "Data";
    std::vector<std::string> firstLog;
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE(run);
        for (const char* name : kScreenshots)
            fs::remove(s_Root / name);
        fs::remove(s_Root / "Mix.wav");
        fs::remove(s_Root / "Footsteps.wav");
        int clientExit = 0;
        ASSERT_EQ(Play(clientExit), 0) << ReadFile(s_Root / "player_output.txt") << ReadFile(data / "output_log.txt");
        ASSERT_EQ(clientExit, 0) << ReadFile(s_Root / "client_output.txt") << ReadFile(s_Root / "client_log.txt");
        const std::vector<std::string> log = Lines(ReadFile(data / "output_log.txt"));

        // The start-up texts, line by line.
        const std::vector<std::string> startup = {
            "Initialize engine version: 4.5.1f3 (73cd57f80e3e)",
            "Forcing GfxDevice: 4",
            "NullGfxDevice:",
            "    Version:  NULL 1.0 [1.0]",
            "    Renderer: Null Device",
            "    Vendor:   Kavio Technologies",
            "Begin MonoManager ReloadAssembly",
            "Loading " + (data / "Managed" / "KavioEngine.dll").string() + " into Kavio Child Domain",
            "Loading " + (data / "Managed" / "Assembly-CSharp.dll").string() + " into Kavio Child Domain",
        };
        ASSERT_GE(log.size(), startup.size() + 1);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + long(startup.size())), startup);
        EXPECT_EQ(log[startup.size()].rfind("- Completed reload, in ", 0), 0u) << log[startup.size()];

        EXPECT_EQ(ScriptLines(log), ExpectedScriptLines(run, true));
        EXPECT_EQ(ScriptLines(Lines(ReadFile(s_Root / "client_log.txt"))), kLobbyClient);
        CheckLevelLines(log);
        CheckMix(s_Root / "Mix.wav");
        CheckFootsteps(s_Root / "Footsteps.wav");
        EXPECT_EQ(StoredRuns(), run);

        // No graphics device but the null one.
        EXPECT_EQ(std::find(log.begin(), log.end(), "OpenGL:"), log.end());
        for (const char* name : kScreenshots)
        {
            SCOPED_TRACE(name);
            int width = 0, height = 0;
            EXPECT_TRUE(PngSize(ReadFile(s_Root / name), width, height));
            // The batch-mode window's size: made with the system's default
            // size, 640 x 480.
            EXPECT_EQ(width, 640);
            EXPECT_EQ(height, 480);
            // Nothing draws in batch mode: every pixel's colour is black.
            Picture picture;
            ASSERT_TRUE(DecodePicture(s_Root / name, picture));
            EXPECT_EQ(std::count(picture.rgb.begin(), picture.rgb.end(), 0), long(picture.rgb.size()));
        }

        // The level load: the old level's assets unloaded between the
        // controller's request and the new level's first Awake.
        const auto requested = std::find(log.begin(), log.end(), "GameController: frame 20, loading level 1");
        const auto awake = std::find(log.begin(), log.end(), "LevelGreeter: Awake in level 1 (Level1)");
        ASSERT_TRUE(requested < awake);
        EXPECT_TRUE(std::any_of(requested, awake, [](const std::string& line)
                                { return line.rfind("UnloadTime: ", 0) == 0; }));

        // Both runs write the same lines, but for durations and the run
        // counter.
        std::vector<std::string> comparable;
        const std::regex duration("[0-9]+\\.[0-9]+ (ms|seconds)");
        for (const std::string& line : log)
            if (line.rfind("GameController: Start, run ", 0) != 0)
                comparable.push_back(std::regex_replace(line, duration, "# $1"));
        if (run == 1)
            firstLog = comparable;
        else
            EXPECT_EQ(comparable, firstLog);
    }
}

// ---- the main routine in a child of this process, with its memory counted ----

[[noreturn]] void PlayInThisProcessAndCheckTheLabels()
{
    InstallScriptingBindings();
    const char* words[] = {"player", "-batchmode", "-nolog"};
    const int exitCode = PlayerMain(nullptr, nullptr, 3, words, SW_SHOWDEFAULT);
    std::string problems;
    if (exitCode != 0)
        problems += "exit code " + std::to_string(exitCode) + "\n";
    // Where operator new is routed through the memory manager, the stores
    // that live for the whole process stay in allocators the labels share:
    // the labels' own balance shows only where new is not routed.
#if KAVIO_TEST_NEW_ROUTED
    if (!GetPlayerRunLabels().taken)
        problems += "label counters not taken\n";
#else
    problems += PlayerRunLabelProblems();
#endif
    std::fputs(problems.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(problems.empty() ? 0 : 1);
}

TEST(DemoGameInProcess, QuitsByItselfWithEveryMemoryLabelBackAtItsBaseline)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The main routine plays the folder next to its executable.
    const fs::path root = fs::path(TempRoot()) / "demo_game_in_process";
    fs::remove_all(root);
    UseOwnFolders(root);
    const fs::path data = GetExecutablePath() + "_Data";
    ASSERT_TRUE(WriteDemoDataFolder(data));
    EXPECT_EXIT(PlayInThisProcessAndCheckTheLabels(), ::testing::ExitedWithCode(0), "");
    // The recordings, in the working folder.
    fs::remove("Mix.wav");
    fs::remove("Footsteps.wav");
    fs::remove_all(data);
    fs::remove_all(root);
}
} // namespace
