#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Process-wide records, never freed: every surface request answers them.
RenderSurfaceBase s_ScreenColorSurface = {TextureID(), 0, 0, 1, 0, kSurfaceColor | kSurfaceBackBuffer};
RenderSurfaceBase s_ScreenDepthSurface = {TextureID(), 0, 0, 1, 0, kSurfaceBackBuffer};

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

class NullDynamicVBO final : public DynamicVBO
{
public:
    ~NullDynamicVBO() override
    {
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
        const size_t vertexBytes = size_t(maxVertices > 0 ? maxVertices : 8) * size_t(m_Stride);
        Grow(m_Vertices, m_VertexCapacity, vertexBytes);
        if (outVertices)
            *outVertices = m_Vertices;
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

class NullGfxDevice final : public GfxDevice
{
public:
    NullGfxDevice()
    {
        ClearFrameStats();
        m_IsThreadable = false;
        m_IsRecording = false;
        m_Renderer = kGfxRendererNull;
        m_UsesOpenGLConventions = false;
        m_UsesHalfTexelOffset = false;
        m_MaxQueuedFrames = -1;
        SetScreenColorSurface(RenderSurfaceHandle(&s_ScreenColorSurface));
        SetScreenDepthSurface(RenderSurfaceHandle(&s_ScreenDepthSurface));
    }
    ~NullGfxDevice() override
    {
        if (m_DynamicVBO)
            KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
    }

    void InvalidateState() override {}
    void Clear(int, const float*, float, int) override {}
    void SetProjectionFlipped(bool) override {}

    const DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return &s_DefaultBlend; }
    const DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return &s_DefaultDepth; }
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return &s_DefaultStencil; }
    const DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return &s_DefaultRaster; }

    void SetBlendState(const DeviceBlendState*, float) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetRevertBackfacing(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float*) override {}
    void SetViewMatrix(const float*) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    void GetModelViewMatrix(float outMatrix[16]) const override { std::memset(outMatrix, 0, 16 * sizeof(float)); }
    const float* GetWorldMatrix() const override { return s_ZeroWorld.GetPtr(); }
    const float* GetViewMatrix() const override { return s_ZeroView.GetPtr(); }
    const float* GetProjectionMatrix() const override { return s_ZeroProjection.GetPtr(); }
    const float* GetApiProjectionMatrix() const override { return s_ZeroProjection.GetPtr(); }
    void SetNormalizationAndFlip(int, bool) override {}
    void SetFFLighting(bool, bool, int) override {}
    void SetMaterial(const float*, const float*, const float*, const float*, float) override {}
    void SetColor(const float*) override {}
    void SetViewport(int, int, int, int) override {}
    void GetViewport(int outRect[4]) const override { FillUnitRect(outRect); }
    void SetScissorRect(int, int, int, int) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int outRect[4]) const override { FillUnitRect(outRect); }

    TextureCombinersHandle CreateTextureCombiners(int, const ShaderLabTexEnv*, const PropertySheet*, bool,
                                                  bool) override
    {
        return TextureCombinersHandle(this); // non-null, whatever the stages
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override { combiners = TextureCombinersHandle(); }
    void SetTextureCombiners(TextureCombinersHandle, const PropertySheet*) override {}
    void SetTexture(int, int, int, TextureID, int, float) override {}
    void SetTextureParams(TextureID, int, int, int, int, bool, int) override {}
    void SetTextureTransform(int, int, int, bool, const float*) override {}
    void SetTextureName(TextureID, const char*) override {}

    void SetShadersMainThread(GpuProgram**, const PropertySheet*) override {}
    bool HasShaderBound(int) const override { return false; }
    void ForgetGpuProgram(GpuProgram* program) override { DeleteGpuProgram(program); } // nothing is bound
    void RegisterConstantBuffer(int, int) override {}
    void DisableLights(int) override {}
    void SetLight(int, const GfxVertexLight&) override {}
    void SetAmbient(const float*) override {}
    void EnableFog(const GfxFogParams&) override {}
    void DisableFog() override {}

    VBO* CreateVBO() override
    {
        VBO* vbo = KAVIO_NEW(NullVBO, kMemGfxDevice);
        LinkVBO(vbo);
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override
    {
        if (!vbo)
            return;
        UnlinkVBO(vbo);
        KAVIO_DELETE(vbo, kMemGfxDevice);
    }
    DynamicVBO& GetDynamicVBO() override
    {
        if (!m_DynamicVBO)
            m_DynamicVBO = KAVIO_NEW(NullDynamicVBO, kMemGfxDevice);
        return *m_DynamicVBO;
    }

    GpuSkinner* CreateGpuSkinner() override { return nullptr; }

    RenderSurfaceHandle CreateColorSurface(TextureID, int, int, int, int, int, int, uint32_t) override
    {
        return RenderSurfaceHandle(&s_ScreenColorSurface);
    }
    RenderSurfaceHandle CreateDepthSurface(TextureID, int, int, int, int, int, uint32_t) override
    {
        return RenderSurfaceHandle(&s_ScreenDepthSurface);
    }
    void DestroySurface(RenderSurfaceHandle&) override {} // the caller's handle stays
    void SetRenderTargets(int, RenderSurfaceHandle*, RenderSurfaceHandle, int, int) override {}
    void ResolveMSAASurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    void ResolveDepthToTexture(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    RenderSurfaceHandle GetBoundColorSurface(int) const override { return RenderSurfaceHandle(); }
    RenderSurfaceHandle GetBoundDepthSurface() const override { return RenderSurfaceHandle(); }
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}

    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}

    bool ShouldPresentAtFrameEnd() const override { return false; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void Present() override {}
    bool IsValidState() override { return true; }
    void WaitForGpu() override {}
    uint32_t InsertCPUFence() override { return 0; }
    uint32_t GetNextCPUFence() override { return 0; }
    void WaitOnCPUFence(uint32_t) override {}
    void AcquireContextOwnership() override {}
    void ReleaseContextOwnership() override {}

    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int, float, float, float) override {}
    void ImmediateBegin(int) override {}
    void ImmediateEnd() override {}

    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return true; } // no pixel is written
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return true; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void PrepareForDraw(bool) override {}
    bool IsTexCoordSet0Routed() const override { return false; }
    bool IsUnitOnTexCoordSet0(int) const override { return false; }
    bool IsTexCoordSet1Routed() const override { return false; }
    bool IsUnitOnTexCoordSet1(int) const override { return false; }

    int GetRenderTargetWidth() const override { return 0; }
    int GetRenderTargetHeight() const override { return 0; }
    void SetRenderTargetSize(int, int) override {}
    void SetWindowSize(int, int) override {}

private:
    static void FillUnitRect(int outRect[4])
    {
        outRect[0] = 0;
        outRect[1] = 0;
        outRect[2] = 1;
        outRect[3] = 1;
    }

    NullDynamicVBO* m_DynamicVBO = nullptr;
};
} // namespace

GfxDevice* CreateNullGfxDevice()
{
    gGraphicsCaps.InitNull();
    void* memory = KAVIO_MALLOC_NULL(kMemGfxDevice, sizeof(NullGfxDevice));
    if (!memory)
        return nullptr;
    return new (memory) NullGfxDevice;
}
