#pragma once

// Device choices made before a device exists: the forced device kind and the
// threading mode, read from the command line and, for batch mode, set by the
// player. -1 means "not forced".

#include "Runtime/Interfaces/GraphicsDeviceInterface.h"

enum GfxThreadingMode : int
{
    kGfxThreadingDirect = 0,       // "force-gfx-direct": no client
    kGfxThreadingMultiThreaded = 1, // "force-gfx-mt": render thread
    kGfxThreadingSingleThreaded = 2 // "force-gfx-st": client without a thread
};

struct GfxDeviceSetup
{
    int forcedRenderer = -1;
    int threadingMode = -1;
};

GfxDeviceSetup& GetGfxDeviceSetup();
// Reads "force-gfx-direct", "force-gfx-st", "force-gfx-mt", "force-d3d9",
// "force-opengl", "force-d3d11", "force-gles20" and "force-gles30", asking
// hasArgument (the command line's own query, which sits above the device
// layer) whether each was given.
void ParseGfxDeviceOptions(bool (&hasArgument)(const char* name));

// The kind of the current device, the one accessor the layers below reach
// through GraphicsDeviceInterface::GetRenderer: until devices are made here,
// the kind the command line forces, and the null device when none is forced.
// ParseGfxDeviceOptions installs a graphics-device owner that answers it (and
// has the null device's other behaviour); it reads the setup live, so later
// changes (batch mode, resets) are seen.
int GetCurrentGfxDeviceRenderer();
void InstallCommandLineGraphicsDevice();
