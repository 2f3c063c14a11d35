#include "Runtime/Core/Objects/BackReferenceList.h"

#include <algorithm>

#include "Runtime/Interfaces/MessagesInterface.h"

void BackReferenceNode::Detach()
{
    if (list)
        list->RemoveAt(index);
    list = nullptr;
    index = -1;
}

void BackReferenceList::Attach(BackReferenceNode& node)
{
    if (node.list)
        node.Detach();
    node.list = this;
    node.index = GetCount();
    m_Entries.push_back(Entry {&node, -1});
}

void BackReferenceList::Link(BackReferenceList& other)
{
    // Each entry names the index its mirror gets.
    const int hereIndex = GetCount();
    const int otherIndex = other.GetCount() + (&other == this ? 1 : 0);
    m_Entries.push_back(Entry {&other, otherIndex});
    other.m_Entries.push_back(Entry {this, hereIndex});
}

void BackReferenceList::RemoveAt(int index)
{
    const int last = GetCount() - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        Entry moved = m_Entries[size_t(last)];
        m_Entries[size_t(index)] = moved;
        if (moved.partnerIndex == -1)
            static_cast<BackReferenceNode*>(moved.target)->index = index;
        else
            static_cast<BackReferenceList*>(moved.target)->m_Entries[size_t(moved.partnerIndex)].partnerIndex = index;
    }
    m_Entries.pop_back();
}

void BackReferenceList::Clear()
{
    // Always take the last entry: removing a mirror may move entries of this
    // very list (a list linked to itself), so positions are re-read each step.
    while (!m_Entries.empty())
    {
        const Entry entry = m_Entries.back();
        m_Entries.pop_back();
        if (entry.partnerIndex == -1)
        {
            BackReferenceNode* node = static_cast<BackReferenceNode*>(entry.target);
            node->list = nullptr;
            node->index = -1;
        }
        else
        {
            static_cast<BackReferenceList*>(entry.target)->RemoveAt(entry.partnerIndex);
        }
    }
    m_Entries.free_and_clear();
}

void BackReferenceList::SendMessageToAll(const MessageIdentifier& message)
{
    int position = GetCount() - 1;
    while (position >= 0)
    {
        const Entry& entry = m_Entries[size_t(position)];
        if (entry.partnerIndex == -1)
        {
            BackReferenceNode* node = static_cast<BackReferenceNode*>(entry.target);
            if (node->owner)
                GetMessagesInterface().SendMessageWithoutArgument(*node->owner, message);
        }
        // Receivers may have detached themselves or others.
        position = std::min(position, GetCount()) - 1;
    }
}

IndexPool::IndexPool(MemoryLabel label) : m_Next(label), m_Head(1)
{
    m_Next.push_back(0);
}

int IndexPool::Allocate()
{
    if (m_Head == int(m_Next.size()))
        m_Next.push_back(m_Head + 1);
    const int index = m_Head;
    m_Head = m_Next[size_t(index)];
    return index;
}

void IndexPool::Free(int index)
{
    // 0 and indices never handed out would write outside the pool or make 0
    // allocatable: ignored.
    if (index <= 0 || index >= int(m_Next.size()))
        return;
    m_Next[size_t(index)] = m_Head;
    m_Head = index;
}
