// Particle steps per second: one system of 100,000 particles, and 100
// systems of 1,000 on 8 workers, each against a plain structure-of-arrays
// loop of the same arithmetic (gravity into the velocities, the cleared
// animated velocities, lifetimes, positions, the bounds with their margin)
// on the same scheduler; and a curve's fast form against the key search.
// Run in a Release build: bench_particles --benchmark_filter=...

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Compares whole frames of the particle system with plain array loops doing the same step, and two
// ways of evaluating one curve. SetUpEngine installs the clock, the gravity and the job scheduler
// once; the engine side reads the first two through their interfaces, while the plain side repeats
// the same numbers and borrows only the scheduler. RunFrames builds its systems, steps them and
// destroys them again, so that no benchmark steps the systems of another. The curve benchmarks
// need none of this setup.
constexpr float kStep = 0.02f;

struct BenchClock : TimeInterface
{
    float GetDeltaTime() override { return kStep; }
};
struct BenchGravity : PhysicsInterface
{
    void GetGravity(Vector3f& out) override { out = Vector3f(0.0f, -9.81f, 0.0f); }
};
// The engine is handed pointers to these two, so they have static lifetime.
BenchClock s_Clock;
BenchGravity s_Gravity;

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
            GameObjectClassStartup::RegisterClassOwners();
            RegisterParticleSystemClass();
        }
    } startup;
    RunClassStartup(startup);
    SetTimeInterface(&s_Clock);
    SetPhysicsInterface(&s_Gravity);
    g_IsApplicationPlaying = false;
    // Both sides run their jobs here, which is why RunPlainFrames calls SetUpEngine although it
    // creates no particle system.
    CreateJobScheduler(8);
}

// A playing system holding `count` particles that outlive the benchmark,
// emitting no more; gravity on. In world space, so that its bounds come
// from its particles as the plain loop's do (in local space the procedural
// bounds are a few curve ranges).
ParticleSystem* MakeSystem(int count)
{
    Kavio::GameObject* go = CreateGameObject("Bench", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* system = go->QueryComponent<ParticleSystem>();
    system->SetSimulationSpace(1);
    // The limit is raised to `count` before Emit asks for that many.
    system->SetMaxNumParticles(count);
    system->SetEmissionRate(0.0f);
    // At 0.02 per step this is nominally 100,000 / 0.02 = 5,000,000 steps, so the count holds
    // while the benchmark runs.
    system->SetStartLifetime(100000.0f);
    system->SetGravityModifier(1.0f);
    system->GetShapeModule().SetEnabled(false);
    system->Emit(count);
    system->Play();
    return system;
}

// The arithmetic of one step over plain arrays.
struct PlainParticles
{
    explicit PlainParticles(size_t n)
        : position(n, Vector3f(0, 0, 0)), velocity(n, Vector3f(0, 0, 1)), animated(n, Vector3f(0, 0, 0)),
          lifetime(n, 100000.0f)
    {
    }
    // Raw pointers, as the engine's loops walk its arrays.
    void Step(float dt)
    {
        const Vector3f g = Vector3f(0.0f, -9.81f, 0.0f) * dt;
        size_t n = position.size();
        Vector3f* p = position.data();
        Vector3f* v = velocity.data();
        Vector3f* a = animated.data();
        float* life = lifetime.data();
        // The velocities are walked as one run of floats, x, y, z, x and so on, which relies on
        // Vector3f being exactly three packed floats.
        float* vf = &v[0].x;
        for (size_t k = 0; k < 3 * n; k += 3)
        {
            vf[k] += g.x;
            vf[k + 1] += g.y;
            vf[k + 2] += g.z;
        }
        std::memset(static_cast<void*>(a), 0, n * sizeof(Vector3f));
        for (size_t i = 0; i < n;)
        {
            life[i] -= dt;
            // The last particle fills the gap and is then aged itself, since `i` doesn't advance.
            // With four particles and index 1 expired, `n` drops to 3, particle 3 moves to index 1
            // and is examined next. A lifetime of exactly zero survives this step.
            if (life[i] < 0.0f)
            {
                --n;
                p[i] = p[n];
                v[i] = v[n];
                a[i] = a[n];
                life[i] = life[n];
                continue;
            }
            ++i;
        }
        // Shrinking a vector doesn't reallocate it, so the raw pointers taken at the top are still
        // good below.
        position.resize(n);
        velocity.resize(n);
        animated.resize(n);
        lifetime.resize(n);
        // __restrict promises that the three arrays don't overlap, which lets the compiler
        // vectorise the loop without checking for it.
        float* __restrict pf = &p[0].x;
        const float* __restrict vv = &v[0].x;
        const float* __restrict af = &a[0].x;
        for (size_t k = 0; k < 3 * n; ++k)
            pf[k] += (vv[k] + af[k]) * dt;
        Vector3f low = p[0], high = p[0];
        for (size_t i = 1; i < n; ++i)
        {
            low = Vector3f(std::min(low.x, p[i].x), std::min(low.y, p[i].y), std::min(low.z, p[i].z));
            high = Vector3f(std::max(high.x, p[i].x), std::max(high.y, p[i].y), std::max(high.z, p[i].z));
        }
        // The margin widens the box on both sides, so even a single particle gets one 1.42 across.
        minBounds = low - Vector3f(0.71f, 0.71f, 0.71f);
        maxBounds = high + Vector3f(0.71f, 0.71f, 0.71f);
    }
    std::vector<Vector3f> position, velocity, animated;
    std::vector<float> lifetime;
    Vector3f minBounds, maxBounds;
};

// Job entry point; `data` must point to a PlainParticles that no other job is stepping.
int PlainJob(void* data)
{
    static_cast<PlainParticles*>(data)->Step(kStep);
    return 0;
}

void RunPlain(std::vector<PlainParticles>& sets)
{
    JobScheduler* scheduler = GetJobScheduler();
    // The group is opened for as many jobs as are submitted below, one per set. A set is never
    // split, so 100,000 particles in one set run on a single worker, while 100 sets can spread
    // over all eight.
    const int group = scheduler->BeginGroup(int(sets.size()));
    for (PlainParticles& set : sets)
        scheduler->SubmitJob(group, PlainJob, &set, nullptr);
    // Jobs hold pointers into `sets`, so the function returns only when they are done; the next
    // frame may then step the same sets.
    scheduler->WaitForGroup(group);
}

void RunFrames(benchmark::State& state, int systems, int particles)
{
    SetUpEngine();
    std::vector<ParticleSystem*> made;
    for (int i = 0; i < systems; ++i)
        made.push_back(MakeSystem(particles));
    for (auto _ : state)
    {
        // The two calls together make one frame, and both are timed, so work started by the first
        // and completed by the second is counted.
        ParticleSystem::StartFrameUpdate();
        ParticleSystem::FinishFrameUpdate();
    }
    benchmark::DoNotOptimize(made[0]->GetState().minBounds);
    state.SetItemsProcessed(state.iterations() * int64_t(systems) * particles);
    // Counts frames, not systems: with 100 systems one step here covers all of them, whereas the
    // item count above covers 100 * 1,000 particles.
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (ParticleSystem* system : made)
        DestroyGameObjectHierarchy(system->GetGameObject());
}

void RunPlainFrames(benchmark::State& state, int systems, int particles)
{
    SetUpEngine();
    // Each set is a copy of the one prototype with arrays of its own, so the jobs share no data.
    std::vector<PlainParticles> sets(size_t(systems), PlainParticles {size_t(particles)});
    for (auto _ : state)
        RunPlain(sets);
    benchmark::DoNotOptimize(sets[0].minBounds);
    state.SetItemsProcessed(state.iterations() * int64_t(systems) * particles);
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OneSystemOf100000(benchmark::State& state)
{
    RunFrames(state, 1, 100000);
}
void BM_PlainLoopOf100000(benchmark::State& state)
{
    RunPlainFrames(state, 1, 100000);
}
void BM_HundredSystemsOf1000(benchmark::State& state)
{
    RunFrames(state, 100, 1000);
}
void BM_PlainLoopsOf1000TimesHundred(benchmark::State& state)
{
    RunPlainFrames(state, 100, 1000);
}

// A three-key curve evaluated at 4096 spread times: its fast form, and the
// key search of the animation curve.
MinMaxCurve MakeCurve()
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    const Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 2.0f), Keyframe(1.0f, 1.0f)};
    curve.maxCurve.Assign(keys, keys + 3);
    // Comes after the mode and the keys are set, so that the form used in the loop is made from
    // them.
    curve.Refresh();
    return curve;
}

std::vector<float> SpreadTimes()
{
    std::vector<float> times(4096);
    // The fixed seed gives both curve benchmarks the same times, in no sorted order.
    XorshiftRandom random(5);
    for (float& t : times)
        t = random.GetFloat();
    return times;
}

void BM_CurveFastForm(benchmark::State& state)
{
    MinMaxCurve curve = MakeCurve();
    const std::vector<float> times = SpreadTimes();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += curve.EvaluateInLoop(t, 0.5f);
        // Using the sum keeps the compiler from discarding the 4,096 evaluations behind it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}

void BM_CurveKeySearch(benchmark::State& state)
{
    MinMaxCurve curve = MakeCurve();
    const std::vector<float> times = SpreadTimes();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += curve.EvaluateFromCurves(t, 0.5f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
} // namespace

// These four do their work on worker threads while the main thread waits, so they are measured by
// wall clock; the main thread's CPU time would miss most of it. The curve benchmarks run on the
// calling thread and keep the default.
BENCHMARK(BM_OneSystemOf100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainLoopOf100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HundredSystemsOf1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainLoopsOf1000TimesHundred)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CurveFastForm);
BENCHMARK(BM_CurveKeySearch);

BENCHMARK_MAIN();
