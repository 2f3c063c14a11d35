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

void BehaviourUpdateNode::RemoveFromList()
{
    if (!m_List)
        return;
    m_List->entries[m_Index] = BehaviourUpdateEntry{nullptr, nullptr, nullptr, {nullptr, nullptr}, 0};
    ++m_List->holes;
    m_List = nullptr;
}

void BehaviourUpdateNode::SetDirectCall(void* instance, void* call)
{
    if (!m_List)
        return;
    BehaviourUpdateEntry& entry = m_List->entries[m_Index];
    entry.instance = instance;
    entry.call = call;
}

void BehaviourUpdateNode::ClearDirectCall()
{
    if (m_List)
        m_List->entries[m_Index].call = nullptr;
}

void BehaviourUpdateNode::SetFetchAhead(const void* first, const void* second)
{
    if (!m_List)
        return;
    BehaviourUpdateEntry& entry = m_List->entries[m_Index];
    entry.ahead[0] = first;
    entry.ahead[1] = second;
}

BehaviourDirectCallReport BehaviourManager::s_DirectCallReport = nullptr;

BehaviourDirectCallReport BehaviourManager::SetDirectCallReport(BehaviourDirectCallReport report)
{
    BehaviourDirectCallReport previous = s_DirectCallReport;
    s_DirectCallReport = report;
    return previous;
}

BehaviourManager::~BehaviourManager()
{
    for (auto& entry : m_Lists)
        for (const BehaviourUpdateEntry& listed : entry.second.entries)
            if (listed.node)
                listed.node->m_List = nullptr;
}

void BehaviourManager::Compact(BehaviourUpdateList& list)
{
    size_t kept = 0;
    for (const BehaviourUpdateEntry& listed : list.entries)
    {
        if (!listed.node)
            continue;
        listed.node->m_Index = kept;
        list.entries[kept++] = listed;
    }
    list.entries.resize(kept);
    list.holes = 0;
}

void BehaviourManager::AddBehaviour(BehaviourUpdateNode& node, int executionOrder, const void* instance)
{
    node.RemoveFromList();
    BehaviourUpdateList& list = m_Lists[executionOrder];
    // A list that never walks (no fixed steps, say) while its behaviours are
    // switched on and off must not grow without end.
    if (m_Walking == 0 && list.holes > 16 && list.holes > list.entries.size() / 2)
        Compact(list);
    node.m_List = &list;
    node.m_Index = list.entries.size();
    list.entries.push_back(BehaviourUpdateEntry{&node, instance, nullptr, {nullptr, nullptr}, node.m_Owner->GetInstanceID()});
}

void BehaviourManager::Update()
{
    // A walk started by a call of another leaves the outer walk's entries
    // where they are and its lengths as they were.
    const bool outermost = m_Walking == 0;
    if (outermost)
        for (auto& entry : m_Lists)
        {
            if (entry.second.holes != 0)
                Compact(entry.second);
            entry.second.walkEnd = entry.second.entries.size();
        }
    struct WalkScope
    {
        int& walking;
        explicit WalkScope(int& counter) : walking(counter) { ++walking; }
        ~WalkScope() { --walking; }
    } scope(m_Walking);
    for (auto& entry : m_Lists)
    {
        // Read afresh at every step: a call may append (and so move the
        // entries) or null any entry, this one included. What the calls read
        // lies in memory wherever it was made, so it is fetched a few steps
        // ahead while the calls run.
        BehaviourUpdateList& list = entry.second;
        const size_t end = outermost ? list.walkEnd : list.entries.size();
        constexpr size_t kAhead = 6;
        for (size_t i = 0; i < end; ++i)
        {
            if (i + kAhead < end)
            {
                const BehaviourUpdateEntry& ahead = list.entries[i + kAhead];
                __builtin_prefetch(ahead.instance);
                for (const void* also : ahead.ahead)
                    if (also)
                    {
                        __builtin_prefetch(also);
                        __builtin_prefetch(static_cast<const char*>(also) + 64);
                    }
                // A call through the virtual reads the behaviour, around its
                // node.
                if (!ahead.call)
                    __builtin_prefetch(ahead.node);
            }
            const BehaviourUpdateEntry entry = list.entries[i];
            if (!entry.node)
                continue;
            if (entry.call && s_DirectCallReport) [[likely]]
            {
                void* exception = nullptr;
                reinterpret_cast<BehaviourDirectCall>(entry.call)(entry.instance, &exception);
                if (exception) [[unlikely]]
                    s_DirectCallReport(exception, entry.instanceID);
            }
            else
                (entry.node->m_Owner->*m_Method)();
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
        count += int(entry.second.entries.size() - entry.second.holes);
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
