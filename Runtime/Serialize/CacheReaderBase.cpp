/*
 * Serves bytes held in memory to the block cursors, block by block or as a copied range, and grows
 * a byte array for the write cursor. A range read on the block array goes through its own
 * LockBlock for each block it touches, while the stream reader copies from one contiguous array.
 * Locking a block extends the writer's array to that block's end, so its size matches the written
 * length only once FinishWriting has trimmed it.
 */
#include "Runtime/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// The empty range handed out for blocks beyond the data: never null, so that
// cursor arithmetic on it stays defined.
UInt8 s_EmptyBlock[4];
}

UInt8* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

UInt8* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void MemoryBlockReader::ReadRange(void* buffer, size_t position, size_t size)
{
    // A zero size has to leave here: at position 0 the sum position + size - 1 below would wrap
    // around.
    if (size == 0)
        return;
    UInt8* out = static_cast<UInt8*>(buffer);
    size_t first = position / kBlockSize;
    size_t last = (position + size - 1) / kBlockSize;
    for (size_t b = first; b <= last; ++b)
    {
        UInt8* begin;
        UInt8* end;
        LockBlock(b, begin, end);
        size_t blockStart = b * kBlockSize;
        // Clips the request to this block's valid bytes: position 102300 with size 200 takes 100
        // bytes from block 0 and 100 from block 1.
        size_t from = std::max(position, blockStart);
        size_t to = std::min(position + size, blockStart + size_t(end - begin));
        if (to > from)
            memcpy(out + (from - position), begin + (from - blockStart), to - from);
        UnlockBlock(b);
    }
}

void MemoryBlockReader::LockBlock(size_t block, UInt8*& begin, UInt8*& end)
{
    size_t start = block * kBlockSize;
    if (start >= m_DataSize || m_Blocks == nullptr)
    {
        begin = end = s_EmptyBlock;
        return;
    }
    begin = m_Blocks[block];
    end = begin + std::min<size_t>(kBlockSize, m_DataSize - start);
}

MemoryStreamReader::~MemoryStreamReader() = default;

void MemoryStreamReader::ReadRange(void* buffer, size_t position, size_t size)
{
    if (size == 0)
        return;
    // Compared by subtraction because position + size could wrap for a huge size. A request that
    // fits only in part yields zeros throughout.
    if (position > m_Size || m_Size - position < size)
    {
        memset(buffer, 0, size);
        return;
    }
    memcpy(buffer, m_Data + position, size);
}

void MemoryStreamReader::LockBlock(size_t block, UInt8*& begin, UInt8*& end)
{
    ++m_LockCount;
    size_t start = block * kBlockSize;
    if (start >= m_Size)
    {
        begin = end = s_EmptyBlock;
        return;
    }
    begin = const_cast<UInt8*>(m_Data) + start;
    end = begin + std::min<size_t>(kBlockSize, m_Size - start);
}

MemoryStreamWriter::~MemoryStreamWriter() = default;

bool MemoryStreamWriter::FinishWriting(size_t size)
{
    m_Data->resize(size);
    m_Data->shrink_to_fit();
    return true;
}

void MemoryStreamWriter::LockBlock(size_t block, UInt8*& begin, UInt8*& end)
{
    ++m_LockCount;
    // Block 2 needs 3 * 256 = 768 bytes. Growing may move the array, which invalidates pointers
    // from earlier LockBlock calls.
    size_t needed = (block + 1) * kBlockSize;
    if (m_Data->size() < needed)
    {
        if (m_Data->capacity() < needed)
            m_Data->reserve(std::max(needed, m_Data->capacity() * 2));
        m_Data->resize(needed);
    }
    begin = m_Data->data() + block * kBlockSize;
    end = begin + kBlockSize;
}
