/*
 * Defines a four-float vector with componentwise operators, exact comparison and a dot product and
 * length that treat w like the other components.
 */
#pragma once

#include <cmath>

#include "Runtime/Core/Math/Vector3.h"

// Four-component float vector. Plain data.
struct Vector4f
{
    // GetPtr and operator[] walk on from x, so this order must stay.
    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Appends w to a Vector3f, as when building homogeneous coordinates.
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // The index is unchecked and must be 0 to 3.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector4f operator+(const Vector4f& o) const { return Vector4f(x + o.x, y + o.y, z + o.z, w + o.w); }
    constexpr Vector4f operator-(const Vector4f& o) const { return Vector4f(x - o.x, y - o.y, z - o.z, w - o.w); }
    constexpr Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }
    constexpr Vector4f operator*(float s) const { return Vector4f(x * s, y * s, z * s, w * s); }
    constexpr Vector4f operator/(float s) const { return Vector4f(x / s, y / s, z / s, w / s); }
    constexpr bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vector4f& o) const { return !(*this == o); }
};

// Because w is included, (0, 0, 0, 1) has magnitude 1, not 0.
inline constexpr float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Vector4f& v) { return std::sqrt(Dot(v, v)); }
