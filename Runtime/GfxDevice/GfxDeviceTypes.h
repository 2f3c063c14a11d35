#pragma once

// The shared vocabulary of the graphics device: the enumerations, the state
// descriptions the device turns into deduplicated state objects, the light
// and fog records, handles, and the frame statistics every device keeps.
// Plain data; all values are 32-bit signed integers when stored or passed.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"

// GfxDeviceRenderer (the device kind) is declared with the owner interface,
// so that layers below the device can compare kinds.

enum GfxPrimitiveType : int
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

// Primitives drawn from n indices (or vertices) of the given topology.
int GetPrimitiveCount(int indexCount, int topology);

enum ShaderType : int
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6 // per-stage arrays; entry 0 stays empty
};

enum BlendMode : int
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha
};

enum BlendOp : int
{
    kBlendOpAdd = 0,
    kBlendOpSub,
    kBlendOpRevSub,
    kBlendOpMin,
    kBlendOpMax,
    // The sixteen logical operations; only the Direct3D 11 device applies them.
    kBlendOpLogicalClear,
    kBlendOpLogicalSet,
    kBlendOpLogicalCopy,
    kBlendOpLogicalCopyInverted,
    kBlendOpLogicalNoop,
    kBlendOpLogicalInvert,
    kBlendOpLogicalAnd,
    kBlendOpLogicalNand,
    kBlendOpLogicalOr,
    kBlendOpLogicalNor,
    kBlendOpLogicalXor,
    kBlendOpLogicalEquivalence,
    kBlendOpLogicalAndReverse,
    kBlendOpLogicalAndInverted,
    kBlendOpLogicalOrReverse,
    kBlendOpLogicalOrInverted
};

enum CompareFunction : int
{
    kFuncDisabled = 0, // switches the test off
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways
};

enum StencilOp : int
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap
};

enum class CullMode : int
{
    kCullOff = 0,
    kCullFront,
    kCullBack
};

// Colour write mask bits; devices whose API orders them R, G, B, A convert.
enum ColorWriteMask : int
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15
};

enum GfxClearFlags : int
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

enum NormalizationMode : int
{
    kNormalizationDisabled = 0,
    kNormalizationScale = 1, // uniformly scaled object: rescale normals
    kNormalizationFull = 2   // non-uniform scale: renormalize
};

enum ColorMaterialMode : int
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2
};

enum ImmediateShape : int
{
    kShapeBox = 0,
    kShapeSphere = 1
};

enum class FogMode : int
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

// State descriptions. Each field is stored in 32 bits (the stencil masks
// share the first word of their description), so a description compares
// field by field and equal descriptions give the same state object.
struct GfxBlendState
{
    int srcBlend = kBlendOne;
    int dstBlend = kBlendZero;
    int srcBlendAlpha = kBlendOne;
    int dstBlendAlpha = kBlendZero;
    int blendOp = kBlendOpAdd;
    int blendOpAlpha = kBlendOpAdd;
    uint32_t renderTargetWriteMask = kColorWriteAll; // 8 bits used
    int alphaTest = kFuncDisabled;
    uint32_t alphaToMask = 0; // flag

    // Blending is off when the colour factors are One/Zero and the alpha
    // factors equal the colour factors.
    bool IsBlendingOff() const
    {
        return srcBlend == kBlendOne && dstBlend == kBlendZero && srcBlendAlpha == srcBlend && dstBlendAlpha == dstBlend;
    }
};

struct GfxDepthState
{
    uint32_t depthWrite = 1;     // flag
    int depthFunc = kFuncLEqual; // Disabled turns the test off
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0; // flag
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t padding = 0; // zero, so descriptions compare as bytes too
    int stencilFuncFront = kFuncAlways;
    int stencilPassOpFront = kStencilOpKeep;
    int stencilFailOpFront = kStencilOpKeep;
    int stencilZFailOpFront = kStencilOpKeep;
    int stencilFuncBack = kFuncAlways;
    int stencilPassOpBack = kStencilOpKeep;
    int stencilFailOpBack = kStencilOpKeep;
    int stencilZFailOpBack = kStencilOpKeep;
};

struct GfxRasterState
{
    CullMode cullMode = CullMode::kCullBack;
    int depthBias = 0;              // the constant term
    float slopeScaledDepthBias = 0; // depth biasing is on when either is non-zero
};

static_assert(sizeof(GfxBlendState) == 36 && sizeof(GfxDepthState) == 8 && sizeof(GfxStencilState) == 36 &&
                  sizeof(GfxRasterState) == 12,
              "state descriptions are plain 32-bit fields");

// Descriptions compare byte by byte: they hold no padding.
template <class T> inline bool GfxStateEquals(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <class T> struct GfxStateLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// The device's state objects: the description as created, kept for the
// device's life. Devices may derive their own with API objects attached.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

struct GfxFogParams
{
    FogMode mode = FogMode::kFogDisabled;
    ColorRGBA color;
    float start = 0;
    float end = 0;
    float density = 0;
};

struct GfxVertexLight
{
    Vector4f position;      // w 0: a direction
    Vector4f spotDirection; //
    Vector4f color;
    float range = 0;
    float quadAtten = 0;
    float spotAngle = -1; // degrees; not above 0: not a spot light
    int type = 0;         // 1 directional, anything else positional
};

enum { kLightDirectional = 1 };

// x, y, width, height.
struct GfxRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// A device texture: a 32-bit integer name.
struct TextureID
{
    int m_ID = 0;
    TextureID() = default;
    explicit TextureID(int id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
    bool operator<(const TextureID& o) const { return m_ID < o.m_ID; }
};

enum TextureDimension : int
{
    kTexDimNone = 0,
    kTexDim1D,
    kTexDim2D,
    kTexDim3D,
    kTexDimCube,
    kTexDimAny
};

// The common head of a surface record made by a device (the client record
// extends it). Flags below.
struct RenderSurfaceBase
{
    TextureID textureID;
    int width = 0;
    int height = 0;
    int samples = 1;
    int depth = 0;
    uint32_t flags = 0;
};

enum RenderSurfaceFlags : uint32_t
{
    kSurfaceColor = 1,
    kSurfaceBackBuffer = 2
};

// A colour or depth surface of the device; null for none.
struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;
    RenderSurfaceHandle() = default;
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
    bool operator==(const RenderSurfaceHandle& o) const { return object == o.object; }
};

// A fixed-function texture combiner set made by the device; opaque.
struct TextureCombinersHandle
{
    void* object = nullptr;
    TextureCombinersHandle() = default;
    explicit TextureCombinersHandle(void* o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
};

// The property reference of the recording forms: a value and the property it
// came from (-1: a fixed value).
struct GfxFloatParam
{
    float val = 0;
    int name = -1;
};
struct GfxColorParam
{
    GfxFloatParam channels[4];
    int name = -1; // the property of the whole colour
};
static_assert(sizeof(GfxFloatParam) == 8 && sizeof(GfxColorParam) == 36, "recording references are fixed records");

// Frame statistics.
struct GfxDeviceStats
{
    struct DrawStats
    {
        int calls = 0;
        int tris = 0;
        int verts = 0;
        int shadowCasters = 0; // caster draws of the shadow maps
        double drawTime = 0;
    };
    struct BatchStats
    {
        int batches = 0;
        int batchedCalls = 0;
        int batchedTris = 0;
        int batchedVerts = 0;
        int64_t batchTime = 0; // performance-counter ticks
    };

    DrawStats draws;
    BatchStats batches;
    int64_t startTime = 0;
    double frameTime = 0;
    double renderThreadTime = 0;
    bool statsEnabled = false;

    // The screen: 64 x 64 with 4 bytes per pixel in each of A, B and C at start.
    int screenWidth = 64;
    int screenHeight = 64;
    int screenBytesA = 4;
    int screenBytesB = 4;
    int screenBytesC = 4;
    int screenSamples = 0;
    int64_t screenMemory = 0;

    GfxDeviceStats() { UpdateScreenMemory(); }

    void ClearCounters()
    {
        draws = DrawStats();
        batches = BatchStats();
        frameTime = 0;
        renderThreadTime = 0;
    }
    // Counts one draw while the statistics are on.
    void AddDrawCall(int tris, int verts)
    {
        if (!statsEnabled)
            return;
        ++draws.calls;
        draws.tris += tris;
        draws.verts += verts;
    }
    // Counts a shadow map's caster draws while the statistics are on.
    void AddShadowCasters(int count)
    {
        if (statsEnabled)
            draws.shadowCasters += count;
    }
    // width x height x (A + (B + C) x max(samples, 1)).
    void UpdateScreenMemory()
    {
        const int samples = screenSamples > 1 ? screenSamples : 1;
        screenMemory = int64_t(screenWidth) * screenHeight * (screenBytesA + (screenBytesB + screenBytesC) * samples);
    }
};
