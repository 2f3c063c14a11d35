/*
 * Ties a component to its game object: name, active state, messages and world position are
 * forwarded through m_GameObject. Each of these methods resolves the reference first and has a
 * fallback for null, so a component without a game object can still be called. The hooks for
 * messages, destruction and deactivation do nothing here and exist for derived classes to
 * override.
 */
#include "Runtime/Core/GameObjects/Component.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace Kavio
{
Component::Component(MemoryLabel label, ObjectCreationMode creationMode) : EditorExtension(label, creationMode)
{
}

Component::~Component()
{
}

void Component::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    // Called for its effect, not its result: an id read from a file is resolved here.
    m_GameObject.Get();
}

void Component::CheckConsistency()
{
    GameObject* gameObject = m_GameObject.Get();
    if (!gameObject)
        return;
    // Membership is tested by address. Running off the end means the link goes one way only, from
    // component to game object, so the missing half is added below.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentPtrAtIndex(i) == this)
            return;
    }
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.",
                             GetClassName().c_str()),
                      gameObject->GetInstanceID());
    gameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    if (GameObject* gameObject = m_GameObject.Get())
        return gameObject->GetName();
    return GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SetName(name);
}

uint32_t Component::GetMessageMask()
{
    return 0;
}

void Component::OnMessageMaskChanged(uint32_t)
{
}

void Component::OnWillBeDestroyed()
{
}

void Component::Deactivate(DeactivateMode)
{
}

bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject && gameObject->IsActive();
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SendMessageToComponents(message, data);
}

Vector3f Component::GetWorldPosition() const
{
    GameObject* gameObject = m_GameObject.Get();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    // A transform at the origin gives the same value, so callers can't tell it from a missing one.
    return transform ? transform->GetPosition() : Vector3f::zero;
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    // Copies and compares skip the owner reference, so a copy's target stays with its own game
    // object.
    if (transfer.GetFlags() & kTransferCopyOrCompare)
        return;
    TransferLazyPtr(transfer, m_GameObject, "m_GameObject", kGameObjectMetaFlags);
}

KAVIO_INSTANTIATE_TRANSFER(Component)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Component)
} // namespace Kavio

void RegisterClass_Component()
{
    EnsureClassRegistered(EditorExtension::kClassID);
    Object::RegisterClass(Component::kClassID, EditorExtension::kClassID, "Component", sizeof(Component),
                          ProduceObjectOfClass<Component>, false);
}
