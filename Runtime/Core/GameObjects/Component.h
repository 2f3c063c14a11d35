#pragma once

// Kavio::Component (class 2): an object that belongs to exactly one game
// object. The game-object reference is lazily resolved (LazyPtr.h): read from
// a file it holds the id and is resolved at AwakeAfterLoad or first use.
//
// Every class derived from Component starts its virtual table with the 25
// slots declared here (Object's 21, then the four below). Main thread only.

#include "Runtime/Core/GameObjects/LazyPtr.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/BaseObject.h"

namespace Kavio
{
class GameObject;

class Component : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID::Component;
    static const char* GetClassStringStatic() { return "Component"; }
    static const char* GetTypeString() { return "Component"; }
    // Meta flags of the "m_GameObject" reference.
    static constexpr uint32_t kGameObjectMetaFlags = 0x10041;

    Component(MemoryLabel label, ObjectCreationMode creationMode);
    ~Component() override;

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // Slots 21-24.
    // The bits of the game object's message mask this class wants set.
    virtual uint32_t GetMessageMask();
    virtual void OnMessageMaskChanged(uint32_t mask);
    // Before the game object (or this component alone) is destroyed.
    virtual void OnWillBeDestroyed();
    // The game object stops being active (kNormal), or the component is
    // being destroyed (kDestroyingComponent), or its game object is
    // (kDestroyingGameObject); kKeepState leaves the component's state as it is.
    virtual void Deactivate(DeactivateMode deactivateMode);

    // Exported for every transfer kind (Component.cpp); subclasses call it
    // for their base part.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    GameObject* GetGameObjectPtr() const { return m_GameObject.Get(); }
    GameObject& GetGameObject() const { return *m_GameObject.Get(); }
    // The owning game object's id without resolving it.
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // Set by the game object when the component is attached or detached.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    void SetGameObjectInstanceIDInternal(int instanceID) { m_GameObject.SetInstanceID(instanceID); }

    bool IsActive() const;
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    Vector3f GetWorldPosition() const;

private:
    LazyPtr<GameObject> m_GameObject;
};
} // namespace Kavio

using Kavio::Component;

void RegisterClass_Component();

// The inline accessors above resolve LazyPtr<GameObject>, whose templates need
// the complete class by the end of every file that includes this one. After
// Component is complete, so the include works from either header first.
#include "Runtime/Core/GameObjects/GameObject.h"

