// The older particle components: 100 emitters of 1,000 particles and one of
// 16,250 stepped by the frame entry point (animator on, emission off) beside
// a plain loop of the same arithmetic (ageing, damping and force, the
// rotation-axis term, position, growth, bounds, rotation) on the same data;
// and the back-to-front order of 16,250 particles by the renderer's sort
// beside the exchange sort it replaces (same order). Run in a Release
// build: bench_legacy_particles --benchmark_filter=...

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/Legacy/LegacyParticleGeometry.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

namespace
{
// Steps the engine's emitters and a hand-written loop from the same starting particles, and sorts
// one shuffled array in two ways. The engine side gets its time step from a clock installed by
// SetUpEngine, the plain loop straight from this constant, so both advance by the same amount.
// MakeEmitters replaces the emitters of the previous run before each new one, while the plain loop
// and the sorts keep their data in locals. Item counts are particles per iteration, for example
// 100 * 1,000 = 100,000.
constexpr float kStep = 0.02f;

struct BenchClock : TimeInterface
{
    float GetDeltaTime() override { return kStep; }
};
// The engine keeps a pointer to this clock, so it has static lifetime.
BenchClock s_Clock;

void SetUpEngine()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, and two benchmarks share this setup, so only the first call does the work.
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
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterLegacyParticleClasses();
        }
    } startup;
    RunClassStartup(startup);
    SetTimeInterface(&s_Clock);
}

std::vector<ScriptParticle> LongLivedParticles(int count)
{
    std::vector<ScriptParticle> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ScriptParticle& p = out[size_t(i)];
        p = ScriptParticle {};
        p.position = Vector3f(float(i % 37), float(i % 11), float(i % 5));
        p.velocity = Vector3f(1.0f, 2.0f, 0.5f);
        p.size = 0.1f;
        // At 1e9 neighbouring floats are 64 apart, so subtracting 0.02 rounds back to 1e9. The
        // particles never age out, and the count stays constant however many iterations run.
        p.energy = p.startEnergy = 1e9f;
        p.color[0] = p.color[1] = p.color[2] = p.color[3] = 1.0f;
    }
    return out;
}

// Emitters that keep their particles: emission off, animator damping 0.9
// and a force, colour animation off (the plain loop has no colour keys).
std::vector<ParticleEmitter*> MakeEmitters(int emitters, int particles)
{
    // Remembers the objects of the previous call. They are destroyed first because
    // UpdateAllEmitters takes no list: 100 emitters left over from one benchmark would otherwise
    // be stepped along with the single large one of the next.
    static std::vector<Kavio::GameObject*> s_Made;
    for (Kavio::GameObject* go : s_Made)
        DestroyGameObjectHierarchy(*go);
    s_Made.clear();
    std::vector<ParticleEmitter*> out;
    const std::vector<ScriptParticle> source = LongLivedParticles(particles);
    for (int e = 0; e < emitters; ++e)
    {
        Kavio::GameObject* go =
            CreateGameObject("Legacy", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr);
        s_Made.push_back(go);
        auto* emitter = go->QueryComponent<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        emitter->WriteParticles(source.data(), particles);
        auto* animator = go->QueryComponent<ParticleAnimator>();
        animator->doesAnimateColor = false;
        animator->damping = 0.9f;
        animator->force = Vector3f(0.0f, -1.0f, 0.0f);
        out.push_back(emitter);
    }
    return out;
}

void FrameEntryPoint(benchmark::State& state, int emitters, int particles)
{
    SetUpEngine();
    // The returned pointers aren't needed; the emitters stay alive through the objects held in
    // MakeEmitters.
    MakeEmitters(emitters, particles);
    for (auto _ : state)
        ParticleEmitter::UpdateAllEmitters();
    state.SetItemsProcessed(state.iterations() * int64_t(emitters) * particles);
}

// The animator's arithmetic over the same records, without the components.
void PlainLoop(benchmark::State& state, int emitters, int particles)
{
    const std::vector<ScriptParticle> source = LongLivedParticles(particles);
    std::vector<std::vector<LegacyParticle>> arrays(static_cast<size_t>(emitters));
    for (auto& array : arrays)
        for (const ScriptParticle& s : source)
            array.push_back(LegacyParticle {s.position, s.velocity, s.size, 0.0f, 0.0f, s.energy, s.startEnergy,
                                            PackedColorRGBA(255, 255, 255, 255)});
    XorshiftRandom random(2);
    for (auto _ : state)
    {
        for (auto& array : arrays)
        {
            LegacyParticleBounds bounds;
            // The factors turn per-second rates into per-step ones: 0.9 to the power 0.02 is about
            // 0.9979, and 50 such steps, one second, multiply back to 0.9. Growth of 1 gives a
            // factor of 1, so sizes are multiplied but don't change.
            const float damp = std::pow(0.9f, kStep), grow = std::pow(1.0f, kStep);
            // With a zero axis the cross product below adds nothing to the velocity, but its
            // arithmetic stays in the loop.
            const Vector3f forceStep = Vector3f(0.0f, -1.0f, 0.0f) * kStep, axisStep = Vector3f::zero;
            for (size_t i = 0; i < array.size();)
            {
                LegacyParticle& p = array[i];
                p.energy -= kStep;
                // A dead particle is overwritten by the last one and the array shrinks, which
                // costs no shifting but changes the order. `i` stays put so that the particle
                // moved in is aged too. Written as a negation, the test also removes a particle
                // whose energy is NaN.
                if (!(p.energy > 0.0f))
                {
                    p = array.back();
                    array.pop_back();
                    continue;
                }
                p.velocity = p.velocity * damp + forceStep + LegacyRandom::PointInsideBox(random, Vector3f::zero);
                p.velocity += Cross(axisStep, p.velocity);
                // Uses the velocity just updated. In the first step y goes from 2 to 2 * 0.9979 -
                // 0.02, about 1.976, and the position rises by about 0.0395.
                p.position += p.velocity * kStep;
                p.size *= grow;
                bounds.Encapsulate(p.position);
                p.rotation += kStep * p.angularVelocity;
                ++i;
            }
            benchmark::DoNotOptimize(bounds);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(emitters) * particles);
}

void BM_LegacyEmitters_100x1000(benchmark::State& state) { FrameEntryPoint(state, 100, 1000); }
void BM_PlainLoop_100x1000(benchmark::State& state) { PlainLoop(state, 100, 1000); }
void BM_LegacyEmitter_16250(benchmark::State& state) { FrameEntryPoint(state, 1, 16250); }
void BM_PlainLoop_16250(benchmark::State& state) { PlainLoop(state, 1, 16250); }

LegacyParticleArray ShuffledParticles()
{
    LegacyParticleArray particles(kMemParticles);
    // The fixed seed gives both sorts the same input order.
    XorshiftRandom random(7);
    for (int i = 0; i < ParticleEmitter::kMaxParticles; ++i)
    {
        LegacyParticle p {};
        p.position = Vector3f(0.0f, 0.0f, -100.0f * random.GetFloat());
        particles.push_back(p);
    }
    return particles;
}

void BM_Mode2Sort_16250(benchmark::State& state)
{
    const LegacyParticleArray shuffled = ShuffledParticles();
    LegacyParticleArray particles(kMemParticles);
    std::vector<float> depths;
    for (auto _ : state)
    {
        // Sorting happens in place, so each iteration needs the shuffled order back. The exchange
        // sort makes the same copy inside its timed loop, which keeps the two comparable.
        particles.assign(shuffled.begin(), shuffled.end());
        // With the identity matrix the depth is the particle's own z, the key the exchange sort
        // reads directly. `depths` lives outside the loop so that its storage can be reused.
        SortLegacyParticlesBackToFront(particles, Matrix4x4f::identity, depths);
        benchmark::DoNotOptimize(particles.data());
    }
}

// The exchange sort as the renderer once walked it.
void BM_Mode2ExchangeSort_16250(benchmark::State& state)
{
    const LegacyParticleArray shuffled = ShuffledParticles();
    LegacyParticleArray particles(kMemParticles);
    std::vector<float> depths(shuffled.size());
    for (auto _ : state)
    {
        particles.assign(shuffled.begin(), shuffled.end());
        for (size_t i = 0; i < particles.size(); ++i)
            depths[i] = particles[i].position.z;
        size_t i = 0;
        // Walks forward while neighbours are in order, and after a swap steps back to compare the
        // moved particle with the one before it. Depths -1, -3, -2 become -3, -1, -2 and then -3,
        // -2, -1: lowest z first. The strict comparison leaves equal depths in their order, and `i
        // + 1` keeps empty and one-element arrays out of the loop.
        while (i + 1 < particles.size())
        {
            if (depths[i + 1] < depths[i])
            {
                // Depths and particles must move together, since depths[i] is the key of
                // particles[i].
                std::swap(depths[i], depths[i + 1]);
                std::swap(particles[i], particles[i + 1]);
                if (i > 0)
                    --i;
            }
            else
                ++i;
        }
        benchmark::DoNotOptimize(particles.data());
    }
}
} // namespace

BENCHMARK(BM_LegacyEmitters_100x1000);
BENCHMARK(BM_PlainLoop_100x1000);
BENCHMARK(BM_LegacyEmitter_16250);
BENCHMARK(BM_PlainLoop_16250);
BENCHMARK(BM_Mode2Sort_16250);
// The count is fixed because the cost is quadratic: a random order of 16,250 needs about 16,250 *
// 16,250 / 4, or 66 million, swaps per iteration.
BENCHMARK(BM_Mode2ExchangeSort_16250)->Iterations(2);

BENCHMARK_MAIN();
