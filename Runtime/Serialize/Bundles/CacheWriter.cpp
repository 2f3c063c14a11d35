/*
 * Stores a bundle in the disk cache while its data is still arriving. Both sinks read the file
 * directory from the first data, then drive a CacheEntryWriter: Begin once, Write for each stretch
 * of data in stream order, and Commit from Finish when the whole size has arrived. The writer
 * fills a temporary folder of its own and moves it into the cache as the last big step, so an
 * incomplete download never becomes an entry. Whatever was not committed is deleted with the
 * writer. The sinks call these three steps under their m_Lock.
 */
#include "Runtime/Serialize/Bundles/CacheWriter.h"

#include <algorithm>
#include <set>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/CacheFolder.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"

// Upper limit, in bytes, for what the raw sink writes under one hold of its lock.
static const uint32_t kCacheWritePiece = 262144;
static const char kCantReadDirectory[] = "Invalid Kavio Web File (Can't read Directory).";
static const char kNotEnoughSpace[] = "Not enough space in cache to write file.";
static const char kCantWrite[] = "Couldn't write to cache file!";

// Keeps the first message, because later failures are often only consequences of it.
static void SetErrorOnce(std::string& error, const char* text)
{
    if (error.empty())
        error = text;
}

CacheEntryWriter::CacheEntryWriter(const std::shared_ptr<CacheFolder>& cache, const std::string& root, const std::string& url,
                                   int version)
    : m_Cache(cache), m_Current(-1), m_CacheURL(url), m_CacheVersion(version), m_BytesWritten(0)
{
    // An empty m_TemporaryFolder marks a writer that has nowhere to write; Commit refuses it and
    // Discard has nothing to delete.
    if (root.empty() || m_Cache == nullptr)
        return;
    // A fresh GUID gives each writer its own folder, so two downloads of the same URL don't write
    // into each other's files.
    KavioGUID guid;
    GenerateGUID(guid);
    m_TemporaryFolder = root + "/" + kCacheTempFolderName + "/" + GUIDToString(guid);
    if (!CreateFolderWithParents(m_TemporaryFolder))
    {
        m_TemporaryFolder.clear();
        return;
    }
    SetFileFlags(m_TemporaryFolder, kFileFlagDontIndex, kFileFlagDontIndex);
    // Held open while the folder is being filled, which marks the folder as in use for other
    // processes.
    m_LockFile.Open(m_TemporaryFolder + "/" + kCacheLockFileName, kFileModeWrite);
}

CacheEntryWriter::~CacheEntryWriter()
{
    Discard();
}

// After a successful Commit the folder name is empty, so this leaves the finished entry alone; a
// second call does nothing. The files are closed before their folder is deleted.
void CacheEntryWriter::Discard()
{
    m_Output.Close();
    m_LockFile.Close();
    m_Current = -1;
    if (!m_TemporaryFolder.empty() && DirectoryExists(m_TemporaryFolder))
        DeleteDirectoryTree(m_TemporaryFolder);
    m_TemporaryFolder.clear();
}

// Must succeed before the first Write: it sets the order in which Write walks the files and the
// counters that Commit checks.
bool CacheEntryWriter::Begin(const std::vector<WebStreamFileEntry>& files, uint32_t total, std::string& error)
{
    // Only names that stay inside the temporary folder, each once, with byte
    // ranges that end inside the data region and do not overlap: then every
    // entry is written in one walk in data order and the writer always ends.
    std::set<std::string> names;
    m_Order.clear();
    for (size_t i = 0; i < files.size(); ++i)
    {
        // insert() answers false in its second member for a name already seen, which refuses
        // duplicates.
        if (!IsSafeCacheFileName(files[i].name) || !names.insert(files[i].name).second || files[i].end > total ||
            files[i].begin > files[i].end)
        {
            SetErrorOnce(error, kCantReadDirectory);
            return false;
        }
        m_Order.push_back(int(i));
    }
    // m_Order holds indexes into files, sorted by where their data begins; the directory itself
    // may list them in another order.
    std::stable_sort(m_Order.begin(), m_Order.end(), [&](int a, int b) { return files[a].begin < files[b].begin; });
    for (size_t i = 1; i < m_Order.size(); ++i)
    {
        // Touching ranges are fine, so 0-10 and 10-20 pass, while 0-10 and 8-20 are refused.
        if (files[m_Order[i]].begin < files[m_Order[i - 1]].end)
        {
            SetErrorOnce(error, kCantReadDirectory);
            return false;
        }
    }
    // One counter per file, indexed like files and not like m_Order.
    m_Written.assign(files.size(), 0);
    // Old entries are evicted only when the free space doesn't suffice. Nothing is reserved: the
    // cache counts this data only once Commit calls AddEntry.
    if (m_Cache->GetSpaceFree() < total && !m_Cache->MakeRoom(total))
    {
        SetErrorOnce(error, kNotEnoughSpace);
        return false;
    }
    return true;
}

// Chunks must follow each other without gaps or repeats. The output is written from front to back
// without seeking, so the offsets computed here only choose the bytes and don't position the file.
bool CacheEntryWriter::Write(const std::vector<WebStreamFileEntry>& files, uint32_t position, const uint8_t* data,
                             uint32_t count, std::string& error)
{
    // Summed in 64 bits, since position + count can pass the 32-bit range.
    const uint64_t chunkEnd = uint64_t(position) + count;
    for (int index : m_Order)
    {
        const WebStreamFileEntry& file = files[index];
        // A chunk that ends exactly where a file begins still goes on with length 0. This creates
        // the file, and for an empty entry closes it again at once.
        if (chunkEnd < file.begin || position >= file.end)
            continue;
        if (m_Current != index)
        {
            // Entries are walked in data order and do not overlap, so the
            // entry before this one is complete and closed.
            if (!m_Output.Open(m_TemporaryFolder + "/" + file.name, kFileModeWrite))
            {
                SetErrorOnce(error, kCantWrite);
                return false;
            }
            m_Current = index;
        }
        const uint32_t size = file.end - file.begin;
        const uint32_t fileOffset = position > file.begin ? position - file.begin : 0;
        const uint32_t chunkOffset = file.begin > position ? file.begin - position : 0;
        // For a chunk of 200 bytes at 300, a file at 100-400 has fileOffset 200 and chunkOffset 0
        // and takes its last 100 bytes. The next file, at 400-600, has fileOffset 0 and
        // chunkOffset 100, takes the other 100 and stays open for the next chunk.
        const uint32_t length = std::min(size - fileOffset, count - chunkOffset);
        // A failed write (a full disk) must not leave a short file that is
        // then committed.
        if (length > 0 && !m_Output.Write(data + chunkOffset, int(length)))
        {
            SetErrorOnce(error, kCantWrite);
            return false;
        }
        m_BytesWritten += length;
        // With chunks in order, the end of this piece is also the number of bytes the file has so
        // far.
        m_Written[index] = fileOffset + length;
        // Closing a full file at once frees m_Output for the next one in the same chunk.
        if (fileOffset + length == size)
        {
            m_Output.Close();
            m_Current = -1;
        }
    }
    return true;
}

// Puts the finished folder in place. On each failure before the move m_TemporaryFolder stays set,
// so Discard removes the data later.
bool CacheEntryWriter::Commit(const std::vector<WebStreamFileEntry>& files, std::string& error)
{
    // Refuses a writer without a folder, one whose counters don't match the directory, and one
    // with a file still open. No message is set for these.
    if (m_TemporaryFolder.empty() || m_Written.size() != files.size() || m_Current != -1)
        return false;
    std::vector<std::string> names;
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (m_Written[i] != files[i].end - files[i].begin)
            return false; // the stream ended short: nothing is committed
        const std::string path = m_TemporaryFolder + "/" + files[i].name;
        if (!FileExists(path))
        {
            // An empty entry the data never reached.
            File empty;
            if (!empty.Open(path, kFileModeWrite))
            {
                SetErrorOnce(error, kCantWrite);
                return false;
            }
        }
        names.push_back(files[i].name);
    }

    const std::string cacheFolder = m_Cache->GetFolder();
    // Without a cache name GetFolder answers the root itself, where an entry must not go.
    if (m_Cache->GetName().empty() || !CreateFolderWithParents(cacheFolder))
    {
        SetErrorOnce(error, "Couldn't move cache data into place.");
        return false;
    }
    uint64_t infoLength = 0;
    // The record is written before the move, so an entry that appears in the cache already has its
    // last-use time and file names.
    if (!WriteCacheEntryInfo(m_TemporaryFolder, GetCacheTimeNow(), names, &infoLength))
    {
        SetErrorOnce(error, "Couldn't write cache header file.");
        return false;
    }
    // The record counts towards the entry's size, as it does when a scan measures the folder.
    m_BytesWritten += infoLength;

    const std::string destination = cacheFolder + "/" + GetCacheEntryName(m_CacheURL, m_CacheVersion);
    // An older copy of the same URL and version has to make way first, because a folder can't be
    // renamed over one that has files in it. If the move then fails, the old copy is already gone.
    if (DirectoryExists(destination) || FileExists(destination))
    {
        if (!DeleteFileOrDirectory(destination))
        {
            SetErrorOnce(error, "Couldn't remove existing cached file.");
            return false;
        }
        // Gives back the old copy's bytes; otherwise they would stay counted if the move fails.
        m_Cache->RemoveEntry(destination);
    }
    // The folder moves with its "__lock" still held, so no other process
    // takes it for abandoned before it is in place; the lock goes after.
    if (!MoveFileOrFolder(m_TemporaryFolder, destination))
    {
        SetErrorOnce(error, "Couldn't move cache data into place.");
        return false;
    }
    // The temporary path no longer exists; clearing it ends this writer's claim on the data.
    m_TemporaryFolder.clear();
    m_LockFile.Close();
    DeleteFileOrDirectory(destination + "/" + kCacheLockFileName);

    PrintToLog("%s cached to %s\n", m_CacheURL.c_str(), destination.c_str());
    // Comes after the move because AddEntry reads the last-use time from the record inside the
    // destination.
    m_Cache->AddEntry(destination, m_BytesWritten);
    return true;
}

// ---------------------------------------------------------------- raw

static void AppendCacheFile(std::vector<WebStreamFileEntry>& list, const std::string& name, uint32_t begin, uint32_t end)
{
    WebStreamFileEntry entry;
    entry.name = name;
    entry.begin = begin;
    entry.end = end;
    entry.blockTable = nullptr;
    list.push_back(entry);
}

RawCacheSink::RawCacheSink(const std::shared_ptr<CacheFolder>& cache, const std::string& root, const std::string& url,
                           int version, uint32_t totalSize, uint32_t expectedCRC)
    : WebStreamSink(expectedCRC), m_Writer(cache, root, url, version), m_TotalSize(totalSize)
{
}

RawCacheSink::~RawCacheSink() {}

void RawCacheSink::AddFile(const std::string& name, uint32_t begin, uint32_t end)
{
    AppendCacheFile(m_FileList, name, begin, end);
}

// Takes data as it arrives and counts a piece as processed only once it has been written.
void RawCacheSink::Feed(const uint8_t* data, int length)
{
    if (length <= 0 || HasError() || m_Finished)
        return;
    uint32_t processed = m_ProcessedSize.load(std::memory_order_relaxed);
    // A buffer that goes past the total is refused whole: with total 1000 and 900 processed, 200
    // more bytes are all dropped. Later buffers are refused too, since they would leave a gap, and
    // Finish then commits nothing.
    if (uint64_t(processed) + uint32_t(length) > m_TotalSize || m_DroppedSize != 0)
    {
        ErrorString(Format("Processing more than expected, %d < %d", int(uint64_t(processed) + uint32_t(length)), int(m_TotalSize)));
        m_DroppedSize += uint32_t(length);
        return;
    }
    while (length > 0)
    {
        const uint32_t piece = std::min(uint32_t(length), kCacheWritePiece);
        // Locked anew for each piece, so other users of the lock get a turn during a large buffer.
        Mutex::AutoLock lock(m_Lock);
        if (!m_Started)
        {
            // The directory is read from the first piece alone, and Begin must accept its files
            // before any byte is written.
            if (!ParseDirectory(data, piece, false) || !m_Writer.Begin(m_FileList, m_TotalSize, m_Error))
                return;
            m_Started = true;
        }
        if (!m_Writer.Write(m_FileList, processed, data, piece, m_Error))
            return;
        processed += piece;
        m_ProcessedSize.store(processed, std::memory_order_release);
        data += piece;
        length -= int(piece);
    }
}

void RawCacheSink::Finish()
{
    if (m_Finished)
        return;
    // Set before anything else, so a second Finish does nothing and later data is ignored.
    m_Finished = true;
    Mutex::AutoLock lock(m_Lock);
    // A short, failed or overlong stream isn't committed; its files go when the writer is
    // destroyed.
    if (!HasError() && m_Started && GetProcessedSize() == m_TotalSize && m_DroppedSize == 0)
        m_Writer.Commit(m_FileList, m_Error);
}

// ---------------------------------------------------------------- LZMA

LzmaCacheSink::LzmaCacheSink(const std::shared_ptr<CacheFolder>& cache, const std::string& root, const std::string& url,
                             int version, uint32_t expectedCRC)
    : LzmaSinkBase(expectedCRC), m_Writer(cache, root, url, version)
{
}

void LzmaCacheSink::AddFile(const std::string& name, uint32_t begin, uint32_t end)
{
    AppendCacheFile(m_FileList, name, begin, end);
}

bool LzmaCacheSink::WriteDecompressed(int count)
{
    // Zero bytes count as success with nothing to do; a negative count, or data after Finish, is a
    // failure.
    if (count <= 0 || m_Finished)
        return count == 0;
    // The processed size must not include this output yet, because it serves as the offset of the
    // output's first byte.
    const uint32_t position = GetProcessedSize();
    const uint32_t total = GetTotalSize();
    Mutex::AutoLock lock(m_Lock);
    // Position 0 marks the first output, which has to contain the directory.
    if (position == 0)
    {
        if (!ParseDirectory(GetOutput(), uint32_t(count), false) || !m_Writer.Begin(m_FileList, total, m_Error))
            return false;
    }
    uint32_t length = uint32_t(count);
    if (position >= total)
        return true;
    // Output past the total is accepted but not stored: with total 1000, position 900 and count
    // 300, only 100 bytes are written.
    if (length > total - position)
        length = total - position;
    return m_Writer.Write(m_FileList, position, GetOutput(), length, m_Error);
}

void LzmaCacheSink::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    {
        Mutex::AutoLock lock(m_Lock);
        // The total is 0 while no size is known, and the equal sizes would then look like a
        // complete stream.
        if (!HasError() && GetTotalSize() > 0 && GetProcessedSize() == GetTotalSize())
            m_Writer.Commit(m_FileList, m_Error);
    }
    // Done after the lock is released, and also when nothing was committed.
    ReleaseDecoder();
}

// ---------------------------------------------------------------- factory

WebStreamSink* CreateWebStreamCacheSink(bool compressed, const std::string& cacheName, int cacheVersion,
                                        const AssetBundleFileHeader& header, uint32_t expectedCRC)
{
    // A null result means there is no cache to write to: caching is off, there is no current cache
    // or root, or the sink is not usable. Otherwise the caller gets a new sink allocated under
    // kMemFile.
    CachingManager& manager = GetCachingManager();
    if (!manager.GetEnabled())
        return nullptr;
    std::shared_ptr<CacheFolder> cache = manager.GetCurrentCache();
    const std::string root = GetCachingRoot();
    if (cache == nullptr || root.empty())
        return nullptr;
    if (compressed)
    {
        LzmaCacheSink* sink = KAVIO_NEW(LzmaCacheSink, kMemFile, cache, root, cacheName, cacheVersion, expectedCRC);
        if (sink->IsUsable())
            return sink;
        KAVIO_DELETE(sink, kMemFile);
        return nullptr;
    }
    // Stream versions below 2 take the size from the last level's second number. Without levels
    // the total is 0, and Feed then refuses all data.
    const uint32_t total = header.streamVersion >= 2 ? header.GetStoredDataSize()
                                                     : (header.levels.empty() ? 0 : header.levels.back().second);
    RawCacheSink* sink = KAVIO_NEW(RawCacheSink, kMemFile, cache, root, cacheName, cacheVersion, total, expectedCRC);
    if (sink->IsUsable())
        return sink;
    // Destroying the sink also runs its writer's Discard, which removes a temporary folder that
    // was already created.
    KAVIO_DELETE(sink, kMemFile);
    return nullptr;
}
