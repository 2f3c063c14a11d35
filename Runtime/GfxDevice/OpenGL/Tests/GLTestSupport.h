#pragma once

// What the OpenGL device tests share: the counting table (every entry of the
// loaded table wrapped in a forwarder that counts its calls and keeps their
// order, so "sends nothing" is checked on the real driver), the device made
// as the player makes it with a 64 x 64 window context current, and the
// frame read back from that context.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Platform/Windows/WinUtils.h"

// The calls since the last ResetGLCallCounts, by entry and in order.
struct GLCallRecord
{
    int counts[kGLEntryPointCount] = {};
    std::vector<int> order;
};
inline GLCallRecord& GetGLCallRecord()
{
    static GLCallRecord s_Record;
    return s_Record;
}
inline void ResetGLCallCounts()
{
    GetGLCallRecord() = GLCallRecord();
}
inline int GLCalls(GLEntryPointIndex entry)
{
    return GetGLCallRecord().counts[entry];
}
inline int TotalGLCalls()
{
    return int(GetGLCallRecord().order.size());
}
// The calls in order as their export names, "glEnable glDepthMask".
inline std::string GLCallNames()
{
    std::string names;
    for (int index : GetGLCallRecord().order)
        names += (names.empty() ? "" : " ") + std::string(GetGLEntryPointName(index));
    return names;
}

template <int Index, class F> struct GLCountingEntry;
template <int Index, class R, class... A> struct GLCountingEntry<Index, R (*)(A...)>
{
    static inline R (*s_Real)(A...) = nullptr;
    static R Call(A... arguments)
    {
        GLCallRecord& record = GetGLCallRecord();
        ++record.counts[Index];
        record.order.push_back(Index);
        return s_Real(arguments...);
    }
};

// Wraps every loaded entry of gGL (call after the device loaded the table;
// a second call wraps nothing twice).
inline void InstallGLCallCounter()
{
#define KAVIO_GL_COUNT_ENTRY(ret, name, params)                                                                        \
    {                                                                                                                  \
        using Entry = GLCountingEntry<kGLEntry_##name, decltype(gGL.name)>;                                           \
        if (gGL.name && gGL.name != &Entry::Call)                                                                      \
        {                                                                                                              \
            Entry::s_Real = gGL.name;                                                                                  \
            gGL.name = &Entry::Call;                                                                                   \
        }                                                                                                              \
    }
    KAVIO_GL_ENTRY_POINTS(KAVIO_GL_COUNT_ENTRY)
#undef KAVIO_GL_COUNT_ENTRY
    ResetGLCallCounts();
}

// A frame's pixels as RGBA bytes, bottom row first.
struct GLFrame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[size_t(y * width + x) * 4]; }
};

// Reads the bound read surface (the window's back buffer or the bound
// render texture).
inline GLFrame ReadGLFrame(int width, int height)
{
    GLFrame frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.assign(size_t(width) * height * 4, 0);
    gGL.Finish();
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

// Each channel of the pixel within the tolerance of the expected value.
inline ::testing::AssertionResult PixelNear(const GLFrame& frame, int x, int y, int r, int g, int b, int a,
                                            int tolerance)
{
    const uint8_t* p = frame.At(x, y);
    const int want[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(p[c]) - want[c]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", "
                                                 << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3])
                                                 << "), expected (" << r << ", " << g << ", " << b << ", " << a
                                                 << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}

// Mesa's driver goes when the last display closes, before the leak check
// runs, so what it keeps for the process would be reported without a name:
// it is kept loaded, and the tests' leak suppressions name it.
inline void PinMesaDriver()
{
    for (const char* name : {"swrast_dri.so", "kms_swrast_dri.so", "libgallium_dri.so"})
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu/dri/", "/usr/lib/dri/"})
            dlopen((std::string(folder) + name).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The device made through the OpenGL kind's creator and installed, drawing
// into a 64 x 64 window context; the counting table is installed.
class GLDeviceTest : public GfxTest
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        GfxTest::SetUp();
        ResetWindowsLayerForTests();
        ResetOpenGLContextsForTests();
        RegisterWindowClass(kWindowClass, DefWindowProcW, CS_OWNDC);
        GfxDevice* device = CreateGfxDeviceGL();
        ASSERT_NE(device, nullptr) << GetCollectedErrorDetails();
        SetGfxDevice(device);
        PinMesaDriver();
        m_Device = static_cast<GfxDeviceGL*>(device);
        m_Window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr,
                                   nullptr, nullptr);
        int samples = 0;
        m_Context = CreateContextForWindow(m_Window, kSize, kSize, 0, &samples);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(MakeGraphicsContextCurrent(m_Context, false, 0));
        m_Device->SetViewport(0, 0, kSize, kSize);
        InstallGLCallCounter();
    }
    void TearDown() override
    {
        if (m_Device)
            DestroyGfxDevice();
        m_Device = nullptr;
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
        GfxTest::TearDown();
    }

    GfxDeviceGL& Device() { return *m_Device; }
    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    static constexpr const wchar_t* kWindowClass = L"GLDeviceTestWindow";
    GfxDeviceGL* m_Device = nullptr;
    HWND m_Window = nullptr;
    GLContext* m_Context = nullptr;
};
