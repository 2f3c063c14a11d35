#pragma once

#include <atomic>
#include <mutex>

#include "Runtime/Core/Memory/BaseAllocator.h"

class DynamicHeapAllocator;

// Pointers that other threads freed into the main thread's heap, kept until
// the main thread frees them. Any thread may add; only the main thread
// flushes. The pointer array lives in the other-thread heap (which locks).
class DelayedFreeList
{
public:
    DelayedFreeList(DynamicHeapAllocator* mainAllocator, DynamicHeapAllocator* threadAllocator);
    ~DelayedFreeList();

    void Add(void* p);
    // Main thread only: frees every queued pointer through the main heap.
    void Flush();
    // Main thread only: gives the pointer array back (capacity 0).
    void ReleaseArray();
    bool IsPending() const { return m_Pending.load(std::memory_order_acquire); }
    size_t GetCount();

private:
    void** m_Pointers;
    size_t m_Count;
    size_t m_Capacity;
    // The array of the previous flush, kept for the next one: a flush swaps
    // the arrays under the lock and frees the taken pointers after releasing
    // it, so other threads' adds never wait for the frees.
    void** m_Spare;
    size_t m_SpareCapacity;
    DynamicHeapAllocator* m_MainAllocator;
    DynamicHeapAllocator* m_ThreadAllocator;
    std::mutex m_Lock;
    // Read by every main-thread allocation through the family: on a line of
    // its own, away from the lock and the array that adds write.
    alignas(64) std::atomic<bool> m_Pending;
};

// One allocator family: an unlocked heap for the main thread and a locked heap
// for every other thread. The calling thread's own heap serves it; a block of
// the main heap freed by another thread is never touched by that thread but
// queued for the main thread (next main-thread allocation through the family,
// FrameMaintenance, or the main thread's ThreadCleanup).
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
