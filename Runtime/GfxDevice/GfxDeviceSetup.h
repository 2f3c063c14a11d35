#pragma once

// Device choices made before a device exists: the forced device kind and the
// threading mode, read from the command line and, for batch mode, set by the
// player. -1 means "not forced".

enum GfxDeviceRenderer : int
{
    kGfxRendererOpenGL = 0,
    kGfxRendererD3D9 = 1,
    kGfxRendererD3D11 = 2,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES30 = 11
};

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
