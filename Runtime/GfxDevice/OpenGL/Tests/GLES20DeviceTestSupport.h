/*
 * Records the driver calls a test causes while still passing them on, and supplies a ready device
 * and pixel checks. The fixture's SetUp makes the window, fills the entry-point table, creates the
 * device and only then swaps the table's entries for forwarders, so the calls of device creation
 * are not in the record. From then on calls through gGLES add to one record shared by the whole
 * process, which tests clear and query through the free functions. ReadGLESPixels uses the same
 * table, so its calls are counted too. The record has no lock and expects calls from one thread at
 * a time.
 */
#pragma once

// What the OpenGL ES 2.0 device tests share: a counting table over gGLES
// (every entry wrapped in a forwarder that counts its calls and keeps their
// order, so "sends nothing" is checked on the real driver), and the device
// made through its creator for a 64 x 64 headless window, installed, with
// the counter in place.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/OpenGL/VBOGLES20.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/WinUtils.h"

// Both members are indexed by or hold the same entry numbers, and each call adds one to each, so
// the size of the order equals the sum of the counts.
struct GLESCallRecord
{
    int counts[kGLESTypedEntryCount] = {};
    std::vector<int> order;
};
// A static inside an inline function is one object for the whole program, so all test files that
// include this header share the record.
inline GLESCallRecord& GetGLESCallRecord()
{
    static GLESCallRecord s_Record;
    return s_Record;
}
inline void ResetGLESCallCounts()
{
    GetGLESCallRecord() = GLESCallRecord();
}
inline int GLESCalls(GLESEntryIndex entry)
{
    return GetGLESCallRecord().counts[entry];
}
inline int TotalGLESCalls()
{
    return int(GetGLESCallRecord().order.size());
}
// Names are in call order with one space between them, repeats included. No calls give an empty
// string.
inline std::string GLESCallNames()
{
    std::string names;
    for (int index : GetGLESCallRecord().order)
        names += (names.empty() ? "" : " ") + std::string(GetGLESTypedEntryName(index));
    return names;
}

// The index makes every entry its own type. Without it, two entries of the same signature would
// share one s_Real, and calls to one would reach the other's driver function.
template <int Index, class F> struct GLESCountingEntry;
template <int Index, class R, class... A> struct GLESCountingEntry<Index, R (*)(A...)>
{
    static inline R (*s_Real)(A...) = nullptr;
    static R Call(A... arguments)
    {
        GLESCallRecord& record = GetGLESCallRecord();
        // The call is recorded before it is forwarded.
        ++record.counts[Index];
        record.order.push_back(Index);
        return s_Real(arguments...);
    }
};

inline void InstallGLESCallCounter()
{
// Null entries stay null, so checks for an absent entry still work. An entry that already points
// at its forwarder is skipped: saving it as s_Real would make Call invoke itself forever.
// Installing twice is therefore harmless and only clears the record.
#define KAVIO_GLES_COUNT_ENTRY(ret, name, params)                                                                      \
    {                                                                                                                  \
        using Entry = GLESCountingEntry<kGLESEntry_##name, decltype(gGLES.name)>;                                     \
        if (gGLES.name && gGLES.name != &Entry::Call)                                                                  \
        {                                                                                                              \
            Entry::s_Real = gGLES.name;                                                                                \
            gGLES.name = &Entry::Call;                                                                                 \
        }                                                                                                              \
    }
    KAVIO_GLES_ENTRY_POINTS(KAVIO_GLES_COUNT_ENTRY)
#undef KAVIO_GLES_COUNT_ENTRY
    ResetGLESCallCounts();
}

// The screen owner of the tests: it only knows the window.
struct GLESTestScreen : ScreenManagerInterface
{
    HWND__* window = nullptr;
    HWND__* GetWindow() const override { return window; }
};

class GLES20DeviceTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ResetEngineStateForTests();
        GfxLog::Listen();
        ResetWindowsLayerForTests();
        RegisterWindowClass(kWindowClass, DefWindowProcW, 0);
        m_Screen.window =
            CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
        SetScreenManagerInterface(&m_Screen);
        ASSERT_TRUE(LoadGLES20EntryPoints());
        ASSERT_TRUE(FillGLESEntryPoints());
        GfxDevice* device = CreateGfxDeviceGLES20();
        ASSERT_NE(device, nullptr) << LogWithoutLoaderLines();
        PinMesaDriverForTests();
        SetGfxDevice(device);
        // The cast is unchecked and relies on the creator returning this type. The member is set
        // only after the device is installed, so TearDown destroys nothing when an assertion above
        // ended SetUp early.
        m_Device = static_cast<GfxDeviceGLES20*>(device);
        m_Device->SetViewport(0, 0, kSize, kSize);
        // Comes last, so that a test starts with an empty record, without the viewport call above.
        InstallGLESCallCounter();
    }
    void TearDown() override
    {
        // The device goes first, while its window and the screen owner still exist.
        if (m_Device)
            DestroyGfxDevice();
        m_Device = nullptr;
        SetScreenManagerInterface(nullptr);
        ResetWindowsLayerForTests();
        SetFixedFunctionVersionGLES(200);
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
        ResetEngineStateForTests();
    }

    GfxDeviceGLES20& Device() { return *m_Device; }
    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    static constexpr const wchar_t* kWindowClass = L"GLES20DeviceTestWindow";
    GLESTestScreen m_Screen;
    GfxDeviceGLES20* m_Device = nullptr;
};

// The bound read surface as RGBA bytes, bottom row first.
inline std::vector<uint8_t> ReadGLESPixels(int width, int height)
{
    // Widening the width first keeps the product out of int arithmetic. A 64 x 64 surface takes
    // 16384 bytes.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    gGLES.Finish();
    gGLES.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGLES.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Alpha is not compared, and a difference equal to the tolerance still passes.
inline ::testing::AssertionResult RGBNear(const std::vector<uint8_t>& rgba, int width, int x, int y, int r, int g,
                                          int b, int tolerance)
{
    // At width 64, pixel (2, 1) starts at byte (1 * 64 + 2) * 4 = 264. The coordinates are not
    // checked and must lie inside the image that was read.
    const uint8_t* p = &rgba[size_t(y * width + x) * 4];
    const int want[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - want[c]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", "
                                                 << int(p[1]) << ", " << int(p[2]) << "), expected (" << r << ", " << g
                                                 << ", " << b << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}
