#pragma once

// XorshiftRandom: the 128-bit xorshift generator (four 32-bit words x, y, z,
// w) behind every reproducible random number of the engine. The particle
// modules own instances of their own; the scripts' Random class draws from
// one process-wide instance. Plain data that never allocates; an instance
// belongs to one thread at a time.
//
// The unit float covers [0, 1] with both ends reachable, and Range(a, b)
// answers b for a unit value of 0 and a for 1: scripted games and stored
// particle systems depend on these exact sequences, so every step below is
// part of the contract.

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class XorshiftRandom
{
public:
    struct State
    {
        uint32_t x, y, z, w;
    };

    // Seeded with 0: (0, 1, 0x6C078966, 0x714ACB3F).
    XorshiftRandom() { Seed(0); }
    explicit XorshiftRandom(uint32_t seed) { Seed(seed); }

    // x = s; y, z and w each the previous word x 1812433253 + 1 (mod 2^32).
    void Seed(uint32_t seed);
    // t = x ^ (x << 11); the words shift down; w = w ^ (w >> 19) ^ t ^ (t >> 8).
    uint32_t Next();
    // The low 23 bits of the next word times the double nearest 1/8388607
    // with 24 significant bits, stored as a float: 0 gives 0, 0x7FFFFF 1.
    float GetFloat();
    // Bits 15-22 of the next word.
    uint8_t GetByte() { return uint8_t((Next() >> 15) & 0xFF); }
    // (1 - f) x b + f x a for the next unit float f, in extended precision:
    // both ends included, a > b allowed.
    float Range(float a, float b);
    // a < b: a + next word mod (b - a), so b is excluded; a == b: a, without
    // drawing; a > b: a - next word mod (a - b), a result in (b, a]. The
    // differences are taken as unsigned, so every pair of ints is served.
    int RangeInt(int a, int b);

    const State& GetState() const { return m_State; }

private:
    State m_State;
};

// The unit float of a word, as GetFloat converts it.
float XorshiftWordToFloat(uint32_t word);

// Samplers over a generator; the draws are taken in the order written.
// A point on the unit sphere: z = Range(-1, 1), angle = Range(0, 2 pi).
Vector3f RandomUnitVector(XorshiftRandom& random);
// A point on the unit circle: angle = Range(0, 2 pi).
Vector2f RandomUnitCircle(XorshiftRandom& random);
// A unit vector scaled by the cube root of a third draw.
Vector3f RandomPointInSphere(XorshiftRandom& random);
// A unit circle point scaled by sqrt(Range(0, 1)).
Vector2f RandomPointInCircle(XorshiftRandom& random);
// A rotation uniform over all rotations (three draws), w made non-negative.
Quaternionf RandomQuaternionUniform(XorshiftRandom& random);
