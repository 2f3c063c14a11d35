// Animation curves: the documented evaluation cases, cached against uncached
// evaluation, the vector and quaternion instances, and hostile input (NaN and
// infinite times, unknown stored modes, unsorted or coincident keys).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Slopes default to zero, so a key given only time and value is flat on both sides.
Keyframe Key(float time, float value, float inSlope = 0, float outSlope = 0)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve UnitRamp(int pre = kInternalClamp, int post = kInternalClamp)
{
    AnimationCurve c;
    c.AddKey(Key(0, 0));
    c.AddKey(Key(1, 1));
    c.SetPreInfinityInternal(pre);
    c.SetPostInfinityInternal(post);
    return c;
}

// A curve with uneven spacing, slopes and one stepped segment.
AnimationCurve Wiggly(int pre, int post)
{
    AnimationCurve c;
    // The keys span -1 to 4, a period of 5, with end values 2 and 1 that later tests expect from
    // clamping. The infinite outSlope at 0.5 makes the segment up to 0.6 the stepped one.
    const Keyframe keys[] = {Key(-1, 2, 0, 1), Key(-0.2f, -1, 3, -2), Key(0.5f, 0.5f, 0, kInf), Key(0.6f, 4, 1, 1),
                             Key(2, -3, -1, 0.5f), Key(2.1f, 0, 2, 2), Key(4, 1, 0, 0)};
    for (const Keyframe& k : keys)
        c.AddKey(k);
    c.SetPreInfinityInternal(pre);
    c.SetPostInfinityInternal(post);
    return c;
}
} // namespace

TEST(AnimationCurve, UnitRampWithEachInfinityMode)
{
    AnimationCurve clamp = UnitRamp();
    // The polynomial may round, so the middle is compared loosely; clamped times must return the
    // end key's value exactly.
    EXPECT_FLOAT_EQ(clamp.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(clamp.Evaluate(2), 1.0f);
    EXPECT_EQ(clamp.Evaluate(-2), 0.0f);

    AnimationCurve repeat = UnitRamp(kInternalClamp, kInternalRepeat);
    AnimationCurve reference = UnitRamp();
    EXPECT_NEAR(repeat.Evaluate(1.25f), reference.Evaluate(0.25f), 1e-6f);
    EXPECT_EQ(repeat.Evaluate(1), 0.0f); // t = end wraps to begin
    EXPECT_NEAR(repeat.Evaluate(7.5f), 0.5f, 1e-5f);

    AnimationCurve pingpong = UnitRamp(kInternalPingPong, kInternalPingPong);
    // 1.25 is 0.25 past the end and runs back to 0.75; -0.25 is mirrored at the start to 0.25.
    EXPECT_NEAR(pingpong.Evaluate(1.25f), reference.Evaluate(0.75f), 1e-6f);
    EXPECT_NEAR(pingpong.Evaluate(-0.25f), reference.Evaluate(0.25f), 1e-6f);
    // The end itself still belongs to the forward run, where repeat has already wrapped to 0.
    EXPECT_EQ(pingpong.Evaluate(1), 1.0f);

    // Unknown stored modes (damaged data) behave as repeat.
    AnimationCurve unknown = UnitRamp(7, -3);
    // Ping-pong would give the value at 0.75 for both times, so these two lines tell it apart from
    // repeat.
    EXPECT_NEAR(unknown.Evaluate(1.25f), reference.Evaluate(0.25f), 1e-6f);
    EXPECT_NEAR(unknown.Evaluate(-0.75f), reference.Evaluate(0.25f), 1e-6f);
}

TEST(AnimationCurve, ClampCachesAndHits)
{
    AnimationCurve c = UnitRamp();
    c.AddKey(Key(0.5f, 3));
    c.Evaluate(-5);
    // The clamped stretch before the first key is cached from 1000 below the evaluated time, -5 -
    // 1000, up to that key at 0. A refill at -3 would store -1003 instead, which is how the check
    // after the next evaluation recognizes a hit.
    EXPECT_EQ(c.GetEvaluationCache().time, -1005.0f);
    EXPECT_EQ(c.GetEvaluationCache().timeEnd, 0.0f);
    EXPECT_EQ(c.Evaluate(-3), 0.0f);
    EXPECT_EQ(c.GetEvaluationCache().time, -1005.0f); // a hit, not a refill

    c.Evaluate(0.7f);
    // 0.7 lies between the keys at 0.5 and 1; the cache holds the left key's index and both times.
    EXPECT_EQ(c.GetEvaluationCache().index, 1);
    EXPECT_EQ(c.GetEvaluationCache().time, 0.5f);
    EXPECT_EQ(c.GetEvaluationCache().timeEnd, 1.0f);

    // AddKey invalidates, and the next evaluation recomputes the segment.
    EXPECT_EQ(c.AddKey(Key(0.75f, -1)), 2);
    // An infinite start time marks the cache as empty.
    EXPECT_EQ(c.GetEvaluationCache().time, kInf);
    // A second key at an existing time is refused with -1, so the count stays 4 and the value at
    // 0.75 stays -1 rather than 9.
    EXPECT_EQ(c.AddKey(Key(0.75f, 9)), -1);
    EXPECT_EQ(c.GetKeyCount(), 4);
    EXPECT_EQ(c.Evaluate(0.75f), -1.0f);
    // A time exactly on a key selects the segment that starts there.
    EXPECT_EQ(c.GetEvaluationCache().index, 2);
}

TEST(AnimationCurve, CachedEvaluationAgreesWithUncached)
{
    const int modes[] = {kInternalPingPong, kInternalRepeat, kInternalClamp};
    // The fixed seed repeats the same jumps on every run.
    std::mt19937 gen(7);
    // The range reaches more than one period of 5 beyond each end of the curve, so wrapping is
    // exercised on both sides. The sweep steps stay below the shortest segment, 0.1, so no segment
    // is skipped.
    std::uniform_real_distribution<float> time(-9, 13);
    for (int pre : modes)
        for (int post : modes)
        {
            AnimationCurve c = Wiggly(pre, post);
            std::vector<float> ts;
            for (float t = -9; t < 13; t += 0.037f) // sweeping forwards uses the hints
                ts.push_back(t);
            for (float t = 13; t > -9; t -= 0.051f) // and backwards
                ts.push_back(t);
            for (int i = 0; i < 300; ++i) // and jumps fall back to the search
                ts.push_back(time(gen));
            for (float t : ts)
            {
                // Each call starts from the cache the previous time left behind, so the order of
                // ts is part of the test; the uncached result is the reference.
                const float cached = c.Evaluate(t);
                const float direct = c.EvaluateWithoutCache(t);
                // Repeat shifts the cached polynomial by whole periods, which
                // costs a few ulps of the time; the curve's slopes are below 40.
                ASSERT_NEAR(cached, direct, 2e-3f) << "t " << t << " pre " << pre << " post " << post;
            }
        }
}

TEST(AnimationCurve, SteppedSegmentsHoldTheLeftValue)
{
    AnimationCurve c;
    c.AddKey(Key(0, 2, 0, kInf));
    c.AddKey(Key(1, 5));
    c.AddKey(Key(2, 0, kInf, 0)); // stepped through the right key's inSlope
    // Without the step, the value this close to the right key would be near 5.
    EXPECT_EQ(c.Evaluate(0.999f), 2.0f);
    EXPECT_EQ(c.EvaluateWithoutCache(0.999f), 2.0f);
    EXPECT_EQ(c.EvaluateClamped(0.5f), 2.0f);
    EXPECT_EQ(c.Evaluate(1.999f), 5.0f);
    // The hold ends at the right key, whose own value applies from its time on.
    EXPECT_EQ(c.Evaluate(2.0f), 0.0f);
    // -infinity is no step.
    AnimationCurve notStepped;
    notStepped.AddKey(Key(0, 2, 0, -kInf));
    notStepped.AddKey(Key(1, 5));
    // EXPECT_NE also passes for NaN, so this claims only that the left value is not held.
    EXPECT_NE(notStepped.EvaluateWithoutCache(0.5f), 2.0f);
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    for (float t : {-1.0f, 0.0f, 3.0f, kNaN, kInf})
    {
        EXPECT_EQ(empty.Evaluate(t), 0.0f);
        EXPECT_EQ(empty.EvaluateClamped(t), 0.0f);
        EXPECT_EQ(empty.EvaluateWithoutCache(t), 0.0f);
    }
    // The reversed pair is an empty interval: taking the minimum and maximum with another range
    // leaves that range unchanged.
    EXPECT_EQ(empty.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(empty.FindIndexForTime(0), -1);
    EXPECT_EQ(empty.FindIndexWithHint(3, 0), -1);

    AnimationCurve one;
    one.AddKey(Key(2, 7));
    // With one key the loop period is 2 - 2 = 0, and a remainder by zero would be NaN; every time
    // listed must still give 7.
    one.SetPostInfinity(kWrapModeLoop);
    for (float t : {-100.0f, 2.0f, 2.5f, 1e30f, -kInf, kInf})
    {
        EXPECT_EQ(one.Evaluate(t), 7.0f);
        EXPECT_EQ(one.EvaluateClamped(t), 7.0f);
        EXPECT_EQ(one.EvaluateWithoutCache(t), 7.0f);
    }
}

TEST(AnimationCurve, NonFiniteTimesNeverPoisonTheCaches)
{
    // 5 is not a known mode and stands for damaged data.
    const int modes[] = {kInternalPingPong, kInternalRepeat, kInternalClamp, 5};
    for (int pre : modes)
        for (int post : modes)
        {
            AnimationCurve c = Wiggly(pre, post);
            for (float bad : {kNaN, kInf, -kInf, 3e38f, -3e38f})
            {
                // The results for the bad time are ignored here; what matters is the state these
                // calls leave in the caches. 3e38 is finite, but doubling it already overflows a
                // float.
                c.Evaluate(bad);
                c.EvaluateClamped(bad);
                c.EvaluateWithoutCache(bad);
                // The next finite evaluations are still right.
                for (float t : {-5.0f, 0.0f, 1.3f, 9.0f})
                    ASSERT_NEAR(c.Evaluate(t), c.EvaluateWithoutCache(t), 2e-3f) << bad << " then " << t;
                // Clamped evaluation must return the end keys' values, 2 at -1 and 1 at 4,
                // whatever the infinity modes are.
                ASSERT_EQ(c.EvaluateClamped(-50), 2.0f);
                ASSERT_EQ(c.EvaluateClamped(50), 1.0f);
            }
        }
    AnimationCurve clamp = Wiggly(kInternalClamp, kInternalClamp);
    EXPECT_EQ(clamp.Evaluate(kInf), 1.0f);
    EXPECT_EQ(clamp.Evaluate(-kInf), 2.0f);
    EXPECT_EQ(clamp.Evaluate(-3), 2.0f); // hit of the cache -inf filled
    EXPECT_EQ(clamp.EvaluateClamped(-kInf), 2.0f);
    EXPECT_EQ(clamp.EvaluateClamped(-1.5f), 2.0f);
    // Clamping does not hide a NaN time; the result is NaN, which needs isnan because NaN equals
    // nothing.
    EXPECT_TRUE(std::isnan(clamp.Evaluate(kNaN)));
}

TEST(AnimationCurve, WrappedTimesAndDamagedKeysStayInsideTheKeys)
{
    // Repeat rounds 1.9000001 with keys at 0.1 and 0.3 to just below the
    // first key; the segment search must not step to key -1.
    AnimationCurve r;
    r.AddKey(Key(0.1f, 1));
    r.AddKey(Key(0.3f, 2));
    r.SetPostInfinityInternal(kInternalRepeat);
    // Nine periods of 0.2 lead from 0.1 to 1.9, so this time lands on the seam. The check proves
    // that rounding really falls below the first key; otherwise the evaluations after it would not
    // reach the case.
    EXPECT_LT(Repeat(1.9000001f, 0.1f, 0.3f), 0.1f);
    EXPECT_NEAR(r.Evaluate(1.9000001f), 1.0f, 1e-4f);
    EXPECT_NEAR(r.EvaluateWithoutCache(1.9000001f), 1.0f, 1e-4f);
    AnimationCurve::Cache fresh;
    // Start values that no search returns, so the zeros below prove both outputs were written.
    int lhs = -7, rhs = -7;
    r.FindIndex(fresh, -5, lhs, rhs);
    EXPECT_EQ(lhs, 0);
    EXPECT_EQ(rhs, 0);

    // Unsorted keys and coincident times, as data or InsertKeys can produce.
    AnimationCurve c;
    const Keyframe keys[] = {Key(3, 1), Key(0, 5), Key(1, 6), Key(1, 7), Key(-2, 0)};
    // InsertKeys keeps the given order, unlike AddKey, so the first key's time, 3, lies after the
    // last one's, -2.
    c.InsertKeys(c.GetKeys().begin(), keys, keys + 5);
    c.SetPreInfinityInternal(kInternalRepeat);
    c.SetPostInfinityInternal(kInternalPingPong);
    for (float t = -10; t < 10; t += 0.25f)
    {
        // No particular value is expected from such keys, only that it is not NaN; the calls below
        // merely have to return.
        EXPECT_FALSE(std::isnan(c.Evaluate(t))) << t;
        c.EvaluateClamped(t);
        c.EvaluateWithoutCache(t);
        c.FindIndexForTime(t);
        c.FindIndexWithHint(4, t);
    }

    // A zero-length segment evaluates to one of its keys.
    AnimationCurve z;
    const Keyframe zk[] = {Key(0, 0), Key(1, 5), Key(1, 7), Key(2, 0)};
    z.InsertKeys(z.GetKeys().begin(), zk, zk + 4);
    const float v = z.EvaluateWithoutCache(1);
    // Which of the two coincident keys wins is left open, but dividing by the zero length must not
    // leak into the result.
    EXPECT_TRUE(v == 5 || v == 7);
    z.Evaluate(0.9f); // hint on the segment before
    const float w = z.Evaluate(1);
    EXPECT_TRUE(w == 5 || w == 7);
}

TEST(AnimationCurve, EditingAndQueries)
{
    AnimationCurve c;
    c.AddKey(Key(0, 0, 1, 1));
    c.AddKey(Key(1, 1, 1, 1));
    c.ScaleTime(2);
    EXPECT_EQ(c.GetKey(1).time, 2.0f);
    // Slopes are value per time, so doubling the times halves them from 1 to 0.5.
    EXPECT_EQ(c.GetKey(0).inSlope, 0.5f);
    EXPECT_EQ(c.GetKey(1).outSlope, 0.5f);
    EXPECT_EQ(c.GetRange(), std::make_pair(0.0f, 2.0f));

    c.SetPreInfinity(1);
    EXPECT_EQ(c.GetPreInfinityInternal(), kInternalClamp);
    // The wrap mode does not round-trip here: 1 is stored as clamp and reads back as 8. Modes 2
    // and 4 come back unchanged, and the unknown stored mode 9 below also reads back as 8.
    EXPECT_EQ(c.GetPreInfinityWrapMode(), 8);
    c.SetPreInfinity(2);
    EXPECT_EQ(c.GetPreInfinityInternal(), kInternalRepeat);
    EXPECT_EQ(c.GetPreInfinityWrapMode(), 2);
    c.SetPostInfinity(4);
    EXPECT_EQ(c.GetPostInfinityInternal(), kInternalPingPong);
    EXPECT_EQ(c.GetPostInfinityWrapMode(), 4);
    c.SetPostInfinityInternal(9);
    EXPECT_EQ(c.GetPostInfinityWrapMode(), 8);

    AnimationCurve f;
    for (int i = 0; i < 10; ++i)
        f.AddKey(Key(float(i), 0));
    // Only times strictly between the first and last key have a segment; both end times give -1.
    EXPECT_EQ(f.FindIndexForTime(0), -1);
    EXPECT_EQ(f.FindIndexForTime(9), -1);
    EXPECT_EQ(f.FindIndexForTime(4.5f), 4);
    // On a key, this search returns the segment that ends there, whereas the evaluation cache
    // above took the one that starts there.
    EXPECT_EQ(f.FindIndexForTime(5), 4);
    EXPECT_EQ(f.FindIndexWithHint(2, 4.5f), 4);  // forward probe
    EXPECT_EQ(f.FindIndexWithHint(6, 4.5f), 4);  // backward probe
    EXPECT_EQ(f.FindIndexWithHint(0, 8.5f), 8);  // beyond the probes: search
    EXPECT_EQ(f.FindIndexWithHint(-1, -3), 0);   // clamped, no -1 test
    EXPECT_EQ(f.FindIndexWithHint(99, 20), 8);   // a stale hint is ignored

    // The end iterator is exclusive: the keys at 2, 3 and 4 go, and the one at 5 moves to index 2.
    f.RemoveKeys(f.GetKeys().begin() + 2, f.GetKeys().begin() + 5);
    EXPECT_EQ(f.GetKeyCount(), 7);
    EXPECT_EQ(f.GetKey(2).time, 5.0f);

    // Copies are deep and keep the caches, label and modes.
    f.SetPostInfinity(kWrapModeLoop);
    // Fills the cache with the segment starting at 5 before the copy is made. Adding a key to f
    // afterwards must change neither the copy's keys nor its cached start.
    f.Evaluate(5.5f);
    AnimationCurve copy(f);
    f.AddKey(Key(5.25f, 100));
    EXPECT_EQ(copy.GetKeyCount(), 7);
    EXPECT_EQ(copy.GetEvaluationCache().time, 5.0f);
    EXPECT_EQ(copy.GetPostInfinityInternal(), kInternalRepeat);
    EXPECT_EQ(copy.GetKeys().get_memory_label(), kMemDynamicArray);
    AnimationCurve assigned;
    assigned = f;
    EXPECT_EQ(assigned.GetKeyCount(), 8);
    EXPECT_EQ(assigned.Evaluate(5.25f), 100.0f);
}

TEST(AnimationCurve, HelperFunctions)
{
    // The arguments are parameter, start value, start slope, end slope, end value; at 0 and 1 the
    // slopes 5 and 7 must drop out.
    EXPECT_EQ(HermiteInterpolate(0, 1, 5, 7, 3), 1.0f);
    EXPECT_EQ(HermiteInterpolate(1, 1, 5, 7, 3), 3.0f);
    // Only the start slope is set, leaving t^3 - 2t^2 + t = 0.125 - 0.5 + 0.5.
    EXPECT_FLOAT_EQ(HermiteInterpolate(0.5f, 0, 1, 0, 0), 0.125f);
    EXPECT_FLOAT_EQ(PingPong(3.5f, 2), 0.5f);
    EXPECT_FLOAT_EQ(PingPong(-0.5f, 2), 0.5f);
    EXPECT_FLOAT_EQ(Repeat(7.5f, 1, 3), 1.5f);
    // -0.5 is 1.5 below the start; the remainder by 2 must wrap upwards to 0.5, giving 1 + 0.5. A
    // plain fmod would stay negative.
    EXPECT_FLOAT_EQ(Repeat(-0.5f, 1, 3), 1.5f);
    // 3.5 is 2.5 past the start and 0.5 past the end, so it runs back from 3 to 2.5.
    EXPECT_FLOAT_EQ(PingPongRange(3.5f, 1, 3), 2.5f);

    KeyframeTpl<Vector3f> l(0, Vector3f(1, 2, 3)), r(1, Vector3f(4, 5, 6));
    l.outSlope.y = kInf;
    // The nines mark components that must stay untouched; only y, whose slope is infinite, takes
    // the left key's 2.
    Vector3f v(9, 9, 9), inf(0, 0, 0);
    ApplySteppedValue(l, r, v);
    EXPECT_EQ(v, Vector3f(9, 2, 9));
    ApplySteppedInfinity(l, r, inf);
    EXPECT_EQ(inf, Vector3f(0, kInf, 0));

    KeyframeTpl<Quaternionf> ql(0, Quaternionf(0, 0, 0, 1)), qr(1, Quaternionf(1, 0, 0, 0));
    qr.inSlope.z = kInf;
    Quaternionf q(0.5f, 0.5f, 0.5f, 0.5f), qi(0, 0, 0, 0);
    ApplySteppedValue(ql, qr, q);
    EXPECT_EQ(q, Quaternionf(0, 0, 0, 1)); // whole quaternion
    ApplySteppedInfinity(ql, qr, qi);
    EXPECT_EQ(qi, Quaternionf(0, 0, kInf, 0)); // per component
}

TEST(AnimationCurve, VectorAndQuaternionInstances)
{
    AnimationCurveVec3 v;
    KeyframeTpl<Vector3f> k0(0, Vector3f(0, 10, -1)), k1(2, Vector3f(4, 10, 1));
    k0.outSlope = Vector3f(1, kInf, 0);
    k1.inSlope = Vector3f(3, 0, 0);
    v.AddKey(k0);
    v.AddKey(k1);
    for (float t : {0.0f, 0.3f, 1.1f, 1.9f})
    {
        const Vector3f r = v.EvaluateClamped(t);
        const float s = t / 2;
        // The Hermite parameter runs from 0 to 1 over a segment 2 long, so the slopes 1 and 3 are
        // multiplied by 2.
        EXPECT_NEAR(r.x, HermiteInterpolate(s, 0, 2 * 1, 2 * 3, 4), 1e-5f);
        EXPECT_EQ(r.y, 10.0f); // stepped component
        EXPECT_NEAR(r.z, HermiteInterpolate(s, -1, 0, 0, 1), 1e-5f);
    }
    EXPECT_EQ(v.EvaluateClamped(5), Vector3f(4, 10, 1));
    EXPECT_EQ(v.EvaluateClamped(-5), Vector3f(0, 10, -1));
    AnimationCurveVec3 emptyV;
    EXPECT_EQ(emptyV.EvaluateClamped(1), Vector3f(0, 0, 0));

    AnimationCurveQuat q;
    KeyframeTpl<Quaternionf> q0(0, Quaternionf(0, 0, 0, 1)), q1(1, Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    q.AddKey(q0);
    q.AddKey(q1);
    const Quaternionf mid = q.EvaluateClamped(0.5f);
    // With zero slopes the midpoint is the plain average, (0, 0.354, 0, 0.854), whose length is
    // about 0.92 instead of 1.
    EXPECT_NEAR(mid.y, 0.5f * 0.7071068f, 1e-6f);
    EXPECT_NEAR(mid.w, 0.5f * (1 + 0.7071068f), 1e-6f); // not normalized
    q.GetKey(0).outSlope.x = kInf;                    // one stepped component freezes all four
    // The key was edited through a reference, so the cache is dropped by hand before the same time
    // is evaluated again.
    q.InvalidateCache();
    EXPECT_EQ(q.EvaluateClamped(0.5f), Quaternionf(0, 0, 0, 1));
    AnimationCurveQuat emptyQ;
    // An empty quaternion curve yields the identity, a valid rotation, rather than all zeros as
    // the vector curve does.
    EXPECT_EQ(emptyQ.EvaluateClamped(1), Quaternionf::identity());
}
