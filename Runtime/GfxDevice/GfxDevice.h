#pragma once

// GfxDevice: the one abstract graphics device every subsystem draws through.
// The API devices, the null device of batch mode and the recording client of
// the render thread derive from it. The order of the virtual operations below
// is a contract beyond this class (the recording client sends one command per
// operation and the render thread dispatches by the same order): new
// operations go at the end, never between.
//
// Threads: the main-thread device (GetGfxDevice) is used only on the main
// thread; the API device behind a render thread (GetRealGfxDevice) only on
// the device thread, except for the base operations that touch no API state.
// NewTextureID and NewComputeBufferID may run on any thread.
//
// Failure: the device never throws. Misuse (recording forms on a device that
// cannot record, SetShadersMainThread on a threadable device, an unknown
// immediate shape) is logged as an error and changes nothing.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/GfxDevice/VBO.h"

class GpuProgram;
class GpuProgramParameters;
class CreateGpuProgramOutput;
struct GpuProgramVariant;
class PropertySheet;
struct MaterialPropertyBlockView; // a property block's records and values (MaterialPropertyBlockView.h)
class RenderTexture;
class GfxDisplayList;
class ImageReference;
class GpuSkinner;
struct ShaderLabTexEnv; // a pass's texture-stage description (ShaderLabTexEnv.h)
class ComputeShaderHandle;

// One pending per-draw property (SetMaterialProperties): its name, where its
// values start in the pending value array, and its kind. A vector (kind 1)
// has one value, its components beyond the count zero; a matrix (kind 4)
// has four, the sixteen floats in the block's order; a texture (a non-zero
// dimension) has one, its texture id's bits in the first float.
struct MaterialPropertyEntry
{
    int nameID;
    int offset; // into the value array, in 16-byte values
    uint8_t kind; // 1 vector, 4 matrix, 0 texture
    uint8_t components; // a vector's count of block values (1-4)
    uint8_t texDim; // a texture's dimension; 0 for values
    uint8_t reserved;
};

// What a batch draw drew.
struct GfxBatchCounts
{
    int primitives = 0;
    int vertices = 0;
};

// The most indices one index batch may hold.
inline int GetMaxIndexBatchIndices()
{
    return 32000;
}

class GfxDevice
{
public:
    GfxDevice();
    // 0
    virtual ~GfxDevice();

    // 1 Forget every cached API state so that the next setter reaches the API.
    virtual void InvalidateState() = 0;
    // 2 Base: stores the value (read back by the scripting API).
    virtual void SetMaxQueuedFrames(int frames) { m_MaxQueuedFrames = frames; }
    // 3 Colour and depth writing are forced on for the clear.
    virtual void Clear(int clearFlags, const float color[4], float depth, int stencil) = 0;
    // 4 See the .cpp (the built-in projection and _ProjectionParams.x).
    virtual void SetProjectionFlipped(bool flipped);

    // 5-8 Deduplicated by description; the objects live as long as the device.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;

    // 9 Base: "GfxDevice does not support recording".
    virtual void RecordSetBlendState(const DeviceBlendState* state, const GfxFloatParam& alphaRef,
                                     const PropertySheet* props);
    // 10-13
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // 14, 15 Linear-to-sRGB conversion on write to the bound target.
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    // 16 Swaps which winding counts as front-facing.
    virtual void SetRevertBackfacing(bool enable) = 0;
    // 17, 18
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // 19 Base: SetWorldMatrix, then SetNormalizationAndFlip(type bits 0-1, bit 2).
    virtual void SetWorldMatrixAndTransformType(const float matrix[16], int transformType);
    // 20-22 SetViewMatrix also stores the built-in view and view-projection.
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    // 23-27 GetViewMatrix is the built-in view; GetApiProjectionMatrix the
    // projection in the device's own clip-space convention.
    virtual void GetModelViewMatrix(float outMatrix[16]) const = 0;
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetApiProjectionMatrix() const = 0;
    // 28 Base: the per-object scale vector becomes (0, 0, 0, scale).
    virtual void SetScaleVector(float scale);
    // 29, 30
    virtual void SetNormalizationAndFlip(int normalization, bool flip) = 0;
    virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    // 31 Base: "GfxDevice does not support recording".
    virtual void RecordSetMaterial(const GfxColorParam& ambient, const GfxColorParam& diffuse,
                                   const GfxColorParam& specular, const GfxColorParam& emission,
                                   const GfxFloatParam& shininess, const PropertySheet* props);
    // 32
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emission[4], float shininess) = 0;
    // 33 Base: "GfxDevice does not support recording".
    virtual void RecordSetColor(const GfxColorParam& color, const PropertySheet* props);
    // 34 The constant vertex colour of the fixed-function path.
    virtual void SetColor(const float color[4]) = 0;
    // 35-40 Rectangles are x, y, width, height; SetScissorRect enables the test.
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int outRect[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outRect[4]) const = 0;

    // 41-43 Fixed-function texture stages of a pass.
    virtual TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                          const PropertySheet* props, bool hasVertexColorOrLighting,
                                                          bool usesAddSpecular) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props) = 0;
    // 44-47
    virtual void SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                            float mipBias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap, int colorSpace) = 0;
    virtual void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) = 0;
    virtual void SetTextureName(TextureID texture, const char* name) = 0;

    // 48 Base: copies the block into the pending per-draw values (replacing
    // what was pending), which the device applies and empties before its next
    // draw. Records whose values lie outside the block, and shapes other than
    // vectors (1 x 1-4) and 4 x 4 matrices, are left out; an array gives its
    // first element.
    virtual void SetMaterialProperties(const MaterialPropertyBlockView& block);
    // 49 Base: the program the text's prefix names for this device's kind
    // (GpuProgram.h), or null with the output's errors.
    virtual GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output);
    // 50 Binds the programs of the six stage slots (null where a stage has
    // none). Threadable devices refuse it (callers go through GraphicsHelper).
    virtual void SetShadersMainThread(GpuProgramVariant* const slots[kShaderTypeCount],
                                      const PropertySheet* props) = 0;
    // 51-53 ForgetGpuProgram unbinds the program wherever it is bound, then
    // destroys it; DeleteGpuProgram (base) destroys it.
    virtual bool HasShaderBound(int shaderType) const = 0;
    virtual void ForgetGpuProgram(GpuProgram* program) = 0;
    virtual void DeleteGpuProgram(GpuProgram* program);
    // 54 Base: nothing.
    virtual void RegisterConstantBuffer(int nameID, int byteSize) {}

    // 55-60
    virtual void DisableLights(int firstLight) = 0;
    virtual void SetLight(int index, const GfxVertexLight& light) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    // 58 Base: "GfxDevice does not support recording".
    virtual void RecordEnableFog(FogMode fogMode, const GfxFloatParam& fogStart, const GfxFloatParam& fogEnd,
                                 const GfxFloatParam& fogDensity, const GfxColorParam& fogColor,
                                 const PropertySheet* props);
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // 61-63 CreateVBO links the new buffer into the device's list;
    // GetDynamicVBO makes the device's one dynamic buffer on first use.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;

    // 64-66 Base: CPU skinning jobs into mapped vertex buffers (SkinMeshInfo.h).
    virtual void StartSkinJobs(int count);
    virtual bool QueueSkinJob(const SkinMeshInfo& skin, VBO* target);
    virtual void FinishSkinJobs();

    // 67-74 Base: dynamic batching (GfxDeviceBatching.cpp). An index batch
    // draws index ranges of one buffer with one call (at most
    // GetMaxIndexBatchIndices indices); a vertex batch transforms the
    // vertices of several meshes into the dynamic buffer and draws them with
    // an identity world matrix. The caller's vertex and index data must stay
    // valid until the draw. userData is passed by callers and not used.
    virtual void BeginIndexBatch(const VertexChannelBindings& channels, int primitiveType);
    virtual void AddIndexBatchMesh(int firstVertex, int vertexCount, const IndexBufferData& indices, int indexOffset,
                                   int indexCount);
    virtual GfxBatchCounts DrawIndexBatch(VBO* vbo, const Matrix4x4f& world, int transformType, int userData);
    // False when the dynamic buffer gives no chunk.
    virtual bool BeginVertexBatch(const VertexChannelBindings& channels, uint32_t channelMask, int maxVertices,
                                  int maxIndices, int primitiveType);
    // Answers the vertices written.
    virtual int AddVertexBatchMesh(const Matrix4x4f& world, const VertexBufferData& source, int firstVertex,
                                   int vertexCount, const IndexBufferData& indices, int indexOffset, int indexCount);
    virtual GfxBatchCounts DrawVertexBatch(int transformType);
    // Pre-built geometry of five floats per vertex (position, one texture
    // coordinate); answers the end of the indices written.
    virtual uint16_t* AddVertexBatchData(const Matrix4x4f& world, const float* vertices, int vertexCount,
                                         const uint16_t* indices, int indexCount, uint32_t packedColor);
    // Counts one batch of that many objects while statistics are on.
    virtual void AddBatchStats(int primitives, int vertices, int objects);

    // 75-79 GPU skinning; the base has none.
    virtual GpuSkinner* CreateGpuSkinner() { return nullptr; }
    virtual void DeleteGpuSkinner(GpuSkinner* skinner) {}
    virtual void RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame) {}
    virtual void SetGpuSkinnerSource(GpuSkinner* skinner, const void* vertices, const void* weights, bool dirty) {}
    virtual void SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses) {}

    // 80-91 Surfaces and render targets.
    virtual RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples,
                                                   int volumeDepth, int dimension, int format,
                                                   uint32_t createFlags) = 0;
    virtual RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                   int dimension, int depthFormat, uint32_t createFlags) = 0;
    virtual void DestroySurface(RenderSurfaceHandle& surface) = 0;
    // 83 Base: SetRenderTargets with the first five arguments.
    virtual void SetRenderTarget(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                 int mipLevel, int cubeFace, uint32_t flags);
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                  int mipLevel, int cubeFace) = 0;
    virtual void ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& handle) = 0;
    // 87-89 Base: nothing (bookkeeping of the recording client).
    virtual void ResetBoundSurfacesUsage() {}
    virtual void ResetSurfaceUsage(RenderSurfaceHandle handle) {}
    virtual void ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) {}
    virtual RenderSurfaceHandle GetBoundColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetBoundDepthSurface() const = 0;

    // 92-95 Base: the back-buffer surfaces.
    virtual RenderSurfaceHandle GetScreenColorSurface() { return m_ScreenColorSurface; }
    virtual RenderSurfaceHandle GetScreenDepthSurface() { return m_ScreenDepthSurface; }
    virtual void SetScreenColorSurface(RenderSurfaceHandle color) { m_ScreenColorSurface = color; }
    virtual void SetScreenDepthSurface(RenderSurfaceHandle depth) { m_ScreenDepthSurface = depth; }
    // 96 Base: both sides at most the maxRenderTextureSize capability.
    virtual bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat);
    // 97 No effect on the devices of this player.
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask) = 0;

    // 98-101 Texture identifiers. NewTextureID (base) is a locked increment
    // of a process-wide counter: the first is 11.
    virtual TextureID NewTextureID();
    virtual void ReleaseTextureID(TextureID texture) {}
    virtual intptr_t RegisterNativeTexture(intptr_t nativeTexture) { return nativeTexture; }
    virtual void UpdateNativeTexture(TextureID texture, intptr_t nativeTexture);

    // 102-108 Texture data.
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width,
                                 int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                 int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x,
                                        int y, int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                   int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                 int depth, int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // 107 Base: a 1 x 1 tile.
    virtual void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                     int colorSpace, int* outTileWidth, int* outTileHeight);
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data,
                                         int dataSize, int rowPitch) {}

    // 109-117 The frame. IsValidState is false while the device is lost;
    // HandleInvalidState tries to recover.
    virtual bool ShouldPresentAtFrameEnd() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void Present() = 0;
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ReleaseVolatileResources() {}
    virtual bool CanBeginFrame() const { return true; }
    virtual void WaitForGpu() = 0;
    // 118-122 CPU fences and context ownership; the base has neither.
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) {}
    virtual void AcquireContextOwnership() {}
    virtual void ReleaseContextOwnership() {}

    // 123 Base: a box or a sphere through the immediate-mode slots.
    virtual void DrawImmediateShape(float x, float y, float z, float size, int shape);
    // 124-130 Immediate mode: ImmediateVertex ends one vertex; ImmediateEnd
    // draws what was collected since ImmediateBegin.
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(int primitiveType) = 0;
    virtual void ImmediateEnd() = 0;

    // 131, 132 Display lists; the base has none.
    virtual bool BeginRecording() { return false; }
    virtual bool EndRecording(GfxDisplayList** outDisplayList) { return false; }

    // 133-136
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x, int y,
                                       int width, int height) = 0;
    virtual void PrepareForDraw(bool immediateMode) = 0;
    // 137 Does nothing on every device.
    virtual void UnusedHook() {}
    // 138-141 Queries of the OpenGL ES fixed-function emulation.
    virtual bool IsTexCoordSet0Routed() const = 0;
    virtual bool IsUnitOnTexCoordSet0(int unit) const = 0;
    virtual bool IsTexCoordSet1Routed() const = 0;
    virtual bool IsUnitOnTexCoordSet1(int unit) const = 0;
    // 142 Base: nothing (OpenGL switches contexts).
    virtual void SetActiveContext(void* context) {}

    // 143-148 Frame statistics (base, see the .cpp).
    virtual void ClearFrameStats();
    virtual void StartFrameStats();
    virtual void StopFrameStats();
    virtual void SaveFrameStats();
    virtual void RestoreFrameStats();
    virtual void SyncFrameStats() {}

    // 149-156
    virtual int GetRenderTargetWidth() const { return 0; }
    virtual int GetRenderTargetHeight() const { return 0; }
    virtual void SetRenderTargetSize(int width, int height) {}
    virtual void SetWindowSize(int width, int height) {}
    virtual void RebindAfterContextSwitch() {}
    virtual int GetDefaultRenderTextureFormat() const { return 0; }
    virtual int GetDefaultHDRRenderTextureFormat() const { return 2; }
    virtual void* GetNativeDevicePointer() { return nullptr; }
    // 157-159 GetNativeTextureID: the texture-identifier map's value, 0 when
    // absent; IssuePluginEvent: the native plug-ins' render-event callbacks.
    virtual void* GetNativeTexturePointer(TextureID texture) { return nullptr; }
    virtual intptr_t GetNativeTextureID(TextureID texture);
    virtual void IssuePluginEvent(int eventID);

    // 160-178 Compute buffers and shaders, procedural drawing; the base does
    // nothing. NewComputeBufferID (base) is a locked increment: the first is 1.
    virtual uint32_t NewComputeBufferID();
    virtual void ReleaseComputeBufferID(uint32_t id) {}
    virtual void SetComputeBufferData(uint32_t buffer, const void* data, size_t size) {}
    virtual void GetComputeBufferData(uint32_t buffer, void* destination, size_t size) {}
    virtual void CopyComputeBufferCount(uint32_t source, uint32_t destination, uint32_t offset) {}
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int index, uint32_t buffer) {}
    virtual void ClearRandomWriteTargets() {}
    virtual ComputeShaderHandle* CreateComputeShader(const uint8_t* bytecode, size_t size) { return nullptr; }
    virtual void DestroyComputeShader(ComputeShaderHandle* shader) {}
    virtual void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers) {}
    virtual void DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers) {}
    virtual void CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags) {}
    virtual void DestroyComputeBuffer(uint32_t id) {}
    virtual void FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask,
                                            const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                            const int* bindPoints) {}
    // The resources of a dispatch: textures with their bind points, the
    // built-in samplers (kind << 16 | bind point), the buffers the kernel
    // reads, and its outputs (a buffer or, with bit 31 of the bind point
    // set, a texture).
    virtual void BindComputeResources(unsigned textureCount, const TextureID* textures, const int* textureBindPoints,
                                      unsigned samplerCount, const uint32_t* samplers, unsigned inputCount,
                                      const uint32_t* inputBuffers, const int* inputBindPoints, unsigned outputCount,
                                      const uint32_t* outputBuffers, const TextureID* outputTextures,
                                      const uint32_t* outputBindPoints) {}
    virtual void DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                                       unsigned groupsZ) {}
    virtual void DrawProcedural(int primitiveType, int vertexCount, int instanceCount) {}
    virtual void DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset) {}

    // 179, 180 Base: the two stereo eye surfaces and the stereo mode (0 none).
    virtual void SetStereoEyeSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right);
    virtual int GetStereoMode() const { return m_StereoMode; }

    // StopFrameStats' second form, used by the render thread: the time goes
    // to the render-thread time instead of the frame time.
    void StopRenderThreadFrameStats();
    // Set by BeginFrame, cleared by EndFrame.
    bool IsInsideFrame() const { return m_InsideFrame; }
    // A display list is being recorded (BeginRecording to EndRecording):
    // callers use the recording forms of the fixed-function setters.
    bool IsRecording() const { return m_IsRecording; }
    // The fog the device applied last (its EnableFog and DisableFog keep it;
    // InvalidateState sets mode -1).
    const GfxFogParams& GetFogParams() const { return m_FogParams; }

    // State the base keeps for every device.
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }
    // A negative byte count or sample count leaves that value unchanged. Not
    // virtual: no device overrides it, and a virtual here would take a slot
    // and move the threadable devices' 181-185 by one.
    void SetScreenParameters(int width, int height, int bytesB, int bytesA, int bytesC, int samples);
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLConventions() const { return m_UsesOpenGLConventions; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    bool IsProjectionFlipped() const { return m_ProjectionFlipped; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    bool IsThreadable() const { return m_IsThreadable; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* rt) { m_ActiveRenderTexture = rt; }
    RenderSurfaceHandle GetStereoEyeSurface(int eye) const { return eye == 0 ? m_StereoLeft : m_StereoRight; }
    const BuiltinShaderParamIndices* GetBuiltinParamIndices(int shaderType) const
    {
        return m_BuiltinParamIndices[shaderType];
    }
    // Null points the stage back at the shared empty table.
    void SetBuiltinParamIndices(int shaderType, const BuiltinShaderParamIndices* indices);
    const dynamic_array<Vector4f>& GetPendingPropertyValues() const { return m_PendingPropertyValues; }
    const dynamic_array<MaterialPropertyEntry>& GetPendingPropertyEntries() const { return m_PendingPropertyEntries; }

    // The device's list of live vertex buffers (newest first).
    void LinkVBO(VBO* vbo);
    void UnlinkVBO(VBO* vbo);
    VBO* GetFirstVBO() const { return m_VBOList; }
    void RecreateAllVBOs();
    void LoseAllDynamicVBOs();
    void FlagAllVBOsLost();

    // The projection in a device's own clip-space convention.
    static Matrix4x4f ToDeviceProjectionMatrix(const Matrix4x4f& m, bool usesOpenGLConventions, bool flipped);

protected:
    // The reset of construction (statistics, flags, the index tables, the list).
    void ResetBaseState();
    // The fixed-function light values every device's SetLight writes.
    void SetVertexLightParams(int index, const GfxVertexLight& light);

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    RenderTexture* m_ActiveRenderTexture = nullptr;
    bool m_IsThreadable = false;
    bool m_IsRecording = false;
    bool m_InsideFrame = false;
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    dynamic_array<Vector4f> m_PendingPropertyValues;
    dynamic_array<MaterialPropertyEntry> m_PendingPropertyEntries;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_UsesOpenGLConventions = false;
    bool m_UsesHalfTexelOffset = false;
    bool m_ProjectionFlipped = false;
    int m_MaxQueuedFrames = 0;
    int m_StereoMode = 0;
    RenderSurfaceHandle m_StereoLeft;
    RenderSurfaceHandle m_StereoRight;
    RenderSurfaceHandle m_ScreenColorSurface;
    RenderSurfaceHandle m_ScreenDepthSurface;
    VBO* m_VBOList = nullptr;
    GfxFogParams m_FogParams;

private:
    struct BatchState;
    BatchState& GetBatchState();
    void DestroyBatchState();
    BatchState* m_Batch = nullptr; // made on first use, freed with the device

    struct SkinJob
    {
        SkinMeshInfo info;
        VBO* target;
    };
    static int RunSkinJob(void* job);

    int m_SkinJobGroup = -1;
    bool m_SkinningInProgress = false;
    dynamic_array<SkinJob> m_SkinJobs;

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
};

// The API devices that can run behind the render thread: the slots after
// 180 that the render thread calls. Programs reach them through
// SetShadersOnRenderThread (via GraphicsHelper); SetShadersMainThread is
// refused with an error and binds nothing.
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { m_IsThreadable = true; }

    void SetShadersMainThread(GpuProgramVariant* const slots[kShaderTypeCount], const PropertySheet* props) final;

    // 181 Makes the device's context current on the calling thread.
    virtual void ActivateContextOnThisThread(bool onRenderThread) = 0;
    // 182-185
    virtual bool IsCombinerSupported(const ShaderLabTexEnv& texEnv) = 0;
    virtual void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                                   const Vector4f* stageColors) = 0;
    virtual void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                          const GpuProgramParameters* parameters[kShaderTypeCount],
                                          const uint8_t* parameterBuffers[kShaderTypeCount]) = 0;
    // Prepares the slot's parameter set of the fog variant; the main thread
    // waits for it behind a render thread.
    virtual void PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode) = 0;
};

// The error the recording forms report on a device that cannot record.
extern const char* const kGfxDeviceNoRecordingMessage;

// Process-wide accessors. GetGfxDevice is inline: every draw goes through it.
namespace GfxDeviceGlobals
{
extern GfxDevice* g_MainThreadDevice; // written only by SetGfxDevice
}
inline GfxDevice& GetGfxDevice()
{
    return *GfxDeviceGlobals::g_MainThreadDevice;
}
// A main-thread device is stored.
inline bool IsGfxDevice()
{
    return GfxDeviceGlobals::g_MainThreadDevice != nullptr;
}
inline bool IsGfxDeviceCreated()
{
    return IsGfxDevice();
}
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetGfxDeviceThread();
bool IsGfxDeviceThread();
void DestroyGfxDevice();
void DestroyRealGfxDevice();

// Whether a device client stands in front of the API device, and how.
enum class GfxThreadingMode : int
{
    kGfxThreadingModeDirect = 0,           // no client
    kGfxThreadingModeThreaded = 1,         // client with the render thread
    kGfxThreadingModeNonThreadedClient = 2 // client without a thread
};
using enum GfxThreadingMode;
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();

// After a device or context loss: flag 4 re-uploads every texture, flag 2
// reloads every shader, flag 1 releases every render texture (through the
// owners of those resources).
enum { kGfxResetRenderTextures = 1, kGfxResetShaders = 2, kGfxResetTextures = 4 };
void ResetGpuResources(int flags);

// The texture-identifier map: TextureID to the API's texture object. No lock
// of its own: written on the device thread, read through the device.
namespace TextureIdMap
{
void Register(TextureID id, intptr_t native);
void Unregister(TextureID id);
intptr_t Query(TextureID id); // 0 when absent
} // namespace TextureIdMap
