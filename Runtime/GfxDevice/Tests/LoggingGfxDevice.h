#pragma once

// LoggingGfxDevice: a test double of the API devices. It takes the device
// kind it is asked to stand for (the kind decides the rules of devices not
// built here: frame pacing, program prefixes, presenting at frame end), takes
// the capabilities the test puts into gGraphicsCaps, and records every call
// that reaches it as one line of text, so that a script run on it directly,
// through the recording client without a thread and through the render
// thread gives logs that can be compared line by line.
//
// Objects it makes (state objects, surfaces, vertex buffers, programs,
// combiners, skinners, compute objects) are numbered in creation order and
// logged by number; data handed to it is logged by length and a checksum.
// Pure queries are not logged; context ownership and activation, which the
// render thread adds around the script, go to a log of their own.
//
// Any thread may call it (the render thread does); the logs have a lock.

#include <atomic>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

// FNV-1a of the bytes, for logging data by content.
uint32_t LoggingChecksum(const void* data, size_t size);

class LoggingGfxDevice : public GfxThreadableDevice
{
public:
    explicit LoggingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererD3D9);
    ~LoggingGfxDevice() override;

    // The call log since construction or the last ClearLog.
    std::vector<std::string> GetLog() const;
    std::vector<std::string> GetContextLog() const;
    void ClearLog();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogContext(const char* what);
    // Off: nothing is recorded (benchmarks).
    void SetLogging(bool on) { m_Logging = on; }
    bool IsLogging() const { return m_Logging.load(std::memory_order_relaxed); }
    // A busy wait in every draw, in nanoseconds (benchmarks).
    void SetDrawCostNanoseconds(int ns) { m_DrawCost = ns; }
    void SpendDrawCost() const;
    // Makes the next program-fog or creation requests fail to map, etc.
    void SetMapFails(bool fails) { m_MapFails = fails; }
    bool MapFails() const { return m_MapFails; }
    int NextObjectNumber() { return ++m_ObjectCounter; }
    // Runs at the start of every Present (on the thread that presents), and
    // the presents so far.
    void SetPresentHook(std::function<void()> hook) { m_PresentHook = std::move(hook); }
    int GetPresentCount() const { return m_PresentCount.load(std::memory_order_acquire); }
    // Runs in every SetMaterialProperties after the call is logged (the
    // block's layout is above this layer, so tests that look into it bring
    // their own reader).
    void SetMaterialPropertiesHook(std::function<void(const MaterialPropertyBlockView&)> hook)
    {
        m_MaterialPropertiesHook = std::move(hook);
    }

    // Installs the test programs' constructor for every family (programs
    // that keep their text and log when applied); null removes it.
    static void InstallProgramFactory(bool install);

    // 1-4
    void InvalidateState() override;
    void SetMaxQueuedFrames(int frames) override;
    void Clear(int clearFlags, const float color[4], float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;
    // 5-13
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // 14-18
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetRevertBackfacing(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    // 20-34
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World.m_Data; }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Projection.m_Data; }
    const float* GetApiProjectionMatrix() const override { return m_Projection.m_Data; }
    void SetScaleVector(float scale) override;
    void SetNormalizationAndFlip(int normalization, bool flip) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emission[4], float shininess) override;
    void SetColor(const float color[4]) override;
    // 35-40
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorOn; }
    void GetScissorRect(int outRect[4]) const override;
    // 41-48
    TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs, const PropertySheet* props,
                                                  bool hasVertexColorOrLighting, bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props) override;
    void SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetMaterialProperties(const MaterialPropertyBlockView& block) override;
    // 49-54
    GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output) override;
    bool HasShaderBound(int shaderType) const override { return m_ShaderBound[shaderType]; }
    void ForgetGpuProgram(GpuProgram* program) override;
    void DeleteGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int nameID, int byteSize) override;
    // 55-60
    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    // 61-63
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    // 67-74 log, then the base's batching
    void BeginIndexBatch(const VertexChannelBindings& channels, int primitiveType) override;
    void AddIndexBatchMesh(int firstVertex, int vertexCount, const IndexBufferData& indices, int indexOffset,
                           int indexCount) override;
    GfxBatchCounts DrawIndexBatch(VBO* vbo, const Matrix4x4f& world, int transformType, int userData) override;
    bool BeginVertexBatch(const VertexChannelBindings& channels, uint32_t channelMask, int maxVertices,
                          int maxIndices, int primitiveType) override;
    int AddVertexBatchMesh(const Matrix4x4f& world, const VertexBufferData& source, int firstVertex,
                           int vertexCount, const IndexBufferData& indices, int indexOffset, int indexCount) override;
    GfxBatchCounts DrawVertexBatch(int transformType) override;
    uint16_t* AddVertexBatchData(const Matrix4x4f& world, const float* vertices, int vertexCount,
                                 const uint16_t* indices, int indexCount, uint32_t packedColor) override;
    void AddBatchStats(int primitives, int vertices, int objects) override;
    // 75-79
    GpuSkinner* CreateGpuSkinner() override;
    void DeleteGpuSkinner(GpuSkinner* skinner) override;
    void RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame) override;
    void SetGpuSkinnerSource(GpuSkinner* skinner, const void* vertices, const void* weights, bool dirty) override;
    void SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses) override;
    // 80-97
    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
                                           int dimension, int format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                           int depthFormat, uint32_t createFlags) override;
    void DestroySurface(RenderSurfaceHandle& surface) override;
    void SetRenderTarget(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                         int cubeFace, uint32_t flags) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int cubeFace) override;
    void ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    void ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    RenderSurfaceHandle GetBoundColorSurface(int index) const override { return m_BoundColor[index & 3]; }
    RenderSurfaceHandle GetBoundDepthSurface() const override { return m_BoundDepth; }
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask) override;
    // 102-108
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int faceSize,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int* outTileWidth, int* outTileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data,
                                 int dataSize, int rowPitch) override;
    // 109-122
    bool ShouldPresentAtFrameEnd() const override { return false; }
    void BeginFrame() override;
    void EndFrame() override;
    void Present() override;
    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void WaitForGpu() override;
    void AcquireContextOwnership() override { LogContext("AcquireContextOwnership"); }
    void ReleaseContextOwnership() override { LogContext("ReleaseContextOwnership"); }
    void SetValidState(bool valid) { m_Valid = valid; }
    // 124-136
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x, int y,
                               int width, int height) override;
    void PrepareForDraw(bool immediateMode) override {}
    bool IsTexCoordSet0Routed() const override { return false; }
    bool IsUnitOnTexCoordSet0(int) const override { return false; }
    bool IsTexCoordSet1Routed() const override { return false; }
    bool IsUnitOnTexCoordSet1(int) const override { return false; }
    void SetActiveContext(void* context) override;
    // 143-147
    void ClearFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    // 149-159
    int GetRenderTargetWidth() const override { return 640; }
    int GetRenderTargetHeight() const override { return 480; }
    void IssuePluginEvent(int eventID) override;
    // 162-178
    void SetComputeBufferData(uint32_t buffer, const void* data, size_t size) override;
    void GetComputeBufferData(uint32_t buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(uint32_t source, uint32_t destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, uint32_t buffer) override;
    void ClearRandomWriteTargets() override;
    ComputeShaderHandle* CreateComputeShader(const uint8_t* bytecode, size_t size) override;
    void DestroyComputeShader(ComputeShaderHandle* shader) override;
    // Constant buffers are numbered like the other objects (their handles
    // are the numbers); a fill logs the dirty mask, each buffer's handle,
    // size, offset and bind point, and the data by checksum.
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers) override;
    void FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask, const uint8_t* data,
                                    const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void BindComputeResources(unsigned textureCount, const TextureID* textures, const int* textureBindPoints,
                              unsigned samplerCount, const uint32_t* samplers, unsigned inputCount,
                              const uint32_t* inputBuffers, const int* inputBindPoints, unsigned outputCount,
                              const uint32_t* outputBuffers, const TextureID* outputTextures,
                              const uint32_t* outputBindPoints) override;
    void CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(uint32_t id) override;
    void DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                               unsigned groupsZ) override;
    void DrawProcedural(int primitiveType, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset) override;
    void SetStereoEyeSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right) override;

    // 181-185
    void ActivateContextOnThisThread(bool onRenderThread) override;
    bool IsCombinerSupported(const ShaderLabTexEnv& texEnv) override { return m_CombinersSupported; }
    void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                           const Vector4f* stageColors) override;
    void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    void PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode) override;
    void SetCombinersSupported(bool supported) { m_CombinersSupported = supported; }

    // A surface's name in the log: "#n", "screen color", "screen depth" or "none".
    std::string SurfaceName(RenderSurfaceHandle surface) const;

private:
    class LoggingVBO;
    class LoggingDynamicVBO;
    friend class LoggingVBO;
    friend class LoggingDynamicVBO;

    struct Surface : RenderSurfaceBase
    {
        int number = 0;
    };

    Surface* NewSurface(TextureID texture, int width, int height, int samples);
    template <class D, class S> const S* CreateState(GfxStateCache<D, S>& cache, const D& description,
                                                     const char* what);
    int StateNumber(const void* state) const;
    // The stages a combiner of the number was made with (null: not made here).
    const std::vector<ShaderLabTexEnv>* CombinerStages(int number) const;

    mutable std::mutex m_LogLock;
    std::vector<std::string> m_Log;
    std::vector<std::string> m_ContextLog;
    std::atomic<bool> m_Logging{true};
    int m_DrawCost = 0;
    bool m_MapFails = false;
    bool m_CombinersSupported = true;
    bool m_Valid = true;
    int m_ObjectCounter = 0;
    std::function<void()> m_PresentHook;
    std::atomic<int> m_PresentCount{0};
    std::function<void(const MaterialPropertyBlockView&)> m_MaterialPropertiesHook;

    GfxStateCache<GfxBlendState, DeviceBlendState> m_BlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthState> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilState> m_StencilStates;
    GfxStateCache<GfxRasterState, DeviceRasterState> m_RasterStates;
    std::vector<std::pair<const void*, int>> m_StateNumbers;
    // Combiners by number, with copies of their stages: binding them
    // prepares the stages' values as the API devices do.
    std::vector<std::pair<int, std::vector<ShaderLabTexEnv>>> m_Combiners;

    Matrix4x4f m_World = Matrix4x4f::identity;
    Matrix4x4f m_Projection = Matrix4x4f::identity;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    bool m_ScissorOn = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_ShaderBound[kShaderTypeCount] = {};
    Surface m_ScreenColor;
    Surface m_ScreenDepth;
    RenderSurfaceHandle m_BoundColor[4];
    RenderSurfaceHandle m_BoundDepth;
    LoggingDynamicVBO* m_DynamicVBO = nullptr;
};
