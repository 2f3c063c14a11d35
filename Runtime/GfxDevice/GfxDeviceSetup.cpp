/*
 * Turns the command line's device options into one process-wide setup record, then creates and
 * installs the graphics device from it. Parsing comes first and also installs the owner object;
 * the owner's CreateDevice later runs the selection, which computes flags, tries a forced kind and
 * then walks the fallback chain. Each attempt goes either to the API device factory or to the
 * client factory, and a null device means "try the next kind". The setup and both factories share
 * one resettable state, while the registered creators live outside it.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
// Reached through an accessor: the command line may fill the setup before
// this file's own static initialisers have run.
struct GfxDeviceSetupState
{
    GfxDeviceSetup setup;
    RealGfxDeviceFactory deviceFactory = nullptr;
    GfxDeviceClientFactory clientFactory = nullptr;
};

GfxDeviceSetupState& GetGfxDeviceSetupState()
{
    // Built on the first call, whichever initialiser makes it, so early callers never see an
    // unconstructed setup.
    static GfxDeviceSetupState s_State;
    return s_State;
}

void ResetGfxDeviceSetupState()
{
    // Assigning a fresh value drops both factories along with the options, so a client factory
    // must be set again after a reset.
    GetGfxDeviceSetupState() = GfxDeviceSetupState();
}
const bool s_GfxDeviceSetupStateResetRegistered = RegisterStateReset(ResetGfxDeviceSetupState, kStateResetGraphicsDevice);

// The forced kinds that may run behind the client; the others (OpenGL,
// OpenGL ES 2.0, the null device) are always made directly.
bool MayRunBehindClient(int renderer)
{
    return renderer == 1 || renderer == 2 || renderer == 6 || (renderer >= 11 && renderer <= 14);
}

// The registered creators of the device kinds made above this layer.
enum { kGfxCreatorSlots = 16 };
// Needs no run-time initialiser, so a creator registered during another file's static
// initialisation is not wiped later.
GfxDeviceCreator s_Creators[kGfxCreatorSlots] = {};

GfxDevice* MakeRegisteredDevice(int renderer)
{
    // The range test guards the array read: -1 or 16 gives null here, the same answer as an empty
    // slot.
    const GfxDeviceCreator creator = renderer >= 0 && renderer < kGfxCreatorSlots ? s_Creators[renderer] : nullptr;
    return creator ? creator() : nullptr;
}

// Installs the device and derives the combined capabilities.
bool InstallDevice(GfxDevice* device)
{
    // Also reached with null when the whole chain has failed; the capabilities are still derived,
    // and only the result reports the failure.
    SetGfxDevice(device);
    gGraphicsCaps.InitDerivedCaps();
    return device != nullptr;
}

class GfxDeviceOwner final : public GraphicsDeviceInterface
{
public:
    // An existing device counts as success, so a repeated call does not run the selection again.
    bool CreateDevice() override { return IsGfxDevice() || InitializeGfxDevice(); }
    void WaitForGPU() override
    {
        if (IsGfxDevice())
            GetGfxDevice().WaitForGpu();
    }
    void InvalidateState() override
    {
        if (IsGfxDevice())
            GetGfxDevice().InvalidateState();
    }
    int GetRenderer() const override { return GetCurrentGfxDeviceRenderer(); }
};
} // namespace

GfxDeviceSetup& GetGfxDeviceSetup()
{
    return GetGfxDeviceSetupState().setup;
}

void ParseGfxDeviceOptions(bool (&hasArgument)(const char* name))
{
    GfxDeviceSetup& setup = GetGfxDeviceSetup();
    // Only the first present threading option counts.
    if (hasArgument("force-gfx-direct"))
        setup.threadingMode = kGfxThreadingForceDirect;
    else if (hasArgument("force-gfx-st"))
        setup.threadingMode = kGfxThreadingForceClient;
    else if (hasArgument("force-gfx-mt"))
        setup.threadingMode = kGfxThreadingForceThreaded;

    // Each kind option in turn, a later one overriding an earlier one.
    static const struct
    {
        const char* option;
        int renderer;
    } kRenderers[] = {{"force-d3d9", kGfxRendererD3D9},
                      {"force-opengl", kGfxRendererOpenGL},
                      {"force-d3d11", kGfxRendererD3D11},
                      {"force-gles20", kGfxRendererOpenGLES20},
                      {"force-gles30", kGfxRendererOpenGLES30}};
    for (const auto& r : kRenderers)
        if (hasArgument(r.option))
            setup.forcedRenderer = r.renderer;

    // Selects no kind by itself: it becomes a creation flag, and it stops the fallback chain once
    // Direct3D 9 has failed.
    if (hasArgument("force-d3d9-ref"))
        setup.referenceRasterizer = true;

    const bool batchMode = hasArgument("batchmode");
    setup.interactive = !batchMode && !hasArgument("automated");
    // Batch mode forces the null device after the options are read.
    if (batchMode)
        setup.forcedRenderer = kGfxRendererNull;

    InstallGfxDeviceOwner();
}

int ComputeGfxCreateFlags(const GfxDeviceSetup& setup)
{
    const int processors = setup.processorCount > 0 ? setup.processorCount : GetProcessorCount();
    int flags = 0;
    // With four processors, an interactive run and no threading option the result is 1.
    // "force-gfx-st" gives 0, and an "automated" run is threaded only with "force-gfx-mt".
    if (setup.threadingMode == kGfxThreadingForceThreaded ||
        (processors > 1 && setup.interactive && setup.threadingMode != kGfxThreadingForceClient))
        flags |= kGfxCreateThreaded;
    // The threaded bit may be set as well, giving 1 + 4 = 5; CreateGfxDeviceWithFlags tests the
    // direct bit first, so direct wins.
    if (setup.threadingMode == kGfxThreadingForceDirect)
        flags |= kGfxCreateDirect;
    if (setup.referenceRasterizer)
        flags |= kGfxCreateReferenceRasterizer;
    return flags;
}

GfxDevice* MakeRealGfxDevice(int renderer, bool referenceRasterizer)
{
    const RealGfxDeviceFactory factory = GetGfxDeviceSetupState().deviceFactory;
    return (factory ? factory : &CreateRealGfxDevice)(renderer, referenceRasterizer);
}

void SetGfxDeviceClientFactory(GfxDeviceClientFactory factory)
{
    GetGfxDeviceSetupState().clientFactory = factory;
}

GfxDevice* CreateGfxDeviceWithFlags(int renderer, int flags)
{
    const bool reference = (flags & kGfxCreateReferenceRasterizer) != 0;
    if (flags & kGfxCreateDirect)
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        return MakeRealGfxDevice(renderer, reference);
    }
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintToLog("GfxDevice: creating device client; threaded=%i\n", int(threaded));
    if (const GfxDeviceClientFactory factory = GetGfxDeviceSetupState().clientFactory)
        return factory(renderer, flags);
    // Without the client's factory the API device is used directly on the
    // main thread, so the mode goes back to direct.
    GfxDevice* device = MakeRealGfxDevice(renderer, reference);
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    return device;
}

bool InitializeGfxDevice()
{
    const GfxDeviceSetup& setup = GetGfxDeviceSetup();
    int flags = ComputeGfxCreateFlags(setup);

    GfxDevice* device = nullptr;
    if (setup.forcedRenderer != -1)
    {
        PrintToLog("Forcing GfxDevice: %d\n", setup.forcedRenderer);
        // A copy, so that a direct bit added for the forced kind does not leak into the fallback
        // chain below.
        int forcedFlags = flags;
        // Forcing OpenGL (0) with flags 1 gives 5, hence a direct device.
        if (!MayRunBehindClient(setup.forcedRenderer))
            forcedFlags |= kGfxCreateDirect;
        device = CreateGfxDeviceWithFlags(setup.forcedRenderer, forcedFlags);
        if (device)
            return InstallDevice(device);
        // A forced kind that cannot be made falls back to the normal chain.
    }

    // Only a preference: on failure the device stays null and the chain starts at Direct3D 9,
    // which may ask for Direct3D 11 a second time.
    if (setup.playerSettingsUseDX11)
        device = CreateGfxDeviceWithFlags(kGfxRendererD3D11, flags);

    if (!device)
    {
        device = CreateGfxDeviceWithFlags(kGfxRendererD3D9, flags);
        if (!device)
        {
            // Returns before InstallDevice, so the installed device and the capabilities stay as
            // they were.
            if (setup.referenceRasterizer)
            {
                PrintfAndCollectErrorDetails(
                    "Failed to initialize Direct3D 9 REF device.\r\nMake sure you have DX9 SDK installed.");
                return false;
            }
            PrintToLog("D3D9 initialization failed\n");
            device = CreateGfxDeviceWithFlags(kGfxRendererD3D11, flags);
            if (!device)
            {
                PrintToLog("D3D11 initialization failed\n");
                PrintToLog("D3D9/D3D11 initialization failed, trying OpenGL\n");
                device = CreateGfxDeviceWithFlags(kGfxRendererOpenGL, flags);
                if (!device)
                    PrintfAndCollectErrorDetails(
                        "Failed to initialize Direct3D 9.\r\nMake sure you have DirectX 9.0c installed, have drivers "
                        "for your\r\ngraphics card and have not disabled 3D acceleration\r\nin display settings.");
            }
        }
    }
    return InstallDevice(device);
}

GfxDevice* CreateRealGfxDevice(int renderer, bool referenceRasterizer)
{
    (void)referenceRasterizer;
    switch (renderer)
    {
    case kGfxRendererNull: return CreateNullGfxDevice();
    // Direct3D 9 and 11 answer through their creators, which fail to load
    // their libraries on this platform.
    case kGfxRendererD3D9:
    case kGfxRendererD3D11:
    case kGfxRendererOpenGL:
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES30: return MakeRegisteredDevice(renderer);
    // Null reads as a failed attempt to the callers, so an unlisted forced kind ends in the normal
    // chain.
    default: return nullptr;
    }
}

void RegisterGfxDeviceCreator(int renderer, GfxDeviceCreator creator)
{
    // An index outside the table is ignored without a report, and creating that kind then yields
    // null.
    if (renderer >= 0 && renderer < kGfxCreatorSlots)
        s_Creators[renderer] = creator;
}

void SetRealGfxDeviceFactoryForTests(RealGfxDeviceFactory factory)
{
    GetGfxDeviceSetupState().deviceFactory = factory;
}

int ChooseAntiAliasingWithinBudget(int width, int height, int bytesA, int bytesB, int bytesC, int requestedSamples)
{
    if (!gGraphicsCaps.hasMultiSample)
        return 0;
    const int64_t videoKB = int64_t(gGraphicsCaps.videoMemoryMB * 1024.0f);
    // The budget is the smallest of three limits: memory less 16384 KB, 262144 KB, and half the
    // memory. The first rules below 32 MB, the second above 512 MB, and half applies between.
    int64_t budget = videoKB - 16384;
    if (budget > 262144)
        budget = 262144;
    if (budget > videoKB / 2)
        budget = videoKB / 2;

    int samples = requestedSamples;
    for (;;)
    {
        // A and C are paid per sample, B once. The 64-bit type keeps the product with width and
        // height from overflowing at large sizes.
        const int64_t perPixel = int64_t(samples > 1 ? samples : 1) * (bytesA + bytesC) + bytesB;
        const int64_t cost = perPixel * width * height / 1024;
        if (cost < budget)
            break;
        // With 256 MB the budget is 131072 KB. At 1920 x 1080, 4 bytes each and 8 samples, the
        // cost is 137700 KB, too much; 4 samples cost 72900 KB, so 4 is returned.
        samples /= 2;
        if (samples <= 1)
            break;
    }
    // One sample means no multisampling and is reported as 0, also when even that exceeds the
    // budget.
    return samples == 1 ? 0 : samples;
}

int GetCurrentGfxDeviceRenderer()
{
    if (IsGfxDevice())
        return GetGfxDevice().GetRenderer();
    const int forced = GetGfxDeviceSetup().forcedRenderer;
    // Before creation, "force-d3d11" already answers 2 here; with nothing forced the answer is the
    // null kind, 4.
    return forced >= 0 ? forced : kGfxRendererNull;
}

void InstallGfxDeviceOwner()
{
    // Static because the interface is handed its address; repeated calls install the same object.
    static GfxDeviceOwner s_Owner;
    SetGraphicsDeviceInterface(&s_Owner);
}
