#pragma once

// The two fixed points of the process that the core relies on.

// Once, at process entry, before any engine thread exists: records the
// calling thread as the main thread, sets up the allocator families and runs
// the start-up callbacks (sorted by priority).
void RecordMainThreadAndRunStartupCallbacks();

// Once, at process end: runs the clean-up callbacks in reverse order, closes
// the log file and releases the memory manager, so the clean-up callbacks run
// before the allocators go. A second call does nothing.
void RunExitCleanup();
