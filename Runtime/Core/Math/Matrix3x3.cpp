/*
 * Fills, multiplies, transposes and inverts a column-major 3x3 matrix and converts between it and
 * axis-angle, vector-pair, look-direction and Euler forms. Mutating methods overwrite the object
 * and return either itself for chaining or a success flag. The rotation setters delegate to the
 * free builder functions, while Invert widens the matrix to 4x4, inverts that and narrows the
 * result back. No state is shared beyond the constants identity and zero.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    *this = zero;
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromMatrix4x4(const Matrix4x4f& m)
{
    // Translation and the bottom row of m are dropped.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f* rows[3] = {&a, &b, &c};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            Get(r, col) = (*rows[r])[col];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    AxisAngleToMatrix3x3(axis, angle, this);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float mtx[3][3];
    FromToRotationMatrix3x3(from.GetPtr(), to.GetPtr(), mtx);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = mtx[r][c];
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    // Separate storage keeps the operands intact, so m *= m also works.
    Matrix3x3f out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& f : m_Data)
        f *= s;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    float t;
    t = Get(0, 1); Get(0, 1) = Get(1, 0); Get(1, 0) = t;
    t = Get(0, 2); Get(0, 2) = Get(2, 0); Get(2, 0) = t;
    t = Get(1, 2); Get(1, 2) = Get(2, 1); Get(2, 1) = t;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Widening adds a last row and column of (0, 0, 0, 1), so the upper 3x3 block of the 4x4
    // inverse is the inverse wanted here. The old value is lost even on failure.
    Matrix4x4f m(*this);
    const bool ok = m.Invert_Full();
    SetFromMatrix4x4(m); // all zeros when singular
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) -
           Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
           Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
}

void AxisAngleToMatrix3x3(const Vector3f& axis, float angle, Matrix3x3f* out)
{
    // Sums c * I, t * axis * axisT and s times the cross-product matrix of the axis; angle is in
    // radians. For axis (0, 0, 1) and a quarter turn, c is about 0 and s is 1, so (1, 0) = 1 and
    // (0, 1) = -1: x turns onto y.
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Matrix3x3f& m = *out;
    m.Get(0, 0) = c + x * x * t;
    m.Get(1, 0) = x * y * t + z * s;
    m.Get(2, 0) = x * z * t - y * s;
    m.Get(0, 1) = x * y * t - z * s;
    m.Get(1, 1) = c + y * y * t;
    m.Get(2, 1) = y * z * t + x * s;
    m.Get(0, 2) = x * z * t + y * s;
    m.Get(1, 2) = y * z * t - x * s;
    m.Get(2, 2) = c + z * z * t;
}

// Builds the rotation that takes one unit vector onto another without
// trigonometry, after the construction Moeller and Hughes published in 1999:
// the general case is the axis-angle matrix written in terms of the cross
// product v = from x to and the cosine e = from . to; nearly opposite vectors
// need the separate half-turn about an axis perpendicular to from.
void FromToRotationMatrix3x3(const float from[3], const float to[3], float mtx[3][3])
{
    const float kEpsilon = 0.000001f;
    const Vector3f f(from), t(to);
    const float e = Dot(f, t);

    // Here v is nearly zero and the division by Dot(v, v) below would break down. Angles under
    // about 0.0014 radians therefore become the exact identity.
    if (e > 1.0f - kEpsilon)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mtx[r][c] = r == c ? 1.0f : 0.0f;
        return;
    }
    if (e < -1.0f + kEpsilon)
    {
        // This is f crossed with the x axis, which vanishes when f lies along x; the fallback
        // crosses f with the y axis instead.
        Vector3f left(0.0f, f.z, -f.y);
        if (Dot(left, left) < kEpsilon)
            left = Vector3f(-f.z, 0.0f, f.x);
        left = left / Magnitude(left);
        const Vector3f up = Cross(left, f);
        // A half turn about up: up is kept while f and left are negated. For from = (1, 0, 0),
        // left is (0, 0, 1) and up is (0, 1, 0), giving diag(-1, 1, -1).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mtx[r][c] = up[r] * up[c] - f[r] * f[c] - left[r] * left[c];
        return;
    }
    const Vector3f v = Cross(f, t);
    // For unit inputs Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e). Turning x onto y gives e =
    // 0, h = 1 and v = (0, 0, 1).
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    mtx[0][0] = e + hvx * v.x;
    mtx[0][1] = hvxy - v.z;
    mtx[0][2] = hvxz + v.y;
    mtx[1][0] = hvxy + v.z;
    mtx[1][1] = e + h * v.y * v.y;
    mtx[1][2] = hvyz - v.x;
    mtx[2][0] = hvxz - v.y;
    mtx[2][1] = hvyz + v.x;
    mtx[2][2] = e + hvz * v.z;
}

bool LookRotationToMatrix3x3(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    const float d = Magnitude(view);
    if (d < 0.00001f)
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = view / d;
    // up need not be unit length or perpendicular to view; only its part across z counts. If the
    // two are parallel, the product vanishes and no roll can be chosen.
    Vector3f x = Cross(up, z);
    const float r = Magnitude(x);
    if (r < 0.00001f)
    {
        out->SetIdentity();
        return false;
    }
    x = x / r;
    const Vector3f y = Cross(z, x);
    // Written as a negated "close enough" test so that NaN also fails.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;
    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}

Vector3f WrapEulerAnglesPositive(const Vector3f& euler)
{
    const float kTwoPi = 6.2831855f;
    Vector3f out = euler;
    // One turn at most is added or subtracted, so inputs should already be within a turn of the
    // range. The 0.0001 margin keeps noise around zero from jumping by a full turn: -0.00005 stays
    // as it is, while -1.5707964 becomes about 4.712389.
    for (int i = 0; i < 3; ++i)
    {
        if (out[i] < -0.0001f)
            out[i] += kTwoPi;
        else if (out[i] > 6.2830853f)
            out[i] -= kTwoPi;
    }
    return out;
}

bool Matrix3x3ToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    const float kHalfPi = 1.5707964f;
    bool ok;
    // For the order Z, X, Y this element is -sin(x). Away from the poles the other elements used
    // share a positive factor cos(x), which cancels inside atan2. The 0.999 limit is reached at
    // about 87.4 degrees of pitch.
    const float m12 = m.Get(1, 2);
    if (m12 < 0.999f && m12 > -0.999f)
    {
        euler.x = std::asin(-m12);
        euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        ok = true;
    }
    else if (m12 <= -0.999f)
    {
        euler.x = kHalfPi;
        // At a pole, Y and Z turn about the same axis and only their combination can be recovered.
        // Z is set to 0 and Y takes it all: y - z here, y + z at the opposite pole.
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0f;
        ok = false;
    }
    else
    {
        // m12 >= 0.999, and also NaN: the branch tests above are all false.
        euler.x = -kHalfPi;
        euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0f;
        ok = false;
    }
    euler = WrapEulerAnglesPositive(euler);
    return ok;
}
