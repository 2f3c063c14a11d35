// Vector, bounds and scalar functions: the documented edge cases and the
// inputs that used to be undefined (out-of-range float to int conversions).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/VectorFunctions.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectVecNear(const Vector3f& a, const Vector3f& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(VectorFunctions, Normalization)
{
    EXPECT_EQ(NormalizeSafeVector2f(Vector2f(0, 0)), Vector2f(0, 0));
    EXPECT_NEAR(NormalizeSafeVector2f(Vector2f(3, 4)).x, 0.6f, 1e-7f);
    const Vector3f fallback(9, 9, 9);
    EXPECT_EQ(NormalizeSafeVector3f(Vector3f(0.00001f, 0, 0), fallback), fallback);
    ExpectVecNear(NormalizeSafeVector3f(Vector3f(0, 0.0001f, 0), fallback), Vector3f(0, 1, 0));

    // Robust normalization survives components whose squares overflow.
    float inv = -1;
    const Vector3f big = NormalizeRobust(Vector3f(3e30f, -4e30f, 0), inv);
    ExpectVecNear(big, Vector3f(0.6f, -0.8f, 0));
    EXPECT_NEAR(inv * 5e30f, 1.0f, 1e-6f);
    float largest, k;
    const Vector3f zero = NormalizeRobustParts(Vector3f(0.000001f, 0, -0.000001f), largest, k);
    EXPECT_EQ(zero, Vector3f(0, 1, 0));
    EXPECT_EQ(largest, 1.0f);
    EXPECT_EQ(k, 0.0f);
    NormalizeRobust(Vector3f(0, 0, 0), inv);
    EXPECT_EQ(inv, 0.0f);
    // Ties prefer x; the sign of the largest component is kept.
    const Vector3f tie = NormalizeRobustParts(Vector3f(-2, 2, 1), largest, k);
    EXPECT_EQ(largest, 2.0f);
    ExpectVecNear(tie, Vector3f(-2, 2, 1) / 3.0f);

    EXPECT_EQ(MinVector3f(Vector3f(1, 5, -0.0f), Vector3f(2, 4, 0.0f)), Vector3f(1, 4, -0.0f));
    EXPECT_TRUE(std::signbit(MinVector3f(Vector3f(1, 5, -0.0f), Vector3f(2, 4, 0.0f)).z)); // first argument on ties
    EXPECT_EQ(MaxVector3f(Vector3f(1, 5, 3), Vector3f(2, 4, 3)), Vector3f(2, 5, 3));
    EXPECT_EQ(AbsVector3f(Vector3f(-1, 2, -3)), Vector3f(1, 2, 3));
    EXPECT_EQ(LerpVector3f(Vector3f(0, 0, 0), Vector3f(2, 4, 6), 1.5f), Vector3f(3, 6, 9));
}

TEST(VectorFunctions, MoveAndRotateTowards)
{
    EXPECT_EQ(MoveTowardsVector3f(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1.7f, 1.3f, 0.9f), 10), Vector3f(1.7f, 1.3f, 0.9f));
    ExpectVecNear(MoveTowardsVector3f(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 2), Vector3f(2, 0, 0));
    EXPECT_EQ(MoveTowardsFloat(1, 5, 2), 3.0f);
    EXPECT_EQ(MoveTowardsFloat(1, -5, 2), -1.0f);
    EXPECT_EQ(MoveTowardsFloat(1, 1.5f, 2), 1.5f);

    // At right angles, turn by 0.1 radians in the plane of the two.
    const Vector3f r = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 3, 0), 0.1f, 0);
    ExpectVecNear(r, Vector3f(2 * std::cos(0.1f), 2 * std::sin(0.1f), 0));
    // The length moves by at most maxMagnitudeDelta.
    EXPECT_NEAR(Magnitude(RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 3, 0), 0.1f, 0.5f)), 2.5f, 1e-5f);
    // Opposite vectors turn about OrthogonalUnitVector(current / |current|).
    const Vector3f current(0, 0, 1);
    const Vector3f axis = OrthogonalUnitVector(current);
    Matrix3x3f m;
    m.SetAxisAngle(axis, 0.2f);
    ExpectVecNear(RotateTowards(current, Vector3f(0, 0, -1), 0.2f, 0), m.MultiplyVector3(current));
    EXPECT_NEAR(Dot(axis, current), 0.0f, 1e-7f);
    EXPECT_NEAR(Magnitude(OrthogonalUnitVector(Vector3f(3, -1, 0.5f))), 1.0f, 1e-6f);
}

TEST(VectorFunctions, SlerpAndOrthoNormalize)
{
    const Vector3f s = SlerpVector3f(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 0.5f);
    ExpectVecNear(s, Vector3f(std::sqrt(0.5f), std::sqrt(0.5f), 0) * 2.0f);
    // Opposite: half a turn about an orthogonal axis at t = 0.5.
    const Vector3f o = SlerpVector3f(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(Magnitude(o), 1.0f, 1e-5f);
    EXPECT_NEAR(o.x, 0.0f, 1e-5f);
    // Short vector: plain lerp.
    EXPECT_EQ(SlerpVector3f(Vector3f(0, 0, 0), Vector3f(0, 2, 0), 0.5f), Vector3f(0, 1, 0));

    Vector3f u(2, 0, 0), v(1, 1, 0), w(5, 0, 0);
    OrthoNormalize3(&u, &v, &w);
    ExpectVecNear(u, Vector3f(1, 0, 0));
    ExpectVecNear(v, Vector3f(0, 1, 0));
    ExpectVecNear(w, Cross(u, v)); // w parallel to u

    Vector3f zu(0, 0, 0), zv(0, 0, 0);
    OrthoNormalize(&zu, &zv);
    EXPECT_EQ(zu, Vector3f(1, 0, 0));
    EXPECT_NEAR(Dot(zu, zv), 0.0f, 1e-7f);
    EXPECT_NEAR(Magnitude(zv), 1.0f, 1e-6f);
}

TEST(Bounds, MinMaxAndAabb)
{
    MinMaxBounds b;
    EXPECT_FALSE(b.IsValid());
    b.EncapsulateAABB(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2)));
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Vector3f(0.5f, 1, 1));
    EXPECT_EQ(b.GetMax(), Vector3f(1.5f, 3, 5));
    AABB box;
    box.SetFromMinMax(b);
    EXPECT_EQ(box.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(box.m_Extent, Vector3f(0.5f, 1, 2));
    MinMaxBounds back;
    back.SetFromAABB(box);
    EXPECT_EQ(back.GetMin(), b.GetMin());

    MinMaxBounds partial(Vector3f(kInf, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(partial.IsValid()); // only all three infinite is empty
}

TEST(Bounds, RoundRectToInt)
{
    const RectInt r = RoundRectToInt(Rectf(-2.7f, 0, 1, 1));
    EXPECT_EQ(r.x, -3);
    EXPECT_EQ(r.width, 2); // trunc(-1.2) - (-3)
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, 1);
    EXPECT_EQ(RoundRectToInt(Rectf(1.4f, 2.6f, 10.2f, 3.3f)), RectInt(1, 3, 11, 3));
    // Out-of-range and NaN input saturates instead of overflowing.
    const RectInt huge = RoundRectToInt(Rectf(-1e20f, kNaN, 3e20f, 1));
    EXPECT_EQ(huge.x, std::numeric_limits<int>::min());
    EXPECT_EQ(huge.y, 0);
    EXPECT_EQ(huge.width, std::numeric_limits<int>::max());
}

TEST(Scalars, ClampQuadraticGamma)
{
    EXPECT_EQ(ClampFloat(5, 0, 1), 1.0f);
    EXPECT_EQ(ClampFloat(-5, 0, 1), 0.0f);
    EXPECT_EQ(ClampFloat(2, 3, 1), 3.0f); // min wins when the range is inverted

    float r1 = 0, r2 = 0;
    EXPECT_EQ(SolveQuadratic(0, 2, -4, r1, r2), 1);
    EXPECT_EQ(r1, 2.0f);
    EXPECT_EQ(SolveQuadratic(1, 0, 1, r1, r2), 0);
    EXPECT_EQ(SolveQuadratic(0, 0, 1, r1, r2), 0);
    EXPECT_EQ(SolveQuadratic(1, -3, 2, r1, r2), 2);
    EXPECT_EQ(r1, 2.0f);
    EXPECT_EQ(r2, 1.0f);

    EXPECT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.21404114f, 1e-6f);
    EXPECT_NEAR(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.4f), 1e-5f);
    EXPECT_NEAR(AsinFloat(1), 1.5707964f, 1e-7f);
    EXPECT_NEAR(AcosFloat(-1), 3.1415927f, 1e-7f);
}

TEST(Scalars, PerlinNoise)
{
    // Lattice points are zero; the noise is symmetric in the signs.
    EXPECT_EQ(PerlinNoise2D(3, 7), 0.0f);
    for (float x : {0.3f, 1.7f, 12.25f, 300.5f})
        for (float y : {0.1f, 5.9f, 77.3f})
        {
            const float n = PerlinNoise2D(x, y);
            EXPECT_EQ(n, PerlinNoise2D(-x, y));
            EXPECT_EQ(n, PerlinNoise2D(x, -y));
            EXPECT_GE(n, -1.0f);
            EXPECT_LE(n, 1.0f);
        }
    // The cell index repeats every 256 units.
    EXPECT_EQ(PerlinNoise2D(0.5f, 0.25f), PerlinNoise2D(256.5f, 512.25f));
    EXPECT_NE(PerlinNoise2D(0.5f, 0.25f), PerlinNoise2D(1.5f, 0.25f));
    // Non-finite and huge coordinates answer without undefined conversions.
    EXPECT_EQ(PerlinNoise2D(kNaN, 1), 0.0f);
    EXPECT_EQ(PerlinNoise2D(1, kInf), 0.0f);
    EXPECT_EQ(PerlinNoise2D(3e30f, 1e20f), 0.0f); // integral coordinates
}

TEST(VectorFunctions, BoxQueriesAndPowersOfTwo)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    EXPECT_TRUE(box.IsInside(Vector3f(2, 2, -3))); // a corner counts
    EXPECT_FALSE(box.IsInside(Vector3f(2.001f, 0, 0)));
    EXPECT_FALSE(box.IsInside(Vector3f(kNaN, 0, 0)));
    EXPECT_EQ(CalculateSqrDistance(Vector3f(4, 3, 0), box), 4.0f + 1.0f);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(1, 1, 1), box), 0.0f);

    // Entry distances in units of the direction's length; a direction that
    // does not move along an axis keeps the interval only inside that slab.
    const struct
    {
        Vector3f origin, direction;
        bool hits;
        float entry;
    } rays[] = {
        {Vector3f(-3, 0, 0), Vector3f(1, 0, 0), true, 3.0f},
        {Vector3f(-3, 0, 0), Vector3f(2, 0, 0), true, 1.5f},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), true, -3.0f},
        {Vector3f(-3, 2.5f, 0), Vector3f(1, 0, 0), false, 0.0f},
        {Vector3f(-3, 2, 0), Vector3f(1, 0, 0), true, 3.0f},
        {Vector3f(5, 0, 0), Vector3f(1, 0, 0), false, 0.0f},
        {Vector3f(5, 0, 0), Vector3f(-1, 0, 0), true, 3.0f},
    };
    for (const auto& ray : rays)
    {
        float entry = 99.0f;
        EXPECT_EQ(IntersectRayAABB(Ray{ray.origin, ray.direction}, box, &entry), ray.hits) << ray.origin.x;
        EXPECT_EQ(entry, ray.hits ? ray.entry : 99.0f) << ray.origin.x;
    }

    const uint32_t in[] = {0, 1, 2, 3, 5, 1024, 1025, 0x80000000u, 0x80000001u};
    const uint32_t out[] = {0, 1, 2, 4, 8, 1024, 2048, 0x80000000u, 0};
    for (size_t i = 0; i < sizeof(in) / sizeof(in[0]); ++i)
        EXPECT_EQ(NextPowerOfTwo(in[i]), out[i]) << in[i];
}
