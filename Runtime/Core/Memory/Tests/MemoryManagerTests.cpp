/*
 * Exercises the process-wide memory manager through its label functions and macros: which
 * allocator serves a label, how byte and block counters move, where temporary memory goes when its
 * block is full, and what an out-of-memory report says. The fixture tests share one manager, so
 * heap checks compare with a figure read just before the step instead of an absolute number. One
 * test takes the families down and brings them up again before it ends. The last test covers the
 * fixed-size block pool and the registry that cleans such pools up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/StlAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class MemoryManagerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureMemoryManagerActive(); }
    // Bound when the fixture is constructed, before SetUp runs, so GetMemoryManager has to work
    // while the manager is still inactive. The reference also has to outlive a tear-down and
    // reset, because one test keeps using it across both.
    MemoryManager& mm = GetMemoryManager();
};

TEST_F(MemoryManagerTest, FamiliesAndRoutingTable)
{
    // Fatal on a mismatch, because the loop below indexes families 0 to 4.
    ASSERT_EQ(mm.GetFamilyCount(), 5);
    struct Family { const char* wrapper; const char* main; const char* thread; size_t mainBlock, threadBlock; };
    const size_t MB = 1048576;
    // The row number is the family index. Other tests rely on this order when they pass a bare 1
    // for graphics or 3 for type trees, so a reordered family breaks them too.
    const Family families[] = {
        {"ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", "ALLOC_DEFAULT_THREAD", 4 * MB, 1 * MB},
        {"ALLOC_GFX", "ALLOC_GFX_MAIN", "ALLOC_GFX_THREAD", 4 * MB, 1 * MB},
        {"ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", "ALLOC_CACHEOBJECTS_THREAD", 8 * MB, 2 * MB},
        {"ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", "ALLOC_TYPETREE_THREAD", 4 * MB, 1 * MB},
        {"ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", "ALLOC_PROFILER_THREAD", 4 * MB, 4 * MB},
    };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(mm.GetFamily(i)->GetName(), families[i].wrapper);
        EXPECT_STREQ(mm.GetMainThreadAllocator(i)->GetName(), families[i].main);
        EXPECT_STREQ(mm.GetOtherThreadAllocator(i)->GetName(), families[i].thread);
        EXPECT_EQ(mm.GetMainThreadAllocator(i)->GetBlockSize(), families[i].mainBlock);
        EXPECT_EQ(mm.GetOtherThreadAllocator(i)->GetBlockSize(), families[i].threadBlock);
    }
    struct Route { int label; const char* allocator; };
    // Routes normally name the family wrapper, which picks the main or thread heap. kMemThread and
    // kMemGfxThread bypass that choice and name the thread heap directly, while kMemStaticString
    // goes to the fallback, outside the five families.
    const Route routes[] = {
        {kMemDefault, "ALLOC_DEFAULT"}, {kMemNewDelete, "ALLOC_DEFAULT"}, {kMemString, "ALLOC_DEFAULT"},
        {kMemThread, "ALLOC_DEFAULT_THREAD"}, {kMemGfxThread, "ALLOC_GFX_THREAD"},
        {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"}, {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"}, {kMemBatchedGeometry, "ALLOC_GFX"}, {kMemTexture, "ALLOC_GFX"},
        {kMemTextureCache, "ALLOC_CACHEOBJECTS"}, {kMemSerialization, "ALLOC_CACHEOBJECTS"}, {kMemFile, "ALLOC_CACHEOBJECTS"},
        {kMemProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemStaticString, "ALLOC_FALLBACK"}, {kMemTypeTree, "ALLOC_TYPETREE"}, {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemWinRTTLS, "ALLOC_DEFAULT"},
        // No allocator of their own: still served, by Default.
        {kMemLabelCount, "ALLOC_DEFAULT"}, {kMemFirstCustomLabel, "ALLOC_DEFAULT"}, {1000, "ALLOC_DEFAULT"},
    };
    for (const Route& r : routes)
        EXPECT_STREQ(mm.GetAllocator(r.label)->GetName(), r.allocator) << r.label;

    EXPECT_STREQ(GetMemoryLabelName(kMemTempAlloc), "TempAlloc");
    // Plain numbers pin the edge of the name table: 85 still has its own name, while 86 and 87
    // share one.
    EXPECT_STREQ(GetMemoryLabelName(85), "WinRTTLS");
    EXPECT_STREQ(GetMemoryLabelName(86), "Custom");
    EXPECT_STREQ(GetMemoryLabelName(87), "Custom");
}

TEST_F(MemoryManagerTest, LabelsCountInTheirFamilyAndWrongLabelFreesStillWork)
{
    struct Case { int label; int family; };
    const Case cases[] = {{kMemDefault, 0}, {kMemTexture, 1}, {kMemSerialization, 2}, {kMemTypeTree, 3}, {kMemProfiler, 4}, {kMemFirstCustomLabel + 5, 0}};
    for (const Case& c : cases)
    {
        // The test body runs on the main thread, so the family's main heap is the one whose
        // counters move.
        DynamicHeapAllocator* heap = mm.GetMainThreadAllocator(c.family);
        size_t before = heap->GetAllocatedMemorySize();
        int countBefore = heap->GetNumberOfAllocations();
        void* p = AllocateWithLabel(1000, 1, c.label, 0, "", __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u); // alignment 1 is raised
        // The counter rises by the 1000 bytes asked for; headers and alignment padding are not
        // part of it.
        EXPECT_EQ(heap->GetAllocatedMemorySize(), before + 1000) << c.label;
        EXPECT_EQ(mm.GetAllocatorContainingPtr(p), static_cast<BaseAllocator*>(mm.GetFamily(c.family)));
        // Freed under another label: the owner search finds it.
        FreeWithLabel(p, c.family == 0 ? kMemTexture : kMemDefault);
        // Falling back to the old figure shows that the owning heap took the block back, although
        // the label given to the free belongs to another family.
        EXPECT_EQ(heap->GetAllocatedMemorySize(), before) << c.label;
        EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore);
    }
    void* wide = KAVIO_MALLOC_ALIGNED(kMemDefault, 10, 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
    KAVIO_FREE(kMemDefault, wide);
}

TEST_F(MemoryManagerTest, ReallocateUnderAnotherLabelMovesTheBlock)
{
    DynamicHeapAllocator* gfx = mm.GetMainThreadAllocator(1);
    size_t gfxBefore = gfx->GetAllocatedMemorySize();
    char* p = static_cast<char*>(KAVIO_MALLOC(kMemDefault, 64));
    strcpy(p, "moved with its data");
    char* q = static_cast<char*>(KAVIO_REALLOC(kMemTexture, p, 128));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "moved with its data");
    EXPECT_EQ(mm.GetAllocatorContainingPtr(q), static_cast<BaseAllocator*>(mm.GetFamily(1)));
    // The whole new size is charged to the graphics heap: 128 bytes, not the 64 by which the block
    // grew, since the old block lived in the Default family.
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), gfxBefore + 128);
    // Same label: stays in its allocator.
    q = static_cast<char*>(KAVIO_REALLOC(kMemTexture, q, 4000));
    EXPECT_STREQ(q, "moved with its data");
    KAVIO_FREE(kMemTexture, q);
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), gfxBefore);
}

TEST_F(MemoryManagerTest, TemporaryMemoryOfTheMainThreadAndItsOverflow)
{
    TLSAllocator* temp = mm.GetTemporaryAllocator();
    ASSERT_NE(temp->GetCurrentAllocator(), nullptr);
    EXPECT_EQ(temp->GetCurrentAllocator()->GetReservedSizeTotal(), 512u * 1024);
    void* a = KAVIO_MALLOC(kMemTempAlloc, 1000);
    EXPECT_TRUE(temp->Contains(a));
    EXPECT_TRUE(temp->GetCurrentAllocator()->InBlock(a));
    // The owner search answers with the per-thread front allocator, not with the stack block
    // behind it.
    EXPECT_EQ(mm.GetAllocatorContainingPtr(a), static_cast<BaseAllocator*>(temp));

    // 600 KB does not fit the 512 KB block: it overflows into the Default
    // family under TempOverflow and is freed from there.
    DynamicHeapAllocator* defaultMain = mm.GetMainThreadAllocator(0);
    size_t before = defaultMain->GetAllocatedMemorySize();
    void* big = KAVIO_MALLOC(kMemTempAlloc, 600 * 1024);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(temp->GetCurrentAllocator()->InBlock(big));
    // Strictly more than the 614400 bytes requested, because the overflow block carries
    // bookkeeping of its own.
    EXPECT_GT(defaultMain->GetAllocatedMemorySize(), before + 600 * 1024);
    memset(big, 1, 600 * 1024);
    // Newest first: big goes before a, since stack memory is released only from the top.
    KAVIO_FREE(kMemTempAlloc, big);
    EXPECT_EQ(defaultMain->GetAllocatedMemorySize(), before);
    KAVIO_FREE(kMemTempAlloc, a);
    EXPECT_EQ(temp->GetAllocatedMemorySize(), 0u);

    // A temporary string and a temporary dynamic_array.
    {
        TempString s("a temporary string that is longer than the small buffer");
        // Declared after the string, so the array is the newest allocation while it grows and is
        // destroyed first, which keeps the last-in first-out order.
        dynamic_array<int> scratch(kMemTempAlloc);
        for (int i = 0; i < 100; ++i)
            scratch.push_back(i);
        EXPECT_TRUE(temp->Contains(scratch.data()));
        // The 100 ints alone need 400 bytes, so the strict test expects something on top, such as
        // the string's buffer or spare capacity.
        EXPECT_GT(temp->GetAllocatedMemorySize(), 400u);
    }
    EXPECT_EQ(temp->GetAllocatedMemorySize(), 0u);
}

TEST_F(MemoryManagerTest, DynamicArrayGrowsUnderItsLabel)
{
    DynamicHeapAllocator* gfx = mm.GetMainThreadAllocator(1);
    size_t before = gfx->GetAllocatedMemorySize();
    {
        dynamic_array<float> vertices(kMemVertexData);
        vertices.resize_initialized(1000, 1.0f);
        // Resizing reserves exactly what is asked for: 1000 floats of 4 bytes add 4000 bytes.
        EXPECT_EQ(gfx->GetAllocatedMemorySize(), before + 1000 * sizeof(float));
        vertices.push_back(2.0f);
        // The array was full, so one more element doubles the capacity from 1000 to 2000 floats,
        // and the heap counts 8000 bytes instead of 4004.
        EXPECT_EQ(gfx->GetAllocatedMemorySize(), before + 2000 * sizeof(float));
    }
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before);
}

TEST_F(MemoryManagerTest, OutOfMemoryReportTexts)
{
    LogCapture log;
    // 2 to the power of 60 is far beyond what the system can supply, yet still fits a 64-bit
    // size_t. It is the 1152921504606846976 in the expected report.
    size_t huge = size_t(1) << 60;
    EXPECT_EQ(AllocateWithLabel(huge, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "", 1), nullptr);
    EXPECT_TRUE(LogCapture::Messages().empty()); // caller handles it: nothing printed

    // Alignment 1 is passed on purpose: the report shows the raised value, 16.
    EXPECT_EQ(AllocateWithLabel(huge, 1, kMemTexture, 0, "Example.cpp", 42), nullptr);
    // Matched byte for byte, and cut off before the first usage figure because that depends on
    // what ran earlier.
    std::string expectedHead = "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: 1152921504606846976B with 16 alignment. MemoryLabel: Texture\n"
                               "Allocation happend at: Line:42 in Example.cpp\n"
                               "Memory overview\n\n"
                               "\n[ ALLOC_DEFAULT ] used: ";
    EXPECT_TRUE(log.Contains(expectedHead));
    EXPECT_TRUE(log.Contains("\n[ ALLOC_PROFILER ] used: "));
    EXPECT_TRUE(log.Contains("B | peak: "));

    // Emptied so that the next search can only match the second report.
    LogCapture::Messages().clear();
    EXPECT_EQ(AllocateWithLabel(huge, 16, 90, 0, "", 7), nullptr);
    EXPECT_TRUE(log.Contains("MemoryLabel: Custom\n"));
}

TEST_F(MemoryManagerTest, StatisticsAddUp)
{
    // Serves twice: its value is the baseline for the totals, and its address is later the key for
    // the registered allocation.
    size_t allocated = mm.GetTotalAllocatedMemory();
    void* p = KAVIO_MALLOC(kMemSerialization, 12345);
    EXPECT_EQ(mm.GetTotalAllocatedMemory(), allocated + 12345);
    EXPECT_EQ(mm.GetTotalUnusedReservedMemory(), mm.GetTotalReservedMemory() - mm.GetTotalAllocatedMemory());
    KAVIO_FREE(kMemSerialization, p);
    EXPECT_EQ(mm.GetTotalAllocatedMemory(), allocated);

    // Registration only keeps a record; the 100 bytes are never allocated. The exact total below
    // requires that no other registration is outstanding.
    RegisterAllocation(&allocated, 100, nullptr, "Device.cpp", 10);
    EXPECT_EQ(GetRegisteredAllocationTotal(), 100u);
    {
        LogCapture log;
        RegisterAllocation(&allocated, 30, nullptr, "Device.cpp", 20);
        char expected[256];
        // Built at run time because the text that %p produces differs between platforms.
        snprintf(expected, sizeof(expected), "allocation 0x%p already registered @ Device.cpp:l10 size 100; now calling from Device.cpp:l20 size 30?",
                 static_cast<void*>(&allocated));
        EXPECT_TRUE(log.Contains(expected));
    }
    // The second registration replaces the first under the same key, giving 30 and not 130.
    EXPECT_EQ(GetRegisteredAllocationTotal(), 30u);
    UnregisterAllocation(&allocated);
    // A null pointer is accepted and leaves the total alone.
    UnregisterAllocation(nullptr);
    EXPECT_EQ(GetRegisteredAllocationTotal(), 0u);
}

#ifndef KAVIO_TEST_NEW_OVERRIDDEN
// Tear-down and a new set-up: only where operator new does not route through
// the manager (the destroyed families would take live objects with them).
TEST_F(MemoryManagerTest, TearDownServesFromTheFallbackAndEarlyBlocksAreFreedAfterSetUp)
{
    // Settles the queued frees from other threads while the families still exist.
    mm.FrameMaintenance(true);
    mm.ThreadCleanup();
    EXPECT_FALSE(mm.IsActive());
    EXPECT_EQ(mm.GetFamilyCount(), 0);
    EXPECT_STREQ(mm.GetAllocator(kMemTexture)->GetName(), "ALLOC_FALLBACK");

    // The fallback outlives both the tear-down and the new set-up, so this pointer and its
    // baseline stay valid to the end of the test.
    DynamicHeapAllocator* fallback = mm.GetFallbackAllocator();
    size_t before = fallback->GetAllocatedMemorySize();
    void* early = KAVIO_MALLOC(kMemTempAlloc, 100);
    EXPECT_EQ(fallback->GetAllocatedMemorySize(), before + 100);

    // Reset first, then initialize the thread, the same order as in EnsureMemoryManagerActive.
    mm.ResetForTests();
    mm.ThreadInitialize(0);
    ASSERT_TRUE(mm.IsActive());
    KAVIO_FREE(kMemDefault, early); // found in the fallback by the owner search
    EXPECT_EQ(fallback->GetAllocatedMemorySize(), before);
}
#endif

TEST(MemoryPool, FixedBlocksFromBubbles)
{
    EnsureMemoryManagerActive();
    MemoryPool tiny(false, "tiny", 2, 64);
    EXPECT_EQ(tiny.GetBlockSize(), MemoryPool::kMinBlockSize); // raised to hold the link

    MemoryPool pool(true, "test", 16, 1024, kMemPoolAlloc);
    // 1024 bytes per bubble divided by 16 bytes per block gives 64, so the 65th allocation below
    // must open a second bubble.
    EXPECT_EQ(pool.GetBlocksPerBubble(), 64u);
    void* blocks[65];
    for (int i = 0; i < 64; ++i)
        blocks[i] = pool.Allocate();
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    blocks[64] = pool.Allocate();
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    for (int i = 0; i < 65; ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);

    pool.Deallocate(blocks[3]);
    pool.Deallocate(blocks[7]);
    // Freed blocks form a stack: 3 then 7 went in, so 7 then 3 come out.
    EXPECT_EQ(pool.Allocate(), blocks[7]); // last freed first
    EXPECT_EQ(pool.Allocate(), blocks[3]);

    {
        LogCapture log;
        EXPECT_EQ(pool.Allocate(17), nullptr);
        EXPECT_TRUE(log.Contains("requested larger amount than block size! requested: 17, blocksize: 16"));
    }
    // Drops the bubbles although blocks are still handed out, so the pointers in the array must
    // not be used after this. The pool itself stays usable and opens a new bubble on demand.
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);

    // Created with KAVIO_NEW and not deleted here: CleanupMemoryPools empties the registry even
    // with a block still out, and the pointer is not touched afterwards.
    MemoryPool* registered = KAVIO_NEW(MemoryPool, kMemPoolAlloc, false, "registered", 32, 4096, kMemPoolAlloc);
    RegisterMemoryPool(registered);
    registered->Allocate();
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 1u);
    CleanupMemoryPools();
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 0u);
}
