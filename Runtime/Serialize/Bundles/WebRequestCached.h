#pragma once

// WWWCached: a request for an asset bundle by URL, version and CRC through
// the disk cache. It first loads the entry from the cache; when that yields
// nothing it downloads the stream into the cache and loads it from there;
// when caching cannot be used it downloads into memory. Its only result is
// the asset bundle.
//
// Main thread only: the inner request downloads and decodes on its own
// threads and the cached load runs on the background-loading thread, but
// every operation of this object, Update included, is a main-thread call.
// Blocking waits poll every 0.05 s and keep the background-loading queue
// moving so that a cached load can finish.
//
// The asset-bundle side (looking up the bundle object, the compatibility
// check, unloading, extracting a bundle from a plain download's stream) is the
// asset-bundle module's (AssetBundleModuleInterface).

#include <string>

#include "Runtime/Serialize/Bundles/WebRequest.h"

class CachedAssetBundleLoad;

class WWWCached : public WWW
{
public:
    // Starts a cached load when the caching manager is enabled, else a
    // download without caching. Reference count 1.
    WWWCached(const char* url, int version, uint32_t crc);

    // The completion test behind isDone.
    bool Update();
    // Blocks until done; the bundle's instance id, 0 for none.
    int GetAssetBundle();

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override;
    uint32_t GetSize() override;
    uint32_t GetPartialSize() const override;
    float GetETA() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return kWWWTypeCached; }
    WebStream* GetWebStream() const override { return nullptr; }
    void SetThreadPriority(int priority) override;
    bool IsRequestDone() const override;

    // Tests: the current inner request (null when none).
    WWW* GetInnerRequest() const { return m_Inner; }

protected:
    ~WWWCached() override;

private:
    void StartDownload(bool cacheIt);
    void ReleaseInner();
    void ReleaseLoad();
    bool LoadHasBundle() const;

    std::string m_Url;
    bool m_LoadingAfterDownload;
    bool m_Finished;
    WWW* m_Inner;
    CachedAssetBundleLoad* m_Load;
    bool m_BundleHandedOut;
};

// The assetBundle operation of every request: the cached request's bundle,
// or the bundle extracted from a plain request's stream. 0 for none.
int GetAssetBundleOfRequest(WWW& request);
