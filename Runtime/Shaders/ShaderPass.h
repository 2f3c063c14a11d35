#pragma once

// ShaderPass: one pass of a sub-shader as rendering applies it — its
// fixed-function state (kept as constants or property references and
// resolved into the device's state objects, cached per property key), its
// program variant set per stage, its vertex channels, its texture stages and
// combiners, its tags, light mode and options.
//
// Passes are shared (UsePass and fallback copies hold the same object) and
// reference-counted: a new pass holds one reference; the last Release
// releases its device objects and frees it.
//
// The operations of this header are in three files: ShaderPass.cpp (making
// passes from the parse tree, lifetime, the support check, light mode,
// channels, ApplyPass, the hashes), ShaderPassState.cpp (state resolution,
// the per-key state cache, program choice, applying the fixed-function
// state) and GrabPass.cpp (grab passes).
//
// Messages: a pass the device cannot run is reported as two plain log lines
// ("WARNING: Shader ", then the reason with the shader parsed last); misuse
// found at run time (an invalid light mode) is logged as an error.
//
// Main thread only (the reference count is atomic).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/PropertyLookup.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class PropertySheet;
class ProgramVariantSet;
class Shader;
class ShaderErrors;
struct ShaderParsePass;
struct ShaderParseGrabPass;

enum ShaderPassKind : int
{
    kShaderPassNormal = 0,
    kShaderPassUse = 1, // never made by construction
    kShaderPassGrab = 2
};

// Light modes, by the index of their name (compared ignoring case).
enum ShaderLightMode : int
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};
// The light-mode names, then (index 10) the one required option.
extern const char* const kLightModeNames[kLightModeCount + 1];
enum { kRequireOptionSoftVegetation = 1 };

// Tag id -> value id (the tag registry's).
typedef std::map<int32_t, int32_t> ShaderPassTagMap;

// The sources of the four state descriptions, by index.
enum ShaderBlendSource : int
{
    kBlendSourceSrcFactor = 0,
    kBlendSourceDstFactor,
    kBlendSourceSrcAlphaFactor,
    kBlendSourceDstAlphaFactor,
    kBlendSourceColorOp,
    kBlendSourceAlphaOp,
    kBlendSourceWriteMask,
    kBlendSourceAlphaTest,
    kBlendSourceAlphaToMask,
    kBlendSourceCount
};
enum { kDepthSourceWrite = 0, kDepthSourceFunc, kDepthSourceCount };
enum { kRasterSourceCull = 0, kRasterSourceDepthBias, kRasterSourceSlopeBias, kRasterSourceCount };
enum { kStencilFaceBoth = 0, kStencilFaceFront, kStencilFaceBack, kStencilFaceCount };
enum { kStencilSourceComp = 0, kStencilSourcePass, kStencilSourceFail, kStencilSourceZFail, kStencilSourceCount };

// The device's state objects made for one property key.
struct ShaderPassDeviceStates
{
    int key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The property ids a pass reads, each once, with the bytes of property data
// they take: 80 a texture, 64 a matrix, 16 a whole vector, 4 a float or
// vector component (program parameters count as their value sizes).
typedef ShaderPropertyNameCollector ShaderPropertyUseSet;

// The fixed-function state of a pass (FloatParameter and VectorParameter:
// a constant, or the property whose current value is read at set-up).
struct ShaderPassFixedFunction
{
    FloatParameter alphaTestRef{0, -1};
    FloatParameter shininess{0, -1};
    VectorParameter color;
    VectorParameter matDiffuse;
    VectorParameter matAmbient;
    VectorParameter matSpecular;
    VectorParameter matEmission;
    FloatParameter stencilRef{0, -1};
    bool lighting = false;
    bool separateSpecular = false;
    FloatParameter fogStart{0, -1};
    FloatParameter fogEnd{0, -1};
    FloatParameter fogDensity{0, -1};
    VectorParameter fogColor;
    int fogMode = -1; // -1 the scene's fog mode, 0 off, else a device fog mode
    int colorMaterial = 0;
    FloatParameter blend[kBlendSourceCount];
    FloatParameter depth[kDepthSourceCount];
    FloatParameter raster[kRasterSourceCount];
    FloatParameter stencilReadMask{255, -1};
    FloatParameter stencilWriteMask{255, -1};
    FloatParameter stencil[kStencilFaceCount][kStencilSourceCount];

    ShaderPassFixedFunction();
};

class ShaderPass
{
public:
    explicit ShaderPass(int kind);
    // Only through Release (the destructor is public for the allocator).
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    // Construction from the parse tree. The property ids of the
    // fixed-function values and texture stages also go, once each, into the
    // list of the sub-shader being built. Device states for key 0 are made
    // against the global sheet.
    static ShaderPass* CreateFromParseTree(const ShaderParsePass& node, ShaderErrors& errors,
                                           dynamic_array<int>& subShaderProperties);
    static ShaderPass* CreateGrabPass(const ShaderParseGrabPass& node);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // Forgets the device programs and deletes the texture combiners; the
    // pass stays usable for its state.
    void ReleaseDeviceResources();

    // Whether the current device can run the pass (making its texture
    // combiners on the first success).
    bool IsSupported(const PropertySheet* sheet);
    // From the "LIGHTMODE" and "REQUIREOPTIONS" tags; stores the light-mode
    // word (light mode << 16 | option bits) and answers the light mode.
    int ComputeLightModeAndOptions();
    // The source channels the pass reads (the program flags included).
    uint32_t GetChannels(const PropertySheet* sheet);
    // Applies the pass for the state key and sheet; the vertex channel
    // assignment to draw with, or null (grab and use passes).
    const VertexChannelBindings* ApplyPass(int stateKey, const PropertySheet* sheet, Shader* shader);
    // A hash of the pass, the keyword set and the current values of the
    // programs chosen for the global keywords: equal when the programs'
    // values are equal.
    uint32_t HashProgramParameters(const PropertySheet* sheet, ShaderKeywordSet keywords);

    // --- fixed-function state (ShaderPassState.cpp) ----------------------
    // The descriptions resolved against a sheet (the stencil one reads the
    // resolved cull mode).
    GfxBlendState ResolveBlendState(const PropertySheet* sheet) const;
    GfxDepthState ResolveDepthState(const PropertySheet* sheet) const;
    GfxRasterState ResolveRasterState(const PropertySheet* sheet) const;
    GfxStencilState ResolveStencilState(const PropertySheet* sheet, CullMode cull) const;
    // The cache entry of the key, made when absent.
    const ShaderPassDeviceStates& GetOrCreateDeviceStates(int key, const PropertySheet* sheet);
    // The blend support check (false also with an unsupported program).
    bool IsStateSupported() const;
    // Fills the state property list and the depends-on-material flag; adds
    // the ids to the shader-wide list, each once.
    void CollectStateProperties(const PropertySheet* defaultSheet, dynamic_array<int>& shaderProperties);
    // Fog, programs, lighting, material, colour, blend, depth, raster and
    // stencil state; the bound vertex program's channel assignment or null.
    const VertexChannelBindings* ApplyFixedFunctionState(int stateKey, const PropertySheet* sheet, Shader* shader);
    // The variant of every stage for the global keywords; the error shader's
    // programs when one is missing.
    void SelectPrograms(Shader* shader, GpuProgramVariant* outPrograms[kShaderTypeCount]);

    // --- what the pass holds ---------------------------------------------
    int GetKind() const { return m_Kind; }
    const std::string& GetName() const { return m_Name; }
    const ShaderPassTagMap& GetTags() const { return m_Tags; }
    // The value id of the tag, or -1.
    int32_t FindTag(int32_t tagID) const;
    int GetLightModeWord() const { return m_LightModeWord; }
    int GetGrabTextureName() const { return m_GrabTextureName; }
    const ShaderPassFixedFunction& GetFixedFunction() const { return m_FF; }
    ProgramVariantSet* GetProgram(int stage) const { return m_Programs[stage]; }
    bool HasProgram(int stage) const { return m_Programs[stage] != nullptr; }
    bool HasUnsupportedProgram() const { return m_HasUnsupportedProgram; }
    uint32_t GetProgramFlags() const { return m_ProgramFlags; }
    const VertexChannelBindings& GetChannelAssigns() const { return m_Channels; }
    int GetSharedTexCoordSource() const { return m_SharedTexCoordSource; }
    int GetTextureStageCount() const { return int(m_TexEnvs.size()); }
    const ShaderLabTexEnv& GetTextureStage(int i) const { return m_TexEnvs[size_t(i)]; }
    TextureCombinersHandle GetTextureCombiners() const { return m_Combiners; }
    const dynamic_array<ShaderPassDeviceStates>& GetDeviceStates() const { return m_DeviceStates; }
    const dynamic_array<int>& GetStateProperties() const { return m_StateProperties; }
    bool StateDependsOnMaterial() const { return m_StateDependsOnMaterial; }
    const ShaderPropertyUseSet& GetPropertyUse() const { return m_PropertyUse; }

private:
    void BuildFixedFunctionChannels(const PropertySheet* sheet);
    // Fills m_Constants from m_FF (after construction).
    void CacheConstantValues();

    // The material and colour values read at every application, evaluated
    // once when none of them names a property.
    struct ConstantValues
    {
        bool material = false;
        bool color = false;
        float ambient[4] = {};
        float diffuse[4] = {};
        float specular[4] = {};
        float emission[4] = {};
        float shininess = 0;
        float colorValue[4] = {};
    };

    ShaderPassFixedFunction m_FF;
    ConstantValues m_Constants;
    dynamic_array<ShaderPassDeviceStates> m_DeviceStates;
    ProgramVariantSet* m_Programs[kShaderTypeCount] = {};
    bool m_HasUnsupportedProgram = false;
    dynamic_array<int> m_StateProperties;
    bool m_StateDependsOnMaterial = false;
    VertexChannelBindings m_Channels;
    int m_SharedTexCoordSource = -1;
    uint32_t m_ProgramFlags = 0;
    std::string m_Name;
    int m_Kind;
    dynamic_array<ShaderLabTexEnv> m_TexEnvs;
    TextureCombinersHandle m_Combiners;
    std::atomic<int> m_RefCount{1};
    int m_LightModeWord = 0;
    ShaderPassTagMap m_Tags;
    int m_GrabTextureName = -1;
    ShaderPropertyUseSet m_PropertyUse;
};

// The float values of the ids (as the state descriptions read them) hashed;
// 0 for an empty list. Equal values give equal hashes.
uint32_t HashFloatProperties(const dynamic_array<int>& ids, const PropertySheet* sheet);

// --- the fixed-function setters (evaluated, or the recording forms while the
// device records a display list) ------------------------------------------
void ApplyFixedFunctionBlendState(GfxDevice& device, const DeviceBlendState* state, const FloatParameter& alphaRef,
                                  const PropertySheet* sheet);
void ApplyFixedFunctionMaterial(GfxDevice& device, const VectorParameter& ambient, const VectorParameter& diffuse,
                                const VectorParameter& specular, const VectorParameter& emission,
                                const FloatParameter& shininess, const PropertySheet* sheet);
void ApplyFixedFunctionColor(GfxDevice& device, const VectorParameter& color, const PropertySheet* sheet);
void ApplyFixedFunctionFog(GfxDevice& device, FogMode mode, const FloatParameter& start, const FloatParameter& end,
                           const FloatParameter& density, const VectorParameter& color, const PropertySheet* sheet);

// --- process-wide switches the render loops set ----------------------------
// The scene's fog mode (0 fog off), used by passes whose fog mode is -1; the
// render settings set it each time they apply fog.
extern int gSceneFogMode;
// On by default; the deferred-lighting loop turns it off while it renders its
// light buffer: passes then leave the stencil state alone.
extern bool gShaderStencilEnabled;

// --- grab passes (GrabPass.cpp) ---------------------------------------------
// Forgets this frame's grab textures without returning them to the pool.
void ResetGrabTextures();
// After a camera has rendered: every grab texture goes back to the pool.
void ReleaseGrabTextures();
