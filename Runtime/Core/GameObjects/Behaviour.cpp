#include "Runtime/Core/GameObjects/Behaviour.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"

Behaviour::Behaviour(MemoryLabel label, int creationMode) : Component(label, creationMode), m_Enabled(1), m_IsAdded(0)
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

void Behaviour::Deactivate(int deactivateMode)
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
}
