#pragma once

// CachedAssetBundleLoad: loads an asset bundle from its disk-cache entry on
// the background-loading queue.
//
// Perform (loading thread): finds the entry, refreshes its last use, checks
// the expected CRC (a mismatch deletes the entry), registers the entry's
// files and finds or creates the bundle; IntegrateMainThread (main thread)
// integrates the loaded objects and yields the bundle's instance id. Errors
// stay in the error text, read by the cached web request; nothing is
// reported. The main thread reads the results only once IsDone answers true.
//
// The asset-bundle side (registering files with the persistent manager,
// finding the bundle object, awakening it) is reached through the services
// below, installed by the asset-bundle module; without them a load that got
// past the CRC check fails with "Cannot load cached AssetBundle.".

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/Loading/AsyncOperation.h"

struct CachedBundleServices
{
    // Loading thread: registers every name, in order, as a file read from
    // folder / name, under the persistent manager's lock. On failure sets
    // error (and nameConflict when a name was already registered) and
    // answers false; files registered before the failure stay registered.
    bool (*registerFiles)(const std::string& folder, const std::vector<std::string>& names, std::string& error,
                          bool& nameConflict);
    // Loading thread: the bundle object of the first listed file, loaded or
    // created (and awoken on this thread), given its cached-file record
    // {version, names}. Null on failure.
    void* (*findOrCreateBundle)(const std::vector<std::string>& names, int version);
    // Main thread: integrates the objects loaded on the loading thread, gives
    // the bundle an instance id (awakening it as a bundle completed from the
    // disk cache) when it has none yet, and answers that id.
    int (*integrateBundle)(void* bundle);
};
void SetCachedBundleServices(const CachedBundleServices* services);

class CachedAssetBundleLoad : public PreloadOperation
{
public:
    CachedAssetBundleLoad(const std::string& url, int version, uint32_t expectedCRC);

    void Perform() override;
    void IntegrateMainThread() override;
    bool NeedsMainThreadIntegration() override { return true; }
    bool MustCompleteNextFrame() override { return false; }

    // Once done.
    int GetResultInstanceID() const { return m_ResultInstanceID; }
    const std::string& GetErrorText() const { return m_Error; }
    bool HasNameConflict() const { return m_NameConflict; }
    const std::string& GetURL() const { return m_URL; }

private:
    int m_ResultInstanceID;
    void* m_LoadedBundle;
    std::string m_URL;
    std::string m_Error;
    int m_Version;
    uint32_t m_ExpectedCRC;
    bool m_NameConflict;
};

// Creates the operation and queues it on the background-loading queue. The
// caller owns the returned reference (count 2: the caller's and the queue's).
CachedAssetBundleLoad* StartCachedLoad(const std::string& url, int version, uint32_t expectedCRC);
