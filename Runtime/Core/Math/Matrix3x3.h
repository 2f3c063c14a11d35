#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

// 3x3 float matrix, column-major: element (row r, column c) at index c * 3 + r.
// Matrices multiply column vectors, so A * B applies B first. Plain data; no
// function here allocates, locks or logs.
class Matrix3x3f
{
public:
    float m_Data[9];

    // Zero matrix; use SetIdentity or the identity constant for the identity.
    constexpr Matrix3x3f() : m_Data{0, 0, 0, 0, 0, 0, 0, 0, 0} {}
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    explicit Matrix3x3f(const Matrix4x4f& m) { SetFromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(Get(0, c), Get(1, c), Get(2, c)); }
    void SetColumn(int c, const Vector3f& v) { Get(0, c) = v.x; Get(1, c) = v.y; Get(2, c) = v.z; }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    // Transpose of this matrix times v (the inverse for a rotation).
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& s);
    Matrix3x3f& SetFromMatrix4x4(const Matrix4x4f& m);
    // Rows 0, 1, 2 = a, b, c.
    Matrix3x3f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // The axis must be unit length.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // from and to must be unit length; the result R satisfies R * from = to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& operator*=(const Matrix3x3f& other);
    Matrix3x3f& operator*=(float s);
    Matrix3x3f& Transpose();
    // Inverse through the 4x4 general inverse; a singular matrix becomes all
    // zeros and the result is false.
    bool Invert();
    // Transpose of the inverse (for normals); all zeros and false when singular.
    bool InvertTranspose();
    float GetDeterminant() const;

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity = Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1);
inline constexpr Matrix3x3f Matrix3x3f::zero = Matrix3x3f();

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// The axis-angle rotation; axis unit length.
void AxisAngleToMatrix3x3(const Vector3f& axis, float angle, Matrix3x3f* out);
// Rotation taking unit vector from onto unit vector to, written row by row into
// mtx[row][column].
void FromToRotationMatrix3x3(const float from[3], const float to[3], float mtx[3][3]);
// Look rotation with +z forward and +y up. Returns false and writes the
// identity when view or up x view is too short; returns false without writing
// when the resulting basis is not orthonormal (NaN input included).
bool LookRotationToMatrix3x3(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
// Euler angles (radians, composed Z, then X, then Y) of a rotation matrix, each
// wrapped into [0, 2 pi). False at the gimbal-lock poles (|m12| >= 0.999).
bool Matrix3x3ToEuler(const Matrix3x3f& m, Vector3f& euler);
// Adds or subtracts 2 pi once per component so the angles land in [0, 2 pi).
Vector3f WrapEulerAnglesPositive(const Vector3f& euler);
