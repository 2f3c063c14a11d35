#pragma once

// The four-wide float of the animation runtime and its lane-wise operations
// (SSE2, 16-byte aligned). Positions and directions use x, y, z with w = 0
// (every operation here keeps a position's w at 0), scales carry w = 1,
// quaternions use all four lanes.
//
// Results are the same on every x86-64 processor: only IEEE operations
// (add, multiply, divide, square root, each correctly rounded) in a fixed
// order, no reciprocal estimates, no fused multiply-add. Normalizing a
// zero-length vector gives the zero vector.
//
// Stored as "float4" with the four "float" children x, y, z, w.

#include <cmath>
#include <emmintrin.h>

#include "Runtime/Serialize/SerializeTraits.h"

struct alignas(16) float4
{
    float x, y, z, w;

    constexpr float4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit float4(__m128 v) { _mm_store_ps(&x, v); }
    static constexpr float4 Splat(float s) { return float4(s, s, s, s); }

    __m128 m() const { return _mm_load_ps(&x); }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static const char* GetTypeString() { return "float4"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "float4 is one SIMD register");

namespace float4Detail
{
inline __m128 SignMask()
{
    return _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u)));
}
// Each lane's own sum of a's four lanes, added as (x + z) + (y + w).
inline __m128 HorizontalSum(__m128 a)
{
    __m128 s = _mm_add_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
}
} // namespace float4Detail

inline float4 operator+(const float4& a, const float4& b) { return float4(_mm_add_ps(a.m(), b.m())); }
inline float4 operator-(const float4& a, const float4& b) { return float4(_mm_sub_ps(a.m(), b.m())); }
inline float4 operator*(const float4& a, const float4& b) { return float4(_mm_mul_ps(a.m(), b.m())); }
inline float4 operator/(const float4& a, const float4& b) { return float4(_mm_div_ps(a.m(), b.m())); }
inline float4 operator*(const float4& a, float s) { return float4(_mm_mul_ps(a.m(), _mm_set1_ps(s))); }
inline float4 operator*(float s, const float4& a) { return a * s; }
inline float4 operator-(const float4& a) { return float4(_mm_xor_ps(a.m(), float4Detail::SignMask())); }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }
inline float4& operator-=(float4& a, const float4& b) { return a = a - b; }
inline float4& operator*=(float4& a, const float4& b) { return a = a * b; }
inline bool operator==(const float4& a, const float4& b)
{
    return _mm_movemask_ps(_mm_cmpeq_ps(a.m(), b.m())) == 0xF;
}
inline bool operator!=(const float4& a, const float4& b) { return !(a == b); }

inline float4 Abs(const float4& a) { return float4(_mm_andnot_ps(float4Detail::SignMask(), a.m())); }
inline float4 Min(const float4& a, const float4& b) { return float4(_mm_min_ps(a.m(), b.m())); }
inline float4 Max(const float4& a, const float4& b) { return float4(_mm_max_ps(a.m(), b.m())); }

// The sum of the four lane products, in every lane (the 3D dot product of
// positions and directions, whose w is 0).
inline float4 Dot4(const float4& a, const float4& b)
{
    return float4(float4Detail::HorizontalSum(_mm_mul_ps(a.m(), b.m())));
}
inline float Dot(const float4& a, const float4& b) { return _mm_cvtss_f32(float4Detail::HorizontalSum(_mm_mul_ps(a.m(), b.m()))); }

// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x, 0).
inline float4 Cross(const float4& a, const float4& b)
{
    const __m128 va = a.m(), vb = b.m();
    const __m128 aYZX = _mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZXY = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 aZXY = _mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYZX = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 r = _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
    // w: a.w b.w - a.w b.w is 0 for finite values; cleared for the rest.
    return float4(_mm_and_ps(r, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
}

inline float4 Length(const float4& a) { return float4(_mm_sqrt_ps(Dot4(a, a).m())); }

// a divided by its length (a correctly rounded square root); zero for a
// zero-length a.
inline float4 Normalize(const float4& a)
{
    const __m128 d = Dot4(a, a).m();
    const __m128 r = _mm_div_ps(a.m(), _mm_sqrt_ps(d));
    return float4(_mm_andnot_ps(_mm_cmpeq_ps(d, _mm_setzero_ps()), r));
}

// +1 or -1 per lane from the sign bit (so -0 gives -1).
inline float4 Sign(const float4& a)
{
    return float4(_mm_or_ps(_mm_and_ps(a.m(), float4Detail::SignMask()), _mm_set1_ps(1.0f)));
}
// As Sign, but 0 where a lane is +0 or -0.
inline float4 SafeSign(const float4& a)
{
    return float4(_mm_andnot_ps(_mm_cmpeq_ps(a.m(), _mm_setzero_ps()), Sign(a).m()));
}
inline float4 Clamp01(const float4& a) { return Min(Max(a, float4()), float4::Splat(1.0f)); }
// |a| raised to e, per lane (the standard pow).
inline float4 PowAbs(const float4& a, const float4& e)
{
    return float4(std::pow(std::fabs(a.x), e.x), std::pow(std::fabs(a.y), e.y), std::pow(std::fabs(a.z), e.z),
                  std::pow(std::fabs(a.w), e.w));
}

// Lanes of a where the mask lane is set (all ones), else of b.
inline float4 Select(const float4& mask, const float4& a, const float4& b)
{
    return float4(_mm_or_ps(_mm_and_ps(mask.m(), a.m()), _mm_andnot_ps(mask.m(), b.m())));
}
