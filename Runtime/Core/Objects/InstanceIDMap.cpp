/*
 * Stores object pointers by id in two structures: paged direct tables, one for each sign, and a
 * linear-probed array for ids the tables don't take. Set and Erase choose the structure by the
 * same parity and range test, so an id can only ever be in one of them. Page counts and
 * m_HashedSize track the parts, while m_Size spans both. Iteration runs through the positive
 * pages, the negative pages and then the hashed array.
 */
#include "Runtime/Core/Objects/InstanceIDMap.h"

#include <cstring>
#include <new>

namespace
{
// Zeroed blocks through operator new, as the container the map replaced
// allocated.
void* NewZeroed(size_t bytes)
{
    void* memory = ::operator new(bytes);
    // Zero bytes serve as the empty state everywhere: absent pages, null objects, zero counts and
    // free hashed slots with id 0.
    std::memset(memory, 0, bytes);
    return memory;
}

constexpr size_t kPageBytes = 512 * sizeof(Object*);

Object** NewPage()
{
    return static_cast<Object**>(NewZeroed(kPageBytes));
}

unsigned ShiftFor(size_t buckets)
{
    // For a power of two, the trailing zero count is its log2: 131072 is 2^17, giving 15, and a
    // 32-bit product shifted right by 15 leaves a 17-bit slot index. Other bucket counts would
    // break both this and the mask.
    return unsigned(32 - __builtin_ctzll(buckets));
}

// Directory length made at start-up: room for the ids of the first 131072
// objects of each sign before the directory grows.
constexpr size_t kInitialPages = size_t(kInstanceIDMapInitialBuckets) / 512;
} // namespace

InstanceIDMap::InstanceIDMap()
    : m_SparePage(nullptr), m_Size(0),
      m_Slots(static_cast<value_type*>(NewZeroed(kInstanceIDMapInitialBuckets * sizeof(value_type)))),
      m_Mask(kInstanceIDMapInitialBuckets - 1), m_HashedSize(0), m_Shift(ShiftFor(kInstanceIDMapInitialBuckets))
{
    static_assert(kInitialPages << kPageShift == size_t(kInstanceIDMapInitialBuckets));
    static_assert(kPageBytes == kPageSlots * sizeof(Object*));
    for (Side& side : m_Sides)
    {
        side.pages = static_cast<Object***>(NewZeroed(kInitialPages * sizeof(Object**)));
        side.counts = static_cast<uint32_t*>(NewZeroed(kInitialPages * sizeof(uint32_t)));
        side.pageCount = kInitialPages;
    }
}

InstanceIDMap::~InstanceIDMap()
{
    for (Side& side : m_Sides)
    {
        // Only the pages are owned; the objects they point to are left alone. Deleting an absent
        // (null) page does nothing.
        for (size_t page = 0; page < side.pageCount; ++page)
            ::operator delete(side.pages[page]);
        ::operator delete(side.pages);
        ::operator delete(side.counts);
    }
    ::operator delete(m_SparePage);
    ::operator delete(m_Slots);
}

void InstanceIDMap::GrowDirectory(Side& side, size_t page)
{
    size_t count = side.pageCount;
    // Doubling from 256, page 600 leads to 1024 entries. The direct slot limit keeps page numbers
    // below 32768, which bounds the growth.
    while (count <= page)
        count *= 2;
    Object*** pages = static_cast<Object***>(NewZeroed(count * sizeof(Object**)));
    uint32_t* counts = static_cast<uint32_t*>(NewZeroed(count * sizeof(uint32_t)));
    // Only page pointers are copied, so the pages stay where they are; the zeroed tail reads as
    // absent pages.
    std::memcpy(pages, side.pages, side.pageCount * sizeof(Object**));
    std::memcpy(counts, side.counts, side.pageCount * sizeof(uint32_t));
    ::operator delete(side.pages);
    ::operator delete(side.counts);
    side.pages = pages;
    side.counts = counts;
    side.pageCount = count;
}

void InstanceIDMap::Set(int id, Object* object)
{
    if (id == 0)
        return;
    if (!object)
    {
        Erase(id);
        return;
    }
    const uint32_t slot = DirectSlotOf(id);
    // The parity test must come first in meaning: id 3 also maps to slot 1, the slot of id 2, so
    // an odd id let through would overwrite its neighbour.
    if ((id & 1) != 0 || slot >= kDirectSlotLimit)
    {
        SetHashed(id, object);
        return;
    }
    Side& side = m_Sides[uint32_t(id) >> 31];
    // Id 2000 has slot 1000, which is page 1, index 488.
    const size_t page = slot >> kPageShift;
    if (page >= side.pageCount)
        GrowDirectory(side, page);
    Object**& objects = side.pages[page];
    if (!objects)
    {
        // A page only ever leaves with all its slots null, so the spare needs
        // no clearing.
        if (m_SparePage)
        {
            objects = m_SparePage;
            m_SparePage = nullptr;
        }
        else
            objects = NewPage();
    }
    Object*& entry = objects[slot & kPageMask];
    // Replacing an object must not count again, or the page's count would never return to zero and
    // the page would never be released.
    if (!entry)
    {
        ++side.counts[page];
        ++m_Size;
    }
    entry = object;
}

Object* InstanceIDMap::Erase(int id)
{
    // Id 0 needs no test here: it maps to the first positive slot, which Set never fills, so the
    // result is null.
    const uint32_t slot = DirectSlotOf(id);
    if ((id & 1) != 0 || slot >= kDirectSlotLimit)
        return EraseHashed(id);
    Side& side = m_Sides[uint32_t(id) >> 31];
    const size_t page = slot >> kPageShift;
    if (page >= side.pageCount || !side.pages[page])
        return nullptr;
    Object*& entry = side.pages[page][slot & kPageMask];
    Object* object = entry;
    if (!object)
        return nullptr;
    entry = nullptr;
    --m_Size;
    if (--side.counts[page] == 0)
    {
        // At most one spare is held; when there is one already, this page is freed.
        if (m_SparePage)
            ::operator delete(side.pages[page]);
        else
            m_SparePage = side.pages[page];
        side.pages[page] = nullptr;
    }
    return object;
}

// Moves the iterator to the first entry at or after its current position, not past it. That lets
// begin() start at index 0 and operator++ simply add one before calling.
void InstanceIDMap::Settle(const_iterator& it) const
{
    while (it.m_Part < 2)
    {
        const Side& side = m_Sides[it.m_Part];
        const size_t limit = side.pageCount << kPageShift;
        while (it.m_Index < limit)
        {
            Object* const* objects = side.pages[it.m_Index >> kPageShift];
            if (!objects)
            {
                // Jumps to the start of the next page: index 700 on an absent page 1 becomes 1024.
                it.m_Index = ((it.m_Index >> kPageShift) + 1) << kPageShift;
                continue;
            }
            if (Object* object = objects[it.m_Index & kPageMask])
            {
                it.m_Entry = value_type {DirectIDOf(it.m_Part, it.m_Index), object};
                return;
            }
            ++it.m_Index;
        }
        ++it.m_Part;
        it.m_Index = 0;
    }
    if (it.m_Part == 2)
    {
        for (; it.m_Index <= m_Mask; ++it.m_Index)
        {
            if (m_Slots[it.m_Index].first != 0)
            {
                it.m_Entry = m_Slots[it.m_Index];
                return;
            }
        }
        // Part 3 with index 0 is exactly what end() builds, and equality compares just these two
        // fields.
        it.m_Part = 3;
        it.m_Index = 0;
    }
    it.m_Entry = value_type {0, nullptr};
}

// The hashed part -------------------------------------------------------------

Object* InstanceIDMap::FindHashed(int id) const
{
    if (id == 0)
        return nullptr; // 0 marks a free slot
    size_t i = HashedSlotOf(id);
    // The loop ends because insertion keeps the array at most half full, so a free slot always
    // stops the probe.
    for (;;)
    {
        const value_type& slot = m_Slots[i];
        if (slot.first == id)
            return slot.second;
        if (slot.first == 0)
            return nullptr;
        i = (i + 1) & m_Mask;
    }
}

void InstanceIDMap::Rehash(size_t buckets)
{
    value_type* old = m_Slots;
    const size_t oldBuckets = m_Mask + 1;
    m_Slots = static_cast<value_type*>(NewZeroed(buckets * sizeof(value_type)));
    m_Mask = buckets - 1;
    // Mask and shift must both be set before the loop, since HashedSlotOf and the probing use the
    // new size. Ids are unique in the old array, so looking for a free slot is enough.
    m_Shift = ShiftFor(buckets);
    for (size_t k = 0; k < oldBuckets; ++k)
    {
        if (old[k].first == 0)
            continue;
        size_t i = HashedSlotOf(old[k].first);
        while (m_Slots[i].first != 0)
            i = (i + 1) & m_Mask;
        m_Slots[i] = old[k];
    }
    ::operator delete(old);
}

void InstanceIDMap::SetHashed(int id, Object* object)
{
    size_t i = HashedSlotOf(id);
    for (;; i = (i + 1) & m_Mask)
    {
        // Existing ids are handled before any resizing, so replacing an object never moves the
        // array.
        if (m_Slots[i].first == id)
        {
            m_Slots[i].second = object;
            return;
        }
        if (m_Slots[i].first == 0)
            break;
    }
    // A new id: resize first when the part would be more than half full, or
    // when it has fallen below a fifth.
    const size_t buckets = m_Mask + 1;
    size_t wanted = buckets;
    // With 131072 buckets, the 65537th entry needs 131074 and doubles the array. At 262144
    // buckets, an insertion finding 52428 entries or fewer halves it. The distance between the two
    // limits prevents resizing back and forth.
    while ((m_HashedSize + 1) * 2 > wanted)
        wanted *= 2;
    while (wanted > size_t(kInstanceIDMapInitialBuckets) && m_HashedSize * 5 < wanted)
        wanted /= 2;
    if (wanted != buckets)
    {
        Rehash(wanted);
        // The slot found above belongs to the old layout, so the probe starts again.
        i = HashedSlotOf(id);
        while (m_Slots[i].first != 0)
            i = (i + 1) & m_Mask;
    }
    m_Slots[i].first = id;
    m_Slots[i].second = object;
    ++m_HashedSize;
    ++m_Size;
}

Object* InstanceIDMap::EraseHashed(int id)
{
    if (id == 0)
        return nullptr;
    size_t i = HashedSlotOf(id);
    while (m_Slots[i].first != id)
    {
        if (m_Slots[i].first == 0)
            return nullptr;
        i = (i + 1) & m_Mask;
    }
    Object* object = m_Slots[i].second;
    // Close the gap: move back every later entry of the run whose home slot
    // does not lie between the gap and the entry.
    size_t j = i;
    for (;;)
    {
        j = (j + 1) & m_Mask;
        if (m_Slots[j].first == 0)
            break;
        const size_t home = HashedSlotOf(m_Slots[j].first);
        // With the gap at 5 and an entry at 7, home 6 stays, but home 5 or 4 moves, since a probe
        // from there would stop at the gap. The second form covers a run that wraps past the
        // array's end: gap 131070, entry 1, homes 131071, 0 and 1 stay.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        m_Slots[i] = m_Slots[j];
        // The moved entry leaves a new gap, which the rest of the run is checked against.
        i = j;
    }
    m_Slots[i].first = 0;
    m_Slots[i].second = nullptr;
    --m_HashedSize;
    --m_Size;
    return object;
}
