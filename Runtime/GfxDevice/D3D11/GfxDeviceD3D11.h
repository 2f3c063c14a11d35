/*
 * Takes the engine's general device calls and turns them into Direct3D 11 state, resources and
 * draws. The work is split among helper objects held by value (constant buffers, state objects,
 * textures, staging copies, tile pools, input layouts), and this class keeps the current selection
 * that ties them together. Some settings are only recorded when they are set and applied later,
 * such as the sRGB write flag and the matrices behind a dirty mask, so a setter alone does not
 * prove that the context has changed. Shader signature, input layout, topology and vertex channels
 * are separate inputs that must all agree with the geometry before a draw.
 */
#pragma once

// The Direct3D 11 device: every device operation becomes calls on the one
// ID3D11Device of the process and its immediate context, through caches
// that send nothing a setter would repeat (state objects, shaders, texture
// and sampler bindings, constant buffers). Direct3D 11 has no fixed-function
// pipeline: the fixed-function setters only fill the built-in values and the
// state record that selects a generated program. Runs on the thread that
// owns the Direct3D device (the render thread behind the recording client,
// else the main thread); nothing here is locked.

#include <map>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/FixedFunctionD3D11.h"
#include "Runtime/GfxDevice/D3D11/FixedFunctionStateD3D11.h"
#include "Runtime/GfxDevice/D3D11/GeometryD3D11.h"
#include "Runtime/GfxDevice/D3D11/RenderSurfaceD3D11.h"
#include "Runtime/GfxDevice/D3D11/StateObjectsD3D11.h"
#include "Runtime/GfxDevice/D3D11/StagingDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/TexturesD3D11.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class GfxDeviceD3D11 : public GfxThreadableDevice
{
public:
    // The process-wide Direct3D device must exist (CreateD3D11Device);
    // `hasArgument` answers the stereo options.
    explicit GfxDeviceD3D11(bool (*hasArgument)(const char*) = nullptr);
    // The maps and most resource members hold plain pointers, and destroying those releases
    // nothing by itself. Whatever this class owns through them has to be let go in the destructor
    // body, while the helper objects are still alive; they are destroyed only after the body, in
    // reverse order of declaration.
    ~GfxDeviceD3D11() override;

    void InvalidateState() override;
    void Clear(int clearFlags, const float color[4], float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;

    // The setters below keep the given pointer as the current state, so a state object has to stay
    // alive for as long as it is selected.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Direct3D 11 has no alpha test, so `alphaRef` cannot be part of the blend object; a
    // comparison against it has to happen in the pixel shader.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    // Direct3D 11 joins depth and stencil in a single depth-stencil object, while the interface
    // sets them apart. Each of the two setters supplies only half of what that object needs, so
    // both current halves are remembered.
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // Records the request only. The value last applied is kept apart in m_SRGBWriteApplied, so
    // GetSRGBWrite and GetAppliedSRGBWrite may differ until ApplyPendingSRGBWrite has run.
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    // Winding, fill mode and the scissor switch are all fields of the immutable Direct3D 11
    // rasterizer state. Changing one of them therefore means selecting another state object, not
    // setting a single flag on the context.
    void SetRevertBackfacing(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(float outMatrix[16]) const override;
    // Points into the device's own matrix, so the contents change with the next SetWorldMatrix;
    // copy the values if they must survive it.
    const float* GetWorldMatrix() const override { return m_World.GetPtr(); }
    const float* GetViewMatrix() const override;
    // Returns the device form of the projection. GetApiProjectionMatrix is a separate getter, so
    // the two must not be swapped when a matrix is saved and set again.
    const float* GetProjectionMatrix() const override { return m_DeviceProjection.GetPtr(); }
    const float* GetApiProjectionMatrix() const override;
    void SetNormalizationAndFlip(int normalization, bool flip) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    // Tells only whether the scissor is on; the rectangle is stored separately in m_ScissorRect.
    bool IsScissorEnabled() const override { return m_Scissor; }
    void GetScissorRect(int outRect[4]) const override;

    TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                  const PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props) override;
    void SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID, const char*) override {}

    bool HasShaderBound(int shaderType) const override;
    // m_Programs holds plain pointers. If a destroyed program stayed there, a new one allocated at
    // the same address would compare equal to it and look as if it were already selected.
    void ForgetGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int nameID, int byteSize) override { m_ConstantBuffers.Create(nameID, byteSize); }
    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                           int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                           int depthFormat, uint32_t flags) override;
    void DestroySurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                          int mipLevel, int face) override;
    void ResolveMSAASurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle) override;
    // Nothing is discarded here, so the surface keeps its contents.
    void DiscardContents(RenderSurfaceHandle&) override {}
    void ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    RenderSurfaceHandle GetBoundColorSurface(int index) const override;
    RenderSurfaceHandle GetBoundDepthSurface() const override;
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int faceSize,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // Direct3D 11 tiles are 64 KB whatever the format, so their size in texels depends on the
    // pixel size and has to be returned. A 2D tile of 4-byte pixels is 128 x 128 texels, since 128
    // * 128 * 4 = 65536.
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int* outTileWidth, int* outTileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data,
                                 int dataSize, int rowPitch) override;
    const TilePoolsD3D11& GetTilePools() const { return m_TilePools; }
    void* GetNativeTexturePointer(TextureID texture) override;

    bool ShouldPresentAtFrameEnd() const override { return false; }
    // Only marks the frame as open; no Direct3D call is made at this point.
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override;
    void Present() override;
    bool IsValidState() override { return true; }
    // Returns at once, so coming back from this call says nothing about how far the GPU has got.
    void WaitForGpu() override {}

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    // MapTargetRectangle counts y from the bottom, while the rows of a Direct3D texture run from
    // the top. In a target 100 rows high, a rectangle with y 10 and height 20 starts at row 100 -
    // 10 - 20 = 70.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    void CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags) override;
    void DrawProcedural(int primitiveType, int vertexCount, int instanceCount) override;
    ComputeShaderHandle* CreateComputeShader(const uint8_t* bytecode, size_t size) override;
    void BindComputeResources(unsigned textureCount, const TextureID* textures, const int* textureBindPoints,
                              unsigned samplerCount, const uint32_t* samplers, unsigned inputCount,
                              const uint32_t* inputBuffers, const int* inputBindPoints, unsigned outputCount,
                              const uint32_t* outputBuffers, const TextureID* outputTextures,
                              const uint32_t* outputBindPoints) override;
    // Handles are ids of the device's table of constant buffers (0 none).
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers) override;
    // Looks up with find because operator[] would insert a null entry for an unknown handle.
    // Handle 0 and unknown handles give null. No reference is added, so the pointer is good only
    // until the buffer is destroyed.
    ID3D11Buffer* GetComputeConstantBuffer(uint32_t handle) const
    {
        auto it = m_ComputeConstantBuffers.find(handle);
        return it == m_ComputeConstantBuffers.end() ? nullptr : it->second;
    }
    // `data` is a single block shared by all the buffers of the call, with `sizes` and `offsets`
    // running parallel to `buffers`. The mask has 32 bits, so it cannot tell more than 32 buffers
    // apart.
    void FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask, const uint8_t* data,
                                    const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void DestroyComputeShader(ComputeShaderHandle* shader) override;
    void DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                               unsigned groupsZ) override;
    // The vertex and instance counts are read by the GPU from the argument buffer, so they are not
    // known on the CPU here. Direct3D 11 requires the byte offset to be a multiple of 4.
    void DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset) override;
    void DestroyComputeBuffer(uint32_t id) override;
    void SetComputeBufferData(uint32_t buffer, const void* data, size_t size) override;
    // The GPU must have finished writing before the bytes can be read, so a read-back can stall
    // the calling thread.
    void GetComputeBufferData(uint32_t buffer, void* destination, size_t size) override;
    // Follows the same rule as GetComputeConstantBuffer: null for an unknown id, and a borrowed
    // pointer without an added reference.
    ID3D11Buffer* GetComputeBuffer(uint32_t id) const
    {
        auto it = m_ComputeBuffers.find(id);
        return it == m_ComputeBuffers.end() ? nullptr : it->second;
    }
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x, int y,
                               int width, int height) override;
    void PrepareForDraw(bool immediateMode) override;
    // This query and the three after it give a fixed false, whatever SetTextureTransform was
    // given, so callers must not use them to learn the current routing.
    bool IsTexCoordSet0Routed() const override { return false; }
    bool IsUnitOnTexCoordSet0(int) const override { return false; }
    bool IsTexCoordSet1Routed() const override { return false; }
    bool IsUnitOnTexCoordSet1(int) const override { return false; }

    int GetRenderTargetWidth() const override { return m_RenderTargetWidth; }
    int GetRenderTargetHeight() const override { return m_RenderTargetHeight; }
    void SetRenderTargetSize(int width, int height) override;
    void SetWindowSize(int width, int height) override;
    // The caches hold only while state changes go through this class. Direct3D calls made through
    // a native pointer can change bindings unseen, and a later setter could then skip a call that
    // is needed.
    void* GetNativeDevicePointer() override;

    // GfxThreadableDevice.
    void ActivateContextOnThisThread(bool) override {}
    // Accepts every combiner without looking at it.
    bool IsCombinerSupported(const ShaderLabTexEnv&) override { return true; }
    void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                           const Vector4f* stageColors) override;
    // The array sizes in the parameters are not enforced by the language, so the caller must
    // really pass kShaderTypeCount entries in each. The per-stage arrays of this class are written
    // with a literal 6 and have to be kept in step with that constant.
    void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    void PrepareGpuProgramFogVariant(GpuProgramVariant*, FogMode) override {}

    // Outside the interface, for the device's own parts.
    void UnbindTextureEverywhere(TextureID texture);
    // Takes a texture id, the same kind of key the binding cache is compared by, rather than a
    // Direct3D view.
    void BindTextureView(int shaderType, int unit, TextureID texture);
    // In Direct3D 11 the sRGB conversion on write follows from the format of the render target
    // view and is not a switch on the context. That is why a request can stay pending until the
    // targets are dealt with.
    void ApplyPendingSRGBWrite();
    bool GetAppliedSRGBWrite() const { return m_SRGBWriteApplied; }
    ConstantBuffersD3D11& GetConstantBuffers() { return m_ConstantBuffers; }
    TexturesD3D11& GetTextures() { return m_Textures; }
    StagingUploaderD3D11& GetStagingUploader() { return m_Staging; }
    StateObjectsD3D11& GetStateObjects() { return m_StateObjects; }
    const FixedFunctionStateD3D11& GetFixedFunctionState() const { return m_FFState; }
    // The index is not checked: `unit` must be 0 to 7.
    const Matrix4x4f& GetTextureMatrix(int unit) const { return m_TextureMatrices[unit]; }
    // Neither index is checked: `shaderType` must be 0 to 5 and `unit` 0 to 15, here and in
    // GetSamplerCache.
    int GetTextureCache(int shaderType, int unit) const { return m_BoundTextures[shaderType][unit]; }
    int GetSamplerCache(int shaderType, int unit) const { return m_BoundSamplers[shaderType][unit]; }
    uint32_t GetMatrixDirtyMask() const { return m_MatrixDirty; }
    // Vertex-shader input signatures: equal "ISGN" chunks share one id
    // (from 1); 0 when the container has none.
    int RegisterInputSignature(const void* container, size_t size)
    {
        return m_InputLayouts.RegisterSignature(container, size);
    }
    InputLayoutCacheD3D11& GetInputLayouts() { return m_InputLayouts; }
    // IASetInputLayout only when it differs from the one set last.
    void SetInputLayout(ID3D11InputLayout* layout);
    // False when the topology cannot be drawn (strips under tessellation).
    bool SetTopology(int topology);
    // The geometry's channels adjust the fixed-function state.
    void ApplyVertexChannels(uint32_t channelMask, const VertexChannelBindings* channels = nullptr);
    // Passes a fixed 1 as the last argument, so it should be called once for each draw call and
    // not once for each mesh.
    void AddDrawStats(int primitives, int vertices) { AddBatchStats(primitives, vertices, 1); }
    // The 256 KB immutable white stream for meshes without colours.
    ID3D11Buffer* GetDefaultColorBuffer();
    // Copies at most 64000 indices into the shared dynamic index buffer and
    // binds it; the draw starts at `outStart` with `outCount` indices.
    bool WriteSharedIndices(const uint16_t* indices, int count, uint32_t& outStart, uint32_t& outCount);
    // Counts the vertices in the CPU-side list, not those already copied to m_ImmediateBuffer.
    size_t GetImmediateVertexCount() const { return m_ImmediateVertices.size(); }
    // Draws a quad over the viewport showing the view through the texture
    // coordinates (left u, bottom v, right u, top v) at depth z, with fixed
    // function and no blending, depth writes or culling; the matrices are
    // kept.
    void DrawTexturedQuad(const float uv[4], float z, ID3D11ShaderResourceView* view);
    // The generated pair for a fixed-function state, made on first request.
    FixedFunctionProgramD3D11* FindFixedFunctionShaders(const FixedFunctionStateD3D11& key);
    size_t GetFixedFunctionProgramCount() const { return m_FFPrograms.size(); }
    // Takes an id from RegisterInputSignature. Those ids start at 1, so 0 is free to mean that no
    // signature is known.
    void SetCurrentInputSignature(int id) { m_CurrentInputSignature = id; }
    int GetCurrentInputSignature() const { return m_CurrentInputSignature; }
    // The fog parameters the fixed-function shaders and patched programs read.
    static Vector4f ComputeFogParams(const GfxFogParams& fog);
    // ID3D11DeviceChild is the common base of all the shader interfaces, so a caller must cast
    // according to `shaderType`. No reference is added.
    ID3D11DeviceChild* GetBoundShader(int shaderType) const { return m_BoundShaders[shaderType]; }

private:
    // No vertex streams and no input layout; false when the topology is not drawn.
    bool PrepareProceduralDraw(int primitiveType);
    // A staging copy of the rectangle (y from the bottom) of the current
    // colour target, mapped for reading; false when the target is missing,
    // of a format not taken, or the rectangle is not inside it.
    bool MapTargetRectangle(bool capture, const char* stagingName, int x, int y, int width, int height,
                            ID3D11Texture2D*& staging, D3D11_MAPPED_SUBRESOURCE& mapped, int& order);
    // Has to be considered whenever a new setting ends up in the rasterizer state, since such
    // settings can only reach Direct3D together.
    void UpdateRasterFlags();
    void WriteBuiltinMatrices();
    void ApplyMaterialProperties();

    // Members are built in this order and destroyed in reverse, so the constant buffers are
    // created first and outlive the other helpers. Keep that in mind before moving a helper that
    // uses another one.
    ConstantBuffersD3D11 m_ConstantBuffers;
    StateObjectsD3D11 m_StateObjects;
    TexturesD3D11 m_Textures;
    StagingDeviceD3D11 m_StagingDevice;
    StagingUploaderD3D11 m_Staging;
    TilePoolsD3D11 m_TilePools;
    std::map<uint32_t, ID3D11Buffer*> m_ComputeBuffers;
    std::map<uint32_t, ID3D11Buffer*> m_ComputeConstantBuffers;
    // Starts at 0, the handle that stands for no buffer.
    uint32_t m_LastComputeConstantBuffer = 0;
    DynamicVBO* m_DynamicVBO = nullptr;
    FixedFunctionStateD3D11 m_FFState;
    Matrix4x4f m_World, m_DeviceProjection;
    // There are eight matrices but sixteen texture slots per stage: units 8 to 15 can hold a
    // texture and have no matrix here.
    Matrix4x4f m_TextureMatrices[8];
    // Starts with its low three bits set, so the matrices count as changed before any setter has
    // run.
    uint32_t m_MatrixDirty = 7;
    // Texture ids by shader type and unit, 6 * 16 = 96 slots. There is no initialiser here, unlike
    // for m_Programs, so these and the sampler slots must be written before anything is compared
    // with them. An id left behind by a deleted texture would make a new texture with the same id
    // look already bound.
    int m_BoundTextures[6][16];
    int m_BoundSamplers[6][16];
    GpuProgram* m_Programs[6] = {};
    const GpuProgramParameters* m_ProgramParams[6] = {};
    // Kept as the Direct3D 11 type, whereas the other three current states are kept through their
    // general types.
    const BlendStateD3D11* m_CurrentBlend = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    uint8_t m_NormalizationFlip = 0;
    bool m_RevertBackfacing = false;
    bool m_Wireframe = false;
    bool m_Scissor = false;
    bool m_SRGBWrite = false;
    bool m_SRGBWriteApplied = false;
    int m_Viewport[4] = {};
    int m_ScissorRect[4] = {};
    int m_RenderTargetWidth = 0, m_RenderTargetHeight = 0;
    int m_WindowWidth = 0, m_WindowHeight = 0;
    int m_LightCount = 0;
    int m_FogConstantBuffer = -1;
    InputLayoutCacheD3D11 m_InputLayouts;
    // The map treats two states as the same key when the comparator orders neither before the
    // other. Every field that changes the generated shaders must therefore take part in
    // FixedFunctionStateLessD3D11, or different states would share one program. The map stores
    // plain pointers, and erasing an entry frees no program.
    std::map<FixedFunctionStateD3D11, FixedFunctionProgramD3D11*, FixedFunctionStateLessD3D11> m_FFPrograms;
    int m_CurrentInputSignature = 0;
    // The layout set last, compared by pointer. Setting a layout on the context without
    // SetInputLayout would make this stale.
    ID3D11InputLayout* m_CurrentLayout = nullptr;
    // 0 is Direct3D's undefined topology, so the first real topology always differs from it.
    uint32_t m_CurrentTopology = 0;
    // Immediate mode.
    bool UploadImmediate(int& firstVertex);
    // Unlike the buffers below, the list is ordinary memory that can grow, so the number of
    // vertices need not be known when immediate mode begins.
    std::vector<ImmediateVertexD3D11> m_ImmediateVertices;
    ImmediateVertexD3D11 m_ImmediateVertex = {};
    int m_ImmediateMode = 0;
    bool m_ImmediateColorSet = false;
    ID3D11Buffer* m_ImmediateBuffer = nullptr;
    // At four bytes a colour, 256 KB covers 262144 / 4 = 65536 vertices, the full range of a
    // 16-bit index.
    ID3D11Buffer* m_DefaultColors = nullptr;
    // Shared by successive index writes, so a draw must use the start it was given and not assume
    // 0. The largest single write, 64000 indices of two bytes, takes 128000 bytes.
    ID3D11Buffer* m_SharedIndices = nullptr;
    uint32_t m_SharedIndexSize = 0, m_SharedIndexOffset = 0;
    uint32_t m_ImmediateOffset = 0;
    // The Direct3D shader objects by stage, kept apart from m_Programs, which holds the engine's
    // programs.
    ID3D11DeviceChild* m_BoundShaders[6] = {};
};

// Returns the concrete class, which gives access to the members outside the GfxDevice interface;
// the rule that they run on the thread owning the device applies to callers too.
GfxDeviceD3D11* GetRealGfxDeviceD3D11();
