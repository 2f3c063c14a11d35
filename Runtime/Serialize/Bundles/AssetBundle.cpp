/*
 * Keeps a bundle's table of named assets and loads them by name, by class or as the main asset.
 * Each entry names a range of one shared preload table, which holds the objects the asset depends
 * on. Load and LoadAll walk that range themselves after fetching the asset, while GetMainAsset and
 * the free loading functions pass the range to the preload manager. The compatibility checks
 * compare hashes stored in the bundle with those of the running program, and rely on the version
 * handling done while reading. The bundle also owns its file lists and holds a reference on its
 * stream.
 */
#include "Runtime/Serialize/Bundles/AssetBundle.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// A bundle made in code starts with runtime compatibility 1, so CheckAssetBundleCompatibility does
// not refuse it for a missing value.
AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode), m_RuntimeCompatibility(1)
{
    SetHideFlags(4);
}

AssetBundle::~AssetBundle()
{
    // Gives up the reference that SetStream took; the stream itself may live on with other
    // holders.
    SetStream(nullptr);
    delete m_CachedFiles;
    // A file-entry list still here was never handed to UnloadAssetBundle.
    delete m_FileEntries;
}

void AssetBundle::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    // Data without the field is data of a runtime that predates it.
    m_RuntimeCompatibility = 0;
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    if (transfer.IsOldVersion(1))
    {
        // Version 1 offered plain references: no preload ranges, no
        // compatibility records.
        std::multimap<std::string, PPtr<Object>> container;
        PPtr<Object> mainAsset;
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        m_Container.clear();
        // Keys are taken over as stored, without lowering their case, and entries that share a
        // name are each passed on.
        for (const auto& entry : container)
        {
            AssetInfo info;
            info.asset = entry.second;
            m_Container.insert({entry.first, info});
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
        // Returns with m_RuntimeCompatibility still 0, so CheckAssetBundleCompatibility refuses
        // version 1 data even though its assets were converted.
        return;
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
    // Version 2 data lacks this field and keeps the 0 set at the top, which has the same effect as
    // for version 1.
    if (!transfer.IsOldVersion(2))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
}
void AssetBundle::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { Transfer(transfer); }
void AssetBundle::VirtualRedirectTransfer(ProxyTransfer& transfer) { Transfer(transfer); }
void AssetBundle::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { Transfer(transfer); }
void AssetBundle::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { Transfer(transfer); }
void AssetBundle::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { Transfer(transfer); }

// The new stream is retained before the old one is released. In the other order, setting the same
// stream again could drop its last reference and destroy it while it is still wanted.
void AssetBundle::SetStream(WebStream* stream)
{
    if (stream)
        stream->Retain();
    if (m_Stream)
        m_Stream->Release();
    m_Stream = stream;
}

// The bundle takes ownership of the list and deletes the one it replaces. Passing the list it
// already holds changes nothing, and null just deletes the old one.
void AssetBundle::SetFileEntries(AssetBundleFileEntries* entries)
{
    if (entries != m_FileEntries)
        delete m_FileEntries;
    m_FileEntries = entries;
}

// Ownership passes to the caller. The member is cleared so that neither the destructor nor a later
// SetFileEntries deletes the list as well.
AssetBundleFileEntries* AssetBundle::TakeFileEntries()
{
    AssetBundleFileEntries* entries = m_FileEntries;
    m_FileEntries = nullptr;
    return entries;
}

// Owns its argument in the same way as SetFileEntries, but the list stays with the bundle until it
// is replaced or the bundle is destroyed.
void AssetBundle::SetCachedFiles(CachedAssetBundleFiles* files)
{
    if (files != m_CachedFiles)
        delete m_CachedFiles;
    m_CachedFiles = files;
}

// Only the requested name is lowered, so "Assets/Hero" finds the key "assets/hero", and a key
// stored with capitals is not found. An unknown name gives an empty range.
AssetBundle::Range AssetBundle::GetPathRange(const std::string& name) const
{
    return m_Container.equal_range(ToLowerASCII(name));
}

bool AssetBundle::Contains(const std::string& name) const
{
    Range range = GetPathRange(name);
    return range.first != range.second;
}

void AssetBundle::PreloadAssetDependencies(const AssetInfo& info)
{
    for (SInt32 i = 0; i < info.preloadSize; i++)
    {
        // The sum is taken in 64 bits, so a large stored index cannot overflow. With index 10,
        // size 3 and a table of 12 entries, 10 and 11 are loaded and the loop stops at 12.
        const long long index = (long long)info.preloadIndex + i;
        // A stored range beyond the table is bad data: nothing to load there.
        if (index < 0 || index >= (long long)m_PreloadTable.size())
            break;
        // Null references and objects already in memory are skipped.
        const int id = m_PreloadTable[size_t(index)].GetInstanceID();
        if (id != 0 && !Object::FindByInstanceID(id))
            InstanceIDToObject(id);
    }
}

// Appends to `out` without clearing it. Entries whose object cannot be had are passed over, and
// dependencies are loaded only for entries that match the class.
void AssetBundle::LoadAssets(Range range, int classID, std::vector<Object*>& out, bool stopAtFirst)
{
    for (AssetMap::const_iterator it = range.first; it != range.second; ++it)
    {
        Object* object = InstanceIDToObject(it->second.asset.GetInstanceID());
        if (!object)
            continue;
        if (object->IsDerivedFrom(classID))
        {
            PreloadAssetDependencies(it->second);
            out.push_back(object);
            if (stopAtFirst)
                return;
        }
        // A game-object asset also answers for a component type it carries.
        if (object->IsDerivedFrom(Kavio::GameObject::kClassID))
        {
            // This test also runs after the object itself matched, so without stopAtFirst one
            // entry can add both a game object and a component.
            Kavio::Component* component = static_cast<Kavio::GameObject*>(object)->QueryComponentByClassID(classID);
            if (component)
            {
                PreloadAssetDependencies(it->second);
                out.push_back(component);
                if (stopAtFirst)
                    return;
            }
        }
    }
}

// When several assets share the name, the first one that matches the class wins; null means that
// none did.
Object* AssetBundle::Load(const std::string& name, int classID)
{
    std::vector<Object*> found;
    LoadAssets(GetPathRange(name), classID, found, true);
    return found.empty() ? nullptr : found[0];
}

// An asset listed under two names is added twice, since nothing here removes duplicates.
void AssetBundle::LoadAll(int classID, std::vector<Object*>& out)
{
    LoadAssets(Range(m_Container.begin(), m_Container.end()), classID, out, false);
}

Object* AssetBundle::GetMainAsset()
{
    const int id = m_MainAsset.asset.GetInstanceID();
    // The table of IDs is built and the range loaded only when the main asset is not in memory
    // yet.
    if (id != 0 && !Object::FindByInstanceID(id))
        LoadAssetRangeNow(GetPreloadTableInstanceIDs(), m_MainAsset.preloadIndex, m_MainAsset.preloadSize, id);
    return InstanceIDToObject(id);
}

// Null entries stay in the list as they are. Dropping them would shift the later ones, and the
// stored preload indices would no longer fit.
std::vector<int> AssetBundle::GetPreloadTableInstanceIDs() const
{
    std::vector<int> table;
    table.reserve(m_PreloadTable.size());
    for (const PPtr<Object>& entry : m_PreloadTable)
        table.push_back(entry.GetInstanceID());
    return table;
}

// An empty name stands for the main asset. For a shared name the first entry is returned whatever
// its class, and the pointer is good only while the bundle keeps that entry.
const AssetInfo* AssetBundle::FindAssetInfo(const std::string& name) const
{
    if (name.empty())
        return &m_MainAsset;
    Range range = GetPathRange(name);
    return range.first == range.second ? nullptr : &range.first->second;
}

AsyncOperation* LoadAssetAsync(AssetBundle& bundle, const std::string& name)
{
    const AssetInfo* info = bundle.FindAssetInfo(name);
    // An unknown name still gives the caller an operation, one that is already complete.
    if (!info)
        return CreateCompletedOperation();
    return LoadAssetRangeAsync(bundle.GetPreloadTableInstanceIDs(), info->preloadIndex, info->preloadSize,
                               info->asset.GetInstanceID());
}

// Returns nothing and ignores an unknown name; the caller gets the object itself through another
// call, such as Load.
void LoadAssetPreloadRange(AssetBundle& bundle, const std::string& name)
{
    if (const AssetInfo* info = bundle.FindAssetInfo(name))
        LoadAssetRangeNow(bundle.GetPreloadTableInstanceIDs(), info->preloadIndex, info->preloadSize,
                          info->asset.GetInstanceID());
}

AssetBundle* FindAssetBundleInFile(const std::string& fileName)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return nullptr;
    for (SInt32 localID = 1; localID <= 2; localID++)
    {
        // The class is looked up in the file first, so an object of another class is not loaded
        // just to be rejected.
        if (manager->GetClassIDFromPathAndLocalID(fileName, localID) != AssetBundle::kClassID)
            continue;
        const int id = manager->GetInstanceIDFromPathAndLocalID(fileName, localID);
        Object* object = InstanceIDToObject(id);
        if (object && object->IsDerivedFrom(AssetBundle::kClassID))
            return static_cast<AssetBundle*>(object);
    }
    return nullptr;
}

AssetBundle* GetAssetBundleFromInstanceID(int instanceID)
{
    return static_cast<AssetBundle*>(InstanceIDToObjectOfClass(instanceID, AssetBundle::kClassID));
}

// A script that the scripting host does not find counts as compatible. The loop goes on after a
// mismatch, so each one gets its own warning.
bool CheckScriptCompatibility(const AssetBundle& bundle)
{
    bool ok = true;
    for (const AssetBundleScriptInfo& script : bundle.m_ScriptCompatibility)
    {
        UInt32 hash = 0;
        std::string fullName;
        if (!GetScriptingHostInterface().FindScriptSerializationHash(script.className, script.nameSpace,
                                                                     script.assemblyName, hash, fullName))
            continue;
        if (hash != script.hash)
        {
            WarningString(Format("AssetBundle loading failed because the %s script serialization hash does not match. "
                                 "Supported: %08x, loading: %08x\n",
                                 fullName.c_str(), hash, script.hash));
            ok = false;
        }
    }
    return ok;
}

bool CheckClassCompatibility(const AssetBundle& bundle)
{
    bool ok = true;
    for (const std::pair<SInt32, UInt32>& entry : bundle.m_ClassCompatibility)
    {
        const UInt32 supported = GetBuildSettingsInterface().GetRuntimeClassHash(entry.first);
        // A supported hash of 0 means there is nothing to compare with, so the class passes
        // whatever hash the bundle stores.
        if (supported != 0 && supported != entry.second)
        {
            WarningString(Format("AssetBundle loading failed because the %s class serialization hash does not match. "
                                 "Supported: %08x, loading: %08x\n",
                                 Object::ClassIDToString(entry.first).c_str(), supported, entry.second));
            ok = false;
        }
    }
    return ok;
}

// The checks stop at the first kind that fails, and `error` describes that one alone. On success
// `error` is left as the caller passed it.
bool CheckAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error)
{
    if (!CheckScriptCompatibility(bundle))
    {
        error = Format("The asset bundle '%s' could not be loaded because it references scripts that are not compatible "
                       "with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                       name.c_str());
        return false;
    }
    if (!CheckClassCompatibility(bundle))
    {
        error = Format("The asset bundle '%s' could not be loaded because it contains run-time classes of incompatible "
                       "version. Rebuild the AssetBundle to fix this error.",
                       name.c_str());
        return false;
    }
    if (bundle.m_RuntimeCompatibility == 0)
    {
        error = Format("The asset bundle '%s' could not be loaded because it is not compatible with this newer version "
                       "of the Kavio runtime. Rebuild the AssetBundle to fix this error.",
                       name.c_str());
        return false;
    }
    return true;
}

namespace
{
void RegisterClass_AssetBundle()
{
    // The base class is registered first because the registration below names it as the parent.
    EnsureClassRegistered(NamedObject::kClassID);
    Object::RegisterClass(AssetBundle::kClassID, NamedObject::kClassID, "AssetBundle", sizeof(AssetBundle),
                          ProduceObjectOfClass<AssetBundle>, false);
}
} // namespace

void RegisterAssetBundleClass()
{
    RegisterClassImplementation(AssetBundle::kClassID, ClassCallbacks {RegisterClass_AssetBundle, nullptr, nullptr, nullptr});
}
