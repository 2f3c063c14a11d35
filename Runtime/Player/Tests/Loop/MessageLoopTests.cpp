// The message loop, the window procedure, pause and focus, and the quit
// procedure, on a headless window of the Windows layer with a listener game
// object that records the application messages it receives.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>

#include "PlatformLayers/Linux/TerminationSignals.h"
#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/Tests/Loop/FrameRecorder.h"
#include "Runtime/Player/Tests/Time/TimeManagerTestSupport.h"

namespace gotest
{
namespace
{
// Receives the application messages; stands in for class 33.
class ListenerComponent : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::MeshFilter;
    ListenerComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return kClassID; }
    static void Register()
    {
        EnsureClassRegistered(ClassID::Component);
        Object::RegisterClass(kClassID, ClassID::Component, "MeshFilter", sizeof(ListenerComponent),
                              ProduceObjectOfClass<ListenerComponent>, false);
    }
    static void OnBool(Object*, int messageID, MessageData& data)
    {
        Note(Format("%s(%d)", GetMessageHandler().GetMessageName(messageID), int(data.value)));
    }
    static void OnQuit(Object*, int, MessageData&)
    {
        Note("OnApplicationQuit");
        if (s_OnQuit)
            s_OnQuit();
    }
    static inline std::function<void()> s_OnQuit;
};

void RegisterListenerOwner()
{
    RegisterClassImplementation(int(ListenerComponent::kClassID),
                                ClassCallbacks {ListenerComponent::Register, nullptr, nullptr, nullptr});
}

void RegisterListenerHandlers()
{
    RegisterMessageHandler(int(ListenerComponent::kClassID), kApplicationPause, ListenerComponent::OnBool, kMessageBool);
    RegisterMessageHandler(int(ListenerComponent::kClassID), kApplicationFocus, ListenerComponent::OnBool, kMessageBool);
    RegisterMessageHandler(int(ListenerComponent::kClassID), kApplicationQuit, ListenerComponent::OnQuit, 0);
}

// Runs at the end of every frame with the frame's number (from 1).
std::function<void(int)> s_OnFrame;
int s_Frames = 0;
void FrameEndHook()
{
    ++s_Frames;
    Note("frame");
    if (s_OnFrame)
        s_OnFrame(s_Frames);
}

typedef std::vector<std::string> Steps;

class MessageLoopTest : public ::testing::Test
{
protected:
    MessageLoopTest() : world(RegisterListenerOwner, RegisterListenerHandlers) {}
    void SetUp() override
    {
        ResetWindowsLayerForTests();
        s_Frames = 0;
        s_OnFrame = nullptr;
        ListenerComponent::s_OnQuit = nullptr;
        SetGameManagerAt(kPlayerSettingsSlot, ProduceManagerFromCode(int(ClassID::PlayerSettings)));
        SetGameManagerAt(kBuildSettingsSlot, ProduceManagerFromCode(int(ClassID::BuildSettings)));
        world.time->ResetTime();
        CreateGameObject("Listener", "Transform", "MeshFilter", nullptr);
        GetGlobalCallbacks().SetFrameHook(kFrameHookUnowned, FrameEndHook);

        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = PlayerWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KavioWndClass";
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
        window = CreateWindowExW(0, L"KavioWndClass", L"Game", 0, 0, 0, 640, 480, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        recorder.screen.window = window;
        PlayerState& player = GetPlayerState();
        player.mainWindow = window;
        player.running = true;
        player.batchMode = true;
        DrainMessages();
        Record().clear();
    }
    void TearDown() override
    {
        s_OnFrame = nullptr;
        ListenerComponent::s_OnQuit = nullptr;
        ResetWindowsLayerForTests();
    }

    // The messages window creation left in the queue.
    static void DrainMessages()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    // The record's entries that name one of the given prefixes.
    static Steps Only(std::initializer_list<const char*> prefixes)
    {
        Steps kept;
        for (const std::string& entry : Record())
            for (const char* prefix : prefixes)
                if (entry.rfind(prefix, 0) == 0)
                {
                    kept.push_back(entry);
                    break;
                }
        return kept;
    }
    static bool Has(const char* entry)
    {
        return std::find(Record().begin(), Record().end(), entry) != Record().end();
    }

    TimeWorld world;
    FrameRecorder recorder;
    HWND window = nullptr;
};

TEST_F(MessageLoopTest, FocusLossPausesAfterOneMoreFrameAndFocusResumes)
{
    // The focus moves as the layer moves it: the application loses and
    // regains the foreground.
    ShowWindow(window, SW_SHOW);
    SetActiveWindow(window);
    DrainMessages();
    Record().clear();
    s_OnFrame = [this](int frame) {
        if (frame == 1)
            InjectApplicationFocus(false, window);
        else if (frame == 2)
        {
            EXPECT_EQ(GetPauseState(), kPlayerPaused);
            // Frames stop: the loop waits for messages until the focus
            // returns. (The layer turns the focus event into messages only
            // once the posted ones are taken, and the wait then goes on until
            // the next one: the input owner posts one when input resumes.)
            PostMessageW(window, WM_NULL, 0, 0);
            PostMessageW(window, WM_NULL, 0, 0);
            InjectApplicationFocus(true, window);
            recorder.input.onSetInputActive = [this](bool active) {
                if (active)
                    PostMessageW(window, WM_NULL, 0, 0);
            };
        }
        else
            PostQuitMessage(7);
    };
    EXPECT_EQ(RunMessageLoop(), 7);
    EXPECT_EQ(s_Frames, 3);
    const Steps expected = {"frame",
                            "audio.SetPause(1)", // pending: audio paused, nothing broadcast
                            "OnApplicationFocus(0)",
                            "audio.SetPause(1)", // the next idle pass: paused
                            "OnApplicationPause(1)",
                            "frame", // one more frame
                            "audio.SetPause(0)",
                            "OnApplicationPause(0)",
                            "OnApplicationFocus(1)",
                            "frame"};
    EXPECT_EQ(Only({"frame", "audio.SetPause", "OnApplication"}), expected);
    EXPECT_EQ(Only({"screen.SetAllowCursorLock"}),
              Steps({"screen.SetAllowCursorLock(0)", "screen.SetAllowCursorLock(0)", "screen.SetAllowCursorLock(1)"}));
    EXPECT_EQ(Only({"input.SetInputActive"}), Steps({"input.SetInputActive(0)", "input.SetInputActive(1)"}));
    EXPECT_EQ(GetPauseState(), kPlayerRunning);
    EXPECT_TRUE(IsPlayerWindowFocused());
}

TEST_F(MessageLoopTest, PauseTransitions)
{
    // Without build settings nothing changes.
    SetGameManagerAt(kBuildSettingsSlot, nullptr);
    SetPauseState(kPlayerPaused);
    EXPECT_EQ(GetPauseState(), kPlayerRunning);
    SetGameManagerAt(kBuildSettingsSlot, ProduceManagerFromCode(int(ClassID::BuildSettings)));

    SetPauseState(kPlayerPaused);
    SetPauseState(kPlayerPausePending); // a paused player stays paused
    EXPECT_EQ(GetPauseState(), kPlayerPaused);
    SetPauseState(kPlayerPaused); // the same state: nothing
    EXPECT_EQ(Only({"OnApplicationPause", "audio"}), Steps({"audio.SetPause(1)", "OnApplicationPause(1)"}));

    // Running in the background resumes at once.
    Record().clear();
    SetRunInBackground(true);
    EXPECT_TRUE(recorder.playerSettings.runInBackground);
    EXPECT_EQ(GetPauseState(), kPlayerRunning);
    EXPECT_EQ(Only({"OnApplicationPause", "audio", "input.ResetInputAxes"}),
              Steps({"audio.SetPause(0)", "input.ResetInputAxes", "OnApplicationPause(0)"}));

    // ... and losing focus then makes no pause.
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(GetPauseState(), kPlayerRunning);
    EXPECT_FALSE(IsPlayerWindowFocused());
}

TEST_F(MessageLoopTest, FocusMessageOnlyForBuildsNewerThanTheFirstThatHadIt)
{
    const struct
    {
        const char* version;
        bool sent;
    } cases[] = {{"2.6.1f3", false}, {"2.5.0f5", false}, {"", false}, {"2.6.1f4", true}, {"3.0.0f1", true}};
    for (const auto& c : cases)
    {
        ResetMessageLoopForTests(); // decided once per process
        recorder.buildSettings.version = c.version;
        Record().clear();
        SendApplicationFocus(false);
        EXPECT_EQ(Has("OnApplicationFocus(0)"), c.sent) << c.version;
        EXPECT_TRUE(Has("input.ResetInputAxes")) << c.version;
    }
}

TEST_F(MessageLoopTest, ScriptCancellingTheQuitKeepsThePlayerRunning)
{
    ListenerComponent::s_OnQuit = [this] { recorder.input.SetQuitRequested(false); };
    EXPECT_FALSE(TryQuitPlayer(true, false));
    EXPECT_EQ(GetPauseState(), kPlayerRunning);
    EXPECT_TRUE(Has("OnApplicationQuit"));
    EXPECT_FALSE(Has("input.Shutdown"));

    // Closing the window is then cancelled too: the window stays.
    Record().clear();
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(GetPlayerState().running);
    EXPECT_FALSE(GetPlayerState().quitDone);

    // Forced, the cancel does not count.
    Record().clear();
    EXPECT_TRUE(NotifyApplicationQuit(true));
    EXPECT_EQ(Only({"OnApplicationQuit", "audio", "screen"}),
              Steps({"OnApplicationQuit", "audio.OnApplicationQuit", "screen.SetShowCursor(1)",
                     "screen.SetMouseInsideWindow(0)", "screen.SetLockCursor(0)", "screen.SetAllowCursorLock(0)"}));
}

TEST_F(MessageLoopTest, WithoutAnInputManagerTheQuitIsNotTakenAsCancelled)
{
    SetInputInterface(nullptr);
    EXPECT_TRUE(TryQuitPlayer(true, false));
    EXPECT_TRUE(Has("OnApplicationQuit"));
    SetInputInterface(&recorder.input);
}

TEST_F(MessageLoopTest, ClosingTheWindowQuitsDestroysItAndEndsTheLoop)
{
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(Has("OnApplicationQuit"));
    EXPECT_TRUE(Has("input.Shutdown"));
    EXPECT_FALSE(IsWindow(window));
    PlayerState& player = GetPlayerState();
    EXPECT_EQ(player.mainWindow, nullptr);
    EXPECT_TRUE(player.quitDone);
    EXPECT_FALSE(player.running);
    // WM_DESTROY posted the quit message: the loop ends at once.
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(s_Frames, 0);

    FinishPlayerShutdown();
    EXPECT_TRUE(player.shutdownFinished);
    EXPECT_EQ(std::count(Record().begin(), Record().end(), "OnApplicationQuit"), 1);
    EXPECT_TRUE(Has("device.Destroyed"));
}

TEST_F(MessageLoopTest, OpenGLDeviceIsDestroyedBeforeTheWindow)
{
    recorder.device.SetRenderer(kGfxRendererOpenGL);
    bool windowAliveAtDestroy = false;
    recorder.device.onDestroy = [&] { windowAliveAtDestroy = IsWindow(window) != 0; };
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(windowAliveAtDestroy);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(GetPlayerState().shutdownFinished);
}

// Behind the render thread the context is current on the render thread: the
// device's last clean-up runs on this thread, so the context comes back here
// before the device goes.
TEST_F(MessageLoopTest, ShutdownTakesTheContextBackBeforeTheDeviceIsDestroyed)
{
    recorder.device.onAcquireContext = [] { Note("device.AcquireContextOwnership"); };
    FinishPlayerShutdown();
    EXPECT_EQ(Only({"device.AcquireContextOwnership", "device.Destroyed"}),
              Steps({"device.AcquireContextOwnership", "device.Destroyed"}));
}

TEST_F(MessageLoopTest, ScriptQuitRequestEndsTheLoopAtTheNextIdlePass)
{
    // Cancelled the first time: that pass still runs its frame.
    int quits = 0;
    ListenerComponent::s_OnQuit = [&] {
        if (++quits == 1)
            recorder.input.SetQuitRequested(false);
    };
    recorder.input.quitRequested = true;
    s_OnFrame = [this](int) { recorder.input.quitRequested = true; };
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(s_Frames, 1);
    PlayerState& player = GetPlayerState();
    EXPECT_TRUE(player.quitDone);
    EXPECT_FALSE(player.running);

    FinishPlayerShutdown();
    EXPECT_EQ(quits, 2); // the quit procedure does not run twice
    EXPECT_TRUE(player.shutdownFinished);
    FinishPlayerShutdown();
    EXPECT_EQ(std::count(Record().begin(), Record().end(), "device.Destroyed"), 1);
}

TEST_F(MessageLoopTest, TerminationSignalQuitsAsClosingTheWindowDoes)
{
    // A script may cancel it as it may cancel a close: that pass runs its
    // frame and the player goes on; the next signal ends the loop.
    int quits = 0;
    ListenerComponent::s_OnQuit = [&] {
        if (++quits == 1)
            recorder.input.SetQuitRequested(false);
    };
    RequestTermination();
    s_OnFrame = [](int frame) {
        if (frame == 1)
            raise(SIGTERM);
    };
    InstallTerminationSignalHandlers();
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(quits, 2);
    EXPECT_GE(s_Frames, 1);
    EXPECT_TRUE(GetPlayerState().quitDone);
    EXPECT_FALSE(GetPlayerState().running);
    EXPECT_FALSE(TakeTerminationRequest());
}

TEST_F(MessageLoopTest, FinishPlayerShutdownRunsTheQuitWhenNothingElseDid)
{
    FinishPlayerShutdown();
    EXPECT_EQ(Only({"OnApplicationQuit", "input.Shutdown", "device.Destroyed"}),
              Steps({"OnApplicationQuit", "input.Shutdown", "device.Destroyed"}));
    PlayerState& player = GetPlayerState();
    EXPECT_TRUE(player.quitDone);
    EXPECT_TRUE(player.shutdownFinished);
    EXPECT_FALSE(player.running);
}

TEST_F(MessageLoopTest, WindowProcedureMessages)
{
    MINMAXINFO info = {};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 128);
    EXPECT_EQ(info.ptMinTrackSize.y, 128);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window, WM_WINDOWPOSCHANGING, 0, 0), 0);
    for (WPARAM command : {WPARAM(SC_KEYMENU), WPARAM(SC_SCREENSAVE), WPARAM(SC_MONITORPOWER | 2)})
        EXPECT_EQ(SendMessageW(window, WM_SYSCOMMAND, command, 0), 0) << command;

    // Alt+Enter toggles full screen once per press; auto-repeat is ignored.
    Record().clear();
    EXPECT_EQ(SendMessageW(window, WM_SYSKEYDOWN, VK_RETURN, 1 << 29), 0);
    SendMessageW(window, WM_SYSKEYDOWN, VK_RETURN, (1 << 29) | (1 << 30));
    EXPECT_EQ(Only({"screen.SetFullscreen"}), Steps({"screen.SetFullscreen(1)"}));

    // Size changes reach the screen manager unless minimized or unchanged.
    Record().clear();
    SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(10, 10));
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(640, 480));
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(800, 600));
    EXPECT_EQ(Only({"screen.OnWindowResized"}), Steps({"screen.OnWindowResized(800,600)"}));
    recorder.screen.fullscreen = true; // in full screen even the same size is handed on
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(640, 480));
    EXPECT_EQ(Only({"screen.OnWindowResized"}).size(), 2u);
    EXPECT_FALSE(IsHandlingWindowResize());
}

TEST_F(MessageLoopTest, PausedWindowIsRepaintedFromThePaintMessageOnly)
{
    EXPECT_EQ(SendMessageW(window, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(Only({"device.", "cameras.", "gui.", "cursor."}).empty()) << "running: the frames draw";
    SetPauseState(kPlayerPaused);
    Record().clear();
    EXPECT_EQ(SendMessageW(window, WM_PAINT, 0, 0), 0);
    EXPECT_EQ(Only({"device.", "cameras.", "gui.", "cursor."}),
              Steps({"device.BeginFrame", "cameras.RenderOffscreen", "cameras.Render", "gui.Repaint", "cursor.Draw",
                     "device.EndFrame", "device.Present"}));
    // A lost device only begins, ends and presents.
    recorder.device.valid = false;
    Record().clear();
    SendMessageW(window, WM_PAINT, 0, 0);
    EXPECT_EQ(Only({"device.", "cameras.", "gui.", "cursor."}),
              Steps({"device.BeginFrame", "device.EndFrame", "device.Present"}));
}

TEST_F(MessageLoopTest, MessagesGoToTheInputLayerOnlyWhileRunning)
{
    struct CountingInput : RecordingInput
    {
        intptr_t ProcessMessage(HWND__*, unsigned message, uintptr_t, intptr_t, bool* handled) override
        {
            Note(Format("input.ProcessMessage(%u)", message));
            *handled = message == WM_KEYDOWN;
            return 42;
        }
        void QueueEventFromMessage(HWND__*, unsigned message, uintptr_t, intptr_t) override
        {
            Note(Format("input.Queue(%u)", message));
        }
    } input;
    SetInputInterface(&input);
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, 'A', 0), 42);
    EXPECT_EQ(Only({"input."}), Steps({Format("input.ProcessMessage(%u)", unsigned(WM_KEYDOWN)),
                                       Format("input.Queue(%u)", unsigned(WM_KEYDOWN))}));
    Record().clear();
    GetPlayerState().running = false;
    SendMessageW(window, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(Only({"input."}).empty());
    SetInputInterface(&recorder.input);
}
} // namespace
} // namespace gotest
