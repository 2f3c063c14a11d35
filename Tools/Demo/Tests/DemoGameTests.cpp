// The demo game played end to end, as the main job plays it: its data folder
// made by the data-folder writer's tool from Tools/Demo/Game.txt with the
// game's script assembly, and
//  - the player executable (a hard link next to the data folder) run twice in
//    batch mode until the game quits by itself: the log's start-up texts and
//    the scripts' lines in their order, the same lines in both runs but for
//    the run counter, the preferences counting the runs, the screenshot at
//    the batch-mode window's size and black;
//  - the player's main routine in a child process of this binary (the managed
//    runtime starts once per process), with every memory label back at its
//    baseline when it ends.
// Registry, HOME and XDG folders are the test's own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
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
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// What the game's scripts log, in order (Tools/Demo/Scripts). From the
// controller's Start on, every frame is 1/20 s of game time; the first frame
// keeps the nominal step of 0.02 s and is at game time 0, so frame n is at
// (n - 1) / 20 s. The mover goes 2 units a second (0.04 in frame 1, 0.1 in
// every later one); the waiter's 530 ms end in frame 12 (0.55 s); the
// counter's calls are due at 0.22, 0.49 and 0.76 s (frames 6, 11 and 17, the
// fourth at 1.03 s never comes); the controller loads level 1 at its 20th
// frame, asks for the screenshot at its 30th and quits at its 40th. "{RUN}"
// is the run's number.
const std::vector<std::string> kScriptLines = {
    "GameController: Awake in level 0",
    "GameController: Start, run {RUN}",
    "Waiter: waiting 530 ms at frame 1",
    "Mover: Start at x = 0 mm",
    "Counter: 1 at frame 6",
    "Mover: frame 10, x = 940 mm",
    "Counter: 2 at frame 11",
    "Waiter: done waiting at frame 12",
    "Counter: 3 at frame 17",
    "GameController: frame 20, loading level 1",
    "Mover: frame 20, x = 1940 mm",
    "Counter: destroyed after 3 counts",
    "LevelGreeter: Awake in level 1 (Level1)",
    "GameController: level 1 was loaded, still here",
    "LevelGreeter: Start at frame 21",
    "GameController: frame 30, screenshot",
    "GameController: frame 40, quitting",
    "GameController: OnApplicationQuit after 40 frames",
};

const char* const kScriptPrefixes[] = {"GameController: ", "Mover: ", "Waiter: ", "Counter: ", "LevelGreeter: "};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> ScriptLines(const std::vector<std::string>& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log)
        for (const char* prefix : kScriptPrefixes)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
    return lines;
}

std::vector<std::string> ExpectedScriptLines(int run)
{
    std::vector<std::string> lines = kScriptLines;
    for (std::string& line : lines)
        if (const size_t at = line.find("{RUN}"); at != std::string::npos)
            line.replace(at, 5, std::to_string(run));
    return lines;
}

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

std::string TempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Writes the demo's data folder with the writer's own tool, so that nothing
// of the writing stays in this process.
bool WriteDemoDataFolder(const fs::path& folder)
{
    fs::remove_all(folder);
    const std::string command = std::string("'") + KAVIO_TEST_DATA_FOLDER_WRITER + "' '" + folder.string() +
                                "' --game '" + KAVIO_TEST_DEMO_DESCRIPTION + "' --scripting-runtime '" +
                                KAVIO_TEST_RUNTIME_LIBRARY + "' --managed '" + KAVIO_TEST_ENGINE_ASSEMBLY +
                                "' --managed '" + KAVIO_TEST_DEMO_ASSEMBLY + "' > /dev/null";
    return std::system(command.c_str()) == 0;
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
        std::error_code error;
        fs::create_hard_link(KAVIO_TEST_PLAYER, s_Root / "KavioPlayer", error);
        if (error)
            fs::copy_file(KAVIO_TEST_PLAYER, s_Root / "KavioPlayer");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    // Runs the executable in batch mode in the root folder until it ends by
    // itself; the exit code, or -1 when it had to be stopped (a safety net
    // far above the game's run time, never reached by a working game).
    static int Play()
    {
        const pid_t child = fork();
        if (child == 0)
        {
            const std::string player = (s_Root / "KavioPlayer").string();
            const fs::path output = s_Root / "player_output.txt";
            FILE* out = std::fopen(output.c_str(), "w");
            if (!out || chdir(s_Root.c_str()) != 0)
                _exit(126);
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
            char* argv[] = {const_cast<char*>(player.c_str()), const_cast<char*>("-batchmode"), nullptr};
            execve(argv[0], argv, environ);
            _exit(127);
        }
        if (child < 0)
            return -2;
        int status = 0;
        for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited)
        {
            if (waited == 300 * 100)
            {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            usleep(10000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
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
        fs::remove(s_Root / "Screenshot.png");
        ASSERT_EQ(Play(), 0) << ReadFile(s_Root / "player_output.txt") << ReadFile(data / "output_log.txt");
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

        EXPECT_EQ(ScriptLines(log), ExpectedScriptLines(run));
        EXPECT_EQ(StoredRuns(), run);

        int width = 0, height = 0;
        EXPECT_TRUE(PngSize(ReadFile(s_Root / "Screenshot.png"), width, height));
        // The batch-mode window's size: made with the system's default size,
        // 640 x 480.
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        // Nothing draws in batch mode: every pixel's colour is black.
        {
            const std::string png = ReadFile(s_Root / "Screenshot.png");
            int w = 0, h = 0, channels = 0;
            unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                          int(png.size()), &w, &h, &channels, 3);
            ASSERT_NE(pixels, nullptr);
            size_t lit = 0;
            for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i)
                lit += pixels[i] != 0;
            stbi_image_free(pixels);
            EXPECT_EQ(lit, 0u);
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
    fs::remove_all(data);
    fs::remove_all(root);
}
} // namespace
