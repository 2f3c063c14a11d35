#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#define KAVIO_MATH_SSE 1
#else
#define KAVIO_MATH_SSE 0
#endif

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

// 4x4 float matrix, column-major: element (row r, column c) at index c * 4 + r,
// translation in indices 12, 13, 14, bottom row in 3, 7, 11, 15. Matrices
// multiply column vectors: M * N applies N first. Projections follow the
// OpenGL clip convention (clip w = -z_view, depth -w..w). Plain data; nothing
// here allocates, locks or logs. Stored data names the elements "e00" .. "e33"
// by row and column and writes them row by row (the transpose of memory order).
class Matrix4x4f
{
public:
    float m_Data[16];

    // Zero matrix; use SetIdentity or the identity constant for the identity.
    constexpr Matrix4x4f() : m_Data{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} {}
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& m) { SetFromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }
    Vector4f GetColumn(int c) const { return Vector4f(Get(0, c), Get(1, c), Get(2, c), Get(3, c)); }
    Vector4f GetRow(int r) const { return Vector4f(Get(r, 0), Get(r, 1), Get(r, 2), Get(r, 3)); }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& s);
    // this = this * Scale(s).
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // this = this * Translation(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation)
    {
        return SetTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    }
    // Rotation matrix of the quaternion with columns 0, 1, 2 scaled by
    // scale.x, .y, .z; translation = position.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        const Quaternionf& q = rotation;
        const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
        const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
        const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
        const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
        float* m = m_Data;
        m[0] = (1.0f - (yy + zz)) * scale.x;
        m[1] = (xy + wz) * scale.x;
        m[2] = (xz - wy) * scale.x;
        m[3] = 0.0f;
        m[4] = (xy - wz) * scale.y;
        m[5] = (1.0f - (xx + zz)) * scale.y;
        m[6] = (yz + wx) * scale.y;
        m[7] = 0.0f;
        m[8] = (xz + wy) * scale.z;
        m[9] = (yz - wx) * scale.z;
        m[10] = (1.0f - (xx + yy)) * scale.z;
        m[11] = 0.0f;
        m[12] = position.x;
        m[13] = position.y;
        m[14] = position.z;
        m[15] = 1.0f;
        return *this;
    }
    // Inverse of SetTR for a unit quaternion.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);

    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // fovY in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Note the argument order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);

    Matrix4x4f& operator*=(const Matrix4x4f& other);
    Matrix4x4f& Assign(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    // General inverse; on a singular matrix this becomes all zeros and the
    // result is false.
    bool Invert_Full();
    double GetDeterminant() const;
    bool IsIdentity(float epsilon = 0.00001f) const;
    static bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 0.00001f);

    Vector3f MultiplyPoint3(const Vector3f& p) const;
    Vector3f MultiplyVector3(const Vector3f& v) const;
    Vector4f MultiplyVector4(const Vector4f& v) const;
    // Projects p and divides by w; (0, 0, 0) and false when |w| <= 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;
    // The inverse transform of a rotation-translation matrix.
    Vector3f InverseMultiplyPoint3Affine(const Vector3f& p) const;

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f MakeIdentityMatrix4x4()
{
    Matrix4x4f m;
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
    return m;
}
inline constexpr Matrix4x4f Matrix4x4f::identity = MakeIdentityMatrix4x4();

// out = a * b; scalar code. out may alias a or b.
void MultiplyMatrices4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
#if KAVIO_MATH_SSE
// The SSE kernel: each output column is the sum of the four left columns
// scaled by the broadcast elements of the right column, summed in the same
// order as the scalar product (so both give identical results). Every input is
// loaded before the first store, so out may alias either operand; loads and
// stores are unaligned.
inline __m128 MultiplyMatrices4x4Column(__m128 l0, __m128 l1, __m128 l2, __m128 l3, __m128 rc)
{
    __m128 s = _mm_mul_ps(l0, _mm_shuffle_ps(rc, rc, _MM_SHUFFLE(0, 0, 0, 0)));
    s = _mm_add_ps(s, _mm_mul_ps(l1, _mm_shuffle_ps(rc, rc, _MM_SHUFFLE(1, 1, 1, 1))));
    s = _mm_add_ps(s, _mm_mul_ps(l2, _mm_shuffle_ps(rc, rc, _MM_SHUFFLE(2, 2, 2, 2))));
    s = _mm_add_ps(s, _mm_mul_ps(l3, _mm_shuffle_ps(rc, rc, _MM_SHUFFLE(3, 3, 3, 3))));
    return s;
}
inline void MultiplyMatrices4x4Kernel(const float* left, const float* right, float* out)
{
    const __m128 l0 = _mm_loadu_ps(left + 0);
    const __m128 l1 = _mm_loadu_ps(left + 4);
    const __m128 l2 = _mm_loadu_ps(left + 8);
    const __m128 l3 = _mm_loadu_ps(left + 12);
    const __m128 r0 = _mm_loadu_ps(right + 0);
    const __m128 r1 = _mm_loadu_ps(right + 4);
    const __m128 r2 = _mm_loadu_ps(right + 8);
    const __m128 r3 = _mm_loadu_ps(right + 12);
    const __m128 o0 = MultiplyMatrices4x4Column(l0, l1, l2, l3, r0);
    const __m128 o1 = MultiplyMatrices4x4Column(l0, l1, l2, l3, r1);
    const __m128 o2 = MultiplyMatrices4x4Column(l0, l1, l2, l3, r2);
    const __m128 o3 = MultiplyMatrices4x4Column(l0, l1, l2, l3, r3);
    _mm_storeu_ps(out + 0, o0);
    _mm_storeu_ps(out + 4, o1);
    _mm_storeu_ps(out + 8, o2);
    _mm_storeu_ps(out + 12, o3);
}
#endif

// out = left * right; SSE code where available. NOTE the argument order: the
// first argument is the right-hand factor. Unaligned matrices are accepted and
// out may alias either input.
inline void MultiplyMatrices4x4(const Matrix4x4f* right, const Matrix4x4f* left, Matrix4x4f* out)
{
#if KAVIO_MATH_SSE
    MultiplyMatrices4x4Kernel(left->m_Data, right->m_Data, out->m_Data);
#else
    MultiplyMatrices4x4Scalar(left, right, out);
#endif
}
// The fastest available product, out = a * b (what operator*= uses).
inline void MultiplyMatrices4x4Fast(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4(b, a, out);
}
// out = a * b with both bottom rows taken as (0, 0, 0, 1); out's bottom row is
// written (0, 0, 0, 1). out may alias a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out[i] = base * first[i] * second[i] for i < count.
void MultiplyMatrixArray4x4(const Matrix4x4f* base, const Matrix4x4f* first, const Matrix4x4f* second, Matrix4x4f* out, size_t count);
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4Fast(&a, &b, &out);
    return out;
}

void CopyMatrix4x4(const float* src, float* dst);
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
void TransposeMatrix4x4Scalar(const Matrix4x4f* src, Matrix4x4f* dst);

// Gauss-Jordan inverse with partial pivoting. Any zero pivot writes 16 zeros
// and returns false. out may alias in. SSE code where available; the scalar
// twin gives identical results.
bool InvertMatrix4x4Full(const float* in, float* out);
bool InvertMatrix4x4FullScalar(const float* in, float* out);
// Inverse of an affine matrix (the bottom row of in is ignored). When the
// squared determinant of the 3x3 part is below 1e-25 out becomes 16 zeros and
// the result is false. out may alias in.
bool InvertMatrix3x4(const float* in, float* out);

// 0: no scale, 1: uniform scale (written to scale), 2: non-uniform.
int ClassifyMatrixScale(const Matrix4x4f& m, float& scale, float epsilon);

// Packed Vector3f arrays; in and out may be the same array.
void TransformPoints3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformDirections3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// Byte strides between successive Vector3f values.
void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);
void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);
