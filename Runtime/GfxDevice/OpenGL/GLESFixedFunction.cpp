/*
 * Replaces the fixed-function pipeline by generated shader programs. A draw's recorded state is
 * condensed into a key; the key selects a cached program or, on a miss, has vertex and fragment
 * texts written from it, compiled and linked. Vertex and fragment shaders have caches of their
 * own, keyed by fewer fields, so that several programs can share them. Generators and key lists
 * depend on each other: whatever a text reads from the key must be among the compared fields. The
 * GLSL version is shared state outside the keys and has to be settled before programs are made.
 */
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"

// Notes. The key compares as plain bytes in the program cache only over the
// fields each cache names (the stage entries above the stage count hold
// sentinels and never take part). The vertex text declares
// glstate_matrix_modelview0 only when it needs eye-space values, and
// glstate_matrix_texture<i> only for stages whose matrix is used (and for
// cube stages, which always read it).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

// --- the device records -------------------------------------------------------

void TextureStageGLES::Reset()
{
    matrix.SetIdentity();
    color[0] = color[1] = color[2] = color[3] = -1.0f;
    mipBias = 1000000.0f;
    texture = -1;
    colorCombiner = 0xFFFFFFFFu;
    alphaCombiner = 0xFFFFFFFFu;
    dimension = 0;
    texGen = -1;
    // The flag has to change together with the matrix: the key builder looks at the flag alone and
    // never compares the matrix.
    identity = true;
    projected = false;
    usesObjectCoords = false;
    usesNormals = false;
}

void FixedFunctionRecordGLES::SetStageTexGen(int stage, int texGen)
{
    // The stage is used as an index unchecked, so it has to lie in 0 to 15. Only the flags of this
    // stage change; the two masks of the record stay old until UpdateStageMasks runs.
    TextureStageGLES& s = stages[stage];
    s.texGen = texGen;
    s.usesObjectCoords = texGen == 2 || texGen == 3;
    s.usesNormals = texGen == 1 || texGen == 4 || texGen == 5;
}

void FixedFunctionRecordGLES::UpdateStageMasks()
{
    // Built from zero each time, so a stage that was switched off drops out. With three active
    // stages of which 0 and 2 use object coordinates, objectCoordStages becomes 1 | 4 = 5. Flags
    // left over on stages past the active count are ignored.
    objectCoordStages = normalStages = 0;
    for (int stage = 0; stage < activeStageCount && stage < kGLESMaxTextureStages; ++stage)
    {
        if (stages[stage].usesObjectCoords)
            objectCoordStages |= 1u << stage;
        if (stages[stage].usesNormals)
            normalStages |= 1u << stage;
    }
}

void FixedFunctionRecordGLES::Reset()
{
    // The topology is not touched here; it belongs to the draw.
    for (TextureStageGLES& stage : stages)
        stage.Reset();
    activeStageCount = 0;
    objectCoordStages = normalStages = 0;
    lightCount = 0;
    for (int& type : lightTypes)
        type = kGLESLightDirectional;
    lighting = false;
    separateSpecular = false;
    colorMaterial = 0xFF;
    hasVertexColor = true;
    alphaFunction = 0xFF;
    alphaReference = -1.0f;
    stageDescriptions = nullptr;
}

void ApplyPropertyBlockToStagesGLES(const FixedFunctionRecordGLES& ff,
                                    const dynamic_array<MaterialPropertyEntry>& entries,
                                    const dynamic_array<Vector4f>& values, float (*colors)[4],
                                    const std::function<void(int unit, TextureID texture, int dimension)>& bindTexture)
{
    // Overrides are matched by property name against the stage descriptions, so without a bound
    // combiner there is nothing to match. The caller's colours are changed in place and need a row
    // for each active stage; textures go out through the callback. Entries are applied in order,
    // so a later one wins over an earlier one of the same name.
    if (!ff.stageDescriptions)
        return;
    const int active = std::clamp(ff.activeStageCount, 0, int(kGLESMaxTextureStages));
    for (const MaterialPropertyEntry& entry : entries)
    {
        // The cast turns a negative offset into a huge one, so this single comparison rejects both
        // ends of the range.
        if (entry.kind == 4 || size_t(entry.offset) >= values.size())
            continue;
        const Vector4f& value = values[size_t(entry.offset)];
        for (int unit = 0; unit < active; ++unit)
        {
            const ShaderLabTexEnv& stage = ff.stageDescriptions[unit];
            if (entry.texDim != 0)
            {
                if (stage.textureName == entry.nameID)
                {
                    // The texture's identifier is stored as raw bits in the float x. Copying the
                    // bytes keeps it intact, where a conversion from float to integer would change
                    // it.
                    TextureID texture;
                    std::memcpy(&texture.m_ID, &value.x, sizeof(texture.m_ID));
                    bindTexture(unit, texture, entry.texDim);
                }
                continue;
            }
            // A value's components beyond its count are zero.
            const GfxColorParam& constant = stage.constantColor;
            // An entry naming the whole constant colour replaces all four components. Where the
            // colour has no name of its own (-1), its channels may be named one by one: a
            // one-component entry of 0.5 that matches channel 3 sets only the alpha to 0.5.
            if (constant.name == entry.nameID)
                std::memcpy(colors[unit], &value.x, sizeof(colors[unit]));
            else if (constant.name == -1 && entry.components == 1)
                for (int c = 0; c < 4; ++c)
                    if (constant.channels[c].name == entry.nameID)
                        colors[unit][c] = value.x;
        }
    }
}

// --- the key --------------------------------------------------------------------

FixedFunctionStateGLES::FixedFunctionStateGLES()
{
    // Filling every byte first gives padding and unused stages a fixed content. The fields cleared
    // after it are mostly built up with OR and would otherwise start with all their bits set.
    // lightTypes keeps its ones, so an unused light slot reads 0xF.
    std::memset(static_cast<void*>(this), 0xFF, sizeof(*this));
    std::memset(texGen, 0, sizeof(texGen));
    texMatrixBits = 0;
    cubeMask = 0;
    flags = 0;
}

FixedFunctionStateGLES BuildFixedFunctionKeyGLES(const FixedFunctionRecordGLES& record, int fogMode)
{
    FixedFunctionStateGLES key;
    // Without lighting the light types keep their filler and the count becomes zero, so lights
    // left in the record do not split the cache into programs with equal texts.
    if (record.lighting)
    {
        key.flags |= kFFFlagLighting;
        const int lights = record.lightCount < 0 ? 0 : record.lightCount;
        key.lightCount = uint8_t(lights);
        // Stays true for zero lights too; the vertex generator tests the count next to this flag.
        bool allDirectional = true;
        for (int light = 0; light < lights && light < kGLESLightTypeSlots; ++light)
        {
            const uint32_t type = uint32_t(record.lightTypes[light]) & 0xF;
            // Four bits for each light, eight lights in 32 bits. Starting from 0xFFFFFFFF, a
            // directional light 0 gives 0xFFFFFFF1 and a point light 1 then gives 0xFFFFFF21.
            key.lightTypes = (key.lightTypes & ~(0xFu << (4 * light))) | (type << (4 * light));
            if (type != kGLESLightDirectional)
                allDirectional = false;
        }
        if (allDirectional)
            key.flags |= kFFFlagAllDirectional;
        if (record.separateSpecular)
            key.flags |= kFFFlagSeparateSpecular;
        switch (record.colorMaterial)
        {
        case 0: break;
        case 1: key.flags |= kFFFlagColorMaterialEmission; break;
        case 2: key.flags |= kFFFlagColorMaterialAmbientDiffuse; break;
        // Any other mode, the reset value 0xFF among them, is logged and sets no flag, so the
        // material's own colours are used.
        default: LogMessage("Unsupported color material mode", 0, "", 0, kModeError); break;
        }
    }
    else
        key.lightCount = 0;
    if (!record.hasVertexColor)
        key.flags |= kFFFlagNoVertexColor;

    // Capped at the number of stages the key has room for; further active stages take no part in
    // the program. A negative count becomes zero on the next line.
    const int stages = record.activeStageCount < kFFMaxStages ? record.activeStageCount : kFFMaxStages;
    key.stageCount = uint8_t(stages < 0 ? 0 : stages);
    for (int i = 0; i < key.stageCount; ++i)
    {
        const TextureStageGLES& stage = record.stages[i];
        if (stage.dimension == kTexDimCube)
            key.cubeMask |= uint8_t(1u << i);
        key.colorCombiner[i] = stage.colorCombiner;
        key.alphaCombiner[i] = stage.alphaCombiner;
        key.texGen[i] = stage.texGen;
        // Two bits for each stage: the lower for a matrix in use, the upper for projection. Stage
        // 1 with both gives 4 | 8 = 12. A generation mode above zero counts as using the matrix
        // even when that is identity.
        if (!stage.identity || stage.texGen > 0)
            key.texMatrixBits |= 1u << (2 * i);
        if (stage.projected)
            key.texMatrixBits |= 1u << (2 * i + 1);
    }
    key.fogMode = int8_t(fogMode == -1 ? 0 : fogMode);
    const int alpha = record.alphaFunction;
    // 0, 8 and the unset 0xFF all mean no test and share one key value. Left alone, 0xFF would
    // become -1 in the signed byte, and the fragment generator would take it for an active test.
    key.alphaTest = int8_t(alpha == 0 || alpha == 8 || alpha == 0xFF ? 0 : alpha);
    // The topology enters the key because a point draw needs gl_PointSize written in its vertex
    // text.
    if (record.topology == kPrimitivePoints)
        key.flags |= kFFFlagPoints;
    return key;
}

// --- combiners ------------------------------------------------------------------

namespace
{
// Index 0 to 2 is the argument's place in the formula, not its place in the packed word, which
// holds argument 1 in the lowest byte.
struct CombinerWord
{
    int source[3] = {0, 0, 0};
    int operand[3] = {0, 0, 0};
    int operation = 0;
    int scale = 1;
};

CombinerWord DecodeCombinerGLES(uint32_t word)
{
    // From the top byte down the word holds scale, argument 0, operation and argument 1, each
    // argument with its source in the low two bits and its operand above. The word 0x01010103 is
    // scale 1, source 1, operation 1, source 3, and for all channels it comes out as
    // (texture).rgba * (v_color).rgba.
    CombinerWord c;
    c.source[1] = int(word & 3);
    c.operand[1] = int((word >> 2) & 0x3F);
    const int opByte = int((word >> 8) & 0xFF);
    c.source[0] = int((word >> 16) & 3);
    c.operand[0] = int((word >> 18) & 0x3F);
    c.scale = int(word >> 24);
    // The high bit of the operation byte marks a formula with three arguments, and the other bits
    // describe the third: source in bits 0 and 1, operand in bits 3 and 4, formula in bits 5 and
    // 6.
    if (opByte & 0x80)
    {
        c.source[2] = opByte & 3;
        // The OR with 4 makes the operand odd, which selects alpha: bits of 0 give 1 (alpha), 0x08
        // gives 3 (one minus alpha). So 0x89 reads one minus the texture's alpha.
        c.operand[2] = ((opByte & 0x18) | 4) >> 2;
        switch ((opByte >> 5) & 3)
        {
        case 0: c.operation = 5; break;
        case 1: c.operation = 8; break;
        case 3: c.operation = 9; break;
        default:
            LogMessage("Combiner function not supported by OpenGLES, defaulting to LERP!", 0, "", 0, kModeError);
            c.operation = 5;
            break;
        }
    }
    else
        c.operation = opByte;
    return c;
}

std::string CombinerSourceName(int stage, int source)
{
    switch (source)
    {
    // These names have to exist where the text is used: prev and texture are locals of the block
    // CombinerStage writes, the other two are declared at the top of the fragment text. Decoded
    // words carry two bits of source, so the default is met only through a direct call of
    // EmitCombinerSourceGLES.
    case 0: return "prev";
    case 1: return "texture";
    case 2: return "_glesTextureEnvColor" + std::to_string(stage);
    case 3: return "v_color";
    default: PrintToLog("Error: Unsupported combiner source %d\n", source); return "vec4(1.0)";
    }
}

// "(" [ "vec4(1.0) - " ] name ")" [ ".a" ]: the bare operand of the
// interpolation factor and of the dot-product alpha.
std::string BareOperand(int stage, int source, int operand)
{
    // A colour operand gives .a here too, since a single factor is wanted: source 1 with operand 3
    // becomes (vec4(1.0) - texture).a.
    std::string text = "(";
    if (operand == 2 || operand == 3)
        text += "vec4(1.0) - ";
    text += CombinerSourceName(stage, source);
    text += ")";
    if (operand <= 3)
        text += ".a";
    return text;
}
} // namespace

std::string EmitCombinerSourceGLES(int stage, int channels, int source, int operand)
{
    std::string text = "(";
    if (operand == 2 || operand == 3)
        text += "vec4(1.0) - ";
    text += CombinerSourceName(stage, source);
    text += ")";
    // The swizzles are as wide as the target, because GLSL does not mix vector sizes in a sum.
    // Alpha operands repeat the alpha across that width: source 1, operand 3 for colour only gives
    // (vec4(1.0) - texture).aaa.
    static const char* const kColor[3] = {".rgba", ".rgb", ".a"};
    static const char* const kAlpha[3] = {".aaaa", ".aaa", ".a"};
    // Keeps the index inside the three-entry tables; other channel values count as all channels.
    const int group = channels >= 0 && channels <= 2 ? channels : 0;
    if (operand == 0 || operand == 2)
        text += kColor[group];
    else if (operand == 1 || operand == 3)
        text += kAlpha[group];
    return text;
}

std::string EmitCombinerGLES(int stage, uint32_t word, int channels)
{
    const CombinerWord c = DecodeCombinerGLES(word);
    // The dot products produce all four components, so the colour call writes the whole of color.
    // For an alpha word with such an operation nothing is emitted, or it would overwrite the
    // colour just computed.
    if (c.operation == 6 || c.operation == 7)
    {
        if (channels == 2)
            return std::string();
        channels = 0;
    }
    static const char* const kTarget[3] = {"", ".rgb", ".a"};
    static const char* const kType[3] = {"vec4", "vec3", "float"};
    // Indexed directly, so channels has to be 0 (all), 1 (colour) or 2 (alpha).
    const std::string type = kType[channels];
    auto s = [&](int argument) { return EmitCombinerSourceGLES(stage, channels, c.source[argument], c.operand[argument]); };
    // The dot products take three components whatever the target is, so their arguments are always
    // written at colour width.
    auto colour = [&](int argument) { return EmitCombinerSourceGLES(stage, 1, c.source[argument], c.operand[argument]); };

    std::string text = std::string("        color") + kTarget[channels] + " = ";
    switch (c.operation)
    {
    case 0: text += s(0); break;
    case 1: text += s(0) + " * " + s(1); break;
    case 2: text += "(" + s(0) + " + " + s(1) + ")"; break;
    // The constant is built in the target's type, so that the subtraction also compiles for vec3
    // and float.
    case 3: text += "(" + s(0) + " + " + s(1) + " - " + type + "(0.5)" + ")"; break;
    case 4: text += "(" + s(0) + " - " + s(1) + ")"; break;
    // mix weights its second argument by the factor, so the arguments go in swapped: a factor of
    // 0.25 gives a quarter of argument 0 and three quarters of argument 1.
    case 5: text += "mix(" + s(1) + ", " + s(0) + ", " + BareOperand(stage, c.source[2], c.operand[2]) + ")"; break;
    case 6:
        // Centres both colours on 0.5; the 4.0 makes up for the halved range of the two. Two
        // colours of (0.5, 0.5, 1.0) give 4 x 0.25 = 1. Operation 6 takes its alpha from argument
        // 0, while operation 7 repeats the dot product in all components.
        text += "vec4(vec3(4.0 * dot(" + colour(0) + " - vec3(0.5), " + colour(1) + " - vec3(0.5))), " +
                BareOperand(stage, c.source[0], c.operand[0]) + ")";
        break;
    case 7: text += "vec4(4.0 * dot(" + colour(0) + " - vec3(0.5), " + colour(1) + " - vec3(0.5)))"; break;
    // Argument 2 is the factor and argument 1 the addend, so the numbering does not follow the
    // order in the text.
    case 8: text += "(" + s(0) + " * " + s(2) + " + " + s(1) + ")"; break;
    case 9: text += "(" + s(0) + " * " + s(2) + " - " + s(1) + ")"; break;
    default:
        PrintToLog("Error: Unsupported combiner operation %d\n", c.operation);
        text += type + "(1.0)";
        break;
    }
    // Multiplies the whole right-hand side, which is why the sums above are written in
    // parentheses. A scale of 2 appends * float(2.0).
    if (c.scale != 1)
        text += " * float(" + std::to_string(c.scale) + ".0)";
    text += ";\n";
    return text;
}

namespace
{
std::string CombinerStage(int stage, bool cube, uint32_t colorWord, uint32_t alphaWord, int version)
{
    const std::string n = std::to_string(stage);
    // Each stage gets its own braces because each declares texture and prev anew. In the 3.00 form
    // the variable has the same name as the sampling function; that works because a GLSL name
    // comes into scope only after its initialiser.
    std::string text = "    {\n        /* Combiner " + n + " */\n";
    text += "        lowp vec4 texture = ";
    text += version >= 300 ? "texture" : (cube ? "textureCube" : "texture2D");
    text += "(u_sampler" + n + ", v_texCoord" + n + ");\n";
    text += "        lowp vec4 prev = ";
    // A copy of the colour before this stage. With separate words the alpha line runs after
    // color.rgb has been written, and it still has to read the old value through prev.
    text += stage >= 1 ? "color" : "v_color";
    text += ";\n";
    // Equal words need one four-component line; otherwise colour and alpha are written one after
    // the other.
    if (colorWord == alphaWord)
        text += EmitCombinerGLES(stage, colorWord, 0);
    else
    {
        text += EmitCombinerGLES(stage, colorWord, 1);
        text += EmitCombinerGLES(stage, alphaWord, 2);
    }
    text += "    }\n";
    return text;
}

// The varying of stage i (both texts): its type and name up to the number.
std::string StageVarying(const FixedFunctionStateGLES& key, int stage)
{
    // Vertex and fragment texts both declare their varyings through this function, because a
    // mismatch in type or name would fail at link. A cube stage wins over generation mode 2. That
    // mode passes all four components, so the division by w can be done for each fragment.
    if (key.IsCube(stage))
        return "highp vec3 v_texCoord";
    if (key.texGen[stage] == 2)
        return "highp vec4 v_texGenObjCoord";
    return "mediump vec2 v_texCoord";
}

std::string LightName(const char* base, int light)
{
    return base + std::to_string(light);
}
} // namespace

// --- the vertex text --------------------------------------------------------------

std::string GenerateFixedFunctionVertexShaderGLES(const FixedFunctionStateGLES& key, int version)
{
    // Writes the shader in numbered sections: version, matrices, attributes, varyings, uniforms,
    // lighting functions, then main. Only declarations the key calls for are emitted, and main
    // tests the same conditions again, so a change to one side needs the same change on the other.
    const bool v300 = version >= 300;
    const char* in = v300 ? "in " : "attribute ";
    const char* out = v300 ? "out " : "varying ";
    // Read while the text is written and not part of the key, so cached shaders keep the layout
    // that was in force when they were generated.
    const bool buffers = gGraphicsCaps.gles.useUniformBuffers;
    const bool lighting = (key.flags & kFFFlagLighting) != 0;
    // Directional lights need no position, so the modelview matrix is left out when every light is
    // of that type and neither reflection nor fog asks for it.
    bool needsEye = lighting && key.lightCount > 0 && !(key.flags & kFFFlagAllDirectional);
    for (int i = 0; i < key.stageCount; ++i)
        if (key.texGen[i] == 4)
            needsEye = true;
    // Fog goes by the eye-space depth, as the desktop pipeline's does: the
    // clip-space z lies about 2 x near x far / (far - near) short of it,
    // which moved a linearly fogged object by near x 2 of the fog's range.
    if (key.fogMode > 0)
        needsEye = true;
    // These expressions are pasted into the text. The name vertexColor fits in both places, as it
    // is a parameter of the lighting functions and a local of main.
    const std::string D = (key.flags & kFFFlagColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const std::string A = (key.flags & kFFFlagColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.ambient";
    const std::string E = (key.flags & kFFFlagColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission";
    auto TM = [](int stage) { return "glstate_matrix_texture" + std::to_string(stage); };

    std::string t;
    // 1.
    if (v300)
        t += "#version " + std::to_string(version) + " es\n";
    // 2.
    const std::string P = buffers ? "    " + std::string(" ") : "    " + std::string("uniform ");
    if (buffers)
        t += "uniform _ffTransform {\n";
    t += P + "highp mat4 glstate_matrix_mvp;\n";
    if (needsEye)
        t += P + "highp mat4 glstate_matrix_modelview0;\n";
    if (buffers)
        t += "};\n";
    // 3.
    t += std::string(in) + "highp vec4 _glesVertex;\n";
    t += std::string(in) + "mediump vec3 _glesNormal;\n";
    // 4.
    if (key.flags & kFFFlagNoVertexColor)
        t += "uniform lowp vec4 _glesFFColor;\n";
    else
        t += std::string(in) + "lowp vec4 _glesColor;\n";
    // 5.
    t += std::string(out) + "lowp vec4 v_color;\n";
    // 6.
    if (key.fogMode > 0)
    {
        t += "uniform highp vec4 _glesFogParams;\n";
        t += "uniform lowp vec4 _glesFogColor;\n";
        t += std::string(out) + "lowp vec4 _glesFogColorPreMul;\n";
        t += std::string(out) + "lowp vec4 _glesFogVar;\n";
    }
    // 7.
    for (int i = 0; i < key.stageCount; ++i)
    {
        const std::string n = std::to_string(i);
        t += std::string(in) + (key.UsesMatrix(i) ? "highp" : "mediump") + " vec4 _glesMultiTexCoord" + n + ";\n";
        t += std::string(out) + StageVarying(key, i) + n + ";\n";
    }
    // 8. (cube stages read their matrix whether or not it is marked used)
    bool anyMatrix = false;
    // Decided before the block is opened, since a GLSL uniform block may not be empty. The
    // condition has to match the one in the loop that writes the members.
    for (int i = 0; i < key.stageCount; ++i)
        anyMatrix = anyMatrix || key.UsesMatrix(i) || key.IsCube(i);
    if (anyMatrix)
    {
        if (buffers)
            t += "uniform _ffUVTransform {\n";
        for (int i = 0; i < key.stageCount; ++i)
            if (key.UsesMatrix(i) || key.IsCube(i))
                t += std::string(buffers ? " " : "uniform ") + "highp mat4 " + TM(i) + ";\n";
        if (buffers)
            t += "};\n";
    }
    // 9.
    if (lighting)
    {
        t += "struct LightModelParameters {\n";
        t += "    vec4 ambient;\n";
        t += "};\n";
        t += "struct MaterialParameters {\n";
        t += "    vec4 emission;\n";
        t += "    vec4 ambient;\n";
        t += "    vec4 diffuse;\n";
        t += "    vec4 specular;\n";
        t += "    float shininess;\n";
        t += "};\n";
        t += "uniform LightModelParameters _glesLightModel;\n";
        t += "uniform MaterialParameters _glesFrontMaterial;\n";
        // With lighting on but no lights, only emission and ambient are computed, so the light
        // structures and functions are left out.
        if (key.lightCount > 0)
        {
            t += "struct LightSourceParameters {\n";
            t += "    vec4 diffuse;\n";
            t += "    vec4 position;\n";
            t += "    vec3 spotDirection;\n";
            t += "    vec4 atten;\n";
            t += "};\n";
            t += "uniform vec4 glstate_lightmodel_ambient;\n";
            // Four sets are declared whatever the light count; main copies only those in use into
            // LightSourceParameters.
            for (int i = 0; i < 4; ++i)
            {
                t += "uniform vec4 " + LightName("kavio_LightColor", i) + ";\n";
                t += "uniform vec4 " + LightName("kavio_LightPosition", i) + ";\n";
                t += "uniform vec4 " + LightName("kavio_SpotDirection", i) + ";\n";
                t += "uniform vec4 " + LightName("kavio_LightAtten", i) + ";\n";
            }
            t += "uniform mat3 _glesNormalMatrix;\n";
            // A difference of homogeneous points: from (1,0,0,1) to (3,0,0,1) it gives (2,0,0). A
            // target with w = 0 gives its xyz times the w of the first point, a pure direction.
            t += "\nvec3 direction(vec4 from, vec4 to)\n";
            t += "{\n";
            t += "    return (to.xyz * from.w - from.xyz * to.w);\n";
            t += "}\n";
            t += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n";
            t += "{\n";
            t += "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
            t += "    vec3 color = NdotL * " + D + ".rgb * light.diffuse.rgb;\n";
            if (key.flags & kFFFlagSeparateSpecular)
            {
                // No highlight on a surface turned away from the light. The half vector uses the
                // fixed eye-space direction (0,0,1), so the viewer counts as infinitely far away.
                t += "    if (NdotL > 0.0)\n";
                t += "    {\n";
                t += "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n";
                t += "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n";
                t += "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                     "light.diffuse.rgb;\n";
                t += "    }\n";
            }
            t += "    return color;\n";
            t += "}\n";
            t += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n";
            t += "{\n";
            // The position is used as the direction towards the light without normalising, so it
            // has to arrive with unit length.
            t += "    vec3 dirToLight = light.position.xyz;\n";
            t += "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n";
            t += "}\n";
            // Shared by point and spot lights. The squared distance is taken before the vector is
            // normalised, because the attenuation needs it: with atten.z 0.04 at distance 5 it is
            // 1 / (1 + 0.04 x 25) = 0.5.
            const char* const pointHead = "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                                          "    float distSqr = dot(dirToLight, dirToLight);\n"
                                          "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                          "    dirToLight *= inversesqrt(distSqr);\n";
            t += "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n";
            t += "{\n";
            t += pointHead;
            t += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n";
            t += "}\n";
            t += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n";
            t += "{\n";
            t += pointHead;
            t += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
            // A linear ramp over the cosine between the light's direction and the vertex: with
            // atten.x 0.8 and atten.y 5, a cosine of 0.9 gives 0.5, and 0.8 or less gives 0 after
            // the clamp.
            t += "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n";
            t += "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n";
            t += "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, "
                 "1.0);\n";
            t += "}\n";
        }
    }
    // 10.
    t += "\nvoid main()\n";
    t += "{\n";
    t += "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    // 11.
    if (key.flags & kFFFlagPoints)
        t += "    gl_PointSize = 1.0;\n";
    // 12.
    t += (key.flags & kFFFlagNoVertexColor) ? "    vec4 vertexColor = _glesFFColor;\n"
                                            : "    vec4 vertexColor = _glesColor;\n";
    // 13.
    if (needsEye)
        t += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
    // 14.
    for (int i = 0; i < key.stageCount; ++i)
    {
        const std::string n = std::to_string(i);
        if (key.IsCube(i))
        {
            t += "    v_texCoord" + n + " = vec3(" + TM(i) + " * _glesMultiTexCoord" + n + ");\n";
            if (key.texGen[i] == 4)
            {
                // In mode 4 the transformed coordinate is the normal to reflect the eye position
                // about. The braces keep n local, so that several stages of this mode can stand in
                // one main.
                t += "{\n";
                t += "    vec3 n = v_texCoord" + n + ".xyz;\n";
                t += "    v_texCoord" + n + " = reflect(eyePosition.xyz * eyePosition.w, n);\n";
                t += "}\n";
            }
        }
        else if (key.texGen[i] == 2)
            t += "    v_texGenObjCoord" + n + " = (" + TM(i) + " * _glesMultiTexCoord" + n + ").xyzw;\n";
        else if (key.UsesMatrix(i))
        {
            // The temporary carries the stage number because it lives in the scope of main.
            // Projection divides here for each vertex, unlike mode 2, whose division waits for the
            // fragment text.
            t += "    vec4 tmpTexCoord" + n + " = (" + TM(i) + " * _glesMultiTexCoord" + n + ").xyzw;\n";
            if (key.IsProjected(i))
                t += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy / tmpTexCoord" + n + ".w;\n";
            else
                t += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy;\n";
        }
        else
            t += "    v_texCoord" + n + " = _glesMultiTexCoord" + n + ".xy;\n";
    }
    // 15.
    const char* const fogVar = "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    // _glesFogVar is the share of the object's colour that remains. For the linear mode, z = -0.1
    // and w = 2 at depth 15 give 2 - 1.5 = 0.5. Its alpha is forced to 1, so that fog does not
    // alter the alpha.
    switch (key.fogMode)
    {
    case 1:
        t += "    _glesFogVar = vec4(clamp (_glesFogParams.z * abs(eyePosition.z) + _glesFogParams.w, 0.0, 1.0)); "
             "_glesFogVar.a = 1.0;\n";
        break;
    case 2:
        t += "    float _patchFog = _glesFogParams.y * abs(eyePosition.z);\n";
        t += fogVar;
        break;
    case 3:
        t += "    float _patchFog = _glesFogParams.x * abs(eyePosition.z);\n";
        // Squares the scaled depth: a value of 0.5 becomes 0.25, and exp2(-0.25) keeps about 0.84
        // of the colour.
        t += "    _patchFog = _patchFog * _patchFog;\n";
        t += fogVar;
        break;
    default: break;
    }
    // The fog's part is worked out here, leaving the fragment shader one multiplication and one
    // addition. As _glesFogVar.a is 1, the alpha of this term is 0.
    if (key.fogMode > 0)
        t += "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
    // 16.
    if (lighting)
    {
        // Starts from emission and ambient; each light below adds its clamped share, while the
        // running sum itself is not clamped here.
        t += "    vec3 color        = " + E + ".rgb + " + A + ".rgb * _glesLightModel.ambient.rgb;\n";
        if (key.lightCount > 0)
        {
            t += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            // The key can describe up to eight light types, but uniforms exist for four lights, so
            // more must not be referenced.
            const int lights = key.lightCount < 4 ? key.lightCount : 4;
            for (int i = 0; i < lights; ++i)
            {
                const std::string n = std::to_string(i);
                t += "    LightSourceParameters light" + n + ";\n";
                t += "    light" + n + ".diffuse = " + LightName("kavio_LightColor", i) + ";\n";
                t += "    light" + n + ".position = " + LightName("kavio_LightPosition", i) + ";\n";
                t += "    light" + n + ".spotDirection = " + LightName("kavio_SpotDirection", i) + ".xyz;\n";
                t += "    light" + n + ".atten = " + LightName("kavio_LightAtten", i) + ";\n";
                switch (key.LightType(i))
                {
                case 1: t += "    color += computeDirLight(light" + n + ", eyeNormal, vertexColor);\n"; break;
                case 0: t += "    color += computeSpotLight(light" + n + ", eyePosition, eyeNormal, vertexColor);\n"; break;
                // Any type other than 0 and 1 is treated as a point light.
                default:
                    t += "    color += computePointLight(light" + n + ", eyePosition, eyeNormal, vertexColor);\n";
                    break;
                }
            }
        }
        // Lights never change the alpha: it is the material's diffuse alpha, or the vertex's where
        // colour material replaces that.
        t += "    float alpha = " + D + ".a;\n";
        t += "    v_color = vec4(color, alpha);\n";
    }
    else
        t += "    v_color = vertexColor;\n";
    // 17.
    t += "}\n";
    return t;
}

// --- the fragment text ------------------------------------------------------------

std::string GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionStateGLES& key, int version)
{
    // Mirrors the vertex text: the inputs repeat its outputs under the same conditions. The colour
    // then runs through the stages in order, gets its fog and is tested against the alpha
    // reference last.
    const bool v300 = version >= 300;
    const std::string in = v300 ? "in " : "varying ";
    const char* output = v300 ? "_glesFragColor" : "gl_FragColor";
    const bool alphaOn = key.alphaTest != 0 && key.alphaTest != 8;

    std::string t;
    if (v300)
        t += "#version " + std::to_string(version) + " es\n";
    t += in + "lowp vec4 v_color;\n";
    if (alphaOn)
        t += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode > 0)
    {
        t += in + "lowp vec4 _glesFogColorPreMul;\n";
        t += in + "lowp vec4 _glesFogVar;\n";
    }
    for (int i = 0; i < key.stageCount; ++i)
    {
        const std::string n = std::to_string(i);
        t += in + StageVarying(key, i) + n + ";\n";
        // The constructor of FixedFunctionProgramGLES looks these samplers up by the same name and
        // number to tie sampler i to texture unit i.
        t += std::string(key.IsCube(i) ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") + n + ";\n";
        t += "uniform lowp vec4 _glesTextureEnvColor" + n + ";\n";
    }
    if (v300)
        t += "out lowp vec4 _glesFragColor;\n";
    t += "\nvoid main()\n";
    t += "{\n";
    // Without stages the interpolated vertex colour passes straight to the output.
    t += "    lowp vec4 color = v_color;\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (!key.IsCube(i) && key.texGen[i] == 2)
        {
            // Declares a local under the name a plain stage has for its varying, so CombinerStage
            // can sample from v_texCoord and the number in either case.
            const std::string n = std::to_string(i);
            t += "\thighp vec2 v_texCoord" + n + " = v_texGenObjCoord" + n + ".xy / v_texGenObjCoord" + n + ".w;\n";
        }
    for (int i = 0; i < key.stageCount; ++i)
        t += CombinerStage(i, key.IsCube(i), key.colorCombiner[i], key.alphaCombiner[i], version);
    // The alpha test below reads color.a and not the fogged output; the two alphas agree, as the
    // fog terms have alpha 1 and 0.
    t += std::string("    ") + output + (key.fogMode > 0 ? " = color * _glesFogVar + _glesFogColorPreMul;\n" : " = color;\n");
    if (alphaOn)
    {
        // Function 1 lets nothing pass, so the discard has no condition.
        if (key.alphaTest == 1)
            t += "        discard;\n";
        else
        {
            // Indexed by the function that passes, the table holds the opposite comparison, the
            // one that discards. Function 5 passes greater values and so discards on <=: with a
            // reference of 0.5, an alpha of 0.5 is dropped and 0.6 stays.
            static const char* const kOps[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
            const char* op = key.alphaTest >= 2 && key.alphaTest <= 7 ? kOps[key.alphaTest] : "<";
            t += std::string("    if (color.a ") + op + "_glesAlphaTestReference)\n";
            t += "        discard;\n";
        }
    }
    t += "}\n";
    return t;
}

// --- the program ----------------------------------------------------------------

FixedFunctionProgramGLES::FixedFunctionProgramGLES(GLuint vertexShader, GLuint fragmentShader)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    // Attribute locations take effect at link time, so they are bound before LinkProgram. The two
    // shaders stay the property of the shader caches, which may share them among programs, and are
    // not deleted here.
    m_Program = gGLES.CreateProgram();
    int attributeCount = 0;
    const AttributeGLES* attributes = GetAttributeTableGLES(attributeCount);
    // glBindAttribLocation reports an error for a location at or beyond the device's limit, so
    // such attributes are passed over.
    for (int i = 0; i < attributeCount; ++i)
        if (attributes[i].location >= 0 && attributes[i].location < gGraphicsCaps.gles.maxAttributes)
            gGLES.BindAttribLocation(m_Program, GLuint(attributes[i].location), attributes[i].name);
    gGLES.AttachShader(m_Program, vertexShader);
    gGLES.AttachShader(m_Program, fragmentShader);
    gGLES.LinkProgram(m_Program);
    GLint linked = 0;
    gGLES.GetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        // After a failed link the object lives on with program 0. The cache keeps it like any
        // other, so the same key is not linked again for each draw, and Bind stops early on it.
        ReportShaderLogGLES(m_Program, 2, nullptr);
        gGLES.DeleteProgram(m_Program);
        m_Program = 0;
        return;
    }
    // Has to come before the sampler set-up below, since glUniform calls write to the current
    // program.
    UseProgramGLES(m_Program);
    const std::vector<std::pair<int, int>> constantBuffers = ReflectUniformsGLES(m_Program, m_Params, false);
    for (const ReflectedUniformGLES& u : EnumerateUniformsGLES(m_Program))
    {
        int index = -1;
        // Keeps built-in vectors that stand alone. Members of a uniform block cannot be set
        // through a location, and they are left to the buffers.
        if (u.location < 0 || u.blockIndex >= 0 || !IsBuiltinVectorParam(u.name.c_str(), &index))
            continue;
        int components = 4;
        switch (u.type)
        {
        case GL_FLOAT: components = 1; break;
        case GL_FLOAT_VEC2: components = 2; break;
        case GL_FLOAT_VEC3: components = 3; break;
        default: break;
        }
        m_Vectors.push_back({u.location, index, components});
    }
    for (int i = 0; i < kFFMaxStages; ++i)
    {
        const std::string name = "u_sampler" + std::to_string(i);
        const GLint location = gGLES.GetUniformLocation(m_Program, name.c_str());
        // Uniform values stay with the program, so setting sampler i to unit i once is enough. A
        // sampler the text does not use has location -1 and is skipped.
        if (location >= 0)
            gGLES.Uniform1i(location, i);
    }
    if (IsGfxDeviceCreated())
        for (const auto& [name, size] : constantBuffers)
            GetRealGfxDevice().RegisterConstantBuffer(name, size);
    // The cache is indexed by location and so has to reach past the highest: with a largest
    // location of 11 it needs 12 slots. Without vectors -1 + 1 asks for none.
    GLint largest = -1;
    for (const BuiltinVector& v : m_Vectors)
        largest = v.location > largest ? v.location : largest;
    m_Cache.Allocate(std::max(UniformCacheSizeGLES(m_Params, {}), int(largest + 1)));
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    // The entry point is null once the function table has been reset, and then there is nothing to
    // call.
    if (m_Program && gGLES.DeleteProgram)
    {
        // OpenGL may give the number of a deleted program to a new one; a remembered binding would
        // then make that program look current already.
        if (GetCurrentProgramGLES() == GLint(m_Program))
            ForgetProgramBindingGLES();
        gGLES.DeleteProgram(m_Program);
    }
    m_Cache.Clear();
}

void FixedFunctionProgramGLES::Bind(const BuiltinShaderParamValues& values, UniformBufferSetGLES* buffers)
{
    UseProgramGLES(m_Program);
    if (gGraphicsCaps.gles.useUniformBuffers && buffers)
        buffers->ResetBindingPoints();
    if (!m_Program)
        return;
    // Uploads the built-in vectors through the value cache, with as many components as the
    // uniform's type has.
    for (const BuiltinVector& v : m_Vectors)
        m_Cache.SetVector(v.location, &values.GetVectorParam(v.index).x, v.components, false);
}

// --- the caches -------------------------------------------------------------------

namespace
{
// The compared fields of each cache as a tuple of plain values.
std::vector<int64_t> ProgramKeyFields(const FixedFunctionStateGLES& k)
{
    std::vector<int64_t> f = {k.lightTypes, k.texMatrixBits, k.cubeMask, k.stageCount,
                              k.lightCount, k.fogMode,       k.alphaTest, k.flags};
    // Only stages below the count are added, so filler in unused stages cannot separate equal
    // states. The count itself comes earlier in the list, so lists with different numbers of
    // stages never compare equal.
    for (int i = 0; i < k.stageCount && i < kFFMaxStages; ++i)
    {
        f.push_back(k.texGen[i]);
        f.push_back(k.colorCombiner[i]);
        f.push_back(k.alphaCombiner[i]);
    }
    return f;
}

std::vector<int64_t> VertexKeyFields(const FixedFunctionStateGLES& k)
{
    // Leaves out combiners and alpha test, which the vertex text does not read. Two states that
    // differ only in combiner words make two programs and two fragment shaders but share one
    // vertex shader.
    std::vector<int64_t> f = {k.lightTypes, k.texMatrixBits, k.cubeMask, k.stageCount, k.lightCount, k.fogMode, k.flags};
    for (int i = 0; i < k.stageCount && i < kFFMaxStages; ++i)
        f.push_back(k.texGen[i]);
    return f;
}

std::vector<int64_t> FragmentKeyFields(const FixedFunctionStateGLES& k)
{
    // Leaves out lights, matrices and flags. A field the fragment generator starts to read has to
    // be added here; without it, states needing different texts would get the same shader.
    std::vector<int64_t> f = {k.cubeMask, k.stageCount, k.fogMode, k.alphaTest};
    for (int i = 0; i < k.stageCount && i < kFFMaxStages; ++i)
    {
        f.push_back(k.texGen[i]);
        f.push_back(k.colorCombiner[i]);
        f.push_back(k.alphaCombiner[i]);
    }
    return f;
}

struct FixedFunctionCaches
{
    // The map owns its programs. Callers receive plain pointers, which become invalid when the
    // caches are emptied.
    std::map<std::vector<int64_t>, FixedFunctionProgramGLES*> programs;
    std::map<std::vector<int64_t>, GLuint> vertexShaders;
    std::map<std::vector<int64_t>, GLuint> fragmentShaders;
    int version = 200;
};
FixedFunctionCaches& Caches()
{
    static FixedFunctionCaches s_Caches;
    return s_Caches;
}

void ForgetFixedFunctionCaches()
{
    // The engine's reset: the context is gone, so nothing is deleted.
    FixedFunctionCaches& c = Caches();
    for (auto& entry : c.programs)
        KAVIO_DELETE(entry.second, kMemShader);
    c.programs.clear();
    c.vertexShaders.clear();
    c.fragmentShaders.clear();
    // The shared GLSL version also returns to its initial value, so a device that generates 3.00
    // texts sets it again after a reset.
    c.version = 200;
}
const bool s_FixedFunctionResetRegistered = RegisterStateReset(ForgetFixedFunctionCaches, kStateResetGraphicsDevice);

GLuint CompileCached(std::map<std::vector<int64_t>, GLuint>& cache, const std::vector<int64_t>& fields, GLenum type,
                     const std::string& text)
{
    // The fields stand for the text, so they have to cover everything that shaped it; the text
    // itself is not compared. It arrives ready made, so its generation is paid for even when the
    // shader is found.
    const auto found = cache.find(fields);
    if (found != cache.end())
        return found->second;
    const GLuint shader = gGLES.CreateShader(type);
    CompileShaderGLES(shader, type == GL_VERTEX_SHADER ? 0 : 1, text);
    // Stored whatever the compiler made of it, so a text that does not compile is not tried again
    // for the same fields.
    cache.emplace(fields, shader);
    return shader;
}
} // namespace

void SetFixedFunctionVersionGLES(int version)
{
    // Cached shaders are not regenerated and the keys do not hold the version, so set it while the
    // caches are empty.
    Caches().version = version;
}

int GetFixedFunctionVersionGLES()
{
    return Caches().version;
}

FixedFunctionProgramGLES* GetFixedFunctionProgramGLES(const FixedFunctionStateGLES& key)
{
    FixedFunctionCaches& c = Caches();
    const std::vector<int64_t> fields = ProgramKeyFields(key);
    // The usual path ends here. On a miss each shader may still come from its own cache, so a new
    // program can cost no more than a link.
    const auto found = c.programs.find(fields);
    if (found != c.programs.end())
        return found->second;
    const GLuint vertex = CompileCached(c.vertexShaders, VertexKeyFields(key), GL_VERTEX_SHADER,
                                        GenerateFixedFunctionVertexShaderGLES(key, c.version));
    const GLuint fragment = CompileCached(c.fragmentShaders, FragmentKeyFields(key), GL_FRAGMENT_SHADER,
                                          GenerateFixedFunctionFragmentShaderGLES(key, c.version));
    FixedFunctionProgramGLES* program = KAVIO_NEW(FixedFunctionProgramGLES, kMemShader, vertex, fragment);
    c.programs.emplace(fields, program);
    return program;
}

namespace
{
// A caller that holds on to a program pointer can remember this number and compare it later; a
// change means the pointer is no longer valid.
int s_FixedFunctionCacheGeneration = 0;
} // namespace

int GetFixedFunctionCacheGenerationGLES()
{
    return s_FixedFunctionCacheGeneration;
}

void ClearFixedFunctionCachesGLES()
{
    ++s_FixedFunctionCacheGeneration;
    FixedFunctionCaches& c = Caches();
    if (gGLES.DeleteShader)
    {
        // OpenGL only marks a shader that is still attached and frees it along with its last
        // program, so the shaders may go before the programs.
        for (const auto& entry : c.vertexShaders)
            gGLES.DeleteShader(entry.second);
        for (const auto& entry : c.fragmentShaders)
            gGLES.DeleteShader(entry.second);
    }
    // The destructor deletes the OpenGL program as well, so the context has to be current here.
    for (auto& entry : c.programs)
        KAVIO_DELETE(entry.second, kMemShader);
    c.programs.clear();
    c.vertexShaders.clear();
    c.fragmentShaders.clear();
}

void GetFixedFunctionCacheSizesGLES(int& programs, int& vertexShaders, int& fragmentShaders)
{
    // The shader counts cannot exceed the program count, as each new program adds at most one
    // shader of either kind.
    const FixedFunctionCaches& c = Caches();
    programs = int(c.programs.size());
    vertexShaders = int(c.vertexShaders.size());
    fragmentShaders = int(c.fragmentShaders.size());
}
