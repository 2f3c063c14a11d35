// The ParticleSystem component on game objects: playback, the particle
// store, the initial module's start values, the frame steps and the raycast
// budget, Simulate, the procedural rebuild, culling and the sub-emitter
// walk. Frames run without a job scheduler, so every job runs inside the
// frame start.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace systemtests
{
// Builds particle systems through the fixture, changes their modules and state directly, advances
// them, and compares times, counts and particle channels with numbers worked out by hand. Time
// moves in one of two ways: RunFrame sets the shared clock and runs the frame start and finish
// over the listed systems, while Simulate moves a single system and leaves it paused. The list is
// static, so its counts cover the systems a test has playing at that moment. Tests that look
// inside a frame call the start and the finish themselves, and must keep that order.
class ParticleSystemTest : public ParticleTest
{
protected:
    // A system emitting nothing by itself, with a burst of `count` at time 0.
    ParticleSystem& NewBurstSystem(int count, const char* name = "Burst")
    {
        // With a rate of 0 the burst is the only source of particles, so tests can expect exact
        // counts.
        ParticleSystem& system = NewSystem(name);
        system.SetEmissionRate(0.0f);
        EmissionData& emission = system.GetEmissionModule().GetData();
        emission.burstCount = 1;
        emission.burstTime[0] = 0.0f;
        // Stored in 16 bits, so count must lie between 0 and 65535 or it wraps.
        emission.burstParticleCount[0] = UInt16(count);
        return system;
    }
    // One fixed step of Simulate: the system plays on afterwards.
    void Step(ParticleSystem& system)
    {
        // Passing false keeps the time, the particles and the fraction of a particle still owed,
        // so repeated calls add up. The length is one fixed timestep, hence one step.
        system.Simulate(m_Clock.fixedDeltaTime, false);
    }
};

// --- Playback ------------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, PlayPauseStopAndTheirCycle)
{
    ParticleSystem& system = NewSystem();
    system.SetStartDelay(0.25f);
    EXPECT_TRUE(system.IsStopped());
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(system.GetState().delayT, 0.25f);
    EXPECT_EQ(ParticleSystem::GetListedSystemCount(), 1);

    // The step size comes from the whole frame, not from what the delay leaves: 0.3 s divides into
    // ten steps of 0.03 s. Of the remaining 0.05 s one step fits, and 0.02 s waits for a later
    // frame.
    RunFrame(0.3f); // the delay is paid, 0.05 s simulated
    EXPECT_NEAR(system.GetTime(), 0.03f, 1e-6f); // one whole 0.03 s step of the 0.05
    const int loops = system.GetState().numLoops;

    system.Pause();
    EXPECT_TRUE(system.IsPaused());
    // A paused system leaves the list, so frames pass it by until Play lists it again.
    EXPECT_EQ(ParticleSystem::GetListedSystemCount(), 0);
    system.Play(); // continues where it was
    EXPECT_NEAR(system.GetTime(), 0.03f, 1e-6f);
    EXPECT_EQ(system.GetState().delayT, 0.0f);
    EXPECT_EQ(system.GetState().numLoops, loops);

    system.Stop(); // playing on without emitting; the next Play restarts
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(system.GetState().stopEmitting);
    system.Play();
    EXPECT_EQ(system.GetTime(), 0.0f);
    // A restart loads the full delay again, although the first run had used it up.
    EXPECT_EQ(system.GetState().delayT, 0.25f);
    EXPECT_FALSE(system.GetState().stopEmitting);
}

TEST_F(ParticleSystemTest, InactiveSystemsAndSubEmittersIgnorePlay)
{
    ParticleSystem& system = NewSystem();
    system.GetGameObject().SetActive(false);
    system.Play();
    EXPECT_FALSE(system.IsPlaying());

    ParticleSystem& child = NewSystem("Child");
    // Set by hand here. In a frame it is the parent's snapshot that marks its children, as the
    // sub-emitter walk test shows.
    child.GetState().isSubEmitter = true;
    child.Play();
    EXPECT_FALSE(child.IsPlaying());

    // Two listed neighbours whose game objects go inactive both leave the
    // list, and the system moved into their places is still updated.
    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    ParticleSystem& c = NewBurstSystem(4, "C");
    a.Play();
    b.Play();
    c.Play();
    // The two systems above refused Play and so were not listed; only a, b and c count.
    ASSERT_EQ(ParticleSystem::GetListedSystemCount(), 3);
    a.GetGameObject().SetActive(false);
    b.GetGameObject().SetActive(false);
    ASSERT_EQ(ParticleSystem::GetListedSystemCount(), 1);
    EXPECT_EQ(ParticleSystem::GetListedSystem(0), &c);
    RunFrame(0.02f);
    // The burst appears only if the frame reached c, so the count shows that c's place in the list
    // is still good after both removals.
    EXPECT_EQ(c.GetParticleCount(), 4);
}

TEST_F(ParticleSystemTest, PrewarmStartsALoopingSystemFullAndNeverWaitsForTheDelay)
{
    ParticleSystem& looping = NewSystem("Looping");
    looping.GetReadOnlyState().prewarm = true;
    looping.SetStartDelay(1.0f);
    looping.SetEmissionRate(10.0f);
    looping.SetStartLifetime(2.0f);
    looping.Play();
    EXPECT_TRUE(looping.IsPlaying());
    // Prewarming replaces the delay: the one second set above is dropped instead of being waited
    // for.
    EXPECT_EQ(looping.GetState().delayT, 0.0f);
    EXPECT_EQ(looping.GetTime(), 0.0f);
    // As if it had run for a whole lifetime: about 2 s of particles.
    EXPECT_NEAR(looping.GetParticleCount(), 20, 1);

    ParticleSystem& once = NewSystem("Once");
    once.GetReadOnlyState().prewarm = true;
    once.SetLoop(false);
    once.SetStartDelay(1.0f);
    once.Play();
    EXPECT_EQ(once.GetParticleCount(), 0);
    // The prewarm flag alone drops the delay, even where the system does not loop and therefore
    // starts empty.
    EXPECT_EQ(once.GetState().delayT, 0.0f);
    EXPECT_EQ(once.GetTime(), 0.0f);
}

TEST_F(ParticleSystemTest, ValuesScriptsSetAndWhatTheyDoToTheProceduralMode)
{
    ParticleSystem& system = NewSystem();
    // Out of range on purpose: the setter clamps to 1, which is world space.
    system.SetSimulationSpace(5);
    EXPECT_EQ(system.GetSimulationSpace(), 1);
    system.Play();
    EXPECT_FALSE(system.IsProcedural()) << "world space is never rebuilt in closed form";
    system.SetSimulationSpace(0);
    ASSERT_TRUE(system.IsProcedural());
    system.SetStartSize(3.0f);
    system.SetStartRotation(1.0f);
    EXPECT_TRUE(system.IsProcedural());
    // The closed form places a particle at its start velocity times its age, so a new start speed
    // would shift particles already emitted. Size and rotation do not enter the position, and
    // setting them keeps the mode.
    system.SetStartSpeed(4.0f);
    EXPECT_FALSE(system.IsProcedural());

    system.SetStartColor(ColorRGBA(1.5f, 0.5f, -1.0f, 1.0f));
    // Channels are clamped to 0..1 and then rounded to bytes: 1.5 becomes 255, 0.5 x 255 = 127.5
    // becomes 128, and -1 becomes 0. Reading the colour back therefore gives 128/255, about 0.502,
    // and not the 0.5 that was set.
    EXPECT_EQ(system.GetInitialModule().GetColor().maxColor, PackedColorRGBA(255, 128, 0, 255));
    EXPECT_FLOAT_EQ(system.GetStartColor().g, 128.0f / 255.0f);

    ParticleSystemReadOnlyState ro;
    ro.speed = -2.0f;
    ro.lengthInSec = 0.0f;
    // Both values are corrected in place: a negative speed becomes 0, and a duration of 0 rises to
    // the minimum of 0.1 s.
    ro.CheckConsistency();
    EXPECT_EQ(ro.speed, 0.0f);
    EXPECT_EQ(ro.lengthInSec, 0.1f);
}

TEST_F(ParticleSystemTest, ANonLoopingSystemStopsAtItsDurationAndLeavesOnceEmpty)
{
    ParticleSystem& system = NewSystem();
    system.SetLoop(false);
    system.GetReadOnlyState().lengthInSec = 2.0f;
    system.SetEmissionRate(10.0f);
    system.SetStartLifetime(0.5f);
    system.Play();
    // 2 s in frames of 0.03 s take about 67 frames. The limit of 100 only keeps a system that
    // fails to stop from hanging the test.
    for (int frame = 0; frame < 100 && !system.GetState().stopEmitting; ++frame)
        RunFrame(0.03f);
    EXPECT_TRUE(system.GetState().stopped);
    // Compared exactly because the time is held at the duration; 67 whole steps would have given
    // 2.01.
    EXPECT_EQ(system.GetTime(), 2.0f);
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_TRUE(system.IsPlaying()); // its particles play out
    EXPECT_GT(system.GetParticleCount(), 0);
    // The last particles live 0.5 s, about 17 frames, so 30 are enough for the system to empty and
    // leave the list.
    for (int frame = 0; frame < 30 && system.IsPlaying(); ++frame)
        RunFrame(0.03f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(ParticleSystem::GetListedSystemCount(), 0);
    EXPECT_FALSE(system.IsAlive());
}

// --- The particle store and scripted particles ---------------------------------------------------

ParticleSystemParticle Record(float lifetime, float startLifetime, float size = 1.0f)
{
    ParticleSystemParticle p = {};
    p.lifetime = lifetime;
    p.startLifetime = startLifetime;
    p.size = size;
    p.color = PackedColorRGBA(1, 2, 3, 4);
    p.velocity = Vector3f(0, 1, 0);
    // This and the accumulator below hold values no default would give, so a test can tell which
    // ways into the store keep them: AddParticle drops the animated velocity, SetParticles keeps
    // both.
    p.animatedVelocity = Vector3f(5, 5, 5);
    p.emitAccumulator[0] = 7.0f;
    return p;
}

TEST_F(ParticleSystemTest, TheStoreKeepsItsChannelsInStepAndKillsBySwapping)
{
    ParticleSystemParticles ps;
    for (int i = 0; i < 5; ++i)
        ps.AddParticle(Record(float(i + 1), 10.0f));
    ps.SetEmitAccumulatorCount(2);
    ASSERT_EQ(ps.emitAccumulator[1].size(), 5u);
    // The channel is made after the particles were added, so it starts at 0 and not at the 7 in
    // the record.
    EXPECT_EQ(ps.emitAccumulator[0][3], 0.0f);
    // Growing must reach both accumulator channels; one left at 5 would be indexed past its end by
    // code that uses the particle count.
    ps.Resize(8);
    EXPECT_EQ(ps.emitAccumulator[0].size(), 8u);
    EXPECT_EQ(ps.emitAccumulator[1].size(), 8u);
    ps.Resize(5);
    ps.EnsureAxisOfRotation();
    // The channel is created on demand, sized to the existing particles and filled with the up
    // axis.
    EXPECT_EQ(ps.axisOfRotation[4], Vector3f(0, 1, 0));

    ps.RemoveBySwap(4); // the last: only the count drops
    EXPECT_EQ(ps.array_size(), 4u);
    EXPECT_EQ(ps.lifetime[3], 4.0f);
    // Lifetimes 1, 2, 3, 4 become 4, 2, 3. Removal does not keep the order, so an index held
    // across it may mean another particle.
    ps.RemoveBySwap(0); // the last moves in
    EXPECT_EQ(ps.lifetime[0], 4.0f);
    EXPECT_EQ(ps.array_size(), 3u);
    EXPECT_EQ(ps.animatedVelocity[0], Vector3f::zero); // AddParticle stores none
}

TEST_F(ParticleSystemTest, ScriptedParticlesAreClampedDroppedAndKilledAsTheyCome)
{
    ParticleSystem& system = NewSystem();
    system.EmitParticle(Record(0.0f, 1.0f)); // lifetime 0: dropped
    EXPECT_EQ(system.GetParticleCount(), 0);
    system.EmitParticle(Record(5.0f, 2.0f, 3.0f));
    ASSERT_EQ(system.GetParticleCount(), 1);
    // The remaining lifetime may not exceed the start lifetime, so 5 is cut to 2.
    EXPECT_EQ(system.GetParticles().lifetime[0], 2.0f);
    EXPECT_EQ(system.GetState().maxScriptedSize, 3.0f);
    EXPECT_TRUE(system.IsPlaying());
    // A scripted particle sets a stopped system playing so that the particle ages, but without
    // starting the system's own emission.
    EXPECT_TRUE(system.GetState().stopEmitting);

    const ParticleSystemParticle records[3] = {Record(3.0f, 2.0f), Record(-1.0f, 2.0f), Record(1.0f, 2.0f)};
    system.SetParticles(records, 3);
    ASSERT_EQ(system.GetParticleCount(), 2);
    EXPECT_EQ(system.GetParticles().lifetime[0], 2.0f);
    EXPECT_EQ(system.GetParticles().lifetime[1], 1.0f); // the last moved into the dead one's place
    // Particles written by a script cannot be worked out again from the start values, so a
    // closed-form rebuild would lose them.
    EXPECT_TRUE(system.GetState().invalidateProcedural);

    ParticleSystemParticle out[4] = {};
    EXPECT_EQ(system.GetParticles(out, 4), 2);
    EXPECT_EQ(out[0].animatedVelocity, Vector3f(5, 5, 5));
    EXPECT_EQ(out[0].emitAccumulator[0], 7.0f);
    EXPECT_EQ(out[1].color, PackedColorRGBA(1, 2, 3, 4));
    // The capacity passed in limits the copy: two particles exist, but only one is written and
    // counted.
    EXPECT_EQ(system.GetParticles(out, 1), 1);
}

// --- Start values --------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, TwoSystemsWithSeedZeroTakeTheNextSeedsAndEqualSeedsEqualParticles)
{
    // Two stored systems awakened one after the other.
    ResetSeedCounterForTests();
    ParticleSystem* loaded[2];
    for (ParticleSystem*& system : loaded)
    {
        // Produced without a game object, so that the test runs the load path itself. The
        // awakening draws the seeds, and its order decides the numbers checked below.
        system = static_cast<ParticleSystem*>(
            Object::Produce(ClassID::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault));
        system->Reset();
        system->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    }
    // Each awakening seeds the initial module, then the shape module.
    EXPECT_EQ(loaded[0]->GetInitialModule().GetRandom().GetState().x, 1u);
    EXPECT_EQ(loaded[0]->GetShapeModule().GetRandom().GetState().x, 2u);
    EXPECT_EQ(loaded[1]->GetInitialModule().GetRandom().GetState().x, 3u);
    EXPECT_EQ(loaded[1]->GetShapeModule().GetRandom().GetState().x, 4u);
    // No game object owns these two, so the test must delete them itself.
    for (ParticleSystem* system : loaded)
        Object::Delete(system);

    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    for (ParticleSystem* system : {&a, &b})
    {
        // Creation has already given each system a seed of its own, so the common seed must be set
        // before the restart in Simulate applies it.
        system->SetRandomSeed(5);
        // A random range makes the lifetimes depend on the seed; with a constant they would agree
        // whatever the seeds were.
        system->GetInitialModule().GetLifeTimeCurve().SetTwoConstants(1.0f, 3.0f);
        system->Simulate(1.0f, true);
    }
    // Two empty systems would also be equal, so the comparison needs at least one particle.
    ASSERT_GT(a.GetParticleCount(), 0);
    ASSERT_EQ(a.GetParticleCount(), b.GetParticleCount());
    for (int i = 0; i < a.GetParticleCount(); ++i)
    {
        EXPECT_EQ(a.GetParticles().randomSeed[i], b.GetParticles().randomSeed[i]);
        EXPECT_EQ(a.GetParticles().startLifetime[i], b.GetParticles().startLifetime[i]);
    }
}

TEST_F(ParticleSystemTest, StartValuesFollowTheInitialModule)
{
    ParticleSystem& system = NewSystem();
    InitialModule& initial = system.GetInitialModule();
    initial.GetLifeTimeCurve().SetConstant(-1.0f); // evaluates negative: lifetime 0
    initial.GetColor().minColor = PackedColorRGBA(0, 0, 0, 0);
    initial.GetColor().maxColor = PackedColorRGBA(200, 100, 50, 255);
    initial.GetColor().minMaxState = kMMGRandomBetweenTwoColors;
    // Start fills slots that already exist, so the store is sized first.
    system.GetParticles().Resize(200);
    initial.Start(system.GetReadOnlyState(), system.GetState(), system.GetParticles(), Matrix4x4f::identity, 0, 0.0f);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(system.GetParticles().lifetime[i], 0.0f);
        const PackedColorRGBA c = system.GetParticles().color[i];
        // The blend is expected to stay below the upper colour, so neither 200 nor 255 itself
        // should appear.
        EXPECT_LT(c.r, 200);
        EXPECT_LT(c.a, 255);
    }

    // Stored start lifetimes below 0.05 read as 0.05.
    initial.GetLifeTimeCurve().scalar = 0.01f;
    // The floor is applied here and not by the curve, which is why the -1 set earlier could still
    // be evaluated.
    initial.CheckConsistency();
    EXPECT_EQ(initial.GetLifeTimeCurve().scalar, 0.05f);

    // A queued emission of age 0.45 with spacing 0.1: of ten particles of
    // lifetime 1 the rate particles 0 to 5 are alive.
    initial.GetLifeTimeCurve().SetConstant(1.0f);
    ParticleSystemParticles ps;
    const ProceduralEmit emit = {0.0f, 0.45f, 0.0f, 0.1f, 10, 10, 0};
    initial.StartFromProceduralEmit(system.GetReadOnlyState(), system.GetState(), ps, emit);
    // Particle i has age 0.45 + 0.1 i: number 5 is 0.95 s old and lives, number 6 would be 1.05 s
    // old and is left out. The survivor has 0.05 s to go.
    ASSERT_EQ(ps.array_size(), 6u);
    EXPECT_NEAR(ps.lifetime[5], 1.0f - 0.45f - 0.5f, 1e-6f);
    EXPECT_EQ(ps.startLifetime[5], 1.0f);
}

TEST_F(ParticleSystemTest, GravityMovesVelocitiesOnlyAboveItsSmallestStep)
{
    UseGravity(Vector3f(0.0f, -10.0f, 0.0f));
    ParticleSystem& system = NewBurstSystem(3);
    // Without a start speed any velocity comes from gravity alone.
    system.SetStartSpeed(0.0f);
    system.Play();
    RunFrame(0.02f); // the burst at the end of the step, at rest
    ASSERT_EQ(system.GetParticleCount(), 3);
    RunFrame(0.02f);
    EXPECT_EQ(system.GetParticles().velocity[0], Vector3f::zero); // modifier 0

    system.SetGravityModifier(1.0f);
    RunFrame(0.02f);
    // One step adds -10 x 1 x 0.02 = -0.2.
    EXPECT_NEAR(system.GetParticles().velocity[0].y, -0.2f, 1e-6f);
    system.SetGravityModifier(0.0004f); // 0.00008 a step: nothing
    RunFrame(0.02f);
    // The skipped step would have given -0.20008, which the tolerance of 0.000001 would catch.
    EXPECT_NEAR(system.GetParticles().velocity[0].y, -0.2f, 1e-6f);
}

// --- Frame steps ---------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, AFrameSplitsIntoEqualStepsOfAtMostThirtyMilliseconds)
{
    // A burst at time 0 comes at the end of the first step and loses the
    // later steps from its lifetime: 0.07 s are three steps of 0.0233 s.
    ParticleSystem& system = NewBurstSystem(1);
    system.Play();
    RunFrame(0.07f);
    ASSERT_EQ(system.GetParticleCount(), 1);
    // Only the two steps after the burst count: 1 - 0.0467 leaves about 0.9533.
    EXPECT_NEAR(system.GetParticles().lifetime[0], 1.0f - 2.0f * (0.07f / 3.0f), 1e-5f);
    EXPECT_NEAR(system.GetTime(), 0.07f, 1e-6f);

    // Below 0.0001 s nothing starts and the sync has nothing to do.
    m_Clock.deltaTime = 0.00005f;
    ParticleSystem::StartFrameUpdate();
    EXPECT_FALSE(ParticleSystem::AreJobsPending());
    EXPECT_NEAR(system.GetTime(), 0.07f, 1e-6f);

    // A playback speed of 0 gives steps below 0.00001: not even the bounds.
    system.SetPlaybackSpeed(0.0f);
    // A marker that no bounds update would leave in place, so finding it unchanged shows that the
    // update was skipped.
    system.GetState().minBounds = Vector3f(-7, -7, -7);
    RunFrame(0.1f);
    EXPECT_EQ(system.GetState().minBounds, Vector3f(-7, -7, -7));
}

TEST_F(ParticleSystemTest, AOneSecondDelayAtThreeTenthFramesWaitsThreeFramesThenRunsSixSteps)
{
    ParticleSystem& system = NewSystem();
    system.SetStartDelay(1.0f);
    system.Play();
    for (int frame = 0; frame < 3; ++frame)
    {
        RunFrame(0.3f);
        EXPECT_EQ(system.GetTime(), 0.0f) << frame;
        EXPECT_EQ(system.GetParticleCount(), 0) << frame;
        // Waiting time must not pile up here, or it would be simulated in one go once the delay
        // ends.
        EXPECT_EQ(system.GetState().accumulatedDt, 0.0f) << frame;
    }
    RunFrame(0.3f);
    // Three frames pay 0.9 s of the delay and the fourth pays the last 0.1 s. Of its other 0.2 s
    // six steps of 0.03 s are taken, and 0.02 s stays in the accumulator.
    EXPECT_NEAR(system.GetTime(), 6.0f * 0.03f, 1e-5f);
    EXPECT_NEAR(system.GetState().accumulatedDt, 0.02f, 1e-5f);
    EXPECT_EQ(system.GetState().delayT, 0.0f);
}

TEST_F(ParticleSystemTest, RateTenInFiftyMillisecondStepsEmitsNoneThenOne)
{
    m_Clock.fixedDeltaTime = 0.05f;
    ParticleSystem& system = NewSystem();
    system.SetEmissionRate(10.0f);
    system.Play();
    // Each step adds 10 x 0.05 = 0.5 particle. The first leaves half a particle owed, and the
    // second completes it.
    Step(system);
    EXPECT_EQ(system.GetParticleCount(), 0);
    Step(system);
    EXPECT_EQ(system.GetParticleCount(), 1);
}

TEST_F(ParticleSystemTest, BurstsAtOneTimeComeInOneStepAndABurstAtTheDurationInTheWrap)
{
    m_Clock.fixedDeltaTime = 0.05f;
    ParticleSystem& system = NewSystem();
    system.SetEmissionRate(0.0f);
    EmissionData& emission = system.GetEmissionModule().GetData();
    emission.burstCount = 2;
    emission.burstTime[0] = emission.burstTime[1] = 0.5f;
    emission.burstParticleCount[0] = 30;
    emission.burstParticleCount[1] = 5;
    system.Play();
    std::vector<int> counts;
    for (int step = 0; step < 14; ++step)
    {
        Step(system);
        counts.push_back(system.GetParticleCount());
    }
    // Finds the last count before the first change. Both bursts must lie in that single change,
    // from 0 straight to 35; two separate steps would show 30 or 5 in between.
    const auto jump = std::adjacent_find(counts.begin(), counts.end(), std::not_equal_to<int>());
    ASSERT_NE(jump, counts.end());
    EXPECT_EQ(*jump, 0);
    EXPECT_EQ(*std::next(jump), 35);
    EXPECT_EQ(counts.back(), 35);

    // A one-second loop with a burst at 1.0: once in each cycle's wrap.
    ParticleSystem& wrap = NewSystem("Wrap");
    wrap.GetReadOnlyState().lengthInSec = 1.0f;
    wrap.SetEmissionRate(0.0f);
    // Longer than the 2.5 s simulated, so the first wrap's particles are still there to be counted
    // with the second's.
    wrap.SetStartLifetime(10.0f);
    EmissionData& end = wrap.GetEmissionModule().GetData();
    end.burstCount = 1;
    end.burstTime[0] = 1.0f;
    end.burstParticleCount[0] = 2;
    wrap.Play();
    for (int step = 0; step < 50; ++step)
        Step(wrap);
    EXPECT_EQ(wrap.GetParticleCount(), 4); // two wraps in 2.5 s
    EXPECT_EQ(wrap.GetState().numLoops, 2);
}

TEST_F(ParticleSystemTest, FourMediumQualitySystemsShareABudgetOf256AsSixtyFourEach)
{
    m_Quality.budget = 256;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 4; ++i)
    {
        // 100 particles are more than a share of 64, so it is the budget and not the particle
        // count that limits each system.
        ParticleSystem& system = NewBurstSystem(100, "Colliding");
        system.Play();
        systems.push_back(&system);
    }
    RunFrame(0.02f); // 100 particles each
    for (ParticleSystem* system : systems)
    {
        system->GetCollisionModule().SetEnabled(true);
        system->GetCollisionModule().SetType(CollisionModule::kTypeWorld);
        system->GetCollisionModule().SetQuality(1);
    }
    // The budgets are read between start and finish, so RunFrame, which does both, cannot be used
    // here.
    m_Clock.deltaTime = 0.02f;
    ParticleSystem::StartFrameUpdate();
    for (ParticleSystem* system : systems)
        EXPECT_EQ(system->GetRaycastBudget(), 64);
    ParticleSystem::FinishFrameUpdate();

    // Quality 0 takes its whole count; quality 2 raycasts one frame in five.
    systems[0]->GetCollisionModule().SetQuality(0);
    systems[1]->GetCollisionModule().SetQuality(2);
    std::vector<int> low;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystem::StartFrameUpdate();
        // These eleven frames take 0.22 s of a lifetime of 1 s, so all 100 particles are still
        // alive.
        EXPECT_EQ(systems[0]->GetRaycastBudget(), 100);
        low.push_back(systems[1]->GetRaycastBudget());
        ParticleSystem::FinishFrameUpdate();
    }
    EXPECT_EQ(std::count_if(low.begin(), low.end(), [](int b) { return b > 0; }), 2) << "frames 5 and 10";
}

// --- Simulate, prewarm, the procedural mode and culling ------------------------------------------

TEST_F(ParticleSystemTest, SimulateWithoutRestartAdvancesInFixedStepsAndLeavesThePlayerPaused)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    system.Simulate(3.0f, false);
    // 150 steps of 0.02 s add up with rounding, hence the tolerance.
    EXPECT_NEAR(system.GetTime(), 3.0f, 1e-4f);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(ParticleSystem::GetListedSystemCount(), 0);
    system.Play();
    EXPECT_NEAR(system.GetTime(), 3.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, StepsThatNoLongerChangeAHugeAccumulatedTimeEndTheUpdate)
{
    // 10^9 s in 0.02 s steps: past a point a step no longer changes the
    // float, and the rest is dropped instead of stepped for ever.
    ParticleSystem& system = NewSystem();
    system.Play();
    // Near 10^9 neighbouring floats are 64 apart, so subtracting 0.02 gives the same number back.
    // A loop that waited for the remainder to run out would not end.
    system.Simulate(1e9f, false);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(system.GetState().accumulatedDt, 0.0f);
    // The same case reached through a frame: 0.02 s at this speed is 2 x 10^10 s of particle time.
    system.SetPlaybackSpeed(1e12f);
    system.Play();
    RunFrame(0.02f);
    EXPECT_EQ(system.GetState().accumulatedDt, 0.0f);
}

TEST_F(ParticleSystemTest, SimulatingAHugeTimeReportsThePrecisionIssueAndClears)
{
    ParticleSystem& system = NewSystem();
    system.SetEmissionRate(10.0f);
    system.Play();
    // Gives the system particles first, so that the clearing below has something to remove.
    RunFrame(0.3f);
    ASSERT_GT(system.GetParticleCount(), 0);
    system.Simulate(1e9f, true);
    EXPECT_EQ(m_Log.Count("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is "
                          "likely a too large value."),
              1u);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_TRUE(system.GetState().stopped);

    // A non-looping system past its end and a lifetime ends stopped and
    // empty, without a message.
    ParticleSystem& once = NewSystem("Once");
    once.SetLoop(false);
    once.Simulate(100.0f, true);
    EXPECT_EQ(once.GetParticleCount(), 0);
    // Still the one message from the first system: this one added none.
    EXPECT_EQ(m_Log.Count("Precision issue"), 1u);
}

TEST_F(ParticleSystemTest, TheProceduralRebuildPutsEveryParticleAtItsExactAgeUnderGravity)
{
    UseGravity(Vector3f(0.0f, -10.0f, 0.0f));
    ParticleSystem& system = NewSystem();
    system.SetEmissionRate(10.0f);
    system.SetStartLifetime(5.0f);
    system.SetStartSpeed(2.0f);
    system.SetGravityModifier(1.0f);
    // Without a shape the particles start at the origin and fly along z, which keeps the expected
    // path simple.
    system.GetShapeModule().SetEnabled(false);
    system.Play();
    // Were the mode off, the particles would be stepped and the exact positions below would not
    // apply.
    ASSERT_TRUE(system.IsProcedural());
    system.Simulate(1.0f, true);

    // 0.02 s steps from an accumulator of 0.0001: one particle every five
    // steps, the k-th (from the last) of age 0.1 k plus 0.0001 x 0.1.
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_EQ(ps.array_size(), 10u);
    std::vector<float> ages;
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float a = 5.0f - ps.lifetime[i];
        ages.push_back(a);
        const Vector3f v(0.0f, 0.0f, 2.0f), g(0.0f, -10.0f, 0.0f);
        // Stepping velocity and position by 0.02 s would miss this by about 10 x 0.9 x 0.01 = 0.09
        // at age 0.9, far beyond the tolerance. The check therefore tells the closed form from the
        // stepped one.
        const Vector3f p = v * a + g * (a * a * 0.5f);
        EXPECT_NEAR(ps.position[i].x, p.x, 1e-5f);
        EXPECT_NEAR(ps.position[i].y, p.y, 1e-4f) << "age " << a;
        EXPECT_NEAR(ps.position[i].z, p.z, 1e-5f);
        EXPECT_NEAR(ps.velocity[i].y, g.y * a, 1e-4f);
    }
    // The order in the store is not part of what is tested, so the ages are sorted before being
    // matched to k.
    std::sort(ages.begin(), ages.end());
    for (size_t k = 0; k < ages.size(); ++k)
        EXPECT_NEAR(ages[k], 0.1f * float(k) + 0.00001f, 1e-4f) << k;
    EXPECT_TRUE(system.IsPaused());
}

TEST_F(ParticleSystemTest, ACulledSystemHasNoParticlesAndCatchesUpWhenSeen)
{
    // The fixture switches this off before each test, and its TearDown restores the earlier value.
    g_IsApplicationPlaying = true;
    ParticleSystem& system = NewSystem();
    system.SetEmissionRate(10.0f);
    system.SetStartLifetime(5.0f);
    system.GetShapeModule().SetEnabled(false);
    ParticleSystemRendererInfo renderer;
    renderer.present = renderer.registeredInScene = true;
    m_Renderers.renderers[system.GetGameObject().GetInstanceID()] = renderer;
    system.Play();
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(0.1f);
    EXPECT_NEAR(system.GetParticleCount(), 10, 1);

    system.OnBecameInvisible();
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(ParticleSystem::GetListedSystemCount(), 0);
    // The moment of culling is kept so that the unseen time can be made up later.
    EXPECT_EQ(system.GetState().cullTime, m_Clock.time);
    m_Clock.time += 2.0;
    RunFrame(0.1f); // not listed: nothing moves
    EXPECT_EQ(system.GetParticleCount(), 0);

    system.OnBecameVisible();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(ParticleSystem::GetListedSystemCount(), 1);
    EXPECT_NEAR(system.GetTime(), 3.1f, 1e-3f); // 1 s, 2 s unseen, and the frame
    // At rate 10, 3.1 s give 31 particles, and with a lifetime of 5 s none has died yet.
    EXPECT_NEAR(system.GetParticleCount(), 31, 1);

    // A stretched renderer keeps the system from the procedural mode: never culled.
    renderer.renderMode = 1;
    // The map holds a copy of the info, so the changed render mode must be stored again to take
    // effect.
    m_Renderers.renderers[system.GetGameObject().GetInstanceID()] = renderer;
    system.OnBecameInvisible();
    EXPECT_FALSE(system.GetState().culled);
}

TEST_F(ParticleSystemTest, TheSubEmitterWalkEndsWhereAChainMeetsASystemAgain)
{
    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    ParticleSystem& c = NewSystem("C");
    a.SetStartLifetime(1.0f);
    b.SetStartLifetime(2.0f);
    c.SetStartLifetime(4.0f);
    a.GetSubModule().SetSubEmitter(0, PPtr<ParticleSystem>(&a)); // itself
    a.GetSubModule().SetSubEmitter(4, PPtr<ParticleSystem>(&b));
    b.GetSubModule().SetSubEmitter(2, PPtr<ParticleSystem>(&c));
    c.GetSubModule().SetSubEmitter(5, PPtr<ParticleSystem>(&a)); // a cycle of three
    // The argument is the starting value, and the first system's own lifetime is not added: 0.5,
    // then b's 2 and c's 4. The link from a to itself and c's link back to a add nothing.
    EXPECT_FLOAT_EQ(a.GetMaxSubEmitterLifetime(0.5f), 0.5f + 2.0f + 4.0f);
    EXPECT_FLOAT_EQ(b.GetMaxSubEmitterLifetime(0.0f), 4.0f + 1.0f); // c, a, then b again ends it
    EXPECT_FLOAT_EQ(c.GetMaxSubEmitterLifetime(0.0f), 1.0f + 2.0f);

    // The snapshots of a frame mark the children as sub-emitters.
    a.GetSubModule().SetEnabled(true);
    a.Play();
    RunFrame(0.02f);
    EXPECT_TRUE(b.GetState().isSubEmitter);
    EXPECT_TRUE(b.GetState().stopEmitting);
    // Only a plays, and c is reached only through b, so a's snapshot does not mark it.
    EXPECT_FALSE(c.GetState().isSubEmitter);
}

TEST_F(ParticleSystemTest, QueuedSubEmitterEventsReachTheirChildAtTheSync)
{
    ParticleSystem& parent = NewSystem("Parent");
    ParticleSystem& child = NewSystem("Child");
    child.SetSimulationSpace(1);
    // The child emits nothing itself, so its particles can only come from the events.
    child.SetEmissionRate(0.0f);
    child.GetShapeModule().SetEnabled(false);
    parent.GetSubModule().SetSubEmitter(5, PPtr<ParticleSystem>(&child)); // the second death slot
    parent.GetSubModule().SetEnabled(true);
    parent.Play();
    m_Clock.deltaTime = 0.02f;
    ParticleSystem::StartFrameUpdate();
    // The sync handles events only for a frame that has been started, so the test must stop here
    // if no job is pending.
    ASSERT_TRUE(ParticleSystem::AreJobsPending());
    SubEmitterEvent event = {};
    event.position = Vector3f(1.0f, 2.0f, 3.0f);
    event.kind = kSubEmitterDeath;
    event.subEmitterIndex = 0; // the death children packed from 0
    event.count = 3;
    event.emissionInterval = 1.0f;
    // push_back copies the event, so the same variable can be changed and queued again.
    parent.GetState().subEmitterEvents.push_back(event);
    event.subEmitterIndex = 1; // no second death child: skipped
    parent.GetState().subEmitterEvents.push_back(event);
    EXPECT_EQ(child.GetParticleCount(), 0);
    ParticleSystem::SyncJobs();
    ASSERT_EQ(child.GetParticleCount(), 3);
    EXPECT_EQ(child.GetParticles().position[2], Vector3f(1.0f, 2.0f, 3.0f));
    // The event sets the child playing, although a direct Play on a sub-emitter is ignored.
    EXPECT_TRUE(child.IsPlaying());
    // The queue is emptied by the sync, so the same events are not emitted again in the next
    // frame.
    EXPECT_TRUE(parent.GetState().subEmitterEvents.empty());
    ParticleSystem::FinishFrameUpdate();
}

TEST_F(ParticleSystemTest, ARateOfTenToTheThirtyIsCappedByTheParticleLimit)
{
    ParticleSystem& system = NewSystem();
    // At this rate one step asks for more than 10^28 particles, far beyond any integer type, so
    // the amount must be limited before it is used as a count.
    system.SetEmissionRate(1e30f);
    system.SetMaxNumParticles(500);
    system.Play();
    RunFrame(0.05f);
    EXPECT_EQ(system.GetParticleCount(), 500);
}
} // namespace systemtests
