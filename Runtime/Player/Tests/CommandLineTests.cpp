/*
 * Checks how start-up options are read from the command line and what they change: log file,
 * screen size, device choice and the hand-over to an already running instance. Tests on the
 * fixture install a word list with Set, usually run ParseCommandLineOptions, then read the result
 * through global getters. That state is process-wide, so it is reset around each fixture test and
 * between word lists that are parsed in turn. The single-instance tests work in pairs: one plays
 * the running instance and launches the disabled ones as the second start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Platform/Windows/SingleInstance.h"
#include "Runtime/Platform/Windows/Tests/SingleInstanceTestSupport.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/CommandLine.h"

namespace
{
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetLogStateForTests();
        ResetCommandLineForTests();
    }
    void Set(std::vector<const char*> words)
    {
        // Fills the program-name place, so the option words begin at index 1 and an empty list
        // still passes a count of 1.
        words.insert(words.begin(), "player");
        // The pointer array ends with this call's by-value vector while tests query afterwards, so
        // the setter must not hold on to it.
        SetCommandLineArguments(words.data(), int(words.size()));
    }
};
} // namespace

TEST_F(CommandLineTest, OptionsCompareCaseInsensitivelyAndNeedTheDash)
{
    Set({"-BatchMode"});
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());

    // Neither word counts: the first lacks the dash, and the second shows that the whole word must
    // match, not just its beginning.
    Set({"batchmode", "-batchmodeX"});
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(IsInteractiveSession());

    // Not interactive is wider than batch mode: this option ends the interactive session while
    // IsBatchMode stays false.
    Set({"-AUTOMATED"});
    EXPECT_FALSE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(CommandLineTest, ValuesRunToTheNextOption)
{
    // The word after -logfile starts with a dash, so it is not taken as a value and still counts
    // as an option itself.
    Set({"-logfile", "-batchmode"});
    EXPECT_EQ(GetCommandLineValue("logfile"), "");
    EXPECT_TRUE(GetCommandLineValues("logfile").empty());
    EXPECT_TRUE(IsBatchMode());

    // Collecting stops at -x, so "c" belongs to that option; the single-value getter returns the
    // first of the collected values.
    Set({"-logfile", "a", "b", "-x", "c"});
    EXPECT_EQ(GetCommandLineValues("logfile"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(GetCommandLineValue("logfile"), "a");
    EXPECT_EQ(GetCommandLineValue("missing"), "");

    // Only the first occurrence counts.
    Set({"-v", "1", "-v", "2"});
    EXPECT_EQ(GetCommandLineValues("v"), (std::vector<std::string>{"1"}));
}

TEST_F(CommandLineTest, StartUpValuesKeepOnlyTheirRanges)
{
    // Each row pairs words with the expected getters, where -1 means no usable request. The rows
    // sit on the edges: width 299 is dropped and 300 kept, height 199 dropped and 200 kept,
    // quality 0 dropped and 1 kept. Text that is not a number also leaves -1.
    struct Case
    {
        std::vector<const char*> words;
        int width, height, quality;
    } cases[] = {
        {{"-screen-width", "299"}, -1, -1, -1},
        {{"-screen-width", "300", "-screen-height", "200"}, 300, 200, -1},
        {{"-screen-height", "199", "-screen-quality", "0"}, -1, -1, -1},
        {{"-screen-quality", "1"}, -1, -1, 1},
        {{"-screen-width", "wide"}, -1, -1, -1},
        {{}, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Without this, the 300 by 200 accepted in the second row could still be there when the
        // third expects -1.
        Reset();
        Set(c.words);
        EXPECT_TRUE(ParseCommandLineOptions());
        EXPECT_EQ(GetRequestedScreenWidth(), c.width);
        EXPECT_EQ(GetRequestedScreenHeight(), c.height);
        EXPECT_EQ(GetRequestedQualityLevel(), c.quality);
    }
}

TEST_F(CommandLineTest, AdapterPopupDialogsAndDeviceOptions)
{
    Set({"-adapter", "-popupwindow", "-no-dialogs", "-force-gles30", "-force-gfx-st"});
    ASSERT_TRUE(ParseCommandLineOptions());
    EXPECT_EQ(GetD3D9AdapterIndex(), 0); // a missing value gives adapter 0
    EXPECT_EQ(GetD3D11AdapterIndex(), 0);
    EXPECT_TRUE(IsPopupWindow());
    EXPECT_TRUE(IsNoDialogsMode());
    EXPECT_EQ(GetGfxDeviceSetup().forcedRenderer, 11);
    EXPECT_EQ(int(GetGfxDeviceSetup().threadingMode), 2);

    Reset();
    Set({"-adapter", "2", "-silent-crashes", "-batchmode", "-force-gfx-direct"});
    ASSERT_TRUE(ParseCommandLineOptions());
    EXPECT_EQ(GetD3D9AdapterIndex(), 2);
    EXPECT_EQ(GetD3D11AdapterIndex(), 2);
    EXPECT_TRUE(IsNoDialogsMode());
    EXPECT_FALSE(IsPopupWindow());
    EXPECT_EQ(GetGfxDeviceSetup().forcedRenderer, 4); // batch mode: the null device
    EXPECT_EQ(int(GetGfxDeviceSetup().threadingMode), 0);

    Reset();
    // With no -adapter at all the index stays -1, which differs from the 0 given by -adapter
    // without a value.
    Set({"-force-d3d9", "-force-gfx-mt"});
    ASSERT_TRUE(ParseCommandLineOptions());
    EXPECT_EQ(GetGfxDeviceSetup().forcedRenderer, 1);
    EXPECT_EQ(int(GetGfxDeviceSetup().threadingMode), 1);
    EXPECT_EQ(GetD3D9AdapterIndex(), -1);
}

TEST_F(CommandLineTest, TheLayersBelowSeeTheDeviceKindTheCommandLineForces)
{
    Set({"-force-opengl"});
    ASSERT_TRUE(ParseCommandLineOptions());
    EXPECT_EQ(GetGraphicsDeviceInterface().GetRenderer(), int(kGfxRendererOpenGL));
    Reset();
    Set({});
    ASSERT_TRUE(ParseCommandLineOptions());
    EXPECT_EQ(GetGraphicsDeviceInterface().GetRenderer(), int(kGfxRendererNull)); // nothing forced
    // The getter returns a reference, so after a null pointer is installed it must still have an
    // object to answer with, and that one reports the null renderer.
    SetGraphicsDeviceInterface(nullptr);
    EXPECT_EQ(GetGraphicsDeviceInterface().GetRenderer(), int(kGfxRendererNull));
}

TEST_F(CommandLineTest, CleanedLogFileGetsEveryMessage)
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/cleaned.txt";
    Set({"-cleanedLogFile", path.c_str()});
    ASSERT_TRUE(ParseCommandLineOptions());
    LogMessage("kept without file and line", 0, "", 3, kModeLog);
    // Both resets come before the read, since text still buffered in an open stream might be
    // missing from the file.
    ResetLogStateForTests();
    ResetCommandLineForTests(); // closes the stream
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    // The empty file name and the line number 3 leave no trace in the output; the message is
    // followed by two newlines.
    EXPECT_EQ(s.str(), "kept without file and line\n\n");
    std::remove(path.c_str());
}

TEST(SingleInstanceIdentity, LastThirtyCharactersWithPunctuationFolded)
{
    // Two 40-character paths that share their last 30 characters.
    const std::string a = "/aaaa/folder/Builds/Game_v1/Player.x86_64";
    const std::string b = "/bbbb/folder/Builds/Game_v1/Player.x86_64";
    ASSERT_EQ(a.size(), 41u);
    EXPECT_EQ(SingleInstanceIdentity(a), SingleInstanceIdentity(b));
    // The 41-character path loses its first 11 characters, so the result starts at the "r" of
    // "folder"; slash, underscore and dot each become a dash.
    EXPECT_EQ(SingleInstanceIdentity(a), "r-Builds-Game-v1-Player-x86-64");
    // A text shorter than 30 characters is kept whole, and neighbouring punctuation is not merged:
    // the colon and the slash give two dashes.
    EXPECT_EQ(SingleInstanceIdentity("C:/a b"), "C--a-b");
}

TEST(CheckSingleInstance, ASecondStartFindsTheRunningInstanceTellsItAndReadsNoFurther)
{
    SingleInstance running(SingleInstanceIdentity(GetExecutablePath()).c_str());
    g_RunningInstance = &running;
    ASSERT_FALSE(running.IsAnotherInstanceRunning());
    // Without a window that answers, the second start goes on.
    EXPECT_EQ(RunSecondStart("SingleInstanceSecondStart.DISABLED_GoesOn"), 0);

    ASSERT_TRUE(RegisterWindowClass(L"KavioWndClass", RunningInstanceWindowProc, 0));
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"Game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(RunSecondStart("SingleInstanceSecondStart.DISABLED_StopsAtTheRunningInstance"), 0);
    EXPECT_EQ(g_HandedText, std::string("dummy", 6)); // with its terminating zero
    EXPECT_EQ(GetForegroundWindow(), window);

    // The window goes first because Windows refuses to unregister a class that still has windows.
    DestroyWindow(window);
    UnregisterWindowClass(L"KavioWndClass");
    // The global points at a local of this test and must not outlive it.
    g_RunningInstance = nullptr;
}

// The DISABLED_ prefix keeps googletest from running this in an ordinary pass; it is meant to be
// started by the test above.
TEST(SingleInstanceSecondStart, DISABLED_GoesOn)
{
    const char* words[] = {"player", "-single-instance"};
    SetCommandLineArguments(words, 2);
    EXPECT_TRUE(ParseCommandLineOptions());
    ASSERT_NE(GetSingleInstance(), nullptr);
    EXPECT_EQ(GetSingleInstance()->GetOtherInstanceWindow(), nullptr);
}

TEST(SingleInstanceSecondStart, DISABLED_StopsAtTheRunningInstance)
{
    const char* words[] = {"player", "-single-instance", "-popupwindow"};
    SetCommandLineArguments(words, 3);
    // False tells the caller to stop starting up, here because the running instance has a window
    // that answers.
    EXPECT_FALSE(ParseCommandLineOptions());
    // The routine still finishes its remaining steps.
    EXPECT_TRUE(IsPopupWindow());
}
