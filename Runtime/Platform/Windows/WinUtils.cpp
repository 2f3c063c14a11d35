/*
 * Gathers the Windows services that the player shares: error texts, the fatal-error dialog, window
 * classes, window placement and tab pages. One process-wide state holds the module instance, the
 * dialog switch, the last fatal message and the tab page set being served. The module instance has
 * to be set before classes are registered or dialogs created, as those calls read it from that
 * state. A fatal error travels through the state too: the message is stored, the dialog template
 * registered, and the dialog procedure picks the message up when the dialog opens. Tab pages are
 * found through the tab control's user data, while their shared dialog procedure relies on the
 * current set.
 */
#include "Runtime/Platform/Windows/WinUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatformLayers/Windows/Dialogs.h"
#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WindowBackend.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Platform/Windows/TextConversion.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct WinUtilsState
{
    HINSTANCE moduleInstance = nullptr;
    bool dialogsDisabled = false;
    std::string fatalMessage;
    TabPages* currentTabPages = nullptr; // the caller's
};
WinUtilsState s_WinUtilsState;

void ResetWinUtilsState()
{
    // Forgets the current tab page set without destroying its pages, which remain the caller's to
    // destroy.
    s_WinUtilsState = WinUtilsState();
}
const bool s_WinUtilsStateResetRegistered = RegisterStateReset(ResetWinUtilsState, kStateResetSubsystems);
// The window layer's own state (windows, classes, cursor, clipboard, display
// modes, dialog templates) goes with the lowest layers, after everything that
// holds a window: the layer sits below the registry and cannot register itself.
const bool s_WindowsLayerResetRegistered = RegisterStateReset(ResetWindowsLayerForTests, kStateResetPlatform) &&
                                           RegisterStateReset(ClearDialogTemplatesForTests, kStateResetPlatform);

// The dialog numbers tie the template to ErrorDialogProc, which finds the controls by them, so
// both sides must use the same values.
enum
{
    kErrorDialog = 106,
    kErrorIcon = 1015,
    kErrorMessage = 1011,
    kErrorDetails = 1014,
    kModuleIcon = 103
};

// What the headless backend shows instead of a dialog goes to the log.
class LoggingLayerReports : public WindowsLayerReports
{
public:
    void DialogAnswered(const std::string& caption, const std::string& text, int answer) override
    {
        PrintToLog("%s\n%s\n", caption.c_str(), text.c_str());
    }
};

// Fills the controls once, when the dialog opens, from the stored fatal message and the collected
// details. Closing by the OK button ends it with 1 and cancelling with IDCANCEL; FALSE leaves a
// message to the default dialog handling.
INT_PTR ErrorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        CenterWindowOnParent(dialog);
        // The null instance makes this a system icon, which is shared and needs no freeing.
        SendDlgItemMessageW(dialog, kErrorIcon, STM_SETICON, WPARAM(LoadIconA(nullptr, MAKEINTRESOURCEA(32513))), 0);
        SetDlgItemTextA(dialog, kErrorMessage, s_WinUtilsState.fatalMessage.c_str());
        {
            std::wstring details;
            // The details are kept as UTF-8, so they are converted before they go to the
            // wide-character call.
            Utf8ToWide(GetCollectedErrorDetails().c_str(), int(GetCollectedErrorDetails().size()), details);
            SetDlgItemTextW(dialog, kErrorDetails, details.c_str());
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
        {
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Serves the pages of every tab set. It forwards to the page procedure of the current set, so that
// pointer must be in place before messages arrive. WM_INITDIALOG is handled here and does not
// reach the page procedure.
INT_PTR TabPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return DefWindowProcW(window, message, wParam, lParam);
    if (!s_WinUtilsState.currentTabPages || !s_WinUtilsState.currentTabPages->pageProcedure)
        return FALSE;
    TabPages* pages = s_WinUtilsState.currentTabPages;
    return pages->pageProcedure(pages, window, message, wParam, lParam);
}
} // namespace

std::string WinErrorToString(int code)
{
    char* buffer = nullptr;
    // The system allocates the text and stores its address in buffer, hence the cast and the
    // LocalFree below. Inserts are ignored because no arguments are passed for placeholders such
    // as %1 in a message.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, DWORD(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    // A code without a system text still yields something printable: -5 would give "Unknown error
    // [-5]".
    if (length == 0 || !buffer)
    {
        char text[100];
        std::snprintf(text, sizeof(text), "Unknown error [%i]", code);
        return text;
    }
    // The text is copied before the system's buffer is freed.
    std::string result(buffer, length);
    LocalFree(buffer);
    return result;
}

void ResetErrorDetailsForTests()
{
    ClearCollectedErrorDetails();
    s_WinUtilsState.fatalMessage.clear();
}

void RegisterErrorDialogTemplate()
{
    // Positions and sizes are in dialog units, which scale with the font. The details box starts
    // at 7 and is 242 wide, leaving the same margin of 7 at the right edge of 256.
    DialogTemplate dialog;
    dialog.caption = L"Error";
    dialog.style = DWORD(DS_MODALFRAME) | DWORD(DS_SETFONT) | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.cx = 256;
    dialog.cy = 121;
    dialog.fontSize = 8;
    dialog.fontName = L"MS Shell Dlg";
    dialog.items = {
        {L"STATIC", L"", kErrorIcon, 0x3 /* SS_ICON */ | WS_VISIBLE, 7, 7, 20, 20},
        {L"STATIC", L"Static", kErrorMessage, WS_VISIBLE, 36, 14, 213, 8},
        {L"STATIC", L"Details:", -1, WS_VISIBLE, 7, 31, 30, 8},
        {L"EDIT", L"", kErrorDetails, DWORD(ES_MULTILINE | ES_READONLY) | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7,
         40, 242, 53},
        {L"BUTTON", L"OK", IDOK, DWORD(BS_DEFPUSHBUTTON) | WS_VISIBLE | WS_TABSTOP, 102, 100, 50, 14},
    };
    RegisterDialogTemplate(MAKEINTRESOURCEW(kErrorDialog), dialog);
}

void ShowFatalErrorAndExit(const char* message)
{
    if (!s_WinUtilsState.dialogsDisabled)
    {
        // The message is copied into the state because ErrorDialogProc reads it from there; null
        // becomes an empty text.
        s_WinUtilsState.fatalMessage = message ? message : "";
        RegisterErrorDialogTemplate();
        // Static, so that the pointer handed to the window layer stays valid after this block.
        static LoggingLayerReports s_Reports;
        SetWindowsLayerReports(&s_Reports);
        // Modal: the call returns once the dialog is closed, and only then does the process go on
        // to end.
        DialogBoxParamW(s_WinUtilsState.moduleInstance, MAKEINTRESOURCEW(kErrorDialog), nullptr, ErrorDialogProc, 0);
    }
    // Flushes all open output streams, because quick_exit does not promise to write out buffered
    // text and the last log lines could be lost.
    std::fflush(nullptr);
    // The run time's exit handling (the player's exit clean-up is registered
    // with it), without static destructors: the process may stand anywhere
    // in its start-up, with objects alive that those would tear down.
    std::quick_exit(1);
}

void SetModuleInstance(HINSTANCE instance) { s_WinUtilsState.moduleInstance = instance; }
HINSTANCE GetModuleInstance() { return s_WinUtilsState.moduleInstance; }
void SetDialogsDisabled(bool disabled) { s_WinUtilsState.dialogsDisabled = disabled; }
bool AreDialogsDisabled() { return s_WinUtilsState.dialogsDisabled; }

ATOM RegisterWindowClass(const wchar_t* className, WNDPROC procedure, UINT style)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    // A class is identified by name and instance together, so UnregisterWindowClass must run with
    // the same module instance.
    windowClass.hInstance = s_WinUtilsState.moduleInstance;
    windowClass.hIcon = LoadIconA(s_WinUtilsState.moduleInstance, MAKEINTRESOURCEA(kModuleIcon));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    ATOM atom = RegisterClassExW(&windowClass);
    if (atom == 0)
    {
        std::string name;
        WideToUtf8(className ? className : L"", name);
        PrintToLog("Failed to register window class %s: %s\n", name.c_str(), WinErrorToString(int(GetLastError())).c_str());
    }
    return atom;
}

void UnregisterWindowClass(const wchar_t* className) { UnregisterClassW(className, s_WinUtilsState.moduleInstance); }

void CenterWindowOnParent(HWND window)
{
    HWND parent = GetParent(window);
    if (!parent)
        parent = GetDesktopWindow();
    RECT parentRect, rect;
    GetWindowRect(parent, &parentRect);
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Half of the spare width goes to the left: in a parent from 0 to 800, a window 200 wide lands
    // at 300. A window larger than its parent sticks out equally on both sides.
    int x = parentRect.left + ((parentRect.right - parentRect.left) - width) / 2;
    int y = parentRect.top + ((parentRect.bottom - parentRect.top) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

RECT GetTabDisplayArea(HWND tabControl)
{
    RECT window, client;
    GetWindowRect(tabControl, &window);
    POINT topLeft = {window.left, window.top};
    // Pages are created as children of the tab control's parent, so the corner is converted from
    // screen to that parent's client coordinates.
    ScreenToClient(GetParent(tabControl), &topLeft);
    GetClientRect(tabControl, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are already the width and height.
    RECT area = {topLeft.x, topLeft.y, client.right, client.bottom};
    RECT tab = {};
    SendMessageW(tabControl, TCM_GETITEMRECT, 0, LPARAM(&tab));
    int tabWidth = tab.right - tab.left, tabHeight = tab.bottom - tab.top;
    DWORD style = DWORD(GetWindowLongPtrW(tabControl, GWL_STYLE));
    bool bottom = (style & TCS_BOTTOM) != 0, vertical = (style & TCS_VERTICAL) != 0;
    // For vertical tabs the bottom bit means the right-hand side, so here the width shrinks by the
    // tab but the left edge does not move past it.
    if (bottom && vertical)
    {
        area.top += 6;
        area.left += 4;
        area.bottom -= 12;
        area.right -= tabWidth + 12;
    }
    else if (vertical)
    {
        area.top += 6;
        area.bottom -= 12;
        area.left += tabWidth + 4;
        area.right -= tabWidth + 12;
    }
    else
    {
        // A 400 by 300 control at 10, 10 with tabs 20 high gives left 14, top 36, width 388 and
        // height 264. With the tabs at the bottom only the top changes, to 16.
        area.left += 4;
        area.top += bottom ? 6 : tabHeight + 6;
        area.bottom -= tabHeight + 16;
        area.right -= 12;
    }
    return area;
}

void TabPages::Create(TabPages* set, HWND tabControl, const char** titles, const char** templates, int selectedIndex,
                      PageProcedure pageProcedure)
{
    // The pointer does not fit the 32-bit GWL_USERDATA of the original: the
    // pointer-sized field is used.
    SetWindowLongPtrW(tabControl, GWLP_USERDATA, LONG_PTR(set));
    // Set before any page exists, since creating a page already sends messages to
    // TabPageDialogProc.
    s_WinUtilsState.currentTabPages = set;
    set->tabControl = tabControl;
    set->titles = titles;
    set->templates = templates;
    set->pageProcedure = pageProcedure;
    set->pageCount = 0;
    // The null entry ends the list; titles has no such end and must hold at least as many entries.
    while (templates[set->pageCount])
        ++set->pageCount;
    // The trailing parentheses set the handles to null, so a page that is not yet created, or
    // fails to be, can be recognized.
    set->pages = new HWND[size_t(set->pageCount)]();
    HMODULE theme = LoadLibraryA("UXTHEME.DLL");
    typedef long (*EnableThemeFunction)(HWND, DWORD);
    // Themed page backgrounds are optional: without the library or the function the pointer stays
    // null and the pages are made unthemed.
    EnableThemeFunction enableTheme =
        theme ? reinterpret_cast<EnableThemeFunction>(GetProcAddress(theme, "EnableThemeDialogTexture")) : nullptr;
    for (int j = 0; j < set->pageCount; ++j)
    {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<LPSTR>(titles[j]);
        item.iImage = -1;
        SendMessageW(tabControl, TCM_INSERTITEMA, WPARAM(j), LPARAM(&item));
        set->pages[j] = CreateDialogParamA(GetModuleInstance(), templates[j], GetParent(tabControl), TabPageDialogProc, 0);
        if (enableTheme && set->pages[j])
            enableTheme(set->pages[j], ETDT_ENABLETAB);
        PlacePage(tabControl, j);
    }
    // Selecting by message sends no TCN_SELCHANGE, so HandleNotify does not run and the first page
    // has to be shown by hand.
    SendMessageW(tabControl, TCM_SETCURSEL, WPARAM(selectedIndex), 0);
    if (selectedIndex >= 0 && selectedIndex < set->pageCount)
        ShowWindow(set->pages[selectedIndex], SW_SHOW);
    if (theme)
        FreeLibrary(theme);
    set->currentIndex = selectedIndex;
    // An index outside the pages leaves no current page, although currentIndex keeps the value
    // given.
    set->currentPage = selectedIndex >= 0 && selectedIndex < set->pageCount ? set->pages[selectedIndex] : nullptr;
}

// Finds the set through the control's user data, so Create must have attached it. A missing set, a
// bad index or a page that was not created is ignored.
void TabPages::PlacePage(HWND tabControl, int index)
{
    TabPages* set = reinterpret_cast<TabPages*>(GetWindowLongPtrW(tabControl, GWLP_USERDATA));
    if (!set || index < 0 || index >= set->pageCount || !set->pages[index])
        return;
    HWND page = set->pages[index];
    RECT client;
    GetClientRect(page, &client);
    RECT area = GetTabDisplayArea(tabControl);
    int x = area.left, y = area.top;
    // A smaller page is centred: 300 wide in an area of 388 starting at 14, it moves by 44 to 58.
    // A larger one keeps the area's left edge.
    if (client.right < area.right)
        x += (area.right - client.right) / 2;
    if (client.bottom < area.bottom)
        y += (area.bottom - client.bottom) / 2;
    // The z-order is changed on purpose of the flags: the null insert position puts the page on
    // top of its siblings, including the tab control it lies over.
    SetWindowPos(page, nullptr, x, y, 0, 0, SWP_NOSIZE);
}

bool TabPages::HandleNotify(const NMHDR* notify)
{
    if (!notify)
        return false;
    // The set attached to the notifying control wins over this object, which is only the fallback.
    // It becomes current on any notification, even one for which false is returned.
    TabPages* set = reinterpret_cast<TabPages*>(GetWindowLongPtrW(notify->hwndFrom, GWLP_USERDATA));
    if (set)
        s_WinUtilsState.currentTabPages = set;
    else
        set = this;
    if (notify->code != TCN_SELCHANGE)
        return false;
    // The old page is hidden before currentPage is overwritten, as its handle is needed for that.
    ShowWindow(set->currentPage, SW_HIDE);
    int selected = int(SendMessageW(set->tabControl, TCM_GETCURSEL, 0, 0));
    if (selected >= 0 && selected < set->pageCount)
    {
        ShowWindow(set->pages[selected], SW_SHOWNORMAL);
        set->currentIndex = selected;
        set->currentPage = set->pages[selected];
    }
    return true;
}

void TabPages::Destroy(TabPages* set)
{
    // The set is still current while its windows go, so their last messages can reach the page
    // procedure. The set object itself is not freed.
    for (int j = 0; j < set->pageCount; ++j)
        if (set->pages[j])
            DestroyWindow(set->pages[j]);
    delete[] set->pages;
    set->pages = nullptr;
    // With a count of 0, GetPage returns null and PlacePage does nothing.
    set->pageCount = 0;
    if (s_WinUtilsState.currentTabPages == set)
        s_WinUtilsState.currentTabPages = nullptr;
}

HWND TabPages::GetPage(int index) const { return index >= 0 && index < pageCount ? pages[index] : nullptr; }
HWND TabPages::GetPageItem(int index, int controlId) const { return GetDlgItem(GetPage(index), controlId); }

void StackWalkerErrorCallback(const char* functionName, int errorCode, void* address)
{
    std::string text = WinErrorToString(errorCode);
    // Cuts the text after its last period, which drops the system's line break: "Access is
    // denied." then fits between the quotes. A text without a period is kept whole.
    size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text.erase(dot + 1);
    PrintToLog("  ERROR: %s, GetLastError: '%s' (Address: %p)\n", functionName ? functionName : "", text.c_str(), address);
}

// Printed through "%s" so that percent signs in the text are not read as format codes.
void StackWalkerOutputCallback(const char* text) { PrintToLog("%s", text ? text : ""); }
