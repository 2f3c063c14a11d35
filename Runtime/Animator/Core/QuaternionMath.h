#pragma once

// Quaternion operations on float4 (x, y, z, w; w the scalar part; identity
// (0, 0, 0, 1)). Products are Hamilton products, a rotation b followed by a
// rotation a is a * b, and a unit q rotates v as q v q* (active rotation).
// Normalization divides by the correctly rounded length, and a zero-length
// quaternion normalizes to the identity. Angles are radians.

#include "Runtime/Animator/Core/Float4.h"

constexpr float4 kQuaternionIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// a * b, not normalized. Each lane is summed in the order
// a.w b + a.x (...) + a.y (...) + a.z (...).
inline float4 QuatMul(const float4& a, const float4& b)
{
    const __m128 va = a.m(), vb = b.m();
    const __m128 ax = _mm_shuffle_ps(va, va, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 ay = _mm_shuffle_ps(va, va, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 az = _mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 aw = _mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 3, 3, 3));
    // (b.w, -b.z, b.y, -b.x), (b.z, b.w, -b.x, -b.y), (-b.y, b.x, b.w, -b.z).
    const __m128 bForX = _mm_xor_ps(_mm_shuffle_ps(vb, vb, _MM_SHUFFLE(0, 1, 2, 3)),
                                    _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0)));
    const __m128 bForY = _mm_xor_ps(_mm_shuffle_ps(vb, vb, _MM_SHUFFLE(1, 0, 3, 2)),
                                    _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), int(0x80000000u), 0, 0)));
    const __m128 bForZ = _mm_xor_ps(_mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 3, 0, 1)),
                                    _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, 0, int(0x80000000u))));
    __m128 r = _mm_mul_ps(aw, vb);
    r = _mm_add_ps(r, _mm_mul_ps(ax, bForX));
    r = _mm_add_ps(r, _mm_mul_ps(ay, bForY));
    r = _mm_add_ps(r, _mm_mul_ps(az, bForZ));
    return float4(r);
}

// (-x, -y, -z, w).
inline float4 QuatConjugate(const float4& q)
{
    return float4(_mm_xor_ps(q.m(), _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), int(0x80000000u),
                                                                    int(0x80000000u)))));
}

// q divided by its length; the identity for a zero-length q.
inline float4 QuatNormalize(const float4& q)
{
    const __m128 d = Dot4(q, q).m();
    const __m128 zero = _mm_cmpeq_ps(d, _mm_setzero_ps());
    const __m128 r = _mm_div_ps(q.m(), _mm_sqrt_ps(d));
    return float4(_mm_or_ps(_mm_andnot_ps(zero, r), _mm_and_ps(zero, kQuaternionIdentity.m())));
}

// v rotated by q: (2w^2 - 1) v + 2 (q.xyz . v) q.xyz + 2w (q.xyz x v); the
// result's w is v's.
inline float4 QuatRotate(const float4& q, const float4& v)
{
    // All in registers: w broadcast, the dot product replicated.
    const __m128 xyzMask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 vq = q.m(), vv = v.m();
    const float4 axis(_mm_and_ps(vq, xyzMask));
    const float4 vxyz(_mm_and_ps(vv, xyzMask));
    const __m128 w = _mm_shuffle_ps(vq, vq, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 scale = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(two, w), w), _mm_set1_ps(1.0f));
    __m128 r = _mm_mul_ps(vxyz.m(), scale);
    r = _mm_add_ps(r, _mm_mul_ps(axis.m(), _mm_mul_ps(two, Dot4(axis, vxyz).m())));
    r = _mm_add_ps(r, _mm_mul_ps(Cross(axis, vxyz).m(), _mm_mul_ps(two, w)));
    // The w lane is v's own.
    return float4(_mm_or_ps(_mm_and_ps(xyzMask, r), _mm_andnot_ps(xyzMask, vv)));
}

// The rotation taking direction u to direction v: (u x v, |u||v| + u.v),
// not normalized (callers normalize).
inline float4 QuatFromTo(const float4& u, const float4& v)
{
    float4 q = Cross(u, v);
    const float4 u3(u.x, u.y, u.z, 0.0f), v3(v.x, v.y, v.z, 0.0f);
    q.w = std::sqrt(Dot(u3, u3)) * std::sqrt(Dot(v3, v3)) + Dot(u3, v3);
    return q;
}

// Normalized lerp along the shorter arc: b is taken with the sign of a.b.
inline float4 QuatNlerp(const float4& a, const float4& b, float t)
{
    const float4 sigma = Sign(Dot4(a, b));
    return QuatNormalize(a + (sigma * b - a) * t);
}

// A rotation scaled toward the identity by w: (x w, y w, z w, w) normalized.
inline float4 QuatWeight(const float4& q, float weight)
{
    return QuatNormalize(float4(q.x * weight, q.y * weight, q.z * weight, q.w));
}

// The rotation of the half-angle tangent vector v: (v.x, v.y, v.z, 1) normalized.
inline float4 QuatFromTan(const float4& v)
{
    return QuatNormalize(float4(v.x, v.y, v.z, 1.0f));
}

// q limited to a rotation of at most maxAngle, not normalized.
float4 QuatClampAngle(const float4& q, float maxAngle);
// The rotation about x by e.x, then about y by e.y, then about z by e.z.
float4 QuatFromEuler(const float4& e);
// The inverse of QuatFromEuler: (x, y, z, 0), y within [-pi/2, pi/2].
float4 QuatToEuler(const float4& q);
// The rotation whose matrix has the orthonormal columns x, y, z.
float4 QuatFromFrame(const float4& x, const float4& y, const float4& z);

// The angle between the sides of lengths a and b, opposite the side c (the
// law of cosines; the cosine is clamped to [-1, 1]).
float TriangleAngle(float a, float b, float c);
