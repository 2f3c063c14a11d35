#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

namespace
{
struct Baseline
{
    size_t allocated[MemoryManager::kFamilyCount * 2];
    int count[MemoryManager::kFamilyCount * 2];
    size_t temp;

    static Baseline Take()
    {
        MemoryManager& mm = GetMemoryManager();
        Baseline b = {};
        for (int i = 0; i < MemoryManager::kFamilyCount; ++i)
        {
            const DynamicHeapAllocator* heaps[2] = {mm.GetMainThreadAllocator(i), mm.GetOtherThreadAllocator(i)};
            for (int k = 0; k < 2; ++k)
            {
                if (!heaps[k])
                    continue;
                b.allocated[2 * i + k] = heaps[k]->GetAllocatedMemorySize();
                b.count[2 * i + k] = heaps[k]->GetNumberOfAllocations();
            }
        }
        b.temp = mm.GetTemporaryAllocator()->GetAllocatedMemorySize();
        return b;
    }
    void ExpectEqual(const Baseline& o) const
    {
        for (int i = 0; i < MemoryManager::kFamilyCount * 2; ++i)
        {
            EXPECT_EQ(allocated[i], o.allocated[i]) << "heap " << i;
            EXPECT_EQ(count[i], o.count[i]) << "heap " << i;
        }
        EXPECT_EQ(temp, o.temp);
    }
};

// Runs f on a thread of its own and waits for it to end. A raw thread: a
// std::thread's state is a block of the main thread's heap that the new
// thread frees, which would add a queued free of its own (and a queue chunk)
// to what a test counts, in builds where operator new is the engine's.
template <typename F>
void RunOnRawThread(F f)
{
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void* arg) -> void* {
                      (*static_cast<F*>(arg))();
                      return nullptr;
                  },
                  &f),
              0);
    pthread_join(thread, nullptr);
}

class MemoryThreadTest : public testing::Test
{
protected:
    void SetUp() override { EnsureMemoryManagerActive(); }
    MemoryManager& mm = GetMemoryManager();
};
} // namespace

TEST_F(MemoryThreadTest, ChurnFromSeveralThreadsReturnsEveryFamilyToItsBaseline)
{
    // Cleanup also gives back the delayed-free arrays, so they do not count.
    mm.FrameMaintenance(true);
    Baseline before = Baseline::Take();
    const int kThreads = 4;
    const int labels[] = {kMemDefault, kMemTexture, kMemThread, kMemGfxThread, kMemSerialization, kMemTypeTree, kMemProfiler, kMemTempAlloc, kMemString};

    // Every standard container of the test lives in this scope: with the
    // global operator new routed to the Default family they count there too.
    {
    // Blocks made on the main thread, freed by the workers.
    std::vector<void*> fromMain;
    for (int i = 0; i < 400; ++i)
        fromMain.push_back(AllocateWithLabel(size_t(16 + i * 13), 16, labels[i % 7], 0, "", __LINE__));

    std::mutex handOffLock;
    std::vector<std::pair<void*, int>> toMain; // blocks made by workers, freed by the main thread

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            GetMemoryManager().ThreadInitialize(0);
            unsigned seed = 77u + unsigned(t);
            std::vector<std::pair<void*, int>> live;
            for (int step = 0; step < 3000; ++step)
            {
                seed = seed * 1664525u + 1013904223u;
                int label = labels[(seed >> 4) % 9];
                size_t size = (seed >> 12) % 8 == 0 ? 2000 + (seed >> 16) % 300000 : 1 + (seed >> 16) % 512;
                if (label == kMemTempAlloc)
                {
                    // Temporary memory stays on its thread, freed in LIFO order.
                    void* a = AllocateWithLabel(size, 16, label, 0, "", __LINE__);
                    void* b = ReallocateWithLabel(a, size * 2, 16, label, 0, "", __LINE__);
                    memset(b, 1, size * 2);
                    FreeWithLabel(b, label);
                    continue;
                }
                void* p = AllocateWithLabel(size, 16, label, 0, "", __LINE__);
                ASSERT_NE(p, nullptr);
                memset(p, int(step), size < 64 ? size : 64);
                live.push_back({p, label});
                if (live.size() > 50)
                {
                    size_t k = (seed >> 20) % live.size();
                    if (step % 5 == 0)
                        live[k].first = ReallocateWithLabel(live[k].first, size + 100, 16, live[k].second, 0, "", __LINE__);
                    else
                    {
                        FreeWithLabel(live[k].first, live[k].second);
                        live[k] = live.back();
                        live.pop_back();
                    }
                }
            }
            // Some of the main thread's blocks are freed here.
            for (size_t i = size_t(t); i < 400; i += kThreads)
                FreeWithLabel(fromMain[i], labels[i % 7]);
            // Half of the rest go to the main thread.
            {
                std::lock_guard<std::mutex> lock(handOffLock);
                for (size_t i = 0; i < live.size() / 2; ++i)
                    toMain.push_back(live[i]);
            }
            for (size_t i = live.size() / 2; i < live.size(); ++i)
                FreeWithLabel(live[i].first, live[i].second);
            GetMemoryManager().ThreadCleanup();
        });
    }
    // The main thread keeps allocating meanwhile (flushing delayed frees).
    for (int i = 0; i < 2000; ++i)
    {
        void* p = AllocateWithLabel(size_t(32 + i % 700), 16, labels[i % 7], 0, "", __LINE__);
        FreeWithLabel(p, labels[i % 7]);
        if (i % 100 == 0)
            mm.FrameMaintenance(false);
    }
    for (std::thread& t : threads)
        t.join();
    for (auto& block : toMain)
        FreeWithLabel(block.first, block.second);
    }
    mm.FrameMaintenance(true);

    Baseline after = Baseline::Take();
    after.ExpectEqual(before);
    for (int i = 0; i < mm.GetFamilyCount(); ++i)
    {
        EXPECT_TRUE(mm.GetFamily(i)->CheckIntegrity());
        EXPECT_EQ(mm.GetFamily(i)->GetDelayedFreeCount(), 0u);
    }
}

TEST_F(MemoryThreadTest, AMainThreadBlockFreedElsewhereIsReleasedAtFrameMaintenance)
{
    // The graphics family: std::thread's own state (made with new on this
    // thread, freed by the new thread) goes to the Default family.
    DynamicHeapAllocator* mainHeap = mm.GetMainThreadAllocator(1);
    // Keep a resident block so the pool survives and the drop is exact.
    void* resident = KAVIO_MALLOC(kMemTexture, 16);
    size_t before = mainHeap->GetAllocatedMemorySize();
    void* p = KAVIO_MALLOC(kMemTexture, 300);
    std::thread([p] { FreeWithLabel(p, kMemTexture); }).join();
    // Queued, not freed: still counted and still owned by the family.
    EXPECT_EQ(mainHeap->GetAllocatedMemorySize(), before + 300);
    EXPECT_TRUE(mm.GetFamily(1)->Contains(p));
    EXPECT_EQ(mm.GetFamily(1)->GetDelayedFreeCount(), 1u);
    mm.FrameMaintenance(false);
    EXPECT_EQ(mainHeap->GetAllocatedMemorySize(), before);
    EXPECT_EQ(mm.GetFamily(1)->GetDelayedFreeCount(), 0u);
    KAVIO_FREE(kMemTexture, resident);
}

TEST_F(MemoryThreadTest, TemporaryMemoryOfWorkerThreads)
{
    DynamicHeapAllocator* threadHeap = mm.GetOtherThreadAllocator(0);
    std::thread([&] {
        // Without ThreadInitialize: served by the Default family.
        size_t before = threadHeap->GetAllocatedMemorySize();
        void* p = KAVIO_MALLOC(kMemTempAlloc, 100);
        EXPECT_EQ(mm.GetTemporaryAllocator()->GetCurrentAllocator(), nullptr);
        EXPECT_EQ(threadHeap->GetAllocatedMemorySize(), before + 100);
        EXPECT_FALSE(mm.GetTemporaryAllocator()->Contains(p));
        KAVIO_FREE(kMemTempAlloc, p);
        EXPECT_EQ(threadHeap->GetAllocatedMemorySize(), before);

        // With it: a 64 KB block of its own; 200 KB overflows into the
        // thread heap of the Default family and is freed from there.
        mm.ThreadInitialize(0); // its StackAllocator object lives in this heap
        before = threadHeap->GetAllocatedMemorySize();
        StackAllocator* stack = mm.GetTemporaryAllocator()->GetCurrentAllocator();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetBlockSize(), 64u * 1024);
        void* small = KAVIO_MALLOC(kMemTempAlloc, 1000);
        EXPECT_TRUE(stack->InBlock(small));
        void* big = KAVIO_MALLOC(kMemTempAlloc, 200 * 1024);
        EXPECT_FALSE(stack->InBlock(big));
        EXPECT_GE(threadHeap->GetAllocatedMemorySize(), before + 200 * 1024);
        KAVIO_FREE(kMemTempAlloc, big);
        KAVIO_FREE(kMemTempAlloc, small);
        EXPECT_EQ(threadHeap->GetAllocatedMemorySize(), before);
        mm.ThreadCleanup();
        EXPECT_EQ(mm.GetTemporaryAllocator()->GetCurrentAllocator(), nullptr);
    }).join();
}

TEST_F(MemoryThreadTest, ATemporaryBlockFreedByAnotherThreadNeverReachesTheCLibrary)
{
    std::atomic<void*> shared{nullptr};
    std::atomic<void*> sharedOverflow{nullptr};
    DynamicHeapAllocator* threadHeap = mm.GetOtherThreadAllocator(0);
    size_t heapBefore = threadHeap->GetAllocatedMemorySize();
    std::atomic<int> phase{0};
    std::thread worker([&] {
        GetMemoryManager().ThreadInitialize(0);
        void* p = KAVIO_MALLOC(kMemTempAlloc, 256);
        strcpy(static_cast<char*>(p), "still mine");
        // 100 KB does not fit the 64 KB block: it overflows into a heap.
        void* overflow = KAVIO_MALLOC(kMemTempAlloc, 100 * 1024);
        strcpy(static_cast<char*>(overflow), "overflow");
        shared.store(p);
        sharedOverflow.store(overflow);
        phase.store(1);
        while (phase.load() != 2)
            std::this_thread::yield();
        // Untouched by the wrong-thread free.
        EXPECT_STREQ(static_cast<char*>(p), "still mine");
        EXPECT_STREQ(static_cast<char*>(overflow), "overflow");
        KAVIO_FREE(kMemTempAlloc, overflow);
        KAVIO_FREE(kMemTempAlloc, p);
        EXPECT_EQ(GetMemoryManager().GetTemporaryAllocator()->GetCurrentAllocator()->GetAllocatedMemorySize(), 0u);
        GetMemoryManager().ThreadCleanup();
    });
    while (phase.load() != 1)
        std::this_thread::yield();
    {
        LogCapture log;
        // Under ASan a free() of this pointer would abort the test.
        FreeWithLabel(shared.load(), kMemTempAlloc);
        FreeWithLabel(shared.load(), kMemDefault);
        EXPECT_TRUE(log.Contains("Temporary memory was freed by a thread that did not allocate it"));
        LogCapture::Messages().clear();
        // The overflow block is inside a heap, at an address the heap did not
        // hand out: it must be refused, not freed.
        FreeWithLabel(sharedOverflow.load(), kMemTempAlloc);
        FreeWithLabel(sharedOverflow.load(), kMemDefault);
        EXPECT_EQ(LogCapture::Messages().size(), 2u);
    }
    phase.store(2);
    worker.join();
    EXPECT_EQ(threadHeap->GetAllocatedMemorySize(), heapBefore);
}

// Once the main thread's block is used up, even a small temporary request
// overflows into a pool of the main heap, among the heap's own blocks: a free
// of it by another thread under a heap label must still be refused, not
// queued for the main heap (which would free it at an address it never
// handed out), and the main thread's own free still gives it back.
TEST_F(MemoryThreadTest, AnotherThreadsFreeOfTheMainThreadsSmallOverflowBlockIsRefused)
{
    StackAllocator* stack = mm.GetTemporaryAllocator()->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    DynamicHeapAllocator* mainHeap = mm.GetMainThreadAllocator(0);
    void* fill = KAVIO_MALLOC(kMemTempAlloc, stack->GetBlockSize());
    void* small = KAVIO_MALLOC(kMemTempAlloc, 64);
    ASSERT_FALSE(stack->InBlock(small));
    ASSERT_EQ(mainHeap->QueryMembership(small), DynamicHeapAllocator::kInPool);
    strcpy(static_cast<char*>(small), "main's");
    {
        LogCapture log;
        mm.FrameMaintenance(true);
        const size_t heapBefore = mainHeap->GetAllocatedMemorySize();
        RunOnRawThread([&] { FreeWithLabel(small, kMemDefault); });
        EXPECT_TRUE(log.Contains("Temporary memory was freed by a thread that did not allocate it"));
        // Nothing was queued for the main heap to free.
        mm.FrameMaintenance(true);
        EXPECT_EQ(mainHeap->GetAllocatedMemorySize(), heapBefore);
    }
    EXPECT_STREQ(static_cast<char*>(small), "main's");
    KAVIO_FREE(kMemTempAlloc, small);
    KAVIO_FREE(kMemTempAlloc, fill);
    EXPECT_EQ(stack->GetAllocatedMemorySize(), 0u);
}

// A thread-local object destroyed after the thread's exit hook has run (it
// was made before the hook) frees a main-heap block and a block of the
// thread's own heap: neither may leave a queue chunk or a thread cache
// behind that no one would give back.
namespace
{
struct FreesAtThreadExit
{
    void* mainBlock = nullptr;
    void* threadBlock = nullptr;
    ~FreesAtThreadExit()
    {
        FreeWithLabel(mainBlock, kMemDefault);
        FreeWithLabel(threadBlock, kMemDefault);
    }
};
thread_local FreesAtThreadExit t_FreesAtThreadExit;
} // namespace

TEST_F(MemoryThreadTest, FreesFromThreadLocalDestructorsAfterTheExitHookKeepNothingPerThread)
{
    DynamicHeapAllocator* mainHeap = mm.GetMainThreadAllocator(0);
    // Cleanup also gives back the queue's storage, so it does not count.
    mm.FrameMaintenance(true);
    const Baseline before = Baseline::Take();
    const int chunksBefore = mainHeap->GetRemoteChunkCount();
    void* mainBlock = KAVIO_MALLOC(kMemDefault, 48);
    RunOnRawThread([&] {
        // Made first, so destroyed after the hook the free below arms.
        t_FreesAtThreadExit.mainBlock = mainBlock;
        t_FreesAtThreadExit.threadBlock = KAVIO_MALLOC(kMemDefault, 48);
        KAVIO_FREE(kMemDefault, KAVIO_MALLOC(kMemDefault, 48)); // the thread's first cache
    });
    EXPECT_EQ(mainHeap->GetRemoteFreeCount(), 1u);
    EXPECT_EQ(mainHeap->GetRemoteChunkCount(), chunksBefore);
    mm.FrameMaintenance(true);
    EXPECT_EQ(mainHeap->GetRemoteFreeCount(), 0u);
    before.ExpectEqual(Baseline::Take());
}

TEST_F(MemoryThreadTest, BlocksFreedByOtherThreadsCountUntilTheMainThreadTakesThemBack)
{
    // Families 1 and 4: std::thread's own state goes to the Default family.
    struct Case
    {
        int label;
        size_t size;
        int alignment;
    };
    // Empty and tiny blocks at wide alignments too: the queue links blocks
    // through their first word, which every block must have room for.
    const Case cases[] = {{kMemTexture, 0, 16},    {kMemTexture, 1, 64},    {kMemVertexData, 300, 16},
                          {kMemProfiler, 7, 128},  {kMemProfiler, 496, 16}, {kMemMemoryProfiler, 5000, 16},
                          {kMemMemoryProfiler, 0, 1024}};
    const size_t kCases = sizeof(cases) / sizeof(cases[0]);
    const int kFamilies[] = {1, 4};
    void* resident[] = {KAVIO_MALLOC(kMemTexture, 16), KAVIO_MALLOC(kMemProfiler, 16)};
    // A cached block of the size asked for below, so that the allocation
    // that must take the queue back would be served by the cache at once.
    KAVIO_FREE(kMemGeometry, KAVIO_MALLOC(kMemGeometry, 24));
    KAVIO_FREE(kMemProfiler, KAVIO_MALLOC(kMemProfiler, 24));
    mm.FrameMaintenance(false);

    auto heapBytes = [&](int f) { return mm.GetMainThreadAllocator(f)->GetAllocatedMemorySize(); };
    auto heapCount = [&](int f) { return mm.GetMainThreadAllocator(f)->GetNumberOfAllocations(); };
    size_t bytesBefore[2] = {heapBytes(1), heapBytes(4)};
    int countBefore[2] = {heapCount(1), heapCount(4)};

    const int kThreads = 4;
    const int kRounds = 100;
    auto makeBlocks = [&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kRounds; ++i)
            for (const Case& c : cases)
            {
                void* p = KAVIO_MALLOC_ALIGNED(c.label, c.size, c.alignment);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(c.alignment), 0u);
                memset(p, 0xCD, c.size);
                blocks.push_back(p);
            }
        return blocks;
    };
    auto freeElsewhere = [&](const std::vector<void*>& blocks) {
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                started.fetch_add(1);
                while (started.load() != kThreads)
                    std::this_thread::yield();
                for (size_t i = size_t(t); i < blocks.size(); i += kThreads)
                    FreeWithLabel(blocks[i], cases[i % kCases].label);
            });
        for (std::thread& t : threads)
            t.join();
    };
    size_t perRound[2] = {0, 0};
    int blocksPerRound[2] = {0, 0};
    for (const Case& c : cases)
    {
        const int i = mm.GetAllocator(c.label) == mm.GetFamily(1) ? 0 : 1;
        perRound[i] += c.size;
        blocksPerRound[i]++;
    }

    // Round one: taken back by the main thread's next small allocation of
    // each family, its fast path included.
    {
        std::vector<void*> blocks = makeBlocks();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(heapBytes(kFamilies[i]), bytesBefore[i] + kRounds * perRound[i]);
        freeElsewhere(blocks);
        // Queued, not freed: still counted, still the family's.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(heapBytes(kFamilies[i]), bytesBefore[i] + kRounds * perRound[i]);
            EXPECT_EQ(heapCount(kFamilies[i]), countBefore[i] + kRounds * blocksPerRound[i]);
            EXPECT_EQ(mm.GetFamily(kFamilies[i])->GetDelayedFreeCount(), size_t(kRounds * blocksPerRound[i]));
        }
        EXPECT_TRUE(mm.GetFamily(1)->Contains(blocks[2]));

        void* a = KAVIO_MALLOC(kMemGeometry, 24);
        void* b = KAVIO_MALLOC(kMemMemoryProfilerString, 24);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(mm.GetFamily(kFamilies[i])->GetDelayedFreeCount(), 0u);
            EXPECT_EQ(heapBytes(kFamilies[i]), bytesBefore[i] + 24);
            EXPECT_EQ(heapCount(kFamilies[i]), countBefore[i] + 1);
            EXPECT_TRUE(mm.GetFamily(kFamilies[i])->CheckIntegrity());
        }
        KAVIO_FREE(kMemGeometry, a);
        KAVIO_FREE(kMemMemoryProfilerString, b);
    }

    // Round two: taken back by the main thread's clean-up of the families,
    // as at shut-down, with no allocation in between.
    {
        std::vector<void*> blocks = makeBlocks();
        freeElsewhere(blocks);
        for (int f : kFamilies)
            mm.GetFamily(f)->ThreadCleanup();
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(mm.GetFamily(kFamilies[i])->GetDelayedFreeCount(), 0u);
            EXPECT_EQ(heapBytes(kFamilies[i]), bytesBefore[i]);
            EXPECT_EQ(heapCount(kFamilies[i]), countBefore[i]);
            EXPECT_TRUE(mm.GetFamily(kFamilies[i])->CheckIntegrity());
        }
    }
    KAVIO_FREE(kMemTexture, resident[0]);
    KAVIO_FREE(kMemProfiler, resident[1]);
}

TEST_F(MemoryThreadTest, TheMainThreadCacheKeepsCountersExactAndPoolsGoBackAtOnce)
{
    // The type-tree family's main heap: nothing else of this binary uses it
    // between the steps.
    DynamicHeapAllocator* heap = mm.GetMainThreadAllocator(3);
    const size_t reservedBefore = heap->GetReservedSizeTotal();
    const int poolsBefore = heap->GetPoolCount();
    const size_t bytesBefore = heap->GetAllocatedMemorySize();
    const int countBefore = heap->GetNumberOfAllocations();

    std::vector<void*> blocks;
    size_t total = 0;
    for (int i = 0; i < 200; ++i)
    {
        size_t size = size_t(i * 7) % 480;
        blocks.push_back(KAVIO_MALLOC(kMemTypeTree, size));
        total += size;
    }
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore + total);
    // Freed into the cache and handed out again: the same block comes back
    // for the same size, counted as a fresh allocation.
    void* last = blocks.back();
    const size_t lastSize = size_t(199 * 7) % 480;
    KAVIO_FREE(kMemTypeTree, last);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore + total - lastSize);
    EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore + 199);
    void* again = KAVIO_MALLOC(kMemTypeTree, lastSize);
    EXPECT_EQ(again, last);
    EXPECT_EQ(heap->GetPtrSize(again), lastSize);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore + total);
    EXPECT_EQ(heap->GetAllocatorSizeTotalUsed(), heap->GetAllocatedMemorySize() + heap->GetOverheadSize());
    EXPECT_EQ(heap->GetOverheadSize(), size_t(countBefore + 200) * DynamicHeapAllocator::kAllocationOverhead);

    // Every block freed (most into the cache): the pool goes back with the
    // last one, its cached blocks with it.
    for (void* p : blocks)
        KAVIO_FREE(kMemTypeTree, p);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore);
    EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore);
    EXPECT_EQ(heap->GetPoolCount(), poolsBefore);
    EXPECT_EQ(heap->GetReservedSizeTotal(), reservedBefore);
    EXPECT_TRUE(heap->CheckIntegrity());
}

TEST_F(MemoryThreadTest, WorkerCachesKeepCountersExactAndGiveTheirBlocksBackAtThreadEnd)
{
    // The type-tree family's other-thread heap: nothing else of this binary
    // uses it between the steps.
    DynamicHeapAllocator* heap = mm.GetOtherThreadAllocator(3);
    const size_t bytesBefore = heap->GetAllocatedMemorySize();
    const int countBefore = heap->GetNumberOfAllocations();
    const size_t reservedBefore = heap->GetReservedSizeTotal();
    const int poolsBefore = heap->GetPoolCount();

    // Ended through the memory manager's ThreadCleanup, and as a plain
    // thread that never called it.
    for (bool managed : {true, false})
    {
        std::thread([&] {
            if (managed)
                mm.ThreadInitialize(0);
            void* blocks[120];
            size_t sizes[120];
            size_t total = 0;
            for (int i = 0; i < 120; ++i)
            {
                sizes[i] = size_t(i * 13) % 497;
                blocks[i] = KAVIO_MALLOC(kMemTypeTree, sizes[i]);
                memset(blocks[i], 0x3C, sizes[i]);
                total += sizes[i];
            }
            EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore + total);
            EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore + 120);
            // Freed into the thread's cache and taken again: counted exactly
            // at every step, and the same blocks come back.
            for (int i = 0; i < 60; ++i)
                KAVIO_FREE(kMemTypeTree, blocks[i]);
            EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore + 60);
            int reused = 0;
            for (int i = 59; i >= 0; --i)
            {
                void* again = KAVIO_MALLOC(kMemTypeTree, sizes[i]);
                for (int k = 0; k < 60; ++k)
                    reused += again == blocks[k];
                EXPECT_EQ(heap->GetPtrSize(again), sizes[i]);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % 16, 0u);
                memset(again, 0x5A, sizes[i]);
                blocks[i] = again;
            }
            EXPECT_GT(reused, 30);
            EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore + total);
            EXPECT_EQ(heap->GetAllocatorSizeTotalUsed(), bytesBefore + total + size_t(countBefore + 120) * DynamicHeapAllocator::kAllocationOverhead);
            for (void* p : blocks)
                KAVIO_FREE(kMemTypeTree, p);
            EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore);
            EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore);
            EXPECT_TRUE(heap->CheckIntegrity());
            if (managed)
            {
                mm.ThreadCleanup();
                EXPECT_EQ(heap->GetPoolCount(), poolsBefore);
            }
        }).join();
        // The thread's end gave its cached blocks back: the pools they kept
        // went back to the system with them.
        EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore) << managed;
        EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore) << managed;
        EXPECT_EQ(heap->GetPoolCount(), poolsBefore) << managed;
        EXPECT_EQ(heap->GetReservedSizeTotal(), reservedBefore) << managed;
        EXPECT_TRUE(heap->CheckIntegrity());
    }
}
