/*
 * Owns the Direct3D 9 library, the IDirect3D9 object and the single device, all held in the shared
 * g along with the parameters the device was made with. InitializeD3D loads the library and
 * enumerates formats; InitializeOrResetD3DDevice then picks settings from that list through
 * ChooseBackBufferSettings and creates the device, or resets the existing one. After a loss,
 * HandleD3DDeviceLost polls the device and calls ResetD3DDevice, which reuses the stored
 * parameters. Shutdown runs the other way, with ReleaseD3DDevice before CleanupD3D. Access to g
 * takes no lock here.
 */
#include "Runtime/GfxDevice/D3D/D3D9Context.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Interfaces/NativePluginInterface.h"

namespace
{
struct D3D9Globals
{
    D3DModule* library = nullptr;
    IDirect3D9* d3d = nullptr;
    int adapter = 0;
    uint32_t deviceType = D3DDEVTYPE_HAL;
    // Owned: InitializeD3D replaces it and CleanupD3D deletes it.
    D3D9FormatEnumeration* enumeration = nullptr;
    // The settings last chosen for the device; ResetD3DDevice repeats them after a loss.
    D3DPRESENT_PARAMETERS parameters = {};
    IDirect3DDevice9* device = nullptr;
    HWND__* window = nullptr;
    bool windowRecorded = false;
    // Refreshed only while wasWindowed is true, so it keeps the desktop's own mode during full
    // screen.
    D3DDISPLAYMODE desktopMode = {};
    bool wasWindowed = true;
    bool mixedVertexProcessing = false;
    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    bool backBufferHasDepth = false;
    bool insideScene = false;
};
D3D9Globals g;

void ReleaseObject()
{
    if (g.d3d)
        g.d3d->Release();
    g.d3d = nullptr;
}
void FreeLibrary()
{
    FreeD3DLibrary(g.library);
    g.library = nullptr;
}

// Collects the format combinations the adapter accepts, and returns false when there are none.
// Table order is a preference: the first usable depth format is the one taken later, and between
// equally scored combinations the earlier back buffer wins.
bool EnumerateD3D9Formats(D3D9FormatEnumeration& e)
{
    static const D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
    static const D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                                   D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
    static const D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4,
                                              D3DFMT_D16,   D3DFMT_D15S1, D3DFMT_D32};
    const uint32_t adapter = uint32_t(g.adapter), type = g.deviceType;
    std::vector<D3DFORMAT> displayFormats;
    for (D3DFORMAT format : kDisplayFormats)
    {
        const uint32_t count = g.d3d->GetAdapterModeCount(adapter, format);
        for (uint32_t i = 0; i < count; ++i)
        {
            D3DDISPLAYMODE mode;
            if (D3DFailed(g.d3d->EnumAdapterModes(adapter, format, i, &mode)))
                continue;
            // One mode of at least 512 by 384 admits the display format, so the remaining modes
            // need no look.
            if (mode.Width >= 512 && mode.Height >= 384)
            {
                displayFormats.push_back(format);
                break;
            }
        }
    }
    e.firstDisplayFormat = displayFormats.empty() ? D3DFMT_X8R8G8B8 : displayFormats[0];
    // Zeroed first, so that a failed query reads as no capabilities.
    D3DCAPS9 caps = {};
    g.d3d->GetDeviceCaps(adapter, type, &caps);
    e.vertexProcessingMask = 8;
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
    {
        e.vertexProcessingMask |= 2 | 4;
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
            e.vertexProcessingMask |= 1;
    }
    for (D3DFORMAT display : displayFormats)
        for (D3DFORMAT backBuffer : kBackBufferFormats)
            for (int windowed = 0; windowed < 2; ++windowed)
            {
                if (D3DFailed(g.d3d->CheckDeviceType(adapter, type, display, backBuffer, windowed)))
                    continue;
                D3D9DeviceCombo combo;
                combo.adapterFormat = display;
                combo.backBufferFormat = backBuffer;
                combo.windowed = windowed != 0;
                combo.presentIntervals = caps.PresentationIntervals;
                // A depth format has to exist under this display format and also work with this
                // back buffer, hence both checks.
                for (D3DFORMAT depth : kDepthFormats)
                    if (!D3DFailed(g.d3d->CheckDeviceFormat(adapter, type, display, D3DUSAGE_DEPTHSTENCIL,
                                                            D3DRTYPE_SURFACE, depth)) &&
                        !D3DFailed(g.d3d->CheckDepthStencilMatch(adapter, type, display, backBuffer, depth)))
                        combo.depthFormats.push_back(depth);
                // Zero goes in first and unprobed, because ChooseBackBufferSettings starts from
                // entry 0 as its choice without antialiasing.
                combo.multiSampleCounts.push_back(0);
                for (int n = 2; n <= 16; ++n)
                    if (!D3DFailed(g.d3d->CheckDeviceMultiSampleType(adapter, type, backBuffer, windowed,
                                                                     uint32_t(n), nullptr)))
                        combo.multiSampleCounts.push_back(n);
                // A count the back buffer accepts may still fail for a depth format; the pair is
                // recorded and the combination is kept.
                for (D3DFORMAT depth : combo.depthFormats)
                    for (int n : combo.multiSampleCounts)
                        if (D3DFailed(g.d3d->CheckDeviceMultiSampleType(adapter, type, depth, windowed,
                                                                        GetD3D9MultiSampleType(n), nullptr)))
                            combo.conflicts.push_back({depth, n});
                // Dropping entries without a depth format is what lets ChooseBackBufferSettings
                // read depthFormats[0] without a check.
                if (!combo.depthFormats.empty() && !combo.multiSampleCounts.empty())
                    e.combos.push_back(std::move(combo));
            }
    return !e.combos.empty();
}

// Gives the format of the same layout whose unused bits serve as alpha; a format without such a
// twin comes back unchanged.
D3DFORMAT AlphaVariant(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_X8R8G8B8: return D3DFMT_A8R8G8B8;
    case D3DFMT_X4R4G4B4: return D3DFMT_A4R4G4B4;
    case D3DFMT_X1R5G5B5: return D3DFMT_A1R5G5B5;
    default: return format;
    }
}
bool HasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8R3G3B2 || format == D3DFMT_A2B10G10R10 || format == D3DFMT_A2R10G10B10;
}
} // namespace

IDirect3DDevice9* GetD3DDevice()
{
    return g.device;
}
IDirect3D9* GetD3DObject()
{
    return g.d3d;
}
bool IsD3DMixedVertexProcessing()
{
    return g.mixedVertexProcessing;
}
// Call this before InitializeD3D, which replaces an index outside the adapter list with 0.
void SetD3DAdapter(int adapter)
{
    g.adapter = adapter;
}
int GetD3DAdapter()
{
    return g.adapter;
}
uint32_t GetD3DDeviceType()
{
    return g.deviceType;
}
// Null until InitializeD3D gets as far as enumerating, and again after CleanupD3D. Don't keep the
// pointer across either call, as both delete the old list.
const D3D9FormatEnumeration* GetD3D9FormatEnumeration()
{
    return g.enumeration;
}
const D3DPRESENT_PARAMETERS& GetD3D9PresentParameters()
{
    return g.parameters;
}
// Stays D3DFMT_UNKNOWN until InitializeOrResetD3DDevice has chosen a format.
D3DFORMAT GetD3D9BackBufferDepthFormat()
{
    return g.depthFormat;
}

// Must succeed before a device can be created. Failures up to the device type check undo the
// earlier steps in reverse: the object goes before the library, because its code lives in that
// DLL.
bool InitializeD3D(uint32_t deviceType)
{
    g.deviceType = deviceType;
    g.library = LoadD3DLibrary("d3d9.dll");
    if (!g.library)
    {
        PrintToLog("d3d: no D3D9 installed\n");
        return false;
    }
    auto create = reinterpret_cast<Direct3DCreate9Function>(GetD3DProcAddress(g.library, "Direct3DCreate9"));
    if (!create)
    {
        PrintToLog("d3d: Direct3DCreate9 not found\n");
        FreeLibrary();
        return false;
    }
    g.d3d = create(D3D_SDK_VERSION);
    if (!g.d3d)
    {
        PrintToLog("d3d: no 9.0c available\n");
        FreeLibrary();
        return false;
    }
    // With two adapters, -1 and 2 both fall back to 0. The sign is tested first because the
    // comparison is unsigned.
    if (g.adapter < 0 || uint32_t(g.adapter) >= g.d3d->GetAdapterCount())
        g.adapter = 0;
    D3DDISPLAYMODE mode;
    HRESULT hr = g.d3d->GetAdapterDisplayMode(uint32_t(g.adapter), &mode);
    if (D3DFailed(hr))
    {
        PrintToLog("d3d: failed to get adapter mode (adapter %d error 0x%08x)\n", g.adapter, uint32_t(hr));
        ReleaseObject();
        FreeLibrary();
        return false;
    }
    // Asks for a windowed device, with the current desktop format as both display and back buffer
    // format.
    if (D3DFailed(g.d3d->CheckDeviceType(uint32_t(g.adapter), deviceType, mode.Format, mode.Format, 1)))
    {
        PrintToLog("d3d: no support for this device type (accelerated/ref)\n");
        ReleaseObject();
        FreeLibrary();
        return false;
    }
    // A repeated initialization would otherwise leak the earlier list.
    delete g.enumeration;
    g.enumeration = new D3D9FormatEnumeration;
    if (!EnumerateD3D9Formats(*g.enumeration))
    {
        PrintToLog("d3d: no video modes available\n");
        return false;
    }
    return true;
}

// Leaves the device alone, so ReleaseD3DDevice has to run first. A second call finds null pointers
// and does nothing.
void CleanupD3D()
{
    delete g.enumeration;
    g.enumeration = nullptr;
    ReleaseObject();
    if (g.library)
        FreeLibrary();
}

// The back-buffer records refer to surfaces of the device, so they are released before it. Setting
// wasWindowed back to true makes the next creation read the desktop mode afresh. Without a device
// only the state is reset.
void ReleaseD3DDevice()
{
    if (g.windowRecorded && g.device)
    {
        ReleaseSurfaceRecord(*GetBackBufferColorSurface());
        ReleaseSurfaceRecord(*GetBackBufferDepthSurface());
        g.device->Release();
    }
    g.device = nullptr;
    g.window = nullptr;
    g.windowRecorded = false;
    g.mixedVertexProcessing = false;
    g.wasWindowed = true;
    g.insideScene = false;
}

// Scores each fitting combination from 0 to 3 and takes the first with the highest score. A
// windowed device can't change the display format, so there it must match; in full screen a match
// only earns a point. On an X8R8G8B8 desktop, an A8R8G8B8 back buffer scores 3, A2R10G10B10 scores
// 2 and X8R8G8B8 scores 1.
void ChooseBackBufferSettings(int width, int height, D3DFORMAT displayFormat, bool windowed, int vSyncCount,
                              int antiAliasing, D3DPRESENT_PARAMETERS& p, D3DFORMAT& outDepthFormat)
{
    const D3D9DeviceCombo* best = nullptr;
    int bestScore = -1;
    if (g.enumeration)
        for (const D3D9DeviceCombo& combo : g.enumeration->combos)
        {
            if (windowed ? !(combo.windowed && combo.adapterFormat == displayFormat) : combo.windowed)
                continue;
            const int score = (combo.adapterFormat == displayFormat ? 1 : 0) +
                              (combo.backBufferFormat == AlphaVariant(displayFormat) ? 1 : 0) +
                              (HasAlpha(combo.backBufferFormat) ? 1 : 0);
            if (score > bestScore)
            {
                bestScore = score;
                best = &combo;
            }
        }
    // With no list or no fitting entry, the settings fall back to the display format, 16-bit depth
    // and no antialiasing.
    if (!best)
    {
        p.BackBufferFormat = displayFormat;
        outDepthFormat = D3DFMT_D16;
        p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        p.MultiSampleType = D3DMULTISAMPLE_NONE;
        p.MultiSampleQuality = 0;
        return;
    }
    p.BackBufferFormat = best->backBufferFormat;
    outDepthFormat = best->depthFormats[0];
    // Direct3D 9 offers intervals above one only in full screen.
    if (windowed && vSyncCount > 1)
        vSyncCount = 1;
    const uint32_t allowed = best->presentIntervals;
    // An interval the adapter lacks degrades step by step: a count of 2 without INTERVAL_TWO
    // becomes ONE, and without that DEFAULT. A count of 0 without IMMEDIATE also ends at DEFAULT.
    if (vSyncCount > 1 && (allowed & D3DPRESENT_INTERVAL_TWO))
        p.PresentationInterval = D3DPRESENT_INTERVAL_TWO;
    else if (vSyncCount > 0 && (allowed & D3DPRESENT_INTERVAL_ONE))
        p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    else if (vSyncCount == 0 && (allowed & D3DPRESENT_INTERVAL_IMMEDIATE))
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    else
        p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    const int bytes = GetD3D9FormatBits(best->backBufferFormat) / 8;
    const int s = ChooseAntiAliasingWithinBudget(width, height, bytes, GetD3D9FormatBits(displayFormat) / 8,
                                                 GetD3D9FormatBits(outDepthFormat) / 8, antiAliasing);
    // Picks the largest supported count that does not exceed s: with 0, 2 and 4 available, an s of
    // 8 gives 4 and an s of 3 gives 2. Below 2 it stays at entry 0.
    int samples = best->multiSampleCounts[0];
    if (s >= 2)
        for (int n : best->multiSampleCounts)
            if (n <= s && n > samples)
                samples = n;
    p.MultiSampleType = GetD3D9MultiSampleType(samples);
    p.MultiSampleQuality = 0;
}

// Creates the device on the first call and resets it on later ones, then rebuilds the back-buffer
// records and binds them. On the reset path only the back-buffer surfaces are released here, so
// the caller must already have let go of other default-pool resources, or Reset fails. True can
// also mean that the device was lost during the reset; ask IsDeviceLost to tell the two apart.
bool InitializeOrResetD3DDevice(GfxDeviceD3D9* device, HWND__* window, int width, int height, int refreshRate,
                                bool fullscreen, int vSyncCount, int antiAliasing, int& outBackBufferBpp,
                                int& outFrontBufferBpp, int& outDepthBpp, int& outSampleCount)
{
    // Set before anything can fail, so the caller gets defined values on an early return too.
    outBackBufferBpp = outFrontBufferBpp = outDepthBpp = 4;
    outSampleCount = 0;
    // A zero size would make a windowed device take its size from the window's client area.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    // In full screen the adapter reports the mode the device itself has set, so the desktop mode
    // is read only when coming from a window.
    if (g.wasWindowed)
    {
        HRESULT hr = g.d3d ? g.d3d->GetAdapterDisplayMode(uint32_t(g.adapter), &g.desktopMode) : D3D_E_FAIL;
        if (D3DFailed(hr))
        {
            PrintToLog("d3d initialize: failed to get adapter display mode [%s]\n", GetD3D9ErrorString(hr));
            return false;
        }
    }
    D3DPRESENT_PARAMETERS& p = g.parameters;
    std::memset(&p, 0, sizeof(p));
    p.BackBufferWidth = uint32_t(width);
    p.BackBufferHeight = uint32_t(height);
    p.BackBufferCount = 1;
    // Direct3D 9 allows multisampling only with the discard swap effect.
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = fullscreen ? 0 : 1;
    // The depth surface is created by hand further down, so that it can be kept in its own record.
    p.EnableAutoDepthStencil = 0;
    // Direct3D requires a refresh rate of zero for windowed devices.
    p.FullScreen_RefreshRateInHz = fullscreen ? uint32_t(refreshRate) : 0;
    g.backBufferHasDepth = true;
    if (fullscreen && GetGraphicsCaps().d3d9.buggyFullscreenAA)
        antiAliasing = 1;
    D3DFORMAT depthFormat = D3DFMT_D16;
    ChooseBackBufferSettings(width, height, g.desktopMode.Format, !fullscreen, vSyncCount, antiAliasing, p,
                             depthFormat);
    outBackBufferBpp = GetD3D9FormatBits(p.BackBufferFormat) / 8;
    outFrontBufferBpp = GetD3D9FormatBits(g.desktopMode.Format) / 8;
    outDepthBpp = GetD3D9FormatBits(depthFormat) / 8;
    // The type's value is itself the sample count, so 4x reports 4 and no multisampling reports 0.
    outSampleCount = int(p.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE ? p.MultiSampleQuality : p.MultiSampleType);
    g.depthFormat = depthFormat;
    device->SetRenderTargetSize(width, height);
    const int depthBits = GetD3D9FormatBits(depthFormat);
    // The bit count includes stencil and padding: D24S8 counts as 32 and passes 2, while D16 and
    // D15S1 count as 16 and pass 1.
    device->SetBackBufferDepthKind(depthBits == 16 ? 1 : depthBits == 32 ? 2 : 0);

    if (!g.device)
    {
        uint32_t adapter = uint32_t(g.adapter), type = g.deviceType;
        const uint32_t last = g.d3d->GetAdapterCount() - 1;
        D3DADAPTER_IDENTIFIER9 identifier = {};
        // An adapter with this text in its description belongs to a profiling tool, which is used
        // by creating a reference device on it. Only the local values change, so later queries
        // still use the configured adapter.
        if (!D3DFailed(g.d3d->GetAdapterIdentifier(last, 0, &identifier)) &&
            std::strstr(identifier.Description, "PerfHUD"))
        {
            adapter = last;
            type = D3DDEVTYPE_REF;
        }
        const D3DCAPS9& caps = GetGraphicsCaps().d3d9.d3dcaps;
        uint32_t flags;
        g.mixedVertexProcessing = false;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
        {
            // The low 16 bits hold the shader version as major and minor bytes, so 0x0101 is 1.1.
            // Below that, vertex shaders must run in software, while mixed mode keeps hardware
            // transform for fixed-function drawing.
            if ((caps.VertexShaderVersion & 0xFFFF) < 0x0101)
            {
                flags = D3DCREATE_MIXED_VERTEXPROCESSING;
                g.mixedVertexProcessing = true;
            }
            else
                flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        }
        else
            flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        // Makes Direct3D guard its calls with a lock, needed when more than one thread may use the
        // device.
        if (GetGfxThreadingMode() == kGfxThreadingModeThreaded)
            flags |= D3DCREATE_MULTITHREADED;
        // Without this flag Direct3D 9 switches the calling thread's FPU to single precision,
        // which would affect double arithmetic elsewhere.
        flags |= D3DCREATE_FPU_PRESERVE;
        HRESULT hr = g.d3d->CreateDevice(adapter, type, window, flags, &p, &g.device);
        if (D3DFailed(hr))
        {
            // Keeps the next call on the creation path.
            g.device = nullptr;
            PrintToLog("d3d: creation params: flags=%x swap=%i vsync=%x w=%i h=%i fmt=%i bbcount=%i dsformat=%i "
                       "pflags=%x\n",
                       flags, int(p.SwapEffect), p.PresentationInterval, int(p.BackBufferWidth),
                       int(p.BackBufferHeight), int(p.BackBufferFormat), int(p.BackBufferCount), int(depthFormat),
                       p.Flags);
            PrintToLog("d3d: failed to create device [%s]\n", GetD3D9ErrorString(hr));
            return false;
        }
        g.wasWindowed = p.Windowed != 0;
        // A null result pointer only asks whether the query type is supported; no query object is
        // made. Both types are needed, as timestamps mean nothing without their frequency.
        GetGraphicsCaps().d3d9.hasTimerQuery =
            g.device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, nullptr) != D3DERR_NOTAVAILABLE &&
            g.device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, nullptr) != D3DERR_NOTAVAILABLE;
    }
    else
    {
        const bool sceneWasOpen = g.insideScene;
        if (g.insideScene)
        {
            g.device->EndScene();
            g.insideScene = false;
        }
        // Reset fails while references to the old back-buffer or depth surfaces are still held.
        ReleaseSurfaceRecord(*GetBackBufferColorSurface());
        ReleaseSurfaceRecord(*GetBackBufferDepthSurface());
        // Reset can write into the structure it is given, so a copy keeps the stored settings as
        // they were chosen.
        D3DPRESENT_PARAMETERS copy = p;
        HRESULT hr = g.device->Reset(&copy);
        // A loss here is not an error: the surface setup below is skipped, and HandleD3DDeviceLost
        // can finish the job once the device comes back.
        if (hr == D3DERR_DEVICELOST)
            device->SetDeviceLost(true);
        else if (D3DFailed(hr))
        {
            ErrorString(Format("D3D device reset failed [%s]", GetD3D9ErrorString(hr)).c_str());
            return false;
        }
        g.wasWindowed = p.Windowed != 0;
        if (sceneWasOpen && !device->IsDeviceLost())
        {
            g.device->BeginScene();
            g.insideScene = true;
        }
    }

    g.window = window;
    g.windowRecorded = true;
    if (!device->IsDeviceLost())
    {
        RenderSurfaceD3D9* color = GetBackBufferColorSurface();
        RenderSurfaceD3D9* depth = GetBackBufferDepthSurface();
        // GetRenderTarget adds a reference, which the record holds until it is released.
        g.device->GetRenderTarget(0, &color->surface);
        color->width = int(p.BackBufferWidth);
        color->height = int(p.BackBufferHeight);
        IDirect3DSurface9* depthSurface = nullptr;
        // The multisample settings repeat those of the back buffer, because colour and depth
        // surfaces bound together must agree in them.
        if (!D3DFailed(g.device->CreateDepthStencilSurface(p.BackBufferWidth, p.BackBufferHeight, depthFormat,
                                                           p.MultiSampleType, p.MultiSampleQuality, 1, &depthSurface,
                                                           nullptr)) &&
            depthSurface)
        {
            depth->surface = depthSurface;
            depth->width = int(p.BackBufferWidth);
            depth->height = int(p.BackBufferHeight);
            depth->inUse = true;
        }
        color->valid = depth->valid = true;
        RenderSurfaceHandle colorHandle(color);
        // The records are the same objects as before but now hold new surfaces, so the old
        // bindings are forgotten before these are set.
        device->ForgetBoundSurfaces();
        device->SetRenderTargets(1, &colorHandle, RenderSurfaceHandle(depth), 0, -1);
        // Without an automatic depth buffer, Direct3D starts with depth testing off, so it has to
        // be switched on.
        g.device->SetRenderState(D3DRS_ZENABLE, 1);
    }
    return true;
}

// Returns static text that the caller must not free.
const char* GetD3D9ErrorString(HRESULT hr)
{
    static const struct
    {
        uint32_t code;
        const char* text;
    } kErrors[] = {{0x0876086F, "no mipmap autogen"},
                   {0x88760818, "wrong texture format"},
                   {0x88760819, "unsupported color op"},
                   {0x8876081A, "unsupported color arg"},
                   {0x8876081B, "unsupported alpha op"},
                   {0x8876081C, "unsupported alpha arg"},
                   {0x8876081D, "too many texture operations"},
                   {0x8876081E, "conflicting texture filters"},
                   {0x8876081F, "unsupported factor value"},
                   {0x88760821, "conflicting render states"},
                   {0x88760822, "unsupported texture filter"},
                   {0x88760826, "conflicting texture palettes"},
                   {0x88760827, "internal driver error"},
                   {0x88760866, "requested item not found"},
                   {0x88760867, "more data than fits into buffer"},
                   {0x88760868, "device lost"},
                   {0x88760869, "device not reset"},
                   {0x8876086A, "queried technique not available"},
                   {0x8876017C, "out of VRAM"},
                   {0x8876086B, "invalid device"},
                   {0x8876086C, "invalid call"},
                   {0x8876086D, "driver invalid call"},
                   {0x8876021C, "was still drawing"},
                   {0, "S_OK"},
                   {0x80004005, "E_FAIL"},
                   {0x80070057, "E_INVALIDARG"},
                   {0x8007000E, "out of memory"}};
    for (const auto& e : kErrors)
        if (e.code == uint32_t(hr))
            return e.text;
    // Shared by all unknown codes: the next one overwrites the text, so use or copy it before
    // calling again.
    static char s_Unknown[64];
    std::snprintf(s_Unknown, sizeof(s_Unknown), "unknown error, code 0x%X", uint32_t(hr));
    return s_Unknown;
}

// Counts the storage per pixel, including padding and stencil bits, so D24X8 is 32. Callers divide
// by 8 for bytes. An unknown format is logged and taken as 32.
int GetD3D9FormatBits(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_UNKNOWN: return 0;
    case D3DFMT_A8:
    case D3DFMT_L8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_L16:
    case D3DFMT_R16F: return 16;
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_R32F: return 32;
    case D3DFMT_A16B16G16R16F: return 64;
    case D3DFMT_A32B32G32R32F: return 128;
    default: break;
    }
    if (format == D3DFMT_NULL)
        return 0;
    // A DXT1 block packs 16 pixels into 64 bits, hence 4 per pixel; the 128-bit blocks of DXT3 and
    // DXT5 give 8.
    if (format == D3DFMT_DXT1)
        return 4;
    if (format == D3DFMT_DXT3 || format == D3DFMT_DXT5)
        return 8;
    if (format == D3DFMT_DF16)
        return 16;
    if (format == D3DFMT_INTZ || format == D3DFMT_RAWZ)
        return 32;
    PrintToLog("Unknown D3D format %x\n", format);
    return 32;
}

// Formats not named here, among them D24X8 and D16, count as having no stencil.
int GetD3D9FormatStencilBits(D3DFORMAT format)
{
    if (format == D3DFMT_D15S1)
        return 1;
    if (format == D3DFMT_D24S8 || format == D3DFMT_INTZ)
        return 8;
    if (format == D3DFMT_D24X4S4)
        return 4;
    return 0;
}

// A count of 1 must not be passed through, since the value 1 means the non-maskable type in
// Direct3D. From 2 to 16 count and type value are equal; other counts are logged and give no
// multisampling.
uint32_t GetD3D9MultiSampleType(int samples)
{
    if (samples == 0 || samples == 1)
        return D3DMULTISAMPLE_NONE;
    if (samples >= 2 && samples <= 16)
        return uint32_t(samples);
    PrintToLog("Unknown sample count\n");
    return D3DMULTISAMPLE_NONE;
}

// Device loss.

bool ResetD3DDevice()
{
    // Resets with the settings already stored, without choosing new ones, so
    // InitializeOrResetD3DDevice must have run before. Other default-pool resources have to be
    // gone by now; HandleD3DDeviceLost releases them just before calling.
    GfxDeviceD3D9* device = GetRealGfxDeviceD3D9();
    if (!g.device || !device)
        return false;
    PrintToLog("ResetD3DDevice\n");
    RenderSurfaceD3D9* color = GetBackBufferColorSurface();
    RenderSurfaceD3D9* depth = GetBackBufferDepthSurface();
    ReleaseSurfaceRecord(*color);
    ReleaseSurfaceRecord(*depth);
    // If the reset fails, the records stay marked invalid until a later attempt rebuilds them.
    color->valid = depth->valid = false;
    depth->inUse = false;
    PrintToLog("dev->Reset\n");
    // Plugins get event 2 before the reset, while the device still exists in its old state, and
    // event 3 only after a successful one.
    GetNativePluginInterface().NotifyPluginsOfGraphicsDevice(g.device, kGfxRendererD3D9, 2);
    D3DPRESENT_PARAMETERS copy = g.parameters;
    const HRESULT hr = g.device->Reset(&copy);
    g.wasWindowed = g.parameters.Windowed != 0;
    if (hr == D3DERR_DEVICELOST)
    {
        PrintToLog("set device to lost\n");
        // Being lost again is an expected outcome, so it is recorded for a later retry and not
        // reported as an error.
        device->SetDeviceLost(true);
        return false;
    }
    if (D3DFailed(hr))
    {
        ErrorString(Format("D3D device reset failed [%s]", GetD3D9ErrorString(hr)).c_str());
        return false;
    }
    GetNativePluginInterface().NotifyPluginsOfGraphicsDevice(g.device, kGfxRendererD3D9, 3);
    const D3DPRESENT_PARAMETERS& p = g.parameters;
    // Reset has replaced the back buffer, so its surface has to be fetched anew.
    g.device->GetRenderTarget(0, &color->surface);
    IDirect3DSurface9* depthSurface = nullptr;
    if (!D3DFailed(g.device->CreateDepthStencilSurface(p.BackBufferWidth, p.BackBufferHeight, g.depthFormat,
                                                       p.MultiSampleType, p.MultiSampleQuality, 1, &depthSurface,
                                                       nullptr)) &&
        depthSurface)
    {
        depth->surface = depthSurface;
        depth->width = int(p.BackBufferWidth);
        depth->height = int(p.BackBufferHeight);
        depth->inUse = true;
    }
    color->valid = depth->valid = true;
    RenderSurfaceHandle colorHandle(color);
    device->ForgetBoundSurfaces();
    device->SetRenderTargets(1, &colorHandle, RenderSurfaceHandle(depth), 0, -1);
    g.device->SetRenderState(D3DRS_ZENABLE, 1);
    return true;
}

// One recovery attempt, meant to be repeated until it returns true. It returns false while the
// device is still lost, when the reset fails, or when there is no device.
bool HandleD3DDeviceLost()
{
    if (!g.device)
        return false;
    PrintToLog("HandleD3DDeviceLost\n");
    const HRESULT hr = g.device->TestCooperativeLevel();
    // In this state a reset can't succeed yet, so nothing is released and the caller has to try
    // again later.
    if (hr == D3DERR_DEVICELOST)
    {
        PrintToLog("  HandleD3DDeviceLost: still lost\n");
        return false;
    }
    if (hr == D3DERR_DEVICENOTRESET)
    {
        PrintToLog("  HandleD3DDeviceLost: needs reset, doing it\n");
        PrintToLog("FullResetD3DDevice\n");
        // Must come before the reset, which Direct3D refuses while default-pool resources exist.
        ReleaseD3D9VolatileResources();
        if (!ResetD3DDevice())
            return false;
        SetD3D9DeviceLost(false);
    }
    else if (D3DFailed(hr))
        return false;
    PrintToLog("D3Dwindow device not lost anymore\n");
    // Reached both after a reset and when the device was usable without one. After a reset the
    // record already holds a surface, so it is released before being filled again, or that
    // reference would leak.
    RenderSurfaceD3D9* color = GetBackBufferColorSurface();
    ReleaseSurfaceRecord(*color);
    g.device->GetRenderTarget(0, &color->surface);
    color->valid = true;
    // Also clears the flag on the path that needed no reset.
    SetD3D9DeviceLost(false);
    return true;
}
