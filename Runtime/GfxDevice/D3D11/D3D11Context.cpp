/*
 * Owns the Direct3D 11 device, its swap chain and the back buffer surfaces, all reached through
 * one shared globals record. CreateD3D11Device loads the libraries, picks adapter and output and
 * records the device's answers; CreateD3D11SwapChain then makes or adapts the chain, and
 * PresentD3D11 shows it. Each change to the chain follows the same path: release the back buffer's
 * views, change the chain, then wrap its buffer again and bind it. DestroyD3D11Device takes
 * everything down, with the libraries last.
 */
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"

#include <cstdio>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/RenderSurfaceD3D11.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Takes the pointer by reference and leaves it null, so releasing the same field again does
// nothing.
template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Call only after the objects made by these libraries are released, because their code lives in
// the libraries.
void FreeLibraries(D3D11DeviceGlobals& g)
{
    FreeD3D11Library(g.d3d11Library);
    FreeD3D11Library(g.dxgiLibrary);
    FreeD3D11Library(g.shaderLibrary);
    g.d3d11Library = g.dxgiLibrary = g.shaderLibrary = nullptr;
}

void ReleaseBackBufferViews()
{
    RenderSurfaceD3D11& color = GetBackBufferColorSurfaceD3D11();
    RenderSurfaceD3D11& depth = GetBackBufferDepthSurfaceD3D11();
    ReleaseSurfaceObjects(depth);
    ReleaseSurfaceObjects(color);
    // The context holds its own references to bound views, so the targets must be unbound as well
    // before the chain can let go of its buffer. Resetting the binding record keeps it in step
    // with the context.
    if (ID3D11DeviceContext* context = GetD3D11Context())
        context->OMSetRenderTargets(0, nullptr, nullptr);
    RenderTargetBindingD3D11& b = GetRenderTargetBindingD3D11();
    b = RenderTargetBindingD3D11();
}

// Wraps buffer 0 of the swap chain as the colour surface, makes a depth surface of equal size and
// sample count, and binds both. It appends to targetViews, so the old views have to be released
// first.
void SetUpBackBuffer(GfxDevice& device, int width, int height, int samples, DXGI_FORMAT format, bool sRGB,
                     bool stereo)
{
    D3D11DeviceGlobals& g = GetD3D11Globals();
    RenderSurfaceD3D11& color = GetBackBufferColorSurfaceD3D11();
    color.flags = (color.flags & ~uint32_t(kSurfaceD3D11SRGB)) | (sRGB ? kSurfaceD3D11SRGB : 0);
    color.width = width;
    color.height = height;
    color.samples = samples;
    color.backBuffer = true;
    char name[80];
    ID3D11Texture2D* texture = nullptr;
    if (g.swapChain != nullptr)
        g.swapChain->GetBuffer(0, &texture);
    color.texture = texture;
    std::snprintf(name, sizeof name, "SwapChain-BackBuffer-Texture-%dx%d", width, height);
    SetDebugNameD3D11(texture, name);
    const uint32_t dim = samples > 1 ? D3D11_DIMENSION_TEXTURE2DMS_RTV : D3D11_DIMENSION_TEXTURE2D_RTV;
    const DXGI_FORMAT primary = sRGB ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    const DXGI_FORMAT secondary = sRGB ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    const char* kNames[2] = {"SwapChain-BackBuffer-RTV-%dx%d", "SwapChain-BackBuffer-RTVSec-%dx%d"};
    // Two views of one texture let drawing switch sRGB conversion on or off. Key 0 is the view
    // matching the requested colour space, key 8 the opposite one.
    for (int k = 0; k < 2; ++k)
    {
        D3D11_RENDER_TARGET_VIEW_DESC d = {k == 0 ? primary : secondary, dim, 0, 1, 0, 1};
        ID3D11RenderTargetView* view = nullptr;
        if (texture != nullptr)
            g.device->CreateRenderTargetView(texture, &d, &view);
        std::snprintf(name, sizeof name, kNames[k], width, height);
        SetDebugNameD3D11(view, name);
        color.targetViews.push_back({k * 8, view});
    }
    const int fl = GetFeatureLevelIndexD3D11(g.device->GetFeatureLevel());
    // Index 3 is feature level 10.0, the same limit at which CreateD3D11SwapChain asks for shader
    // input usage; the view needs that usage.
    if (fl >= 3 && texture != nullptr)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC d = {format, 0, 0, 1, 0, 1};
        d.ViewDimension = stereo ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY
                                 : samples > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        g.device->CreateShaderResourceView(texture, &d, &color.shaderView);
        std::snprintf(name, sizeof name, "SwapChain-BackBuffer-SRV-%dx%d", width, height);
        SetDebugNameD3D11(color.shaderView, name);
    }
    RenderSurfaceD3D11& depth = GetBackBufferDepthSurfaceD3D11();
    depth.width = width;
    depth.height = height;
    depth.samples = samples;
    depth.dimension = 2;
    depth.backBuffer = true;
    depth.depthFormat = 2;
    InitDepthSurface(depth, nullptr, false, false, fl);
    RenderSurfaceHandle handle(&color);
    device.SetRenderTargets(1, &handle, RenderSurfaceHandle(&depth), 0, -1);
}
} // namespace

D3D11DeviceGlobals& GetD3D11Globals()
{
    static D3D11DeviceGlobals s_Globals;
    return s_Globals;
}

// Device creation tries the levels in list order, so forced ones go in front and the usual three
// remain as fallback. Forcing 9.3 gives 9.3, 11.0, 10.1, 10.0. Several forced levels follow the
// table's order, not that of the command line.
std::vector<D3D_FEATURE_LEVEL> BuildFeatureLevelList(CommandLineQueryD3D11 hasArgument)
{
    static const struct
    {
        const char* option;
        D3D_FEATURE_LEVEL level;
    } kForced[] = {
        {"force-feature-level-9-1", D3D_FEATURE_LEVEL_9_1},   {"force-feature-level-9-2", D3D_FEATURE_LEVEL_9_2},
        {"force-feature-level-9-3", D3D_FEATURE_LEVEL_9_3},   {"force-feature-level-10-0", D3D_FEATURE_LEVEL_10_0},
        {"force-feature-level-10-1", D3D_FEATURE_LEVEL_10_1}, {"force-feature-level-11-0", D3D_FEATURE_LEVEL_11_0}};
    std::vector<D3D_FEATURE_LEVEL> levels;
    if (hasArgument != nullptr)
        for (const auto& f : kForced)
            if (hasArgument(f.option))
                levels.push_back(f.level);
    levels.insert(levels.end(), {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0});
    return levels;
}

bool CreateD3D11Device(CommandLineQueryD3D11 hasArgument)
{
    D3D11DeviceGlobals& g = GetD3D11Globals();
    const std::vector<D3D_FEATURE_LEVEL> levels = BuildFeatureLevelList(hasArgument);
    g.d3d11Library = LoadD3D11Library("d3d11.dll");
    if (g.d3d11Library == nullptr)
    {
        PrintToLog("d3d11: no D3D11 installed\n");
        return false;
    }
    auto create = reinterpret_cast<PFN_D3D11_CREATE_DEVICE>(GetD3D11ProcAddress(g.d3d11Library, "D3D11CreateDevice"));
    if (create == nullptr)
    {
        PrintToLog("d3d11: D3D11CreateDevice not found\n");
        FreeLibraries(g);
        return false;
    }
    // By default the device is created single-threaded, which drops the runtime's locking and
    // obliges callers to keep to one thread at a time. The option brings the locking back.
    const uint32_t flags = hasArgument && hasArgument("force-d3d11-no-singlethreaded") ? 0 : 1;
    IDXGIAdapter* adapter = nullptr;
    g.dxgiLibrary = LoadD3D11Library("dxgi.dll");
    auto createFactory = reinterpret_cast<PFN_CREATE_DXGI_FACTORY>(GetD3D11ProcAddress(g.dxgiLibrary, "CreateDXGIFactory"));
    if (createFactory != nullptr && SUCCEEDED(createFactory(&g.factory)) && g.factory != nullptr)
    {
        // Adapters before the wanted index are released and the wanted one is kept. With
        // adapterIndex 1, adapter 0 is released and 1 ends the loop. An index past the last
        // adapter leaves null, and the device is then created on the default one.
        for (uint32_t i = 0;; ++i)
        {
            if (FAILED(g.factory->EnumAdapters(i, &adapter)))
            {
                adapter = nullptr;
                break;
            }
            if (int(i) >= g.adapterIndex)
                break;
            SafeRelease(adapter);
        }
        // The output search works the same way, but its result stays in the globals, because
        // entering full screen needs it later.
        if (adapter != nullptr)
            for (uint32_t i = 0;; ++i)
            {
                if (FAILED(adapter->EnumOutputs(i, &g.output)))
                {
                    g.output = nullptr;
                    break;
                }
                if (int(i) >= g.outputIndex)
                    break;
                SafeRelease(g.output);
            }
    }
    DXGI_ADAPTER_DESC adapterDesc = {};
    const bool haveDesc = adapter != nullptr && SUCCEEDED(adapter->GetDesc(&adapterDesc));
    // Direct3D accepts an explicit adapter only with driver type 0 (unknown); without an adapter,
    // type 1 asks for the default hardware device.
    const HRESULT hr = create(adapter, adapter ? 0 : 1, nullptr, flags, levels.data(), uint32_t(levels.size()), 7,
                              &g.device, nullptr, &g.context);
    SafeRelease(adapter);
    if (FAILED(hr) || g.device == nullptr)
    {
        PrintToLog("d3d11: failed to create D3D11 device (0x%08x)\n", unsigned(hr));
        SafeRelease(g.output);
        SafeRelease(g.factory);
        SafeRelease(g.context);
        SafeRelease(g.device);
        FreeLibraries(g);
        return false;
    }
    // What the capabilities are filled from.
    DeviceAnswersD3D11& a = g.answers;
    // Starts from an empty record, since the sample masks below are built by adding bits and would
    // otherwise keep those of an earlier device.
    a = DeviceAnswersD3D11();
    if (haveDesc)
    {
        a.description.assign(adapterDesc.Description, adapterDesc.Description + 128);
        a.vendorID = adapterDesc.VendorId;
        a.deviceID = adapterDesc.DeviceId;
        a.dedicatedVideoMemory = adapterDesc.DedicatedVideoMemory;
    }
    a.featureLevel = g.device->GetFeatureLevel();
    // Bit n stands for n samples: support for 2, 4 and 8 gives 4 + 16 + 256 = 276. The sRGB format
    // is asked separately, as its answers may differ.
    for (int n = 2; n <= 16; ++n)
    {
        uint32_t quality = 0;
        if (SUCCEEDED(g.device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, uint32_t(n), &quality)) && quality > 0)
            a.msaaSampleMask |= 1 << n;
        quality = 0;
        if (SUCCEEDED(g.device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, uint32_t(n), &quality)) && quality > 0)
            a.msaaSampleMaskSRGB |= 1 << n;
    }
    a.logicOperations = true; // the layer's device is also the 11.1 device
    return true;
}

void DestroyD3D11Device()
{
    D3D11DeviceGlobals& g = GetD3D11Globals();
    // A device can also exist without a factory, because creation carries on when DXGI is not
    // available; it is released here too.
    if (g.device == nullptr || g.context == nullptr || g.factory == nullptr)
    {
        // A partial set still owns what it holds.
        SafeRelease(g.swapChain);
        SafeRelease(g.context);
        SafeRelease(g.device);
        SafeRelease(g.output);
        SafeRelease(g.factory);
        FreeLibraries(g);
        g = D3D11DeviceGlobals();
        return;
    }
    // DXGI does not allow a chain to be released while it is full screen, so it goes back to
    // windowed first.
    if (g.swapChain != nullptr)
        g.swapChain->SetFullscreenState(0, nullptr);
    ReleaseBackBufferViews();
    SafeRelease(g.swapChain);
    // Clearing the state drops the context's references to bound objects, and the flush lets their
    // deferred destruction happen before the device goes.
    g.context->ClearState();
    g.context->Flush();
    SafeRelease(g.context);
    SafeRelease(g.device);
    SafeRelease(g.output);
    SafeRelease(g.factory);
    FreeLibraries(g);
    g = D3D11DeviceGlobals();
}

// Steps down to the nearest supported count. With mask 276 (2, 4 and 8 samples), a request for 6
// fails at 6 and 5 and gives 4. Requests of 1 or less, or an empty mask, give 1.
int ChooseSampleCountD3D11(int samples, int mask)
{
    if (samples > 1)
        while (samples > 1 && !(mask & (1 << samples)))
            --samples;
    return samples < 1 ? 1 : samples;
}

bool CreateD3D11SwapChain(GfxDevice& device, const SwapChainRequestD3D11& r, int out[4])
{
    D3D11DeviceGlobals& g = GetD3D11Globals();
    if (g.device == nullptr || g.factory == nullptr)
        return false;
    ReleaseBackBufferViews();
    // Written before the chain is made, so the caller has these values even when creation fails
    // below; the early return above leaves them untouched.
    out[0] = out[1] = out[2] = 4;
    out[3] = 0;
    device.SetWindowSize(r.width, r.height);
    // An antiAliasing of -1 defers to the quality setting. The mask comes from the graphics
    // capabilities, so they have to be filled before this call.
    const int samples = ChooseSampleCountD3D11(r.antiAliasing == -1 ? r.qualityAntiAliasing : r.antiAliasing,
                                               gGraphicsCaps.d3d11.msaaSampleMask);
    const bool sRGB = r.linearColorSpace;
    const DXGI_FORMAT format = sRGB ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    // An existing chain can change size and format but not sample count, so a different count
    // means releasing it and building a new one below.
    if (g.swapChain != nullptr && g.backBufferSamples != samples)
    {
        g.swapChain->SetFullscreenState(0, nullptr);
        SafeRelease(g.swapChain);
    }
    // The layer has no DXGI 1.2 factory: a native stereo chain cannot be
    // made, and the player's stereo setting is cleared on that path.
    if (r.playerStereo != nullptr && !r.sideBySideStereo)
        *r.playerStereo = false;
    g.syncInterval = r.syncInterval;
    g.backBufferSamples = samples;
    const uint32_t usage = DXGI_USAGE_RENDER_TARGET_OUTPUT |
                           (GetFeatureLevelIndexD3D11(g.device->GetFeatureLevel()) >= 3 ? DXGI_USAGE_SHADER_INPUT : 0);
    if (g.swapChain != nullptr)
    {
        DXGI_MODE_DESC mode = {uint32_t(r.width), uint32_t(r.height), {uint32_t(r.refreshRate), 1}, format, 0, 0};
        g.swapChain->ResizeTarget(&mode);
        g.swapChain->SetFullscreenState(r.fullscreen ? 1 : 0, r.fullscreen ? g.output : nullptr);
        // Once full screen, the target is resized again with a refresh rate of 0/0, which leaves
        // the choice of rate to DXGI.
        if (r.fullscreen)
        {
            mode.RefreshRate = {0, 0};
            g.swapChain->ResizeTarget(&mode);
        }
        // Sets up the surface only if it has no texture yet; a second setup would append another
        // pair of views.
        if (GetBackBufferColorSurfaceD3D11().texture == nullptr)
            SetUpBackBuffer(device, r.width, r.height, samples, format, sRGB, false);
        return true;
    }
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc = {uint32_t(r.width), uint32_t(r.height), {uint32_t(r.refreshRate), 1}, format, 0, 0};
    desc.SampleDesc = {uint32_t(samples), 0};
    desc.BufferUsage = usage;
    desc.BufferCount = 1;
    desc.OutputWindow = r.window;
    // The chain starts windowed and switches to full screen after creation, the order DXGI
    // recommends.
    desc.Windowed = 1;
    desc.SwapEffect = 0;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    if (FAILED(g.factory->CreateSwapChain(g.device, &desc, &g.swapChain)) || g.swapChain == nullptr)
    {
        g.swapChain = nullptr;
        return false;
    }
    // Stops DXGI from watching the window and handling Alt+Enter itself, so mode changes come only
    // from explicit calls.
    g.factory->MakeWindowAssociation(r.window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
    if (r.fullscreen)
        g.swapChain->SetFullscreenState(1, g.output);
    SetUpBackBuffer(device, r.width, r.height, samples, format, sRGB, false);
    return true;
}

void ResizeSwapChain(GfxDevice& device, int width, int height, bool linearColorSpace)
{
    D3D11DeviceGlobals& g = GetD3D11Globals();
    if (g.swapChain == nullptr)
        return;
    // ResizeBuffers fails while anything still refers to the old back buffer, so its views and
    // bindings go first.
    if (GetBackBufferDepthSurfaceD3D11().texture != nullptr)
        ReleaseBackBufferViews();
    device.SetWindowSize(width, height);
    const DXGI_FORMAT format = linearColorSpace ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    g.swapChain->ResizeBuffers(1, uint32_t(width), uint32_t(height), format, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    // Uses the sample count stored when the chain was made, since resizing keeps it and the new
    // depth surface must match.
    SetUpBackBuffer(device, width, height, g.backBufferSamples, format, linearColorSpace, false);
}

// Copies both eye textures into the back buffer without scaling. Mode 1 fills array slices 0 and
// 1, mode 2 places the eyes side by side, and modes 4 and 8 stack them. Other modes copy nothing.
void ComposeStereo(const RenderSurfaceD3D11* left, const RenderSurfaceD3D11* right, int mode)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    ID3D11Resource* target = GetBackBufferColorSurfaceD3D11().texture;
    if (context == nullptr || target == nullptr || left == nullptr || right == nullptr)
        return;
    switch (mode)
    {
    case 1:
        context->CopySubresourceRegion(target, 0, 0, 0, 0, left->texture, 0, nullptr);
        context->CopySubresourceRegion(target, 1, 0, 0, 0, right->texture, 0, nullptr);
        break;
    case 2:
        context->CopySubresourceRegion(target, 0, 0, 0, 0, left->texture, 0, nullptr);
        // The right eye starts where the left one ends: with eyes 960 wide it begins at x = 960.
        context->CopySubresourceRegion(target, 0, uint32_t(left->width), 0, 0, right->texture, 0, nullptr);
        break;
    case 4:
    case 8:
        context->CopySubresourceRegion(target, 0, 0, 0, 0, left->texture, 0, nullptr);
        context->CopySubresourceRegion(target, 0, 0, uint32_t(left->height), 0, right->texture, 0, nullptr);
        break;
    default: break;
    }
}

// Presents with the interval stored by the last CreateD3D11SwapChain call; 0 does not wait for
// vertical sync. Without a chain it does nothing.
void PresentD3D11()
{
    D3D11DeviceGlobals& g = GetD3D11Globals();
    if (g.swapChain != nullptr)
        g.swapChain->Present(uint32_t(g.syncInterval), 0);
}
