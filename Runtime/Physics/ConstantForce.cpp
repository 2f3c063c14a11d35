/*
 * Stores four vectors and hands them to the Rigidbody on the same game object at each fixed step.
 * The manager reaches the component through m_FixedUpdateNode, which AddToManager links into the
 * fixed update list and RemoveFromManager takes out again. The setters touch nothing but the
 * fields, so FixedUpdate is where a new value first has an effect.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const int kConstantForceExecutionOrder = -1;

void RegisterClass_ConstantForce()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::ConstantForce), int(ClassID::Behaviour), "ConstantForce",
                          int(sizeof(ConstantForce)), ProduceObjectOfClass<ConstantForce>, false);
}
} // namespace

ConstantForce::ConstantForce(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_Force(Vector3f::zero), m_RelativeForce(Vector3f::zero),
      m_Torque(Vector3f::zero), m_RelativeTorque(Vector3f::zero), m_FixedUpdateNode(this)
{
}

// The list node is a member of this object, so it has to be unlinked before the memory goes away,
// or the list would keep a dangling entry.
ConstantForce::~ConstantForce()
{
    m_FixedUpdateNode.RemoveFromList();
}

// The order of these calls is the stored layout, so reordering them would break existing data.
template <class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

KAVIO_INSTANTIATE_TRANSFER(ConstantForce)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ConstantForce)

void ConstantForce::Reset()
{
    Behaviour::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f::zero;
}

void ConstantForce::FixedUpdate()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Looked up at each step and not cached, so a body that is added or removed between steps is
    // noticed.
    Rigidbody* body = gameObject ? gameObject->QueryComponent<Rigidbody>() : nullptr;
    if (!body)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    // Zero vectors go to the body like any other: each call wakes it.
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, kConstantForceExecutionOrder);
}

void ConstantForce::RemoveFromManager()
{
    BehaviourManager::RemoveBehaviour(m_FixedUpdateNode);
}

void RegisterConstantForceClass()
{
    RegisterClassImplementation(int(ClassID::ConstantForce),
                                ClassCallbacks {RegisterClass_ConstantForce, nullptr, nullptr, nullptr});
}
