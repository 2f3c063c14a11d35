// World-mode particle collision through the physics module's raycast batch:
// one system of 4,096 particles falling onto a floor of 256 static unit
// boxes (a 16 x 16 grid, 2 m apart, with gaps between them: as many shapes
// as a batch tries), bouncing off
// them for ever (bounce 1, no life lost). Beside each other in one binary:
// high quality, which traces every particle's step every frame, and medium
// quality, which traces a budget of 256 particles a frame along probes of
// four cells and looks the other particles' planes up in the cell cache.
// The same particles and frames of 1/60 s for both; the systems are made
// afresh for each, so the cache starts empty.
//
// Counters: "frames/s", and "collisions" per frame (particles whose
// velocity turned upwards in the frame; both modes find the floor).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr int kParticles = 4096;
constexpr int kBudget = 256;

struct BenchClock : TimeInterface
{
    float GetDeltaTime() override { return kStep; }
};
struct BenchQuality : QualitySettingsInterface
{
    int GetParticleRaycastBudget() const override { return kBudget; }
};
BenchClock s_Clock;
BenchQuality s_Quality;

void SetUpEngine()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RecordMainThreadID();
    SetLogDiscarded(true);
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterPhysicsModule();
            RegisterParticleSystemClass();
        }
    } startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    PhysicsManager* manager = static_cast<PhysicsManager*>(ProduceManagerFromCode(int(ClassID::PhysicsManager)));
    SetGameManagerAt(kPhysicsManagerSlot, manager);
    SetTimeInterface(&s_Clock);
    SetQualitySettingsInterface(&s_Quality);
    g_IsApplicationPlaying = false;
    CreateJobScheduler(8);
    for (int i = 0; i < 256; ++i)
    {
        Kavio::GameObject* go = CreateGameObject("Floor", "Transform", nullptr);
        go->QueryTransform()->SetPosition(Vector3f(float(i % 16) * 2.0f, -0.5f, float(i / 16) * 2.0f));
        AddComponent(*go, int(ClassID::BoxCollider));
    }
}

// Particles over the boxes' tops, 0.2 to 2 above them, at rest; gravity
// pulls them down.
ParticleSystem* MakeSystem(int quality)
{
    Kavio::GameObject* go = CreateGameObject("Bench", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* system = go->QueryComponent<ParticleSystem>();
    system->SetSimulationSpace(1);
    system->SetMaxNumParticles(kParticles);
    system->SetEmissionRate(0.0f);
    system->SetGravityModifier(1.0f);
    system->GetShapeModule().SetEnabled(false);
    CollisionModule& collision = system->GetCollisionModule();
    collision.SetEnabled(quality >= 0);
    collision.SetType(CollisionModule::kTypeWorld);
    collision.SetQuality(quality);
    for (int i = 0; i < kParticles; ++i)
    {
        const int box = i % 256;
        ParticleSystemParticle p = {};
        const float a = float(i) * 0.618034f, b = float(i) * 0.381966f;
        p.position = Vector3f(float(box % 16) * 2.0f + (a - std::floor(a)) - 0.5f, 0.2f + 1.8f * (b - std::floor(b)),
                              float(box / 16) * 2.0f + (b - std::floor(b)) - 0.5f);
        p.size = 0.1f;
        p.lifetime = p.startLifetime = 1e9f;
        system->EmitParticle(p);
    }
    system->Play();
    return system;
}

void RunFrames(benchmark::State& state, int quality)
{
    SetUpEngine();
    ParticleSystem* system = MakeSystem(quality);
    int64_t collisions = 0;
    std::vector<float> before(kParticles);
    for (auto _ : state)
    {
        const ParticleSystemParticles& ps = system->GetParticles();
        for (size_t i = 0; i < ps.array_size(); ++i)
            before[i] = ps.velocity[i].y;
        ParticleSystem::StartFrameUpdate();
        ParticleSystem::FinishFrameUpdate();
        for (size_t i = 0; i < ps.array_size(); ++i)
            collisions += before[i] < 0.0f && ps.velocity[i].y > 0.0f ? 1 : 0;
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["collisions"] = double(collisions) / double(state.iterations());
    DestroyGameObjectHierarchy(system->GetGameObject());
}

void BM_WorldCollision_TracedEveryFrame(benchmark::State& state) { RunFrames(state, 0); }
// The same frames without collision (the particles fall through): the
// share of the frame that is not collision.
void BM_NoCollision(benchmark::State& state) { RunFrames(state, -1); }
void BM_WorldCollision_CachedWithBudget256(benchmark::State& state) { RunFrames(state, 1); }
} // namespace

BENCHMARK(BM_WorldCollision_TracedEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldCollision_CachedWithBudget256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoCollision)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
