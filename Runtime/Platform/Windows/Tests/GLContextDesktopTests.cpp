// The master context and window contexts on the desktop backend's windows
// under a virtual X server: SDL's OpenGL contexts in one share group.

#include <gtest/gtest.h>

#include <SDL.h>

#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/Tests/GLContextTestSupport.h"
#include "Runtime/Platform/Windows/WinUtils.h"

TEST(GLContextDesktop, TwoWindowContextsShareTheMastersTextureOnRealWindows)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    ASSERT_TRUE(server.SelectDesktopBackend());
    RegisterWindowClass(L"GLContextDesktopWindow", DefWindowProcW, CS_OWNDC);
    SetMasterContextClassName(L"WindowGLClassName");
    ASSERT_TRUE(CreateMasterContext()) << GetCollectedErrorDetails();
    ASSERT_TRUE(ActivateGLContext(GetMasterGLContext()));
    LoadGLExtensionEntryPoints();
    // The backend's contexts, not the layer's off-screen ones.
    ASSERT_TRUE(GetWindowBackend().MakesGLContexts());
    typedef const unsigned char* (*GetString)(unsigned);
    auto getString = reinterpret_cast<GetString>(wglGetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    EXPECT_NE(getString(0x1F01), nullptr); // GL_RENDERER

    auto makeWindow = [](int width, int height) {
        HWND window = CreateWindowExW(0, L"GLContextDesktopWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                                      nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        return window;
    };
    ExpectTwoWindowContextsShareATexture(makeWindow(64, 48), makeWindow(32, 32));

    DestroyGLContexts();
    ResetOpenGLContextsForTests();
    SDL_Quit();
}
