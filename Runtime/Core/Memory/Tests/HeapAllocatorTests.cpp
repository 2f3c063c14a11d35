#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TlsfHeap.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

namespace
{
const size_t MB = 1024 * 1024;
}

TEST(DynamicHeapAllocator, CountersAlignmentAndPoolRelease)
{
    RecordMainThreadID();
    DynamicHeapAllocator heap(1 * MB, 1024, true, "TEST_HEAP");
    EXPECT_EQ(heap.GetReservedSizeTotal(), 0u);
    void* blocks[64];
    for (int i = 0; i < 64; ++i)
    {
        size_t size = size_t(1 + i * 37);
        blocks[i] = heap.Allocate(size, 16);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u) << size;
        EXPECT_EQ(heap.GetPtrSize(blocks[i]), size);
        memset(blocks[i], 0xAB, size);
    }
    void* wide = heap.Allocate(100, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 65);
    EXPECT_EQ(heap.GetOverheadSize(), 65 * DynamicHeapAllocator::kAllocationOverhead);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_TRUE(heap.Contains(blocks[3]));
    size_t reserved = heap.GetReservedSizeTotal();
    EXPECT_GE(reserved, 1 * MB);

    for (void* b : blocks)
        heap.Deallocate(b);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(wide);
    // The last free of a pool gives its memory back at once.
    EXPECT_EQ(heap.GetReservedSizeTotal(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetOverheadSize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_FALSE(heap.Contains(blocks[3]));
}

TEST(DynamicHeapAllocator, LargeRequestsGetTheirOwnBlockUnlessTheCurrentPoolFits)
{
    RecordMainThreadID();
    DynamicHeapAllocator heap(1 * MB, 0, true, "TEST_HEAP");
    // A quarter of the block size or more with no pool: a large allocation,
    // and no pool is created for it.
    void* big = heap.Allocate(MB / 4, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_TRUE(heap.Contains(big));

    // With a pool in use, the same request fits there.
    void* small = heap.Allocate(64, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    void* inPool = heap.Allocate(MB / 4, 16);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    // Larger than what is left in the pool: large again, still one pool.
    void* tooBig = heap.Allocate(MB, 16);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 2);
    EXPECT_EQ(heap.GetPoolCount(), 1);

    // Reallocating a large allocation always moves it and keeps the data.
    memset(big, 0x5A, MB / 4);
    void* moved = heap.Reallocate(big, MB / 4 + 100, 16);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, big);
    EXPECT_EQ(static_cast<unsigned char*>(moved)[MB / 4 - 1], 0x5A);

    heap.Deallocate(moved);
    heap.Deallocate(tooBig);
    heap.Deallocate(inPool);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedSizeTotal(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, ReallocateInPoolKeepsDataWhenTheBlockMoves)
{
    RecordMainThreadID();
    DynamicHeapAllocator heap(1 * MB, 0, true, "TEST_HEAP");
    unsigned char* a = static_cast<unsigned char*>(heap.Allocate(40, 16));
    void* fence = heap.Allocate(40, 16); // stops growth in place
    for (int i = 0; i < 40; ++i)
        a[i] = static_cast<unsigned char>(i);
    for (int align : {16, 32, 64})
    {
        unsigned char* b = static_cast<unsigned char*>(heap.Reallocate(a, 3000, align));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % unsigned(align), 0u);
        EXPECT_EQ(heap.GetPtrSize(b), 3000u);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(b[i], i) << align;
        a = static_cast<unsigned char*>(heap.Reallocate(b, 40, align));
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(a[i], i) << align;
    }
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 80u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    heap.Deallocate(a);
    heap.Deallocate(fence);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, FreeingAForeignPointerLeavesTheCountersAlone)
{
    RecordMainThreadID();
    LogCapture log;
    DynamicHeapAllocator heap(1 * MB, 0, true, "TEST_HEAP");
    void* mine = heap.Allocate(32, 16);
    alignas(16) char foreign[64] = {};
    heap.Deallocate(foreign + 16);
    EXPECT_TRUE(log.Contains("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 32u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    EXPECT_FALSE(heap.TryDeallocate(foreign + 16));
    heap.Deallocate(mine);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, EveryBlockHasAWordOfRoomAtItsUserPointer)
{
    // Blocks other threads free are queued through their first word. Empty
    // requests at a wide alignment are the tightest: laid out one after the
    // other, their alignment offsets run through every value, the largest
    // included, which would put the word on the next block's header.
    RecordMainThreadID();
    DynamicHeapAllocator heap(1 * MB, 0, true, "TEST_HEAP");
    void* resident = heap.Allocate(16, 16);
    std::vector<void*> blocks;
    void* previous = nullptr;
    for (int i = 0; i < 300; ++i)
    {
        void* p = heap.Allocate(0, 1024);
        ASSERT_NE(p, nullptr);
        *static_cast<void**>(p) = previous;
        previous = p;
        blocks.push_back(p);
    }
    for (void* p : blocks)
    {
        EXPECT_EQ(heap.GetPtrSize(p), 0u);
        heap.Deallocate(p);
    }
    EXPECT_TRUE(heap.CheckIntegrity());
    // Every block merged back: the pool serves one request of nearly its
    // whole size.
    EXPECT_EQ(heap.GetPoolCount(), 1);
    void* whole = heap.Allocate(1 * MB - 64 * 1024, 16);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    heap.Deallocate(whole);
    heap.Deallocate(resident);
    EXPECT_EQ(heap.GetReservedSizeTotal(), 0u);
}

TEST(TlsfHeap, RejectsPoolsOutsideItsLimitsAndStaysConsistent)
{
    alignas(16) static char tiny[64];
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf::Create(tiny, sizeof(tiny)), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    char expected[128];
    snprintf(expected, sizeof(expected), "tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(tlsf::MinimumPoolBytes()),
             unsigned(tlsf::MaximumPoolBytes()));
    EXPECT_EQ(out, expected);

    // Random churn with integrity checks.
    std::vector<char> memory(256 * 1024);
    tlsf::Heap heap = tlsf::Create(memory.data(), memory.size());
    ASSERT_NE(heap, nullptr);
    void* live[200] = {};
    unsigned seed = 12345;
    for (int step = 0; step < 20000; ++step)
    {
        seed = seed * 1103515245u + 12345u;
        int slot = int((seed >> 8) % 200);
        size_t size = 1 + (seed >> 16) % 900;
        if (live[slot])
        {
            if (step % 3 == 0)
            {
                void* r = tlsf::Realloc(heap, live[slot], size);
                if (r)
                    live[slot] = r;
            }
            else
            {
                tlsf::Free(heap, live[slot]);
                live[slot] = nullptr;
            }
        }
        else
            live[slot] = tlsf::Malloc(heap, size);
        if (step % 1000 == 0)
        {
            ASSERT_EQ(tlsf::Check(heap), 0) << step;
        }
    }
    for (void* p : live)
        tlsf::Free(heap, p);
    EXPECT_EQ(tlsf::Check(heap), 0);
    int freeBlocks = 0;
    tlsf::Walk(heap, [](void*, size_t, bool used, void* user) { *static_cast<int*>(user) += used ? 100 : 1; }, &freeBlocks);
    EXPECT_EQ(freeBlocks, 1); // everything merged back into one free block
}

TEST(StackAllocator, LastInFirstOutWithOverflow)
{
    EnsureMemoryManagerActive();
    StackAllocator stack(4096, "ALLOC_TEMP_THREAD");
    EXPECT_FALSE(stack.Contains(&stack));

    // Freed oldest first: nothing is released until the newest goes.
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 600u);
    stack.Deallocate(a);
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 600u);
    stack.Deallocate(c);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_FALSE(stack.Contains(a)); // no live allocation

    // Growing the top stays in place; growing a lower one moves it.
    char* low = static_cast<char*>(stack.Allocate(64, 16));
    strcpy(low, "temporary");
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    EXPECT_EQ(stack.Reallocate(top, 1000, 16), top);
    char* moved = static_cast<char*>(stack.Reallocate(low, 128, 16));
    EXPECT_NE(moved, low);
    EXPECT_STREQ(moved, "temporary");
    stack.Deallocate(moved);
    stack.Deallocate(top);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);

    // An allocation filling exactly the rest of the block overflows (the fit
    // test is strict): header space 32 + size fills 4096.
    BaseAllocator* overflowFamily = GetMemoryManager().GetAllocator(kMemTempOverflow);
    size_t before = overflowFamily->GetAllocatedMemorySize();
    void* exact = stack.Allocate(4096 - 32, 16);
    ASSERT_NE(exact, nullptr);
    EXPECT_FALSE(stack.InBlock(exact));
    EXPECT_GT(overflowFamily->GetAllocatedMemorySize(), before);
    // Once overflowed, later allocations overflow too.
    void* next = stack.Allocate(16, 16);
    EXPECT_FALSE(stack.InBlock(next));
    EXPECT_TRUE(stack.Contains(exact));
    // Reallocating a lower overflow allocation relinks the chain.
    void* grown = stack.Reallocate(exact, 9000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(stack.Contains(grown));
    stack.Deallocate(next);
    stack.Deallocate(grown);
    EXPECT_EQ(overflowFamily->GetAllocatedMemorySize(), before);
    void* fits = stack.Allocate(4096 - 48, 16);
    EXPECT_TRUE(stack.InBlock(fits));
    stack.Deallocate(fits);
}
