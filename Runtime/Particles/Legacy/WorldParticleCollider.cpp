/*
 * Treats the last step of each moving particle as a ray through the colliders, reflects the
 * particles that hit, and removes those left too slow or without energy. Update casts in world
 * space and turns the results back into the emitter's space when the particles are local.
 * Positions must already include this frame's movement, because the start of the ray is found by
 * stepping back from them. Collision messages are sent from inside the loop, so objects are passed
 * by instance ID and the particle slot is read anew afterwards.
 */
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Serialize/SerializeMath.h"

namespace
{
Kavio::GameObject* HitGameObject(int colliderInstanceID)
{
    // The ID may find nothing or something other than a Component, so the class is checked before
    // the cast; both cases give null.
    Object* object = Object::FindByInstanceID(colliderInstanceID);
    if (!object || !object->IsDerivedFrom(int(ClassID::Component)))
        return nullptr;
    return static_cast<Kavio::Component*>(object)->GetGameObjectPtr();
}

// "OnParticleCollision" to this game object (about the one hit), then to the
// one hit (about this one); both are looked up again before each message, as
// a handler may destroy either.
void SendParticleCollision(int selfID, int colliderInstanceID)
{
    Kavio::GameObject* self = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(selfID));
    Kavio::GameObject* other = HitGameObject(colliderInstanceID);
    if (!self || !other)
        return;
    // Taken before the first message, since the pointer may dangle after it.
    const int otherID = other->GetInstanceID();
    MessageData toSelf = MessageData::ObjectOfClass(int(ClassID::GameObject), other);
    self->SendMessageToComponents(kParticleCollisionEvent, toSelf);
    self = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(selfID));
    other = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(otherID));
    if (!self || !other)
        return;
    MessageData toOther = MessageData::ObjectOfClass(int(ClassID::GameObject), self);
    other->SendMessageToComponents(kParticleCollisionEvent, toOther);
}
} // namespace

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode)
{
}

void WorldParticleCollider::Reset()
{
    Component::Reset();
    bounceFactor = 0.5f;
    collisionEnergyLoss = 0.0f;
    collidesWith = BitField(0xFFFFFFFFu);
    sendCollisionMessage = false;
    minKillVelocity = 0.0f;
}

template <class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(bounceFactor, "m_BounceFactor");
    transfer.Transfer(collisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(collidesWith, "m_CollidesWith");
    transfer.Transfer(sendCollisionMessage, "m_SendCollisionMessage");
    // Pads after the one-byte bool so that the next float is stored aligned.
    transfer.Align();
    transfer.Transfer(minKillVelocity, "m_MinKillVelocity");
}

KAVIO_INSTANTIATE_TRANSFER(WorldParticleCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(WorldParticleCollider)

void WorldParticleCollider::Update(LegacyParticleArray& particles, PrivateParticleInfo& info, float deltaTime)
{
    RaycastInterface* raycast = GetRaycastInterface();
    if (!raycast)
        return;
    // Squared to compare without a square root; at 0 no particle is removed for its speed.
    const float minKill2 = minKillVelocity * minKillVelocity;
    const bool local = !info.useWorldSpace;
    Vector3f origin(0.0f, 0.0f, 0.0f);
    Matrix3x3f rotation;
    rotation.SetIdentity();
    Kavio::GameObject* go = GetGameObjectPtr();
    // Only rotation and position are applied, not scale. Without a transform the identity stays,
    // and local particles are treated as world ones.
    if (local)
        if (Transform* transform = go ? go->QueryTransform() : nullptr)
        {
            origin = transform->GetPosition();
            QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        }
    const int selfID = go ? go->GetInstanceID() : 0;

    // The index advances in the body only, because a removal fills slot i with a particle that
    // still has to be tested.
    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        Vector3f step = p.velocity * deltaTime;
        Vector3f position = p.position;
        if (local)
        {
            step = rotation.MultiplyVector3(step);
            position = rotation.MultiplyVector3(position) + origin;
        }
        const Vector3f start = position - step;
        const float length = Magnitude(step);
        // Prevents a division by a length near zero; a deltaTime of 0 ends here too.
        if (length < 0.00001f)
        {
            ++i;
            continue;
        }
        Ray ray;
        ray.m_Origin = start;
        ray.m_Direction = step / length;
        RaycastHitRecord hit {};
        // Half the size is added so that the particle's edge hits, not its centre: a step of 1
        // with size 0.2 casts 1.1.
        if (!raycast->Raycast(ray, length + 0.5f * p.size, int(collidesWith.m_Bits), hit))
        {
            ++i;
            continue;
        }
        const Vector3f normal(hit.normal[0], hit.normal[1], hit.normal[2]);
        const Vector3f point(hit.point[0], hit.point[1], hit.point[2]);
        // The bounce factor scales the whole velocity, sliding part included. With factor 0.5 and
        // normal (0, 1, 0), (4, -2, 0) becomes (2, -1, 0) and reflects to (2, 1, 0).
        const Vector3f v = (local ? rotation.MultiplyVector3(p.velocity) : p.velocity) * bounceFactor;
        Vector3f velocity = v - normal * (2.0f * Dot(v, normal));
        // Slightly more than half the size, which leaves a small gap to the surface.
        Vector3f placed = point + normal * (0.51f * p.size);
        if (local)
        {
            // The transpose of a rotation is its inverse. The origin is subtracted from the
            // position only, as a velocity has no place.
            velocity = rotation.MultiplyVector3Transpose(velocity);
            placed = rotation.MultiplyVector3Transpose(placed - origin);
        }
        p.velocity = velocity;
        p.position = placed;
        if (sendCollisionMessage)
            SendParticleCollision(selfID, hit.collider);
        // A handler may have changed the particles: the slot is read again.
        if (i >= particles.size())
            break;
        LegacyParticle& after = particles[i];
        after.energy -= collisionEnergyLoss;
        // Written as a negation so that a NaN energy also removes the particle.
        if (!(after.energy > 0.0f) || SqrMagnitude(after.velocity) < minKill2)
        {
            // The last particle takes the freed slot, so order is not kept.
            after = particles.back();
            particles.resize_uninitialized(particles.size() - 1);
            continue;
        }
        info.aabb.Encapsulate(after.position);
        ++i;
    }
}
