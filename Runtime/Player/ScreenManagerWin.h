#pragma once

// The player's screen manager: the base ScreenManager over the player window
// (or the hidden batch-mode window) and its DisplayModes. It applies
// resolutions with each graphics-device kind, reports the offered and the
// current resolutions, shows, hides and locks the cursor, and keeps the
// three screen preferences ("Screenmanager Resolution Width", "Screenmanager
// Resolution Height", "Screenmanager Is Fullscreen mode") in step with every
// applied size. Main thread.

#include <vector>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Player/DisplayModes.h"

// The three screen preferences.
inline constexpr const char* kScreenWidthPreference = "Screenmanager Resolution Width";
inline constexpr const char* kScreenHeightPreference = "Screenmanager Resolution Height";
inline constexpr const char* kScreenFullscreenPreference = "Screenmanager Is Fullscreen mode";

class ScreenManagerWin : public ScreenManager
{
public:
    ScreenManagerWin();
    // Releases the window's OpenGL context (OpenGL device) and puts the
    // desktop mode back.
    ~ScreenManagerWin() override;

    bool UpdatePendingResolution() override;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    void GetResolutions(std::vector<Resolution>& outResolutions) override;
    Resolution GetCurrentResolution() const override;
    bool GetShowCursor() const override { return m_RequestedCursorVisible; }
    void SetShowCursor(bool visible) override;
    bool GetLockCursor() const override { return m_CursorLocked; }
    void SetLockCursor(bool lock) override;
    int GetWidth() const override { return m_DisplayModes.GetCurrentWidth(); }
    int GetHeight() const override { return m_DisplayModes.GetCurrentHeight(); }
    bool IsFullScreen() const override { return m_DisplayModes.IsFullscreen(); }

    // Attaches the window (null: the desktop mode is put back). Always true.
    bool SetWindow(HWND window);
    HWND GetWindow() const override { return m_DisplayModes.GetWindow(); }
    // The window procedure's resize of the client area (a user's resize, or
    // the system's); the resize a switch in progress makes by placing the
    // window is that switch's own and changes nothing more.
    void OnWindowResized(int width, int height) override;

    DisplayModes& GetDisplayModes() { return m_DisplayModes; }

private:
    // SetResolutionImmediate's work, while m_Switching is set.
    bool SwitchResolution(int width, int height, bool fullscreen, int refreshRate);

    DisplayModes m_DisplayModes;
    // Set while SetResolutionImmediate runs.
    bool m_Switching = false;
    bool m_RequestedCursorVisible = true;
    bool m_AppliedCursorVisible = true;
    bool m_CursorLocked = false;
};

// Makes CreateScreenManager build the player's screen manager and installs
// the screen-manager owner that reaches it.
void InstallPlayerScreenManager();
// The installed screen manager as the player's (null when another kind or
// none is installed).
ScreenManagerWin* GetPlayerScreenManager();

// After every applied size: the device's state and window size, the frame
// statistics' screen record and the three screen preferences.
void ApplyNewScreenSize(int width, int height, bool fullscreen, int bytesA, int bytesB, int bytesC, int samples);

// Start-up: the resolution of the screen preferences (PlayerSettings'
// defaults when unset; the desktop's size on a first full-screen run with
// `defaultIsNativeResolution`).
bool ApplyStartupResolution();

// The player window: class "KavioWndClass", 320 x 240, titled with
// PlayerSettings `productName`, attached to the screen manager. Fatal
// "Failed to create window" when it cannot be made.
HWND CreateMainWindow();
