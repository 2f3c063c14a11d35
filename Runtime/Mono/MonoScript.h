#pragma once

// MonoScript (class 115): the asset naming one script class (class name,
// namespace and assembly file name), with the script's execution order and
// the hash of its serialized field layout. It resolves its class through the
// MonoManager when it awakens and holds a reference to the class's shared
// MonoScriptCache.
//
// Serialized form (version 4), after NamedObject's fields: "m_ExecutionOrder",
// "m_PropertiesHash", "m_ClassName", "m_Namespace", "m_AssemblyName",
// "m_IsEditorScript". Main thread.

#include <string>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/TextAsset.h"

class MonoScript : public TextAsset
{
public:
    static constexpr ClassID kClassID = ClassID::MonoScript;
    static const char* GetClassStringStatic() { return "MonoScript"; }
    static const char* GetTypeString() { return "MonoScript"; }
    static constexpr int kVersion = 4;
    // The longest class, namespace or assembly name a stored script may carry.
    static constexpr size_t kMaxNameLength = 1024;

    MonoScript(MemoryLabel label, ObjectCreationMode creationMode) : TextAsset(label, creationMode) {}
    ~MonoScript() override;

    int GetClassID() const override { return kClassID; }
    // Resolves the class unless bit 1 (value 2) of the mode is set.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    const std::string& GetScriptClassName() const override { return m_ClassName; }

    void Init(const std::string& scriptText, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);
    void InitFromClass(MonoClass* klass);
    // Looks the class up and takes its shared cache.
    void Rebuild();

    MonoClass* GetClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }
    int GetScriptType() const { return m_ScriptCache ? m_ScriptCache->scriptType : -1; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    unsigned GetPropertiesHash() const { return m_PropertiesHash; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    std::string GetScriptFullClassName() const;

private:
    void ReleaseScriptCache();

    int m_ExecutionOrder = 0;
    unsigned m_PropertiesHash = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A new run-time MonoScript for the class, awakened (mode 4).
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

namespace Scripting
{
// "<image name>:<namespace>:<class name>", under which caches are shared.
std::string GetScriptCacheKey(MonoClass* klass);
}
