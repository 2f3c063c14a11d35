/*
 * Turns a parse tree into a shader whose sub-shaders can run on the current device. CreateFromText
 * parses and hands over to CreateChecked, which refuses a shader left without sub-shaders.
 * CreateFromParseTree does the building in a fixed order: the default sheet, the text's own
 * sub-shaders, copies of the fallback's, then the pruning. The sheet must come first because the
 * pass checks read it, and the pruning last because it also judges the copies. Passes are
 * reference-counted and shared between sub-shaders, so every array entry stands for one reference.
 * Other shaders are reached through a single hooks slot.
 */
#include "Runtime/Shaders/ParsedShader.h"

// Notes on checking a sub-shader's passes.
//
// A device with a fixed-function pipeline can fall back to an older
// sub-shader, so there one unsupported pass (other than a shadow pass or the
// RGBM-lightmap pass, which the render loops can do without) rejects the
// whole sub-shader silently and the next one is tried. A device without one
// often has nothing older to fall back to: the unsupported passes are
// removed with a message, and a sub-shader whose remaining passes are all
// shadow passes is kept and gets the default form's first pass in front (the
// shader objects insert it). An unsupported shadow pass always stays in the
// array, only the pass count shrinks.

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/OwnerInterface.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ShaderParseTree.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderObjectsHooks.h"
#include "Runtime/Shaders/ShaderTags.h"

// The shader objects' hooks.

namespace
{
OwnerInterfaceSlot<ShaderObjectsHooks> s_ShaderObjectsHooks;
// Null puts the slot back to its state before installation, in which no referenced shader is
// found.
void RestoreNullShaderObjectsHooks()
{
    s_ShaderObjectsHooks.Set(nullptr);
}
// Exists for its initialiser, which registers the reset during static initialisation.
const bool s_HooksResetRegistered = RegisterStateReset(RestoreNullShaderObjectsHooks, kStateResetSubsystems);
} // namespace

ShaderObjectsHooks& GetShaderObjectsHooks()
{
    return s_ShaderObjectsHooks.Get();
}

void SetShaderObjectsHooks(ShaderObjectsHooks* hooks)
{
    s_ShaderObjectsHooks.Set(hooks);
}

namespace
{
// The shader name always fills the first %s and the pass name the second. A format with a single
// %s leaves the extra argument unread, so the null default is fine only for those.
void PrintUnsupported(const char* format, const char* passName = nullptr)
{
    PrintToLog("WARNING: Shader ");
    PrintToLog(format, GetLastParsedShaderName().c_str(), passName);
}

bool IsShadowPass(const ShaderPass& pass, int32_t lightModeTag)
{
    // -1 means that the pass has no light mode tag, so it is no shadow pass.
    const int32_t value = pass.FindTag(lightModeTag);
    return value != -1 && (value == GetShaderTagID("SHADOWCASTER") || value == GetShaderTagID("SHADOWCOLLECTOR"));
}

// "UsePass" (a shader name, a slash, a pass name): the passes of that name
// in the first sub-shader of the named shader, shared. Answers how many were
// appended.
int AppendUsePass(SubShader& subShader, const std::string& text, ShaderDependencies* dependencies, bool baked,
                  ShaderErrors& errors)
{
    // Shader names may contain slashes themselves, so the last one separates: "A/B/BASE" gives
    // shader "A/B" and pass "BASE". "/BASE" is refused because its shader name would be empty.
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + text + "'", -1, false);
        return 0;
    }
    // The whole shader name, however long: a cut name would find another
    // shader or none.
    const std::string shaderName = text.substr(0, slash);
    const std::string passName = text.substr(slash + 1);
    ParsedShader* other = GetShaderObjectsHooks().FindShaderForReference(shaderName.c_str(), dependencies, baked);
    if (!other || other->GetSubShaderCount() == 0)
        return 0;
    const SubShader& first = other->GetSubShader(0);
    int appended = 0;
    // Searches the whole array, including shadow passes the other shader no longer counts. A
    // borrowed pass is counted afresh here and judged again when the borrowing sub-shader is
    // checked.
    for (size_t i = 0; i < first.GetPassArraySize(); ++i)
    {
        ShaderPass* pass = first.GetPass(i);
        if (pass->GetName() == passName)
        {
            // AppendPass takes over a reference, and the one held by the other shader must stay
            // with it, so a new one is needed.
            pass->Retain();
            subShader.AppendPass(pass);
            ++appended;
        }
    }
    return appended;
}
} // namespace

// Sub-shaders.

SubShader::SubShader() : m_Passes(kMemShader), m_PropertyIDs(kMemShader) {}

SubShader::~SubShader()
{
    // Drops only this array's references; a pass shared with another sub-shader lives on there.
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

void SubShader::AppendPass(ShaderPass* pass)
{
    m_Passes.push_back(pass);
    ++m_PassCount;
}

// Unlike AppendPass this takes its own reference, so the caller keeps the one it has. Every pass
// already in the array moves up by one, so indices taken earlier no longer fit.
void SubShader::InsertDefaultPass(ShaderPass* pass)
{
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_PassCount;
}

// Meant for a pass that is still counted, since the array and the count shrink together. The
// release comes first because erasing only drops the pointer.
void SubShader::RemovePass(size_t i)
{
    m_Passes[i]->Release();
    m_Passes.erase(m_Passes.begin() + i);
    --m_PassCount;
}

SubShader* SubShader::CreateFromParseTree(const ShaderParseSubShader& node, ShaderDependencies* dependencies,
                                          bool baked, ShaderErrors& errors, Shader*)
{
    SubShader* subShader = KAVIO_NEW(SubShader, kMemShader);
    subShader->m_LOD = node.lod;
    subShader->m_Tags = node.tags;
    for (const auto& entry : node.passes)
    {
        switch (entry->kind)
        {
        case ShaderParsePassBase::kPass:
            subShader->AppendPass(ShaderPass::CreateFromParseTree(static_cast<const ShaderParsePass&>(*entry), errors,
                                                                  subShader->m_PropertyIDs));
            break;
        case ShaderParsePassBase::kUsePass:
            if (AppendUsePass(*subShader, static_cast<const ShaderParseUsePass&>(*entry).name, dependencies, baked,
                              errors) == 0)
            {
                // One reference that borrows nothing gives up the whole sub-shader. Deleting it
                // releases the passes gathered so far; CreateFromParseTree skips the null and goes
                // on with the next node.
                KAVIO_DELETE(subShader, kMemShader);
                return nullptr;
            }
            break;
        case ShaderParsePassBase::kGrabPass:
            subShader->AppendPass(ShaderPass::CreateGrabPass(static_cast<const ShaderParseGrabPass&>(*entry)));
            break;
        }
    }
    return subShader;
}

SubShader* SubShader::CopyForFallback() const
{
    SubShader* copy = KAVIO_NEW(SubShader, kMemShader);
    for (ShaderPass* pass : m_Passes)
    {
        // Both sub-shaders now hold their own reference, so either may be destroyed first.
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    copy->m_PassCount = m_PassCount;
    copy->m_Tags = m_Tags;
    copy->m_ChannelUnion = m_ChannelUnion;
    copy->m_LOD = m_LOD;
    copy->m_CanCastShadows = m_CanCastShadows;
    copy->m_ShadowCasterPass = m_ShadowCasterPass;
    copy->m_ShadowCollectorPass = m_ShadowCollectorPass;
    return copy;
}

bool SubShader::CheckPasses(const PropertySheet* defaultSheet)
{
    const int32_t lightModeTag = GetShaderTagID("LIGHTMODE");
    // Set only where a pass is removed with a message. Passes that are merely uncounted or
    // silently dropped leave it false, and the sub-shader is then accepted without the tests after
    // the loop.
    bool removed = false;
    // The index advances only past passes that stay. With A, B, C and B removed at index 1, C
    // moves to index 1 and is checked next.
    for (size_t i = 0; i < m_Passes.size();)
    {
        ShaderPass& pass = *m_Passes[i];
        if (pass.IsSupported(defaultSheet))
        {
            ++i;
            continue;
        }
        if (IsShadowPass(pass, lightModeTag))
        {
            --m_PassCount;
            ++i;
            continue;
        }
        if (gGraphicsCaps.hasFixedFunction)
        {
            if (pass.FindTag(lightModeTag) == GetShaderTagID("VertexLMRGBM"))
            {
                RemovePass(i);
                continue;
            }
            // Earlier removals are not undone; the pruning loop deletes a refused sub-shader, so
            // its half-checked array is not used again.
            return false;
        }
        // Logged before the removal, which may free the pass and the name with it.
        PrintUnsupported("Unsupported: '%s' - Pass '%s' removed.\n", pass.GetName().c_str());
        RemovePass(i);
        removed = true;
    }
    if (!removed)
        return true;
    if (m_Passes.empty())
    {
        PrintUnsupported("Unsupported: '%s' - All passes removed\n");
        return false;
    }
    // The array is not empty here, so a result of true means that at least one shadow pass is
    // left.
    bool onlyShadowPasses = true;
    for (const ShaderPass* pass : m_Passes)
        onlyShadowPasses = onlyShadowPasses && IsShadowPass(*pass, lightModeTag);
    // With an unsupported pass B and a shadow pass S, B goes and the sub-shader is kept for S.
    // With a supported ordinary pass A beside them, A survives the removal of B but the sub-shader
    // is still refused below.
    if (onlyShadowPasses)
    {
        m_NeedsDefaultPass = true;
        return true;
    }
    PrintUnsupported("Unsupported: '%s' - Has unsupported passes\n");
    return false;
}

void SubShader::ComputeChannelUnion(const PropertySheet* defaultSheet)
{
    // Starting from zero discards a union copied from a fallback. Channel masks 3 and 9 give 11.
    m_ChannelUnion = 0;
    for (ShaderPass* pass : m_Passes)
        m_ChannelUnion |= pass->GetChannels(defaultSheet);
}

// Parsed shaders.

ParsedShader::ParsedShader() : m_StateProperties(kMemShader) {}

ParsedShader::~ParsedShader()
{
    // Still null when BuildDefaultProperties has not run.
    if (m_DefaultProperties)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        KAVIO_DELETE(subShader, kMemShader);
}

ParsedShader* ParsedShader::CreateFromText(const char* text, size_t length, ShaderDependencies* dependencies,
                                           bool baked, std::unique_ptr<ShaderParseResult>& outTree,
                                           ShaderErrors& errors, int renderer, Shader* shader)
{
    // Records left from an earlier build would otherwise trip the error test below and refuse good
    // text.
    errors.RemoveNonKept();
    outTree = ParseShaderText(text, length, renderer, errors);
    // When only the error list refuses the shader, the tree stays in outTree for the caller.
    if (!outTree || errors.HasErrors())
        return nullptr;
    return CreateChecked(*outTree, dependencies, baked, errors, shader);
}

ParsedShader* ParsedShader::CreateChecked(const ShaderParseResult& tree, ShaderDependencies* dependencies, bool baked,
                                          ShaderErrors& errors, Shader* shader)
{
    ParsedShader* parsed = CreateFromParseTree(tree, dependencies, baked, errors, shader);
    if (!parsed->m_SubShaders.empty())
        return parsed;
    // With Fallback Off, ending up without a sub-shader is an accepted outcome: the caller still
    // gets null, but no message is added.
    if (!tree.fallbackOff)
        errors.Add("No subshaders can run on this graphics card", -1, true);
    KAVIO_DELETE(parsed, kMemShader);
    return nullptr;
}

void ParsedShader::BuildDefaultProperties(const ShaderParseResult& tree)
{
    // The reference that comes with the new sheet is the one the destructor releases.
    m_DefaultProperties = KAVIO_NEW(PropertySheet, kMemShader);
    PropertySheet& sheet = *m_DefaultProperties;
    for (const ShaderPropertyDesc& desc : tree.properties)
    {
        const ShaderPropertyName id(desc.name.c_str());
        const Vector4f vector(desc.defaults[0], desc.defaults[1], desc.defaults[2], desc.defaults[3]);
        switch (desc.kind)
        {
        case ShaderPropertyDesc::kColor:
            sheet.AddColorProperty(id);
            sheet.SetVector(id, vector);
            break;
        case ShaderPropertyDesc::kVector: sheet.SetVector(id, vector); break;
        case ShaderPropertyDesc::kTexture:
        {
            TexEnv& env = sheet.GetOrCreateTexEnv(id);
            env.ResetMatrix();
            env.m_TextureDimension = desc.textureDimension;
            env.m_RequiredDimension = desc.textureDimension;
            // Names are kept as property ids, with -1 for no name, so an empty text is never
            // turned into an id. The identity flag below is true exactly when there is no matrix
            // name.
            env.m_DefaultTextureName =
                desc.defaultTextureName.empty() ? -1 : ShaderPropertyName(desc.defaultTextureName.c_str()).m_ID;
            env.m_MatrixName =
                desc.textureMatrixName.empty() ? -1 : ShaderPropertyName(desc.textureMatrixName.c_str()).m_ID;
            env.m_IdentityMatrix = desc.textureMatrixName.empty();
            env.m_UVScaleX = 1;
            env.m_UVScaleY = 1;
            env.m_MipBias = 0;
            env.m_TexGen = desc.texGenMode;
            break;
        }
        // All remaining kinds are single numbers: defaults of (0.5, 0, 0, 0) store 0.5.
        default: sheet.SetFloat(id, desc.defaults[0]); break;
        }
    }
}

ParsedShader* ParsedShader::CreateFromParseTree(const ShaderParseResult& tree, ShaderDependencies* dependencies,
                                                bool baked, ShaderErrors& errors, Shader* shader)
{
    ShaderObjectsHooks& hooks = GetShaderObjectsHooks();
    // Must precede the sub-shader, fallback and dependency lookups, which are all handed the same
    // dependencies object. A baked shader keeps the entries it came with.
    if (!baked)
        hooks.ClearDependencies(dependencies);
    ParsedShader* parsed = KAVIO_NEW(ParsedShader, kMemShader);
    // A shader naming itself keeps an empty fallback name, so AppendFallback returns at once. The
    // error alone does not stop the build, because CreateChecked looks only at the sub-shaders
    // left.
    if (!tree.fallback.empty() && tree.fallback == tree.name)
        errors.Add(Format("can't fallback to the same shader name '%s'", tree.name.c_str()), -1, true);
    else
        parsed->m_FallbackName = tree.fallback;
    parsed->m_CustomEditorName = tree.customEditor;
    parsed->m_Dependencies = tree.dependencies;
    parsed->BuildDefaultProperties(tree);
    for (const auto& node : tree.subShaders)
    {
        if (SubShader* subShader = SubShader::CreateFromParseTree(*node, dependencies, baked, errors, shader))
            parsed->m_SubShaders.push_back(subShader);
    }
    parsed->AppendFallback(dependencies, baked);
    parsed->ResolveDependenciesAndPrune(dependencies, baked);
    return parsed;
}

void ParsedShader::AppendFallback(ShaderDependencies* dependencies, bool baked)
{
    if (m_FallbackName.empty())
        return;
    ParsedShader* fallback =
        GetShaderObjectsHooks().FindShaderForReference(m_FallbackName.c_str(), dependencies, baked);
    // Not fatal: the shader goes on with its own sub-shaders.
    if (!fallback)
    {
        PrintToLog("Shader '%s': fallback shader '%s' not found\n", GetLastParsedShaderName().c_str(),
                   m_FallbackName.c_str());
        return;
    }
    m_SubShaders.reserve(m_SubShaders.size() + fallback->m_SubShaders.size());
    // The fallback's list already holds copies from its own fallback, so chains flatten. If A
    // falls back to B and B to C, each with one usable sub-shader, B has two and A ends with
    // three.
    for (const SubShader* subShader : fallback->m_SubShaders)
        m_SubShaders.push_back(subShader->CopyForFallback());
}

void ParsedShader::ResolveDependenciesAndPrune(ShaderDependencies* dependencies, bool baked)
{
    ShaderObjectsHooks& hooks = GetShaderObjectsHooks();
    for (const auto& dependency : m_Dependencies)
    {
        // The shader found is only tested for null and not kept; a missing one costs a log line
        // and nothing else.
        if (!hooks.FindShaderForReference(dependency.second.c_str(), dependencies, baked))
            PrintToLog("Shader '%s': dependency '%s' shader '%s' not found\n", GetLastParsedShaderName().c_str(),
                       dependency.first.c_str(), dependency.second.c_str());
    }
    // The test reads the old value before the decrement, so three sub-shaders are visited as 2, 1,
    // 0 and an empty list not at all, without the unsigned index wrapping inside the loop. Going
    // backwards, an erase moves only entries already checked.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (!m_SubShaders[i]->CheckPasses(m_DefaultProperties))
        {
            // The vector holds plain pointers, so erasing the entry would not destroy the
            // sub-shader.
            KAVIO_DELETE(m_SubShaders[i], kMemShader);
            m_SubShaders.erase(m_SubShaders.begin() + ptrdiff_t(i));
        }
    }
    // Runs after the pruning so that dropped passes add neither channels nor state properties. The
    // property list gathers over all sub-shaders, uncounted shadow passes included.
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->ComputeChannelUnion(m_DefaultProperties);
        for (size_t p = 0; p < subShader->GetPassArraySize(); ++p)
            subShader->GetPass(p)->CollectStateProperties(m_DefaultProperties, m_StateProperties);
    }
}

void ParsedShader::ReleaseDeviceResources()
{
    for (SubShader* subShader : m_SubShaders)
    {
        // A pass borrowed by "UsePass" or shared with a fallback is the same object in the other
        // shader, so its device objects go for that shader too.
        for (size_t p = 0; p < subShader->GetPassArraySize(); ++p)
            subShader->GetPass(p)->ReleaseDeviceResources();
    }
}

void ParsedShader::PrepareStateForKey(int stateKey, const PropertySheet* sheet)
{
    // Covers every sub-shader and whole pass arrays, not just the active sub-shader, so the result
    // does not depend on the current selection.
    for (SubShader* subShader : m_SubShaders)
    {
        for (size_t p = 0; p < subShader->GetPassArraySize(); ++p)
            subShader->GetPass(p)->GetOrCreateDeviceStates(stateKey, sheet);
    }
}
