#pragma once

// IntegrationQueue: the objects a loading thread has read (or is reading) and
// not yet handed to the main thread, in the order they were queued, with a
// lookup by instance id.
//
// Entries live in one array and the lookup is an open-addressing hash map of
// positions, both reserved once per file read: queuing an object allocates
// nothing, where a node per object in a list and a map went through the
// shared heap twice under the caller's lock.
//
// Every member is called with the owner's integration lock held. A Handle
// stays valid until its entry is popped, removed or the queue cleared, even
// while other threads append or pop (positions are absolute; the array is
// compacted from the front only); At answers null for a handle no longer
// valid. Entry pointers are valid only until the next append.

#include <cstddef>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Objects/InstanceIDMap.h"

class Object;
class TypeTree;

class IntegrationQueue
{
public:
    struct Entry
    {
        int instanceID = 0;
        const TypeTree* storedTree = nullptr;
        Object* object = nullptr;
        int classID = 0; // the object's, taken when it was read
        bool readByName = false;
        bool completed = false;
        bool removed = false; // taken out of the middle; skipped in order
    };
    typedef size_t Handle;

    IntegrationQueue()
    {
        m_Lookup.set_empty_key(kInstanceIDMapEmptyKey);
        m_Lookup.set_deleted_key(kInstanceIDMapDeletedKey);
        // No shrinking on insertion: a table reserved for a file read would
        // otherwise shrink at its first insertion and grow again step by
        // step. Clear gives the memory back instead.
        m_Lookup.min_load_factor(0.0f);
    }

    bool Empty() const { return m_Live == 0; }
    size_t Size() const { return m_Live; }

    // Room for count more entries without growing.
    void Reserve(size_t count)
    {
        m_Entries.reserve(m_Entries.size() + count);
        m_Lookup.resize(m_Lookup.size() + count);
    }

    // Queues an incomplete entry. An id queued already is looked up as the
    // newer entry from now on; the older one stays in order. The map's own
    // keys (-1, -2) are queued but never found.
    Handle Append(int instanceID)
    {
        Entry entry;
        entry.instanceID = instanceID;
        m_Entries.push_back(entry);
        const Handle handle = m_Base + m_Entries.size() - 1;
        if (IsKey(instanceID))
            m_Lookup[instanceID] = handle;
        ++m_Live;
        return handle;
    }

    // The entry of a handle; null once it was popped, removed or cleared.
    Entry* At(Handle handle)
    {
        if (handle < m_Base + m_Head || handle - m_Base >= m_Entries.size())
            return nullptr;
        Entry& entry = m_Entries[handle - m_Base];
        return entry.removed ? nullptr : &entry;
    }

    bool Contains(int instanceID) const { return IsKey(instanceID) && m_Lookup.find(instanceID) != m_Lookup.end(); }

    // Null when the id is not queued.
    Entry* Find(int instanceID)
    {
        if (!IsKey(instanceID))
            return nullptr;
        auto found = m_Lookup.find(instanceID);
        return found == m_Lookup.end() ? nullptr : &m_Entries[found->second - m_Base];
    }

    // The entry the id is looked up as, taken out of the queue.
    void Remove(int instanceID)
    {
        if (!IsKey(instanceID))
            return;
        auto found = m_Lookup.find(instanceID);
        if (found == m_Lookup.end())
            return;
        m_Entries[found->second - m_Base].removed = true;
        m_Lookup.erase(found);
        --m_Live;
        SkipRemoved();
    }

    // The oldest entry still queued; null when empty.
    Entry* Front()
    {
        SkipRemoved();
        return m_Head < m_Entries.size() ? &m_Entries[m_Head] : nullptr;
    }

    void PopFront()
    {
        SkipRemoved();
        if (m_Head >= m_Entries.size())
            return;
        const Handle handle = m_Base + m_Head;
        const int instanceID = m_Entries[m_Head].instanceID;
        if (IsKey(instanceID))
        {
            auto found = m_Lookup.find(instanceID);
            if (found != m_Lookup.end() && found->second == handle)
                m_Lookup.erase(found);
        }
        ++m_Head;
        --m_Live;
        SkipRemoved();
    }

    // Every entry still queued, in order.
    template <class Function> void ForEach(Function function)
    {
        for (size_t i = m_Head; i < m_Entries.size(); ++i)
            if (!m_Entries[i].removed)
                function(m_Entries[i]);
    }

    // Empties the queue. Its memory is kept for the next file read (fresh
    // memory costs a page fault per page on first use, more than the read
    // of a small object) unless it is larger than kKeptEntries.
    void Clear()
    {
        m_Base += m_Entries.size();
        m_Head = 0;
        m_Live = 0;
        if (m_Entries.capacity() > kKeptEntries || m_Lookup.bucket_count() > 4 * kKeptEntries)
        {
            std::vector<Entry>().swap(m_Entries);
            m_Lookup.clear();
        }
        else
        {
            m_Entries.clear();
            m_Lookup.clear_no_resize();
        }
    }

private:
    enum
    {
        kCompactAfter = 1024,
        kKeptEntries = 0x10000
    };

    // The ids queued together are mostly one file's consecutive ids (two
    // apart): kept in order they fill neighbouring buckets, so the lookups
    // of a file read walk the table instead of missing the cache on every
    // object.
    struct QueuedIDHash
    {
        size_t operator()(int key) const { return size_t(uint32_t(key)) >> 1; }
    };

    static bool IsKey(int instanceID)
    {
        return instanceID != kInstanceIDMapEmptyKey && instanceID != kInstanceIDMapDeletedKey;
    }

    // Moves the head past removed entries; drops consumed entries from the
    // front once they are the larger part (handles are absolute, so the
    // lookup keeps its values).
    void SkipRemoved()
    {
        while (m_Head < m_Entries.size() && m_Entries[m_Head].removed)
            ++m_Head;
        if (m_Head == m_Entries.size())
        {
            m_Base += m_Entries.size();
            m_Entries.clear();
            if (m_Entries.capacity() > kKeptEntries)
                std::vector<Entry>().swap(m_Entries);
            m_Head = 0;
            // Drained: only the markers of erased ids are left.
            if (m_Lookup.empty())
                m_Lookup.clear_no_resize();
        }
        else if (m_Head >= kCompactAfter && m_Head * 2 >= m_Entries.size())
        {
            m_Entries.erase(m_Entries.begin(), m_Entries.begin() + ptrdiff_t(m_Head));
            m_Base += m_Head;
            m_Head = 0;
        }
    }

    std::vector<Entry> m_Entries; // [m_Head, end) still queued, some removed
    size_t m_Head = 0;
    size_t m_Base = 0; // handle of m_Entries[0]
    size_t m_Live = 0;
    google::dense_hash_map<int, Handle, QueuedIDHash> m_Lookup;
};
