#pragma once

// The requests to end the process that Linux delivers as signals (SIGTERM
// from a service manager or `kill`, SIGINT from the terminal, SIGHUP when the
// terminal goes away). A player treats them as the user closing its window:
// the quit procedure runs on the main thread at its next idle pass, scripts
// hear "OnApplicationQuit", and the process ends normally.
//
// The handler only raises a flag (async-signal-safe); the message loop takes
// it. A request the loop has not taken (a script holds the main thread inside
// one frame) does not wait forever: a second termination signal ends the
// process at once, and so does the first when it is still not taken after 10
// seconds (a watch thread started with the handlers counts them). The
// preferences are written through, so nothing stored is lost; the process
// dies by the signal's default action.

// Installs the handlers and unblocks the three signals (a parent may have
// left them blocked so that a request sent at once waits for the player).
void InstallTerminationSignalHandlers();
// Raises the flag as the handler does (tests, and a caller that wants the
// same orderly end).
void RequestTermination();
// True once per raised flag: reading it clears it.
bool TakeTerminationRequest();
