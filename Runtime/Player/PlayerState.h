#pragma once

// The player's process-wide state: written by the start-up sequence, the
// message loop, the window procedure and the quit procedure, all on the main
// thread. One instance for the process; tests reset it with the other player
// state (ResetEngineStateForTests).

#include "PlatformLayers/Windows/WinTypes.h"

struct PlayerState
{
    // Set just before the message loop starts; cleared while the quit
    // procedure runs and set again when a script cancels the quit.
    bool running = false;
    // Set once the quit procedure has completed. Device code may set it for
    // the length of a device reset so that window messages start no quit.
    bool quitDone = false;
    // Set by FinishPlayerShutdown.
    bool shutdownFinished = false;
    // A copy of the command line's "batchmode".
    bool batchMode = false;
    // The player window; null again once that window is destroyed.
    HWND mainWindow = nullptr;
    // The hidden window of batch mode.
    HWND batchModeWindow = nullptr;
};

PlayerState& GetPlayerState();
void ResetPlayerStateForTests();

// Called with each step's name as the main routine and the quit procedure
// reach it, so that the order of the steps can be watched (null: nobody
// watches). Cleared with the player state.
typedef void (*PlayerStepObserver)(const char* step);
void SetPlayerStepObserver(PlayerStepObserver observer);
void NotePlayerStep(const char* step);
