#pragma once

// Small Windows services many parts of the player share: the text of a
// Windows error code, the collected error details and the fatal-error dialog
// that ends the process, the module instance and the dialogs-disabled
// switch, window classes, centring a window, the tab pages of the start-up
// configuration dialog and the stack walker's two output callbacks.
//
// Main thread, except WinErrorToString and the stack walker callbacks (any
// thread).

#include <string>

#include "PlatformLayers/Windows/WinApi.h"

// The system's text for a Windows error code (with the line break the system
// ends it with), or "Unknown error [<code>]".
std::string WinErrorToString(int code);

// The collected error details (PrintfAndCollectErrorDetails) that the
// fatal-error dialog shows.
#include "Runtime/Core/Utilities/ErrorDetails.h"
// Clears the collected details and the last fatal message.
void ResetErrorDetailsForTests();

// Ends the process with exit code 1: at once when dialogs are disabled,
// otherwise after the modal "Error" dialog (resource 106) is closed. It
// ends through the run time's quick exit handling (std::quick_exit), which
// runs what was registered with std::at_quick_exit (the player's exit
// clean-up) and no static destructors.
[[noreturn]] void ShowFatalErrorAndExit(const char* message);

void SetModuleInstance(HINSTANCE instance);
HINSTANCE GetModuleInstance();
void SetDialogsDisabled(bool disabled);
bool AreDialogsDisabled();

// Registers a class with the module instance, icon resource 103 and the
// arrow cursor; 0 (and "Failed to register window class %s: %s\n" printed)
// on failure.
ATOM RegisterWindowClass(const wchar_t* className, WNDPROC procedure, UINT style);
void UnregisterWindowClass(const wchar_t* className);

// Centres a window over its parent (or the desktop), keeping its size.
void CenterWindowOnParent(HWND window);

// The pages of one tab control. Attached to the control's user data; the
// page set last touched is the one the shared page dialog procedure serves.
struct TabPages
{
    typedef INT_PTR (*PageProcedure)(TabPages* set, HWND page, UINT message, WPARAM wParam, LPARAM lParam);

    HWND tabControl = nullptr;
    HWND currentPage = nullptr;
    int currentIndex = 0;
    HWND* pages = nullptr;
    const char** titles = nullptr;
    const char** templates = nullptr; // names or MAKEINTRESOURCEA numbers, null-terminated
    int pageCount = 0;
    PageProcedure pageProcedure = nullptr;

    static void Create(TabPages* set, HWND tabControl, const char** titles, const char** templates, int selectedIndex,
                       PageProcedure pageProcedure);
    static void PlacePage(HWND tabControl, int index);
    bool HandleNotify(const NMHDR* notify);
    static void Destroy(TabPages* set);
    HWND GetPage(int index) const;
    HWND GetPageItem(int index, int controlId) const;
};

// The display area of a tab control in its parent's client coordinates,
// with right and bottom standing for width and height.
RECT GetTabDisplayArea(HWND tabControl);

void StackWalkerErrorCallback(const char* functionName, int errorCode, void* address);
void StackWalkerOutputCallback(const char* text);

// The error dialog's template (resource 106), registered by
// ShowFatalErrorAndExit; exposed for tests.
void RegisterErrorDialogTemplate();
