#pragma once

// Kavio::GameObject (class 1): a named, tagged, layered container of
// components, and the lists of active game objects.
//
// Components are held as (class id at the time of adding, lazily resolved
// reference) pairs; class tests use the stored id, so components that do not
// qualify are never resolved or loaded. Activity in the hierarchy is cached
// per game object (255 = not computed) and recomputed by the activation pass.
//
// Hierarchy walks (activation, SetActiveRecursively) use an explicit stack,
// never recursion, so a deep hierarchy cannot overflow the stack; the loader
// refuses parent cycles (Transform::CheckConsistency), and the walks also stop
// at a game object met twice.
//
// Main thread only: resolving references may load objects, and the active
// lists, masks and caches have no lock. Rule violations are reported as errors
// with the game object's instance id and change nothing.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/ConstantString.h"

class Transform;
class AwakeAfterLoadQueue;

namespace Kavio
{
class GameObject;

// The active-list node: two links and the owner.
struct GameObjectListNode : ListNode
{
    GameObject* owner = nullptr;
};

struct ComponentPair
{
    int classID;
    LazyPtr<Component> component;
};

class GameObject : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID::GameObject;
    static const char* GetClassStringStatic() { return "GameObject"; }
    static const char* GetTypeString() { return "GameObject"; }
    static constexpr int kVersion = 4;
    static constexpr uint32_t kComponentMetaFlags = 0x10041;

    GameObject(MemoryLabel label, ObjectCreationMode creationMode);
    ~GameObject() override;

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Component queries.
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component.Get(); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component.Get(); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    const ComponentPair& GetComponentPairAtIndex(int index) const { return m_Component[index]; }
    Component* QueryComponentByClassID(int classID) const;
    Component* QueryComponentExactClassID(int classID) const;
    template <class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentByClassID(T::kClassID)); }
    Transform* QueryTransform() const;
    int GetComponentIndex(const Component* component) const;
    int CountDerivedComponents(int classID) const;

    // Lowest-level changes of the component list.
    void AddComponentInternal(Component* component);
    // The list itself, for a copy that fills it before any data moves
    // (cloning); nothing is told or awakened.
    dynamic_array<ComponentPair>& GetComponentListInternal() { return m_Component; }
    void RemoveComponentAtIndex(int index);

    // Messages.
    void SendMessageToComponents(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    uint32_t GetMessageMask() const { return m_MessageMask; }
    void RefreshMessageMask();

    // Attributes.
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    uint32_t GetLayerMask() const { return 1u << m_Layer; }

    // Activity.
    // The known state inline (the update walks ask once per behaviour call);
    // the walk up the parents out of line.
    bool IsActive() const { return m_ActiveCache <= 1 ? m_ActiveCache != 0 : ComputeActiveCache(); }
    bool IsSelfActive() const { return m_IsActive; }
    // The own flag alone, as a read leaves it (benchmarks and tools that
    // build objects as the loader does); nothing is recomputed or told.
    void SetSelfActiveInternal(bool active) { m_IsActive = active; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(DeactivateMode deactivateMode = DeactivateMode::kNormal);
    void SetActiveRecursively(bool active);
    void RefreshActivation();
    void ActivateAwakeRecursively(DeactivateMode deactivateMode, AwakeAfterLoadQueue& queue);
    bool IsActivating() const { return m_IsActivating; }
    bool IsDestroying() const { return m_IsDestroying; }
    void WillDestroyGameObject();
    void UpdateActiveGONode();
    const GameObjectListNode& GetActiveGONode() const { return m_ActiveGONode; }
    // The cache byte: 1 active, 0 inactive, 255 not yet computed (tests).
    uint8_t GetActiveCacheForTests() const { return m_ActiveCache; }

private:
    void ActivateAwakeRecursivelyInternal(DeactivateMode deactivateMode, AwakeAfterLoadQueue& queue);
    uint32_t ComputeMessageMask();
    bool ComputeActiveCache() const;

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_ActiveCache;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_MessageMask;
    ConstantString m_Name;
    GameObjectListNode m_ActiveGONode;
};

// The two lists of active game objects: tagged (m_Tag != 0) then untagged;
// new members join at the tail.
class GameObjectManager
{
public:
    List<GameObjectListNode> m_TaggedNodes;
    List<GameObjectListNode> m_ActiveNodes;
};
} // namespace Kavio

using Kavio::GameObject;

// The runtime always plays.
extern bool g_IsApplicationPlaying;
inline bool IsApplicationPlaying()
{
    return g_IsApplicationPlaying;
}

void RegisterClass_GameObject();
// GameObjectManager's life (the GameObject class's initialise and clean-up
// callbacks; the clean-up also frees the message registry).
void InitializeClass_GameObject();
void CleanupClass_GameObject();
Kavio::GameObjectManager& GetGameObjectManager();
