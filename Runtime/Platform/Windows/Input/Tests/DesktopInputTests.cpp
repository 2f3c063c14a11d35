// The desktop backend under a virtual X server: a key and a mouse move sent
// to the X server reach the input manager's keys and mouse axes through the
// window messages and raw input.

#include <chrono>
#include <functional>

#include "PlatformLayers/Windows/DesktopBackend.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowBackend.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/Input/Tests/WindowInputFixture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"

namespace inputtest
{
TEST_F(InputTest, DesktopKeysAndMouseReachTheInputManager)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    ASSERT_TRUE(server.SelectDesktopBackend());

    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = PlayerLikeWindowProc;
    c.lpszClassName = L"DesktopInputClass";
    ASSERT_NE(RegisterClassExW(&c), 0);
    HWND window = CreateWindowExW(0, L"DesktopInputClass", L"Input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320,
                                  240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    RECT client = {};
    GetClientRect(window, &client);
    m_Screen.height = client.bottom;
    ASSERT_TRUE(InitInput(window));
    SetInputActive(true);

    SDL_Window* sdl = static_cast<SDL_Window*>(GetDesktopNativeWindow(window));
    ASSERT_TRUE(sdl);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    const ::Window xWindow = info.info.x11.window;
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_TRUE(display);
    XWindowAttributes attributes = {};
    Vector3f delta;
    ASSERT_TRUE(RunFramesUntil(
        [&] {
            XGetWindowAttributes(display, xWindow, &attributes);
            return attributes.map_state == IsViewable;
        },
        delta));
    XSetInputFocus(display, xWindow, RevertToParent, CurrentTime);
    XSync(display, False);
    RunFramesUntil([] { return false; }, delta, 200);
    SetInputActive(true);

    // A key: held from its press on.
    const KeyCode d = XKeysymToKeycode(display, XK_d);
    XTestFakeKeyEvent(display, d, True, 0);
    XFlush(display);
    EXPECT_TRUE(RunFramesUntil([this] { return Input().GetKey(100); }, delta));
    XTestFakeKeyEvent(display, d, False, 0);
    XFlush(display);
    EXPECT_TRUE(RunFramesUntil([this] { return !Input().GetKey(100); }, delta));

    // The mouse: into the window, then 10 pixels right and 4 down. The raw
    // motion reaches the mouse delta (half the raw units, y upwards).
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    XTestFakeMotionEvent(display, -1, x + 50, y + 50, 0);
    XFlush(display);
    RunFramesUntil([] { return false; }, delta, 300);
    delta = Vector3f();
    XTestFakeMotionEvent(display, -1, x + 60, y + 54, 0);
    XFlush(display);
    EXPECT_TRUE(RunFramesUntil([&] { return delta.x >= 5.0f; }, delta));
    EXPECT_EQ(delta.x, 5.0f);
    EXPECT_EQ(delta.y, -2.0f);
    EXPECT_EQ(Input().GetMousePosition().x, 60.0f);
    EXPECT_EQ(Input().GetMousePosition().y, float(client.bottom - 55));

    XCloseDisplay(display);
    ShutdownInput();
    DestroyWindow(window);
    SDL_Quit();
}
} // namespace inputtest
