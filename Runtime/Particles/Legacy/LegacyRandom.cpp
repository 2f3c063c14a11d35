/*
 * Supplies the older particle code with random numbers from four separate generators, so draws on
 * one do not shift the sequence of another. The shape helpers take the generator as an argument
 * and build on Random01, so their results depend on the seed and on the order of draws.
 */
#include <cmath>

#include "Runtime/Particles/Legacy/LegacyParticles.h"

namespace
{
constexpr float kLegacyTwoPi = 6.2831855f;
XorshiftRandom s_Emitter(5), s_Ellipsoid(3), s_Mesh(4), s_Animator(2);

// The low 23 bits times the float nearest 1/8388607: [0, 1], both ends.
float Random01(XorshiftRandom& random)
{
    return float(random.Next() & 0x7FFFFFu) * (1.0f / 8388607.0f);
}
} // namespace

namespace LegacyRandom
{
XorshiftRandom& Emitter() { return s_Emitter; }
XorshiftRandom& Ellipsoid() { return s_Ellipsoid; }
XorshiftRandom& MeshEmitter() { return s_Mesh; }
XorshiftRandom& Animator() { return s_Animator; }

void SeedAll()
{
    s_Emitter.Seed(5);
    s_Ellipsoid.Seed(3);
    s_Mesh.Seed(4);
    s_Animator.Seed(2);
}

float Unit(XorshiftRandom& random)
{
    return Random01(random);
}

Vector3f UnitVector(XorshiftRandom& random)
{
    // A uniform height with a uniform angle spreads the points evenly over the sphere.
    const float z = 1.0f - 2.0f * Random01(random);
    const float a = (1.0f - Random01(random)) * kLegacyTwoPi;
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(a) * s, std::sin(a) * s, z);
}

Vector3f PointInsideUnitSphere(XorshiftRandom& random)
{
    const Vector3f u = UnitVector(random);
    return u * std::pow(Random01(random), 1.0f / 3.0f);
}

// minRange is a fraction of volume, not of radius, because of the cube root: with 0.125 the
// innermost shell lies at 0.5 of the axes, with 1 all points lie on the surface.
Vector3f PointInsideEllipsoid(XorshiftRandom& random, const Vector3f& axes, float minRange)
{
    const Vector3f u = UnitVector(random);
    const Vector3f scaled(u.x * axes.x, u.y * axes.y, u.z * axes.z);
    const float r = Random01(random);
    const float t = (1.0f - r) + r * minRange;
    return scaled * std::pow(t, 1.0f / 3.0f);
}

// lo is included and hi is not, in either direction: Range(2, 5) gives 2 to 4, Range(5, 2) gives 3
// to 5. Equal ends return without a draw, which also avoids % 0.
int Range(XorshiftRandom& random, int lo, int hi)
{
    if (lo == hi)
        return lo;
    const uint32_t v = random.Next();
    if (lo < hi)
        return int(uint32_t(lo) + v % (uint32_t(hi) - uint32_t(lo)));
    return int(uint32_t(lo) - v % (uint32_t(lo) - uint32_t(hi)));
}

Vector3f BarycentricCoord(XorshiftRandom& random)
{
    float r1 = Random01(random);
    float r2 = Random01(random);
    // Folds the outer half of the unit square back onto the triangle: 0.75 and 0.5 become 0.25 and
    // 0.5, leaving 0.25 for the third weight.
    if (r1 + r2 > 1.0f)
    {
        r1 = 1.0f - r1;
        r2 = 1.0f - r2;
    }
    return Vector3f(r1, r2, 1.0f - r1 - r2);
}

Vector3f PointInsideBox(XorshiftRandom& random, const Vector3f& e)
{
    float r = Random01(random);
    const float z = (1.0f - r) * e.z - r * e.z;
    r = Random01(random);
    const float y = (1.0f - r) * e.y - r * e.y;
    r = Random01(random);
    const float x = (1.0f - r) * e.x - r * e.x;
    return Vector3f(x, y, z);
}
} // namespace LegacyRandom
