#pragma once

// GfxDeviceGLES20: the OpenGL ES 2.0 device. It draws on an EGL context of
// its own (a surface of the player window's client size), always directly
// on the main thread, and reports renderer 8. It keeps a shadow of the
// driver state so that a repeated setting sends nothing, emulates the
// fixed-function pipeline with generated programs (GLESFixedFunction.h),
// runs GLSL ES programs (GLESPrograms.h), binds render targets through a
// framebuffer cache with deferred application, uploads textures with CPU
// fallbacks for formats the driver cannot sample, and draws meshes and
// per-frame geometry from buffer objects or client memory (VBOGLES20.h).
//
// Calls go through the typed table gGLES and the current extension table
// (GLESFunctions.h). Every operation runs on the thread that made the
// device; there is no locking. Driver errors are not checked by the setters;
// unsupported requests are logged and ignored.

#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/OpenGL/GLESContext.h"
#include "Runtime/GfxDevice/OpenGL/GLESDeviceState.h"
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"
#include "Runtime/GfxDevice/OpenGL/GLESTextures.h"

class DynamicVBOGLES20;

// --- EGL --------------------------------------------------------------------------

// The process-wide EGL record of the device (GLESContext.h).
typedef EGLStateGLES EGLStateGLES20;
EGLStateGLES20& GetEGLStateGLES20();

// Makes the device's EGL set-up (CreateEGLStateGLES: "GLES20: ..." lines)
// with an OpenGL ES 2 context and 16 depth bits, on the window (null:
// headless, a 64 x 64 pbuffer).
bool InitEGLGLES20(void* window);
void ShutdownEGLGLES20();

// --- state objects ----------------------------------------------------------------

struct DeviceBlendStateGLES : DeviceBlendState
{
};
struct DeviceDepthStateGLES : DeviceDepthState
{
    GLenum depthFunc = GL_ALWAYS;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GLenum funcFront = GL_ALWAYS, failFront = GL_KEEP, depthFailFront = GL_KEEP, passFront = GL_KEEP;
    GLenum funcBack = GL_ALWAYS, failBack = GL_KEEP, depthFailBack = GL_KEEP, passBack = GL_KEEP;
};
struct DeviceRasterStateGLES : DeviceRasterState
{
};

// --- render surfaces ----------------------------------------------------------------

struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t createFlags = 0; // bit 1 mipmaps, 2 sRGB, 3 shadow compare, 7 generate mipmaps
    bool isColor = true;
    bool isBackbuffer = false;
    bool discardPending = false;
    bool clearPending = false;
    GLuint renderBuffer = 0;
    int format = 0;    // colour: render-texture format; depth: 0 none, 1 16-bit, 2 24-bit + stencil
    int dimension = 2; // colour: 2 or 4; depth: the has-stencil flag
};

// The bound combination of surfaces; compared byte for byte.
struct RenderTargetSetupGLES
{
    RenderSurfaceGLES* color[4] = {};
    RenderSurfaceGLES* depth = nullptr;
    int colorCount = 0;
    int mipLevel = 0;
    int cubeFace = -1;
    int padding = 0;
    bool operator==(const RenderTargetSetupGLES& o) const;
};
struct RenderTargetSetupLessGLES
{
    bool operator()(const RenderTargetSetupGLES& a, const RenderTargetSetupGLES& b) const;
};

struct RenderTargetStateGLES
{
    RenderSurfaceGLES defaultColor;
    RenderSurfaceGLES defaultDepth;
    RenderTargetSetupGLES defaultSetup;
    RenderTargetSetupGLES current;
    RenderTargetSetupGLES applied;
    bool isApplied = false;
    bool defaultCaptured = false;
    int defaultDepthFormat = 0;
    int viewport[4] = {};
    int scissor[4] = {};
    std::map<RenderTargetSetupGLES, GLuint, RenderTargetSetupLessGLES> framebuffers;
};

// Texture memory records are keyed by these addresses.
const void* TextureMemoryKeyGLES(TextureID texture);

// --- the immediate vertex ----------------------------------------------------------

struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint32_t color; // R, G, B, A bytes in memory order
    float texCoords[16][3];
};
static_assert(sizeof(ImmediateVertexGLES) == 220, "an immediate vertex is 220 bytes");

// --- the device -----------------------------------------------------------------------

class GfxDeviceGLES20 final : public GfxThreadableDevice
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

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

    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
                                           int dimension, int format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                           int depthFormat, uint32_t createFlags) override;
    void DestroySurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int cubeFace) override;
    void ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    RenderSurfaceHandle GetBoundColorSurface(int index) const override;
    RenderSurfaceHandle GetBoundDepthSurface() const override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask) override {}
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;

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

    bool ShouldPresentAtFrameEnd() const override { return false; }
    void BeginFrame() override;
    void EndFrame() override;
    void Present() override;
    bool IsValidState() override { return true; }
    void WaitForGpu() override;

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
    // Asked at every mesh draw: inline.
    bool IsTexCoordSet0Routed() const override { return m_FF.objectCoordStages != 0 && !m_UserProgram; }
    bool IsUnitOnTexCoordSet0(int unit) const override;
    bool IsTexCoordSet1Routed() const override { return m_FF.normalStages != 0 && !m_UserProgram; }
    bool IsUnitOnTexCoordSet1(int unit) const override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Threadable slots (the device never runs behind the client).
    void ActivateContextOnThisThread(bool onRenderThread) override {}
    bool IsCombinerSupported(const ShaderLabTexEnv& texEnv) override { return true; }
    void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                           const Vector4f* stageColors) override;
    void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    void PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode) override;

    // After a lost context: the device's view of the driver rebuilt.
    void RestoreAfterContextLoss();

    // --- what the device's parts share --------------------------------------
    // Whoever takes the record to write may change the key.
    FixedFunctionRecordGLES& GetFixedFunction()
    {
        ++m_FFRecordStamp;
        return m_FF;
    }
    const FixedFunctionRecordGLES& GetFixedFunction() const { return m_FF; }
    RenderTargetStateGLES& GetRenderTargets() { return m_RT; }
    bool HasUserProgram() const { return m_UserProgram != nullptr; }
    // Records a setup; false (and nothing done) when it is the current one.
    bool SetRenderTargetsGLES(const RenderTargetSetupGLES& setup);
    // Binds the current setup when it is not applied yet.
    void ApplyRenderTarget();
    // The GL texture of a TextureID, made and registered on first request.
    GLuint EnsureGLTexture(TextureID texture);
    void SetTopology(int topology)
    {
        if (topology != m_FF.topology)
        {
            m_FF.topology = topology;
            ++m_FFRecordStamp;
        }
    }
    void SetHasVertexColor(bool has)
    {
        if (has != m_FF.hasVertexColor)
        {
            m_FF.hasVertexColor = has;
            ++m_FFRecordStamp;
        }
    }
    // The element buffer of the immediate quads (made on first use).
    GLuint GetImmediateQuadIndexBuffer();
    // Counts a draw while statistics are on.
    void AddDrawStats(int primitives, int vertices) { m_Stats.AddDrawCall(primitives, vertices); }
    // The world-view product (refreshed when dirty).
    const Matrix4x4f& GetWorldView() const;

private:
    void ResetFixedFunctionState();
    void ApplyFrontFace();
    void SendBuiltinMatrices(const BuiltinShaderParamIndices& indices, UniformValueCacheGLES& cache);
    void ApplyPendingProperties(const GpuProgramParameters* params, UniformValueCacheGLES& cache);
    bool BoundTargetHasColor() const;
    void InitRenderTargetState();
    void ReleaseRenderTargetState();
    void TrackTextureMemory(TextureID texture, int bytes);
    void DropTextureMemory(TextureID texture);
    Matrix4x4f ComputeTextureMatrix(int stage) const;
    // Render-target parts.
    void CaptureDefaultFramebuffer();
    GLuint GetFramebuffer(const RenderTargetSetupGLES& setup);
    void DiscardTargets(bool color, bool depth);
    void DiscardPendingContents();
    bool CreateColorStorage(RenderSurfaceGLES& surface);
    void CreateDepthStorage(RenderSurfaceGLES& surface);
    void BindFramebufferOfSetup(const RenderTargetSetupGLES& setup);
    RenderSurfaceGLES* ResolveToTemporary(RenderSurfaceGLES* source);
    void ResetStageRecordsOfTexture(GLuint texture);

    // Built-in values beyond the base block: none (the base block has them).
    Matrix4x4f m_World, m_Projection;
    mutable Matrix4x4f m_WorldView;
    mutable int m_TransformDirty = 7;
    // Projection x world-view, remade when either changed (most draws
    // repeat the last one's).
    Matrix4x4f m_ModelViewProjection;
    mutable bool m_ModelViewProjectionDirty = true;
    // Counts the changes of what the built-in matrices are made of (world,
    // view, projection, normalization). A fixed-function program that read
    // no texture matrix and no instance scale gets its matrices again only
    // when the count moved since they went to its value cache, which holds
    // them.
    uint32_t m_MatrixStamp = 0;
    struct
    {
        const UniformValueCacheGLES* cache = nullptr;
        const BuiltinShaderParamIndices* indices = nullptr;
        int generation = -1;
        uint32_t stamp = 0;
    } m_MatricesSent;
    // "_glesTextureEnvColor0" and the next ones the last fixed-function draw
    // set (those beyond are zero).
    int m_EnvColorsWritten = 8;
    int m_FogMode = -1;

    FixedFunctionRecordGLES m_FF;
    // Counts the writes of m_FF and m_FogMode: the fixed-function key of
    // the last draw holds while it has not moved.
    uint32_t m_FFRecordStamp = 0;
    uint32_t m_FFKeyStamp = ~0u;
    UniformBufferSetGLES m_UniformBuffers;
    int m_ActiveUnit = -1;

    // Cached API state.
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
    const DeviceBlendStateGLES* m_CurrentBlend = nullptr;
    const DeviceDepthStateGLES* m_CurrentDepth = nullptr;
    const DeviceStencilStateGLES* m_CurrentStencil = nullptr;
    const DeviceRasterStateGLES* m_CurrentRaster = nullptr;
    std::map<GfxBlendState, DeviceBlendStateGLES, GfxStateLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthStateGLES, GfxStateLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilStateGLES, GfxStateLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterStateGLES, GfxStateLess<GfxRasterState>> m_RasterStates;

    // Fixed-function values.
    float m_MatAmbient[4], m_MatDiffuse[4], m_MatSpecular[4], m_MatEmission[4], m_MatShininess = -1.0f;
    float m_FFColor[4];
    float m_Ambient[4];
    int m_Viewport[4] = {}, m_Scissor[4] = {};

    // Immediate mode.
    int m_ImmediateMode = 0;
    std::vector<ImmediateVertexGLES> m_ImmediateVertices;
    ImmediateVertexGLES m_ImmediateCurrent = {};
    GLuint m_ImmediateQuadIndices = 0;

    // The user program.
    GlslGpuProgramGLES* m_UserProgram = nullptr;
    const GpuProgramParameters* m_UserParams = nullptr;
    std::vector<uint8_t> m_UserBuffer;
    FixedFunctionProgramGLES* m_FFProgram = nullptr;
    FixedFunctionStateGLES m_FFKey;   // the key m_FFProgram was found for
    int m_FFGeneration = -1;          // the cache generation it was found in

    RenderTargetStateGLES m_RT;
    GLuint m_CopyFramebuffer = 0;
    GLuint m_ResolveFramebuffer = 0;
    DynamicVBOGLES20* m_DynamicVBO = nullptr;
    std::map<int, int> m_TextureMemory; // bytes recorded per TextureID
    bool m_Constructed = false;
};

// Makes EGL, fills the capabilities and makes the device; null on failure.
GfxDevice* CreateGfxDeviceGLES20();
// The API device when it is this device; null otherwise.
GfxDeviceGLES20* GetRealGfxDeviceGLES20();
// Registers CreateGfxDeviceGLES20 as the OpenGL ES 2.0 kind's creator.
void RegisterGfxDeviceGLES20();
