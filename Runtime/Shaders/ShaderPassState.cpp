// A pass's fixed-function state: resolving its four state descriptions
// against a property sheet, the per-key cache of the device's state objects,
// the blend support check, the choice of programs and applying it all.
//
// Notes on the state cache. Creating state objects is costly, so a pass
// keeps the four objects it made per property key. Key 0 is made at
// construction from the global sheet; the material layer makes the keys of
// its sheets. A pass whose descriptions read a property that the shader does
// not declare as a float (a global, or a material value no key tracks) is
// re-keyed at every use by hashing the values its descriptions read, so
// equal values find the same entry and a changed value makes a new one.

#include <cmath>
#include <climits>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderObjectsHooks.h"
#include "Runtime/Shaders/ShaderPass.h"

int gSceneFogMode = 0;
// While this is false, ApplyFixedFunctionState skips the stencil call and the device keeps the
// stencil state it had; stencil objects are still created and cached.
bool gShaderStencilEnabled = true;

namespace
{
void ResetPassSwitches()
{
    gSceneFogMode = 0;
    gShaderStencilEnabled = true;
}
const bool s_PassSwitchesResetRegistered = RegisterStateReset(ResetPassSwitches, kStateResetSubsystems);

// Toward zero; NaN gives 0 and values past the int range saturate (a
// property can hold any float).
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float this literal rounds up to 2147483648, so the test catches exactly the values too
    // big for int; the next float down, 2147483520, still converts.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

bool IsConstant(const VectorParameter& p)
{
    const GfxFloatParam* c = p.channels;
    // An unset name has all bits set, so the AND of the four is -1 only if each is -1: names -1,
    // -1, 5, -1 give 5, and the vector is not constant.
    return p.name == -1 && (c[0].name & c[1].name & c[2].name & c[3].name) == -1;
}

void CopyConstant(const VectorParameter& p, float (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = p.channels[i].val;
}

// The per-draw evaluations: a constant is read in place; only a value that
// names a property goes to the sheet lookups (VectorParameter::Evaluate
// gathers the four channels through memory, which costs several times a
// device call).
inline float EvaluateFast(const FloatParameter& p, const PropertySheet* sheet)
{
    return p.name == -1 ? p.val : p.Evaluate(sheet);
}

inline Vector4f EvaluateFast(const VectorParameter& p, const PropertySheet* sheet)
{
    if (IsConstant(p))
        return Vector4f(p.channels[0].val, p.channels[1].val, p.channels[2].val, p.channels[3].val);
    return p.Evaluate(sheet);
}

// Truncates first and clamps second, so the result stays within low..high whatever the sheet
// holds: with 0..10, 10.9 gives 10, 25 gives 10, -3 gives 0 and NaN gives 0.
int Resolve(const FloatParameter& p, const PropertySheet* sheet, int low, int high)
{
    const int v = TruncateToInt(p.Evaluate(sheet));
    return v < low ? low : v > high ? high : v;
}

// A block that names a property counts as non-default even if the property would evaluate to the
// default values, so the answer does not depend on a sheet.
bool IsDefaultStencilBlock(const FloatParameter (&face)[kStencilSourceCount])
{
    for (const FloatParameter& p : face)
    {
        if (p.name != -1)
            return false;
    }
    return face[kStencilSourceComp].val == float(kFuncAlways) && face[kStencilSourcePass].val == 0 &&
           face[kStencilSourceFail].val == 0 && face[kStencilSourceZFail].val == 0;
}

// Adds to the flags instead of overwriting them, so the colour and alpha operations can be checked
// by two calls on the same three flags. The result is always true and carries no information.
bool NeedsBlendCap(int op, bool& needsSub, bool& needsMinMax, bool& needsLogic)
{
    needsSub = needsSub || op == kBlendOpSub || op == kBlendOpRevSub;
    needsMinMax = needsMinMax || op == kBlendOpMin || op == kBlendOpMax;
    needsLogic = needsLogic || op >= kBlendOpLogicalClear;
    return true;
}
} // namespace

// Resolving.

GfxBlendState ShaderPass::ResolveBlendState(const PropertySheet* sheet) const
{
    // The clamps bring any property value into range before it reaches the device: a factor of
    // 12.7 truncates to 12 and becomes 10, an operation of 40 becomes 20.
    const FloatParameter* b = m_FF.blend;
    GfxBlendState state;
    state.srcBlend = Resolve(b[kBlendSourceSrcFactor], sheet, 0, 10);
    state.dstBlend = Resolve(b[kBlendSourceDstFactor], sheet, 0, 10);
    state.srcBlendAlpha = Resolve(b[kBlendSourceSrcAlphaFactor], sheet, 0, 10);
    state.dstBlendAlpha = Resolve(b[kBlendSourceDstAlphaFactor], sheet, 0, 10);
    state.blendOp = Resolve(b[kBlendSourceColorOp], sheet, 0, 20);
    state.blendOpAlpha = Resolve(b[kBlendSourceAlphaOp], sheet, 0, 20);
    state.renderTargetWriteMask = uint32_t(Resolve(b[kBlendSourceWriteMask], sheet, 0, 15));
    state.alphaTest = Resolve(b[kBlendSourceAlphaTest], sheet, 0, 8);
    // Compared as a float and not truncated, so 0.5 switches it on although Resolve would have
    // made it 0; depthWrite works the same way.
    state.alphaToMask = b[kBlendSourceAlphaToMask].Evaluate(sheet) != 0 ? 1u : 0u;
    return state;
}

GfxDepthState ShaderPass::ResolveDepthState(const PropertySheet* sheet) const
{
    GfxDepthState state;
    state.depthWrite = m_FF.depth[kDepthSourceWrite].Evaluate(sheet) != 0 ? 1u : 0u;
    state.depthFunc = Resolve(m_FF.depth[kDepthSourceFunc], sheet, 0, 8);
    return state;
}

GfxRasterState ShaderPass::ResolveRasterState(const PropertySheet* sheet) const
{
    GfxRasterState state;
    state.cullMode = CullMode(Resolve(m_FF.raster[kRasterSourceCull], sheet, 0, 2));
    state.depthBias = TruncateToInt(m_FF.raster[kRasterSourceDepthBias].Evaluate(sheet));
    state.slopeScaledDepthBias = m_FF.raster[kRasterSourceSlopeBias].Evaluate(sheet);
    return state;
}

// The cull mode decides which face a both-faces block replaces, so it must come from the same
// sheet; GetOrCreateDeviceStates therefore resolves the raster state first.
GfxStencilState ShaderPass::ResolveStencilState(const PropertySheet* sheet, CullMode cull) const
{
    GfxStencilState state;
    // Masks keep their low eight bits and are not clamped: 255 gives 0xFF, 256 gives 0 and -1
    // gives 0xFF.
    state.readMask = uint8_t(TruncateToInt(m_FF.stencilReadMask.Evaluate(sheet)) & 0xFF);
    state.writeMask = uint8_t(TruncateToInt(m_FF.stencilWriteMask.Evaluate(sheet)) & 0xFF);
    const FloatParameter(*front)[kStencilSourceCount] = &m_FF.stencil[kStencilFaceFront];
    const FloatParameter(*back)[kStencilSourceCount] = &m_FF.stencil[kStencilFaceBack];
    // A both-faces block that says something takes the place of the face
    // culling leaves visible.
    if (!IsDefaultStencilBlock(m_FF.stencil[kStencilFaceBoth]))
    {
        if (cull == CullMode::kCullFront)
            back = &m_FF.stencil[kStencilFaceBoth];
        else
            front = &m_FF.stencil[kStencilFaceBoth];
    }
    // A default block leaves its face at the initial values of GfxStencilState. One non-default
    // face is enough to enable stencil.
    if (!IsDefaultStencilBlock(*front))
    {
        state.stencilFuncFront = Resolve((*front)[kStencilSourceComp], sheet, 0, 8);
        state.stencilPassOpFront = Resolve((*front)[kStencilSourcePass], sheet, 0, 7);
        state.stencilFailOpFront = Resolve((*front)[kStencilSourceFail], sheet, 0, 7);
        state.stencilZFailOpFront = Resolve((*front)[kStencilSourceZFail], sheet, 0, 7);
        state.stencilEnable = 1;
    }
    if (!IsDefaultStencilBlock(*back))
    {
        state.stencilFuncBack = Resolve((*back)[kStencilSourceComp], sheet, 0, 8);
        state.stencilPassOpBack = Resolve((*back)[kStencilSourcePass], sheet, 0, 7);
        state.stencilFailOpBack = Resolve((*back)[kStencilSourceFail], sheet, 0, 7);
        state.stencilZFailOpBack = Resolve((*back)[kStencilSourceZFail], sheet, 0, 7);
        state.stencilEnable = 1;
    }
    return state;
}

// The state cache.

const ShaderPassDeviceStates& ShaderPass::GetOrCreateDeviceStates(int key, const PropertySheet* sheet)
{
    // A hit returns without reading the sheet, so changed property values need a new key to take
    // effect.
    for (const ShaderPassDeviceStates& entry : m_DeviceStates)
    {
        if (entry.key == key)
            return entry;
    }
    GfxDevice& device = GetGfxDevice();
    const GfxBlendState blend = ResolveBlendState(sheet);
    const GfxDepthState depth = ResolveDepthState(sheet);
    const GfxRasterState raster = ResolveRasterState(sheet);
    const GfxStencilState stencil = ResolveStencilState(sheet, raster.cullMode);
    ShaderPassDeviceStates entry;
    entry.key = key;
    entry.blend = device.CreateBlendState(blend);
    entry.depth = device.CreateDepthState(depth);
    entry.raster = device.CreateRasterState(raster);
    entry.stencil = device.CreateStencilState(stencil);
    // Adding an entry may move the others in memory, so a reference returned by this method holds
    // only until the next entry is made.
    m_DeviceStates.push_back(entry);
    return m_DeviceStates.back();
}

// Checks one blend description only: that of the first cache entry or, failing that, one resolved
// from the global sheet without creating device objects. Entries for other keys are not looked at.
bool ShaderPass::IsStateSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    const GfxBlendState blend = !m_DeviceStates.empty() && m_DeviceStates[0].blend
                                    ? m_DeviceStates[0].blend->sourceState
                                    : ResolveBlendState(FindGlobalProperties());
    const GraphicsCaps& caps = gGraphicsCaps;
    if ((blend.srcBlend == kBlendSrcColor || blend.srcBlend == kBlendOneMinusSrcColor ||
         blend.dstBlend == kBlendDstColor || blend.dstBlend == kBlendOneMinusDstColor) &&
        !caps.hasBlendSameSideColorFactors)
        return false;
    // Without separate alpha blending the alpha settings must equal the colour ones: a source
    // factor of 5 for both passes, but 5 for colour and 1 for alpha fails.
    if (!caps.hasSeparateAlphaBlend &&
        (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend ||
         blend.blendOpAlpha != blend.blendOp))
        return false;
    bool needsSub = false, needsMinMax = false, needsLogic = false;
    NeedsBlendCap(blend.blendOp, needsSub, needsMinMax, needsLogic);
    NeedsBlendCap(blend.blendOpAlpha, needsSub, needsMinMax, needsLogic);
    return !(needsSub && !caps.hasBlendSub) && !(needsMinMax && !caps.hasBlendMinMax) &&
           !(needsLogic && !caps.hasBlendLogicOps);
}

// Rebuilds the pass's property list and dependence flag, then merges the list into
// shaderProperties, which is not cleared, so ids already there stay. ApplyFixedFunctionState uses
// the flag to decide on re-keying and the list to compute the key.
void ShaderPass::CollectStateProperties(const PropertySheet* defaultSheet, dynamic_array<int>& shaderProperties)
{
    m_StateProperties.clear();
    m_StateDependsOnMaterial = false;
    auto visit = [&](const FloatParameter& p) {
        const int id = p.name;
        // Constants and built-in ids neither enter the hashed list nor cause re-keying.
        if (id == -1 || ShaderPropertyName(id).IsBuiltin())
            return;
        bool present = false;
        for (int existing : m_StateProperties)
            present = present || existing == id;
        if (!present)
            m_StateProperties.push_back(id);
        // One id missing from the default sheet's floats sets the flag for the whole pass; without
        // a default sheet, any listed id does.
        if (!defaultSheet || !defaultSheet->GetFloats().Find(id))
            m_StateDependsOnMaterial = true;
    };
    for (const FloatParameter& p : m_FF.blend)
        visit(p);
    for (const FloatParameter& p : m_FF.depth)
        visit(p);
    for (const FloatParameter& p : m_FF.raster)
        visit(p);
    visit(m_FF.stencilReadMask);
    visit(m_FF.stencilWriteMask);
    for (const auto& face : m_FF.stencil)
    {
        for (const FloatParameter& p : face)
            visit(p);
    }
    for (int id : m_StateProperties)
    {
        bool present = false;
        for (int existing : shaderProperties)
            present = present || existing == id;
        if (!present)
            shaderProperties.push_back(id);
    }
}

// Programs.

void ShaderPass::SelectPrograms(Shader* shader, GpuProgramVariant* outPrograms[kShaderTypeCount])
{
    const ShaderKeywordSet keywords = GetGlobalShaderKeywordSet();
    bool missing = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // Written for each stage before anything can skip it, because the caller's array comes in
        // uninitialised.
        outPrograms[stage] = nullptr;
        // A stage the pass has no programs for may stay null; only a set without a variant for the
        // current keywords counts as missing.
        if (!m_Programs[stage])
            continue;
        outPrograms[stage] = m_Programs[stage]->FindVariant(keywords);
        missing = missing || !outPrograms[stage];
    }
    const GpuProgramVariant* fragment = outPrograms[kShaderFragment];
    const bool combinedWithoutVertex = !outPrograms[kShaderVertex] && fragment && fragment->m_Program &&
                                       fragment->m_Program->GetKind() == kGpuProgramCombined;
    if (!missing && !combinedWithoutVertex)
        return;
    // Draw with the error shader's programs, and let the shader fall back to
    // the default form from now on.
    ShaderObjectsHooks& hooks = GetShaderObjectsHooks();
    ShaderPass* errorPass = hooks.GetErrorShaderPass();
    // Replaces every stage, not just the missing one, so programs of the two shaders are not
    // mixed. A stage ends up null if there is no error pass or its set is absent or empty.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        ProgramVariantSet* set = errorPass ? errorPass->GetProgram(stage) : nullptr;
        outPrograms[stage] = set && set->GetVariantCount() > 0 ? set->GetVariant(0) : nullptr;
    }
    hooks.ScheduleParsedShaderRelease(shader);
}

// Copies constant values ahead of drawing so that ApplyFixedFunctionState can hand them to the
// device unevaluated. The copies do not follow m_FF, so this has to run again after m_FF changes.
void ShaderPass::CacheConstantValues()
{
    ConstantValues& c = m_Constants;
    // All or nothing: a single channel, or the shininess, naming a property clears the flag and
    // leaves the cached values unwritten, so read them only while the flag is true.
    c.material = IsConstant(m_FF.matAmbient) && IsConstant(m_FF.matDiffuse) && IsConstant(m_FF.matSpecular) &&
                 IsConstant(m_FF.matEmission) && m_FF.shininess.name == -1;
    if (c.material)
    {
        CopyConstant(m_FF.matAmbient, c.ambient);
        CopyConstant(m_FF.matDiffuse, c.diffuse);
        CopyConstant(m_FF.matSpecular, c.specular);
        CopyConstant(m_FF.matEmission, c.emission);
        c.shininess = m_FF.shininess.val;
    }
    c.color = IsConstant(m_FF.color);
    if (c.color)
        CopyConstant(m_FF.color, c.colorValue);
}

// Applying.

const VertexChannelBindings* ShaderPass::ApplyFixedFunctionState(int stateKey, const PropertySheet* sheet,
                                                                 Shader* shader)
{
    GfxDevice& device = GetGfxDevice();
    // A pass at -1 follows the scene, so a scene mode of 2 gives 2; a pass at 0 stays without fog
    // whatever the scene says.
    const int fogMode = m_FF.fogMode == -1 ? gSceneFogMode : m_FF.fogMode;
    if (fogMode == 0)
        device.DisableFog();
    else
        ApplyFixedFunctionFog(device, FogMode(fogMode), m_FF.fogStart, m_FF.fogEnd, m_FF.fogDensity, m_FF.fogColor,
                              sheet);

    GpuProgramVariant* programs[kShaderTypeCount];
    SelectPrograms(shader, programs);
    GraphicsHelper::SetShaders(device, programs, sheet);

    device.SetFFLighting(m_FF.lighting, m_FF.separateSpecular, m_FF.colorMaterial);
    const bool recording = device.IsRecording();
    // Tests the pass's own vertex set, not the selected program, so the material is still sent
    // when the error shader's programs stand in.
    if (m_FF.lighting || m_Programs[kShaderVertex])
    {
        const ConstantValues& c = m_Constants;
        // While recording, the cached values are bypassed and the helper records the parameters
        // together with the sheet.
        if (c.material && !recording)
            device.SetMaterial(c.ambient, c.diffuse, c.specular, c.emission, c.shininess);
        else
            ApplyFixedFunctionMaterial(device, m_FF.matAmbient, m_FF.matDiffuse, m_FF.matSpecular, m_FF.matEmission,
                                       m_FF.shininess, sheet);
    }
    if (m_Constants.color && !recording)
        device.SetColor(m_Constants.colorValue);
    else
        ApplyFixedFunctionColor(device, m_FF.color, sheet);

    // The caller's key does not reflect these values, so a hash of them replaces it. The call
    // makes the entry if needed, and the search below finds it under the new key.
    if (m_StateDependsOnMaterial)
    {
        stateKey = int(HashFloatProperties(m_StateProperties, sheet));
        GetOrCreateDeviceStates(stateKey, sheet);
    }
    if (m_DeviceStates.empty())
        GetOrCreateDeviceStates(0, FindGlobalProperties());
    // Stays in use when no entry has the key, so an unknown key draws with the first entry's state
    // instead of creating its own.
    const ShaderPassDeviceStates* entry = &m_DeviceStates[0];
    for (const ShaderPassDeviceStates& candidate : m_DeviceStates)
    {
        if (candidate.key == stateKey)
        {
            entry = &candidate;
            break;
        }
    }
    ApplyFixedFunctionBlendState(device, entry->blend, m_FF.alphaTestRef, sheet);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    if (gShaderStencilEnabled)
        device.SetStencilState(entry->stencil, TruncateToInt(EvaluateFast(m_FF.stencilRef, sheet)));
    // Points into the selected variant, not into the local array, so it remains usable after the
    // return. After a fallback the bindings are the error shader's; null means no vertex program.
    return programs[kShaderVertex] ? &programs[kShaderVertex]->m_ChannelAssigns : nullptr;
}

// The fixed-function setters.

void ApplyFixedFunctionBlendState(GfxDevice& device, const DeviceBlendState* state, const FloatParameter& alphaRef,
                                  const PropertySheet* sheet)
{
    // A recording device gets the parameter and the sheet, not a value, so nothing is evaluated
    // here in that case; the material, colour and fog setters split the same way.
    if (device.IsRecording())
        device.RecordSetBlendState(state, alphaRef, sheet);
    else
        device.SetBlendState(state, EvaluateFast(alphaRef, sheet));
}

void ApplyFixedFunctionMaterial(GfxDevice& device, const VectorParameter& ambient, const VectorParameter& diffuse,
                                const VectorParameter& specular, const VectorParameter& emission,
                                const FloatParameter& shininess, const PropertySheet* sheet)
{
    if (device.IsRecording())
    {
        device.RecordSetMaterial(ambient, diffuse, specular, emission, shininess, sheet);
        return;
    }
    const Vector4f a = EvaluateFast(ambient, sheet);
    const Vector4f d = EvaluateFast(diffuse, sheet);
    const Vector4f s = EvaluateFast(specular, sheet);
    const Vector4f e = EvaluateFast(emission, sheet);
    // Each pointer stands for four floats, which relies on x, y, z and w being adjacent in
    // Vector4f. The vectors are locals, so the pointers are good only during the call.
    device.SetMaterial(&a.x, &d.x, &s.x, &e.x, EvaluateFast(shininess, sheet));
}

void ApplyFixedFunctionColor(GfxDevice& device, const VectorParameter& color, const PropertySheet* sheet)
{
    if (device.IsRecording())
    {
        device.RecordSetColor(color, sheet);
        return;
    }
    const Vector4f c = EvaluateFast(color, sheet);
    device.SetColor(&c.x);
}

void ApplyFixedFunctionFog(GfxDevice& device, FogMode mode, const FloatParameter& start, const FloatParameter& end,
                           const FloatParameter& density, const VectorParameter& color, const PropertySheet* sheet)
{
    if (device.IsRecording())
    {
        device.RecordEnableFog(mode, start, end, density, color, sheet);
        return;
    }
    GfxFogParams fog;
    fog.mode = mode;
    const Vector4f c = EvaluateFast(color, sheet);
    fog.color = ColorRGBA(c.x, c.y, c.z, c.w);
    fog.start = EvaluateFast(start, sheet);
    fog.end = EvaluateFast(end, sheet);
    fog.density = EvaluateFast(density, sheet);
    device.EnableFog(fog);
}
