// The frame as a whole: begin, end, present with the bound on queued
// frames, the entry of device-loss recovery, clearing, immediate batches
// drawn from system memory, and reading pixels back.

#include <cstring>
#include <deque>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/D3D9VBO.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// The event queries of the frames the GPU may still be working on, oldest
// first. Device thread only.
std::deque<IDirect3DQuery9*>& FrameQueries()
{
    // One queue for the whole process, not one per device object. It owns a reference to each
    // query in it, given up in WaitForOldestFrameQuery or ReleaseFrameQueries.
    static std::deque<IDirect3DQuery9*> s_Queries;
    return s_Queries;
}

void WaitForOldestFrameQuery()
{
    std::deque<IDirect3DQuery9*>& queries = FrameQueries();
    if (queries.empty())
        return;
    // The flush flag makes the driver submit pending commands; without it the event might not be
    // reached while this loop waits. An error code differs from D3D_S_FALSE and ends the loop at
    // once. Finished or not, the query is released and removed, so a caller that loops on the
    // queue size makes progress.
    IDirect3DQuery9* query = queries.front();
    // A query that never completes is given up after 1000 polls.
    for (int poll = 1; query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == D3D_S_FALSE && poll < 1000; ++poll)
        D3DSleep(1);
    query->Release();
    queries.pop_front();
}

void ThrottleFrameLatency(IDirect3DDevice9* device, int maxQueuedFrames)
{
    // A negative bound turns throttling off, and no query is made. Zero waits until the GPU has
    // finished the frame just presented.
    if (maxQueuedFrames < 0)
        return;
    IDirect3DQuery9* query = nullptr;
    if (!D3DFailed(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) && query)
    {
        // A query joins the queue after its end was issued; otherwise there would be no event to
        // wait for. If creation or issue fails, the frame goes uncounted and its latency is not
        // limited.
        if (!D3DFailed(query->Issue(D3DISSUE_END)))
            FrameQueries().push_back(query);
        else
            query->Release();
    }
    // With a bound of 2, the third present leaves three queries in the queue and waits for the
    // oldest, so the CPU runs at most two frames ahead unless a wait gives up.
    while (!FrameQueries().empty() && int(FrameQueries().size()) > maxQueuedFrames)
        WaitForOldestFrameQuery();
}

// The Direct3D rectangle of a rectangle counted from the bottom.
D3DRECT9 FlipRect(int x, int y, int width, int height, int targetHeight)
{
    // In a target 600 high, y = 10 and height = 20 give top 570 and bottom 590. Right and bottom
    // are exclusive, as Direct3D expects.
    return D3DRECT9{x, targetHeight - y - height, x + width, targetHeight - y};
}

// One pixel of a read-back surface as R, G, B, A; false for a format the
// read-back does not know.
bool DecodePixel(D3DFORMAT format, const uint8_t* at, uint8_t out[4])
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // The 32-bit formats are little-endian words, so blue comes first in memory and red third.
        out[0] = at[2];
        out[1] = at[1];
        out[2] = at[0];
        out[3] = at[3];
        return true;
    case D3DFMT_R5G6B5:
    {
        uint16_t v;
        std::memcpy(&v, at, 2);
        // The field is shifted to the top of the byte and the low bits stay zero: full red 31
        // becomes 248, full green 63 becomes 252.
        out[0] = uint8_t(((v >> 11) & 31) << 3);
        out[1] = uint8_t(((v >> 5) & 63) << 2);
        out[2] = uint8_t((v & 31) << 3);
        out[3] = 255;
        return true;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    {
        uint16_t v;
        std::memcpy(&v, at, 2);
        out[0] = uint8_t(((v >> 10) & 31) << 3);
        out[1] = uint8_t(((v >> 5) & 31) << 3);
        out[2] = uint8_t((v & 31) << 3);
        // The single alpha bit becomes 128 or 0.
        out[3] = (v & 0x8000) ? 0x80 : 0;
        return true;
    }
    default: return false;
    }
}
int PixelBytes(D3DFORMAT format)
{
    // The answer 2 is meant for the 16-bit formats DecodePixel knows. For an unknown format it has
    // no effect in ReadSurfacePixelsD3D9, because decoding stops at the first pixel.
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
}

// Render target 0 as a surface the system memory can copy from: itself, or
// a resolved copy when it is multisampled. Null on failure.
IDirect3DSurface9* TakeReadableTarget(IDirect3DDevice9* device, D3DSURFACE_DESC& desc)
{
    // GetRenderTarget adds a reference. Whichever surface is returned, the caller holds one
    // reference to it and must release it; the failure paths release what they took.
    IDirect3DSurface9* target = nullptr;
    if (D3DFailed(device->GetRenderTarget(0, &target)) || !target)
        return nullptr;
    if (D3DFailed(target->GetDesc(&desc)))
    {
        target->Release();
        return nullptr;
    }
    if (desc.MultiSampleType == D3DMULTISAMPLE_NONE)
        return target;
    // GetRenderTargetData does not accept a multisampled source, so StretchRect first resolves
    // into a plain target of the same size and format. The original is released either way,
    // because the caller gets just the resolved one.
    IDirect3DSurface9* resolved = nullptr;
    const bool ok = !D3DFailed(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE,
                                                          0, 0, &resolved, nullptr)) &&
                    resolved && !D3DFailed(device->StretchRect(target, nullptr, resolved, nullptr, D3DTEXF_NONE));
    target->Release();
    if (!ok)
    {
        if (resolved)
            resolved->Release();
        return nullptr;
    }
    // The description has to fit the returned surface, not the multisampled one it was read from.
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    return resolved;
}

// The system-memory copy of the surface locked on the rectangle, or null
// (the out-of-bounds case reported).
IDirect3DSurface9* LockSystemCopy(IDirect3DDevice9* device, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                                  int x, int y, int width, int height, D3DLOCKED_RECT& locked)
{
    // GetRenderTargetData copies whole surfaces of equal size and format, so the copy has the full
    // target size even for a small rectangle. On success the copy is returned locked, and the
    // caller must unlock and then release it.
    IDirect3DSurface9* copy = nullptr;
    if (D3DFailed(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr)) ||
        !copy)
        return nullptr;
    // The rectangle may touch the edges: in a target 800 wide, x = 700 with width 100 passes and
    // width 101 fails. Empty rectangles are refused too.
    if (width <= 0 || x < 0 || x + width > int(desc.Width) || height <= 0 || y < 0 || y + height > int(desc.Height))
    {
        ErrorString("Trying to read pixel out of bounds");
        copy->Release();
        return nullptr;
    }
    // Locking with a rectangle makes pBits point at its first pixel, so callers count rows from 0.
    // Row 0 is the top one on screen, which is why they reverse the rows.
    const D3DRECT9 rect = FlipRect(x, y, width, height, int(desc.Height));
    if (D3DFailed(device->GetRenderTargetData(surface, copy)) ||
        D3DFailed(copy->LockRect(&locked, &rect, D3DLOCK_READONLY)))
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

// Writes tightly packed RGBA, so output must hold width * height * 4 bytes. The format is the same
// for the whole surface, so an unknown one fails on the first pixel before output is written.
bool ReadSurfacePixelsD3D9(IDirect3DDevice9* device, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, int x,
                           int y, int width, int height, uint8_t* output)
{
    D3DLOCKED_RECT locked;
    IDirect3DSurface9* copy = LockSystemCopy(device, surface, desc, x, y, width, height, locked);
    if (!copy)
        return false;
    bool ok = true;
    const int bytes = PixelBytes(desc.Format);
    for (int r = 0; r < height && ok; ++r)
    {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(r) * locked.Pitch;
        // Surface rows run downwards and output rows upwards: with height 3, surface row 0 goes to
        // output row 2.
        uint8_t* out = output + size_t(height - 1 - r) * size_t(width) * 4;
        for (int i = 0; i < width && ok; ++i)
            ok = DecodePixel(desc.Format, row + i * bytes, out + i * 4);
    }
    copy->UnlockRect();
    copy->Release();
    return ok;
}
} // namespace

// Frames.

void GfxDeviceD3D9::BeginFrame()
{
    // On a lost device m_InsideFrame is not set, and the matching EndFrame then does not end a
    // scene that was not begun.
    if (m_DeviceLost)
        return;
    if (IDirect3DDevice9* device = GetD3DDevice())
        device->BeginScene();
    m_InsideFrame = true;
}

void GfxDeviceD3D9::EndFrame()
{
    if (!m_InsideFrame)
        return;
    if (IDirect3DDevice9* device = GetD3DDevice())
        device->EndScene();
    m_InsideFrame = false;
}

void GfxDeviceD3D9::Present()
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (m_DeviceLost || !device)
        return;
    const HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    // The throttle runs before the result is examined, so the frame is counted whatever Present
    // returned. Once m_DeviceLost is set, BeginFrame and Present return early.
    ThrottleFrameLatency(device, m_MaxQueuedFrames);
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DRIVERINTERNALERROR)
        m_DeviceLost = true;
}

void ReleaseFrameQueries()
{
    // The queries are dropped without waiting for the GPU. Direct3D 9 refuses to reset a device
    // while queries are alive, so this belongs to the cleanup before a reset.
    for (IDirect3DQuery9* query : FrameQueries())
        query->Release();
    FrameQueries().clear();
}

int GetPendingFrameQueryCount()
{
    return int(FrameQueries().size());
}

void ReleaseD3D9VolatileResources()
{
    // The answer is kept in a variable so that acquire and release stay paired. A thread other
    // than the device thread borrows the context for the cleanup, provided a device exists.
    const bool otherThread = !IsGfxDeviceThread() && IsGfxDeviceCreated();
    if (otherThread)
        GetGfxDevice().AcquireContextOwnership();
    if (GfxDeviceD3D9* device = GetRealGfxDeviceD3D9())
        device->ReleaseVolatileResources();
    if (otherThread)
        GetGfxDevice().ReleaseContextOwnership();
}

// The order matters: a Direct3D 9 reset fails while default-pool resources are alive, so render
// textures and volatile buffers go before HandleD3DDeviceLost. Render textures are reset just when
// this runs on the main thread. InvalidateState follows even if the device is still unusable, and
// the result tells the caller which case it is.
bool GfxDeviceD3D9::HandleInvalidState()
{
    if (CurrentThreadIsMainThread())
        ResetGpuResources(kGfxResetRenderTextures);
    ReleaseD3D9VolatileResources();
    const bool usable = HandleD3DDeviceLost();
    InvalidateState();
    return usable;
}

// Frees what cannot outlive a device reset. The dynamic VBO is deleted outright and its pointer
// cleared, while the VBOs in the list stay as objects and give up just their dynamic buffers.
void GfxDeviceD3D9::ReleaseVolatileResources()
{
    if (m_DynamicVBO)
    {
        KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
        m_DynamicVBO = nullptr;
    }
    ReleaseFrameQueries();
    for (VBO* vbo = m_VBOList; vbo; vbo = vbo->m_Next)
        vbo->LoseDynamicBuffers();
    ReleaseSharedIndexBuffer();
}

// Clear.

void GfxDeviceD3D9::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
        return;
    // Direct3D fails the whole clear when depth or stencil is requested without such a surface, so
    // those flags are dropped here and the colour clear still works. Stencil also needs a depth
    // format with stencil bits.
    const bool hasDepth = m_DepthBound;
    if (!hasDepth)
        clearFlags &= ~(kGfxClearDepth | kGfxClearStencil);
    if (!HasColorStorage())
        clearFlags &= ~kGfxClearColor;
    uint32_t flags = 0;
    if (clearFlags & kGfxClearColor)
        flags |= D3DCLEAR_TARGET;
    if (clearFlags & kGfxClearDepth)
        flags |= D3DCLEAR_ZBUFFER;
    if ((clearFlags & kGfxClearStencil) && hasDepth && GetD3D9FormatStencilBits(BoundDepthFormat()) > 0)
        flags |= D3DCLEAR_STENCIL;
    device->Clear(0, nullptr, flags, ToD3DColor(color), depth, uint32_t(stencil));
}

D3DFORMAT GfxDeviceD3D9::BoundDepthFormat() const
{
    return m_BoundDepthFormat;
}

// Immediate mode.

void GfxDeviceD3D9::ImmediateBegin(int kind)
{
    // Vertices left from a batch that was not ended are discarded. The current normal, colour and
    // texture coordinates are kept and carry over into the new batch.
    m_ImmediateKind = kind;
    m_ImmediateVertices.clear();
}

void GfxDeviceD3D9::ImmediateVertex(float x, float y, float z)
{
    // A batch is cut at a primitive boundary once it holds 8188 vertices,
    // so quads stay within the quad index table.
    const size_t count = m_ImmediateVertices.size();
    // The test runs before the vertex is added. Quads are cut at 8188, which is 2047 whole quads;
    // triangles go on to 8190, the next multiple of 3, so no triangle is split between two draws.
    if (count >= 8188 && count % (m_ImmediateKind == 0 ? 3 : 4) == 0)
    {
        const int kind = m_ImmediateKind;
        ImmediateEnd();
        ImmediateBegin(kind);
    }
    // The position completes a vertex: the current attributes are copied with it, so normal,
    // colour and coordinates must be set beforehand and apply to later vertices until changed.
    m_ImmediateCurrent.position[0] = x;
    m_ImmediateCurrent.position[1] = y;
    m_ImmediateCurrent.position[2] = z;
    m_ImmediateVertices.push_back(m_ImmediateCurrent);
}

void GfxDeviceD3D9::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceD3D9::ImmediateColor(float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    m_ImmediateCurrent.color = ToD3DColor(color);
}

void GfxDeviceD3D9::ImmediateTexCoordAll(float x, float y, float z)
{
    // Sets the coordinates of all eight units, so a single-texture caller need not know which
    // units are in use.
    for (float* uv : m_ImmediateCurrent.texCoords)
    {
        uv[0] = x;
        uv[1] = y;
        uv[2] = z;
    }
}

void GfxDeviceD3D9::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 8)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    float* uv = m_ImmediateCurrent.texCoords[unit];
    uv[0] = x;
    uv[1] = y;
    uv[2] = z;
}

void GfxDeviceD3D9::ImmediateEnd()
{
    if (m_ImmediateVertices.empty())
        return;
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
    {
        // Without a device the batch is dropped, so its vertices do not reappear in a later draw.
        m_ImmediateVertices.clear();
        return;
    }
    if (!m_ImmediateDeclaration)
    {
        // The declaration is made on first use and kept. Its offsets have to match
        // ImmediateVertexD3D9: position at 0, normal at 12, colour at 24, then eight sets of 12
        // bytes from 28 on, the last ending at 124.
        D3DVERTEXELEMENT9 elements[12] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0}};
        for (int k = 0; k < 8; ++k)
            elements[3 + k] = {0, uint16_t(28 + 12 * k), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT,
                               D3DDECLUSAGE_TEXCOORD, uint8_t(k)};
        // The end marker Direct3D requires; three fixed elements, eight coordinate sets and this
        // one fill the array of 12.
        elements[11] = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
        device->CreateVertexDeclaration(elements, &m_ImmediateDeclaration);
    }
    device->SetVertexDeclaration(m_ImmediateDeclaration);
    PrepareForDraw(true);
    const uint32_t n = uint32_t(m_ImmediateVertices.size());
    const void* data = m_ImmediateVertices.data();
    const uint32_t stride = sizeof(ImmediateVertexD3D9);
    uint32_t primitives = 0;
    switch (m_ImmediateKind)
    {
    case 0:
        // Integer division drops an incomplete last triangle: 7 vertices draw 2.
        primitives = n / 3;
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, primitives, data, stride);
        break;
    case 1:
        // n is unsigned, so without the test a single vertex would wrap around to a huge count.
        primitives = n >= 2 ? n - 2 : 0;
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, primitives, data, stride);
        break;
    case 2:
        // Two triangles per whole quad: 10 vertices make 2 quads, 4 triangles and 12 indices from
        // the start of the shared table.
        primitives = (n / 4) * 2;
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, primitives, m_QuadIndices.data(), D3DFMT_INDEX16,
                                       data, stride);
        break;
    case 3:
        primitives = n / 2;
        device->DrawPrimitiveUP(D3DPT_LINELIST, primitives, data, stride);
        break;
    default: break;
    }
    if (m_Stats.statsEnabled && m_ImmediateKind >= 0 && m_ImmediateKind <= 3)
    {
        ++m_Stats.draws.calls;
        m_Stats.draws.tris += int(primitives);
        m_Stats.draws.verts += int(n);
    }
    m_ImmediateVertices.clear();
}

void GfxDeviceD3D9::BuildQuadIndices()
{
    // The highest index is 8191 * 4 + 3 = 32767, which fits the 16-bit format used in
    // ImmediateEnd.
    m_QuadIndices.resize(8192 * 6);
    for (uint32_t q = 0; q < 8192; ++q)
    {
        uint16_t* i = &m_QuadIndices[q * 6];
        const uint16_t base = uint16_t(q * 4);
        // Both triangles share the diagonal from corner 0 to corner 2 and have the same winding,
        // so culling treats them alike. Quad 1 has base 4 and gives 5, 6, 4 and 6, 7, 4.
        i[0] = uint16_t(base + 1);
        i[1] = uint16_t(base + 2);
        i[2] = base;
        i[3] = uint16_t(base + 2);
        i[4] = uint16_t(base + 3);
        i[5] = base;
    }
}

// Read-back.

bool GfxDeviceD3D9::CaptureScreenshot(int x, int y, int width, int height, uint8_t* output)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device || !output)
        return false;
    D3DSURFACE_DESC desc;
    IDirect3DSurface9* source = TakeReadableTarget(device, desc);
    if (!source)
        return false;
    const bool ok = ReadSurfacePixelsD3D9(device, source, desc, x, y, width, height, output);
    source->Release();
    return ok;
}

bool GfxDeviceD3D9::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
        return false;
    D3DSURFACE_DESC desc;
    IDirect3DSurface9* source = TakeReadableTarget(device, desc);
    if (!source)
        return false;
    D3DLOCKED_RECT locked;
    IDirect3DSurface9* copy = LockSystemCopy(device, source, desc, x, y, width, height, locked);
    // The pixels are in system memory by now, or the copy failed; either way the source is no
    // longer needed.
    source->Release();
    if (!copy)
        return false;
    const TextureFormat format = image.GetFormat();
    // These are the five formats DecodePixel accepts, which is why its result goes unchecked in
    // the loop below. A format added to one place has to be added to the other.
    const bool known = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8 ||
                       desc.Format == D3DFMT_R5G6B5 || desc.Format == D3DFMT_X1R5G5B5 ||
                       desc.Format == D3DFMT_A1R5G5B5;
    if (known && (format == kTexFormatARGB32 || format == kTexFormatRGB24))
    {
        const int bytes = PixelBytes(desc.Format);
        const int outBytes = format == kTexFormatARGB32 ? 4 : 3;
        for (int r = 0; r < height; ++r)
        {
            // The image counts rows from the bottom: with destY 0 and height 4, surface row 0
            // lands in image row 3. Rows and columns outside the image are skipped one by one, so
            // a partly overlapping rectangle is clipped.
            const int imageRow = destY + height - 1 - r;
            if (imageRow < 0 || imageRow >= image.GetHeight())
                continue;
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(r) * locked.Pitch;
            uint8_t* out = image.GetRowPtr(imageRow);
            for (int i = 0; i < width; ++i)
            {
                const int column = destX + i;
                if (column < 0 || column >= image.GetWidth())
                    continue;
                uint8_t rgba[4];
                DecodePixel(desc.Format, row + i * bytes, rgba);
                uint8_t* px = out + column * outBytes;
                if (outBytes == 4)
                {
                    // ARGB32 stores alpha first, so the decoded R, G, B, A order is rotated by
                    // one.
                    px[0] = rgba[3];
                    px[1] = rgba[0];
                    px[2] = rgba[1];
                    px[3] = rgba[2];
                }
                else
                {
                    px[0] = rgba[0];
                    px[1] = rgba[1];
                    px[2] = rgba[2];
                }
            }
        }
    }
    copy->UnlockRect();
    copy->Release();
    return known || (format != kTexFormatARGB32 && format != kTexFormatRGB24);
}

void GfxDeviceD3D9::ResolveMSAASurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destHandle)
{
    auto* source = static_cast<RenderSurfaceD3D9*>(sourceHandle.object);
    auto* dest = static_cast<RenderSurfaceD3D9*>(destHandle.object);
    const char* warning = nullptr;
    // The order of the tests matters, because each relies on the earlier ones: the handles are
    // checked for null before their fields are read. The first mismatch decides the warning, and
    // nothing is copied.
    if (!source || !dest || !source->isColor || !dest->isColor)
        warning = "RenderTexture: Resolving non-color surfaces.";
    else if (!source->surface || !dest->surface)
        warning = "RenderTexture: Resolving NULL surfaces.";
    else if (source->dimension != dest->dimension)
        warning = "RenderTexture: Resolving surfaces of different types.";
    else if (source->format != dest->format)
        warning = "RenderTexture: Resolving surfaces of different formats.";
    else if (source->width != dest->width || source->height != dest->height)
        warning = "RenderTexture: Resolving surfaces of different sizes.";
    if (warning)
    {
        WarningString(warning);
        return;
    }
    if (IDirect3DDevice9* device = GetD3DDevice())
        device->StretchRect(source->surface, nullptr, dest->surface, nullptr, D3DTEXF_NONE);
}

void GfxDeviceD3D9::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                          int width, int height)
{
    auto* color = static_cast<RenderSurfaceD3D9*>(colorHandle.object);
    IDirect3DDevice9* device = GetD3DDevice();
    if (!color || !device)
        return;
    IDirect3DSurface9* target = nullptr;
    if (D3DFailed(device->GetRenderTarget(0, &target)) || !target)
        return;
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    // The cast yields null when the native texture is missing or not a plain 2D texture, and the
    // grab then does nothing but release the target.
    auto* texture = dynamic_cast<IDirect3DTexture9*>(static_cast<IDirect3DBaseTexture9*>(
        GetNativeTexturePointer(color->textureID)));
    IDirect3DSurface9* level = nullptr;
    if (texture && !D3DFailed(texture->GetSurfaceLevel(0, &level)) && level)
    {
        // The rectangle is flipped with the height of the bound target, not of the destination.
        // Without a destination rectangle, StretchRect fills the whole of level 0 and scales if
        // the sizes differ.
        const D3DRECT9 rect = FlipRect(x, y, width, height, int(desc.Height));
        device->StretchRect(target, &rect, level, nullptr, D3DTEXF_NONE);
        level->Release();
    }
    target->Release();
}

void GfxDeviceD3D9::ResolveDepthToTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    // The driver's RESZ extension: a point drawn with the magic point size
    // resolves the bound depth-stencil surface into the texture on sampler 0.
    auto* depth = static_cast<RenderSurfaceD3D9*>(depthHandle.object);
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device || !depth)
        return;
    // The previous call ended with the magic value in this state. Going back to 0 keeps it off the
    // draw below and makes the final write a change again.
    device->SetRenderState(D3DRS_POINTSIZE, 0);
    SetTexture(kShaderFragment, 0, 0, depth->textureID, 2, 0.0f);
    static const float kPoint[3] = {0, 0, 0};
    // The point is a dummy whose pixels do not matter; the draw makes the driver take in the
    // texture just bound to sampler 0. The stride of 12 is one position of three floats.
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, kPoint, 12);
    // Writing this state is what starts the resolve, so it has to come after the texture binding
    // and the draw.
    device->SetRenderState(D3DRS_POINTSIZE, D3DRS_POINTSIZE_RESZ);
}
