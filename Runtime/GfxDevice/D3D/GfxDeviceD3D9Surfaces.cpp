// Render surfaces: the Direct3D textures and surfaces behind render
// textures, their binding as targets (a repeated bind sends nothing), and
// their destruction, which falls back to the back buffer when the surface
// is bound.

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// By render-texture format; unknown where Direct3D has none.
D3DFORMAT RenderTextureD3DFormat(int format)
{
    // Indexed by the engine's format number: 2 gives A16B16G16R16F, 3 gives D16 and 7 gives
    // unknown. The order of the entries is therefore fixed, and the bound tested below has to
    // change together with the table size.
    static const D3DFORMAT kFormats[21] = {
        D3DFMT_A8R8G8B8, D3DFMT_R32F,          D3DFMT_A16B16G16R16F, D3DFMT_D16,     D3DFMT_R5G6B5,
        D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,      D3DFMT_UNKNOWN,       D3DFMT_A2R10G10B10, D3DFMT_UNKNOWN,
        D3DFMT_A16B16G16R16, D3DFMT_A32B32G32R32F, D3DFMT_G32R32F,   D3DFMT_G16R16F, D3DFMT_R32F,
        D3DFMT_R16F,     D3DFMT_L8,            D3DFMT_UNKNOWN,       D3DFMT_UNKNOWN, D3DFMT_UNKNOWN,
        D3DFMT_UNKNOWN};
    return format >= 0 && format < 21 ? kFormats[format] : D3DFMT_UNKNOWN;
}

// Drops one reference. The allocation is unregistered before Release, because Release may destroy
// the object and its address could then be handed out again. Null is accepted, so a surface record
// with either pointer empty can be torn down the same way.
void ReleaseTrackedObject(IUnknown9* object)
{
    if (!object)
        return;
    UnregisterAllocation(object);
    object->Release();
}
} // namespace

// Takes one of two paths: a record with a texture id and no texture yet gets a texture that
// shaders can sample, anything else gets a plain render target. r.format ends up as the Direct3D
// format really used, which can differ from the one asked for. On failure false is returned and
// the caller disposes of the record.
bool GfxDeviceD3D9::InitColorSurface(RenderSurfaceD3D9& r)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
        return false;
    const D3DFORMAT format = RenderTextureD3DFormat(r.engineFormat);
    if (r.textureID.m_ID != 0 && !r.texture)
    {
        uint32_t usage = D3DUSAGE_RENDERTARGET;
        uint32_t levels = 1;
        if ((r.flags & 0x2) && !IsDepthRTFormat(RenderTextureFormat(r.engineFormat)))
        {
            // With automatic generation the level count stays 1, since Direct3D then exposes the
            // top level alone and fills the rest itself. Without it the whole chain is allocated
            // so that each level can be rendered to or filled.
            if (r.flags & 0x80)
                usage |= D3DUSAGE_AUTOGENMIPMAP;
            else
                levels = uint32_t(CalculateMipMapCount3D(r.width, r.height, 1));
        }
        if (r.dimension == 2)
        {
            IDirect3DTexture9* texture = nullptr;
            const HRESULT hr = device->CreateTexture(uint32_t(r.width), uint32_t(r.height), levels, usage, format,
                                                     D3DPOOL_DEFAULT, &texture, nullptr);
            if (D3DFailed(hr) || !texture)
            {
                ErrorString(Format("RenderTexture creation error: CreateTexture failed [%s]", GetD3D9ErrorString(hr))
                                .c_str());
                return false;
            }
            r.texture = texture;
            // GetSurfaceLevel adds a reference, so the record owns the surface and the texture
            // separately and DestroySurfaceRecord releases both.
            texture->GetSurfaceLevel(0, &r.surface);
            r.format = format;
        }
        else if (r.dimension == 4)
        {
            // Cube render textures are A8R8G8B8 whatever was asked for.
            IDirect3DCubeTexture9* texture = nullptr;
            // A cube has a single edge length, so r.width is used and r.height is not looked at.
            // r.surface stays null here: SetRenderTargets fetches the surface of the wanted face
            // at bind time.
            const HRESULT hr = device->CreateCubeTexture(uint32_t(r.width), levels, usage, D3DFMT_A8R8G8B8,
                                                         D3DPOOL_DEFAULT, &texture, nullptr);
            if (D3DFailed(hr) || !texture)
            {
                ErrorString(Format("RenderTexture creation error: CreateCubeTexture failed [%s]",
                                   GetD3D9ErrorString(hr))
                                .c_str());
                return false;
            }
            r.texture = texture;
            r.format = D3DFMT_A8R8G8B8;
        }
        else
        {
            ErrorString("RenderTexture creation error: D3D9 only supports 2D or CUBE textures");
            return false;
        }
    }
    else
    {
        D3DFORMAT surfaceFormat = format;
        uint32_t multiSample = GetD3D9MultiSampleType(r.samples);
        // With flag 0x40 the colour contents do not matter and the surface just fills the colour
        // slot. The NULL format does that without real storage where the driver offers it;
        // otherwise an ordinary A8R8G8B8 surface is made. Either way the requested sample count is
        // dropped.
        if (r.flags & 0x40)
        {
            surfaceFormat = GetGraphicsCaps().d3d9.hasNULLRenderTarget ? D3DFMT_NULL : D3DFMT_A8R8G8B8;
            multiSample = D3DMULTISAMPLE_NONE;
        }
        const HRESULT hr = device->CreateRenderTarget(uint32_t(r.width), uint32_t(r.height), surfaceFormat,
                                                      multiSample, 0, 0, &r.surface, nullptr);
        if (D3DFailed(hr) || !r.surface)
        {
            r.surface = nullptr;
            ErrorString(Format("RenderTexture creation error: CreateRenderTarget failed [%s]", GetD3D9ErrorString(hr))
                            .c_str());
            return false;
        }
        r.format = surfaceFormat;
    }
    // The texture record gets the same pointer without a reference of its own. The surface remains
    // the owner, which is why DestroySurface frees the record with ReleaseTextureRecord and not
    // with DeleteTexture.
    if (r.textureID.m_ID != 0)
        AddTexture(r.textureID, r.texture);
    return true;
}

// Ends in one of three ways: a depth texture that can be sampled when there is a texture id, no
// Direct3D object at all for format 0, or a plain depth-stencil surface. r.samples matters for the
// last one alone, as Direct3D 9 textures cannot be multisampled.
bool GfxDeviceD3D9::InitDepthSurface(RenderSurfaceD3D9& r)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (r.textureID.m_ID != 0)
    {
        D3DFORMAT format = D3DFMT_UNKNOWN;
        // Flag 0x8 forces D16 ahead of the capabilities. Otherwise INTZ is preferred to DF16 when
        // both are present, because INTZ also carries stencil.
        if (r.flags & 0x8)
            format = D3DFMT_D16;
        else if (caps.d3d9.hasDepthTextureINTZ)
            format = D3DFMT_INTZ;
        else if (caps.d3d9.hasDepthTextureDF16)
            format = D3DFMT_DF16;
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr = device->CreateTexture(uint32_t(r.width), uint32_t(r.height), 1, D3DUSAGE_DEPTHSTENCIL,
                                                 format, D3DPOOL_DEFAULT, &texture, nullptr);
        if (D3DFailed(hr) || !texture)
        {
            ErrorString(
                Format("RenderTexture creation error: CreateTexture failed [%s]", GetD3D9ErrorString(hr)).c_str());
            return false;
        }
        r.texture = texture;
        texture->GetSurfaceLevel(0, &r.surface);
        r.format = format;
        AddTexture(r.textureID, texture);
        return true;
    }
    // Format 0 means no depth buffer. The record is still valid, with a null surface, and
    // SetRenderTargets answers that by unbinding depth.
    if (r.engineFormat == 0)
        return true;
    const D3DFORMAT format = r.engineFormat == 1 ? D3DFMT_D16 : D3DFMT_D24S8;
    // The 1 near the end asks for discard: the depth contents are not kept once another depth
    // surface is bound, so nothing may count on finding them after switching back.
    const HRESULT hr = device->CreateDepthStencilSurface(uint32_t(r.width), uint32_t(r.height), format,
                                                         GetD3D9MultiSampleType(r.samples), 0, 1, &r.surface, nullptr);
    if (D3DFailed(hr) || !r.surface)
    {
        r.surface = nullptr;
        ErrorString(Format("RenderTexture creation error: CreateDepthStencilSurface failed [%s]",
                           GetD3D9ErrorString(hr))
                        .c_str());
        return false;
    }
    // The size booked is bytes per pixel times area: at 32 bits, 1024 by 512 gives 4 * 1024 * 512
    // = 2097152 bytes. ReleaseTrackedObject takes the entry out again.
    RegisterAllocation(r.surface, size_t(GetD3D9FormatBits(format) / 8) * size_t(r.width) * size_t(r.height), nullptr,
                       __FILE__, __LINE__);
    r.format = format;
    return true;
}

RenderSurfaceHandle GfxDeviceD3D9::CreateColorSurface(TextureID texture, int width, int height, int samples, int,
                                                      int dimension, int format, uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range test has to come before the array lookup, which uses the format as an index. An
    // unsupported format gives an empty handle and no log message.
    if (!caps.hasRenderToTexture || format < 0 || format >= kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[format])
        return RenderSurfaceHandle();
    RenderSurfaceD3D9* r = KAVIO_NEW(RenderSurfaceD3D9, kMemGfxDevice);
    r->textureID = texture;
    r->width = width;
    r->height = height;
    r->samples = samples;
    r->dimension = dimension;
    r->engineFormat = format;
    r->isColor = true;
    r->flags = flags | kSurfaceColor;
    // A record whose objects could not be created never reaches the caller: it is deleted here and
    // an empty handle is returned, so callers test the handle.
    if (!InitColorSurface(*r))
    {
        ReleaseSurfaceRecord(*r);
        KAVIO_DELETE(r, kMemGfxDevice);
        return RenderSurfaceHandle();
    }
    return RenderSurfaceHandle(r);
}

RenderSurfaceHandle GfxDeviceD3D9::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                      int dimension, int depthFormat, uint32_t flags)
{
    if (!GetGraphicsCaps().hasRenderToTexture)
        return RenderSurfaceHandle();
    RenderSurfaceD3D9* r = KAVIO_NEW(RenderSurfaceD3D9, kMemGfxDevice);
    r->textureID = texture;
    r->width = width;
    r->height = height;
    r->samples = samples;
    r->dimension = dimension;
    r->engineFormat = depthFormat;
    // The colour bit is cleared even if the caller passed it, so the flags of a depth record
    // cannot claim that it is a colour surface.
    r->flags = flags & ~uint32_t(kSurfaceColor);
    if (!InitDepthSurface(*r))
    {
        ReleaseSurfaceRecord(*r);
        KAVIO_DELETE(r, kMemGfxDevice);
        return RenderSurfaceHandle();
    }
    return RenderSurfaceHandle(r);
}

// Called before a texture becomes a render target, because Direct3D 9 does not define the result
// of sampling a texture while drawing into it. The device and the cached sampler state are cleared
// together; otherwise the cache would still claim that the texture is bound.
void GfxDeviceD3D9::UnbindTextureFromSamplers(TextureID id)
{
    IDirect3DDevice9* device = GetD3DDevice();
    for (int i = 0; i < 16; ++i)
        if (m_State.pixelSamplers[i].texture == id)
        {
            if (device)
                device->SetTexture(uint32_t(i), nullptr);
            m_State.pixelSamplers[i] = {TextureID(-1), 1e6f};
        }
    for (int i = 0; i < 4; ++i)
        if (m_State.vertexSamplers[i].texture == id)
        {
            // Vertex samplers have their own number range in Direct3D: cache slot 2 is
            // D3DVERTEXTEXTURESAMPLER0 + 2 on the device.
            if (device)
                device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + uint32_t(i), nullptr);
            m_State.vertexSamplers[i] = {TextureID(-1), 1e6f};
        }
}

void GfxDeviceD3D9::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                     int mipLevel, int face)
{
    count = std::clamp(count, 0, 4);
    RenderSurfaceD3D9* colors[4] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = static_cast<RenderSurfaceD3D9*>(colorHandles[i].object);
    auto* depth = static_cast<RenderSurfaceD3D9*>(depthHandle.object);
    // Mip level and face belong to the comparison, so going from one face of a cube to the next is
    // a real rebind although the surface record is the same.
    bool same = count == m_BoundColorCount && depth == m_BoundDepth && mipLevel == m_BoundMip && face == m_BoundFace;
    for (int i = 0; i < count && same; ++i)
        same = colors[i] == m_BoundColor[i];
    IDirect3DDevice9* device = GetD3DDevice();
    if (same || !device)
        return;
    // Each non-null colour surface overwrites this size, so the last one decides. With depth
    // alone, or with null colours, the window size stays.
    int width = m_WindowWidth, height = m_WindowHeight;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceD3D9* r = colors[i];
        if (!r)
        {
            device->SetRenderTarget(uint32_t(i), nullptr);
            continue;
        }
        if (r->textureID.m_ID != 0)
            UnbindTextureFromSamplers(r->textureID);
        IDirect3DSurface9* surface = nullptr;
        // Records whether the surface was fetched from a texture. Such a fetch adds a reference
        // that must be released after binding, while r->surface belongs to the record and must not
        // be released here.
        bool taken = false;
        HRESULT hr = D3D_OK;
        if (!r->texture)
            surface = r->surface;
        else if (r->dimension == 4)
        {
            // The clamp turns face -1, which the switch to the back buffer passes, into face 0.
            hr = static_cast<IDirect3DCubeTexture9*>(r->texture)
                     ->GetCubeMapSurface(uint32_t(std::clamp(face, 0, 5)), uint32_t(mipLevel), &surface);
            taken = true;
        }
        else
        {
            hr = static_cast<IDirect3DTexture9*>(r->texture)->GetSurfaceLevel(uint32_t(mipLevel), &surface);
            taken = true;
        }
        if (surface)
        {
            const HRESULT set = device->SetRenderTarget(uint32_t(i), surface);
            if (D3DFailed(set))
                ErrorString(
                    Format("RenderTexture error: failed to set render target [%s]", GetD3D9ErrorString(set)).c_str());
            if (taken)
                surface->Release();
        }
        else
            ErrorString(
                Format("RenderTexture error: failed to retrieve color surface [%s]", GetD3D9ErrorString(hr)).c_str());
        width = r->width;
        height = r->height;
    }
    // Slots used by the previous binding and not by this one are emptied. Going from three colours
    // to one clears slots 1 and 2, which would otherwise still be written to.
    for (int i = count; i < m_BoundColorCount; ++i)
        device->SetRenderTarget(uint32_t(i), nullptr);
    if (depth && depth->surface)
    {
        if (depth->textureID.m_ID != 0)
            UnbindTextureFromSamplers(depth->textureID);
        const HRESULT hr = device->SetDepthStencilSurface(depth->surface);
        if (D3DFailed(hr))
            ErrorString(Format("RenderTexture error: failed to set depth stencil [%s]", GetD3D9ErrorString(hr)).c_str());
        D3DSURFACE_DESC desc = {};
        depth->surface->GetDesc(&desc);
        m_DepthBound = true;
        m_BoundDepthFormat = desc.Format;
    }
    else
    {
        device->SetDepthStencilSurface(nullptr);
        m_DepthBound = false;
        m_BoundDepthFormat = D3DFMT_UNKNOWN;
    }
    // Slots past count are set to null so that DestroySurfaceRecord, which compares these
    // pointers, does not match a surface that is no longer bound.
    for (int i = 0; i < 4; ++i)
        m_BoundColor[i] = i < count ? colors[i] : nullptr;
    m_BoundColorCount = count;
    m_BoundDepth = depth;
    m_BoundMip = mipLevel;
    m_BoundFace = face;
    m_RenderTargetWidth = width;
    m_RenderTargetHeight = height;
    // Colour writes depend on the bound surface.
    m_CurrentBlend = nullptr;
}

RenderSurfaceHandle GfxDeviceD3D9::GetBoundColorSurface(int index) const
{
    return index >= 0 && index < 4 ? RenderSurfaceHandle(m_BoundColor[index]) : RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceD3D9::GetBoundDepthSurface() const
{
    return RenderSurfaceHandle(m_BoundDepth);
}

// The surface must leave the device and the m_Bound fields before it is released, or both would go
// on referring to a destroyed target. A surface bound as colour and depth counts twice and warns
// twice; the second SetRenderTargets finds the back buffer already bound and sends nothing.
void GfxDeviceD3D9::DestroySurfaceRecord(RenderSurfaceD3D9& r)
{
    auto switchToBackBuffer = [&] {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderSurfaceHandle color(GetBackBufferColorSurface());
        SetRenderTargets(1, &color, RenderSurfaceHandle(GetBackBufferDepthSurface()), 0, -1);
    };
    // The matches are counted before the first switch rebinds.
    int matches = m_BoundDepth == &r ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        matches += m_BoundColor[i] == &r ? 1 : 0;
    for (int i = 0; i < matches; ++i)
        switchToBackBuffer();
    ReleaseTrackedObject(r.surface);
    ReleaseTrackedObject(r.texture);
    r.surface = nullptr;
    r.texture = nullptr;
}

void GfxDeviceD3D9::DestroySurface(RenderSurfaceHandle& surface)
{
    auto* r = static_cast<RenderSurfaceD3D9*>(surface.object);
    // The caller's handle is emptied first, whatever happens next. For a back buffer that is all
    // that happens, since its record is not destroyed here.
    surface = RenderSurfaceHandle();
    if (!r || r->backBuffer)
        return;
    // Read before DestroySurfaceRecord, which sets r->texture to null.
    const bool hadTexture = r->texture || r->textureID.m_ID != 0;
    DestroySurfaceRecord(*r);
    // The Direct3D texture was already released with the surface. Just the record and the id
    // mapping are left to drop; DeleteTexture would release the texture a second time.
    if (hadTexture && r->textureID.m_ID != 0)
        ReleaseTextureRecord(r->textureID);
    KAVIO_DELETE(r, kMemGfxDevice);
}
