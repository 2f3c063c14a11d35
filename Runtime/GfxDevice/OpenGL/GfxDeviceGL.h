#pragma once

// GfxDeviceGL: the desktop OpenGL device. It drives the driver through the
// fixed-function and ARB-extension style API of a compatibility context,
// keeps a cache of every piece of pipeline state it has sent and sends
// nothing that would not change anything; InvalidateState forgets the cache
// in one call (every cached value becomes a sentinel no real value equals).
//
// Threads: every operation runs on the thread the device's context is
// current on (the main thread when rendering is direct, the render thread's
// worker otherwise); the device takes no locks. GL calls all go through the
// entry-point table (GLEntryPoints.h).
//
// Failure: driver errors are not checked by the state setters; failed
// creations are logged and leave null objects that later bindings ignore.

#include <map>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/GfxDevice/VBO.h"

class DynamicVBOGL;

// The device's texture combiner object: the stage count and the stage
// records it was made from (owned by the pass, or by the recording client's
// combiner record, which outlive the object); their combiner words are read
// at each binding.
struct TextureCombinersGL
{
    int stageCount = 0;
    const ShaderLabTexEnv* stages = nullptr;
};

// False exactly for a three-source operation other than interpolate that
// neither combiner extension can run (modulate-subtract needs the ATI one).
bool IsCombinerWordSupported(uint32_t colorWord);

// The OpenGL state objects: the description and the GL values it maps to.
struct DeviceBlendStateGL : DeviceBlendState
{
    GLenum alphaFunc = GL_ALWAYS;
};
struct DeviceDepthStateGL : DeviceDepthState
{
    GLenum depthFunc = GL_ALWAYS;
};
struct DeviceStencilStateGL : DeviceStencilState
{
    GLenum stencilFuncFront = GL_ALWAYS, stencilFailOpFront = GL_KEEP, depthFailOpFront = GL_KEEP,
           depthPassOpFront = GL_KEEP;
    GLenum stencilFuncBack = GL_ALWAYS, stencilFailOpBack = GL_KEEP, depthFailOpBack = GL_KEEP,
           depthPassOpBack = GL_KEEP;
};
struct DeviceRasterStateGL : DeviceRasterState
{
};

// A colour or depth surface of the device (the handle's object).
struct RenderSurfaceGL : RenderSurfaceBase
{
    bool isColor = true;
    bool backBuffer = false;
    GLuint renderBuffer = 0; // a plain or multisampled store; 0 for none
    int format = 0;          // colour: render-texture format; depth: 0 none, 1 16-bit, 2 24-bit + stencil
    int dimension = kTexDim2D;
    uint32_t createFlags = 0; // the render texture's creation flags (below)
};

// The render-texture formats that hold depth only (Depth and Shadowmap).
inline bool IsDepthOnlyRenderTextureFormat(int format)
{
    return format == 1 || format == 3;
}

// Render-texture creation flags that the device reads.
enum : uint32_t
{
    kSurfaceCreateMipmap = 2,
    kSurfaceCreateSRGB = 4,
    kSurfaceCreateShadowMap = 8,
    kSurfaceCreateAutoGenMips = 0x80
};

// Sentinels: a cached value equal to one of these makes the next setter
// send its call whatever it is given.
constexpr int kGLCacheUnset = -1;
constexpr float kGLCacheUnsetFloat = -1.0f;
constexpr float kGLCacheUnsetDepthBias = -1000.0f;
constexpr float kGLCacheUnsetMipBias = 1000000.0f;

inline void SetCachedColor(float cache[4], float value)
{
    cache[0] = cache[1] = cache[2] = cache[3] = value;
}

// Program kinds (GpuProgram kinds of this device).
enum { kGLProgramKindARBVertex = 1, kGLProgramKindARBFragment = 2, kGLProgramKindGLSL = 6 };

struct TextureUnitStateGL
{
    int texture;                  // GL name
    int texDim;                   // -1 to be re-sent, 0 none, else a TextureDimension
    int combColor, combAlpha;     // combiner words
    float color[4];               // environment colour
    int texGen;                   // texture-coordinate generation mode
    float bias;                   // mip bias
    void Invalidate();
};

struct VertexLightStateGL
{
    int enabled;
    float attenQuad;
    float spotAngle;
};

enum { kGLMaxTextureUnits = 16, kGLMaxLights = 8, kGLMaxColorSurfaces = 4 };

struct DeviceStateGL
{
    GLuint sharedFBO = 0;
    GLuint copyFBO = 0;

    int depthFunc, depthWrite;
    int blending;
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha; // GL enums
    int blendOp, blendOpAlpha;                              // GL enums
    int alphaFunc;
    float alphaValue;
    int culling;
    bool appBackfaceMode = false;  // the odd-negative-scale flip of the world matrix
    bool userBackfaceMode = false; // SetRevertBackfacing
    bool wireframe = false;
    int normalization;
    int scissor;
    int lighting;
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
    float ambient[4];
    float matShininess;
    int colorMaterial;
    float offsetFactor, offsetUnits;

    // Per program stage (entry 0 unused).
    GpuProgram* activeProgram[kShaderTypeCount];
    const GpuProgramParameters* activeParams[kShaderTypeCount];
    int activeProgramKind[kShaderTypeCount];
    int boundProgram[kShaderTypeCount];

    int separateSpecular;
    int colorWriteMask;
    TextureUnitStateGL textures[kGLMaxTextureUnits];
    // The stages of the bound texture combiner, for the units below the
    // count: a per-renderer property block's texture or colour of the name
    // a stage samples or takes its constant colour from replaces the
    // sheet's for one draw, as it replaces a program's parameter of that
    // name.
    int combinerUnits = 0;
    ShaderLabTexEnv combinerStages[kGLMaxTextureUnits];
    VertexLightStateGL vertexLights[kGLMaxLights];

    DynamicVBOGL* dynamicVBO = nullptr;

    int viewport[4] = {0, 0, 0, 0};
    int scissorRect[4] = {0, 0, 0, 0};

    int immediateMode = 0;
    dynamic_array<uint8_t> immediateBuffer = dynamic_array<uint8_t>(kMemDynamicGeometry);

    std::map<GfxBlendState, DeviceBlendStateGL, GfxStateLess<GfxBlendState>> blendStates;
    std::map<GfxDepthState, DeviceDepthStateGL, GfxStateLess<GfxDepthState>> depthStates;
    std::map<GfxStencilState, DeviceStencilStateGL, GfxStateLess<GfxStencilState>> stencilStates;
    std::map<GfxRasterState, DeviceRasterStateGL, GfxStateLess<GfxRasterState>> rasterStates;
    const DeviceBlendStateGL* currentBlendState = nullptr;
    const DeviceDepthStateGL* currentDepthState = nullptr;
    const DeviceStencilStateGL* currentStencilState = nullptr;
    int stencilRef = 0;
    const DeviceRasterStateGL* currentRasterState = nullptr;

    // Bound render targets.
    RenderSurfaceGL* boundColor[kGLMaxColorSurfaces] = {};
    int boundColorCount = 1;
    int attachedColorCount = 0;
    RenderSurfaceGL* boundDepth = nullptr;
    int boundMip = 0;
    int boundFace = -1;
};

// The vertex-array caches of the device (one set: there is one context
// family). Bound buffers, the inputs the draw being prepared uses, and one
// enable byte per input: 1 on, 0 off, 255 unset.
struct VertexArrayStateGL
{
    GLuint arrayBuffer = 0;
    GLuint elementBuffer = 0;
    uint32_t usedInputs = 0;
    uint8_t enabled[kVertexCompCount];
    void Invalidate();
};

class GfxDeviceGL : public GfxThreadableDevice
{
public:
    GfxDeviceGL();
    ~GfxDeviceGL() override;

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
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetRevertBackfacing(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_State.wireframe; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_WorldMatrix.GetPtr(); }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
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
    bool IsScissorEnabled() const override { return m_State.scissor == 1; }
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

    bool HasShaderBound(int shaderType) const override;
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
    void DiscardContents(RenderSurfaceHandle& handle) override {}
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
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int* outTileWidth, int* outTileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data,
                                 int dataSize, int rowPitch) override;
    // The bytes of every texture the device holds, as its uploads counted
    // them (what the memory budget of an upload starts from).
    size_t GetTextureMemoryBytes() const { return m_TextureMemoryTotal; }

    bool ShouldPresentAtFrameEnd() const override { return false; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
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
    bool IsTexCoordSet0Routed() const override { return false; }
    bool IsUnitOnTexCoordSet0(int unit) const override { return false; }
    bool IsTexCoordSet1Routed() const override { return false; }
    bool IsUnitOnTexCoordSet1(int unit) const override { return false; }
    void SetActiveContext(void* context) override;
    void RebindAfterContextSwitch() override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Behind a threaded client the context goes with the ownership: a
    // context is current on one thread at a time, so the thread that gives
    // ownership away leaves no context current and the one that takes it
    // makes the current context current. Direct, they do nothing.
    void AcquireContextOwnership() override;
    void ReleaseContextOwnership() override;

    // Threadable slots.
    void ActivateContextOnThisThread(bool onRenderThread) override;
    bool IsCombinerSupported(const ShaderLabTexEnv& texEnv) override;
    void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                           const Vector4f* stageColors) override;
    void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    void PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode) override;

    // What the device's own parts share.
    DeviceStateGL& GetState() { return m_State; }
    // Binds the combiner words of one texture unit (the unit is selected).
    void ApplyCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord);
    // Disables the fixed-function texture target of a unit.
    void DisableTextureUnit(int unit);
    // Selects a texture unit for the texture calls when there are several.
    void ActivateTextureUnit(int unit);
    // The GL texture of a TextureID, made and registered on first request.
    GLuint GetOrCreateGLTexture(TextureID texture);
    // Whether the first bound colour surface lets colour be written.
    bool ColorWritesAllowed() const;
    // The vertex-array set-up of a draw.
    void SetChannelPointer(int input, const void* address, int stride, int components, GLenum type);
    void ApplyVertexArrayState();
    void UnbindVertexBuffers();
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    VertexArrayStateGL& GetVertexArrayState() { return m_VertexArrays; }
    // Deletes the framebuffers made for render targets (destruction).
    void ReleaseFramebuffers();

    // Binds one texture binding record on a unit (SetTexture, and for units
    // 0-7 SetTextureTransform).
    void ApplyTextureBinding(int unit, int sampler, const TextureBinding& binding);
    // The program-parameter sends of the bound stages by program kind (1 ARB
    // vertex, 2 ARB fragment, 6 GLSL).
    static void SetProgramVectorParam(int kind, int index, const float value[4], bool isInt, int components);
    static void SetProgramMatrixParam(int kind, int index, const float matrix[16]);
    bool IsFragmentProgramBound() const;
    // Forgets what is bound to a program stage (program, parameter set, kind
    // and API program), so that the next binding sends everything.
    void ForgetStageCache(int stage);
    // Sends the pending per-renderer property block to the bound stages and
    // empties it (PrepareForDraw).
    void ApplyPendingProperties();
    // One property of the pending block on the bound combiner's stages: a
    // texture of the name a stage samples, a vector or float of the name of
    // its constant colour (a float also of one of its channels' names).
    void ApplyPendingCombinerProperty(const MaterialPropertyEntry& entry, const Vector4f& value);
    // Binds a stage's program (or none) in its fog variant for the mode.
    void BindProgramStage(int fogMode, int stage, GpuProgram* program, const GpuProgramParameters* parameters);

private:
    void DestroyDynamicVBO();
    void ApplyFrontFace();
    void EnsureSharedFramebuffer();
    void EnsureCopyFramebuffer();
    bool SetRenderTargetsGL(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                            int mipLevel, int cubeFace);
    void DestroyRenderSurfaceGL(RenderSurfaceGL* surface);
    void TrackTextureMemory(TextureID texture, size_t bytes);
    void DropTextureMemory(TextureID texture);

    // A sparse texture's size, tile size, the levels that are sparse (the
    // rest, the mip tail, is resident) and how its tiles are sent.
    struct SparseTextureGL
    {
        int width, height, tileWidth, tileHeight, sparseLevels, format;
        GLenum internalFormat, pixelFormat, type;
    };
    std::map<int, SparseTextureGL> m_SparseTextures;
    std::map<int, size_t> m_TextureMemory;
    size_t m_TextureMemoryTotal = 0;

    DeviceStateGL m_State;
    VertexArrayStateGL m_VertexArrays;
    Matrix4x4f m_WorldMatrix;
    int m_FogModeCache = -1;
    // The rendering context the state cache was last taken over with.
    const void* m_OwnershipContext = nullptr;
    RenderSurfaceGL m_BackBufferColor;
    RenderSurfaceGL m_BackBufferDepth;
};

// Creates the master context, loads the entry points, fills the capability
// record and makes the device; null when the master context cannot be made.
GfxDevice* CreateGfxDeviceGL();
// The API device when it is this device (behind a render thread too); null
// otherwise.
GfxDeviceGL* GetRealGfxDeviceGL();
// Registers CreateGfxDeviceGL as the OpenGL kind's creator with device
// selection (the player does it once the device options are read).
void RegisterGfxDeviceGL();

// How a texture format is sent: the internal formats for linear and sRGB
// colour spaces, and the pixel format and type of uncompressed data. False
// for a format with no GL form.
struct TextureFormatGL
{
    GLenum linearFormat, srgbFormat, pixelFormat, type;
    bool compressed;
    GLenum InternalFormat(int colorSpace) const { return colorSpace == 1 || colorSpace == 2 ? srgbFormat : linearFormat; }
};
bool GetTextureFormatGL(int format, TextureFormatGL& out);

// The engine's compare function as a GL function (0 means never here).
GLenum GetGLCompareFunction(int function);
// The engine's blend factors, blend operations and stencil operations as GL
// enums (the OpenGL ES devices share the tables).
GLenum GetGLBlendFactor(int factor, GLenum fallback);
GLenum GetGLBlendOp(int op);
GLenum GetGLStencilOp(int op);
