#pragma once

// The player's main routine: everything the main thread does from process
// entry until the process ends. It brings the engine up in a fixed order
// (locale, start-up callbacks, CPU check, command line, data folder, log
// file, crash reporter, scripting runtime, engine without graphics, window,
// engine with graphics, configuration dialog, resolution, first scene),
// hands control to the message loop and tears everything down in a fixed
// order when the loop ends.
//
// Every start-up failure is collected (PrintfAndCollectErrorDetails) and
// ends the process through ShowFatalErrorAndExit: exit code 1, after the
// "Error" dialog unless dialogs are disabled; nothing of the exit sequence
// runs then. A normal end, and a second start that found the running
// instance ("single-instance"), return 0.
//
// Main thread; once per process.

#include "PlatformLayers/Windows/WinTypes.h"

// The command line is the process's argument words as the process start-up
// split them, word 0 being the program. Returns the process exit code (0);
// fatal errors never return.
int PlayerMain(HINSTANCE instance, HINSTANCE previousInstance, int wordCount, const char* const* words,
               int showCommand);

// Broadcasts "OnApplicationPause" (whether the pause state is paused) to
// every active game object, then the focus (true).
void ApplyInitialPauseState();

// The crash reporter's callback: frees the cursor, prints "**** Crash! ****"
// and copies the data folder's "output_log.txt" into the crash folder
// (replacing a copy there), whatever log file the run chose. A failed copy
// is no error. Runs on the crashing thread.
void CopyLogIntoCrashFolder(const char* crashFolder);

// PlayerMain names each of its steps to the player's step observer
// (SetPlayerStepObserver, PlayerState.h).
