#pragma once

// Inside the Windows layer: what its parts (dialogs, the session, the
// backends) share with the window and message core. Not for the engine.

#include <string>
#include <vector>

#include "PlatformLayers/Windows/WindowBackend.h"
#include "PlatformLayers/Windows/WinTypes.h"

// Queues a system event for the thread owning event.window (or, with no
// window, the thread of the foreground window) and wakes it. Any thread.
void QueueSystemEvent(const SystemEvent& event);
// The input method's events, on the window's thread (Imm.cpp).
void DeliverImeEvent(const SystemEvent& event);
// Input contexts forgotten (tests).
void ResetImeForTests();
// Turns one system event into window messages on the calling thread (the
// window's own). Called while pumping.
void DeliverSystemEvent(const SystemEvent& event);

// Raw input (RawInput.cpp): the mouse's relative motion and wheel to the
// registered raw-mouse target as WM_INPUT. Called with the core's lock
// released, on the thread delivering the system event.
void DeliverRawMouseInput(LONG dx, LONG dy, unsigned short buttonFlags, unsigned short buttonData);
void ResetRawInputForTests();
// Whether the window registered for device-interface notifications.
bool HasDeviceNotification(HWND window);

// Windows of this process: a handle carries its process id in its high bits.
bool IsWindowOfThisProcess(HWND window);
HWND MakeWindowHandle(DWORD processId, uint32_t serial);
DWORD ProcessOfWindow(HWND window);
// The top-level windows of this process, in creation order.
std::vector<HWND> GetLocalTopLevelWindows();

// Built-in control classes (dialogs, statics, edits, buttons, tab controls);
// registered on first use.
void RegisterBuiltinControlClasses();

// Characters the backend supplied for a key message (MSG::lPrivate token),
// taken once by TranslateMessage.
std::wstring TakeBackendKeyText(DWORD token);

bool IsDescendantOf(HWND ancestor, HWND window);
// Child windows of a window, in creation order.
std::vector<HWND> GetChildWindows(HWND parent);
HWND TopLevelOf(HWND window);
bool IsBuiltinClassName(const std::wstring& name);
// The virtual desktop's current size (lock-free; Desktop.cpp).
void GetDesktopSize(int* width, int* height);
void ResetDesktopForTests();

// Session hooks (WindowSession.cpp): windows of other processes.
void SessionWindowCreated(HWND window);
std::vector<HWND> SessionRemoteTopLevelWindows();
bool SessionSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result);
bool SessionPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool SessionWindowQuery(HWND window, int query, int argument, LRESULT* result);
enum
{
    kSessionIsWindow = 1,
    kSessionIsIconic = 2,
    kSessionShowWindow = 3,
    kSessionSetForeground = 4
};

// UTF-8 and UTF-32 for the layer's own uses.
std::wstring LayerWiden(const std::string& utf8);
std::string LayerNarrow(const std::wstring& wide);
