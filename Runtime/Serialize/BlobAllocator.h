#pragma once

// Where the records of a blob come from. A blob (a graph of plain records
// linked by OffsetPtr, see OffsetPtr.h) is built or read through one of these;
// the animation runtime has a labelled one (each record freed on its own) and
// a chained one (records carved from large chunks, freed all at once).
//
// An owner hands its allocator to the transfers that read or write its blob
// through the transfer's user-data slot (SetUserData); the blob transfers of
// OffsetPtr.h and BlobArrays.h take it from there. A transfer without one
// allocates nothing: readers read what they must into temporaries, so the
// stream stays in step, and leave the blob as it was.
//
// Neither operation locks: an allocator is used by one thread at a time.

#include <cstdint>
#include <new>

class BlobAllocator
{
public:
    // A block of `size` bytes at `alignment` (a power of two), or null when the
    // memory cannot be had (the memory manager reports that itself).
    virtual void* Allocate(uint32_t size, uint32_t alignment) = 0;
    // Gives a block back; null is allowed. Chained allocators ignore it.
    virtual void Deallocate(void* address) = 0;

protected:
    ~BlobAllocator() = default;
};

// Records and arrays of records take 16-byte alignment when they hold SIMD
// values (float4, xform and what contains them), else 4.
template <class T>
constexpr uint32_t BlobAlignment()
{
    return alignof(T) >= 16 ? 16u : 4u;
}

// A default-constructed T from the allocator, or null.
template <class T>
T* NewBlobRecord(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(uint32_t(sizeof(T)), BlobAlignment<T>());
    return memory ? new (memory) T() : nullptr;
}

// `count` default-constructed elements, or null when count is 0, when their
// size does not fit in 32 bits or when the memory cannot be had.
template <class T>
T* NewBlobArray(BlobAllocator& allocator, uint64_t count, uint32_t alignment = BlobAlignment<T>())
{
    const uint64_t bytes = count * sizeof(T);
    if (count == 0 || count > UINT32_MAX / sizeof(T))
        return nullptr;
    void* memory = allocator.Allocate(uint32_t(bytes), alignment);
    if (!memory)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (uint64_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// The records of a blob are plain data: giving one back runs no destructor.
inline void DeleteBlobMemory(BlobAllocator& allocator, void* address)
{
    allocator.Deallocate(address);
}
