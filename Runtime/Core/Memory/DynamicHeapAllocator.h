#pragma once

#include <mutex>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/TlsfHeap.h"

// A general-purpose heap: pools obtained from the system, each carved with a
// TLSF heap, and a list of individual system blocks for requests too large for
// a pool.
//
// - Requests whose padded size is below the small-pool limit live in their own
//   pools, away from larger blocks.
// - A pool is released to the system as soon as its last allocation is freed.
// - Every allocation has a header word in front of the user pointer:
//   (requested size << 1) | offset flag; with the flag set, the word before it
//   holds the alignment offset. Pool and large allocations share the header.
//
// Small blocks freed by their user are kept in per-size-class caches (a few
// dozen per class) and handed out again without a trip through the TLSF heap;
// they stay "used" blocks of their pool meanwhile. The pool bookkeeping counts
// user allocations, so a pool still goes back to the system the moment its
// last user allocation is freed (its cached blocks are dropped with it).
//
// Threads: with locking set, every operation holds the heap's lock. Without it
// the heap serves one thread (the main thread) without a lock, but changes its
// pool and large-allocation lists under the lock so that Contains from other
// threads, which locks, sees consistent lists.
class DynamicHeapAllocator final : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t blockSize, size_t smallPoolLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) override;
    bool CheckIntegrity() override;
    void GetFreeBlockHistogram(int* counts, int buckets) override;
    void GetUsedBlockHistogram(int* counts, int buckets) override;
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(void* p) override { return p; }

    size_t GetBlockSize() const { return m_BlockSize; }
    // Inspection for tests and reports (takes the lock).
    int GetPoolCount();
    int GetLargeAllocationCount();

    // Bytes charged to the overhead counter per live allocation.
    static constexpr size_t kAllocationOverhead = 8;

private:
    struct PoolElement : ListNode
    {
        tlsf::Heap heap;
        char* memory;
        size_t size;
        int allocationCount;
        bool ContainsAddress(const void* p) const { return p >= memory && p < memory + size; }
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t size;
    };
    typedef List<PoolElement> PoolList;

    // A cached block: the first words of the free raw block.
    struct CachedBlock
    {
        CachedBlock* next;
        PoolElement* pool;
    };
    static const int kCacheClassSize = 16;
    static const int kCacheClasses = 32; // blocks of up to 512 bytes
    static const int kCacheDepth = 32;
    struct CacheClass
    {
        CachedBlock* head;
        int count;
    };
    void DropCachedBlocksOf(PoolElement* pool);

    static size_t PaddedSize(size_t size, size_t alignment);
    static char* PlaceUser(char* raw, size_t size, size_t alignment);
    static char* RawFromUser(const void* user);

    PoolElement* FindPool(const void* p);
    LargeAllocation* FindLarge(const void* user, LargeAllocation** previous);
    PoolElement* CreatePool(PoolList& list, size_t size);
    void ReleasePool(PoolElement* pool);
    // Frees an allocation known to be in pool (or, with pool null, a large
    // allocation); the caller holds whatever lock the heap needs.
    void FreeLocked(void* p, PoolElement* pool);

    size_t m_SmallPoolLimit;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    std::mutex m_Lock;
    bool m_UseLocking;
    size_t m_BlockSize;
    LargeAllocation* m_FirstLargeAllocation;
    CacheClass m_Cache[kCacheClasses + 1];
};
