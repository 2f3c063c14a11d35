/*
 * Runs the desktop backend against a real X server on a virtual display, with input and close
 * requests coming from a second X connection. The test finds the X window behind the layer's
 * window, gives it the focus, fakes a key press and then asks it to close. Messages are checked
 * through the shared recorder and pump. It is skipped where no virtual server can be started.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/DesktopBackend.h"
#include "PlatformLayers/Windows/Tests/DesktopTestSupport.h"
#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"
#include "PlatformLayers/Windows/WindowBackend.h"


TEST(DesktopX11, AWindowOpensTakesKeysAndClosesWithWmClose)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    ASSERT_TRUE(server.SelectDesktopBackend());
    HWND window = CreateRecordingWindow();
    ASSERT_TRUE(window);
    SDL_Window* sdl = static_cast<SDL_Window*>(GetDesktopNativeWindow(window));
    ASSERT_TRUE(sdl);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version to know the layout of the structure, so it must be
    // filled in first.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    ::Window xWindow = info.info.x11.window;

    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_TRUE(display);
    // Mapped, then given the keyboard (there is no window manager to do it).
    XWindowAttributes attributes = {};
    // The attributes are fetched anew in each round until the window is viewable. X answers
    // XSetInputFocus on a window that is not viewable with a BadMatch error.
    ASSERT_TRUE(PumpUntil([&] {
        XGetWindowAttributes(display, xWindow, &attributes);
        return attributes.map_state == IsViewable;
    }));
    XSetInputFocus(display, xWindow, RevertToParent, CurrentTime);
    // Waits until the server has handled the focus request, so the fake keys cannot overtake it.
    XSync(display, False);
    PumpUntil([] { return false; }, 200);
    Recorded().clear();

    // XTest takes key codes, which depend on the server's keyboard map, so the code is looked up
    // from the keysym.
    KeyCode a = XKeysymToKeycode(display, XK_a);
    XTestFakeKeyEvent(display, a, True, 0);
    XTestFakeKeyEvent(display, a, False, 0);
    XFlush(display);
    ASSERT_TRUE(PumpUntil([] { return IndexOf(WM_KEYUP) >= 0 && IndexOf(WM_CHAR) >= 0; }));
    EXPECT_TRUE(Saw(WM_KEYDOWN, 'A'));
    EXPECT_TRUE(Saw(WM_CHAR, 'a'));
    EXPECT_LT(IndexOf(WM_KEYDOWN), IndexOf(WM_CHAR));

    // A window manager closes a window by asking it to delete itself.
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = xWindow;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 selects the long array of the message data, where the protocol atom goes first and
    // the time second.
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, X delivers the event to the client that created the window, here
    // SDL's connection.
    XSendEvent(display, xWindow, False, NoEventMask, &close);
    XFlush(display);
    ASSERT_TRUE(PumpUntil([] { return IndexOf(WM_CLOSE) >= 0; }));
    EXPECT_FALSE(IsWindow(window));
    XCloseDisplay(display);
    SDL_Quit();
}
