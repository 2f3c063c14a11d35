#pragma once

// DisplayModes: what the screen manager knows of the monitor. The list of
// full-screen resolutions the player offers (built once, after a graphics
// device exists, from the system's modes of at least 512 x 384 and 15 bits),
// the desktop mode, the virtual screen, the window's style and placement in
// each mode, and the switches that step down the sorted list when a mode is
// refused. Main thread.

#include <utility>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"

struct RefreshMode
{
    int refreshRate = 0; // Hz; 0 the default
    int bitsPerPixel = 0;
};

struct DisplayResolution
{
    int width = 0;
    int height = 0;
    std::vector<RefreshMode> modes; // duplicates kept, in the order seen
};

class DisplayModes
{
public:
    // Captures the virtual screen and the desktop mode.
    DisplayModes();

    void AttachWindow(HWND window);
    void SetCurrentSize(int width, int height);
    // Builds the list once a graphics device exists; later calls do nothing.
    void EnumerateModes();
    void GetResolutions(std::vector<std::pair<int, int>>& out);
    int FindBestResolutionIndex(int width, int height, bool fullscreen) const;
    int GetBestRefreshRate(int index, int requestedHz) const;
    bool SetFullscreenDisplayMode(int index, int bitsPerPixel, int requestedHz);
    void RestoreDisplayMode();
    // The OpenGL switch; false (with "All resolution switches have failed"
    // collected) when every mode and the windowed fallback were refused.
    bool SetResolutionGL(int width, int height, bool fullscreen, int requestedHz);
    // The windowed-only resize of the OpenGL ES devices. Always true.
    bool SetWindowedResolution(int width, int height);
    void Release();

    HWND GetWindow() const { return m_Window; }
    int GetCurrentWidth() const { return m_CurrentWidth; }
    int GetCurrentHeight() const { return m_CurrentHeight; }
    bool IsFullscreen() const { return m_IsFullscreen; }
    bool HasChangedDisplay() const { return m_DisplayChanged; }
    int GetDesktopWidth() const { return m_DesktopWidth; }
    int GetDesktopHeight() const { return m_DesktopHeight; }
    int GetDesktopRefreshRate() const { return m_DesktopRefreshRate; }
    const std::vector<DisplayResolution>& GetResolutionList() const { return m_Resolutions; }

private:
    int FindOrAddResolution(int width, int height);
    void SetWindowStyle(bool fullscreen);
    void PositionWindow(int width, int height, bool fullscreen);
    void ClampToVirtualScreen(int& width, int& height) const;
    // Style, placement and size once a switch has succeeded.
    void PlaceWindowForMode(int width, int height, bool fullscreen);

    std::vector<DisplayResolution> m_Resolutions;
    HWND m_Window = nullptr;
    bool m_Enumerated = false;
    int m_DesktopWidth = 0;
    int m_DesktopHeight = 0;
    int m_VirtualX = 0;
    int m_VirtualY = 0;
    int m_VirtualWidth = 0;
    int m_VirtualHeight = 0;
    int m_DesktopRefreshRate = 0;
    int m_CurrentWidth = 0;
    int m_CurrentHeight = 0;
    bool m_IsFullscreen = false;
    bool m_DisplayChanged = false;
    DEVMODEW m_SavedDesktopMode = {};
};

// WS_OVERLAPPEDWINDOW with PlayerSettings `resizableWindow`, otherwise
// WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX.
DWORD GetWindowedWindowStyle();
