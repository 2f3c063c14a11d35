#pragma once

// The frame's delta time by which the input axes move, from a source that
// can be replaced: by default the value last set (0 at process start), which
// tests set frame by frame. The time manager installs its delta time as the
// source once it exists (call point: its frame delta).
//
// Main thread.

typedef float (*InputDeltaTimeSource)();

void SetInputDeltaTimeSource(InputDeltaTimeSource source); // null: the set value
void SetInputDeltaTime(float seconds);
float GetInputDeltaTime();
