#pragma once

// The device that draws nothing: batch mode and renderer kind 4. It accepts
// every operation, keeps what callers read back (frame state, statistics,
// vertex data in system memory) and answers every query with a fixed,
// harmless value. Main thread only; never behind a client or render thread.

#include "Runtime/GfxDevice/GfxDevice.h"

// Fills the capability record with the null values, prints the null
// device's lines and makes the device; null when allocation fails.
GfxDevice* CreateNullGfxDevice();
