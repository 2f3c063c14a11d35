// General and affine 4x4 inverses.
//
// The general inverse is Gauss-Jordan elimination on [M | I] with partial
// pivoting; a pivot of exactly zero means failure (16 zeros, false). The SSE
// version holds each half row in one register and performs, lane for lane,
// the operations of the scalar version in the same order, so both give
// identical results; the tests compare them bit for bit.

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#if KAVIO_MATH_SSE
#include <emmintrin.h>
#endif

bool InvertMatrix4x4FullScalar(const float* in, float* out)
{
    // Gauss-Jordan on the augmented rows [M | I]. Partial pivoting: before
    // each of the first three eliminations the remaining rows are bubbled so
    // the largest magnitude in the pivot column comes first (swapping only on
    // strictly greater). A pivot of exactly zero means the matrix is singular.
    auto M = [in](int r, int c) { return in[c * 4 + r]; };
    float wtmp[4][8];
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            wtmp[r][c] = M(r, c);
            wtmp[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
    }
    auto fail = [out]() {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    };
    auto swapIfGreater = [](float*& lower, float*& upper, int col) {
        if (std::fabs(lower[col]) > std::fabs(upper[col]))
        {
            float* t = lower;
            lower = upper;
            upper = t;
        }
    };

    // First variable.
    swapIfGreater(r3, r2, 0);
    swapIfGreater(r2, r1, 0);
    swapIfGreater(r1, r0, 0);
    if (r0[0] == 0.0f)
        return fail();
    {
        const float m1 = r1[0] / r0[0], m2 = r2[0] / r0[0], m3 = r3[0] / r0[0];
        for (int c = 1; c < 8; ++c)
        {
            const float s = r0[c];
            if (c >= 4 && s == 0.0f)
                continue;
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    // Second variable.
    swapIfGreater(r3, r2, 1);
    swapIfGreater(r2, r1, 1);
    if (r1[1] == 0.0f)
        return fail();
    {
        const float m2 = r2[1] / r1[1], m3 = r3[1] / r1[1];
        for (int c = 2; c < 8; ++c)
        {
            const float s = r1[c];
            if (c >= 4 && s == 0.0f)
                continue;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    // Third variable.
    swapIfGreater(r3, r2, 2);
    if (r2[2] == 0.0f)
        return fail();
    {
        const float m3 = r3[2] / r2[2];
        for (int c = 3; c < 8; ++c)
            r3[c] -= m3 * r2[c];
    }
    if (r3[3] == 0.0f)
        return fail();

    // Back substitution.
    float s = 1.0f / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    float m2 = r2[3];
    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * m2);
    float m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    float m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    m1 = r1[2];
    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * m0;

    m0 = r0[1];
    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * m0);

    const float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = rows[r][4 + c];
    return true;
}

#if KAVIO_MATH_SSE
namespace
{
inline float Lane0(__m128 v) { return _mm_cvtss_f32(v); }
inline float Lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
inline float Lane2(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))); }
inline float Lane3(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

// row - m * pivotRow, keeping row's lanes where the pivot row holds an exact
// zero (the scalar code skips those columns of the identity half).
inline __m128 EliminateSkippingZeros(__m128 row, __m128 pivotRow, __m128 m)
{
    const __m128 updated = _mm_sub_ps(row, _mm_mul_ps(m, pivotRow));
    const __m128 zero = _mm_cmpeq_ps(pivotRow, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(zero, row), _mm_andnot_ps(zero, updated));
}

struct Row
{
    __m128 lo; // columns 0-3: the matrix
    __m128 hi; // columns 4-7: the identity, becoming the inverse
};

// Swaps the rows when |lower[col]| > |upper[col]| (strictly). A branch: on
// typical data the pivot choices repeat, and prediction then takes the swap
// off the elimination's dependency chain.
template <int kCol>
inline void SwapIfGreater(Row& lower, Row& upper)
{
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 a = _mm_and_ps(lower.lo, signMask);
    const __m128 b = _mm_and_ps(upper.lo, signMask);
    if (_mm_movemask_ps(_mm_cmpgt_ps(a, b)) & (1 << kCol))
        std::swap(lower, upper);
}
} // namespace

// The same elimination as InvertMatrix4x4FullScalar with each half row in one
// register. Every lane sees the same operations in the same order as the
// scalar code; lanes the scalar code leaves alone (already eliminated
// columns) are computed too but never read again.
bool InvertMatrix4x4Full(const float* in, float* out)
{
    __m128 c0 = _mm_loadu_ps(in + 0), c1 = _mm_loadu_ps(in + 4), c2 = _mm_loadu_ps(in + 8), c3 = _mm_loadu_ps(in + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    Row r0 = {c0, _mm_setr_ps(1, 0, 0, 0)};
    Row r1 = {c1, _mm_setr_ps(0, 1, 0, 0)};
    Row r2 = {c2, _mm_setr_ps(0, 0, 1, 0)};
    Row r3 = {c3, _mm_setr_ps(0, 0, 0, 1)};
    auto fail = [out]() {
        const __m128 z = _mm_setzero_ps();
        _mm_storeu_ps(out + 0, z);
        _mm_storeu_ps(out + 4, z);
        _mm_storeu_ps(out + 8, z);
        _mm_storeu_ps(out + 12, z);
        return false;
    };

    // First variable.
    SwapIfGreater<0>(r3, r2);
    SwapIfGreater<0>(r2, r1);
    SwapIfGreater<0>(r1, r0);
    const float p0 = Lane0(r0.lo);
    if (p0 == 0.0f)
        return fail();
    {
        const __m128 m1 = _mm_set1_ps(Lane0(r1.lo) / p0), m2 = _mm_set1_ps(Lane0(r2.lo) / p0), m3 = _mm_set1_ps(Lane0(r3.lo) / p0);
        r1.lo = _mm_sub_ps(r1.lo, _mm_mul_ps(m1, r0.lo));
        r2.lo = _mm_sub_ps(r2.lo, _mm_mul_ps(m2, r0.lo));
        r3.lo = _mm_sub_ps(r3.lo, _mm_mul_ps(m3, r0.lo));
        r1.hi = EliminateSkippingZeros(r1.hi, r0.hi, m1);
        r2.hi = EliminateSkippingZeros(r2.hi, r0.hi, m2);
        r3.hi = EliminateSkippingZeros(r3.hi, r0.hi, m3);
    }

    // Second variable.
    SwapIfGreater<1>(r3, r2);
    SwapIfGreater<1>(r2, r1);
    const float p1 = Lane1(r1.lo);
    if (p1 == 0.0f)
        return fail();
    {
        const __m128 m2 = _mm_set1_ps(Lane1(r2.lo) / p1), m3 = _mm_set1_ps(Lane1(r3.lo) / p1);
        r2.lo = _mm_sub_ps(r2.lo, _mm_mul_ps(m2, r1.lo));
        r3.lo = _mm_sub_ps(r3.lo, _mm_mul_ps(m3, r1.lo));
        r2.hi = EliminateSkippingZeros(r2.hi, r1.hi, m2);
        r3.hi = EliminateSkippingZeros(r3.hi, r1.hi, m3);
    }

    // Third variable.
    SwapIfGreater<2>(r3, r2);
    const float p2 = Lane2(r2.lo);
    if (p2 == 0.0f)
        return fail();
    {
        const __m128 m3 = _mm_set1_ps(Lane2(r3.lo) / p2);
        r3.lo = _mm_sub_ps(r3.lo, _mm_mul_ps(m3, r2.lo));
        r3.hi = _mm_sub_ps(r3.hi, _mm_mul_ps(m3, r2.hi));
    }
    const float p3 = Lane3(r3.lo);
    if (p3 == 0.0f)
        return fail();

    // Back substitution.
    r3.hi = _mm_mul_ps(r3.hi, _mm_set1_ps(1.0f / p3));
    r2.hi = _mm_mul_ps(_mm_set1_ps(1.0f / p2), _mm_sub_ps(r2.hi, _mm_mul_ps(r3.hi, _mm_set1_ps(Lane3(r2.lo)))));
    r1.hi = _mm_sub_ps(r1.hi, _mm_mul_ps(r3.hi, _mm_set1_ps(Lane3(r1.lo))));
    r0.hi = _mm_sub_ps(r0.hi, _mm_mul_ps(r3.hi, _mm_set1_ps(Lane3(r0.lo))));
    r1.hi = _mm_mul_ps(_mm_set1_ps(1.0f / p1), _mm_sub_ps(r1.hi, _mm_mul_ps(r2.hi, _mm_set1_ps(Lane2(r1.lo)))));
    r0.hi = _mm_sub_ps(r0.hi, _mm_mul_ps(r2.hi, _mm_set1_ps(Lane2(r0.lo))));
    r0.hi = _mm_mul_ps(_mm_set1_ps(1.0f / p0), _mm_sub_ps(r0.hi, _mm_mul_ps(r1.hi, _mm_set1_ps(Lane1(r0.lo)))));

    // The right halves are the inverse's rows; store its columns.
    _MM_TRANSPOSE4_PS(r0.hi, r1.hi, r2.hi, r3.hi);
    _mm_storeu_ps(out + 0, r0.hi);
    _mm_storeu_ps(out + 4, r1.hi);
    _mm_storeu_ps(out + 8, r2.hi);
    _mm_storeu_ps(out + 12, r3.hi);
    return true;
}
#else
bool InvertMatrix4x4Full(const float* in, float* out)
{
    return InvertMatrix4x4FullScalar(in, out);
}
#endif

bool InvertMatrix3x4(const float* in, float* out)
{
    auto M = [in](int r, int c) { return in[c * 4 + r]; };
    // Determinant of the 3x3 part with the positive and negative products
    // accumulated apart, which keeps cancellation visible to the caller.
    // Branch-free: the signs of the products are unpredictable. A NaN term
    // lands in the negative sum and makes the determinant NaN.
    float pos = 0.0f, neg = 0.0f;
    auto acc = [&](float t) {
#if KAVIO_MATH_SSE
        const __m128 v = _mm_set_ss(t);
        const __m128 positive = _mm_cmpge_ss(v, _mm_setzero_ps());
        pos += _mm_cvtss_f32(_mm_and_ps(positive, v));
        neg += _mm_cvtss_f32(_mm_andnot_ps(positive, v));
#else
        const bool positive = t >= 0.0f;
        pos += positive ? t : 0.0f;
        neg += positive ? 0.0f : t;
#endif
    };
    acc(M(0, 0) * M(1, 1) * M(2, 2));
    acc(M(1, 0) * M(2, 1) * M(0, 2));
    acc(M(2, 0) * M(0, 1) * M(1, 2));
    acc(-M(2, 0) * M(1, 1) * M(0, 2));
    acc(-M(1, 0) * M(0, 1) * M(2, 2));
    acc(-M(0, 0) * M(2, 1) * M(1, 2));
    const float det = pos + neg;
    // Negated so that a NaN determinant also fails.
    if (!(det * det >= 1e-25f))
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    }
    const float invDet = 1.0f / det;
    // Everything is read into locals before out is written, so out may alias
    // in (and no partial stores are reloaded as vectors).
    const float i00 = (M(1, 1) * M(2, 2) - M(2, 1) * M(1, 2)) * invDet;
    const float i01 = -(M(0, 1) * M(2, 2) - M(2, 1) * M(0, 2)) * invDet;
    const float i02 = (M(0, 1) * M(1, 2) - M(1, 1) * M(0, 2)) * invDet;
    const float i10 = -(M(1, 0) * M(2, 2) - M(2, 0) * M(1, 2)) * invDet;
    const float i11 = (M(0, 0) * M(2, 2) - M(2, 0) * M(0, 2)) * invDet;
    const float i12 = -(M(0, 0) * M(1, 2) - M(1, 0) * M(0, 2)) * invDet;
    const float i20 = (M(1, 0) * M(2, 1) - M(2, 0) * M(1, 1)) * invDet;
    const float i21 = -(M(0, 0) * M(2, 1) - M(2, 0) * M(0, 1)) * invDet;
    const float i22 = (M(0, 0) * M(1, 1) - M(1, 0) * M(0, 1)) * invDet;
    const float tx = M(0, 3), ty = M(1, 3), tz = M(2, 3);
    const float i03 = -(i00 * tx + i01 * ty + i02 * tz);
    const float i13 = -(i10 * tx + i11 * ty + i12 * tz);
    const float i23 = -(i20 * tx + i21 * ty + i22 * tz);
    out[0] = i00; out[1] = i10; out[2] = i20; out[3] = 0.0f;
    out[4] = i01; out[5] = i11; out[6] = i21; out[7] = 0.0f;
    out[8] = i02; out[9] = i12; out[10] = i22; out[11] = 0.0f;
    out[12] = i03; out[13] = i13; out[14] = i23; out[15] = 1.0f;
    return true;
}

