/*
 * Creates and destroys the batch mode windows, each tied to a heap-allocated holder that its
 * caller owns. The holder travels as the creation parameter into the window procedure, which
 * stores it in the window's user data and records the handle in it. A close request first asks the
 * player whether it may quit, and the window is destroyed only if it agrees. The holder survives
 * that, with a null handle, until DestroyBatchModeWindow frees it. A count of holders keeps the
 * shared window class registered from the first to the last.
 */
#include "Runtime/Player/BatchModeWindow.h"

#include <new>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerState.h"

// The holder is kept in the window's user data: this Windows layer has no
// extra window memory, and the pointer would not fit its 4 bytes anyway.

namespace
{
const wchar_t* const kBatchModeWindowClass = L"Kavio.BatchModeWindow";
// The windows made and not yet destroyed, which hold the class registered.
// Not part of the engine reset: the windows belong to their callers, and the
// count must follow them for the class to be unregistered with the last one.
int s_LiveWindowCount = 0;

void ReleaseWindowClass()
{
    // With two windows the first release takes the count from 2 to 1 and returns; the second
    // reaches 0 and unregisters the class.
    if (s_LiveWindowCount <= 0 || --s_LiveWindowCount > 0)
        return;
    if (!UnregisterClassW(kBatchModeWindowClass, GetModuleInstance()))
        PrintToLog("Failed to unregister batch mode window class: %s\n", WinErrorToString(int(GetLastError())).c_str());
}

void DestroyWindowOf(BatchModeWindow& holder)
{
    // DestroyWindow delivers WM_DESTROY before it returns, and that clears holder.window, so a
    // later call for the same holder does nothing.
    if (holder.window && !DestroyWindow(holder.window))
        PrintToLog("Failed to destroy batch mode window: %s\n", WinErrorToString(int(GetLastError())).c_str());
}

LRESULT BatchModeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        BatchModeWindow* holder =
            static_cast<BatchModeWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        holder->window = window;
        // SetWindowLongPtrW returns the previous value, which is 0 for a new window even on
        // success. Only a last error cleared beforehand can tell failure apart.
        SetLastError(0);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(holder));
        if (GetLastError() != 0)
        {
            PrintfAndCollectErrorDetails("Failed to initialize batch mode window: %s",
                                         WinErrorToString(int(GetLastError())).c_str());
            holder->window = nullptr;
            // Returning -1 makes CreateWindowExW fail, which leads CreateBatchModeWindow to free
            // the holder.
            return -1;
        }
        return 0;
    }
    case WM_DESTROY:
    {
        // Posts WM_QUIT, which ends a message loop on this thread.
        PostQuitMessage(0);
        BatchModeWindow* holder = reinterpret_cast<BatchModeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (holder)
            holder->window = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return 0;
    }
    case WM_CLOSE:
    {
        SetLastError(0);
        BatchModeWindow* holder = reinterpret_cast<BatchModeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A null holder alone is no error, since the user data may be 0; only a failed read ends
        // the process.
        if (!holder && GetLastError() != 0)
        {
            TryQuitPlayer(true, true);
            ShowFatalErrorAndExit("Invalid batch mode window handle.");
        }
        if (TryQuitPlayer(true, false))
        {
            GetPlayerState().quitDone = true;
            if (holder)
                DestroyWindowOf(*holder);
            else if (!DestroyWindow(window))
                PrintToLog("Failed to destroy batch mode window: %s\n", WinErrorToString(int(GetLastError())).c_str());
        }
        // Handled even when the player refuses to quit: passing WM_CLOSE to the default procedure
        // would destroy the window regardless.
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

BatchModeWindow* CreateBatchModeWindow(const wchar_t* title)
{
    if (s_LiveWindowCount == 0)
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(WNDCLASSEXW);
        windowClass.lpfnWndProc = BatchModeWindowProc;
        windowClass.hInstance = GetModuleInstance();
        windowClass.lpszClassName = kBatchModeWindowClass;
        if (RegisterClassExW(&windowClass) == 0)
        {
            PrintfAndCollectErrorDetails("Failed to register batch mode window class: %s",
                                         WinErrorToString(int(GetLastError())).c_str());
            return nullptr;
        }
    }
    // Counted before the steps that can fail, so each failure path below undoes it with one
    // ReleaseWindowClass.
    ++s_LiveWindowCount;

    BatchModeWindow* holder = new (std::nothrow) BatchModeWindow();
    if (!holder)
    {
        PrintfAndCollectErrorDetails("Failed to create batch mode window: Out of memory.");
        ReleaseWindowClass();
        return nullptr;
    }
    if (!CreateWindowExW(0, kBatchModeWindowClass, title ? title : L"", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, GetModuleInstance(), holder))
    {
        PrintfAndCollectErrorDetails("Failed to create batch mode window: %s",
                                     WinErrorToString(int(GetLastError())).c_str());
        delete holder;
        ReleaseWindowClass();
        return nullptr;
    }
    return holder;
}

void DestroyBatchModeWindow(BatchModeWindow* holder)
{
    if (!holder)
        return;
    // The window goes before the holder, because WM_DESTROY writes to the holder. The class comes
    // last, as it cannot be unregistered while one of its windows exists.
    DestroyWindowOf(*holder);
    delete holder;
    ReleaseWindowClass();
}
