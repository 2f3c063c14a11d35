#pragma once

// The two blob allocators of the animation runtime (the interface is
// Runtime/Serialize/BlobAllocator.h).
//
// LabelledBlobAllocator: every block from the memory manager under one label,
// freed one by one. An animator's work data lives in one.
//
// ChainedBlockAllocator: blocks carved in order out of a chain of large
// chunks (memory label "Animation"), never freed one by one; ReleaseAll
// frees the whole chain. Constants (avatars, controllers, clips) live in one,
// so a constant is a few large allocations and dies at once. Each chunk starts
// with a header {next chunk, usable start, usable size}; the usable area
// begins at the first 16-byte boundary after the header. A request that does
// not fit behind the current position starts a new chunk of
// max(request, minimum chunk size) usable bytes; a failed chunk allocation
// answers null and leaves the chain as it was.
//
// Neither locks: one thread at a time uses an allocator.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/BlobAllocator.h"

class LabelledBlobAllocator : public BlobAllocator
{
public:
    explicit LabelledBlobAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void* address) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

class ChainedBlockAllocator : public BlobAllocator
{
public:
    // The avatar's minimum chunk size; owners may choose another.
    static constexpr uint32_t kDefaultMinimumChunkSize = 4096;

    explicit ChainedBlockAllocator(uint32_t minimumChunkSize = kDefaultMinimumChunkSize)
        : m_MinimumChunkSize(minimumChunkSize)
    {
    }
    ~ChainedBlockAllocator() { ReleaseAll(); }
    ChainedBlockAllocator(const ChainedBlockAllocator&) = delete;
    ChainedBlockAllocator& operator=(const ChainedBlockAllocator&) = delete;

    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void*) override {}

    // Makes the next blocks come from a chunk of at least `size` usable bytes
    // (exactly `size` as the first chunk); 0 does nothing. Owners call it
    // with the size they expect to build, so the whole constant lands in one
    // chunk.
    void Reserve(uint32_t size);
    // Frees every chunk; the chain is empty afterwards.
    void ReleaseAll();

    uint32_t GetMinimumChunkSize() const { return m_MinimumChunkSize; }
    // The chain as it stands (reports and tests).
    int GetChunkCount() const;
    uint32_t GetCurrentChunkUsableSize() const;
    bool IsEmpty() const { return m_FirstChunk == nullptr; }

private:
    struct ChunkHeader
    {
        ChunkHeader* next;
        uint8_t* usableStart;
        size_t usableSize;
    };

    // A chunk of `usableSize` usable bytes behind the current one (or as the
    // first), made current with the position at its start; false when the
    // memory manager has none.
    bool AddChunk(size_t usableSize);

    ChunkHeader* m_FirstChunk = nullptr;
    ChunkHeader* m_CurrentChunk = nullptr;
    uint8_t* m_Position = nullptr;
    uint32_t m_MinimumChunkSize;
};
