/*
 * Keeps listener lists as singly linked nodes that all come from one pool. The manager stores no
 * list heads: adding and removing return the head the caller must store back, since the old one
 * may be stale or freed. Invoking and searching are static because they only walk the links and
 * never touch the pool.
 */
#include "Runtime/Core/Objects/EventManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <new>

static EventManager* s_EventManager = nullptr;

enum { kEventNodeBubbleSize = 4096 };

EventManager::EventManager() : m_Pool(false, "EventManager", int(sizeof(EventEntry)), kEventNodeBubbleSize)
{
}

EventEntry* EventManager::AllocateNode()
{
    ++m_LiveNodes;
    return new (m_Pool.Allocate()) EventEntry {};
}

void EventManager::FreeNode(EventEntry* node)
{
    --m_LiveNodes;
    m_Pool.Deallocate(node);
}

EventEntry* EventManager::AddEvent(ObjectEventCallback callback, void* userData, EventEntry* head)
{
    EventEntry* node = AllocateNode();
    node->userData = userData;
    // Linking in front makes the newest listener run first: adding A, then B, gives the order B,
    // A. A listener added during an invocation is not reached by that pass.
    node->next = head;
    node->callback = callback;
    return node;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head, ObjectEventCallback callback, void* userData)
{
    EventEntry* previous = nullptr;
    for (EventEntry* node = head; node; previous = node, node = node->next)
    {
        // Both values must match, so one callback may serve several userData values. A pair added
        // twice needs two removals.
        if (node->callback == callback && node->userData == userData)
        {
            // Read before FreeNode, because the node's memory then belongs to the pool again.
            EventEntry* next = node->next;
            FreeNode(node);
            if (!previous)
                return next;
            previous->next = next;
            return head;
        }
    }
    return head;
}

bool EventManager::HasEvent(const EventEntry* head, ObjectEventCallback callback, void* userData)
{
    for (const EventEntry* node = head; node; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void EventManager::InvokeEvents(EventEntry* head, Object* sender, int eventCode)
{
    EventEntry* node = head;
    while (node)
    {
        // Read first: the listener may remove its own node.
        EventEntry* next = node->next;
        node->callback(node->userData, sender, eventCode);
        node = next;
    }
}

void EventManager::RemoveAll(EventEntry* head)
{
    while (head)
    {
        EventEntry* next = head->next;
        FreeNode(head);
        head = next;
    }
}

void EventManager::StaticInitialize()
{
    if (!s_EventManager)
        s_EventManager = KAVIO_NEW(EventManager, kMemBaseObject);
}

void EventManager::StaticDestroy()
{
    KAVIO_DELETE(s_EventManager, kMemBaseObject);
    // Cleared so that a later StaticInitialize or GetEventManager builds a new manager.
    s_EventManager = nullptr;
}

EventManager* GetEventManagerPtr()
{
    return s_EventManager;
}

EventManager& GetEventManager()
{
    // Created by its start-up callback; created here when a listener is added
    // earlier (tests, tools that run without the start-up pass).
    if (!s_EventManager)
        EventManager::StaticInitialize();
    return *s_EventManager;
}
