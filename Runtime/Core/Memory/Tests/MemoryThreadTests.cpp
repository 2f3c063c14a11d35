#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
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
