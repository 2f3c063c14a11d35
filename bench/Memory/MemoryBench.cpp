// Allocator speed: the engine heap, temporary allocator and pools against the
// run-time library's malloc, mimalloc and jemalloc.
//
// mimalloc and jemalloc both export malloc/free themselves, so linking them
// would replace glibc's allocator for the whole binary. They are opened with
// dlopen(RTLD_LOCAL | RTLD_DEEPBIND) instead and called through their own
// entry points (mi_malloc/mi_free, mallocx/sdallocx); glibc stays glibc.
//
// The engine heap is measured on the main thread (the unlocked main-thread
// heap of the Default family), with one resident block so that a pool is in
// use, as in a running player (an emptied pool goes back to the system at once).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
typedef void* (*MallocFn)(size_t);
typedef void (*FreeFn)(void*);
typedef void* (*MallocxFn)(size_t, int);
typedef void (*SdallocxFn)(void*, size_t, int);

struct External
{
    MallocFn miMalloc = nullptr;
    FreeFn miFree = nullptr;
    MallocxFn jeMallocx = nullptr;
    SdallocxFn jeSdallocx = nullptr;
    External()
    {
        if (void* mi = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND))
        {
            miMalloc = reinterpret_cast<MallocFn>(dlsym(mi, "mi_malloc"));
            miFree = reinterpret_cast<FreeFn>(dlsym(mi, "mi_free"));
        }
        if (void* je = dlopen("libjemalloc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND))
        {
            jeMallocx = reinterpret_cast<MallocxFn>(dlsym(je, "mallocx"));
            jeSdallocx = reinterpret_cast<SdallocxFn>(dlsym(je, "sdallocx"));
        }
    }
};
External& Ext()
{
    static External s_External;
    return s_External;
}

void* s_Resident = nullptr;
void EnsureEngine()
{
    if (!GetMemoryManager().IsActive())
    {
        RecordMainThreadID();
        GetMemoryManager().ThreadInitialize(0);
        s_Resident = AllocateWithLabel(64, 16, kMemDefault, 0, "", 0);
    }
}

struct EngineHeap
{
    static void* Alloc(size_t n) { return AllocateWithLabel(n, 16, kMemDefault, 0, "", 0); }
    static void Free(void* p, size_t) { FreeWithLabel(p, kMemDefault); }
};
// The same main-thread heap without the label routing (the label's family,
// the main-thread test, the check for blocks other threads freed): what the
// engine costs without the work its peers do not do.
struct EngineHeapNoLabel
{
    static DynamicHeapAllocator* Heap() { return GetMemoryManager().GetMainThreadAllocator(0); }
    static void* Alloc(size_t n)
    {
        DynamicHeapAllocator* heap = Heap();
        if (void* p = heap->AllocateCached(n))
            return p;
        return heap->Allocate(n, 16);
    }
    static void Free(void* p, size_t)
    {
        DynamicHeapAllocator* heap = Heap();
        if (!heap->TryDeallocateOwn(p))
            heap->Deallocate(p);
    }
};
struct Glibc
{
    static void* Alloc(size_t n) { return std::malloc(n); }
    static void Free(void* p, size_t) { std::free(p); }
};
struct Mimalloc
{
    static void* Alloc(size_t n) { return Ext().miMalloc(n); }
    static void Free(void* p, size_t) { Ext().miFree(p); }
};
struct Jemalloc
{
    static void* Alloc(size_t n) { return Ext().jeMallocx(n, 0); }
    static void Free(void* p, size_t n) { Ext().jeSdallocx(p, n, 0); }
};

// Sizes 16..256 bytes in a fixed scrambled order.
size_t SizeAt(unsigned i) { return 16 + ((i * 2654435761u) >> 8) % 241; }

template <typename A>
bool Available(benchmark::State& state)
{
    EnsureEngine();
    if constexpr (std::is_same_v<A, EngineHeapNoLabel>)
        if (!CurrentThreadIsMainThread())
        {
            state.SkipWithError("the main-thread heap needs the main thread");
            return false;
        }
    if constexpr (std::is_same_v<A, Mimalloc>)
        if (!Ext().miMalloc)
        {
            state.SkipWithError("libmimalloc.so.2 not found");
            return false;
        }
    if constexpr (std::is_same_v<A, Jemalloc>)
        if (!Ext().jeMallocx)
        {
            state.SkipWithError("libjemalloc.so.2 not found");
            return false;
        }
    return true;
}

// One allocate/free pair per iteration, on the calling thread.
template <typename A>
void RunSmallPairs(benchmark::State& state)
{
    unsigned i = 0;
    for (auto _ : state)
    {
        size_t n = SizeAt(i++);
        void* p = A::Alloc(n);
        benchmark::DoNotOptimize(p);
        A::Free(p, n);
    }
}

template <typename A>
void BM_SmallPair(benchmark::State& state)
{
    if (!Available<A>(state))
        return;
    RunSmallPairs<A>(state);
    state.SetItemsProcessed(state.iterations());
}

// 64 live blocks, freed in a scrambled order: a fragmented working set.
template <typename A>
void BM_SmallBatch(benchmark::State& state)
{
    if (!Available<A>(state))
        return;
    const unsigned kBatch = 64;
    void* blocks[kBatch];
    size_t sizes[kBatch];
    unsigned i = 0;
    for (auto _ : state)
    {
        for (unsigned k = 0; k < kBatch; ++k)
        {
            sizes[k] = SizeAt(i++);
            blocks[k] = A::Alloc(sizes[k]);
        }
        benchmark::DoNotOptimize(blocks);
        for (unsigned k = 0; k < kBatch; ++k)
        {
            unsigned j = (k * 37) % kBatch;
            A::Free(blocks[j], sizes[j]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// BM_SmallPair on a worker thread: the engine serves it from the locked
// other-thread heap of the Default family (through the worker's cache).
template <typename A>
void BM_WorkerSmallPair(benchmark::State& state)
{
    if (!Available<A>(state))
        return;
    std::thread worker([&] {
        RunSmallPairs<A>(state);
        if constexpr (std::is_same_v<A, EngineHeap>)
            GetMemoryManager().ThreadCleanup();
    });
    worker.join();
    state.SetItemsProcessed(state.iterations());
}

// Pins the calling thread to one processor; false when it cannot.
bool PinTo(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0;
}

// The first two processors the process may run on, or -1.
std::pair<int, int> TwoProcessors(const cpu_set_t& allowed)
{
    int found[2] = {-1, -1};
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            found[n++] = cpu;
    return {found[0], found[1]};
}

// The main thread allocates batches; a worker frees them (cross-thread frees).
// The two threads run on two processors of their own: left to the scheduler,
// they sometimes share one, and a free then costs what a same-thread free
// costs (no cache line moves between cores), which swings every allocator's
// figure by several times from one run to the next.
template <typename A>
void BM_CrossThreadFree(benchmark::State& state)
{
    if (!Available<A>(state))
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed);
    const std::pair<int, int> cpus = TwoProcessors(allowed);
    if (cpus.second < 0 || !PinTo(cpus.first))
    {
        state.SkipWithError("two processors are needed");
        return;
    }
    const unsigned kBatch = 1024;
    std::vector<void*> batches[2] = {std::vector<void*>(kBatch), std::vector<void*>(kBatch)};
    std::vector<size_t> sizes[2] = {std::vector<size_t>(kBatch), std::vector<size_t>(kBatch)};
    std::atomic<int> ready{-1};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        PinTo(cpus.second);
        while (true)
        {
            int b = ready.load(std::memory_order_acquire);
            if (b >= 0)
            {
                for (unsigned k = 0; k < kBatch; ++k)
                    A::Free(batches[b][k], sizes[b][k]);
                ready.store(-1, std::memory_order_release);
            }
            else if (stop.load(std::memory_order_acquire))
                break;
            else
                std::this_thread::yield();
        }
    });
    unsigned i = 0;
    int current = 0;
    for (auto _ : state)
    {
        for (unsigned k = 0; k < kBatch; ++k)
        {
            sizes[current][k] = SizeAt(i++);
            batches[current][k] = A::Alloc(sizes[current][k]);
        }
        while (ready.load(std::memory_order_acquire) != -1)
            std::this_thread::yield();
        ready.store(current, std::memory_order_release);
        current ^= 1;
        if constexpr (std::is_same_v<A, EngineHeap>)
            GetMemoryManager().FrameMaintenance(false);
    }
    while (ready.load(std::memory_order_acquire) != -1)
        std::this_thread::yield();
    stop.store(true);
    worker.join();
    if constexpr (std::is_same_v<A, EngineHeap>)
        GetMemoryManager().FrameMaintenance(false);
    pthread_setaffinity_np(pthread_self(), sizeof(allowed), &allowed);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The sizes of the scratch benchmarks' blocks, 16..1024 bytes, the same
// sequence in each so that their figures compare.
inline size_t NextScratchSize(unsigned& i)
{
    return 16 + ((i++ * 2654435761u) >> 8) % 1009;
}

// Scratch memory: four nested blocks of 16..1024 bytes, freed in reverse.
template <bool Temp>
void BM_Scratch(benchmark::State& state)
{
    EnsureEngine();
    unsigned i = 0;
    for (auto _ : state)
    {
        void* p[4];
        for (int k = 0; k < 4; ++k)
        {
            size_t n = NextScratchSize(i);
            p[k] = Temp ? AllocateWithLabel(n, 16, kMemTempAlloc, 0, "", 0) : std::malloc(n);
        }
        benchmark::DoNotOptimize(p);
        for (int k = 3; k >= 0; --k)
        {
            if (Temp)
                FreeWithLabel(p[k], kMemTempAlloc);
            else
                std::free(p[k]);
        }
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// The loop of BM_Scratch without any allocator: what its size sequence and
// loop cost by themselves, the floor under both of the above.
void BM_ScratchLoopOnly(benchmark::State& state)
{
    static char s_Block[2048];
    unsigned i = 0;
    for (auto _ : state)
    {
        void* p[4];
        for (int k = 0; k < 4; ++k)
        {
            size_t n = NextScratchSize(i);
            p[k] = s_Block + n;
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// The loop with the least an allocator of nested scratch blocks can do: a
// bare pointer bump, with no header, no fit test and no counters, and the
// pointer put back on each free. What no temporary allocator can go below.
void BM_ScratchBumpOnly(benchmark::State& state)
{
    alignas(16) static char s_Block[4 * 1040];
    char* next = s_Block;
    unsigned i = 0;
    for (auto _ : state)
    {
        void* p[4];
        for (int k = 0; k < 4; ++k)
        {
            size_t n = NextScratchSize(i);
            p[k] = next;
            next += (n + 15) & ~size_t(15);
        }
        benchmark::DoNotOptimize(p);
        for (int k = 3; k >= 0; --k)
            next = static_cast<char*>(p[k]);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// The least an allocator of nested scratch blocks that keeps a header per
// block can do: the bump, the three header words (size, the block below,
// where this one begins) and the top link, the fit test, and on each free
// only the test that the block is the top; no counters, no test for freed
// blocks below, no overflow path. What a temporary allocator with such a
// header cannot go below.
void BM_ScratchHeaderBumpOnly(benchmark::State& state)
{
    struct Header
    {
        size_t sizeAndFlag;
        char* previous;
        char* raw;
    };
    alignas(16) static char s_Block[4 * 1072];
    char* freeStart = s_Block;
    char* top = nullptr;
    unsigned i = 0;
    for (auto _ : state)
    {
        void* p[4];
        for (int k = 0; k < 4; ++k)
        {
            size_t n = NextScratchSize(i);
            char* raw = freeStart;
            char* end = raw + ((32 + n + 15) & ~size_t(15));
            if (end >= s_Block + sizeof(s_Block))
                std::abort();
            Header* h = reinterpret_cast<Header*>(raw + 32) - 1;
            h->sizeAndFlag = n << 1;
            h->previous = top;
            h->raw = raw;
            top = raw + 32;
            freeStart = end;
            p[k] = top;
        }
        benchmark::DoNotOptimize(p);
        for (int k = 3; k >= 0; --k)
        {
            char* user = static_cast<char*>(p[k]);
            if (user != top)
                std::abort();
            const Header* h = reinterpret_cast<const Header*>(user) - 1;
            top = h->previous;
            freeStart = h->raw;
        }
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// Fixed 32-byte blocks: 64 live, freed in a scrambled order.
template <bool Pool>
void BM_FixedBlocks(benchmark::State& state)
{
    EnsureEngine();
    MemoryPool pool(false, "bench", 32, 32 * 1024, kMemPoolAlloc);
    const unsigned kBatch = 64;
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (unsigned k = 0; k < kBatch; ++k)
            blocks[k] = Pool ? pool.Allocate() : std::malloc(32);
        benchmark::DoNotOptimize(blocks);
        for (unsigned k = 0; k < kBatch; ++k)
        {
            unsigned j = (k * 37) % kBatch;
            if (Pool)
                pool.Deallocate(blocks[j]);
            else
                std::free(blocks[j]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
} // namespace

BENCHMARK_TEMPLATE(BM_SmallPair, EngineHeap);
BENCHMARK_TEMPLATE(BM_SmallPair, EngineHeapNoLabel);
BENCHMARK_TEMPLATE(BM_SmallPair, Glibc);
BENCHMARK_TEMPLATE(BM_SmallPair, Mimalloc);
BENCHMARK_TEMPLATE(BM_SmallPair, Jemalloc);
BENCHMARK_TEMPLATE(BM_SmallBatch, EngineHeap);
BENCHMARK_TEMPLATE(BM_SmallBatch, EngineHeapNoLabel);
BENCHMARK_TEMPLATE(BM_SmallBatch, Glibc);
BENCHMARK_TEMPLATE(BM_SmallBatch, Mimalloc);
BENCHMARK_TEMPLATE(BM_SmallBatch, Jemalloc);
BENCHMARK_TEMPLATE(BM_WorkerSmallPair, EngineHeap)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WorkerSmallPair, Glibc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WorkerSmallPair, Mimalloc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WorkerSmallPair, Jemalloc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, EngineHeap)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, Glibc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, Mimalloc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, Jemalloc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Scratch, true)->Name("BM_Scratch/TempAlloc");
BENCHMARK_TEMPLATE(BM_Scratch, false)->Name("BM_Scratch/Glibc");
BENCHMARK(BM_ScratchLoopOnly)->Name("BM_Scratch/LoopOnly");
BENCHMARK(BM_ScratchBumpOnly)->Name("BM_Scratch/BumpOnly");
BENCHMARK(BM_ScratchHeaderBumpOnly)->Name("BM_Scratch/HeaderBumpOnly");
BENCHMARK_TEMPLATE(BM_FixedBlocks, true)->Name("BM_FixedBlocks/MemoryPool");
BENCHMARK_TEMPLATE(BM_FixedBlocks, false)->Name("BM_FixedBlocks/Glibc");

// jemalloc uses initial-exec thread-local storage, which a library opened with
// dlopen may only get from the optional static TLS reserve: the binary
// restarts itself once with a larger reserve.
int main(int argc, char** argv)
{
    const char* tunables = getenv("GLIBC_TUNABLES");
    if (!tunables || !strstr(tunables, "optional_static_tls"))
    {
        setenv("GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=65536", 1);
        execv("/proc/self/exe", argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
