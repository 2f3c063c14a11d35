#pragma once

// Back-reference lists: objects that depend on each other know who refers to
// them, detach in constant time and notify every referrer without searching.
//
// A list's entry points either at a BackReferenceNode attached to it
// (partner index -1) or at another BackReferenceList, as one half of a mutual
// link (partner index = the mirrored entry's index in that other list).
// Invariant: every node's index and every partner index name the entry that
// points back. Removal is always swap-with-last, so entries have no stable
// order; whatever refers into a list is updated by the swap.
//
// Main thread only.

#include "Runtime/Core/Memory/dynamic_array.h"

class Object;
class BackReferenceList;
struct MessageIdentifier;

struct BackReferenceNode
{
    Object* owner = nullptr;            // receives the messages
    BackReferenceList* list = nullptr;  // null when detached
    int index = -1;                     // -1 when detached

    explicit BackReferenceNode(Object* ownerObject = nullptr) : owner(ownerObject) {}
    ~BackReferenceNode() { Detach(); }
    BackReferenceNode(const BackReferenceNode&) = delete;
    BackReferenceNode& operator=(const BackReferenceNode&) = delete;

    // Removes the node's entry from its list when attached.
    void Detach();
    bool IsAttached() const { return list != nullptr; }
};

class BackReferenceList
{
public:
    struct Entry
    {
        void* target;     // BackReferenceNode* or BackReferenceList*
        int partnerIndex; // -1: target is a node
    };

    explicit BackReferenceList(MemoryLabel label = kMemDynamicArray) : m_Entries(label) {}
    ~BackReferenceList() { Clear(); }
    BackReferenceList(const BackReferenceList&) = delete;
    BackReferenceList& operator=(const BackReferenceList&) = delete;

    // Moves the node here (removing it from any list it is attached to).
    void Attach(BackReferenceNode& node);
    // A mutual link: one mirrored entry in each list.
    void Link(BackReferenceList& other);
    void RemoveAt(int index);
    // Detaches every node and removes every mirrored entry from linked lists;
    // frees the storage when the list owns it.
    void Clear();
    // Last to first, through the message layer's owner interface (the null
    // one delivers nothing); receivers may detach themselves or others meanwhile.
    void SendMessageToAll(const MessageIdentifier& message);
    void Reserve(int count) { m_Entries.reserve(size_t(count)); }

    int GetCount() const { return int(m_Entries.size()); }
    const Entry& GetEntry(int index) const { return m_Entries[size_t(index)]; }

private:
    dynamic_array<Entry> m_Entries;
};

// Integer ids from 1 upward with reuse, last freed first. Index 0 is never
// handed out. Freeing 0 or an index never handed out is ignored; freeing an
// index twice corrupts the free list: callers free each index they allocated
// once.
class IndexPool
{
public:
    explicit IndexPool(MemoryLabel label = kMemDynamicArray);
    int Allocate();
    void Free(int index);

private:
    dynamic_array<int> m_Next; // element i of a free slot: the next free slot
    int m_Head;
};
