#pragma once

// Test-only: what a user or the system would do, for the headless backend
// (and, where it makes sense, the desktop one). Each call queues a system
// event for the thread owning the target window; that thread turns it into
// window messages when it next looks at its queue. Any thread.
//
// Keyboard and mouse go to the foreground window's thread (keys to its
// focus window, else its active window; the mouse to the window under the
// cursor or the capture).

#include <string>
#include <utility>
#include <vector>

#include "PlatformLayers/Windows/WinTypes.h"

void InjectKey(int virtualKey, bool down, int scanCode = 0, bool extended = false);
void InjectChar(wchar_t character);
void InjectMouseMove(int screenX, int screenY);
void InjectMouseButton(int button, bool down); // 0 left, 1 right, 2 middle, 3/4 extra
void InjectMouseWheel(int delta, bool horizontal = false);
// Mouse movement the device reports without the cursor moving (raw input
// only), as when the cursor is held at a screen edge. Cursor moves by
// InjectMouseMove report their distance as raw input too.
void InjectRawMouseMotion(int dx, int dy);
// The system's mouse-trails setting (SystemParametersInfoW).
void InjectMouseTrails(UINT trails);
// The application gains (true) or loses (false) the foreground, as when the
// user switches to another program and back.
void InjectApplicationFocus(bool active, HWND window = nullptr);
void InjectClose(HWND window);
void InjectResize(HWND window, int clientWidth, int clientHeight);
void InjectMinimize(HWND window, bool minimize);
// The virtual desktop's modes; current indexes them. Windows get
// WM_DISPLAYCHANGE when the current mode changes.
void InjectDisplayModes(const std::vector<DEVMODEW>& modes, int current);
// Full-screen switches to modes of these sizes fail (DISP_CHANGE_FAILED)
// although the mode is listed and passes CDS_TEST, as when a driver refuses.
void InjectDisplayModeSwitchFailures(const std::vector<std::pair<int, int>>& sizes);
void InjectDeviceChange(bool arrival, const std::wstring& devicePath);
// The input method to the focus window: the composition so far with its
// cursor, the committed text (which ends the composition), a new
// conversion mode.
void InjectImeComposition(const std::wstring& composition, int cursor);
void InjectImeResult(const std::wstring& result);
void InjectImeConversionMode(DWORD mode);

// The layer's clock (GetTickCount, timers): manual in deterministic tests.
void UseManualClock(bool manual);
void AdvanceClock(DWORD milliseconds);

// Destroys the calling thread's windows and forgets classes, cursor, clip,
// key state, clipboard and display modes.
void ResetWindowsLayerForTests();
