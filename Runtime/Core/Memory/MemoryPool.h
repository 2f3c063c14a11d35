#pragma once

#include <cstddef>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/dynamic_array.h"

// Hands out blocks of one fixed size from larger chunks ("bubbles") obtained
// from the memory manager, with a free list threaded through the free blocks
// (each free block's first word points to the next one).
//
// Bubbles are added on demand and kept until DeallocateAll or destruction.
// Blocks come back last-freed-first. Not thread-safe: one thread at a time.
// A block holds at least one pointer (8 bytes on a 64-bit target) and blocks
// keep the bubble's 16-byte alignment when the block size is a multiple of 16.
class MemoryPool
{
public:
    static constexpr size_t kMinBlockSize = sizeof(void*);

    // threadCheck and name are accepted for the callers' sake and not used.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemoryLabel label = kMemPoolAlloc);
    ~MemoryPool();

    // Null when amount exceeds the block size (reported) or memory ran out.
    void* Allocate(size_t amount);
    void* Allocate() { return Allocate(m_BlockSize); }
    void Deallocate(void* block);
    // Frees every bubble and the bubble array; the free list becomes empty.
    void DeallocateAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    void AllocNewBubble();

    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    FreeBlock* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
    MemoryLabel m_Label;
};

// The registry of pools that live for the whole run. Registered pools must be
// made under label PoolAlloc (KAVIO_NEW(MemoryPool, kMemPoolAlloc, ...)) and
// never destroyed by their users: CleanupMemoryPools frees them at shutdown.
void RegisterMemoryPool(MemoryPool* pool);
// Start-up and clean-up callbacks of the registry (main thread).
void StaticInitializeMemoryPools();
void CleanupMemoryPools();
size_t GetRegisteredMemoryPoolCount();
