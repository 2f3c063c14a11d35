// Unloading an asset bundle's files: closes them and either destroys every
// object loaded from them or leaves those objects alive without their file
// identity; then deletes the bundle.

#include <map>
#include <memory>
#include <set>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/AssetBundleFileData.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
typedef std::map<std::string, std::unique_ptr<std::vector<uint8_t>>> FileDataMap;
FileDataMap& FileData()
{
    static FileDataMap s_Data;
    return s_Data;
}

// The bundle's file names, from the first source that exists: the memory
// sink of its stream, its cached-file record, its file-entry list (freed).
bool TakeBundleFileNames(AssetBundle& bundle, std::vector<std::string>& names)
{
    WebStream* stream = bundle.GetStream();
    WebStreamSink* sink = stream ? stream->GetSink() : nullptr;
    if (sink && (sink->GetKind() == kSinkLzmaMemory || sink->GetKind() == kSinkRawMemory))
    {
        Mutex::AutoLock lock(sink->GetLock());
        for (const WebStreamFileEntry& entry : sink->GetFileList())
            names.push_back(entry.name);
        return true;
    }
    if (CachedAssetBundleFiles* cached = bundle.GetCachedFiles())
    {
        names = cached->names;
        return true;
    }
    if (AssetBundleFileEntries* entries = bundle.TakeFileEntries())
    {
        for (const AssetBundleFileEntry& entry : *entries)
            names.push_back(entry.name);
        delete entries;
        return true;
    }
    return false;
}
} // namespace

const std::vector<uint8_t>& StoreAssetBundleFileData(const std::string& name, std::vector<uint8_t> data)
{
    std::unique_ptr<std::vector<uint8_t>>& slot = FileData()[ToLowerASCII(name)];
    slot.reset(new std::vector<uint8_t>(std::move(data)));
    return *slot;
}

void ReleaseAssetBundleFileData(const std::string& name)
{
    FileData().erase(ToLowerASCII(name));
}

size_t GetAssetBundleFileDataCount()
{
    return FileData().size();
}

void ResetAssetBundleFileDataForTests()
{
    FileData().clear();
}

void UnloadAllObjectsOfFile(const std::string& path)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return;
    std::set<int> ids;
    manager->GetLoadedInstanceIDsOfFile(path, ids);
    LockObjectRegistry();
    for (int id : ids)
        if (Object* object = Object::FindByInstanceIDLocked(id))
            Object::DestroyUnlocked(object);
    UnlockObjectRegistry();
    manager->ForgetInstanceIDsOfFile(path);
}

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (!bundle)
        return;
    PersistentObjectManager* manager = GetPersistentObjectManager();
    PreloadManager* preload = GetPreloadManagerIfExists();
    if (preload)
        preload->LockPreloading();

    const int bundleID = bundle->GetInstanceID();
    std::vector<std::string> names;
    const bool hasList = TakeBundleFileNames(*bundle, names);
    if (!hasList)
        ErrorString("Resource file has already been unloaded.");
    else if (manager)
    {
        for (const std::string& name : names)
        {
            if (unloadAllLoadedObjects)
                UnloadAllObjectsOfFile(name);
            else
                manager->ForgetInstanceIDsOfFile(name);
        }
    }
    if (hasList)
    {
        // A bundle stored in its own files was destroyed with their objects
        // above; only one still alive is deleted here (Delete makes it
        // unpersistent first, outside the registry lock).
        if (Object* alive = Object::FindByInstanceID(bundleID))
            Object::Delete(alive);
        for (const std::string& name : names)
        {
            if (manager)
                manager->UnloadStream(name);
            ReleaseAssetBundleFileData(name);
        }
    }
    if (preload)
        preload->UnlockPreloading();
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_AssetBundleUnloadStateResetRegistered = RegisterStateReset(ResetAssetBundleFileDataForTests, kStateResetBundles);
} // namespace
