#pragma once

// The numbers and clamps the 2D physics classes share (private to the
// module): angles are degrees in components and scripts and radians in the
// library, converted with these two factors.

#include <algorithm>

namespace Physics2DMath
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// Into [lowest, highest]; NaN becomes the lower bound, as every value below.
inline float ClampTo(float value, float lowest, float highest)
{
    return value >= lowest ? std::min(value, highest) : lowest;
}
} // namespace Physics2DMath
