#include "Runtime/Core/Objects/InstanceIDMap.h"

#include <cstring>
#include <new>

namespace
{
InstanceIDMap::value_type* NewSlots(size_t buckets)
{
    // Through operator new, as the container it replaced allocated.
    void* memory = ::operator new(buckets * sizeof(InstanceIDMap::value_type));
    std::memset(memory, 0, buckets * sizeof(InstanceIDMap::value_type));
    return static_cast<InstanceIDMap::value_type*>(memory);
}

unsigned ShiftFor(size_t buckets)
{
    return unsigned(32 - __builtin_ctzll(buckets));
}
} // namespace

InstanceIDMap::InstanceIDMap()
    : m_Slots(NewSlots(kInstanceIDMapInitialBuckets)), m_Mask(kInstanceIDMapInitialBuckets - 1), m_Size(0),
      m_Shift(ShiftFor(kInstanceIDMapInitialBuckets))
{
}

InstanceIDMap::~InstanceIDMap()
{
    ::operator delete(m_Slots);
}

void InstanceIDMap::Rehash(size_t buckets)
{
    value_type* old = m_Slots;
    const size_t oldBuckets = m_Mask + 1;
    m_Slots = NewSlots(buckets);
    m_Mask = buckets - 1;
    m_Shift = ShiftFor(buckets);
    for (size_t k = 0; k < oldBuckets; ++k)
    {
        if (old[k].first == 0)
            continue;
        size_t i = SlotOf(old[k].first);
        while (m_Slots[i].first != 0)
            i = (i + 1) & m_Mask;
        m_Slots[i] = old[k];
    }
    ::operator delete(old);
}

void InstanceIDMap::Set(int id, Object* object)
{
    size_t i = SlotOf(id);
    for (;; i = (i + 1) & m_Mask)
    {
        if (m_Slots[i].first == id)
        {
            m_Slots[i].second = object;
            return;
        }
        if (m_Slots[i].first == 0)
            break;
    }
    // A new id: resize first when the map would be more than half full, or
    // when it has fallen below a fifth.
    size_t buckets = m_Mask + 1;
    size_t wanted = buckets;
    while ((m_Size + 1) * 2 > wanted)
        wanted *= 2;
    while (wanted > size_t(kInstanceIDMapInitialBuckets) && m_Size * 5 < wanted)
        wanted /= 2;
    if (wanted != buckets)
    {
        Rehash(wanted);
        i = SlotOf(id);
        while (m_Slots[i].first != 0)
            i = (i + 1) & m_Mask;
    }
    m_Slots[i].first = id;
    m_Slots[i].second = object;
    ++m_Size;
}

Object* InstanceIDMap::Erase(int id)
{
    if (id == 0)
        return nullptr;
    size_t i = SlotOf(id);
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
        const size_t home = SlotOf(m_Slots[j].first);
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        m_Slots[i] = m_Slots[j];
        i = j;
    }
    m_Slots[i].first = 0;
    m_Slots[i].second = nullptr;
    --m_Size;
    return object;
}
