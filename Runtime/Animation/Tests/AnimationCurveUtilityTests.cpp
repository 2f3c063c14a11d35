// The key utilities against values worked out by hand from the Hermite
// segment and the smoothing rules.

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/Tests/AnimationClipFixture.h"

namespace animation_curve_utility_tests
{
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float in = 0.0f, float out = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

TEST(CurveKeyUtilities, AddKeySmoothedBetweenTwoKeysGivesSlopeOneEverywhere)
{
    AnimationCurve curve = CurveOf({Key(0, 0), Key(2, 2)});
    EXPECT_EQ(1, AddKeySmoothed(curve, 1, 1));
    ASSERT_EQ(3, curve.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(1.0f, curve.GetKey(i).inSlope) << i;
        EXPECT_FLOAT_EQ(1.0f, curve.GetKey(i).outSlope) << i;
    }
    // A key at an existing time is refused and nothing changes.
    EXPECT_EQ(-1, AddKeySmoothed(curve, 2, 7));
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(2).value);
}

TEST(CurveKeyUtilities, MovingNextToAnotherKeyKeepsTheOldTime)
{
    AnimationCurve curve = CurveOf({Key(0, 0), Key(1, 1), Key(2, 2)});
    EXPECT_EQ(1, MoveKeyKeepingTimes(curve, 1, Key(2.000005f, 9)));
    EXPECT_EQ(1.0f, curve.GetKey(1).time);
    EXPECT_EQ(9.0f, curve.GetKey(1).value);
    EXPECT_EQ(0, MoveKeyKeepingTimes(curve, 1, Key(-1, 4)));
    EXPECT_EQ(-1.0f, curve.GetKey(0).time);
}

TEST(CurveKeyUtilities, SmoothingWeightsTheTwoSegments)
{
    // Previous segment slope 1, next segment slope 3.
    AnimationCurve curve = CurveOf({Key(0, 0), Key(1, 1), Key(2, 4)});
    SmoothKeyTangents(curve, 1, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(1).outSlope);
    SmoothKeyTangents(curve, 1, -1.0f);
    EXPECT_FLOAT_EQ(3.0f, curve.GetKey(1).inSlope);
    SmoothKeyTangents(curve, 1, 0.0f);
    EXPECT_FLOAT_EQ(2.0f, curve.GetKey(1).inSlope);
    // The ends take their segment's slope.
    SmoothKeyTangents(curve, 2, 0.0f);
    EXPECT_FLOAT_EQ(3.0f, curve.GetKey(2).inSlope);
}

TEST(CurveKeyUtilities, InsertingKeepsTheSegmentsShape)
{
    // y0 0, y1 1, slopes 2 and 0 over d = 2: at u = 0.5 the Hermite value is
    // 0.5 y1 + 0.125 m0 - 0.125 m1 with m0 = 4, m1 = 0: 1.0; the derivative
    // 1.5 y1 - 0.25 m0 - 0.25 m1 = 0.5, divided by d: 0.25.
    const Keyframe key = InsertKeyInSegment(Key(0, 0, 0, 2), Key(2, 1, 0, 0), 1.0f);
    EXPECT_EQ(1.0f, key.time);
    EXPECT_FLOAT_EQ(1.0f, key.value);
    EXPECT_FLOAT_EQ(0.25f, key.inSlope);
    EXPECT_FLOAT_EQ(0.25f, key.outSlope);
    // A stepped segment holds its left value.
    const Keyframe stepped = InsertKeyInSegment(Key(0, 3, 0, kInf), Key(1, 5), 0.5f);
    EXPECT_EQ(3.0f, stepped.value);
    EXPECT_EQ(kInf, stepped.outSlope);
    // Outside the segment: the nearer end with zero slopes.
    const Keyframe after = InsertKeyInSegment(Key(0, 3, 1, 1), Key(1, 5, 1, 1), 2.0f);
    EXPECT_EQ(5.0f, after.value);
    EXPECT_EQ(0.0f, after.inSlope);
    // Vector keys work per component, steps too.
    KeyframeTpl<Vector3f> left(0, Vector3f(0, 1, 2)), right(1, Vector3f(2, 1, 4));
    left.outSlope = Vector3f(0, kInf, 0);
    const KeyframeTpl<Vector3f> middle = InsertKeyInSegment(left, right, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, middle.value.x);
    EXPECT_EQ(kInf, middle.outSlope.y);
    EXPECT_FLOAT_EQ(3.0f, middle.value.z);
}

TEST(CurveKeyUtilities, TheNearestKeyIsTheEarlierOneOnATie)
{
    const AnimationCurve curve = CurveOf({Key(0, 0), Key(1, 0), Key(2, 0)});
    EXPECT_EQ(0, FindNearestKey(curve, 0.5f));
    EXPECT_EQ(1, FindNearestKey(curve, 0.6f));
    EXPECT_EQ(2, FindNearestKey(curve, 9.0f));
}

TEST(CurveKeyUtilities, CopyingARangeShiftsItToZero)
{
    const AnimationCurve curve = CurveOf({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(2, 2, 1, 1), Key(3, 3, 1, 1)});
    AnimationCurve cut;
    ASSERT_TRUE(CopyCurveRange(curve, cut, 0.5f, 2.0f));
    ASSERT_EQ(3, cut.GetKeyCount());
    EXPECT_EQ(0.0f, cut.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, cut.GetKey(0).value);
    EXPECT_EQ(0.5f, cut.GetKey(1).time);
    EXPECT_EQ(1.0f, cut.GetKey(1).value);
    EXPECT_EQ(1.5f, cut.GetKey(2).time);
    EXPECT_EQ(2.0f, cut.GetKey(2).value);
    // A start within 0.001 of a key takes that key.
    ASSERT_TRUE(CopyCurveRange(curve, cut, 0.9995f, 2.0f));
    ASSERT_EQ(2, cut.GetKeyCount());
    EXPECT_NEAR(0.0005f, cut.GetKey(0).time, 1e-7f); // 1 - 0.9995 in single precision
    EXPECT_EQ(1.0f, cut.GetKey(0).value);
    // Both ends clamp to 3: too short, and the destination stays.
    EXPECT_FALSE(CopyCurveRange(curve, cut, 5.0f, 6.0f));
    EXPECT_EQ(2, cut.GetKeyCount());
    EXPECT_FALSE(CopyCurveRange(CurveOf({Key(0, 0)}), cut, 0.0f, 1.0f));
}

TEST(CurveKeyUtilities, QuaternionKeysTurnToOneHemisphere)
{
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0, q));
    curve.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(-q.x, -q.y, -q.z, -q.w)));
    EnsureQuaternionContinuity(curve);
    EXPECT_EQ(q, curve.GetKey(0).value);
    EXPECT_EQ(q, curve.GetKey(1).value);
    // Equal values: every tangent flat.
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), curve.GetKey(1).inSlope);
}

TEST(CurveKeyUtilities, AComponentMergesIntoAnEmptyVectorCurve)
{
    const AnimationCurve y = CurveOf({Key(0, 1, 0.5f, 0.5f), Key(1, 2, 0.5f, 0.5f)});
    AnimationCurveVec3 vector;
    MergeComponentCurve(y, 1, vector);
    ASSERT_EQ(2, vector.GetKeyCount());
    EXPECT_EQ(Vector3f(0, 2, 0), vector.GetKey(1).value);
    EXPECT_EQ(Vector3f(0, 0.5f, 0), vector.GetKey(1).inSlope);
    // A second component adds its keys where the first has none and keeps
    // the first's shape there.
    const AnimationCurve x = CurveOf({Key(0.5f, 7), Key(1, 9)});
    MergeComponentCurve(x, 0, vector);
    ASSERT_EQ(3, vector.GetKeyCount());
    EXPECT_EQ(0.5f, vector.GetKey(1).time);
    EXPECT_EQ(7.0f, vector.GetKey(1).value.x);
    EXPECT_FLOAT_EQ(1.5f, vector.GetKey(1).value.y); // the y segment's value at its middle
    EXPECT_EQ(7.0f, vector.GetKey(0).value.x);       // x before its first key: its first value
}

TEST(CurveKeyUtilities, ALoopKeyRepeatsTheFirstKey)
{
    AnimationCurve curve = CurveOf({Key(0, 0), Key(1, 1), Key(2, 4)});
    AddLoopKey(curve, 3.0f);
    ASSERT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(3.0f, curve.GetKey(3).time);
    EXPECT_EQ(0.0f, curve.GetKey(3).value);
    // The last key's neighbours are key 2 (value 4, one second before) and
    // key 1 (value 1, two seconds before it in plain time difference).
    EXPECT_FLOAT_EQ(0.5f * ((1.0f - 0.0f) / (1.0f - 3.0f)) + 0.5f * ((0.0f - 4.0f) / (3.0f - 2.0f)),
                    curve.GetKey(3).inSlope);
}

TEST_F(AnimationClipTest, CuttingAClipCutsItsTransformAndFloatCurves)
{
    AnimationClip* source = NewClip();
    source->SetSampleRate(10.0f);
    Vector3Curve position;
    position.path = "A";
    position.hash = 1234;
    position.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(2, Vector3f(2, 0, 0)));
    source->GetPositionCurves().push_back(position);
    FloatCurve single;
    single.curve.AddKey(Key(0, 1)); // one key: cannot be cut
    source->GetFloatCurves().push_back(single);
    PPtrCurve references;
    references.curve.resize(2);
    source->GetPPtrCurves().push_back(references);

    AnimationClip* cut = NewClip();
    CopyClipRange(*source, *cut, 1.5f, 0.5f, true);
    ASSERT_EQ(1u, cut->GetPositionCurves().size());
    const Vector3Curve& copied = cut->GetPositionCurves()[0];
    EXPECT_EQ("A", copied.path);
    EXPECT_EQ(1234u, copied.hash);
    EXPECT_EQ(int(kInternalClamp), copied.curve.GetPreInfinityInternal());
    // 0.5..1.5, then the loop key one frame (0.1 s) after the end.
    ASSERT_EQ(3, copied.curve.GetKeyCount());
    EXPECT_FLOAT_EQ(1.1f, copied.curve.GetKey(2).time);
    EXPECT_EQ(copied.curve.GetKey(0).value, copied.curve.GetKey(2).value);
    EXPECT_TRUE(cut->GetFloatCurves().empty());
    EXPECT_TRUE(cut->GetPPtrCurves().empty());
}
} // namespace animation_curve_utility_tests
