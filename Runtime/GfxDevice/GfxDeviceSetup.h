#pragma once

// Device selection and creation. The command-line parsing records the
// device options once (ParseGfxDeviceOptions); the engine's graphics start
// then chooses, creates and installs the device (InitializeGfxDevice,
// reached through the graphics-device owner's CreateDevice). Creation falls
// back through a fixed chain of kinds and collects the fatal text when none
// can be made. Main thread, start-up only.

#include "Runtime/GfxDevice/GfxDevice.h"

// Threading option values.
enum class GfxThreadingOption : int
{
    kGfxThreadingForceDirect = 0,   // "force-gfx-direct"
    kGfxThreadingForceThreaded = 1, // "force-gfx-mt"
    kGfxThreadingForceClient = 2,   // "force-gfx-st"
    kGfxThreadingNotGiven = 3
};
using enum GfxThreadingOption;

// Creation flags of the device-creating routine.
enum GfxCreateFlags : int
{
    kGfxCreateThreaded = 1,
    kGfxCreateReferenceRasterizer = 2,
    kGfxCreateDirect = 4
};

struct GfxDeviceSetup
{
    int forcedRenderer = -1; // a GfxDeviceRenderer, or -1
    GfxThreadingOption threadingMode = kGfxThreadingNotGiven;
    bool referenceRasterizer = false;
    // Neither "batchmode" nor "automated" was given.
    bool interactive = true;
    // The loaded player settings' m_UseDX11 (false without them), copied by
    // the player's graphics start just before the device is chosen.
    bool playerSettingsUseDX11 = false;
    // Logical processors; 0 asks the platform.
    int processorCount = 0;
};

GfxDeviceSetup& GetGfxDeviceSetup();

// Reads the device options through the command line's own has-argument
// query (which sits above this layer): the first of "force-gfx-direct",
// "force-gfx-st", "force-gfx-mt"; then "force-d3d9", "force-opengl",
// "force-d3d11", "force-gles20", "force-gles30" (a later one overrides);
// then "force-d3d9-ref". Batch mode then forces the null device. Also
// installs the graphics-device owner.
void ParseGfxDeviceOptions(bool (&hasArgument)(const char* name));

// Chooses, creates and installs the device, then derives the combined
// capabilities; false (with the fatal text collected) when no device exists.
bool InitializeGfxDevice();

// The creation flags the selection computes before any forced kind is taken
// into account (exposed for the selection's tests).
int ComputeGfxCreateFlags(const GfxDeviceSetup& setup);

// Makes the device of a kind with the creation flags: directly (direct bit)
// or behind the recording client, through the client factory when one is
// installed (without one the API device is used directly, and the mode is
// recorded as direct).
GfxDevice* CreateGfxDeviceWithFlags(int renderer, int flags);

// The recording client's creator (it sits above this layer): renderer and
// creation flags (never the direct bit) in, the device out. Null removes it.
typedef GfxDevice* (*GfxDeviceClientFactory)(int renderer, int flags);
void SetGfxDeviceClientFactory(GfxDeviceClientFactory factory);

// The API device of a kind through the factory in use (the tests' when set).
GfxDevice* MakeRealGfxDevice(int renderer, bool referenceRasterizer);

// The factory of API devices: 0 OpenGL, 1 Direct3D 9, 2 Direct3D 11, 4 null,
// 8 OpenGL ES 2.0, 11 OpenGL ES 3.0; any other kind null. On this platform
// Direct3D 9 answers null; Direct3D 11 and the OpenGL kinds answer through
// the creator their device registered (null while none is registered).
GfxDevice* CreateRealGfxDevice(int renderer, bool referenceRasterizer);

// The devices that live above this layer register how they are made (the
// player does it before the device is chosen); a null creator removes one.
// The registration survives the engine's state reset: it is the program's
// wiring, not state.
typedef GfxDevice* (*GfxDeviceCreator)();
void RegisterGfxDeviceCreator(int renderer, GfxDeviceCreator creator);

// Tests replace the factory (to make creation fail, or to count attempts);
// null restores CreateRealGfxDevice.
typedef GfxDevice* (*RealGfxDeviceFactory)(int renderer, bool referenceRasterizer);
void SetRealGfxDeviceFactoryForTests(RealGfxDeviceFactory factory);

// The back buffer's multisample count within the video-memory budget.
int ChooseAntiAliasingWithinBudget(int width, int height, int bytesA, int bytesB, int bytesC, int requestedSamples);

// The kind the layers below see: the installed device's, else the forced
// kind, else the null kind.
int GetCurrentGfxDeviceRenderer();

// Installs the graphics-device owner through which the layers below reach
// the device (creation, waiting for the GPU, state invalidation, the kind).
void InstallGfxDeviceOwner();
