// The modules that move particles: velocity over lifetime (in the system's
// frame or the world's, gone once disabled), force (stepped and in closed
// form), the velocity limit and the wind zones, checked against values
// worked out from the settings.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace motiontests
{
class MotionModuleTest : public ParticleTest
{
protected:
    // A world-space system holding `count` particles at rest at the origin
    // that live 5 s, emitting no more, with no shape.
    ParticleSystem& NewRestingSystem(int count = 1, const char* name = "Particles")
    {
        ParticleSystem& system = NewSystem(name);
        system.SetSimulationSpace(1);
        system.SetEmissionRate(0.0f);
        system.SetStartSpeed(0.0f);
        system.SetStartLifetime(5.0f);
        system.GetShapeModule().SetEnabled(false);
        system.Emit(count);
        return system;
    }
    // One fixed step on the main thread.
    void Step(ParticleSystem& system) { system.Simulate(m_Clock.fixedDeltaTime, false); }
    // A store of one particle with the given velocities, half-way through a
    // life of 2 s.
    static void OneParticle(ParticleSystemParticles& ps, const Vector3f& velocity,
                            const Vector3f& animated = Vector3f::zero)
    {
        ps.Resize(1);
        ps.position[0] = Vector3f::zero;
        ps.velocity[0] = velocity;
        ps.animatedVelocity[0] = animated;
        ps.startLifetime[0] = 2.0f;
        ps.lifetime[0] = 1.0f;
        ps.randomSeed[0] = 1234;
    }
    WindZone& NewWindZone(int mode, float strength, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject* go = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        go->QueryTransform()->SetPosition(position);
        WindZone& zone = *go->QueryComponent<WindZone>();
        zone.SetMode(mode);
        zone.SetWindMain(strength);
        return zone;
    }
};

TEST_F(MotionModuleTest, AConstantVelocityDriftsAlongTheChosenFrameAndStopsWhenDisabled)
{
    ParticleSystem& system = NewRestingSystem();
    // The system's y axis is world -x.
    system.GetGameObject().QueryTransform()->SetLocalEulerAngles(Vector3f(0.0f, 0.0f, 90.0f));
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.SetEnabled(true);
    velocity.GetY().SetConstant(1.0f);
    velocity.GetX().SetConstant(0.0f);
    velocity.GetZ().SetConstant(0.0f);
    for (int i = 0; i < 10; ++i)
        Step(system);
    const ParticleSystemParticles& ps = system.GetParticles();
    EXPECT_NEAR(ps.position[0].x, -0.2f, 1e-5f);
    EXPECT_NEAR(ps.position[0].y, 0.0f, 1e-5f);
    EXPECT_EQ(ps.velocity[0], Vector3f::zero) << "the particle's own velocity never holds the drift";

    velocity.SetInWorldSpace(true);
    for (int i = 0; i < 10; ++i)
        Step(system);
    EXPECT_NEAR(ps.position[0].x, -0.2f, 1e-5f);
    EXPECT_NEAR(ps.position[0].y, 0.2f, 1e-5f);

    velocity.SetEnabled(false);
    const Vector3f stopped = ps.position[0];
    Step(system);
    EXPECT_EQ(ps.position[0], stopped);
}

TEST_F(MotionModuleTest, AForceOfOneGChangesTheVelocityByOneGInOneSecondWhateverTheAge)
{
    ParticleSystem& system = NewRestingSystem(3);
    ParticleSystemParticles& ps = system.GetParticles();
    ps.lifetime[1] = 2.5f; // an older particle
    ForceModule& force = system.GetForceModule();
    force.SetEnabled(true);
    force.GetX().SetConstant(0.0f);
    force.GetY().SetConstant(-9.81f);
    force.GetZ().SetConstant(0.0f);
    for (int i = 0; i < 50; ++i)
        Step(system);
    for (size_t i = 0; i < ps.array_size(); ++i)
        EXPECT_NEAR(ps.velocity[i].y, -9.81f, 1e-3f);

    // Random between two constants: one factor per particle for its life, or
    // a new one every update.
    ParticleSystemParticles one;
    OneParticle(one, Vector3f::zero);
    force.GetY().SetTwoConstants(0.0f, 10.0f);
    force.Update(system.GetReadOnlyState(), system.GetState(), one, 0, 1, 1.0f);
    const float first = one.velocity[0].y;
    force.Update(system.GetReadOnlyState(), system.GetState(), one, 0, 1, 1.0f);
    EXPECT_FLOAT_EQ(one.velocity[0].y, 2.0f * first);
    force.SetRandomizePerFrame(true);
    one.velocity[0] = Vector3f::zero;
    force.Update(system.GetReadOnlyState(), system.GetState(), one, 0, 1, 1.0f);
    const float a = one.velocity[0].y;
    force.Update(system.GetReadOnlyState(), system.GetState(), one, 0, 1, 1.0f);
    EXPECT_NE(one.velocity[0].y - a, a);
}

TEST_F(MotionModuleTest, AParticleBornHalfWayThroughItsLifeHasHalfTheVelocityAndAnEighthOfTheDistance)
{
    // Life T = 2 s, age 1 s, a = (0, -9.81, 3): dv = a T / 2, dp = a T^2 / 8.
    ParticleSystem& system = NewSystem();
    ForceModule& force = system.GetForceModule();
    force.GetX().SetConstant(0.0f);
    force.GetY().SetConstant(-9.81f);
    force.GetZ().SetConstant(3.0f);
    ParticleSystemParticles ps;
    OneParticle(ps, Vector3f::zero);
    force.IntegrateElapsed(system.GetReadOnlyState(), system.GetState(), ps);
    EXPECT_NEAR(ps.velocity[0].y, -9.81f, 1e-5f);
    EXPECT_NEAR(ps.velocity[0].z, 3.0f, 1e-5f);
    EXPECT_NEAR(ps.position[0].y, -9.81f * 4.0f / 8.0f, 1e-5f);
    EXPECT_NEAR(ps.position[0].z, 3.0f * 4.0f / 8.0f, 1e-5f);

    // The procedural rebuild: every particle where its age puts it.
    system.SetEmissionRate(10.0f);
    system.SetStartLifetime(2.0f);
    system.SetStartSpeed(1.0f);
    system.GetShapeModule().SetEnabled(false);
    force.SetEnabled(true);
    system.ComputeSupportsProcedural();
    system.Simulate(1.5f, true);
    ASSERT_TRUE(system.IsProcedural());
    const ParticleSystemParticles& live = system.GetParticles();
    ASSERT_GT(live.array_size(), 5u);
    for (size_t i = 0; i < live.array_size(); ++i)
    {
        const float age = live.startLifetime[i] - live.lifetime[i];
        EXPECT_NEAR(live.position[i].y, -9.81f * age * age / 2.0f, 1e-4f);
        EXPECT_NEAR(live.position[i].z, age + 3.0f * age * age / 2.0f, 1e-4f);
        EXPECT_NEAR(live.velocity[i].y, -9.81f * age, 1e-4f);
    }
}

TEST_F(MotionModuleTest, TheLimitClampsTheWholeVelocityByItsDampenShare)
{
    ParticleSystem& system = NewSystem();
    ClampVelocityModule& clamp = system.GetClampVelocityModule();
    const ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticles ps;

    // Magnitude: speed 10 (own 6, animated 4 along x) against a limit of 2.
    clamp.GetMagnitude().SetConstant(2.0f);
    const struct
    {
        float dampen;
        float speed;
    } cases[] = {{1.0f, 2.0f}, {0.0f, 10.0f}, {0.5f, 6.0f}};
    for (const auto& c : cases)
    {
        clamp.SetDampen(c.dampen);
        OneParticle(ps, Vector3f(6.0f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f));
        clamp.Update(ro, state, ps, 0, 1);
        EXPECT_NEAR(ps.velocity[0].x + ps.animatedVelocity[0].x, c.speed, 1e-5f) << c.dampen;
        EXPECT_EQ(ps.animatedVelocity[0].x, 4.0f);
    }
    // At rest: stays at rest.
    clamp.SetDampen(1.0f);
    OneParticle(ps, Vector3f::zero);
    clamp.Update(ro, state, ps, 0, 1);
    EXPECT_EQ(ps.velocity[0], Vector3f::zero);

    // Per axis: (5, -5, 1) with limits 2 becomes (2, -2, 1); within every
    // limit nothing changes, also through the module's other space.
    clamp.SetSeparateAxis(true);
    for (MinMaxCurve* axis : {&clamp.GetX(), &clamp.GetY(), &clamp.GetZ()})
        axis->SetConstant(2.0f);
    OneParticle(ps, Vector3f(5.0f, -5.0f, 1.0f));
    clamp.Update(ro, state, ps, 0, 1);
    EXPECT_EQ(ps.velocity[0], Vector3f(2.0f, -2.0f, 1.0f));
    system.GetGameObject().QueryTransform()->SetLocalEulerAngles(Vector3f(0.0f, 0.0f, 45.0f));
    state.localToWorld = system.GetGameObject().QueryTransform()->GetLocalToWorldMatrixNoScale();
    clamp.SetInWorldSpace(true);
    OneParticle(ps, Vector3f(1.0f, 0.5f, -1.0f));
    clamp.Update(ro, state, ps, 0, 1);
    EXPECT_EQ(ps.velocity[0], Vector3f(1.0f, 0.5f, -1.0f));
    // Local (2, 0, 0) is world (1.414, 1.414, 0): within the world limits.
    OneParticle(ps, Vector3f(2.0f, 0.0f, 0.0f));
    clamp.Update(ro, state, ps, 0, 1);
    EXPECT_EQ(ps.velocity[0], Vector3f(2.0f, 0.0f, 0.0f));
    // Local (4, 0, 0) is world (2.83, 2.83, 0): clamped to (2, 2, 0), which
    // is local (2.83, 0, 0).
    OneParticle(ps, Vector3f(4.0f, 0.0f, 0.0f));
    clamp.Update(ro, state, ps, 0, 1);
    EXPECT_NEAR(ps.velocity[0].x, 2.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(ps.velocity[0].y, 0.0f, 1e-5f);
}

TEST_F(MotionModuleTest, WindZonesPushByTheirPulsedStrength)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemState& state = system.GetState();
    m_Clock.time = 10.0;

    // The pulse: magnitude 0 leaves the main strength; frequency 0 puts all
    // three cosines at 1.
    WindZone& steady = NewWindZone(0, 3.0f);
    steady.SetWindPulseMagnitude(0.0f);
    WindZone& constant = NewWindZone(0, 2.0f);
    constant.SetWindPulseFrequency(0.0f);
    constant.SetWindPulseMagnitude(0.5f);
    WindZone& pulsing = NewWindZone(1, 1.0f, Vector3f(0.0f, 0.0f, 10.0f));
    pulsing.SetWindPulseFrequency(0.25f);
    pulsing.SetWindPulseMagnitude(0.5f);
    pulsing.SetRadius(4.0f);
    pulsing.GetGameObject().QueryTransform()->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    ExternalForcesModule::GatherWindZones(state);
    ASSERT_EQ(state.windZones.size(), 3u);
    EXPECT_EQ(state.windZones[0].strength, 3.0f);
    EXPECT_NEAR(state.windZones[1].strength, (1.0f + 0.999f * 0.5f) * 2.0f, 1e-6f);
    const float u = 0.25f * 10.0f * 3.1415927f;
    EXPECT_NEAR(state.windZones[2].strength,
                1.0f + 0.5f * 0.333f * (std::cos(u) + std::cos(0.375f * u) + std::cos(0.05f * u)), 1e-6f);
    EXPECT_EQ(state.windZones[2].mode, 1);
    EXPECT_EQ(state.windZones[2].radius, 4.0f);
    EXPECT_EQ(state.windZones[2].position, Vector3f(0.0f, 0.0f, 10.0f));
    EXPECT_NEAR(state.windZones[2].direction.x, 1.0f, 1e-6f);
    ExternalForcesModule::ReleaseWindZones(state);
    EXPECT_TRUE(state.windZones.empty());

    // Applied in world space to particles whose bounds are [-1, 1]^3.
    system.SetSimulationSpace(1);
    ExternalForcesModule& wind = system.GetExternalForcesModule();
    const ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    state.minBounds = Vector3f(-1.0f, -1.0f, -1.0f);
    state.maxBounds = Vector3f(1.0f, 1.0f, 1.0f);
    ParticleSystemParticles ps;
    OneParticle(ps, Vector3f::zero);
    const auto push = [&](const WindZoneRecord& record) {
        state.windZones.clear();
        state.windZones.push_back(record);
        ps.velocity[0] = Vector3f::zero;
        wind.Update(ro, state, ps, 0, 1, 0.5f);
        return ps.velocity[0];
    };
    EXPECT_EQ(push({Vector3f::zero, Vector3f(0, 0, 1), 0, 20.0f, 3.0f}), Vector3f(0.0f, 0.0f, 1.5f));
    // A sphere of radius 4 at distance 2: towards the centre, by 1 - (2/4)^2.
    const Vector3f pulled = push({Vector3f(0, 2, 0), Vector3f(0, 0, 1), 1, 4.0f, 2.0f});
    EXPECT_NEAR(pulled.y, 2.0f * 0.75f * 0.5f, 1e-6f);
    // Not touching the bounds: skipped, however strong.
    EXPECT_EQ(push({Vector3f(0, 10, 0), Vector3f(0, 0, 1), 1, 4.0f, 1000.0f}), Vector3f::zero);
    // A particle at the centre: no push and no NaN, also with radius 0.
    EXPECT_EQ(push({Vector3f::zero, Vector3f(0, 0, 1), 1, 4.0f, 5.0f}), Vector3f::zero);
    EXPECT_EQ(push({Vector3f::zero, Vector3f(0, 0, 1), 1, 0.0f, 5.0f}), Vector3f::zero);
    // Another mode: ignored.
    EXPECT_EQ(push({Vector3f::zero, Vector3f(0, 0, 1), 2, 4.0f, 5.0f}), Vector3f::zero);
    wind.SetMultiplier(0.0f);
    EXPECT_EQ(push({Vector3f::zero, Vector3f(0, 0, 1), 0, 20.0f, 3.0f}), Vector3f::zero);

    // In local space a directional zone turns into the system's frame: the
    // system turned 90 degrees about y has world x as its local z.
    wind.SetMultiplier(1.0f);
    system.SetSimulationSpace(0);
    system.GetGameObject().QueryTransform()->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    state.localToWorld = system.GetGameObject().QueryTransform()->GetLocalToWorldMatrixNoScale();
    const Vector3f local = push({Vector3f::zero, Vector3f(1, 0, 0), 0, 20.0f, 2.0f});
    EXPECT_NEAR(local.z, 1.0f, 1e-6f);
    EXPECT_NEAR(local.x, 0.0f, 1e-6f);
}

TEST_F(MotionModuleTest, TheWindOfAFrameReachesTheParticlesAndIsFreedAtTheFinish)
{
    WindZone& zone = NewWindZone(0, 4.0f);
    zone.SetWindPulseMagnitude(0.0f);
    ParticleSystem& system = NewRestingSystem(2);
    system.GetExternalForcesModule().SetEnabled(true);
    system.Play();
    RunFrame(0.02f);
    EXPECT_NEAR(system.GetParticles().velocity[1].z, 4.0f * 0.02f, 1e-6f);
    EXPECT_TRUE(system.GetState().windZones.empty());
}
} // namespace motiontests
