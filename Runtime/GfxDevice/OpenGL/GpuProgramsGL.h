#pragma once

// The desktop OpenGL device's programs: ARB assembly programs (one stage
// each) and GLSL programs (both stages from one text under "#ifdef VERTEX"
// and "#ifdef FRAGMENT"), each with up to three fog variants made on first
// use by patching its text (ArbFogPatching.h, GLSLPatching.h). The device
// registers their constructors with the program layer when it is made
// (RegisterGLGpuProgramFactories), so a pass's "!!ARBvp1.0", "!!ARBfp1.0" and
// "!!GLSL" texts become these.
//
// The device's thread: every operation calls the driver through the
// entry-point table and keeps the device's stage cache in step.

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"

class GfxDeviceGL;

class ArbGpuProgram : public GpuProgramGL
{
public:
    // kind 1 vertex (stage 1), 2 fragment (stage 2). A "3.0-" prefix makes a
    // level 3 program, refused (unsupported, no driver call) below shader
    // level 30; the prefix is not sent.
    ArbGpuProgram(const char* source, int kind);
    ~ArbGpuProgram() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    // The GL program of a fog mode: 0 the plain one, which also answers for a
    // mode whose variant cannot be made (flagged once, not tried again).
    GLuint GetFogVariant(int fogMode);
    int GetShaderLevel() const { return m_ShaderLevel; }
    GLuint GetProgramName(int variant) const { return m_Names[variant]; }
    bool IsVariantFailed(int variant) const { return m_VariantFailed[variant] != 0; }

private:
    GLenum Target() const;
    int m_ShaderLevel = 2;
    GLuint m_Names[kFogModeCount] = {};
    uint8_t m_VariantFailed[kFogModeCount] = {};
};

class GlslGpuProgram : public GpuProgramGL
{
public:
    // Compiles and links both stages, enumerates the uniforms into the
    // output's parameter set and binds the vertex attributes into its channel
    // bindings; errors go to the output's list. Unsupported when creation
    // failed or the program samples more textures than there are units.
    GlslGpuProgram(const char* source, CreateGpuProgramOutput& output);
    ~GlslGpuProgram() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    // The GL program of a fog mode (0: the plain one). Making a variant
    // enumerates its uniforms into the given set.
    GLuint GetFogVariant(int fogMode, GpuProgramParameters& params);
    GLuint GetProgramName(int variant) const { return m_Programs[variant]; }
    bool IsVariantFailed(int variant) const { return m_VariantFailed[variant] != 0; }

private:
    bool Create(const std::string& source, std::vector<GpuProgramError>* errors);
    void DeleteVariant(int variant);

    GLuint m_Programs[kFogModeCount] = {};
    GLuint m_VertexShaders[kFogModeCount] = {};
    GLuint m_FragmentShaders[kFogModeCount] = {};
    GLint m_FogColorLocations[kFogModeCount] = {};
    GLint m_FogParamLocations[kFogModeCount] = {};
    uint8_t m_VariantFailed[kFogModeCount] = {};
};

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 with the
// report in errors (when given) on failure.
GLuint CompileGLSLShader(GLenum stage, const std::string& text, std::vector<GpuProgramError>* errors);
// The compile (kind 0 vertex, 1 fragment) or link (2) report of a driver log
// as one error with its line; other kinds report nothing.
void ReportGLSLError(const char* log, int kind, std::vector<GpuProgramError>* errors);
// The active uniforms of a linked program as parameters of the set.
void EnumerateGLSLUniforms(GLuint program, GpuProgramParameters& params);
// The active attributes of a linked program as channel bindings.
void BindGLSLVertexAttributes(GLuint program, VertexChannelBindings& bindings);

// The fog parameters of patched programs: x density x 1.2011224, y density
// x 1.442695, z and w -1 / (end - start) and end / (end - start) in the
// linear mode (0 when the range is not above 0.0001), 0 otherwise.
void ComputeFogProgramParams(const GfxFogParams& fog, float out[4]);

// Installs the ARB and GLSL constructors for the program families.
void RegisterGLGpuProgramFactories();
