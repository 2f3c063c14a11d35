#pragma once

// CachingManager: the process's asset-bundle disk cache and the operations
// scripts reach through `Caching`.
//
// Layout: root / cache name / entry name / the bundle's files and "__info";
// root / "Temp" / one folder per writer, holding "__lock" while it writes.
// The root stands for LocalAppDataLow: GetLocalAppDataLowFolder() +
// "/Kavio/WebPlayer/Cache" (or ".../Web Player/Cache" where only that one
// exists); empty when no data folder is known, and then every lookup fails.
//
// Threads: the manager is made on first use from any thread; its operations
// are main-thread calls, except GetCurrentCache, which any thread may call:
// it hands out a shared reference, so a cache replaced by OpenCache lives on
// for writers and loads still using it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/Bundles/CacheFolder.h"

// What the cache needs of the player settings: the company and product names
// the default cache name is made of.
typedef void (*CachingPlayerNamesSource)(std::string& companyName, std::string& productName);
void SetCachingPlayerNamesSource(CachingPlayerNamesSource source);

// Tests: a root in place of the data-folder one (empty restores it).
void SetCachingRootForTests(const std::string& root);
std::string GetCachingRoot();

// Current sanitiser on both names: "<company>_<product>". A folder of the
// legacy sanitiser's form inside the root, when it exists, is used instead.
std::string GetDefaultCacheName();

// Deletes every entry of root / "Temp" but the folders whose "__lock" a
// writer (of any process) still holds open.
void CleanCacheTemporaryFolder(const std::string& root);

struct CacheIndex
{
    std::string name;
    uint64_t bytesUsed;
    uint64_t expirationDate;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    // Opens the default cache (largest signed 64-bit space, with a scan),
    // deletes expired caches and cleans the temporary folder.
    void Initialise();
    void OpenCache(const std::string& name, uint64_t maximumSpace);
    std::shared_ptr<CacheFolder> GetCurrentCache();

    // Read by the cache-sink factory on decoder threads.
    bool GetEnabled() const { return m_Enabled.load(std::memory_order_acquire); }
    void SetEnabled(bool enabled) { m_Enabled.store(enabled, std::memory_order_release); }

    // The `Caching` members.
    bool IsReady();
    int GetExpirationDelay();
    void SetExpirationDelay(int seconds);
    uint64_t GetMaximumAvailableDiskSpace();
    void SetMaximumAvailableDiskSpace(uint64_t bytes);
    uint64_t GetSpaceFree();
    uint64_t GetSpaceOccupied();
    bool CleanCache();
    bool CleanNamedCache(const std::string& name);
    bool IsVersionCached(const std::string& url, int version);
    bool MarkAsUsed(const std::string& url, int version);
    // This runtime neither deletes single entries nor looks versions up by
    // URL: the first always answers false (nothing is deleted) and the
    // second -1 (no version known), whatever the cache holds.
    bool DeleteFromCache(const std::string& url) const { (void)url; return false; }
    int GetVersionFromCache(const std::string& url) const { (void)url; return -1; }
    std::vector<CacheIndex> GetIndex();

    // The cached load's preparation, before the files are registered: finds
    // the entry, refreshes its last use and checks the files against the
    // expected CRC (0: no check), deleting the entry on a mismatch. On
    // failure the error text says why ("Cannot find cache folder for <url>",
    // "Could not read __info file.", "CRC Mismatch. ...").
    bool PrepareCachedLoad(const std::string& url, int version, uint32_t expectedCRC, std::string& entryFolder,
                           std::vector<std::string>& names, std::string& error);

private:
    void DeleteExpiredCaches(std::vector<std::shared_ptr<CacheFolder>>* index);

    Mutex m_Lock; // guards the current cache pointer
    std::shared_ptr<CacheFolder> m_CurrentCache;
    std::atomic<bool> m_Enabled;
    bool m_HasIndex;
    std::vector<std::shared_ptr<CacheFolder>> m_Index;
};

// Makes and initialises the manager on first use; also installs the web
// stream cache writers.
CachingManager& GetCachingManager();
// Tests: destroys the manager (the next use makes a new one) and forgets the
// names source and the root, the test root included: all back to process start.
void ResetCachingManagerForTests();
