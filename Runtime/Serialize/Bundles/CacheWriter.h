#pragma once

// Writing web streams into the disk cache: the sinks of the stream kinds 1
// ("KavioWeb", LZMA, writing the decoded bytes) and 3 ("KavioRaw", writing
// the stored bytes). Each writes the data region's entries straight into its
// own temporary folder (root / "Temp" / GUID, holding "__lock" open while it
// lives) and, when the stream ends complete and without error, turns that
// folder into the cache entry of its URL and version.
//
// The decoder thread of the stream is the only caller. Space accounting goes
// through the cache folder's lock (MakeRoom, AddEntry); the sink keeps the
// cache it started with alive.
//
// Guarantees towards other processes and readers: an entry folder appears
// only by a rename of a complete temporary folder, so it is seen absent or
// whole; a writer that dies leaves only its temporary folder, removed by the
// next initialisation once its "__lock" is no longer held.
//
// Directory names become file names only when they are safe (no "..", no
// separators, so nothing absolute, not "__info" or "__lock"), unique, and
// their byte ranges lie inside the data region without overlapping; any
// other directory is refused as unreadable, and the stream then decodes into
// memory instead.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"
#include "Runtime/Serialize/Bundles/WebStreamSink.h"

class CacheFolder;

// The file work both sinks share.
class CacheEntryWriter
{
public:
    CacheEntryWriter(const std::shared_ptr<CacheFolder>& cache, const std::string& root, const std::string& url, int version);
    ~CacheEntryWriter();
    CacheEntryWriter(const CacheEntryWriter&) = delete;
    CacheEntryWriter& operator=(const CacheEntryWriter&) = delete;

    // The temporary folder and its "__lock" are in place.
    bool IsUsable() const { return m_LockFile.IsOpen(); }
    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }

    // Checks the directory just parsed (see above) and the space for total
    // bytes. Sets the error text and answers false when either fails.
    bool Begin(const std::vector<WebStreamFileEntry>& files, uint32_t total, std::string& error);
    // Writes data-region bytes [position, position + count).
    bool Write(const std::vector<WebStreamFileEntry>& files, uint32_t position, const uint8_t* data, uint32_t count,
               std::string& error);
    // Commits when every byte of every entry was written.
    bool Commit(const std::vector<WebStreamFileEntry>& files, std::string& error);

private:
    void Discard();

    std::shared_ptr<CacheFolder> m_Cache;
    File m_Output;
    File m_LockFile;
    int m_Current; // index of the open entry, -1 when none
    std::string m_TemporaryFolder;
    std::string m_CacheURL;
    int m_CacheVersion;
    uint64_t m_BytesWritten;
    std::vector<int> m_Order;         // entry indices by data-region position
    std::vector<uint32_t> m_Written;  // bytes written per entry
};

class RawCacheSink : public WebStreamSink
{
public:
    RawCacheSink(const std::shared_ptr<CacheFolder>& cache, const std::string& root, const std::string& url, int version,
                 uint32_t totalSize, uint32_t expectedCRC);
    ~RawCacheSink() override;
    bool IsUsable() const { return m_Writer.IsUsable(); }

    void AddFile(const std::string& name, uint32_t begin, uint32_t end) override;
    void Finish() override;
    void Feed(const uint8_t* data, int length) override;
    int GetKind() const override { return kSinkRawCache; }
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_ProcessedSize.load(std::memory_order_acquire); }
    const std::string& GetTemporaryFolder() const { return m_Writer.GetTemporaryFolder(); }

private:
    CacheEntryWriter m_Writer;
    uint32_t m_TotalSize;
    std::atomic<uint32_t> m_ProcessedSize {0};
    bool m_Started = false;
    bool m_Finished = false;
};

class LzmaCacheSink : public LzmaSinkBase
{
public:
    LzmaCacheSink(const std::shared_ptr<CacheFolder>& cache, const std::string& root, const std::string& url, int version,
                  uint32_t expectedCRC);
    bool IsUsable() const { return m_Writer.IsUsable(); }

    void AddFile(const std::string& name, uint32_t begin, uint32_t end) override;
    void Finish() override;
    int GetKind() const override { return kSinkLzmaCache; }
    bool WriteDecompressed(int count) override;
    const std::string& GetTemporaryFolder() const { return m_Writer.GetTemporaryFolder(); }

private:
    CacheEntryWriter m_Writer;
    bool m_Finished = false;
};

// The web stream's factory of cache sinks: null when caching is disabled,
// there is no cache root, or the temporary folder cannot be made (the stream
// then decodes into memory).
WebStreamSink* CreateWebStreamCacheSink(bool compressed, const std::string& cacheName, int cacheVersion,
                                        const AssetBundleFileHeader& header, uint32_t expectedCRC);
