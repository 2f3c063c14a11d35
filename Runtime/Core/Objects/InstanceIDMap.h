#pragma once

// The instance-id map: every registered live object by its instance id.
//
// Ids are even and handed out densely (run-time objects from a counter going
// down by 2, loaded objects from 2 upward), so the map is mostly a direct
// table: for each sign, a directory of pages of 512 object pointers, slot
// |id| / 2 (negative ids from -2 on, positive ids from 0 on). A lookup is two
// loads, the directory small enough to stay in cache, and a page holds 8 bytes
// per id where a hashed slot would need 16 at half load. A page is allocated
// when its first id is entered and freed when its last one leaves (one empty
// page is kept back for reuse), so ids that only grow in magnitude over a long
// session do not pile up memory; the directory itself is never shrunk.
//
// Odd ids, and even ids beyond +-2^25 (where the directory stops), go to a hashed part: open addressing with linear probing over one
// array of (id, object) slots, id 0 marking a free slot; the slot of an id is
// the top bits of id x 2654435769 (Fibonacci hashing). Erasing shifts the rest
// of the run back, so there are no deleted markers. The hashed part grows
// (doubles) when more than half full and, on the next insertion, shrinks while
// below a fifth full, never below the 131072 slots it is created with.
//
// Id 0 is never entered and never found. Ids -1 and -2 stay reserved (the
// registry refuses to register them), as do the constants below that other id
// maps use as their own markers.
//
// Access rules are those of the object registry (BaseObject.h): writes under
// the object-registry lock; unlocked reads on the main thread only. Iteration
// visits every entry once, in no defined order; erasing during an iteration
// invalidates it.
//
// This header is light on purpose: no container library.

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
    enum : uint32_t
    {
        kPageShift = 9,
        kPageSlots = 1u << kPageShift,
        kPageMask = kPageSlots - 1,
        kDirectSlotLimit = 1u << 24, // slots per sign: ids of magnitude below 2^25
    };

public:
    struct value_type
    {
        int first;
        Object* second;
    };

    // Yields the entries by value (an entry of the direct table is not stored
    // as a pair); a reference obtained from it lasts until the iterator moves.
    class const_iterator
    {
    public:
        const value_type& operator*() const { return m_Entry; }
        const value_type* operator->() const { return &m_Entry; }
        const_iterator& operator++()
        {
            ++m_Index;
            m_Map->Settle(*this);
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_Part == other.m_Part && m_Index == other.m_Index; }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        friend class InstanceIDMap;
        const_iterator(const InstanceIDMap* map, unsigned part) : m_Map(map), m_Part(part), m_Index(0), m_Entry {0, nullptr} {}
        const InstanceIDMap* m_Map;
        unsigned m_Part; // 0 positive ids, 1 negative ids, 2 hashed part, 3 end
        size_t m_Index;  // direct slot, or hashed slot
        value_type m_Entry;
    };
    typedef const_iterator iterator;

    InstanceIDMap();
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The object registered under id, or null.
    Object* Find(int id) const
    {
        if ((id & 1) == 0)
        {
            const Side& side = m_Sides[uint32_t(id) >> 31];
            const uint32_t slot = DirectSlotOf(id);
            const size_t page = slot >> kPageShift;
            if (page < side.pageCount)
            {
                Object* const* objects = side.pages[page];
                return objects ? objects[slot & kPageMask] : nullptr;
            }
            if (slot < kDirectSlotLimit)
                return nullptr;
        }
        return FindHashed(id);
    }
    // Enters or replaces the object of id. Id 0 is ignored; a null object
    // erases the id.
    void Set(int id, Object* object);
    // Removes id; returns the object it held, or null.
    Object* Erase(int id);

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Slots of the hashed part (odd and very large ids).
    size_t bucket_count() const { return m_Mask + 1; }
    const_iterator begin() const
    {
        const_iterator it(this, 0);
        Settle(it);
        return it;
    }
    const_iterator end() const { return const_iterator(this, 3); }

private:
    struct Side
    {
        Object*** pages;   // null where no id of the page is entered
        uint32_t* counts;  // entries of each page
        size_t pageCount;  // directory length
    };
    // Even ids: 0, 2, 4 ... to slots 0, 1, 2 ...; -2, -4 ... to slots 0, 1 ...
    static uint32_t DirectSlotOf(int id) { return uint32_t(id ^ (id >> 31)) >> 1; }
    static int DirectIDOf(unsigned part, size_t slot) { return part == 0 ? int(slot * 2) : -int(slot * 2 + 2); }
    size_t HashedSlotOf(int id) const { return size_t((uint32_t(id) * 2654435769u) >> m_Shift); }

    Object* FindHashed(int id) const;
    void SetHashed(int id, Object* object);
    Object* EraseHashed(int id);
    void Rehash(size_t buckets);
    void GrowDirectory(Side& side, size_t page);
    void Settle(const_iterator& it) const;

    Side m_Sides[2]; // [0] ids >= 0, [1] ids < 0
    Object** m_SparePage; // an emptied page kept for the next one needed
    size_t m_Size;       // entries of both parts

    // The hashed part.
    value_type* m_Slots;
    size_t m_Mask;
    size_t m_HashedSize;
    unsigned m_Shift; // 32 - log2(bucket count)
};
