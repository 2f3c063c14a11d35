#pragma once

// GfxDeviceGLES30: the OpenGL ES 3.0 device (renderer 11). It draws on the
// EGL context of GLES30Context.h, directly on the main thread or behind the
// recording client on the render thread, whose context it then owns (the
// main thread borrows it through AcquireContextOwnership). It keeps a
// shadow of the driver state so a repeated setting sends nothing, emulates
// the fixed-function pipeline with generated GLSL ES 3.00 programs
// (GLESFixedFunction.h), runs GLSL ES programs with their built-in
// matrices in plain uniforms or uniform blocks (GLESPrograms.h), binds
// render surfaces through a cache of framebuffers keyed by attachments,
// uploads textures with CPU fallbacks, draws meshes and per-frame geometry
// from pooled buffers (DataBufferGLES30.h, VBOGLES30.h) and skins on the GPU
// by transform feedback.
//
// Calls go through gGLES, gGLES3 and the current extension table. Every
// operation runs on the thread that owns the context; no locking.

#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"
#include "Runtime/GfxDevice/OpenGL/GLESDeviceState.h"
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"

class DataBufferGLES30;
class DynamicVBOGLES30;
struct FramebufferCacheGLES30;
struct RenderSurfaceGLES30;

// --- state objects ---------------------------------------------------------------------

struct DeviceBlendStateGLES30 : DeviceBlendState
{
};
struct DeviceDepthStateGLES30 : DeviceDepthState
{
    GLenum depthFunc = GL_ALWAYS;
};
struct DeviceStencilStateGLES30 : DeviceStencilState
{
    GLenum funcFront = GL_ALWAYS, failFront = GL_KEEP, depthFailFront = GL_KEEP, passFront = GL_KEEP;
    GLenum funcBack = GL_ALWAYS, failBack = GL_KEEP, depthFailBack = GL_KEEP, passBack = GL_KEEP;
};
struct DeviceRasterStateGLES30 : DeviceRasterState
{
};

// The translation tables (index: the description's value).
GLenum BlendFactorGLES30(int factor);
GLenum BlendEquationGLES30(int op);
GLenum CompareFunctionGLES30(int function);
GLenum StencilOperationGLES30(int op);
// Texture dimension to target: 2 GL_TEXTURE_2D, 3 GL_TEXTURE_3D, 4 GL_TEXTURE_CUBE_MAP, else 0.
GLenum TextureTargetGLES30(int dimension);

// --- the immediate vertex ----------------------------------------------------------------

struct ImmediateVertexGLES30
{
    float position[3];
    float normal[3];
    uint32_t color; // R, G, B, A bytes in memory order
    float texCoords[16][3];
};
static_assert(sizeof(ImmediateVertexGLES30) == 220, "an immediate vertex is 220 bytes");

// --- vertex attributes ---------------------------------------------------------------------

enum { kGLES30AttributeCount = 11 };

// One attribute of a draw: the GL buffer (0: client memory), the pointer or
// offset, components, GL type, normalisation and stride.
struct VertexAttributeGLES30
{
    GLuint buffer = 0;
    const void* pointer = nullptr;
    int components = 0;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    int stride = 0;
};
struct VertexAttributeSetupGLES30
{
    uint32_t enabledMask = 0;
    VertexAttributeGLES30 attributes[kGLES30AttributeCount];
};

// --- the device ---------------------------------------------------------------------------------

class GfxDeviceGLES30 : public GfxThreadableDevice
{
public:
    GfxDeviceGLES30();
    ~GfxDeviceGLES30() override;

    void InvalidateState() override;
    void Clear(int clearFlags, const float color[4], float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override {}

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override {}
    bool GetSRGBWrite() override { return false; }
    void SetRevertBackfacing(bool enable) override;
    void SetWireframe(bool wire) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World.GetPtr(); }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Projection.GetPtr(); }
    const float* GetApiProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationAndFlip(int normalization, bool flip) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emission[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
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
    void SetTextureName(TextureID texture, const char* name) override {}

    bool HasShaderBound(int shaderType) const override { return m_UserProgram != nullptr; }
    void ForgetGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int nameID, int byteSize) override { m_UniformBuffers.Create(nameID, byteSize); }

    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    GpuSkinner* CreateGpuSkinner() override;
    void DeleteGpuSkinner(GpuSkinner* skinner) override;
    void RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame) override;
    void SetGpuSkinnerSource(GpuSkinner* skinner, const void* vertices, const void* weights, bool dirty) override;
    void SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses) override;

    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
                                           int dimension, int format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                           int depthFormat, uint32_t createFlags) override;
    void DestroySurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int cubeFace) override;
    void ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    void ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    RenderSurfaceHandle GetBoundColorSurface(int index) const override;
    RenderSurfaceHandle GetBoundDepthSurface() const override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask) override {}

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
    void* GetNativeTexturePointer(TextureID texture) override;

    bool ShouldPresentAtFrameEnd() const override { return false; }
    void BeginFrame() override;
    void EndFrame() override;
    void Present() override;
    bool IsValidState() override { return true; }
    void WaitForGpu() override;
    void AcquireContextOwnership() override;
    void ReleaseContextOwnership() override;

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
    void PrepareForDraw(bool immediateMode) override;
    bool IsTexCoordSet0Routed() const override;
    bool IsUnitOnTexCoordSet0(int unit) const override;
    bool IsTexCoordSet1Routed() const override;
    bool IsUnitOnTexCoordSet1(int unit) const override;

    void ActivateContextOnThisThread(bool onRenderThread) override {}
    bool IsCombinerSupported(const ShaderLabTexEnv& texEnv) override { return true; }
    void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                           const Vector4f* stageColors) override;
    void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    void PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode) override;

    // After the EGL context was made again: every GL object forgotten and
    // the device's view of the driver rebuilt.
    void RestoreAfterContextLoss();

    // --- what the device's parts share ---------------------------------------------
    FixedFunctionRecordGLES& GetFixedFunction() { return m_FF; }
    void SetActiveTextureUnit(int unit);
    // Direct attribute setup: arrays enabled and disabled against the
    // device-wide mask, buffers bound as they change.
    void ApplyVertexAttributes(const VertexAttributeSetupGLES30& setup);
    // All attribute arrays disabled (the vertex array objects keep their own).
    void DisableVertexAttributes();
    // Counts a draw while statistics are on.
    void AddDrawStats(int primitives, int vertices);
    // The GL name of a texture, made and registered on first request.
    GLuint EnsureGLTexture(TextureID texture);
    // A surface's storage: the texture's level 0 (single-sampled with a
    // texture) or render buffers; null for other dimensions.
    RenderSurfaceGLES30* MakeSurfaceStorage(TextureID texture, GLenum internal, int width, int height, int samples,
                                            int dimension, bool shadow);
    // The bound framebuffer has a colour attachment (the window has).
    bool BoundTargetHasColor() const;
    UniformBufferSetGLES& GetUniformBuffers() { return m_UniformBuffers; }
    int GetBeginFrameCount() const { return m_FrameFlag; }

private:
    void ApplyFrontFace();
    void ResetCachedState();
    const Matrix4x4f& GetWorldView() const;
    Matrix4x4f ComputeTextureMatrix(int stage) const;
    void SendBuiltinMatrices(const GpuProgramParameters& params);
    void SetBuiltinMatrix(const GpuProgramParameters& params, int builtin, const Matrix4x4f& matrix, int rows);
    void ApplyPendingProperties(const GpuProgramParameters* params);
    void BindWindowFramebuffer();
    void UploadTextureLevels(GLenum target, const uint8_t* data, int width, int height, int format, int levels,
                             int colorSpace, int& uploadedBytes);
    FramebufferCacheGLES30& GetFramebufferCache();
    // After a context loss: cached framebuffer and render-buffer names dropped.
    void ForgetFramebuffers();
    void DestroySurfacesAndFramebuffers();
    void DestroyDynamicVBO();

    // Transform.
    Matrix4x4f m_World, m_View, m_Projection;
    mutable Matrix4x4f m_WorldView;
    mutable int m_TransformDirty = 7;

    FixedFunctionRecordGLES m_FF;
    UniformBufferSetGLES m_UniformBuffers;

    // Cached API state.
    int m_ActiveUnit = -1;
    int m_SrcBlend = -1, m_DstBlend = -1, m_SrcBlendAlpha = -1, m_DstBlendAlpha = -1;
    int m_BlendOp = -1, m_BlendOpAlpha = -1, m_Blending = -1;
    int m_ColorMask = -1;
    int m_DepthFunc = -1, m_DepthWrite = -1;
    int m_StencilRef = -1;
    int m_Cull = -1;
    bool m_RevertBackfacing = false, m_Flipped = false;
    int m_Normalization = -1;
    float m_OffsetFactor = -1000.0f, m_OffsetUnits = -1000.0f;
    int m_ScissorEnabled = -1;
    float m_AlphaRef = -1.0f;
    int m_Viewport[4] = {}, m_Scissor[4] = {};
    uint32_t m_EnabledAttributes = 0;
    const DeviceBlendStateGLES30* m_CurrentBlend = nullptr;
    const DeviceDepthStateGLES30* m_CurrentDepth = nullptr;
    const DeviceStencilStateGLES30* m_CurrentStencil = nullptr;
    const DeviceRasterStateGLES30* m_CurrentRaster = nullptr;
    std::map<GfxBlendState, DeviceBlendStateGLES30, GfxStateLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthStateGLES30, GfxStateLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilStateGLES30, GfxStateLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterStateGLES30, GfxStateLess<GfxRasterState>> m_RasterStates;

    // Fixed-function values.
    float m_MatAmbient[4], m_MatDiffuse[4], m_MatSpecular[4], m_MatEmission[4], m_MatShininess = -1.0f;
    float m_FFColor[4];
    float m_Ambient[4];

    // Immediate mode.
    int m_ImmediateMode = 0;
    std::vector<ImmediateVertexGLES30> m_ImmediateVertices;
    ImmediateVertexGLES30 m_ImmediateCurrent = {};
    DataBufferGLES30* m_ImmediateQuadIndices = nullptr;

    // The user program.
    GlslGpuProgramGLES* m_UserProgram = nullptr;
    const GpuProgramParameters* m_UserParams = nullptr;
    std::vector<uint8_t> m_UserBuffer;

    // Owned objects.
    DynamicVBOGLES30* m_DynamicVBO = nullptr;
    FramebufferCacheGLES30* m_Framebuffers = nullptr;
    const struct FramebufferGLES30* m_BoundFramebuffer = nullptr; // null: the window
    int m_FrameFlag = 0;
    int m_ContextBorrowed = 0;

    friend struct FramebufferCacheGLES30;
};

// Makes the EGL context, fills the capabilities and makes the device; null
// (the selection goes on) when the context cannot be made.
GfxDevice* CreateGfxDeviceGLES30();
// The API device when it is this device; null otherwise.
GfxDeviceGLES30* GetRealGfxDeviceGLES30();
// Registers CreateGfxDeviceGLES30 as the OpenGL ES 3.0 kind's creator.
void RegisterGfxDeviceGLES30();
