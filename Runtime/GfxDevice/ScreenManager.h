#pragma once

// ScreenManager: the owner of the output window's size, full-screen state,
// cursor visibility and lock, and the orientation and sleep settings the
// scripting API's screen queries read and write. This is the base; the
// player shell's window-system screen manager derives from it, is made once
// at start-up and installed with SetScreenManager (CreateScreenManager calls
// the installed factory). Main thread only.

#include <vector>

struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    // 0
    virtual ~ScreenManager() = default;
    // 1 Stores the request; nothing changes until UpdatePendingResolution.
    virtual void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    // 2 Applies a pending request (see the .cpp); true when it did anything.
    virtual bool UpdatePendingResolution();
    // 3-5
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) { return false; }
    virtual void GetResolutions(std::vector<Resolution>& outResolutions) { outResolutions.clear(); }
    virtual Resolution GetCurrentResolution() const;
    // 6-9
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    // 10-15 Orientation and sleep settings (their base values).
    virtual bool GetIsOrientationEnabled() const { return true; }
    virtual void SetIsOrientationEnabled(bool enabled) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int timeout) {}
    virtual bool GetIsScreenSaverEnabled() const { return true; }
    virtual void SetIsScreenSaverEnabled(bool enabled) {}
    // 16, 17 The mouse-inside-window flag (starts false); setting it re-runs
    // SetShowCursor(GetShowCursor()) so the cursor's visibility follows.
    virtual bool GetMouseInsideWindow() const { return m_MouseInsideWindow; }
    virtual void SetMouseInsideWindow(bool inside);
    // 18-22
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    // 23-27
    virtual void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetOrientation() const { return m_CurrentOrientation; }
    virtual void SetCurrentOrientation(int orientation) { m_CurrentOrientation = orientation; }
    // Stores each as the integer part of value + 0.5.
    virtual void SetSizeFromFloat(float width, float height);
    virtual void SetAutorotationFlag(int mask, bool on);
    // 28, 29 The window the manager answers for (none in the base) and the
    // window procedure's resize of its client area (nothing in the base).
    virtual struct HWND__* GetWindow() const { return nullptr; }
    virtual void OnWindowResized(int width, int height) {}

    // Stores the full-screen request (0 or 1) alone.
    void RequestFullscreen(bool fullscreen) { m_PendingFullscreen = fullscreen ? 1 : 0; }
    // When it differs from IsFullScreen: SetResolutionImmediate at the current size.
    void SetFullscreen(bool fullscreen);
    // Clearing it also unlocks the cursor.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    int GetAutorotationFlags() const { return m_AutorotationFlags; }
    // The pending request; -1 in each value when there is none.
    int GetPendingWidth() const { return m_PendingWidth; }
    int GetPendingHeight() const { return m_PendingHeight; }
    int GetPendingFullscreen() const { return m_PendingFullscreen; }
    int GetPendingRefreshRate() const { return m_PendingRefreshRate; }

    // The entry with the smallest |dw| + |dh|; the first of equals; -1 for none.
    static int FindClosestResolution(const std::vector<Resolution>& resolutions, int width, int height);

protected:
    void SetStoredSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetStoredFullscreen(bool fullscreen) { m_IsFullscreen = fullscreen; }

    int m_PendingWidth = -1;
    int m_PendingHeight = -1;
    int m_PendingFullscreen = -1; // -1 none, 0 windowed, 1 full screen
    int m_PendingRefreshRate = -1;
    int m_Reserved = 0;
    bool m_CursorFlag = true; // the derived manager's own
    bool m_AllowCursorLock = true;
    bool m_MouseInsideWindow = false;
    bool m_IsFullscreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AutorotationFlags = 0;
    int m_CurrentOrientation = 1;
    int m_RequestedOrientation = 0;
};

// The one screen manager; CreateScreenManager makes it with the factory the
// player shell installs (a base ScreenManager without one).
typedef ScreenManager* (*ScreenManagerFactory)();
void SetScreenManagerFactory(ScreenManagerFactory factory);
void CreateScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
bool IsScreenManagerCreated();
// Installs the screen-manager owner through which the engine's start-up and
// shut-down create and release the one screen manager.
void InstallScreenManagerOwner();
