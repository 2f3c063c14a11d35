#pragma once

// The main thread's id, recorded by the process entry (and again by engine
// initialisation). Many subsystems route or refuse work by it.

void RecordMainThreadID();
bool CurrentThreadIsMainThread();
// Until RecordMainThreadID runs, the first thread that asks counts as main.
// Clears the record (tests only): the next thread that asks, or records,
// becomes the main thread.
void ResetMainThreadIDForTests();
