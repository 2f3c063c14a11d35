// The virtual desktop (size, refresh rate, display modes), message boxes, the
// clipboard, the headless backend and the choice of backend.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Answers questions about the screen, message boxes and the clipboard by passing them to one
// WindowBackend, chosen on first use or by SelectWindowBackend. HeadlessBackend does this purely
// in memory, and the Inject functions and ResetDesktopForTests change its state. The desktop size
// is cached in atomics so that GetDesktopSize and GetSystemMetrics need no backend call;
// UpdateDesktopSize refreshes it. A mode change therefore runs in a fixed order: switch the
// backend, refresh the size, then queue a display change event for each local top-level window.
DEVMODEW Mode(DWORD width, DWORD height, DWORD bits = 32, DWORD frequency = 60)
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode.dmBitsPerPel = bits;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmDisplayFrequency = frequency;
    return mode;
}

// The order matters to Reset, which picks the current mode by its index in this list.
std::vector<DEVMODEW> DefaultModes()
{
    return {Mode(640, 480),   Mode(800, 600),   Mode(1024, 768), Mode(1280, 720),
            Mode(1280, 1024), Mode(1366, 768), Mode(1600, 900), Mode(1920, 1080)};
}

// Compares size, depth and rate field by field; other differences in the structures do not count
// as a mode change.
bool SameMode(const DEVMODEW& a, const DEVMODEW& b)
{
    return a.dmPelsWidth == b.dmPelsWidth && a.dmPelsHeight == b.dmPelsHeight && a.dmBitsPerPel == b.dmBitsPerPel &&
           a.dmDisplayFrequency == b.dmDisplayFrequency;
}

// A requested mode matches a listed one on the fields it names.
bool Matches(const DEVMODEW& listed, const DEVMODEW& wanted, const DEVMODEW& current)
{
    // A field the request does not name is taken from the current mode. A request naming just 1280
    // x 720 while the desktop runs at 32 bits matches the listed 1280 x 720 mode of 32 bits.
    DWORD width = (wanted.dmFields & DM_PELSWIDTH) ? wanted.dmPelsWidth : current.dmPelsWidth;
    DWORD height = (wanted.dmFields & DM_PELSHEIGHT) ? wanted.dmPelsHeight : current.dmPelsHeight;
    DWORD bits = (wanted.dmFields & DM_BITSPERPEL) ? wanted.dmBitsPerPel : current.dmBitsPerPel;
    // Rates 0 and 1 mean the display's default rate in Windows, so they match whatever rate is
    // listed, as does a request without a rate.
    bool anyRate = !(wanted.dmFields & DM_DISPLAYFREQUENCY) || wanted.dmDisplayFrequency <= 1;
    return listed.dmPelsWidth == width && listed.dmPelsHeight == height && listed.dmBitsPerPel == bits &&
           (anyRate || listed.dmDisplayFrequency == wanted.dmDisplayFrequency);
}

// A desktop held in memory. Its fields are guarded by m_Lock, which is not recursive, so a method
// holding it must not call another that takes it.
class HeadlessBackend : public WindowBackend
{
public:
    const char* GetName() const override { return "headless"; }

    int ShowMessageBox(const std::string& caption, const std::string& text, UINT type) override
    {
        // The low four bits of the type hold the button set; icon and other flags above them are
        // masked off. A yes/no box is answered with yes, other boxes with OK, and nothing waits
        // for a user.
        int answer = (type & 0xF) == MB_YESNO ? IDYES : IDOK;
        GetWindowsLayerReports().DialogAnswered(caption, text, answer);
        return answer;
    }
    bool GetDisplayModes(std::vector<DEVMODEW>& modes, DEVMODEW& current) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        modes = m_Modes;
        current = m_Current;
        return true;
    }
    // Works in stages: find the mode, stop if this is just a test, apply the injected failures,
    // then switch. Until the last stage nothing is changed, so a failure leaves the current mode
    // in place.
    LONG ChangeDisplayMode(const DEVMODEW* mode, DWORD flags) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A null mode means going back to the mode the list was set up with.
        const DEVMODEW* chosen = mode ? nullptr : &m_Initial;
        if (mode)
            for (const DEVMODEW& listed : m_Modes)
                if (Matches(listed, *mode, m_Current))
                {
                    // Points into m_Modes, which stays valid because the lock is held until the
                    // mode has been copied. The first match in list order wins.
                    chosen = &listed;
                    break;
                }
        if (!chosen)
            return DISP_CHANGE_BADMODE;
        // Comes before the failure list so that a mode can pass the test and still fail the real
        // switch.
        if (flags & CDS_TEST)
            return DISP_CHANGE_SUCCESSFUL;
        for (const std::pair<int, int>& size : m_FailingSizes)
            if (mode && int(chosen->dmPelsWidth) == size.first && int(chosen->dmPelsHeight) == size.second)
                return DISP_CHANGE_FAILED;
        m_Current = *chosen;
        return DISP_CHANGE_SUCCESSFUL;
    }
    void SetClipboard(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Clipboard = text;
    }
    std::wstring GetClipboard() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Clipboard;
    }

    void SetModes(const std::vector<DEVMODEW>& modes, int current)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Modes = modes;
        // An index outside the list, such as -1 or any index with an empty list, falls back to
        // 1920 x 1080, which then need not be one of the listed modes.
        m_Current = (current >= 0 && size_t(current) < modes.size()) ? modes[size_t(current)] : Mode(1920, 1080);
        // The new current mode also becomes the one a null request returns to.
        m_Initial = m_Current;
    }
    void Reset()
    {
        // Must run before the lock below is taken, since SetModes locks the same mutex. Index 7 is
        // the last default mode, 1920 x 1080.
        SetModes(DefaultModes(), 7);
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Clipboard.clear();
        m_FailingSizes.clear();
    }
    void SetFailingSizes(const std::vector<std::pair<int, int>>& sizes)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_FailingSizes = sizes;
    }

private:
    std::mutex m_Lock;
    std::vector<DEVMODEW> m_Modes = DefaultModes();
    DEVMODEW m_Current = Mode(1920, 1080);
    DEVMODEW m_Initial = Mode(1920, 1080);
    std::wstring m_Clipboard;
    std::vector<std::pair<int, int>> m_FailingSizes; // switches to these fail (the test passes)
};

HeadlessBackend& Headless()
{
    // Created on first use and deliberately not destroyed, so threads that outlive static
    // destruction can still reach it.
    static HeadlessBackend* backend = new HeadlessBackend;
    return *backend;
}

// Everything this file keeps for the process besides the headless backend
// (made on first use, never destroyed: other threads may still reach it).
// ResetDesktopForTests puts the headless backend's desktop back and the size
// with it; the chosen backend and the reports' owner are the process's
// configuration, set once by whoever starts it, and stay.
struct DesktopState
{
    // Starts with the size of the headless default mode, so a size asked for before a backend is
    // chosen agrees with that mode. Width and height are separate atomics, so they are not updated
    // as one unit.
    std::atomic<int> width {1920};
    std::atomic<int> height {1080};
    std::mutex backendLock; // backend
    // Null until a backend is chosen; GetWindowBackend takes null as the sign to choose one.
    WindowBackend* backend = nullptr;
    WindowsLayerReports* reports = nullptr;
};
// Initialised at compile time, so other static initialisers can use it whatever order they run in.
constinit DesktopState g_DesktopState;

void UpdateDesktopSize()
{
    std::vector<DEVMODEW> modes;
    DEVMODEW current = {};
    // When the backend cannot tell its modes, the last known size is kept.
    if (GetWindowBackend().GetDisplayModes(modes, current))
    {
        g_DesktopState.width = int(current.dmPelsWidth);
        g_DesktopState.height = int(current.dmPelsHeight);
    }
}

void BroadcastDisplayChange()
{
    std::vector<DEVMODEW> modes;
    DEVMODEW current = {};
    GetWindowBackend().GetDisplayModes(modes, current);
    // Each window gets its own event with the new width, height and colour depth in a, b and c.
    // The events are queued, not delivered from here.
    for (HWND window : GetLocalTopLevelWindows())
    {
        SystemEvent event;
        event.kind = SystemEvent::kDisplayChange;
        event.window = window;
        event.a = int(current.dmPelsWidth);
        event.b = int(current.dmPelsHeight);
        event.c = int(current.dmBitsPerPel);
        QueueSystemEvent(event);
    }
}
} // namespace

void GetDesktopSize(int* width, int* height)
{
    *width = g_DesktopState.width;
    *height = g_DesktopState.height;
}

WindowsLayerReports& GetWindowsLayerReports()
{
    static WindowsLayerReports s_Null;
    // Without an owner the reports go to a default object, so callers can use the reference
    // without a null check.
    return g_DesktopState.reports ? *g_DesktopState.reports : s_Null;
}
void SetWindowsLayerReports(WindowsLayerReports* reports) { g_DesktopState.reports = reports; }

// A backend is set in every case: when the name is null or unknown, or the desktop backend cannot
// be created, the headless one is used and false tells the caller that it did not get what it
// asked for.
bool SelectWindowBackend(const char* name)
{
    std::lock_guard<std::mutex> lock(g_DesktopState.backendLock);
    WindowBackend* chosen = &Headless();
    bool ok = true;
    if (name && std::strcmp(name, "desktop") == 0)
    {
        WindowBackend* desktop = CreateDesktopWindowBackend();
        if (desktop)
            chosen = desktop;
        else
            ok = false;
    }
    else if (!name || std::strcmp(name, "headless") != 0)
        ok = false;
    g_DesktopState.backend = chosen;
    return ok;
}

WindowBackend& GetWindowBackend()
{
    {
        // The lock is held for this look alone. SelectWindowBackend takes the same mutex, and so
        // does the nested GetWindowBackend call inside UpdateDesktopSize.
        std::lock_guard<std::mutex> lock(g_DesktopState.backendLock);
        if (g_DesktopState.backend)
            return *g_DesktopState.backend;
    }
    const char* name = std::getenv("KAVIO_WINDOW_BACKEND");
    // Any value other than "desktop", or no variable at all, selects the headless backend.
    SelectWindowBackend(name && std::strcmp(name, "desktop") == 0 ? "desktop" : "headless");
    // Must follow the selection: it calls GetWindowBackend again, which now finds the backend set
    // and returns without coming back here.
    UpdateDesktopSize();
    std::lock_guard<std::mutex> lock(g_DesktopState.backendLock);
    return *g_DesktopState.backend;
}

const char* GetWindowBackendName() { return GetWindowBackend().GetName(); }

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
    // With a single monitor reported, the virtual screen is the same as the screen.
    case SM_CXVIRTUALSCREEN: return g_DesktopState.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return g_DesktopState.height;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFRAME:
    case SM_CYFRAME: return 8;
    case SM_CMONITORS: return 1;
    // Metrics not listed here answer 0, which is also what Windows returns for a failure.
    default: return 0;
    }
}

BOOL EnumDisplaySettingsW(LPCWSTR device, DWORD modeIndex, DEVMODEW* out)
{
    if (!out)
        return FALSE;
    std::vector<DEVMODEW> modes;
    DEVMODEW current = {};
    if (!GetWindowBackend().GetDisplayModes(modes, current))
        return FALSE;
    if (modeIndex == ENUM_CURRENT_SETTINGS)
    {
        *out = current;
        return TRUE;
    }
    // Callers list the modes by counting up from 0 until this answers FALSE.
    if (modeIndex >= modes.size())
        return FALSE;
    *out = modes[modeIndex];
    return TRUE;
}

// Compares the mode before and after the switch, so windows hear about real changes only: choosing
// the mode that is already active succeeds without an event.
LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags)
{
    DEVMODEW before = {};
    std::vector<DEVMODEW> modes;
    GetWindowBackend().GetDisplayModes(modes, before);
    LONG result = GetWindowBackend().ChangeDisplayMode(mode, flags);
    // A test request ends here even when it succeeds, because nothing has been switched.
    if (result != DISP_CHANGE_SUCCESSFUL || (flags & CDS_TEST))
        return result;
    // Refreshed before the events are queued, so a window handling one already reads the new size
    // from GetSystemMetrics.
    UpdateDesktopSize();
    DEVMODEW after = {};
    GetWindowBackend().GetDisplayModes(modes, after);
    if (!SameMode(before, after))
        BroadcastDisplayChange();
    return result;
}

void InjectDisplayModes(const std::vector<DEVMODEW>& modes, int current)
{
    DEVMODEW before = {};
    std::vector<DEVMODEW> old;
    // Reads the headless backend directly, whichever backend is chosen, since that is the one
    // whose modes are being replaced.
    Headless().GetDisplayModes(old, before);
    Headless().SetModes(modes, current);
    UpdateDesktopSize();
    DEVMODEW after = {};
    Headless().GetDisplayModes(old, after);
    if (!SameMode(before, after))
        BroadcastDisplayChange();
}

void InjectDisplayModeSwitchFailures(const std::vector<std::pair<int, int>>& sizes)
{
    Headless().SetFailingSizes(sizes);
}

void ResetDesktopForTests()
{
    // Restores the modes, clipboard and failure list without queueing display change events,
    // unlike InjectDisplayModes.
    Headless().Reset();
    UpdateDesktopSize();
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // Both message box functions hand the backend narrow text. A null caption becomes "Error", as
    // in Windows, and a null text becomes empty.
    return GetWindowBackend().ShowMessageBox(LayerNarrow(caption ? caption : L"Error"), LayerNarrow(text ? text : L""),
                                             type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return GetWindowBackend().ShowMessageBox(caption ? caption : "Error", text ? text : "", type);
}

BOOL SetClipboardTextW(const wchar_t* text)
{
    // A null text empties the clipboard.
    GetWindowBackend().SetClipboard(text ? text : L"");
    return TRUE;
}

bool GetClipboardTextW(wchar_t** text)
{
    // One buffer per thread keeps the returned pointer alive after the call. It holds until the
    // same thread calls again, so a caller that needs the text longer must copy it.
    thread_local std::wstring t_Text;
    t_Text = GetWindowBackend().GetClipboard();
    *text = t_Text.data();
    // An empty clipboard answers false, though the pointer is still set, to an empty string.
    return !t_Text.empty();
}
