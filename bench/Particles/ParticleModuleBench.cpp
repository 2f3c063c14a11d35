// The particle modules of place and motion, one module step over 100,000
// particles each, beside a plain structure-of-arrays loop of the same
// formula in the same binary: the cone's start positions and directions,
// velocity over lifetime (random between two constants, so each particle
// derives its factors from its seed), a constant force, two wind zones (one
// directional, one sphere), the magnitude limit; and the flush of 1,024
// queued death events into a child system beside a plain loop writing the
// same particles.
// Run in a Release build: bench_particle_modules --benchmark_filter=...

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The store size and the item count for the module and plain runs alike; changing it keeps the
// pairs comparable.
constexpr size_t kCount = 100000;
// Shared by the clock, the force and wind modules and their plain loops, so both sides of a pair
// integrate over the same time.
constexpr float kStep = 0.02f;

// A constant step in place of real time, so the simulated work does not depend on how fast the
// machine runs.
struct BenchClock : TimeInterface
{
    float GetDeltaTime() override { return kStep; }
};
BenchClock s_Clock;

// Runs its body once per process, because the library may enter a benchmark function several times
// while it settles the iteration count. Memory and the class registration have to be in place
// before the flush benchmark creates game objects.
void SetUpEngine()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RecordMainThreadID();
    InitializeMemory();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            // The base registration comes first and the particle class is added to it; the flush
            // benchmark creates its components by that class's name.
            GameObjectClassStartup::RegisterClassOwners();
            RegisterParticleSystemClass();
        }
    } startup;
    RunClassStartup(startup);
    SetTimeInterface(&s_Clock);
    g_IsApplicationPlaying = false;
}

// A store of kCount particles moving along z at speed 1, of varied ages
// and seeds.
void FillStore(ParticleSystemParticles& ps)
{
    ps.Resize(kCount);
    // The fixed seed makes repeated fills identical, so a module and its plain loop start from the
    // same ages and seeds.
    XorshiftRandom random(3);
    for (size_t i = 0; i < kCount; ++i)
    {
        ps.position[i] = Vector3f::zero;
        ps.velocity[i] = Vector3f(0.3f, 0.0f, 1.0f);
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.5f, 0.0f);
        ps.startLifetime[i] = 5.0f;
        ps.lifetime[i] = 5.0f * random.GetFloat();
        ps.randomSeed[i] = random.Next();
    }
}

// The same particles as plain arrays.
struct Plain
{
    // Fills a real store and copies its arrays out, rather than repeating the start values, so a
    // change in FillStore reaches both sides of the comparison.
    Plain()
    {
        ParticleSystemParticles ps;
        FillStore(ps);
        position.assign(ps.position.begin(), ps.position.end());
        velocity.assign(ps.velocity.begin(), ps.velocity.end());
        animated.assign(ps.animatedVelocity.begin(), ps.animatedVelocity.end());
        lifetime.assign(ps.lifetime.begin(), ps.lifetime.end());
        startLifetime.assign(ps.startLifetime.begin(), ps.startLifetime.end());
        seed.assign(ps.randomSeed.begin(), ps.randomSeed.end());
    }
    std::vector<Vector3f> position, velocity, animated;
    std::vector<float> lifetime, startLifetime;
    std::vector<uint32_t> seed;
};

// Times one call of body per iteration over a store filled once before the loop. The store and the
// state persist between iterations, so results add up: a force keeps accelerating the same
// particles. A body may therefore also prepare the state on its first call and find it ready
// later.
template <class Body>
void RunModule(benchmark::State& state, Body body)
{
    SetUpEngine();
    ParticleSystemParticles ps;
    FillStore(ps);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState ss;
    ss.minBounds = Vector3f(-1.0f, -1.0f, -1.0f);
    ss.maxBounds = Vector3f(1.0f, 1.0f, 1.0f);
    for (auto _ : state)
    {
        body(ro, ss, ps);
        benchmark::ClobberMemory();
    }
    // Reading one particle after the loop, together with the clobber inside it, keeps the writes
    // from being optimised away.
    benchmark::DoNotOptimize(ps.velocity[kCount / 2]);
    state.SetItemsProcessed(state.iterations() * int64_t(kCount));
}

// The counterpart of RunModule with the same loop, clobber and item count, so that the two differ
// only in the body and the data layout. Here too the arrays carry over from one iteration to the
// next.
template <class Body>
void RunPlain(benchmark::State& state, Body body)
{
    Plain plain;
    for (auto _ : state)
    {
        body(plain);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(plain.velocity[kCount / 2]);
    state.SetItemsProcessed(state.iterations() * int64_t(kCount));
}

// --- Shape start: a cone of radius 1 and 25 degrees ---------------------------------------------

void BM_ShapeConeStart(benchmark::State& state)
{
    // Used with its default settings; the plain loop below spells out the cone as numbers.
    ShapeModule shape;
    RunModule(state, [&](const ParticleSystemReadOnlyState&, const ParticleSystemState& ss, ParticleSystemParticles& ps) {
        shape.Start(ss, ps, Matrix4x4f::identity, 0);
    });
}

void BM_PlainConeStart(benchmark::State& state)
{
    XorshiftRandom random;
    const Matrix4x4f m = Matrix4x4f::identity;
    const Vector3f scale(1.0f, 1.0f, 1.0f);
    // 25 degrees become about 0.436 radians, with sine 0.423 and cosine 0.906. They are computed
    // once, outside the particle loop.
    const float angle = 25.0f / 360.0f * 6.2831855f;
    const float sinA = std::sin(angle), cosA = std::cos(angle);
    RunPlain(state, [&](Plain& p) {
        Vector3f* position = p.position.data();
        Vector3f* velocity = p.velocity.data();
        for (size_t i = 0; i < kCount; ++i)
        {
            const float a = random.Range(0.0f, 6.2831855f);
            // The square root spreads the points evenly over the disc's area. A draw of 0.25 gives
            // radius 0.5, so a quarter of the points fall within half the radius, which is a
            // quarter of the area; without the root they would crowd the centre.
            const float r = std::sqrt(random.Range(0.0f, 1.0f));
            const Vector2f c(std::cos(a) * r, std::sin(a) * r);
            // The tilt grows with the distance from the axis: at the centre the direction is
            // straight along z, at radius 0.5 it leans about 13 degrees and at the rim the full
            // 25. Its length is 1 only at the rim, hence the division below.
            const Vector3f d(c.x * sinA, c.y * sinA, cosA);
            const float length = Magnitude(d);
            const Vector3f n = length > 0.00001f ? d / length : Vector3f::zero;
            // Replaces the direction and keeps the speed. The old velocity has to be read for its
            // length before it is overwritten.
            velocity[i] = m.MultiplyVector3(n * Magnitude(velocity[i]));
            // Adds to the position rather than setting it, so positions wander over the
            // iterations; the cost per particle does not depend on them.
            position[i] += m.MultiplyVector3(Scale(Vector3f(c.x, c.y, 0.0f), scale));
        }
    });
}

// --- Velocity over lifetime: random between two constants per axis --------------------------------

void BM_VelocityModule(benchmark::State& state)
{
    // The ranges differ per axis and are the ones written out as constants in the plain loop: -1
    // to 1, 0 to 2 and 1 to 3.
    VelocityModule velocity;
    velocity.GetX().SetTwoConstants(-1.0f, 1.0f);
    velocity.GetY().SetTwoConstants(0.0f, 2.0f);
    velocity.GetZ().SetTwoConstants(1.0f, 3.0f);
    RunModule(state, [&](const ParticleSystemReadOnlyState& ro, const ParticleSystemState& ss, ParticleSystemParticles& ps) {
        velocity.Update(ro, ss, ps, 0, kCount);
    });
}

void BM_PlainVelocity(benchmark::State& state)
{
    RunPlain(state, [](Plain& p) {
        Vector3f* animated = p.animated.data();
        const uint32_t* seed = p.seed.data();
        for (size_t i = 0; i < kCount; ++i)
        {
            // A fresh generator per particle, started from its stored seed, gives the same three
            // factors in every step without storing them. This seeding is a large part of the work
            // being compared.
            XorshiftRandom random(seed[i] + kParticleRandomVelocity);
            const float rx = random.GetFloat(), ry = random.GetFloat(), rz = random.GetFloat();
            // Blends the two constants of each axis by its factor. With all three factors at 0.25
            // the particle gains (-0.5, 0.5, 1.5). The sum grows from one iteration to the next
            // because nothing resets the animated velocity.
            animated[i] += Vector3f(-1.0f * (1.0f - rx) + 1.0f * rx, 0.0f * (1.0f - ry) + 2.0f * ry,
                                    1.0f * (1.0f - rz) + 3.0f * rz);
        }
    });
}

// --- Force: a constant acceleration --------------------------------------------------------------

void BM_ForceModule(benchmark::State& state)
{
    ForceModule force;
    force.GetX().SetConstant(0.5f);
    force.GetY().SetConstant(-9.81f);
    force.GetZ().SetConstant(0.0f);
    RunModule(state, [&](const ParticleSystemReadOnlyState& ro, const ParticleSystemState& ss, ParticleSystemParticles& ps) {
        force.Update(ro, ss, ps, 0, kCount, kStep);
    });
}

void BM_PlainForce(benchmark::State& state)
{
    RunPlain(state, [](Plain& p) {
        // The acceleration is the same for all particles, so its step is worked out once: (0.01,
        // -0.1962, 0) per iteration.
        const Vector3f dv = Vector3f(0.5f, -9.81f, 0.0f) * kStep;
        Vector3f* velocity = p.velocity.data();
        for (size_t i = 0; i < kCount; ++i)
            velocity[i] += dv;
    });
}

// --- Wind: a directional zone and a sphere zone over the particles -------------------------------

const WindZoneRecord kZones[2] = {{Vector3f::zero, Vector3f(0, 0, 1), 0, 20.0f, 2.0f},
                                  {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 1), 1, 4.0f, 3.0f}};

void BM_WindModule(benchmark::State& state)
{
    ExternalForcesModule wind;
    RunModule(state, [&](const ParticleSystemReadOnlyState& ro, ParticleSystemState& ss, ParticleSystemParticles& ps) {
        // The state lives as long as the run, so the zones are copied in the first iteration and
        // later ones pay just for the test.
        if (ss.windZones.empty())
            ss.windZones.assign(kZones, kZones + 2);
        wind.Update(ro, ss, ps, 0, kCount, kStep);
    });
}

void BM_PlainWind(benchmark::State& state)
{
    RunPlain(state, [](Plain& p) {
        Vector3f* velocity = p.velocity.data();
        const Vector3f* position = p.position.data();
        // A directional zone pushes alike everywhere, so one vector serves all particles and the
        // first pass needs no positions.
        const Vector3f push = kZones[0].direction * kZones[0].strength * kStep;
        for (size_t i = 0; i < kCount; ++i)
            velocity[i] += push;
        const WindZoneRecord& sphere = kZones[1];
        const float k = sphere.strength * kStep;
        for (size_t i = 0; i < kCount; ++i)
        {
            // Points from the particle to the zone's centre, so the push draws particles inwards.
            const Vector3f w = sphere.position - position[i];
            const float distance = Magnitude(w);
            const Vector3f n = distance > 0.00001f ? w / distance : Vector3f::zero;
            float g = distance / sphere.radius;
            // Holds the ratio at 1 beyond the radius, where the factor below becomes zero and the
            // zone has no effect. Without the cap the factor would turn negative and drive far
            // particles away.
            g = g < 1.0f ? g : 1.0f;
            // The fall-off is quadratic: full strength near the centre, 0.75 of it at half the
            // radius and none at the edge.
            velocity[i] += n * (k * (1.0f - g * g));
        }
    });
}

// --- The magnitude limit, constant -----------------------------------------------------------------

void BM_ClampVelocityModule(benchmark::State& state)
{
    ClampVelocityModule clamp;
    clamp.GetMagnitude().SetConstant(1.0f);
    clamp.SetDampen(0.5f);
    RunModule(state, [&](const ParticleSystemReadOnlyState& ro, const ParticleSystemState& ss, ParticleSystemParticles& ps) {
        clamp.Update(ro, ss, ps, 0, kCount);
    });
}

void BM_PlainClampVelocity(benchmark::State& state)
{
    RunPlain(state, [](Plain& p) {
        Vector3f* velocity = p.velocity.data();
        const Vector3f* animated = p.animated.data();
        const float limit = 1.0f, dampen = 0.5f;
        for (size_t i = 0; i < kCount; ++i)
        {
            // The limit applies to the total velocity, so the animated part is added before
            // measuring and taken off again when storing. For the start values the sum is (0.3,
            // 0.5, 1), with length about 1.158.
            const Vector3f v = velocity[i] + animated[i];
            float s = Magnitude(v);
            const Vector3f n = s > 0.00001f ? v / s : Vector3f::zero;
            // Removes a dampen share of the excess rather than all of it. With 0.5 the speed goes
            // from 1.158 to 1.079, then to about 1.039 in the next iteration, closing in on the
            // limit.
            if (limit < s)
                s = s * (1.0f - dampen) + limit * dampen;
            velocity[i] = n * s - animated[i];
        }
    });
}

// --- Flushing 1,024 death events into a child ------------------------------------------------------

void BM_FlushSubEmitterEvents(benchmark::State& state)
{
    SetUpEngine();
    Kavio::GameObject* parentObject = CreateGameObject("Parent", "Transform", "ParticleSystem", nullptr);
    Kavio::GameObject* childObject = CreateGameObject("Child", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& parent = *parentObject->QueryComponent<ParticleSystem>();
    ParticleSystem& child = *childObject->QueryComponent<ParticleSystem>();
    // With both emission rates at zero, the child's particles come from the queued events alone.
    parent.SetEmissionRate(0.0f);
    child.SetEmissionRate(0.0f);
    child.SetSimulationSpace(1);
    // Above the 1,024 particles of one flush; the child is cleared before each flush, so they do
    // not pile up towards this limit.
    child.SetMaxNumParticles(4096);
    child.GetShapeModule().SetEnabled(false);
    parent.GetSubModule().SetSubEmitter(4, PPtr<ParticleSystem>(&child));
    parent.GetSubModule().SetEnabled(true);
    parent.Play();
    SubEmitterEvent event = {};
    event.kind = kSubEmitterDeath;
    // One particle per event, which lets the item count below equal the number of events.
    event.count = 1;
    event.emissionInterval = 1.0f;
    event.emissionTime = 0.0001f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Clearing, starting the frame and queuing the events are untimed set-up, which leaves
        // SyncJobs as the measured step. The events go in after the frame has started, so that
        // this SyncJobs is the one to flush them.
        child.Clear(false);
        ParticleSystem::StartFrameUpdate();
        for (int i = 0; i < ParticleSystem::kMaxSubEmitterEvents; ++i)
        {
            event.position = Vector3f(float(i), 0.0f, 0.0f);
            // The z speed cycles through 0 to 7, which varies the directions, while y stays 1 so
            // that no velocity has zero length to normalise.
            event.velocity = Vector3f(0.0f, 1.0f, float(i & 7));
            parent.GetState().subEmitterEvents.push_back(event);
        }
        state.ResumeTiming();
        ParticleSystem::SyncJobs();
    }
    benchmark::DoNotOptimize(child.GetParticleCount());
    state.SetItemsProcessed(state.iterations() * ParticleSystem::kMaxSubEmitterEvents);
    // Closes the last frame started in the loop before the objects it used are destroyed.
    ParticleSystem::FinishFrameUpdate();
    DestroyGameObjectHierarchy(*parentObject);
    DestroyGameObjectHierarchy(*childObject);
}

// The particles those events make, written by a plain loop: the start
// values at the event's position, the direction turned onto its velocity.
void BM_PlainEventParticles(benchmark::State& state)
{
    const int n = ParticleSystem::kMaxSubEmitterEvents;
    const size_t count = size_t(n);
    std::vector<Vector3f> position(count), velocity(count), animated(count);
    std::vector<float> lifetime(count), size(count), rotation(count);
    std::vector<uint32_t> seed(count);
    XorshiftRandom random;
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            const Vector3f v(0.0f, 1.0f, float(i & 7));
            position[size_t(i)] = Vector3f(float(i), 0.0f, 0.0f);
            // Keeps the event's direction and sets the speed to 5: (0, 1, 0) becomes (0, 5, 0),
            // and (0, 1, 7) about (0, 0.71, 4.95).
            velocity[size_t(i)] = v / Magnitude(v) * 5.0f;
            animated[size_t(i)] = Vector3f::zero;
            const float f = random.GetFloat();
            // Varies the lifetime around 5 by half either way, from 2.5 at a factor of 0 towards
            // 7.5 at 1.
            lifetime[size_t(i)] = 5.0f * (0.5f + f);
            size[size_t(i)] = 1.0f;
            rotation[size_t(i)] = 0.0f;
            seed[size_t(i)] = random.Next();
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(velocity[3]);
    state.SetItemsProcessed(state.iterations() * n);
}
} // namespace

// Each module is registered just before its plain loop, so the pairs stand next to each other in
// the report.
BENCHMARK(BM_ShapeConeStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainConeStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VelocityModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVelocity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForceModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainForce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClampVelocityModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainClampVelocity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlushSubEmitterEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainEventParticles)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
