#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// Pure single-precision functions over vectors. Nothing here allocates, locks
// or logs.

// v / |v| with no zero guard.
inline Vector3f NormalizeVector3f(const Vector3f& v) { return v / Magnitude(v); }
// v / |v| when |v| > 0.00001, else fallback.
Vector3f NormalizeSafeVector3f(const Vector3f& v, const Vector3f& fallback = Vector3f::zero);
// v * (1 / |v|), or (0, 0) when x^2 + y^2 is exactly 0.
Vector2f NormalizeSafeVector2f(const Vector2f& v);
// Normalization without overflow for huge components. Components below
// 0.00001 count as zero; the zero vector gives direction (0, 1, 0), largest 1
// and k 0. Otherwise direction = v / |v|, largest = the largest absolute
// component and k / largest = 1 / |v|.
Vector3f NormalizeRobustParts(const Vector3f& v, float& largest, float& k);
// direction = v / |v|; invLength = 1 / |v| (0 for the zero vector).
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);

inline Vector3f LerpVector3f(const Vector3f& a, const Vector3f& b, float t) { return a * (1.0f - t) + b * t; }
inline Vector3f MinVector3f(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z);
}
inline Vector3f MaxVector3f(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z);
}
Vector3f AbsVector3f(const Vector3f& v);
inline float SqrMagnitudeVector3f(const Vector3f& v) { return SqrMagnitude(v); }

// A unit vector perpendicular to n (n need not be unit, but not zero).
Vector3f OrthogonalUnitVector(const Vector3f& n);
Vector3f MoveTowardsVector3f(const Vector3f& current, const Vector3f& target, float maxDelta);
float MoveTowardsFloat(float current, float target, float maxDelta);
// Turns current towards target by at most maxRadiansDelta and changes its
// length by at most maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
// Interpolates direction along the arc and length linearly; t is not clamped.
Vector3f SlerpVector3f(const Vector3f& a, const Vector3f& b, float t);
void OrthoNormalize(Vector3f* u, Vector3f* v);
void OrthoNormalize3(Vector3f* u, Vector3f* v, Vector3f* w);
