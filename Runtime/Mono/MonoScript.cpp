/*
 * Turns a stored class name, namespace and assembly name into a runtime class and a reference to
 * that class's shared cache. The names arrive through Transfer or Init; awakening then calls
 * Rebuild, which checks them, asks the manager for the class and swaps the cache reference. The
 * names must therefore be in place before the script awakens. A script made at run time for a
 * known class takes the same path: its names are read off the class and looked up again.
 */
#include "Runtime/Mono/MonoScript.h"

#include <type_traits>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// Version 1 data names the assembly by an identifier.
void ConvertAssemblyIdentifier(const std::string& identifier, std::string& assemblyName, std::string& nameSpace)
{
    // Only the two special identifiers set the namespace. Any other leaves it as it was: "CSharp"
    // gives just "Assembly - CSharp.dll".
    if (identifier == "Kavio Engine Special")
    {
        assemblyName = "KavioEngine.dll";
        nameSpace = "KavioEngine";
    }
    else if (identifier == "Kavio Editor Special")
    {
        assemblyName = "KavioEditor.dll";
        nameSpace = "KavioEditor";
    }
    else
        assemblyName = "Assembly - " + identifier + ".dll";
}

// A name the runtime can be asked about: not too long, UTF-8 without
// control characters. Anything else names no class.
bool IsUsableName(const std::string& name)
{
    if (name.size() > MonoScript::kMaxNameLength)
        return false;
    size_t i = 0;
    while (i < name.size())
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        // How many continuation bytes the lead byte asks for, or -1 when it cannot lead: 0xC3 >> 5
        // is 6, so one byte follows, while 0x80 fits no pattern and is refused.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= name.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(name[i + size_t(k)]) & 0xc0) != 0x80)
                return false;
        i += size_t(extra) + 1;
    }
    return true;
}
} // namespace

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

void MonoScript::ReleaseScriptCache()
{
    if (m_ScriptCache)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

void MonoScript::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeAfterLoad(mode);
    // Mode 4 has this bit clear (4 & 2 is 0), so the awakening in CreateMonoScriptForClass does
    // resolve the class.
    if ((int(mode) & 2) == 0)
        Rebuild();
}

void MonoScript::AwakeOnLoadingThread()
{
    Rebuild();
}

void MonoScript::Init(const std::string& scriptText, const std::string& className, const std::string& nameSpace,
                      const std::string& assemblyName, bool isEditorScript)
{
    SetScriptText(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
    // The class is not looked up here: m_ScriptCache keeps its old value until Rebuild runs.
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AddScript(this);
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    const std::string image = api.mono_image_get_name(api.mono_class_get_image(klass));
    Init(std::string(), api.mono_class_get_name(klass), api.mono_class_get_namespace(klass), image + ".dll", false);
}

void MonoScript::Rebuild()
{
    MonoClass* klass = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    // With no manager or an unusable name klass stays null, and AcquireScriptCache then gives the
    // cache shared by all missing classes, so m_ScriptCache is set after Rebuild in either case.
    if (manager && IsUsableName(GetScriptClassName()) && IsUsableName(m_Namespace) && IsUsableName(m_AssemblyName))
        klass = manager->FindScriptClass(GetScriptClassName().c_str(), m_Namespace.c_str(), m_AssemblyName.c_str());
    // Released before the new one is taken: if this script was the last user, the old cache is
    // destroyed and the class's cache is built afresh.
    ReleaseScriptCache();
    m_ScriptCache = AcquireScriptCache(klass, m_IsEditorScript, this);
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // TextAsset's own fields are not part of a script's stored form.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", TransferMetaFlags(0x10));
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", TransferMetaFlags(0x10));
    transfer.Transfer(m_ClassName, "m_ClassName", TransferMetaFlags(0x10));
    transfer.Transfer(m_Namespace, "m_Namespace", TransferMetaFlags(0x10));
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", TransferMetaFlags(0x10));
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            std::string identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            // Has to follow the reads above, because it overwrites the assembly name and perhaps
            // the namespace they filled.
            ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
        }
    }
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", TransferMetaFlags(0x1));
}

KAVIO_INSTANTIATE_TRANSFER(MonoScript)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MonoScript)

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    Object* made = Object::Produce(ClassID::MonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    MonoScript* script = static_cast<MonoScript*>(made);
    if (!script)
        return nullptr;
    script->Reset();
    // The names must be set before the awakening, which resolves the class from them.
    script->InitFromClass(klass);
    script->AwakeAfterLoad(AwakeFromLoadMode(4));
    return script;
}

namespace Scripting
{
std::string GetScriptCacheKey(MonoClass* klass)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // Both colons are written even for an empty namespace: class Player in image Game gives
    // "Game::Player".
    std::string key = api.mono_image_get_name(api.mono_class_get_image(klass));
    key += ":";
    key += api.mono_class_get_namespace(klass);
    key += ":";
    key += api.mono_class_get_name(klass);
    return key;
}
}
