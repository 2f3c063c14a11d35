/*
 * Keeps a 2D material's friction and bounciness within their limits and passes both to the
 * transfer functions under fixed names. The setters clamp on entry. Transfer itself does not
 * clamp, so CheckConsistency applies the same limits to values that arrived that way.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Physics2D/Physics2DMath.h"

namespace
{
const float kMaximumFriction = 100000.0f;
// Both stored fields carry this meta flag in the type tree.
const TransferMetaFlags kMaterialFieldFlags = TransferMetaFlags(0x800);

using Physics2DMath::ClampTo;
} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode)
{
}

void PhysicsMaterial2D::Reset()
{
    NamedObject::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}

void PhysicsMaterial2D::CheckConsistency()
{
    NamedObject::CheckConsistency();
    // A friction of 250000 becomes 100000 and a bounciness of 1.5 becomes 1, the same results the
    // setters give, so both places must change together.
    m_Friction = ClampTo(m_Friction, 0.0f, kMaximumFriction);
    m_Bounciness = ClampTo(m_Bounciness, 0.0f, 1.0f);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = ClampTo(friction, 0.0f, kMaximumFriction);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = ClampTo(bounciness, 0.0f, 1.0f);
}

template <class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", kMaterialFieldFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kMaterialFieldFlags);
}

KAVIO_INSTANTIATE_TRANSFER(PhysicsMaterial2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(PhysicsMaterial2D)

void RegisterClass_PhysicsMaterial2D()
{
    // The base class goes first because the registration below names it as the parent.
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(PhysicsMaterial2D::kClassID, ClassID::NamedObject, "PhysicsMaterial2D",
                          sizeof(PhysicsMaterial2D), ProduceObjectOfClass<PhysicsMaterial2D>, false);
}
