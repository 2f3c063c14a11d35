#pragma once

// MonoManager (class 116, manager slot 5): the scripting host's global
// manager. Read from "mainData" with the other global managers; awakening
// loads the script assemblies into the root domain, rebuilds the maps
// between native class ids and script classes, fills the common-classes
// table and hands the engine assembly its start-up calls ("Init", then
// "SetProjectFolder" with the data folder). It owns the assembly names and
// images, the set of MonoScripts, the shared script caches and the type and
// method registries.
//
// ScriptingManager is its base: the class maps, the script set and the
// caches. Main thread only, except the cache map and the two registries,
// which the loading thread also uses (under their locks) for the scripts and
// behaviours it reads; the background loading thread is stopped before
// assemblies load.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"

class MonoScript;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class ScriptingManager : public GlobalGameManager
{
public:
    // The method resolver is owned (and deleted) by the manager.
    ScriptingManager(MemoryLabel label, ObjectCreationMode creationMode, ScriptingTypeResolver* typeResolver,
                     ScriptingMethodResolver* methodResolver);
    ~ScriptingManager() override;

    // Rebuilds the class-id-to-script-class list and its reverse map from
    // the engine assembly.
    virtual void RebuildClassTables();
    virtual bool ReservedScriptingManagerSlot(void*) { return false; }

    // The script class of a registered class id (null: none, or an id out of
    // range).
    MonoClass* GetScriptClassForClassID(int classID) const;
    // The class id of an engine class's counterpart, or -1.
    int ScriptClassToClassID(MonoClass* klass) const;

    ScriptingTypeRegistry& GetScriptingTypeRegistry() { return *m_TypeRegistry; }
    ScriptingMethodRegistry& GetScriptingMethodRegistry() { return *m_MethodRegistry; }
    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    ScriptCacheMap& GetScriptCacheMap() { return m_ScriptCaches; }
    const std::set<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }

protected:
    std::set<PPtr<MonoScript>> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<MonoClass*> m_ClassIDToScriptClass;
    ScriptCacheMap m_ScriptCaches;
    std::vector<std::pair<MonoClass*, int>> m_ScriptClassToClassID; // sorted by class pointer
    ScriptingTypeRegistry* m_TypeRegistry;
    ScriptingMethodRegistry* m_MethodRegistry;
    ScriptingTypeResolver* m_TypeResolver;
    ScriptingMethodResolver* m_MethodResolver;
};

class MonoManager : public ScriptingManager, public ScriptingTypeResolver
{
public:
    static constexpr ClassID kClassID = ClassID::MonoManager;
    static const char* GetClassStringStatic() { return "MonoManager"; }
    static const char* GetTypeString() { return "MonoManager"; }
    enum
    {
        kEngineAssembly = 0,
        kEditorAssembly = 1,
        kFirstGameAssembly = 2
    };
    // ReloadAssembly's answers.
    enum
    {
        kReloadSucceeded = 0,
        kReloadFailedEngineAssembly = 2
    };

    MonoManager(MemoryLabel label, ObjectCreationMode creationMode);
    ~MonoManager() override;

    int GetClassID() const override { return kClassID; }
    // The load sequence, whatever the mode.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RebuildClassTables() override;
    void InitializeCommonClasses();

    // Loads the engine assembly only; kReloadFailedEngineAssembly when it
    // failed. The start time goes into `startTicks`.
    int ReloadAssembly(uint64_t* startTicks = nullptr);
    // Loads the assemblies whose bit is set (index i is bit i of `bits`);
    // true when one failed.
    bool LoadAssemblies(const std::vector<bool>& bits);

    MonoClass* FindScriptClass(const char* className, const char* nameSpace, const char* assemblyName);
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    MonoImage* GetAssemblyImage(int index) const;

    void AddScript(MonoScript* script);
    MonoScript* FindMonoScriptForClass(MonoClass* klass);
    MonoScript* FindMonoScriptByClassName(const std::string& name);
    MonoScript* FindMonoScriptByIdentity(const std::string& className, const std::string& nameSpace,
                                         const std::string& assemblyName);

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }

    // The type resolver: the core library first, then every loaded image in
    // index order (the assembly name is not consulted).
    MonoClass* ResolveClass(const char* assembly, const char* nameSpace, const char* name) override;

private:
    void ClearScriptClassTables();
    template <class Predicate>
    MonoScript* FindScript(Predicate predicate);

    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// Hands classes 49 (TextAsset), 115 (MonoScript) and 116 (MonoManager) to
// the class table and adds their internal calls. Call before RegisterAllClasses
// and before the runtime starts.
void RegisterScriptingClasses();

// The finder of native plug-ins that script DllImports name (the player's
// plug-in folder); handed to the runtime when the manager is made. Null (the
// default): the runtime's own search.
void SetNativePluginFinder(KavioFindPluginCallback finder);

namespace Scripting
{
// The published runtime class table of a class id's script class, for new
// wrappers; null when there is none.
MonoVTable* GetClassIDVTable(int classID);
// Runs StackTraceUtility.PostprocessStacktrace on the trace; the text is
// left unchanged when that is not possible or it throws.
void PostprocessStacktrace(const char* trace, std::string& out);
// The platform-assembly test of the runtime's security callback.
bool IsPlatformAssemblyPath(const char* path);
}
