#pragma once

// The main thread after start-up: the message loop that runs one frame per
// idle pass, the player window's procedure, the pause state driven by focus,
// and the quit procedure every way of ending the game goes through.

#include "PlatformLayers/Windows/WinTypes.h"

class SingleInstance;

// Pause states.
enum PlayerPauseState : int
{
    kPlayerRunning = 0,
    kPlayerPausePending = 1,
    kPlayerPaused = 2
};

// Runs until WM_QUIT; returns its wParam.
int RunMessageLoop();
// The window procedure of the class "KavioWndClass".
LRESULT PlayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetPauseState(int state);
int GetPauseState();
void SendApplicationFocus(bool focused);
bool GetRunInBackground();
void SetRunInBackground(bool runInBackground);
// The quit procedure; false when a script cancelled it.
bool TryQuitPlayer(bool unloadEngine, bool force);
bool NotifyApplicationQuit(bool force);
bool RequestQuitFromWindow(bool postQuitMessage);
// The last quit step, run once: the quit procedure when it has not run, then
// the graphics device is destroyed.
void FinishPlayerShutdown();
void HandleWindowResize(HWND window, int width, int height);

// True while a size change is being handed to the screen manager.
bool IsHandlingWindowResize();
bool IsPlayerWindowFocused();
// The running instance whose identity message the window procedure answers
// first (null: none). Not owned.
void SetPlayerSingleInstance(const SingleInstance* instance);
// The Windows version number (major x 100 + minor) the start-up found; from
// 630 on, idle passes do not wait for the device to begin a frame.
void SetWindowsVersionNumber(int version);
// The loop's state (focus, pause, device wait) back to its start (tests).
void ResetMessageLoopForTests();
