// A script's OnGUI button clicked through the windowing layer's headless
// injection: a player-like window over the headless backend hands its
// messages to the input owner and the frame's event queue, as the player's
// window procedure does; the injected press and release become the queued
// events the dispatcher gives the behaviour.

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const int kClientWidth = 320, kClientHeight = 240;

struct ClientScreen : ScreenManagerInterface
{
    int GetHeight() const override { return kClientHeight; }
};

LRESULT PlayerLikeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE)
        GetInputInterface().SetInputActive(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
    bool handled = false;
    const LRESULT result = GetInputInterface().ProcessMessage(window, message, wParam, lParam, &handled);
    GetInputInterface().QueueEventFromMessage(window, message, wParam, lParam);
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

// One player frame's GUI input: the messages, the input step, the queued
// events through the dispatcher, the repaint, the frame's end.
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
} // namespace

TEST(InjectedGUIBindings, AnInjectedClickOnAnOnGUIButtonReturnsTrueOnceWithChangedSet)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ClientScreen screen;
    SetScreenManagerInterface(&screen);
    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = PlayerLikeWindowProc;
    c.lpszClassName = L"InjectedGUIBindingsClass";
    ASSERT_NE(RegisterClassExW(&c), 0);
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExW(0, L"InjectedGUIBindingsClass", L"GUI", WS_OVERLAPPEDWINDOW, 200, 300,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_TRUE(window);
    ASSERT_TRUE(InitInput(window));
    ShowWindow(window, SW_SHOW);
    Frame();

    Kavio::GameObject* holder = MakeGameObject("Injected", "GUITests.ButtonBehaviour");
    ASSERT_NE(holder, nullptr);
    Frame();
    const int before = CallStatic("GUITests.GUIChecks", "Clicks").Int();
    // The button's rect is (10, 10, 100, 30) in GUI pixels.
    POINT point = {50, 20};
    ClientToScreen(window, &point);
    InjectMouseMove(point.x, point.y);
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    Frame();
    Frame();
    EXPECT_EQ(CallStatic("GUITests.GUIChecks", "Clicks").Int() - before, 101) << "one click, with GUI.changed set";
    // Pressed outside: none.
    POINT outside = {250, 200};
    ClientToScreen(window, &outside);
    InjectMouseMove(outside.x, outside.y);
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(CallStatic("GUITests.GUIChecks", "Clicks").Int() - before, 101);

    DestroyGameObjectHierarchy(*holder);
    Frame();
    ShutdownInput();
    DestroyWindow(window);
    UnregisterClassW(L"InjectedGUIBindingsClass", nullptr);
    SetScreenManagerInterface(nullptr);
}
