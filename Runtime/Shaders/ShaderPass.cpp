/*
 * Builds render passes from parsed nodes, checks that the device can run them, and applies and
 * hashes them. CreateFromParseTree copies the state, records the properties it names, makes the
 * program sets and texture stages, and derives the light mode last. IsSupported then creates the
 * texture combiners that ApplyPass uses when no fragment program is bound. GetChannels completes
 * the vertex channel assignment that ApplyPass hands back when the bound programs supply none. The
 * pass owns a reference to each program set and gives it up in its destructor.
 */
#include "Runtime/Shaders/ShaderPass.h"

// Notes on a pass's vertex channels.
//
// A pass reads mesh channels for three reasons: its "BindChannels" block
// says so, its vertex program's inputs say so (the program flags), or the
// fixed-function pipeline needs them (position always, the normal for
// lighting and for texture coordinates generated from it, the colour for
// colour material, a texture coordinate for every stage that does not
// generate its own). Without a binding block the fixed-function channels are
// built once, from the default sheet the prune step passes, and kept as the
// pass's assignment. A binding block naming the all-stages target gives
// every stage without generation that source, one target per stage.

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Shaders/Language/ShaderParseTree.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

// The order must follow ShaderLightMode, because the index of the matching name becomes the light
// mode: a tag value of "ForwardAdd" matches entry 5, which is kLightModeForwardAdd.
const char* const kLightModeNames[kLightModeCount + 1] = {
    "ALWAYS",      "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM",    "FORWARDBASE",   "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "SOFTVEGETATION"};

// Used by ApplyPass (GrabPass.cpp).
void ApplyGrabPass(int grabTextureName);

namespace
{
const uint32_t kPropertyHashSeed = 0x9747B28Cu;
// Hash buffers up to this size live on the stack.
const size_t kStackHashBuffer = 2000;

FloatParameter CopyValue(const FloatVal& v)
{
    // A reference of -1 marks a constant. With a property reference the literal is dropped and 0
    // stored, so the value has to come from a property sheet.
    return v.ref == -1 ? FloatParameter(v.val, -1) : FloatParameter(0, v.ref);
}

VectorParameter CopyValue(const VectorVal& v)
{
    VectorParameter out;
    // The components are converted one by one and the vector's own name is kept beside them, so a
    // vector can be one whole property or a mix of constants and float properties.
    for (int i = 0; i < 4; ++i)
        out.channels[i] = CopyValue(v.val[i]);
    out.name = v.ref;
    return out;
}

bool IsPlainProperty(int id)
{
    return id != -1 && !ShaderPropertyName(id).IsBuiltin();
}

void AddUnique(dynamic_array<int>& list, int id)
{
    // The linear search keeps the ids in the order they were first met.
    for (int existing : list)
    {
        if (existing == id)
            return;
    }
    list.push_back(id);
}

// What a pass reads, for the property-use set and the sub-shader's list.
struct PropertyUseRecorder
{
    // Both members are references, so a recorder must not outlive the pass and the list it writes
    // to.
    ShaderPropertyUseSet& use;
    dynamic_array<int>& subShader;

    void Enter(int id, int bytes)
    {
        if (!IsPlainProperty(id))
            return;
        // Bytes count only when the id is new to this pass: a texture used by two stages adds 80,
        // not 160. The sub-shader list is offered the id either way, since it is shared by several
        // passes and checks for duplicates itself.
        if (use.names.insert(id).second)
            use.totalBytes += bytes;
        AddUnique(subShader, id);
    }
    void Enter(const FloatParameter& p) { Enter(p.name, 4); }
    void Enter(const VectorParameter& p)
    {
        // A named vector counts as one property of 16 bytes and its components are skipped.
        // Without a name each component stands alone, so two named components add 8 bytes and the
        // constants are filtered out by their -1.
        if (p.name != -1)
            return Enter(p.name, 16);
        for (const GfxFloatParam& c : p.channels)
            Enter(c.name, 4);
    }
};

void PrintUnsupported(const char* format, const std::string& passName)
{
    // The format must take exactly two strings, the shader name first and the pass name second.
    PrintToLog("WARNING: Shader ");
    PrintToLog(format, GetLastParsedShaderName().c_str(), passName.c_str());
}

// Binds what a stage's coordinate generation needs: the normal for the
// generated reflection and sphere forms, nothing for object-linear, else
// the first texture coordinate to the stage's own target.
void BindForTexGen(VertexChannelBindings& channels, int texGen, int stage)
{
    switch (texGen)
    {
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal: channels.Bind(kShaderChannelNormal, kVertexCompNormal); break;
    case kTexGenObject: break;
    default:
        // Stages beyond the eighth have no target of their own: stage 7 still binds to
        // kVertexCompTexCoord7, stage 8 binds nothing.
        if (kVertexCompTexCoord0 + stage <= kVertexCompTexCoord7)
            channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + stage);
        break;
    }
}

int LookupTexGen(const PropertySheet* sheet, int name)
{
    int dimension = -1;
    int texGen = -1;
    LookupTexEnvModes(sheet, ShaderPropertyName(name), dimension, texGen);
    return texGen;
}
} // namespace

ShaderPassFixedFunction::ShaderPassFixedFunction()
{
    // Only the alpha of these five colours is set to 1. The fog colour is not in the list and
    // keeps the default of its type.
    for (VectorParameter* v : {&color, &matDiffuse, &matAmbient, &matSpecular, &matEmission})
        v->channels[3].val = 1;
    // The values stand in ShaderBlendSource order, so a new source needs its default at the same
    // position. Together they mean plain overwriting: source times one plus destination times
    // zero, all colour channels written, alpha test off.
    const float blendDefaults[kBlendSourceCount] = {kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd,
                                                    kBlendOpAdd, kColorWriteAll, kFuncDisabled, 0};
    for (int i = 0; i < kBlendSourceCount; ++i)
        blend[i] = FloatParameter(blendDefaults[i], -1);
    depth[kDepthSourceWrite] = FloatParameter(1, -1);
    depth[kDepthSourceFunc] = FloatParameter(kFuncLEqual, -1);
    raster[kRasterSourceCull] = FloatParameter(float(CullMode::kCullBack), -1);
    raster[kRasterSourceDepthBias] = FloatParameter(0, -1);
    raster[kRasterSourceSlopeBias] = FloatParameter(0, -1);
    // Always passing and always keeping leaves the stencil buffer unchanged on each face.
    for (auto& face : stencil)
    {
        face[kStencilSourceComp] = FloatParameter(kFuncAlways, -1);
        face[kStencilSourcePass] = FloatParameter(kStencilOpKeep, -1);
        face[kStencilSourceFail] = FloatParameter(kStencilOpKeep, -1);
        face[kStencilSourceZFail] = FloatParameter(kStencilOpKeep, -1);
    }
}

// Lifetime.

ShaderPass::ShaderPass(int kind)
    : m_DeviceStates(kMemShader), m_StateProperties(kMemShader), m_Kind(kind), m_TexEnvs(kMemShader)
{
}

ShaderPass::~ShaderPass()
{
    // This must come before the loop, which clears the set pointers that ReleaseDeviceResources
    // walks.
    ReleaseDeviceResources();
    for (ProgramVariantSet*& set : m_Programs)
    {
        if (set)
            set->Release();
        set = nullptr;
    }
}

void ShaderPass::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means that this call gave up the last
    // reference. The acquire-release order makes writes done by other holders before their release
    // visible to the deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ShaderPass* self = this;
        KAVIO_DELETE(self, kMemShader);
    }
}

void ShaderPass::ReleaseDeviceResources()
{
    for (ProgramVariantSet* set : m_Programs)
    {
        if (set)
            set->ReleaseDeviceResources();
    }
    // Without a device there is nothing to delete the combiners with, and the handle is only
    // forgotten. Clearing it in both cases makes the next IsSupported create new ones.
    if (m_Combiners.IsValid() && IsGfxDevice())
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
    m_Combiners = TextureCombinersHandle();
}

// Construction.

ShaderPass* ShaderPass::CreateFromParseTree(const ShaderParsePass& node, ShaderErrors& errors,
                                            dynamic_array<int>& subShaderProperties)
{
    ShaderPass* pass = KAVIO_NEW(ShaderPass, kMemShader, kShaderPassNormal);
    const ShaderState& s = node.state;
    ShaderPassFixedFunction& ff = pass->m_FF;
    // The recorder writes straight into the pass's use set and the caller's list, so the Enter
    // calls below need no later merge.
    PropertyUseRecorder use{pass->m_PropertyUse, subShaderProperties};

    ff.alphaTestRef = CopyValue(s.alphaTestRef);
    ff.shininess = CopyValue(s.shininess);
    ff.color = CopyValue(s.color);
    ff.matDiffuse = CopyValue(s.matDiffuse);
    ff.matAmbient = CopyValue(s.matAmbient);
    ff.matSpecular = CopyValue(s.matSpecular);
    ff.matEmission = CopyValue(s.matEmission);
    ff.stencilRef = CopyValue(s.stencilRef);
    ff.lighting = s.lighting;
    ff.separateSpecular = s.separateSpecular;
    ff.fogStart = CopyValue(s.fogStart);
    ff.fogEnd = CopyValue(s.fogEnd);
    ff.fogDensity = CopyValue(s.fogDensity);
    ff.fogColor = CopyValue(s.fogColor);
    ff.fogMode = s.fogMode;
    ff.colorMaterial = s.colorMaterial;
    // The pointers must be in ShaderBlendSource order, as the loop copies by index alone.
    const FloatVal* blend[kBlendSourceCount] = {&s.srcBlend, &s.destBlend, &s.srcBlendAlpha, &s.destBlendAlpha,
                                                &s.blendOp,  &s.blendOpAlpha, &s.colorMask, &s.alphaTestFunc,
                                                &s.alphaToMask};
    for (int i = 0; i < kBlendSourceCount; ++i)
        ff.blend[i] = CopyValue(*blend[i]);
    ff.depth[kDepthSourceWrite] = CopyValue(s.zWrite);
    ff.depth[kDepthSourceFunc] = CopyValue(s.zTest);
    ff.raster[kRasterSourceCull] = CopyValue(s.cull);
    // The units are the constant bias and the factor is the slope-scaled one; swapping the two
    // lines would still compile.
    ff.raster[kRasterSourceDepthBias] = CopyValue(s.offsetUnits);
    ff.raster[kRasterSourceSlopeBias] = CopyValue(s.offsetFactor);
    ff.stencilReadMask = CopyValue(s.stencilReadMask);
    ff.stencilWriteMask = CopyValue(s.stencilWriteMask);
    // The tree keeps a face's values in command order (pass, fail, depth
    // fail, comparison).
    const ShaderStencilOps* faces[kStencilFaceCount] = {&s.stencil, &s.stencilFront, &s.stencilBack};
    for (int f = 0; f < kStencilFaceCount; ++f)
    {
        ff.stencil[f][kStencilSourceComp] = CopyValue(faces[f]->comp);
        ff.stencil[f][kStencilSourcePass] = CopyValue(faces[f]->pass);
        ff.stencil[f][kStencilSourceFail] = CopyValue(faces[f]->fail);
        ff.stencil[f][kStencilSourceZFail] = CopyValue(faces[f]->zFail);
    }
    // This step records only the values listed here and the colours below. Blend, depth, raster
    // and stencil operation values do not enter the use set through it.
    for (const FloatParameter* p : {&ff.alphaTestRef, &ff.shininess, &ff.stencilRef, &ff.fogStart, &ff.fogEnd,
                                    &ff.fogDensity})
        use.Enter(*p);
    for (const VectorParameter* p : {&ff.color, &ff.matDiffuse, &ff.matAmbient, &ff.matSpecular, &ff.matEmission,
                                     &ff.fogColor})
        use.Enter(*p);

    // The states are built from m_FF, so this has to follow the copies above. Without a device the
    // entry is left out, and GetOrCreateDeviceStates makes it when it is first asked for.
    if (IsGfxDevice())
        pass->GetOrCreateDeviceStates(0, FindGlobalProperties());

    for (int target = 0; target < kVertexCompCount; ++target)
    {
        if (s.channels.targetMask & (1u << target))
            pass->m_Channels.Bind(s.channels.sources[target], target);
    }
    // The shared source is kept separately because GetChannels unbinds this target, after which
    // the channel assignment no longer tells which source it had.
    if (s.channels.targetMask & (1u << kVertexCompTexCoord))
        pass->m_SharedTexCoordSource = s.channels.sources[kVertexCompTexCoord];
    pass->m_Tags = s.tags;
    pass->m_Name = s.name;

    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (!node.programs[stage])
            continue;
        ProgramVariantSet* set =
            ProgramVariantSet::CreateFromProgram(*node.programs[stage], stage, s.gpuProgramID, errors,
                                                 pass->m_PropertyUse);
        // The creation reference is dropped at the end of the loop body whatever happens, so a set
        // the pass keeps needs a reference of its own. An unsupported set is not stored; only the
        // flag remembers it, and its stage stays null.
        if (set->IsSupported())
        {
            set->Retain();
            pass->m_Programs[stage] = set;
            pass->m_ProgramFlags |= set->GetFlags();
        }
        else
            pass->m_HasUnsupportedProgram = true;
        set->Release();
    }

    pass->m_TexEnvs.resize_initialized(node.stages.size(), ShaderLabTexEnv());
    for (size_t i = 0; i < node.stages.size(); ++i)
    {
        const ShaderTextureStage& from = node.stages[i];
        ShaderLabTexEnv& to = pass->m_TexEnvs[i];
        to.textureName = from.texture;
        use.Enter(from.texture, 80);
        to.matrixName = from.matrix;
        use.Enter(from.matrix, 64);
        to.colorCombiner = from.colorCombiner;
        to.alphaCombiner = from.alphaCombiner;
        // A stage without a constant colour keeps the default one and records no property for it.
        if (from.hasConstantColor)
        {
            const VectorParameter color = CopyValue(from.constantColor);
            to.constantColor = color;
            to.hasConstantColor = true;
            use.Enter(color);
        }
    }
    // Both calls read what was filled in above, the light mode from the lighting flag and the
    // tags, the constants from m_FF, so they stay at the end.
    pass->ComputeLightModeAndOptions();
    pass->CacheConstantValues();
    return pass;
}

ShaderPass* ShaderPass::CreateGrabPass(const ShaderParseGrabPass& node)
{
    ShaderPass* pass = KAVIO_NEW(ShaderPass, kMemShader, kShaderPassGrab);
    pass->m_Name = node.name;
    pass->m_Tags = node.tags;
    // An empty name is stored as -1, the same value that means "no property" elsewhere, instead of
    // registering an empty property name.
    pass->m_GrabTextureName = node.textureName.empty() ? -1 : ShaderPropertyName(node.textureName.c_str()).m_ID;
    pass->ComputeLightModeAndOptions();
    return pass;
}

int32_t ShaderPass::FindTag(int32_t tagID) const
{
    auto it = m_Tags.find(tagID);
    return it == m_Tags.end() ? -1 : it->second;
}

// The support check.

bool ShaderPass::IsSupported(const PropertySheet* sheet)
{
    if (m_Kind == kShaderPassGrab)
        return GetRenderTextureInterface().IsEnabled() && gGraphicsCaps.npotRT >= 1 && gGraphicsCaps.hasGrabPass;
    if (m_Kind != kShaderPassNormal)
        return false;
    // Without a fixed-function pipeline nothing can stand in for a missing stage, so a pass with
    // only a vertex or only a fragment program is refused too.
    if (!gGraphicsCaps.hasFixedFunction && !(m_Programs[kShaderVertex] && m_Programs[kShaderFragment]))
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n",
                         m_Name);
        return false;
    }
    if (!IsStateSupported())
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' shader state not supported\n", m_Name);
        return false;
    }
    // Existing combiners end the check early, so the sheet matters only for the call that creates
    // them. The program and state checks above still run every time.
    if (m_Combiners.IsValid())
        return true;
    if (!IsGfxDevice())
        return false;
    // Tells the device whether the interpolated colour may come from lighting or the vertices. A
    // vertex program counts because it can write a colour itself.
    const bool vertexColorOrLighting = m_FF.lighting || m_Programs[kShaderVertex] ||
                                       m_Channels.GetChannel(kVertexCompColor) != -1 || m_FF.colorMaterial != 0;
    m_Combiners = GetGfxDevice().CreateTextureCombiners(int(m_TexEnvs.size()), m_TexEnvs.data(), sheet,
                                                        vertexColorOrLighting, m_FF.separateSpecular);
    if (!m_Combiners.IsValid())
    {
        PrintToLog("WARNING: Shader ");
        PrintToLog("Unsupported: '%s' - Invalid texture combiner\n", GetLastParsedShaderName().c_str());
        return false;
    }
    return true;
}

// Light mode and options.

int ShaderPass::ComputeLightModeAndOptions()
{
    // The lighting flag decides only when there is no tag; a valid tag replaces it.
    int lightMode = m_FF.lighting ? kLightModeVertex : kLightModeAlways;
    const int32_t lightModeValue = FindTag(GetShaderTagID("LIGHTMODE"));
    if (lightModeValue != -1)
    {
        const char* value = GetShaderTagName(lightModeValue);
        lightMode = -1;
        // Stopping at kLightModeCount keeps the option name, the array's last entry, from being
        // accepted as a light mode.
        for (int i = 0; i < kLightModeCount && lightMode < 0; ++i)
        {
            if (StrICmp(value, kLightModeNames[i]) == 0)
                lightMode = i;
        }
        if (lightMode < 0)
        {
            // A misspelt mode falls back to kLightModeAlways even for a lit pass, not to the mode
            // the lighting flag would have given.
            ErrorString(std::string("Invalid lightMode: ") + value);
            lightMode = kLightModeAlways;
        }
    }
    int options = 0;
    const int32_t optionsValue = FindTag(GetShaderTagID("REQUIREOPTIONS"));
    // The name is searched for anywhere in the upper-cased value, so it is also found in a list of
    // several options.
    if (optionsValue != -1 &&
        ToUpper(std::string(GetShaderTagName(optionsValue))).find(kLightModeNames[kLightModeCount]) !=
            std::string::npos)
        options |= kRequireOptionSoftVegetation;
    // For example, kLightModeForwardAdd (5) with the soft-vegetation option gives 5 << 16 | 1, or
    // 0x50001.
    m_LightModeWord = lightMode << 16 | options;
    return lightMode;
}

// Vertex channels.

void ShaderPass::BuildFixedFunctionChannels(const PropertySheet* sheet)
{
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (m_FF.lighting)
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (m_FF.colorMaterial != 0)
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    // The stage number is the entry's index, which decides the coordinate target it gets when its
    // texture generates none.
    for (size_t i = 0; i < m_TexEnvs.size(); ++i)
        BindForTexGen(m_Channels, LookupTexGen(sheet, m_TexEnvs[i].textureName), int(i));

    bool hasPrograms = false;
    for (const ProgramVariantSet* set : m_Programs)
        hasPrograms = hasPrograms || set;
    // What follows is for passes that have programs but no vertex program: fixed-function vertex
    // processing must then supply the coordinates that the programs' textures need. A vertex
    // program declares its own inputs.
    if (!hasPrograms || m_Programs[kShaderVertex])
        return;
    for (const ProgramVariantSet* set : m_Programs)
    {
        // The first variant stands for the whole set, as the channels are fixed once and do not
        // follow the keywords.
        if (!set || set->GetVariantCount() == 0 || !set->GetVariant(0)->GetParams(0))
            continue;
        const auto& textures = set->GetVariant(0)->GetParams(0)->GetTextureParams();
        // A texture's position in the parameter list serves as its stage here.
        for (size_t j = 0; j < textures.size(); ++j)
            BindForTexGen(m_Channels, LookupTexGen(sheet, textures[j].m_Name), int(j));
    }
}

uint32_t ShaderPass::GetChannels(const PropertySheet* sheet)
{
    // An empty assignment means there was no binding block and nothing has been built yet.
    // Building binds at least the position, so later calls skip this branch and a different sheet
    // does not change the result.
    if (m_Channels.GetInputMask() == 0 && m_Channels.GetSourceMap() == 0)
        BuildFixedFunctionChannels(sheet);
    else if (m_Programs[kShaderVertex])
    {
        // A vertex program reads the channels bound to single targets, so the all-stages target is
        // dropped without being spread. The position is bound even if the block left it out.
        m_Channels.Unbind(kVertexCompTexCoord);
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    else if (m_SharedTexCoordSource >= 0)
    {
        // A stage's texture may live only in the global sheet (textures the
        // engine sets for every material, such as a falloff ramp): it is
        // found the way it is found when drawn, or its unit would get no
        // coordinates from the shared source.
        for (size_t i = 0; i < m_TexEnvs.size(); ++i)
        {
            // Only textures without coordinate generation take the shared source. With two stages
            // where the second uses a sphere map, only kVertexCompTexCoord0 is bound.
            const bool found = LookupTexGen(sheet, m_TexEnvs[i].textureName) == kTexGenDisabled;
            if (found && kVertexCompTexCoord0 + int(i) <= kVertexCompTexCoord7)
                m_Channels.Bind(m_SharedTexCoordSource, kVertexCompTexCoord0 + int(i));
        }
        // The all-stages target goes once its source has been spread over the stages, leaving just
        // the per-stage targets in the assignment.
        m_Channels.Unbind(kVertexCompTexCoord);
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    return m_Channels.GetSourceMap() | m_ProgramFlags;
}

// Applying.

const VertexChannelBindings* ShaderPass::ApplyPass(int stateKey, const PropertySheet* sheet, Shader* shader)
{
    if (m_Kind == kShaderPassGrab)
    {
        ApplyGrabPass(m_GrabTextureName);
        return nullptr;
    }
    if (m_Kind != kShaderPassNormal)
        return nullptr;
    // The state comes first because it also binds the programs, and the fragment check below asks
    // the device what is bound now.
    const VertexChannelBindings* programChannels = ApplyFixedFunctionState(stateKey, sheet, shader);
    GfxDevice& device = GetGfxDevice();
    // A bound fragment program replaces the texture stages, so the combiners are set only without
    // one.
    if (!device.HasShaderBound(kShaderFragment) && m_Combiners.IsValid())
        device.SetTextureCombiners(m_Combiners, sheet);
    // The pass's own assignment is returned as it stands. Nothing here builds it, so GetChannels
    // must have run first for a pass that relies on fixed-function channels.
    return programChannels ? programChannels : &m_Channels;
}

// The hashes.

uint32_t ShaderPass::HashProgramParameters(const PropertySheet* sheet, ShaderKeywordSet keywords)
{
    // The head: the pass and the caller's keyword set (as two 32-bit
    // halves); 12 bytes with 32-bit pointers, 16 here.
    struct Head
    {
        const ShaderPass* pass;
        uint32_t keywordsLow;
        uint32_t keywordsHigh;
    };
    // 8 + 4 + 4 bytes fill the struct exactly, so no padding with undefined content gets into the
    // hash.
    static_assert(sizeof(Head) == 16, "the hash head holds an 8-byte pointer");

    GpuProgramParameters* params[kShaderTypeCount] = {};
    size_t total = sizeof(Head);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (!m_Programs[stage])
            continue;
        // The variant follows the global keywords, as it does when drawing, while the caller's
        // keyword set only goes into the head.
        GpuProgramVariant* variant = m_Programs[stage]->FindVariant(GetGlobalShaderKeywordSet());
        if (variant && variant->GetParams(0))
        {
            params[stage] = variant->GetParams(0);
            total += size_t(params[stage]->GetValuesSize());
        }
    }
    // Up to 2000 bytes, head included, fit on the stack; 2001 go to the temporary heap buffer.
    uint8_t stackBuffer[kStackHashBuffer];
    dynamic_array<uint8_t> heapBuffer(kMemTempAlloc);
    uint8_t* buffer = stackBuffer;
    if (total > sizeof(stackBuffer))
    {
        heapBuffer.resize_uninitialized(total);
        buffer = heapBuffer.data();
    }
    const Head head{this, uint32_t(keywords.GetMask()), uint32_t(keywords.GetMask() >> 32)};
    std::memcpy(buffer, &head, sizeof(head));
    uint8_t* out = buffer + sizeof(head);
    // Each call returns the end of what it wrote, so the stages' values lie one after another in
    // stage order. Stages without a variant or parameters add nothing.
    for (GpuProgramParameters* p : params)
    {
        if (p)
            out = p->PrepareValues(sheet, out, out, nullptr, nullptr);
    }
    // The length is what was really written, not the estimate in total. As the pass's address is
    // part of the input, the hash is meaningful only while this pass exists and must not be stored
    // between runs.
    return MurmurHash2A(buffer, size_t(out - buffer), kPropertyHashSeed);
}

uint32_t HashFloatProperties(const dynamic_array<int>& ids, const PropertySheet* sheet)
{
    if (ids.empty())
        return 0;
    // 2000 / 4 gives room for 500 floats; a list of 501 ids uses the heap buffer.
    float stackBuffer[kStackHashBuffer / sizeof(float)];
    dynamic_array<float> heapBuffer(kMemTempAlloc);
    float* values = stackBuffer;
    if (ids.size() > sizeof(stackBuffer) / sizeof(float))
    {
        heapBuffer.resize_uninitialized(ids.size());
        values = heapBuffer.data();
    }
    // The values alone are hashed, in list order, without their ids. Two different lists with the
    // same values therefore hash alike, so hashes should be compared only for one and the same
    // list.
    for (size_t i = 0; i < ids.size(); ++i)
        values[i] = *LookupFloat(sheet, ShaderPropertyName(ids[i]));
    return MurmurHash2A(values, ids.size() * sizeof(float), kPropertyHashSeed);
}
