// The built-in control classes: statics, edits, buttons, tab controls and
// the dialog class. Their procedures keep what the dialogs of the engine
// read back (texts, icons, the selected tab); nothing is drawn.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Keeps the little state that static and tab controls must answer for, in two maps keyed by window
// handle behind one lock. Messages reach StaticProcedure and TabProcedure, which handle a few
// control messages themselves and pass the rest to DefWindowProcW. Entries appear when a message
// first needs them and go on WM_NCDESTROY, so a later window with the same handle starts empty.
// RegisterBuiltinControlClasses ties these procedures, and others defined elsewhere, to the names
// in kBuiltinNames, which IsBuiltinClassName also searches.
struct TabState
{
    std::vector<std::string> titles;
    // Index into titles, or -1 while no tab has been inserted; the first insertion moves it to 0.
    int selected = -1;
};

// Everything this file keeps for the process, under its lock: each
// control's state, from its first message until its window is destroyed (as
// at process start once the windows are gone). The built-in classes are
// registered once for the process.
struct ControlsState
{
    std::mutex lock;
    std::map<HWND, TabState> tabs;
    std::map<HWND, LPARAM> icons;
};
ControlsState g_ControlsState;

LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == STM_SETICON)
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        // The map makes a zero entry for a window without an icon, so the first set answers 0 as
        // the previous icon.
        LPARAM old = g_ControlsState.icons[window];
        g_ControlsState.icons[window] = LPARAM(wParam);
        return old;
    }
    if (message == STM_GETICON)
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        // The count check keeps a mere query from adding an entry for the window.
        return g_ControlsState.icons.count(window) ? g_ControlsState.icons[window] : 0;
    }
    if (message == WM_NCDESTROY)
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        // The guard ends with this block, so DefWindowProcW below runs without the lock held.
        g_ControlsState.icons.erase(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case TCM_INSERTITEMA:
    {
        const TCITEMA* item = reinterpret_cast<const TCITEMA*>(lParam);
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        TabState& tabs = g_ControlsState.tabs[window];
        // A position past the end is clamped to an append: asking for 9 when two tabs exist
        // inserts at 2, and 2 is the answer.
        size_t at = std::min(size_t(wParam), tabs.titles.size());
        // A missing item, an item without the text flag or a null text still adds a tab, with an
        // empty title, so the count and the indexes stay in step with the caller's insertions.
        tabs.titles.insert(tabs.titles.begin() + long(at),
                           item && (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "");
        if (tabs.selected < 0)
            tabs.selected = 0;
        return LRESULT(at);
    }
    case TCM_GETITEMCOUNT:
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        return LRESULT(g_ControlsState.tabs[window].titles.size());
    }
    case TCM_GETCURSEL:
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        // Looks up without inserting: a control that has no state yet answers -1, the same as one
        // with no tab selected.
        auto it = g_ControlsState.tabs.find(window);
        return it == g_ControlsState.tabs.end() ? -1 : it->second.selected;
    }
    case TCM_SETCURSEL:
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        TabState& tabs = g_ControlsState.tabs[window];
        // Since wParam is unsigned, a negative index arrives as a huge value and is refused here
        // too, leaving the selection as it was.
        if (wParam >= tabs.titles.size())
            return -1;
        int old = tabs.selected;
        tabs.selected = int(wParam);
        return old;
    }
    case TCM_GETITEMRECT:
    {
        // Tabs of 60 x 20 pixels side by side along the top.
        RECT* out = reinterpret_cast<RECT*>(lParam);
        if (!out)
            return FALSE;
        // Tab 1, for example, gets left 62, top 2, right 122, bottom 22. The index is not compared
        // with the number of tabs.
        int index = int(wParam);
        *out = {2 + 60 * index, 2, 2 + 60 * (index + 1), 22};
        return TRUE;
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_ControlsState.lock);
        g_ControlsState.tabs.erase(window);
        // Leaves the switch rather than returning, so the default procedure still sees the
        // message, after the lock is released.
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The order is tied to the procedures array in RegisterBuiltinControlClasses: entry i here is
// registered with entry i there, so both must change together.
const wchar_t* const kBuiltinNames[] = {L"STATIC",   L"EDIT",          L"BUTTON", L"SysTabControl32",
                                        L"#32770",   L"COMBOBOX",      L"SysListView32"};
} // namespace

LRESULT DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// DialogControls.cpp.
LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Compares exactly, including case: "STATIC" is found, "Static" is not.
bool IsBuiltinClassName(const std::wstring& name)
{
    for (const wchar_t* builtin : kBuiltinNames)
        if (name == builtin)
            return true;
    return false;
}

void RegisterBuiltinControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // EDIT has no procedure of its own here and gets the default one; the other entries line
        // up with kBuiltinNames by position.
        WNDPROC procedures[] = {StaticProcedure, DefWindowProcW,    ButtonProcedure,  TabProcedure,
                                DefDlgProcW,     ComboBoxProcedure, ListViewProcedure};
        for (size_t i = 0; i < sizeof(procedures) / sizeof(procedures[0]); ++i)
        {
            WNDCLASSEXW c = {};
            c.cbSize = sizeof(c);
            c.lpfnWndProc = procedures[i];
            c.lpszClassName = kBuiltinNames[i];
            c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            RegisterClassExW(&c);
        }
    });
}
