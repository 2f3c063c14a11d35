// The device's contexts over the window layer on Mesa: activation keeps the
// device in step, the master is never destroyed but with the device, a
// destroyed current context leaves the thread in the master's, and a failed
// switch is logged.

#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"

namespace
{
class GLGraphicsContextTest : public GLDeviceTest
{
protected:
    GLContext* MakeSecondWindowContext()
    {
        HWND window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr,
                                      nullptr);
        int samples = 0;
        return CreateContextForWindow(window, 32, 32, 0, &samples);
    }
};
} // namespace

TEST_F(GLGraphicsContextTest, ActivationSwitchesTheThreadAndForgetsTheDeviceCache)
{
    GLContext* second = MakeSecondWindowContext();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(MakeGraphicsContextCurrent(m_Context, false, 0));
    Device().SetFFLighting(true, false, kColorMatDisabled);

    ResetGLCallCounts();
    ASSERT_TRUE(MakeGraphicsContextCurrent(second, false, 0));
    EXPECT_EQ(wglGetCurrentContext(), second->rc);
    EXPECT_EQ(GetCurrentGraphicsContext(), second);
    EXPECT_GT(TotalGLCalls(), 0); // rebinding and the state reset reach the new context
    ResetGLCallCounts();
    Device().SetFFLighting(true, false, kColorMatDisabled);
    EXPECT_GT(GLCalls(kGLEntry_Enable), 0);

    // Without invalidation the cache stays.
    ASSERT_TRUE(MakeGraphicsContextCurrent(m_Context, false, kGLActivateNoInvalidate));
    ResetGLCallCounts();
    Device().SetFFLighting(true, false, kColorMatDisabled);
    EXPECT_EQ(TotalGLCalls(), 0);

    // The thread's own context again: no switch.
    const HGLRC before = wglGetCurrentContext();
    ASSERT_TRUE(ActivateGraphicsContext(m_Context, kGLActivateNoRebind | kGLActivateNoInvalidate));
    EXPECT_EQ(wglGetCurrentContext(), before);
}

TEST_F(GLGraphicsContextTest, TheMasterIsNeverDestroyedButWithTheDevice)
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    const size_t contexts = GetGLContexts().size();
    DestroyGraphicsContext(master);
    EXPECT_EQ(master, GetMasterGraphicsContext());
    EXPECT_EQ(GetGLContexts().size(), contexts);
    EXPECT_EQ(GfxLog::CountContaining("GetMasterGraphicsContext () == contextHandle"), 1);
    GraphicsContextHandle none = nullptr;
    DestroyGraphicsContext(none);
    EXPECT_EQ(GetGLContexts().size(), contexts);
}

TEST_F(GLGraphicsContextTest, DestroyingTheCurrentContextLeavesTheThreadInTheMasters)
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    GraphicsContextHandle window = m_Context;
    const size_t contexts = GetGLContexts().size();
    DestroyGraphicsContext(window);
    m_Context = nullptr;
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(GetGLContexts().size(), contexts - 1);
    EXPECT_EQ(GetCurrentGraphicsContext(), master);
    EXPECT_EQ(wglGetCurrentContext(), master->rc);
    // Drawing goes on in the master's context.
    ClearTo(0, 1, 0, 1);
    // The master's surface (its hidden window's client area, at least one
    // pixel) is drawn through its back buffer but reads its front one by
    // default (a single-buffered format): read what was drawn.
    gGL.ReadBuffer(GL_BACK);
    EXPECT_TRUE(PixelNear(ReadGLFrame(1, 1), 0, 0, 0, 255, 0, 255, 0));
}

TEST_F(GLGraphicsContextTest, ReturningToTheMasterDestroysTheCurrentWindowContext)
{
    const size_t contexts = GetGLContexts().size();
    EXPECT_EQ(ReturnToMasterGraphicsContext(), GetMasterGraphicsContext());
    m_Context = nullptr;
    EXPECT_EQ(GetGLContexts().size(), contexts - 1);
    EXPECT_EQ(wglGetCurrentContext(), GetMasterGraphicsContext()->rc);
    // Already there: nothing more goes.
    EXPECT_EQ(ReturnToMasterGraphicsContext(), GetMasterGraphicsContext());
    EXPECT_EQ(GetGLContexts().size(), contexts - 1);
}

TEST_F(GLGraphicsContextTest, PresentingSwapsAndAFailedSwitchIsLogged)
{
    EXPECT_EQ(PresentGraphicsContext(nullptr), 0);
    EXPECT_EQ(PresentGraphicsContext(m_Context), 0);

    GLContext bogus;
    bogus.dc = reinterpret_cast<HDC>(uintptr_t(0x5678));
    bogus.rc = reinterpret_cast<HGLRC>(uintptr_t(0x1234));
    EXPECT_FALSE(ActivateGraphicsContext(&bogus, kGLActivateNoRebind | kGLActivateNoInvalidate));
    EXPECT_NE(GfxLog::Plain().find("GLContext: failed to activate 1234: "), std::string::npos);
    EXPECT_EQ(wglGetCurrentContext(), m_Context->rc);
}

TEST_F(GLGraphicsContextTest, WithoutAMasterThereIsNothingToActivate)
{
    DestroyGfxDevice();
    m_Device = nullptr;
    EXPECT_EQ(GetMasterGraphicsContext(), nullptr);
    EXPECT_FALSE(ActivateMasterGraphicsContext());
    EXPECT_EQ(GfxLog::CountContaining("!ctx.IsValid()"), 1);
}
