#pragma once

// The instance-id map: every registered live object by its instance id.
//
// Open addressing with linear probing over one array of (id, object) slots;
// id 0 (never an object's id) marks a free slot, so a lookup of 0 finds
// nothing. The slot of an id is the top bits of id x 2654435769 (Fibonacci
// hashing): one multiplication, and the ids a counter hands out in steps of 2
// land far apart, so probe runs stay short. Erasing shifts the rest of the run
// back, so there are no deleted markers and lookups never slow down with
// churn. The map grows (doubles) when more than half full and, on the next
// insertion, shrinks while below a fifth full, never below the 131072 slots
// it is created with, so that large scene loads do not rehash repeatedly.
//
// Ids -1 and -2 stay reserved (the registry refuses to register them), as do
// the constants below that other id maps use as their own markers.
//
// Access rules are those of the object registry (BaseObject.h): writes under
// the object-registry lock; unlocked reads on the main thread only. Iteration
// is in slot order; erasing during an iteration invalidates it.
//
// This header is light on purpose (it is reached by every file that sees
// Object): no container library.

#include <cstddef>
#include <cstdint>

class Object;

enum
{
    kInstanceIDMapEmptyKey = -1,
    kInstanceIDMapDeletedKey = -2,
    kInstanceIDMapInitialBuckets = 0x20000
};

// Robert Jenkins' 32-bit integer mix: kept for the hashed containers that
// compare against the map (benchmarks); the map itself uses the cheaper
// multiplicative hash above.
struct InstanceIDHashFunctor
{
    size_t operator()(int key) const
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

class InstanceIDMap
{
public:
    struct value_type
    {
        int first;      // the id; 0 in a free slot
        Object* second; // null in a free slot
    };

    class const_iterator
    {
    public:
        const_iterator(const value_type* slot, const value_type* end) : m_Slot(slot), m_End(end) { Skip(); }
        const value_type& operator*() const { return *m_Slot; }
        const value_type* operator->() const { return m_Slot; }
        const_iterator& operator++()
        {
            ++m_Slot;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_Slot == other.m_Slot; }
        bool operator!=(const const_iterator& other) const { return m_Slot != other.m_Slot; }

    private:
        void Skip()
        {
            while (m_Slot != m_End && m_Slot->first == 0)
                ++m_Slot;
        }
        const value_type* m_Slot;
        const value_type* m_End;
    };
    typedef const_iterator iterator;

    InstanceIDMap();
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The object registered under id, or null.
    Object* Find(int id) const
    {
        const value_type* slots = m_Slots;
        size_t i = SlotOf(id);
        for (;;)
        {
            const value_type& slot = slots[i];
            if (slot.first == id)
                return slot.second; // null for id 0 (a free slot)
            if (slot.first == 0)
                return nullptr;
            i = (i + 1) & m_Mask;
        }
    }
    // Enters or replaces the object of id (id not 0).
    void Set(int id, Object* object);
    // Removes id; returns the object it held, or null.
    Object* Erase(int id);

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t bucket_count() const { return m_Mask + 1; }
    const_iterator begin() const { return const_iterator(m_Slots, m_Slots + m_Mask + 1); }
    const_iterator end() const { return const_iterator(m_Slots + m_Mask + 1, m_Slots + m_Mask + 1); }

private:
    size_t SlotOf(int id) const { return size_t((uint32_t(id) * 2654435769u) >> m_Shift); }
    void Rehash(size_t buckets);

    value_type* m_Slots;
    size_t m_Mask;
    size_t m_Size;
    unsigned m_Shift; // 32 - log2(bucket count)
};
