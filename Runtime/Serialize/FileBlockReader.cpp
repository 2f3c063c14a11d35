/*
 * Caches blocks of a file in a map keyed by block index and lends them out under a lock count.
 * LockBlock loads a missing block and stamps it with a rising use counter, which EvictOne compares
 * to find the oldest unlocked block. ReadRange goes straight to the file and leaves the cache
 * alone. Cursors must release their blocks before the reader is destroyed, because the destructor
 * frees every buffer.
 */
#include "Runtime/Serialize/FileBlockReader.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
UInt8 s_EmptyBlock[4];
}

FileBlockReader::FileBlockReader(const std::string& path, size_t blockSize, size_t maximumBlocks)
    : m_BlockSize(blockSize ? blockSize : 4), m_MaximumBlocks(maximumBlocks), m_FileSize(0), m_PathName(path)
{
    // File::Open prints "Could not open file %s for read" itself.
    if (m_File.Open(path, kFileModeRead))
        m_FileSize = GetFileLength(path);
}

FileBlockReader::~FileBlockReader()
{
    for (auto& entry : m_Blocks)
        KAVIO_FREE(kMemFile, entry.second.data);
    m_Blocks.clear();
    m_HasLastFound = false;
    m_File.Close();
}

size_t FileBlockReader::ValidLength(size_t block) const
{
    size_t start = block * m_BlockSize;
    if (start >= m_FileSize)
        return 0;
    // A file of 1000 bytes in blocks of 256 has 232 valid bytes in block 3 and none from block 4
    // on.
    return m_FileSize - start < m_BlockSize ? m_FileSize - start : m_BlockSize;
}

FileBlockReader::BlockIterator FileBlockReader::FindBlock(size_t block)
{
    // The remembered iterator survives inserting and erasing other entries of the map; only
    // erasing its own entry ends it, which EvictOne takes care of.
    if (m_HasLastFound && m_LastFound->first == block)
        return m_LastFound;
    auto it = m_Blocks.find(block);
    if (it != m_Blocks.end())
    {
        m_LastFound = it;
        m_HasLastFound = true;
    }
    return it;
}

void FileBlockReader::EvictOne()
{
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->second.lockCount == 0 && (victim == m_Blocks.end() || it->second.lastUsed < victim->second.lastUsed))
            victim = it;
    // With every block locked nothing can go, so the cache grows past its maximum until
    // UnlockBlock shrinks it.
    if (victim == m_Blocks.end())
        return;
    KAVIO_FREE(kMemFile, victim->second.data);
    if (m_HasLastFound && m_LastFound == victim)
        m_HasLastFound = false;
    m_Blocks.erase(victim);
}

void FileBlockReader::LockBlock(size_t block, UInt8*& begin, UInt8*& end)
{
    size_t valid = ValidLength(block);
    auto it = FindBlock(block);
    if (it == m_Blocks.end())
    {
        // Room is made before the new entry exists, so the new block, not yet locked, cannot
        // become the victim.
        if (m_Blocks.size() >= m_MaximumBlocks)
            EvictOne();
        CacheBlock entry;
        entry.data = static_cast<UInt8*>(KAVIO_MALLOC(kMemFile, m_BlockSize));
        entry.block = block;
        if (valid > 0)
        {
            int got = m_File.ReadAt(int(block * m_BlockSize), entry.data, int(valid));
            // A short or failed read leaves zeros in the rest of the valid bytes instead of
            // uninitialised memory.
            if (got < int(valid))
                memset(entry.data + (got > 0 ? got : 0), 0, valid - (got > 0 ? got : 0));
        }
        it = m_Blocks.emplace(block, entry).first;
    }
    ++m_UseCounter;
    it->second.lockCount++;
    it->second.lastUsed = m_UseCounter;
    begin = it->second.data ? it->second.data : s_EmptyBlock;
    end = begin + valid;
}

void FileBlockReader::UnlockBlock(size_t block)
{
    auto it = FindBlock(block);
    if (it == m_Blocks.end())
        return;
    // Locks on the same block add up, so it becomes evictable only when the last one is released.
    if (--it->second.lockCount <= 0)
    {
        it->second.lockCount = 0;
        if (m_Blocks.size() > m_MaximumBlocks)
            EvictOne();
    }
}

void FileBlockReader::ReadRange(void* buffer, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kModeSevereError);
        memset(buffer, 0, size);
        return;
    }
    int got = m_File.ReadAt(int(position), buffer, int(size));
    if (got < int(size))
        memset(static_cast<UInt8*>(buffer) + (got > 0 ? got : 0), 0, size - (got > 0 ? got : 0));
}
