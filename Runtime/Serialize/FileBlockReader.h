#pragma once

// Reads a file by path in blocks of a size the opener chooses (a multiple of
// 4), keeping at most a given number of unlocked blocks cached; the least
// recently used unlocked block is evicted first. A file that does not open
// leaves a reader with no data: every cursor read fails its bounds check.

#include <map>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileBlockReader : public CacheReaderBase
{
public:
    FileBlockReader(const std::string& path, size_t blockSize, size_t maximumBlocks);
    ~FileBlockReader() override;

    void ReadRange(void* buffer, size_t position, size_t size) override;
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetName() const override { return m_PathName; }
    size_t GetDataSize() const override { return m_FileSize; }

    // Test access: which blocks are cached right now.
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }

private:
    struct CacheBlock
    {
        UInt8* data = nullptr;
        size_t block = 0;
        int lockCount = 0;
        UInt64 lastUsed = 0;
    };

    typedef std::map<size_t, CacheBlock>::iterator BlockIterator;
    size_t ValidLength(size_t block) const;
    void EvictOne();
    BlockIterator FindBlock(size_t block);

    std::map<size_t, CacheBlock> m_Blocks;
    // The block found last: a file's objects are read in order, most of them
    // inside the block the one before was read from.
    BlockIterator m_LastFound;
    bool m_HasLastFound = false;
    size_t m_BlockSize;
    size_t m_MaximumBlocks;
    size_t m_FileSize;
    UInt64 m_UseCounter = 0;
    std::string m_PathName;
    File m_File;
};
