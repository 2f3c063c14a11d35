/*
 * Gives code that knows only AssetBundleModuleInterface access to bundles, through one static
 * object that is installed and removed by pointer. A cached bundle passes through three calls in
 * order: its files are registered, the bundle is found or made on the loading thread, and the main
 * thread integrates it. The pointer from the second call is the input of the third. The other
 * calls name a bundle by instance ID, with 0 for none.
 */
#include "Runtime/Serialize/Bundles/AssetBundleModule.h"

#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadData.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Loading thread, under the persistent manager's lock.
bool RegisterCachedFiles(const std::string& folder, const std::vector<std::string>& names, std::string& error,
                         bool& nameConflict)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
    {
        error = "Cannot load cached AssetBundle.";
        return false;
    }
    manager->Lock();
    bool ok = true;
    for (const std::string& name : names)
    {
        if (manager->IsStreamLoaded(name))
        {
            error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";
            // Written only on a conflict and not cleared otherwise, so the caller has to
            // initialise it.
            nameConflict = true;
            ok = false;
            break;
        }
        // Each cached file stands alone, so it is read from offset 0: folder "cache/a" and name
        // "CAB-1" give "cache/a/CAB-1".
        if (!manager->LoadFileStreamAtOffset(name, folder + "/" + name, 0, 0))
        {
            error = "Cannot load cached AssetBundle.";
            ok = false;
            break;
        }
    }
    manager->Unlock();
    return ok;
}

// Loading thread: the bundle of the first file (local id 2 behind a
// PreloadData at 1), or a new one without instance id.
void* FindOrCreateCachedBundle(const std::vector<std::string>& names, int version)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager || names.empty())
        return nullptr;
    const SInt32 localID = manager->GetClassIDFromPathAndLocalID(names[0], 1) == PreloadData::kClassID ? 2 : 1;
    AssetBundle* bundle = nullptr;
    // The class is asked of the file first, so that an object of another class is not loaded just
    // to be rejected.
    if (manager->GetClassIDFromPathAndLocalID(names[0], localID) == AssetBundle::kClassID)
    {
        Object* object = manager->LoadObjectFromOtherThread(manager->GetInstanceIDFromPathAndLocalID(names[0], localID));
        if (object && object->GetClassID() == AssetBundle::kClassID)
            bundle = static_cast<AssetBundle*>(object);
    }
    if (!bundle)
    {
        bundle = static_cast<AssetBundle*>(ProduceObjectOfClass<AssetBundle>(kMemFile, kCreateObjectFromNonMainThread));
        if (!bundle)
            return nullptr;
        // A new bundle gets no instance ID here; the 0 it keeps tells IntegrateCachedBundle that
        // there is work left.
        bundle->Reset();
        bundle->AwakeOnLoadingThread();
    }
    // Attached to a found bundle as well as to a new one; the bundle owns the record once it is
    // set.
    CachedAssetBundleFiles* record = new CachedAssetBundleFiles();
    record->version = version;
    record->names = names;
    bundle->SetCachedFiles(record);
    return bundle;
}

// Main thread.
int IntegrateCachedBundle(void* loaded)
{
    // The pointer must be non-null, so a null from FindOrCreateCachedBundle has to be caught
    // before this call.
    AssetBundle* bundle = static_cast<AssetBundle*>(loaded);
    // Objects loaded on the other thread are integrated before the ID is read, so that the test
    // below sees the final state of a bundle that came from a file.
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->IntegrateAllThreadedObjects();
    if (bundle->GetInstanceID() == 0)
    {
        // The ID is assigned before the awake call, which thus runs on a bundle that already has
        // its identity.
        Object::AssignNewInstanceID(bundle);
        bundle->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadThreaded);
    }
    return bundle->GetInstanceID();
}

bool BundleExists(int instanceID)
{
    return GetAssetBundleFromInstanceID(instanceID) != nullptr;
}

bool CheckCompatibility(int instanceID, const std::string& url, std::string& error)
{
    AssetBundle* bundle = GetAssetBundleFromInstanceID(instanceID);
    // When the ID finds no bundle the answer is false and error stays as it was.
    return bundle && CheckAssetBundleCompatibility(*bundle, url, error);
}

void UnloadBundle(int instanceID)
{
    // An ID that no longer finds a bundle is ignored, so unloading twice does no harm.
    if (AssetBundle* bundle = GetAssetBundleFromInstanceID(instanceID))
        UnloadAssetBundle(bundle, true);
}

int ExtractBundle(WebStream* stream, const char* url)
{
    // Compatibility is always checked on this path, and a failure of any kind comes back as 0.
    AssetBundle* bundle = ExtractAssetBundle(stream, url, true);
    return bundle ? bundle->GetInstanceID() : 0;
}

// Each method forwards to the free function of the same name. The leading :: is needed: without it
// the name would find the method itself and recurse.
class AssetBundleModule : public AssetBundleModuleInterface
{
public:
    bool RegisterCachedFiles(const std::string& folder, const std::vector<std::string>& names, std::string& error,
                             bool& nameConflict) override
    {
        return ::RegisterCachedFiles(folder, names, error, nameConflict);
    }
    void* FindOrCreateCachedBundle(const std::vector<std::string>& names, int version) override
    {
        return ::FindOrCreateCachedBundle(names, version);
    }
    int IntegrateCachedBundle(void* bundle) override { return ::IntegrateCachedBundle(bundle); }
    bool BundleExists(int instanceID) override { return ::BundleExists(instanceID); }
    bool CheckCompatibility(int instanceID, const std::string& url, std::string& error) override
    {
        return ::CheckCompatibility(instanceID, url, error);
    }
    void UnloadBundle(int instanceID) override { ::UnloadBundle(instanceID); }
    int ExtractBundle(WebStream* stream, const char* url) override { return ::ExtractBundle(stream, url); }
};
// Static, so the installed pointer does not depend on the lifetime of any caller.
AssetBundleModule s_Module;
} // namespace

void InstallAssetBundleModule()
{
    SetAssetBundleModuleInterface(&s_Module);
}

void RemoveAssetBundleModule()
{
    SetAssetBundleModuleInterface(nullptr);
}

AssetBundleModuleInterface& GetAssetBundleModule()
{
    // Answers the object whether or not it is installed.
    return s_Module;
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The constant exists for its initialiser, which registers the reset during static initialisation.
// After a reset no module is installed, so a test that needs one must install it again.
const bool s_AssetBundleModuleStateResetRegistered = RegisterStateReset(RemoveAssetBundleModule, kStateResetBundles);
} // namespace
