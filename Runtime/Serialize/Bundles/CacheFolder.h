#pragma once

// CacheFolder: one game's folder of the asset-bundle disk cache (root /
// cache name), its space accounting and its entries.
//
// Threads: the owner (main thread) opens, cleans and configures it; a scan
// thread measures the existing entries after Open; cache writers on web
// stream decoder threads call MakeRoom and AddEntry; cached loads on the
// background-loading thread call TouchEntry. The lock guards bytes used and
// the entry set; ready is published atomically by the scan thread.
// Destruction asks a running scan to quit and waits for it.
//
// Folders of other processes: a folder is in use while a file in it is held
// open (a reader's shared or a writer's exclusive lock, see FileSystem.h);
// eviction and cleaning leave such folders alone.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

enum
{
    kCacheDefaultExpirationDelay = 12960000 // 150 days, also the maximum
};

struct CacheEntry
{
    std::string path; // the entry folder
    uint64_t size;
    int version;
    uint64_t lastUsed;
};

class CacheFolder
{
public:
    CacheFolder(const std::string& root, uint64_t maximumSpace);
    ~CacheFolder();
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

    // Always true. Expiration date = now + delay, or the date of the folder's
    // cache info when that reads; with scan, measures the entries on the scan
    // thread, otherwise ready at once.
    bool Open(const std::string& name, bool scan);

    const std::string& GetName() const { return m_Name; }
    // root / name; empty without a root.
    std::string GetFolder() const;
    std::string GetEntryFolder(const std::string& url, int version) const;

    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    void WaitForScan();

    uint64_t GetExpirationDate() const { return m_ExpirationDate.load(std::memory_order_acquire); }
    int GetExpirationDelay() const { return m_ExpirationDelay.load(std::memory_order_acquire); }
    // Clamps to the maximum (reporting "Cache expiration may not be higher
    // then %d"), refreshes the expiration date to now + delay and writes the
    // cache info.
    void SetExpirationDelay(int seconds);

    uint64_t GetMaximumSpace() const { return m_MaximumSpace.load(std::memory_order_acquire); }
    void SetMaximumSpace(uint64_t bytes) { m_MaximumSpace.store(bytes, std::memory_order_release); }
    uint64_t GetBytesUsed();
    // Maximum space - bytes used, 0 when over the maximum.
    uint64_t GetSpaceFree();

    // Evicts entries, oldest first, that are not in use, until needed bytes
    // are free. Answers whether they are.
    bool MakeRoom(uint64_t needed);
    // Adds an entry folder with its size, or deletes it when it expired. An
    // existing record of the same folder is replaced.
    void AddEntry(const std::string& path, uint64_t size);
    // Forgets the record of that folder (its files are the caller's business).
    void RemoveEntry(const std::string& path);
    // Moves the entry of that folder to a new last-use time.
    void TouchEntry(const std::string& path, uint64_t lastUsed);

    // Writes the cache info (expiration date, format, oldest use) when the
    // folder exists.
    bool WriteInfo();
    // Ends a running scan; then, unless the folder is in use, deletes it and
    // forgets every entry.
    bool Clean();

    std::vector<CacheEntry> GetEntries();

private:
    static void* ScanThreadEntry(void* folder);
    void Scan();
    void RemoveRecordLocked(const std::string& path);

    struct OlderFirst
    {
        bool operator()(const CacheEntry& a, const CacheEntry& b) const
        {
            return a.lastUsed != b.lastUsed ? a.lastUsed < b.lastUsed : a.path < b.path;
        }
    };

    std::string m_Root;
    std::string m_Name;
    std::atomic<uint64_t> m_ExpirationDate;
    uint64_t m_BytesUsed;
    std::atomic<uint64_t> m_MaximumSpace;
    std::atomic<int> m_ExpirationDelay;
    Thread m_ScanThread;
    Mutex m_Lock;
    std::atomic<bool> m_Ready;
    std::set<CacheEntry, OlderFirst> m_Entries;
};
