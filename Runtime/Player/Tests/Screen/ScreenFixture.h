#pragma once

// The screen manager's and the configuration dialog's tests: the settings
// classes with PlayerSettings installed, a registry folder of the test's
// own, the headless virtual desktop with the modes a test chooses, a window
// of the player's class and the log read back from its file.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Platform/Windows/GLContext.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/ScreenManagerWin.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Tests/Settings/SettingsFixture.h"

namespace screentest
{
// The null device reporting another kind, so that the screen manager takes
// that kind's path.
class DeviceOfKind : public NullGfxDevice
{
public:
    explicit DeviceOfKind(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
};

inline DEVMODEW Mode(int width, int height, int bits = 32, int hz = 60)
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode.dmBitsPerPel = DWORD(bits);
    mode.dmPelsWidth = DWORD(width);
    mode.dmPelsHeight = DWORD(height);
    mode.dmDisplayFrequency = DWORD(hz);
    return mode;
}

class ScreenTest : public settingstest::SettingsTest
{
protected:
    void SetUp() override
    {
        settingstest::SettingsTest::SetUp();
        ResetWindowsLayerForTests();
        ResetOpenGLContextsForTests();
        ResetErrorDetailsForTests();
        SetDialogsDisabled(true);
        ASSERT_TRUE(m_Registry.Make());
        m_Settings = Install<PlayerSettings>(kPlayerSettingsSlot);
        m_Settings->companyName = "Acme";
        m_Settings->productName = "Rocket";
        GfxLog::Listen();
        RegisterWindowClass(L"KavioWndClass", DefWindowProcW, CS_OWNDC);
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        DestroyGfxDevice();
        DestroyGLContexts();
        // Standard output went to the log file: a failure's text is in it.
        if (HasFailure())
            std::fprintf(stderr, "%s", ReadLog().c_str());
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
        settingstest::SettingsTest::TearDown();
        EXPECT_TRUE(m_Registry.Remove());
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
        SetDialogsDisabled(false);
    }

    static std::string ReadLog() { return GfxLog::Plain(); }

    // A device of the kind (or `device`, of that kind); the OpenGL kind gets
    // its master context first, as the OpenGL device makes it.
    void UseDevice(GfxDeviceRenderer renderer, DeviceOfKind* device = nullptr)
    {
        SetGfxDevice(device ? device : KAVIO_NEW(DeviceOfKind, kMemGfxDevice, renderer));
        if (renderer == kGfxRendererOpenGL)
        {
            SetMasterContextClassName(L"WindowGLClassName");
            ASSERT_TRUE(CreateMasterContext()) << GetCollectedErrorDetails();
            ASSERT_TRUE(ActivateGLContext(GetMasterGLContext()));
            LoadGLExtensionEntryPoints();
        }
    }
    // The player's screen manager over a window made like the player's.
    ScreenManagerWin& MakeScreen()
    {
        InstallPlayerScreenManager();
        CreateScreenManager();
        m_Window = CreateMainWindow();
        return *GetPlayerScreenManager();
    }
    // The desktop's modes: the current one is the last.
    static void UseModes(const std::vector<DEVMODEW>& modes) { InjectDisplayModes(modes, int(modes.size()) - 1); }

    static DEVMODEW CurrentMode()
    {
        DEVMODEW mode = {};
        EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
        return mode;
    }
    // The layer's cursor counter: the cursor shows while it is 0 or more.
    static bool CursorShown()
    {
        const int count = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);
        return count >= 0;
    }

    settingstest::TestRegistry m_Registry;
    PlayerSettings* m_Settings = nullptr;
    HWND m_Window = nullptr;
};
} // namespace screentest
