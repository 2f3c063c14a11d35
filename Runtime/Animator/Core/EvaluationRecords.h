#pragma once

#include "Runtime/Serialize/BlobAllocator.h"
#include "Runtime/Serialize/SerializationTypes.h"

// The evaluation records hold plain pointers (they never move or get
// stored), so they take their natural alignment, not the blob records' 4.
template <class T>
constexpr uint32_t RuntimeRecordAlignment()
{
    return alignof(T) > 4 ? uint32_t(alignof(T)) : 4u;
}

template <class T>
T* NewRuntimeRecord(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(uint32_t(sizeof(T)), RuntimeRecordAlignment<T>());
    return memory ? new (memory) T() : nullptr;
}

// Null for 0 elements.
template <class T>
T* NewRuntimeArray(BlobAllocator& allocator, UInt64 count)
{
    return count ? NewBlobArray<T>(allocator, count, RuntimeRecordAlignment<T>()) : nullptr;
}
