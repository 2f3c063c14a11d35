/*
 * Stores the decoded data region in fixed-size blocks and builds the list of files found in it.
 * Feed, or WriteDecompressed for LZMA, appends through WebStreamMemoryBlocks::Write, which
 * publishes the new size after each copy. ReadDirectory can then run repeatedly while data
 * arrives: it parses the start of block 0 under the lock and lists only entries whose bytes are
 * all present. Finish reads the directory a last time, with errors reported, and then checks the
 * CRC over the listed files.
 */
#include "Runtime/Serialize/Bundles/WebStreamSink.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/CRC32.h"
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"

static const char kCantReadDirectory[] = "Invalid Kavio Web File (Can't read Directory).";

// Gathers an entry from the blocks it spans. For [102000, 205000) it copies 400 bytes from the end
// of block 0, all 102,400 of block 1 and 200 of block 2. The blocks are not tested for null: this
// relies on entries being listed only once their end has been processed, and on the sink's storage
// still being alive.
std::vector<uint8_t> ReadWebStreamFileData(const WebStreamFileEntry& entry)
{
    std::vector<uint8_t> data;
    if (entry.blockTable == nullptr || entry.end <= entry.begin)
        return data;
    data.resize(entry.end - entry.begin);
    uint32_t position = entry.begin;
    size_t written = 0;
    while (position < entry.end)
    {
        const uint32_t index = position / kWebStreamStorageBlockSize;
        const uint32_t offset = position % kWebStreamStorageBlockSize;
        uint32_t count = kWebStreamStorageBlockSize - offset;
        if (count > entry.end - position)
            count = entry.end - position;
        std::memcpy(data.data() + written, entry.blockTable[index] + offset, count);
        written += count;
        position += count;
    }
    return data;
}

// Offsets in the directory count from the start of the data region, so they serve directly as
// positions in the block storage. When the bytes run out midway, the entries already added stay in
// the list and the answer is false.
bool WebStreamSink::ParseDirectory(const uint8_t* data, uint32_t size, bool quiet)
{
    // Each call rebuilds the list, so repeated reads add no duplicates. References into the old
    // list do not survive this.
    m_FileList.clear();
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    uint32_t count = 0;
    // Null data, which the memory kinds pass before anything is decoded, counts as an unreadable
    // directory.
    bool ok = data != nullptr && ReadBigEndianU32(cursor, end, count);
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        std::string name;
        uint32_t offset = 0, length = 0;
        ok = ReadNulTerminatedString(cursor, end, name) && ReadBigEndianU32(cursor, end, offset) && ReadBigEndianU32(cursor, end, length);
        // An entry whose end does not fit in 32 bits cannot lie in the data
        // region: it is no complete file and stays out of the list (its sum
        // must not wrap to a small end); the other entries are kept.
        if (ok && uint64_t(offset) + length <= 0xFFFFFFFFull)
            AddFile(name, offset, offset + length);
    }
    if (!ok && !quiet)
        SetError(kCantReadDirectory);
    return ok;
}

// ---------------------------------------------------------------- storage

bool WebStreamMemoryBlocks::Write(uint32_t total, const uint8_t* data, uint32_t length)
{
    if (m_Blocks == nullptr)
    {
        // A total of 250,000 gives 3 blocks; an exact 102,400 gives 2, the last one unused. The
        // table keeps this size and address because file entries hold a pointer to it.
        m_BlockCount = total / kWebStreamStorageBlockSize + 1;
        m_Blocks = static_cast<uint8_t**>(KAVIO_MALLOC_NULL(kMemFile, sizeof(uint8_t*) * m_BlockCount));
        if (m_Blocks == nullptr)
        {
            PrintToLog("Could not allocate decompress buffer blocks array (size %d)\n", int(total));
            m_BlockCount = 0;
            return false;
        }
        // Null marks a block not allocated yet; the loop below and Free both depend on it.
        std::memset(m_Blocks, 0, sizeof(uint8_t*) * m_BlockCount);
    }
    // Relaxed is enough here because the decoder thread is the only writer of this count.
    uint32_t position = m_Processed.load(std::memory_order_relaxed);
    while (length > 0)
    {
        const uint32_t index = position / kWebStreamStorageBlockSize;
        const uint32_t offset = position % kWebStreamStorageBlockSize;
        if (index >= m_BlockCount)
            return false;
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(KAVIO_MALLOC_NULL(kMemFile, kWebStreamStorageBlockSize));
            if (m_Blocks[index] == nullptr)
            {
                PrintToLog("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamStorageBlockSize));
                return false;
            }
        }
        uint32_t count = kWebStreamStorageBlockSize - offset;
        if (count > length)
            count = length;
        std::memcpy(m_Blocks[index] + offset, data, count);
        data += count;
        length -= count;
        position += count;
        // Published after the copy, with release order matching the acquire in GetProcessedSize,
        // so a reader never sees a count ahead of its bytes. It is stored once per block piece: if
        // a later block cannot be allocated, the pieces before it remain counted.
        m_Processed.store(position, std::memory_order_release);
    }
    return true;
}

const uint8_t* WebStreamMemoryBlocks::GetDirectoryBytes(uint32_t& size) const
{
    size = GetProcessedSize();
    // The limit equals the block size, so the directory is read from block 0 alone and needs no
    // joining across blocks.
    if (size > kWebStreamDirectoryLimit)
        size = kWebStreamDirectoryLimit;
    // Nothing published yet: the table may be in the making on the decoder
    // thread, so it is not looked at.
    if (size == 0 || m_Blocks == nullptr || m_Blocks[0] == nullptr)
    {
        size = 0;
        return nullptr;
    }
    return m_Blocks[0];
}

// The directory's own bytes are not covered, and the result depends on the order of the list.
// Every entry must lie within the processed size, since blocks are used without a null test.
uint32_t WebStreamMemoryBlocks::ComputeCRC(const std::vector<WebStreamFileEntry>& files) const
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const WebStreamFileEntry& file : files)
    {
        uint32_t position = file.begin;
        while (position < file.end)
        {
            const uint32_t index = position / kWebStreamStorageBlockSize;
            const uint32_t offset = position % kWebStreamStorageBlockSize;
            uint32_t count = kWebStreamStorageBlockSize - offset;
            if (count > file.end - position)
                count = file.end - position;
            crc = Crc32Update(crc, m_Blocks[index] + offset, count);
            position += count;
        }
    }
    return Crc32Finish(crc);
}

// File entries, including copies of them, keep the raw table pointer, so none may be read through
// after this.
void WebStreamMemoryBlocks::Free()
{
    if (m_Blocks == nullptr)
        return;
    for (uint32_t i = 0; i < m_BlockCount; ++i)
        if (m_Blocks[i] != nullptr)
            KAVIO_FREE(kMemFile, m_Blocks[i]);
    KAVIO_FREE(kMemFile, m_Blocks);
    m_Blocks = nullptr;
    m_BlockCount = 0;
}

// Shared by both memory kinds: only complete entries are listed.
static void AddCompleteFile(std::vector<WebStreamFileEntry>& list, const WebStreamMemoryBlocks& storage, const std::string& name, uint32_t begin, uint32_t end)
{
    // An entry still arriving is left out without an error; a later ReadDirectory picks it up once
    // the processed size has reached its end.
    if (end > storage.GetProcessedSize())
        return;
    WebStreamFileEntry entry;
    entry.name = name;
    entry.begin = begin;
    entry.end = end;
    entry.blockTable = storage.GetBlockTable();
    list.push_back(entry);
}

static bool ReadMemoryDirectory(const WebStreamMemoryBlocks& storage, uint32_t& size, const uint8_t*& data)
{
    data = storage.GetDirectoryBytes(size);
    return data != nullptr;
}

static void CheckCRC(const WebStreamMemoryBlocks& storage, const std::vector<WebStreamFileEntry>& files, uint32_t expected, std::string& error)
{
    // An expected value of 0 means that no check was asked for. An earlier error is kept, as it is
    // nearer to the cause.
    if (expected == 0 || !error.empty())
        return;
    const uint32_t computed = storage.ComputeCRC(files);
    if (computed != expected)
        error = Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", expected, computed);
}

// ---------------------------------------------------------------- raw

void RawMemorySink::AddFile(const std::string& name, uint32_t begin, uint32_t end)
{
    AddCompleteFile(m_FileList, m_Storage, name, begin, end);
}

bool RawMemorySink::ReadDirectory(bool quiet)
{
    Mutex::AutoLock lock(m_Lock);
    uint32_t size = 0;
    const uint8_t* data = nullptr;
    ReadMemoryDirectory(m_Storage, size, data);
    return ParseDirectory(data, size, quiet);
}

void RawMemorySink::Feed(const uint8_t* data, int length)
{
    if (length <= 0 || HasError())
        return;
    // Summed in 64 bits, so a count near the 32-bit limit cannot wrap and pass the test below.
    const uint64_t processed = uint64_t(m_Storage.GetProcessedSize()) + uint32_t(length);
    // A piece that would overrun is dropped whole, and so is every piece after it: a later,
    // smaller one might fit, but would be stored at the wrong position.
    if (processed > m_TotalSize || m_DroppedSize != 0)
    {
        ErrorString(Format("Processing more than expected, %d < %d", int(processed), int(m_TotalSize)));
        m_DroppedSize += uint32_t(length);
        return;
    }
    if (!m_Storage.Write(m_TotalSize, data, uint32_t(length)))
        SetError("Invalid Kavio Web File (Out of memory).");
}

void RawMemorySink::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    // Takes and releases the lock itself, so it runs before the lock below. It must come before
    // the CRC check, which covers the list it rebuilds.
    ReadDirectory(false);
    Mutex::AutoLock lock(m_Lock);
    CheckCRC(m_Storage, m_FileList, m_ExpectedCRC, m_Error);
}

// ---------------------------------------------------------------- LZMA into memory

void LzmaMemorySink::AddFile(const std::string& name, uint32_t begin, uint32_t end)
{
    AddCompleteFile(m_FileList, m_Storage, name, begin, end);
}

bool LzmaMemorySink::ReadDirectory(bool quiet)
{
    Mutex::AutoLock lock(m_Lock);
    uint32_t size = 0;
    const uint8_t* data = nullptr;
    ReadMemoryDirectory(m_Storage, size, data);
    return ParseDirectory(data, size, quiet);
}

bool LzmaMemorySink::WriteDecompressed(int count)
{
    // The storage publishes its own count here, before LzmaSinkBase::Feed advances the one
    // GetProcessedSize returns, so the bytes that count covers are already stored.
    if (m_Storage.Write(GetTotalSize(), GetOutput(), uint32_t(count)))
        return true;
    SetError("Invalid Kavio Web File (Out of memory).");
    return false;
}

void LzmaMemorySink::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    ReadDirectory(false);
    {
        Mutex::AutoLock lock(m_Lock);
        CheckCRC(m_Storage, m_FileList, m_ExpectedCRC, m_Error);
    }
    // The decoder and its output buffer are not needed once the data is stored. With m_Decoder
    // null, a Feed after a started stream returns without decoding.
    ReleaseDecoder();
}
