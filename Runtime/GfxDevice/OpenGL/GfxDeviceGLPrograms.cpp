// Program binding on the desktop OpenGL device: the vertex and fragment
// stages with a cache of the kind and API program bound to each, the
// per-draw built-in matrices and the per-renderer property block.

#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"

void GfxDeviceGL::SetProgramVectorParam(int kind, int index, const float value[4], bool isInt, int components)
{
    if (kind == kGLProgramKindARBVertex || kind == kGLProgramKindARBFragment)
    {
        gGL.ProgramLocalParameter4fvARB(kind == kGLProgramKindARBVertex ? GL_VERTEX_PROGRAM_ARB
                                                                        : GL_FRAGMENT_PROGRAM_ARB,
                                        GLuint(index), value);
        return;
    }
    if (kind != kGLProgramKindGLSL)
        return;
    if (isInt)
    {
        const GLint v[4] = {GLint(value[0]), GLint(value[1]), GLint(value[2]), GLint(value[3])};
        switch (components)
        {
        case 1: gGL.Uniform1iv(index, 1, v); break;
        case 2: gGL.Uniform2iv(index, 1, v); break;
        case 3: gGL.Uniform3iv(index, 1, v); break;
        default: gGL.Uniform4iv(index, 1, v); break;
        }
        return;
    }
    switch (components)
    {
    case 1: gGL.Uniform1fv(index, 1, value); break;
    case 2: gGL.Uniform2fv(index, 1, value); break;
    case 3: gGL.Uniform3fv(index, 1, value); break;
    default: gGL.Uniform4fv(index, 1, value); break;
    }
}

void GfxDeviceGL::SetProgramMatrixParam(int kind, int index, const float matrix[16])
{
    if (kind == kGLProgramKindARBVertex || kind == kGLProgramKindARBFragment)
    {
        const GLenum target = kind == kGLProgramKindARBVertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
        for (int row = 0; row < 4; ++row)
        {
            const GLfloat values[4] = {matrix[row], matrix[row + 4], matrix[row + 8], matrix[row + 12]};
            gGL.ProgramLocalParameter4fvARB(target, GLuint(index + row), values);
        }
        return;
    }
    if (kind == kGLProgramKindGLSL)
        gGL.UniformMatrix4fv(index, 1, GL_FALSE, matrix);
}

bool GfxDeviceGL::HasShaderBound(int shaderType) const
{
    return shaderType > 0 && shaderType < kShaderTypeCount &&
           m_State.activeProgramKind[shaderType] != kGLCacheUnset;
}

namespace
{
// The ARB target of a stage (vertex or fragment program).
GLenum StageTarget(int stage)
{
    return stage == kShaderVertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
}

// Switches a stage's cached kind off.
void SwitchKindOff(int kind, int stage)
{
    if (kind == kGLProgramKindGLSL)
        gGL.UseProgram(0);
    else if (kind == kGLProgramKindARBVertex || kind == kGLProgramKindARBFragment)
        gGL.Disable(StageTarget(stage));
}
} // namespace

void GfxDeviceGL::BindProgramStage(int stage, GpuProgram* program, const GpuProgramParameters* parameters)
{
    DeviceStateGL& s = m_State;
    // CALL POINT (GPU programs): a program's kind and fog variant (ARB and
    // GLSL programs derive from the program layer's GpuProgram) switch the
    // stage on here; until that layer lands every program is unbound.
    if (s.boundProgram[stage] != 0)
    {
        if (s.boundProgram[stage] == kGLCacheUnset)
        {
            if (gGraphicsCaps.gl.hasGLSL)
                gGL.UseProgram(0);
            gGL.Disable(StageTarget(stage));
        }
        else
        {
            SwitchKindOff(s.activeProgramKind[stage], stage);
            s.activeProgramKind[stage] = kGLCacheUnset;
        }
    }
    s.boundProgram[stage] = 0;
    s.activeProgram[stage] = program;
    s.activeParams[stage] = parameters;
}

void GfxDeviceGL::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                           const GpuProgramParameters* parameters[kShaderTypeCount],
                                           const uint8_t* parameterBuffers[kShaderTypeCount])
{
    BindProgramStage(kShaderVertex, programs[kShaderVertex], parameters[kShaderVertex]);
    if (m_State.activeProgramKind[kShaderVertex] != kGLProgramKindGLSL)
        BindProgramStage(kShaderFragment, programs[kShaderFragment], parameters[kShaderFragment]);
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        // CALL POINT (GPU programs): a stage with a program applies its
        // values (GpuProgram::ApplyGpuProgram) and takes its parameter set's
        // built-in record.
        SetBuiltinParamIndices(stage, nullptr);
    }
    (void)parameterBuffers;
}

void GfxDeviceGL::PrepareGpuProgramFogVariant(int programSlot, FogMode fogMode)
{
    // CALL POINT (GPU programs): the slot's program makes its fog variant for
    // the mode (GLSL with the mode's parameter set, set 0 for a negative
    // mode; ARB by patching the fog option).
    (void)programSlot;
    (void)fogMode;
}

void GfxDeviceGL::ForgetGpuProgram(GpuProgram* program)
{
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (program && m_State.activeProgram[stage] == program)
        {
            m_State.activeProgram[stage] = nullptr;
            m_State.activeParams[stage] = nullptr;
            m_State.activeProgramKind[stage] = kGLCacheUnset;
            m_State.boundProgram[stage] = kGLCacheUnset;
        }
    DeleteGpuProgram(program);
}

void GfxDeviceGL::PrepareForDraw(bool immediateMode)
{
    const BuiltinShaderParamIndices* stages[2] = {m_BuiltinParamIndices[kShaderVertex],
                                                  m_BuiltinParamIndices[kShaderFragment]};
    const int kinds[2] = {m_State.activeProgramKind[kShaderVertex], m_State.activeProgramKind[kShaderFragment]};

    auto used = [&](int param) { return stages[0]->mat[param].IsUsed() || stages[1]->mat[param].IsUsed(); };
    auto sendMatrix = [&](int param, const Matrix4x4f& m) {
        for (int i = 0; i < 2; ++i)
            if (stages[i]->mat[param].IsUsed())
                SetProgramMatrixParam(kinds[i], stages[i]->mat[param].gpuIndex, m.GetPtr());
    };

    if (used(kShaderMatWorld))
        sendMatrix(kShaderMatWorld, m_WorldMatrix);
    if (used(kShaderMatWorldInverse))
    {
        Matrix4x4f world = m_WorldMatrix;
        if (m_State.normalization == kNormalizationScale)
        {
            const float scale = m_BuiltinParamValues.GetInstanceVectorParam().w;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    world.Get(row, column) *= scale;
        }
        Matrix4x4f inverse;
        InvertMatrix3x4(world.GetPtr(), inverse.GetPtr());
        sendMatrix(kShaderMatWorldInverse, inverse);
    }
    const int scaleParam = kShaderInstanceMatrixCount;
    for (int i = 0; i < 2; ++i)
        if (stages[i]->mat[scaleParam].IsUsed())
            SetProgramVectorParam(kinds[i], stages[i]->mat[scaleParam].gpuIndex,
                                  &m_BuiltinParamValues.GetInstanceVectorParam().x, false, 4);

    // CALL POINT (GPU programs): the per-renderer property block's textures,
    // vectors and matrices go to the stages whose parameter sets list them;
    // the block is emptied in any case.
    m_PendingPropertyValues.clear();
    m_PendingPropertyEntries.clear();
    (void)immediateMode;
}
