/*
 * Loads the managed assemblies listed in the manager's data and builds the tables that link engine
 * class ids to runtime classes and their vtables. AwakeAfterLoad drives the work: the engine
 * assembly is loaded first, then the game's, then the class tables are filled and published, and
 * last the common classes are looked up and told the project folder. The order matters, as each
 * step finds classes in the images loaded before it. The vtable list is published as a raw pointer
 * and count in file-wide state, so a lookup by class id needs no manager. The rest finds script
 * classes and assets, transfers the stored lists and registers the scripting classes.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "PlatformLayers/Linux/DynamicLibrary.h"
#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/Ticks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/ManagedImageCheck.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
const char* const kManagerSourceFile = "Runtime/Mono/MonoManager";

// Everything this file keeps for the process, as it is at process start.
struct MonoManagerState
{
    // The published start of the class-id-to-runtime-class-table list.
    MonoVTable* const* classIDVTables = nullptr;
    // Set together with the pointer by Publish; a count of 0 goes with a null pointer, so the
    // bounds check alone guards a lookup.
    size_t classIDVTableCount = 0;
    // The folder native plug-ins of scripts load from, copied when the
    // manager is made.
    std::string nativeFolder;
    // Null until SetNativePluginFinder is called; the constructor then leaves the runtime's own
    // callback alone.
    KavioFindPluginCallback nativePluginFinder = nullptr;
};
MonoManagerState s_MonoManagerState;

bool RuntimeLoaded()
{
    return KAVIO_RUNTIME.module != nullptr;
}

std::string FindNativeFolder()
{
    // The first folder that exists wins: Mono/x86_64, then Mono/x86, then Mono itself, which is
    // returned without checking that it exists.
    const std::string mono = ToAbsolutePath("Mono");
    for (const char* sub : {"/x86_64", "/x86"})
        if (DirectoryExists(mono + sub))
            return mono + sub;
    return mono;
}

void* FallbackLoad(const char* name, int, char** error, void*)
{
    // Only relative names are tried: "/lib/a.so", "\a" and "C:a" are refused, while "liba.so"
    // becomes nativeFolder + "/liba.so". Testing name[0] before name[1] keeps an empty name from
    // being read past its terminator.
    if (!name || name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':'))
        return nullptr;
    const std::string path = s_MonoManagerState.nativeFolder + "/" + name;
    void* library = LoadDynamicLibrary(path, nullptr, nullptr);
    // A non-null error pointer serves only as the sign that the failure should be logged.
    if (!library && error)
        PrintToLog("Fallback handler could not load library %s\n", path.c_str());
    return library;
}

void* FallbackSymbol(void* handle, const char* name, char** error, void*)
{
    void* symbol = GetDynamicLibrarySymbol(handle, name);
    if (!symbol && error)
        PrintToLog("Fallback handler could not load symbol %s\n", name);
    return symbol;
}

void* FallbackClose(void* handle, void*)
{
    FreeDynamicLibrary(handle);
    return nullptr;
}

mono_bool PlatformAssemblyCallback(const char* imageName)
{
    return Scripting::IsPlatformAssemblyPath(imageName) ? 1 : 0;
}

// One assembly from a path relative to the data folder; null on failure.
MonoAssembly* LoadAssemblyFromPath(const std::string& path)
{
    // Engine path form: Linux takes '/' as it is.
    const std::string absolute = ToAbsolutePath(path);
    std::string bytes;
    if (!ReadStringFromFile(bytes, absolute) || bytes.empty())
        return nullptr;
    // The runtime's metadata reader trusts the file: a damaged one is refused
    // before it reads anything (the caller reports the failed load).
    if (!CheckManagedImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return nullptr;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    int status = 0;
    // The third argument asks the runtime to copy the data. It must, since bytes is freed when
    // this function returns while the image lives on.
    MonoImage* image =
        api.mono_image_open_from_data_with_name(&bytes[0], uint32_t(bytes.size()), 1, &status, 0, absolute.c_str());
    if (status != 0 || !image)
    {
        PrintToLog("Failed loading assembly %s\n", path.c_str());
        return nullptr;
    }
    PrintToLog("Loading %s into Kavio Child Domain\n", absolute.c_str());
    MonoAssembly* assembly = api.mono_assembly_load_from_full(image, absolute.c_str(), &status, 0);
    // Drops the reference taken by opening the image. It comes after the assembly load, which
    // needs the image open, and before the null check, so that the failure path releases it too.
    api.mono_image_close(image);
    if (!assembly)
    {
        PrintToLog("Failed loading assembly '%s'\n", path.c_str());
        return nullptr;
    }
    return assembly;
}

// Carries the name sought into the runtime's assembly walk and the match back out. The name is
// borrowed, so the caller's string must stay unchanged until the walk ends.
struct LoadedImageSearch
{
    const char* name;
    MonoImage* found;
};

void MatchLoadedAssembly(void* item, void* userData)
{
    LoadedImageSearch* search = static_cast<LoadedImageSearch*>(userData);
    // The walk can't be stopped early, so the calls after a match return at once and the first
    // match is kept.
    if (search->found)
        return;
    MonoImage* image = KAVIO_RUNTIME.mono_assembly_get_image(static_cast<MonoAssembly*>(item));
    if (image && std::strcmp(KAVIO_RUNTIME.mono_image_get_name(image), search->name) == 0)
        search->found = image;
}

// Stores a pointer into the vector's own storage without copying. Whoever resizes or frees that
// vector has to publish again, or GetClassIDVTable would read freed memory. An empty vector
// publishes null and 0, which is why passing a temporary {} is fine.
void Publish(const std::vector<MonoVTable*>& tables)
{
    s_MonoManagerState.classIDVTables = tables.empty() ? nullptr : tables.data();
    s_MonoManagerState.classIDVTableCount = tables.size();
}
} // namespace

// ---- ScriptingManager ----------------------------------------------------------------

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode creationMode, ScriptingTypeResolver* typeResolver,
                                   ScriptingMethodResolver* methodResolver)
    : GlobalGameManager(label, creationMode), m_TypeResolver(typeResolver), m_MethodResolver(methodResolver)
{
    // The type registry comes first because the method registry is built on a reference to it.
    m_TypeRegistry = new ScriptingTypeRegistry(*m_TypeResolver);
    m_MethodRegistry = new ScriptingMethodRegistry(*m_MethodResolver, *m_TypeRegistry);
    SetGameManagerAt(kMonoManagerSlot, this);
}

ScriptingManager::~ScriptingManager()
{
    m_TypeRegistry->Clear();
    delete m_TypeRegistry;
    m_MethodRegistry->Clear();
    delete m_MethodRegistry;
    // The resolver outlives the registry's clear; the type resolver is the
    // manager itself.
    delete m_MethodResolver;
    m_ScriptClassToClassID.clear();
    // Caches still held by scripts stay alive with them; the map's own
    // references go.
    ScriptCacheMap caches;
    {
        // The map is swapped out under the lock and its references are released after the lock is
        // gone, so that no cache is destroyed while the lock is held.
        std::lock_guard<std::recursive_mutex> lock(GetScriptCacheMapLock());
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
        if (entry.second)
            entry.second->Release();
    m_ClassIDToScriptClass.clear();
    m_Scripts.clear();
}

MonoClass* ScriptingManager::GetScriptClassForClassID(int classID) const
{
    // Null covers three cases: a negative id, an id above the highest registered one, and a gap or
    // class without a managed counterpart.
    return classID >= 0 && size_t(classID) < m_ClassIDToScriptClass.size() ? m_ClassIDToScriptClass[size_t(classID)]
                                                                            : nullptr;
}

int ScriptingManager::ScriptClassToClassID(MonoClass* klass) const
{
    // Binary search, which relies on RebuildClassTables having sorted the pairs by class pointer.
    // The comparison ignores the id, so the -1 in the key has no effect.
    auto found = std::lower_bound(m_ScriptClassToClassID.begin(), m_ScriptClassToClassID.end(),
                                  std::make_pair(klass, -1),
                                  [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b) {
                                      return a.first < b.first;
                                  });
    return found != m_ScriptClassToClassID.end() && found->first == klass ? found->second : -1;
}

void ScriptingManager::RebuildClassTables()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(int(ClassID::Object), classIDs, false);
    int highest = 0;
    for (int id : classIDs)
        highest = std::max(highest, id);
    // Indexed directly by id, so it needs one slot more than the highest: ids 0, 1 and 4 give five
    // slots, with 2 and 3 left null.
    m_ClassIDToScriptClass.assign(classIDs.empty() ? 0 : size_t(highest) + 1, nullptr);
    m_ScriptClassToClassID.clear();

    MonoClass* engineObject = m_TypeRegistry->GetClass("KavioEngine.dll", "KavioEngine", "Object");
    // A managed class of the same name counts only if it is the managed Object or derives from it,
    // so an unrelated class that shares a name isn't taken. If the managed Object itself isn't
    // found, each id gets null.
    auto counterpart = [&](int id) -> MonoClass* {
        MonoClass* klass = m_TypeRegistry->GetClass("KavioEngine.dll", "KavioEngine", Object::ClassIDToString(id).c_str());
        return klass && engineObject && (klass == engineObject || KAVIO_RUNTIME.mono_class_is_subclass_of(klass, engineObject, false))
                   ? klass
                   : nullptr;
    };
    for (int id : classIDs)
    {
        MonoClass* exact = counterpart(id);
        MonoClass* chosen = exact;
        if (!chosen && id != 0)
        {
            // Without a managed class of its own, an id borrows that of its nearest base that has
            // one. Id 0 is still tried, then base becomes -1 and ends the loop.
            for (int base = Object::GetSuperClassID(id); base >= 0 && !chosen; base = base == 0 ? -1 : Object::GetSuperClassID(base))
                chosen = counterpart(base);
        }
        m_ClassIDToScriptClass[size_t(id)] = chosen;
        // Only exact matches enter the reverse map. If id 8 borrows the class of its base 2, slot
        // 8 holds that class, but looking the class up gives 2, not 8.
        if (exact)
            m_ScriptClassToClassID.emplace_back(exact, id);
    }
    // ScriptClassToClassID searches by halves and needs this order.
    std::sort(m_ScriptClassToClassID.begin(), m_ScriptClassToClassID.end());
}

// ---- MonoManager -----------------------------------------------------------------------

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode creationMode)
    : ScriptingManager(label, creationMode, this, new ScriptingMethodResolver)
{
    // Without a runtime the manager is still made, but no runtime function may be called; the
    // loading and class lookup methods make the same test.
    if (RuntimeLoaded())
    {
        if (s_MonoManagerState.nativePluginFinder)
            KAVIO_RUNTIME.mono_set_find_plugin_callback(s_MonoManagerState.nativePluginFinder);
        // Filled before the callbacks are registered, because FallbackLoad builds its paths from
        // it.
        s_MonoManagerState.nativeFolder = FindNativeFolder();
        KAVIO_RUNTIME.mono_dl_fallback_register(FallbackLoad, FallbackSymbol, FallbackClose, nullptr);
        InstallMonoScriptingHost();
    }
    ClearScriptClassTables();
}

MonoManager::~MonoManager()
{
    // Withdraws the published pointer before the vector frees its storage, but only while it is
    // this manager's: tables that another manager has published since stay in place.
    if (s_MonoManagerState.classIDVTables == m_ClassIDToVTable.data())
        Publish({});
    m_AssemblyImages.clear();
    m_AssemblyNames.clear();
    m_ClassIDToVTable.clear();
}

void MonoManager::ClearScriptClassTables()
{
    m_ClassIDToScriptClass.clear();
    m_ClassIDToVTable.clear();
    // The vector has just been emptied, so this publishes null and 0, and each vtable lookup gives
    // null until the next rebuild.
    Publish(m_ClassIDToVTable);
    ClearCommonScriptingClasses(m_CommonClasses);
}

MonoImage* MonoManager::GetAssemblyImage(int index) const
{
    // Also null for a slot whose assembly was skipped or failed to load, so a valid index doesn't
    // promise an image.
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[size_t(index)] : nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return int(i);
    return -1;
}

void MonoManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    ScriptingManager::AwakeAfterLoad(mode);
    if (!RuntimeLoaded())
        return;
    uint64_t start = 0;
    // On this failure ReloadAssembly has already cleared the class tables, so stopping here leaves
    // lookups answering null.
    if (ReloadAssembly(&start) == kReloadFailedEngineAssembly)
        return;
    // A game assembly the data names but "Managed" lacks is tried as well, so
    // that its "Loading script assembly" error names it: skipped, the game's
    // behaviours would only report their scripts missing, with no word of why.
    std::vector<bool> bits(m_AssemblyNames.size(), false);
    // The engine's bit is set although its image is loaded by now: LoadAssemblies forgets the
    // image of an unset bit, but skips an engine slot that is filled.
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = i == kEngineAssembly || (i >= kFirstGameAssembly && !m_AssemblyNames[i].empty());
    // The result isn't used: a game assembly that fails is logged by name, and the others still
    // load.
    LoadAssemblies(bits);
    RebuildClassTables();
    InitializeCommonClasses();

    // Script behaviours and script assets are expected only once the assemblies are in place.
    // Finding some earlier is reported, and the load goes on.
    if (Object::FindObjectsOfType(int(ClassID::MonoBehaviour), nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindObjectsOfType(int(ClassID::MonoScript), nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    PrintToLog("- Completed reload, in %6.3f seconds\n",
               double(GetTicks() - start) / double(GetTicksFrequency()));
}

int MonoManager::ReloadAssembly(uint64_t* startTicks)
{
    PrintToLog("Begin MonoManager ReloadAssembly\n");
    // Running load operations are waited for before the preload manager stops, so that none is
    // still making objects while wrappers and registries are torn down below.
    if (PreloadManager* preload = GetPreloadManagerIfExists())
        preload->WaitForAllOperations();
    StopPreloadManager();
    const uint64_t start = GetTicks();
    // Taken after the wait above, so the reload time that AwakeAfterLoad logs leaves that wait
    // out.
    if (startTicks)
        *startTicks = start;
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script behaviours let go of their instances and caches before the
    // wrappers go: the caches hold methods of the registry cleared below.
    std::vector<int> behaviours;
    Object::FindInstanceIDsOfType(int(ClassID::MonoBehaviour), &behaviours, true);
    // Ids are resolved one by one, and the cast turns an id that gives null or another type into a
    // skip.
    for (int instanceID : behaviours)
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(InstanceIDToObject(instanceID)))
            behaviour->ReleaseMonoInstance();

    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::Object), &objects, true);
    for (Object* object : objects)
        if (object->GetScriptingWrapper())
            object->SetScriptingWrapper(nullptr);

    // These hold classes and methods found earlier; InitializeCommonClasses looks them up afresh
    // once the new images are loaded.
    ClearCommonScriptingClasses(m_CommonClasses);
    m_MethodRegistry->Clear();
    m_TypeRegistry->Clear();
    ResetWrapperLayout();
    // LoadAssemblies keeps an engine slot that is already filled, so the slots are emptied to make
    // it load again.
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);

    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // The platform callback and the security settings go in before the engine assembly loads, so
    // that they already hold for it.
    api.mono_security_set_core_clr_platform_callback(PlatformAssemblyCallback);
    api.mono_security_set_mode(0);
    api.mono_verifier_set_mode(0);
    api.mono_kavio_socket_security_enabled_set(0);

    // Loads slot 0 and empties slot 1. Slots past the two bits aren't visited, which leaves the
    // game's assemblies to AwakeAfterLoad.
    const bool failed = LoadAssemblies({true, false});
    // Collecting up to the highest generation covers the whole managed heap, so instances and
    // wrappers let go above can be freed now.
    api.mono_gc_collect(api.mono_gc_max_generation());
    if (failed)
    {
        for (size_t i = 0; i < 2 && i < m_AssemblyImages.size(); ++i)
            m_AssemblyImages[i] = nullptr;
        // Leaves no class or vtable behind, so lookups by class id answer null after a failed
        // engine load.
        ClearScriptClassTables();
        return kReloadFailedEngineAssembly;
    }
    return kReloadSucceeded;
}

// Bit i asks for name i, and the shorter of the two lists ends the loop. Returns true if a
// requested assembly failed to load; an empty name list counts as success. An unset bit doesn't
// mean "leave alone": it drops the image held in that slot.
bool MonoManager::LoadAssemblies(const std::vector<bool>& bits)
{
    if (m_AssemblyNames.empty())
        return false;
    bool failed = false;
    bool engineLoaded = false;
    for (size_t i = 0; i < bits.size() && i < m_AssemblyNames.size(); ++i)
    {
        if (!bits[i])
        {
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        // Keeps the images parallel to the names. With one image held, loading index 3 grows the
        // list to four, with null in slots 1 and 2.
        if (m_AssemblyImages.size() < i + 1)
            m_AssemblyImages.resize(i + 1, nullptr);
        if (i < kFirstGameAssembly)
        {
            // An engine slot is loaded once and then kept, while a game slot is loaded again each
            // time its bit is set.
            if (m_AssemblyImages[i])
                continue;
            engineLoaded = true;
        }
        const std::string path = "Managed/" + m_AssemblyNames[i];
        MonoAssembly* assembly = LoadAssemblyFromPath(path);
        m_AssemblyImages[i] = assembly ? KAVIO_RUNTIME.mono_assembly_get_image(assembly) : nullptr;
        if (!m_AssemblyImages[i])
        {
            failed = true;
            const std::string text = "Loading script assembly \"" + path + "\" failed!";
            LogMessage(text, 0, kManagerSourceFile, 1077, 0x44, GetInstanceID());
        }
        else if (i == kEngineAssembly)
            Scripting::SetEngineAssemblyImage(m_AssemblyImages[i]);
    }
    // Runs after the loop, when the images are in their slots for the class lookup.
    // AwakeAfterLoad's second pass finds the engine slot filled, leaves engineLoaded false and so
    // doesn't run the initialiser twice.
    if (engineLoaded)
    {
        ScriptingInvocation init("KavioEngine.dll", "KavioEngine", "ClassLibraryInitializer", "Init");
        init.Invoke();
    }
    return failed;
}

void MonoManager::RebuildClassTables()
{
    ScriptingManager::RebuildClassTables();
    // Same indices as the class table; a slot without a class keeps a null vtable.
    m_ClassIDToVTable.assign(m_ClassIDToScriptClass.size(), nullptr);
    MonoDomain* domain = KAVIO_RUNTIME.mono_domain_get();
    for (size_t i = 0; i < m_ClassIDToScriptClass.size(); ++i)
        if (m_ClassIDToScriptClass[i])
            m_ClassIDToVTable[i] = KAVIO_RUNTIME.mono_class_vtable(domain, m_ClassIDToScriptClass[i]);
    // Must follow the assign above, which can move the vector's storage and leave the published
    // pointer stale.
    Publish(m_ClassIDToVTable);
}

void MonoManager::InitializeCommonClasses()
{
    // Needs the loaded images, so it can't run before LoadAssemblies.
    FillCommonScriptingClasses(m_CommonClasses);
    MonoMethod* setProjectFolder = m_CommonClasses.GetMethod(kCommonSetProjectFolder);
    if (!setProjectFolder)
        return;
    std::string folder = GetBasePath();
    if (!folder.empty())
        folder += "/";
    // The managed side gets the folder with backslashes and a closing one: "data/demo" is passed
    // as "data\demo\". An empty base path stays empty.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    void* arguments[1] = {Scripting::StringToManaged(folder)};
    MonoObject* exception = nullptr;
    // The null instance fits a static method. Passing &exception makes the runtime hand back a
    // managed exception, which is then logged, and start-up goes on.
    Scripting::RuntimeInvoke(setProjectFolder, nullptr, arguments, &exception);
    if (exception)
        Scripting::LogException(exception);
}

MonoClass* MonoManager::FindScriptClass(const char* className, const char* nameSpace, const char* assemblyName)
{
    if (!RuntimeLoaded() || !className || !nameSpace || !assemblyName)
        return nullptr;
    MonoImage* image = nullptr;
    // The name must equal a listed one exactly, extension included. A listed assembly that isn't
    // loaded gives null; the search of the runtime's own assemblies is only for unlisted names.
    auto named = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), std::string(assemblyName));
    if (named != m_AssemblyNames.end())
        image = GetAssemblyImage(int(named - m_AssemblyNames.begin()));
    else
    {
        // An assembly loaded by the runtime on its own, named with or
        // without ".dll".
        std::string name = assemblyName;
        // "Foo.dll" and "Foo" both search for "Foo". A bare ".dll" becomes empty and skips the
        // walk.
        const size_t dll = name.rfind(".dll");
        if (dll != std::string::npos)
            name.erase(dll, 4);
        // Points into the local name, which must not change from here until the walk is over.
        LoadedImageSearch search {name.c_str(), nullptr};
        if (!name.empty())
            KAVIO_RUNTIME.mono_assembly_foreach(MatchLoadedAssembly, &search);
        image = search.found;
    }
    return image ? KAVIO_RUNTIME.mono_class_from_name(image, nameSpace, className) : nullptr;
}

// The assembly name passed in isn't used. The core library is asked first, then the loaded images
// by index, so for a full name found in several of them the earliest in that order wins.
MonoClass* MonoManager::ResolveClass(const char*, const char* nameSpace, const char* name)
{
    if (!RuntimeLoaded())
        return nullptr;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    if (MonoClass* klass = api.mono_class_from_name(api.mono_get_corlib(), nameSpace, name))
        return klass;
    for (MonoImage* image : m_AssemblyImages)
        if (image)
            if (MonoClass* klass = api.mono_class_from_name(image, nameSpace, name))
                return klass;
    return nullptr;
}

// ---- the script set ------------------------------------------------------------------

void MonoManager::AddScript(MonoScript* script)
{
    // Null is ignored, and adding a script twice leaves one entry, since the set is keyed by
    // reference.
    if (script)
        m_Scripts.insert(PPtr<MonoScript>(script));
}

template <class Predicate>
MonoScript* MonoManager::FindScript(Predicate predicate)
{
    // Returns the first match in set order. References that no longer resolve are erased on the
    // way, up to the match, so even a search can change the set. The iterator that erase returns
    // keeps the loop valid.
    for (auto entry = m_Scripts.begin(); entry != m_Scripts.end();)
    {
        MonoScript* script = entry->Resolve();
        if (!script)
        {
            entry = m_Scripts.erase(entry);
            continue;
        }
        if (predicate(*script))
            return script;
        ++entry;
    }
    return nullptr;
}

MonoScript* MonoManager::FindMonoScriptForClass(MonoClass* klass)
{
    // Without this, a null class would match a script whose GetClass gives null.
    if (!klass)
        return nullptr;
    return FindScript([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* MonoManager::FindMonoScriptByClassName(const std::string& name)
{
    // Compares the class name alone: with A.Player and B.Player present, the first in set order is
    // returned. FindMonoScriptByIdentity tells them apart by namespace and assembly.
    return FindScript([&name](MonoScript& script) { return script.GetScriptClassName() == name; });
}

MonoScript* MonoManager::FindMonoScriptByIdentity(const std::string& className, const std::string& nameSpace,
                                                  const std::string& assemblyName)
{
    return FindScript([&](MonoScript& script) {
        return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace &&
               script.GetAssemblyName() == assemblyName;
    });
}

// ---- stored form ---------------------------------------------------------------------

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    // Reference remapping rebuilds the set, ordered by the new references.
    transfer.Transfer(m_Scripts, "m_Scripts");
    // The order of these transfers is the order of the stored fields, so moving one changes the
    // data layout.
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Data of version 1 or older kept extra assemblies in a list of their own. Names {"a",
        // "b", "Game.dll"} with custom {"Extra.dll", "Game.dll"} become {"KavioEngine.dll", "",
        // "Game.dll", "Extra.dll"}: the first two are overwritten, and a name already listed isn't
        // added again.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            if (m_AssemblyNames.size() >= 2)
            {
                m_AssemblyNames[0] = "KavioEngine.dll";
                m_AssemblyNames[1] = "";
            }
            std::set<std::string> customDlls;
            transfer.Transfer(customDlls, "m_CustomDlls");
            for (const std::string& name : customDlls)
                if (std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name) == m_AssemblyNames.end())
                    m_AssemblyNames.push_back(name);
        }
    }
}

// Transfer is a template defined in this source file, so the versions other files link to have to
// be instantiated here.
KAVIO_INSTANTIATE_TRANSFER(MonoManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MonoManager)

// ---- accessors and registration -----------------------------------------------------

void SetNativePluginFinder(KavioFindPluginCallback finder)
{
    // Only stores the callback. The MonoManager constructor hands it to the runtime, so it has to
    // be set before the manager is made.
    s_MonoManagerState.nativePluginFinder = finder;
}

MonoManager* GetMonoManagerPtr()
{
    // Null when the slot is empty or holds a manager of another type.
    return dynamic_cast<MonoManager*>(GetGameManagerAt(kMonoManagerSlot));
}

MonoManager& GetMonoManager()
{
    // The caller must know that the manager exists; where it may not, use GetMonoManagerPtr and
    // test for null.
    return *GetMonoManagerPtr();
}

namespace
{
void RegisterClass_TextAsset()
{
    // A class names its base by id, so the base has to be registered first. The chain here is
    // NamedObject, TextAsset, MonoScript.
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(int(ClassID::TextAsset), int(ClassID::NamedObject), "TextAsset", sizeof(TextAsset),
                          ProduceObjectOfClass<TextAsset>, false);
}
void RegisterClass_MonoScript()
{
    EnsureClassRegistered(ClassID::TextAsset);
    Object::RegisterClass(int(ClassID::MonoScript), int(ClassID::TextAsset), "MonoScript", sizeof(MonoScript),
                          ProduceObjectOfClass<MonoScript>, false);
}
void RegisterClass_MonoManager()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(int(ClassID::MonoManager), int(ClassID::GlobalGameManager), "MonoManager",
                          sizeof(MonoManager), ProduceObjectOfClass<MonoManager>, false);
}
} // namespace

void RegisterScriptingClasses()
{
    RegisterScriptValueWrapperBindings();
    RegisterClassImplementation(int(ClassID::TextAsset), ClassCallbacks {RegisterClass_TextAsset, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::MonoScript), ClassCallbacks {RegisterClass_MonoScript, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::MonoManager),
                                ClassCallbacks {RegisterClass_MonoManager, nullptr, nullptr, nullptr});
    RegisterMonoBehaviourClass();
    RegisterDelayedCallManagerClass();
}

namespace Scripting
{
MonoVTable* GetClassIDVTable(int classID)
{
    const MonoManagerState& state = s_MonoManagerState;
    // Before the tables are published, or after they are withdrawn, the count is 0, so the null
    // pointer is never indexed.
    return classID >= 0 && size_t(classID) < state.classIDVTableCount ? state.classIDVTables[classID] : nullptr;
}

void PostprocessStacktrace(const char* trace, std::string& out)
{
    // out is written only on success. With no manager, no managed method or a managed exception it
    // keeps what the caller put there.
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(kCommonPostprocessStacktrace) : nullptr;
    if (!method)
        return;
    mono_bool strip = 1;
    // The runtime takes a reference argument as the object pointer itself but a value type by
    // address, hence &strip.
    void* arguments[2] = {StdStringToManaged(trace), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = RuntimeInvoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        PrintToLog("Failed to postprocess stacktrace\n");
        return;
    }
    out = ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
}

bool IsPlatformAssemblyPath(const char* path)
{
    std::string folder = path ? path : "";
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const size_t slash = folder.rfind('/');
    // Keeps only the folder: "Managed\A.dll" becomes "Managed/A.dll" and then "Managed". A bare
    // "A.dll" has no folder and ends up empty.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    // An empty folder isn't resolved, and the test in the loop below keeps it from ever counting
    // as a platform folder.
    folder = folder.empty() ? std::string() : GetFullPathName(folder, 1040);
    bool platform = false;
    // The whole folder has to be equal, so an assembly in a subfolder of a platform folder doesn't
    // count as a platform assembly.
    for (const std::string& assemblyFolder : GetScriptingAssemblyFolderFullPaths())
        platform = platform || (!folder.empty() && folder == assemblyFolder);
    PrintToLog(platform ? "Platform assembly: %s (this message is harmless)\n"
                        : "Non platform assembly: %s (this message is harmless)\n",
               path ? path : "");
    return platform;
}
}

// The managers themselves go with the objects; the published tables are
// forgotten here (a manager's destructor, later, finds them no longer its own).
namespace
{
void ResetMonoManagerState()
{
    // Forgets the native folder and the plug-in finder along with the tables, so a finder has to
    // be set again before the next manager is made.
    s_MonoManagerState = MonoManagerState();
}
// The constant exists for its initialiser, which registers the reset during static initialisation.
const bool s_MonoManagerStateResetRegistered = RegisterStateReset(ResetMonoManagerState, kStateResetSubsystems);
} // namespace
