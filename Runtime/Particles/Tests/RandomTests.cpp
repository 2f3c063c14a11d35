// Per-particle random values, seeds and the cycle clock, against a
// generator written here from the formulas.

#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace randomtests
{
// 128-bit xorshift: x = s, then each word the previous x 1812433253 + 1.
struct HandXorshift
{
    uint32_t x, y, z, w;
    explicit HandXorshift(uint32_t s)
    {
        x = s;
        // The product is formed in 64 bits and cut to 32, so the words wrap modulo 2^32. Seed 0
        // still gives a usable state: y = 1 and z = 1812433254 = 0x6C078966, as the first test
        // expects of a default-constructed generator.
        y = uint32_t(uint64_t(x) * 1812433253u + 1u);
        z = uint32_t(uint64_t(y) * 1812433253u + 1u);
        w = uint32_t(uint64_t(z) * 1812433253u + 1u);
    }
    uint32_t Next()
    {
        // The oldest word x is mixed into a new w while the others move down one place. t must be
        // taken before x is overwritten; w is both the newest state word and the value returned.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // Scales the low 23 bits by (2^23 + 1) / 2^46. The largest input, 2^23 - 1, gives (2^46 - 1) /
    // 2^46, which rounds to exactly 1.0f, so both 0 and 1 can come out. Working in double leaves a
    // single rounding, at the cast.
    float Float() { return float(double(Next() & 0x7FFFFFu) * (8388609.0 / 70368744177664.0)); }
};

TEST(ParticleRandomTest, SeedsAndWordsFollowTheWrittenGenerator)
{
    const XorshiftRandom fresh;
    EXPECT_EQ(fresh.GetState().x, 0u);
    EXPECT_EQ(fresh.GetState().y, 1u);
    EXPECT_EQ(fresh.GetState().z, 0x6C078966u);
    EXPECT_EQ(fresh.GetState().w, 0x714ACB3Fu);
    for (uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu})
    {
        XorshiftRandom random(seed);
        HandXorshift hand(seed);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(random.Next(), hand.Next()) << seed << " word " << i;
    }
}

TEST(ParticleRandomTest, EachModuleOffsetSeedsItsOwnValue)
{
    struct Case
    {
        uint32_t offset;
        uint32_t written; // the offset as the modules' table gives it
    };
    const Case cases[] = {{kParticleRandomStartSpeed, 0x96AA4DE3u}, {kParticleRandomClampVelocity, 0x13371337u},
                          {kParticleRandomForce, 0x12460F3Bu},      {kParticleRandomRotation, 0x6AED452Eu},
                          {kParticleRandomColor, 0x591BC05Cu},      {kParticleRandomColorBySpeed, 0x40EB95E4u}};
    for (uint32_t seed : {7u, 0xF0000000u})
    {
        for (const Case& c : cases)
        {
            // The sum may wrap: 0xF0000000 + 0x96AA4DE3 becomes 0x86AA4DE3. Each check makes a new
            // generator because each call under test is expected to start from the first word of
            // its seed.
            HandXorshift hand(seed + c.written);
            EXPECT_EQ(ParticleRandom(seed, c.offset), hand.Float());
            HandXorshift three(seed + c.written);
            const float x = three.Float(), y = three.Float(), z = three.Float();
            EXPECT_EQ(ParticleRandom3(seed, c.offset), Vector3f(x, y, z));
            HandXorshift byte(seed + c.written);
            // Bits 15 to 22 are the top eight of the 23 bits the float uses, so for one seed and
            // offset the byte and the float rise together.
            EXPECT_EQ(ParticleRandomByte(seed, c.offset), (byte.Next() >> 15) & 0xFFu);
        }
        // Rotation by speed subtracts its offset.
        HandXorshift hand(seed - 0x213B515Fu);
        EXPECT_EQ(ParticleRandom(seed, kParticleRandomRotationBySpeed), hand.Float());
    }
    // The start speed's offset is the seed minus 0x6955B21D.
    EXPECT_EQ(uint32_t(5u + kParticleRandomStartSpeed), uint32_t(5u - 0x6955B21Du));
}

TEST(ParticleRandomTest, TheUnitFloatReachesBothEnds)
{
    EXPECT_EQ(XorshiftWordToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(XorshiftWordToFloat(0xFF800000u), 0.0f);
    EXPECT_EQ(XorshiftWordToFloat(0x400000u), float(double(0x400000) * (8388609.0 / 70368744177664.0)));
    XorshiftRandom random(3);
    for (int i = 0; i < 1000; ++i)
    {
        const int v = random.RangeInt(0, 3);
        EXPECT_TRUE(v >= 0 && v < 3) << v;
    }
    const XorshiftRandom::State before = random.GetState();
    EXPECT_EQ(random.RangeInt(5, 5), 5);
    EXPECT_EQ(random.GetState().w, before.w); // no draw
}

TEST(ParticleRandomTest, ShapeSamplersDrawInTheirWrittenOrder)
{
    HandXorshift hand(11);
    XorshiftRandom random(11);
    const float f1 = hand.Float(), f2 = hand.Float(), f3 = hand.Float();
    // The first draw goes to z and the last to x. Each float maps 0..1 onto 1..-1 and is then
    // scaled by the half extent of its axis.
    EXPECT_EQ(RandomPointInBox(random, Vector3f(1, 2, 4)),
              Vector3f(1.0f * (1.0f - 2.0f * f3), 2.0f * (1.0f - 2.0f * f2), 4.0f * (1.0f - 2.0f * f1)));
    for (int i = 0; i < 200; ++i)
    {
        HandXorshift twice(uint32_t(100 + i));
        float p = twice.Float(), q = twice.Float();
        // Folds the far half of the unit square back onto the triangle: p = 0.75, q = 0.5 becomes
        // 0.25, 0.5 and leaves 0.25 for the third weight, so no weight is negative.
        if (p + q > 1.0f)
        {
            p = 1.0f - p;
            q = 1.0f - q;
        }
        const uint32_t edgeWord = twice.Next();
        XorshiftRandom b(uint32_t(100 + i));
        EXPECT_EQ(RandomBarycentric(b), Vector3f(p, q, 1.0f - p - q));
        XorshiftRandom e(uint32_t(100 + i));
        const Vector3f onEdge = RandomPointOnTriangleEdge(e);
        const float h = 1.0f - p - q;
        // The third word picks the weight to drop. Half of it goes to each of the other two, so
        // the sum stays 1: p = 0.25, q = 0.5 on edge 0 gives (0, 0.625, 0.375).
        const int edge = int(edgeWord % 3u);
        const Vector3f expected = edge == 0   ? Vector3f(0.0f, q + p / 2.0f, h + p / 2.0f)
                                  : edge == 1 ? Vector3f(p + q / 2.0f, 0.0f, h + q / 2.0f)
                                              : Vector3f(p + h / 2.0f, q + h / 2.0f, 0.0f);
        EXPECT_EQ(onEdge, expected) << i;
    }
}

TEST(ParticleClockTest, TimeAdvancesWrapsOnceAndStopsAtTheEnd)
{
    ParticleSystemReadOnlyState ro;
    ro.lengthInSec = 2.0f;
    ParticleSystemState state;
    state.AdvanceTime(ro, 5.0f); // more than twice the length: one wrap only
    EXPECT_FLOAT_EQ(state.t, 3.0f);
    EXPECT_EQ(state.numLoops, 1);
    ro.looping = false;
    ParticleSystemState once;
    once.AdvanceTime(ro, 1.5f);
    once.AdvanceTime(ro, 1.5f);
    // 1.5 + 1.5 passes the end; without looping the time is held at the length and no loop is
    // counted.
    EXPECT_FLOAT_EQ(once.t, 2.0f);
    EXPECT_EQ(once.numLoops, 0);
}

TEST(ParticleClockTest, TheStartDelayIsPaidFromTheStep)
{
    struct Case
    {
        float delay, dt, delayAfter, dtAfter;
    };
    const Case cases[] = {{1.0f, 0.3f, 0.7f, 0.0f}, {0.1f, 0.3f, 0.0f, 0.2f}, {0.0f, 0.3f, 0.0f, 0.3f},
                          {0.3f, 0.3f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        float delay = c.delay, dt = c.dt;
        ParticleSystemState::ConsumeStartDelay(delay, dt);
        EXPECT_NEAR(delay, c.delayAfter, 1e-6f) << c.delay;
        EXPECT_NEAR(dt, c.dtAfter, 1e-6f) << c.delay;
    }
}

TEST(ParticleModuleTest, ModuleSpaceMatricesTurnOnlyWhenTheSpacesDiffer)
{
    Matrix4x4f localToWorld;
    localToWorld.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f), Vector3f(1, 1, 1));
    Matrix4x4f m;
    EXPECT_FALSE(ModuleToSimulationMatrix(m, true, true, localToWorld));
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_TRUE(ModuleToSimulationMatrix(m, true, false, localToWorld));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(m, localToWorld));
    // The opposite direction is the inverse of localToWorld, checked by multiplying back; the
    // tolerance absorbs the rounding of the inversion.
    EXPECT_TRUE(ModuleToSimulationMatrix(m, false, true, localToWorld));
    Matrix4x4f product = m;
    product *= localToWorld;
    EXPECT_TRUE(product.IsIdentity(1e-5f));
}
} // namespace randomtests
