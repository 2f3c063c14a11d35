// The master context and window contexts on Mesa without a display: their
// registry, the pixel format set once per window, and one texture seen from
// every context of the share group.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Platform/Windows/GLContext.h"
#include "Runtime/Platform/Windows/Tests/GLContextTestSupport.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
const wchar_t* const kWindowClass = L"GLContextTestWindow";

class GLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        ResetWindowsLayerForTests();
        ResetOpenGLContextsForTests();
        ResetErrorDetailsForTests();
        RegisterWindowClass(kWindowClass, DefWindowProcW, CS_OWNDC);
        SetMasterContextClassName(L"WindowGLClassName");
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
    }
    HWND MakeWindow(int width, int height)
    {
        return CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr,
                               nullptr, nullptr);
    }
    // The OpenGL device's creation order.
    void StartDevice()
    {
        ASSERT_TRUE(CreateMasterContext()) << GetCollectedErrorDetails();
        ASSERT_TRUE(ActivateGLContext(GetMasterGLContext()));
        LoadGLExtensionEntryPoints();
    }
};

TEST_F(GLContextTest, MasterContextLivesOnAHiddenWindowOfItsClass)
{
    StartDevice();
    GLContext* master = GetMasterGLContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GetGLContexts().size(), 1u);
    EXPECT_EQ(GetGLContexts().at(master->rc), master);
    EXPECT_FALSE(IsWindowVisible(master->window));
    wchar_t text[64] = {};
    GetWindowTextW(master->window, text, 64);
    EXPECT_STREQ(text, L"KavioHiddenWindow");
    wchar_t className[64] = {};
    GetClassNameW(master->window, className, 64);
    EXPECT_STREQ(className, L"WindowGLClassName");
    EXPECT_EQ(wglGetCurrentContext(), master->rc);
    EXPECT_TRUE(IsPixelFormatSet(master->window));
    // The extensions the device relies on are offered.
    EXPECT_NE(GetGLExtensionEntryPoint("wglChoosePixelFormatARB"), nullptr);
    EXPECT_NE(GetGLExtensionEntryPoint("glGenFramebuffersEXT"), nullptr);
    EXPECT_EQ(GetGLExtensionEntryPoint("glBegin"), nullptr);
}

// A texture made in the master context is read back, texel for texel, in
// each window's context.
TEST_F(GLContextTest, TwoWindowContextsShareTheMastersTexture)
{
    StartDevice();
    ExpectTwoWindowContextsShareATexture(MakeWindow(64, 48), MakeWindow(32, 32));
}

// CreateWindowContext leaves the caller's context current; a window keeps
// its pixel format when its context is made again.
TEST_F(GLContextTest, WindowContextKeepsTheCurrentContextAndThePixelFormat)
{
    StartDevice();
    HWND window = MakeWindow(40, 30);
    int actual = -1, chosen = -1;
    GLContext* context = CreateWindowContext(window, 40, 30, 0, &actual, &chosen);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(actual, 0);
    EXPECT_EQ(GetCurrentGLContext(), GetMasterGLContext());
    EXPECT_EQ(wglGetCurrentContext(), GetMasterGLContext()->rc);
    const int format = GetPixelFormat(GetDC(window));
    EXPECT_NE(format, 0);

    ReleaseWindowGLContext(window);
    EXPECT_EQ(GetGLContexts().size(), 1u);
    EXPECT_EQ(GetCurrentGLContext(), GetMasterGLContext());
    // A second set is answered at once, whatever it asks.
    EXPECT_TRUE(SetupPixelFormat(40, 30, window, GetDC(window), false, true, 8, &chosen));
    ASSERT_NE(CreateContextForWindow(window, 40, 30, 4, &actual), nullptr);
    EXPECT_EQ(GetPixelFormat(GetDC(window)), format);
}

TEST_F(GLContextTest, FailuresAreCollectedAndLeaveNoRecord)
{
    // No master context: the window's context cannot share.
    HWND window = MakeWindow(16, 16);
    int actual = -1, chosen = 0;
    EXPECT_EQ(CreateWindowContext(window, 16, 16, 0, &actual, &chosen), nullptr);
    EXPECT_NE(GetCollectedErrorDetails().find("GLContext: failed to share context"), std::string::npos);
    EXPECT_TRUE(GetGLContexts().empty());

    // A window that is gone.
    ResetErrorDetailsForTests();
    HWND gone = MakeWindow(16, 16);
    DestroyWindow(gone);
    EXPECT_EQ(CreateContextForWindow(gone, 16, 16, 0, &actual), nullptr);
    EXPECT_EQ(GetCollectedErrorDetails().find("GLContext: failed to get DC for "), 0u);
    EXPECT_EQ(GetCurrentGLContext(), nullptr);
}
} // namespace
