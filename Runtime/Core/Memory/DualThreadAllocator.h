#pragma once

#include <atomic>

#include "Runtime/Core/Memory/BaseAllocator.h"

class DynamicHeapAllocator;

// Blocks that other threads freed into the main thread's heap, kept until
// the main thread frees them. Any thread may add; only the main thread
// flushes.
//
// The queue itself is the main heap's (DynamicHeapAllocator::PushRemoteFree):
// each adding thread fills chunks of pointers of its own, which the heap
// lists from their first pointer on; nothing is written into the freed
// blocks (the heap's header words and structures in front of them are not
// touched either). A flush frees every block queued so far, whichever
// thread queued it and however full its chunk is. IsPending: a chunk was
// filled or its thread ended since the last flush.
class DelayedFreeList
{
public:
    explicit DelayedFreeList(DynamicHeapAllocator* mainAllocator);

    void Add(void* p);
    // Main thread only: frees every queued block through the main heap.
    void Flush();
    bool IsPending() const;
    // Main thread only.
    size_t GetCount() const;

private:
    DynamicHeapAllocator* m_MainAllocator;
};

// One allocator family: an unlocked heap for the main thread and a locked heap
// for every other thread. The calling thread's own heap serves it; a block of
// the main heap freed by another thread is never touched by that thread but
// queued for the main thread (FrameMaintenance, the main thread's
// ThreadCleanup, or its next allocation through the family once the freeing
// thread filled a chunk of the queue or ended).
class DualThreadAllocator final : public BaseAllocator
{
public:
    DualThreadAllocator(const char* name, DynamicHeapAllocator* mainAllocator, DynamicHeapAllocator* threadAllocator);
    ~DualThreadAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) override;
    bool CheckIntegrity() override;
    bool ValidatePointer(void* p) override;
    size_t GetAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override;
    size_t GetAllocatorSizeTotalUsed() const override;
    size_t GetReservedSizeTotal() const override;
    // The sum of the two heaps' peaks: an upper bound of the family's peak.
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(void* p) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    DynamicHeapAllocator* GetMainAllocator() const { return m_MainAllocator; }
    DynamicHeapAllocator* GetThreadAllocator() const { return m_ThreadAllocator; }
    size_t GetDelayedFreeCount() { return m_DelayedFree.GetCount(); }
    bool HasPendingDelayedFrees() const { return m_DelayedFree.IsPending(); }

private:
    DynamicHeapAllocator* OwnAllocator() const;

    DynamicHeapAllocator* m_MainAllocator;
    DynamicHeapAllocator* m_ThreadAllocator;
    // Kept inside the wrapper rather than created on the first cross-thread
    // free: two threads freeing at once cannot race to create it.
    DelayedFreeList m_DelayedFree;
};
