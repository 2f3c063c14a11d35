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
        // twice.
        BehaviourList walking;
        walking.SpliceBack(entry.second.active);
        while (BehaviourListNode* node = walking.Front())
        {
            entry.second.active.PushBack(*node);
            // Memory is fetched ahead in five steps, so that no call waits
            // for it, each step from what the step before brought in: the
            // node five ahead, the behaviour four ahead, its managed object
            // and game object three ahead, the game object's component list
            // two ahead and its first component (the transform, which a
            // script's first engine call most often wants) for the next call.
            BehaviourListNode* ahead[5] = {};
            ahead[0] = walking.Front();
            for (int i = 1; i < 5 && ahead[i - 1]; ++i)
                ahead[i] = walking.After(*ahead[i - 1]);
            if (ahead[0])
                if (GameObject* gameObject = ahead[0]->GetOwner()->GetGameObjectPtrIfResolved())
                    if (gameObject->GetComponentCount() > 0)
                        __builtin_prefetch(gameObject->GetComponentPairAtIndex(0).component.GetIfResolved());
            if (ahead[1])
                if (GameObject* gameObject = ahead[1]->GetOwner()->GetGameObjectPtrIfResolved())
                    if (gameObject->GetComponentCount() > 0)
                        __builtin_prefetch(&gameObject->GetComponentPairAtIndex(0));
            if (ahead[2])
                ahead[2]->GetOwner()->PrefetchUpdateData();
            if (ahead[3])
                __builtin_prefetch(ahead[3]->GetOwner());
            if (ahead[4])
                __builtin_prefetch(ahead[4]);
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
