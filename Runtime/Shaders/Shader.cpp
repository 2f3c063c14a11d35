/*
 * Turns shader text into parsed forms and decides which form each Shader object renders with. A
 * shader either owns its form or borrows the shared default form, and comparing m_Parsed with
 * s_State.defaultForm is how the code tells the two apart before it deletes anything. Parsing may
 * be put off when there is no device or when loading on another thread; EnsureParsed catches up
 * later. Parse replaces the form, and ComputeShadowPasses must follow it, because the cached
 * shadow passes point into that form. Bulk release, reload and shutdown walk the loaded shaders
 * under the same ownership rule.
 */
#include "Runtime/Shaders/Shader.h"

// Notes on the default form.
//
// The error shader's parsed form is the one every shader that cannot run
// renders with. It becomes the default form the first time the error shader
// is found and stays so for the life of the shader runtime: shaders that
// fell back to it keep pointing at it, so it is never replaced nor destroyed
// before the runtime's shutdown, not even when the error shader object is
// destroyed and loaded again (the new object then has an ordinary parsed
// form of its own).
//
// Parsing another shader in the middle of a parse (a fallback, "UsePass",
// a dependency found by name) overwrites the current shader name the
// parser keeps for its messages, so the lookup saves and restores it.
//
// A parsed form that goes away takes its passes' programs with it; the
// materials that recorded those passes into display lists drop the lists
// first (a list names the programs it binds).

#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Shaders/Language/ShaderParseTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderObjectsHooks.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
const char* const kErrorShaderName = "Internal-ErrorShader.shader";
const char* const kClearShaderName = "Internal-Clear.shader";

// The shader runtime's process-wide state, as it is at process start.
struct ShaderRuntimeState
{
    // Makes StartShaderRuntime a one-time step. CleanupShaderRuntime resets it, so the next shader
    // constructed starts the runtime again.
    bool started = false;
    // Null until GetErrorShader has found and parsed the error shader. From then on it belongs to
    // this state, and CleanupShaderRuntime is the place that deletes it.
    ParsedShader* defaultForm = nullptr;
    // This cache and the next do not own their shader. The destructor of Shader clears them so
    // that they cannot dangle.
    Shader* errorShader = nullptr;
    Shader* clearShader = nullptr;
    // Ids instead of pointers, because a shader may be destroyed between the request and the
    // release.
    std::vector<int> pendingRelease; // instance ids
};
ShaderRuntimeState s_State;

// What the runtime model asks of the shader objects.
class ShaderObjects final : public ShaderObjectsHooks
{
public:
    ParsedShader* FindShaderForReference(const char* name, ShaderDependencies* dependencies, bool baked) override
    {
        // The leading colons pick the free function; without them the name would mean this method.
        Shader* shader = ::FindShaderForReference(name, dependencies, baked);
        return shader ? shader->GetParsedForm() : nullptr;
    }
    void ClearDependencies(ShaderDependencies* dependencies) override
    {
        if (dependencies)
            dependencies->shaders.clear();
    }
    ShaderPass* GetErrorShaderPass() override
    {
        // Called for its side effect: the first successful call sets the default form that is read
        // next.
        Shader::GetErrorShader();
        ParsedShader* form = s_State.defaultForm;
        if (!form || form->GetSubShaderCount() == 0)
            return nullptr;
        SubShader& active = form->GetActiveSubShader();
        return active.GetPassArraySize() > 0 ? active.GetPass(0) : nullptr;
    }
    void ScheduleParsedShaderRelease(Shader* shader) override { Shader::ScheduleParsedShaderRelease(shader); }
};
ShaderObjects s_ShaderObjects;

void StartShaderRuntime()
{
    if (s_State.started)
        return;
    s_State.started = true;
    ParsedShader::StoreGlobalMaximumLOD(2147483647);
    InitializeShaderPropertyGlobals();
    SetShaderObjectsHooks(&s_ShaderObjects);
}

void ResetShaderRuntimeForTests()
{
    CleanupShaderRuntime();
}
// After the objects are destroyed (their destructors compare against the
// default form) and before the device goes (the default form's passes give
// their programs back to it).
const bool s_ShaderRuntimeResetRegistered =
    RegisterStateReset(ResetShaderRuntimeForTests, kStateResetGraphicsDevice + 1);

// Every loaded shader.
std::vector<Shader*> CollectLoadedShaders()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID::Shader, &objects, false);
    std::vector<Shader*> shaders;
    shaders.reserve(objects.size());
    for (Object* object : objects)
    {
        if (Shader* shader = dynamic_cast<Shader*>(object))
            shaders.push_back(shader);
    }
    return shaders;
}

// A built-in shader, found once and cached.
Shader* FindBuiltinShader(Shader*& cache, const char* name)
{
    // A failed search leaves the cache null, so the next call searches again.
    if (!cache)
        cache = dynamic_cast<Shader*>(GetBuiltinResourcesInterface().Find(int(ClassID::Shader), name));
    return cache;
}

// Keeps the parser's current shader name across a nested parse.
class CurrentShaderNameScope
{
public:
    // Takes a copy of the text, since a nested parse overwrites the parser's current name.
    CurrentShaderNameScope() : m_Saved(GetLastParsedShaderName()) {}
    ~CurrentShaderNameScope() { SetLastParsedShaderName(m_Saved.c_str()); }

private:
    std::string m_Saved;
};
} // namespace

// Construction and destruction.

Shader::Shader(MemoryLabel label, ObjectCreationMode creationMode) : TextAsset(label, creationMode)
{
    // The first shader constructed starts the runtime. The default form may still be null here,
    // and the new shader then begins without a form.
    if (!s_State.defaultForm)
        StartShaderRuntime();
    m_Parsed = s_State.defaultForm;
    // ComputeShadowPasses also selects the active sub-shader of the form, which is shared here, so
    // it is not run for a shader created off the main thread.
    if (creationMode != kCreateObjectFromNonMainThread && m_Parsed)
        ComputeShadowPasses();
    (void)s_ShaderRuntimeResetRegistered;
}

// The form goes first because DestroyOwnParsedForm still asks whether this is the cached error
// shader. If the form has become the default form it is left alive for the shaders that borrow it.
Shader::~Shader()
{
    DestroyOwnParsedForm();
    if (s_State.errorShader == this)
        s_State.errorShader = nullptr;
    if (s_State.clearShader == this)
        s_State.clearShader = nullptr;
}

// The order of these calls is the stored layout, so moving one changes the format. The alignment
// comes after the flag, which ends the data.
template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    TextAsset::Transfer(transfer);
    transfer.Transfer(m_Dependencies.shaders, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Shader)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Shader)

bool Shader::ReleaseMainThreadResources()
{
    if (m_Parsed && m_Parsed != s_State.defaultForm)
    {
        // Recorded passes are dropped before the programs they name are released. The form object
        // itself stays until DestroyOwnParsedForm; the shared default form is not touched, since
        // other shaders still use it.
        ClearMaterialPassCachesOfShader(GetInstanceID(), s_State.errorShader == this);
        m_Parsed->ReleaseDeviceResources();
    }
    return true;
}

void Shader::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    TextAsset::AwakeAfterLoad(awakeMode);
    // Without a device the text is kept and the parse is left to EnsureParsed. The shadow passes
    // are cleared because they may point into the form just destroyed.
    if (!IsGfxDevice())
    {
        DestroyOwnParsedForm();
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        m_ParseDeferred = true;
        return;
    }
    Parse(m_Script.data(), m_Script.size());
    ComputeShadowPasses();
}

void Shader::AwakeOnLoadingThread()
{
    // Gives up the borrowed form and asks for a parse later. This also holds when no default form
    // exists yet, as both pointers are then null.
    if (m_Parsed == s_State.defaultForm)
    {
        m_Parsed = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        m_ParseDeferred = true;
    }
}

const char* Shader::GetName() const
{
    return m_ShaderName.c_str();
}

// The text is stored before the parse, so it is kept even if it fails and later reparses read it
// again. Returns false when the shader ended up on the default form.
bool Shader::SetScript(const std::string& text)
{
    m_Script = text;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(m_Script.data(), m_Script.size());
    ComputeShadowPasses();
    return IsSupported();
}

// Parsing.

void Shader::DestroyOwnParsedForm()
{
    // Only an owned form is deleted. The shadow pass pointers are not reset here, so a caller that
    // keeps the shader alive has to clear or recompute them.
    if (m_Parsed && m_Parsed != s_State.defaultForm)
    {
        // The materials' recorded passes name this form's programs.
        if (GetInstanceID() != 0)
            ClearMaterialPassCachesOfShader(GetInstanceID(), s_State.errorShader == this);
        KAVIO_DELETE(m_Parsed, kMemShader);
    }
    // A borrowed default form stays in place; a pointer to a deleted form becomes null.
    if (m_Parsed != s_State.defaultForm)
        m_Parsed = nullptr;
}

// Overwrites the pointer without deleting, so an owned form must be gone before the call. The
// result is null while there is no default form.
void Shader::SetDefaultForm()
{
    m_Parsed = s_State.defaultForm;
}

// Used at shutdown before the default form is deleted. A shader that kept the pointer would later
// take it for a form of its own, since s_State.defaultForm is null by then, and delete it a second
// time.
void Shader::ForgetDefaultForm()
{
    if (m_Parsed && m_Parsed == s_State.defaultForm)
    {
        m_Parsed = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
    }
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the parse so that a cycle ends: if A falls back to B and B to A, the nested
    // EnsureParsed on A returns at once instead of parsing A again.
    m_ParseDeferred = false;
    DestroyOwnParsedForm();
    ShaderErrors errors;

    // A text whose parse fails before its name is read must not take the
    // name of the shader parsed before it.
    SetLastParsedShaderName("");
    std::unique_ptr<ShaderParseResult> tree;
    const int renderer = IsGfxDevice() ? int(GetGfxDevice().GetRenderer()) : int(kGfxRendererNull);
    // Shaders found by name during this call may be added to m_Dependencies. The result is null
    // when the text yields no form.
    ParsedShader* parsed =
        ParsedShader::CreateFromText(text, length, &m_Dependencies, m_ShaderIsBaked, tree, errors, renderer, this);
    tree.reset();

    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // This is still the shader's own name after nested parses, because the lookups restore it
    // through CurrentShaderNameScope.
    m_ShaderName = GetLastParsedShaderName();

    ParsedShader* defaultForm = s_State.defaultForm;
    // Without fixed-function support, a sub-shader that needs a default pass gets the first pass
    // of the default form. While the error shader is parsed for the first time there is no default
    // form, and the step is skipped.
    if (!gGraphicsCaps.hasFixedFunction && parsed && defaultForm && parsed->GetSubShaderCount() > 0 &&
        defaultForm->GetSubShaderCount() > 0)
    {
        // The active sub-shader has to be chosen before it is fetched on the next line.
        parsed->SelectActiveSubShader();
        SubShader& active = parsed->GetActiveSubShader();
        SubShader& defaultActive = defaultForm->GetActiveSubShader();
        if (active.NeedsDefaultPass() && defaultActive.GetPassArraySize() > 0)
        {
            PrintToLog("WARNING: Shader ");
            PrintToLog("Unsupported: '%s' - Inserting default pass.\n", m_ShaderName.c_str());
            active.InsertDefaultPass(defaultActive.GetPass(0));
        }
    }

    // Three outcomes: no form falls back to the default, a form without sub-shaders is reported,
    // deleted and replaced by the default, and anything else becomes the shader's own form.
    if (!parsed)
    {
        PrintToLog("WARNING: Shader ");
        PrintToLog("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        SetDefaultForm();
    }
    else if (parsed->GetSubShaderCount() == 0)
    {
        PrintToLog("ERROR: Shader ");
        PrintToLog("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        char message[256];
        // A long shader name is cut to fit the 256 bytes, terminator included.
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        ErrorStringObject(message, GetInstanceID());
        KAVIO_DELETE(parsed, kMemShader);
        SetDefaultForm();
    }
    else
        m_Parsed = parsed;
}

// Caches pointers into m_Parsed, so it has to run again whenever the form changes. Without a form
// both stay null.
void Shader::ComputeShadowPasses()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    if (!m_Parsed)
        return;
    m_Parsed->SelectActiveSubShader();
    m_ShadowCasterPass = m_Parsed->FindPassWithLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = m_Parsed->FindPassWithLightMode(kLightModeShadowCollector);
}

// Does nothing unless a parse was put off. It may run in the middle of another shader's parse,
// hence the saved name.
void Shader::EnsureParsed()
{
    if (!m_ParseDeferred)
        return;
    CurrentShaderNameScope keepName;
    Parse(m_Script.data(), m_Script.size());
    ComputeShadowPasses();
}

// Compares pointers and does not parse, so a shader whose parse is deferred needs EnsureParsed
// first. The error shader whose form became the default form answers false.
bool Shader::IsSupported() const
{
    return m_Parsed != s_State.defaultForm;
}

// Queries and set-up.

PropertySheet* Shader::MakeProperties() const
{
    if (!m_Parsed || !m_Parsed->GetDefaultProperties())
        return nullptr;
    // The caller owns the new sheet, which starts from the form's default properties.
    return KAVIO_NEW(PropertySheet, kMemShader, *m_Parsed->GetDefaultProperties());
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Parsed ? m_Parsed->GetActiveSubShaderIndex() : 0;
}

int Shader::GetMaximumLOD() const
{
    return m_Parsed ? m_Parsed->GetMaximumLOD() : -1;
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_Parsed)
        m_Parsed->SetMaximumLOD(lod);
}

namespace
{
// Checks both indices and returns null for one out of range. In a sub-shader with 2 passes, 0 and
// 1 are valid, while 2 and -1 give null. Negative values are rejected before the conversion to
// size_t.
ShaderPass* FindPass(const ParsedShader* parsed, int subShaderIndex, int passIndex)
{
    if (!parsed || subShaderIndex < 0 || size_t(subShaderIndex) >= parsed->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = parsed->GetSubShader(size_t(subShaderIndex));
    if (passIndex < 0 || size_t(passIndex) >= subShader.GetPassArraySize())
        return nullptr;
    return subShader.GetPass(size_t(passIndex));
}
} // namespace

// For a pass that does not exist nothing is applied and the result is null.
const VertexChannelBindings* Shader::SetPass(int subShaderIndex, int passIndex, int stateKey,
                                             const PropertySheet* sheet)
{
    ShaderPass* pass = FindPass(m_Parsed, subShaderIndex, passIndex);
    return pass ? pass->ApplyPass(stateKey, sheet, this) : nullptr;
}

// A missing pass, a grab pass and a pass whose state depends on the material all answer false.
bool Shader::IsPassStateCacheable(int subShaderIndex, int passIndex) const
{
    const ShaderPass* pass = FindPass(m_Parsed, subShaderIndex, passIndex);
    return pass && pass->GetKind() != kShaderPassGrab && !pass->StateDependsOnMaterial();
}

// A sub-shader that cannot cast shadows gives null even if the shader has a caster pass elsewhere.
// Otherwise its own caster pass is preferred, and a negative index means it has none and the pass
// cached by ComputeShadowPasses is used.
ShaderPass* Shader::GetShadowCasterPass(int subShaderIndex) const
{
    if (!m_Parsed || subShaderIndex < 0 || size_t(subShaderIndex) >= m_Parsed->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = m_Parsed->GetSubShader(size_t(subShaderIndex));
    if (!subShader.CanCastShadows())
        return nullptr;
    if (subShader.GetShadowCasterPass() >= 0)
        return subShader.GetPass(size_t(subShader.GetShadowCasterPass()));
    return m_ShadowCasterPass;
}

// The same choice as for the caster pass, but without the CanCastShadows test.
ShaderPass* Shader::GetShadowCollectorPass(int subShaderIndex) const
{
    if (!m_Parsed || subShaderIndex < 0 || size_t(subShaderIndex) >= m_Parsed->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = m_Parsed->GetSubShader(size_t(subShaderIndex));
    if (subShader.GetShadowCollectorPass() >= 0)
        return subShader.GetPass(size_t(subShader.GetShadowCollectorPass()));
    return m_ShadowCollectorPass;
}

// Returns the first sub-shader whose tag has exactly this value, or -1. A sub-shader without the
// tag does not match.
int Shader::FindSubShaderWithTagValue(int tagID, int valueID) const
{
    if (!m_Parsed)
        return -1;
    for (size_t i = 0; i < m_Parsed->GetSubShaderCount(); ++i)
    {
        const ShaderPassTagMap& tags = m_Parsed->GetSubShader(i).GetTags();
        auto it = tags.find(tagID);
        if (it != tags.end() && it->second == valueID)
            return int(i);
    }
    return -1;
}

Shader* Shader::GetDependency(const std::string& name)
{
    if (!m_Parsed)
        return nullptr;
    const std::string* shaderName = m_Parsed->FindDependencyShaderName(name.c_str());
    if (!shaderName || shaderName->empty())
        return nullptr;
    // An unbaked shader that is found is also recorded in m_Dependencies. A baked one can find
    // only what is already recorded there.
    return FindShaderForReference(shaderName->c_str(), &m_Dependencies, m_ShaderIsBaked);
}

// The process-wide state.

Shader* Shader::GetErrorShader()
{
    // Without a device the shader is returned unparsed, and no parse is started here.
    Shader* shader = FindBuiltinShader(s_State.errorShader, kErrorShaderName);
    if (shader && IsGfxDevice())
        shader->EnsureParsed();
    // Promotes the form once. From here on the ownership test in DestroyOwnParsedForm treats it as
    // shared, so destroying the error shader leaves it alive.
    if (shader && !s_State.defaultForm && shader->m_Parsed)
        s_State.defaultForm = shader->m_Parsed;
    return shader;
}

Shader* Shader::GetClearShader()
{
    return FindBuiltinShader(s_State.clearShader, kClearShaderName);
}

ParsedShader* Shader::GetDefaultParsedForm()
{
    return s_State.defaultForm;
}

int Shader::GetGlobalMaximumLOD()
{
    return ParsedShader::GetGlobalMaximumLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == ParsedShader::GetGlobalMaximumLOD())
        return;
    ParsedShader::StoreGlobalMaximumLOD(lod);
    // Each loaded form chooses its active sub-shader again under the new limit. An unchanged value
    // returns above and saves this walk.
    for (Shader* shader : CollectLoadedShaders())
    {
        if (shader->m_Parsed)
            shader->m_Parsed->SelectActiveSubShader();
    }
}

// Only queues the request; the form lives until ReleasePendingParsedShaders runs.
void Shader::ScheduleParsedShaderRelease(Shader* shader)
{
    if (shader)
        s_State.pendingRelease.push_back(shader->GetInstanceID());
}

void Shader::ReleasePendingParsedShaders()
{
    if (s_State.pendingRelease.empty())
        return;
    std::vector<int> pending;
    // Swapping empties the queue first, so a request made during the loop waits for the next call
    // and cannot disturb the iteration.
    pending.swap(s_State.pendingRelease);
    for (int instanceID : pending)
    {
        Shader* shader = dynamic_cast<Shader*>(Object::FindByInstanceID(instanceID));
        // Skips shaders that are gone or already on the default form. A shader queued twice is
        // therefore released once: the second time it is found on the default form.
        if (!shader || shader->m_Parsed == s_State.defaultForm)
            continue;
        shader->DestroyOwnParsedForm();
        shader->SetDefaultForm();
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCollectorPass = nullptr;
    }
    ClearAllMaterialPassCaches();
}

// The list receives every loaded shader, including those on the default form, which keep it. Pass
// it on to ReparseAllShaders while these shaders are still alive, as it holds plain pointers.
void Shader::UnloadAllParsedShaders(std::vector<Shader*>& outShaders)
{
    outShaders = CollectLoadedShaders();
    for (Shader* shader : outShaders)
    {
        if (shader->m_Parsed == s_State.defaultForm)
            continue;
        shader->DestroyOwnParsedForm();
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCollectorPass = nullptr;
        // Lets a shader that is needed early, such as a fallback of one being reparsed, be parsed
        // on demand by EnsureParsed.
        shader->m_ParseDeferred = true;
    }
    ClearAllMaterialPassCaches();
}

void Shader::ReparseAllShaders(const std::vector<Shader*>& shaders)
{
    for (Shader* shader : shaders)
    {
        // The cached error shader is left out because its form may be the default form others
        // borrow. If it has a form of its own, unloading has marked it deferred and GetErrorShader
        // parses it again.
        if (shader == s_State.errorShader)
            continue;
        shader->Parse(shader->m_Script.data(), shader->m_Script.size());
        shader->ComputeShadowPasses();
    }
    // Runs last, when the reparsed forms are in place.
    UpdateAllMaterialPropertyHashes();
}

void Shader::ReloadAllShaders()
{
    std::vector<Shader*> shaders;
    UnloadAllParsedShaders(shaders);
    ReparseAllShaders(shaders);
}

// Lookups by name.

Shader* FindShaderForReference(const char* name, ShaderDependencies* dependencies, bool baked)
{
    if (!name)
        return nullptr;
    Shader* result = nullptr;
    {
        CurrentShaderNameScope keepName;
        const std::string wanted(name);
        if (baked)
        {
            const char* replacement = FindLegacyShaderName(wanted);
            // The conditional yields a temporary copy of the list, so a nested parse that changes
            // the original cannot invalidate this loop. A null list is treated as empty.
            for (const PPtr<Shader>& reference : dependencies ? dependencies->shaders : std::vector<PPtr<Shader>>())
            {
                Shader* candidate = reference.Resolve();
                if (!candidate)
                    continue;
                // A shader's name comes from its parse, so the candidate has to be parsed before
                // names are compared.
                candidate->EnsureParsed();
                // A baked reference to " Glossy" also accepts a dependency named "Specular". The
                // first match in the list is taken.
                if (candidate->GetShaderName() == wanted ||
                    (replacement && candidate->GetShaderName() == replacement))
                {
                    result = candidate;
                    break;
                }
            }
        }
        else if (ScriptMapper* mapper = GetScriptMapper())
            result = mapper->FindShader(wanted);
    }
    if (!result)
        return nullptr;
    // A shader from the mapper may not be parsed yet. EnsureParsed protects the current name
    // itself, so the closed scope above is not needed here.
    result->EnsureParsed();
    if (!baked && dependencies)
    {
        bool present = false;
        // Compared by instance id, so a shader used several times is recorded once.
        for (const PPtr<Shader>& reference : dependencies->shaders)
            present = present || reference.GetInstanceID() == result->GetInstanceID();
        if (!present)
            dependencies->shaders.push_back(PPtr<Shader>(result));
    }
    return result;
}

// Takes the runtime down in order: borrowers drop the default form, the form is deleted, and only
// then do the property names, tags and keywords go.
void CleanupShaderRuntime()
{
    if (ParsedShader* defaultForm = s_State.defaultForm)
    {
        // The error shader, and any shader still alive on the default form,
        // forget it before it goes.
        for (Shader* shader : CollectLoadedShaders())
            shader->ForgetDefaultForm();
        // Cleared before the deletion, so code that runs meanwhile no longer finds the form here.
        s_State.defaultForm = nullptr;
        KAVIO_DELETE(defaultForm, kMemShader);
    }
    // Also drops the cached shaders and any queued releases.
    s_State = ShaderRuntimeState();
    // Hooks that someone else has installed are left in place.
    if (&GetShaderObjectsHooks() == &s_ShaderObjects)
        SetShaderObjectsHooks(nullptr);
    CleanupShaderPropertyGlobals();
    CleanupShaderPropertyNames();
    ClearShaderTags();
    DestroyKeywordRegistry();
    SetLastParsedShaderName("");
}
