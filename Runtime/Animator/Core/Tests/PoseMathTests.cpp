// The four-wide float, quaternion and transform maths against values worked
// out by hand from the definitions (rotations by 90 degrees, halves and
// quarters of pi, powers of two).

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/Xform.h"

namespace pose_math_tests
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTolerance = 1e-6f;

void ExpectNear(const float4& expected, const float4& actual, float tolerance = kTolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "lane " << i;
}

float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

TEST(PoseMath, VectorOperations)
{
    const float4 a(1, 2, 3, 0), b(4, -5, 6, 0);
    EXPECT_EQ(float4::Splat(12.0f), Dot4(a, b)); // 4 - 10 + 18
    EXPECT_EQ(float4(27, 6, -13, 0), Cross(a, b));
    EXPECT_EQ(float4::Splat(5.0f), Length(float4(3, 0, 4, 0)));
    ExpectNear(float4(0.6f, 0, 0.8f, 0), Normalize(float4(3, 0, 4, 0)));
    // A zero-length vector normalizes to zero, a zero quaternion to the
    // identity: never NaN.
    EXPECT_EQ(float4(), Normalize(float4()));
    EXPECT_EQ(kQuaternionIdentity, QuatNormalize(float4()));

    EXPECT_EQ(float4(-1, 1, -1, 1), Sign(float4(-0.0f, 0.0f, -2.0f, 3.0f)));
    EXPECT_EQ(float4(0, 0, -1, 1), SafeSign(float4(-0.0f, 0.0f, -2.0f, 3.0f)));
    EXPECT_EQ(float4(0, 0.5f, 1, 1), Clamp01(float4(-1, 0.5f, 1, 7)));
    EXPECT_EQ(float4(8, 2, 1, 0.25f), PowAbs(float4(-2, 4, 5, 2), float4(3, 0.5f, 0, -2)));
}

TEST(PoseMath, NormalizationIsCorrectlyRounded)
{
    // x / sqrt(d) with both operations IEEE: the same bits on every machine,
    // and a unit vector stays exactly unit.
    const float4 v(0.36f, 0.48f, 0.8f, 0.0f);
    const float length = std::sqrt(0.36f * 0.36f + 0.8f * 0.8f + (0.48f * 0.48f + 0.0f));
    const float4 n = Normalize(v);
    EXPECT_EQ(0.36f / length, n.x);
    EXPECT_EQ(0.48f / length, n.y);
    EXPECT_EQ(0.8f / length, n.z);
    EXPECT_EQ(float4(0, 0, 0, 1), QuatNormalize(float4(0, 0, 0, 1)));
    EXPECT_EQ(float4(0, 0, 0, -1), QuatNormalize(float4(0, 0, 0, -3)));
}

TEST(PoseMath, QuaternionProductAndRotation)
{
    const float4 x90 = AxisAngle(1, 0, 0, kPi / 2), z90 = AxisAngle(0, 0, 1, kPi / 2);
    // z90 after x90 takes y to x... worked by hand: x90 sends y to z, z90
    // keeps z; and x to y: x90 keeps x, z90 sends x to y.
    const float4 both = QuatMul(z90, x90);
    ExpectNear(float4(0, 0, 1, 0), QuatRotate(both, float4(0, 1, 0, 0)));
    ExpectNear(float4(0, 1, 0, 0), QuatRotate(both, float4(1, 0, 0, 0)));
    // The w lane of a rotated vector is the vector's own.
    EXPECT_EQ(1.0f, QuatRotate(x90, float4(0, 1, 0, 1)).w);
    // Hamilton product of the basis: i j = k.
    EXPECT_EQ(float4(0, 0, 1, 0), QuatMul(float4(1, 0, 0, 0), float4(0, 1, 0, 0)));
    EXPECT_EQ(float4(-1, -2, -3, 4), QuatConjugate(float4(1, 2, 3, 4)));
    // q q* is the identity.
    ExpectNear(kQuaternionIdentity, QuatMul(x90, QuatConjugate(x90)));
    // From x to y: a quarter turn about z.
    ExpectNear(z90, QuatNormalize(QuatFromTo(float4(1, 0, 0, 0), float4(0, 2, 0, 0))));
    ExpectNear(AxisAngle(1, 0, 0, 2 * std::atan(0.5f)), QuatFromTan(float4(0.5f, 0, 0, 0)));
}

TEST(PoseMath, NlerpAlignsSignsAndWeightScalesTowardIdentity)
{
    const float4 a = AxisAngle(0.6f, 0.0f, 0.8f, 1.1f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        ExpectNear(a, QuatNlerp(a, -a, t));
    EXPECT_EQ(kQuaternionIdentity, QuatNlerp(kQuaternionIdentity, -kQuaternionIdentity, 0.5f));
    // Halfway between the identity and a quarter turn is an eighth turn.
    const float4 z90 = AxisAngle(0, 0, 1, kPi / 2);
    ExpectNear(AxisAngle(0, 0, 1, kPi / 4), QuatNlerp(kQuaternionIdentity, z90, 0.5f));
    // QuatWeight halves the axis part: tan(angle/2) halves.
    ExpectNear(AxisAngle(0, 0, 1, 2 * std::atan(0.5f)), QuatWeight(z90, 0.5f));
    ExpectNear(kQuaternionIdentity, QuatWeight(z90, 0.0f));
}

TEST(PoseMath, EulerAngles)
{
    // -90 degrees about y gives y = -pi/2, z = 0, x = 0; +90 gives +pi/2.
    const float4 down = QuatToEuler(AxisAngle(0, 1, 0, -kPi / 2));
    EXPECT_NEAR(-kPi / 2, down.y, kTolerance);
    EXPECT_EQ(0.0f, down.z);
    EXPECT_NEAR(0.0f, down.x, kTolerance);
    // With a rotation about x applied first, the whole of it stays in x.
    const float4 x30 = AxisAngle(1, 0, 0, kPi / 6);
    const float4 up = QuatToEuler(QuatMul(AxisAngle(0, 1, 0, kPi / 2), x30));
    EXPECT_NEAR(kPi / 2, up.y, kTolerance);
    EXPECT_EQ(0.0f, up.z);
    EXPECT_NEAR(kPi / 6, std::fabs(up.x), 1e-5f);

    // Away from the poles the conversions are inverses: x first, then y,
    // then z, as qz qy qx.
    const float4 e(0.3f, -0.7f, 1.2f, 0.0f);
    const float4 q = QuatFromEuler(e);
    ExpectNear(QuatMul(AxisAngle(0, 0, 1, e.z), QuatMul(AxisAngle(0, 1, 0, e.y), AxisAngle(1, 0, 0, e.x))), q);
    ExpectNear(e, QuatToEuler(q), 1e-5f);
}

TEST(PoseMath, FrameClampAndTriangle)
{
    // Columns x' = y, y' = -x, z' = z: a quarter turn about z (first branch).
    ExpectNear(AxisAngle(0, 0, 1, kPi / 2), QuatFromFrame(float4(0, 1, 0, 0), float4(-1, 0, 0, 0), float4(0, 0, 1, 0)));
    // A half turn about x: m00 = 1, m11 + m22 = -2 (second branch), x >= 0.
    ExpectNear(float4(1, 0, 0, 0), QuatFromFrame(float4(1, 0, 0, 0), float4(0, -1, 0, 0), float4(0, 0, -1, 0)));
    // Half turns about y and z take the last two branches.
    ExpectNear(float4(0, 1, 0, 0), QuatFromFrame(float4(-1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, -1, 0)));
    ExpectNear(float4(0, 0, 1, 0), QuatFromFrame(float4(-1, 0, 0, 0), float4(0, -1, 0, 0), float4(0, 0, 1, 0)));

    // A quarter turn clamped to 60 degrees: c = cos 30, n.w = cos 45,
    // f = (c - n.w) / c.
    const float4 z90 = AxisAngle(0, 0, 1, kPi / 2);
    const float c = std::cos(kPi / 6), f = (c - std::cos(kPi / 4)) / c;
    ExpectNear(float4(0, 0, std::sin(kPi / 4) * (1 - f), (1 - c) * f + c), QuatClampAngle(z90, kPi / 3));
    EXPECT_EQ(z90, QuatClampAngle(z90, kPi));

    EXPECT_NEAR(kPi / 2, TriangleAngle(3, 4, 5), kTolerance);
    EXPECT_NEAR(kPi / 3, TriangleAngle(2, 2, 2), kTolerance);
    EXPECT_EQ(kPi, TriangleAngle(1, 1, 3)) << "the cosine is clamped";
}

TEST(PoseMath, ScaleBlendAndWeight)
{
    EXPECT_EQ(float4(4, 4, 4, 1), ScaleBlend(float4(2, 2, 2, 1), float4(8, 8, 8, 1), 0.5f));
    // A negative scale takes its sign from the nearer operand.
    EXPECT_EQ(float4(-4, 4, 1, 1), ScaleBlend(float4(-2, 2, 1, 1), float4(8, 8, 1, 1), 0.5f));
    EXPECT_EQ(float4(-2, 2, 1, 1), ScaleBlend(float4(-2, 2, 1, 1), float4(8, 8, 1, 1), 0.0f));
    EXPECT_EQ(float4(8, -8, 1, 1), ScaleBlend(float4(-2, 2, 1, 1), float4(8, -8, 1, 1), 1.0f));
    EXPECT_EQ(float4(-2, 3, 1, 1), ScaleWeight(float4(-4, 9, 1, 1), 0.5f));
    EXPECT_EQ(float4(1, -1, 1, 1), ScaleWeight(float4(4, -9, 1, 1), 0.0f));
}

TEST(PoseMath, TransformComposition)
{
    // Parent: at (1, 0, 0), a quarter turn about z, scale 2. A child at
    // (1, 0, 0) ends up 2 along the parent's x, which points along y.
    const xform parent(float4(1, 0, 0, 0), AxisAngle(0, 0, 1, kPi / 2), float4(2, 2, 2, 1));
    const xform child(float4(1, 0, 0, 0), AxisAngle(0, 0, 1, kPi / 2), float4(0.5f, 1, 1, 1));
    const xform world = XformMul(parent, child);
    ExpectNear(float4(1, 2, 0, 0), world.t);
    ExpectNear(AxisAngle(0, 0, 1, kPi), world.q);
    EXPECT_EQ(float4(1, 2, 2, 1), world.s);
    ExpectNear(float4(1, 4, 0, 0), XformMulPoint(parent, float4(2, 0, 0, 0)));

    const xform back = XformInvMul(parent, world);
    ExpectNear(child.t, back.t);
    ExpectNear(child.q, back.q);
    ExpectNear(child.s, back.s);
    const xform unscaled = XformInvMulUnscaled(parent, world);
    ExpectNear(float4(2, 0, 0, 0), unscaled.t);
    EXPECT_EQ(float4::Splat(1.0f), unscaled.s);
}

} // namespace pose_math_tests
