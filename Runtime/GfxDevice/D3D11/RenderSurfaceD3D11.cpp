/*
 * Creates the textures and views behind colour and depth surfaces and binds them as render targets
 * on the device context. Creation fills a record, makes the texture, then its views, and finally
 * registers a surface that has a valid texture ID so that it can be sampled. Binding compares the
 * request with one process-wide binding record and skips the device call when nothing differs;
 * RebindRenderTargets overrides that test. Colour views are looked up by an integer key, so
 * creation and binding must agree on how the key is formed.
 */
#include "Runtime/GfxDevice/D3D11/RenderSurfaceD3D11.h"

#include <cstdio>

#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/TexturesD3D11.h"

namespace
{
// The pointer is taken by reference and nulled, so releasing the same record twice does nothing
// the second time.
template <class T> void ReleaseSurfaceObject(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// A key without a view gives null, which SetRenderTargetsD3D11 passes on as an empty slot.
ID3D11RenderTargetView* FindTargetView(const RenderSurfaceD3D11& s, int key)
{
    for (const RenderSurfaceD3D11::TargetView& v : s.targetViews)
        if (v.key == key)
            return v.view;
    return nullptr;
}
} // namespace

RenderSurfaceD3D11& GetBackBufferColorSurfaceD3D11()
{
    // The lambda runs once, on the first call, so the flags are in place before a caller sees the
    // record. Later calls return the same object with whatever has been stored in it since.
    static RenderSurfaceD3D11 s_Color = [] {
        RenderSurfaceD3D11 s;
        s.colorSurface = true;
        s.backBuffer = true;
        s.flags = kSurfaceColor | kSurfaceBackBuffer;
        return s;
    }();
    return s_Color;
}

RenderSurfaceD3D11& GetBackBufferDepthSurfaceD3D11()
{
    static RenderSurfaceD3D11 s_Depth = [] {
        RenderSurfaceD3D11 s;
        s.backBuffer = true;
        s.flags = kSurfaceBackBuffer;
        return s;
    }();
    return s_Depth;
}

RenderTargetBindingD3D11& GetRenderTargetBindingD3D11()
{
    // The initial state equals a request for no targets at mip 0, face 0 without sRGB writes, so
    // such a first request counts as already bound.
    static RenderTargetBindingD3D11 s_Binding;
    return s_Binding;
}

// Only the record's own pointers are released. Size, flags and texture ID stay, and neither the
// texture table nor the render-target binding is updated here.
void ReleaseSurfaceObjects(RenderSurfaceD3D11& s)
{
    ReleaseSurfaceObject(s.texture);
    ReleaseSurfaceObject(s.shaderView);
    for (RenderSurfaceD3D11::TargetView& v : s.targetViews)
        ReleaseSurfaceObject(v.view);
    s.targetViews.clear();
    ReleaseSurfaceObject(s.depthView);
}

bool InitDepthSurface(RenderSurfaceD3D11& s, TexturesD3D11* textures, bool registerTexture, bool sampleOnly,
                      int featureLevelIndex)
{
    ID3D11Device* device = GetD3D11Device();
    // Depth textures readable by shaders need typeless formats (10.0 and up).
    const bool typeless = featureLevelIndex >= 3;
    // One texture is seen through three formats: the resource is typeless so that the depth view
    // can write it and the shader view can read it as a normalized value. Below feature index 3
    // all three are the same depth format.
    DXGI_FORMAT resource, view, shader;
    // The shadow-map flag forces 16 bits even when depthFormat asks for 24.
    if ((s.flags & kSurfaceD3D11ShadowMap) || s.depthFormat == 1)
    {
        resource = typeless ? DXGI_FORMAT(53) : DXGI_FORMAT_D16_UNORM; // R16_TYPELESS
        view = DXGI_FORMAT_D16_UNORM;
        shader = typeless ? DXGI_FORMAT(56) : DXGI_FORMAT_D16_UNORM; // R16_UNORM
    }
    else
    {
        resource = typeless ? DXGI_FORMAT_R24G8_TYPELESS : DXGI_FORMAT_D24_UNORM_S8_UINT;
        view = DXGI_FORMAT_D24_UNORM_S8_UINT;
        shader = typeless ? DXGI_FORMAT_R24_UNORM_X8_TYPELESS : DXGI_FORMAT_D24_UNORM_S8_UINT;
    }
    if (featureLevelIndex >= 5)
        sampleOnly = false;
    // A cube survives only below feature index 4. Any other case is written back to the record as
    // 2D, so the caller's dimension can change here.
    if (!(s.dimension == 4 && featureLevelIndex < 4))
        s.dimension = 2;
    // Having no depth format or no device counts as success: the record then has no new texture or
    // views and is not registered.
    if (s.depthFormat == 0 || device == nullptr)
        return true;
    D3D11_TEXTURE2D_DESC t = {};
    t.Width = uint32_t(s.width);
    t.Height = uint32_t(s.height);
    t.MipLevels = 1;
    t.ArraySize = s.dimension == 4 ? 6 : 1;
    t.Format = resource;
    t.SampleDesc = {uint32_t(s.samples < 1 ? 1 : s.samples), 0};
    // Direct3D refuses a view whose use is missing from the bind flags, so these conditions must
    // match the ones that guard the depth and shader views below.
    t.BindFlags = (sampleOnly ? 0 : D3D11_BIND_DEPTH_STENCIL) |
                  (s.textureID.IsValid() && typeless ? D3D11_BIND_SHADER_RESOURCE : 0);
    t.MiscFlags = s.dimension == 4 ? 4 : 0;
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&t, nullptr, &texture);
    s.texture = texture;
    if (texture == nullptr)
        return false;
    // A multisampled texture needs views of the multisample dimension; a single sample uses the
    // plain 2D ones.
    const bool ms = s.samples > 1;
    if (!sampleOnly)
    {
        D3D11_DEPTH_STENCIL_VIEW_DESC d = {view, ms ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D, 0, 1, 0, 1};
        device->CreateDepthStencilView(texture, &d, &s.depthView);
    }
    if (s.textureID.IsValid() && typeless)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC d = {shader, ms ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, 0, 1};
        device->CreateShaderResourceView(texture, &d, &s.shaderView);
        char name[80];
        std::snprintf(name, sizeof name, "RenderTexture-SRV-%d-depth-%dx%d", s.textureID.m_ID, s.width, s.height);
        SetDebugNameD3D11(s.shaderView, name);
    }
    // Registration comes last because it passes on the finished pointers. Below feature index 3 no
    // shader view is made here.
    if (s.textureID.IsValid() && registerTexture && textures != nullptr)
        textures->RegisterTexture(s.textureID, s.texture, s.shaderView, nullptr, (s.flags & kSurfaceD3D11ShadowMap) != 0);
    return true;
}

// Returns a heap record that the caller owns, or null when the device is missing, the request is
// not RGBA8 2D or the texture cannot be created. A failed view does not fail the call.
RenderSurfaceD3D11* CreateColorSurfaceD3D11(TextureID id, int width, int height, int samples, int dimension,
                                            uint32_t flags, int format, TexturesD3D11& textures,
                                            int featureLevelIndex)
{
    ID3D11Device* device = GetD3D11Device();
    // This device makes RGBA8 2D colour targets.
    if (device == nullptr || format != 0 || dimension != 2)
        return nullptr;
    RenderSurfaceD3D11* s = new RenderSurfaceD3D11;
    s->textureID = id;
    s->width = width;
    s->height = height;
    s->samples = samples < 1 ? 1 : samples;
    s->flags = flags | kSurfaceColor;
    s->colorSurface = true;
    s->dimension = 2;
    s->format = format;
    const bool sRGB = (flags & kSurfaceD3D11SRGB) != 0;
    const bool typeless = featureLevelIndex >= 3;
    D3D11_TEXTURE2D_DESC t = {};
    t.Width = uint32_t(width);
    t.Height = uint32_t(height);
    t.MipLevels = 1;
    t.ArraySize = 1;
    // A typeless resource lets linear and sRGB views share the same memory.
    t.Format = typeless ? DXGI_FORMAT_R8G8B8A8_TYPELESS : DXGI_FORMAT_R8G8B8A8_UNORM;
    t.SampleDesc = {uint32_t(s->samples), 0};
    t.BindFlags = D3D11_BIND_RENDER_TARGET | (id.IsValid() ? D3D11_BIND_SHADER_RESOURCE : 0);
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&t, nullptr, &texture);
    if (texture == nullptr)
    {
        delete s;
        return nullptr;
    }
    s->texture = texture;
    char name[80];
    std::snprintf(name, sizeof name, "RenderTexture-2D-%dx%d", width, height);
    SetDebugNameD3D11(texture, name);
    // Format a is the surface's own colour space and b the opposite one. A linear surface at
    // feature index 3 or more gets UNORM for a and UNORM_SRGB for b, an sRGB surface the reverse;
    // below index 3 both are UNORM.
    const DXGI_FORMAT a = sRGB && typeless ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    const DXGI_FORMAT b = typeless && !sRGB ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    const uint32_t dim = s->samples > 1 ? D3D11_DIMENSION_TEXTURE2DMS_RTV : D3D11_DIMENSION_TEXTURE2D_RTV;
    for (int k = 0; k < 2; ++k)
    {
        D3D11_RENDER_TARGET_VIEW_DESC d = {k == 0 ? a : b, dim, 0, 1, 0, 1};
        ID3D11RenderTargetView* view = nullptr;
        device->CreateRenderTargetView(texture, &d, &view);
        // The keys are 0 and 8, both for mip 0 and face 0.
        s->targetViews.push_back({k * 8, view});
    }
    if (id.IsValid())
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC d = {a, s->samples > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, 0, 1};
        device->CreateShaderResourceView(texture, &d, &s->shaderView);
        std::snprintf(name, sizeof name, "RenderTexture-SRV-%d-color-%dx%d", id.m_ID, width, height);
        SetDebugNameD3D11(s->shaderView, name);
        textures.RegisterTexture(id, s->texture, s->shaderView, nullptr, false);
    }
    return s;
}

// A depthFormat of 0 still yields a record, one without texture or views. Null means that the
// device is missing or the texture could not be created.
RenderSurfaceD3D11* CreateDepthSurfaceD3D11(TextureID id, int width, int height, int samples, int dimension,
                                            int depthFormat, uint32_t flags, TexturesD3D11& textures,
                                            int featureLevelIndex)
{
    if (GetD3D11Device() == nullptr)
        return nullptr;
    RenderSurfaceD3D11* s = new RenderSurfaceD3D11;
    s->textureID = id;
    s->width = width;
    s->height = height;
    s->samples = samples < 1 ? 1 : samples;
    s->flags = flags;
    s->dimension = dimension;
    s->depthFormat = depthFormat;
    if (!InitDepthSurface(*s, &textures, true, (flags & kSurfaceD3D11SampleOnly) != 0, featureLevelIndex))
    {
        ReleaseSurfaceObjects(*s);
        delete s;
        return nullptr;
    }
    return s;
}

bool SetRenderTargetsD3D11(GfxDeviceD3D11& device, int count, RenderSurfaceD3D11* const* colors,
                           RenderSurfaceD3D11* depth, int mipLevel, int face, int* outWidth, int* outHeight)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return false;
    RenderTargetBindingD3D11& b = GetRenderTargetBindingD3D11();
    // The binding record and the view array hold four colours, so a larger count is cut.
    if (count > 4)
        count = 4;
    const bool sRGB = device.GetAppliedSRGBWrite();
    // Surfaces are compared by address, so new objects inside the same record go unnoticed unless
    // forceRebind is set.
    bool same = !b.forceRebind && count == b.count && sRGB == b.sRGB && depth == b.depth && face == b.face &&
                mipLevel == b.mipLevel;
    for (int i = 0; same && i < count; ++i)
        same = colors[i] == b.color[i];
    if (same)
    {
        // An unchanged set still reports its size, except for the back buffer or a missing first
        // colour, where the outputs keep the caller's values. Initialize them before the call.
        if (count > 0 && colors[0] != nullptr && !colors[0]->backBuffer)
        {
            *outWidth = colors[0]->width;
            *outHeight = colors[0]->height;
        }
        return false;
    }
    if (count > 0 && colors[0] != nullptr)
    {
        // Direct3D does not let a resource be a shader input and an output at once, so the
        // surfaces leave the texture units before they are bound.
        if (depth != nullptr)
            device.UnbindTextureEverywhere(depth->textureID);
        for (int i = 0; i < count; ++i)
            if (colors[i] != nullptr)
                device.UnbindTextureEverywhere(colors[i]->textureID);
        const int f = face < 0 ? 0 : face > 5 ? 5 : face;
        ID3D11RenderTargetView* views[4] = {};
        for (int i = 0; i < count; ++i)
            if (colors[i] != nullptr)
            {
                const bool surfaceSRGB = (colors[i]->flags & kSurfaceD3D11SRGB) != 0;
                // Mip 1, face 2 in the opposite colour space looks for key 8 + 16 + 2 = 26.
                views[i] = FindTargetView(*colors[i], (sRGB != surfaceSRGB ? 8 : 0) + mipLevel * 16 + f);
            }
        context->OMSetRenderTargets(uint32_t(count), views, depth ? depth->depthView : nullptr);
        *outWidth = colors[0]->width;
        *outHeight = colors[0]->height;
    }
    b.count = count;
    // Slots past count are nulled so that no old surface pointer lingers in the record.
    for (int i = 0; i < 4; ++i)
        b.color[i] = i < count ? colors[i] : nullptr;
    b.depth = depth;
    b.mipLevel = mipLevel;
    b.face = face;
    b.sRGB = sRGB;
    b.forceRebind = false;
    return true;
}

void RebindRenderTargets(GfxDeviceD3D11& device)
{
    RenderTargetBindingD3D11& b = GetRenderTargetBindingD3D11();
    // The flag defeats the unchanged test and is cleared by a completed bind. Without a device
    // context it stays set for the next attempt.
    b.forceRebind = true;
    // The colours are copied because the call reads its array while it rewrites b.color.
    RenderSurfaceD3D11* colors[4] = {b.color[0], b.color[1], b.color[2], b.color[3]};
    int w = 0, h = 0;
    if (SetRenderTargetsD3D11(device, b.count, colors, b.depth, b.mipLevel, b.face, &w, &h) && b.count > 0)
        device.SetRenderTargetSize(w, h);
}
