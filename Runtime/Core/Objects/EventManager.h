#pragma once

// Object event callbacks: listeners that want to hear about something
// happening to one object, above all its destruction (event code 2).
//
// An object's listeners form a singly linked list whose head is the object's
// event-list field; the nodes belong to the one EventManager. Invocation reads
// each node's successor before calling it, so a listener may remove its own
// node while it is being called, but no other node of the same list.
//
// Main thread only: neither the node store nor the lists are locked.

#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Objects/BaseObject.h"

struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
};
// 12 bytes with 4-byte pointers; 24 here.
static_assert(sizeof(EventEntry) == 24, "event node layout");

// The single owner of every event node: a pool "EventManager" of one block
// per node, taken from 4096-byte bubbles, with no thread-ownership check.
class EventManager
{
public:
    EventManager();

    // Takes a node, links it before head and returns it as the new head.
    EventEntry* AddEvent(ObjectEventCallback callback, void* userData, EventEntry* head);
    // Unlinks and frees the first node matching both values; the new head.
    EventEntry* RemoveEvent(EventEntry* head, ObjectEventCallback callback, void* userData);
    static bool HasEvent(const EventEntry* head, ObjectEventCallback callback, void* userData);
    static void InvokeEvents(EventEntry* head, Object* sender, int eventCode);
    // Frees every node of the list; the caller clears its head.
    void RemoveAll(EventEntry* head);

    int GetLiveNodeCount() const { return m_LiveNodes; }

    // Start-up callback 2 and its clean-up.
    static void StaticInitialize();
    static void StaticDestroy();

private:
    EventEntry* AllocateNode();
    void FreeNode(EventEntry* node);

    MemoryPool m_Pool;
    int m_LiveNodes = 0;
};

// The process-wide event manager; null before its start-up callback ran.
EventManager* GetEventManagerPtr();
EventManager& GetEventManager();
