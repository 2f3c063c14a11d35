/*
 * Defines a two-float vector with componentwise arithmetic and a few free functions over it. The
 * arithmetic that returns a new vector is constexpr, while the compound operators change the
 * object in place and return it for chaining. Lengths are built up from Dot through SqrMagnitude
 * to Magnitude.
 */
#pragma once

#include <cmath>

// Two-component float vector. Plain data: passed by value, never allocates.
struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Indexes from x and relies on y following it directly; i must be 0 or 1 and is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    constexpr Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    constexpr Vector2f operator-() const { return Vector2f(-x, -y); }
    constexpr Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    constexpr Vector2f operator/(float s) const { return Vector2f(x / s, y / s); }
    Vector2f& operator+=(const Vector2f& o) { x += o.x; y += o.y; return *this; }
    Vector2f& operator-=(const Vector2f& o) { x -= o.x; y -= o.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact comparison: -0 equals 0, and a vector holding NaN is unequal even to itself.
    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2f& o) const { return !(*this == o); }

    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f infinityVec;
};

// Defined after the struct because a constexpr object needs the complete type.
inline constexpr Vector2f Vector2f::zero = Vector2f(0.0f, 0.0f);
inline constexpr Vector2f Vector2f::one = Vector2f(1.0f, 1.0f);
inline constexpr Vector2f Vector2f::infinityVec = Vector2f(__builtin_inff(), __builtin_inff());

inline constexpr Vector2f operator*(float s, const Vector2f& v) { return v * s; }
inline constexpr float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline constexpr float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
inline constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
