// The player's main routine in this process, on a data folder made by the
// project's writer next to this test binary ("<binary>_Data"): a batch-mode
// run in its order, with every memory label back at its baseline; and a
// graphics device that cannot be made, in a process of its own. The managed
// runtime starts once per process, so each case is one run of PlayerMain.

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
namespace fs = std::filesystem;

// Taken by a start-up pair of the lowest priority: its start-up runs first,
// once the memory manager exists; its clean-up last, after every engine
// clean-up and before the memory manager goes.
// The allocator that serves allocations made before the memory manager is
// set up (static initialisation) also serves the static-string label: what
// static initialisers took there and the shut-down frees leaves its labels
// below the baseline, never above.
LabelCounters s_Baseline;
LabelCounters s_AfterCleanup;
std::array<bool, kMemLabelCount> s_ServedByFallback = {};
bool s_CountersTaken = false;
const bool s_CountersRegistered = RegisterStartupCallback(
    [] {
        s_Baseline = TakeLabelCounters();
        BaseAllocator* fallback = GetMemoryManager().GetAllocator(kMemStaticString);
        for (int label = 0; label < kMemLabelCount; ++label)
            s_ServedByFallback[size_t(label)] = GetMemoryManager().GetAllocator(label) == fallback;
    },
    [] {
        s_AfterCleanup = TakeLabelCounters();
        s_CountersTaken = true;
    },
    INT_MIN);

std::vector<std::string> s_Steps;
// What the run looked like where it matters: after the first scene and just
// before the loop, and once the loop was left.
int s_GameObjectsWhenRunning = -1;
bool s_BatchWindowWhenRunning = false;
bool s_RunningWhenLoopLeft = false;

void RecordStep(const char* step)
{
    s_Steps.push_back(step);
    const std::string name = step;
    if (name == "message loop")
    {
        s_GameObjectsWhenRunning = Object::FindObjectsOfType(Kavio::GameObject::kClassID, nullptr, false);
        s_BatchWindowWhenRunning = IsWindow(GetPlayerState().batchModeWindow) != FALSE;
    }
    if (name == "exit sequence")
        s_RunningWhenLoopLeft = GetPlayerState().running;
}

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

    static std::string s_Data;
    static int s_FirstSceneGameObjects;
};
std::string PlayerMainTest::s_Data;
int PlayerMainTest::s_FirstSceneGameObjects = 0;

int RunPlayer(std::vector<const char*> words)
{
    words.insert(words.begin(), "player");
    return PlayerMain(nullptr, nullptr, int(words.size()), words.data(), SW_SHOWDEFAULT);
}

TEST_F(PlayerMainTest, ABatchModeRunTakesEveryStepInOrderAndLeavesNoMemoryBehind)
{
    SetPlayerStepObserver(RecordStep);
    EXPECT_EQ(RunPlayer({"-batchmode", "-nolog"}), 0);
    SetPlayerStepObserver(nullptr);

    const std::vector<std::string> expected = {
        "locale", "start-up callbacks", "module instance", "cpu check", "command line", "data folder", "log file",
        "crash reporter", "scripting runtime", "engine without graphics", "single instance", "window class",
        "window", "engine with graphics", "first scene", "running", "message loop", "exit sequence",
        "finish shutdown", "unload scripting runtime", "close log file", "restore locale", "exit cleanup"};
    EXPECT_EQ(s_Steps, expected);
    EXPECT_EQ(s_GameObjectsWhenRunning, s_FirstSceneGameObjects);
    EXPECT_TRUE(s_BatchWindowWhenRunning);
    EXPECT_TRUE(s_RunningWhenLoopLeft);
    EXPECT_EQ(GetPlayerState().batchModeWindow, nullptr);
    EXPECT_TRUE(GetPlayerState().shutdownFinished);

    ASSERT_TRUE(s_CountersTaken);
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        const auto& after = s_AfterCleanup[size_t(label)];
        const auto& baseline = s_Baseline[size_t(label)];
        if (s_ServedByFallback[size_t(label)])
        {
            EXPECT_LE(after.first, baseline.first) << GetMemoryLabelName(label);
            EXPECT_LE(after.second, baseline.second) << GetMemoryLabelName(label);
        }
        else
            EXPECT_EQ(after, baseline) << GetMemoryLabelName(label);
    }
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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string log = (fs::path(s_Data).parent_path() / "player_main_device_log.txt").string();
    const std::string logOption = log;
    EXPECT_EXIT(
        {
            SetPlayerStepObserver(InstallFailingDevice);
            RunPlayer({"-batchmode", "-logfile", logOption.c_str()});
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
