#pragma once

// The Windows operations the engine's platform code calls, with Windows
// names, types, result codes and behaviour, over the backend chosen at
// start-up (WindowBackend.h: headless by default, the desktop over SDL2).
//
// Threads: every thread that calls in gets its own message queue. A window
// belongs to the thread that created it; its procedure runs only there.
// SendMessage to a window of another thread waits until that thread takes
// the message in GetMessage, PeekMessage, WaitMessage or its own sends, as
// Windows does. Failures set the thread's last error (GetLastError) to the
// Win32 code Windows would give.

#include "PlatformLayers/Windows/WinTypes.h"

// Last error.
DWORD GetLastError();
void SetLastError(DWORD code);

// Processes and threads.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);
// Milliseconds from the layer's clock (monotonic; injectable in tests).
DWORD GetTickCount();

// Window classes.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out);

// Windows.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, RECT* out);
BOOL GetClientRect(HWND window, RECT* out);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
HWND GetParent(HWND window);
HWND SetParent(HWND window, HWND parent);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextW(HWND window, LPWSTR out, int capacity);
int GetWindowTextLengthW(HWND window);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG GetWindowLongA(HWND window, int index);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// Top-level windows of this desktop, every process's (see the session below).
BOOL EnumWindows(WNDENUMPROC callback, LPARAM parameter);

// Messages.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
BOOL InSendMessage();
BOOL PeekMessageW(MSG* out, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// >0 a message, 0 WM_QUIT, -1 an invalid window filter.
BOOL GetMessageW(MSG* out, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
BOOL WaitMessage();
// Waits up to timeoutMs (0xFFFFFFFF: forever) for input to this thread's queue;
// returns 0 when a message arrived, 258 (WAIT_TIMEOUT) otherwise.
DWORD MsgWaitForInput(DWORD timeoutMs);
DWORD GetMessageTime();
UINT RegisterWindowMessageW(LPCWSTR name);
UINT RegisterWindowMessageA(LPCSTR name);

// Timers.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// Focus, activation, capture.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Keyboard state.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);

// Cursor.
int ShowCursor(BOOL show);
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* out);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* out);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

// The virtual desktop.
int GetSystemMetrics(int index);
BOOL EnumDisplaySettingsW(LPCWSTR device, DWORD modeIndex, DEVMODEW* out);
LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags);

// Message boxes (headless: logged through the layer's report sink, answered
// with the first button).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Clipboard.
BOOL SetClipboardTextW(const wchar_t* text);
bool GetClipboardTextW(wchar_t** text); // owned by the layer until the next call

// Desktops: the thread's desktop is the session's, named by KAVIO_DESKTOP
// (default "Default").
HDESK GetThreadDesktop(DWORD threadId);
BOOL GetUserObjectInformationA(HANDLE object, int index, void* out, DWORD size, DWORD* needed);

// Named mutexes (advisory lock files in the session folder) and handles.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
BOOL CloseHandle(HANDLE handle);

// Text conversion (UTF-8 and, for CP_ACP, UTF-8 too: the ANSI code page of
// this layer is UTF-8).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, LPWSTR out, int capacity);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int unitCount, LPSTR out, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefault);

// Windows message texts: FORMAT_MESSAGE_FROM_SYSTEM looks the code up in the
// layer's table of system texts; FORMAT_MESSAGE_FROM_STRING expands numbered
// inserts "%1!s!" ... from an argument array of pointers/integers.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);
void* LocalFree(void* memory);

// Environment.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR out, DWORD capacity);
// The Windows directory: the folder the setting KAVIO_WINDOWS_DIR names (an
// environment variable; a Linux folder). Answers its length without the
// terminator when it fits in `capacity`, else the capacity it needs with the
// terminator (nothing written); 0 with ERROR_ENVVAR_NOT_FOUND when the setting
// is unset or empty (a machine with no Windows folder of its own).
UINT GetWindowsDirectoryA(LPSTR out, UINT capacity);
// The text caret's blink time in milliseconds: the setting KAVIO_CARET_BLINK_MS
// (an environment variable, a whole number from 1) when given, else 530.
UINT GetCaretBlinkTime();

// The executable's module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD capacity);
HMODULE GetModuleHandleW(LPCWSTR name);
BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path);

// The registry (files, RegistryFile.h). Results are Win32 codes.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD access, HKEY* result);
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// The value at `index` of the key (names in the file's order); name capacity
// and data size as the Windows function takes them; ERROR_NO_MORE_ITEMS past
// the last.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameCapacity, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* size);
// Deletes the sub-key and everything below it; the handle must have been
// opened with DELETE or write access. An empty sub-key is refused
// (ERROR_INVALID_PARAMETER): the key itself is never deleted through it.
LSTATUS SHDeleteKeyA(HKEY key, LPCSTR subKey);

// Dialogs (templates as data: Dialogs.h).
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM parameter);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM parameter);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR out, int capacity);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, RECT* rect);
int GetClassNameW(HWND window, LPWSTR out, int capacity);

// Modules: loaded by absolute path only (dlopen). The system library names
// the engine asks for ("UXTHEME.DLL", "xinput1_3.dll", "dbghelp.dll", ...)
// are tables of the layer or absent (null, ERROR_MOD_NOT_FOUND); no name is
// ever looked up along a search path.
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Version resources: module files here (ELF) carry none.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, void* data);
