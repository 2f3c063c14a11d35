#pragma once

// Sinks: where a web stream's decoder thread puts the data region.
//
// The decoder thread alone calls Feed, Finish and (for the LZMA kinds)
// WriteDecompressed. GetProcessedSize may be read from any thread: the bytes
// it counts are in place before the count is published. The file list is
// guarded by GetLock(); readers (the main thread, bundle extraction) take it
// around every look at the list. The error text belongs to the decoder
// thread until the stream reports its error.
//
// The memory kinds keep the decoded data region in 102,400-byte blocks. The
// block table is sized from the declared total at the first write; blocks
// are allocated only as the data reaches them, so a declared size of
// gigabytes costs nothing until the bytes really arrive.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"

enum
{
    kWebStreamStorageBlockSize = 102400,
    kWebStreamDirectoryLimit = 102400,
    kLzmaHeaderSize = 13,
    kLzmaOutputBufferSize = 0x40000 // 262,144
};

enum WebStreamSinkKind
{
    kSinkLzmaMemory = 0,
    kSinkLzmaCache = 1,
    kSinkRawMemory = 2,
    kSinkRawCache = 3
};

struct WebStreamFileEntry
{
    std::string name;
    uint32_t end = 0;
    uint8_t** blockTable = nullptr; // the sink's storage blocks; null for the cache kinds
    uint32_t begin = 0;
};

// Copies the bytes of an entry of a memory sink (empty for the cache kinds).
std::vector<uint8_t> ReadWebStreamFileData(const WebStreamFileEntry& entry);

class WebStreamSink
{
public:
    explicit WebStreamSink(uint32_t expectedCRC) : m_ExpectedCRC(expectedCRC) {}

    virtual void AddFile(const std::string& name, uint32_t begin, uint32_t end) = 0;
    virtual ~WebStreamSink() {}
    virtual void Finish() = 0;
    virtual void Feed(const uint8_t* data, int length) = 0;
    virtual int GetKind() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    virtual uint32_t GetProcessedSize() const = 0;

    // Reads the directory from the decoded bytes (memory kinds). Quiet: a
    // failure leaves the error text alone (the directory may still be
    // arriving). Answers whether the directory was read.
    virtual bool ReadDirectory(bool quiet) { return true; }

    // Bytes offered beyond the declared total and dropped; the stream then
    // fails its length check.
    uint32_t GetDroppedSize() const { return m_DroppedSize; }

    bool HasError() const { return !m_Error.empty(); }
    const std::string& GetError() const { return m_Error; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }

    Mutex& GetLock() { return m_Lock; }
    // Under GetLock().
    const std::vector<WebStreamFileEntry>& GetFileList() const { return m_FileList; }

protected:
    // Parses a directory from the first size bytes of the data region and
    // offers every entry to AddFile; the file list is cleared first. Under
    // GetLock(). Without quiet a failure sets "Invalid Kavio Web File (Can't
    // read Directory)." unless an error is already set.
    bool ParseDirectory(const uint8_t* data, uint32_t size, bool quiet);
    void SetError(const std::string& text)
    {
        if (m_Error.empty())
            m_Error = text;
    }

    std::vector<WebStreamFileEntry> m_FileList;
    Mutex m_Lock;
    std::string m_Error;
    uint32_t m_ExpectedCRC;
    uint32_t m_DroppedSize = 0;
};

// The decoded data region of the memory kinds.
class WebStreamMemoryBlocks
{
public:
    WebStreamMemoryBlocks() {}
    ~WebStreamMemoryBlocks() { Free(); }
    WebStreamMemoryBlocks(const WebStreamMemoryBlocks&) = delete;
    WebStreamMemoryBlocks& operator=(const WebStreamMemoryBlocks&) = delete;

    // Stores length bytes at the processed position, which must stay within
    // total, and then publishes the new processed size. False when memory
    // runs out (the allocation message is printed to the log).
    bool Write(uint32_t total, const uint8_t* data, uint32_t length);
    uint32_t GetProcessedSize() const { return m_Processed.load(std::memory_order_acquire); }
    uint8_t** GetBlockTable() const { return m_Blocks; }
    // The decoded start of the data region the directory is read from: the
    // first min(processed, 102,400) bytes of block 0.
    const uint8_t* GetDirectoryBytes(uint32_t& size) const;
    // CRC-32 over [begin, end) of every entry, in list order.
    uint32_t ComputeCRC(const std::vector<WebStreamFileEntry>& files) const;
    void Free();

private:
    uint8_t** m_Blocks = nullptr;
    uint32_t m_BlockCount = 0;
    std::atomic<uint32_t> m_Processed {0};
};

class RawMemorySink : public WebStreamSink
{
public:
    RawMemorySink(uint32_t totalSize, uint32_t expectedCRC) : WebStreamSink(expectedCRC), m_TotalSize(totalSize) {}
    void AddFile(const std::string& name, uint32_t begin, uint32_t end) override;
    void Finish() override;
    void Feed(const uint8_t* data, int length) override;
    int GetKind() const override { return kSinkRawMemory; }
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_Storage.GetProcessedSize(); }
    bool ReadDirectory(bool quiet) override;

private:
    WebStreamMemoryBlocks m_Storage;
    uint32_t m_TotalSize;
    bool m_Finished = false;
};

struct LzmaDecoderState;

// The LZMA kinds: the stand-alone stream is decoded into a 262,144-byte
// output buffer and handed on through WriteDecompressed.
class LzmaSinkBase : public WebStreamSink
{
public:
    explicit LzmaSinkBase(uint32_t expectedCRC) : WebStreamSink(expectedCRC) {}
    ~LzmaSinkBase() override;
    void Feed(const uint8_t* data, int length) override;
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_ProcessedSize.load(std::memory_order_acquire); }
    // Takes count bytes from the output buffer; false when they could not be
    // kept (the error text is set).
    virtual bool WriteDecompressed(int count) = 0;

protected:
    void ReleaseDecoder();
    const uint8_t* GetOutput() const { return m_Output; }

private:
    bool Start(const uint8_t* data, int length);

    LzmaDecoderState* m_Decoder = nullptr;
    bool m_Started = false;
    uint32_t m_TotalSize = 0;
    std::atomic<uint32_t> m_ProcessedSize {0};
    uint8_t* m_Output = nullptr;
};

class LzmaMemorySink : public LzmaSinkBase
{
public:
    explicit LzmaMemorySink(uint32_t expectedCRC) : LzmaSinkBase(expectedCRC) {}
    void AddFile(const std::string& name, uint32_t begin, uint32_t end) override;
    void Finish() override;
    int GetKind() const override { return kSinkLzmaMemory; }
    bool ReadDirectory(bool quiet) override;
    bool WriteDecompressed(int count) override;

private:
    WebStreamMemoryBlocks m_Storage;
    bool m_Finished = false;
};
