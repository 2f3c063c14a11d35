// One frame's steps, recorded behind every owner interface and frame hook,
// against the frame routine's list: in batch mode, with a device, and with
// the conditional steps (zero time scale, stereo modes, a device that turns
// invalid, a lost device). Then presenting and the frame pacing decisions.

#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/Loop/FrameRecorder.h"
#include "Runtime/Player/Tests/Time/TimeManagerTestSupport.h"

namespace gotest
{
namespace
{
// Log lines caught during a test land in this shared list, while the steps of a frame land in
// Record(). A test usually runs one frame through RunFrame and compares the returned steps with a
// list joined from the pieces below, then checks the messages here. Both lists outlive a single
// test, so SetUp empties them, and a test that expects an exact number of messages after an
// earlier part clears this one again.
std::vector<std::string>& s_Logged = LoggedLines();

// A network manager whose per-frame update is recorded.
class RecordingNetworkManager : public GlobalGameManager
{
public:
    RecordingNetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    int GetClassID() const override { return int(ClassID::NetworkManager); }
    // The note lands between "hook4" and "particles.StartFrame" in kAfterFixedSteps, so the place
    // of the network update in the frame is checked as well.
    void NetworkUpdate() override { Note("network.Update"); }
    static void Register()
    {
        // The base class has to be known first, because the registration below names it as the
        // parent.
        EnsureClassRegistered(ClassID::GlobalGameManager);
        Object::RegisterClass(ClassID::NetworkManager, ClassID::GlobalGameManager, "NetworkManager",
                              sizeof(RecordingNetworkManager), ProduceObjectOfClass<RecordingNetworkManager>, false);
    }
};

// Handed to the TimeWorld constructor by the fixture, so that the class ID already leads to the
// recording manager when SetUp produces one from that ID.
void RegisterNetworkManagerOwner()
{
    RegisterClassImplementation(int(ClassID::NetworkManager),
                                ClassCallbacks {RecordingNetworkManager::Register, nullptr, nullptr, nullptr});
}

typedef std::vector<std::string> Steps;

// Appends the parts in the order given, which is the order the frame must run them in. A part can
// be a named piece or a literal such as {"hook5"}, so a test writes a conditional step in its
// place.
Steps Join(std::initializer_list<Steps> parts)
{
    Steps all;
    for (const Steps& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The frame's steps in order, in pieces the conditional cases vary.
const Steps kFrameStart = {"procedural.Update(0)"};
// A piece of its own because it moves: when the device presents at the frame's end, this step is
// recorded there and not at the start.
const Steps kPresentStart = {"device.ClearFrameStats"};
const Steps kBackgroundAndInput = {"sceneNodes.Update", "renderBuffers.Collect(15)", "text.FreeUnused(5)", "hook15",
                                   "input.ProcessInput", "delayed(4)"};
// One fixed step. "hook6" is left out because it runs once a frame, however many fixed steps are
// due; FirstFixedStep puts it in front.
const Steps kFixedStep = {"audio.FixedUpdate", "scripts.FixedUpdate", "hook1", "hook14",
                          "hook7",             "hook10",              "hook2", "delayed(1)"};
// "delayed(2)" occurs twice here, and "hook14" both here and in kFixedStep, so finding either by
// name gives only its first occurrence. Comparing the whole list is what pins each one down.
const Steps kAfterFixedSteps = {"hook8",         "hook11",     "gui.Dispatch", "scripts.SendMouseEvents(1,1)",
                                "hook12",        "scripts.Update", "delayed(2)", "hook3",
                                "hook14",        "hook4",      "network.Update", "particles.StartFrame",
                                "scripts.LateUpdate", "delayed(2)", "audio.Update", "particles.UpdateAllEmitters"};
// Kept apart from its neighbours because a frame with an invalid device leaves it out, while the
// particle and renderer steps after it still run.
const Steps kCloth = {"hook9"};
const Steps kParticlesAndRenderers = {"particles.FinishFrame", "renderers.UpdateAll"};
// Run in batch mode too; it is an invalid device that drops them, not the lack of rendering.
const Steps kValidDeviceUpdates = {"renderers.Skinned(1)", "audio.UpdateVideoTextures"};
const Steps kPreRender = {"hook17"};
const Steps kRendering = {"device.BeginFrame", "cameras.RenderOffscreen", "cameras.Render", "hook16", "gui.Repaint",
                          "cursor.Draw"};
// kRendering without "gui.Repaint". It is searched for as one unbroken run, so the cursor must
// follow "hook16" directly.
const Steps kRenderingNoGUI = {"device.BeginFrame", "cameras.RenderOffscreen", "cameras.Render", "hook16",
                               "cursor.Draw"};
// Runs in every kind of frame compared below: in batch mode, with a device, and when rendering was
// skipped.
const Steps kAfterRendering = {"delayed(32)", "screenshot.Update"};
// Absent in batch mode, but present when rendering is skipped for an invalid device, since
// "device.BeginFrame" has been recorded by then.
const Steps kDeviceFrameEnd = {"device.EndFrame"};
// "input.ResetInputAxes", when it is due, comes between "shaders.ReleasePending" and "hook18", so
// a frame with that step does not contain this piece unbroken.
const Steps kFrameEnd = {"sceneNodes.EndOfFrame", "screen.UpdatePendingResolution", "input.ClearFrameState",
                         "shaders.ReleasePending", "hook18"};

class PlayerLoopTest : public ::testing::Test
{
protected:
    // world is declared before recorder, so it is constructed first and destroyed last.
    PlayerLoopTest() : world(RegisterNetworkManagerOwner) {}
    void SetUp() override
    {
        s_Logged.clear();
        AddLogListener(CaptureLogLine);
        // Produced by class ID, which gives the recording manager only because the constructor has
        // registered it for that ID.
        SetGameManagerAt(kNetworkManagerSlot, ProduceManagerFromCode(int(ClassID::NetworkManager)));
        world.time->ResetTime();
        // Comes last, so that nothing the setup itself caused is left in the record.
        Record().clear();
    }
    void TearDown() override { ReleaseLogListeners(); }

    Steps FirstFixedStep() { return Join({{"hook6"}, kFixedStep}); }
    // Runs one frame and returns a copy of its steps, so the result stays valid when the next call
    // clears the record. The return value of PlayerLoop is dropped here; a test that needs it
    // calls PlayerLoop itself.
    Steps RunFrame(bool batchMode)
    {
        Record().clear();
        PlayerLoop(batchMode);
        return Record();
    }

    TimeWorld world;
    FrameRecorder recorder;
};

TEST_F(PlayerLoopTest, BatchModeFrameRunsTheStepsInOrderWithoutRendering)
{
    // Compared with a device frame, the mouse-inside-window step, kRendering and kDeviceFrameEnd
    // are missing; everything else is the same.
    const Steps expected = Join({kFrameStart, kPresentStart, kBackgroundAndInput, FirstFixedStep(), kAfterFixedSteps,
                                 kCloth, kParticlesAndRenderers, kValidDeviceUpdates, kPreRender, kAfterRendering,
                                 kFrameEnd});
    EXPECT_EQ(RunFrame(true), expected);
    EXPECT_EQ(GetPlayerFrameCount(), 1);
}

TEST_F(PlayerLoopTest, DeviceFrameRendersAndEndsTheDeviceFrame)
{
    const Steps expected = Join({kFrameStart, {"screen.SetMouseInsideWindow(0)"}, kPresentStart, kBackgroundAndInput,
                                 FirstFixedStep(), kAfterFixedSteps, kCloth, kParticlesAndRenderers,
                                 kValidDeviceUpdates, kPreRender, kRendering, kAfterRendering, kDeviceFrameEnd,
                                 kFrameEnd});
    EXPECT_EQ(RunFrame(false), expected);
    // The list above has no "device.Present", so the rendered frame is still waiting to be shown.
    EXPECT_TRUE(IsFrameRendered());
}

TEST_F(PlayerLoopTest, ConditionalStepsFollowTimeScaleStereoModeAndDeviceState)
{
    // Time scale 0: the zero-time-scale hook runs before the fixed loop too.
    world.time->SetTimeScale(0.0f);
    // The first frame after the time reset still has a fixed step due, even at scale 0, so "hook5"
    // and "hook6" both appear, in that order.
    Steps expected = Join({kFrameStart, kPresentStart, kBackgroundAndInput, {"hook5"}, FirstFixedStep(),
                           kAfterFixedSteps, kCloth, kParticlesAndRenderers, kValidDeviceUpdates, kPreRender,
                           kAfterRendering, kFrameEnd});
    EXPECT_EQ(RunFrame(true), expected);
    // ... and once the frame clock stands, no fixed step runs.
    expected = Join({kFrameStart, kPresentStart, kBackgroundAndInput, {"hook5"}, kAfterFixedSteps, kCloth,
                     kParticlesAndRenderers, kValidDeviceUpdates, kPreRender, kAfterRendering, kFrameEnd});
    EXPECT_EQ(RunFrame(true), expected);
    // Back to normal time before the stereo cases, which look only at the rendering part of each
    // frame and not at its full list.
    world.time->SetTimeScale(1.0f);

    // The stereo modes 1, 2, 4 and 8 skip the GUI repaint; 3 does not.
    for (int mode : {1, 2, 3, 4, 8})
    {
        recorder.device.stereoMode = mode;
        const Steps steps = RunFrame(false);
        const bool repainted = std::find(steps.begin(), steps.end(), "gui.Repaint") != steps.end();
        EXPECT_EQ(repainted, mode == 3) << mode;
        if (mode != 3)
        {
            const auto start = std::search(steps.begin(), steps.end(), kRenderingNoGUI.begin(), kRenderingNoGUI.end());
            EXPECT_NE(start, steps.end()) << mode;
        }
    }
}

TEST_F(PlayerLoopTest, InvalidDeviceSkipsRenderingClothSkinningAndMovies)
{
    // Invalid, and recovers once at the frame's start only: the frame runs,
    // without the device-valid steps, and the rendering is skipped.
    recorder.device.valid = false;
    // The single recovery is used up by the check at the frame's start. The second
    // "device.HandleInvalidState", after "device.BeginFrame", finds none left, and that is where
    // rendering is given up.
    recorder.device.recoveries = 1;
    const Steps expected = Join({{"device.HandleInvalidState"}, kFrameStart, {"screen.SetMouseInsideWindow(0)"},
                                 kPresentStart, kBackgroundAndInput, FirstFixedStep(), kAfterFixedSteps,
                                 kParticlesAndRenderers, kPreRender,
                                 {"device.BeginFrame", "device.HandleInvalidState"}, kAfterRendering,
                                 kDeviceFrameEnd, kFrameEnd});
    EXPECT_EQ(RunFrame(false), expected);
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_NE(s_Logged[0].find("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              std::string::npos);

    // A device that does not recover skips the whole frame before time moves.
    s_Logged.clear();
    const int frames = world.time->GetFrameCount();
    Record().clear();
    // Called directly and not through RunFrame, because the false result is part of what is
    // checked. The record has to be cleared by hand for the same reason.
    EXPECT_FALSE(PlayerLoop(false));
    // Not even "procedural.Update(0)" is reached, and the unchanged frame count below shows that
    // the time manager was not advanced.
    EXPECT_EQ(Record(), Steps({"device.HandleInvalidState"}));
    EXPECT_EQ(world.time->GetFrameCount(), frames);
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_NE(s_Logged[0].find("Skipped frame because GfxDevice is in invalid state (device lost)"), std::string::npos);
}

TEST_F(PlayerLoopTest, SeveralDueFixedStepsRunTheFirstStepHookOnce)
{
    // Two frames get the start-up frame and the nominal step out of the way, so that the clock
    // jump below alone decides how many fixed steps are due.
    RunFrame(true);
    RunFrame(true); // the nominal 0.02 step
    world.clock.now += 0.065;
    const Steps steps = RunFrame(true);
    // 0.02 + 0.065: fixed steps at 0.04, 0.06 and 0.08.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "scripts.FixedUpdate"), 3);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "hook6"), 1);
    // The step right after the hook must open a fixed step, which shows that the hook runs before
    // the first one and not between or after them.
    const auto first = std::find(steps.begin(), steps.end(), "hook6");
    ASSERT_NE(first, steps.end());
    EXPECT_EQ(*(first + 1), "audio.FixedUpdate");
}

TEST_F(PlayerLoopTest, PresentModesDecideWhenARenderedFrameIsShown)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"PresentTestWindow";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    // Style 0 lacks WS_VISIBLE, so the window starts hidden, as the first case needs. A real
    // window is used so that ShowWindow can change that state.
    HWND window = CreateWindowExW(0, L"PresentTestWindow", L"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    recorder.screen.window = window;
    const auto count = [](const Steps& steps, const char* step) { return std::count(steps.begin(), steps.end(), step); };

    // Mode 0 and a hidden window: the rendered frame waits.
    Steps steps = RunFrame(false);
    EXPECT_EQ(count(steps, "device.Present"), 0);
    EXPECT_TRUE(IsFrameRendered());
    // Shown: the waiting frame is presented at the start of the next one,
    // before the frame statistics are cleared.
    ShowWindow(window, SW_SHOW);
    steps = RunFrame(false);
    // Guards the indexing below. Steps 0 and 1 are "procedural.Update(0)" and
    // "screen.SetMouseInsideWindow(0)", so a waiting frame is presented at index 2.
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[2], "device.Present");
    EXPECT_EQ(steps[3], "device.ClearFrameStats");
    // One present only: the frame rendered by this call waits in turn for the next one.
    EXPECT_EQ(count(steps, "device.Present"), 1);

    // Mode 0 after a screen change: presented at the end of that frame's
    // successor, and the rendered frame is dropped.
    recorder.screen.pendingResolution = true;
    steps = RunFrame(false);
    EXPECT_FALSE(IsFrameRendered());
    recorder.screen.pendingResolution = false;
    // Nothing is waiting when this frame starts, since the previous one was dropped. Its only
    // present therefore comes right behind "device.EndFrame".
    steps = RunFrame(false);
    EXPECT_EQ(count(steps, "device.Present"), 1);
    const auto endFrame = std::find(steps.begin(), steps.end(), "device.EndFrame");
    ASSERT_NE(endFrame, steps.end());
    EXPECT_EQ(*(endFrame + 1), "device.Present");

    // Mode 1: presented at the end of the same frame; the statistics are
    // cleared at the frame's end instead of its start.
    recorder.device.presentAtFrameEnd = true;
    // The first frame after the switch of mode is run unchecked; the checks apply to the one that
    // starts and ends in the new mode.
    RunFrame(false);
    steps = RunFrame(false);
    EXPECT_EQ(count(steps, "device.Present"), 1);
    EXPECT_EQ(count(steps, "device.ClearFrameStats"), 1);
    // The last but one step, just ahead of the frame's closing step.
    EXPECT_EQ(*(steps.end() - 2), "device.ClearFrameStats");
    EXPECT_FALSE(IsFrameRendered());

    // The window goes first: Windows refuses to unregister a class while a window of it still
    // exists.
    DestroyWindow(window);
    UnregisterClassW(L"PresentTestWindow", nullptr);
}

TEST_F(PlayerLoopTest, TextFieldStartedInTheFrameResetsTheAxesOnce)
{
    // Turns the text field on in the middle of the frame, during "gui.Dispatch", so its state
    // differs between the frame's start and end.
    recorder.gui.onDispatch = [this] { recorder.input.textField = true; };
    Steps steps = RunFrame(true);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "input.ResetInputAxes"), 1);
    const auto reset = std::find(steps.begin(), steps.end(), "input.ResetInputAxes");
    ASSERT_NE(reset, steps.end());
    EXPECT_EQ(*(reset - 1), "shaders.ReleasePending");
    // The text field is already active when this frame starts, so there is no change and no second
    // reset.
    steps = RunFrame(true);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "input.ResetInputAxes"), 0);
}

TEST_F(PlayerLoopTest, RecursiveFrameIsRefusedAndTheOuterFrameContinues)
{
    // Static, so that the lambda below can write to it without a capture.
    static bool s_Inner = true;
    GetGlobalCallbacks().SetFrameHook(kFrameHookNavigation, [] { s_Inner = PlayerLoop(true); });
    const Steps steps = RunFrame(true);
    // A refused call returns true, unlike a frame skipped for an invalid device, which returns
    // false. The log line checked below shows that the nested call was reached.
    EXPECT_TRUE(s_Inner);
    EXPECT_EQ(steps.back(), "hook18");
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_NE(s_Logged[0].find("PlayerLoop called recursively!"), std::string::npos);
    // Only the outer frame counts.
    EXPECT_EQ(GetPlayerFrameCount(), 1);
}

TEST_F(PlayerLoopTest, TargetFrameRateFromSettingAndRefreshRate)
{
    // Without vSync the target setting decides: -1 and 0 give 1000, and 5000 is capped at 1000.
    // With vSync the setting is ignored and the refresh rate is divided by the count, so 75 Hz at
    // count 2 gives 37.5. A refresh rate of 0 or below is taken as 60.
    const struct
    {
        int target;
        int vSync;
        int refresh;
        float rate;
    } cases[] = {{-1, 0, 60, 1000.0f}, {0, 0, 60, 1000.0f}, {30, 0, 60, 30.0f}, {5000, 0, 60, 1000.0f},
                 {30, 1, 75, 75.0f},   {-1, 2, 75, 37.5f},  {-1, 1, 0, 60.0f},  {-1, 1, -5, 60.0f}};
    for (const auto& c : cases)
    {
        SetTargetFrameRateSetting(c.target);
        recorder.screen.refreshRate = c.refresh;
        EXPECT_EQ(GetTargetFrameRate(c.vSync), c.rate) << c.target << " " << c.vSync << " " << c.refresh;
    }
}

TEST_F(PlayerLoopTest, FrameWaitRunsOnlyWhenTheDeviceDoesNotPaceItself)
{
    // A count of 2 is left to the device when its maximum interval is 4, but has to be waited for
    // when the maximum is 1: 75 / 2 = 37.5 frames a second. On D3D9 a count of 1 needs no wait,
    // while a count of 2 needs one in a window (60 / 2 = 30) and none in fullscreen.
    const struct
    {
        int vSync;
        int maxVSync;
        int renderer;
        bool fullscreen;
        int refresh;
        float pacedRate; // 0: no wait
    } cases[] = {
        {0, 4, kGfxRendererNull, false, 60, 1000.0f},  {2, 4, kGfxRendererNull, false, 75, 0.0f},
        {2, 1, kGfxRendererNull, false, 75, 37.5f},    {1, 0, kGfxRendererNull, false, 0, 60.0f},
        {1, 4, kGfxRendererD3D9, false, 60, 0.0f},     {2, 4, kGfxRendererD3D9, false, 60, 30.0f},
        {2, 4, kGfxRendererD3D9, true, 60, 0.0f},
    };
    ManualClock& clock = world.clock;
    for (const auto& c : cases)
    {
        recorder.quality.vSyncCount = c.vSync;
        GetGraphicsCaps().maxVSyncInterval = c.maxVSync;
        recorder.device.SetRenderer(GfxDeviceRenderer(c.renderer));
        recorder.screen.fullscreen = c.fullscreen;
        recorder.screen.refreshRate = c.refresh;
        // Gives each case a fresh starting point, so the time spent on the previous case does not
        // shorten the wait measured here.
        world.time->WaitUntilFrameTime(0.0f); // the frame starts now
        clock.now += 0.0001;
        // Cleared after the call above, so that only sleeps made by WaitForTargetFrameRate are
        // counted.
        clock.slept.clear();
        clock.spinStep = 0.00001;
        const int frames = world.time->GetFrameCount();
        WaitForTargetFrameRate();
        clock.spinStep = 0.0;
        // The frame is counted whether or not there was a wait.
        EXPECT_EQ(world.time->GetFrameCount(), frames + 1);
        if (c.pacedRate == 0.0f)
            EXPECT_TRUE(clock.slept.empty()) << c.vSync << " " << c.maxVSync;
        else
        {
            ASSERT_EQ(clock.slept.size(), 1u) << c.vSync << " " << c.maxVSync;
            // The frame's length, less the 0.0001 s already spent, less another 0.0001 s that is
            // not slept. At 1000 frames a second that is 0.001 - 0.0002 = 0.0008 s.
            EXPECT_NEAR(clock.slept[0], 1.0 / c.pacedRate - 0.0001 - 0.0001, 1e-9) << c.vSync << " " << c.maxVSync;
        }
    }
}
} // namespace
} // namespace gotest
