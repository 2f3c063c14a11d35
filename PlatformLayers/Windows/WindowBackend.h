#pragma once

// The backend under the Windows layer, chosen once at start-up: "headless"
// (the default: no display, deterministic, what tests and batch mode use) or
// "desktop" (real windows over SDL2). SelectWindowBackend is called before
// the first window exists; without a call the variable KAVIO_WINDOW_BACKEND
// decides at first use ("desktop" or anything else meaning headless).

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinTypes.h"

// What the system tells a thread about its windows: input, focus changes,
// close requests, size changes, display and device changes. The backends
// produce them; the thread that owns the window turns them into window
// messages when it next looks at its queue (GetMessage, PeekMessage,
// WaitMessage).
struct SystemEvent
{
    enum Kind
    {
        kKey,         // a = virtual key, b = down (1) or up (0), c = scan code, d = extended; text = characters typed
        kChar,        // a = character (UTF-32), sent without a key (text input, IME)
        kMouseMove,   // a, b = screen position; c = 1: the distance moved is also raw input (headless)
        kMouseButton, // a = button (0 left, 1 right, 2 middle, 3/4 extra), b = down, x/y in c/d (screen)
        kMouseWheel,  // a = delta (120 a notch), b = horizontal
        kAppFocus,    // a = 1 the application became the foreground one, 0 it lost it
        kClose,       // the user asked to close the window
        kResize,      // a, b = new client width and height
        kMove,        // a, b = new window position
        kMinimize,
        kRestore,
        kDisplayChange, // a, b = width, height, c = bits per pixel
        kDeviceChange,  // a = 1 arrival, 0 removal; text = device path
        kShow,          // a = ShowWindow command, from another thread
        kRawMouse,      // a, b = relative motion of the mouse device (raw input only)
        kImeComposition, // text = the composition so far, a = the cursor in it
        kImeResult,      // text = the committed composition
        kImeConversion,  // a = the conversion mode (IME_CMODE_...)
    };
    Kind kind = kKey;
    HWND window = nullptr; // null: the thread's focus or active window
    int a = 0, b = 0, c = 0, d = 0;
    std::wstring text;
};

// Facts of a window that a backend mirrors.
struct WindowFacts
{
    RECT rect = {};   // window rectangle, screen coordinates
    RECT client = {}; // client rectangle, screen coordinates
    std::wstring text;
    DWORD style = 0;
    DWORD classStyle = 0; // CS_OWNDC: the window may get an OpenGL context
    bool visible = false;
    bool minimized = false;
    bool topLevel = false;
};

class WindowBackend
{
public:
    virtual ~WindowBackend() = default;
    virtual const char* GetName() const = 0;
    // Called on a thread looking at its queue; hands system events to
    // DeliverSystemEvent (WindowCore.h). Desktop: only on the backend's thread.
    virtual void Pump() {}
    // Waits up to timeoutMs for events of the backend; the headless one has
    // none of its own (injected events wake the queue directly).
    virtual bool WaitsForEvents() const { return false; }
    virtual void WaitForEvents(int timeoutMs) {}
    virtual void WindowCreated(HWND window, const WindowFacts& facts) {}
    virtual void WindowChanged(HWND window, const WindowFacts& facts) {}
    virtual void WindowDestroyed(HWND window) {}
    virtual void WindowActivated(HWND window) {}
    virtual void CursorChanged(int showCount, const RECT* clip) {}
    virtual void CursorMoved(int x, int y) {}
    // The cursor shown over the windows changed (SetCursor); null: none.
    virtual void CursorImageChanged(HCURSOR cursor) {}
    // A message box: the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int ShowMessageBox(const std::string& caption, const std::string& text, UINT type) = 0;
    // The display modes; current receives the active one. False: none known.
    virtual bool GetDisplayModes(std::vector<DEVMODEW>& modes, DEVMODEW& current) = 0;
    virtual LONG ChangeDisplayMode(const DEVMODEW* mode, DWORD flags) = 0;
    virtual void SetClipboard(const std::wstring& text) = 0;
    virtual std::wstring GetClipboard() = 0;

    // OpenGL contexts on the backend's own windows (the desktop's, over
    // SDL's); the headless backend makes none and the layer's EGL contexts
    // serve it. A context made while shareWith is given shares its objects.
    virtual bool MakesGLContexts() const { return false; }
    virtual void* CreateGLContext(HWND window, void* shareWith, HWND shareWindow) { return nullptr; }
    virtual bool MakeGLContextCurrent(HWND window, void* context) { return false; }
    virtual void DeleteGLContext(void* context) {}
    virtual bool SwapGLBuffers(HWND window) { return false; }
    virtual bool SetGLSwapInterval(int interval) { return false; }
    virtual void* GetGLProcAddress(const char* name) { return nullptr; }

    // The system's window behind a window, for EGL to make a window surface
    // on: its display connection and window (X11: the Display and the
    // window id). False when the backend has no system window for it (the
    // headless one, or a video driver EGL does not draw on): EGL users then
    // draw into a pbuffer of the client size. On the backend's thread.
    struct NativeWindow
    {
        enum Platform
        {
            kNone,
            kX11
        };
        Platform platform = kNone;
        void* display = nullptr;
        uintptr_t window = 0;
    };
    virtual bool GetNativeWindow(HWND window, NativeWindow& out) { return false; }
};

// "headless" or "desktop"; false (and the headless backend kept) when the
// name is unknown or the desktop cannot start (no display).
bool SelectWindowBackend(const char* name);
WindowBackend& GetWindowBackend();
const char* GetWindowBackendName();

// What the layer reports: what the headless backend shows instead of a
// dialog or message box (the caption and the texts; it then answers), and a
// damaged registry file (once per damaged state of the file). The layer
// reports through this one interface; its bodies are the null behaviour
// (nothing reported). The engine installs one that logs, tests a recording
// fake; null restores the null one. The installed object must outlive its
// installation.
class WindowsLayerReports
{
public:
    virtual ~WindowsLayerReports() = default;
    virtual void DialogAnswered(const std::string& caption, const std::string& text, int answer) {}
    virtual void RegistryFileDamaged(const std::string& path, const std::string& problems) {}
};
WindowsLayerReports& GetWindowsLayerReports();
void SetWindowsLayerReports(WindowsLayerReports* reports);

// The desktop backend over SDL2, linked in by the library that offers it
// (platform_windows_desktop); null when that library is not linked.
WindowBackend* CreateDesktopWindowBackend();
