/*
 * Turns drawing calls into commands or into calls on the API device, and mirrors on the main
 * thread the state that queries ask for. A serialised operation is an id, its items and an
 * EndCommand with the same id, written in exactly the order the reader takes them. Device objects
 * travel as addresses of client records, whose API counterpart may be filled in only when the
 * creating command runs; the direct path unwraps the record instead. Bound surfaces, routing masks
 * and shader flags are updated before the gate, so both paths leave them alike. The API device
 * must be attached before drawing starts.
 */
#pragma once

// GfxDeviceClient: the device the main thread draws through when the device
// was made with a client. For every operation it either calls the API device
// directly (no render thread, or the main thread holds the API context),
// writes the operation as a command into its current stream (the ring the
// render thread reads, or the recording buffer of a display list), or
// answers from state it keeps itself, so that per-draw queries never wait
// for the render thread.
//
// Two gates choose between a command and a direct call: most operations go
// by the serialising flag (set with a render thread, while recording, and
// cleared while the context is lent to the main thread); the few that must
// reach the render thread's device whatever the recording state go by the
// threaded flag (skinning jobs, batching, GPU skinners, CPU fences, context
// ownership, statistics synchronisation, program creation).
//
// The records the client hands out for device objects are in
// GfxDeviceClientRecords.h; its vertex-buffer proxies in ThreadedVBO.h.
//
// Main thread only.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"

class GfxDeviceWorker;
class ThreadedDynamicVBO;

// Creation flags: bit 0 threaded, bit 1 the Direct3D reference rasteriser,
// bit 2 direct (no client).
GfxDevice* CreateGfxDeviceClient(int renderer, int flags);
// The same with a main stream of the given size (tests of small rings).
GfxDevice* CreateGfxDeviceClient(int renderer, int flags, unsigned streamSize);

// Makes CreateGfxDeviceClient the device selection's way of making a client
// and installs the programs' access to the property sheets. Called once at
// start-up, before the device is made.
void InstallGfxDeviceClient();

// Callers hold the client's records as base types, such as DeviceBlendState pointers or
// RenderSurfaceHandle, and hand them back here. An object made by the API device itself must not
// be passed in, since the methods cast what they get to the client's own record types.
class GfxDeviceClient final : public GfxDevice
{
public:
    // Takes no API device: m_RealDevice stays null until AttachRealDevice is called, and the
    // direct paths dereference that pointer without a test.
    GfxDeviceClient(bool threaded, unsigned streamSize);
    ~GfxDeviceClient() override;

    // Attaches the API device the worker made (CreateGfxDeviceClient).
    void AttachRealDevice(GfxDevice* device);
    // Dereferences the pointer with no test, so it must not be called while m_Worker is still
    // null.
    GfxDeviceWorker& GetWorker() { return *m_Worker; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // True together with IsSerializing in ordinary threaded drawing. When this is true and
    // IsSerializing is false, the context is lent to the main thread, yet the GPU skinner calls
    // still go to the render thread.
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    // A depth above zero counts as recording. The operations that cannot go into a list ask this
    // before they mark the recording failed.
    bool IsRecordingList() const { return m_RecordingDepth > 0; }

    // --- the stream -------------------------------------------------------
    CommandRingBuffer& GetCurrentStream() { return *m_CurrentStream; }
    // Does not follow a switch of the current stream: an operation that diverts its command to the
    // main stream still finds the list's failed flag, patch information and shader flags here.
    GfxRecordingBuffer& GetCurrentRecording() { return *m_CurrentRecording; }
    // Opens a command. The id takes one 4-byte item, and EndCommand must be given the same id once
    // the items are written.
    void WriteCommand(GfxCommandId id) { Write<int32_t>(int32_t(id)); }
    // A 4-aligned item.
    template <class T> void Write(const T& value)
    {
        // T has to be plain data. A pointer is sent as an address, so what it points to must still
        // be alive when the command is run.
        m_CurrentStream->WriteValueType(value);
        // Counts the padding with the item, as items start on 4-byte boundaries: a 1-byte T adds
        // (1 + 3) & ~3 = 4, a 12-byte record adds 12 and a 13-byte one 16.
        m_Unpublished += (sizeof(T) + 3) & ~size_t(3);
    }
    // A byte run (1-aligned).
    void WriteBytes(const void* data, size_t size);
    // A 4-aligned item of size bytes to fill in place.
    uint8_t* WriteInPlace(size_t size);
    // The command's publish and reply wait.
    void EndCommand(GfxCommandId id);
    void Submit();
    // Image, vertex and index bytes: in place, or streamed when larger than
    // half the ring and no list is being recorded.
    void WriteBufferData(const void* data, int size);
    // Compute buffer contents, shader bytecode and constant-buffer data go this way. The callers
    // write the size as an item of its own first, so that the reader knows how much follows.
    void WriteStreamingData(const void* data, unsigned size);
    // The read-back slots of capacity bytes each, appended to destination.
    void ReadbackData(dynamic_array<uint8_t>& destination, int slotCapacity);
    // The capability record's fields after its texts, from the render
    // thread's device (command 10155).
    void ReadbackCaps();

    // Playing a display list: the fog it leaves and the shaders it bound.
    void SetFogDisabledByList() { m_FogParams.mode = FogMode::kFogDisabled; }
    // SetShadersMainThread picks the fog variant from m_FogParams.mode, so fog changed inside a
    // played list has to be copied back here, or the next binding would choose its variant by the
    // fog from before the list.
    void SetFogByList(const GfxFogParams& fog) { m_FogParams = fog; }
    void SetShadersBoundByList(const bool bound[kShaderTypeCount]);

    // --- the device -------------------------------------------------------
    // 1-4
    void InvalidateState() override;
    void SetMaxQueuedFrames(int frames) override;
    void Clear(int clearFlags, const float color[4], float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;
    // 5-13
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    // As with blend states, a second call with an equal description returns the record of the
    // first and issues no command.
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void RecordSetBlendState(const DeviceBlendState* state, const GfxFloatParam& alphaRef,
                             const PropertySheet* props) override;
    // A null state is passed on as null and not replaced by a default.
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
    const float* GetWorldMatrix() const override { return m_WorldMatrix.m_Data; }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_ProjectionAsPassed.m_Data; }
    const float* GetApiProjectionMatrix() const override;
    void SetScaleVector(float scale) override;
    void SetNormalizationAndFlip(int normalization, bool flip) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void RecordSetMaterial(const GfxColorParam& ambient, const GfxColorParam& diffuse, const GfxColorParam& specular,
                           const GfxColorParam& emission, const GfxFloatParam& shininess,
                           const PropertySheet* props) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emission[4], float shininess) override;
    void RecordSetColor(const GfxColorParam& color, const PropertySheet* props) override;
    void SetColor(const float color[4]) override;
    // 35-40
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    // Only the value 1 counts as enabled, so the starting value of -1 answers false.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int outRect[4]) const override;
    // 41-48
    TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs, const PropertySheet* props,
                                                  bool hasVertexColorOrLighting, bool usesAddSpecular) override;
    // Takes the handle by reference and empties it, so the caller cannot bind the combiners
    // through it again; copies of the handle held elsewhere are not touched.
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    // An invalid handle leaves everything as it was, the routing masks included; it does not
    // unbind the current combiners.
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
    // Slots are indexed by shader stage, and a null slot sends no program for its stage. The fog
    // mode in force at this call selects the variant, so fog has to be set before the shaders it
    // applies to.
    void SetShadersMainThread(GpuProgramVariant* const slots[kShaderTypeCount], const PropertySheet* props) override;
    bool HasShaderBound(int shaderType) const override;
    void ForgetGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int nameID, int byteSize) override;
    // 55-60
    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float ambient[4]) override;
    void RecordEnableFog(FogMode fogMode, const GfxFloatParam& fogStart, const GfxFloatParam& fogEnd,
                         const GfxFloatParam& fogDensity, const GfxColorParam& fogColor,
                         const PropertySheet* props) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    // 61-66
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    void StartSkinJobs(int count) override;
    bool QueueSkinJob(const SkinMeshInfo& skin, VBO* target) override;
    void FinishSkinJobs() override;
    // 67-74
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
    // Like the other calls that take a skinner, ignores a null one. The proxy is gone when this
    // returns, even if the render thread has yet to delete the API skinner.
    void DeleteGpuSkinner(GpuSkinner* skinner) override;
    void RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame) override;
    // When threaded, waits on a fence behind its command, so the caller may reuse vertices and
    // weights on return. Bones are copied into the stream instead and need no wait.
    void SetGpuSkinnerSource(GpuSkinner* skinner, const void* vertices, const void* weights, bool dirty) override;
    void SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses) override;
    // 80-97
    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
                                           int dimension, int format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                           int depthFormat, uint32_t createFlags) override;
    // Empties the caller's handle. A handle without a record is ignored, so destroying twice
    // through the same variable does nothing the second time.
    void DestroySurface(RenderSurfaceHandle& surface) override;
    // The count is clamped to the range 0 to 4, and colorHandles is read only below it.
    void SetRenderTarget(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                         int cubeFace, uint32_t flags) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int cubeFace) override;
    void ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    void ResetBoundSurfacesUsage() override;
    void ResetSurfaceUsage(RenderSurfaceHandle handle) override;
    void ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    // An index outside 0 to 3 gives an empty handle, as does a slot past the count that was last
    // bound.
    RenderSurfaceHandle GetBoundColorSurface(int index) const override;
    RenderSurfaceHandle GetBoundDepthSurface() const override { return m_BoundDepth; }
    bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask) override;
    // 100-108
    intptr_t RegisterNativeTexture(intptr_t nativeTexture) override;
    void UpdateNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    // Called while a list is being recorded, this and the other uploads spoil the list, so
    // textures have to be filled before BeginRecording.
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
    bool ShouldPresentAtFrameEnd() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void Present() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ReleaseVolatileResources() override;
    bool CanBeginFrame() const override;
    void WaitForGpu() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireContextOwnership() override;
    void ReleaseContextOwnership() override;
    // 124-136
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    bool BeginRecording() override;
    bool EndRecording(GfxDisplayList** outDisplayList) override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x, int y,
                               int width, int height) override;
    void PrepareForDraw(bool immediateMode) override;
    // 138-148
    bool IsTexCoordSet0Routed() const override;
    bool IsUnitOnTexCoordSet0(int unit) const override;
    bool IsTexCoordSet1Routed() const override;
    bool IsUnitOnTexCoordSet1(int unit) const override;
    void SetActiveContext(void* context) override;
    void ClearFrameStats() override;
    void StartFrameStats() override;
    void StopFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void SyncFrameStats() override;
    // 149-159
    int GetRenderTargetWidth() const override { return m_RenderTargetWidth; }
    int GetRenderTargetHeight() const override { return m_RenderTargetHeight; }
    void SetRenderTargetSize(int width, int height) override;
    void SetWindowSize(int width, int height) override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void* GetNativeDevicePointer() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    intptr_t GetNativeTextureID(TextureID texture) override;
    void IssuePluginEvent(int eventID) override;
    // 162-180
    void SetComputeBufferData(uint32_t buffer, const void* data, size_t size) override;
    // The destination must stay valid until the command has been executed, since its address is
    // what the stream carries.
    void GetComputeBufferData(uint32_t buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(uint32_t source, uint32_t destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, uint32_t buffer) override;
    void ClearRandomWriteTargets() override;
    // Returns a box of the client's and not the API shader, so a non-null result says nothing
    // about whether the API device could make the shader.
    ComputeShaderHandle* CreateComputeShader(const uint8_t* bytecode, size_t size) override;
    void DestroyComputeShader(ComputeShaderHandle* shader) override;
    // Writes client ids to outBuffers, counted from 1 and usable at once. An id may be handed out
    // again after its buffer is destroyed, so callers must drop it then.
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers) override;
    void CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(uint32_t id) override;
    // The data is one block shared by the buffers, each taking sizes[i] bytes at offsets[i]. A
    // count of 0 does nothing.
    void FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask, const uint8_t* data,
                                    const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void BindComputeResources(unsigned textureCount, const TextureID* textures, const int* textureBindPoints,
                              unsigned samplerCount, const uint32_t* samplers, unsigned inputCount,
                              const uint32_t* inputBuffers, const int* inputBindPoints, unsigned outputCount,
                              const uint32_t* outputBuffers, const TextureID* outputTextures,
                              const uint32_t* outputBindPoints) override;
    void DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                               unsigned groupsZ) override;
    void DrawProcedural(int primitiveType, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset) override;
    void SetStereoEyeSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right) override;
    int GetStereoMode() const override;

    // The API surface a client surface stands for on the direct path (the
    // API device's screen surfaces for a record without one).
    RenderSurfaceHandle ApiColorSurface(RenderSurfaceHandle surface) const;
    // Falls back to the screen's depth surface where ApiColorSurface falls back to the colour one,
    // so the caller has to know which kind a handle is used as.
    RenderSurfaceHandle ApiDepthSurface(RenderSurfaceHandle surface) const;

private:
    // The handle a compute constant buffer is known by: the client hands out
    // ids of its own (index + 1 into its box table).
    ClientConstantBufferBox* ConstantBufferBox(uint32_t id) const;
    // SetTextureCombiners calls this for sixteen units and passes 0 for those without a stage, so
    // that what an earlier binding set for a unit is not left behind.
    void UpdateRoutingMask(int unit, int texGen);
    void SetSurfaceUsage(RenderSurfaceHandle surface, int usage);
    // The withFlags argument chooses the command and the device call as well; when it is false,
    // flags is not used.
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                              int mipLevel, int cubeFace, uint32_t flags, bool withFlags);
    // Puts nothing into the stream despite its name: it sets the failed flag of the list being
    // recorded and does nothing at other times.
    void WriteUploadFailure();
    // The definition is in a source file, so other files cannot instantiate it for a new kind of
    // state.
    template <class Description, class Record>
    const Record* CreateState(GfxStateCache<Description, Record>& cache, const Description& description,
                              GfxCommandId id);

    GfxDeviceWorker* m_Worker = nullptr;
    // Also called from the main thread while threaded, to ask IsThreadable and to make GPU
    // skinners, so those entry points have to work beside the render thread.
    GfxDevice* m_RealDevice = nullptr;
    // Has no initialiser, as is the case for m_Serialize, so the constructor must set both.
    bool m_Threaded;
    // Can be true with m_Threaded false while a list is recorded. State calls then go into the
    // list, while programs and texture combiners are made directly on the API device.
    bool m_Serialize;
    int m_RecordingDepth = 0;
    // The stream of the first entry is the main stream. An operation whose result is needed
    // outside a list switches to it for one command.
    GfxRecordingBuffer m_Recordings[2];
    GfxRecordingBuffer* m_CurrentRecording;
    // Whoever switches this must put the old pointer back after EndCommand, or the later commands
    // of a list would go to the main stream.
    CommandRingBuffer* m_CurrentStream;
    // Grows by the size of each item, padding included. Code that takes space straight from the
    // stream must add its size here itself, as SetShadersMainThread does.
    size_t m_Unpublished = 0;
    double m_WriteWaitAtStart = 0;
    ThreadedDynamicVBO* m_DynamicVBO = nullptr;

    // Records are sent by address and handed to callers as pointers, so each cache must keep a
    // record in its place for as long as a caller or a command may use it.
    GfxStateCache<GfxBlendState, ClientDeviceBlendState> m_BlendStates;
    GfxStateCache<GfxDepthState, ClientDeviceDepthState> m_DepthStates;
    GfxStateCache<GfxStencilState, ClientDeviceStencilState> m_StencilStates;
    GfxStateCache<GfxRasterState, ClientDeviceRasterState> m_RasterStates;

    Matrix4x4f m_WorldMatrix = Matrix4x4f::identity;
    Matrix4x4f m_ProjectionAsPassed = Matrix4x4f::identity;
    // Mutable, like the dirty value after it, so that const queries may bring both up to date.
    mutable Matrix4x4f m_WorldView = Matrix4x4f::identity;
    mutable int m_TransformDirty = 7;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    int m_ScissorState = -1;
    // Client handles as the caller passed them, not API ones. The direct path translates them at
    // each use.
    RenderSurfaceHandle m_BoundColor[4];
    RenderSurfaceHandle m_BoundDepth;
    // Follows the first colour surface at each change of target, or the window when that is empty
    // or a back buffer: a 256 by 128 surface gives 256 here, and going back to the screen gives
    // the window's width.
    int m_RenderTargetWidth = 0;
    int m_RenderTargetHeight = 0;
    // Kept so that binding the screen can restore the target size without a question to the API
    // device.
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    // Above zero while this thread borrows the context; CreateGpuProgram then calls the API device
    // itself.
    int m_ContextNesting = 0;
    int m_CPUFence = 0;
    int m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    dynamic_array<uint8_t> m_ReadbackData;
    // Sixteen bits for the sixteen units SetTextureCombiners goes through, so handling more units
    // would need a wider type here too.
    uint16_t m_TexCoordSet0Mask = 0;
    uint16_t m_TexCoordSet1Mask = 0;
    // Entry i belongs to id i + 1, and id 0 means none. A destroyed buffer leaves a null entry to
    // be filled again later, so the ids of the other buffers do not shift.
    dynamic_array<ClientConstantBufferBox*> m_ConstantBuffers;
};
