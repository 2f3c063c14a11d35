// Particle systems as jobs on the worker threads: the same systems give the
// same particles bit for bit on eight workers, again on eight, and on one;
// a main-thread reader that syncs first sees the jobs' writes and evaluates
// the draw values (under ThreadSanitizer: no race). Some systems collide
// with a floor plane, some with the world through a raycast service the
// jobs call at once (high, medium and low quality: traced, budgeted and
// cached).

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace jobstests
{
typedef std::vector<uint8_t> Snapshot;

template <class T>
void Append(Snapshot& out, const dynamic_array<T>& array)
{
    const size_t n = array.size() * sizeof(T);
    const size_t at = out.size();
    out.resize(at + n + sizeof(size_t));
    std::memcpy(&out[at], &n, sizeof(size_t));
    if (n)
        std::memcpy(&out[at + sizeof(size_t)], array.data(), n);
}

// The ground y = -0.5 facing up: answers from the segments alone, so any
// number of jobs may ask at once.
struct GroundService : RaycastInterface
{
    int BatchIntersect(const dynamic_array<BatchedRaycast>& segments, BatchedRaycastResult* out, int,
                       bool) override
    {
        int written = 0;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const float y0 = segments[i].from[1] + 0.5f, y1 = segments[i].to[1] + 0.5f;
            if (!(y0 > 0.0f && y1 <= 0.0f))
                continue;
            const float t = y0 / (y0 - y1);
            const float x = segments[i].from[0] + (segments[i].to[0] - segments[i].from[0]) * t;
            const float z = segments[i].from[2] + (segments[i].to[2] - segments[i].from[2]) * t;
            out[written++] = BatchedRaycastResult {int(i), RaycastHitRecord {{x, -0.5f, z}, {0, 1, 0}, 5, 5}};
        }
        return written;
    }
    bool Raycast(const Ray&, float, int, RaycastHitRecord&) override { return false; }
};

class ParticleJobsTest : public ParticleTest
{
protected:
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        ParticleSystem::SyncJobs();
        DestroyJobScheduler();
        ParticleTest::TearDown();
    }

    // 200 systems of varied settings (rates, bursts, speeds, world or local
    // space on moving transforms, gravity), each of its own seed.
    std::vector<ParticleSystem*> MakeSystems()
    {
        UseGravity(Vector3f(0.0f, -9.81f, 0.0f));
        SetRaycastInterface(&m_Ground);
        std::vector<ParticleSystem*> systems;
        // A floor some systems collide with (planes prepared on the main
        // thread, the collisions in the jobs).
        m_Floor = CreateGameObject("Floor", "Transform", nullptr);
        m_Floor->QueryTransform()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        for (int i = 0; i < 200; ++i)
        {
            ParticleSystem& system = NewSystem("Jobs");
            // The seed takes effect when the generator is seeded from it
            // again (an awakening, a restart).
            system.SetRandomSeed(uint32_t(1000 + i));
            system.GetInitialModule().SeedFromState(system.GetReadOnlyState());
            system.GetShapeModule().SeedFromState(system.GetReadOnlyState());
            system.SetEmissionRate(float(50 + 13 * (i % 17)));
            system.SetStartSpeed(1.0f + 0.1f * float(i % 5));
            system.SetGravityModifier(float(i % 3) * 0.5f);
            system.SetSimulationSpace(i % 2);
            system.GetInitialModule().GetLifeTimeCurve().SetTwoConstants(0.2f, 1.5f);
            system.GetInitialModule().GetSizeCurve().SetTwoConstants(0.5f, 2.0f);
            EmissionData& emission = system.GetEmissionModule().GetData();
            emission.burstCount = 1;
            emission.burstTime[0] = 0.1f * float(i % 7);
            emission.burstParticleCount[0] = UInt16(10 + i % 11);
            system.GetGameObject().QueryTransform()->SetPosition(Vector3f(float(i), 0.0f, 0.0f));
            // The modules of place and motion on some of them.
            system.GetShapeModule().SetType(i % ShapeModule::kTypeCount);
            if (i % 4 == 1)
            {
                system.GetVelocityModule().SetEnabled(true);
                system.GetVelocityModule().GetX().SetTwoConstants(-0.5f, 0.5f);
            }
            if (i % 4 == 2)
            {
                system.GetForceModule().SetEnabled(true);
                system.GetForceModule().GetY().SetConstant(2.0f);
                system.GetClampVelocityModule().SetEnabled(true);
                system.GetClampVelocityModule().GetMagnitude().SetConstant(3.0f);
            }
            if (i % 4 == 3)
            {
                // The spin and the looks, run in the job and at drawing.
                system.GetRotationModule().SetEnabled(true);
                system.GetRotationModule().GetCurve().SetTwoConstants(-1.0f, 2.0f);
                system.GetRotationBySpeedModule().SetEnabled(true);
                system.GetColorModule().SetEnabled(true);
                system.GetSizeBySpeedModule().SetEnabled(true);
                system.GetUVModule().SetEnabled(true);
                system.GetUVModule().SetTiles(4, 4);
            }
            system.GetExternalForcesModule().SetEnabled(i % 5 == 0);
            if (i % 6 == 5)
            {
                system.GetCollisionModule().SetEnabled(true);
                system.GetCollisionModule().SetPlane(0, m_Floor->QueryTransform());
                system.GetCollisionModule().SetBounce(0.5f);
            }
            if (i % 6 == 4)
            {
                system.GetCollisionModule().SetEnabled(true);
                system.GetCollisionModule().SetType(CollisionModule::kTypeWorld);
                system.GetCollisionModule().SetQuality((i / 6) % 3);
                system.GetCollisionModule().SetCollisionMessages(i % 4 == 0);
            }
            system.Play();
            systems.push_back(&system);
        }
        // Death and birth children, whose events the parents' jobs queue.
        for (int i = 3; i + 1 < 200; i += 10)
        {
            systems[size_t(i)]->GetSubModule().SetEnabled(true);
            systems[size_t(i)]->GetSubModule().SetSubEmitter(i % 20 == 3 ? 4 : 0, PPtr<ParticleSystem>(systems[size_t(i) + 1]));
        }
        m_Wind = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        m_Wind->QueryComponent<WindZone>()->SetWindMain(2.0f);
        m_Wind->QueryComponent<WindZone>()->SetWindPulseMagnitude(0.0f); // the clock runs on between plays
        return systems;
    }

    // Runs the frames (the transforms moving between them) and returns every
    // array of every system, in order.
    Snapshot Play(int workers)
    {
        CreateJobScheduler(workers);
        std::vector<ParticleSystem*> systems = MakeSystems();
        for (int frame = 0; frame < 40; ++frame)
        {
            for (size_t i = 0; i < systems.size(); ++i)
            {
                Transform& transform = *systems[i]->GetGameObject().QueryTransform();
                transform.SetPosition(transform.GetPosition() + Vector3f(0.0f, 0.01f * float(i % 4), 0.02f));
            }
            RunFrame(frame % 3 == 0 ? 0.05f : 0.02f);
        }
        Snapshot out;
        for (ParticleSystem* system : systems)
        {
            const ParticleSystemParticles& ps = system->GetParticles();
            Append(out, ps.position);
            Append(out, ps.velocity);
            Append(out, ps.lifetime);
            Append(out, ps.startLifetime);
            Append(out, ps.size);
            Append(out, ps.color);
            Append(out, ps.randomSeed);
            Append(out, ps.rotation);
        }
        for (ParticleSystem* system : systems)
            DestroyGameObjectHierarchy(system->GetGameObject());
        DestroyGameObjectHierarchy(*m_Wind);
        DestroyGameObjectHierarchy(*m_Floor);
        ParticleSystem::ResetForTests();
        DestroyJobScheduler();
        return out;
    }

    Kavio::GameObject* m_Wind = nullptr;
    Kavio::GameObject* m_Floor = nullptr;
    GroundService m_Ground;
};

TEST_F(ParticleJobsTest, TwoHundredSystemsGiveTheSameParticlesOnEightWorkersTwiceAndOnOne)
{
    const Snapshot first = Play(8);
    const Snapshot second = Play(8);
    const Snapshot single = Play(1);
    ASSERT_GT(first.size(), 200u * 8u * sizeof(size_t) + 100000u); // the systems hold particles
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == single);
}

TEST_F(ParticleJobsTest, AMainThreadReaderThatSyncsSeesTheJobsWrites)
{
    CreateJobScheduler(8);
    std::vector<ParticleSystem*> systems = MakeSystems();
    for (int frame = 0; frame < 20; ++frame)
    {
        m_Clock.deltaTime = 0.03f;
        ParticleSystem::StartFrameUpdate();
        // What a script does mid-frame: every read waits for the jobs first.
        ParticleSystem::SyncJobs();
        EXPECT_FALSE(ParticleSystem::AreJobsPending());
        size_t total = 0;
        for (ParticleSystem* system : systems)
        {
            total += size_t(system->GetParticleCount());
            const ParticleSystemParticles& ps = system->GetParticles();
            for (size_t i = 0; i < ps.array_size(); ++i)
                EXPECT_GE(ps.lifetime[i], 0.0f);
            // What the renderer does after its sync: the draw values.
            std::vector<PackedColorRGBA> colors(ps.array_size());
            std::vector<float> sizes(ps.array_size()), frames(ps.array_size());
            system->EvaluateRenderData(ps, colors.data(), sizes.data(), frames.data(), 0, ps.array_size());
        }
        EXPECT_GT(total, 0u);
        ParticleSystem::FinishFrameUpdate();
    }
}
} // namespace jobstests
