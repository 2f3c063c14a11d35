/*
 * Builds shader programs for desktop OpenGL, both ARB assembly programs and GLSL, and feeds them
 * their values. The registered factory creates a program object, which compiles its plain version
 * at once and keeps the source. GetFogVariant later patches that source for a fog mode, compiles
 * it on first demand and keeps the result, or falls back to the plain program if that fails.
 * Applying a program walks the packed value buffer, sends constants to GL, then passes the texture
 * records to the device. For GLSL, the parameters come from the uniforms GL reports after linking.
 */
#include "Runtime/GfxDevice/OpenGL/GpuProgramsGL.h"

// Notes. The value buffer a parameter set packs (GpuProgramParameters::
// PrepareValues) holds, in the set's order, 16 bytes per vector, a count word
// and 16 floats per matrix (a fixed slot), then one 80-byte binding record
// per texture; the programs read it in that order. A GLSL texture
// parameter's index packs the sampler's uniform location (low 24 bits) and
// its texture unit (high 8 bits).

#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/ArbFogPatching.h"
#include "Runtime/GfxDevice/OpenGL/GLSLPatching.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/ProgramValueWalk.h"

namespace
{
// These uniforms are set directly from the device's fog state, so EnumerateGLSLUniforms leaves
// them out of the parameter set. The names must match those declared in the fogged shader text, or
// the location lookups find nothing.
const char* const kFogColorName = "_kavio_FogColor";
const char* const kFogParamsName = "_kavio_FogParams";

// Copies the record out rather than casting the pointer, since a spot in a byte buffer need not be
// aligned for the struct.
TextureBinding ReadBinding(const uint8_t* at)
{
    TextureBinding binding;
    std::memcpy(&binding, at, sizeof(binding));
    return binding;
}

// The stage cache of the device the programs belong to (none: nothing to
// forget).
void ForgetDeviceStage(int stage)
{
    if (GfxDeviceGL* device = GetRealGfxDeviceGL())
        device->ForgetStageCache(stage);
}

// Links the two shaders and reports a failure under kind 2. Nothing is deleted here on failure;
// the program and shaders stay with the caller, which frees them through DeleteVariant.
bool LinkGLSLProgram(GLuint program, GLuint vertex, GLuint fragment, std::vector<GpuProgramError>* errors)
{
    gGL.AttachShader(program, vertex);
    gGL.AttachShader(program, fragment);
    gGL.LinkProgram(program);
    GLint linked = 0;
    gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return true;
    char log[4096] = {};
    gGL.GetProgramInfoLog(program, sizeof(log), nullptr, log);
    ReportGLSLError(log, 2, errors);
    return false;
}
} // namespace

// ArbGpuProgram.

ArbGpuProgram::ArbGpuProgram(const char* source, int kind) : GpuProgramGL(kind, source)
{
    // The prefix "3.0-" marks a program that needs shader level 3. Its four characters are cut off
    // so that the text handed to GL starts with "!!", as ARB programs must. The text is kept that
    // way, so fog variants are patched from the trimmed source.
    if (m_Source.compare(0, 6, "3.0-!!") == 0)
    {
        if (gGraphicsCaps.shaderCaps < 30)
        {
            SetFailed(true);
            return;
        }
        m_ShaderLevel = 3;
        m_Source.erase(0, 4);
    }
    gGL.GenProgramsARB(1, &m_Names[0]);
    gGL.BindProgramARB(Target(), m_Names[0]);
    // The bind above went straight to GL, so what the device remembers about this stage no longer
    // holds.
    ForgetDeviceStage(kind == kGLProgramKindARBVertex ? kShaderVertex : kShaderFragment);
    gGL.ProgramStringARB(Target(), GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(m_Source.size()), m_Source.data());
    GLint errorPosition = -1;
    // GL sets the error position to -1 when the program text was accepted; any other value is the
    // offset of the error.
    gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    if (errorPosition == -1)
        return;
    const GLubyte* message = gGL.GetString(GL_PROGRAM_ERROR_STRING_ARB);
    PrintToLog("ARB shader compile error: %s for %s\n", message ? reinterpret_cast<const char*>(message) : "",
               m_Source.c_str());
    // Clears the GL errors left by the failed load so that later checks do not pick them up. The
    // limit of 10 keeps a driver that goes on reporting errors from looping here forever.
    for (int i = 0; i < 10 && gGL.GetError() != GL_NO_ERROR; ++i)
    {
    }
    gGL.DeleteProgramsARB(1, &m_Names[0]);
    m_Names[0] = 0;
    SetFailed(true);
}

ArbGpuProgram::~ArbGpuProgram()
{
    // Covers the plain program in slot 0 and the fog variants; a zero name means the slot was
    // never built or its build failed.
    for (GLuint& name : m_Names)
        if (name)
        {
            gGL.DeleteProgramsARB(1, &name);
            name = 0;
        }
}

GLenum ArbGpuProgram::Target() const
{
    return m_Kind == kGLProgramKindARBVertex ? GL_VERTEX_PROGRAM_ARB
                                             : (m_Kind == kGLProgramKindARBFragment ? GL_FRAGMENT_PROGRAM_ARB : 0);
}

// Returns the program for a fog mode, building it on first use. Slot 0 is the plain program and
// the answer whenever no variant can be had: fog off, a mode out of range, an empty source or an
// earlier failure. Building a variant leaves it bound to the target.
GLuint ArbGpuProgram::GetFogVariant(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogModeCount || m_Source.empty() || m_VariantFailed[fogMode])
        return m_Names[0];
    if (m_Names[fogMode])
        return m_Names[fogMode];
    // Patches a copy, because m_Source must stay plain for the other fog modes.
    std::string text = m_Source;
    const bool fragment = m_Kind == kGLProgramKindARBFragment;
    // Only the fragment patch depends on the mode. Vertex programs get the same patched text for
    // each mode, though still under a separate name per mode.
    const bool patched = fragment ? PatchArbFragmentFog(text, fogMode) : PatchArbVertexFog(text);
    if (!patched)
    {
        // Remembering the failure keeps the patching and compiling from being repeated on each
        // later request.
        m_VariantFailed[fogMode] = 1;
        return m_Names[0];
    }
    gGL.GenProgramsARB(1, &m_Names[fogMode]);
    gGL.BindProgramARB(Target(), m_Names[fogMode]);
    ForgetDeviceStage(fragment ? kShaderFragment : kShaderVertex);
    gGL.ProgramStringARB(Target(), GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    GLint errorPosition = -1;
    gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    if (errorPosition != -1)
    {
        gGL.DeleteProgramsARB(1, &m_Names[fogMode]);
        m_Names[fogMode] = 0;
        m_VariantFailed[fogMode] = 1;
        return m_Names[0];
    }
    return m_Names[fogMode];
}


// Sends values as program local parameters to the target, so the intended program must already be
// bound there. The walk returns the position just after the values, where the texture records
// begin.
void ArbGpuProgram::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    const GLenum target = Target();
    const uint8_t* at = ForEachParameterValue(
        params, buffer,
        [&](const GpuProgramParameters::ValueParameter& p, const float value[4]) {
            gGL.ProgramLocalParameter4fvARB(target, GLuint(p.m_Index), value);
        },
        [&](const GpuProgramParameters::ValueParameter& p, const float matrix[16]) {
            for (int row = 0; row < 4; ++row)
            {
                // The matrix is stored by columns while the program reads one row per parameter.
                // Row 1 gathers elements 1, 5, 9 and 13 and goes to parameter m_Index + 1, so a
                // matrix takes four consecutive parameters.
                const GLfloat values[4] = {matrix[row], matrix[row + 4], matrix[row + 8], matrix[row + 12]};
                gGL.ProgramLocalParameter4fvARB(target, GLuint(p.m_Index + row), values);
            }
        });
    // Texture bindings are applied by fragment programs only, so a vertex program stops here.
    if (m_Kind != kGLProgramKindARBFragment)
        return;
    GfxDeviceGL* device = GetRealGfxDeviceGL();
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        if (device)
            device->ApplyTextureBinding(t.m_Index, t.m_SamplerIndex, ReadBinding(at));
        // Steps on even without a device, keeping each record matched to its parameter.
        at += GpuProgramParameters::kTextureValueSize;
    }
}

// GLSL.

void ReportGLSLError(const char* log, int kind, std::vector<GpuProgramError>* errors)
{
    std::string message;
    int line = 0;
    if (!MakeGLSLErrorReport(log, kind, &message, &line) || !errors)
        return;
    GpuProgramError error;
    error.message = message;
    error.line = line;
    errors->push_back(error);
}

// Returns the new shader, owned by the caller, or 0 after reporting the log and deleting the
// failed object.
GLuint CompileGLSLShader(GLenum stage, const std::string& text, std::vector<GpuProgramError>* errors)
{
    const GLuint shader = gGL.CreateShader(stage);
    const char* source = text.c_str();
    gGL.ShaderSource(shader, 1, &source, nullptr);
    gGL.CompileShader(shader);
    GLint compiled = 0;
    gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    char log[4096] = {};
    gGL.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
    ReportGLSLError(log, stage == GL_VERTEX_SHADER ? 0 : 1, errors);
    gGL.DeleteShader(shader);
    return 0;
}

// Adds the active uniforms of a linked program to params, giving each sampler the next texture
// unit. Numbering goes on from the textures already in params, so a set used for several programs
// would not restart at unit 0.
void EnumerateGLSLUniforms(GLuint program, GpuProgramParameters& params)
{
    GLint count = 0;
    gGL.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int textureUnits = int(params.GetTextureParams().size());
    for (GLint index = 0; index < count; ++index)
    {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.GetActiveUniform(program, GLuint(index), sizeof(name), &length, &size, &type, name);
        // Built-in gl_ uniforms are fed by GL state, and the fog uniforms by ApplyGpuProgram, so
        // neither needs a slot in the value buffer.
        if (std::strncmp(name, "gl_", 3) == 0 || std::strcmp(name, kFogParamsName) == 0 ||
            std::strcmp(name, kFogColorName) == 0)
            continue;
        const GLint location = gGL.GetUniformLocation(program, name);

        // Enters one uniform, or one array element, under the type GL reported. In the vector
        // calls the second argument is the base type (0 float, 1 int, 2 bool) and the third the
        // component count. ApplyGpuProgram later uses both to choose how to send the value.
        auto enter = [&](const char* entryName, GLint entryLocation) {
            switch (type)
            {
            case GL_FLOAT: params.AddVectorParam(entryLocation, 0, 1, entryName, -1, nullptr); break;
            case GL_FLOAT_VEC2: params.AddVectorParam(entryLocation, 0, 2, entryName, -1, nullptr); break;
            case GL_FLOAT_VEC3: params.AddVectorParam(entryLocation, 0, 3, entryName, -1, nullptr); break;
            case GL_FLOAT_VEC4: params.AddVectorParam(entryLocation, 0, 4, entryName, -1, nullptr); break;
            case GL_INT: params.AddVectorParam(entryLocation, 1, 1, entryName, -1, nullptr); break;
            case GL_INT_VEC2: params.AddVectorParam(entryLocation, 1, 2, entryName, -1, nullptr); break;
            case GL_INT_VEC3: params.AddVectorParam(entryLocation, 1, 3, entryName, -1, nullptr); break;
            case GL_INT_VEC4: params.AddVectorParam(entryLocation, 1, 4, entryName, -1, nullptr); break;
            case GL_BOOL: params.AddVectorParam(entryLocation, 2, 1, entryName, -1, nullptr); break;
            case GL_BOOL_VEC2: params.AddVectorParam(entryLocation, 2, 2, entryName, -1, nullptr); break;
            case GL_BOOL_VEC3: params.AddVectorParam(entryLocation, 2, 3, entryName, -1, nullptr); break;
            case GL_BOOL_VEC4: params.AddVectorParam(entryLocation, 2, 4, entryName, -1, nullptr); break;
            case GL_FLOAT_MAT4: params.AddMatrixParam(entryLocation, entryName, 4, 4, -1, nullptr); break;
            case GL_SAMPLER_2D:
            case GL_SAMPLER_2D_SHADOW:
            case GL_SAMPLER_2D_RECT:
            case GL_SAMPLER_3D:
            case GL_SAMPLER_CUBE:
            {
                const int dimension =
                    type == GL_SAMPLER_3D ? kTexDim3D : (type == GL_SAMPLER_CUBE ? kTexDimCube : kTexDim2D);
                // Packs unit and location into one index: unit 2 at location 5 gives 0x02000005.
                // ApplyGpuProgram takes it apart the same way, so the two must change together.
                const int packed = (textureUnits << 24) | (entryLocation & 0xFFFFFF);
                params.AddTextureParam(packed, textureUnits, entryName, dimension, nullptr);
                ++textureUnits;
                break;
            }
            default: break; // not entered
            }
        };

        bool endsWithIndexZero = false;
        if (!IsGLSLArrayUniform(name, size_t(length), size, &endsWithIndexZero))
        {
            enter(name, location);
            continue;
        }
        if (size > 99)
        {
            PrintToLog("GLSL: array sizes larger than 99 not supported\n");
            size = 99;
        }
        // GL may report an array as "lights[0]". The last three characters are dropped, and with
        // size 3 the entries become lights0, lights1 and lights2 at consecutive locations.
        std::string base(name, size_t(length));
        if (endsWithIndexZero)
            base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element)
            enter((base + std::to_string(element)).c_str(), location + element);
    }
}

// Connects the vertex inputs the linked program really uses to mesh channels. Built-in gl_ names
// go through the table; any other attribute is taken by its own name as a channel and bound to its
// generic attribute slot. A name that yields no channel is left unbound.
void BindGLSLVertexAttributes(GLuint program, VertexChannelBindings& bindings)
{
    static const struct
    {
        const char* builtin;
        int target;
        const char* channel;
    } kBuiltins[] = {{"gl_Vertex", kVertexCompVertex, "Vertex"},
                     {"gl_Color", kVertexCompColor, "Color"},
                     {"gl_Normal", kVertexCompNormal, "Normal"},
                     {"gl__unused__", kVertexCompTexCoord, ""},
                     {"gl_MultiTexCoord0", kVertexCompTexCoord0, "TexCoord"},
                     {"gl_MultiTexCoord1", kVertexCompTexCoord0 + 1, "TexCoord1"},
                     {"gl_MultiTexCoord2", kVertexCompTexCoord0 + 2, "TexCoord2"},
                     {"gl_MultiTexCoord3", kVertexCompTexCoord0 + 3, "TexCoord3"},
                     {"gl_MultiTexCoord4", kVertexCompTexCoord0 + 4, "TexCoord4"},
                     {"gl_MultiTexCoord5", kVertexCompTexCoord0 + 5, "TexCoord5"},
                     {"gl_MultiTexCoord6", kVertexCompTexCoord0 + 6, "TexCoord6"},
                     {"gl_MultiTexCoord7", kVertexCompTexCoord0 + 7, "TexCoord7"}};
    GLint count = 0;
    gGL.GetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint index = 0; index < count; ++index)
    {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.GetActiveAttrib(program, GLuint(index), sizeof(name), &length, &size, &type, name);
        int target = 0;
        const char* channelName = name;
        if (std::strncmp(name, "gl_", 3) != 0)
            target = gGL.GetAttribLocation(program, name) + kVertexCompAttrib0;
        else
        {
            channelName = nullptr;
            // Names are compared by prefix and the first match wins, so the order of the table
            // matters when one entry begins another.
            for (const auto& builtin : kBuiltins)
                if (std::strncmp(name, builtin.builtin, std::strlen(builtin.builtin)) == 0)
                {
                    target = builtin.target;
                    channelName = builtin.channel;
                    break;
                }
            if (!channelName)
                PrintToLog("Unrecognized vertex attribute: %s\n", name);
        }
        const int channel = channelName ? ParseVertexChannelName(channelName) : -1;
        if (channel >= 0)
            bindings.Bind(channel, target);
    }
}

// Fills the four fog numbers a GLSL variant reads. The two density terms are written in any mode;
// the last two are nonzero only for linear fog.
void ComputeFogProgramParams(const GfxFogParams& fog, float out[4])
{
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = out[3] = 0.0f;
    if (fog.mode == FogMode::kFogLinear)
    {
        const float range = fog.end - fog.start;
        // Gives a factor of z * out[2] + out[3] that falls from 1 at start to 0 at end. With start
        // 10 and end 60, d is 0.02 and the pair is -0.02 and 1.2, so z = 10 gives 1 and z = 60
        // gives 0. A range near zero yields 0 for both instead of dividing by it.
        const float d = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        out[2] = -d;
        out[3] = fog.end * d;
    }
}

// Compiles the plain program and fills output with its errors, parameters and vertex channels. An
// empty source returns early without being marked as failed.
GlslGpuProgram::GlslGpuProgram(const char* source, CreateGpuProgramOutput& output)
    : GpuProgramGL(kGLProgramKindGLSL, source)
{
    output.SetPerFogModeParamsEnabled(true);
    // GL ignores uniform writes to location -1, so a fog uniform that was never looked up, or that
    // the linker removed, needs no check when values are sent.
    for (int i = 0; i < kFogModeCount; ++i)
        m_FogColorLocations[i] = m_FogParamLocations[i] = -1;
    if (m_Source.empty())
        return;
    if (!Create(m_Source, &output.CreateErrors()))
    {
        SetFailed(true);
        return;
    }
    GpuProgramParameters& params = output.CreateParams();
    EnumerateGLSLUniforms(m_Programs[0], params);
    BindGLSLVertexAttributes(m_Programs[0], output.CreateChannelAssigns());
    // A program that linked can still be unusable: each sampler takes a unit of its own, and the
    // hardware may have fewer.
    if (int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
        SetFailed(true);
}

GlslGpuProgram::~GlslGpuProgram()
{
    for (int variant = 0; variant < kFogModeCount; ++variant)
        DeleteVariant(variant);
}

// Frees whatever exists of a variant and zeroes the names. That makes it fit for half-built
// variants and for a second call, as when GetFogVariant cleans up a failure and the destructor
// visits the slot again.
void GlslGpuProgram::DeleteVariant(int variant)
{
    if (m_VertexShaders[variant])
        gGL.DeleteShader(m_VertexShaders[variant]);
    if (m_FragmentShaders[variant])
        gGL.DeleteShader(m_FragmentShaders[variant]);
    if (m_Programs[variant])
        gGL.DeleteProgram(m_Programs[variant]);
    m_VertexShaders[variant] = m_FragmentShaders[variant] = m_Programs[variant] = 0;
}

// Builds the plain program in slot 0. One source text serves both stages: it is compiled twice,
// with VERTEX or FRAGMENT defined in front to select the part. On failure the objects made so far
// stay in their slots for the destructor.
bool GlslGpuProgram::Create(const std::string& source, std::vector<GpuProgramError>* errors)
{
    if (!gGraphicsCaps.gl.hasGLSL)
        return false;
    m_Programs[0] = gGL.CreateProgram();
    m_VertexShaders[0] = CompileGLSLShader(GL_VERTEX_SHADER, "#define VERTEX\n" + source, errors);
    if (!m_VertexShaders[0])
        return false;
    m_FragmentShaders[0] = CompileGLSLShader(GL_FRAGMENT_SHADER, "#define FRAGMENT\n" + source, errors);
    if (!m_FragmentShaders[0])
        return false;
    return LinkGLSLProgram(m_Programs[0], m_VertexShaders[0], m_FragmentShaders[0], errors);
}

// Works like the ARB version but also fills params, because uniform locations belong to one linked
// program and those of the plain one do not carry over. This happens only on the call that builds
// the variant; a stored one returns without touching params, so the caller must keep them from the
// first time.
GLuint GlslGpuProgram::GetFogVariant(int fogMode, GpuProgramParameters& params)
{
    if (fogMode <= 0 || fogMode >= kFogModeCount || m_Source.empty() || m_VariantFailed[fogMode])
        return m_Programs[0];
    if (m_Programs[fogMode])
        return m_Programs[fogMode];
    std::string text = m_Source;
    if (!PatchFogGLSL(text, fogMode))
    {
        m_VariantFailed[fogMode] = 1;
        return m_Programs[0];
    }
    // Collected only to satisfy the compile and link helpers; a variant that fails falls back to
    // the plain program instead of handing these errors on.
    std::vector<GpuProgramError> errors;
    m_Programs[fogMode] = gGL.CreateProgram();
    m_VertexShaders[fogMode] = CompileGLSLShader(GL_VERTEX_SHADER, "#define VERTEX\n" + text, &errors);
    if (m_VertexShaders[fogMode])
        m_FragmentShaders[fogMode] = CompileGLSLShader(GL_FRAGMENT_SHADER, "#define FRAGMENT\n" + text, &errors);
    if (m_VertexShaders[fogMode] && m_FragmentShaders[fogMode] &&
        LinkGLSLProgram(m_Programs[fogMode], m_VertexShaders[fogMode], m_FragmentShaders[fogMode], &errors))
    {
        EnumerateGLSLUniforms(m_Programs[fogMode], params);
        m_FogParamLocations[fogMode] = gGL.GetUniformLocation(m_Programs[fogMode], kFogParamsName);
        m_FogColorLocations[fogMode] = gGL.GetUniformLocation(m_Programs[fogMode], kFogColorName);
        return m_Programs[fogMode];
    }
    // Also resets the program name, which was created before compiling; left nonzero, it would be
    // returned as a finished variant.
    DeleteVariant(fogMode);
    m_VariantFailed[fogMode] = 1;
    return m_Programs[0];
}

// Uniform calls write to the program in use, so the right variant must be current before this
// runs, and params must be the set enumerated for it.
void GlslGpuProgram::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    GfxDeviceGL* device = GetRealGfxDeviceGL();
    if (device)
    {
        const GfxFogParams& fog = device->GetFogParams();
        const int mode = int(fog.mode);
        // The fog uniforms exist only in a variant. If none was built for this mode, the plain
        // program is the one in use and has nothing to receive.
        if (mode > 0 && mode < kFogModeCount && m_Programs[mode])
        {
            const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
            float fogParams[4];
            ComputeFogProgramParams(fog, fogParams);
            gGL.Uniform4fv(m_FogColorLocations[mode], 1, color);
            gGL.Uniform4fv(m_FogParamLocations[mode], 1, fogParams);
        }
    }
    const uint8_t* at = ForEachParameterValue(
        params, buffer,
        [](const GpuProgramParameters::ValueParameter& p, const float value[4]) {
            GfxDeviceGL::SetProgramVectorParam(kGLProgramKindGLSL, p.m_Index, value, p.m_Type != 0, p.m_ColCount);
        },
        [](const GpuProgramParameters::ValueParameter& p, const float matrix[16]) {
            // Passed without transposing, since the buffer already holds matrices by column, as GL
            // expects.
            gGL.UniformMatrix4fv(p.m_Index, 1, GL_FALSE, matrix);
        });
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        // Undoes the packing of EnumerateGLSLUniforms: 0x02000005 gives unit 2 and location 5. The
        // sampler uniform is told its unit, and the texture is then bound to that same unit.
        const int unit = (t.m_Index >> 24) & 0xFF;
        gGL.Uniform1i(t.m_Index & 0xFFFFFF, unit);
        if (device)
            device->ApplyTextureBinding(unit, unit, ReadBinding(at));
        at += GpuProgramParameters::kTextureValueSize;
    }
}

// Registration.

namespace
{
// One maker serves all three families. Only the GLSL program fills output, while the ARB program
// needs the kind to choose its target. An unknown family gives null.
GpuProgram* MakeGLProgram(GpuProgramFamily family, int kind, const char* text, CreateGpuProgramOutput& output)
{
    switch (family)
    {
    case kGpuFamilyARBVertex:
    case kGpuFamilyARBFragment: return KAVIO_NEW(ArbGpuProgram, kMemShader, text, kind);
    case kGpuFamilyGLSL: return KAVIO_NEW(GlslGpuProgram, kMemShader, text, output);
    default: return nullptr;
    }
}
} // namespace

// Has to run before programs of these families are requested, since it is what ties each family to
// the maker above.
void RegisterGLGpuProgramFactories()
{
    SetGpuProgramFactory(kGpuFamilyARBVertex, &MakeGLProgram);
    SetGpuProgramFactory(kGpuFamilyARBFragment, &MakeGLProgram);
    SetGpuProgramFactory(kGpuFamilyGLSL, &MakeGLProgram);
}
