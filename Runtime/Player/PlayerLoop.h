#pragma once

// The frame routine: one frame of the player, in its fixed order of steps
// (frame pacing and time, background work, input, the fixed-step loop,
// scripts, animation, networking, particles, audio, rendering, frame-end
// bookkeeping). The message loop calls PlayerLoop once per idle pass while
// the player is not paused.
//
// Subsystems take part through their owner interfaces (Runtime/Interfaces)
// and optional modules through the frame hooks of the module registry; an
// empty hook, a missing quality setting, a missing audio module and missing
// network managers are skipped. Main thread only.

class GameManager;

// Runs one frame. False only when the frame was skipped because the graphics
// device is in an invalid state it could not leave; true otherwise (also when
// refused because a frame is already running).
bool PlayerLoop(bool batchMode);

// Frame pacing (when the device does not pace by itself) and the time update.
void WaitForTargetFrameRate();
// The rate to pace to for a vSyncCount: the scripted target frame rate, or
// the refresh rate / vSyncCount; 1000 when that is 0 or less, never above.
float GetTargetFrameRate(int vSyncCount);
void UpdateMouseInsideWindow();

// Rendering and presenting.
bool PrepareFrameForRendering();
void RenderFrame(bool presentNow);
void PresentFrame();
void FinishFramePresent(int presentMode);

// Runs the operation on the network managers of manager slots 13 and 14 that
// are installed.
void ForEachNetworkManager(void (GameManager::*operation)());

// The scripted target frame rate (-1: none).
int GetTargetFrameRateSetting();
void SetTargetFrameRateSetting(int rate);
// Frames ended since start-up.
int GetPlayerFrameCount();
// Whether a rendered frame waits to be presented.
bool IsFrameRendered();

// The frame routine's state back to its start (tests).
void ResetPlayerLoopForTests();
