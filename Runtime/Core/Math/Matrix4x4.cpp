/*
 * Implements the 4x4 transform: setters and projections, products, transpose, determinant,
 * comparison, and transformation of single vectors or whole arrays. Elements are stored by column
 * and vectors multiply on the right, so in a product the right-hand factor acts first. Member
 * operators forward to free functions, which read their operands completely before storing and can
 * therefore work in place. The four array functions share one strided template, whose flag decides
 * whether translation is added.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>

Matrix4x4f::Matrix4x4f(const float data[16])
{
    // data is read in memory order, column by column, with the translation at indices 12 to 14.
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
    // Multiplying on the right scales whole columns, bottom row included, and leaves the
    // translation column alone. The new scale thus acts before the transform already held.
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
    // Adds the matrix times (t, 0) to the last column, so t is measured in the matrix's own axes.
    // With an x scale of 2 and position x = 1, translating by 3 gives 1 + 2 * 3 = 7. Only column 3
    // is written and only columns 0 to 2 feed the sum, so no temporary is needed.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of T * R is R^-1 * T^-1. The conjugate supplies R^-1 and Translate appends T^-1
    // on the right, so the stored translation becomes -(R^-1 * position), not plain -position.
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
    // The axes become columns here, whereas SetBasisTransposed stores its vectors as rows. All 16
    // elements are written, so no reset is needed first.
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
    // The spans are divisors, so the two bounds of each pair must differ. With zNear = 1 and zFar
    // = 3, (2, 2) is -1 and (2, 3) is -2: z = -1 maps to -1 and z = -3 maps to 1.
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
    // Half the field of view, converted from degrees to radians: 90 gives about 0.785 and a
    // cotangent of 1. A zero angle would make the sine below a zero divisor.
    const float h = fovY * 0.5f / 360.0f * 2.0f * kPi;
    const float cotangent = std::cos(h) / std::sin(h);
    SetZero();
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    // With zNear = 1 and zFar = 3 these two terms are -2 and -3. A point at z = -1 gets depth -1
    // with w = 1, and one at z = -3 gets depth 3 with w = 3, so the divide yields -1 and 1.
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    // One cotangent serves both axes, which matches SetPerspective at an aspect of 1.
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
    // The off-centre terms sit in column 2 so that the later divide by -z turns them into a
    // constant shift; they vanish for symmetric bounds. With left = -1, right = 3 and zNear = 1,
    // both (0, 0) and (0, 2) are 0.5, and on the near plane x = 3 lands at 1.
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
    // Inverts in place, so a failed call also destroys the old value; keep a copy if it is still
    // needed.
    return InvertMatrix4x4Full(m_Data, m_Data);
}

double Matrix4x4f::GetDeterminant() const
{
    // Cofactor expansion along the first row; every product in double.
    auto e = [this](int r, int c) { return double(Get(r, c)); };
    // Determinant of rows 1 to 3 restricted to the three given columns. A product of two floats is
    // exact in double, so rounding starts only at the later steps.
    auto minor3 = [&](int c0, int c1, int c2) {
        return e(1, c0) * (e(2, c1) * e(3, c2) - e(2, c2) * e(3, c1)) -
               e(1, c1) * (e(2, c0) * e(3, c2) - e(2, c2) * e(3, c0)) +
               e(1, c2) * (e(2, c0) * e(3, c1) - e(2, c1) * e(3, c0));
    };
    return e(0, 0) * minor3(1, 2, 3) - e(0, 1) * minor3(0, 2, 3) + e(0, 2) * minor3(0, 1, 3) - e(0, 3) * minor3(0, 1, 2);
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    // The negated test makes NaN count as a difference. The comparison is strict, so an epsilon of
    // 0 rejects even an exact identity.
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
    // Takes w as 1 and ignores the bottom row; projections need PerspectiveMultiplyPoint3 instead.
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
    // A NaN w fails this test too and takes the zero path. The sign of w is not checked: under
    // SetPerspective a point behind the viewer, say z = 2, has w = -2 and still returns true.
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
    // Undoes the translation first, then multiplies by the transposed 3x3 part, which equals its
    // inverse only for a pure rotation. With a uniform scale of 2 the result would come out 4
    // times too large.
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
    // The product is built here first because out may be a or b.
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
    // The bottom rows of a and b are never read, so the result is a true product only when both
    // are (0, 0, 0, 1).
    float tmp[16];
    const float* A = a.m_Data;
    const float* B = b.m_Data;
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            tmp[c * 4 + r] = A[r] * B[c * 4 + 0] + A[4 + r] * B[c * 4 + 1] + A[8 + r] * B[c * 4 + 2];
        tmp[c * 4 + 3] = 0.0f;
    }
    // b's translation goes through a's 3x3 part, then a's own translation is added.
    for (int r = 0; r < 3; ++r)
        tmp[12 + r] = A[r] * B[12] + A[4 + r] * B[13] + A[8 + r] * B[14] + A[12 + r];
    tmp[15] = 1.0f;
    std::memcpy(out.m_Data, tmp, sizeof(tmp));
}

void MultiplyMatrixArray4x4(const Matrix4x4f* base, const Matrix4x4f* first, const Matrix4x4f* second, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Element i of both inputs is read before out[i] is stored, so out may be the first or
        // second array itself. base is reread on each pass and must not lie inside out.
        Matrix4x4f tmp;
        MultiplyMatrices4x4Fast(base, &first[i], &tmp);
        MultiplyMatrices4x4Fast(&tmp, &second[i], &out[i]);
    }
}

void CopyMatrix4x4(const float* src, float* dst)
{
    // memmove, unlike memcpy, permits overlapping ranges, including copying a matrix onto itself.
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
    // All four columns are in registers before the first store, so src and dst may be the same
    // matrix.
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

int ClassifyMatrixScale(const Matrix4x4f& m, float& scale, float epsilon)
{
    // Column lengths stand for the scale on each axis. They carry no sign, so a mirroring scale
    // such as (-1, 1, 1) is classed as no scale.
    const float lx = Magnitude(m.GetAxisX());
    const float ly = Magnitude(m.GetAxisY());
    const float lz = Magnitude(m.GetAxisZ());
    const float lo = std::fmin(lx, std::fmin(ly, lz));
    const float hi = std::fmax(lx, std::fmax(ly, lz));
    // Results 0 and 2 both leave scale at 1; only a uniform result replaces it.
    scale = 1.0f;
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return 0;
    // Guards the division below. A collapsed axis counts as non-uniform, even if all three are
    // zero.
    if (lo == 0.0f)
        return 2;
    // Compares the ratio, so the tolerance is relative to size. Lengths (2, 2, 2) give 1 and
    // report a scale of 2, while (1, 1, 2) gives 2.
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
    // Copied first so that out may refer to the same vector as v.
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
    // Copying bytes lets the elements sit at any address or stride, with no alignment needed for
    // float access.
    auto at = [](const unsigned char* base, size_t stride, size_t i) {
        Vector3f v;
        std::memcpy(&v, base + i * stride, sizeof(v));
        return v;
    };
    auto put = [](unsigned char* base, size_t stride, size_t i, const Vector3f& v) { std::memcpy(base + i * stride, &v, sizeof(v)); };
    size_t i = 0;
    // Writing the test as i + 4 <= count avoids the unsigned wrap that count - 4 would have for
    // short arrays. A count of 10 runs two blocks here and leaves elements 8 and 9 to the loop
    // below. Working in place requires equal strides: a larger outStride over the same memory
    // could overwrite inputs not yet read.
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
    // Translation is left out and lengths are not renormalised, so any scale in m shows in the
    // results.
    TransformStrided<false>(m, reinterpret_cast<const unsigned char*>(in), sizeof(Vector3f), reinterpret_cast<unsigned char*>(out), sizeof(Vector3f), count);
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    // Only the Vector3f bytes of each output element are written, so other data interleaved
    // between them survives. For a position at byte 12 of a 32-byte record, pass the base plus 12
    // and a stride of 32.
    TransformStrided<true>(m, static_cast<const unsigned char*>(in), inStride, static_cast<unsigned char*>(out), outStride, count);
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    TransformStrided<false>(m, static_cast<const unsigned char*>(in), inStride, static_cast<unsigned char*>(out), outStride, count);
}
