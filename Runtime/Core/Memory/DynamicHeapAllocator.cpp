#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

// Header layout (64-bit): the word at user - 8 is (size << 1) | offset flag;
// with the flag set the word at user - 16 is the offset, the number of bytes
// between raw + 8 and user. TLSF blocks are 8-byte aligned, so a non-zero
// offset is at least 8 and the offset word always lies inside the block.

namespace
{
const size_t kHeaderWord = sizeof(size_t);

// Takes the lock for the scope when `take` is set.
class OptionalLock
{
public:
    OptionalLock(std::mutex& m, bool take) : m_Mutex(take ? &m : nullptr)
    {
        if (m_Mutex)
            m_Mutex->lock();
    }
    ~OptionalLock() { Release(); }
    void Release()
    {
        if (m_Mutex)
            m_Mutex->unlock();
        m_Mutex = nullptr;
    }

private:
    std::mutex* m_Mutex;
};

inline int FloorLog2(size_t v) { return 63 - __builtin_clzll(v); }
} // namespace

DynamicHeapAllocator::DynamicHeapAllocator(size_t blockSize, size_t smallPoolLimit, bool useLocking, const char* name)
    : BaseAllocator(name), m_SmallPoolLimit(smallPoolLimit), m_UseLocking(useLocking), m_BlockSize(blockSize),
      m_FirstLargeAllocation(nullptr), m_LastFreedPool(nullptr)
{
    for (CacheClass& c : m_Cache)
    {
        c.head = nullptr;
        c.count = 0;
    }
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    OrphanRemoteChunks();
    std::lock_guard<std::mutex> lock(m_Lock);
    {
        // The threads' caches lose their blocks with the pools; each thread
        // drops its cache at its next use or at its end.
        std::lock_guard<std::mutex> listLock(m_ThreadCacheListLock);
        for (DynamicHeapThreadCache* cache = m_ThreadCaches; cache; cache = cache->next)
            cache->orphaned.store(true, std::memory_order_relaxed);
        m_ThreadCaches = nullptr;
    }
    PoolList* lists[2] = {&m_SmallPools, &m_LargePools};
    for (PoolList* list : lists)
    {
        while (!list->empty())
        {
            PoolElement* pool = &list->front();
            SystemFree(pool->memory);
            pool->~PoolElement();
            SystemFree(pool);
        }
    }
    for (CacheClass& c : m_Cache)
    {
        c.head = nullptr;
        c.count = 0;
    }
    // Large allocations stay: their owners may still free them, which then
    // finds no owner and is ignored by the memory manager.
}

size_t DynamicHeapAllocator::PaddedSize(size_t size, size_t alignment)
{
    // Every block keeps at least one word at its user pointer, whatever the
    // request: the queue of blocks other threads freed links them through
    // it. Pool blocks at 16-byte alignment or less have it from the TLSF
    // minimum block (24 bytes, at most 16 of them in front of the user).
    if (alignment > 16 && size < kHeaderWord)
        size = kHeaderWord;
    size_t padded = size + kHeaderWord + (alignment > kHeaderWord ? alignment - kHeaderWord : 0);
    if (padded > 32)
    {
        // Round to a multiple of 2^floor(log2(padded / 32)): at most ~1/32 more,
        // and far fewer distinct sizes for the heap to keep.
        size_t granule = size_t(1) << FloorLog2(padded / 32);
        padded = (padded + granule - 1) & ~(granule - 1);
    }
    return padded;
}

char* DynamicHeapAllocator::PlaceUser(char* raw, size_t size, size_t alignment)
{
    uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kHeaderWord;
    size_t offset = alignment > 1 ? (alignment - (first & (alignment - 1))) & (alignment - 1) : 0;
    char* user = raw + kHeaderWord + offset;
    reinterpret_cast<size_t*>(user)[-1] = (size << 1) | (offset ? 1 : 0);
    if (offset)
        reinterpret_cast<size_t*>(user)[-2] = offset;
    return user;
}

char* DynamicHeapAllocator::RawFromUser(const void* user)
{
    const size_t* words = static_cast<const size_t*>(user);
    size_t offset = (words[-1] & 1) ? words[-2] : 0;
    return const_cast<char*>(static_cast<const char*>(user)) - kHeaderWord - offset;
}

size_t DynamicHeapAllocator::GetPtrSize(const void* p) const
{
    return static_cast<const size_t*>(p)[-1] >> 1;
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPool(const void* p)
{
    for (PoolElement& pool : m_SmallPools)
        if (pool.ContainsAddress(p))
            return &pool;
    for (PoolElement& pool : m_LargePools)
        if (pool.ContainsAddress(p))
            return &pool;
    return nullptr;
}

DynamicHeapAllocator::LargeAllocation* DynamicHeapAllocator::FindLarge(const void* user, LargeAllocation** previous)
{
    LargeAllocation* prev = nullptr;
    for (LargeAllocation* a = m_FirstLargeAllocation; a; prev = a, a = a->next)
    {
        if (a->user == user)
        {
            if (previous)
                *previous = prev;
            return a;
        }
    }
    return nullptr;
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::CreatePool(PoolList& list, size_t size)
{
    void* memory = nullptr;
    size_t e = m_BlockSize;
    while (e > 2 * size)
    {
        memory = SystemAllocate(e);
        if (memory)
            break;
        e /= 2;
    }
    if (!memory)
        return nullptr;
    void* recordMemory = SystemAllocate(sizeof(PoolElement));
    tlsf::Heap heap = recordMemory ? tlsf::Create(memory, e) : nullptr;
    if (!heap)
    {
        SystemFree(recordMemory);
        SystemFree(memory);
        return nullptr;
    }
    PoolElement* pool = new (recordMemory) PoolElement();
    pool->heap = heap;
    pool->memory = static_cast<char*>(memory);
    pool->size = e;
    pool->allocationCount = 0;
    {
        OptionalLock lock(m_Lock, !m_UseLocking);
        list.push_back(*pool);
        AddPoolRange(pool);
    }
    Add(m_ReservedBytes, e);
    return pool;
}

void DynamicHeapAllocator::AddPoolRange(const PoolElement* pool)
{
    for (int i = 0; i < kRangeSlots; ++i)
    {
        PoolRange& range = m_PoolRanges[i];
        if (range.begin.load(std::memory_order_relaxed) == 0)
        {
            // End first: a reader that sees the begin sees a whole range.
            range.end.store(reinterpret_cast<uintptr_t>(pool->memory + pool->size), std::memory_order_relaxed);
            range.begin.store(reinterpret_cast<uintptr_t>(pool->memory), std::memory_order_release);
            // Before any block of the pool is handed out, so a reader that
            // holds one searches far enough.
            if (i + 1 > m_RangeSlotsUsed.load(std::memory_order_relaxed))
                m_RangeSlotsUsed.store(i + 1, std::memory_order_release);
            return;
        }
    }
    m_UnlistedPools.fetch_add(1, std::memory_order_release);
}

void DynamicHeapAllocator::RemovePoolRange(const PoolElement* pool)
{
    for (PoolRange& range : m_PoolRanges)
    {
        if (range.begin.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(pool->memory))
        {
            range.begin.store(0, std::memory_order_release);
            return;
        }
    }
    m_UnlistedPools.fetch_sub(1, std::memory_order_release);
}


void DynamicHeapAllocator::ReleasePool(PoolElement* pool)
{
    if (pool == m_LastFreedPool)
        m_LastFreedPool = nullptr;
    {
        OptionalLock lock(m_Lock, !m_UseLocking);
        pool->RemoveFromList();
        RemovePoolRange(pool);
    }
    Sub(m_ReservedBytes, pool->size);
    SystemFree(pool->memory);
    pool->~PoolElement();
    SystemFree(pool);
}

void* DynamicHeapAllocator::Allocate(size_t size, int alignment)
{
    if (size > kMaximumAllocationSize)
        return nullptr;
    OptionalLock lock(m_Lock, m_UseLocking);
    size_t padded = PaddedSize(size, size_t(alignment));
    PoolList& list = padded < m_SmallPoolLimit ? m_SmallPools : m_LargePools;

    char* raw = nullptr;
    PoolElement* served = nullptr;
    size_t cacheClass = (padded + kCacheClassSize - 1) / kCacheClassSize;
    if (cacheClass <= size_t(kCacheClasses))
    {
        CacheClass& c = m_Cache[cacheClass];
        if (CachedBlock* cached = c.head)
        {
            c.head = cached->next;
            c.count--;
            raw = reinterpret_cast<char*>(cached);
            served = cached->pool;
        }
        // Every block of a cacheable size is a whole class, so any cached
        // block of the class serves any request of it.
        padded = cacheClass * kCacheClassSize;
    }
    if (!raw && !list.empty())
    {
        PoolElement& last = list.back();
        raw = static_cast<char*>(tlsf::Malloc(last.heap, padded));
        if (raw)
            served = &last;
    }
    if (!raw && size < m_BlockSize / 4)
    {
        for (PoolElement& pool : list)
        {
            if (&pool == &list.back())
                break; // tried above
            raw = static_cast<char*>(tlsf::Malloc(pool.heap, padded));
            if (raw)
            {
                served = &pool;
                OptionalLock listLock(m_Lock, !m_UseLocking);
                list.push_back(pool); // most recently used last
                break;
            }
        }
        if (!raw)
        {
            PoolElement* pool = CreatePool(list, size);
            if (pool)
            {
                raw = static_cast<char*>(tlsf::Malloc(pool->heap, padded));
                if (raw)
                    served = pool;
            }
        }
    }

    char* user;
    if (served)
    {
        served->allocationCount++;
        user = PlaceUser(raw, size, size_t(alignment));
    }
    else
    {
        // The word at the user pointer (see PaddedSize): the system block
        // puts the user pointer at most `alignment` bytes in.
        if (padded < size_t(alignment) + kHeaderWord)
            padded = size_t(alignment) + kHeaderWord;
        LargeAllocation* record = static_cast<LargeAllocation*>(SystemAllocate(sizeof(LargeAllocation)));
        raw = static_cast<char*>(SystemAllocate(padded));
        if (!record || !raw)
        {
            SystemFree(record);
            SystemFree(raw);
            lock.Release();
            PrintToLog("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            return nullptr;
        }
        user = PlaceUser(raw, size, size_t(alignment));
        record->raw = raw;
        record->user = user;
        record->size = padded;
        {
            OptionalLock listLock(m_Lock, !m_UseLocking);
            record->next = m_FirstLargeAllocation;
            m_FirstLargeAllocation = record;
            m_LargeAllocationCount.fetch_add(1, std::memory_order_release);
        }
        Add(m_ReservedBytes, padded);
    }
    CountAllocation(size);
    return user;
}

void DynamicHeapAllocator::FreeLocked(void* p, PoolElement* pool)
{
    CountDeallocation(GetPtrSize(p));
    char* raw = RawFromUser(p);
    if (pool)
    {
        pool->allocationCount--;
        if (pool->allocationCount == 0)
        {
            DropCachedBlocksOf(pool);
            ReleasePool(pool);
            return;
        }
        size_t cacheClass = tlsf::BlockSize(raw) / kCacheClassSize;
        if (cacheClass <= size_t(kCacheClasses) && m_Cache[cacheClass].count < kCacheDepth)
        {
            CachedBlock* cached = reinterpret_cast<CachedBlock*>(raw);
            cached->next = m_Cache[cacheClass].head;
            cached->pool = pool;
            m_Cache[cacheClass].head = cached;
            m_Cache[cacheClass].count++;
            return;
        }
        tlsf::Free(pool->heap, raw);
        return;
    }
    LargeAllocation* previous = nullptr;
    LargeAllocation* record = FindLarge(p, &previous);
    SystemFree(record->raw);
    Sub(m_ReservedBytes, record->size);
    {
        OptionalLock listLock(m_Lock, !m_UseLocking);
        (previous ? previous->next : m_FirstLargeAllocation) = record->next;
        m_LargeAllocationCount.fetch_sub(1, std::memory_order_release);
    }
    SystemFree(record);
}

void DynamicHeapAllocator::DropCachedBlocksOf(PoolElement* pool)
{
    for (CacheClass& c : m_Cache)
    {
        CachedBlock** link = &c.head;
        while (*link)
        {
            if ((*link)->pool == pool)
            {
                *link = (*link)->next;
                c.count--;
            }
            else
                link = &(*link)->next;
        }
    }
}

void DynamicHeapAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    OptionalLock lock(m_Lock, m_UseLocking);
    // The owner is found before any counter changes: a foreign pointer leaves
    // the statistics as they were.
    PoolElement* pool = FindPool(p);
    if (!pool && !FindLarge(p, nullptr))
    {
        lock.Release();
        LogMessage("Could not find reallocpointer in LargeAllocationlist", 0, "", 307, kModeError);
        return;
    }
    FreeLocked(p, pool);
}

bool DynamicHeapAllocator::TryDeallocate(void* p)
{
    if (!p)
        return false;
    // Freeing is the owning thread's (or under the lock): same rule as Deallocate.
    OptionalLock lock(m_Lock, m_UseLocking);
    PoolElement* pool = FindPool(p);
    if (!pool && !FindLarge(p, nullptr))
        return false;
    // Inside a pool but not handed out by it: another thread's overflowed
    // temporary block. Left to the memory manager's owner search to refuse.
    if (pool && StackAllocator::IsOverflowUserPointer(p))
        return false;
    FreeLocked(p, pool);
    return true;
}

bool DynamicHeapAllocator::TryDeallocateOwnSlow(void* p)
{
    PoolElement* pool = m_LastFreedPool;
    if (!pool || !pool->ContainsAddress(p))
    {
        pool = FindPool(p);
        if (!pool)
            return false;
    }
    if (StackAllocator::IsOverflowUserPointer(p))
        return false;
    m_LastFreedPool = pool;
    FreeLocked(p, pool);
    return true;
}

void* DynamicHeapAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size > kMaximumAllocationSize)
        return nullptr;
    OptionalLock lock(m_Lock, m_UseLocking);
    PoolElement* pool = FindPool(p);
    if (!pool && !FindLarge(p, nullptr))
    {
        lock.Release();
        LogMessage("Could not find reallocpointer in LargeAllocationlist", 0, "", 307, kModeError);
        return nullptr;
    }
    size_t oldSize = GetPtrSize(p);
    size_t keep = oldSize < size ? oldSize : size;
    if (pool)
    {
        const size_t* words = static_cast<const size_t*>(p);
        size_t oldOffset = (words[-1] & 1) ? words[-2] : 0;
        char* oldRaw = static_cast<char*>(p) - kHeaderWord - oldOffset;
        char* raw = static_cast<char*>(tlsf::Realloc(pool->heap, oldRaw, PaddedSize(size, size_t(alignment))));
        if (raw)
        {
            uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kHeaderWord;
            size_t offset = alignment > 1 ? (size_t(alignment) - (first & (size_t(alignment) - 1))) & (size_t(alignment) - 1) : 0;
            if (offset != oldOffset)
                std::memmove(raw + kHeaderWord + offset, raw + kHeaderWord + oldOffset, keep);
            char* user = PlaceUser(raw, size, size_t(alignment));
            CountDeallocation(oldSize);
            CountAllocation(size);
            return user;
        }
    }
    lock.Release();
    void* fresh = Allocate(size, alignment);
    if (fresh)
    {
        std::memcpy(fresh, p, keep);
        Deallocate(p);
    }
    return fresh;
}

bool DynamicHeapAllocator::Contains(const void* p)
{
    OptionalLock lock(m_Lock, m_UseLocking || !CurrentThreadIsMainThread());
    return FindPool(p) != nullptr || FindLarge(p, nullptr) != nullptr;
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    int problems = 0;
    PoolList* lists[2] = {&m_SmallPools, &m_LargePools};
    for (PoolList* list : lists)
    {
        for (PoolElement& pool : *list)
        {
            problems += tlsf::Check(pool.heap);
            tlsf::Walk(pool.heap, nullptr, nullptr);
        }
    }
    return problems == 0;
}

namespace
{
struct HistogramWalk
{
    int* counts;
    int buckets;
    bool used;
};

void HistogramWalker(void*, size_t size, bool used, void* user)
{
    HistogramWalk* w = static_cast<HistogramWalk*>(user);
    if (used != w->used || size == 0)
        return;
    int bucket = FloorLog2(size);
    w->counts[bucket < w->buckets - 1 ? bucket : w->buckets - 1]++;
}
} // namespace

void DynamicHeapAllocator::GetFreeBlockHistogram(int* counts, int buckets)
{
    if (buckets <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    std::memset(counts, 0, sizeof(int) * size_t(buckets));
    HistogramWalk w = {counts, buckets, false};
    for (PoolElement& pool : m_SmallPools)
        tlsf::Walk(pool.heap, HistogramWalker, &w);
    for (PoolElement& pool : m_LargePools)
        tlsf::Walk(pool.heap, HistogramWalker, &w);
}

void DynamicHeapAllocator::GetUsedBlockHistogram(int* counts, int buckets)
{
    if (buckets <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    std::memset(counts, 0, sizeof(int) * size_t(buckets));
    HistogramWalk w = {counts, buckets, true};
    for (PoolElement& pool : m_SmallPools)
        tlsf::Walk(pool.heap, HistogramWalker, &w);
    for (PoolElement& pool : m_LargePools)
        tlsf::Walk(pool.heap, HistogramWalker, &w);
}

int DynamicHeapAllocator::GetPoolCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return int(m_SmallPools.size_slow() + m_LargePools.size_slow());
}

int DynamicHeapAllocator::GetLargeAllocationCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    int n = 0;
    for (LargeAllocation* a = m_FirstLargeAllocation; a; a = a->next)
        ++n;
    return n;
}

// Per-thread caches.

namespace
{
// Set once the thread's exit hook has run. A free from a thread-local
// destructor that runs after it must not make a cache or a queue chunk:
// nothing would give it back (the hook does not run twice), so such frees
// take the paths that keep nothing per thread.
constinit thread_local bool t_ExitHookRan __attribute__((tls_model("initial-exec"))) = false;

// Gives the thread's cached blocks back when the thread ends without the
// memory manager's ThreadCleanup (a plain std::thread).
struct ThreadCacheExitHook
{
    bool armed = false;
    ~ThreadCacheExitHook()
    {
        if (armed)
            DynamicHeapAllocator::ReleaseThreadCaches();
        t_ExitHookRan = true;
    }
};
thread_local ThreadCacheExitHook t_ThreadCacheExitHook;
} // namespace

void DynamicHeapAllocator::EnableThreadCaches(int index)
{
    if (m_UseLocking && index >= 0 && index < dynamic_heap_detail::kMaxThreadCachedHeaps)
        m_ThreadCacheIndex = index;
}

bool DynamicHeapAllocator::DeallocateToNewThreadCache(void* p)
{
    if (t_ExitHookRan)
        return false;
    DynamicHeapThreadCache*& slot = dynamic_heap_detail::t_ThreadCaches.caches[m_ThreadCacheIndex];
    if (slot)
    {
        // Left by a destroyed heap: its blocks went with the pools.
        SystemFree(slot);
        slot = nullptr;
    }
    void* memory = SystemAllocate(sizeof(DynamicHeapThreadCache));
    if (!memory)
        return false;
    DynamicHeapThreadCache* cache = new (memory) DynamicHeapThreadCache();
    cache->heap = this;
    cache->orphaned.store(false, std::memory_order_relaxed);
    cache->bytes.store(0, std::memory_order_relaxed);
    cache->allocations.store(0, std::memory_order_relaxed);
    for (DynamicHeapThreadCache::Class& k : cache->classes)
    {
        k.head = nullptr;
        k.count = 0;
    }
    {
        std::lock_guard<std::mutex> listLock(m_ThreadCacheListLock);
        cache->next = m_ThreadCaches;
        m_ThreadCaches = cache;
    }
    t_ThreadCacheExitHook.armed = true;
    slot = cache;
    return DeallocateToThreadCache(p);
}

void DynamicHeapAllocator::ReleaseThreadCaches()
{
    for (dynamic_heap_detail::OpenChunk& entry : dynamic_heap_detail::t_OpenChunks.entries)
    {
        if (entry.chunk)
            SealOpenChunk(entry);
    }
    for (DynamicHeapThreadCache*& slot : dynamic_heap_detail::t_ThreadCaches.caches)
    {
        DynamicHeapThreadCache* cache = slot;
        if (!cache)
            continue;
        slot = nullptr;
        if (!cache->orphaned.load(std::memory_order_relaxed))
            cache->heap->ReleaseThreadCache(cache);
        SystemFree(cache);
    }
}

void DynamicHeapAllocator::ReleaseThreadCache(DynamicHeapThreadCache* cache)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Readers of the counters take the list lock: they see the cache's
    // counters or the heap's folded ones, never both or neither.
    std::lock_guard<std::mutex> listLock(m_ThreadCacheListLock);
    DynamicHeapThreadCache** link = &m_ThreadCaches;
    while (*link && *link != cache)
        link = &(*link)->next;
    if (!*link)
        return;
    *link = cache->next;
    const ptrdiff_t bytes = cache->bytes.load(std::memory_order_relaxed);
    m_AllocatedBytes.store(size_t(ptrdiff_t(Load(m_AllocatedBytes)) + bytes), std::memory_order_relaxed);
    m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + cache->allocations.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    for (DynamicHeapThreadCache::Class& k : cache->classes)
    {
        for (void* p = k.head; p;)
        {
            void* next = *static_cast<void**>(p);
            // Already taken off the counters by the cache: FreeLocked takes
            // it off once more.
            Add(m_AllocatedBytes, GetPtrSize(p));
            m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            FreeLocked(p, FindPool(p));
            p = next;
        }
        k.head = nullptr;
        k.count = 0;
    }
}

size_t DynamicHeapAllocator::GetAllocatedMemorySize() const
{
    if (m_ThreadCacheIndex < 0)
        return Load(m_AllocatedBytes);
    std::lock_guard<std::mutex> listLock(m_ThreadCacheListLock);
    ptrdiff_t sum = ptrdiff_t(Load(m_AllocatedBytes));
    for (const DynamicHeapThreadCache* cache = m_ThreadCaches; cache; cache = cache->next)
        sum += cache->bytes.load(std::memory_order_relaxed);
    return size_t(sum);
}

int DynamicHeapAllocator::GetNumberOfAllocations() const
{
    if (m_ThreadCacheIndex < 0)
        return m_NumAllocations.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> listLock(m_ThreadCacheListLock);
    int sum = m_NumAllocations.load(std::memory_order_relaxed);
    for (const DynamicHeapThreadCache* cache = m_ThreadCaches; cache; cache = cache->next)
        sum += cache->allocations.load(std::memory_order_relaxed);
    return sum;
}

void DynamicHeapAllocator::MakeQueueStorage()
{
    // 128 pointers, the first capacity of a queue kept in an array.
    void* storage = m_QueueStorageHeap->Allocate(128 * sizeof(void*), 16);
    void* expected = nullptr;
    if (storage && !m_QueueStorage.compare_exchange_strong(expected, storage, std::memory_order_acq_rel))
        m_QueueStorageHeap->Deallocate(storage); // another thread's came first
}

void DynamicHeapAllocator::ReleaseQueueStorage()
{
    if (void* storage = m_QueueStorage.exchange(nullptr, std::memory_order_acq_rel))
        m_QueueStorageHeap->Deallocate(storage);
}

// The queue of blocks other threads freed into a main-thread heap.

void DynamicHeapAllocator::PushRemoteFree(void* p)
{
    if (m_QueueStorageHeap && !m_QueueStorage.load(std::memory_order_relaxed))
        MakeQueueStorage();
    using dynamic_heap_detail::OpenChunk;
    OpenChunk* entry = nullptr;
    OpenChunk* unused = nullptr;
    for (OpenChunk& e : dynamic_heap_detail::t_OpenChunks.entries)
    {
        if (e.heap == this)
        {
            entry = &e;
            break;
        }
        if (!e.chunk && !unused)
            unused = &e;
    }
    if (entry && entry->chunk->state.load(std::memory_order_acquire) == RemoteFreeChunk::kOrphaned)
    {
        // Left by a heap destroyed before this thread ended (a new one now
        // stands at its address): its blocks went with the pools.
        SystemFree(entry->chunk);
        *entry = OpenChunk{};
        unused = entry;
        entry = nullptr;
    }
    if (!entry)
    {
        if (!unused)
        {
            // Chunks open for more heaps than the table holds: the first
            // one goes to its owner as it is.
            unused = &dynamic_heap_detail::t_OpenChunks.entries[0];
            SealOpenChunk(*unused);
        }
        void* memory = t_ExitHookRan ? nullptr : SystemAllocate(sizeof(RemoteFreeChunk));
        if (!memory)
        {
            // No memory for a chunk, or a thread past its exit hook (which
            // would never hand the chunk over): the block itself carries the
            // link.
            void* head = m_RemoteFreed.load(std::memory_order_relaxed);
            do
                *static_cast<void**>(p) = head;
            while (!m_RemoteFreed.compare_exchange_weak(head, p, std::memory_order_release, std::memory_order_relaxed));
            SignalRemoteFrees();
            return;
        }
        RemoteFreeChunk* chunk = new (memory) RemoteFreeChunk;
        chunk->filled.store(0, std::memory_order_relaxed);
        chunk->state.store(RemoteFreeChunk::kOpen, std::memory_order_relaxed);
        chunk->taken = 0;
        RemoteFreeChunk* head = m_RemoteChunks.load(std::memory_order_relaxed);
        do
            chunk->next = head;
        while (!m_RemoteChunks.compare_exchange_weak(head, chunk, std::memory_order_release, std::memory_order_relaxed));
        *unused = OpenChunk{this, chunk, 0};
        entry = unused;
        t_ThreadCacheExitHook.armed = true;
    }
    RemoteFreeChunk* chunk = entry->chunk;
    chunk->slots[entry->fill] = p;
    chunk->filled.store(++entry->fill, std::memory_order_release);
    if (entry->fill == RemoteFreeChunk::kSlots)
    {
        // A full chunk is the owner's to release: this thread forgets it,
        // and the owner's next allocation takes the queue back.
        *entry = OpenChunk{};
        SignalRemoteFrees();
    }
}

void DynamicHeapAllocator::SignalRemoteFrees()
{
    // Stored only when the owner has cleared it: the line stays shared
    // between the freeing threads and the owner's fast path.
    if (!m_RemotePending.load(std::memory_order_relaxed))
        m_RemotePending.store(true, std::memory_order_release);
}

void DynamicHeapAllocator::SealOpenChunk(dynamic_heap_detail::OpenChunk& entry)
{
    // From here on the owner releases the chunk, unless the heap is gone
    // already: then it is this thread's to release.
    if (entry.chunk->state.exchange(RemoteFreeChunk::kSealed, std::memory_order_acq_rel) == RemoteFreeChunk::kOrphaned)
        SystemFree(entry.chunk);
    else
        entry.heap->SignalRemoteFrees();
    entry = dynamic_heap_detail::OpenChunk{};
}

void DynamicHeapAllocator::FreeQueuedBlock(void* p)
{
    if (!TryDeallocateOwn(p))
        Deallocate(p);
}

void DynamicHeapAllocator::FlushRemoteFrees()
{
    if (!m_RemoteChunks.load(std::memory_order_relaxed) && !m_RemoteFreed.load(std::memory_order_relaxed))
        return;
    // Cleared first (a full barrier): a chunk filled or sealed after the
    // fill counts are read below sets it again.
    m_RemotePending.exchange(false, std::memory_order_acq_rel);
    // The list is taken whole; the chunks still being filled go back.
    RemoteFreeChunk* chunk = m_RemoteChunks.exchange(nullptr, std::memory_order_acquire);
    RemoteFreeChunk* kept = nullptr;
    RemoteFreeChunk** keptTail = &kept;
    while (chunk)
    {
        RemoteFreeChunk* next = chunk->next;
        // The state first: a sealed chunk's fill count is final.
        const int state = chunk->state.load(std::memory_order_acquire);
        const int filled = chunk->filled.load(std::memory_order_acquire);
        for (int i = chunk->taken; i < filled; ++i)
        {
            // The header words in front of the blocks a few slots on.
            if (i + 4 < filled)
                __builtin_prefetch(static_cast<char*>(chunk->slots[i + 4]) - 16, 1);
            FreeQueuedBlock(chunk->slots[i]);
        }
        chunk->taken = filled;
        if (filled == RemoteFreeChunk::kSlots || state == RemoteFreeChunk::kSealed)
            SystemFree(chunk);
        else
        {
            *keptTail = chunk;
            keptTail = &chunk->next;
        }
        chunk = next;
    }
    if (kept)
    {
        // In front of the chunks opened meanwhile.
        RemoteFreeChunk* head = m_RemoteChunks.load(std::memory_order_relaxed);
        do
            *keptTail = head;
        while (!m_RemoteChunks.compare_exchange_weak(head, kept, std::memory_order_release, std::memory_order_relaxed));
    }
    if (m_RemoteFreed.load(std::memory_order_relaxed))
    {
        // Acquire: the links the adding threads wrote are visible.
        void* p = m_RemoteFreed.exchange(nullptr, std::memory_order_acquire);
        while (p)
        {
            void* next = *static_cast<void**>(p);
            FreeQueuedBlock(p);
            p = next;
        }
    }
}

size_t DynamicHeapAllocator::GetRemoteFreeCount() const
{
    size_t n = 0;
    for (const RemoteFreeChunk* chunk = m_RemoteChunks.load(std::memory_order_acquire); chunk; chunk = chunk->next)
        n += size_t(chunk->filled.load(std::memory_order_acquire) - chunk->taken);
    for (void* p = m_RemoteFreed.load(std::memory_order_acquire); p; p = *static_cast<void**>(p))
        ++n;
    return n;
}

int DynamicHeapAllocator::GetRemoteChunkCount() const
{
    int n = 0;
    for (const RemoteFreeChunk* chunk = m_RemoteChunks.load(std::memory_order_acquire); chunk; chunk = chunk->next)
        ++n;
    return n;
}

void DynamicHeapAllocator::OrphanRemoteChunks()
{
    // The queued blocks go with the pools. A chunk its thread still fills
    // is left to that thread, which sees the mark at its next use or end.
    RemoteFreeChunk* chunk = m_RemoteChunks.exchange(nullptr, std::memory_order_acquire);
    while (chunk)
    {
        RemoteFreeChunk* next = chunk->next;
        if (chunk->filled.load(std::memory_order_acquire) == RemoteFreeChunk::kSlots ||
            chunk->state.exchange(RemoteFreeChunk::kOrphaned, std::memory_order_acq_rel) == RemoteFreeChunk::kSealed)
            SystemFree(chunk);
        chunk = next;
    }
    m_RemoteFreed.store(nullptr, std::memory_order_relaxed);
    m_RemotePending.store(false, std::memory_order_relaxed);
}
