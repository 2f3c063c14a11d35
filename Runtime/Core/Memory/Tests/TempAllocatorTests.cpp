// The temporary allocator's inline paths (a TempAlloc label named by its
// enumerator) against the routed ones (the same label as a plain int, which
// goes through the memory manager) and against a model of the block's rules:
// where each allocation lands, what overflows, what a free releases, and the
// counters.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

namespace
{
const int kTempAsInt = kMemTempAlloc; // selects the routed overloads

size_t AlignUp16(size_t v) { return (v + 15) & ~size_t(15); }

// Runs body on a worker thread that owns a temporary block of the given
// size, the way engine threads get one.
template <typename Body>
void OnThreadWithBlock(size_t blockSize, Body body)
{
    std::thread([&] {
        GetMemoryManager().ThreadInitialize(blockSize);
        StackAllocator* stack = GetMemoryManager().GetTemporaryAllocator()->GetCurrentAllocator();
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(stack->GetBlockSize(), blockSize);
        body(stack);
        GetMemoryManager().ThreadCleanup();
    }).join();
}

// The block's start: a fresh block's first allocation begins there.
char* BlockStart(StackAllocator* stack)
{
    char* p = static_cast<char*>(stack->Allocate(0, 16));
    stack->Deallocate(p);
    return p - 32;
}

// The rules of one thread's block, written from their description: a chain
// of allocations, the top's end as the end of used space, a strict fit test,
// overflow once the top overflowed, and the pop of freed runs.
struct BlockModel
{
    struct Entry
    {
        char* user;
        size_t size;
        bool freed;
        bool inBlock;
        unsigned char fill;
    };
    size_t blockSize;
    std::vector<Entry> chain; // bottom first
    size_t peak = 0;

    // The offset where a request of size would begin, or SIZE_MAX when it
    // overflows.
    size_t PlaceOf(size_t size) const
    {
        size_t end = 0;
        if (!chain.empty())
        {
            const Entry& top = chain.back();
            if (!top.inBlock)
                return SIZE_MAX; // its end lies outside the block
            end = size_t(top.user - Base()) + top.size;
        }
        size_t raw = AlignUp16(end);
        size_t total = AlignUp16(32 + size);
        return raw < blockSize && total < blockSize - raw ? raw + 32 : SIZE_MAX;
    }
    char* base = nullptr;
    char* Base() const { return base; }
    size_t Bytes() const
    {
        size_t sum = 0;
        for (const Entry& e : chain)
            sum += e.size;
        return sum;
    }
    void Push(const Entry& e)
    {
        chain.push_back(e);
        peak = std::max(peak, Bytes());
    }
    int IndexOf(const void* p) const
    {
        for (size_t i = 0; i < chain.size(); ++i)
            if (chain[i].user == p)
                return int(i);
        return -1;
    }
    void Free(const void* p)
    {
        int i = IndexOf(p);
        if (i + 1 != int(chain.size()))
        {
            chain[size_t(i)].freed = true;
            return;
        }
        chain.pop_back();
        while (!chain.empty() && chain.back().freed)
            chain.pop_back();
    }
};

void Fill(const BlockModel::Entry& e) { memset(e.user, e.fill, e.size); }
bool Intact(const BlockModel::Entry& e, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(e.user[i]) != e.fill)
            return false;
    return true;
}
} // namespace

class TempAllocatorTest : public testing::Test
{
protected:
    void SetUp() override { EnsureMemoryManagerActive(); }
    MemoryManager& mm = GetMemoryManager();
};

// A long random run of nested allocations, out-of-order frees and reallocs,
// half through the inline paths and half through the routed ones, checked
// after every step against the model: each address, what overflowed, the
// data, and the counters of the block and of the overflow heap.
TEST_F(TempAllocatorTest, InlineAndRoutedPathsFollowTheBlockRules)
{
    DynamicHeapAllocator* overflowHeap = mm.GetOtherThreadAllocator(0);
    TLSAllocator* temp = mm.GetTemporaryAllocator();
    size_t tempBefore = temp->GetAllocatedMemorySize();
    OnThreadWithBlock(8192, [&](StackAllocator* stack) {
        BlockModel model;
        model.blockSize = 8192;
        model.base = BlockStart(stack);
        model.chain.reserve(64); // no heap traffic of the model's own while it runs
        size_t heapBefore = overflowHeap->GetAllocatedMemorySize();
        int kinds[8] = {};
        unsigned seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };

        for (int step = 0; step < 6000; ++step)
        {
            if (step % 200 == 199)
            {
                // Empty the block now and then, top first, by both paths.
                while (!model.chain.empty())
                {
                    BlockModel::Entry& top = model.chain.back();
                    ASSERT_TRUE(Intact(top, top.size));
                    if (next() & 1)
                        FreeWithLabel(top.user, kMemTempAlloc);
                    else
                        FreeWithLabel(top.user, kTempAsInt);
                    model.Free(top.user);
                }
                kinds[7]++;
            }
            unsigned r = next();
            bool inlinePath = (r & 1) != 0;
            unsigned op = (r >> 1) % 10;
            if (model.chain.size() >= 40)
                op = 5; // a free of the top
            if (op < 4 || model.chain.empty())
            {
                size_t size = (r >> 5) % 16 == 0 ? 1500 + next() % 6000 : next() % 400;
                size_t expected = model.PlaceOf(size);
                char* p = static_cast<char*>(inlinePath ? KAVIO_MALLOC(kMemTempAlloc, size)
                                                        : AllocateWithLabel(size, 16, kTempAsInt, kAllocateOptionNone, "", __LINE__));
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
                bool inBlock = expected != SIZE_MAX;
                ASSERT_EQ(stack->InBlock(p), inBlock) << "step " << step << " size " << size;
                if (inBlock)
                {
                    ASSERT_EQ(p, model.base + expected) << "step " << step;
                }
                kinds[inBlock ? 0 : 1]++;
                BlockModel::Entry e = {p, size, false, inBlock, static_cast<unsigned char>(step)};
                Fill(e);
                model.Push(e);
            }
            else if (op < 8)
            {
                // Free the top (most of the time) or one below it.
                size_t index = model.chain.size() - 1;
                if (op == 7 && model.chain.size() > 1)
                    index = next() % (model.chain.size() - 1);
                BlockModel::Entry e = model.chain[index];
                if (e.freed)
                    continue;
                ASSERT_TRUE(Intact(e, e.size)) << "step " << step;
                kinds[index + 1 == model.chain.size() ? 2 : 3]++;
                if (inlinePath)
                    FreeWithLabel(e.user, kMemTempAlloc);
                else
                    FreeWithLabel(e.user, kTempAsInt);
                model.Free(e.user);
            }
            else
            {
                // Realloc the top or one below it (in-block ones only while the
                // top is in the block: the rules for a lower in-block
                // allocation under an overflowed top measure the room from the
                // heap address of the top).
                size_t index = model.chain.size() - 1;
                if (op == 9 && model.chain.size() > 1)
                    index = next() % (model.chain.size() - 1);
                BlockModel::Entry e = model.chain[index];
                if (e.freed || (e.inBlock && !model.chain.back().inBlock))
                    continue;
                size_t size = next() % 2 ? e.size / 2 : e.size + next() % 600;
                bool isTop = index + 1 == model.chain.size();
                // In place: the top, or a shrink, when it stays inside the block.
                size_t end = size_t(model.chain.back().user - model.base) + model.chain.back().size;
                bool inPlace = e.inBlock && (isTop || size <= e.size) && size + AlignUp16(end) < model.blockSize + e.size;
                size_t movedTo = inPlace || !e.inBlock ? SIZE_MAX : model.PlaceOf(size);
                char* p = static_cast<char*>(KAVIO_REALLOC(kMemTempAlloc, e.user, size));
                ASSERT_NE(p, nullptr);
                size_t kept = std::min(size, e.size);
                BlockModel::Entry moved = e;
                moved.user = p;
                moved.size = size;
                ASSERT_TRUE(Intact(moved, kept)) << "step " << step;
                if (inPlace)
                {
                    ASSERT_EQ(p, e.user) << "step " << step;
                    model.chain[index].size = size;
                    model.peak = std::max(model.peak, model.Bytes());
                    kinds[4]++;
                }
                else if (!e.inBlock)
                {
                    // The heap moves an overflow allocation with its header;
                    // it keeps its place in the chain.
                    ASSERT_FALSE(stack->InBlock(p));
                    model.chain[index].user = p;
                    model.chain[index].size = size;
                    model.peak = std::max(model.peak, model.Bytes());
                    kinds[5]++;
                }
                else
                {
                    // Moved: a new allocation, then the old one freed.
                    ASSERT_EQ(stack->InBlock(p), movedTo != SIZE_MAX) << "step " << step;
                    if (movedTo != SIZE_MAX)
                    {
                        ASSERT_EQ(p, model.base + movedTo) << "step " << step;
                    }
                    moved.inBlock = movedTo != SIZE_MAX;
                    model.Push(moved);
                    model.Free(e.user);
                    kinds[6]++;
                }
                model.chain[model.IndexOf(p)].fill = static_cast<unsigned char>(step);
                Fill(model.chain[model.IndexOf(p)]);
            }

            size_t bytes = model.Bytes();
            ASSERT_EQ(stack->GetAllocatedMemorySize(), bytes) << "step " << step;
            ASSERT_EQ(stack->GetNumberOfAllocations(), int(model.chain.size())) << "step " << step;
            ASSERT_EQ(stack->GetAllocatorSizeTotalUsed(), bytes + model.chain.size() * StackAllocator::kHeaderSize);
            ASSERT_EQ(stack->GetPeakAllocatedMemorySize(), model.peak);
            ASSERT_EQ(temp->GetAllocatedMemorySize(), tempBefore + bytes);
            bool anyOverflow = std::any_of(model.chain.begin(), model.chain.end(), [](const BlockModel::Entry& e) { return !e.inBlock; });
            if (!anyOverflow)
            {
                ASSERT_EQ(overflowHeap->GetAllocatedMemorySize(), heapBefore) << "step " << step;
            }
        }
        while (!model.chain.empty())
        {
            FreeWithLabel(model.chain.back().user, kMemTempAlloc);
            model.Free(model.chain.back().user);
        }
        EXPECT_EQ(stack->GetAllocatedMemorySize(), 0u);
        EXPECT_EQ(stack->GetNumberOfAllocations(), 0);
        EXPECT_EQ(overflowHeap->GetAllocatedMemorySize(), heapBefore);
        // Every kind of step happened often enough to mean something.
        for (int k = 0; k < 8; ++k)
            EXPECT_GT(kinds[k], 20) << "kind " << k;
    });
    EXPECT_EQ(temp->GetAllocatedMemorySize(), tempBefore);
}

// The fit test is strict on the inline path too: a request whose rounded
// total reaches the block's end overflows; once the top overflowed, later
// requests overflow until it is freed.
TEST_F(TempAllocatorTest, ExactFitOverflowsOnTheInlinePath)
{
    OnThreadWithBlock(4096, [&](StackAllocator* stack) {
        char* base = BlockStart(stack);
        struct Case
        {
            size_t size;
            bool fits;
        };
        const Case cases[] = {{4096 - 32, false}, {4096 - 47, false}, {4096 - 48, true}, {0, true}, {4000, true}};
        for (const Case& c : cases)
        {
            void* p = KAVIO_MALLOC(kMemTempAlloc, c.size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(stack->InBlock(p), c.fits) << c.size;
            if (c.fits)
            {
                EXPECT_EQ(p, base + 32) << c.size;
            }
            KAVIO_FREE(kMemTempAlloc, p);
        }

        void* low = KAVIO_MALLOC(kMemTempAlloc, 100);
        void* big = KAVIO_MALLOC(kMemTempAlloc, 5000);
        void* after = KAVIO_MALLOC(kMemTempAlloc, 16);
        EXPECT_TRUE(stack->InBlock(low));
        EXPECT_FALSE(stack->InBlock(big));
        EXPECT_FALSE(stack->InBlock(after)); // room in the block, but the top overflowed
        KAVIO_FREE(kMemTempAlloc, after);
        KAVIO_FREE(kMemTempAlloc, big);
        void* back = KAVIO_MALLOC(kMemTempAlloc, 16);
        EXPECT_EQ(back, base + 32 + AlignUp16(100) + 32); // right after the live one
        KAVIO_FREE(kMemTempAlloc, back);
        KAVIO_FREE(kMemTempAlloc, low);
        EXPECT_EQ(stack->GetAllocatedMemorySize(), 0u);

        // A larger alignment takes the general path; after its free the
        // inline path starts where the block's own rules put it.
        void* a = KAVIO_MALLOC(kMemTempAlloc, 8);
        void* wide = KAVIO_MALLOC_ALIGNED(kMemTempAlloc, 8, 256);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
        KAVIO_FREE(kMemTempAlloc, wide);
        void* b = KAVIO_MALLOC(kMemTempAlloc, 8);
        EXPECT_EQ(b, static_cast<char*>(a) + 16 + 32);
        KAVIO_FREE(kMemTempAlloc, b);
        KAVIO_FREE(kMemTempAlloc, a);
    });
}

// Frees the inline path must hand on untouched: null, a pointer of another
// thread's block, and any free on a thread that has no block at all.
TEST_F(TempAllocatorTest, NullAndForeignFreesLeaveEveryBlockAlone)
{
    StackAllocator* mainStack = mm.GetTemporaryAllocator()->GetCurrentAllocator();
    ASSERT_NE(mainStack, nullptr);
    size_t mainBytes = mainStack->GetAllocatedMemorySize();
    FreeWithLabel(nullptr, kMemTempAlloc); // no live allocation of this test
    char* mine = static_cast<char*>(KAVIO_MALLOC(kMemTempAlloc, 64));
    strcpy(mine, "main thread");
    FreeWithLabel(nullptr, kMemTempAlloc); // with one
    EXPECT_EQ(mainStack->GetAllocatedMemorySize(), mainBytes + 64);

    std::atomic<char*> theirs{nullptr};
    std::atomic<int> phase{0};
    std::thread owner([&] {
        mm.ThreadInitialize(0);
        char* p = static_cast<char*>(KAVIO_MALLOC(kMemTempAlloc, 64));
        strcpy(p, "worker");
        theirs.store(p);
        phase.store(1);
        while (phase.load() != 2)
            std::this_thread::yield();
        EXPECT_STREQ(p, "worker");
        EXPECT_EQ(mm.GetTemporaryAllocator()->GetCurrentAllocator()->GetAllocatedMemorySize(), 64u);
        KAVIO_FREE(kMemTempAlloc, p);
        mm.ThreadCleanup();
    });
    while (phase.load() != 1)
        std::this_thread::yield();
    {
        LogCapture log;
        // The main thread's top is not this pointer: the inline path hands
        // it on, and the routing refuses it.
        FreeWithLabel(theirs.load(), kMemTempAlloc);
        EXPECT_TRUE(log.Contains("Temporary memory was freed by a thread that did not allocate it"));
        LogCapture::Messages().clear();
        // A thread without a block of its own: the same refusal, and its own
        // TempAlloc requests are served by the Default family.
        std::thread([&] {
            FreeWithLabel(theirs.load(), kMemTempAlloc);
            FreeWithLabel(mine, kMemTempAlloc);
            FreeWithLabel(nullptr, kMemTempAlloc);
            void* p = KAVIO_MALLOC(kMemTempAlloc, 32);
            EXPECT_FALSE(mm.GetTemporaryAllocator()->Contains(p));
            KAVIO_FREE(kMemTempAlloc, p);
        }).join();
        EXPECT_EQ(LogCapture::Messages().size(), 2u);
    }
    phase.store(2);
    owner.join();
    EXPECT_STREQ(mine, "main thread");
    EXPECT_EQ(mainStack->GetAllocatedMemorySize(), mainBytes + 64);
    KAVIO_FREE(kMemTempAlloc, mine);
    EXPECT_EQ(mainStack->GetAllocatedMemorySize(), mainBytes);
}

// The counters are read from other threads (the statistics sums) while the
// owner works on its block; they must be well defined then and exact once it
// stops.
TEST_F(TempAllocatorTest, CountersReadWhileTheOwnerWorks)
{
    TLSAllocator* temp = mm.GetTemporaryAllocator();
    size_t before = temp->GetAllocatedMemorySize();
    int countBefore = temp->GetNumberOfAllocations();
    std::atomic<bool> done{false};
    std::thread owner([&] {
        mm.ThreadInitialize(0);
        for (int round = 0; round < 20000; ++round)
        {
            void* p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = KAVIO_MALLOC(kMemTempAlloc, size_t(16 + (round * 7 + k * 13) % 200));
            for (int k = 3; k >= 0; --k)
                KAVIO_FREE(kMemTempAlloc, p[k]);
        }
        done.store(true);
        mm.ThreadCleanup();
    });
    size_t most = 0;
    int reads = 0;
    while (!done.load())
    {
        size_t now = temp->GetAllocatedMemorySize() - before;
        most = std::max(most, now);
        EXPECT_GE(temp->GetNumberOfAllocations(), countBefore);
        ++reads;
    }
    owner.join();
    EXPECT_LE(most, 4u * 215u); // never more than four live blocks
    EXPECT_GT(reads, 0);
    EXPECT_EQ(temp->GetAllocatedMemorySize(), before);
    EXPECT_EQ(temp->GetNumberOfAllocations(), countBefore);
}
