/*
 * Serves raw memory to blob builders in two ways. The labelled allocator forwards each request to
 * the memory manager, while the chained one bumps a position through its newest chunk and links in
 * another when a request might not fit. Blocks come back uninitialised and, in the chained case,
 * stay valid until ReleaseAll.
 */
#include "Runtime/Animator/Core/BlobAllocators.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

void* LabelledBlobAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    return KAVIO_MALLOC_ALIGNED(m_Label, size, int(alignment));
}

void LabelledBlobAllocator::Deallocate(void* address)
{
    if (address)
        KAVIO_FREE(m_Label, address);
}

namespace
{
// Works only for powers of two, since the mask clears the low bits: 0x1018 with alignment 16
// becomes 0x1027, then 0x1020.
uintptr_t RoundUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Room for moving the usable area up to the next 16-byte boundary.
constexpr size_t kChunkAlignmentSlack = 15;
} // namespace

bool ChainedBlockAllocator::AddChunk(size_t usableSize)
{
    // The header's pointers need their natural alignment (8 here, where the
    // 4-byte pointers of the design needed 4).
    void* memory = KAVIO_MALLOC_ALIGNED(kMemAnimation, usableSize + sizeof(ChunkHeader) + kChunkAlignmentSlack,
                                        int(alignof(ChunkHeader)));
    // Nothing has been linked yet, so a failure leaves the chain and position usable.
    if (!memory)
        return false;
    ChunkHeader* chunk = static_cast<ChunkHeader*>(memory);
    chunk->next = nullptr;
    chunk->usableStart = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(chunk + 1), 16));
    chunk->usableSize = usableSize;
    if (m_CurrentChunk)
    {
        // The current chunk is always the last of the chain.
        m_CurrentChunk->next = chunk;
    }
    else
        m_FirstChunk = chunk;
    m_CurrentChunk = chunk;
    // Whatever was left in the previous chunk is not handed out any more.
    m_Position = chunk->usableStart;
    return true;
}

void* ChainedBlockAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    // Zero would make RoundUp's mask zero and every block address null.
    if (alignment == 0)
        alignment = 1;
    if (!m_CurrentChunk && !AddChunk(m_MinimumChunkSize))
        return nullptr;
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_CurrentChunk->usableStart) + m_CurrentChunk->usableSize;
    // Charges the worst-case padding, so 16 bytes at alignment 16 open a new chunk when exactly 16
    // remain, even if the position is already aligned.
    if (reinterpret_cast<uintptr_t>(m_Position) + size + alignment - 1 > end)
    {
        // A usable area starts on a 16-byte boundary: larger alignments need
        // room to move the block.
        const size_t needed = size_t(size) + (alignment > 16 ? alignment - 1 : 0);
        if (!AddChunk(needed > m_MinimumChunkSize ? needed : m_MinimumChunkSize))
            return nullptr;
    }
    uint8_t* block = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(m_Position), alignment));
    m_Position = block + size;
    return block;
}

void ChainedBlockAllocator::Reserve(uint32_t size)
{
    if (size == 0)
        return;
    // A failure here goes unreported; the next Allocate works with the chain as it stands.
    if (!m_CurrentChunk)
        AddChunk(size);
    else
        AddChunk(size > m_MinimumChunkSize ? size : m_MinimumChunkSize);
}

void ChainedBlockAllocator::ReleaseAll()
{
    ChunkHeader* chunk = m_FirstChunk;
    while (chunk)
    {
        // The link lives inside the block about to be freed, so it is read first.
        ChunkHeader* next = chunk->next;
        KAVIO_FREE(kMemAnimation, chunk);
        chunk = next;
    }
    m_FirstChunk = m_CurrentChunk = nullptr;
    m_Position = nullptr;
}

int ChainedBlockAllocator::GetChunkCount() const
{
    int count = 0;
    for (const ChunkHeader* chunk = m_FirstChunk; chunk; chunk = chunk->next)
        ++count;
    return count;
}

uint32_t ChainedBlockAllocator::GetCurrentChunkUsableSize() const
{
    return m_CurrentChunk ? uint32_t(m_CurrentChunk->usableSize) : 0;
}
