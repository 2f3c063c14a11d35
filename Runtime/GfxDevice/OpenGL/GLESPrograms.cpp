/*
 * Builds OpenGL ES programs from one combined source text, reflects their uniforms into parameter
 * tables and sends value buffers to them at draw time. The constructor splits the text into two
 * stages and links variant 0, from the binary cache when a file fits and from source otherwise;
 * fog variants are patched and linked later, on request, from the same stage texts. A draw then
 * needs its variant already linked and the parameters reflected from that variant, since parameter
 * indices are GL locations or block offsets. The current program number and the cache folder are
 * shared by all programs, so binding goes through UseProgramGLES and the folder must be set up
 * before programs can use the cache.
 */
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"

// Notes. A value buffer holds the set's value parameters in order (16 bytes
// per vector, a count word and 16 floats per matrix), then one 80-byte
// binding record per texture parameter (ProgramValueWalk.h). Texture
// parameters of these programs carry their unit as their index: the sampler
// uniform is set to its unit once, at reflection.
//
// A binary-cache file is the 32-bit binary format (native byte order) and
// the binary the driver returned.

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLSLPatching.h"
#include "Runtime/GfxDevice/OpenGL/GpuProgramsGL.h"
#include "Runtime/GfxDevice/OpenGL/ProgramValueWalk.h"
#include "Runtime/Shaders/ParseShaderText.h"

namespace
{
// EnumerateUniformsGLES leaves these two uniforms out of the reflected parameters.
// PrepareFogVariant looks up their locations by name and ApplyForDraw fills them from the device's
// fog state, so they never take room in a value buffer.
const char* const kFogColorName = "_kavio_FogColor";
const char* const kFogParamsName = "_kavio_FogParams";

// Each row holds the attribute name, its bind location, the vertex channel name and the vertex
// component. The row with location -1 is skipped when attributes are bound, but
// GetAttributeTableGLES still counts it, so users of the table must test the location.
const AttributeGLES kAttributes[] = {
    {"_glesVertex", 0, "Vertex", kVertexCompVertex},
    {"_glesColor", 1, "Color", kVertexCompColor},
    {"_glesNormal", 2, "Normal", kVertexCompNormal},
    {"_gles_unused__", -1, nullptr, kVertexCompTexCoord},
    {"_glesMultiTexCoord0", 3, "TexCoord", kVertexCompTexCoord0},
    {"_glesMultiTexCoord1", 4, "TexCoord1", kVertexCompTexCoord0 + 1},
    {"_glesMultiTexCoord2", 5, "TexCoord2", kVertexCompTexCoord0 + 2},
    {"_glesMultiTexCoord3", 6, "TexCoord3", kVertexCompTexCoord0 + 3},
    {"_glesMultiTexCoord4", 7, "TexCoord4", kVertexCompTexCoord0 + 4},
    {"_glesMultiTexCoord5", 8, "TexCoord5", kVertexCompTexCoord0 + 5},
    {"_glesMultiTexCoord6", 9, "TexCoord6", kVertexCompTexCoord0 + 6},
    {"_glesMultiTexCoord7", 10, "TexCoord7", kVertexCompTexCoord0 + 7},
};

// The names drivers report for the built-in state the shaders declare, and
// the built-in names they are registered under.
const char* RemapBuiltinName(const std::string& name)
{
    // The returned pointers point into these static tables, so they stay valid after the call. The
    // match is on the whole name; a name found in neither table gives null and the caller keeps
    // the driver's name.
    static const std::pair<std::string, std::string> kFixed[] = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection"},
        {"gl_NormalMatrix", "_glesNormalMatrix"},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
        {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
    };
    for (const auto& entry : kFixed)
        if (name == entry.first)
            return entry.second.c_str();
    // Built once, on first use. It holds 8 texture matrices and 4 members for each of 4 lights, 24
    // rows in all; for example "_glesLightSource[2].diffuse" becomes "kavio_LightColor2".
    static std::vector<std::pair<std::string, std::string>> s_Numbered = [] {
        std::vector<std::pair<std::string, std::string>> table;
        for (int i = 0; i < 8; ++i)
            table.push_back({"gl_TextureMatrix" + std::to_string(i), "glstate_matrix_texture" + std::to_string(i)});
        const char* members[4][2] = {{"diffuse", "kavio_LightColor"},
                                     {"position", "kavio_LightPosition"},
                                     {"spotDirection", "kavio_SpotDirection"},
                                     {"atten", "kavio_LightAtten"}};
        for (const auto& member : members)
            for (int i = 0; i < 4; ++i)
                table.push_back({"_glesLightSource[" + std::to_string(i) + "]." + member[0],
                                 member[1] + std::to_string(i)});
        return table;
    }();
    for (const auto& entry : s_Numbered)
        if (name == entry.first)
            return entry.second.c_str();
    return nullptr;
}

bool TextContains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string ShaderName()
{
    return CurrentShaderNameGLES();
}

void LogLine(const std::string& message)
{
    LogMessage(message, 0, "", 0, kModeError);
}

// The built-in program binding (one context: one cache).
GLint s_CurrentProgram = -1;

struct BinaryCacheState
{
    std::string folder;
    std::string baseForTests;
};
// The state sits in a function static, so it is constructed on first use and does not depend on
// the order in which globals are initialised.
BinaryCacheState& BinaryCache()
{
    static BinaryCacheState s_State;
    return s_State;
}

// After a device reset no program number can be trusted to be bound, and the cache stays off until
// InitProgramBinaryCacheGLES runs again. The test base folder is kept.
void ResetProgramsState()
{
    s_CurrentProgram = -1;
    BinaryCache().folder.clear();
}
const bool s_ProgramsResetRegistered = RegisterStateReset(ResetProgramsState, kStateResetGraphicsDevice);

// Puts a fixed tag above the 32-bit buffer name so that the key differs from a plain small number:
// buffer 7 gives 0x0000554200000007. The shift needs a 64-bit uintptr_t. Create and Clear must
// build the same key, or the allocation is never unregistered.
const void* BufferTrackingKey(GLuint buffer)
{
    return reinterpret_cast<const void*>(uintptr_t(buffer) | (uintptr_t(0x5542) << 32));
}

TextureBinding ReadBinding(const uint8_t* at)
{
    // Copied out rather than cast, because the record lies at an arbitrary byte position in the
    // value buffer and may not be aligned for the struct.
    TextureBinding binding;
    std::memcpy(&binding, at, sizeof(binding));
    return binding;
}

void ApplyTextureBindingGLES(int unit, const TextureBinding& binding)
{
    GfxDevice& device = GetRealGfxDevice();
    device.SetTexture(kShaderFragment, unit, unit, binding.textureID, binding.GetDimension(), binding.mipBias);
    // Texture transforms exist for units 0 to 7 only, matching the eight texture matrix names in
    // the remap table. Higher units get the texture alone.
    if (unit < 8)
        device.SetTextureTransform(unit, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentityMatrix(),
                                   binding.matrix);
}
} // namespace

const char* CurrentShaderNameGLES()
{
    return GetLastParsedShaderName().c_str();
}

// --- the stage texts ------------------------------------------------------------

void ExtractShaderSectionGLES(const std::string& text, const char* section, std::string& outBody,
                              std::string& outRemainder)
{
    // The outputs are set up for the "not found" result first: an empty body and the whole text as
    // remainder. Both early returns, for a missing section and for one without its closing
    // "#endif", rely on this.
    outBody.clear();
    outRemainder = text;
    const std::string needle = std::string("#ifdef ") + section;
    const size_t at = text.find(needle);
    if (at == std::string::npos)
        return;
    const size_t start = at + needle.size();
    size_t search = start;
    int depth = 1;
    size_t end = std::string::npos;
    // Finds the "#endif" that closes the section by counting depth. "#if" also matches "#ifdef"
    // and "#ifndef", so a nested block raises the depth to 2, its "#endif" brings it back to 1,
    // and the section's own "#endif" brings it to 0.
    for (;;)
    {
        const size_t endif = text.find("#endif", search);
        if (endif == std::string::npos)
            return;
        const size_t nested = text.find("#if", search);
        if (nested != std::string::npos && nested < endif)
        {
            ++depth;
            search = nested + 3;
            continue;
        }
        if (--depth == 0)
        {
            end = endif;
            break;
        }
        search = endif + 6;
    }
    // The body starts right after the section name, so it keeps the line break there. For
    // "C\n#ifdef VERTEX\nV\n#endif\nD" the body is "\nV\n" and the remainder "C\nD".
    outBody = text.substr(start, end - start);
    const size_t after = end + 6;
    outRemainder = text.substr(0, at);
    // The one character after "#endif", normally its line break, is dropped with the section. When
    // the text ends at "#endif" there is nothing to add.
    if (after < text.size())
        outRemainder += text.substr(after + 1);
}

void SplitShaderStagesGLES(const std::string& text, std::string& outVertex, std::string& outFragment)
{
    std::string vertexBody, fragmentBody, rest, common;
    // The fragment section is taken from what the first call left over, so "common" holds neither
    // section. Common text is placed ahead of both bodies, even the part that stood after the
    // sections in the source.
    ExtractShaderSectionGLES(text, "VERTEX", vertexBody, rest);
    ExtractShaderSectionGLES(rest, "FRAGMENT", fragmentBody, common);
    outVertex = common + vertexBody;
    outFragment = common + fragmentBody;
}

std::string AddFragmentPrecisionGLES(const std::string& fragmentText)
{
    // "pos" moves only past whole lines that start with "#", so the statement lands after the last
    // leading directive. With "\n#extension X : enable\nvoid main()" it goes just before "void";
    // with no leading directive it goes at the very start of the text.
    size_t pos = 0;
    while (pos < fragmentText.size())
    {
        size_t first = pos;
        // Blank lines belong to the head: program texts begin with the line
        // break after their prefix, and an "#extension" line must stay
        // before the precision statement.
        while (first < fragmentText.size() && (fragmentText[first] == ' ' || fragmentText[first] == '\t' ||
                                               fragmentText[first] == '\n' || fragmentText[first] == '\r'))
            ++first;
        if (first >= fragmentText.size() || fragmentText[first] != '#')
            break;
        const size_t lineEnd = fragmentText.find('\n', first);
        pos = lineEnd == std::string::npos ? fragmentText.size() : lineEnd + 1;
    }
    // GLSL ES gives float no default precision in a fragment shader, so one must be declared.
    // Support for highp there is optional in ES 2.0, hence the choice by capability.
    const char* precision =
        gGraphicsCaps.gles.hasHighpFragment ? "precision highp float;\n" : "precision mediump float;\n";
    return fragmentText.substr(0, pos) + precision + fragmentText.substr(pos);
}

// --- attributes -----------------------------------------------------------------

const AttributeGLES* GetAttributeTableGLES(int& outCount)
{
    outCount = int(sizeof(kAttributes) / sizeof(kAttributes[0]));
    return kAttributes;
}

// Must run before the program is linked, because GL applies attribute locations at link time.
// Besides binding names it records in "channels" which vertex channel feeds which component, so it
// is needed even when the program itself comes from the binary cache.
bool BindProgramAttributesGLES(GLuint program, const std::string& vertexText, VertexChannelBindings& channels)
{
    for (const AttributeGLES& attribute : kAttributes)
    {
        // An attribute counts as used when its name occurs anywhere in the vertex text, even in a
        // comment or an inactive branch.
        if (attribute.location < 0 || !TextContains(vertexText, attribute.name))
            continue;
        // Valid locations run from 0 to maxAttributes - 1. With a limit of 8, a text that uses
        // "_glesMultiTexCoord5", at location 8, is refused.
        if (attribute.location >= gGraphicsCaps.gles.maxAttributes)
        {
            LogLine("Shader uses too many vertex attributes for this platform");
            return false;
        }
        gGLES.BindAttribLocation(program, GLuint(attribute.location), attribute.name);
        const int channel = attribute.channel ? ParseVertexChannelName(attribute.channel) : -1;
        if (channel >= 0)
            channels.Bind(channel, attribute.component);
    }
    // One occurrence of the word is not enough; the tangent is bound only when it appears at least
    // twice. It then takes the first free component from TexCoord2 to TexCoord6, so a shader using
    // only TexCoord2 of these gets its tangent in TexCoord3. When all five are taken, no tangent
    // is bound.
    const size_t tangent = vertexText.find("TANGENT");
    if (tangent != std::string::npos && vertexText.find("TANGENT", tangent + 1) != std::string::npos)
        for (int component = kVertexCompTexCoord0 + 2; component <= kVertexCompTexCoord0 + 6; ++component)
            if (channels.GetChannel(component) < 0)
            {
                channels.Bind(kShaderChannelTangent, component);
                gGLES.BindAttribLocation(program, GLuint(component - 2), "_glesTANGENT");
                break;
            }
    return true;
}

// Gives a fog variant the attribute locations of the base program, so the channel bindings
// recorded for variant 0 also hold for the variant. The source program must be linked and the
// target not yet linked.
void CopyProgramAttributesGLES(GLuint fromProgram, GLuint toProgram)
{
    GLint count = 0;
    gGLES.GetProgramiv(fromProgram, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint index = 0; index < count; ++index)
    {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        gGLES.GetActiveAttrib(fromProgram, GLuint(index), sizeof(name), nullptr, &size, &type, name);
        const GLint location = gGLES.GetAttribLocation(fromProgram, name);
        // Built-in attributes have no location (-1) and are passed over, as they cannot be bound
        // by name.
        if (location >= 0)
            gGLES.BindAttribLocation(toProgram, GLuint(location), name);
    }
}

// --- compile, link, report ------------------------------------------------------

void ReportShaderLogGLES(GLuint object, int kind, const char* source)
{
    // Kind 2 is a program and reads the program log; 0 and 1 are the vertex and fragment shaders.
    // An empty driver log prints nothing, not even the source, and longer logs are cut to the size
    // of this buffer.
    char log[4096] = {};
    if (kind == 2)
        gGLES.GetProgramInfoLog(object, sizeof(log), nullptr, log);
    else
        gGLES.GetShaderInfoLog(object, sizeof(log), nullptr, log);
    if (!log[0])
        return;
    if (source)
    {
        char line[1024];
        std::snprintf(line, sizeof(line), "-------- %s\n", ShaderName().c_str());
        LogLine(line);
        std::snprintf(line, sizeof(line), "-------- failed compiling %s:\n",
                      kind == 0 ? "vertex program" : "fragment shader");
        LogLine(line);
        PrintLinesToLog(source);
    }
    LogLine(std::string("-------- GLSL error: ") + log + "\n\n");
}

bool CompileShaderGLES(GLuint shader, int kind, const std::string& text)
{
    const char* source = text.c_str();
    // The null length array makes GL read up to the terminator. GL copies the source during this
    // call, so the text need not outlive it.
    gGLES.ShaderSource(shader, 1, &source, nullptr);
    gGLES.CompileShader(shader);
    GLint compiled = 0;
    gGLES.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return true;
    ReportShaderLogGLES(shader, kind, source);
    return false;
}

// --- uniforms -------------------------------------------------------------------

std::vector<ReflectedUniformGLES> EnumerateUniformsGLES(GLuint program)
{
    // Returns one entry per plain uniform and one per array element, under the names the parameter
    // tables use. For a uniform inside a block, "location" holds its byte offset and "blockIndex"
    // its block; otherwise "blockIndex" is -1.
    std::vector<ReflectedUniformGLES> uniforms;
    GLint count = 0;
    gGLES.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    for (GLint index = 0; index < count; ++index)
    {
        char raw[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGLES.GetActiveUniform(program, GLuint(index), sizeof(raw), &length, &size, &type, raw);
        if (std::strcmp(raw, kFogParamsName) == 0 || std::strcmp(raw, kFogColorName) == 0)
            continue;
        const char* remapped = RemapBuiltinName(raw);
        const std::string name = remapped ? remapped : std::string(raw, size_t(length));
        // Tested after the remapping: built-ins that have a name in the tables are kept under it,
        // and the remaining "gl_" state is left to the driver.
        if (name.compare(0, 3, "gl_") == 0)
            continue;
        GLint location = gGLES.GetUniformLocation(program, raw);
        GLint blockIndex = -1;
        // A block member has no location, so -1 leads to a query for its offset and block. A
        // uniform that belongs to no block gets -1 as its block index.
        if (location == -1 && gGraphicsCaps.gles.useUniformBuffers && ext && ext->GetActiveUniformsiv)
        {
            const GLuint uniformIndex = GLuint(index);
            ext->GetActiveUniformsiv(program, 1, &uniformIndex, 0x8A3B /* GL_UNIFORM_OFFSET */, &location);
            ext->GetActiveUniformsiv(program, 1, &uniformIndex, 0x8A3A /* GL_UNIFORM_BLOCK_INDEX */, &blockIndex);
        }
        bool endsWithIndexZero = false;
        if (!IsGLSLArrayUniform(name.c_str(), name.size(), size, &endsWithIndexZero))
        {
            uniforms.push_back({name, location, blockIndex, type});
            continue;
        }
        if (size > 99)
        {
            PrintToLog("GLSL: array sizes larger than 99 not supported\n");
            size = 99;
        }
        // Two base names are kept because they may differ: the reported one is what the driver
        // must be asked for, the remapped one is what gets registered. An array "_Weights[0]" of
        // size 2 is looked up as "_Weights[0]" and "_Weights[1]" and stored as "_Weights0" and
        // "_Weights1".
        std::string base = name;
        if (endsWithIndexZero)
            base.resize(base.size() - 3);
        std::string rawBase(raw, size_t(length));
        if (rawBase.size() >= 3 && rawBase.compare(rawBase.size() - 3, 3, "[0]") == 0)
            rawBase.resize(rawBase.size() - 3);
        for (GLint element = 0; element < size; ++element)
        {
            const std::string lookup = rawBase + "[" + std::to_string(element) + "]";
            const GLint elementLocation =
                blockIndex >= 0 ? location : gGLES.GetUniformLocation(program, lookup.c_str());
            uniforms.push_back({base + std::to_string(element), elementLocation, blockIndex, type});
        }
    }
    return uniforms;
}

// Fills "params" from a linked program and returns the name id and size of each uniform block.
// With assignSamplers set, the program must be the one in use, since glUniform1i writes to the
// current program.
std::vector<std::pair<int, int>> ReflectUniformsGLES(GLuint program, GpuProgramParameters& params,
                                                    bool assignSamplers)
{
    std::vector<std::pair<int, int>> buffers;
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    if (gGraphicsCaps.gles.useUniformBuffers && ext && ext->GetActiveUniformBlockiv &&
        ext->GetActiveUniformBlockName && ext->UniformBlockBinding)
    {
        GLint blocks = 0;
        gGLES.GetProgramiv(program, 0x8A36 /* GL_ACTIVE_UNIFORM_BLOCKS */, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            char name[1024] = {};
            ext->GetActiveUniformBlockName(program, GLuint(block), sizeof(name), nullptr, name);
            GLint size = 0;
            ext->GetActiveUniformBlockiv(program, GLuint(block), 0x8A40 /* GL_UNIFORM_BLOCK_DATA_SIZE */, &size);
            params.AddConstantBuffer(name, size);
            buffers.push_back({GetGpuProgramPropertyAccess().ResolveName(name), size});
            // Block i is tied to binding point i, so a block's index can serve directly as its
            // binding point.
            ext->UniformBlockBinding(program, GLuint(block), GLuint(block));
        }
    }
    // Numbering continues after the texture parameters already present, so a table that is not
    // empty gets higher units. A cleared table starts at unit 0.
    int units = int(params.GetTextureParams().size());
    for (const ReflectedUniformGLES& u : EnumerateUniformsGLES(program))
    {
        const int cb = u.blockIndex;
        const char* name = u.name.c_str();
        switch (u.type)
        {
        // The second argument is the value type, 0 for float, 1 for int and 2 for bool, and the
        // third the number of components. UploadParamsGLES picks its conversion by this type.
        case GL_FLOAT: params.AddVectorParam(u.location, 0, 1, name, cb, nullptr); break;
        case GL_FLOAT_VEC2: params.AddVectorParam(u.location, 0, 2, name, cb, nullptr); break;
        case GL_FLOAT_VEC3: params.AddVectorParam(u.location, 0, 3, name, cb, nullptr); break;
        case GL_FLOAT_VEC4: params.AddVectorParam(u.location, 0, 4, name, cb, nullptr); break;
        case GL_INT: params.AddVectorParam(u.location, 1, 1, name, cb, nullptr); break;
        case GL_INT_VEC2: params.AddVectorParam(u.location, 1, 2, name, cb, nullptr); break;
        case GL_INT_VEC3: params.AddVectorParam(u.location, 1, 3, name, cb, nullptr); break;
        case GL_INT_VEC4: params.AddVectorParam(u.location, 1, 4, name, cb, nullptr); break;
        case GL_BOOL: params.AddVectorParam(u.location, 2, 1, name, cb, nullptr); break;
        case GL_BOOL_VEC2: params.AddVectorParam(u.location, 2, 2, name, cb, nullptr); break;
        case GL_BOOL_VEC3: params.AddVectorParam(u.location, 2, 3, name, cb, nullptr); break;
        case GL_BOOL_VEC4: params.AddVectorParam(u.location, 2, 4, name, cb, nullptr); break;
        case GL_FLOAT_MAT3: params.AddMatrixParam(u.location, name, 3, 3, cb, nullptr); break;
        case GL_FLOAT_MAT4: params.AddMatrixParam(u.location, name, 4, 4, cb, nullptr); break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW_EXT:
        case GL_SAMPLER_3D_OES:
        case GL_SAMPLER_CUBE:
        case 0x8DC5 /* GL_SAMPLER_CUBE_SHADOW */:
        {
            if (!assignSamplers)
                break;
            const int dimension = u.type == GL_SAMPLER_3D_OES
                                      ? kTexDim3D
                                      : (u.type == GL_SAMPLER_CUBE || u.type == 0x8DC5 ? kTexDimCube : kTexDim2D);
            // The unit is stored in the program here and later used as the parameter's index,
            // which is how ApplyForDraw knows where to bind the texture. Skipping a sampler with
            // assignSamplers off leaves no texture parameter for it.
            gGLES.Uniform1i(u.location, units);
            params.AddTextureParam(units, units, name, dimension, nullptr);
            ++units;
            break;
        }
        default: break;
        }
    }
    params.MakeReady();
    return buffers;
}

void UniformValueCacheGLES::Allocate(int slots)
{
    m_Slots.assign(size_t(std::max(slots, 0)), Slot());
    // All bits set reads as NaN in a float, a pattern that ordinary values do not have, so the
    // first value sent to a slot is not mistaken for one already there. Zeros would hide a first
    // value of 0.
    if (!m_Slots.empty())
        std::memset(m_Slots.data(), 0xFF, m_Slots.size() * sizeof(Slot));
}

void UniformValueCacheGLES::SendVector(GLint location, const float value[4], int components, bool isInt)
{
    // The values arrive as floats, so integers are truncated toward zero: 2.9 is sent as 2. Bool
    // uniforms take the float path, which GL allows, with any nonzero value counting as true.
    if (isInt)
    {
        GLint ints[4];
        for (int i = 0; i < components; ++i)
            ints[i] = GLint(value[i]);
        switch (components)
        {
        case 1: gGLES.Uniform1iv(location, 1, ints); break;
        case 2: gGLES.Uniform2iv(location, 1, ints); break;
        case 3: gGLES.Uniform3iv(location, 1, ints); break;
        default: gGLES.Uniform4iv(location, 1, ints); break;
        }
        return;
    }
    switch (components)
    {
    case 1: gGLES.Uniform1fv(location, 1, value); break;
    case 2: gGLES.Uniform2fv(location, 1, value); break;
    case 3: gGLES.Uniform3fv(location, 1, value); break;
    default: gGLES.Uniform4fv(location, 1, value); break;
    }
}

// Gives the slot count that covers the highest vector location. Matrices are left out since they
// have their own slots, and "extra" adds uniforms that are not reflected. Locations 0 and 3 with
// extras -1 and 5 give 6; no locations at all give 0.
int UniformCacheSizeGLES(const GpuProgramParameters& params, std::initializer_list<GLint> extra)
{
    int largest = -1;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        if (p.m_RowCount == 1)
            largest = std::max(largest, p.m_Index);
    for (GLint location : extra)
        largest = std::max(largest, int(location));
    return largest + 1;
}

void UniformValueCacheGLES::SetMatrix(GLint location, int rows, const float matrix[16])
{
    // A negative location means the program has no such uniform, and it would be an invalid index
    // below.
    if (location < 0)
        return;
    // Locations are small: a program's uniforms are numbered from 0.
    if (size_t(location) >= m_Matrices.size())
    {
        // Only the new slots are filled with set bits; the old ones keep what was last sent. With
        // 2 slots and location 5 the table grows to 6 and slots 2 to 5 are filled, so their first
        // matrix counts as changed.
        const size_t old = m_Matrices.size();
        m_Matrices.resize(size_t(location) + 1);
        std::memset(static_cast<void*>(m_Matrices.data() + old), 0xFF, (m_Matrices.size() - old) * sizeof(MatrixSlot));
    }
    float* slot = m_Matrices[size_t(location)].m;
    if (SameBytesGLES(slot, matrix, sizeof(MatrixSlot)))
        return;
    std::memcpy(slot, matrix, sizeof(MatrixSlot));
    SetUniformMatrixGLES(location, rows, matrix);
}

void SetUniformMatrixGLES(GLint location, int rows, const float matrix[16])
{
    if (rows == 3)
    {
        // Matrices are stored as 4x4 by columns. A mat3 takes the first three values of the first
        // three columns, skipping elements 3, 7 and 11. Transposing is left off, as ES 2.0
        // requires.
        const float m3[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                             matrix[6], matrix[8], matrix[9], matrix[10]};
        gGLES.UniformMatrix3fv(location, 1, GL_FALSE, m3);
    }
    else
        gGLES.UniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

const uint8_t* UploadParamsGLES(UniformValueCacheGLES& cache, const GpuProgramParameters& params,
                                const uint8_t* buffer, UniformBufferSetGLES* blocks)
{
    // A uniform block's member is no uniform of its own (its index is its
    // byte offset in the block): its value goes into the block's contents,
    // laid out as std140 has it, and the block is uploaded before the draw.
    int block = -1;
    // The walk hands out parameters in buffer order, and the constant-buffer callback switches
    // both variables for the values that follow it. Values before the first block are plain
    // uniforms, and the program must already be in use for them.
    bool inBlock = false;
    return ForEachParameterValue(
        params, buffer,
        [&](const GpuProgramParameters::ValueParameter& p, const float value[4]) {
            if (!inBlock)
            {
                cache.SetVector(p.m_Index, value, p.m_ColCount, p.m_Type == 1);
                return;
            }
            // Clamped to 1 to 4 so that the loop stays within "words" whatever the parameter table
            // says.
            const int count = p.m_ColCount < 1 ? 1 : (p.m_ColCount > 4 ? 4 : p.m_ColCount);
            uint32_t words[4];
            for (int i = 0; i < count; ++i)
            {
                if (p.m_Type == 0)
                    std::memcpy(&words[i], &value[i], 4);
                else
                {
                    // Integers as the uniform setter sends them (truncated),
                    // booleans as 0 or 1.
                    const float v = value[i];
                    // NaN becomes 0 and values outside the int range are pinned to its ends,
                    // because converting such a float to int32_t is undefined in C++. For a bool
                    // NaN gives 1, since it compares unequal to 0.
                    const int32_t n = p.m_Type == 2 ? (v != 0.0f ? 1 : 0)
                                                    : (!(v == v) ? 0
                                                                 : v >= 2147483648.0f   ? INT32_MAX
                                                                   : v <= -2147483648.0f ? INT32_MIN
                                                                                         : int32_t(v));
                    std::memcpy(&words[i], &n, 4);
                }
            }
            if (block >= 0)
                blocks->Update(block, p.m_Index, words, count * 4);
        },
        [&](const GpuProgramParameters::ValueParameter& p, const float matrix[16]) {
            if (!inBlock)
            {
                SetUniformMatrixGLES(p.m_Index, p.m_RowCount, matrix);
                return;
            }
            if (block < 0)
                return;
            if (p.m_RowCount == 3)
            {
                // std140: a mat3 is three vec4 columns, of which 44 bytes
                // hold values.
                float columns[12] = {};
                for (int c = 0; c < 3; ++c)
                    std::memcpy(columns + c * 4, matrix + c * 4, 3 * sizeof(float));
                blocks->Update(block, p.m_Index, columns, 44);
            }
            else
                blocks->Update(block, p.m_Index, matrix, 64);
        },
        [&](const GpuProgramParameters::ConstantBuffer& cb) {
            inBlock = true;
            // Passing -1 as the binding point looks the block up without changing where it is
            // bound. With no set or no matching entry the block's values are read past but not
            // stored, so the walk still ends at the right position.
            block = blocks ? blocks->Find(cb.m_Name, -1, cb.m_Size) : -1;
        });
}

// --- the program binding cache ----------------------------------------------------

void UseProgramGLES(GLuint program)
{
    // -1 stands for "not known" and matches no program number, so after ForgetProgramBindingGLES
    // the next call reaches GL even for program 0. Calling glUseProgram elsewhere without
    // forgetting would make this test skip a needed bind.
    if (s_CurrentProgram == GLint(program))
        return;
    gGLES.UseProgram(program);
    s_CurrentProgram = GLint(program);
}

void ForgetProgramBindingGLES()
{
    s_CurrentProgram = -1;
}

GLint GetCurrentProgramGLES()
{
    return s_CurrentProgram;
}

// --- uniform buffers ---------------------------------------------------------------

void UniformBufferSetGLES::Create(int nameID, int size)
{
    // Keyed by the pair: a packed word would make 64 KB buffers and name ids
    // above 0xFFFF collide with others.
    const std::pair<int, int> key(nameID, size);
    // Creating the same name and size again keeps the existing buffer and its contents, so
    // programs that share a block share one entry.
    if (std::find(m_Keys.begin(), m_Keys.end(), key) != m_Keys.end() || size <= 0)
        return;
    Entry entry;
    entry.data.assign(size_t(size), 0);
    gGLES.GenBuffers(1, &entry.buffer);
    gGLES.BindBuffer(0x8A11 /* GL_UNIFORM_BUFFER */, entry.buffer);
    gGLES.BufferData(0x8A11, size, nullptr, GL_DYNAMIC_DRAW);
    RegisterAllocation(BufferTrackingKey(entry.buffer), size_t(size), nullptr, __FILE__, __LINE__);
    m_Entries.push_back(std::move(entry));
    // m_Keys and m_Entries run in parallel: both are extended here and emptied together in Clear.
    // Find relies on it, using the position of a key as the index of its entry.
    m_Keys.push_back(key);
}

int UniformBufferSetGLES::Find(int nameID, int bindingPoint, int size)
{
    const std::pair<int, int> key(nameID, size);
    const auto found = std::find(m_Keys.begin(), m_Keys.end(), key);
    if (found == m_Keys.end())
        return -1;
    const int index = int(found - m_Keys.begin());
    // A negative binding point means a lookup only; the entry keeps the point it had.
    if (bindingPoint >= 0)
        m_Entries[size_t(index)].bindingPoint = bindingPoint;
    return index;
}

void UniformBufferSetGLES::Update(int entry, int offset, const void* data, int size)
{
    if (entry < 0 || entry >= int(m_Entries.size()) || offset < 0 || size <= 0)
        return;
    Entry& e = m_Entries[size_t(entry)];
    // A write that does not fit is dropped whole. In a 16-byte block, 8 bytes at offset 12 would
    // end at 20 and are ignored. The sum is done in size_t, so it cannot overflow an int.
    if (size_t(offset) + size_t(size) > e.data.size())
        return;
    // Unchanged bytes leave the dirty flag alone, which saves an upload when draws repeat the same
    // values.
    if (std::memcmp(e.data.data() + offset, data, size_t(size)) == 0)
        return;
    std::memcpy(e.data.data() + offset, data, size_t(size));
    e.dirty = true;
}

void UniformBufferSetGLES::ResetBindingPoints()
{
    // Afterwards BindAll still uploads changed contents but binds an entry only once Find has
    // given it a point again.
    for (Entry& e : m_Entries)
        e.bindingPoint = -1;
}

// Call it after the parameters have been uploaded and before the draw, since Update changes only
// the copy in memory.
void UniformBufferSetGLES::BindAll()
{
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    for (Entry& e : m_Entries)
    {
        if (e.dirty)
        {
            gGLES.BindBuffer(0x8A11, e.buffer);
            // The whole block is sent again even if one value changed. Respecifying the storage
            // lets the driver give the buffer new memory instead of waiting for draws that still
            // read the old contents.
            gGLES.BufferData(0x8A11, GLsizeiptr(e.data.size()), e.data.data(), GL_DYNAMIC_DRAW);
        }
        if (e.bindingPoint >= 0 && ext && ext->BindBufferBase)
            ext->BindBufferBase(0x8A11, GLuint(e.bindingPoint), e.buffer);
        e.dirty = false;
    }
}

void UniformBufferSetGLES::Clear()
{
    for (Entry& e : m_Entries)
    {
        if (e.buffer && gGLES.DeleteBuffers)
        {
            gGLES.DeleteBuffers(1, &e.buffer);
            UnregisterAllocation(BufferTrackingKey(e.buffer));
        }
    }
    m_Entries.clear();
    m_Keys.clear();
}

// --- the program-binary cache ------------------------------------------------------

bool InitProgramBinaryCacheGLES()
{
    BinaryCacheState& state = BinaryCache();
    // An empty folder means the cache is off. It is cleared first so that each early return below
    // leaves it off.
    state.folder.clear();
    const std::string renderer = gGraphicsCaps.renderer;
    // Renderers whose name contains either of these words do not use the cache, whatever
    // extensions they report.
    if (TextContains(renderer, "Immersion") || TextContains(renderer, "GC1000"))
        return false;
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    if (!ext || !ext->GetProgramBinary || !ext->ProgramBinary)
        return false;
    GLint formats = 0;
    gGLES.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    if (formats <= 0)
        return false;
    const std::string base = state.baseForTests.empty() ? GetTemporaryCachePath() : state.baseForTests;
    if (base.empty())
        return false;
    const std::string folder = base + "/KavioShaderCache/";
    // The trailing slash is needed later, when file names are appended to the folder, but is cut
    // off for creating the directory.
    if (!CreatePrivateDirectory(folder.substr(0, folder.size() - 1)))
        return false;
    state.folder = folder;
    return true;
}

const std::string& GetProgramBinaryCacheFolderGLES()
{
    return BinaryCache().folder;
}

std::string GetProgramBinaryCachePathGLES(const std::string& vertexText, const std::string& fragmentText,
                                          int variant)
{
    // Both texts with their lengths (so no two pairs join to one text), the
    // variant, and the driver that made the binary.
    std::string key;
    const std::string* const parts[] = {&vertexText, &fragmentText, &gGraphicsCaps.renderer,
                                        &gGraphicsCaps.driverVersion};
    // Each part is written as its length, a colon and its text: the pair "a" and "bc" gives
    // "1:a2:bc", while "ab" and "c" gives "2:ab1:c". A new driver version changes the key, so
    // binaries from the old driver are no longer looked up.
    for (const std::string* part : parts)
        key += std::to_string(part->size()) + ":" + *part;
    key += "#" + std::to_string(variant);
    const uint64_t a = MurmurHash64A(key.data(), key.size(), 0x6B6176696F474C45ull);
    // The second hash is seeded from the first, which gives 128 bits in all. They print as 32 hex
    // digits, which fit the 40-character buffer with the terminator.
    const uint64_t b = MurmurHash64A(key.data(), key.size(), a ^ 0x9E3779B97F4A7C15ull);
    char name[40];
    std::snprintf(name, sizeof(name), "%016" PRIx64 "%016" PRIx64, a, b);
    return BinaryCache().folder + name;
}

void SetProgramBinaryCacheBaseForTests(const std::string& base)
{
    BinaryCache().baseForTests = base;
}

void ResetProgramBinaryCacheGLES()
{
    BinaryCache().folder.clear();
}

// --- the program -------------------------------------------------------------------

namespace
{
GLint UniformLocation(GLuint program, const char* name)
{
    return program ? gGLES.GetUniformLocation(program, name) : -1;
}

void RegisterConstantBuffers(const std::vector<std::pair<int, int>>& buffers)
{
    // Without a device there is nothing to register with; the program's own parameters are already
    // filled at this point.
    if (!IsGfxDeviceCreated())
        return;
    for (const auto& [name, size] : buffers)
        GetRealGfxDevice().RegisterConstantBuffer(name, size);
}

bool LoadFromBinaryCache(GLuint program, const std::string& path)
{
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    std::string data;
    // The file must hold at least the 4-byte format. A missing or short file is an ordinary miss,
    // and the caller then compiles from source.
    if (!ext || !ext->ProgramBinary || !ReadStringFromFile(data, path) || data.size() < 4)
        return false;
    uint32_t format = 0;
    std::memcpy(&format, data.data(), sizeof(format));
    // Loading a binary takes the place of linking, so the link status tells whether the driver
    // accepted it. Drivers may refuse a binary, so failure here is expected and not logged.
    ext->ProgramBinary(program, GLenum(format), data.data() + 4, GLint(data.size() - 4));
    GLint linked = 0;
    gGLES.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // A rejected binary leaves an error behind.
    for (int i = 0; !linked && i < 16 && gGLES.GetError() != GL_NO_ERROR; ++i)
    {
    }
    return linked != 0;
}

void StoreInBinaryCache(GLuint program, const std::string& path)
{
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    if (!ext || !ext->GetProgramBinary)
        return;
    GLint length = 0;
    gGLES.GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0)
        return;
    // The binary goes after 4 bytes kept for the format: a length of 1000 needs 1004 bytes. The
    // driver may write less than it announced, so the file gets the written count plus 4.
    std::vector<uint8_t> data(size_t(length) + 4);
    GLenum format = 0;
    GLsizei written = 0;
    ext->GetProgramBinary(program, length, &written, &format, data.data() + 4);
    if (written <= 0 || written > length)
        return;
    const uint32_t format32 = uint32_t(format);
    std::memcpy(data.data(), &format32, sizeof(format32));
    WriteBytesToFile(data.data(), int(written) + 4, path);
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* source, CreateGpuProgramOutput& output)
    : GpuProgramGL(kGpuProgramCombined, source)
{
    output.SetPerFogModeParamsEnabled(true);
    if (m_Source.empty())
    {
        SetFailed(true);
        return;
    }
    SplitShaderStagesGLES(m_Source, m_VertexText, m_FragmentText);
    // Marked as failed until the last line of the constructor, so that each return in between
    // leaves an unusable program behind without setting it again.
    SetFailed(true);
    // The channel assignments belong to the output and are reachable only while variant 0 is
    // linked. The pointer is cleared right afterwards so that later links cannot write through it.
    m_Channels = &output.CreateChannelAssigns();
    const bool built = LinkVariant(0);
    m_Channels = nullptr;
    if (!built)
    {
        if (m_Programs[0])
            ReportShaderLogGLES(m_Programs[0], 2, nullptr);
        PrintToLog("Warning: Creation of shader '%s' failed.\n", CurrentShaderNameGLES());
        return;
    }
    // Reflection sets sampler uniforms, which go to the program in use, so this has to come first.
    UseProgramGLES(m_Programs[0]);
    GpuProgramParameters& params = output.CreateParams();
    RegisterConstantBuffers(ReflectUniformsGLES(m_Programs[0], params, true));
    m_ValueCaches[0].Allocate(UniformCacheSizeGLES(params, {}));
    if (int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
    {
        PrintToLog("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                   CurrentShaderNameGLES());
        return;
    }
    SetFailed(false);
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (int variant = 0; variant < kFogModeCount; ++variant)
        DeleteVariant(variant);
    m_VertexText.clear();
    m_FragmentText.clear();
}

void GlslGpuProgramGLES::DeleteVariant(int variant)
{
    // Without loaded GL functions there is nothing to delete with. The names are then left as they
    // are.
    if (!gGLES.DeleteShader)
        return;
    if (m_VertexShaders[variant])
        gGLES.DeleteShader(m_VertexShaders[variant]);
    if (m_FragmentShaders[variant])
        gGLES.DeleteShader(m_FragmentShaders[variant]);
    if (m_Programs[variant])
    {
        // GL may hand a deleted name to a new program. If the old number were still remembered,
        // UseProgramGLES would take the new program for the bound one and skip binding it.
        if (GetCurrentProgramGLES() == GLint(m_Programs[variant]))
            ForgetProgramBindingGLES();
        gGLES.DeleteProgram(m_Programs[variant]);
    }
    m_VertexShaders[variant] = m_FragmentShaders[variant] = m_Programs[variant] = 0;
    m_ValueCaches[variant].Clear();
}

// Variant 0 uses the stage texts as split; others use the patched texts, which PrepareFogVariant
// must have filled just before. On failure the objects created so far stay in the arrays for
// DeleteVariant to release.
bool GlslGpuProgramGLES::LinkVariant(int variant)
{
    m_Programs[variant] = gGLES.CreateProgram();
    const GLuint program = m_Programs[variant];
    const std::string& vertexText = variant == 0 ? m_VertexText : m_PatchedVertex;
    const std::string& fragmentText = variant == 0 ? m_FragmentText : m_PatchedFragment;
    // The base program finds its attributes in the text and fills the channel assignments; a
    // variant copies them from program 0, which must therefore be linked already.
    auto bindAttributes = [&]() {
        if (variant == 0)
        {
            VertexChannelBindings scratch;
            return BindProgramAttributesGLES(program, vertexText, m_Channels ? *m_Channels : scratch);
        }
        CopyProgramAttributesGLES(m_Programs[0], program);
        return true;
    };

    const bool cache = gGraphicsCaps.gles.hasProgramBinaryCache && !GetProgramBinaryCacheFolderGLES().empty();
    const std::string cachePath = cache ? GetProgramBinaryCachePathGLES(vertexText, fragmentText, variant) : "";
    if (cache && FileExists(cachePath))
    {
        // Attributes are bound before the binary is loaded because, for variant 0, this also
        // records the vertex channels. Without it a program from the cache would have no channel
        // assignments.
        if (bindAttributes() && LoadFromBinaryCache(program, cachePath))
        {
            m_FromCache[variant] = 1;
            return true;
        }
        // Attributes again below (binding twice is harmless).
    }

    // The vertex stage.
    if (gGraphicsCaps.gles.maxVertexTextureUnits == 0 &&
        (TextContains(vertexText, "texture2D") || TextContains(vertexText, "tex2D")))
    {
        char line[1024];
        std::snprintf(line, sizeof(line), "GLES20: %s:\n", CurrentShaderNameGLES());
        LogLine(line);
        LogLine("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }
    m_VertexShaders[variant] = gGLES.CreateShader(GL_VERTEX_SHADER);
    if (!bindAttributes())
        return false;
    if (!CompileShaderGLES(m_VertexShaders[variant], 0, vertexText))
        return false;

    // The fragment stage.
    m_FragmentShaders[variant] = gGLES.CreateShader(GL_FRAGMENT_SHADER);
    // Precision is added only to the text being compiled. The cache key is made from the text
    // before that, so it must not be expected to reflect the added line.
    if (!CompileShaderGLES(m_FragmentShaders[variant], 1, AddFragmentPrecisionGLES(fragmentText)))
        return false;

    gGLES.AttachShader(program, m_VertexShaders[variant]);
    gGLES.AttachShader(program, m_FragmentShaders[variant]);
    gGLES.LinkProgram(program);
    GLint linked = 0;
    gGLES.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        ReportShaderLogGLES(program, 2, nullptr);
        return false;
    }
    // Stored only after a successful link from source, so a binary that the driver refused above
    // is written anew under the same name.
    if (cache)
        StoreInBinaryCache(program, cachePath);
    return true;
}

int GlslGpuProgramGLES::PrepareFogVariant(int fogMode, GpuProgramParameters& params)
{
    // Returning 0 tells the caller to use the base program. That covers fog off, modes out of
    // range, a program that was never built and a mode that failed before.
    if (fogMode <= 0 || fogMode >= kFogModeCount || m_VariantFailed[fogMode] || m_FragmentText.empty() ||
        !m_Programs[0])
        return 0;
    // A variant already linked leaves "params" untouched: they are filled only by the call that
    // links it, so the caller must keep a separate set for each mode.
    if (m_Programs[fogMode])
        return fogMode;
    m_PatchedVertex = m_VertexText;
    m_PatchedFragment = m_FragmentText;
    if (!PatchFogGLSLES(m_PatchedVertex, m_PatchedFragment, fogMode,
                        HasRoomForFogVaryings(m_PatchedVertex, gGraphicsCaps.gles.maxVaryingVectors)))
    {
        PrintToLog("failed to patch fog code into shader\n");
        m_VariantFailed[fogMode] = 1;
        return 0;
    }
    if (!LinkVariant(fogMode))
    {
        DeleteVariant(fogMode);
        // Remembered so that a failing variant is not patched, compiled and logged again for each
        // draw.
        m_VariantFailed[fogMode] = 1;
        return 0;
    }
    UseProgramGLES(m_Programs[fogMode]);
    // The variant is a separate program with locations of its own, so nothing from an earlier
    // reflection may remain. Clearing also makes the texture units count from an empty table.
    params.Clear();
    RegisterConstantBuffers(ReflectUniformsGLES(m_Programs[fogMode], params, true));
    m_FogParamLocations[fogMode] = UniformLocation(m_Programs[fogMode], kFogParamsName);
    m_FogColorLocations[fogMode] = UniformLocation(m_Programs[fogMode], kFogColorName);
    // The two fog locations are passed as extras because they are missing from "params"; without
    // them the cache could be too small for the vectors set in ApplyForDraw.
    m_ValueCaches[fogMode].Allocate(
        UniformCacheSizeGLES(params, {m_FogParamLocations[fogMode], m_FogColorLocations[fogMode]}));
    return fogMode;
}

// Does not link anything: the variant for fog.mode must have been prepared, and "params" must come
// from that same variant. A mode outside the table is treated as no fog.
void GlslGpuProgramGLES::ApplyForDraw(const GpuProgramParameters& params, const uint8_t* buffer,
                                      const GfxFogParams& fog, UniformBufferSetGLES* blocks)
{
    if (!m_Programs[0])
        return;
    int mode = int(fog.mode);
    if (mode < 0 || mode >= kFogModeCount)
        mode = 0;
    UseProgramGLES(m_Programs[mode]);
    if (!m_Programs[mode])
        return;
    // The upload returns the position just past the values, where the texture records start. A
    // null result means no records can be read, and textures are left as they are.
    const uint8_t* at = buffer ? UploadParamsGLES(m_ValueCaches[mode], params, buffer, blocks) : nullptr;
    if (at)
        for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
        {
            ApplyTextureBindingGLES(t.m_Index, ReadBinding(at));
            // The records lie in the order of the texture parameters, so stepping by the fixed
            // record size keeps the two in line.
            at += GpuProgramParameters::kTextureValueSize;
        }
    if (mode > 0)
    {
        if (m_FogColorLocations[mode] >= 0)
        {
            const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
            m_ValueCaches[mode].SetVector(m_FogColorLocations[mode], color, 4, false);
        }
        // Each fog uniform is tested on its own, since the GLSL linker may remove one that does
        // not affect the result and then its location is -1.
        if (m_FogParamLocations[mode] >= 0)
        {
            float values[4];
            ComputeFogProgramParams(fog, values);
            m_ValueCaches[mode].SetVector(m_FogParamLocations[mode], values, 4, false);
        }
    }
}

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    // With no device created, default fog parameters are used.
    const GfxFogParams fog = IsGfxDeviceCreated() ? GetRealGfxDevice().GetFogParams() : GfxFogParams();
    ApplyForDraw(params, buffer, fog);
}

// Registration.

namespace
{
// "!!GLES" (made for the 2.0 device) and "!!GLES3" (for the 3.0 device) texts
// are the same kind of program: the prefix table says which device makes them.
GpuProgram* MakeGLESProgram(GpuProgramFamily family, int, const char* text, CreateGpuProgramOutput& output)
{
    // Both families share one class. Any other family gives null, which the caller must expect.
    return family == kGpuFamilyGLES || family == kGpuFamilyGLES3 ? KAVIO_NEW(GlslGpuProgramGLES, kMemShader, text, output)
                                                                   : nullptr;
}
} // namespace

void RegisterGLESGpuProgramFactories()
{
    SetGpuProgramFactory(kGpuFamilyGLES, &MakeGLESProgram);
    SetGpuProgramFactory(kGpuFamilyGLES3, &MakeGLESProgram);
}
