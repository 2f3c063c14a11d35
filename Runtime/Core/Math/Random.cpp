/*
 * Turns a four-word xorshift state into floats, ranges, directions, points and rotations. Every
 * draw advances the state through Next, so the number and order of draws decide all later results;
 * the samplers take each draw in its own statement to fix that order.
 */
#include "Runtime/Core/Math/Random.h"

#include <cmath>

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;
// 8388609 x 2^-46 = 2^-23 x (1 + 2^-23): the double with 24 significant bits
// nearest to 1/8388607, just below it; 8388607 times it is 1 - 2^-46, which
// rounds to exactly 1.0f.
constexpr double kWordToUnit = 1.1920930376163597e-07;
// The float nearest 2 pi.
constexpr float kTwoPi = 6.2831855f;
// The float nearest 1/3.
constexpr float kOneThird = 0.3333333432674408f;

Quaternionf NonNegativeW(const Quaternionf& q)
{
    return q.w < 0.0f ? -q : q;
}
} // namespace

void XorshiftRandom::Seed(uint32_t seed)
{
    // No seed leaves all four words zero, a state xorshift could never leave: x = 0 still gives y
    // = 1.
    m_State.x = seed;
    m_State.y = m_State.x * kSeedMultiplier + 1u;
    m_State.z = m_State.y * kSeedMultiplier + 1u;
    m_State.w = m_State.z * kSeedMultiplier + 1u;
}

uint32_t XorshiftRandom::Next()
{
    const uint32_t t = m_State.x ^ (m_State.x << 11);
    m_State.x = m_State.y;
    m_State.y = m_State.z;
    m_State.z = m_State.w;
    m_State.w = m_State.w ^ (m_State.w >> 19) ^ t ^ (t >> 8);
    return m_State.w;
}

float XorshiftWordToFloat(uint32_t word)
{
    // A 23-bit by 24-bit product fits a double exactly, so only the cast to float rounds.
    return float(double(word & 0x7FFFFFu) * kWordToUnit);
}

float XorshiftRandom::GetFloat()
{
    return XorshiftWordToFloat(Next());
}

float XorshiftRandom::Range(float a, float b)
{
    const long double f = GetFloat();
    return float((1.0L - f) * (long double)b + f * (long double)a);
}

int XorshiftRandom::RangeInt(int a, int b)
{
    // Must come first: equal bounds would mean a modulo by zero below.
    if (a == b)
        return a;
    // For (3, 7) a word of 10 gives 3 + 10 % 4 = 5.
    if (a < b)
        return int(uint32_t(a) + Next() % (uint32_t(b) - uint32_t(a)));
    return int(uint32_t(a) - Next() % (uint32_t(a) - uint32_t(b)));
}

Vector3f RandomUnitVector(XorshiftRandom& random)
{
    const float z = random.Range(-1.0f, 1.0f);
    const float angle = random.Range(0.0f, kTwoPi);
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}

Vector2f RandomUnitCircle(XorshiftRandom& random)
{
    const float angle = random.Range(0.0f, kTwoPi);
    return Vector2f(std::cos(angle), std::sin(angle));
}

Vector3f RandomPointInSphere(XorshiftRandom& random)
{
    const Vector3f onSphere = RandomUnitVector(random);
    // Volume grows with the cube of the radius: a draw of 0.125 lands at radius 0.5, which
    // encloses one eighth of the sphere.
    return onSphere * std::pow(random.GetFloat(), kOneThird);
}

Vector2f RandomPointInCircle(XorshiftRandom& random)
{
    const Vector2f onCircle = RandomUnitCircle(random);
    return onCircle * std::sqrt(random.Range(0.0f, 1.0f));
}

Quaternionf RandomQuaternionUniform(XorshiftRandom& random)
{
    const float s = random.Range(0.0f, 1.0f);
    // a^2 + b^2 = 1, so the four components already have unit length.
    const float a = std::sqrt(1.0f - s);
    const float b = std::sqrt(s);
    const float angle1 = random.Range(0.0f, kTwoPi);
    const float angle2 = random.Range(0.0f, kTwoPi);
    return NonNegativeW(Quaternionf(a * std::sin(angle1), a * std::cos(angle1), b * std::sin(angle2),
                                    b * std::cos(angle2)));
}
