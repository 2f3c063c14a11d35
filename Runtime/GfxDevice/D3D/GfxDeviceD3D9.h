#pragma once

// The Direct3D 9 device: every device operation becomes Direct3D 9 calls on
// the one IDirect3DDevice9 of the process, through a redundant-call filter:
// each render state, shader, sampler binding and constant it sends is
// remembered, and a setter that would send what the device already has sends
// nothing. It runs on the thread that owns the Direct3D device (the render
// thread behind the recording client, else the main thread); nothing here
// is locked.

#include <map>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D/D3D9.h"
#include "Runtime/GfxDevice/D3D/D3D9ShaderConstantCache.h"
#include "Runtime/GfxDevice/D3D/D3D9VertexDeclarations.h"
#include "Runtime/GfxDevice/GfxDevice.h"

struct TextureBinding;
struct TextureRecordD3D9;

// A colour or depth surface of this device; the two back-buffer records
// stand for the swap chain's own surfaces.
struct RenderSurfaceD3D9 : RenderSurfaceBase
{
    IDirect3DBaseTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    D3DFORMAT format = D3DFMT_UNKNOWN; // the Direct3D format made
    int engineFormat = 0; // colour: the render-texture format; depth: 0 none, 1 16-bit, 2 24-bit with stencil
    int dimension = 2;
    bool isColor = false;
    bool backBuffer = false;
    bool valid = false;
    bool inUse = false;
};

struct BlendStateObject : DeviceBlendState
{
    uint8_t colorWriteMask; // Direct3D bit order: 1 red .. 8 alpha
    uint32_t alphaFunc;     // D3DCMP
};
struct DepthStateObject : DeviceDepthState
{
    uint32_t depthFunc;
};
struct StencilStateObject : DeviceStencilState
{
    // Compare, fail, depth-fail, pass: [0] front, [1] back.
    uint32_t func[2], failOp[2], zFailOp[2], passOp[2];
};
struct RasterStateObject : DeviceRasterState
{
};

// One vertex of an immediate batch as Direct3D reads it: position, normal,
// A8R8G8B8 colour, eight three-component texture coordinates.
struct ImmediateVertexD3D9
{
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    uint32_t color = 0;
    float texCoords[8][3] = {};
};
static_assert(sizeof(ImmediateVertexD3D9) == 124, "immediate vertices are 124-byte records");

// Sentinels the caches hold after InvalidateState; no real value equals them.
constexpr uint32_t kD3DUnknown = 0xFFFFFFFFu;
// What the shader caches hold once a program's shaders were destroyed while
// bound: a shader no binding equals.
inline IDirect3DVertexShader9* kForgottenVertexShader()
{
    return reinterpret_cast<IDirect3DVertexShader9*>(~uintptr_t(0));
}
inline IDirect3DPixelShader9* kForgottenPixelShader()
{
    return reinterpret_cast<IDirect3DPixelShader9*>(~uintptr_t(0));
}

struct DeviceStateD3D
{
    int viewport[4];
    int scissorRect[4];
    int depthFunc;
    int depthWrite;
    int blending;
    uint32_t srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    uint32_t blendOp, blendOpAlpha;
    int alphaFunc;
    float alphaValue;
    int culling;       // engine value, -1 unknown
    uint32_t d3dCulling; // as sent
    bool appBackfaceMode;
    bool userBackfaceMode;
    bool wireframe;
    int scissor; // -1 unknown
    uint32_t stencilFunc[2], stencilFailOp[2], depthFailOp[2], depthPassOp[2];
    float slopeScaledDepthBias;
    float depthBias;
    GpuProgram* activeProgram[kShaderTypeCount];
    const GpuProgramParameters* activeParams[kShaderTypeCount];
    IDirect3DVertexShader9* activeVertexShader;
    IDirect3DPixelShader9* activePixelShader;
    uint32_t colorWriteMask;
    int stencilRef;
    struct SamplerBinding
    {
        TextureID texture;
        float bias;
    };
    SamplerBinding pixelSamplers[16];
    SamplerBinding vertexSamplers[4];
    uintptr_t combinerShader; // identity of the combiner pixel shader, 0 none
};

// The texture-coordinate, matrix and lighting bits that select a generated
// vertex shader.
namespace FixedFunctionKeyBits
{
constexpr int kTexMatrixShift = 0;   // 2 bits per unit
constexpr int kTexSourceShift = 16;  // 3 bits per unit
constexpr int kColorMaterialShift = 40;
constexpr int kUnitCountShift = 43;
constexpr uint64_t kVertexColors = 1ull << 47;
constexpr uint64_t kLighting = 1ull << 48;
constexpr uint64_t kSpecular = 1ull << 49;
constexpr int kLightKindShift = 50;
constexpr uint64_t kNormalize = 1ull << 53;
} // namespace FixedFunctionKeyBits

class GfxDeviceD3D9 : public GfxThreadableDevice
{
public:
    GfxDeviceD3D9();
    ~GfxDeviceD3D9() override;

    void InvalidateState() override;
    void Clear(int clearFlags, const float color[4], float depth, int stencil) override;
    void SetProjectionFlipped(bool flipped) override;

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
    const float* GetWorldMatrix() const override { return m_World.GetPtr(); }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Projection.GetPtr(); }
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
    void SetTextureName(TextureID, const char*) override {}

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

    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                           int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                           int depthFormat, uint32_t flags) override;
    void DestroySurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                          int mipLevel, int face) override;
    void ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle&) override {}
    void ResolveDepthToTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    intptr_t RegisterNativeTexture(intptr_t nativeTexture) override;
    void UpdateNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    RenderSurfaceHandle GetBoundColorSurface(int index) const override;
    RenderSurfaceHandle GetBoundDepthSurface() const override;
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}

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
    bool IsValidState() override { return !m_DeviceLost; }
    bool HandleInvalidState() override;
    void ReleaseVolatileResources() override;
    void WaitForGpu() override {}
    uint32_t InsertCPUFence() override { return 0; }
    uint32_t GetNextCPUFence() override { return 0; }

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int kind) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* output) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void PrepareForDraw(bool immediateMode) override;
    bool IsTexCoordSet0Routed() const override { return false; }
    bool IsUnitOnTexCoordSet0(int) const override { return false; }
    bool IsTexCoordSet1Routed() const override { return false; }
    bool IsUnitOnTexCoordSet1(int) const override { return false; }

    int GetRenderTargetWidth() const override { return m_RenderTargetWidth; }
    int GetRenderTargetHeight() const override { return m_RenderTargetHeight; }
    void SetRenderTargetSize(int width, int height) override;
    void SetWindowSize(int width, int height) override;
    void* GetNativeDevicePointer() override;
    int GetDefaultRenderTextureFormat() const override { return 0; }
    int GetDefaultHDRRenderTextureFormat() const override { return 2; }

    // GfxThreadableDevice.
    void ActivateContextOnThisThread(bool) override {}
    bool IsCombinerSupported(const ShaderLabTexEnv&) override { return true; }
    void SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                           const Vector4f* stageColors) override;
    void SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    void PrepareGpuProgramFogVariant(GpuProgramVariant*, FogMode) override {}

    // The layer's own.
    const DeviceStateD3D& GetState() const { return m_State; }
    uint64_t GetFixedFunctionKey() const { return m_FFKey; }
    ShaderConstantCache& VertexConstants() { return m_VertexConstants; }
    ShaderConstantCache& PixelConstants() { return m_PixelConstants; }
    void SetDeviceLost(bool lost) { m_DeviceLost = lost; }
    // The back-buffer records got new surfaces (creation, reset): the next
    // bind of them is sent.
    void ForgetBoundSurfaces()
    {
        m_BoundColorCount = -1;
        m_BoundDepth = nullptr;
    }
    bool IsDeviceLost() const { return m_DeviceLost; }
    // The texture store: a record with default sampler settings for a
    // Direct3D texture under the id; the id's record given back without
    // releasing its texture (its owner does); the id's record.
    void AddTexture(TextureID id, IDirect3DBaseTexture9* texture);
    void ReleaseTextureRecord(TextureID id);
    TextureRecordD3D9* FindTextureRecord(TextureID id) const;
    // The back-buffer depth kind: 1 a 16-bit, 2 a 32-bit, 0 another format.
    void SetBackBufferDepthKind(int kind) { m_BackBufferDepthKind = kind; }
    int GetBackBufferDepthKind() const { return m_BackBufferDepthKind; }

    // Binds one texture binding record of the pixel stage: the texture with
    // its bias, and for units 0-7 the record's texture matrix.
    void ApplyTextureBinding(int unit, int sampler, const TextureBinding& binding);

    // The generated vertex shaders of the fixed-function state, by key.
    struct FixedFunctionShader
    {
        IDirect3DVertexShader9* shader; // null when it could not be made
        uint32_t constants;
        std::string text;
    };
    const FixedFunctionShader& GetFixedFunctionVertexShader(uint64_t key);
    const std::map<uint64_t, FixedFunctionShader>& FixedFunctionShaders() const { return m_FFShaders; }
    // Sets the vertex-colours bit of the key (the buffer's draw knows).
    void SetVertexColorsPresent(bool present);
    // Without a vertex program: the units fed from the first or second UV
    // set take their source from the bindings, and the vertex-colours bit
    // whether the bindings read colour.
    void UpdateFixedFunctionKeyFromChannels(const VertexChannelBindings& channels);
    // 256 KiB of 0xFF bytes: opaque white for meshes without colours.
    IDirect3DVertexBuffer9* GetDefaultVertexStream();

    // The combiner pixel shaders made so far (null when creation failed).
    struct CombinerShaderEntry
    {
        int count;
        bool hasVertexColor, addSpecular;
        uint32_t color[4], alpha[4];
        IDirect3DPixelShader9* shader;
    };
    const std::vector<CombinerShaderEntry>& CombinerShaders() const { return m_CombinerShaders; }
    VertexDeclarationCache& VertexDeclarations() { return m_VertexDeclarations; }

private:
    IDirect3DPixelShader9* BuildCombinerPixelShader(int count, const ShaderLabTexEnv* texEnvs, bool hasVertexColor,
                                                    bool addSpecular);
    std::vector<CombinerShaderEntry> m_CombinerShaders;
    VertexDeclarationCache m_VertexDeclarations;
    uintptr_t m_NextCombinerIdentity = 1;
    void WriteBuiltinMatrices();
    void BuildQuadIndices();
    D3DFORMAT BoundDepthFormat() const;
    std::vector<ImmediateVertexD3D9> m_ImmediateVertices;
    ImmediateVertexD3D9 m_ImmediateCurrent;
    int m_ImmediateKind = 0;
    IDirect3DVertexDeclaration9* m_ImmediateDeclaration = nullptr;
    std::vector<uint16_t> m_QuadIndices;
    void ApplyShaderFixedFunction();
    void ApplyHardwareFixedFunction();
    void ResetHardwareFixedFunction();
    bool m_HardwareFixedFunctionDirty = true;
    void ApplyPendingProperties();
    void ResetAppliedFixedFunction();
    std::map<uint64_t, FixedFunctionShader> m_FFShaders;
    struct AppliedFixedFunction
    {
        uint64_t key = 0;
        int lightCount = 0;
        float ambient[4] = {-1, -1, -1, -1};
        IDirect3DVertexShader9* shader = nullptr;
        int unitCount = -1;
        // What the generated-shader path last sent besides constants: the
        // per-kind light counts, the projected units, the world transform.
        int lightCounts[4] = {-1, -1, -1, -1};
        uint32_t projected = ~0u;
        bool worldKnown = false;
        Matrix4x4f world;
    } m_AppliedFF;
    bool m_LastDrawImmediate = false;
    float m_AmbientClamped[4] = {};
    void ApplyCullMode();
    void ApplyStencilFaces();
    void ForgetSamplerBindings(TextureID texture);
    bool BindTextureRecord(int shaderType, int unit, TextureID id);
    uint32_t CullTable(int engineCull) const;
    bool HasColorStorage() const;

    DeviceStateD3D m_State;
    bool m_DeviceLost = false;
    bool m_SoftwareVertexProcessingOn = false;
    uint32_t m_SoftwareVertexProcessingWanted = 0;
    uint64_t m_FFKey = 0;
    Matrix4x4f m_World, m_Projection, m_WorldView;
    Matrix4x4f m_TextureMatrices[8];
    uint32_t m_TransformDirty = 0;
    uint32_t m_ProjectedTextures = 0;
    int m_Normalization = -1;
    float m_Material[17] = {};
    float m_Ambient[4] = {};
    GfxVertexLight m_Lights[8];
    int m_LightCount = 0;
    const BlendStateObject* m_CurrentBlend = nullptr;
    const DepthStateObject* m_CurrentDepth = nullptr;
    const StencilStateObject* m_CurrentStencil = nullptr;
    const RasterStateObject* m_CurrentRaster = nullptr;
    int m_RenderTargetWidth = 0, m_RenderTargetHeight = 0;
    int m_WindowWidth = 0, m_WindowHeight = 0;
    int m_BackBufferDepthKind = 0;
    RenderSurfaceD3D9* m_BoundColor[4] = {};
    RenderSurfaceD3D9* m_BoundDepth = nullptr;
    int m_BoundColorCount = 0, m_BoundMip = 0, m_BoundFace = -1;
    bool m_DepthBound = false;
    D3DFORMAT m_BoundDepthFormat = D3DFMT_UNKNOWN;
    bool InitColorSurface(RenderSurfaceD3D9& record);
    bool InitDepthSurface(RenderSurfaceD3D9& record);
    void UnbindTextureFromSamplers(TextureID id);
    void DestroySurfaceRecord(RenderSurfaceD3D9& record);
    DynamicVBO* m_DynamicVBO = nullptr;
    IDirect3DVertexBuffer9* m_DefaultVertexStream = nullptr;
    template <class Desc, class Object> struct StateMap
    {
        struct Less
        {
            bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
        };
        std::map<Desc, Object, Less> map;
    };
    StateMap<GfxBlendState, BlendStateObject> m_BlendStates;
    StateMap<GfxDepthState, DepthStateObject> m_DepthStates;
    StateMap<GfxStencilState, StencilStateObject> m_StencilStates;
    StateMap<GfxRasterState, RasterStateObject> m_RasterStates;
    ShaderConstantCache m_VertexConstants;
    ShaderConstantCache m_PixelConstants;
};

// The process-wide Direct3D objects (null before creation / loading), and
// whether the device was made with mixed vertex processing.
IDirect3DDevice9* GetD3DDevice();
IDirect3D9* GetD3DObject();
bool IsD3DMixedVertexProcessing();
GfxDeviceD3D9* GetRealGfxDeviceD3D9();
void SetD3D9DeviceLost(bool lost);
// The two back-buffer placeholders, made on first request.
RenderSurfaceD3D9* GetBackBufferColorSurface();
RenderSurfaceD3D9* GetBackBufferDepthSurface();
// Releases the texture and surface a surface record holds and nulls them.
void ReleaseSurfaceRecord(RenderSurfaceD3D9& record);
void ReleaseD3DDevice();

// Device loss: the recovery HandleInvalidState runs, the reset with the
// last presentation parameters, and the release of what a reset loses.
bool HandleD3DDeviceLost();
bool ResetD3DDevice();
void ReleaseD3D9VolatileResources();
// The event queries of presented frames still pending, and their release.
void ReleaseFrameQueries();
int GetPendingFrameQueryCount();

// The creator device selection calls for kind 1: loads Direct3D, fills the
// capabilities, makes the device and its Direct3D device; null on failure.
GfxDevice* CreateGfxDeviceD3D9();
void RegisterGfxDeviceD3D9();

// Conversions the device and its tests share.
uint32_t ToD3DBlend(int engineFactor);
uint32_t ToD3DBlendOp(int engineOp);
uint32_t ToD3DCompare(int engineFunc);
uint32_t ToD3DStencilOp(int engineOp);
uint32_t ToD3DFogMode(FogMode mode);
uint32_t ToD3DColor(const float color[4]); // A8R8G8B8, rounded
