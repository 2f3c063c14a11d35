// The input layer end to end over the headless Windows layer: injected keys,
// mouse and focus changes become window messages, which a window procedure
// shaped like the player's hands to the input owner; the frame steps run as
// the message loop and the frame routine run them.

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/RawInput.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/Input/Tests/InputTestFixture.h"

namespace inputtest
{
namespace
{
constexpr int kD = 100, kA = 97, kMouse0 = 323, kMouse1 = 324;
} // namespace

class RawInputTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = PlayerLikeWindowProc;
        c.lpszClassName = L"InputTestClass";
        ASSERT_NE(RegisterClassExW(&c), 0);
        m_Window = CreateWindowExW(0, L"InputTestClass", L"Input", WS_OVERLAPPEDWINDOW, 100, 50, 320, 240, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_Window);
        RECT client = {};
        GetClientRect(m_Window, &client);
        m_Screen.height = client.bottom;
        ASSERT_TRUE(InitInput(m_Window));
        ShowWindow(m_Window, SW_SHOW); // activation makes input active
        // The cursor over the window, and that move's frame done with.
        const POINT centre = ScreenOf(160, 100);
        InjectMouseMove(centre.x, centre.y);
        RunFrame();
        ASSERT_TRUE(GetRawInputManager()->IsActive());
    }
    void TearDown() override
    {
        ShutdownInput();
        ResetWindowsLayerForTests();
        InputTest::TearDown();
    }

    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The message loop's pass, up to the frame routine's input step.
    void BeginFrame(int pauseState = 0)
    {
        Pump();
        GetInputInterface().UpdateInputForPauseState(pauseState);
        GetInputInterface().ProcessInput();
    }
    void EndFrame() { GetInputInterface().ClearFrameState(); }
    void RunFrame()
    {
        BeginFrame();
        EndFrame();
    }
    POINT ScreenOf(int clientX, int clientY)
    {
        POINT p = {clientX, clientY};
        ClientToScreen(m_Window, &p);
        return p;
    }

    HWND m_Window = nullptr;
};

TEST_F(RawInputTest, HeldKeyMovesTheAxisAndQueuesItsEvents)
{
    InjectKey('D', true, 0x20);
    Pump();
    // Key-down and the character, in order, before the frame runs.
    InputEventQueue& queue = GetInputEventQueue();
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.At(0).type, 4);
    EXPECT_EQ(queue.At(0).keycode, kD);
    EXPECT_EQ(queue.At(1).character, 'd');
    EXPECT_EQ(Input().GetInputString(), "d");
    for (int frame = 1; frame <= 20; ++frame)
    {
        BeginFrame();
        EXPECT_EQ(Input().GetKeyDown(kD), frame == 1);
        EXPECT_TRUE(Input().GetKey(kD));
        EXPECT_NEAR(Input().GetAxis("Horizontal"), 0.05f * float(frame), 1e-5f);
        EndFrame();
        EXPECT_EQ(queue.Size(), 0u);
        EXPECT_EQ(Input().GetInputString(), "");
    }
    InjectKey('D', false, 0x20);
    BeginFrame();
    EXPECT_TRUE(Input().GetKeyUp(kD));
    EXPECT_FALSE(Input().GetKey(kD));
    EndFrame();
    for (int frame = 0; frame < 25; ++frame)
        RunFrame();
    EXPECT_EQ(Input().GetAxis("Horizontal"), 0.0f);
}

TEST_F(RawInputTest, MouseMovesGiveThePositionAndTheRawDeltas)
{
    // The cursor over client pixel (30, 20): bottom-up position (30, H - 21).
    const POINT start = ScreenOf(30, 20);
    InjectMouseMove(start.x, start.y);
    RunFrame();
    EXPECT_EQ(Input().GetMousePosition().x, 30.0f);
    EXPECT_EQ(Input().GetMousePosition().y, float(m_Screen.height - 21));

    // 10 raw units right and 4 down: a delta of (5, -2).
    InjectMouseMove(start.x + 10, start.y + 4);
    BeginFrame();
    EXPECT_EQ(Input().GetMouseDelta().x, 5.0f);
    EXPECT_EQ(Input().GetMouseDelta().y, -2.0f);
    EXPECT_NEAR(Input().GetAxis("Mouse X"), 0.5f, 1e-6f);
    EXPECT_NEAR(Input().GetAxis("Mouse Y"), -0.2f, 1e-6f);
    EXPECT_EQ(Input().GetMousePosition().x, 40.0f);
    // The move's event, top-down, measured from the last mouse event.
    InputEventQueue& queue = GetInputEventQueue();
    ASSERT_GE(queue.Size(), 1u);
    const Event& move = queue.At(queue.Size() - 1);
    EXPECT_EQ(move.type, 2);
    EXPECT_EQ(move.mousePosition.x, 40.0f);
    EXPECT_EQ(move.mousePosition.y, float(m_Screen.height) - Input().GetMousePosition().y);
    EndFrame();
    BeginFrame();
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EndFrame();

    // Device motion with the cursor held still, and wheels: one notch counts 1.
    InjectRawMouseMotion(-6, 8);
    InjectMouseWheel(120);
    InjectMouseWheel(-240);
    InjectMouseWheel(1);
    BeginFrame();
    EXPECT_EQ(Input().GetMouseDelta().x, -3.0f);
    EXPECT_EQ(Input().GetMouseDelta().y, -4.0f);
    EXPECT_EQ(Input().GetMouseDelta().z, 1.0f);
    EXPECT_NEAR(Input().GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);
    ASSERT_EQ(queue.Size(), 3u); // the three wheel events; the raw motion makes none
    EXPECT_EQ(queue.At(0).delta.y, -3.0f);
    EXPECT_EQ(queue.At(1).delta.y, 6.0f);
    EndFrame();
}

TEST_F(RawInputTest, LosingFocusReleasesEverythingHeld)
{
    InjectKey('D', true);
    InjectMouseButton(1, true);
    RunFrame();
    EXPECT_TRUE(Input().GetKey(kD));
    EXPECT_TRUE(Input().GetMouseButton(1));

    InjectApplicationFocus(false);
    Pump();
    EXPECT_FALSE(GetRawInputManager()->IsActive());
    EXPECT_FALSE(Input().GetKey(kD));
    EXPECT_TRUE(Input().GetKeyUp(kD));
    EXPECT_FALSE(Input().GetKey(kMouse1));
    EndFrame();
    // While inactive nothing is applied; regaining the focus starts afresh.
    InjectRawMouseMotion(50, 50);
    BeginFrame();
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EndFrame();
    InjectApplicationFocus(true, m_Window);
    BeginFrame();
    EXPECT_TRUE(GetRawInputManager()->IsActive());
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EXPECT_FALSE(Input().GetKey(kD));
    EndFrame();
}

TEST_F(RawInputTest, PausedFramesDiscardWhatWasGathered)
{
    const POINT start = ScreenOf(5, 5);
    InjectMouseMove(start.x, start.y);
    RunFrame();
    const Vector2f before = Input().GetMousePosition();
    InjectMouseMove(start.x + 20, start.y);
    InjectKey('A', true);
    BeginFrame(2);
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EXPECT_FALSE(Input().GetKey(kA));
    EXPECT_EQ(Input().GetMousePosition().x, before.x + 20.0f); // the move message itself still lands
    EndFrame();
    BeginFrame();
    EXPECT_FALSE(Input().GetKey(kA)); // the press was discarded, not delayed
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EndFrame();
}

TEST_F(RawInputTest, ModifierKeysBySide)
{
    // Both shifts down, then the left one up: the right one stays held.
    InjectKey(VK_SHIFT, true, 0x2A);
    InjectKey(VK_SHIFT, true, 0x36);
    RunFrame();
    EXPECT_TRUE(Input().GetKey(304));
    EXPECT_TRUE(Input().GetKey(303));
    EXPECT_EQ(GetInputEventQueue().Size(), 0u); // shift alone queues nothing
    InjectKey(VK_SHIFT, false, 0x2A);
    RunFrame();
    EXPECT_FALSE(Input().GetKey(304));
    EXPECT_TRUE(Input().GetKey(303));
    InjectKey(VK_RSHIFT, false);
    RunFrame();
    EXPECT_FALSE(Input().GetKey(303));

    // Return and enter, control and alt by the extended bit; AltGr as a left
    // control with Alt held sets "alt gr" and "left ctrl".
    RawInputManager& manager = *GetRawInputManager();
    const LPARAM extended = LPARAM(1) << 24, altHeld = LPARAM(1) << 29;
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, VK_RETURN, 0);
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, VK_RETURN, extended);
    manager.OnKeyMessage(m_Window, WM_SYSKEYDOWN, VK_CONTROL, altHeld);
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, VK_MENU, extended);
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, VK_CONTROL, extended);
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, VK_MENU, 0);
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, 0x3A, 0); // no key code
    manager.OnKeyMessage(m_Window, WM_KEYDOWN, 0x1000, 0);
    BeginFrame();
    for (int code : {13, 271, 313, 306, 307, 305, 308})
        EXPECT_TRUE(Input().GetKeyDown(code)) << code;
    int first = 0;
    ASSERT_TRUE(FindFirstKeyDown(&first));
    EXPECT_EQ(first, 13);
    EndFrame();
    manager.OnKeyMessage(m_Window, WM_KEYUP, VK_MENU, extended | LPARAM(0x80000000u));
    BeginFrame();
    EXPECT_TRUE(Input().GetKeyUp(313));
    EXPECT_TRUE(Input().GetKeyUp(307));
    EndFrame();
}

TEST_F(RawInputTest, TextFieldsEatKeyPressesButKeepTheText)
{
    Input().SetTextFieldInput(true);
    InjectKey('A', true);
    InjectKey('A', false);
    BeginFrame();
    EXPECT_EQ(Input().GetInputString(), "a");
    EXPECT_FALSE(Input().GetKey(kA));
    EndFrame();
    Input().SetEatKeyPressOnTextFieldFocus(false);
    InjectKey('A', true);
    BeginFrame();
    EXPECT_TRUE(Input().GetKeyDown(kA));
    EndFrame();
    m_GUI.modal = true; // a modal GUI window eats them again
    InjectKey('D', true);
    BeginFrame();
    EXPECT_FALSE(Input().GetKey(kD));
    EndFrame();

    // Typed text is UTF-8; control characters other than 8, 10 and 13 are not text.
    InputProcessMessage(m_Window, WM_CHAR, 0xE9, 0, nullptr);
    InputProcessMessage(m_Window, WM_CHAR, 0x1F600, 0, nullptr);
    InputProcessMessage(m_Window, WM_CHAR, 0x01, 0, nullptr);
    InputProcessMessage(m_Window, WM_CHAR, '\r', 0, nullptr);
    AppendUtf16UnitToInputString(0xD83D);
    AppendUtf16UnitToInputString(0xDE00);
    AppendUtf16UnitToInputString(0xDE00); // a lone low surrogate
    EXPECT_EQ(Input().GetInputString(), "\xC3\xA9\xF0\x9F\x98\x80\r\xF0\x9F\x98\x80");
}

TEST_F(RawInputTest, ButtonsCaptureTheMouseOnceAndTheWheelIsHandled)
{
    InjectMouseButton(0, true);
    InjectMouseButton(1, true);
    Pump();
    EXPECT_EQ(GetCapture(), m_Window);
    InjectMouseButton(0, false);
    Pump();
    EXPECT_EQ(GetCapture(), m_Window);
    InjectMouseButton(1, false);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    BeginFrame();
    EXPECT_TRUE(Input().GetMouseButtonDown(0));
    EXPECT_TRUE(Input().GetMouseButtonUp(1));
    EndFrame();

    bool handled = false;
    EXPECT_EQ(InputProcessMessage(m_Window, WM_MOUSEWHEEL, 0, 0, &handled), 0);
    EXPECT_TRUE(handled);
    handled = false;
    InputProcessMessage(m_Window, WM_MOUSEMOVE, 0, 0, &handled);
    EXPECT_FALSE(handled);
    // Extra buttons by the high word; others are nothing.
    InputProcessMessage(m_Window, WM_XBUTTONDOWN, WPARAM(2) << 16, 0, nullptr);
    InputProcessMessage(m_Window, WM_XBUTTONDOWN, WPARAM(3) << 16, 0, nullptr);
    EXPECT_TRUE(Input().GetKey(327));
    EXPECT_FALSE(Input().GetKey(326));
    InputProcessMessage(m_Window, WM_XBUTTONUP, WPARAM(2) << 16, 0, nullptr);
    InputProcessMessage(m_Window, WM_CAPTURECHANGED, 0, 0, nullptr);
    EXPECT_TRUE(Input().GetKeyUp(327));
}

TEST_F(RawInputTest, FullScreenSwitchesMouseTrailsOffWhileItLasts)
{
    InjectMouseTrails(7);
    BindInputWindow(m_Window, true);
    UINT trails = 99;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(trails, 0u);
    BindInputWindow(m_Window, false);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(trails, 7u);
    // Trails of 1 are no trails: nothing is saved or switched.
    InjectMouseTrails(1);
    BindInputWindow(m_Window, true);
    BindInputWindow(m_Window, false);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(trails, 1u);
}

TEST_F(RawInputTest, RebindAndTheOwnersQuitFlag)
{
    InjectKey('D', true);
    Pump();
    RebindInput(m_Window); // drops what was gathered and the frame's state
    BeginFrame();
    EXPECT_FALSE(Input().GetKey(kD));
    EndFrame();
    EXPECT_TRUE(IsInputInitialized());
    EXPECT_TRUE(InitInput(m_Window)); // a second start-up does nothing

    EXPECT_FALSE(GetInputInterface().IsQuitRequested());
    GetInputInterface().SetQuitRequested(true);
    EXPECT_TRUE(Input().GetQuitRequested());
    EXPECT_TRUE(GetInputInterface().IsQuitRequested());

    std::vector<std::string> names = {"stale"};
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
    ShutdownInput();
    EXPECT_FALSE(IsInputInitialized());
}

TEST_F(RawInputTest, WithoutAManagerButtonsPositionAndTextStillArrive)
{
    ShutdownInput();
    LoggedMessages().clear();
    EXPECT_FALSE(InitInput(nullptr)); // the raw mouse cannot be registered without a window
    EXPECT_EQ(LoggedCount("<RI> Failed to register devices:\r\n"), 1u);
    EXPECT_FALSE(IsInputInitialized());
    const std::string log = TakeLogText();
    EXPECT_NE(log.find("<RI> Initializing input.\r\n<RI> Input initialized.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("<RI> Input initialization failed.\r\n"), std::string::npos) << log;

    InjectKey('D', true);
    InjectMouseButton(0, true);
    const POINT p = ScreenOf(12, 0);
    InjectMouseMove(p.x, p.y);
    BeginFrame();
    EXPECT_FALSE(Input().GetKey(kD));
    EXPECT_TRUE(Input().GetKey(kMouse0));
    EXPECT_EQ(Input().GetInputString(), "d");
    EXPECT_EQ(Input().GetMousePosition().x, 12.0f);
    EndFrame();
}
} // namespace inputtest
