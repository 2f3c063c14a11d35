/*
 * Builds counted blocks and section views on the arena's bump allocation; when the arena is full,
 * both return null and leave position and counter unchanged.
 */
#include "Runtime/Camera/Visibility/ScratchArena.h"

#include <cstring>

void ScratchArena::Init(void* begin, void* end, ScratchArena* parent)
{
    uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + 15) & ~uintptr_t(15);
    uintptr_t e = reinterpret_cast<uintptr_t>(end);
    // Without this, the unsigned e - b would wrap to a huge size and Allocate's space test would
    // pass.
    if (e < b)
        e = b;
    m_Parent = parent;
    m_Begin = reinterpret_cast<uint8_t*>(b);
    m_End = reinterpret_cast<uint8_t*>(e);
    m_Cur = m_Begin;
    m_Size = e - b;
}

uint32_t* ScratchArena::AllocateCounted(uint32_t count, size_t elementBytes)
{
    // Five 4-byte elements request 36 bytes and take 48.
    uint8_t* header = static_cast<uint8_t*>(Allocate(16 + size_t(count) * elementBytes));
    if (header == nullptr)
        return nullptr;
    memset(header, 0, 16);
    // CountedBlockCount reads this back at index -4 from the returned pointer.
    memcpy(header, &count, 4);
    return reinterpret_cast<uint32_t*>(header + 16);
}

SectionView* CreateSectionView(ScratchArena& arena, int32_t& counter, const void* data, uint32_t elementSize,
                               uint32_t count)
{
    SectionView* view = static_cast<SectionView*>(arena.Allocate(sizeof(SectionView)));
    if (view == nullptr)
        return nullptr;
    view->m_Arena = &arena;
    view->m_Data = static_cast<const uint8_t*>(data);
    view->m_Counter = &counter;
    // A counter at 3 is stored as 3 and becomes 4; release writes 3 back.
    view->m_CounterValue = counter++;
    view->m_ElementSize = elementSize;
    view->m_Count = count;
    return view;
}

void ReleaseSectionView(SectionView* view)
{
    if (view == nullptr)
        return;
    *view->m_Counter = view->m_CounterValue;
    // Also frees everything allocated after the view.
    view->m_Arena->Release(view);
}
