#pragma once

// Behaviour (class 8, abstract): a component that can be switched on and off
// and that takes part in the per-frame update walks. It is registered with
// its manager(s) exactly while it has a game object that is active in the
// hierarchy and m_Enabled is set; each concrete behaviour says which lists it
// joins (AddToManager / RemoveFromManager). Main thread only.

#include <map>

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

// One update point (Update, FixedUpdate or LateUpdate): by execution order,
// the active list and the pending list. Registration appends to the pending
// list; a walk first moves every pending list onto the end of its active
// list, then visits each key in ascending order through a temporary list, so
// that a behaviour removed during the walk (by itself or another) is skipped
// when it has not run yet, and one added during the walk runs from the next
// walk on. Keys, once made, stay until the manager goes. Main thread only.
class BehaviourManager
{
public:
    typedef void (Behaviour::*UpdateMethod)();
    explicit BehaviourManager(UpdateMethod method) : m_Method(method) {}
    virtual ~BehaviourManager() = default;

    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    static void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    // The walker: calls the manager's virtual of every listed behaviour.
    virtual void Update();

    // Listed behaviours (active and pending), for tests and checks.
    int CountListed() const;

private:
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    UpdateMethod m_Method;
    std::map<int, Lists> m_Lists;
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
