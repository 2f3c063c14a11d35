#pragma once

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

// Rotation quaternion (x, y, z, w), w last; identity (0, 0, 0, 1). Products are
// Hamilton products; rotating a vector by q is q * v * q^-1. Plain data.
struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    constexpr Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    constexpr Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    constexpr Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    constexpr Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    constexpr Quaternionf operator/(float s) const { return Quaternionf(x / s, y / s, z / s, w / s); }
    Quaternionf& operator*=(const Quaternionf& o);
    constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Quaternionf& o) const { return !(*this == o); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");

inline constexpr Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }

// Hamilton product a * b.
inline constexpr Quaternionf QuaternionMultiply(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b) { return QuaternionMultiply(a, b); }
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& o) { *this = QuaternionMultiply(*this, o); return *this; }

inline constexpr Quaternionf QuaternionAdd(const Quaternionf& a, const Quaternionf& b) { return a + b; }
inline constexpr Quaternionf QuaternionSubtract(const Quaternionf& a, const Quaternionf& b) { return a - b; }
inline constexpr Quaternionf QuaternionScale(const Quaternionf& q, float s) { return q * s; }
inline constexpr Quaternionf DivideQuaternion(const Quaternionf& q, float s) { return q / s; }

inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline constexpr float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
inline constexpr Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// Inverse of a unit quaternion.
inline constexpr Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q); }
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.00001f)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
// m must be a rotation matrix; the result is normalized.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Radians in [0, 2 pi) (within 0.0001).
Vector3f QuaternionToEuler(const Quaternionf& q);
// Unit axis and angle in radians.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);
Vector3f RotateVectorByQuaternion(const Quaternionf& q, const Vector3f& v);
inline Vector3f operator*(const Quaternionf& q, const Vector3f& v) { return RotateVectorByQuaternion(q, v); }

// Shortest-path normalized lerp (no guard against a zero result).
Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t);
// Spherical interpolation along the shorter arc; t is not clamped. Falls back
// to the normalized lerp when the quaternions are within acos(0.95).
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
float QuaternionAngle(const Quaternionf& a, const Quaternionf& b);
// False (output untouched) when view or up are degenerate.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);
// Identity when either vector is shorter than 0.00001.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);
