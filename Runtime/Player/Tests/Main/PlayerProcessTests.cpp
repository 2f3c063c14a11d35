// The player executable run as a finished game runs: a copy of KavioPlayer
// (a hard link, so that its own path is the copy's) next to data folders
// made by the project's data-folder writer, each case its own process. The
// cases check the exit code, the log file and the texts the player prints,
// which go to standard output until the log file is chosen and opened.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/SingleInstance.h"
#include "Runtime/Platform/Windows/Tests/SingleInstanceTestSupport.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

const char* const kVersionLine = "Initialize engine version: 4.5.1f3 (73cd57f80e3e)\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The headless error dialog prints its caption, then its texts a line each.
std::string ErrorDialogText(const std::string& title, const std::string& details)
{
    return "Error\n" + title + "\nDetails:\n" + details + "\n";
}

struct PlayerRun
{
    int exitCode = -1;
    std::string output; // standard output and standard error
};

class PlayerProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Template = fs::path(TempRoot()) / "player_process_template";
        fs::remove_all(s_Template);
        DataFolderDescription description = DefaultDataFolderDescription();
        description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY};
        ASSERT_TRUE(WriteDataFolder(s_Template.string(), description));
    }
    static void TearDownTestSuite() { fs::remove_all(s_Template); }

    static std::string TempRoot()
    {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && *tmp ? tmp : "/tmp";
    }

    void SetUp() override
    {
        std::string root = TempRoot() + "/player_process_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // The player as "<root>/<name>"; a hard link where the file system
    // allows one, else a copy.
    fs::path MakeExecutable(const std::string& name)
    {
        const fs::path path = m_Root / name;
        std::error_code error;
        fs::create_hard_link(KAVIO_TEST_PLAYER, path, error);
        if (error)
            fs::copy_file(KAVIO_TEST_PLAYER, path);
        return path;
    }

    // A copy of the demo game's data folder as "<root>/<name>".
    fs::path MakeDataFolder(const std::string& name)
    {
        const fs::path folder = m_Root / name;
        fs::copy(s_Template, folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return folder;
    }

    // Runs the executable in the root folder, with "KAVIO_LOG_FILE" set to
    // `logFileVariable` (empty: unset).
    PlayerRun Run(const fs::path& executable, const std::vector<std::string>& arguments,
                  const std::string& logFileVariable = "")
    {
        std::vector<std::string> set;
        if (!logFileVariable.empty())
            set.push_back("KAVIO_LOG_FILE=" + logFileVariable);
        PlayerChildProcess child;
        child.environment = EnvironmentWith(set, {"KAVIO_LOG_FILE"});
        child.words = {executable.string()};
        child.words.insert(child.words.end(), arguments.begin(), arguments.end());
        child.folder = m_Root;
        const fs::path outputPath = m_Root / "player_output.txt";
        child.output = outputPath;
        // The player runs until something asks it to end.
        child.terminateAtOnce = true;
        // This thread's messages are pumped meanwhile: a test may play the
        // running instance that the player looks for.
        child.whileWaiting = []
        {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        };
        PlayerRun run;
        run.exitCode = child.Run();
        run.output = ReadFile(outputPath);
        fs::remove(outputPath);
        return run;
    }

    static fs::path s_Template;
    fs::path m_Root;
};
fs::path PlayerProcess::s_Template;

TEST_F(PlayerProcess, ABatchModeRunPlaysTheDemoGameAndEndsWithExitCodeZero)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    const fs::path data = MakeDataFolder("Data");
    const PlayerRun run = Run(player, {"-batchmode"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Before the settings are read everything goes to standard output.
    EXPECT_NE(run.output.find("Mono path[0] = '" + (data / "Managed").string() + "'\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Mono path[1] = '" + (data / "Mono").string() + "'\n"), std::string::npos) << run.output;
    const std::string log = ReadFile(data / "output_log.txt");
    EXPECT_NE(log.find(kVersionLine), std::string::npos) << log;
    // Batch mode shows no dialog.
    EXPECT_EQ((run.output + log).find("Error\n"), std::string::npos) << run.output << log;
}

// Without batch mode the device selection finds no Direct3D and ends at
// OpenGL, which the player draws its window with.
TEST_F(PlayerProcess, AnInteractiveStartFallsToOpenGL)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    const fs::path data = MakeDataFolder("Data");
    const PlayerRun run = Run(player, {});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadFile(data / "output_log.txt");
    EXPECT_NE(log.find("D3D9/D3D11 initialization failed, trying OpenGL\n"), std::string::npos) << log;
    EXPECT_NE(log.find("OpenGL:\n    Version:  OpenGL "), std::string::npos) << log;
    EXPECT_EQ((run.output + log).find("Error\n"), std::string::npos) << run.output << log;
}

// The same on real windows: the desktop backend over a virtual X server,
// whose OpenGL contexts are SDL's. (What SDL and the X libraries keep for the
// process is not the player's: the child runs without the leak check.)
TEST_F(PlayerProcess, AnInteractiveStartUnderAVirtualXServerRunsOnOpenGL)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string previousAsan = asan ? asan : "";
    setenv("KAVIO_WINDOW_BACKEND", "desktop", 1);
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ASAN_OPTIONS", (previousAsan + (previousAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    const fs::path player = MakeExecutable("KavioPlayer");
    const fs::path data = MakeDataFolder("Data");
    const PlayerRun run = Run(player, {});
    unsetenv("KAVIO_WINDOW_BACKEND");
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    if (asan)
        setenv("ASAN_OPTIONS", previousAsan.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadFile(data / "output_log.txt");
    EXPECT_NE(log.find("D3D9/D3D11 initialization failed, trying OpenGL\n"), std::string::npos) << log;
    EXPECT_NE(log.find("OpenGL:\n    Version:  OpenGL "), std::string::npos) << log;
    // The server's screen, not the headless layer's desktop.
    EXPECT_NE(log.find("desktop: 1024x768"), std::string::npos) << log;
    EXPECT_EQ((run.output + log).find("Error\n"), std::string::npos) << run.output << log;
}

TEST_F(PlayerProcess, TheDataFolderNamedAfterTheExecutableComesBeforeData)
{
    struct Case
    {
        std::vector<std::string> folders;
        std::string used;
    };
    for (const Case& c : {Case{{"Game_Data", "Data"}, "Game_Data"}, Case{{"Data"}, "Data"}})
    {
        SCOPED_TRACE(c.used);
        const fs::path player = MakeExecutable("Game");
        for (const std::string& folder : c.folders)
            MakeDataFolder(folder);
        const PlayerRun run = Run(player, {"-batchmode"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& folder : c.folders)
            EXPECT_EQ(fs::exists(m_Root / folder / "output_log.txt"), folder == c.used) << folder;
        for (const std::string& folder : c.folders)
            fs::remove_all(m_Root / folder);
        fs::remove(player);
    }
}

// The detail names the executable as plain text, never as a format.
TEST_F(PlayerProcess, ANamedFolderWithoutMainDataAndNoDataFolderIsFatal)
{
    for (const char* name : {"Game", "Game%s%n"})
    {
        SCOPED_TRACE(name);
        const fs::path player = MakeExecutable(name);
        fs::create_directory(m_Root / (std::string(name) + "_Data"));
        const std::string detail = std::string("There should be '") + name + "_Data'\r\nfolder next to the executable";
        const PlayerRun run = Run(player, {"-batchmode"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, detail + "\n" + ErrorDialogText("Data folder not found", detail));
        fs::remove(player);
    }
}

// Each row of the start-up failures that a data folder can provoke: the
// details printed and collected, then the error dialog with its title.
TEST_F(PlayerProcess, StartUpFailuresShowTheirTitleAndDetailsAndExitWithCodeOne)
{
    struct Case
    {
        const char* name;
        void (*spoil)(const fs::path& data);
        const char* title;
        std::vector<std::string> details;
    };
    const Case cases[] = {
        {"a scripting runtime without three entry points",
         [](const fs::path& data)
         {
             fs::copy_file(KAVIO_TEST_RUNTIME_LIBRARY_WITHOUT_THREE, data / "Mono" / "libmono.so",
                           fs::copy_options::overwrite_existing);
         },
         "Failed to load mono",
         {"mono: function mono_kavio_set_embeddinghostname not found",
          "mono: function mono_kavio_class_is_interface not found", "mono: function g_free not found"}},
        {"a mainData whose settings cannot be read",
         [](const fs::path& data) { fs::resize_file(data / "mainData", 100); },
         "Failed to initialize player",
         {"Could..... not preload global game manager #0   i=0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path player = MakeExecutable("KavioPlayer");
        const fs::path data = MakeDataFolder("Data");
        c.spoil(data);
        const PlayerRun run = Run(player, {"-batchmode"});
        EXPECT_EQ(run.exitCode, 1);
        std::string details;
        for (const std::string& detail : c.details)
        {
            EXPECT_NE(run.output.find(detail + "\n"), std::string::npos) << run.output;
            details += (details.empty() ? "" : "\r\n") + detail;
        }
        EXPECT_NE(run.output.find(ErrorDialogText(c.title, details)), std::string::npos) << run.output;
        fs::remove_all(data);
        fs::remove(player);
    }
}

// PlayerSettings forceSingleInstance: with another instance of the same
// executable path running (this test plays it), start-up stops.
TEST_F(PlayerProcess, AForcedSingleInstanceRefusesASecondStart)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    DataFolderDescription description = DefaultDataFolderDescription();
    description.forceSingleInstance = true;
    description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
    description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY};
    ASSERT_TRUE(WriteDataFolder((m_Root / "Data").string(), description));

    SingleInstance running(SingleInstanceIdentity(player.string()).c_str());
    g_RunningInstance = &running;
    ASSERT_FALSE(running.IsAnotherInstanceRunning());
    ASSERT_TRUE(RegisterWindowClass(L"KavioWndClass", RunningInstanceWindowProc, 0));
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"Game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    const PlayerRun run = Run(player, {"-batchmode"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string all = run.output + ReadFile(m_Root / "Data" / "output_log.txt");
    // No detail is collected for this one.
    EXPECT_NE(all.find("Error\nPlayer is already running\nDetails:\n"), std::string::npos) << all;
    EXPECT_EQ(g_HandedText, std::string("dummy", 6)); // with its terminating zero

    DestroyWindow(window);
    UnregisterWindowClass(L"KavioWndClass");
    g_RunningInstance = nullptr;
}

TEST_F(PlayerProcess, WithoutDialogsAFatalErrorExitsAtOnce)
{
    for (const char* option : {"-no-dialogs", "-silent-crashes"})
    {
        SCOPED_TRACE(option);
        const fs::path player = MakeExecutable("KavioPlayer");
        const fs::path data = MakeDataFolder("Data");
        fs::copy_file(KAVIO_TEST_RUNTIME_LIBRARY_WITHOUT_THREE, data / "Mono" / "libmono.so",
                      fs::copy_options::overwrite_existing);
        const PlayerRun run = Run(player, {"-batchmode", option});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("mono: function g_free not found\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Error\n"), std::string::npos) << run.output;
        fs::remove_all(data);
        fs::remove(player);
    }
}

// Where the log goes: "nolog" wins over everything, "KAVIO_LOG_FILE" replaces
// a chosen name, "logfile" without a value keeps the data folder's default.
TEST_F(PlayerProcess, TheLogFileFollowsTheOptionsAndTheVariable)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string variable; // relative to the root; empty: unset
        std::string log;      // relative to the root; empty: no log file
    };
    const Case cases[] = {
        {{"-batchmode", "-nolog"}, "y.txt", ""},
        {{"-logfile", "-batchmode"}, "", "Data/output_log.txt"},
        {{"-batchmode", "-logfile", "x.txt"}, "y.txt", "y.txt"},
        {{"-batchmode", "-logfile", "x.txt"}, "", "x.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.log.empty() ? "no log" : c.log);
        const fs::path player = MakeExecutable("KavioPlayer");
        const fs::path data = MakeDataFolder("Data");
        const PlayerRun run =
            Run(player, c.arguments, c.variable.empty() ? std::string() : (m_Root / c.variable).string());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const char* candidate : {"Data/output_log.txt", "x.txt", "y.txt"})
            EXPECT_EQ(fs::exists(m_Root / candidate), c.log == candidate) << candidate;
        const std::string log = c.log.empty() ? run.output : ReadFile(m_Root / c.log);
        EXPECT_NE(log.find(kVersionLine), std::string::npos) << log;
        for (const char* candidate : {"x.txt", "y.txt"})
            fs::remove(m_Root / candidate);
        fs::remove_all(data);
        fs::remove(player);
    }
}

// Deleting the previous log takes a file only: a folder named as the log
// keeps everything in it.
TEST_F(PlayerProcess, ALogNamedAfterAFolderLeavesTheFolderAlone)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    MakeDataFolder("Data");
    fs::create_directory(m_Root / "kept");
    std::ofstream(m_Root / "kept" / "inside.txt") << "keep me\n";
    const PlayerRun run = Run(player, {"-batchmode", "-logfile", "kept"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(m_Root / "kept" / "inside.txt"), "keep me\n");
}

// Watching the log while the game runs: "-logfile /dev/stdout" writes the
// whole log to the player's own output, and deleting the previous log takes
// neither that link of the system's nor a link made to a log file, whose
// file is written on. (The link of the test's own comes first: a player that
// unlinks it would unlink the system's too when run by root.)
TEST_F(PlayerProcess, ALogNamedAfterALinkOrADeviceKeepsItAndStandardOutputShowsTheLog)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    const fs::path data = MakeDataFolder("Data");
    std::ofstream(m_Root / "kept.txt") << "earlier\n";
    fs::create_symlink("kept.txt", m_Root / "link.txt");
    PlayerRun run = Run(player, {"-batchmode", "-logfile", "link.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(fs::is_symlink(m_Root / "link.txt"));
    const std::string log = ReadFile(m_Root / "kept.txt");
    EXPECT_EQ(log.rfind("earlier\n", 0), 0u) << log;
    EXPECT_NE(log.find(kVersionLine), std::string::npos) << log;

    const fs::path system = fs::read_symlink("/dev/stdout");
    run = Run(player, {"-batchmode", "-logfile", "/dev/stdout"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(kVersionLine), std::string::npos) << run.output;
    EXPECT_EQ(fs::read_symlink("/dev/stdout"), system);
    EXPECT_FALSE(fs::exists(data / "output_log.txt"));
}

TEST_F(PlayerProcess, ThePreviousRunsLogIsDeletedFirst)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    const fs::path data = MakeDataFolder("Data");
    std::ofstream(data / "output_log.txt") << "left from the previous run\n";
    const PlayerRun run = Run(player, {"-batchmode"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadFile(data / "output_log.txt");
    EXPECT_EQ(log.find("previous run"), std::string::npos) << log;
    EXPECT_NE(log.find(kVersionLine), std::string::npos) << log;
}

// A forced Direct3D 11 finds no API library, says so, and the selection
// goes on to OpenGL, which the game plays on.
TEST_F(PlayerProcess, AForcedDirect3D11StartFallsToOpenGL)
{
    const fs::path player = MakeExecutable("KavioPlayer");
    const fs::path data = MakeDataFolder("Data");
    const PlayerRun run = Run(player, {"-force-d3d11"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadFile(data / "output_log.txt");
    const size_t forcing = log.find("Forcing GfxDevice: 2\n");
    const size_t missing = log.find("d3d11: no D3D11 installed\n");
    const size_t opengl = log.find("OpenGL:\n    Version:  OpenGL ");
    EXPECT_NE(forcing, std::string::npos) << log;
    EXPECT_NE(missing, std::string::npos) << log;
    EXPECT_NE(opengl, std::string::npos) << log;
    EXPECT_LT(forcing, missing);
    EXPECT_LT(missing, opengl);
    EXPECT_EQ((run.output + log).find("Error\n"), std::string::npos) << run.output << log;
}
} // namespace
