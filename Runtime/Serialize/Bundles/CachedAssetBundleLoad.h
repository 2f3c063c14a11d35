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
// finding the bundle object, awakening it) is the asset-bundle module's
// (AssetBundleModuleInterface); with the null module a load that got past the
// CRC check fails with "Cannot load cached AssetBundle.".

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/Loading/AsyncOperation.h"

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
