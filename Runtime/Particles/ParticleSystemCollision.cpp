// The collision module's step inside a system's update, after the particles
// have moved: planes mode finds the first prepared plane each particle is
// within the radius of and answers with a damped reflection. A collision may
// shorten the particle's life, kill it when it leaves too slowly and fires
// the collision sub-emitters.

#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Reflected on the plane, damped, then keep of the normal part taken away.
Vector3f CollisionResponse(const Vector3f& value, const Vector3f& n, float damp, float keep)
{
    Vector3f f = (value - n * (2.0f * Dot(n, value))) * damp;
    return f - n * (keep * Dot(n, f));
}

// A collision sub-emitter's window: its first 0.0001 s of a 1 s cycle.
constexpr float kCollisionWindow = 0.0001f;
} // namespace

void ParticleSystem::UpdateCollision(ParticleSystemParticles& ps, size_t from, float step)
{
    (void)step;
    const CollisionModule& module = *m_CollisionModule;
    ps.collisionEventsEnabled = module.GetCollisionMessages();
    if (from >= ps.array_size() || module.GetType() != CollisionModule::kTypePlanes)
        return;
    const float keep = 1.0f - module.GetBounce();
    const float loss = module.GetEnergyLoss();
    const float minSpeed2 = module.GetMinKillSpeed() * module.GetMinKillSpeed();
    const float radius = module.GetParticleRadius();
    const float damp = 1.0f - module.GetDampen();
    const std::vector<ParticleCollisionPlane>& planes = module.GetPreparedPlanes();
    if (planes.empty())
        return;
    std::vector<SubEmitterEmitInfo>& collisionChildren = m_State.subEmitters[kSubEmitterCollision];

    for (size_t i = from; i < ps.array_size();)
    {
        const Vector3f P = ps.position[i];
        const ParticleCollisionPlane* plane = nullptr;
        for (const ParticleCollisionPlane& candidate : planes)
            if (Dot(candidate.normal, P) + candidate.distance <= radius)
            {
                plane = &candidate;
                break;
            }
        if (!plane)
        {
            ++i;
            continue;
        }
        const Vector3f& n = plane->normal;
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        const float s = Dot(n, P) + plane->distance;
        const float b = Dot(v, n);
        if (s > radius || b == 0.0f)
        {
            ++i;
            continue;
        }
        const float t = -(s - radius) / b;
        const Vector3f H = P + v * t;
        const Vector3f f = CollisionResponse(P - H, n, damp, keep);
        const Vector3f V = CollisionResponse(v, n, damp, keep);
        ps.position[i] = H + f;
        ps.velocity[i] = V - ps.animatedVelocity[i];
        for (size_t k = 0; k < collisionChildren.size(); ++k)
        {
            ParticleEmissionState emission;
            TriggerCollisionSubEmitter(emission, collisionChildren[k], ps, i, kSubEmitterCollision, int(k), 0.0f,
                                       kCollisionWindow, 1.0f);
        }
        ps.lifetime[i] -= ps.startLifetime[i] * loss;
        // Planes carry no collider: planes mode records no events.
        if (ps.lifetime[i] < 0.0f || SqrMagnitude(ps.velocity[i] + ps.animatedVelocity[i]) < minSpeed2)
        {
            KillParticle(ps, i);
            continue;
        }
        ++i;
    }
}
