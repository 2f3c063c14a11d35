#pragma once

// Every owner interface slot of this folder back to its null implementation,
// as at process start: one step of the one reset path (ResetEngineStateForTests,
// which the object layer's start-up callback registry runs). Main thread.
void RestoreNullOwnerInterfacesForTests();
