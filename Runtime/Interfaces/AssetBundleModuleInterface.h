#pragma once

// Owner: the asset-bundle module (asset bundles and their objects), for the
// disk-cache load and the cached web request, which sit below it. Null: no
// asset-bundle module: a cached bundle cannot be loaded ("Cannot load cached
// AssetBundle."), no bundle exists, every bundle is compatible, unloading and
// extracting find nothing. The cached-file steps run on the loading thread,
// the rest on the main thread.

#include <string>
#include <vector>

class WebStream;

class AssetBundleModuleInterface
{
public:
    virtual ~AssetBundleModuleInterface() = default;

    // Loading thread: registers every name, in order, as a file read from
    // folder / name, under the persistent manager's lock. On failure sets
    // error (and nameConflict when a name was already registered) and
    // answers false; files registered before the failure stay registered.
    virtual bool RegisterCachedFiles(const std::string& /*folder*/, const std::vector<std::string>& /*names*/,
                                     std::string& error, bool& /*nameConflict*/)
    {
        error = "Cannot load cached AssetBundle.";
        return false;
    }
    // Loading thread: the bundle object of the first listed file, loaded or
    // created (and awoken on this thread), given its cached-file record
    // {version, names}. Null on failure.
    virtual void* FindOrCreateCachedBundle(const std::vector<std::string>& /*names*/, int /*version*/)
    {
        return nullptr;
    }
    // Main thread: integrates the objects loaded on the loading thread, gives
    // the bundle an instance id (awakening it as a bundle completed from the
    // disk cache) when it has none yet, and answers that id.
    virtual int IntegrateCachedBundle(void* /*bundle*/) { return 0; }

    // The bundle object of this instance id exists (loading it if needed).
    virtual bool BundleExists(int /*instanceID*/) { return false; }
    // The bundle's compatibility check for a download from url; false sets
    // error.
    virtual bool CheckCompatibility(int /*instanceID*/, const std::string& /*url*/, std::string& /*error*/)
    {
        return true;
    }
    // Unloads the bundle with all its objects.
    virtual void UnloadBundle(int /*instanceID*/) {}
    // The bundle of a plain download's web stream (0: none).
    virtual int ExtractBundle(WebStream* /*stream*/, const char* /*url*/) { return 0; }
};

AssetBundleModuleInterface& GetAssetBundleModuleInterface();
void SetAssetBundleModuleInterface(AssetBundleModuleInterface* owner);
