/*
 * Flattens the linked list of wind zones into plain records and later adds their pushes to
 * particle velocities. GatherWindZones stores world-space positions and directions with a strength
 * that already includes the pulse. Update works from those records and the state's bounds and does
 * not go back to the components. Gathering therefore has to come before Update, and an empty
 * record list makes Update return at once.
 */
#include "Runtime/Particles/ExternalForcesModule.h"

#include <cmath>

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Interfaces/TimeInterface.h"

void ExternalForcesModule::GatherWindZones(ParticleSystemState& state)
{
    const float time = GetTimeInterface().GetTimeSinceLevelLoad();
    WindZoneListNode& list = GetWindZoneList();
    // The list is circular and its head carries no zone, so a walk ends on coming back to the
    // head. Counting first lets the records be reserved in one go.
    size_t count = 0;
    for (WindZoneListNode* node = list.next; node && node != &list; node = node->next)
        ++count;
    state.windZones.clear();
    state.windZones.reserve(count);
    for (WindZoneListNode* node = list.next; node && node != &list; node = node->next)
    {
        WindZone& zone = *node->owner;
        Kavio::GameObject* gameObject = zone.GetGameObjectPtr();
        Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
        WindZoneRecord record;
        if (transform)
        {
            const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
            record.position = localToWorld.GetPosition();
            record.direction = localToWorld.GetAxisZ();
        }
        else
        {
            record.position = Vector3f::zero;
            record.direction = Vector3f(0.0f, 0.0f, 1.0f);
        }
        record.mode = zone.GetMode();
        record.radius = zone.GetRadius();
        // The cosines run at different speeds, so the gusts do not repeat in a simple rhythm.
        // Their sum times 0.333 stays within about -1 to 1. At time 0 the pulse is 0.999, so
        // magnitude 0.5 and main 2 give (1 + 0.4995) * 2 = 2.999.
        const float u = zone.GetWindPulseFrequency() * time * 3.1415927f;
        const float pulse = (std::cos(u) + std::cos(0.375f * u) + std::cos(0.05f * u)) * 0.333f;
        record.strength = (1.0f + pulse * zone.GetWindPulseMagnitude()) * zone.GetWindMain();
        state.windZones.push_back(record);
    }
}

void ExternalForcesModule::ReleaseWindZones(ParticleSystemState& state)
{
    state.windZones.free_and_clear();
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                  ParticleSystemParticles& ps, size_t first, size_t end, float dt) const
{
    if (state.windZones.empty() || end <= first)
        return;
    // Records are in world space, while particles that move with the transform are simulated in
    // its local space. The inverse brings zones into that space; otherwise the identity leaves
    // them as they are.
    Matrix4x4f m;
    m.SetIdentity();
    if (roState.moveWithTransform)
        InvertMatrix3x4(state.localToWorld.GetPtr(), m.GetPtr());
    AABB bounds;
    bounds.SetFromMinMax(state.minBounds, state.maxBounds);
    for (const WindZoneRecord& zone : state.windZones)
    {
        const Vector3f c = m.MultiplyPoint3(zone.position);
        const Vector3f d = m.MultiplyVector3(zone.direction);
        const float s = zone.strength * m_Multiplier;
        if (zone.mode == 1)
        {
            if (!IntersectAABBSphere(bounds, c, zone.radius))
                continue;
            const float k = s * dt;
            const float radius = zone.radius;
            const Vector3f* position = ps.position.data();
            Vector3f* velocity = ps.velocity.data();
            for (size_t i = first; i < end; ++i)
            {
                // Points from the particle to the centre, so a negative strength pushes outwards.
                // Very near the centre the direction becomes zero rather than dividing by almost
                // nothing.
                const Vector3f w = c - position[i];
                const float distance = Magnitude(w);
                const Vector3f n = distance > 0.00001f ? w / distance : Vector3f::zero;
                // distance / radius into [0, 1]; not a number (a zero radius
                // at the centre) counts as the rim, where the push is gone.
                float g = distance / radius;
                g = g > 0.0f ? (g < 1.0f ? g : 1.0f) : (g <= 0.0f ? 0.0f : 1.0f);
                // The falloff is quadratic: with radius 10, a particle at distance 5 has g = 0.5
                // and gets 0.75 of k, and one at 10 or beyond gets nothing.
                velocity[i] += n * (k * (1.0f - g * g));
            }
        }
        else if (zone.mode == 0)
        {
            // Every particle gets the same push, so it is computed once outside the loop.
            const Vector3f push = d * s * dt;
            Vector3f* velocity = ps.velocity.data();
            for (size_t i = first; i < end; ++i)
                velocity[i] += push;
        }
    }
}
