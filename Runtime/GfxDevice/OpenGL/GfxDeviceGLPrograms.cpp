// Program binding on the desktop OpenGL device: the vertex and fragment
// stages with a cache of the kind and API program bound to each, the
// per-draw built-in matrices and the per-renderer property block.
//
// Destroying a program bound to a stage (ForgetGpuProgram) also forgets
// whichever stage still points at it, not only the stages bound to one of
// its API programs.

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/GpuProgramsGL.h"

// For the ARB kinds the index is a local parameter number and four floats go out whatever the
// component count. For GLSL it is a uniform location in the program in use. Another kind, such as
// an unset stage, sends nothing. The array has to hold four floats even for fewer components,
// since the ARB and integer paths read them all.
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
        // GL refuses float calls for integer uniforms, so the values are converted first. The
        // conversion cuts towards zero: 2.7 becomes 2.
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

// The matrix is stored by columns. ARB programs take it as four consecutive local parameters, one
// for each row: row 0 is elements 0, 4, 8 and 12, so the translation lands in w. GLSL takes the
// sixteen floats as they lie, without a transpose.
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
    // Stages count from 1, so 0 is refused like a number past the end.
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
    else if (kind == kGLCacheUnset)
    {
        // Nothing known of the driver: neither kind stays on.
        if (gGraphicsCaps.gl.hasGLSL)
            gGL.UseProgram(0);
        gGL.Disable(StageTarget(stage));
    }
}

// Makes an API program of the kind current on the stage.
void SwitchOn(int kind, int stage, GLuint apiProgram, bool enableTarget)
{
    if (kind == kGLProgramKindGLSL)
        gGL.UseProgram(apiProgram);
    else
    {
        // A stage that already runs this kind has its target on, so a change of program needs just
        // the new binding.
        if (enableTarget)
            gGL.Enable(StageTarget(stage));
        gGL.BindProgramARB(StageTarget(stage), apiProgram);
    }
}

GlslGpuProgram* AsGlsl(GpuProgram* program)
{
    return program && program->GetKind() == kGLProgramKindGLSL ? dynamic_cast<GlslGpuProgram*>(program) : nullptr;
}

ArbGpuProgram* AsArb(GpuProgram* program)
{
    return program && (program->GetKind() == kGLProgramKindARBVertex || program->GetKind() == kGLProgramKindARBFragment)
               ? dynamic_cast<ArbGpuProgram*>(program)
               : nullptr;
}
} // namespace

// Changes the cache alone and makes no GL call. The bound name becomes unset and not 0, because 0
// means known to be off and would let BindProgramStage skip the switching off when the stage next
// gets no program.
void GfxDeviceGL::ForgetStageCache(int stage)
{
    if (stage <= 0 || stage >= kShaderTypeCount)
        return;
    DeviceStateGL& s = m_State;
    s.activeProgram[stage] = nullptr;
    s.activeParams[stage] = nullptr;
    s.activeProgramKind[stage] = kGLCacheUnset;
    s.boundProgram[stage] = kGLCacheUnset;
}

// Brings one stage to the program's variant for the fog mode with as few GL calls as the cache
// allows. A change of kind switches the old kind off and the new one on, another variant of the
// same kind is just bound, and the same variant sends nothing. A null program switches the stage
// off.
void GfxDeviceGL::BindProgramStage(int fogMode, int stage, GpuProgram* program, const GpuProgramParameters* parameters)
{
    DeviceStateGL& s = m_State;
    GlslGpuProgram* glsl = AsGlsl(program);
    ArbGpuProgram* arb = glsl ? nullptr : AsArb(program);
    if (glsl || arb)
    {
        const int kind = program->GetKind();
        GLuint api = 0;
        if (glsl)
        {
            // The variant's uniforms go into the mode's parameter set; a
            // stage bound without one makes the variant with a scratch set.
            GpuProgramParameters scratch;
            api = glsl->GetFogVariant(fogMode, parameters ? *const_cast<GpuProgramParameters*>(parameters) : scratch);
        }
        else
            api = arb->GetFogVariant(fogMode);
        if (kind != s.activeProgramKind[stage])
        {
            SwitchKindOff(s.activeProgramKind[stage], stage);
            SwitchOn(kind, stage, api, true);
            s.activeProgramKind[stage] = kind;
            s.boundProgram[stage] = int(api);
        }
        else if (int(api) != s.boundProgram[stage])
        {
            SwitchOn(kind, stage, api, false);
            s.boundProgram[stage] = int(api);
        }
    }
    else if (s.boundProgram[stage] != 0)
    {
        // An unset name means that the driver's state is unknown, so both kinds are switched off
        // whatever the cached kind says. The 0 stored below then lets a repeated call without a
        // program do nothing.
        SwitchKindOff(s.boundProgram[stage] == kGLCacheUnset ? kGLCacheUnset : s.activeProgramKind[stage], stage);
        s.activeProgramKind[stage] = kGLCacheUnset;
        s.boundProgram[stage] = 0;
    }
    s.activeProgram[stage] = program;
    s.activeParams[stage] = parameters;
}

void GfxDeviceGL::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                           const GpuProgramParameters* parameters[kShaderTypeCount],
                                           const uint8_t* parameterBuffers[kShaderTypeCount])
{
    // The mode is the one EnableFog or DisableFog last recorded, so the fog has to be set before
    // the programs.
    const int fogMode = int(m_FogParams.mode);
    BindProgramStage(fogMode, kShaderVertex, programs[kShaderVertex], parameters[kShaderVertex]);
    // A GLSL program is bound through the vertex slot and covers both stages, so the fragment slot
    // is bound only when the vertex stage holds another kind. That is why the vertex stage goes
    // first.
    if (m_State.activeProgramKind[kShaderVertex] != kGLProgramKindGLSL)
        BindProgramStage(fogMode, kShaderFragment, programs[kShaderFragment], parameters[kShaderFragment]);
    // Parameters are applied after the binding, because GLSL uniform calls reach the program in
    // use at that moment.
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = programs[stage];
        const GpuProgramParameters* set = parameters[stage];
        if (program && set)
        {
            program->ApplyGpuProgram(*set, parameterBuffers[stage]);
            SetBuiltinParamIndices(stage, &set->GetBuiltinParams());
        }
        else
            SetBuiltinParamIndices(stage, nullptr);
    }
}

// Makes the variant ahead of drawing, through the same GetFogVariant that BindProgramStage calls.
// An empty slot is ignored, and a negative mode uses parameter set 0.
void GfxDeviceGL::PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode)
{
    if (!slot || !slot->m_Program)
        return;
    const int mode = int(fogMode);
    if (GlslGpuProgram* glsl = AsGlsl(slot->m_Program))
    {
        GpuProgramParameters* set = slot->GetParams(mode < 0 ? 0 : mode);
        if (!set)
            return;
        const GLuint variant = glsl->GetFogVariant(mode, *set);
        // A mode whose variant cannot be made draws with the plain program:
        // its own set then describes the plain program's uniforms.
        if (mode > 0 && variant == glsl->GetProgramName(0) && set != slot->GetParams(0) &&
            set->GetState() == GpuProgramParameters::kStateEmpty)
            EnumerateGLSLUniforms(variant, *set);
        set->MakeReady();
    }
    else if (ArbGpuProgram* arb = AsArb(slot->m_Program))
        arb->GetFogVariant(mode);
}

// The program's API names are collected while it still exists, the stages that hold them are
// forgotten, and the deletion comes last.
void GfxDeviceGL::ForgetGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    GLuint names[kFogModeCount] = {};
    int stages[2] = {kShaderVertex, kShaderFragment};
    int stageCount = 0;
    if (GlslGpuProgram* glsl = AsGlsl(program))
    {
        for (int i = 0; i < kFogModeCount; ++i)
            names[i] = glsl->GetProgramName(i);
        // A GLSL program is recorded in the vertex slot, so one stage is searched. An ARB program
        // may sit in either slot, so both are.
        stageCount = 1;
    }
    else if (ArbGpuProgram* arb = AsArb(program))
    {
        for (int i = 0; i < kFogModeCount; ++i)
            names[i] = arb->GetProgramName(i);
        stageCount = 2;
    }
    // GL may give a deleted name to a new program. If the old name stayed in the cache,
    // BindProgramStage would take the new program for the bound one and skip its binding. Zero
    // entries are variants without a name and are passed over.
    for (int i = 0; i < stageCount; ++i)
        for (GLuint name : names)
            if (name && m_State.boundProgram[stages[i]] == int(name))
                ForgetStageCache(stages[i]);
    // No stage keeps the program past its destruction.
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_State.activeProgram[stage] == program)
            ForgetStageCache(stage);
    DeleteGpuProgram(program);
}

void GfxDeviceGL::PrepareForDraw(bool immediateMode)
{
    const BuiltinShaderParamIndices* stages[2] = {m_BuiltinParamIndices[kShaderVertex],
                                                  m_BuiltinParamIndices[kShaderFragment]};
    const int kinds[2] = {m_State.activeProgramKind[kShaderVertex], m_State.activeProgramKind[kShaderFragment]};

    // A matrix is prepared when either stage uses it, which spares the inversion below when
    // neither does.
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
        // The scaling works on a copy, so m_WorldMatrix keeps its values, and it leaves the
        // translation column alone. With a w of 0.5 an axis of length 2 becomes 1 before the
        // inversion, and the inverse is then free of that scale.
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
    // The slot just past the instance matrices carries a vector and not a matrix, so it goes out
    // as four floats.
    const int scaleParam = kShaderInstanceMatrixCount;
    for (int i = 0; i < 2; ++i)
        if (stages[i]->mat[scaleParam].IsUsed())
            SetProgramVectorParam(kinds[i], stages[i]->mat[scaleParam].gpuIndex,
                                  &m_BuiltinParamValues.GetInstanceVectorParam().x, false, 4);

    ApplyPendingProperties();
    (void)immediateMode;
}

void GfxDeviceGL::ApplyPendingProperties()
{
    // The per-renderer property block: each property goes to every bound
    // stage whose parameter set lists it by name with its shape, and without
    // a fragment program to the texture combiner's stages, then the block is
    // emptied (it serves one draw).
    const bool combinerBound = !IsFragmentProgramBound();
    for (const MaterialPropertyEntry& entry : m_PendingPropertyEntries)
    {
        const Vector4f* values = &m_PendingPropertyValues[size_t(entry.offset)];
        if (combinerBound)
            ApplyPendingCombinerProperty(entry, *values);
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            const GpuProgramParameters* params = m_State.activeParams[stage];
            if (!params)
                continue;
            const int kind = m_State.activeProgramKind[stage];
            if (entry.texDim != 0)
            {
                for (const GpuProgramParameters::TextureParameter& t : params->GetTextureParams())
                    if (t.m_Name == entry.nameID)
                    {
                        TextureID texture;
                        std::memcpy(&texture.m_ID, &values->x, sizeof(texture.m_ID));
                        // A GLSL texture parameter packs its unit above its location.
                        const int unit = kind == kGLProgramKindGLSL ? (t.m_Index >> 24) & 0xFF : t.m_Index;
                        SetTexture(stage, unit, t.m_SamplerIndex, texture, t.m_Dim, INFINITY);
                        break;
                    }
                continue;
            }
            const GpuProgramParameters::ValueParameter* p = params->FindValueParam(entry.nameID, nullptr);
            // An entry's kind is its row count, 1 for a vector and 4 for a matrix. A parameter of
            // another shape is skipped, so a vector's storage is not read as a matrix.
            if (!p || p->m_RowCount != entry.kind)
                continue;
            if (entry.kind == 1)
            {
                // Any component count but 4 sends x alone with zeros after it, so 0.5 reaches a
                // four-component parameter as (0.5, 0, 0, 0).
                const Vector4f sent = entry.components == 4 ? *values : Vector4f(values->x, 0, 0, 0);
                SetProgramVectorParam(kind, p->m_Index, &sent.x, p->m_Type != 0, p->m_ColCount);
            }
            else if (p->m_ColCount == 4)
                SetProgramMatrixParam(kind, p->m_Index, &values->x);
        }
    }
    // The entries hold offsets into the values, so the two arrays have to be emptied together.
    m_PendingPropertyValues.clear();
    m_PendingPropertyEntries.clear();
}
