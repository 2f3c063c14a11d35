#pragma once

// Owner: the screen manager. Null: batch mode without a screen, so there is
// no manager to create or delete. Main thread only.

class ScreenManagerInterface
{
public:
    virtual ~ScreenManagerInterface() = default;
    // Created by the engine start-up, deleted (through its virtual
    // destructor, by its owner) by the shut-down.
    virtual void CreateScreenManager() {}
    virtual void DeleteScreenManager() {}

    // The window side of the screen manager that the message loop and the
    // frame routine use. Null: no screen manager (batch mode), so no window,
    // not full screen, size 0 x 0, a refresh rate of 0, nothing to apply.
    virtual bool HasScreenManager() const { return false; }
    virtual struct HWND__* GetWindow() const { return nullptr; }
    virtual bool IsFullscreen() const { return false; }
    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }
    // The refresh rate of the current resolution (0: unknown).
    virtual int GetRefreshRate() const { return 0; }
    // Switches full-screen mode at the current size.
    virtual void SetFullscreen(bool /*fullscreen*/) {}
    virtual void SetAllowCursorLock(bool /*allow*/) {}
    virtual void SetMouseInsideWindow(bool /*inside*/) {}
    virtual void SetShowCursor(bool /*show*/) {}
    virtual void SetLockCursor(bool /*lock*/) {}
    // The window's client area changed size.
    virtual void OnWindowResized(int /*width*/, int /*height*/) {}
    // Applies a pending resolution request; true when it changed something.
    virtual bool UpdatePendingResolution() { return false; }
    // Asks for the current resolution again (the pending width, height,
    // full-screen state and refresh rate, each the current one when none is
    // pending), carried out at frame end with the quality level's
    // anti-aliasing and vertical sync.
    virtual void RequestCurrentResolutionAgain() {}
    // Whether the cursor is shown (a cursor texture is applied only then).
    virtual bool GetShowCursor() const { return true; }
};

ScreenManagerInterface& GetScreenManagerInterface();
void SetScreenManagerInterface(ScreenManagerInterface* owner);
