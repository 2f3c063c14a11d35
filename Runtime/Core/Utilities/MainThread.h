#pragma once

// The main thread's id, recorded by the process entry (and again by engine
// initialisation). Many subsystems route or refuse work by it.

void RecordMainThreadID();
bool CurrentThreadIsMainThread();
// Clears the record (tests only): afterwards every thread counts as main until
// RecordMainThreadID runs again.
void ResetMainThreadIDForTests();
