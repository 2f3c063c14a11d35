// The player's main routine in a process of its own, on a data folder made by
// the project's writer next to this test binary ("<binary>_Data"): a
// batch-mode run in its order, with every memory label back at its baseline;
// and a graphics device that cannot be made. The managed runtime starts once
// per process, and PlayerMain ends by releasing the allocators, so each case
// runs PlayerMain in a child process (a death test), which checks what it
// recorded in static storage and reports through its exit code and its
// standard error.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/TerminationSignals.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Windows/Dialogs.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/Tests/Main/PlayerRunLabels.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
namespace fs = std::filesystem;

// The steps' names are literals: recording them allocates nothing.
std::array<const char*, 64> s_Steps = {};
size_t s_StepCount = 0;
// What the run looked like where it matters: after the first scene, just
// before the loop, and once the loop was left.
int s_GameObjectsWhenRunning = -1;
bool s_BatchWindowWhenRunning = false;
bool s_RunningWhenLoopLeft = false;
// What stood when the quit procedure stopped the scripting runtime, and
// whether the persistent object manager outlived the quit procedure.
bool s_EngineUpAtRuntimeShutdown = true;
bool s_PersistentManagerAtRuntimeShutdown = false;
bool s_PersistentManagerAfterTheQuit = true;

void RecordStep(const char* step)
{
    if (s_StepCount < s_Steps.size())
        s_Steps[s_StepCount++] = step;
    const std::string name = step;
    if (name == "message loop")
    {
        // The scene's own game objects: the engine's hidden ones (the
        // renderers' identity transform) are not the scene's.
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(Kavio::GameObject::kClassID, &gameObjects, false);
        s_GameObjectsWhenRunning = int(std::count_if(gameObjects.begin(), gameObjects.end(),
                                                     [](const Object* o) { return o->GetHideFlags() == 0; }));
        s_BatchWindowWhenRunning = IsWindow(GetPlayerState().batchModeWindow) != FALSE;
        // Asked to end at once, as a termination signal does: the loop's
        // first idle pass runs the quit procedure.
        RequestTermination();
    }
    if (name == "exit sequence")
        s_RunningWhenLoopLeft = GetPlayerState().running;
    if (name == "quit: scripting runtime shutdown")
    {
        s_EngineUpAtRuntimeShutdown = IsEngineInitialized();
        s_PersistentManagerAtRuntimeShutdown = GetPersistentObjectManager() != nullptr;
    }
    if (name == "unload scripting runtime")
        s_PersistentManagerAfterTheQuit = GetPersistentObjectManager() != nullptr;
}

// The quit procedure's steps in a run that unloads the engine (in order:
// the engine's clean-up, the scripting runtime's shut-down, then the
// persistent object manager).
const std::vector<std::string> kQuitSteps = {
    "quit: application quit", "quit: background loading queue",   "quit: input shutdown",
    "quit: engine cleanup",   "quit: scripting runtime shutdown", "quit: persistent object manager",
    "quit: hardware report request"};

int RunPlayer(std::vector<const char*> words)
{
    words.insert(words.begin(), "player");
    return PlayerMain(nullptr, nullptr, int(words.size()), words.data(), SW_SHOWDEFAULT);
}

// Collects what differs from the expectation, for the child's report.
struct Problems
{
    std::string text;
    template <class T> void Expect(const T& actual, const T& expected, const std::string& what)
    {
        if (!(actual == expected))
        {
            std::ostringstream line;
            line << what << ": " << ::testing::PrintToString(actual) << ", expected "
                 << ::testing::PrintToString(expected) << "\n";
            text += line.str();
        }
    }
    // The child's end: problems on standard error, exit code 0 when none.
    [[noreturn]] void Report() const
    {
        std::fputs(text.c_str(), stderr);
        std::fflush(nullptr);
        std::_Exit(text.empty() ? 0 : 1);
    }
};

class PlayerMainTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Written by the writer's own tool, so that nothing of the writing
        // stays in this process's allocators before the player starts.
        s_Data = GetExecutablePath() + "_Data";
        fs::remove_all(s_Data);
        const std::string command = std::string("'") + KAVIO_TEST_DATA_FOLDER_WRITER + "' '" + s_Data +
                                    "' --scripting-runtime '" + KAVIO_TEST_RUNTIME_LIBRARY + "' --managed '" +
                                    KAVIO_TEST_ENGINE_ASSEMBLY + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        s_FirstSceneGameObjects = int(DefaultDataFolderDescription().scenes[0].gameObjects.size());
    }
    static void TearDownTestSuite() { fs::remove_all(s_Data); }
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    static std::string s_Data;
    static int s_FirstSceneGameObjects;
};
std::string PlayerMainTest::s_Data;
int PlayerMainTest::s_FirstSceneGameObjects = 0;

// The steps up to the window, and from the loop on, in every run.
const std::vector<std::string> kStepsToTheWindow = {
    "locale",          "start-up callbacks", "module instance", "cpu check",           "command line",
    "data folder",     "log file",           "crash reporter",  "scripting runtime",   "engine without graphics",
    "single instance", "window class",       "window",          "engine with graphics"};
std::vector<std::string> Join(std::vector<std::string> steps, const std::vector<std::string>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// The loop's first idle pass runs the quit procedure.
const std::vector<std::string> kStepsFromTheLoop =
    Join(Join({"message loop"}, kQuitSteps), {"exit sequence", "finish shutdown", "unload scripting runtime",
                                              "close log file", "restore locale", "exit cleanup"});

void ExpectTheQuitOrder(Problems& problems)
{
    problems.Expect(s_EngineUpAtRuntimeShutdown, false, "engine up when the scripting runtime shut down");
    problems.Expect(s_PersistentManagerAtRuntimeShutdown, true,
                    "persistent object manager alive when the scripting runtime shut down");
    problems.Expect(s_PersistentManagerAfterTheQuit, false, "persistent object manager alive after the quit");
}

[[noreturn]] void RunAndCheck(const std::vector<const char*>& words, const std::vector<std::string>& expectedSteps,
                              bool batchMode, int firstSceneGameObjects)
{
    SetPlayerStepObserver(RecordStep);
    const int exitCode = RunPlayer(words);
    SetPlayerStepObserver(nullptr);

    Problems problems;
    problems.Expect(exitCode, 0, "exit code");
    problems.Expect(std::vector<std::string>(s_Steps.begin(), s_Steps.begin() + s_StepCount), expectedSteps, "steps");
    problems.Expect(s_GameObjectsWhenRunning, firstSceneGameObjects, "game objects of the first scene");
    problems.Expect(s_BatchWindowWhenRunning, batchMode, "batch-mode window during the loop");
    // The quit procedure cleared it, and no script cancelled.
    problems.Expect(s_RunningWhenLoopLeft, false, "running flag when the loop was left");
    ExpectTheQuitOrder(problems);
    problems.Expect(GetPlayerState().batchModeWindow == nullptr, true, "batch-mode window destroyed");
    problems.Expect(GetPlayerState().shutdownFinished, true, "shut-down finished");
    problems.Expect(GetPlayerRunLabels().taken, true, "label counters taken");
    // Where operator new is routed through the memory manager, the stores
    // that live for the whole process (the command line's words, the window
    // layer's state, the log file's name) stay in allocators the labels
    // share: the labels' own balance shows only where new is not routed.
#if !KAVIO_TEST_NEW_ROUTED
    if (GetPlayerRunLabels().taken)
        problems.text += PlayerRunLabelProblems();
#endif
    problems.Report();
}

// Batch mode leaves out the configuration dialog, the player preferences,
// input, the resolution and the cursor lock.
TEST_F(PlayerMainTest, ABatchModeRunTakesEveryStepInOrderAndLeavesNoMemoryBehind)
{
    const std::vector<std::string> steps = Join(Join(kStepsToTheWindow, {"first scene", "running"}), kStepsFromTheLoop);
    EXPECT_EXIT(RunAndCheck({"-batchmode", "-nolog"}, steps, true, s_FirstSceneGameObjects),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(PlayerMainTest, AWindowedRunTakesTheDialogPreferencesInputAndResolutionStepsToo)
{
    const std::vector<std::string> steps =
        Join(Join(kStepsToTheWindow, {"configuration dialog", "player preferences", "raw input", "start-up resolution",
                                      "bind input window", "first scene", "cursor lock", "running"}),
             kStepsFromTheLoop);
    // The first kind the selection asks for gets a null device, standing in
    // for a working one (the OpenGL start is the process tests' case).
    SetRealGfxDeviceFactoryForTests([](int, bool) { return CreateNullGfxDevice(); });
    EXPECT_EXIT(RunAndCheck({"-nolog"}, steps, false, s_FirstSceneGameObjects), ::testing::ExitedWithCode(0), "");
    SetRealGfxDeviceFactoryForTests(nullptr);
}

// The command line's requested width reaches the player preferences before
// the resolution is applied, and only when it is large enough.
// (The configuration dialog before it may store a width of its own.)
int s_WidthBefore = -2;
int s_StoredWidth = -2;
int StoredWidth()
{
    return HasPlayerPrefsKey("Screenmanager Resolution Width") ? GetPlayerPrefsInt("Screenmanager Resolution Width", -1)
                                                               : -1;
}
void CheckWidthPreference(const char* step)
{
    const std::string name = step;
    // The settings are loaded: the previous runs' preferences go first.
    if (name == "window class")
        DeleteAllPlayerPrefs();
    if (name == "player preferences")
        s_WidthBefore = StoredWidth();
    if (name == "raw input")
        s_StoredWidth = StoredWidth();
    if (name == "message loop")
        RequestTermination();
}

// expected: the width stored after the command line's values, -1 for the
// one stored before them.
[[noreturn]] void RunWithScreenWidth(const char* width, int expected)
{
    SetRealGfxDeviceFactoryForTests([](int, bool) { return CreateNullGfxDevice(); });
    SetPlayerStepObserver(CheckWidthPreference);
    const int exitCode = RunPlayer({"-nolog", "-screen-width", width});
    SetPlayerStepObserver(nullptr);
    std::fflush(nullptr);
    _exit(exitCode == 0 && s_StoredWidth == (expected == -1 ? s_WidthBefore : expected) ? 0 : 1);
}

TEST_F(PlayerMainTest, TheRequestedWidthIsStoredOnlyFrom300Up)
{
    EXPECT_EXIT(RunWithScreenWidth("250", -1), ::testing::ExitedWithCode(0), "");
    // (Not the settings' default width, which the dialog may store itself.)
    EXPECT_EXIT(RunWithScreenWidth("1111", 1111), ::testing::ExitedWithCode(0), "");
}

// "Quit" in the configuration dialog: the exit sequence follows at once, no
// scene is loaded, and the process ends with exit code 0.
void PressQuitOnceShown(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (dialog)
        SendMessageW(dialog, WM_COMMAND, 2, 0); // the "Quit" button
    else
        SetTimer(nullptr, 0, 10, PressQuitOnceShown);
}

void RecordStepAndQuitTheDialog(const char* step)
{
    RecordStep(step);
    if (std::string(step) == "configuration dialog")
    {
        SetHeadlessDialogAnswering(false);
        SetTimer(nullptr, 0, 10, PressQuitOnceShown);
    }
}

TEST_F(PlayerMainTest, QuitInTheConfigurationDialogEndsTheRunBeforeAnyScene)
{
    SetRealGfxDeviceFactoryForTests([](int, bool) { return CreateNullGfxDevice(); });
    EXPECT_EXIT(
        {
            SetPlayerStepObserver(RecordStepAndQuitTheDialog);
            const int exitCode = RunPlayer({"-nolog"});
            SetPlayerStepObserver(nullptr);
            // The shut-down runs the quit procedure itself.
            std::vector<std::string> expected =
                Join(Join(Join(kStepsToTheWindow, {"configuration dialog", "exit sequence", "finish shutdown"}), kQuitSteps),
                     {"unload scripting runtime", "close log file", "restore locale", "exit cleanup"});
            Problems problems;
            problems.Expect(exitCode, 0, "exit code");
            problems.Expect(std::vector<std::string>(s_Steps.begin(), s_Steps.begin() + s_StepCount), expected, "steps");
            ExpectTheQuitOrder(problems);
            problems.Expect(s_GameObjectsWhenRunning, -1, "no scene loaded");
            std::fputs(problems.text.c_str(), stderr);
            std::fflush(nullptr);
            std::_Exit(problems.text.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    SetRealGfxDeviceFactoryForTests(nullptr);
}

// The crash callback copies the data folder's log, whatever the run chose.
TEST_F(PlayerMainTest, TheCrashCallbackCopiesTheDataFoldersLogIntoTheCrashFolder)
{
    const fs::path crash = fs::path(s_Data).parent_path() / "player_main_crash";
    fs::create_directories(crash);
    std::ofstream(crash / "output_log.txt") << "an older copy\n";
    std::ofstream(fs::path(s_Data) / "output_log.txt") << "the run's log\n";
    testing::internal::CaptureStdout();
    CopyLogIntoCrashFolder(crash.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "**** Crash! ****\n");
    std::ifstream in(crash / "output_log.txt");
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "the run's log\n");
    fs::remove_all(crash);
    fs::remove(fs::path(s_Data) / "output_log.txt");
}

// A device that cannot be made, through the graphics device's owner interface.
class FailingDevice : public GraphicsDeviceInterface
{
public:
    bool CreateDevice() override { return false; }
};

void InstallFailingDevice(const char* step)
{
    static FailingDevice s_Device;
    // After the command line, which installs its own device owner.
    if (std::string(step) == "engine with graphics")
        SetGraphicsDeviceInterface(&s_Device);
}

TEST_F(PlayerMainTest, AGraphicsDeviceThatCannotBeMadeIsFatal)
{
    const std::string log = (fs::path(s_Data).parent_path() / "player_main_device_log.txt").string();
    EXPECT_EXIT(
        {
            SetPlayerStepObserver(InstallFailingDevice);
            RunPlayer({"-batchmode", "-logfile", log.c_str()});
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("InitializeEngineGraphics failed\n"
                              "PlayerInitEngineGraphics: InitializeEngineGraphics failed\n"
                              "Error\nFailed to initialize player\nDetails:\nInitializeEngineGraphics failed\n"),
              std::string::npos)
        << text.str();
    fs::remove(log);
}
} // namespace
