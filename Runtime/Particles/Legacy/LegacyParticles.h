#pragma once

// The records shared by the older particle components: the particle itself,
// the per-frame facts the emitter hands to the animator, the collider and the
// renderer, the 60-byte element of the arrays scripts read and write, and the
// random samplers those components draw from (each class keeps one generator
// of its own, see LegacyRandom).

#include <cstdint>
#include <limits>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector3.h"

struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // remaining life in seconds
    float startEnergy;
    PackedColorRGBA color;
};

// What a script sees: angles in degrees, colour as four floats in [0, 1].
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    float color[4];
};
static_assert(sizeof(ScriptParticle) == 60, "scripts exchange particles as 60-byte elements");

struct LegacyParticleBounds
{
    Vector3f min {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity()};
    Vector3f max {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()};
    void Reset() { *this = LegacyParticleBounds(); }
    bool IsEmpty() const { return min.x > max.x; }
    void Encapsulate(const Vector3f& p)
    {
        min = Vector3f(p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z);
        max = Vector3f(p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z);
    }
};

struct PrivateParticleInfo
{
    LegacyParticleBounds aabb;
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = true;
    bool hadEverEmitted = false;
    bool isEmitting = false;
};

// The samplers of the older components. They take the unit float as
// (1 - r) and r weights in single precision, which the stored games' particle
// placements depend on (the particle modules' samplers round differently).
namespace LegacyRandom
{
// The generators of the emitter (seed 5), the ellipsoid emitter (3), the
// mesh emitter (4) and the animator (2).
XorshiftRandom& Emitter();
XorshiftRandom& Ellipsoid();
XorshiftRandom& MeshEmitter();
XorshiftRandom& Animator();
// All four back to their seeds (after a single-mode scene load).
void SeedAll();

// z = 1 - 2 r1, angle (1 - r2) 2 pi.
Vector3f UnitVector(XorshiftRandom& random);
// UnitVector times r^(1/3).
Vector3f PointInsideUnitSphere(XorshiftRandom& random);
// UnitVector scaled by the axes, times ((1 - r) + r minRange)^(1/3).
Vector3f PointInsideEllipsoid(XorshiftRandom& random, const Vector3f& axes, float minRange);
// lo + v mod (hi - lo), lo when equal, lo - v mod (lo - hi) otherwise.
int Range(XorshiftRandom& random, int lo, int hi);
// One unit float [0, 1]: the low 23 bits times the float nearest 1/8388607.
float Unit(XorshiftRandom& random);
// (r1, r2, 1 - r1 - r2), both folded when they sum past 1.
Vector3f BarycentricCoord(XorshiftRandom& random);
// Each component (1 - r) e - r e, z drawn first.
Vector3f PointInsideBox(XorshiftRandom& random, const Vector3f& extents);
} // namespace LegacyRandom

// Colour channels to bytes: clamped to [0, 1], times 255, plus 0.5, truncated.
inline uint8_t LegacyColorByte(float value)
{
    const float v = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
    return uint8_t(v * 255.0f + 0.5f);
}
