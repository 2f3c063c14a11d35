// The desktop OpenGL device's fixed-function state: lights, material, fog,
// texture units with their coordinate generation and matrices, the texture
// combiners (with the NVIDIA four-operand form where the ATI three-operand
// extension is missing), and the binding of textures to units with their
// sampler state, which programs use too.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/TextureStageValues.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

namespace
{
// Indexed by the texture dimension constant, so the order has to follow kTexDim1D to kTexDimCube.
// Entry 0 stands for a unit without a texture and has no GL target.
const GLenum kTextureTargetsGL[] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};

// Gives 0 for a dimension outside 1D to cube, which SetTexture and SetTextureParams take as the
// sign to stop.
GLenum TextureTarget(int dimension)
{
    return dimension >= kTexDim1D && dimension <= kTexDimCube ? kTextureTargetsGL[dimension] : 0;
}

// The comparison is exact, component by component. A NaN on either side counts as different, so
// such a colour is sent again rather than skipped.
bool ColorDiffers(const float a[4], const float b[4])
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
}

void CopyColor(float to[4], const float from[4])
{
    std::memcpy(to, from, 4 * sizeof(float));
}

// Every fixed-function target of a unit off (the cache was unset).
void DisableAllTargets()
{
    gGL.Disable(GL_TEXTURE_1D);
    gGL.Disable(GL_TEXTURE_2D);
    gGL.Disable(GL_TEXTURE_CUBE_MAP);
    // The 3D target is named only where the driver has it, because an unknown target raises a GL
    // error.
    if (gGraphicsCaps.has3DTextures)
        gGL.Disable(GL_TEXTURE_3D);
}

// The fields of a combiner word.
struct CombinerWord
{
    int sourceA, operandA, sourceB, operandB;
    int operation; // the operation byte
    float scale;
    bool threeSource;
    int sourceC, operandC; // operand C: 0 source alpha, 1 one minus source alpha
    int threeSourceOp;     // 0 interpolate, 1 modulate-add, 2 modulate-signed-add, 3 modulate-subtract
};

// Splits the packed word from the low bits up: bits 0 to 7 hold argument B, 8 to 15 the operation,
// 16 to 23 argument A and 24 to 31 the scale. For example 0x02010100 gives source B 0 (previous),
// operation 1 (modulate), source A 1 (texture) and scale 2, so the texture times the previous
// result, doubled.
CombinerWord DecodeWord(uint32_t word)
{
    CombinerWord c;
    c.sourceB = int(word & 3);
    c.operandB = int((word >> 2) & 0x3F);
    c.operation = int((word >> 8) & 0xFF);
    c.sourceA = int((word >> 16) & 3);
    c.operandA = int((word >> 18) & 0x3F);
    c.scale = float((word >> 24) & 0xFF);
    // The top bit of the operation byte marks the three-source form, which packs other fields into
    // the lower bits. For example 0xA1 gives source C 1 (texture), operand C 0 and three-source
    // operation 1, so A times the texture's alpha plus B. For a two-source word the three fields
    // below carry no meaning.
    c.threeSource = (c.operation & 0x80) != 0;
    c.sourceC = c.operation & 3;
    c.operandC = (c.operation >> 3) & 3;
    c.threeSourceOp = (c.operation >> 5) & 3;
    return c;
}

// Indexed by the two-bit source numbers of a word, so the order is part of the word's format.
const GLenum kCombinerSources[] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLenum kColorOperands[] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
// The alpha combiner accepts alpha operands only, so the colour operand numbers 0 and 2 map to
// their alpha counterparts and one numbering serves both halves.
const GLenum kAlphaOperands[] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kTwoSourceOps[] = {GL_REPLACE, GL_MODULATE, GL_ADD,      GL_ADD_SIGNED,
                                GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
const GLenum kThreeSourceOps[] = {GL_INTERPOLATE, GL_MODULATE_ADD_ATI, GL_MODULATE_SIGNED_ADD_ATI,
                                  GL_MODULATE_SUBTRACT_ATI};

// The GL names of one combiner half (colour or alpha).
struct CombinerTargets
{
    GLenum combine;
    GLenum source[4];
    GLenum operand[4];
    GLenum scale;
    // Turns a word's operand number into a GL operand, through the colour or the alpha table.
    const GLenum* operands;
    GLenum constantOneOperand; // the fourth operand of the four-operand form
};
const CombinerTargets kColorTargets = {GL_COMBINE_RGB,
                                       {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB, GL_SOURCE3_RGB_NV},
                                       {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB, GL_OPERAND3_RGB_NV},
                                       GL_RGB_SCALE,
                                       kColorOperands,
                                       GL_ONE_MINUS_SRC_COLOR};
const CombinerTargets kAlphaTargets = {GL_COMBINE_ALPHA,
                                       {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA, GL_SOURCE3_ALPHA_NV},
                                       {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA,
                                        GL_OPERAND3_ALPHA_NV},
                                       GL_ALPHA_SCALE,
                                       kAlphaOperands,
                                       GL_ONE_MINUS_SRC_ALPHA};

// Writes one source and operand pair to the active unit. The slot is GL's argument number, which
// need not follow the word's letters: the four-operand form puts C in slot 1 and B in slot 2. The
// masks keep the lookups inside the four-entry tables, so just the low two of the six operand bits
// count.
void SetArgument(const CombinerTargets& t, int slot, int source, int operand)
{
    gGL.TexEnvi(GL_TEXTURE_ENV, t.source[slot], GLint(kCombinerSources[source & 3]));
    gGL.TexEnvi(GL_TEXTURE_ENV, t.operand[slot], GLint(t.operands[operand & 3]));
}

// Programs one half of the active unit's combiner, in a two-source, a three-source or a
// four-operand form. It does not refuse a word the driver lacks; IsCombinerWordSupported has to be
// asked beforehand.
void ApplyCombinerHalf(const CombinerTargets& t, uint32_t word, bool alpha)
{
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    CombinerWord c = DecodeWord(word);
    // The operand C forms: source alpha or one minus source alpha.
    const int operandC = c.operandC ? 3 : 1;
    if (!c.threeSource)
    {
        int operation = c.operation & 7;
        // GL_DOT3_RGB is not an alpha operation, so the alpha half falls back to replace, which
        // passes argument A through.
        if (alpha && operation == 6)
            operation = 0;
        gGL.TexEnvi(GL_TEXTURE_ENV, t.combine, GLint(kTwoSourceOps[operation]));
        SetArgument(t, 0, c.sourceA, c.operandA);
        SetArgument(t, 1, c.sourceB, c.operandB);
    }
    else if (c.threeSourceOp != 0 && !gGraphicsCaps.gl.hasTextureEnvCombine3ATI)
    {
        // A x C + B x 1 through the four-operand form.
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
        // The four-operand add computes slot 0 x slot 1 + slot 2 x slot 3, so C goes beside A in
        // slot 1 and B moves to slot 2. With A 0.5, C 0.5 and B 0.25 the result is 0.25 + 0.25 =
        // 0.5.
        SetArgument(t, 0, c.sourceA, c.operandA);
        SetArgument(t, 2, c.sourceB, c.operandB);
        SetArgument(t, 1, c.sourceC, operandC);
        // Modulate-subtract has no form of its own here, which is why IsCombinerWordSupported
        // turns it away when the ATI extension is missing.
        gGL.TexEnvi(GL_TEXTURE_ENV, t.combine, c.threeSourceOp == 2 ? GL_ADD_SIGNED : GL_ADD);
        // Zero read through a one-minus operand makes the fourth factor 1, so B is added unscaled.
        gGL.TexEnvi(GL_TEXTURE_ENV, t.source[3], GL_ZERO);
        gGL.TexEnvi(GL_TEXTURE_ENV, t.operand[3], GLint(t.constantOneOperand));
    }
    else
    {
        // Here C is the third argument. Interpolate gives A x C + B x (1 - C), and modulate-add
        // gives A x C + B. With A 1, B 0 and C 0.25, both give 0.25.
        SetArgument(t, 0, c.sourceA, c.operandA);
        SetArgument(t, 1, c.sourceB, c.operandB);
        gGL.TexEnvi(GL_TEXTURE_ENV, t.combine, GLint(kThreeSourceOps[c.threeSourceOp]));
        SetArgument(t, 2, c.sourceC, operandC);
    }
    // The scale byte goes out as a plain number, and GL accepts just 1, 2 and 4.
    gGL.TexEnvf(GL_TEXTURE_ENV, t.scale, c.scale);
}
} // namespace

// Three-source interpolation is an ordinary combiner operation and passes without either
// extension. The other three-source operations need the ATI form, or the NVIDIA form for the two
// that add.
bool IsCombinerWordSupported(uint32_t colorWord)
{
    const CombinerWord c = DecodeWord(colorWord);
    if (!c.threeSource || c.threeSourceOp == 0 || gGraphicsCaps.gl.hasTextureEnvCombine3ATI)
        return true;
    return gGraphicsCaps.gl.hasTextureEnvCombine3NV && c.threeSourceOp != 3;
}

// A GLSL program is recorded on the vertex stage but covers the fragment stage too, so a GLSL
// vertex kind counts as well. The texture code uses the answer to leave the fixed-function target
// enables and coordinate generation alone.
bool GfxDeviceGL::IsFragmentProgramBound() const
{
    return m_State.activeProgramKind[kShaderFragment] != kGLCacheUnset ||
           m_State.activeProgramKind[kShaderVertex] == kGLProgramKindGLSL;
}

// With a single unit there is nothing to select. The unit is not range checked here, so callers
// have to pass one that exists.
void GfxDeviceGL::ActivateTextureUnit(int unit)
{
    if (gGraphicsCaps.maxTexImageUnits > 1)
        gGL.ActiveTexture(GL_TEXTURE0 + unit);
}

// Gives the texture a GL name on first use and registers it, so that later queries find the same
// one. GenTextures just reserves the name; the texture takes on its target when SetTexture first
// binds it.
GLuint GfxDeviceGL::GetOrCreateGLTexture(TextureID texture)
{
    GLuint name = GLuint(TextureIdMap::Query(texture));
    if (name == 0)
    {
        gGL.GenTextures(1, &name);
        TextureIdMap::Register(texture, intptr_t(name));
    }
    return name;
}

// Combiners.

TextureCombinersHandle GfxDeviceGL::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                           const PropertySheet* props, bool, bool)
{
    // An empty handle tells the caller that the combiner cannot run here. A count of zero is
    // accepted, even with a null array.
    if (count > gGraphicsCaps.maxTexUnits || count < 0 || (count > 0 && !texEnvs))
        return TextureCombinersHandle();
    for (int i = 0; i < count; ++i)
        if (!IsCombinerWordSupported(texEnvs[i].colorCombiner))
            return TextureCombinersHandle();
    if (props)
    {
        GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
        for (int i = 0; i < count; ++i)
        {
            int source = kGpuPropertySourceDefault;
            // With properties at hand the stages' textures are looked up now, so a combiner whose
            // texture has an unsupported dimension is refused before it is used. A name that finds
            // no texture does not count against it.
            const TexEnv* texEnv = access.LookupTexEnv(props, texEnvs[i].textureName, kTexDimAny, source);
            if (texEnv && !CheckTextureDimensionSupported(texEnv, texEnv->m_TextureDimension))
                return TextureCombinersHandle();
        }
    }
    TextureCombinersGL* combiners = KAVIO_NEW(TextureCombinersGL, kMemGfxDevice);
    combiners->stageCount = count;
    // The pointer is kept, not a copy of the array, so the stages have to outlive the combiner.
    combiners->stages = texEnvs;
    return TextureCombinersHandle(combiners);
}

void GfxDeviceGL::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    KAVIO_DELETE(static_cast<TextureCombinersGL*>(combiners.object), kMemGfxDevice);
    combiners = TextureCombinersHandle();
}

void GfxDeviceGL::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props)
{
    const TextureCombinersGL* object = static_cast<const TextureCombinersGL*>(combiners.object);
    // An empty handle changes nothing: the units keep the state they had.
    if (!object)
        return;
    const int count = std::min(object->stageCount, gGraphicsCaps.maxTexUnits);
    SetTextureCombinersFromStages(*this, combiners.object, object->stages, count, count, props);
}

bool GfxDeviceGL::IsCombinerSupported(const ShaderLabTexEnv& texEnv)
{
    return IsCombinerWordSupported(texEnv.colorCombiner);
}

void GfxDeviceGL::SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                                    const Vector4f* stageColors)
{
    const TextureCombinersGL* combiners = static_cast<const TextureCombinersGL*>(apiCombiner);
    const TextureBinding* bindings = static_cast<const TextureBinding*>(textureBindings);
    // A null combiner counts as zero stages, so the loop below disables every unit.
    const int stageCount = combiners ? combiners->stageCount : 0;
    const int units = gGraphicsCaps.maxTexUnits < kGLMaxTextureUnits ? gGraphicsCaps.maxTexUnits : kGLMaxTextureUnits;
    m_State.combinerUnits = std::min(stageCount, units);
    // The stages are copied into the device state because ApplyPendingCombinerProperty matches a
    // renderer's property names against them later.
    for (int unit = 0; unit < m_State.combinerUnits; ++unit)
        m_State.combinerStages[unit] = combiners->stages[unit];
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGL& state = m_State.textures[unit];
        if (unit < stageCount)
        {
            ApplyTextureBinding(unit, unit, bindings[unit]);
            // The unit is selected again because SetTexture returns before selecting it when the
            // texture has no GL name, and the colour and combiner words below go to the active
            // unit.
            ActivateTextureUnit(unit);
            // The colour is kept as well as sent, since ApplyPendingCombinerProperty starts from
            // this copy and compares against it.
            std::memcpy(state.color, &stageColors[unit].x, sizeof(state.color));
            gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, state.color);
            const ShaderLabTexEnv& stage = combiners->stages[unit];
            ApplyCombinerWords(unit, stage.colorCombiner, stage.alphaCombiner);
        }
        else
            DisableTextureUnit(unit);
    }
    ActivateTextureUnit(0);
}

void GfxDeviceGL::ApplyPendingCombinerProperty(const MaterialPropertyEntry& entry, const Vector4f& value)
{
    // The pass bound the sheet's textures and colours before the renderer
    // gave its block; the block's replace them for this draw, and the next
    // binding of the combiner takes the sheet's again.
    if (entry.kind == 4)
        return;
    TextureID texture;
    // The texture identifier travels as raw bits in the value's first float. It has to be copied
    // bit for bit, as a numeric conversion would change it.
    std::memcpy(&texture.m_ID, &value.x, sizeof(texture.m_ID));
    bool touched = false;
    for (int unit = 0; unit < m_State.combinerUnits; ++unit)
    {
        const ShaderLabTexEnv& stage = m_State.combinerStages[unit];
        if (entry.texDim != 0)
        {
            if (stage.textureName == entry.nameID)
            {
                // Infinity is not a finite bias, so SetTexture leaves the unit's bias alone. The
                // loop goes on after a match, because several stages may name the same texture.
                SetTexture(kShaderFragment, unit, unit, texture, entry.texDim, INFINITY);
                touched = true;
            }
            continue;
        }
        TextureUnitStateGL& state = m_State.textures[unit];
        float color[4];
        // Starting from the current colour lets a one-component property change its own channel
        // and keep the rest. With (1, 1, 1, 1) and 0.5 for channel 3 the result is (1, 1, 1, 0.5).
        // The result is stored back, so several such properties in one block add up.
        std::memcpy(color, state.color, sizeof(color));
        const GfxColorParam& constant = stage.constantColor;
        // A value's components beyond its count are zero.
        if (constant.name == entry.nameID)
            std::memcpy(color, &value.x, sizeof(color));
        else if (constant.name == -1 && entry.components == 1)
            for (int c = 0; c < 4; ++c)
                if (constant.channels[c].name == entry.nameID)
                    color[c] = value.x;
        // This also catches stages that do not name the property, whose colour is still the
        // unchanged copy.
        if (std::memcmp(color, state.color, sizeof(color)) == 0)
            continue;
        ActivateTextureUnit(unit);
        std::memcpy(state.color, color, sizeof(color));
        gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, state.color);
        touched = true;
    }
    // Unit 0 stays the active one, as the combiner left it.
    if (touched)
        ActivateTextureUnit(0);
}

// Sends a half only when its word differs from the one cached for the unit. The unit has to be
// active already: the argument picks the cache entry, while ApplyCombinerHalf writes to whatever
// unit is active.
void GfxDeviceGL::ApplyCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord)
{
    TextureUnitStateGL& state = m_State.textures[unit];
    if (int(colorWord) != state.combColor)
    {
        ApplyCombinerHalf(kColorTargets, colorWord, false);
        state.combColor = int(colorWord);
    }
    if (int(alphaWord) != state.combAlpha)
    {
        ApplyCombinerHalf(kAlphaTargets, alphaWord, true);
        state.combAlpha = int(alphaWord);
    }
}

// Texture units.

void GfxDeviceGL::DisableTextureUnit(int unit)
{
    TextureUnitStateGL& state = m_State.textures[unit];
    // A cached dimension of 0 means that the targets are known to be off.
    if (state.texDim == 0)
        return;
    if (IsFragmentProgramBound())
    {
        // Programs ignore the fixed-function enables, so nothing is sent. The unset mark makes the
        // next fixed-function use of the unit settle all its targets.
        state.texDim = kGLCacheUnset;
        return;
    }
    ActivateTextureUnit(unit);
    if (state.texDim == kGLCacheUnset)
        DisableAllTargets();
    else
        gGL.Disable(TextureTarget(state.texDim));
    state.texDim = 0;
}

// Binds a texture to a unit and, without a fragment program, makes its target the enabled one. It
// returns without binding for a unit out of range, a texture with no GL name or an unknown
// dimension. The shader type and sampler slot play no part, since the stages share GL's units.
// After a binding the unit is left active, and SetTextureParams builds on that.
void GfxDeviceGL::SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                             float mipBias)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    if (name == 0)
        return;
    ActivateTextureUnit(unit);
    TextureUnitStateGL& state = m_State.textures[unit];
    const GLenum target = TextureTarget(dimension);
    if (target == 0)
        return;
    if (IsFragmentProgramBound())
        state.texDim = kGLCacheUnset;
    else if (state.texDim != dimension)
    {
        if (state.texDim == kGLCacheUnset)
        {
            // With the cache unset, any target may still be on. The fixed pipeline prefers cube
            // over 3D, 3D over 2D and 2D over 1D, so a leftover enable could hide the texture
            // wanted here.
            for (int other = kTexDim1D; other <= kTexDimCube; ++other)
                if (other != dimension && (other != kTexDim3D || gGraphicsCaps.has3DTextures))
                    gGL.Disable(TextureTarget(other));
        }
        else if (state.texDim != 0)
            gGL.Disable(TextureTarget(state.texDim));
        gGL.Enable(target);
        state.texDim = dimension;
    }
    // Comparing names is enough without the target, because a GL texture keeps the target of its
    // first binding.
    if (int(name) != state.texture)
    {
        gGL.BindTexture(target, name);
        state.texture = int(name);
    }
    // A bias that is not finite means leave it as it is. The bits are compared, so 0.0 and -0.0
    // count as different.
    if (std::isfinite(mipBias) && std::memcmp(&mipBias, &state.bias, sizeof(float)) != 0 &&
        gGraphicsCaps.hasMipLevelBias)
    {
        // This bias belongs to the unit and not to the texture, so it stays in force for the next
        // texture bound there unless that one brings its own.
        gGL.TexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, mipBias);
        state.bias = mipBias;
    }
}

void GfxDeviceGL::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                   bool hasMipMap, int colorSpace)
{
    // The name has to exist first: SetTexture does not bind a texture without one, and the
    // parameters below would then reach whatever else is bound. Afterwards unit 0 is active and
    // holds this texture.
    GetOrCreateGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    const GLenum target = TextureTarget(dimension);
    if (target == 0)
        return;
    if (gGraphicsCaps.hasAnisoFilter && target != GL_TEXTURE_3D)
    {
        // The wanted level is capped at the driver's maximum: 16 on a driver that allows 8 becomes
        // 8.
        const int aniso = anisoLevel < gGraphicsCaps.maxAnisoLevel ? anisoLevel : gGraphicsCaps.maxAnisoLevel;
        gGL.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(aniso));
    }
    const GLint wrapGL = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gGL.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapGL);
    gGL.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapGL);
    // The third coordinate matters for 3D and cube textures only.
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP)
        gGL.TexParameteri(target, GL_TEXTURE_WRAP_R, wrapGL);
    // Trilinear filtering blends between mip levels, so without them it drops to bilinear.
    if (filter == 2 && !hasMipMap)
        filter = 1;
    const GLint magnification = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // Without mip levels the minification filter must not be a mipmap one, or GL treats the
    // texture as incomplete and does not sample it.
    GLint minification = magnification;
    if (hasMipMap)
        minification = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST
                                   : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    gGL.TexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
    gGL.TexParameteri(target, GL_TEXTURE_MIN_FILTER, minification);
}

// Loads the texture matrix and sets up coordinate generation on the active unit. The unit argument
// picks the cache entry and is not selected here, so the caller has to have made it active. An
// identity matrix is loaded like any other.
void GfxDeviceGL::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    // Programs may use more units than the fixed pipeline has, and the extra ones have no texture
    // matrix.
    if (unit < gGraphicsCaps.maxTexUnits)
    {
        gGL.MatrixMode(GL_TEXTURE);
        gGL.LoadMatrixf(matrix);
        // The mode goes back to modelview so that later matrix loads do not land in the texture
        // matrix.
        gGL.MatrixMode(GL_MODELVIEW);
    }
    // Programs work out their own coordinates, so generation is switched off whatever was asked
    // for.
    if (IsFragmentProgramBound())
        texGen = kTexGenDisabled;
    TextureUnitStateGL& state = m_State.textures[unit];
    if (texGen == state.texGen)
        return;
    switch (texGen)
    {
    case kTexGenDisabled:
        gGL.Disable(GL_TEXTURE_GEN_S);
        gGL.Disable(GL_TEXTURE_GEN_T);
        gGL.Disable(GL_TEXTURE_GEN_R);
        break;
    case kTexGenSphereMap:
        gGL.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gGL.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gGL.Enable(GL_TEXTURE_GEN_S);
        gGL.Enable(GL_TEXTURE_GEN_T);
        // Sphere mapping exists for S and T alone, so R is switched off in case an earlier mode
        // left it on.
        gGL.Disable(GL_TEXTURE_GEN_R);
        break;
    case kTexGenObject:
    {
        // GL starts with an all-zero object plane for R, so R needs this one to pass z through.
        // The planes of S and T start out as x and y and are not set here.
        const GLfloat planeR[4] = {0, 0, 1, 0};
        gGL.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gGL.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gGL.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gGL.TexGenfv(GL_R, GL_OBJECT_PLANE, planeR);
        gGL.Enable(GL_TEXTURE_GEN_S);
        gGL.Enable(GL_TEXTURE_GEN_T);
        gGL.Enable(GL_TEXTURE_GEN_R);
        break;
    }
    case kTexGenEyeLinear:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
    {
        const GLint mode = texGen == kTexGenEyeLinear
                               ? GL_EYE_LINEAR
                               : (texGen == kTexGenCubeReflect ? GL_REFLECTION_MAP : GL_NORMAL_MAP);
        gGL.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        gGL.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        gGL.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
        gGL.Enable(GL_TEXTURE_GEN_S);
        gGL.Enable(GL_TEXTURE_GEN_T);
        gGL.Enable(GL_TEXTURE_GEN_R);
        break;
    }
    default: break; // cached, nothing sent
    }
    state.texGen = texGen;
}

void GfxDeviceGL::ApplyTextureBinding(int unit, int sampler, const TextureBinding& binding)
{
    const int dimension = binding.GetDimension();
    SetTexture(kShaderFragment, unit, sampler, binding.textureID, dimension, binding.mipBias);
    // Units from 8 up get the texture alone, without a matrix or generated coordinates.
    if (unit < 8)
        SetTextureTransform(unit, dimension, binding.GetTexGen(), binding.IsIdentityMatrix(), binding.matrix);
}

// Lighting and material.

void GfxDeviceGL::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    DeviceStateGL& s = m_State;
    const int lighting = on ? 1 : 0;
    if (lighting != s.lighting)
    {
        if (on)
            gGL.Enable(GL_LIGHTING);
        else
            gGL.Disable(GL_LIGHTING);
        s.lighting = lighting;
    }
    const int specular = separateSpecular ? 1 : 0;
    if (specular != s.separateSpecular)
    {
        if (separateSpecular)
        {
            // Separate specular keeps the highlight out of the texturing and adds it afterwards,
            // so a dark texture does not dim it.
            gGL.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            gGL.Enable(GL_COLOR_SUM);
        }
        else
        {
            gGL.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            gGL.Disable(GL_COLOR_SUM);
        }
        s.separateSpecular = specular;
    }
    if (colorMaterial != s.colorMaterial)
    {
        if (colorMaterial != kColorMatDisabled)
        {
            // The tracked property is chosen before tracking is enabled. Once enabled, GL copies
            // the current colour into the tracked material at once, and with the old choice it
            // would overwrite the wrong one.
            gGL.ColorMaterial(GL_FRONT_AND_BACK,
                              colorMaterial == kColorMatEmission ? GL_EMISSION : GL_AMBIENT_AND_DIFFUSE);
            gGL.Enable(GL_COLOR_MATERIAL);
        }
        else
        {
            gGL.Disable(GL_COLOR_MATERIAL);
            // Tracking wrote vertex colours into the material, so the cached colours are dropped
            // and the next SetMaterial sends them again.
            SetCachedColor(s.matAmbient, kGLCacheUnsetFloat);
            SetCachedColor(s.matDiffuse, kGLCacheUnsetFloat);
            SetCachedColor(s.matSpecular, kGLCacheUnsetFloat);
            SetCachedColor(s.matEmissive, kGLCacheUnsetFloat);
        }
        s.colorMaterial = colorMaterial;
    }
}

void GfxDeviceGL::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                              const float emission[4], float shininess)
{
    DeviceStateGL& s = m_State;
    const struct
    {
        GLenum name;
        const float* value;
        float* cached;
    } colors[] = {{GL_AMBIENT, ambient, s.matAmbient},
                  {GL_DIFFUSE, diffuse, s.matDiffuse},
                  {GL_SPECULAR, specular, s.matSpecular},
                  {GL_EMISSION, emission, s.matEmissive}};
    for (const auto& color : colors)
        if (ColorDiffers(color.value, color.cached))
        {
            gGL.Materialfv(GL_FRONT, color.name, color.value);
            CopyColor(color.cached, color.value);
        }
    if (shininess != s.matShininess)
    {
        // Shininess of 0 to 1 maps to GL's exponent of 0 to 128: 0.5 gives 64, and 1.5 is clamped
        // and gives 128. The cache keeps the value before clamping, so a repeated 1.5 sends
        // nothing.
        const float clamped = shininess < 0.0f ? 0.0f : (shininess > 1.0f ? 1.0f : shininess);
        gGL.Materialf(GL_FRONT, GL_SHININESS, clamped * 128.0f);
        s.matShininess = shininess;
    }
    // The colour-material colours follow the vertex colour: their caches no
    // longer say what the driver holds.
    if (s.colorMaterial == kColorMatEmission)
        SetCachedColor(s.matEmissive, kGLCacheUnsetFloat);
    else if (s.colorMaterial == kColorMatAmbientAndDiffuse)
    {
        SetCachedColor(s.matAmbient, kGLCacheUnsetFloat);
        SetCachedColor(s.matDiffuse, kGLCacheUnsetFloat);
    }
}

void GfxDeviceGL::SetColor(const float color[4])
{
    gGL.Color4fv(color);
}

// Switches off the lights from firstLight up, with a negative index counting as 0. The first loop
// stops at the driver's light count, while the second runs to kGLMaxLights so that programs read
// black for the lights beyond it too.
void GfxDeviceGL::DisableLights(int firstLight)
{
    const GLfloat black[4] = {0, 0, 0, 0};
    const int count = gGraphicsCaps.maxLights < kGLMaxLights ? gGraphicsCaps.maxLights : kGLMaxLights;
    for (int i = firstLight < 0 ? 0 : firstLight; i < count; ++i)
    {
        VertexLightStateGL& light = m_State.vertexLights[i];
        // Testing against 0 rather than 1 also covers lights whose state is unset.
        if (light.enabled != 0)
        {
            gGL.Lightfv(GL_LIGHT0 + i, GL_DIFFUSE, black);
            gGL.Disable(GL_LIGHT0 + i);
            light.enabled = 0;
        }
    }
    for (int i = firstLight < 0 ? 0 : firstLight; i < kGLMaxLights; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
}

// GL transforms the position and spot direction by the modelview matrix current at the call, so
// that matrix has to be loaded first. For the same reason both are sent again without a cache
// check.
void GfxDeviceGL::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= kGLMaxLights || index >= gGraphicsCaps.maxLights)
        return;
    VertexLightStateGL& state = m_State.vertexLights[index];
    const GLenum id = GL_LIGHT0 + index;
    if (state.enabled != 1)
    {
        gGL.Enable(id);
        state.enabled = 1;
    }
    GLfloat position[4] = {light.position.x, light.position.y, light.position.z, light.position.w};
    if (light.position.w == 0.0f)
    {
        // The engine gives the direction the light travels; GL wants the
        // direction towards it.
        position[0] = -position[0];
        position[1] = -position[1];
        position[2] = -position[2];
    }
    gGL.Lightfv(id, GL_POSITION, position);
    if (light.spotAngle != -1.0f)
        gGL.Lightfv(id, GL_SPOT_DIRECTION, &light.spotDirection.x);
    gGL.Lightfv(id, GL_DIFFUSE, &light.color.x);
    gGL.Lightfv(id, GL_SPECULAR, &light.color.x);
    const GLfloat black[4] = {0, 0, 0, 0};
    // Ambient light comes from the light model that SetAmbient sets, so the light itself adds
    // none.
    gGL.Lightfv(id, GL_AMBIENT, black);
    if (light.quadAtten != state.attenQuad)
    {
        // With a constant term of 1 the light falls off as 1 / (1 + q x d x d). For q 0.25 at
        // distance 2 that is 0.5.
        gGL.Lightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        gGL.Lightf(id, GL_QUADRATIC_ATTENUATION, light.quadAtten);
        state.attenQuad = light.quadAtten;
    }
    if (light.spotAngle != state.spotAngle)
    {
        // An angle of -1 marks a light without a cone, which GL expresses as a cutoff of 180.
        // Otherwise GL wants the half angle: 60 gives cutoff 30 and exponent 18 - 6 = 12. Angles
        // have to lie within 0 to 180, since a wider one gives a cutoff and an exponent that GL
        // rejects.
        if (light.spotAngle == -1.0f)
            gGL.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            gGL.Lightf(id, GL_SPOT_CUTOFF, light.spotAngle * 0.5f);
            gGL.Lightf(id, GL_SPOT_EXPONENT, 18.0f - light.spotAngle * 0.1f);
        }
        state.spotAngle = light.spotAngle;
    }
    SetVertexLightParams(index, light);
}

void GfxDeviceGL::SetAmbient(const float ambient[4])
{
    if (!ColorDiffers(ambient, m_State.ambient))
        return;
    gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    CopyColor(m_State.ambient, ambient);
}

// Fog.

void GfxDeviceGL::EnableFog(const GfxFogParams& fog)
{
    const int mode = int(fog.mode);
    // Modes 1 to 3 index the table of GL modes below. Anything else counts as no fog.
    if (mode <= 0 || mode > 3)
    {
        DisableFog();
        return;
    }
    if (mode != m_FogModeCache)
    {
        static const GLint kFogModesGL[] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
        gGL.Fogi(GL_FOG_MODE, kFogModesGL[mode]);
        gGL.Enable(GL_FOG);
        m_FogModeCache = mode;
    }
    // Recorded even when the GL mode is unchanged, because SetShadersOnRenderThread picks the
    // programs' fog variant from it.
    m_FogParams.mode = fog.mode;
    // From here on m_FogParams doubles as the record of what GL holds, and a value goes out only
    // when it differs.
    if (fog.start != m_FogParams.start)
    {
        gGL.Fogf(GL_FOG_START, fog.start);
        m_FogParams.start = fog.start;
    }
    if (fog.end != m_FogParams.end)
    {
        gGL.Fogf(GL_FOG_END, fog.end);
        m_FogParams.end = fog.end;
    }
    if (fog.density != m_FogParams.density)
    {
        gGL.Fogf(GL_FOG_DENSITY, fog.density);
        m_FogParams.density = fog.density;
    }
    if (fog.color.r != m_FogParams.color.r || fog.color.g != m_FogParams.color.g || fog.color.b != m_FogParams.color.b ||
        fog.color.a != m_FogParams.color.a)
    {
        const GLfloat color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        gGL.Fogfv(GL_FOG_COLOR, color);
        m_FogParams.color = fog.color;
    }
}

void GfxDeviceGL::DisableFog()
{
    if (m_FogModeCache != 0)
    {
        gGL.Fogf(GL_FOG_DENSITY, 0.0f);
        gGL.Disable(GL_FOG);
        // The cache has to follow the zero density just sent. Otherwise a later EnableFog with the
        // old density would find no difference and draw with none.
        m_FogParams.density = 0.0f;
        m_FogModeCache = 0;
    }
    // Set outside the test because programs choose their variant from it even when GL's own fog
    // was off already.
    m_FogParams.mode = FogMode::kFogDisabled;
}
