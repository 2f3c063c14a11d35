/*
 * Pins the xorshift generator to hand-computed words and checks the edge cases of the helpers that
 * draw from it. Each test that draws builds its own generator, so the tests share no state and can
 * run in any order. The seed-zero cases compare worked values, while the shape samplers are
 * checked by their lengths over repeated draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Random.h"

namespace
{
// Seed 0 by hand: y = 0 x 1812433253 + 1 = 1; z = 1812433254;
// w = 1812433254 x 1812433253 + 1 mod 2^32 = 1900727103.
TEST(XorshiftRandom, SeedZeroStateAndFirstDraws)
{
    XorshiftRandom random;
    EXPECT_EQ(random.GetState().x, 0u);
    EXPECT_EQ(random.GetState().y, 1u);
    EXPECT_EQ(random.GetState().z, 1812433254u);
    EXPECT_EQ(random.GetState().w, 1900727103u);

    // t = 0; w' = w ^ (w >> 19) = 1900727103 ^ 3625 = 1900725526.
    XorshiftRandom copy = random;
    // Drawing from the copy leaves random before its first word, which GetFloat consumes below.
    EXPECT_EQ(copy.Next(), 1900727103u ^ (1900727103u >> 19));

    // Low 23 bits of 1900725526 = 4900118, times 2^-23 (1 + 2^-23).
    EXPECT_FLOAT_EQ(random.GetFloat(), 0.58413965f);
    random.Seed(0);
    // The unit float weighs the lower end here: 10 x (1 - 0.58413965) = 4.1586035.
    EXPECT_FLOAT_EQ(random.Range(0.0f, 10.0f), 4.1586037f);
    random.Seed(0);
    EXPECT_EQ(random.RangeInt(0, 10), 6); // 1900725526 mod 10
}

TEST(XorshiftRandom, UnitFloatEnds)
{
    // Only the low 23 bits count. All of them set gives exactly 1, so both ends are reachable.
    EXPECT_EQ(XorshiftWordToFloat(0u), 0.0f);
    EXPECT_EQ(XorshiftWordToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(XorshiftWordToFloat(0xFF800000u), 0.0f);
}

TEST(XorshiftRandom, RangeIntEdges)
{
    XorshiftRandom random(1234);
    const XorshiftRandom::State before = random.GetState();
    EXPECT_EQ(random.RangeInt(5, 5), 5);
    EXPECT_EQ(random.GetState().w, before.w); // no draw

    for (int i = 0; i < 200; ++i)
    {
        const int up = random.RangeInt(0, 3);
        EXPECT_TRUE(up >= 0 && up < 3);
        // With reversed bounds the first argument stays inclusive and the second exclusive.
        const int down = random.RangeInt(3, 0); // (0, 3]
        EXPECT_TRUE(down > 0 && down <= 3);
    }
    // The whole int range is served without overflow.
    for (int i = 0; i < 50; ++i)
    {
        // The span is 2^32 - 1, which fits uint32_t but not int.
        const int wide = random.RangeInt(INT32_MIN, INT32_MAX);
        EXPECT_LT(wide, INT32_MAX);
    }
}

TEST(XorshiftRandom, RangeWithEqualEndsStillDraws)
{
    XorshiftRandom random(7);
    const uint32_t w = random.GetState().w;
    EXPECT_EQ(random.Range(1.0f, 1.0f), 1.0f);
    EXPECT_NE(random.GetState().w, w);
}

TEST(XorshiftRandom, SamplersStayOnTheirShapes)
{
    XorshiftRandom random(99);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f v = RandomUnitVector(random);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
        const Vector3f in = RandomPointInSphere(random);
        EXPECT_LE(std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z), 1.0f + 1e-5f);
        const Vector2f c = RandomPointInCircle(random);
        EXPECT_LE(std::sqrt(c.x * c.x + c.y * c.y), 1.0f + 1e-5f);
        const Quaternionf q = RandomQuaternionUniform(random);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        // q and -q describe the same rotation; the sampler returns the one with w >= 0.
        EXPECT_GE(q.w, 0.0f);
    }
}
} // namespace
