// Particle curves and gradients: the four forms of MinMaxCurve, the fast
// two-segment form against the key evaluation, the piecewise form, the
// value and integral ranges, the 8-bit colours and the 16-bit times.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace curvetests
{
AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

TEST(MinMaxCurveTest, TheDefaultGivesOneAsConstantOrCurveAndRBetweenTwoForms)
{
    for (bool fast : {false, true})
    {
        for (int state = 0; state < 4; ++state)
        {
            MinMaxCurve curve;
            curve.minMaxState = SInt16(state);
            // Without Refresh no fast form exists, so the first pass evaluates the curve states
            // from their keys and the second from the polynomials; both have to agree.
            if (fast)
                curve.Refresh();
            ASSERT_EQ(curve.hasFastForm, fast);
            for (float t : {0.0f, 0.3f, 1.0f})
            {
                for (float r : {0.0f, 0.25f, 1.0f})
                {
                    SCOPED_TRACE(testing::Message() << "state " << state << " fast " << fast << " t " << t << " r " << r);
                    // States 0 and 1 ignore r and give 1. States 2 and 3 blend from a minimum of 0
                    // to a maximum of 1, so r = 0.25 gives 0.25 whatever t is.
                    EXPECT_FLOAT_EQ(curve.Evaluate(t, r), state < 2 ? 1.0f : r);
                }
            }
        }
    }
}

TEST(MinMaxCurveTest, TwoConstantsComeFromTheFirstKeysTimesTheScalar)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCTwoConstants;
    curve.minCurve = CurveOf({Key(0.0f, 2.0f), Key(1.0f, 7.0f)});
    curve.scalar = 3.0f;
    curve.Refresh();
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(curve.Evaluate(t, 0.0f), 6.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 1.0f), 3.0f); // maxCurve's first key, 1, times 3
    // Curves without keys (damaged data) give 0, never a read past the keys.
    curve.minCurve = AnimationCurve();
    // There is no Refresh after the keys are taken away, so this state has to look at minCurve
    // when it is evaluated and cope with an empty one.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.0f), 0.0f);
}

TEST(TwoSegmentPolynomialTest, AThreeKeyCurveSplitsAtItsMiddleKeyAndOnlyNearlyZeroStartsFit)
{
    const AnimationCurve curve = CurveOf({Key(0.0f, 0.0f, 0.0f, 2.0f), Key(0.3f, 1.0f), Key(1.0f, 0.5f, -1.0f, 0.0f)});
    TwoSegmentPolynomial form;
    ASSERT_TRUE(form.Build(curve, 1.0f));
    EXPECT_FLOAT_EQ(form.splitTime, 0.3f);
    EXPECT_FLOAT_EQ(form.Evaluate(0.3f), 1.0f);
    EXPECT_NEAR(form.Evaluate(1.0f), 0.5f, 1e-6f);

    for (float first : {0.00005f, 0.001f})
    {
        const AnimationCurve shifted = CurveOf({Key(first, 0.0f), Key(0.3f, 1.0f), Key(1.0f, 0.5f)});
        EXPECT_EQ(TwoSegmentPolynomial::Fits(shifted), first < 0.0001f) << first;
    }
    // A curve that does not fit leaves the form as it was.
    TwoSegmentPolynomial kept = form;
    // Build reports failure through its result, and a caller that ignores it goes on with the old
    // polynomials. The start at 0.001 is what rules this curve out.
    EXPECT_FALSE(kept.Build(CurveOf({Key(0.001f, 5.0f), Key(1.0f, 5.0f)}), 1.0f));
    EXPECT_EQ(kept.d1, form.d1);
    EXPECT_EQ(kept.splitTime, form.splitTime);
    EXPECT_FALSE(TwoSegmentPolynomial::Fits(CurveOf({Key(0, 0), Key(0.2f, 1), Key(0.6f, 0), Key(1, 1)})));
}

TEST(PiecewisePolynomialTest, FitsCountsSegmentsIncludingTheConstantEnds)
{
    // Spreads n keys evenly from first to last with their index as value, so n has to be at least
    // 2: keysFrom(3, 0.2, 0.8) gives 0, 1 and 2 at 0.2, 0.5 and 0.8.
    const auto keysFrom = [](int n, float first, float last) {
        AnimationCurve curve;
        for (int i = 0; i < n; ++i)
            curve.AddKey(Key(first + (last - first) * float(i) / float(n - 1), float(i)));
        return curve;
    };
    // n keys make n - 1 segments, plus one constant piece before a first key later than 0 and one
    // after a last key earlier than 1. Eight pieces are the limit.
    EXPECT_FALSE(PiecewisePolynomial::Fits(keysFrom(10, 0.0f, 1.0f))); // 9 segments
    EXPECT_FALSE(PiecewisePolynomial::Fits(keysFrom(8, 0.1f, 0.9f)));  // 7 + 2
    EXPECT_TRUE(PiecewisePolynomial::Fits(keysFrom(7, 0.1f, 0.9f)));   // 6 + 2
    EXPECT_TRUE(PiecewisePolynomial::Fits(keysFrom(9, 0.0f, 1.0f)));   // 8

    // The constant ends hold the first and last values.
    PiecewisePolynomial form;
    ASSERT_TRUE(form.Build(keysFrom(3, 0.2f, 0.8f), 2.0f));
    EXPECT_EQ(form.segmentCount, 4);
    // Integrate rewrites the coefficients in place, so from here on the form is read through
    // EvaluateIntegrated.
    form.Integrate();
    EXPECT_NEAR(form.EvaluateIntegrated(0.2f), 0.0f, 1e-6f); // value 0 up to the first key
    EXPECT_NEAR(form.EvaluateIntegrated(1.0f) - form.EvaluateIntegrated(0.8f), 0.2f * 2.0f * 2.0f, 1e-5f);
    // A fixed 1 and not a continued integral, so a time has to lie within [0, 1] for a true
    // result.
    EXPECT_EQ(form.EvaluateIntegrated(2.0f), 1.0f); // past the last segment
}

TEST(PolynomialIntegralTest, AConstantOneIntegratesToOneAndOneHalf)
{
    MinMaxCurve curve;
    curve.Refresh();
    // Copies, because each integration changes the form it is called on and the curve's own form
    // is used again for the ranges below.
    TwoSegmentPolynomial once = curve.maxFastForm, twice = curve.maxFastForm;
    once.Integrate();
    twice.DoubleIntegrate();
    EXPECT_FLOAT_EQ(once.EvaluateIntegrated(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(twice.EvaluateDoubleIntegrated(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(twice.EvaluateDoubleIntegrated(0.5f), 0.125f);

    PiecewisePolynomial pieceOnce, pieceTwice, unused;
    curve.BuildPiecewise(pieceOnce, unused);
    pieceTwice = pieceOnce;
    pieceOnce.Integrate();
    pieceTwice.DoubleIntegrate();
    EXPECT_FLOAT_EQ(pieceOnce.EvaluateIntegrated(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(pieceTwice.EvaluateDoubleIntegrated(1.0f), 0.5f);

    for (bool fast : {true, false})
    {
        // Clearing the flag by hand sends the same curve down the route for curves without a fast
        // form, so both routes are held to the same ranges.
        curve.hasFastForm = fast;
        EXPECT_NEAR(curve.IntegratedRange().first, 0.0f, 1e-6f);
        EXPECT_NEAR(curve.IntegratedRange().second, 1.0f, 1e-5f);
        EXPECT_NEAR(curve.DoubleIntegratedRange().second, 0.5f, 1e-5f);
    }
}

// A curve of `keys` keys (2 or 3 spanning [0, 1] when fast, else 5) with
// values and slopes from the generator.
AnimationCurve SeededCurve(XorshiftRandom& random, int keys)
{
    AnimationCurve curve;
    for (int i = 0; i < keys; ++i)
    {
        // The first and last keys sit exactly at 0 and 1, as the fast form needs; keys has to be
        // at least 2 for the division.
        float time = float(i) / float(keys - 1);
        if (i > 0 && i < keys - 1)
            time = random.Range(0.1f, 0.9f);
        curve.AddKey(Key(time, random.Range(-5.0f, 5.0f), random.Range(-8.0f, 8.0f), random.Range(-8.0f, 8.0f)));
    }
    curve.SetPreInfinityInternal(kInternalClamp);
    curve.SetPostInfinityInternal(kInternalClamp);
    return curve;
}

TEST(MinMaxCurveTest, TheFastFormEqualsTheKeyEvaluationOnSeededCurves)
{
    XorshiftRandom random(1234);
    for (int c = 0; c < 300; ++c)
    {
        MinMaxCurve curve;
        // Even cases test a two-key maximum alone, odd ones a three-key maximum blended with a
        // two-key minimum.
        curve.maxCurve = SeededCurve(random, 2 + c % 2);
        curve.minCurve = SeededCurve(random, 3 - c % 2);
        curve.scalar = random.Range(-3.0f, 3.0f);
        curve.minMaxState = SInt16(c % 2 ? kMMCTwoCurves : kMMCCurve);
        curve.Refresh();
        ASSERT_TRUE(curve.hasFastForm);
        for (int k = 0; k <= 100; ++k)
        {
            const float t = float(k) / 100.0f, r = random.GetFloat();
            const float keys = curve.EvaluateFromCurves(t, r);
            EXPECT_NEAR(curve.Evaluate(t, r), keys, 1e-5f + 1e-5f * std::fabs(keys)) << "curve " << c << " t " << t;
        }
    }
}

TEST(MinMaxCurveTest, FourKeyCurvesAreEvaluatedFromTheirKeysWithTheirWrapModes)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    curve.maxCurve = CurveOf({Key(0.2f, 1.0f), Key(0.4f, 3.0f), Key(0.6f, 2.0f), Key(0.8f, 4.0f)});
    curve.maxCurve.SetPreInfinityInternal(kInternalClamp);
    curve.maxCurve.SetPostInfinityInternal(kInternalRepeat);
    curve.scalar = 2.0f;
    curve.Refresh();
    EXPECT_FALSE(curve.hasFastForm);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.1f, 0.5f), 2.0f);  // clamped before the first key
    // The keys span 0.6, so 1.0 - 0.6 = 0.4, whose key value 3 doubles to 6.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f, 0.5f), 6.0f);  // repeats: 1.0 wraps to 0.4
    EXPECT_FLOAT_EQ(curve.Evaluate(0.6f, 0.5f), 4.0f);
}

TEST(MinMaxCurveTest, RangesCoverTheTurningPointsAndTheIntegralsOfTheCurve)
{
    // -4 x^2 + 4 x: 0 at both keys, 1 at 0.5.
    MinMaxCurve bump;
    bump.minMaxState = kMMCCurve;
    bump.maxCurve = CurveOf({Key(0.0f, 0.0f, 4.0f, 4.0f), Key(1.0f, 0.0f, -4.0f, -4.0f)});
    bump.scalar = 2.0f;
    bump.Refresh();
    EXPECT_NEAR(bump.ValueRange().first, 0.0f, 1e-6f);
    // The peak lies between the keys, both of which are 0, so a range taken from key values alone
    // would be 0 to 0. At 0.5 the curve is -1 + 2 = 1, doubled by the scalar.
    EXPECT_NEAR(bump.ValueRange().second, 2.0f, 1e-5f);

    // Integral ranges against a numeric integral of the curve's own values,
    // for a fast and a five-key (piecewise) curve.
    XorshiftRandom random(99);
    for (int keys : {3, 5})
    {
        MinMaxCurve curve;
        curve.minMaxState = kMMCCurve;
        curve.maxCurve = SeededCurve(random, keys);
        curve.scalar = 1.5f;
        curve.Refresh();
        // Five keys make four segments, too many for the fast form but within the piecewise one,
        // so the loop reaches both integral routes.
        EXPECT_EQ(curve.hasFastForm, keys == 3);
        double integral = 0.0, low = 0.0, high = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i)
        {
            const float t0 = float(i) / n, t1 = float(i + 1) / n;
            // Trapezoids of width 1 / 20000, summed in double so that the many small terms keep
            // their precision. The values come from the keys, which keeps the reference apart from
            // the polynomials under test.
            integral += 0.5 * (curve.EvaluateFromCurves(t0, 0.0f) + curve.EvaluateFromCurves(t1, 0.0f)) / n;
            low = std::min(low, integral);
            high = std::max(high, integral);
        }
        const std::pair<float, float> range = curve.IntegratedRange();
        EXPECT_NEAR(range.first, low, 1e-3) << keys;
        EXPECT_NEAR(range.second, high, 1e-3) << keys;
    }
}

TEST(SolveCubicRootsTest, FindsTheRealRoots)
{
    float roots[3];
    ASSERT_EQ(SolveCubicRoots(1.0f, -6.0f, 11.0f, -6.0f, roots), 3);
    std::vector<float> sorted(roots, roots + 3);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 1.0f, 1e-4f);
    EXPECT_NEAR(sorted[1], 2.0f, 1e-4f);
    EXPECT_NEAR(sorted[2], 3.0f, 1e-4f);
    // The tiny leading coefficient is taken as 0, leaving x^2 - 4 with roots 2 and -2. Solved as a
    // cubic it would have a third root near -100000.
    ASSERT_EQ(SolveCubicRoots(0.00001f, 1.0f, 0.0f, -4.0f, roots), 2); // a quadratic
    EXPECT_NEAR(std::max(roots[0], roots[1]), 2.0f, 1e-5f);
}

TEST(ParticleColorTest, ByteLerpAndMultiplyFollowTheirChannelFormulas)
{
    // c0 + floor((c1 - c0) k / 256) per channel, rising and falling.
    const PackedColorRGBA c0(200, 10, 255, 0), c1(100, 250, 0, 255);
    for (uint32_t k : {0u, 1u, 128u, 255u, 256u})
    {
        const PackedColorRGBA got = LerpPackedColor(c0, c1, k);
        for (int c = 0; c < 4; ++c)
        {
            // floor rounds falling channels down, not towards 0: from 200 to 100 at k = 1, -100 /
            // 256 = -0.39 becomes -1 and gives 199. Rising from 10 to 250, k = 255 stops at 249
            // and k = 256 lands on c1.
            const int expected = int(c0[c]) + int(std::floor((int(c1[c]) - int(c0[c])) * double(k) / 256.0));
            EXPECT_EQ(int(got[c]), expected) << "k " << k << " channel " << c;
        }
    }
    EXPECT_EQ(MultiplyPackedColors(PackedColorRGBA(255, 128, 0, 255), PackedColorRGBA(255, 255, 255, 128)),
              PackedColorRGBA(255, 128, 0, 128));
}

TEST(ParticleColorTest, AlphaFromTwoKeysIs127HalfWayAndStatesPickTheirColours)
{
    Gradient gradient;
    const Gradient::AlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    gradient.SetAlphaKeys(alphas, 2);
    // t16 = 32768, f = 128: 255 + floor(-255 x 128 / 256) = 127.
    EXPECT_EQ(gradient.Evaluate(0.5f).a, 127);
    GradientTable table;
    gradient.InitializeOptimized(table);
    EXPECT_EQ(table.Evaluate(0.5f).a, 127);

    MinMaxGradient color;
    color.minColor = PackedColorRGBA(0, 0, 0, 0);
    color.maxColor = PackedColorRGBA(255, 255, 255, 255);
    color.maxGradient = gradient;
    color.minMaxState = kMMGRandomBetweenTwoColors;
    // floor(255 x 255 / 256) = 254; the random byte stops at 255 and the full step would need 256.
    EXPECT_EQ(color.Evaluate(0.0f, 255).r, 254); // a byte never reaches the upper colour
    color.minMaxState = kMMGGradient;
    EXPECT_EQ(color.Evaluate(0.5f, 0).a, 127);
    color.minMaxState = 9; // out of range: the constant colour
    EXPECT_EQ(color.Evaluate(0.5f, 0), color.maxColor);
}

TEST(ParticleColorTest, NormalizedTimesToSixteenBitsClampAndTakeNaNAsZero)
{
    EXPECT_EQ(NormalizedTimeToU16(-0.5f), 0);
    EXPECT_EQ(NormalizedTimeToU16(1.5f), 65535);
    EXPECT_EQ(NormalizedTimeToU16(0.5f), 32768);
    // NaN fails every ordered comparison and so can slip through a clamp, and converting it to an
    // integer is undefined in C++, so it needs an answer of its own.
    EXPECT_EQ(NormalizedTimeToU16(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(NormalizedTimeToU16(std::numeric_limits<float>::infinity()), 65535);
}
} // namespace curvetests
