/*
 * Carves large bubbles into equal blocks and keeps a registry of pools to delete at shutdown.
 * Allocate pops the free list and adds a bubble only when it is empty; Deallocate pushes a block
 * back without returning memory to the manager. Bubbles are released only together, by
 * DeallocateAll.
 */
#include "Runtime/Core/Memory/MemoryPool.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

MemoryPool::MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemoryLabel label)
    : m_BlockSize(blockSize < int(kMinBlockSize) ? kMinBlockSize : size_t(blockSize)),
      m_BubbleSize(bubbleSize > 0 ? size_t(bubbleSize) : 0), m_BlocksPerBubble(0), m_Bubbles(label), m_HeadOfFreeList(nullptr),
      m_AllocateMemoryAutomatically(true), m_Label(label)
{
    // A bubble holds at least one block.
    if (m_BubbleSize < m_BlockSize)
        m_BubbleSize = m_BlockSize;
    // Rounds down: a 1000-byte bubble of 48-byte blocks gives 20 blocks and leaves 40 bytes
    // unused.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

// Blocks still held by callers become invalid here, since their bubbles are freed.
MemoryPool::~MemoryPool() { DeallocateAll(); }

void* MemoryPool::Allocate(size_t amount)
{
    if (amount > m_BlockSize)
    {
        LogMessage(Format("requested larger amount than block size! requested: %d, blocksize: %d", int(amount), int(m_BlockSize)), 0, "",
                   144, kModeError);
        return nullptr;
    }
    if (!m_HeadOfFreeList && m_AllocateMemoryAutomatically)
        AllocNewBubble();
    FreeBlock* block = m_HeadOfFreeList;
    if (!block)
        return nullptr;
    // Read the link before handing the block out, because the caller's data overwrites it.
    m_HeadOfFreeList = block->next;
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (!block)
        return;
    // The block must come from this pool, which is not checked; its first word is overwritten by
    // the link.
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = m_HeadOfFreeList;
    m_HeadOfFreeList = b;
}

void MemoryPool::AllocNewBubble()
{
    char* bubble = static_cast<char*>(AllocateWithLabel(m_BubbleSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (bubble)
    {
        m_Bubbles.push_back(bubble);
        // With four 32-byte blocks this links offsets 0 to 32, 32 to 64 and 64 to 96; the last
        // block then takes the old head.
        for (size_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
            reinterpret_cast<FreeBlock*>(bubble + i * m_BlockSize)->next = reinterpret_cast<FreeBlock*>(bubble + (i + 1) * m_BlockSize);
        reinterpret_cast<FreeBlock*>(bubble + (m_BlocksPerBubble - 1) * m_BlockSize)->next = m_HeadOfFreeList;
        m_HeadOfFreeList = reinterpret_cast<FreeBlock*>(bubble);
    }
    if (!m_HeadOfFreeList)
        LogMessage("out of memory!", 0, "", 125, kModeError);
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    // Forgetting the bubbles lets the destructor run after an explicit call without freeing them
    // twice.
    m_Bubbles.FreeAndClear();
    m_HeadOfFreeList = nullptr;
}

namespace
{
dynamic_array<MemoryPool*>* s_MemoryPools = nullptr;
}

void StaticInitializeMemoryPools()
{
    if (!s_MemoryPools)
        s_MemoryPools = KAVIO_NEW(dynamic_array<MemoryPool*>, kMemPoolAlloc, kMemPoolAlloc);
}

void RegisterMemoryPool(MemoryPool* pool)
{
    // Lets a pool register before the start-up callback has run; a repeated call keeps the
    // existing array.
    StaticInitializeMemoryPools();
    s_MemoryPools->push_back(pool);
}

void CleanupMemoryPools()
{
    if (!s_MemoryPools)
        return;
    for (MemoryPool* pool : *s_MemoryPools)
        KAVIO_DELETE(pool, kMemPoolAlloc);
    KAVIO_DELETE(s_MemoryPools, kMemPoolAlloc);
    s_MemoryPools = nullptr;
}

size_t GetRegisteredMemoryPoolCount() { return s_MemoryPools ? s_MemoryPools->size() : 0; }
