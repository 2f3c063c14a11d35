#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

// One thread's last-in-first-out block of temporary memory.
//
// Every allocation has a 24-byte header in front of its user pointer:
//   user - 24: (requested size << 1) | freed flag
//   user - 16: the previous top (the allocation made just before), or null
//   user - 8:  the raw address where this allocation's memory begins
// Live allocations form a chain from the top through the previous-top links.
// What does not fit in the block overflows into the heap under label
// TempOverflow; once one allocation overflowed, later ones overflow too until
// it is freed. Freeing below the top only marks the allocation; its memory is
// reclaimed when everything above it is freed.
//
// Threads: used only by the thread that owns it; no locks. The statistics
// counters may be read from any thread.
//
// Speed: temporary memory is requested in inner loops, so the common case
// (alignment up to 16, the request fits, the free of the top in-block
// allocation whose neighbour below is live) is inline and touches only the
// allocator's BlockState and the header. Everything else takes the general
// out-of-line paths.
class StackAllocator;

namespace temp_memory
{
inline uintptr_t AlignUpAddress(uintptr_t v, size_t alignment) { return (v + alignment - 1) & ~uintptr_t(alignment - 1); }
inline size_t AlignUpSize(size_t v, size_t alignment) { return (v + alignment - 1) & ~(alignment - 1); }
inline char* AlignUp16(char* p) { return reinterpret_cast<char*>(AlignUpAddress(reinterpret_cast<uintptr_t>(p), 16)); }

// The header as a struct: its stores then cannot be taken by the compiler
// for stores to the allocator's fields, which lets the inline paths keep
// those in registers from one request to the next.
struct Header
{
    size_t sizeAndFlag; // (requested size << 1) | freed flag
    char* previous;     // the previous top, or null
    char* raw;          // where this allocation's memory begins
};
// 24 bytes: three 8-byte words where a 4-byte-pointer build has 12.
static_assert(sizeof(Header) == 3 * sizeof(size_t), "the header is three words");
inline Header* HeaderOf(const void* user) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(user)) - sizeof(Header)); }

// What the inline paths of one stack allocator read and write. The all-null
// instance (s_NoBlock) stands for a thread without temporary memory: it
// fails every fit test and owns no pointer, so those paths need no null test.
// They do not ask whether the memory manager is active: a thread's slot is
// set only while it is, and every engine thread ends (ThreadCleanup) before
// the main thread tears the manager down.
//
// The counters cover the live chain; only the owner writes them (relaxed
// stores of values read with memory_counters::WriterLoad, no atomic load),
// any thread may read them.
struct BlockState
{
    // Where the next in-block allocation may begin: the end of the top
    // allocation rounded up to 16, the block's start when there is none, and
    // the block's end while the top is an overflow allocation (so that the
    // fit test alone sends every later request to the heap). Every request
    // is aligned to 16 or more, and rounding the end up to 16 first does not
    // change where such a request begins; held rounded, the fast path's raw
    // address is the free start itself.
    char* freeStart;
    char* blockEnd;
    // The user pointer of the most recent live allocation, or null. Not next
    // to the free start: two neighbouring stores would be paired into one
    // vector store, which costs more than it saves here.
    char* top;
    char* block;
    size_t blockSize;
    std::atomic<size_t> bytes;
    std::atomic<size_t> peak;
    std::atomic<int> count;

    static constexpr size_t kHeaderSpace16 = 32; // the header rounded up to 16

    bool InBlock(const void* p) const { return uintptr_t(static_cast<const char*>(p) - block) < blockSize; }

    // A request of alignment 16 (or less) that fits the block; null when the
    // general path must decide (overflow, or a request too large to be real).
    void* TryAllocate(size_t size);
    // Frees p when it is the top, lies in the block and the allocation below
    // it (if any) is live; false means p was left untouched.
    bool TryFreeTop(void* p);

    void CountAllocation(size_t size)
    {
        using memory_counters::WriterLoad;
        const size_t now = WriterLoad(bytes) + size;
        bytes.store(now, std::memory_order_relaxed);
        if (now > WriterLoad(peak))
            peak.store(now, std::memory_order_relaxed);
        count.store(WriterLoad(count) + 1, std::memory_order_relaxed);
    }
    void CountDeallocation(size_t size)
    {
        using memory_counters::WriterLoad;
        bytes.store(WriterLoad(bytes) - size, std::memory_order_relaxed);
        count.store(WriterLoad(count) - 1, std::memory_order_relaxed);
    }
    void CountResize(size_t oldSize, size_t size)
    {
        using memory_counters::WriterLoad;
        const size_t now = WriterLoad(bytes) - oldSize + size;
        bytes.store(now, std::memory_order_relaxed);
        if (now > WriterLoad(peak))
            peak.store(now, std::memory_order_relaxed);
    }
};

// Never written: every inline path fails on it before any store.
inline constinit BlockState s_NoBlock{};

// How many temporary allocations, of every thread, overflowed into a heap and
// are still live. While there are none no heap block can be one, so a free
// need not read the block's header to tell: for another thread's free that
// read is a cache miss on a line the allocating core wrote, the largest cost
// of a cross-thread free. Overflow is rare and already takes the general
// paths; a line of its own keeps the frees' read of it shared by every core.
// Ordering: the allocating thread counts a block before it returns it, so any
// thread that got the pointer from it afterwards reads a count of at least one
// until the owner frees it.
struct alignas(64) LiveOverflowCount
{
    std::atomic<size_t> blocks{0};
};
inline constinit LiveOverflowCount s_LiveOverflow{};

// The calling thread's stack allocator (or null) and its state (or
// s_NoBlock): the thread-local slots the TLSAllocator fills and clears.
// Initial-exec: the library is linked into executables, and the
// general-dynamic model would cost a __tls_get_addr call on every temporary
// request.
inline constinit thread_local StackAllocator* t_ThreadAllocator __attribute__((tls_model("initial-exec"))) = nullptr;
inline constinit thread_local BlockState* t_ThreadBlock __attribute__((tls_model("initial-exec"))) = &s_NoBlock;

__attribute__((always_inline)) inline void* BlockState::TryAllocate(size_t size)
{
    // The fit test of the general path for alignment 16: raw lies in the
    // block (the free start never lies below it) and the rounded total is
    // strictly less than what remains. Below the maximum size the sums
    // cannot wrap.
    char* raw = freeStart;
    size_t total = AlignUpSize(kHeaderSpace16 + size, 16);
    if (__builtin_expect(size > kMaximumAllocationSize || reinterpret_cast<uintptr_t>(raw) + total >= reinterpret_cast<uintptr_t>(blockEnd), 0))
        return nullptr;
    char* user = raw + kHeaderSpace16;
    Header* h = HeaderOf(user);
    h->sizeAndFlag = size << 1;
    h->previous = top;
    h->raw = raw;
    top = user;
    freeStart = raw + total; // the end rounded up to 16
    // The counters last: the compiler may take their plain loads for loads
    // of any field, so plain fields are read and written before them.
    CountAllocation(size);
    return user;
}

__attribute__((always_inline)) inline bool BlockState::TryFreeTop(void* p)
{
    char* user = static_cast<char*>(p);
    if (__builtin_expect(user != top || !InBlock(user), 0))
        return false;
    // Below an in-block allocation everything is in the block.
    const Header* h = HeaderOf(user);
    char* previous = h->previous;
    char* newFreeStart = block; // the block's start is aligned to 16 (SystemAllocate)
    if (previous)
    {
        size_t word = HeaderOf(previous)->sizeAndFlag;
        if (__builtin_expect(word & 1, 0))
            return false; // a run of freed allocations below: the general path pops them
        newFreeStart = AlignUp16(previous + (word >> 1));
    }
    size_t size = h->sizeAndFlag >> 1;
    top = previous;
    freeStart = newFreeStart;
    CountDeallocation(size);
    return true;
}
} // namespace temp_memory

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // Sum of the requested sizes along the chain (freed-but-not-popped too).
    size_t GetAllocatedMemorySize() const override { return m_State.bytes.load(std::memory_order_relaxed); }
    // Plus the header of each (the overhead is not counted apart).
    size_t GetAllocatorSizeTotalUsed() const override { return GetAllocatedMemorySize() + size_t(GetNumberOfAllocations()) * kHeaderSize; }
    size_t GetPeakAllocatedMemorySize() const override { return m_State.peak.load(std::memory_order_relaxed); }
    int GetNumberOfAllocations() const override { return m_State.count.load(std::memory_order_relaxed); }
    size_t GetPtrSize(const void* p) const override { return temp_memory::HeaderOf(p)->sizeAndFlag >> 1; }

    bool IsTop(const void* p) const { return p != nullptr && p == m_State.top; }
    // Whether p lies inside this allocator's block (any thread may ask: the
    // block's range does not change after construction).
    bool InBlock(const void* p) const { return m_State.InBlock(p); }
    size_t GetBlockSize() const { return m_State.blockSize; }
    // What the inline paths work on (the TLSAllocator's thread-local slot
    // points at it).
    temp_memory::BlockState* GetState() { return &m_State; }

    static constexpr size_t kHeaderSize = sizeof(temp_memory::Header);

    // Whether p, known to lie inside a heap, is the user pointer of a
    // temporary allocation that overflowed into that heap (not a pointer the
    // heap handed out). Such a block ends its header with the address of its
    // heap block a few dozen bytes below; a heap allocation's own header word
    // there is (size << 1) | flag, which would need a size of about half the
    // address space to look like that. While no overflow block is live the
    // answer is no without reading p's block.
    static bool IsOverflowUserPointer(const void* p)
    {
        if (__builtin_expect(temp_memory::s_LiveOverflow.blocks.load(std::memory_order_relaxed) == 0, 1))
            return false;
        uintptr_t user = reinterpret_cast<uintptr_t>(p);
        uintptr_t word = reinterpret_cast<const uintptr_t*>(p)[-1];
        return word < user && user - word <= 4096 && (word & 15) == 0 && user - word >= kHeaderSize;
    }

private:
    static char* PrevOf(const void* user) { return temp_memory::HeaderOf(user)->previous; }
    static char* RawOf(const void* user) { return temp_memory::HeaderOf(user)->raw; }
    static bool IsFreed(const void* user) { return (temp_memory::HeaderOf(user)->sizeAndFlag & 1) != 0; }
    // The end of the top allocation (the block's start when there is none).
    char* EndOfUsedSpace() const;
    // Recomputes the free start after the top changed.
    void UpdateFreeStart();
    // Pops the top allocation and every already-freed one below it.
    void PopTop();
    void PopOne();
    __attribute__((noinline)) void* AllocateGeneral(size_t size, int alignment);
    __attribute__((noinline)) void DeallocateGeneral(void* p);

    // The block, its size and the top, with what the inline paths need.
    temp_memory::BlockState m_State;
};

inline char* StackAllocator::EndOfUsedSpace() const
{
    return m_State.top ? m_State.top + GetPtrSize(m_State.top) : m_State.block;
}

inline void StackAllocator::UpdateFreeStart()
{
    char* top = m_State.top;
    if (!top)
        m_State.freeStart = temp_memory::AlignUp16(m_State.block);
    else if (InBlock(top))
        m_State.freeStart = temp_memory::AlignUp16(top + GetPtrSize(top));
    else
        m_State.freeStart = m_State.blockEnd;
}

inline void* StackAllocator::Allocate(size_t size, int alignment)
{
    if (alignment <= 16)
        if (void* p = m_State.TryAllocate(size))
            return p;
    return AllocateGeneral(size, alignment);
}

inline void StackAllocator::Deallocate(void* p)
{
    if (!m_State.TryFreeTop(p))
        DeallocateGeneral(p);
}

inline bool StackAllocator::Contains(const void* p)
{
    char* top = m_State.top;
    if (!p || !top)
        return false;
    if (p == top || InBlock(p))
        return true;
    for (const char* a = top; a && !InBlock(a); a = PrevOf(a))
        if (a == p)
            return true;
    return false;
}

// The labelled entry points' inline halves (see MemoryMacros.h).
inline void* AllocateWithLabel(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (__builtin_constant_p(label) && label == kMemTempAlloc && alignment <= 16)
        if (void* p = temp_memory::t_ThreadBlock->TryAllocate(size))
            return p;
    return AllocateWithLabel(size, alignment, int(label), options, file, line);
}

inline void FreeWithLabel(void* ptr, MemoryLabel label)
{
    if (__builtin_constant_p(label) && label == kMemTempAlloc && temp_memory::t_ThreadBlock->TryFreeTop(ptr))
        return;
    FreeWithLabel(ptr, int(label));
}
