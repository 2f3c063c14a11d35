#pragma once

// The visibility runtime's working memory: a bump arena carved out of the
// caller's query buffer. Queries never reach the heap.
//
// Every allocation is a multiple of 16 bytes, so the current position stays
// 16-byte aligned. Allocations are released in the reverse order they were
// made, by setting the position back to the released address. A counted
// block is an allocation with a 16-byte header holding its element count;
// the caller gets the address behind the header. A section view is an arena
// record over a table (of the block or of the arena) that also records its
// owner's scoped-allocation counter, so that releasing the view rewinds both.
//
// Single-threaded: an arena serves one query at a time.

#include <cstddef>
#include <cstdint>

struct ScratchArena
{
    ScratchArena* m_Parent;
    uint8_t* m_Begin;
    uint8_t* m_End;
    uint8_t* m_Cur;
    size_t m_Size;

    // Begin is rounded up to 16 bytes; an end before it leaves the arena empty.
    void Init(void* begin, void* end, ScratchArena* parent);
    // cur, then cur += bytes rounded up to 16; null (cur unchanged) when the
    // new cur would pass end.
    void* Allocate(size_t bytes)
    {
        size_t rounded = (bytes + 15) & ~size_t(15);
        if (rounded < bytes || rounded > size_t(m_End - m_Cur))
            return nullptr;
        void* result = m_Cur;
        m_Cur += rounded;
        return result;
    }
    void Release(void* address) { m_Cur = static_cast<uint8_t*>(address); }
    size_t GetFree() const { return size_t(m_End - m_Cur); }

    // A counted block of count elements of elementBytes each; null when it
    // does not fit.
    uint32_t* AllocateCounted(uint32_t count, size_t elementBytes = 4);
    void ReleaseCounted(void* data) { m_Cur = static_cast<uint8_t*>(data) - 16; }
};

inline uint32_t CountedBlockCount(const void* data) { return reinterpret_cast<const uint32_t*>(data)[-4]; }

struct SectionView
{
    ScratchArena* m_Arena;
    const uint8_t* m_Data;
    int32_t* m_Counter;
    int32_t m_CounterValue;
    uint32_t m_ElementSize;
    uint32_t m_Count;

    template <typename T>
    const T* Element(uint32_t index) const
    {
        return reinterpret_cast<const T*>(m_Data + size_t(index) * m_ElementSize);
    }
};

// Takes the view record from the arena (null when it does not fit), records
// and increments the owner's counter.
SectionView* CreateSectionView(ScratchArena& arena, int32_t& counter, const void* data, uint32_t elementSize,
                               uint32_t count);
// Resets the owner's counter to the recorded value and the arena to the view.
void ReleaseSectionView(SectionView* view);
