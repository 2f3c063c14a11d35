// Input as the player gets it: a player-like window over the headless
// Windows layer hands its messages to the input owner; what the user does,
// injected through the headless layer, becomes the frame's queued events,
// which the dispatcher delivers to the native GUI behaviours (a button
// clicked by the mouse, keyboard focus moved by Tab and Shift+Tab, a
// focused toggle flipped by Space and not by Enter).

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"
#include "Runtime/Platform/Windows/Input/InputDeltaTime.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"

using namespace imguitest;

namespace
{
const int kClientWidth = 320, kClientHeight = 240;

struct ClientScreen : ScreenManagerInterface
{
    int GetHeight() const override { return kClientHeight; }
};

// The player window procedure's input path: focus to SetInputActive, every
// message to the polled state, then to the frame's event queue.
LRESULT PlayerLikeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE)
        GetInputInterface().SetInputActive(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
    bool handled = false;
    const LRESULT result = GetInputInterface().ProcessMessage(window, message, wParam, lParam, &handled);
    GetInputInterface().QueueEventFromMessage(window, message, wParam, lParam);
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

class GUIInjectedInputTest : public IMGUITest
{
protected:
    void SetUp() override
    {
        m_ExtraClasses = RegisterInputManagerClass;
        IMGUITest::SetUp();
        InputManager* input =
            static_cast<InputManager*>(Object::Produce(ClassID::InputManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kInputManagerSlot, input);
        SetScreenManagerInterface(&m_Screen);
        SetInputDeltaTime(1.0f / 60.0f);

        ResetWindowsLayerForTests();
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = PlayerLikeWindowProc;
        c.lpszClassName = L"GUIInjectedInputTestClass";
        ASSERT_NE(RegisterClassExW(&c), 0);
        RECT frame = {0, 0, kClientWidth, kClientHeight};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        m_Window = CreateWindowExW(0, L"GUIInjectedInputTestClass", L"GUI", WS_OVERLAPPEDWINDOW, 200, 300,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_TRUE(m_Window);
        ASSERT_TRUE(InitInput(m_Window));
        ShowWindow(m_Window, SW_SHOW); // activation makes input active
        Frame();
    }
    void TearDown() override
    {
        ShutdownInput();
        ResetWindowsLayerForTests();
        IMGUITest::TearDown();
    }

    // One player frame's GUI input: the message loop, the input step, the
    // queued events through the dispatcher, the repaint, the frame's end.
    void Frame()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        GetInputInterface().UpdateInputForPauseState(0);
        GetInputInterface().ProcessInput();
        GetGUIEventDispatcher().DispatchInputEvents();
        GetGUIEventDispatcher().Repaint();
        GetInputInterface().ClearFrameState();
    }
    // The cursor to a point of the window's client area (from its top left).
    void MoveTo(int x, int y)
    {
        POINT point = {x, y};
        ClientToScreen(m_Window, &point);
        InjectMouseMove(point.x, point.y);
    }
    static void Press(int virtualKey)
    {
        InjectKey(virtualKey, true);
        InjectKey(virtualKey, false);
    }
    int KeyboardControl() const { return GetGUIEventDispatcher().GetPersistentState().keyboardControl; }

    // A style with a normal background, so that controls draw.
    static GUIStyle PlainStyle()
    {
        GUIStyle style;
        Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        style.m_Normal.m_Background.instanceID = texture->GetInstanceID();
        return style;
    }

    ClientScreen m_Screen;
    HWND m_Window = nullptr;
};
} // namespace

TEST_F(GUIInjectedInputTest, AnInjectedClickReachesTheButtonUnderTheCursorMeasuredTopDown)
{
    const GUIStyle style = PlainStyle();
    int clicks = 0;
    std::vector<Vector2f> presses;
    m_Behaviours.Add("button", nullptr).onGUI = [&](ImmediateGUIState& state)
    {
        if (state.GetCurrentEvent().type == kGUIMouseDown)
            presses.push_back(state.GetCurrentEvent().mousePosition);
        clicks += DoButton(state, Rectf(20, 20, 100, 30), GUIContent(), style) ? 1 : 0;
    };

    MoveTo(70, 35);
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(presses.size(), 1u);
    // The input manager numbers the client's rows from the bottom (0 to
    // 239); the event measures the screen's height less that row.
    EXPECT_EQ(presses[0].x, 70.0f);
    EXPECT_EQ(presses[0].y, 36.0f);

    // Pressed inside, released outside: no click. Pressed outside: none.
    InjectMouseButton(0, true);
    MoveTo(200, 200);
    InjectMouseButton(0, false);
    Frame();
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses.size(), 3u);
}

TEST_F(GUIInjectedInputTest, InjectedTabsMoveTheFocusAndSpaceFlipsTheFocusedToggleButEnterDoesNot)
{
    const GUIStyle style = PlainStyle();
    bool value = false;
    int toggleID = 0, fieldID = 0;
    m_Behaviours.Add("controls", nullptr).onGUI = [&](ImmediateGUIState& state)
    {
        toggleID = state.GetControlID(kGUIButtonHint, kGUIFocusKeyboard);
        value = DoToggle(state, Rectf(10, 10, 40, 20), toggleID, value, GUIContent(), style);
        fieldID = state.GetControlID(5, kGUIFocusKeyboard);
    };
    Frame();
    ASSERT_NE(toggleID, 0);
    EXPECT_EQ(KeyboardControl(), 0);

    Press(VK_TAB); // the first focusable
    Frame();
    EXPECT_EQ(KeyboardControl(), toggleID);
    Press(VK_TAB);
    Frame();
    EXPECT_EQ(KeyboardControl(), fieldID);
    Press(VK_TAB); // from the last focusable, the first again
    Frame();
    EXPECT_EQ(KeyboardControl(), toggleID);
    InjectKey(VK_SHIFT, true);
    Press(VK_TAB); // back, wrapping to the last
    InjectKey(VK_SHIFT, false);
    Frame();
    EXPECT_EQ(KeyboardControl(), fieldID);
    InjectKey(VK_SHIFT, true);
    Press(VK_TAB);
    InjectKey(VK_SHIFT, false);
    Frame();
    ASSERT_EQ(KeyboardControl(), toggleID);

    Press(VK_SPACE);
    Frame();
    EXPECT_TRUE(value);
    Press(VK_RETURN);
    Frame();
    EXPECT_TRUE(value);
    Press(VK_SPACE);
    Frame();
    EXPECT_FALSE(value);
}
