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

void BehaviourManager::Update()
{
    for (auto& entry : m_Lists)
        entry.second.active.SpliceBack(entry.second.pending);
    for (auto& entry : m_Lists)
    {
        // The walk takes its nodes from the temporary list one at a time and
        // puts each back before calling it, so a removal during a call (of
        // any node) unlinks it from wherever it is, and nothing is visited
        // twice. Nothing is fetched ahead: the behaviours, their game objects
        // and their managed objects lie in memory in the order they were
        // made, which the processor's own prefetching follows, and explicit
        // fetches measured no faster.
        BehaviourList& active = entry.second.active;
        BehaviourList walking;
        walking.SpliceBack(active);
        while (!walking.Empty())
        {
            BehaviourListNode* node = walking.Front();
            walking.MoveFrontTo(active);
            (node->GetOwner()->*m_Method)();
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
