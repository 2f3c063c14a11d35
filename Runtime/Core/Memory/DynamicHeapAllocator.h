#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TlsfHeap.h"
#include "Runtime/Core/Utilities/MainThread.h"

class DynamicHeapAllocator;
struct RemoteFreeChunk;

// One thread's cache of small blocks freed into a locked heap (see
// DynamicHeapAllocator::EnableThreadCaches). Its blocks stay used blocks of
// their pools and counted by the heap; the cache's own counters say how many
// of them the thread's frees gave back (negative) and its allocations took
// again (positive), so that heap + caches is exact.
struct DynamicHeapThreadCache
{
    static const int kClasses = 33;
    DynamicHeapAllocator* heap;
    DynamicHeapThreadCache* next; // the heap's list, under its list lock
    std::atomic<bool> orphaned;   // the heap was destroyed: the blocks are gone
    std::atomic<ptrdiff_t> bytes; // written by the owning thread only
    std::atomic<int> allocations; // likewise
    struct Class
    {
        void* head; // user pointers, linked through their first word
        int count;
    } classes[kClasses];
};

// A chunk of the queue of blocks other threads freed into a main-thread heap
// (DynamicHeapAllocator::PushRemoteFree). One thread fills it; the heap's
// owner frees what it holds and, once the chunk is full or its thread is done
// with it, releases it. 1 KB.
struct RemoteFreeChunk
{
    static const int kSlots = 124;
    enum State { kOpen, kSealed, kOrphaned };
    // The heap's list: written before the chunk is published, afterwards by
    // the owner only.
    RemoteFreeChunk* next;
    std::atomic<int> filled; // slots written (the filling thread's release)
    // kSealed: the filling thread is done with it (ended); kOrphaned: the
    // heap is gone, and the filling thread releases the chunk.
    std::atomic<int> state;
    int taken; // slots the owner has freed (owner only)
    void* slots[kSlots];
};

namespace dynamic_heap_detail
{
// The chunks the calling thread is filling, one per heap it freed into.
struct OpenChunk
{
    DynamicHeapAllocator* heap;
    RemoteFreeChunk* chunk;
    int fill;
};
const int kMaxOpenChunks = 8;
struct OpenChunks
{
    OpenChunk entries[kMaxOpenChunks];
};
inline constinit thread_local OpenChunks t_OpenChunks __attribute__((tls_model("initial-exec"))) = {};

const int kMaxThreadCachedHeaps = 8;
struct ThreadCaches
{
    DynamicHeapThreadCache* caches[kMaxThreadCachedHeaps];
};
inline constinit thread_local ThreadCaches t_ThreadCaches __attribute__((tls_model("initial-exec"))) = {};
} // namespace dynamic_heap_detail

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
// threads, which locks, sees consistent lists. A locked heap may also have
// per-thread caches in front of it (EnableThreadCaches); a pool whose blocks
// sit in such a cache goes back to the system when the thread gives its
// cache back (at its end) rather than at the last user free.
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
    // The overhead is the same for every live allocation, so it is derived
    // from the count instead of being kept as a counter of its own.
    size_t GetOverheadSize() const override { return size_t(GetNumberOfAllocations()) * kAllocationOverhead; }
    size_t GetAllocatorSizeTotalUsed() const override { return GetAllocatedMemorySize() + GetOverheadSize(); }
    // With thread caches: the heap's counters plus every cache's.
    size_t GetAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override;

    // Per-thread caches of small blocks in front of a locked heap (the
    // other-thread heaps of the families): a thread's small frees of the
    // heap's pool blocks are kept in the thread's own cache and handed out
    // again to its small requests without the lock. index: the heap's slot
    // in every thread's table (below kMaxThreadCachedHeaps), set once
    // before any thread uses the heap.
    void EnableThreadCaches(int index);
    // The calling thread's cache (never the owner of an unlocked heap):
    // a block of at most kMaxCachedRequest bytes at 16-byte alignment, or
    // null; true when p (a pool block of this heap) went into the cache.
    inline void* AllocateFromThreadCache(size_t size);
    inline bool DeallocateToThreadCache(void* p);
    // The same without making the thread's first cache (no call out).
    inline bool DeallocateToExistingThreadCache(void* p);
    // Gives the calling thread's cached blocks of every heap back to their
    // heaps and hands its queue chunks over to their owners (thread end;
    // also run by a thread-exit hook).
    static void ReleaseThreadCaches();
    static const int kThreadCacheDepth = 16;
    void* GetAllocationHeader(void* p) override { return p; }

    size_t GetBlockSize() const { return m_BlockSize; }

    // The largest request the small-block cache serves (16-byte alignment).
    static constexpr size_t kMaxCachedRequest = 496;
    // Fast paths of an unlocked (main-thread) heap, used by its own thread
    // only. AllocateCached serves a request of at most kMaxCachedRequest
    // bytes at 16-byte alignment from the small-block cache, counted exactly
    // as Allocate counts it, or returns null when the size's cache is empty
    // (the caller then takes Allocate). TryDeallocateOwn frees p when it lies
    // in one of the heap's pools (the pool of the previous free is tried
    // first) and is not a temporary block; false leaves p untouched.
    inline void* AllocateCached(size_t size);
    inline bool TryDeallocateOwn(void* p);
    // The common case of TryDeallocateOwn alone, with no call out: p lies in
    // the pool of the previous free, which keeps other allocations, and its
    // class has room in the cache. False leaves p and the heap untouched.
    inline bool TryDeallocateCached(void* p);

    // The queue of blocks other threads freed into this (main-thread) heap,
    // kept for the family wrapper (DelayedFreeList), which flushes it.
    //
    // Each freeing thread writes the pointers into a chunk of its own (see
    // RemoteFreeChunk), one plain store and one release store of the fill
    // count per block: no atomic read-modify-write per free, and nothing
    // written into the freed block, so the owner reads whole lines of
    // pointers instead of taking one cache miss per block through a link
    // word another core wrote. A chunk is in the heap's list from its first
    // pointer on, so every flush (the frame's, the clean-up's) frees every
    // queued block, the freeing thread's chunk being full or not. The
    // owner's allocations flush once a chunk is full or its thread has
    // ended (not at every queued block: the owner and a thread that frees
    // a stream of its blocks would pass the flag's line back and forth at
    // every one).
    //
    // Any thread: queues p, a block of this heap's pools, for the owner.
    void PushRemoteFree(void* p);
    // Owner: whether its next allocation must flush first (one load on a
    // line of its own, for the fast paths).
    bool HasRemoteFrees() const { return m_RemotePending.load(std::memory_order_relaxed); }
    // Owner: frees every queued block through this heap; the number of
    // blocks still queued.
    void FlushRemoteFrees();
    size_t GetRemoteFreeCount() const;
    // Owner, for tests and reports: the chunks in the queue, released or
    // still being filled.
    int GetRemoteChunkCount() const;
    // The queue's own storage: a block of the family's other-thread heap,
    // made by the first queued free and given back by the main thread's
    // clean-up (ReleaseQueueStorage), as the pointer array of a queue kept
    // in an array would live. It keeps that heap's pool from being given
    // back and made again with every burst of frees.
    void SetQueueStorageHeap(DynamicHeapAllocator* heap) { m_QueueStorageHeap = heap; }
    void ReleaseQueueStorage();

    // Any thread, without the lock: whether p lies in one of the heap's
    // pools (kInPool), certainly not in the heap (kNotHere), or whether only
    // the locked search can tell (kUnknown: more pools than the range table
    // holds, or large allocations exist). A pool released meanwhile can only
    // be answered for a pointer that is no longer live.
    enum Membership { kNotHere, kInPool, kUnknown };
    inline Membership QueryMembership(const void* p) const;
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
    static const size_t kCacheClassSize = 16;
    static const size_t kHeaderWordSize = sizeof(size_t);
    static const int kCacheClasses = 32; // blocks of up to 512 bytes
    static const int kCacheDepth = 32;
    struct CacheClass
    {
        CachedBlock* head;
        int count;
    };
    void DropCachedBlocksOf(PoolElement* pool);

    // The counters of one allocation (the overhead follows the count). The
    // writer (the owner thread, or the holder of the lock) reads them with
    // plain loads (memory_counters::WriterLoad) and publishes each new value
    // with a relaxed store.
    void CountAllocation(size_t size)
    {
        using memory_counters::WriterLoad;
        const size_t now = WriterLoad(m_AllocatedBytes) + size;
        m_AllocatedBytes.store(now, std::memory_order_relaxed);
        m_NumAllocations.store(WriterLoad(m_NumAllocations) + 1, std::memory_order_relaxed);
        if (now > WriterLoad(m_PeakAllocatedBytes))
            m_PeakAllocatedBytes.store(now, std::memory_order_relaxed);
    }
    void CountDeallocation(size_t size)
    {
        using memory_counters::WriterLoad;
        m_AllocatedBytes.store(WriterLoad(m_AllocatedBytes) - size, std::memory_order_relaxed);
        m_NumAllocations.store(WriterLoad(m_NumAllocations) - 1, std::memory_order_relaxed);
    }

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
    // The pools' address ranges for QueryMembership, written under the lock
    // (pool creation and release), read by any thread. Begin 0: a free entry.
    static const int kRangeSlots = 16;
    struct PoolRange
    {
        std::atomic<uintptr_t> begin{0};
        std::atomic<uintptr_t> end{0};
    };
    PoolRange m_PoolRanges[kRangeSlots];
    std::atomic<int> m_RangeSlotsUsed{0};    // entries ever used (the search stops there)
    std::atomic<int> m_UnlistedPools{0};     // pools without a range entry
    std::atomic<int> m_LargeAllocationCount{0};
    void AddPoolRange(const PoolElement* pool);
    void RemovePoolRange(const PoolElement* pool);

    void MakeQueueStorage();
    DynamicHeapAllocator* m_QueueStorageHeap = nullptr;
    std::atomic<void*> m_QueueStorage{nullptr};
    // The out of line part of TryDeallocateOwn.
    bool TryDeallocateOwnSlow(void* p);
    bool DeallocateToNewThreadCache(void* p);
    void ReleaseThreadCache(DynamicHeapThreadCache* cache);
    static size_t ThreadCacheClass(const void* p);
    int m_ThreadCacheIndex = -1;
    mutable std::mutex m_ThreadCacheListLock;
    DynamicHeapThreadCache* m_ThreadCaches = nullptr;
    // Unlocked heaps: the pool of the last own free (owner thread only).
    PoolElement* m_LastFreedPool;
    // Written by other threads' frees, read by the owner's allocations: on
    // a line of its own. The list of chunks changes once per chunk; the
    // flag is set by the first queued block after a flush.
    alignas(64) std::atomic<RemoteFreeChunk*> m_RemoteChunks{nullptr};
    std::atomic<bool> m_RemotePending{false};
    // Blocks queued one by one, linked through their first word: only when
    // no chunk could be made for them.
    std::atomic<void*> m_RemoteFreed{nullptr};
    char m_RemoteFreedPad[64 - 2 * sizeof(void*) - sizeof(std::atomic<bool>)];
    void FreeQueuedBlock(void* p);
    void OrphanRemoteChunks();
    void SignalRemoteFrees();
    static void SealOpenChunk(dynamic_heap_detail::OpenChunk& entry);
};

__attribute__((always_inline)) inline void* DynamicHeapAllocator::AllocateCached(size_t size)
{
    // The class Allocate gives the request: padded size size + 16 (header
    // word and the worst 16-byte offset), rounded up to whole classes.
    const size_t cacheClass = (size + 2 * kHeaderWordSize + kCacheClassSize - 1) / kCacheClassSize;
    static_assert((kMaxCachedRequest + 2 * kHeaderWordSize + kCacheClassSize - 1) / kCacheClassSize <= size_t(kCacheClasses),
                  "cached requests stay within the cache classes");
    CacheClass& c = m_Cache[cacheClass];
    CachedBlock* cached = c.head;
    if (!cached)
        return nullptr;
    c.head = cached->next;
    c.count--;
    cached->pool->allocationCount++;
    // The header (PlaceUser at alignment 16): blocks are 8-byte aligned, so
    // the offset is 0 or 8.
    char* raw = reinterpret_cast<char*>(cached);
    const size_t offset = (reinterpret_cast<uintptr_t>(raw) + kHeaderWordSize) & 15;
    char* user = raw + kHeaderWordSize + offset;
    // Without a branch on the offset (it alternates with the block address):
    // with offset 0 the offset word is not written (it would be the heap's
    // block header), a scratch word is.
    size_t scratch;
    *(offset ? &reinterpret_cast<size_t*>(user)[-2] : &scratch) = offset;
    reinterpret_cast<size_t*>(user)[-1] = (size << 1) | (offset >> 3);
    CountAllocation(size);
    return user;
}

__attribute__((always_inline)) inline bool DynamicHeapAllocator::TryDeallocateCached(void* p)
{
    PoolElement* pool = m_LastFreedPool;
    if (!pool || !pool->ContainsAddress(p))
        return false;
    // Inside a pool but not handed out by it: another thread's overflowed
    // temporary block, which the memory manager refuses.
    if (StackAllocator::IsOverflowUserPointer(p))
        return false;
    // The pool keeps other allocations, so it stays and the block is cached.
    if (pool->allocationCount <= 1)
        return false;
    // RawFromUser without a branch on the offset flag: the word before the
    // header word lies inside the pool either way.
    const size_t* words = static_cast<const size_t*>(p);
    char* raw = static_cast<char*>(p) - kHeaderWordSize - (words[-2] & (size_t(0) - (words[-1] & 1)));
    const size_t cacheClass = tlsf::BlockSize(raw) / kCacheClassSize;
    if (cacheClass > size_t(kCacheClasses) || m_Cache[cacheClass].count >= kCacheDepth)
        return false;
    CountDeallocation(words[-1] >> 1);
    pool->allocationCount--;
    CachedBlock* cached = reinterpret_cast<CachedBlock*>(raw);
    cached->next = m_Cache[cacheClass].head;
    cached->pool = pool;
    m_Cache[cacheClass].head = cached;
    m_Cache[cacheClass].count++;
    return true;
}

inline bool DynamicHeapAllocator::TryDeallocateOwn(void* p)
{
    return TryDeallocateCached(p) || TryDeallocateOwnSlow(p);
}

inline DynamicHeapAllocator::Membership DynamicHeapAllocator::QueryMembership(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const int used = m_RangeSlotsUsed.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
    {
        const PoolRange& range = m_PoolRanges[i];
        uintptr_t begin = range.begin.load(std::memory_order_acquire);
        while (begin != 0 && address >= begin)
        {
            const uintptr_t end = range.end.load(std::memory_order_acquire);
            // The entry may have been given to another pool between the two
            // reads: the range counts only when its begin is still the same.
            const uintptr_t again = range.begin.load(std::memory_order_acquire);
            if (again == begin)
            {
                if (address < end)
                    return kInPool;
                break;
            }
            begin = again;
        }
    }
    if (m_UnlistedPools.load(std::memory_order_acquire) != 0 || m_LargeAllocationCount.load(std::memory_order_acquire) != 0)
        return kUnknown;
    return kNotHere;
}

inline size_t DynamicHeapAllocator::ThreadCacheClass(const void* p)
{
    // By the room the block has from p on: class c serves requests of up
    // to 16 c - 16 bytes (AllocateFromThreadCache).
    // With a branch: without the offset flag the word before the header is
    // the heap's own size word, which other threads' frees may change.
    const size_t* words = static_cast<const size_t*>(p);
    const char* raw = static_cast<const char*>(p) - kHeaderWordSize - ((words[-1] & 1) ? words[-2] : 0);
    const size_t room = size_t(raw + tlsf::BlockSize(raw) - static_cast<const char*>(p));
    return room / kCacheClassSize + 1;
}

__attribute__((always_inline)) inline void* DynamicHeapAllocator::AllocateFromThreadCache(size_t size)
{
    DynamicHeapThreadCache* cache = dynamic_heap_detail::t_ThreadCaches.caches[m_ThreadCacheIndex];
    if (!cache || cache->orphaned.load(std::memory_order_relaxed))
        return nullptr;
    DynamicHeapThreadCache::Class& c = cache->classes[(size + 2 * kHeaderWordSize + kCacheClassSize - 1) / kCacheClassSize];
    void* user = c.head;
    if (!user)
        return nullptr;
    c.head = *static_cast<void**>(user);
    c.count--;
    // Same place in the same block: only the size changes in the header.
    size_t* words = static_cast<size_t*>(user);
    words[-1] = (size << 1) | (words[-1] & 1);
    cache->bytes.store(cache->bytes.load(std::memory_order_relaxed) + ptrdiff_t(size), std::memory_order_relaxed);
    cache->allocations.store(cache->allocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return user;
}

inline bool DynamicHeapAllocator::DeallocateToThreadCache(void* p)
{
    if (DeallocateToExistingThreadCache(p))
        return true;
    DynamicHeapThreadCache* cache = dynamic_heap_detail::t_ThreadCaches.caches[m_ThreadCacheIndex];
    if (cache && !cache->orphaned.load(std::memory_order_relaxed))
        return false; // the cache is full for the block's class, or p is not the heap's
    if (QueryMembership(p) != kInPool || StackAllocator::IsOverflowUserPointer(p))
        return false;
    return DeallocateToNewThreadCache(p);
}

inline bool DynamicHeapAllocator::DeallocateToExistingThreadCache(void* p)
{
    DynamicHeapThreadCache* cache = dynamic_heap_detail::t_ThreadCaches.caches[m_ThreadCacheIndex];
    if (!cache || cache->orphaned.load(std::memory_order_relaxed))
        return false;
    if (QueryMembership(p) != kInPool || StackAllocator::IsOverflowUserPointer(p))
        return false;
    const size_t cacheClass = ThreadCacheClass(p);
    if (cacheClass >= size_t(DynamicHeapThreadCache::kClasses))
        return false;
    DynamicHeapThreadCache::Class& c = cache->classes[cacheClass];
    if (c.count >= kThreadCacheDepth)
        return false;
    const size_t size = GetPtrSize(p);
    *static_cast<void**>(p) = c.head;
    c.head = p;
    c.count++;
    cache->bytes.store(cache->bytes.load(std::memory_order_relaxed) - ptrdiff_t(size), std::memory_order_relaxed);
    cache->allocations.store(cache->allocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return true;
}

// Small requests and frees under a label served by an allocator family (or
// routed to an other-thread heap directly), straight to the calling thread's
// cache: the main-thread heap's own on the main thread, the thread's cache of
// the other-thread heap elsewhere. No virtual call, no label search, no lock
// and no call out at all, so the entry points that use them need no stack
// frame when they succeed. Null / false: nothing was done, take the general
// path (another allocator, a larger or wider request, an empty or full cache,
// blocks other threads freed waiting to be flushed first, a thread whose
// main-thread answer is not known yet). They and the cache paths they use are
// forced inline: left to itself the compiler kept them out of line in the
// library's unity batches, a call and a saved-register frame per request.
namespace memory_fast_path
{
// CurrentThreadIsMainThread without its call out: a thread that has not
// asked since the last record takes the general path, which asks.
// 1: the main thread, 0: another thread, -1: not known here.
__attribute__((always_inline)) inline int MainThreadAnswer()
{
    const unsigned answer = main_thread_detail::t_Answer;
    const unsigned record = main_thread_detail::g_RecordNumber.load(std::memory_order_acquire);
    if (answer == main_thread_detail::AnswerWord(record, true))
        return 1;
    return answer == main_thread_detail::AnswerWord(record, false) ? 0 : -1;
}

// Whether the fast paths serve the label (one below the count). Its routes
// are null while the manager is not active, which sends the request on to
// the general path.
__attribute__((always_inline)) inline bool Routed(int label) { return unsigned(label) < unsigned(kMemLabelCount); }
} // namespace memory_fast_path

// The main thread's small requests go to the main-thread heap's cache (unless
// blocks other threads freed wait to be flushed first), another thread's to
// its cache of the other-thread heap.
__attribute__((always_inline)) inline void* TryAllocateSmall(size_t size, int alignment, int label)
{
    if (size > DynamicHeapAllocator::kMaxCachedRequest || unsigned(alignment) > 16u || !memory_fast_path::Routed(label))
        return nullptr;
    const int main = memory_fast_path::MainThreadAnswer();
    if (main > 0)
    {
        DynamicHeapAllocator* heap = memory_detail::g_HeapRoutes.mainHeap[label];
        if (!heap || heap->HasRemoteFrees())
            return nullptr;
        return heap->AllocateCached(size);
    }
    DynamicHeapAllocator* heap = main == 0 ? memory_detail::g_HeapRoutes.threadHeap[label] : nullptr;
    return heap ? heap->AllocateFromThreadCache(size) : nullptr;
}

__attribute__((always_inline)) inline bool TryFreeSmall(void* p, int label)
{
    if (!memory_fast_path::Routed(label))
        return false;
    const int main = memory_fast_path::MainThreadAnswer();
    if (main > 0)
    {
        DynamicHeapAllocator* heap = memory_detail::g_HeapRoutes.mainHeap[label];
        return heap && heap->TryDeallocateCached(p);
    }
    // Another thread's free into its existing cache; blocks of the main heap
    // and a first cache are the general path's.
    DynamicHeapAllocator* heap = main == 0 ? memory_detail::g_HeapRoutes.threadHeap[label] : nullptr;
    return heap && heap->DeallocateToExistingThreadCache(p);
}
