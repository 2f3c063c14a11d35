/*
 * Implements the game object: its component list, the messages sent to components, its activity
 * within the hierarchy, and its loading and repair. Activity has two parts, the object's own flag
 * m_IsActive and m_ActiveCache, which also takes in the parents; flag changes that can alter the
 * result go through RunActivationPass, which recomputes the caches down the tree and then awakens
 * or deactivates components. Transfer reads component references as bare ids, and CheckConsistency
 * later resolves them and restores the rules the rest relies on. Active objects are linked into
 * the lists of a process-wide manager, and changes to the component list end by refreshing the
 * message mask.
 */
#include "Runtime/Core/GameObjects/GameObject.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/GameObjects/WalkStack.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

bool g_IsApplicationPlaying = true;

namespace
{
// Everything this file keeps for the process, as it is at process start: the
// manager of the active lists is made by the class's initialisation or on
// first use.
struct GameObjectState
{
    Kavio::GameObjectManager* manager = nullptr;
};
GameObjectState s_GameObjectState;

void ResetGameObjectState()
{
    // Deleting null is harmless and the state is replaced by a fresh one, so running this twice,
    // from the clean-up and from the reset, does no damage.
    delete s_GameObjectState.manager;
    s_GameObjectState = GameObjectState();
}
// With the classes' clean-up callbacks, in the object registry's band: the
// game objects the registry's reset destroys leave the active lists first.
// Registered on its own as well: the manager is also made on first use,
// without the class's registration (GetGameObjectManager). The message
// handler the class's clean-up also destroys has its own reset.
const bool s_GameObjectStateResetRegistered = RegisterStateReset(ResetGameObjectState, kStateResetObjects + 8);
} // namespace

namespace Kavio
{
namespace
{

// Activity: 1 active, 0 inactive, 255 not yet computed.
const uint8_t kActiveUnknown = 255;

// A cached id of 0 means none has been stored yet; the virtual call then supplies the class.
int StoredClassIDOf(const Component& component)
{
    const int cached = component.GetCachedClassID();
    return cached != 0 ? cached : component.GetClassID();
}
} // namespace

GameObject::GameObject(MemoryLabel label, ObjectCreationMode creationMode)
    : EditorExtension(label, creationMode), m_Component(kMemBaseObject), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_ActiveCache(kActiveUnknown), m_IsDestroying(false), m_IsActivating(false), m_MessageMask(0)
{
    // The lists link nodes, not game objects; the owner pointer leads from a node back to its
    // object.
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    // The node is a member of this object, so a list still linking it would point into freed
    // memory.
    m_ActiveGONode.RemoveFromList();
}

void GameObject::Reset()
{
    EditorExtension::Reset();
    // Name, own active flag and component list are left as they are.
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        // Components follow the object's flags; AddComponentInternal does the same for those that
        // join later.
        if (Component* component = m_Component[i].component.Get())
            component->SetHideFlags(flags);
    }
}

void GameObject::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    EditorExtension::AwakeAfterLoad(awakeMode);
    // The mask is built from the component list, which was not yet known at construction; the
    // object then joins the list that fits its activity and tag.
    RefreshMessageMask();
    UpdateActiveGONode();
}

// --- Component queries ------------------------------------------------------

// The stored class id of an entry comes from the file; a component whose real
// class does not match it is skipped by the queries (a caller would cast it to
// the wrong class) and receives messages under its real class.
Component* GameObject::QueryComponentByClassID(int classID) const
{
    // The stored id is compared first, so components of unrelated classes are not resolved just to
    // be rejected.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (!Object::IsClassDerivedFrom(m_Component[i].classID, classID))
            continue;
        Component* component = m_Component[i].component.Get();
        // A matching entry that resolves to nothing ends the search with null; only one whose real
        // class disagrees lets the search go on.
        if (!component || component->IsDerivedFrom(classID))
            return component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentExactClassID(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].classID != classID)
            continue;
        Component* component = m_Component[i].component.Get();
        if (!component || component->GetCachedClassID() == classID)
            return component;
    }
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    // The exact query has compared the object's own cached class id, which is what allows the
    // static_cast. A class derived from Transform is not found here.
    return static_cast<Transform*>(QueryComponentExactClassID(ClassID::Transform));
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component.Get() == component)
            return int(i);
    }
    return -1;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    // Counts by stored id without resolving anything, so an entry whose component cannot be loaded
    // is counted as well.
    for (size_t i = 0; i < m_Component.size(); ++i)
        count += Object::IsClassDerivedFrom(m_Component[i].classID, classID) ? 1 : 0;
    return count;
}

// --- Component list changes -------------------------------------------------

void GameObject::AddComponentInternal(Component* component)
{
    if (!component)
        return;
    // The entry and the back reference are in place before the awake call, so the component can
    // already reach its game object and its siblings from there.
    m_Component.push_back(ComponentPair {StoredClassIDOf(*component), LazyPtr<Component>(component)});
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    // On an active object the component is awakened as if the hierarchy had just been activated;
    // on an inactive one it gets the default mode.
    component->AwakeAfterLoad(IsActive() ? AwakeFromLoadMode::kActivateFromHierarchy : AwakeFromLoadMode::kDefault);
    // Sent after the awake call. The new component is already in the list and receives the message
    // too if its class has a callback.
    MessageData data = MessageData::ObjectOfClass(Component::kClassID, component);
    SendMessageToComponents(kDidAddComponent, data);
    RefreshMessageMask();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    // Fetched before the erase, which would take the reference with it. The component is only
    // detached, not destroyed, and what becomes of it is up to the caller.
    Component* component = m_Component[index].component.Get();
    m_Component.erase(m_Component.begin() + index);
    if (component)
        component->SetGameObjectInternal(nullptr);
    RefreshMessageMask();
}

// --- Messages -----------------------------------------------------------------

void GameObject::SendMessageToComponents(const MessageIdentifier& message, MessageData& data)
{
    const int messageID = message.messageID;
    if (messageID < 0 || !HasMessageHandler())
        return;
    const MessageHandler& handler = GetMessageHandler();
    // A handler (a script's, say) may destroy components or this game object
    // itself: nothing is held across a call but the index and this object's
    // id, which is looked up again before the list is read once more.
    const int selfID = GetInstanceID();
    // The length is re-read at every step: handlers may add or remove components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        // Tested on the stored id before the component is resolved, so one with no callback for
        // the message need not be loaded.
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        Component* component = m_Component[i].component.Get();
        if (!component)
            continue;
        const int realClassID = component->GetCachedClassID();
        // When stored and real class differ, the real class must have a callback of its own;
        // otherwise the component is passed over.
        if (realClassID == classID)
            handler.HandleMessage(component, classID, messageID, data);
        else if (handler.HasMessageCallback(realClassID, messageID))
            handler.HandleMessage(component, realClassID, messageID, data);
        else
            continue;
        // Compares pointer values only and touches no member, since `this` may already be gone
        // when a handler has destroyed it.
        if (Object::FindByInstanceID(selfID) != this)
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const int messageID = message.messageID;
    if (messageID < 0 || !HasMessageHandler())
        return false;
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        // Having a callback for the class is not enough; the handler is also asked about this very
        // component. The first yes settles it.
        if (handler.WillHandleMessage(m_Component[i].component.Get(), classID, messageID))
            return true;
    }
    return false;
}

uint32_t GameObject::ComputeMessageMask()
{
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // A bit is set when at least one component has it: masks 001 and 100 give 101.
        if (Component* component = m_Component[i].component.Get())
            mask |= component->GetMessageMask();
    }
    return mask;
}

void GameObject::RefreshMessageMask()
{
    const uint32_t oldMask = m_MessageMask;
    m_MessageMask = 0;
    // During destruction the mask stays 0 and no component is notified.
    if (m_IsDestroying)
        return;
    m_MessageMask = ComputeMessageMask();
    // Components hear of a real change only, and by then the new mask is stored, so reading it
    // back from the object agrees with the argument.
    if (m_MessageMask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component.Get())
            component->OnMessageMaskChanged(m_MessageMask);
    }
}

// --- Attributes ---------------------------------------------------------------

void GameObject::SetLayer(uint32_t layer)
{
    // The type is unsigned, so a negative number passed in arrives as a huge value and is refused
    // too. The old layer stays in force.
    if (layer >= 32)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageToComponents(kLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // The tag decides which list the node belongs to, so going from 0 to another tag, or back, has
    // to move it.
    UpdateActiveGONode();
    MessageData data;
    SendMessageToComponents(kLayersChanged, data);
}

// --- Activity -------------------------------------------------------------------

// The recursion up the parents, done with a list: each game object on
// the way stores its own flag first, so a parent chain that loops back ends at
// the first game object met twice.
bool GameObject::ComputeActiveCache() const
{
    // Holds the objects from this one upward whose state is still unknown. Take an object with
    // flag 1 whose parent has flag 0 under a grandparent cached as 1: the climb stops at the
    // grandparent, the way down gives the parent 0 && 1 = 0, and the object then gets 1 && 0 = 0.
    WalkStack<const GameObject*> chain;
    int above = -1; // the known state above the top of the chain, -1 for none
    const GameObject* walk = this;
    while (true)
    {
        // 0 and 1 are known states and 255 is not, so this ends the climb at the nearest ancestor
        // already worked out.
        if (walk->m_ActiveCache <= 1)
        {
            above = walk->m_ActiveCache;
            break;
        }
        // A persistent object counts as inactive whatever its own flag says.
        walk->m_ActiveCache = (walk->m_IsActive && !walk->IsPersistent()) ? 1 : 0;
        chain.push_back(walk);
        Transform* transform = walk->QueryTransform();
        Transform* parent = transform ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent ? parent->GetGameObjectPtr() : nullptr;
        if (!parentObject)
            break;
        walk = parentObject;
    }
    // From the topmost object down, because each result needs the finished state of the one above.
    // When the chain ended at a root, `above` is still -1 and the root keeps its own flag.
    for (size_t i = chain.size(); i-- > 0;)
    {
        if (above >= 0)
            chain[i]->m_ActiveCache = (chain[i]->m_ActiveCache && above) ? 1 : 0;
        above = chain[i]->m_ActiveCache;
    }
    return m_ActiveCache != 0;
}

void GameObject::UpdateActiveGONode()
{
    // Unlinked before anything else, so the object is never in two lists and an inactive one ends
    // up in none.
    m_ActiveGONode.RemoveFromList();
    // The manager is not created here; an object that becomes active before it exists joins no
    // list until this runs again.
    if (!IsActive() || !s_GameObjectState.manager)
        return;
    if (m_Tag != 0)
        s_GameObjectState.manager->m_TaggedNodes.push_back(m_ActiveGONode);
    else
        s_GameObjectState.manager->m_ActiveNodes.push_back(m_ActiveGONode);
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so that a mask refresh their clean-up sets off gives 0
    // at once.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component.Get())
            component->OnWillBeDestroyed();
    }
}

namespace
{
// One game object on the path being walked. `changed` is settled on entering and used on leaving,
// after all children are done; `nextChild` is the index of the child to enter next.
struct ActivationFrame
{
    GameObject* gameObject;
    bool changed;
    int nextChild;
};
} // namespace

void GameObject::ActivateAwakeRecursively(DeactivateMode deactivateMode, AwakeAfterLoadQueue& queue)
{
    ActivateAwakeRecursivelyInternal(deactivateMode, queue);
}

// Children first, walked with an explicit stack: steps 1-3 on entering a game
// object, its children, then steps 5-7 on leaving it.
void GameObject::ActivateAwakeRecursivelyInternal(DeactivateMode deactivateMode, AwakeAfterLoadQueue& queue)
{
    std::vector<ActivationFrame> stack;
    auto enter = [&stack](GameObject& gameObject) {
        // Catches both a hierarchy that loops back and a nested call for an object still being
        // walked. If the starting object is refused, the stack stays empty and the walk does
        // nothing.
        if (gameObject.m_IsActivating)
        {
            ErrorStringObject("GameObject is already being activated or deactivated.", gameObject.GetInstanceID());
            return;
        }
        gameObject.m_IsActivating = true;
        bool changed = true;
        // With a known old state, the cache is dropped and worked out again to see whether it
        // differs. A parent is entered before its children, so the child's climb ends at a fresh
        // value. If the parent goes from 1 to 0, a child with own flag 1 changes as well, while a
        // child with own flag 0 stays at 0 and its components are left alone.
        if (gameObject.m_ActiveCache <= 1)
        {
            const bool before = gameObject.m_ActiveCache != 0;
            gameObject.m_ActiveCache = kActiveUnknown;
            changed = gameObject.IsActive() != before;
        }
        else
            gameObject.IsActive();
        stack.push_back(ActivationFrame {&gameObject, changed, 0});
    };

    enter(*this);
    while (!stack.empty())
    {
        const size_t top = stack.size() - 1;
        // Refers to the game object, not to the stack frame: `enter` may make the vector grow and
        // move its frames, which is also why frames are reached by index.
        GameObject& gameObject = *stack[top].gameObject;
        Transform* transform = gameObject.QueryTransform();
        if (transform && stack[top].nextChild < transform->GetChildCount())
        {
            // The index moves on before the child is entered, so a missing or refused child is not
            // tried again.
            Transform* child = transform->GetChildPtr(stack[top].nextChild++);
            GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
            if (childObject)
                enter(*childObject);
            continue;
        }

        // Copied out because the frame is gone after the pop.
        const bool changed = stack[top].changed;
        stack.pop_back();
        if (changed)
        {
            const bool nowActive = gameObject.IsActive();
            for (size_t i = 0; i < gameObject.m_Component.size(); ++i)
            {
                Component* component = gameObject.m_Component[i].component.Get();
                if (!component)
                    continue;
                if (nowActive)
                {
                    // The component is only queued here and awakened after the whole walk, whereas
                    // deactivation below takes effect at once, children before their parent.
                    component->SetGameObjectInternal(&gameObject);
                    queue.Add(*component);
                }
                else
                    component->Deactivate(deactivateMode);
            }
            if (nowActive)
                gameObject.UpdateActiveGONode();
            else
                gameObject.m_ActiveGONode.RemoveFromList();
        }
        // Cleared for unchanged objects too; left set, it would make the next pass refuse the
        // object.
        gameObject.m_IsActivating = false;
    }
}

namespace
{
void RunActivationPass(GameObject& gameObject, DeactivateMode deactivateMode)
{
    AwakeAfterLoadQueue queue;
    gameObject.ActivateAwakeRecursively(deactivateMode, queue);
    // Runs once the walk is complete, so components awaken in a hierarchy whose activity is
    // already final.
    queue.AwakeAll(AwakeFromLoadMode::kActivateFromHierarchy);
}
} // namespace

void GameObject::Activate()
{
    // Under an inactive parent this test fails even when the own flag is set. The pass then finds
    // the activity unchanged at 0 and awakens nothing.
    if (IsActive())
        return;
    m_IsActive = true;
    RunActivationPass(*this, DeactivateMode::kNormal);
}

void GameObject::Deactivate(DeactivateMode deactivateMode)
{
    if (IsActive())
    {
        m_IsActive = false;
        RunActivationPass(*this, deactivateMode);
    }
    else
        m_IsActive = false;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(DeactivateMode::kNormal);
}

void GameObject::SetActiveRecursively(bool active)
{
    // Each game object's own flag; the order does not matter for the result.
    std::vector<GameObject*> pending(1, this);
    while (!pending.empty())
    {
        GameObject* gameObject = pending.back();
        pending.pop_back();
        // Only the own flag is written. The old caches must stay, as the pass at the end compares
        // them with the new values to tell which objects changed.
        gameObject->m_IsActive = active;
        Transform* transform = gameObject->QueryTransform();
        for (int i = 0; transform && i < transform->GetChildCount(); ++i)
        {
            Transform* child = transform->GetChildPtr(i);
            GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
            // Keeps a child link back to the starting object from putting it in the list again.
            if (childObject && childObject != this)
                pending.push_back(childObject);
        }
    }
    // One pass for the whole tree, after all flags are set, so no component is awakened in a
    // half-changed hierarchy.
    RunActivationPass(*this, DeactivateMode::kNormal);
}

void GameObject::RefreshActivation()
{
    // A state not yet computed has nothing to be compared with and is worked out when first asked
    // for.
    if (m_ActiveCache == kActiveUnknown)
        return;
    RunActivationPass(*this, DeactivateMode::kNormal);
}

// --- Load-time repair ---------------------------------------------------------

void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    const int instanceID = GetInstanceID();

    // 1. Entries that can neither be found nor loaded. An entry found in
    // memory is resolved on the way (as step 2 would resolve it), so each
    // component is looked up once.
    for (size_t i = 0; i < m_Component.size();)
    {
        LazyPtr<Component>& entry = m_Component[i].component;
        const int componentID = entry.GetInstanceID();
        // Entries already resolved and empty ids are not looked up; the availability test below
        // decides about them.
        Object* found = entry.IsResolved() || componentID == 0 ? nullptr : Object::FindByInstanceID(componentID);
        if (found)
        {
            // An object that is not a component leaves the entry null, and step 3 then reports and
            // removes it.
            entry = found->IsDerivedFrom(ClassID::Component) ? static_cast<Component*>(found) : nullptr;
            ++i;
        }
        else if (!Object::IsInstanceIDAvailable(componentID))
        {
            ErrorStringObject(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                                     Object::ClassIDToString(m_Component[i].classID).c_str()),
                              instanceID);
            // The index stays put after an erase, because the next entry has moved into this
            // place. The loops of steps 3 and 4 do the same.
            m_Component.erase(m_Component.begin() + i);
        }
        else
            ++i;
    }
    // 2. Resolve the rest.
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component.Get();
    // 3. Back references.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component.Get();
        if (!component)
        {
            ErrorStringObject("Failed to load component (" + Object::ClassIDToString(m_Component[i].classID) +
                                  ")! Removing it!",
                              instanceID);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        // Three cases: the component names this object and stays; it names none and is attached
        // here; it names another object and is dropped from this list, its own reference left
        // untouched.
        const int owner = component->GetGameObjectInstanceID();
        if (owner == instanceID)
        {
            ++i;
            continue;
        }
        if (owner == 0)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject("Component (" + component->GetClassName() + ") has a broken GameObject reference. Fixing!",
                              instanceID);
            ++i;
            continue;
        }
        ErrorStringObject("Failed to load component (" + component->GetClassName() + ")! Removing it!", instanceID);
        component->SetHideFlags(13);
        m_Component.erase(m_Component.begin() + i);
    }
    // 4. One transform only. The stored class id comes from the file: an
    // entry is a transform only when its object really is one.
    bool seenTransform = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        // Resolved only when the stored id says transform, and then checked against the real
        // class, since step 4 casts it to Transform.
        Component* stored = m_Component[i].classID == ClassID::Transform ? m_Component[i].component.Get() : nullptr;
        if (!stored || !stored->IsDerivedFrom(ClassID::Transform))
        {
            ++i;
            continue;
        }
        if (!seenTransform)
        {
            seenTransform = true;
            ++i;
            continue;
        }
        // A persistent object is only reported and keeps its extra transforms.
        if (IsPersistent())
        {
            ErrorStringObject("Object has multiple transform components!", instanceID);
            ++i;
            continue;
        }
        Transform* extra = static_cast<Transform*>(stored);
        // The surplus transform is taken out of the hierarchy and off this object's list, then
        // given a game object of its own so that it does not remain without an owner.
        extra->SetParent(nullptr);
        m_Component.erase(m_Component.begin() + i);
        GameObject* orphan =
            static_cast<GameObject*>(Object::Produce(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (orphan)
        {
            orphan->Reset();
            orphan->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
            orphan->SetName("!! ORPHAN TRANSFORM !!");
            orphan->AddComponentInternal(extra);
        }
        ErrorStringObject("Object has multiple transform components. Created dummy GameObject and added transform to it!",
                          instanceID);
    }
    // 5. At least one.
    if (!seenTransform)
    {
        // Other methods find parent and children through the transform, so an object without one
        // could not take part in the hierarchy.
        ErrorStringObject("Transform component could not be found on game object. Adding one!", instanceID);
        AddComponentUnchecked(ClassID::Transform, *this, nullptr, nullptr);
    }
    // 6.
    RefreshMessageMask();
}

// --- Serialization ------------------------------------------------------------

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    EditorExtension::Transfer(transfer);
    // Copying and comparing leave the component list out; only the plain fields below are
    // transferred then.
    const bool withComponents = !(transfer.GetFlags() & kTransferCopyOrCompare);
    if constexpr (IsStreamedBinaryRead<TransferFunction>::value)
    {
        // Stored as (class id, reference) pairs; read into the list itself.
        auto readPair = [&transfer](ComponentPair& pair) {
            // Only the ids are taken over. No component is looked up or loaded at this point, as
            // it may not have been read yet.
            SInt32 classID = 0, instanceID = 0;
            transfer.TransferBasicData(classID);
            transfer.TransferPPtr(instanceID);
            pair.classID = classID;
            pair.component = LazyPtr<Component>();
            pair.component.SetInstanceID(instanceID);
        };
        if (withComponents)
            transfer.TransferArrayInPlace(
                m_Component, SerializeTraits<std::pair<SInt32, PPtr<Component>>>::kMinimumStoredSize, readPair);
    }
    else if (withComponents)
    {
        // The other transfer types work on a temporary list of plain pairs, filled from the ids
        // without resolving the components.
        std::vector<std::pair<SInt32, PPtr<Component>>> components;
        components.reserve(m_Component.size());
        for (size_t i = 0; i < m_Component.size(); ++i)
            components.push_back(std::make_pair(SInt32(m_Component[i].classID),
                                                PPtr<Component>(m_Component[i].component.GetInstanceID())));
        // Only transfer types that have PushFlags get this call; for the others it is compiled
        // away. The PopFlags below is tied to the same condition, so the two stay paired.
        if constexpr (requires { transfer.PushFlags(0u); })
            transfer.PushFlags(kComponentMetaFlags);
        transfer.Transfer(components, "m_Component", TransferMetaFlags(kComponentMetaFlags));
        if constexpr (requires { transfer.PushFlags(0u); })
            transfer.PopFlags();
        // The list is rebuilt only by a transfer that reads references; a writing one leaves it
        // untouched.
        if (transfer.IsReadingPPtr())
        {
            m_Component.clear();
            m_Component.reserve(components.size());
            for (const auto& entry : components)
            {
                ComponentPair pair {entry.first, LazyPtr<Component>()};
                pair.component.SetInstanceID(entry.second.GetInstanceID());
                m_Component.push_back(pair);
            }
        }
    }
    // A streamed reader takes values in the order of the calls, so components, layer, name, tag
    // and active flag must keep this sequence.
    transfer.Transfer(m_Layer, "m_Layer");
    std::string name;
    // The name passes through a std::string, filled beforehand unless reading and copied back into
    // m_Name only when reading.
    if (!transfer.IsReading())
        name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name.Assign(name.c_str(), GetMemoryLabel());
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Data up to version 3 has its stored flag overridden for persistent objects: whatever was
        // read, they end up with their own flag set.
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = true;
    }
}

KAVIO_INSTANTIATE_TRANSFER(GameObject)
KAVIO_DEFINE_TRANSFER_REDIRECTS(GameObject)
} // namespace Kavio

// --- Class set-up -----------------------------------------------------------------

void RegisterClass_GameObject()
{
    // The base class has to be in the registry before a class that names it as its base.
    EnsureClassRegistered(EditorExtension::kClassID);
    Object::RegisterClass(GameObject::kClassID, EditorExtension::kClassID, "GameObject", sizeof(GameObject),
                          ProduceObjectOfClass<GameObject>, false);
}

void InitializeClass_GameObject()
{
    // GetGameObjectManager may have made the manager already; replacing it would lose the lists
    // that objects are linked into.
    if (!s_GameObjectState.manager)
        s_GameObjectState.manager = new Kavio::GameObjectManager();
}

void CleanupClass_GameObject()
{
    ResetGameObjectState();
    DestroyMessageHandler();
}

Kavio::GameObjectManager& GetGameObjectManager()
{
    // Creates the manager on demand, also after a reset, so the reference is valid. A reset
    // deletes the manager, so callers should not keep the reference across one.
    InitializeClass_GameObject();
    return *s_GameObjectState.manager;
}
