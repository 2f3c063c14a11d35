#pragma once

#include <atomic>
#include <cstddef>

// The interface every engine allocator implements, and the counters every
// allocator keeps.
//
// Counters: an allocator changes its counters only from one thread at a time
// (its owning thread, or under its own lock); any thread may read them for
// statistics. They are relaxed atomics so such reads are well defined.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* p, size_t size, int alignment) { return nullptr; }
    virtual void Deallocate(void* p) = 0;
    virtual bool Contains(const void* p) = 0;
    // Frees p when this allocator owns it; returns whether it did. One search
    // where Contains followed by Deallocate would take two.
    virtual bool TryDeallocate(void* p);
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual bool ValidatePointer(void* p) { return true; }
    virtual size_t GetAllocatedMemorySize() const { return Load(m_AllocatedBytes); }
    virtual size_t GetAllocatorSizeTotalUsed() const { return Load(m_AllocatedBytes) + Load(m_OverheadBytes); }
    virtual size_t GetReservedSizeTotal() const { return Load(m_ReservedBytes); }
    virtual size_t GetPeakAllocatedMemorySize() const { return Load(m_PeakAllocatedBytes); }
    virtual void GetFreeBlockHistogram(int* counts, int buckets) {}
    virtual void GetUsedBlockHistogram(int* counts, int buckets) {}
    // The requested size of a live allocation.
    virtual size_t GetPtrSize(const void* p) const { return 0; }
    virtual void* GetAllocationHeader(void* p) { return nullptr; }
    virtual const char* GetName() const { return m_Name; }
    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations.load(std::memory_order_relaxed); }
    virtual size_t GetOverheadSize() const { return Load(m_OverheadBytes); }

protected:
    static size_t Load(const std::atomic<size_t>& c) { return c.load(std::memory_order_relaxed); }
    // Single-writer updates (see the class comment): plain read-modify-write.
    static void Add(std::atomic<size_t>& c, size_t v) { c.store(c.load(std::memory_order_relaxed) + v, std::memory_order_relaxed); }
    static void Sub(std::atomic<size_t>& c, size_t v) { c.store(c.load(std::memory_order_relaxed) - v, std::memory_order_relaxed); }

    void RegisterAllocationData(size_t requestedSize, size_t overhead)
    {
        Add(m_AllocatedBytes, requestedSize);
        Add(m_OverheadBytes, overhead);
        m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        size_t now = Load(m_AllocatedBytes);
        if (now > Load(m_PeakAllocatedBytes))
            m_PeakAllocatedBytes.store(now, std::memory_order_relaxed);
    }
    void RegisterDeallocationData(size_t requestedSize, size_t overhead)
    {
        Sub(m_AllocatedBytes, requestedSize);
        Sub(m_OverheadBytes, overhead);
        m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    const char* m_Name;
    int m_AllocatorIdentifier;
    std::atomic<size_t> m_AllocatedBytes{0};
    std::atomic<size_t> m_ReservedBytes{0};
    std::atomic<size_t> m_OverheadBytes{0};
    std::atomic<size_t> m_PeakAllocatedBytes{0};
    std::atomic<int> m_NumAllocations{0};
};

namespace memory_counters
{
// The single writer's read of its own counter (see BaseAllocator): a plain
// load. Nobody else stores to the counter, so the load cannot race with a
// store, and readers elsewhere only load. Unlike an atomic load, which the
// compiler takes as a barrier that sends every field through memory around
// it, a plain load lets the inline paths keep the other fields in registers.
template <typename T>
inline T WriterLoad(const std::atomic<T>& counter)
{
    static_assert(sizeof(std::atomic<T>) == sizeof(T), "an atomic counter is its value");
    return *reinterpret_cast<const T*>(&counter);
}
} // namespace memory_counters

// The run-time library's heap with the block size stored in front of the
// block. The front is 16 bytes (not 4) so the returned address keeps the
// platform's 16-byte alignment. Requests too large to be real fail without
// reaching the run-time library.
void* SystemAllocate(size_t size);
void SystemFree(void* p);
size_t SystemAllocationSize(const void* p);

// Requests above this many bytes fail at once: no adding of padding or
// headers can overflow below it.
const size_t kMaximumAllocationSize = size_t(1) << 46;
