#pragma once

// What every particle module shares: the `enabled` flag with its stored form
// ("enabled", one byte, then alignment to 4; the module's own fields follow),
// and the reproducible random numbers.
//
// Randomness is reproducible: every particle carries a 32-bit seed given at
// its birth, and a module that needs a per-particle random value derives it
// afresh in every update from that seed plus an offset of its own
// (ParticleRandom), so the value lasts the particle's life and differs
// between modules. Modules that draw per emitted particle own a generator,
// seeded from the system's `randomSeed` or, when that is 0, from the
// process-wide counter (NextSeedCounter, main thread only).

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Random.h"

struct ParticleSystemReadOnlyState;

class ParticleModule
{
public:
    explicit ParticleModule(bool enabled) : m_Enabled(enabled) {}
    virtual ~ParticleModule() = default;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

protected:
    bool m_Enabled;
};

// The per-particle offsets of the modules' random values (seed + offset,
// modulo 2^32). The start speed's is the particle system's.
enum : uint32_t
{
    kParticleRandomStartSpeed = 0x96AA4DE3u,
    kParticleRandomClampVelocity = 0x13371337u,
    kParticleRandomForce = 0x12460F3Bu,
    kParticleRandomRotation = 0x6AED452Eu,
    kParticleRandomRotationBySpeed = 0u - 0x213B515Fu,
    kParticleRandomColor = 0x591BC05Cu,
    kParticleRandomColorBySpeed = 0x40EB95E4u,
    kParticleRandomVelocity = 0u - 520366028u,
    kParticleRandomSize = 0u - 1926462415u,
    kParticleRandomSizeBySpeed = 0u - 209354897u,
    kParticleRandomUV = 326370691u,
    kParticleRandomUVRow = 0u - 1353703356u,
    kParticleRandomMesh = 0u - 0x43ADB1A1u
};

// NormalizeSafeVector3f's rule (v / |v| when |v| > 0.00001, else zero), in
// line for the per-particle loops, where a call per particle cost them a
// quarter of their time.
inline Vector3f NormalizeSafeInLoop(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f::zero;
}

// How far through its life a particle is: 0 at birth, 1 at death.
inline float NormalizedAge(float startLifetime, float remainingLifetime)
{
    return (startLifetime - remainingLifetime) / startLifetime;
}

// The first float of a generator seeded with seed + offset.
inline float ParticleRandom(uint32_t seed, uint32_t offset)
{
    XorshiftRandom random(seed + offset);
    return random.GetFloat();
}
// Its first three floats, in the order drawn.
inline Vector3f ParticleRandom3(uint32_t seed, uint32_t offset)
{
    XorshiftRandom random(seed + offset);
    const float x = random.GetFloat();
    const float y = random.GetFloat();
    const float z = random.GetFloat();
    return Vector3f(x, y, z);
}
// Its first byte.
inline uint32_t ParticleRandomByte(uint32_t seed, uint32_t offset)
{
    XorshiftRandom random(seed + offset);
    return random.GetByte();
}

// Samplers of the emitters' shapes, drawing from `random` in the order
// written (RandomUnitVector, RandomUnitCircle, RandomPointInSphere and
// RandomPointInCircle are Random.h's):
// (e.x (1 - 2 f3), e.y (1 - 2 f2), e.z (1 - 2 f1)): the first draw serves z.
Vector3f RandomPointInBox(XorshiftRandom& random, const Vector3f& extents);
// The particle modules' point in the unit sphere: RandomUnitVector times a
// third draw raised to 0.3333333 (the float just below 1/3; the scripts'
// RandomPointInSphere takes the float nearest 1/3).
Vector3f RandomPointInUnitSphere(XorshiftRandom& random);
// (p, q, 1 - p - q) from two draws, both folded (1 - f) when they sum past 1.
Vector3f RandomBarycentric(XorshiftRandom& random);
// A barycentric point on one edge: RandomBarycentric's (p, q, h), then the
// edge RangeInt(0, 3) whose opposite weight is shared by the other two.
Vector3f RandomPointOnTriangleEdge(XorshiftRandom& random);

// The process-wide seed counter: incremented, then returned (1 first).
uint32_t NextSeedCounter();
// Back to 0 (tests).
void ResetSeedCounterForTests();

// Reseeds `random` with the state's randomSeed, or with NextSeedCounter when
// that is 0.
void SeedFromState(XorshiftRandom& random, const ParticleSystemReadOnlyState& roState);

// The matrix bringing module-space vectors into simulation space: identity
// and false when both spaces agree; localToWorld when the system simulates
// in world space and the module works in local space; its inverse when the
// other way round (true in both).
bool ModuleToSimulationMatrix(Matrix4x4f& out, bool simulateInWorldSpace, bool moduleInWorldSpace,
                              const Matrix4x4f& localToWorld);
