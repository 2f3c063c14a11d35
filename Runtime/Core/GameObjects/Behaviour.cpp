#include "Runtime/Core/GameObjects/Behaviour.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// ---- the update lists -------------------------------------------------------

void BehaviourList::SpliceBack(BehaviourList& other)
{
    if (other.Empty())
        return;
    BehaviourListNode* first = other.m_Head.m_Next;
    BehaviourListNode* last = other.m_Head.m_Previous;
    first->m_Previous = m_Head.m_Previous;
    m_Head.m_Previous->m_Next = first;
    last->m_Next = &m_Head;
    m_Head.m_Previous = last;
    other.m_Head.m_Previous = other.m_Head.m_Next = &other.m_Head;
}

void BehaviourList::Clear()
{
    while (BehaviourListNode* node = Front())
        node->RemoveFromList();
}

void BehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    m_Lists[executionOrder].pending.PushBack(node);
}

namespace
{
// The walk fetches the memory of the behaviours it reaches next while the
// current one runs, each stage from what an earlier stage brought in, so no
// call waits for it: the node eight steps ahead, the behaviour six ahead (the
// node holds its address), its managed object and game object four ahead,
// the game object's component list two ahead and its first component (the
// transform, which a script's first engine call most often wants) for the
// next step. The nodes ahead are kept in a ring indexed by step; when a call
// unlinked any node (the ones ahead may be gone), the ring is read again
// from the list.
class WalkLookahead
{
public:
    explicit WalkLookahead(const BehaviourList& list) : m_List(list) { Refill(0); }

    // Before the call of step `step` (whose node is the list's front).
    void Advance(uint32_t step)
    {
        BehaviourListNode* lead = At(step + kRing - 1);
        lead = lead ? m_List.After(*lead) : nullptr;
        At(step + kRing) = lead;
        if (lead)
            __builtin_prefetch(lead);
        if (BehaviourListNode* node = At(step + 6))
            __builtin_prefetch(node->GetOwner());
        if (BehaviourListNode* node = At(step + 4))
            node->GetOwner()->PrefetchUpdateData();
        if (BehaviourListNode* node = At(step + 2))
            if (Kavio::GameObject* gameObject = node->GetOwner()->GetGameObjectPtrIfResolved())
                gameObject->PrefetchFirstComponent();
        if (BehaviourListNode* node = At(step + 1))
            if (Kavio::GameObject* gameObject = node->GetOwner()->GetGameObjectPtrIfResolved())
                gameObject->PrefetchFirstComponentObject();
    }

    // After the call of step `step`: reads the ring again when the call
    // unlinked a node.
    void Check(uint32_t step)
    {
        if (g_BehaviourNodeUnlinks != m_Unlinks) [[unlikely]]
            Refill(step + 1);
    }

private:
    static constexpr uint32_t kRing = 8;
    BehaviourListNode*& At(uint32_t step) { return m_Ring[step % kRing]; }
    // The front is the node of step `step`.
    void Refill(uint32_t step)
    {
        BehaviourListNode* node = m_List.Front();
        for (uint32_t i = 0; i < kRing; ++i)
        {
            At(step + i) = node;
            node = node ? m_List.After(*node) : nullptr;
        }
        m_Unlinks = g_BehaviourNodeUnlinks;
    }

    const BehaviourList& m_List;
    BehaviourListNode* m_Ring[kRing];
    uint32_t m_Unlinks = 0;
};
} // namespace

void BehaviourManager::Update()
{
    for (auto& entry : m_Lists)
        entry.second.active.SpliceBack(entry.second.pending);
    for (auto& entry : m_Lists)
    {
        // The walk takes its nodes from the temporary list one at a time and
        // puts each back before calling it, so a removal during a call (of
        // any node) unlinks it from wherever it is, and nothing is visited
        // twice.
        BehaviourList& active = entry.second.active;
        BehaviourList walking;
        walking.SpliceBack(active);
        WalkLookahead ahead(walking);
        for (uint32_t step = 0; !walking.Empty(); ++step)
        {
            BehaviourListNode* node = walking.Front();
            walking.MoveFrontTo(active);
            ahead.Advance(step);
            (node->GetOwner()->*m_Method)();
            ahead.Check(step);
        }
    }
}

int BehaviourList::Count() const
{
    int count = 0;
    for (const BehaviourListNode* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
        ++count;
    return count;
}

int BehaviourManager::CountListed() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second.active.Count() + entry.second.pending.Count();
    return count;
}

namespace
{
// Everything this file keeps for the process, as it is at process start: the
// managers are made when the class registers.
struct BehaviourState
{
    BehaviourManager* updateManager = nullptr;
    BehaviourManager* fixedManager = nullptr;
    BehaviourManager* lateManager = nullptr;
};
BehaviourState s_BehaviourState;

// With the classes' clean-up callbacks, in the object registry's band: the
// behaviours the registry's reset destroys leave the managers' lists first.
// Registered on its own as well, for managers made by a class registration
// that stored no clean-up callback (a test registering the class by hand);
// running it twice is harmless.
const bool s_BehaviourStateResetRegistered = RegisterStateReset(CleanupClass_Behaviour, kStateResetObjects + 8);
} // namespace

BehaviourManager& GetUpdateBehaviourManager() { return *s_BehaviourState.updateManager; }
BehaviourManager& GetFixedBehaviourManager() { return *s_BehaviourState.fixedManager; }
BehaviourManager& GetLateBehaviourManager() { return *s_BehaviourState.lateManager; }
bool HasBehaviourManagers() { return s_BehaviourState.updateManager != nullptr; }

// ---- Behaviour ------------------------------------------------------------------

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode), m_Enabled(1), m_IsAdded(0)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::UpdateEnabledState()
{
    GameObject* gameObject = GetGameObjectPtr();
    const bool shouldBeAdded = gameObject && gameObject->IsActive() && m_Enabled;
    if (shouldBeAdded == (m_IsAdded != 0))
        return;
    m_IsAdded = shouldBeAdded ? 1 : 0;
    if (shouldBeAdded)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState();
}

void Behaviour::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    UpdateEnabledState();
}

void Behaviour::Deactivate(DeactivateMode deactivateMode)
{
    if (!m_IsAdded)
        return;
    m_IsAdded = 0;
    RemoveFromManager();
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(0x101));
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Behaviour)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Behaviour)

void RegisterClass_Behaviour()
{
    EnsureClassRegistered(Component::kClassID);
    Object::RegisterClass(Behaviour::kClassID, Component::kClassID, "Behaviour", sizeof(Behaviour),
                          ProduceAbstractClass, true);
    if (!s_BehaviourState.updateManager)
    {
        s_BehaviourState.updateManager = new BehaviourManager(&Behaviour::Update);
        s_BehaviourState.fixedManager = new BehaviourManager(&Behaviour::FixedUpdate);
        s_BehaviourState.lateManager = new BehaviourManager(&Behaviour::LateUpdate);
    }
}

void CleanupClass_Behaviour()
{
    delete s_BehaviourState.updateManager;
    delete s_BehaviourState.fixedManager;
    delete s_BehaviourState.lateManager;
    s_BehaviourState = BehaviourState();
}
