#include "Runtime/Particles/ParticleModule.h"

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
