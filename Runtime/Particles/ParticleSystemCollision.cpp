// The collision module's step inside a system's update, after the particles
// have moved. Planes mode finds the first prepared plane each particle is
// within the radius of; world mode traces the particles' last steps through
// the physics scene in one batch (or, at medium and low quality, a budget of
// them along fixed-length probes whose static planes are cached by space
// cell, the rest looking the cache up). Each particle with a plane answers
// with a damped reflection, may lose life, die when it leaves too slowly,
// fire the collision sub-emitters and, in world mode, record an event.

#include <algorithm>
#include <limits>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Reflected on the plane, damped, then keep of the normal part taken away.
Vector3f CollisionResponse(const Vector3f& value, const Vector3f& n, float damp, float keep)
{
    // The response expects a unit normal. Value (1, -2, 0) on normal (0, 1, 0) with damp 0.5 and
    // keep 0.5 reflects to (1, 2, 0), is damped to (0.5, 1, 0) and ends as (0.5, 0.5, 0). A keep
    // of 0 leaves the normal part whole.
    Vector3f f = (value - n * (2.0f * Dot(n, value))) * damp;
    return f - n * (keep * Dot(n, f));
}

// A collision sub-emitter's window: its first 0.0001 s of a 1 s cycle.
constexpr float kCollisionWindow = 0.0001f;
// Marks an entry without a surface. It is only copied, never computed with, so the exact
// comparison in the response loop is reliable.
constexpr float kNoPlane = std::numeric_limits<float>::max();

// One particle's surface for this step.
struct CollisionEntry
{
    Vector3f normal = Vector3f::zero;
    float distance = kNoPlane;
    bool exact = false; // the plane came from a trace of this particle's own step
    int collider = -1;
    int body = -1;
};

Vector3f ToVector(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

void Store(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
} // namespace

// Handles particles [from, count) in two passes: the first fills a table of planes parallel to the
// particle arrays, the second answers them and may kill. Positions and planes are in simulation
// space, while physics traces and cache keys are in world space. With the cache, rayStart and
// rayBudget in the state carry the tracing position from call to call.
void ParticleSystem::UpdateCollision(ParticleSystemParticles& ps, size_t from, float step)
{
    CollisionModule& module = *m_CollisionModule;
    // Turning the messages off drops the events kept so far.
    if (ps.collisionEventsEnabled && !module.GetCollisionMessages())
        ps.collisionEvents.Init();
    // Set only after the test above, which needs the previous value to notice the switch to off,
    // and before the early returns, so the switch counts even when there is nothing to collide.
    ps.collisionEventsEnabled = module.GetCollisionMessages();
    const size_t count = ps.array_size();
    if (from >= count)
        return;
    const bool world = module.GetType() == CollisionModule::kTypeWorld;
    if (!world && module.GetType() != CollisionModule::kTypePlanes)
        return;
    RaycastInterface* raycast = world ? GetRaycastInterface() : nullptr;
    // Without the physics module world collision does nothing.
    if (world && !raycast)
        return;
    const std::vector<ParticleCollisionPlane>& planes = module.GetPreparedPlanes();
    if (!world && planes.empty())
        return;

    const float keep = 1.0f - module.GetBounce();
    const float loss = module.GetEnergyLoss();
    const float minSpeed2 = module.GetMinKillSpeed() * module.GetMinKillSpeed();
    const float radius = module.GetParticleRadius();
    const float damp = 1.0f - module.GetDampen();
    const bool useCache = module.GetQuality() > 0;
    const bool local = m_ReadOnlyState.moveWithTransform;
    const Matrix4x4f& toWorld = m_State.localToWorld;
    const Matrix4x4f& toLocal = m_State.worldToLocal;

    dynamic_array<CollisionEntry> table(kMemTempAlloc);
    // Indexed by particle, so entries below from stay unused and a removal must move the entries
    // just as it moves the particles.
    table.resize_initialized(count, CollisionEntry());
    int budget = m_State.rayBudget;
    size_t traceStart = from, traceEnd = count;

    if (!world)
    {
        // The first match in list order wins, not the nearest plane. A particle already behind a
        // plane has a negative distance and matches too.
        for (size_t i = from; i < count; ++i)
            for (const ParticleCollisionPlane& plane : planes)
                if (Dot(plane.normal, ps.position[i]) + plane.distance <= radius)
                {
                    table[i].normal = plane.normal;
                    table[i].distance = plane.distance;
                    // Zero instead of the default -1, because the event test below takes any
                    // non-zero collider as one to report.
                    table[i].collider = table[i].body = 0;
                    break;
                }
    }
    else
    {
        if (useCache)
        {
            // Resumes where the last traced range ended and wraps to from once that lies past the
            // end, so a small budget reaches the particles in turn.
            traceStart = size_t(m_State.rayStart) < count ? size_t(std::max(m_State.rayStart, 0)) : from;
            traceStart = std::max(traceStart, from);
            traceEnd = std::min(count, traceStart + size_t(std::max(budget, 0)));
        }
        const float probe = 4.0f * module.GetVoxelSize();
        dynamic_array<BatchedRaycast> segments(kMemTempAlloc);
        segments.reserve(traceEnd - traceStart);
        for (size_t i = traceStart; i < traceEnd; ++i)
        {
            // The particles have already moved, so the step's start is rebuilt by going back along
            // the whole velocity, own plus animated.
            const Vector3f move = (ps.velocity[i] + ps.animatedVelocity[i]) * step;
            Vector3f start = ps.position[i] - move;
            Vector3f end = ps.position[i];
            if (useCache)
            {
                const float length = Magnitude(move);
                // The probe reaches four cells whatever the speed: with a cell size of 0.5, a move
                // of 0.1 is stretched to 2. A particle at rest gets a zero-length segment instead
                // of a division by zero.
                end = length > 0.0f ? start + move * (probe / length) : start;
            }
            table[i] = CollisionEntry();
            table[i].exact = !useCache;
            if (local)
            {
                start = toWorld.MultiplyPoint3(start);
                end = toWorld.MultiplyPoint3(end);
            }
            BatchedRaycast segment;
            // Results name the segment, not the particle. The two differ by traceStart, so the
            // particle's index travels with the segment.
            segment.userData = uint32_t(i);
            Store(segment.from, start);
            Store(segment.to, end);
            segments.push_back(segment);
        }
        if (!segments.empty())
        {
            dynamic_array<BatchedRaycastResult> hits(kMemTempAlloc);
            hits.resize_uninitialized(segments.size());
            const int hitCount =
                raycast->BatchIntersect(segments, hits.data(), int(module.GetCollidesWith().m_Bits), useCache);
            for (int h = 0; h < hitCount; ++h)
            {
                const BatchedRaycastResult& hit = hits[size_t(h)];
                if (hit.index < 0 || size_t(hit.index) >= segments.size())
                    continue;
                const BatchedRaycast& segment = segments[size_t(hit.index)];
                Vector3f point = ToVector(hit.hit.point), normal = ToVector(hit.hit.normal);
                if (local)
                {
                    point = toLocal.MultiplyPoint3(point);
                    normal = toLocal.MultiplyVector3(normal);
                }
                CollisionEntry& entry = table[segment.userData];
                entry.normal = normal;
                // Chosen so that Dot(normal, p) + distance is 0 on the surface: a floor at height
                // 2 with normal (0, 1, 0) gives -2, and a point at height 3 gives 1.
                entry.distance = -Dot(normal, point);
                entry.collider = hit.hit.collider;
                entry.body = hit.hit.body;
                if (useCache)
                {
                    // The key is the world-space segment, as in the lookup below, while the stored
                    // plane is in simulation space and is used there without conversion.
                    const Vector3f start = ToVector(segment.from);
                    module.GetPlaneCache().Insert(
                        start, ToVector(segment.to) - start,
                        ParticleCollisionPlane {entry.normal, entry.distance, entry.collider, entry.body},
                        module.GetVoxelSize());
                }
            }
        }
        // The rest of the range asks the cache.
        if (useCache)
            for (size_t i = from; i < count; ++i)
            {
                // A traced particle keeps its own result, even a miss.
                if (i >= traceStart && i < traceEnd)
                    continue;
                const Vector3f move = (ps.velocity[i] + ps.animatedVelocity[i]) * step;
                Vector3f previous = ps.position[i] - move, position = ps.position[i];
                if (local)
                {
                    previous = toWorld.MultiplyPoint3(previous);
                    position = toWorld.MultiplyPoint3(position);
                }
                ParticleCollisionPlane plane;
                if (module.GetPlaneCache().Find(previous, position - previous, module.GetVoxelSize(), plane))
                {
                    CollisionEntry& entry = table[i];
                    entry.normal = plane.normal;
                    entry.distance = plane.distance;
                    entry.exact = false;
                    entry.collider = plane.colliderInstanceID;
                    entry.body = plane.bodyInstanceID;
                }
            }
    }

    std::vector<SubEmitterEmitInfo>& collisionChildren = m_State.subEmitters[kSubEmitterCollision];
    const float offset = world ? 0.00001f : radius;
    // The size is read again on each pass because kills shrink the store, and i advances only when
    // particle i survives or is skipped.
    for (size_t i = from; i < ps.array_size();)
    {
        const CollisionEntry entry = table[i];
        if (entry.distance == kNoPlane)
        {
            ++i;
            continue;
        }
        const Vector3f& n = entry.normal;
        const Vector3f P = ps.position[i];
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        Vector3f H;
        if (world)
        {
            const Vector3f move = v * step;
            // Negative when the step heads into the surface. A cached plane is ignored when the
            // particle moves away from it.
            const float a = Dot(move, n);
            // A step along the plane has no crossing (and would make t NaN).
            if ((!entry.exact && a >= 0.0f) || a == 0.0f)
            {
                ++i;
                continue;
            }
            // The fraction of the step at which the plane is crossed. For a floor at 0, a fall
            // from 0.3 to -0.1 gives -(0.3) / -0.4 = 0.75. A cached plane may lie beyond this
            // step, so only there must t be within 0 to 1.
            const float t = -(entry.distance + Dot(n, P - move)) / a;
            if (!entry.exact && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            // The contact point is lifted slightly off the surface along the normal.
            H = (P - move) + move * t + n * offset;
        }
        else
        {
            const float s = Dot(n, P) + entry.distance;
            const float b = Dot(v, n);
            if (s > radius || b == 0.0f)
            {
                ++i;
                continue;
            }
            // Slides the particle along its velocity until it is exactly radius from the plane.
            // With radius 0.5, s 0.3 and b -2 the factor is -0.1, which backs it up by 0.2 along
            // the normal.
            H = P + v * (-(s - radius) / b);
        }
        // The part of the move beyond the contact point is answered like the velocity, so the
        // particle ends the step on its bounced path.
        const Vector3f f = CollisionResponse(P - H, n, damp, keep);
        const Vector3f V = CollisionResponse(v, n, damp, keep);
        ps.position[i] = H + f;
        // The response covers the whole velocity, so the animated part is taken out again and the
        // sum of both equals V.
        ps.velocity[i] = V - ps.animatedVelocity[i];
        for (size_t k = 0; k < collisionChildren.size(); ++k)
        {
            // A fresh state for each child and collision, so no emission progress carries over
            // between them.
            ParticleEmissionState emission;
            TriggerCollisionSubEmitter(emission, collisionChildren[k], ps, i, kSubEmitterCollision, int(k), 0.0f,
                                       kCollisionWindow, 1.0f);
        }
        // The loss is a share of the starting lifetime, not of what remains: at 0.2 a particle
        // born with 5 s loses 1 s at each collision.
        ps.lifetime[i] -= ps.startLifetime[i] * loss;
        // Planes carry no collider: planes mode records no events.
        if (ps.collisionEventsEnabled && entry.collider != 0)
        {
            ParticleCollisionEvent event;
            // Events are given in world space, with the velocity from before the bounce.
            event.data.intersection = local ? toWorld.MultiplyPoint3(H) : H;
            event.data.normal = local ? toWorld.MultiplyVector3(n) : n;
            event.data.velocity = local ? toWorld.MultiplyVector3(v) : v;
            event.data.colliderInstanceID = entry.collider;
            event.colliderInstanceID = entry.collider;
            ps.collisionEvents.Add(event);
        }
        if (ps.lifetime[i] < 0.0f || SqrMagnitude(ps.velocity[i] + ps.animatedVelocity[i]) < minSpeed2)
        {
            // KillParticle moves the last particle into slot i, so its entry must move too, and
            // before the store shrinks. Otherwise the moved particle, handled next at the same i,
            // would answer the dead one's plane.
            table[i] = table[ps.array_size() - 1];
            KillParticle(ps, i);
            continue;
        }
        ++i;
    }
    if (ps.collisionEventsEnabled)
        ps.collisionEvents.SortByCollider();

    if (world)
    {
        const int traced = int(traceEnd - traceStart);
        // Advances by the whole budget, not by the number traced. With 40 particles, a start of 30
        // and a budget of 30, ten are traced, the start becomes 60 and 20 rays remain; the next
        // step wraps and spends those from the front.
        m_State.rayStart = int(traceStart) + budget;
        m_State.rayBudget = std::max(budget - traced, 0);
    }
}
