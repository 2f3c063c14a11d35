/*
 * Keeps the records of one cache folder: a set of entries ordered by last use, and the sum of
 * their sizes. Open reads the expiration date and may start the scan thread, which sends each
 * entry folder it finds through AddEntry, the same way a newly written entry comes in. MakeRoom
 * then evicts from the old end of the set, and TouchEntry moves an entry towards the new end.
 * Bytes used and the set change together under m_Lock, which a thread may take again while holding
 * it.
 */
#include "Runtime/Serialize/Bundles/CacheFolder.h"


#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"

// The folder starts out ready because no scan runs before Open; the expiration date set here holds
// until Open or SetExpirationDelay replaces it.
CacheFolder::CacheFolder(const std::string& root, uint64_t maximumSpace)
    : m_Root(root), m_ExpirationDate(2147483647ull), m_BytesUsed(0), m_MaximumSpace(maximumSpace),
      m_ExpirationDelay(kCacheDefaultExpirationDelay), m_Ready(true)
{
    m_ScanThread.SetName("CacheScan");
}

CacheFolder::~CacheFolder()
{
    // The scan thread works on this object's members, so it has to end before they are destroyed.
    m_ScanThread.WaitForExit(true);
}

std::string CacheFolder::GetFolder() const
{
    if (m_Root.empty())
        return std::string();
    return m_Name.empty() ? m_Root : m_Root + "/" + m_Name;
}

std::string CacheFolder::GetEntryFolder(const std::string& url, int version) const
{
    const std::string folder = GetFolder();
    return folder.empty() ? folder : folder + "/" + GetCacheEntryName(url, version);
}

bool CacheFolder::Open(const std::string& name, bool scan)
{
    // An earlier scan must end before m_Name changes, because Scan reads the name through
    // GetFolder without the lock.
    m_ScanThread.WaitForExit(true);
    m_Name = name;
    // This value stands when the record can't be read, since ReadCacheFolderExpiration then leaves
    // its argument alone.
    uint64_t expiration = GetCacheTimeNow() + uint64_t(GetExpirationDelay());
    ReadCacheFolderExpiration(GetFolder(), expiration);
    m_ExpirationDate.store(expiration, std::memory_order_release);
    if (!scan)
    {
        m_Ready.store(true, std::memory_order_release);
        return true;
    }
    {
        // The totals go back to zero before the thread starts, so nothing the new scan adds is
        // lost or counted on top of old records.
        Mutex::AutoLock lock(m_Lock);
        m_Ready.store(false, std::memory_order_release);
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    m_ScanThread.Run(ScanThreadEntry, this);
    return true;
}

void CacheFolder::WaitForScan()
{
    m_ScanThread.WaitForExit(false);
}

void* CacheFolder::ScanThreadEntry(void* folder)
{
    static_cast<CacheFolder*>(folder)->Scan();
    return nullptr;
}

// Adds up the regular files at every depth; a path whose size can't be read counts as 0.
static uint64_t MeasureFolder(const std::string& path)
{
    std::set<std::string> files;
    GetFolderContentsRecursive(path, files);
    uint64_t size = 0;
    for (const std::string& file : files)
    {
        uint64_t fileSize = 0;
        if (GetRegularFileSize(file, fileSize))
            size += fileSize;
    }
    return size;
}

void CacheFolder::Scan()
{
    std::set<std::string> entries;
    const std::string folder = GetFolder();
    if (!folder.empty())
        GetFolderContents(folder, entries);
    for (const std::string& entry : entries)
    {
        // The quit request is seen only between entries, so a folder being measured is finished
        // first. The entries added so far stay recorded.
        if (m_ScanThread.IsQuitSignaled())
            break;
        if (DirectoryExists(entry))
            AddEntry(entry, MeasureFolder(entry));
    }
    // WriteInfo locks m_Lock a second time on this thread, so the mutex has to be recursive.
    Mutex::AutoLock lock(m_Lock);
    WriteInfo();
    m_Ready.store(true, std::memory_order_release);
}

// The caller holds m_Lock. The set is sorted by last use before path, so a path alone can only be
// found by walking it.
void CacheFolder::RemoveRecordLocked(const std::string& path)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            // Subtracting at most what is there keeps the unsigned total from wrapping: size 50
            // with 30 in use leaves 0.
            m_BytesUsed -= it->size <= m_BytesUsed ? it->size : m_BytesUsed;
            m_Entries.erase(it);
            return;
        }
    }
}

void CacheFolder::AddEntry(const std::string& path, uint64_t size)
{
    uint64_t lastUsed = 0;
    // An entry without a readable record gets time 0: it doesn't expire below, but it sorts first
    // for eviction.
    if (!ReadCacheEntryInfo(path, lastUsed, nullptr))
        lastUsed = 0;
    const uint64_t now = GetCacheTimeNow();
    const uint64_t delay = uint64_t(GetExpirationDelay());
    // The test now > delay keeps the unsigned subtraction from wrapping. With now 1000 and delay
    // 100, a last use of 899 has expired and 900 has not.
    if (lastUsed > 0 && now > delay && lastUsed < now - delay)
    {
        DeleteDirectoryTree(path);
        return;
    }
    CacheEntry entry;
    entry.path = path;
    entry.size = size;
    entry.version = 0;
    entry.lastUsed = lastUsed;
    const std::string name = GetLastPathNameComponent(path);
    const size_t at = name.rfind('@');
    if (at != std::string::npos)
        entry.version = StringToInt(name.substr(at + 1));
    Mutex::AutoLock lock(m_Lock);
    // The old record goes first, so adding the same folder again replaces its size instead of
    // counting it twice.
    RemoveRecordLocked(path);
    m_BytesUsed += size;
    m_Entries.insert(entry);
}

void CacheFolder::RemoveEntry(const std::string& path)
{
    Mutex::AutoLock lock(m_Lock);
    RemoveRecordLocked(path);
}

void CacheFolder::TouchEntry(const std::string& path, uint64_t lastUsed)
{
    Mutex::AutoLock lock(m_Lock);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            // The last-use time is part of the sort key and can't change in place, so a changed
            // copy is inserted. The loop has to end here because the iterator is gone.
            CacheEntry entry = *it;
            m_Entries.erase(it);
            entry.lastUsed = lastUsed;
            m_Entries.insert(entry);
            return;
        }
    }
}

uint64_t CacheFolder::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Lock);
    return m_BytesUsed;
}

uint64_t CacheFolder::GetSpaceFree()
{
    Mutex::AutoLock lock(m_Lock);
    const uint64_t maximum = GetMaximumSpace();
    return maximum > m_BytesUsed ? maximum - m_BytesUsed : 0;
}

// Room is made but not reserved, and evictions already done stay done when the answer is false.
// With maximum 100, 80 in use and 30 needed, evicting an oldest entry of 25 leaves 45 free and
// ends the walk.
bool CacheFolder::MakeRoom(uint64_t needed)
{
    Mutex::AutoLock lock(m_Lock);
    const uint64_t maximum = GetMaximumSpace();
    // Comparing by subtraction avoids the overflow that m_BytesUsed + needed could have.
    auto enough = [&] { return maximum >= m_BytesUsed && maximum - m_BytesUsed >= needed; };
    for (auto it = m_Entries.begin(); !enough() && it != m_Entries.end();)
    {
        // An entry whose folder has already vanished from disk counts as evicted, which gives its
        // bytes back.
        bool gone = !DirectoryExists(it->path);
        if (!gone && !IsFileOrFolderInUse(it->path))
            gone = DeleteDirectoryTree(it->path);
        if (!gone)
        {
            ++it;
            continue;
        }
        m_BytesUsed -= it->size <= m_BytesUsed ? it->size : m_BytesUsed;
        it = m_Entries.erase(it);
    }
    return enough();
}

bool CacheFolder::WriteInfo()
{
    Mutex::AutoLock lock(m_Lock);
    // The set's order puts the oldest use first; an empty cache records 0.
    const uint64_t oldest = m_Entries.empty() ? 0 : m_Entries.begin()->lastUsed;
    // Without a name the folder is the root itself, which holds caches and
    // not a cache's record.
    if (m_Name.empty())
        return false;
    return WriteCacheFolderInfo(GetFolder(), GetExpirationDate(), oldest);
}

void CacheFolder::SetExpirationDelay(int seconds)
{
    if (seconds > kCacheDefaultExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", int(kCacheDefaultExpirationDelay)));
        seconds = kCacheDefaultExpirationDelay;
    }
    if (seconds < 0)
        seconds = 0;
    m_ExpirationDelay.store(seconds, std::memory_order_release);
    m_ExpirationDate.store(GetCacheTimeNow() + uint64_t(seconds), std::memory_order_release);
    WriteInfo();
}

bool CacheFolder::Clean()
{
    if (!IsReady())
        m_ScanThread.WaitForExit(true);
    // A scan can have published ready and still be returning. Both waits come before the lock,
    // since the scan needs m_Lock to finish and would otherwise never end.
    m_ScanThread.WaitForExit(false);
    Mutex::AutoLock lock(m_Lock);
    const std::string folder = GetFolder();
    // On failure the records stay as they were.
    if (folder.empty() || IsFileOrFolderInUse(folder))
        return false;
    if (DirectoryExists(folder) && !DeleteDirectoryTree(folder))
        return false;
    m_BytesUsed = 0;
    m_Entries.clear();
    m_Ready.store(true, std::memory_order_release);
    return true;
}

std::vector<CacheEntry> CacheFolder::GetEntries()
{
    Mutex::AutoLock lock(m_Lock);
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}
