/*
 * Implements the parts of the drawing-free device that need more than an inline body: shared
 * render states, screen surface records, vertex buffers and the creation function. State and
 * surface requests ignore their arguments and answer with objects that live in this file, so
 * nothing is allocated or released for them. Vertex data does get real memory, because callers
 * write through the pointers they are given. CreateNullGfxDevice sets the capabilities first and
 * then builds the device, whose constructor hooks up the screen surfaces.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Everything this file keeps for the process, as it is at process start: the
// screen's records, never freed, which every surface request answers. The
// reset rewrites them in place, so handles already given out stay valid.
struct NullGfxDeviceState
{
    RenderSurfaceBase screenColorSurface = {TextureID(), 0, 0, 1, 0, kSurfaceColor | kSurfaceBackBuffer};
    RenderSurfaceBase screenDepthSurface = {TextureID(), 0, 0, 1, 0, kSurfaceBackBuffer};
};
NullGfxDeviceState s_NullGfxDeviceState;

void ResetNullGfxDeviceState()
{
    s_NullGfxDeviceState = NullGfxDeviceState();
}
const bool s_NullGfxDeviceStateResetRegistered = RegisterStateReset(ResetNullGfxDeviceState, kStateResetGraphicsDevice);

// GetWorldMatrix and its siblings return pointers into these constants, so the pointers outlive
// the device and never show what a setter was given.
const Matrix4x4f s_ZeroWorld;
const Matrix4x4f s_ZeroView;
const Matrix4x4f s_ZeroProjection;

DeviceBlendState MakeDefaultBlend()
{
    DeviceBlendState state;
    state.sourceState = GfxBlendState(); // One/Zero, One/Zero, Add, Add, 15, Disabled, off
    return state;
}
DeviceDepthState MakeDefaultDepth()
{
    DeviceDepthState state;
    state.sourceState.depthWrite = 1;
    state.sourceState.depthFunc = kFuncLess;
    return state;
}
DeviceStencilState MakeDefaultStencil()
{
    DeviceStencilState state;
    state.sourceState = GfxStencilState(); // off, 255, 255, Always, Keep
    return state;
}
DeviceRasterState MakeDefaultRaster()
{
    DeviceRasterState state;
    state.sourceState = GfxRasterState(); // cull Back, no bias
    return state;
}
// One object of each kind serves every request, so two different blend descriptions yield the same
// pointer. The caller must not free them.
const DeviceBlendState s_DefaultBlend = MakeDefaultBlend();
const DeviceDepthState s_DefaultDepth = MakeDefaultDepth();
const DeviceStencilState s_DefaultStencil = MakeDefaultStencil();
const DeviceRasterState s_DefaultRaster = MakeDefaultRaster();

// The null device's vertex buffer: a system-memory copy of its mappable
// streams, so vertex streams can be mapped and written, but nothing is drawn.
class NullVBO final : public SystemMemoryVBO
{
public:
    void UpdateVertexData(const VertexBufferData& data) override { BuildSourceCopy(data, CopyWritableStreams); }
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const VertexChannelBindings&, size_t, size_t, int, int, int) override {}
    void DrawCustomIndexed(const VertexChannelBindings&, void*, int, int, int, int, int) override {}
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override { return 0; }
};

} // namespace

// Scratch memory behind the chunk protocol: GetChunk hands out room to write, ReleaseChunk records
// what was used, DrawChunk drops it. The vertex and index blocks are owned here and reused from
// one chunk to the next.
class NullGfxDevice::NullDynamicVBO final : public DynamicVBO
{
public:
    ~NullDynamicVBO() override
    {
        // Either block is null if no chunk ever asked for it, so KAVIO_FREE has to accept null;
        // Grow relies on the same on its first call.
        KAVIO_FREE(kMemDynamicGeometry, m_Vertices);
        KAVIO_FREE(kMemDynamicGeometry, m_Indices);
    }

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override
    {
        m_Locked = true;
        m_ChannelMask = channelMask;
        m_RenderMode = renderMode;
        m_Stride = GetChannelStride(channelMask);
        // A count of zero or less still gets room for 8 vertices: with a stride of 24 bytes that
        // is 192 bytes, while 100 vertices take 2400.
        const size_t vertexBytes = size_t(maxVertices > 0 ? maxVertices : 8) * size_t(m_Stride);
        Grow(m_Vertices, m_VertexCapacity, vertexBytes);
        if (outVertices)
            *outVertices = m_Vertices;
        // Other modes leave *outIndices as the caller had it. An index takes two bytes, so 300 of
        // them need 600.
        if (maxIndices > 0 && (renderMode == kDrawIndexedTriangles || renderMode == kDrawIndexedQuads))
        {
            Grow(m_Indices, m_IndexCapacity, size_t(maxIndices) * 2);
            if (outIndices)
                *outIndices = m_Indices;
        }
        return true;
    }

    void ReleaseChunk(int actualVertices, int actualIndices) override
    {
        m_Locked = false;
        m_LastVertexCount = actualVertices;
        m_LastIndexCount = actualIndices;
        // The mode is the one stored by GetChunk, so a release has to follow its own GetChunk. 12
        // vertices with 0 indices count as empty in an indexed mode but not in the others.
        const bool indexed = m_RenderMode == kDrawIndexedTriangles || m_RenderMode == kDrawIndexedQuads;
        if (actualVertices == 0 || (indexed && actualIndices == 0))
            m_ChannelMask = 0; // the chunk counts as empty
    }

    void DrawChunk(const VertexChannelBindings&) override {}

    bool IsLocked() const { return m_Locked; }

private:
    // The arrays only grow.
    static void Grow(uint8_t*& block, size_t& capacity, size_t bytes)
    {
        if (bytes <= capacity)
            return;
        // The old contents are dropped, not copied, so pointers from an earlier chunk end here
        // once a larger one is requested.
        KAVIO_FREE(kMemDynamicGeometry, block);
        block = static_cast<uint8_t*>(KAVIO_MALLOC(kMemDynamicGeometry, bytes));
        capacity = bytes;
    }

    bool m_Locked = false;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    int m_LastVertexCount = 0;
    int m_LastIndexCount = 0;
    int m_RenderMode = 0;
    uint8_t* m_Vertices = nullptr;
    size_t m_VertexCapacity = 0;
    uint8_t* m_Indices = nullptr;
    size_t m_IndexCapacity = 0;
};

NullGfxDevice::NullGfxDevice()
{
    ClearFrameStats();
    m_IsThreadable = false;
    m_IsRecording = false;
    m_Renderer = kGfxRendererNull;
    m_UsesOpenGLConventions = false;
    m_UsesHalfTexelOffset = false;
    m_MaxQueuedFrames = -1;
    // The handles point at the process-wide records, which is why the destructor has nothing to
    // release for them.
    SetScreenColorSurface(RenderSurfaceHandle(&s_NullGfxDeviceState.screenColorSurface));
    SetScreenDepthSurface(RenderSurfaceHandle(&s_NullGfxDeviceState.screenDepthSurface));
}

NullGfxDevice::~NullGfxDevice()
{
    if (m_DynamicVBO)
        KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
}

VBO* NullGfxDevice::CreateVBO()
{
    VBO* vbo = KAVIO_NEW(NullVBO, kMemGfxDevice);
    // Paired with UnlinkVBO in DeleteVBO, which must run before the object is freed or the device
    // would keep a link to dead memory.
    LinkVBO(vbo);
    return vbo;
}

void NullGfxDevice::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    UnlinkVBO(vbo);
    KAVIO_DELETE(vbo, kMemGfxDevice);
}

DynamicVBO& NullGfxDevice::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = KAVIO_NEW(NullDynamicVBO, kMemGfxDevice);
    return *m_DynamicVBO;
}

const DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState&)
{
    return &s_DefaultBlend;
}
const DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState&)
{
    return &s_DefaultDepth;
}
const DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState&)
{
    return &s_DefaultStencil;
}
const DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState&)
{
    return &s_DefaultRaster;
}
RenderSurfaceHandle NullGfxDevice::CreateColorSurface(TextureID, int, int, int, int, int, int, uint32_t)
{
    return RenderSurfaceHandle(&s_NullGfxDeviceState.screenColorSurface);
}
RenderSurfaceHandle NullGfxDevice::CreateDepthSurface(TextureID, int, int, int, int, int, uint32_t)
{
    return RenderSurfaceHandle(&s_NullGfxDeviceState.screenDepthSurface);
}
const float* NullGfxDevice::GetWorldMatrix() const
{
    return s_ZeroWorld.GetPtr();
}
const float* NullGfxDevice::GetViewMatrix() const
{
    return s_ZeroView.GetPtr();
}
const float* NullGfxDevice::GetProjectionMatrix() const
{
    return s_ZeroProjection.GetPtr();
}
const float* NullGfxDevice::GetApiProjectionMatrix() const
{
    return s_ZeroProjection.GetPtr();
}

GfxDevice* CreateNullGfxDevice()
{
    // Runs before the allocation, so the null capabilities stay in place even when the function
    // returns null.
    gGraphicsCaps.InitNull();
    void* memory = KAVIO_MALLOC_NULL(kMemGfxDevice, sizeof(NullGfxDevice));
    if (!memory)
        return nullptr;
    return new (memory) NullGfxDevice;
}

bool NullGfxDevice::CaptureScreenshot(int, int, int, int, uint8_t*)
{
    // No back buffer: the capture succeeds and the destination keeps what
    // it held.
    return true;
}
