#pragma once

#include <cstddef>

// Intrusive doubly linked list.
//
// A ListNode is embedded in its owner (the owner derives from it). A list is a
// circular ring through a head node; an unlinked node has both links null.
// Nothing here allocates. Not thread-safe: the owner of the list guards it.
// A node unlinks itself when destroyed, so a list never holds a dangling node;
// copying a node gives an unlinked node.
class ListNode
{
public:
    ListNode() : m_Next(nullptr), m_Prev(nullptr) {}
    ListNode(const ListNode&) : m_Next(nullptr), m_Prev(nullptr) {}
    ListNode& operator=(const ListNode&) { return *this; }
    ~ListNode() { RemoveFromList(); }

    bool IsInList() const { return m_Next != nullptr; }

    // Unlinks the node when linked (neighbours joined, both links cleared).
    // Returns whether it was linked.
    bool RemoveFromList()
    {
        if (!IsInList())
            return false;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Next = nullptr;
        m_Prev = nullptr;
        return true;
    }

    // Unlinks itself when linked, then links itself after node. Inserting a
    // node after itself does nothing.
    void InsertInList(ListNode* node)
    {
        if (node == this)
            return;
        RemoveFromList();
        m_Prev = node;
        m_Next = node->m_Next;
        m_Next->m_Prev = this;
        node->m_Next = this;
    }

    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

private:
    template <typename T> friend class List;

    ListNode* m_Next;
    ListNode* m_Prev;
};

// A ring of T, where T derives from ListNode. The list does not own its
// elements; destroying or clearing the list unlinks them.
template <typename T>
class List
{
public:
    template <typename Node, typename Value>
    class Iterator
    {
    public:
        explicit Iterator(Node* node) : m_Node(node) {}
        Value& operator*() const { return *static_cast<Value*>(m_Node); }
        Value* operator->() const { return static_cast<Value*>(m_Node); }
        Iterator& operator++() { m_Node = m_Node->GetNext(); return *this; }
        Iterator& operator--() { m_Node = m_Node->GetPrev(); return *this; }
        bool operator==(const Iterator& o) const { return m_Node == o.m_Node; }
        bool operator!=(const Iterator& o) const { return m_Node != o.m_Node; }
        Node* GetNode() const { return m_Node; }

    private:
        Node* m_Node;
    };
    typedef Iterator<ListNode, T> iterator;
    typedef Iterator<const ListNode, const T> const_iterator;

    List() { m_Root.m_Next = m_Root.m_Prev = &m_Root; }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { clear(); }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    // Walks the ring.
    size_t size_slow() const
    {
        size_t n = 0;
        for (const ListNode* p = m_Root.m_Next; p != &m_Root; p = p->m_Next)
            ++n;
        return n;
    }

    // Already the last element: stays.
    void push_back(T& node) { static_cast<ListNode&>(node).InsertInList(m_Root.m_Prev); }
    void push_front(T& node) { static_cast<ListNode&>(node).InsertInList(&m_Root); }
    // Links node before the element at position.
    void insert(iterator position, T& node)
    {
        ListNode* before = position.GetNode();
        if (before == &node)
            return;
        static_cast<ListNode&>(node).RemoveFromList();
        static_cast<ListNode&>(node).InsertInList(before->m_Prev);
    }
    static void erase(T& node) { static_cast<ListNode&>(node).RemoveFromList(); }

    T& front() { return *static_cast<T*>(m_Root.m_Next); }
    T& back() { return *static_cast<T*>(m_Root.m_Prev); }

    // Unlinks every element.
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }
    const_iterator begin() const { return const_iterator(m_Root.m_Next); }
    const_iterator end() const { return const_iterator(&m_Root); }

    ListNode& root() { return m_Root; }

private:
    ListNode m_Root;
};
