/*
 * Keeps particle collision events in two buffers, one being filled through Add while the other is
 * read, and tells the game objects involved. SortByCollider works on the buffer being written, so
 * it has to run before Flip hands that buffer over; GetEvents and SendMessages both rely on the
 * events of one collider lying next to each other. Colliders are held as instance IDs and looked
 * up at each use, so a destroyed one drops out instead of leaving a dangling pointer.
 */
#include <algorithm>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The game object of the collider an event names: looked up without
// loading; null when the collider is gone or is no component of one.
Kavio::GameObject* ColliderGameObject(int colliderInstanceID)
{
    Object* object = Object::FindByInstanceID(colliderInstanceID);
    // An instance ID can name any kind of object, so the class is checked before the cast.
    if (!object || !object->IsDerivedFrom(int(ClassID::Component)))
        return nullptr;
    return static_cast<Kavio::Component*>(object)->GetGameObjectPtr();
}
} // namespace

void ParticleCollisionEvents::Init()
{
    m_Buffers[0].clear();
    m_Buffers[1].clear();
    m_WriteIndex = 0;
}

void ParticleCollisionEvents::Release()
{
    m_Buffers[0].free_and_clear();
    m_Buffers[1].free_and_clear();
}

void ParticleCollisionEvents::Flip()
{
    m_WriteIndex = (m_WriteIndex + 1) % 2;
    // The index goes 0, 1, 0 and so on. Only the buffer about to be filled loses its old events;
    // the one just filled stays intact for reading.
    m_Buffers[m_WriteIndex].free_and_clear();
}

void ParticleCollisionEvents::Add(const ParticleCollisionEvent& event)
{
    m_Buffers[m_WriteIndex].push_back(event);
}

void ParticleCollisionEvents::SortByCollider()
{
    dynamic_array<ParticleCollisionEvent>& events = m_Buffers[m_WriteIndex];
    // std::sort is not stable, so the events of one collider may change their order among
    // themselves.
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.colliderInstanceID < b.colliderInstanceID;
    });
}

int ParticleCollisionEvents::GetEvents(int gameObjectInstanceID, ParticleCollisionEventData* out, int max) const
{
    const dynamic_array<ParticleCollisionEvent>& events = GetReadBuffer();
    const auto belongs = [gameObjectInstanceID](const ParticleCollisionEvent& event) {
        Kavio::GameObject* owner = ColliderGameObject(event.colliderInstanceID);
        return owner && owner->GetInstanceID() == gameObjectInstanceID;
    };
    size_t i = 0;
    while (i < events.size() && !belongs(events[i]))
        ++i;
    int copied = 0;
    // Copying ends at the first event of another object or after max events, so out needs room for
    // max entries; a max of 0 or less copies nothing.
    for (; i < events.size() && copied < max && belongs(events[i]); ++i)
        out[copied++] = events[i].data;
    return copied;
}

void ParticleCollisionEvents::SendMessages(ParticleSystem& system) const
{
    // The runs' colliders first: a handler may destroy the system itself.
    const dynamic_array<ParticleCollisionEvent>& events = GetReadBuffer();
    dynamic_array<int> colliders(kMemTempAlloc);
    // Colliders 7, 7, 9 give 7, 9: one pair of messages for each run, not for each event.
    for (size_t i = 0; i < events.size(); ++i)
        if (i == 0 || events[i].colliderInstanceID != events[i - 1].colliderInstanceID)
            colliders.push_back(events[i].colliderInstanceID);
    const int systemObjectID = system.GetGameObjectInstanceID();
    for (int collider : colliders)
    {
        // Both looked up again for every message: a handler may destroy either.
        Kavio::GameObject* self = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(systemObjectID));
        Kavio::GameObject* other = ColliderGameObject(collider);
        if (!self || !other)
            continue;
        // Taken before the first message, because the pointer may dangle once the handlers have
        // run.
        const int otherID = other->GetInstanceID();
        MessageData toOther = MessageData::ObjectOfClass(int(ClassID::GameObject), self);
        other->SendMessageToComponents(kParticleCollisionEvent, toOther);
        self = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(systemObjectID));
        other = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(otherID));
        if (!self || !other)
            continue;
        MessageData toSelf = MessageData::ObjectOfClass(int(ClassID::GameObject), other);
        self->SendMessageToComponents(kParticleCollisionEvent, toSelf);
    }
}
