/*
 * Defines the three-float vector, its named constants and the inline products and length functions
 * over it. Operators work component by component, and Dot feeds SqrMagnitude, which feeds
 * Magnitude and through it Normalize. Member order and tight packing are part of the contract,
 * since pointer and index access treat the vector as three consecutive floats.
 */
#pragma once

#include <cmath>

// Three-component float vector (x, y, z in memory order). Plain data: passed
// by value, never allocates. The free functions over it that the rest of the
// engine calls by name live in VectorFunctions.h.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three floats from v, which must not be null. Being explicit, it keeps a pointer from
    // turning into a vector unnoticed.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // The index is unchecked and must be 0, 1 or 2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }

    constexpr Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    constexpr Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    constexpr Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    constexpr Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparison, false if a component is NaN; CompareApproximately is the tolerant form.
    constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3f& o) const { return !(*this == o); }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    // Every component +infinity; the empty bounds and the curve caches use it.
    static const Vector3f infinityVec;
};

inline constexpr Vector3f Vector3f::zero = Vector3f(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::one = Vector3f(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f Vector3f::xAxis = Vector3f(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::yAxis = Vector3f(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f Vector3f::zAxis = Vector3f(0.0f, 0.0f, 1.0f);
inline constexpr Vector3f Vector3f::infinityVec = Vector3f(__builtin_inff(), __builtin_inff(), __builtin_inff());

// Padding between the members would break GetPtr and operator[].
static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");

inline constexpr Vector3f operator*(float s, const Vector3f& v) { return v * s; }
inline constexpr float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// xAxis cross yAxis gives zAxis. Swapping the arguments flips the sign, and parallel inputs give
// zero, so the result needs a check before it serves as an axis.
inline constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline constexpr float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
// The squares overflow to infinity for components beyond about 1.8e19, even when the length itself
// would fit in a float.
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
// v / |v| with no zero guard.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// Squaring epsilon avoids the square root. Epsilon bounds the distance between the two points, not
// each component's difference, and NaN compares false.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 0.00001f)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
