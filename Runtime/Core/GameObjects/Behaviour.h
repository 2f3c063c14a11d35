#pragma once

// Behaviour (class 8, abstract): a component that can be switched on and off
// and that takes part in the per-frame update walks. It is registered with
// its manager(s) exactly while it has a game object that is active in the
// hierarchy and m_Enabled is set; each concrete behaviour says which lists it
// joins (AddToManager / RemoveFromManager). Main thread only.

#include <cstddef>
#include <map>
#include <vector>

#include "Runtime/Core/GameObjects/Component.h"

class Behaviour;

// A behaviour's place in one update list: embedded in the behaviour, one per
// manager it can join, in at most one list at a time. Unlinking a node that
// is in no list does nothing.
class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* owner = nullptr) : m_Owner(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (!m_Next)
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Previous = m_Next = nullptr;
    }
    Behaviour* GetOwner() const { return m_Owner; }
    void SetOwner(Behaviour* owner) { m_Owner = owner; }

private:
    friend class BehaviourList;
    BehaviourListNode* m_Previous = nullptr;
    BehaviourListNode* m_Next = nullptr;
    Behaviour* m_Owner;
};

// An intrusive circular list of nodes with a head of its own.
class BehaviourList
{
public:
    BehaviourList() { m_Head.m_Previous = m_Head.m_Next = &m_Head; }
    ~BehaviourList() { Clear(); }
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    bool Empty() const { return m_Head.m_Next == &m_Head; }
    BehaviourListNode* Front() const { return Empty() ? nullptr : m_Head.m_Next; }
    // The node after one of this list's nodes, null after the last.
    BehaviourListNode* After(const BehaviourListNode& node) const
    {
        return node.m_Next == &m_Head ? nullptr : node.m_Next;
    }
    // Unlinks the node from whatever list holds it and appends it here.
    void PushBack(BehaviourListNode& node)
    {
        node.RemoveFromList();
        node.m_Previous = m_Head.m_Previous;
        node.m_Next = &m_Head;
        m_Head.m_Previous->m_Next = &node;
        m_Head.m_Previous = &node;
    }
    // Moves the first node (the list must not be empty) to the end of
    // `other`.
    void MoveFrontTo(BehaviourList& other)
    {
        BehaviourListNode* node = m_Head.m_Next;
        m_Head.m_Next = node->m_Next;
        node->m_Next->m_Previous = &m_Head;
        node->m_Previous = other.m_Head.m_Previous;
        node->m_Next = &other.m_Head;
        other.m_Head.m_Previous->m_Next = node;
        other.m_Head.m_Previous = node;
    }
    // Moves every node of `other`, in order, to the end of this list.
    void SpliceBack(BehaviourList& other);
    void Clear();
    int Count() const;

private:
    BehaviourListNode m_Head;
};

struct BehaviourUpdateList;

// A behaviour's place in one update manager: embedded in the behaviour, one
// per manager it can join, in at most one list at a time. It knows its entry
// by index, so leaving is one write. Unlinking a node that is in no list does
// nothing.
class BehaviourUpdateNode
{
public:
    explicit BehaviourUpdateNode(Behaviour* owner) : m_Owner(owner) {}
    ~BehaviourUpdateNode() { RemoveFromList(); }
    BehaviourUpdateNode(const BehaviourUpdateNode&) = delete;
    BehaviourUpdateNode& operator=(const BehaviourUpdateNode&) = delete;

    bool IsInList() const { return m_List != nullptr; }
    void RemoveFromList();
    Behaviour* GetOwner() const { return m_Owner; }
    // From now on the walk may call `call(instance, &exception)` for this
    // behaviour instead of its virtual (see BehaviourManager). Only for a
    // behaviour whose virtual would do exactly that on every later call; the
    // owner clears it before that stops being true. Nothing when unlisted.
    void SetDirectCall(void* instance, void* call);
    void ClearDirectCall();
    // Two more addresses the owner's calls read (the objects a script touches
    // through its instance, say), fetched ahead by the walk, never read.
    void SetFetchAhead(const void* first, const void* second);

private:
    friend class BehaviourManager;
    Behaviour* m_Owner;
    BehaviourUpdateList* m_List = nullptr;
    size_t m_Index = 0;
};

// One listed behaviour (a null node marks a hole). `instance` is an address
// its call is about to read (the managed instance, say), fetched ahead by the
// walk and otherwise only passed to `call`, so while `call` is null a stale
// one costs a wasted fetch and nothing else. A direct call reads nothing of
// the behaviour: its id is kept here for the report of an exception.
struct BehaviourUpdateEntry
{
    BehaviourUpdateNode* node;
    const void* instance;
    void* call;
    const void* ahead[2];
    int instanceID;
};

// A direct call's signature, and the report of an exception it left in its
// slot (with the behaviour's instance id, read before the call).
typedef void (*BehaviourDirectCall)(const void* instance, void** exception);
typedef void (*BehaviourDirectCallReport)(void* exception, int instanceID);

// The behaviours of one execution order, in the order they joined. A node
// leaving nulls its entry; the holes are closed while no walk runs.
struct BehaviourUpdateList
{
    std::vector<BehaviourUpdateEntry> entries;
    size_t holes = 0;
    // The entries the running walk visits: those listed when it began.
    size_t walkEnd = 0;
};

// One update point (Update, FixedUpdate or LateUpdate): a dense list per
// execution order. Registration appends; a walk first closes the holes that
// removals left and notes each list's length, then visits each key in
// ascending order up to that length, reading the entries in memory order
// (the linked list it replaces made each step wait on the behaviour before).
// A behaviour removed during the walk (by itself or another) is skipped when
// it has not run yet, and one added during the walk runs from the next walk
// on; a removal only nulls an entry and an addition only appends, so the walk's indices stay valid. A walk
// started from a call visits what is listed at that moment, and the outer walk then goes on where it was.
// Keys, once made, stay until the manager goes. Main thread only.
class BehaviourManager
{
public:
    typedef void (Behaviour::*UpdateMethod)();
    explicit BehaviourManager(UpdateMethod method) : m_Method(method) {}
    virtual ~BehaviourManager();
    BehaviourManager(const BehaviourManager&) = delete;
    BehaviourManager& operator=(const BehaviourManager&) = delete;

    // Lists the node's owner at the end of its order's list (leaving the list
    // that held it first), with the address the walk fetches before calling.
    void AddBehaviour(BehaviourUpdateNode& node, int executionOrder, const void* instance = nullptr);
    static void RemoveBehaviour(BehaviourUpdateNode& node) { node.RemoveFromList(); }
    // The walker: calls the manager's virtual of every listed behaviour.
    virtual void Update();

    // Listed behaviours, for tests and checks.
    int CountListed() const;

    // Direct calls run only while a report is installed (by whoever makes
    // them safe to run, for the span of its walks); without one every call
    // goes through the behaviour's virtual. Returns the previous report.
    static BehaviourDirectCallReport SetDirectCallReport(BehaviourDirectCallReport report);

private:
    static void Compact(BehaviourUpdateList& list);
    static BehaviourDirectCallReport s_DirectCallReport;
    UpdateMethod m_Method;
    std::map<int, BehaviourUpdateList> m_Lists;
    // Walks under way (a call may start another): holes are closed only
    // outside every walk.
    int m_Walking = 0;
};

// The three managers, made when class 8 registers and freed at its clean-up
// (null outside that span).
BehaviourManager& GetUpdateBehaviourManager();
BehaviourManager& GetFixedBehaviourManager();
BehaviourManager& GetLateBehaviourManager();
bool HasBehaviourManagers();

class Behaviour : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Behaviour;
    static const char* GetClassStringStatic() { return "Behaviour"; }
    static const char* GetTypeString() { return "Behaviour"; }

    Behaviour(MemoryLabel label, ObjectCreationMode creationMode);
    ~Behaviour() override;

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // Slots after Component's.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // The walkers of the three managers.
    static void UpdateAll() { GetUpdateBehaviourManager().Update(); }
    static void FixedUpdateAll() { GetFixedBehaviourManager().Update(); }
    static void LateUpdateAll() { GetLateBehaviourManager().Update(); }

protected:
    // The registration rule shared by SetEnabled and AwakeAfterLoad.
    void UpdateEnabledState();

private:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
};

void RegisterClass_Behaviour();
void CleanupClass_Behaviour();
