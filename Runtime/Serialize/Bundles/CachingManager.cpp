/*
 * Keeps the one cache manager of the process and decides where its cache lives on disk.
 * GetCachingManager builds it on first use: Initialise picks root and name, opens the current
 * cache, then sweeps expired caches and abandoned temporary folders, after which the web stream is
 * given its cache sinks. Operations on the current cache take a shared reference through
 * GetCurrentCache first and work on that, so a cache swapped in meanwhile does not pull theirs
 * away. s_CachingState.lock covers creation, root and names source, m_Lock only the current cache
 * pointer; m_Index has no lock.
 */
#include "Runtime/Serialize/Bundles/CachingManager.h"

#include <atomic>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/CRC32.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CacheWriter.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

static const uint64_t kLargestSpace = 9223372036854775807ull;

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct CachingManagerState
{
    // Initialise runs with this lock held and takes it again through GetDefaultCacheName and
    // GetCachingRoot, so creation relies on the same thread being able to re-enter it.
    Mutex lock; // the manager's creation, the root and the names source
    CachingManager* manager = nullptr;
    // The manager once made, for the lock-free fast path of GetCachingManager.
    std::atomic<CachingManager*> managerReady{nullptr};
    CachingPlayerNamesSource namesSource = nullptr;
    std::string root;
    bool rootKnown = false;
    std::string rootOverride;
    bool hasRootOverride = false;
};
CachingManagerState s_CachingState;
} // namespace

void SetCachingPlayerNamesSource(CachingPlayerNamesSource source)
{
    Mutex::AutoLock lock(s_CachingState.lock);
    s_CachingState.namesSource = source;
}

void SetCachingRootForTests(const std::string& root)
{
    Mutex::AutoLock lock(s_CachingState.lock);
    s_CachingState.rootOverride = root;
    s_CachingState.hasRootOverride = !root.empty();
    // Forgetting the derived root makes the next GetCachingRoot work it out afresh once no
    // override is set.
    s_CachingState.rootKnown = false;
}

// An override wins outright. Otherwise the root is derived from the data folder once and then
// remembered, so a folder that appears later does not change the answer until rootKnown is
// cleared.
std::string GetCachingRoot()
{
    Mutex::AutoLock lock(s_CachingState.lock);
    if (s_CachingState.hasRootOverride)
        return s_CachingState.rootOverride;
    if (!s_CachingState.rootKnown)
    {
        const std::string data = GetLocalAppDataLowFolder();
        if (data.empty())
            return std::string(); // not known yet: asked again next time
        s_CachingState.root = data + "/Kavio/WebPlayer/Cache";
        const std::string older = data + "/Kavio/Web Player/Cache";
        // The older spelling is taken only when it exists and the current one does not; with both
        // or neither present, the current one stands.
        if (!DirectoryExists(s_CachingState.root) && DirectoryExists(older))
            s_CachingState.root = older;
        s_CachingState.rootKnown = true;
    }
    return s_CachingState.root;
}

std::string GetDefaultCacheName()
{
    // Both names stay empty when no source is installed, and the cache name is then built from two
    // empty strings.
    std::string company, product;
    {
        Mutex::AutoLock lock(s_CachingState.lock);
        if (s_CachingState.namesSource != nullptr)
            s_CachingState.namesSource(company, product);
    }
    const std::string legacy = SanitizeFolderNameLegacy(company) + "_" + SanitizeFolderNameLegacy(product);
    const std::string root = GetCachingRoot();
    if (!root.empty() && DirectoryExists(root + "/" + legacy))
        return legacy;
    return SanitizeFolderName(company) + "_" + SanitizeFolderName(product);
}

// ---------------------------------------------------------------- manager

CachingManager::CachingManager() : m_Enabled(true), m_HasIndex(false) {}

CachingManager::~CachingManager()
{
    m_Index.clear();
    m_CurrentCache.reset();
}

// Order matters here: the cache must be current before DeleteExpiredCaches runs, since that sweep
// spares it by comparing names with GetCurrentCache.
void CachingManager::Initialise()
{
    m_Index.clear();
    m_HasIndex = false;
    {
        Mutex::AutoLock lock(m_Lock);
        m_CurrentCache.reset();
    }
    const std::string name = GetDefaultCacheName();
    const std::string root = GetCachingRoot();
    // An existing cache of this game gets a fresh expiration date, in its
    // own folder (never in the root).
    if (!root.empty() && DirectoryExists(root + "/" + name))
        WriteCacheFolderInfo(root + "/" + name, GetCacheTimeNow() + kCacheDefaultExpirationDelay, 0);
    OpenCache(name, kLargestSpace);
    DeleteExpiredCaches(nullptr);
    CleanCacheTemporaryFolder(root);
    m_Enabled = true;
}

void CachingManager::OpenCache(const std::string& name, uint64_t maximumSpace)
{
    // The folder is built and opened before m_Lock is taken, so other threads calling
    // GetCurrentCache wait only for the pointer swap and not for the scan.
    std::shared_ptr<CacheFolder> cache = std::make_shared<CacheFolder>(GetCachingRoot(), maximumSpace);
    cache->Open(name, true);
    Mutex::AutoLock lock(m_Lock);
    m_CurrentCache = cache;
}

std::shared_ptr<CacheFolder> CachingManager::GetCurrentCache()
{
    Mutex::AutoLock lock(m_Lock);
    return m_CurrentCache;
}

// With a null index this is only a sweep. With an index, each cache that survives is also opened
// with a scan and appended to it, as a CacheFolder object separate from the current one.
void CachingManager::DeleteExpiredCaches(std::vector<std::shared_ptr<CacheFolder>>* index)
{
    const std::string root = GetCachingRoot();
    std::set<std::string> folders;
    if (root.empty() || !GetFolderContents(root, folders))
        return;
    const std::shared_ptr<CacheFolder> current = GetCurrentCache();
    const uint64_t now = GetCacheTimeNow();
    for (const std::string& path : folders)
    {
        const std::string name = GetLastPathNameComponent(path);
        // The temporary folder sits in the same root as the caches and must not be judged as one;
        // plain files are passed over too.
        if (name == kCacheTempFolderName || !DirectoryExists(path))
            continue;
        std::shared_ptr<CacheFolder> folder = std::make_shared<CacheFolder>(root, kLargestSpace);
        const bool opened = folder->Open(name, index != nullptr);
        // A folder that cannot be opened is treated like an expired one. The comparison is strict:
        // with now at 1000, a date of 999 is expired and 1000 is kept.
        if (!opened || folder->GetExpirationDate() < now)
        {
            // The current cache is in use by this process and stays.
            if (current == nullptr || current->GetName() != name)
            {
                // Lets go of the sweep's own CacheFolder before the directory beneath it is
                // deleted.
                folder.reset();
                DeleteDirectoryTree(path);
            }
            // Also reached by the current cache when it is expired or unreadable: it is not
            // deleted, but it is left out of the index as well.
            continue;
        }
        if (index != nullptr)
            index->push_back(folder);
    }
}

void CleanCacheTemporaryFolder(const std::string& root)
{
    if (root.empty())
        return;
    const std::string temp = root + "/" + kCacheTempFolderName;
    std::set<std::string> entries;
    if (!GetFolderContents(temp, entries))
        return;
    for (const std::string& entry : entries)
    {
        const std::string lock = entry + "/" + kCacheLockFileName;
        // Both conditions are needed to keep an entry. A lock file that nobody holds is left over
        // from a dead writer, and an entry without one, stray files included, is deleted.
        if (FileExists(lock) && IsFileOrFolderInUse(lock))
            continue; // a writer of another process is still at work
        DeleteFileOrDirectory(entry);
    }
}

// ---------------------------------------------------------------- `Caching`

bool CachingManager::IsReady()
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    return cache != nullptr && cache->IsReady();
}

int CachingManager::GetExpirationDelay()
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    // With no current cache the getters answer with a fallback, here the default delay and
    // elsewhere 0 or false, while the setters do nothing.
    return cache != nullptr ? cache->GetExpirationDelay() : int(kCacheDefaultExpirationDelay);
}

void CachingManager::SetExpirationDelay(int seconds)
{
    if (std::shared_ptr<CacheFolder> cache = GetCurrentCache())
        cache->SetExpirationDelay(seconds);
}

uint64_t CachingManager::GetMaximumAvailableDiskSpace()
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    return cache != nullptr ? cache->GetMaximumSpace() : 0;
}

void CachingManager::SetMaximumAvailableDiskSpace(uint64_t bytes)
{
    if (std::shared_ptr<CacheFolder> cache = GetCurrentCache())
        cache->SetMaximumSpace(bytes);
}

uint64_t CachingManager::GetSpaceFree()
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    return cache != nullptr ? cache->GetSpaceFree() : 0;
}

uint64_t CachingManager::GetSpaceOccupied()
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    return cache != nullptr ? cache->GetBytesUsed() : 0;
}

bool CachingManager::CleanCache()
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    if (cache == nullptr)
        return false;
    // The index holds folder objects from an earlier scan, so it is dropped and the next GetIndex
    // scans again.
    m_Index.clear();
    m_HasIndex = false;
    return cache->Clean();
}

bool CachingManager::CleanNamedCache(const std::string& name)
{
    // The name comes from a script: only a plain folder name inside the root
    // is a cache. An empty name would be the root itself (every game's
    // caches), and separators or ".." would reach outside it.
    if (!IsSafeCacheFileName(name))
        return false;
    const std::string root = GetCachingRoot();
    if (root.empty())
        return false;
    const std::string folder = root + "/" + name;
    // A cache in use is refused before anything changes, so the index survives a refusal.
    if (IsFileOrFolderInUse(folder))
        return false;
    m_Index.clear();
    m_HasIndex = false;
    // A cache that does not exist counts as cleaned; false here means the deletion failed.
    return !DirectoryExists(folder) || DeleteDirectoryTree(folder);
}

// A version counts as cached when its entry info can be read. The last use is left alone, unlike
// in MarkAsUsed.
bool CachingManager::IsVersionCached(const std::string& url, int version)
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    if (cache == nullptr)
        return false;
    uint64_t lastUsed = 0;
    std::vector<std::string> names;
    return ReadCacheEntryInfo(cache->GetEntryFolder(url, version), lastUsed, &names);
}

bool CachingManager::MarkAsUsed(const std::string& url, int version)
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    if (cache == nullptr)
        return false;
    const std::string folder = cache->GetEntryFolder(url, version);
    uint64_t lastUsed = 0;
    std::vector<std::string> names;
    if (!ReadCacheEntryInfo(folder, lastUsed, &names))
        return false;
    const uint64_t now = GetCacheTimeNow();
    // The same time goes to the entry's info on disk and to the open cache's own record, so the
    // two agree. The names just read are written back, because the info holds them beside the
    // time.
    WriteCacheEntryInfo(folder, now, names);
    cache->TouchEntry(folder, now);
    return true;
}

// The first call after the index was dropped scans the root, and that scan deletes expired caches
// as a side effect. Later calls reuse the folders found then.
std::vector<CacheIndex> CachingManager::GetIndex()
{
    if (!m_HasIndex)
    {
        m_Index.clear();
        DeleteExpiredCaches(&m_Index);
        m_HasIndex = true;
    }
    std::vector<CacheIndex> result;
    for (const std::shared_ptr<CacheFolder>& folder : m_Index)
        result.push_back(CacheIndex {folder->GetName(), folder->GetBytesUsed(), folder->GetExpirationDate()});
    return result;
}

// Calls no other state of the manager than the current cache, which GetCurrentCache hands out
// under its lock; this matters because Perform calls it on the loading thread.
bool CachingManager::PrepareCachedLoad(const std::string& url, int version, uint32_t expectedCRC, std::string& entryFolder,
                                       std::vector<std::string>& names, std::string& error)
{
    std::shared_ptr<CacheFolder> cache = GetCurrentCache();
    entryFolder = cache != nullptr ? cache->GetEntryFolder(url, version) : std::string();
    // Covers both having no current cache and a cache that gives no folder for this URL and
    // version.
    if (entryFolder.empty())
    {
        error = "Cannot find cache folder for " + url;
        return false;
    }
    uint64_t lastUsed = 0;
    if (!ReadCacheEntryInfo(entryFolder, lastUsed, &names))
    {
        error = "Could not read __info file.";
        return false;
    }
    const uint64_t now = GetCacheTimeNow();
    // The use is recorded before the check, so an entry loaded with an expected CRC of 0 is
    // refreshed as well.
    WriteCacheEntryInfo(entryFolder, now, names);
    cache->TouchEntry(entryFolder, now);
    if (expectedCRC == 0)
        return true;

    // The files are held open for reading while they are checked, so no other
    // process evicts the entry meanwhile.
    uint32_t crc = 0xFFFFFFFFu;
    // One CRC runs through all files in the order of names, as if they were joined; it is not
    // restarted per file. Files of 100000 and 10 bytes are fed as up to 65536, then 34464, then 10
    // bytes when reads come back full. Changing the order of names changes the result.
    std::vector<uint8_t> buffer(65536);
    for (const std::string& name : names)
    {
        File file;
        const std::string path = entryFolder + "/" + name;
        if (!file.Open(path, kFileModeRead))
            break; // a missing file cannot give the expected CRC
        const unsigned length = GetFileLength(path);
        for (unsigned done = 0; done < length;)
        {
            const int got = file.Read(buffer.data(), int(buffer.size()));
            // A failed or early-ending read leaves the loop instead of spinning, since done would
            // no longer grow.
            if (got <= 0)
                break;
            crc = Crc32Update(crc, buffer.data(), uint32_t(got));
            done += unsigned(got);
        }
    }
    const uint32_t computed = Crc32Finish(crc);
    if (computed != expectedCRC)
    {
        DeleteDirectoryTree(entryFolder);
        // Removing the files is not enough: the open cache keeps its own record of the entry,
        // which has to go too.
        cache->RemoveEntry(entryFolder);
        error = Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached AssetBundle",
                       expectedCRC, computed);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the manager

CachingManager& GetCachingManager()
{
    // Fast path without the lock. The acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees a fully initialised manager.
    if (CachingManager* manager = s_CachingState.managerReady.load(std::memory_order_acquire))
        return *manager;
    Mutex::AutoLock lock(s_CachingState.lock);
    if (s_CachingState.manager == nullptr)
    {
        s_CachingState.manager = new CachingManager();
        s_CachingState.manager->Initialise();
        SetWebStreamCacheSinkFactory(CreateWebStreamCacheSink);
        // Published last, after Initialise and the sink factory; storing it earlier would let
        // other threads use a half-built manager through the fast path.
        s_CachingState.managerReady.store(s_CachingState.manager, std::memory_order_release);
    }
    return *s_CachingState.manager;
}

// The factory and the fast-path pointer are cleared before the manager is deleted, so neither
// leads to a dead object. References obtained earlier from GetCachingManager dangle afterwards, so
// no other thread may still be using one.
void ResetCachingManagerForTests()
{
    Mutex::AutoLock lock(s_CachingState.lock);
    SetWebStreamCacheSinkFactory(nullptr);
    s_CachingState.managerReady.store(nullptr, std::memory_order_release);
    delete s_CachingState.manager; // release what it owns first
    s_CachingState.manager = nullptr;
    // The lock stays; every other field goes back to process start.
    s_CachingState.namesSource = nullptr;
    s_CachingState.root.clear();
    s_CachingState.rootKnown = false;
    s_CachingState.rootOverride.clear();
    s_CachingState.hasRootOverride = false;
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The constant exists for its initialiser, which registers the reset while static objects are
// being set up.
const bool s_CachingManagerStateResetRegistered = RegisterStateReset(ResetCachingManagerForTests, kStateResetBundles);
} // namespace
