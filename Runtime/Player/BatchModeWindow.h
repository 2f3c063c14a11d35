#pragma once

// The hidden window of batch mode: it owns the message queue the message
// loop waits on when no player window exists, and closing it quits the
// player like closing the player window does. The class
// "Kavio.BatchModeWindow" is registered while at least one such window lives.
//
// Main thread.

#include "PlatformLayers/Windows/WinTypes.h"

struct BatchModeWindow
{
    // Null once the window is destroyed.
    HWND window = nullptr;
};

// Registers the class when needed and makes the window (never shown). Null,
// with the reason collected through PrintfAndCollectErrorDetails, when the
// class or the window cannot be made.
BatchModeWindow* CreateBatchModeWindow(const wchar_t* title);
// Destroys the window when it still exists, frees the holder and releases
// the class (unregistered with the last window).
void DestroyBatchModeWindow(BatchModeWindow* holder);
