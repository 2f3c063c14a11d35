/*
 * Keeps mesh vertices and indices in Direct3D 9 buffers and draws from them. VBOD3D9 holds one
 * buffer per vertex stream plus an index buffer, filled by the update methods; its quad and
 * custom-index draws pass their indices through one index buffer shared by all instances.
 * DynamicVBOD3D9 serves geometry made on the fly: GetChunk locks room, the caller fills it,
 * ReleaseChunk unlocks it with the counts really used, and DrawChunk draws it, in that order. Both
 * the shared and the dynamic buffers are filled front to back and start over with a discarding
 * lock when the next request does not fit.
 */
#include "Runtime/GfxDevice/D3D/D3D9VBO.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Bytes before offset may still be read by draws already issued, so they must not be written again
// until a discarding lock has replaced the memory.
struct SharedIndexBuffer
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    int size = 0;   // bytes
    int offset = 0; // write position, bytes
};
SharedIndexBuffer s_Shared;

// At most this many indices go through the shared buffer per call.
constexpr int kMaxSharedIndices = 64000;

// The allocation record is removed first, while the pointer still names a live object; after
// Release the address could belong to something else. The caller's pointer ends up null, so a
// second call does nothing.
void ReleaseTracked(IUnknown9*& object)
{
    if (!object)
        return;
    UnregisterAllocation(object);
    object->Release();
    object = nullptr;
}
// A reference to a derived interface pointer cannot bind to IUnknown9*&, so the release works on a
// base copy and the caller's own pointer is cleared here.
template <class T> void ReleaseTrackedAs(T*& object)
{
    IUnknown9* base = object;
    ReleaseTracked(base);
    object = nullptr;
}

// Does nothing unless frame statistics are enabled. The callers pass the primitives sent to
// Direct3D, so a quad counts as two.
void CountDraw(int primitives, int vertices)
{
    GfxDeviceD3D9* device = GetRealGfxDeviceD3D9();
    if (!device || !device->GetFrameStats().statsEnabled)
        return;
    GfxDeviceStats& stats = device->GetFrameStats();
    ++stats.draws.calls;
    stats.draws.tris += primitives;
    stats.draws.verts += vertices;
}
} // namespace

// Direct3D 9 has no quads, so topology 2 is drawn as a triangle list and its indices must have
// been expanded before the draw.
uint32_t GetD3D9PrimitiveType(int topology)
{
    switch (topology)
    {
    case 0:
    case 2: return D3DPT_TRIANGLELIST;
    case 1: return D3DPT_TRIANGLESTRIP;
    case 3: return D3DPT_LINELIST;
    case 4: return D3DPT_LINESTRIP;
    case 5: return D3DPT_POINTLIST;
    default: return D3DPT_TRIANGLELIST;
    }
}

// Incomplete primitives at the end are dropped: 10 indices of topology 2 make 2 whole quads, hence
// 4 triangles. The tests for strips keep the unsigned subtraction from wrapping round on too few
// indices.
uint32_t GetD3D9PrimitiveCount(int topology, uint32_t n)
{
    switch (topology)
    {
    case 0: return n / 3;
    case 1: return n >= 2 ? n - 2 : 0;
    case 2: return n / 4 * 2;
    case 3: return n / 2;
    case 4: return n >= 1 ? n - 1 : 0;
    case 5: return n;
    default: return 0;
    }
}

// The shared index buffer.

uint16_t* ReserveSharedIndices(int count, int& outBytes)
{
    IDirect3DDevice9* device = GetD3DDevice();
    outBytes = 0;
    if (!device || count <= 0)
        return nullptr;
    // The count is cut to the limit, so the caller must go by outBytes and not by what it asked
    // for. 70000 indices give 128000 bytes, which is room for 64000.
    const int bytes = std::min(count, kMaxSharedIndices) * 2;
    // Small requests share a buffer of 32768 bytes, so 100 indices (200 bytes) leave room for many
    // more calls; 20000 indices need 40000 bytes and get exactly that.
    const int capacity = bytes < 32767 ? 32768 : bytes;
    // The buffer only grows. A new one starts at offset 0, and the size goes back to 0 if creation
    // fails, so the next call tries again.
    if (s_Shared.size < capacity)
    {
        ReleaseTrackedAs(s_Shared.buffer);
        s_Shared.size = capacity;
        s_Shared.offset = 0;
        const HRESULT hr = device->CreateIndexBuffer(uint32_t(capacity), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                     D3DFMT_INDEX16, D3DPOOL_DEFAULT, &s_Shared.buffer, nullptr);
        if (D3DFailed(hr) || !s_Shared.buffer)
        {
            PrintToLog("d3d: failed to create custom index buffer of size %d [%s]\n", capacity, GetD3D9ErrorString(hr));
            s_Shared.buffer = nullptr;
            s_Shared.size = 0;
            return nullptr;
        }
        RegisterAllocation(s_Shared.buffer, size_t(capacity), nullptr, __FILE__, __LINE__);
    }
    void* data = nullptr;
    // With 32768 bytes and the offset at 32700, a request for 200 does not fit. The discard lock
    // hands out fresh memory while the GPU may go on reading the old, so writing can restart at 0
    // without waiting.
    if (s_Shared.size < bytes + s_Shared.offset)
    {
        const HRESULT hr = s_Shared.buffer->Lock(0, uint32_t(bytes), &data, D3DLOCK_DISCARD);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock shared index buffer with discard [%s]\n", GetD3D9ErrorString(hr));
            return nullptr;
        }
        s_Shared.offset = 0;
    }
    else
    {
        // The no-overwrite flag promises that data of earlier draws is left alone, which holds
        // because all of it lies before the offset.
        const HRESULT hr = s_Shared.buffer->Lock(uint32_t(s_Shared.offset), uint32_t(bytes), &data,
                                                 D3DLOCK_NOOVERWRITE);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock shared index buffer, offset %i size %i [%s]\n", s_Shared.offset, bytes,
                       GetD3D9ErrorString(hr));
            return nullptr;
        }
    }
    // On success the buffer stays locked. The caller unlocks it, draws from the current offset,
    // and then moves the offset on.
    outBytes = bytes;
    return static_cast<uint16_t*>(data);
}

IDirect3DIndexBuffer9* GetSharedIndexBuffer()
{
    return s_Shared.buffer;
}
int GetSharedIndexOffset()
{
    return s_Shared.offset;
}
// To be called after the draw has taken its start index from the offset, and with the bytes really
// used. Without it the next reservation would overwrite indices that the GPU may not have read
// yet.
void AdvanceSharedIndexOffset(int bytes)
{
    s_Shared.offset += bytes;
}
// The buffer lives in the default pool, which must be emptied before a device reset. The next
// reservation makes a new one because the size is 0 again.
void ReleaseSharedIndexBuffer()
{
    ReleaseTrackedAs(s_Shared.buffer);
    s_Shared.size = 0;
    s_Shared.offset = 0;
}

// VBOD3D9.

VBOD3D9::VBOD3D9() = default;

VBOD3D9::~VBOD3D9()
{
    for (IDirect3DVertexBuffer9*& buffer : m_StreamBuffers)
        ReleaseTrackedAs(buffer);
    ReleaseTrackedAs(m_IndexBuffer);
}

// Each stream is handled by itself: a failure on one is logged and the loop goes on with the next.
// A buffer whose size in bytes is unchanged is kept and just refilled.
void VBOD3D9::UpdateVertexData(const VertexBufferData& data)
{
    IDirect3DDevice9* device = GetD3DDevice();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.streams[s];
        const int newSize = data.vertexCount * int(stream.stride);
        // Must be worked out before the new stream info is stored, and with the old m_VertexCount,
        // which is why that field is updated only at the end of the method.
        const int oldSize = int(m_StreamInfo[s].stride) * m_VertexCount;
        m_StreamInfo[s] = stream;
        if (newSize <= 0 || stream.channelMask == 0)
        {
            ReleaseTrackedAs(m_StreamBuffers[s]);
            continue;
        }
        // Dynamic streams go to the default pool, whose buffers do not survive a device reset (see
        // LoseDynamicBuffers); the others are managed, and Direct3D restores them itself.
        const bool dynamic = m_StreamModes[s] == kStreamModeDynamic;
        if (!m_StreamBuffers[s] || newSize != oldSize)
        {
            ReleaseTrackedAs(m_StreamBuffers[s]);
            if (!device)
                continue;
            const HRESULT hr =
                device->CreateVertexBuffer(uint32_t(newSize), dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY
                                                                      : D3DUSAGE_WRITEONLY,
                                           0, dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &m_StreamBuffers[s],
                                           nullptr);
            if (D3DFailed(hr) || !m_StreamBuffers[s])
            {
                PrintToLog("d3d: failed to create vertex buffer of size %d [%s]\n", newSize, GetD3D9ErrorString(hr));
                m_StreamBuffers[s] = nullptr;
                continue;
            }
            RegisterAllocation(m_StreamBuffers[s], size_t(newSize), this, __FILE__, __LINE__);
        }
        // The stream's bytes lie in the source at its offset; a source too
        // short for them is not copied.
        if (!data.buffer || size_t(stream.offset) + size_t(newSize) > size_t(data.bufferSize))
            continue;
        void* locked = nullptr;
        // A size of 0 locks the whole buffer. Discarding is allowed only on dynamic buffers, and
        // loses nothing here because the full stream is written.
        const HRESULT hr = m_StreamBuffers[s]->Lock(0, 0, &locked, dynamic ? D3DLOCK_DISCARD : 0);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock vertex buffer %p [%s]\n", static_cast<void*>(m_StreamBuffers[s]),
                       GetD3D9ErrorString(hr));
            continue;
        }
        std::memcpy(locked, data.buffer + stream.offset, size_t(newSize));
        m_StreamBuffers[s]->Unlock();
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    // Both cached declarations describe the old channel layout. Slot 0 is looked up again below,
    // while slot 1, with the default colour added, waits until BindStreams needs it.
    m_Declarations[1] = nullptr;
    m_Declarations[0] = nullptr;
    if (GfxDeviceD3D9* gfx = GetRealGfxDeviceD3D9())
    {
        ChannelLayout layout;
        for (int c = 0; c < kShaderChannelCount; ++c)
            layout.channels[size_t(c)] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format,
                                          m_Channels[c].dimension};
        m_Declarations[0] = gfx->VertexDeclarations().GetVertexDeclaration(device, layout);
    }
    m_VertexCount = data.vertexCount;
}

// Indices are 16-bit, two bytes each. With no indices the recorded size becomes 0, which makes
// DrawVBO return at once even though an older buffer may still be held.
void VBOD3D9::UpdateIndexData(const IndexBufferData& data)
{
    IDirect3DDevice9* device = GetD3DDevice();
    const int size = data.indices && data.count > 0 ? data.count * 2 : 0;
    // Bit 2 stands for topology 2, the quads. DrawVBO reads those indices back to expand them,
    // which a write-only buffer does not permit.
    const uint32_t usage = (data.hasTopologies & (1u << 2)) ? 0 : D3DUSAGE_WRITEONLY;
    if (size > 0 && device && (!m_IndexBuffer || size != m_IndexBufferSize))
    {
        // Kept only to choose and print the message; the buffer behind it is released before the
        // new one is created.
        IDirect3DIndexBuffer9* old = m_IndexBuffer;
        if (old)
            ReleaseTrackedAs(m_IndexBuffer);
        const HRESULT hr = device->CreateIndexBuffer(uint32_t(size), usage, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                     &m_IndexBuffer, nullptr);
        if (D3DFailed(hr) || !m_IndexBuffer)
        {
            m_IndexBuffer = nullptr;
            if (old)
                PrintToLog("d3d: failed to resize index buffer %p to size %d [%s]\n", static_cast<void*>(old), size,
                           GetD3D9ErrorString(hr));
            else
            {
                PrintToLog("d3d: failed to create index buffer of size %d [%s]\n", size, GetD3D9ErrorString(hr));
                return;
            }
        }
        else
            RegisterAllocation(m_IndexBuffer, size_t(size), this, __FILE__, __LINE__);
    }
    m_IndexBufferSize = size;
    // After a failed resize the size is recorded without a buffer, and DrawVBO then reports the
    // missing buffer and does not draw.
    if (size == 0 || !m_IndexBuffer)
        return;
    void* locked = nullptr;
    const HRESULT hr = m_IndexBuffer->Lock(0, 0, &locked, 0);
    if (D3DFailed(hr))
    {
        PrintToLog("d3d: failed to lock index buffer %p [%s]\n", static_cast<void*>(m_IndexBuffer),
                   GetD3D9ErrorString(hr));
        return;
    }
    std::memcpy(locked, data.indices, size_t(size));
    m_IndexBuffer->Unlock();
}

// Sets the stream sources and the declaration, and passes the channels on to the device's
// fixed-function key. The draw methods call it before PrepareForDraw.
void VBOD3D9::BindStreams(const VertexChannelBindings& channels)
{
    IDirect3DDevice9* device = GetD3DDevice();
    GfxDeviceD3D9* gfx = GetRealGfxDeviceD3D9();
    if (!device || !gfx)
        return;
    // Ends as the highest stream number without a buffer, or -1 when all are taken.
    int freeStream = -1;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_StreamBuffers[s])
            device->SetStreamSource(uint32_t(s), m_StreamBuffers[s], 0, m_StreamInfo[s].stride);
        else
            freeStream = s;
    }
    IDirect3DVertexDeclaration9* declaration = m_Declarations[0];
    const bool needsColor = (channels.GetSourceMap() & kShaderChannelsColor) != 0;
    // The draw wants vertex colours but the mesh has none, so they are supplied from the device's
    // default vertex stream through an unused stream.
    if (needsColor && m_Channels[kShaderChannelColor].dimension == 0)
    {
        if (freeStream < 0)
            ErrorString("Need a free stream to add default vertex colors!");
        else
        {
            if (!m_Declarations[1])
            {
                ChannelLayout layout;
                for (int c = 0; c < kShaderChannelCount; ++c)
                    layout.channels[size_t(c)] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format,
                                                  m_Channels[c].dimension};
                // One colour at offset 0 of the free stream; the other channels stay where the
                // mesh has them. The result is cached until UpdateVertexData clears it.
                layout.channels[kShaderChannelColor] = {uint8_t(freeStream), 0, kChannelFormatColor, 1};
                m_Declarations[1] = gfx->VertexDeclarations().GetVertexDeclaration(device, layout);
            }
            // The stride of 4 bytes is the size of one packed colour.
            device->SetStreamSource(uint32_t(freeStream), gfx->GetDefaultVertexStream(), 0, 4);
            declaration = m_Declarations[1];
        }
    }
    device->SetVertexDeclaration(declaration);
    gfx->UpdateFixedFunctionKeyFromChannels(channels);
}

// firstIndexByte is an offset in bytes and is halved to get the start index: byte 24 is index 12.
// Quads are expanded into the shared index buffer, while other topologies draw straight from the
// mesh's own.
void VBOD3D9::DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                      int firstVertex, int vertexCount)
{
    // A mesh without indices is skipped silently, whereas a missing buffer below is logged.
    if (m_IndexBufferSize == 0)
        return;
    IDirect3DDevice9* device = GetD3DDevice();
    GfxDeviceD3D9* gfx = GetRealGfxDeviceD3D9();
    if (!m_StreamBuffers[0] || !m_IndexBuffer || !device || !gfx)
    {
        PrintToLog("d3d: VB or IB is null\n");
        return;
    }
    BindStreams(channels);
    gfx->PrepareForDraw(false);
    uint32_t primitives = GetD3D9PrimitiveCount(topology, uint32_t(indexCount));
    uint32_t startIndex = uint32_t(firstIndexByte / 2);
    if (topology == 2)
    {
        const int quads = int(indexCount / 4);
        int bytes = 0;
        // Each quad of 4 indices becomes two triangles of 6. No whole quad means a count of 0, for
        // which the reservation answers null and the draw ends.
        uint16_t* shared = ReserveSharedIndices(quads * 6, bytes);
        if (!shared)
            return;
        void* source = nullptr;
        if (D3DFailed(m_IndexBuffer->Lock(uint32_t(firstIndexByte), uint32_t(indexCount * 2), &source,
                                          D3DLOCK_READONLY)))
        {
            // The reservation succeeded, so the shared buffer is locked and has to be unlocked on
            // this way out too. The offset stays, as nothing was drawn from it.
            GetSharedIndexBuffer()->Unlock();
            return;
        }
        // As many quads as the reservation holds.
        const int written = ExpandQuadIndicesToTriangles(shared, size_t(bytes), static_cast<const uint16_t*>(source),
                                                         quads);
        m_IndexBuffer->Unlock();
        GetSharedIndexBuffer()->Unlock();
        // Counted from the quads really written: 8 source indices give 2 quads, 4 triangles and 12
        // new indices, which move the shared offset on by 24 bytes.
        primitives = uint32_t(written) * 2;
        // Read only after the reservation, which may have put the offset back to 0.
        startIndex = uint32_t(GetSharedIndexOffset() / 2);
        device->SetIndices(GetSharedIndexBuffer());
        AdvanceSharedIndexOffset(written * 12);
    }
    else
        device->SetIndices(m_IndexBuffer);
    device->DrawIndexedPrimitive(GetD3D9PrimitiveType(topology), 0, uint32_t(firstVertex), uint32_t(vertexCount),
                                 startIndex, primitives);
    CountDraw(int(primitives), vertexCount);
}

// Draws this object's vertices with indices from the caller's memory. They are copied into the
// shared buffer before the call returns, so the caller may reuse its array afterwards. The vertex
// range goes to Direct3D as a start and a length, with the end exclusive, while drawVertexCount is
// used only for the statistics.
void VBOD3D9::DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                                int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount)
{
    IDirect3DDevice9* device = GetD3DDevice();
    GfxDeviceD3D9* gfx = GetRealGfxDeviceD3D9();
    if (!m_StreamBuffers[0] || !device || !gfx)
    {
        PrintToLog("d3d: VB is null\n");
        return;
    }
    int bytes = 0;
    uint16_t* shared = ReserveSharedIndices(indexCount, bytes);
    if (!shared)
        return;
    // Only what the reservation holds is copied and drawn (at most 64000
    // indices): the rest would land past the locked range.
    std::memcpy(shared, indices, size_t(bytes));
    // The buffer must be unlocked before a draw may read from it.
    GetSharedIndexBuffer()->Unlock();
    BindStreams(channels);
    gfx->PrepareForDraw(false);
    device->SetIndices(GetSharedIndexBuffer());
    // Taken from the bytes copied and not from indexCount: of 70000 triangle-list indices 64000
    // are copied, which makes 21333 triangles.
    const uint32_t primitives = GetD3D9PrimitiveCount(topology, uint32_t(bytes / 2));
    device->DrawIndexedPrimitive(GetD3D9PrimitiveType(topology), 0, uint32_t(vertexRangeBegin),
                                 uint32_t(vertexRangeEnd - vertexRangeBegin), uint32_t(GetSharedIndexOffset() / 2),
                                 primitives);
    AdvanceSharedIndexOffset(bytes);
    CountDraw(int(primitives), drawVertexCount);
}

// On success the stream's buffer stays locked until UnmapVertexStream is called for the same
// stream. On failure out is left untouched.
bool VBOD3D9::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (stream >= kMaxVertexStreams || !m_StreamBuffers[stream])
    {
        PrintToLog("d3d: attempt to map null vertex buffer\n");
        return false;
    }
    void* data = nullptr;
    // A dynamic stream is mapped with discard, so its former contents are gone and the caller has
    // to write all the vertices it wants to keep. Other streams keep what they held.
    const HRESULT hr =
        m_StreamBuffers[stream]->Lock(0, 0, &data, m_StreamModes[stream] == kStreamModeDynamic ? D3DLOCK_DISCARD : 0);
    if (D3DFailed(hr))
    {
        PrintToLog("d3d: failed to map vertex buffer %p of size %i [%s]\n", static_cast<void*>(m_StreamBuffers[stream]),
                   int(m_StreamInfo[stream].stride) * m_VertexCount, GetD3D9ErrorString(hr));
        return false;
    }
    m_IsStreamMapped[stream] = true;
    out.buffer = static_cast<uint8_t*>(data);
    out.channelMask = m_StreamInfo[stream].channelMask;
    out.stride = int(m_StreamInfo[stream].stride);
    out.vertexCount = m_VertexCount;
    return true;
}

// The mapped flag is cleared even if the buffer has gone in the meantime; only the unlock needs
// the buffer.
void VBOD3D9::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_IsStreamMapped[stream] = false;
    if (m_StreamBuffers[stream])
        m_StreamBuffers[stream]->Unlock();
}

// A stream that has channels but no buffer counts as lost, whether its buffer was dropped by
// LoseDynamicBuffers or could not be created.
bool VBOD3D9::IsVertexBufferLost() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamInfo[s].channelMask && !m_StreamBuffers[s])
            return true;
    return false;
}

// A Direct3D 9 device cannot be reset while default-pool resources exist, so these are dropped
// beforehand. The stream info stays, which lets IsVertexBufferLost report the loss; the data must
// then be supplied again through UpdateVertexData.
int VBOD3D9::LoseDynamicBuffers()
{
    int released = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamModes[s] == kStreamModeDynamic && m_StreamBuffers[s])
        {
            ReleaseTrackedAs(m_StreamBuffers[s]);
            ++released;
        }
    return released;
}

// DynamicVBOD3D9.

DynamicVBOD3D9::DynamicVBOD3D9() = default;

DynamicVBOD3D9::~DynamicVBOD3D9()
{
    ReleaseTrackedAs(m_VertexBuffer);
    ReleaseTrackedAs(m_IndexBuffer);
    ReleaseTrackedAs(m_QuadsIndexBuffer);
}

// Locks room for the largest chunk the caller may write and hands out the pointers, which are null
// on failure. Say 100 vertices of 24 bytes are asked for and used each time: the first call makes
// a buffer of 4800 bytes, the second continues at byte 2400 with first vertex 100, and the third
// no longer fits and discards.
bool DynamicVBOD3D9::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                              void** outVertices, void** outIndices)
{
    IDirect3DDevice9* device = GetD3DDevice();
    GfxDeviceD3D9* gfx = GetRealGfxDeviceD3D9();
    if (outVertices)
        *outVertices = nullptr;
    if (outIndices)
        *outIndices = nullptr;
    m_ChunkLocked = true;
    m_RenderMode = renderMode;
    if (maxVertices <= 0)
        maxVertices = 8;
    m_ChannelMask = channelMask;
    m_Stride = GetChannelStride(channelMask);
    // The declaration depends only on the channel mask, so it is looked up again only when the
    // mask changes or none is held yet.
    if (channelMask != m_LastChannelMask || !m_Declaration)
    {
        m_Declaration = gfx ? gfx->VertexDeclarations().GetVertexDeclarationForChannels(device, channelMask) : nullptr;
        m_LastChannelMask = channelMask;
    }
    const int needed = maxVertices * m_Stride;
    if (!device || m_Stride <= 0)
    {
        m_ChunkLocked = false;
        return false;
    }
    if (m_VertexBufferSize < needed)
    {
        // Twice the need, so a chunk of the same size can follow without a discard. The size is
        // kept if creation fails, and the next call tries again because the buffer is still null.
        m_VertexBufferSize = needed * 2;
        ReleaseTrackedAs(m_VertexBuffer);
    }
    if (!m_VertexBuffer)
    {
        const HRESULT hr = device->CreateVertexBuffer(uint32_t(m_VertexBufferSize), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                      0, D3DPOOL_DEFAULT, &m_VertexBuffer, nullptr);
        if (D3DFailed(hr) || !m_VertexBuffer)
        {
            PrintToLog("d3d: failed to create dynamic vertex buffer of size %d [%s]\n", m_VertexBufferSize,
                       GetD3D9ErrorString(hr));
            m_VertexBuffer = nullptr;
            m_ChunkLocked = false;
            return false;
        }
        RegisterAllocation(m_VertexBuffer, size_t(m_VertexBufferSize), this, __FILE__, __LINE__);
        m_VertexOffset = 0;
    }
    // Rounds up to a whole vertex, as the chunk before may have had another stride: offset 100
    // with stride 24 becomes 120. The start can then be given to the draw as a vertex number, here
    // 5.
    m_VertexOffset = (m_VertexOffset + m_Stride - 1) / m_Stride * m_Stride;
    void* vertices = nullptr;
    if (m_VertexBufferSize < needed + m_VertexOffset)
    {
        const HRESULT hr = m_VertexBuffer->Lock(0, uint32_t(needed), &vertices, D3DLOCK_DISCARD);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock dynamic vertex buffer with discard [%s]\n", GetD3D9ErrorString(hr));
            m_ChunkLocked = false;
            return false;
        }
        m_VertexOffset = 0;
    }
    else
    {
        const HRESULT hr = m_VertexBuffer->Lock(uint32_t(m_VertexOffset), uint32_t(needed), &vertices,
                                                D3DLOCK_NOOVERWRITE);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock vertex index buffer, offset %i size %i [%s]\n", m_VertexOffset, needed,
                       GetD3D9ErrorString(hr));
            m_ChunkLocked = false;
            return false;
        }
    }
    m_FirstVertex = m_VertexOffset / m_Stride;
    if (outVertices)
        *outVertices = vertices;
    // Strips and quads take no indices from the caller: strips are drawn unindexed, and quads use
    // the fixed buffer of MakeQuadsIndexBuffer.
    if (maxIndices > 0 && renderMode != kModeTriangleStrip && renderMode != kModeQuads)
    {
        const int indexBytes = maxIndices * 2;
        if (m_IndexBufferSize < indexBytes)
        {
            // Four bytes per requested index is room for twice the number, as with the vertices.
            m_IndexBufferSize = maxIndices * 4;
            ReleaseTrackedAs(m_IndexBuffer);
        }
        if (!m_IndexBuffer)
        {
            const HRESULT hr = device->CreateIndexBuffer(uint32_t(m_IndexBufferSize),
                                                         D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                         D3DPOOL_DEFAULT, &m_IndexBuffer, nullptr);
            if (D3DFailed(hr) || !m_IndexBuffer)
            {
                PrintToLog("d3d: failed to create dynamic index buffer of size %d [%s]\n", m_IndexBufferSize,
                           GetD3D9ErrorString(hr));
                m_IndexBuffer = nullptr;
                // The vertex buffer is already locked at this point. It is unlocked and its
                // pointer taken back, so the caller never sees half a chunk.
                m_VertexBuffer->Unlock();
                if (outVertices)
                    *outVertices = nullptr;
                m_ChunkLocked = false;
                return false;
            }
            RegisterAllocation(m_IndexBuffer, size_t(m_IndexBufferSize), this, __FILE__, __LINE__);
            m_IndexOffset = 0;
        }
        void* indices = nullptr;
        HRESULT hr;
        if (m_IndexBufferSize < indexBytes + m_IndexOffset)
        {
            hr = m_IndexBuffer->Lock(0, uint32_t(indexBytes), &indices, D3DLOCK_DISCARD);
            if (D3DFailed(hr))
                PrintToLog("d3d: failed to lock dynamic index buffer with discard [%s]\n", GetD3D9ErrorString(hr));
            else
                m_IndexOffset = 0;
        }
        else
        {
            hr = m_IndexBuffer->Lock(uint32_t(m_IndexOffset), uint32_t(indexBytes), &indices, D3DLOCK_NOOVERWRITE);
            if (D3DFailed(hr))
                PrintToLog("d3d: failed to lock dynamic index buffer, offset %i size %i [%s]\n", m_IndexOffset,
                           indexBytes, GetD3D9ErrorString(hr));
        }
        if (D3DFailed(hr))
        {
            m_VertexBuffer->Unlock();
            if (outVertices)
                *outVertices = nullptr;
            m_ChunkLocked = false;
            return false;
        }
        m_FirstIndex = m_IndexOffset / 2;
        if (outIndices)
            *outIndices = indices;
    }
    return true;
}

// Ends the chunk begun by GetChunk. The counts are what the caller really wrote, and must not
// exceed what it asked for, since only that much was locked.
void DynamicVBOD3D9::ReleaseChunk(int actualVertices, int actualIndices)
{
    m_ChunkLocked = false;
    m_VertexCount = actualVertices;
    m_IndexCount = actualIndices;
    const bool indexed = m_RenderMode != kModeTriangleStrip && m_RenderMode != kModeQuads;
    if (m_VertexBuffer)
        m_VertexBuffer->Unlock();
    if (indexed && m_IndexBuffer)
        m_IndexBuffer->Unlock();
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        // A mask of 0 makes DrawChunk do nothing. The offsets are not moved, so the next chunk
        // takes the same place.
        m_ChannelMask = 0;
        return;
    }
    // Moves on by the part used and not by the part locked, so the next chunk follows directly.
    // DrawChunk is unaffected, because GetChunk has stored the first vertex and first index.
    m_VertexOffset += actualVertices * m_Stride;
    if (indexed)
        m_IndexOffset += actualIndices * 2;
}

// Makes the index buffer for quads once and keeps it. A failure is remembered and not tried again,
// but a missing device is not counted as one.
bool DynamicVBOD3D9::MakeQuadsIndexBuffer()
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (m_QuadsIndexBuffer || m_QuadsIndexBufferFailed || !device)
        return m_QuadsIndexBuffer != nullptr;
    const uint32_t bytes = kMaxQuads * 6 * 2;
    HRESULT hr = device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                           &m_QuadsIndexBuffer, nullptr);
    if (D3DFailed(hr) || !m_QuadsIndexBuffer)
    {
        PrintToLog("d3d: failed to create quads index buffer [%s]\n", GetD3D9ErrorString(hr));
        m_QuadsIndexBuffer = nullptr;
        m_QuadsIndexBufferFailed = true;
        return false;
    }
    void* data = nullptr;
    hr = m_QuadsIndexBuffer->Lock(0, 0, &data, 0);
    if (D3DFailed(hr))
    {
        PrintToLog("d3d: failed to lock quads index buffer [%s]\n", GetD3D9ErrorString(hr));
        // Released directly because the buffer is registered as an allocation only after the lock
        // has succeeded.
        m_QuadsIndexBuffer->Release();
        m_QuadsIndexBuffer = nullptr;
        m_QuadsIndexBufferFailed = true;
        return false;
    }
    RegisterAllocation(m_QuadsIndexBuffer, bytes, this, __FILE__, __LINE__);
    uint16_t* i = static_cast<uint16_t*>(data);
    for (int q = 0; q < kMaxQuads; ++q, i += 6)
    {
        // Quad 1 starts at vertex 4 and gets the triangles 5, 6, 4 and 6, 7, 4. With 16380 quads
        // the highest index is 65519, which still fits in 16 bits.
        const uint16_t b = uint16_t(4 * q);
        i[0] = uint16_t(b + 1);
        i[1] = uint16_t(b + 2);
        i[2] = b;
        i[3] = uint16_t(b + 2);
        i[4] = uint16_t(b + 3);
        i[5] = b;
    }
    m_QuadsIndexBuffer->Unlock();
    return true;
}

// Draws the chunk that ReleaseChunk closed last. Offsets and counts are only read, so the same
// chunk can be drawn again until the next GetChunk.
void DynamicVBOD3D9::DrawChunk(const VertexChannelBindings& channels)
{
    IDirect3DDevice9* device = GetD3DDevice();
    GfxDeviceD3D9* gfx = GetRealGfxDeviceD3D9();
    if (m_ChannelMask == 0 || !device || !gfx || !m_VertexBuffer)
        return;
    device->SetStreamSource(0, m_VertexBuffer, 0, uint32_t(m_Stride));
    device->SetVertexDeclaration(m_Declaration);
    gfx->UpdateFixedFunctionKeyFromChannels(channels);
    gfx->PrepareForDraw(false);
    const uint32_t v = uint32_t(m_VertexCount), i = uint32_t(m_IndexCount);
    uint32_t primitives = 0;
    switch (m_RenderMode)
    {
    case kModeTriangleStrip:
        primitives = v >= 2 ? v - 2 : 0;
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, uint32_t(m_FirstVertex), primitives);
        break;
    case kModeQuads:
        if (!MakeQuadsIndexBuffer())
            break;
        device->SetIndices(m_QuadsIndexBuffer);
        // The quads index buffer holds 16380 quads: a longer chunk is drawn
        // in parts, each from its own first vertex.
        for (uint32_t done = 0; done < v / 4;)
        {
            // The same indices serve each part, because the base vertex is moved instead. 80000
            // vertices are 20000 quads: 16380 are drawn from the first vertex, then 3620 from
            // 65520 vertices further on.
            const uint32_t quads = std::min<uint32_t>(v / 4 - done, kMaxQuads);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(uint32_t(m_FirstVertex) + done * 4), 0,
                                         quads * 4, 0, quads * 2);
            done += quads;
        }
        primitives = v / 4 * 2;
        break;
    default:
    {
        // A mode not named below is drawn as an indexed triangle list.
        uint32_t type = D3DPT_TRIANGLELIST;
        primitives = i / 3;
        if (m_RenderMode == kModeIndexedStrip)
        {
            type = D3DPT_TRIANGLESTRIP;
            primitives = i >= 2 ? i - 2 : 0;
        }
        else if (m_RenderMode == kModeIndexedLines)
        {
            type = D3DPT_LINELIST;
            primitives = i / 2;
        }
        else if (m_RenderMode == kModeIndexedPoints)
        {
            type = D3DPT_POINTLIST;
            primitives = i;
        }
        device->SetIndices(m_IndexBuffer);
        // The caller's indices count from the start of the chunk; m_FirstVertex is added to each
        // as the base vertex, so the caller need not know where in the buffer its vertices landed.
        device->DrawIndexedPrimitive(type, m_FirstVertex, 0, v, uint32_t(m_FirstIndex), primitives);
        break;
    }
    }
    CountDraw(int(primitives), int(v));
}
