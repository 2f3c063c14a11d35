/*
 * Supplies the particle modules with seeds, random sample points and the matrix between module and
 * simulation space. The samplers draw from the caller's generator, so the number and order of
 * their draws are part of the result for a given seed.
 */
#include "Runtime/Particles/ParticleModule.h"

#include <cmath>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
uint32_t s_SeedCounter = 0;
const bool s_SeedCounterResetRegistered = RegisterStateReset(ResetSeedCounterForTests, kStateResetSubsystems);
} // namespace

uint32_t NextSeedCounter()
{
    return ++s_SeedCounter;
}

void ResetSeedCounterForTests()
{
    s_SeedCounter = 0;
}

void SeedFromState(XorshiftRandom& random, const ParticleSystemReadOnlyState& roState)
{
    random.Seed(roState.randomSeed != 0 ? roState.randomSeed : NextSeedCounter());
}

Vector3f RandomPointInBox(XorshiftRandom& random, const Vector3f& extents)
{
    // Separate statements fix the order of the draws, which C++ leaves open for the arguments of
    // one call.
    const float z = random.GetFloat();
    const float y = random.GetFloat();
    const float x = random.GetFloat();
    return Vector3f(extents.x * (1.0f - 2.0f * x), extents.y * (1.0f - 2.0f * y), extents.z * (1.0f - 2.0f * z));
}

Vector3f RandomPointInUnitSphere(XorshiftRandom& random)
{
    const Vector3f onSphere = RandomUnitVector(random);
    // Volume grows with the cube of the radius, so the cube root spreads the points evenly instead
    // of crowding them at the centre.
    return onSphere * std::pow(random.GetFloat(), 0.3333333f);
}

Vector3f RandomBarycentric(XorshiftRandom& random)
{
    float p = random.GetFloat();
    float q = random.GetFloat();
    // Draws 0.75 and 0.5 sum to 1.25 and become 0.25 and 0.5, leaving 0.25 as the third weight, so
    // no weight is negative.
    if (p + q > 1.0f)
    {
        p = 1.0f - p;
        q = 1.0f - q;
    }
    return Vector3f(p, q, 1.0f - p - q);
}

Vector3f RandomPointOnTriangleEdge(XorshiftRandom& random)
{
    const Vector3f b = RandomBarycentric(random);
    const float p = b.x, q = b.y, h = b.z;
    // Halving the dropped weight keeps the sum at 1: (0.2, 0.3, 0.5) becomes (0, 0.4, 0.6) in case
    // 0.
    switch (random.RangeInt(0, 3))
    {
    case 0:
        return Vector3f(0.0f, q + p / 2.0f, h + p / 2.0f);
    case 1:
        return Vector3f(p + q / 2.0f, 0.0f, h + q / 2.0f);
    default:
        return Vector3f(p + h / 2.0f, q + h / 2.0f, 0.0f);
    }
}

bool ModuleToSimulationMatrix(Matrix4x4f& out, bool simulateInWorldSpace, bool moduleInWorldSpace,
                              const Matrix4x4f& localToWorld)
{
    if (simulateInWorldSpace == moduleInWorldSpace)
    {
        out.SetIdentity();
        return false;
    }
    if (simulateInWorldSpace)
        out = localToWorld;
    else
        InvertMatrix3x4(localToWorld.GetPtr(), out.GetPtr());
    return true;
}
