#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#if KAVIO_MATH_SSE
#include <emmintrin.h>
#endif


Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetIdentity();
    const Vector3f* rows[3] = {&a, &b, &c};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            Get(r, col) = (*rows[r])[col];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    const Vector3f* cols[4] = {&xAxis, &yAxis, &zAxis, &position};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*cols[c])[r];
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    const float dx = right - left, dy = top - bottom, dz = zFar - zNear;
    Get(0, 0) = 2.0f / dx;
    Get(0, 3) = -(right + left) / dx;
    Get(1, 1) = 2.0f / dy;
    Get(1, 3) = -(top + bottom) / dy;
    Get(2, 2) = -2.0f / dz;
    Get(2, 3) = -(zFar + zNear) / dz;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    const float kPi = 3.14159265358979323846f;
    const float h = fovY * 0.5f / 360.0f * 2.0f * kPi;
    const float cotangent = std::cos(h) / std::sin(h);
    SetZero();
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    const float dx = right - left, dy = top - bottom, dz = zFar - zNear;
    Get(0, 0) = 2.0f * zNear / dx;
    Get(0, 2) = (right + left) / dx;
    Get(1, 1) = 2.0f * zNear / dy;
    Get(1, 2) = (top + bottom) / dy;
    Get(2, 2) = -(zFar + zNear) / dz;
    Get(2, 3) = -2.0f * zNear * zFar / dz;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4Fast(this, &other, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Assign(const Matrix4x4f& other)
{
    CopyMatrix4x4(other.m_Data, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(this, this);
    return *this;
}

bool Matrix4x4f::Invert_Full()
{
    return InvertMatrix4x4Full(m_Data, m_Data);
}

double Matrix4x4f::GetDeterminant() const
{
    // Cofactor expansion along the first row; every product in double.
    auto e = [this](int r, int c) { return double(Get(r, c)); };
    auto minor3 = [&](int c0, int c1, int c2) {
        return e(1, c0) * (e(2, c1) * e(3, c2) - e(2, c2) * e(3, c1)) -
               e(1, c1) * (e(2, c0) * e(3, c2) - e(2, c2) * e(3, c0)) +
               e(1, c2) * (e(2, c0) * e(3, c1) - e(2, c1) * e(3, c0));
    };
    return e(0, 0) * minor3(1, 2, 3) - e(0, 1) * minor3(0, 2, 3) + e(0, 2) * minor3(0, 1, 3) - e(0, 3) * minor3(0, 1, 2);
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m_Data[i] - identity.m_Data[i]) < epsilon))
            return false;
    return true;
}

bool Matrix4x4f::CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                    m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                    m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                    m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                    m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
}

Vector4f Matrix4x4f::MultiplyVector4(const Vector4f& v) const
{
    Vector4f out;
    for (int r = 0; r < 4; ++r)
        out[r] = Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z + Get(r, 3) * v.w;
    return out;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    const float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
    if (std::fabs(w) > 1.0e-7f)
    {
        out = MultiplyPoint3(p) / w;
        return true;
    }
    out = Vector3f(0.0f, 0.0f, 0.0f);
    return false;
}

Vector3f Matrix4x4f::InverseMultiplyPoint3Affine(const Vector3f& p) const
{
    const Vector3f d = p - GetPosition();
    return Vector3f(m_Data[0] * d.x + m_Data[1] * d.y + m_Data[2] * d.z,
                    m_Data[4] * d.x + m_Data[5] * d.y + m_Data[6] * d.z,
                    m_Data[8] * d.x + m_Data[9] * d.y + m_Data[10] * d.z);
}

// ---------------------------------------------------------------------------
// Products. The scalar and SSE versions sum the four terms of every element in
// the same order (k = 0, 1, 2, 3) without contraction, so they give identical
// results bit for bit.

void MultiplyMatrices4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    float tmp[16];
    const float* A = a->m_Data;
    const float* B = b->m_Data;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            tmp[c * 4 + r] = A[r] * B[c * 4 + 0] + A[4 + r] * B[c * 4 + 1] + A[8 + r] * B[c * 4 + 2] + A[12 + r] * B[c * 4 + 3];
    std::memcpy(out->m_Data, tmp, sizeof(tmp));
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    float tmp[16];
    const float* A = a.m_Data;
    const float* B = b.m_Data;
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            tmp[c * 4 + r] = A[r] * B[c * 4 + 0] + A[4 + r] * B[c * 4 + 1] + A[8 + r] * B[c * 4 + 2];
        tmp[c * 4 + 3] = 0.0f;
    }
    for (int r = 0; r < 3; ++r)
        tmp[12 + r] = A[r] * B[12] + A[4 + r] * B[13] + A[8 + r] * B[14] + A[12 + r];
    tmp[15] = 1.0f;
    std::memcpy(out.m_Data, tmp, sizeof(tmp));
}

void MultiplyMatrixArray4x4(const Matrix4x4f* base, const Matrix4x4f* first, const Matrix4x4f* second, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f tmp;
        MultiplyMatrices4x4Fast(base, &first[i], &tmp);
        MultiplyMatrices4x4Fast(&tmp, &second[i], &out[i]);
    }
}

void CopyMatrix4x4(const float* src, float* dst)
{
    std::memmove(dst, src, 16 * sizeof(float));
}

void TransposeMatrix4x4Scalar(const Matrix4x4f* src, Matrix4x4f* dst)
{
    float tmp[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            tmp[r * 4 + c] = src->m_Data[c * 4 + r];
    std::memcpy(dst->m_Data, tmp, sizeof(tmp));
}

void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
#if KAVIO_MATH_SSE
    __m128 c0 = _mm_loadu_ps(src->m_Data + 0);
    __m128 c1 = _mm_loadu_ps(src->m_Data + 4);
    __m128 c2 = _mm_loadu_ps(src->m_Data + 8);
    __m128 c3 = _mm_loadu_ps(src->m_Data + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(dst->m_Data + 0, c0);
    _mm_storeu_ps(dst->m_Data + 4, c1);
    _mm_storeu_ps(dst->m_Data + 8, c2);
    _mm_storeu_ps(dst->m_Data + 12, c3);
#else
    TransposeMatrix4x4Scalar(src, dst);
#endif
}

// ---------------------------------------------------------------------------
// Inverses.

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

int ClassifyMatrixScale(const Matrix4x4f& m, float& scale, float epsilon)
{
    const float lx = Magnitude(m.GetAxisX());
    const float ly = Magnitude(m.GetAxisY());
    const float lz = Magnitude(m.GetAxisZ());
    const float lo = std::fmin(lx, std::fmin(ly, lz));
    const float hi = std::fmax(lx, std::fmax(ly, lz));
    scale = 1.0f;
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return 0;
    if (lo == 0.0f)
        return 2;
    if (hi / lo < 1.0f + epsilon)
    {
        scale = lo;
        return 1;
    }
    return 2;
}

// ---------------------------------------------------------------------------
// Point arrays, four per iteration and then the remainder.

namespace
{
template <bool kPoint>
inline void TransformOne(const float* m, const Vector3f& v, Vector3f& out)
{
    const float x = v.x, y = v.y, z = v.z;
    if (kPoint)
        out = Vector3f(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14]);
    else
        out = Vector3f(m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z);
}

template <bool kPoint>
void TransformStrided(const Matrix4x4f& matrix, const unsigned char* in, size_t inStride, unsigned char* out, size_t outStride, size_t count)
{
    const float* m = matrix.m_Data;
    auto at = [](const unsigned char* base, size_t stride, size_t i) {
        Vector3f v;
        std::memcpy(&v, base + i * stride, sizeof(v));
        return v;
    };
    auto put = [](unsigned char* base, size_t stride, size_t i, const Vector3f& v) { std::memcpy(base + i * stride, &v, sizeof(v)); };
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const Vector3f a = at(in, inStride, i), b = at(in, inStride, i + 1), c = at(in, inStride, i + 2), d = at(in, inStride, i + 3);
        Vector3f ra, rb, rc, rd;
        TransformOne<kPoint>(m, a, ra);
        TransformOne<kPoint>(m, b, rb);
        TransformOne<kPoint>(m, c, rc);
        TransformOne<kPoint>(m, d, rd);
        put(out, outStride, i, ra);
        put(out, outStride, i + 1, rb);
        put(out, outStride, i + 2, rc);
        put(out, outStride, i + 3, rd);
    }
    for (; i < count; ++i)
    {
        Vector3f r;
        TransformOne<kPoint>(m, at(in, inStride, i), r);
        put(out, outStride, i, r);
    }
}
} // namespace

void TransformPoints3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformStrided<true>(m, reinterpret_cast<const unsigned char*>(in), sizeof(Vector3f), reinterpret_cast<unsigned char*>(out), sizeof(Vector3f), count);
}

void TransformDirections3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformStrided<false>(m, reinterpret_cast<const unsigned char*>(in), sizeof(Vector3f), reinterpret_cast<unsigned char*>(out), sizeof(Vector3f), count);
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    TransformStrided<true>(m, static_cast<const unsigned char*>(in), inStride, static_cast<unsigned char*>(out), outStride, count);
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    TransformStrided<false>(m, static_cast<const unsigned char*>(in), inStride, static_cast<unsigned char*>(out), outStride, count);
}
