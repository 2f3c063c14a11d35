// Both OpenGL ES devices on the desktop backend's windows under a virtual X
// server of the test's own: each is made through its creator on the player
// window and draws into an EGL window surface on the window's X window (not
// a pbuffer), announces itself, and after the window is resized draws the
// next frame at the new size; the 3.0 device does the same behind the
// render thread, which takes the window surface's context over.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "PlatformLayers/Windows/DesktopBackend.h"
#include "PlatformLayers/Windows/Tests/DesktopTestSupport.h"
#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/GfxDevice/GLES30/GLES30Context.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/Tests/GLES30TestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
struct WindowScreen : ScreenManagerInterface
{
    HWND window = nullptr;
    HWND GetWindow() const override { return window; }
};

struct DeviceKind
{
    const char* name;
    const char* announcement;
    GfxDevice* (*create)();
    EGLStateGLES& (*egl)();
};

// The window's frame: cleared to one colour over the viewport, read from the
// back buffer before it is presented.
void ExpectClearedAt(GfxDevice& device, int width, int height, int x, int y)
{
    device.BeginFrame();
    device.SetViewport(0, 0, width, height);
    const float color[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    gGLES.Finish();
    gGLES.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGLES.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    EXPECT_EQ(p[0], 0) << "at " << x << ", " << y;
    EXPECT_EQ(p[1], 255) << "at " << x << ", " << y;
    EXPECT_NEAR(p[2], 128, 1) << "at " << x << ", " << y;
    device.EndFrame();
    device.Present();
}

// What the X server shows in the window at (x, y) from the top left, as
// 0xRRGGBB; a second connection of the test's own reads it.
unsigned long ShownPixel(const VirtualDisplay& server, HWND window, int x, int y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(GetDesktopNativeWindow(window)), &info))
        return ~0ul;
    Display* display = XOpenDisplay(server.Name().c_str());
    if (!display)
        return ~0ul;
    XWindowAttributes attributes = {};
    PumpUntil([&] {
        XGetWindowAttributes(display, info.info.x11.window, &attributes);
        return attributes.map_state == IsViewable;
    });
    unsigned long pixel = ~0ul;
    if (attributes.map_state == IsViewable)
        if (XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap))
        {
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
            XDestroyImage(image);
        }
    XCloseDisplay(display);
    return pixel;
}

TEST(GLESDesktop, EachDeviceDrawsIntoAWindowSurfaceThatFollowsTheWindow)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    ASSERT_TRUE(server.SelectDesktopBackend());

    const DeviceKind kinds[] = {
        {"OpenGL ES 2.0", "Creating OpenGLES2.0 graphics device\n", &CreateGfxDeviceGLES20, &GetEGLStateGLES20},
        {"OpenGL ES 3.0", "Creating OpenGL ES 3.0 graphics device\n", &CreateGfxDeviceGLES30, &GetEGLStateGLES30},
    };
    for (const DeviceKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        ResetEngineStateForTests();
        GfxLog::Listen();
        RegisterWindowClass(L"GLESDesktopWindow", DefWindowProcW, CS_OWNDC);
        WindowScreen screen;
        screen.window = CreateWindowExW(0, L"GLESDesktopWindow", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                                        nullptr, nullptr);
        ASSERT_TRUE(screen.window);
        ShowWindow(screen.window, SW_SHOW);
        SetScreenManagerInterface(&screen);
        ASSERT_TRUE(kind.create == &CreateGfxDeviceGLES30 ? LoadGLES30EntryPoints() : LoadGLES20EntryPoints());
        ASSERT_TRUE(FillGLESEntryPoints());
        GfxDevice* device = kind.create();
        ASSERT_NE(device, nullptr) << LogWithoutLoaderLines();
        PinMesaDriverForTests();
        SetGfxDevice(device);
        EXPECT_NE(LogWithoutLoaderLines().find(kind.announcement), std::string::npos) << LogWithoutLoaderLines();

        const EGLStateGLES& egl = kind.egl();
        EXPECT_TRUE(egl.windowSurface);
        EXPECT_EQ(egl.window, screen.window);
        EXPECT_EQ(egl.surfaceWidth, 64);
        EXPECT_EQ(egl.surfaceHeight, 48);
        ExpectClearedAt(*device, 64, 48, 63, 47);
        // Presented into the X window itself.
        EXPECT_EQ(ShownPixel(server, screen.window, 10, 10), 0x00FF80ul);

        // The window surface grows with the window by itself; the device
        // records the size the frame is drawn at.
        ASSERT_TRUE(SetWindowPos(screen.window, nullptr, 0, 0, 96, 72, SWP_NOMOVE | SWP_NOZORDER));
        ExpectClearedAt(*device, 96, 72, 95, 71);
        EXPECT_EQ(egl.surfaceWidth, 96);
        EXPECT_EQ(egl.surfaceHeight, 72);

        DestroyGfxDevice();
        SetScreenManagerInterface(nullptr);
        DestroyWindow(screen.window);
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
    }
    ResetEngineStateForTests();
    SDL_Quit();
}

// The frame a threaded device draws: cleared to one colour, read back on the
// render thread (the client's screenshot), presented.
std::vector<uint8_t> ClearedFrame(GfxDevice& device, int width, int height)
{
    device.BeginFrame();
    device.SetViewport(0, 0, width, height);
    const float color[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, width, height, rgba.data()));
    device.EndFrame();
    device.Present();
    return rgba;
}

TEST(GLESDesktop, TheOpenGLES3DeviceBehindTheRenderThreadPresentsIntoTheWindow)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    ASSERT_TRUE(server.SelectDesktopBackend());
    ResetEngineStateForTests();
    GfxLog::Listen();
    RegisterWindowClass(L"GLESDesktopWindow", DefWindowProcW, CS_OWNDC);
    WindowScreen screen;
    screen.window =
        CreateWindowExW(0, L"GLESDesktopWindow", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(screen.window);
    ShowWindow(screen.window, SW_SHOW);
    SetScreenManagerInterface(&screen);
    RegisterGfxDeviceGLES30();
    InstallGfxDeviceClient();
    // Made on this thread (the backend's, where the X window is found), then
    // run by the render thread.
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxCreateThreaded);
    ASSERT_NE(device, nullptr) << LogWithoutLoaderLines();
    PinMesaDriverForTests();
    SetGfxDevice(device);
    ASSERT_TRUE(static_cast<GfxDeviceClient*>(device)->IsThreaded());
    EXPECT_TRUE(GetEGLStateGLES30().windowSurface);

    std::vector<uint8_t> rgba = ClearedFrame(*device, 64, 48);
    EXPECT_EQ(rgba[(47 * 64 + 63) * 4 + 1], 255);
    EXPECT_EQ(ShownPixel(server, screen.window, 10, 10), 0x00FF80ul);

    ASSERT_TRUE(SetWindowPos(screen.window, nullptr, 0, 0, 96, 72, SWP_NOMOVE | SWP_NOZORDER));
    ClearedFrame(*device, 96, 72);
    rgba = ClearedFrame(*device, 96, 72);
    EXPECT_EQ(rgba[(71 * 96 + 95) * 4 + 1], 255) << "the far corner of the resized window";
    EXPECT_EQ(ShownPixel(server, screen.window, 90, 66), 0x00FF80ul);

    // The context comes back to this thread before the device goes.
    device->AcquireContextOwnership();
    DestroyGfxDevice();
    SetScreenManagerInterface(nullptr);
    DestroyWindow(screen.window);
    CloseLogFile();
    std::remove(GfxLog::Path().c_str());
    ResetEngineStateForTests();
    SDL_Quit();
}
} // namespace
