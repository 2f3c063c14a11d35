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
    size_t GetAllocatedMemorySize() const override { return Load(m_AllocatedBytes); }
    // Plus the header of each.
    size_t GetAllocatorSizeTotalUsed() const override { return Load(m_AllocatedBytes) + Load(m_OverheadBytes); }
    size_t GetPtrSize(const void* p) const override { return Header(p)[0] >> 1; }

    bool IsTop(const void* p) const { return p != nullptr && p == m_LastAlloc; }
    // Whether p lies inside this allocator's block (any thread may ask: the
    // block's range does not change after construction).
    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    size_t GetBlockSize() const { return m_BlockSize; }

    static constexpr size_t kHeaderSize = 3 * sizeof(size_t);

    // Whether p, known to lie inside a heap, is the user pointer of a
    // temporary allocation that overflowed into that heap (not a pointer the
    // heap handed out). Such a block ends its header with the address of its
    // heap block a few dozen bytes below; a heap allocation's own header word
    // there is (size << 1) | flag, which would need a size of about half the
    // address space to look like that.
    static bool IsOverflowUserPointer(const void* p)
    {
        uintptr_t user = reinterpret_cast<uintptr_t>(p);
        uintptr_t word = reinterpret_cast<const uintptr_t*>(p)[-1];
        return word < user && user - word <= 4096 && (word & 15) == 0 && user - word >= kHeaderSize;
    }

private:
    static size_t* Header(const void* user) { return reinterpret_cast<size_t*>(const_cast<char*>(static_cast<const char*>(user)) - kHeaderSize); }
    static void* PrevOf(const void* user) { return reinterpret_cast<void*>(Header(user)[1]); }
    static char* RawOf(const void* user) { return reinterpret_cast<char*>(Header(user)[2]); }
    static bool IsFreed(const void* user) { return (Header(user)[0] & 1) != 0; }
    char* EndOfUsedSpace() const;
    // Pops the top allocation and every already-freed one below it.
    void PopTop();
    void PopOne();

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc;
};

// The fast paths (allocate, free of the top) are inline: temporary memory is
// requested in inner loops.
namespace stack_detail
{
inline uintptr_t AlignUpAddress(uintptr_t v, size_t alignment) { return (v + alignment - 1) & ~uintptr_t(alignment - 1); }
inline size_t AlignUpSize(size_t v, size_t alignment) { return (v + alignment - 1) & ~(alignment - 1); }
} // namespace stack_detail

inline char* StackAllocator::EndOfUsedSpace() const
{
    return m_LastAlloc ? m_LastAlloc + GetPtrSize(m_LastAlloc) : m_Block;
}

inline void* StackAllocator::Allocate(size_t size, int alignment)
{
    if (size > kMaximumAllocationSize)
        return nullptr;
    size_t align = size_t(alignment);
    char* raw = reinterpret_cast<char*>(stack_detail::AlignUpAddress(reinterpret_cast<uintptr_t>(EndOfUsedSpace()), align));
    size_t headerSpace = stack_detail::AlignUpSize(kHeaderSize, align);
    size_t total = stack_detail::AlignUpSize(headerSpace + size, align);
    bool fits = m_Block && raw >= m_Block && raw < m_Block + m_BlockSize && total < size_t(m_Block + m_BlockSize - raw);
    if (!fits)
    {
        raw = static_cast<char*>(AllocateWithLabel(total, alignment, kMemTempOverflow, kAllocateOptionNone, "", 61));
        if (!raw)
            return nullptr;
    }
    char* user = raw + headerSpace;
    size_t* h = Header(user);
    h[0] = size << 1;
    h[1] = reinterpret_cast<size_t>(m_LastAlloc);
    h[2] = reinterpret_cast<size_t>(raw);
    m_LastAlloc = user;
    RegisterAllocationData(size, kHeaderSize);
    return user;
}

inline void StackAllocator::PopOne()
{
    char* p = m_LastAlloc;
    m_LastAlloc = static_cast<char*>(PrevOf(p));
    RegisterDeallocationData(GetPtrSize(p), kHeaderSize);
    if (!InBlock(p))
        FreeWithLabel(RawOf(p), kMemTempOverflow);
}

inline void StackAllocator::PopTop()
{
    PopOne();
    while (m_LastAlloc && IsFreed(m_LastAlloc))
        PopOne();
}

inline void StackAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    if (p == m_LastAlloc)
        PopTop();
    else
        Header(p)[0] |= 1;
}

inline bool StackAllocator::Contains(const void* p)
{
    if (!p || !m_LastAlloc)
        return false;
    if (p == m_LastAlloc || InBlock(p))
        return true;
    for (const char* a = m_LastAlloc; a && !InBlock(a); a = static_cast<const char*>(PrevOf(a)))
        if (a == p)
            return true;
    return false;
}
