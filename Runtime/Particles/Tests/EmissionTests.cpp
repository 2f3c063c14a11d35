// The emission count of one window of the cycle: the rate's carried
// fraction, the bursts' windows (also across the wrap of a looping cycle),
// distance emission and counts that are not numbers.

#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Particles/EmissionModule.h"

namespace emissiontests
{
EmissionData Rate(float rate)
{
    EmissionData data;
    data.rate.SetConstant(rate);
    return data;
}

struct Count
{
    uint32_t total = 0;
    uint32_t rate = 0;
};

Count Emit(ParticleEmissionState& state, EmissionData& data, float from, float to, float dt, float length = 5.0f,
           const Vector3f& velocity = Vector3f::zero)
{
    Count c;
    EmissionModule::CalculateEmission(state, c.total, c.rate, data, velocity, from, to, dt, length);
    return c;
}

TEST(EmissionTest, RateTenInFiftyMillisecondStepsEmitsNoneThenOne)
{
    EmissionData data = Rate(10.0f);
    ParticleEmissionState state;
    EXPECT_EQ(Emit(state, data, 0.0f, 0.05f, 0.05f).total, 0u);
    EXPECT_FLOAT_EQ(state.emissionAccumulator, 0.5f);
    EXPECT_FLOAT_EQ(state.emissionInterval, 2.0f);
    const Count second = Emit(state, data, 0.05f, 0.1f, 0.05f);
    EXPECT_EQ(second.total, 1u);
    EXPECT_EQ(second.rate, 1u);
    EXPECT_NEAR(state.emissionAccumulator, 0.0f, 1e-6f);
    // Fewer than 0.0001 particles due: the interval is 1, never a division by 0.
    EmissionData none = Rate(0.0f);
    EXPECT_EQ(Emit(state, none, 0.1f, 0.15f, 0.05f).total, 0u);
    EXPECT_EQ(state.emissionInterval, 1.0f);
}

TEST(EmissionTest, BurstsFireInTheWindowThatHoldsTheirTime)
{
    EmissionData data = Rate(0.0f);
    data.burstCount = 2;
    data.burstTime[0] = data.burstTime[1] = 0.5f;
    data.burstParticleCount[0] = 30;
    data.burstParticleCount[1] = 5;
    ParticleEmissionState state;
    EXPECT_EQ(Emit(state, data, 0.48f, 0.51f, 0.03f).total, 35u);
    // A burst at exactly the end of a window fires in the next one.
    EXPECT_EQ(Emit(state, data, 0.47f, 0.5f, 0.03f).total, 0u);
    EXPECT_EQ(Emit(state, data, 0.5f, 0.53f, 0.03f).total, 35u);

    // Across the wrap of a 2 s cycle: a burst at 0 and one at exactly the
    // length both fire in the wrapped window, once.
    EmissionData wrap = Rate(0.0f);
    wrap.burstCount = 2;
    wrap.burstTime[0] = 0.0f;
    wrap.burstTime[1] = 2.0f;
    wrap.burstParticleCount[0] = 3;
    wrap.burstParticleCount[1] = 4;
    EXPECT_EQ(Emit(state, wrap, 1.98f, 0.01f, 0.03f, 2.0f).total, 7u);
    EXPECT_EQ(Emit(state, wrap, 0.01f, 0.04f, 0.03f, 2.0f).total, 0u);
    // Only the used bursts count, at most four whatever the stored count.
    wrap.burstCount = 200;
    EXPECT_EQ(EmissionModule::BurstsBetween(wrap, 0.0f, 3.0f), 3u + 4u + 30u + 30u);
}

TEST(EmissionTest, TheWrappedWindowCountsTheRateOnBothSidesOfTheCycleEnd)
{
    EmissionData data = Rate(10.0f);
    ParticleEmissionState state;
    // 0.02 s before the end and 0.03 s after it: 0.5 particles.
    EXPECT_EQ(Emit(state, data, 1.98f, 0.03f, 0.05f, 2.0f).total, 0u);
    EXPECT_NEAR(state.emissionAccumulator, 0.5f, 1e-5f);
}

TEST(EmissionTest, DistanceEmissionFollowsTheEmitterSpeedAndAStillEmitterEmitsNothing)
{
    EmissionData data = Rate(1000.0f);
    data.type = EmissionModule::kEmissionTypeDistance;
    data.burstCount = 1; // no bursts over distance
    data.burstTime[0] = 0.0f;
    ParticleEmissionState state;
    EXPECT_EQ(Emit(state, data, 0.0f, 0.1f, 0.1f).total, 0u);
    // 2 units a second for 0.5 s at 3 a unit: 3 particles.
    data.rate.SetConstant(3.0f);
    EXPECT_EQ(Emit(state, data, 0.0f, 0.5f, 0.5f, 5.0f, Vector3f(0.0f, 2.0f, 0.0f)).total, 3u);
}

TEST(EmissionTest, CountsThatAreNotNumbersOrTooLargeGiveDefinedCounts)
{
    EXPECT_EQ(EmissionCountFromFloat(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(EmissionCountFromFloat(-3.0f), 0u);
    EXPECT_EQ(EmissionCountFromFloat(0.99f), 0u);
    EXPECT_EQ(EmissionCountFromFloat(7.9f), 7u);
    EXPECT_EQ(EmissionCountFromFloat(1e30f), uint32_t(kMaxEmissionCount));
    EXPECT_EQ(EmissionCountFromFloat(std::numeric_limits<float>::infinity()), uint32_t(kMaxEmissionCount));

    EmissionData huge = Rate(1e30f);
    ParticleEmissionState state;
    EXPECT_EQ(Emit(state, huge, 0.0f, 0.03f, 0.03f).total, uint32_t(kMaxEmissionCount));
    EmissionData infinite = Rate(std::numeric_limits<float>::infinity());
    ParticleEmissionState fresh;
    // A zero-length window of an infinite rate: nothing, and nothing owed.
    EXPECT_EQ(Emit(fresh, infinite, 0.5f, 0.5f, 0.0f).total, 0u);
    EXPECT_EQ(fresh.emissionAccumulator, 0.0f);
    EmissionData ten = Rate(10.0f);
    EXPECT_EQ(Emit(fresh, ten, 0.5f, 0.6f, 0.1f).total, 1u);
}

TEST(EmissionTest, ConsistencyClampsTheRateTheBurstTimesAndTheBurstCount)
{
    EmissionModule module;
    EmissionData& data = module.GetData();
    data.rate.scalar = -4.0f;
    data.burstCount = 9;
    data.burstTime[2] = -1.0f;
    data.burstTime[3] = std::numeric_limits<float>::quiet_NaN();
    module.CheckConsistency();
    EXPECT_EQ(data.rate.scalar, 0.0f);
    EXPECT_EQ(data.burstCount, 4);
    EXPECT_EQ(data.burstTime[2], 0.0f);
    EXPECT_EQ(data.burstTime[3], 0.0f);
}
} // namespace emissiontests
