#pragma once

// The two fixed points of the process that the core relies on.

// Once, at process entry, before any engine thread exists: records the
// calling thread as the main thread, sets up the allocator families, runs
// the start-up callbacks (sorted by priority) and registers RunExitCleanup
// with the process's exit handling. A second call before RunExitCleanup does
// nothing.
void RecordMainThreadAndRunStartupCallbacks();

// Once, at process end: runs the clean-up callbacks in reverse order, closes
// the log file, clears the base path and releases the memory manager, so the
// clean-up callbacks run before the allocators go. Nothing when the start-up
// has not run or the clean-up already has. Objects still made from the
// released allocators must not be touched afterwards: the player's process
// ends right after it.
void RunExitCleanup();
