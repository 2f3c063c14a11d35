#pragma once

// The parse tree of one shader text: what the grammar has built when parsing
// ends, before the shader runtime turns it into sub-shaders and passes.
//
// Render state is inherited: each block (category, sub-shader, pass and the
// material, fog and stencil blocks) works on a copy of its enclosing block's
// state record, so a state command applies to everything that follows inside
// its block. A pass node holds the copy it had when it closed.
//
// Values that a pass may read from a material name the property by its
// ShaderPropertyName id; names that the runtime resolves later (property
// declarations, program parameters, shader names) stay texts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/ShaderParseSubProgram.h"

// A fixed-function value: a literal (ref -1) or the property `ref`, whose
// value is read when the pass is used (val is then 0). Keyword values are
// stored as floats: ZTest LEqual is 4.0 with ref -1.
struct FloatVal
{
    float val;
    int32_t ref;
};
inline FloatVal LiteralVal(float value) { return FloatVal{value, -1}; }

// A colour: four values and one property id for the whole colour (-1 when
// written as numbers). Written as a bracket name it is four literal zeros
// with the whole colour's id set.
struct VectorVal
{
    FloatVal val[4];
    int32_t ref;
};
inline VectorVal LiteralColor(float r, float g, float b, float a)
{
    return VectorVal{{LiteralVal(r), LiteralVal(g), LiteralVal(b), LiteralVal(a)}, -1};
}

// Tag id -> value id (both from the tag registry).
typedef std::map<int32_t, int32_t> ShaderTagMap;

// Stencil operations of one face group, in the order the text's commands
// fill them.
struct ShaderStencilOps
{
    FloatVal pass;
    FloatVal fail;
    FloatVal zFail;
    FloatVal comp;
};

// The parse-time state record. The defaults are the initial state's
// (MakeInitialShaderState; the fog values name the fog properties).
struct ShaderState
{
    std::string name;
    FloatVal zTest = LiteralVal(4); // compare function: 0 disabled, 1 never .. 8 always
    FloatVal zWrite = LiteralVal(1);
    FloatVal alphaTestFunc = LiteralVal(0);
    FloatVal alphaTestRef = LiteralVal(0);
    FloatVal shininess = LiteralVal(0);
    FloatVal cull = LiteralVal(2); // 0 off, 1 front, 2 back
    FloatVal offsetFactor = LiteralVal(0);
    FloatVal offsetUnits = LiteralVal(0);
    bool lighting = false;
    FloatVal alphaToMask = LiteralVal(0);
    FloatVal srcBlend = LiteralVal(1);
    FloatVal destBlend = LiteralVal(0);
    FloatVal srcBlendAlpha = LiteralVal(1);
    FloatVal destBlendAlpha = LiteralVal(0);
    FloatVal blendOp = LiteralVal(0);
    FloatVal blendOpAlpha = LiteralVal(0);
    FloatVal colorMask = LiteralVal(15); // R 8, G 4, B 2, A 1
    VectorVal color = LiteralColor(0, 0, 0, 1);
    VectorVal matDiffuse = LiteralColor(0, 0, 0, 1);
    VectorVal matAmbient = LiteralColor(0, 0, 0, 1);
    VectorVal matSpecular = LiteralColor(0, 0, 0, 1);
    VectorVal matEmission = LiteralColor(0, 0, 0, 1);
    bool separateSpecular = false;
    ShaderStencilOps stencil = {LiteralVal(0), LiteralVal(0), LiteralVal(0), LiteralVal(8)};
    ShaderStencilOps stencilFront = stencil;
    ShaderStencilOps stencilBack = stencil;
    FloatVal stencilReadMask = LiteralVal(255);
    FloatVal stencilWriteMask = LiteralVal(255);
    FloatVal stencilRef = LiteralVal(0);
    FloatVal fogStart = LiteralVal(0);
    FloatVal fogEnd = LiteralVal(0);
    FloatVal fogDensity = LiteralVal(0);
    VectorVal fogColor = LiteralColor(0, 0, 0, 0);
    int fogMode = -1; // -1 the scene's, 0 off, 1 linear, 2 exp, 3 exp2
    int gpuProgramID = -1;
    int colorMaterial = 0; // 0 none, 1 emission, 2 ambient and diffuse
    ShaderChannelBindings channels;
    ShaderTagMap tags;
    int lod = 0;
};

// The state every parse starts from: the defaults above, the fog start, end,
// density and colour reading "kavio_FogStart", "kavio_FogEnd",
// "kavio_FogDensity" and "kavio_FogColor".
ShaderState MakeInitialShaderState();

// One declaration of the property block.
struct ShaderPropertyDesc
{
    enum Kind { kColor = 0, kVector = 1, kFloat = 2, kRange = 3, kTexture = 4 };
    enum Flags { kHideInInspector = 1 << 0, kPerRendererData = 1 << 1 };

    std::string name;
    std::string description;
    std::vector<std::string> attributes; // bracket names before the name, but the two flags
    int kind = kFloat;
    int flags = 0;
    // Colour or vector: the four; float: [0]; range: default, minimum, maximum.
    float defaults[4] = {0, 0, 0, 0};
    std::string textureMatrixName;
    std::string defaultTextureName;
    int textureDimension = kTexDimAny; // 2 2D or rect, 3 3D, 4 cube, 5 any
    int texGenMode = 0;
};

// A texture stage of a pass ("SetTexture").
struct ShaderTextureStage
{
    // Combiner words: bits 24-31 scale (1, 2, 4), 16-23 first source, 8-15
    // operation, 0-7 second source. A source byte: bits 0-1 previous,
    // texture, constant or primary; 4 its alpha; 8 one minus it.
    static const uint32_t kDefaultColorCombiner = 0x01010000; // the texture
    static const uint32_t kDefaultAlphaCombiner = 0x01050004; // the texture's alpha

    int32_t texture = -1;
    int32_t matrix = -1;
    uint32_t colorCombiner = kDefaultColorCombiner;
    uint32_t alphaCombiner = kDefaultAlphaCombiner;
    VectorVal constantColor = {{{0, -1}, {0, -1}, {0, -1}, {0, -1}}, -1};
    bool hasConstantColor = false;
};

typedef std::vector<ShaderParseSubProgram> ShaderParseSubProgramList;

struct ShaderParsePassBase
{
    enum Kind { kPass = 0, kUsePass = 1, kGrabPass = 2 };
    explicit ShaderParsePassBase(Kind k) : kind(k) {}
    virtual ~ShaderParsePassBase() = default;
    Kind kind;
};

struct ShaderParsePass : ShaderParsePassBase
{
    ShaderParsePass() : ShaderParsePassBase(kPass) {}
    ShaderState state;
    std::vector<ShaderTextureStage> stages;
    // By program type (1 vertex .. 5 domain); entry 0 is never filled.
    std::unique_ptr<ShaderParseSubProgramList> programs[kShaderTypeCount];
};

struct ShaderParseUsePass : ShaderParsePassBase
{
    ShaderParseUsePass() : ShaderParsePassBase(kUsePass) {}
    std::string name; // "shader/pass" as written
};

struct ShaderParseGrabPass : ShaderParsePassBase
{
    ShaderParseGrabPass() : ShaderParsePassBase(kGrabPass) {}
    std::string name;        // upper-cased
    std::string textureName; // empty: the shared unnamed grab texture
    ShaderTagMap tags;
};

typedef std::vector<std::unique_ptr<ShaderParsePassBase>> ShaderParsePassList;

struct ShaderParseSubShader
{
    ShaderParsePassList passes;
    ShaderTagMap tags;
    int lod = 0;
};

// The root: owned by the caller after a successful parse.
struct ShaderParseResult
{
    std::vector<ShaderPropertyDesc> properties;
    std::vector<std::unique_ptr<ShaderParseSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies; // (name, shader name)
    bool fallbackOff = false;
};
