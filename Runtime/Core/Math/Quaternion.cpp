/*
 * Builds, converts, blends and applies rotation quaternions in free functions that share no state.
 * Matrix3x3f is the common route: reading Euler angles expands the quaternion into a matrix first,
 * while the look and from-to rotations build a matrix and pass it to MatrixToQuaternion. Expanding
 * and applying a quaternion do not normalize it, so callers pass unit ones. Slerp hands close
 * pairs to QuaternionLerp.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    // For a 90 degree turn about z, q.z = q.w = 0.7071, so zz = wz = 1: entry (0, 0) becomes 0 and
    // (1, 0) becomes 1, turning x into y.
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    m.SetFromMatrix3x3(r);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // The trace is 4w^2 - 1, so this root is 2w and above 1, which keeps the division below
        // accurate.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Cyclic order; exchanging j and k would flip the sign of w.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(0, 0) < m.Get(1, 1))
            i = 1;
        if (m.Get(i, i) < m.Get(2, 2))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        // The root is 2 * q[i], at least 1 for a rotation because i is the largest component. A
        // half turn about x has the diagonal (1, -1, -1), giving s = 2 and q.x = 1.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    return Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    const float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    const float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);
    // A vector meets the rightmost factor first: z, then x, then y.
    return QuaternionMultiply(QuaternionMultiply(qy, qx), qz);
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    Matrix3x3ToEuler(m, euler);
    return euler;
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

Vector3f RotateVectorByQuaternion(const Quaternionf& q, const Vector3f& v)
{
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf bb = Dot(a, b) < 0.0f ? -b : b;
    const Quaternionf r(a.x + t * (bb.x - a.x), a.y + t * (bb.y - a.y), a.z + t * (bb.z - a.z), a.w + t * (bb.w - a.w));
    return Normalize(r);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf bb = b;
    if (d < 0.0f)
    {
        bb = -b;
        d = -d;
    }
    // Near-parallel inputs would divide by a sine close to zero, and a dot product rounded above 1
    // would make acos NaN; both leave here.
    if (d >= 0.95f)
        return QuaternionLerp(a, bb, t);
    const float theta = std::acos(d);
    const float sa = std::sin((1.0f - t) * theta);
    const float sb = std::sin(t * theta);
    const float sinTheta = std::sin(theta);
    return Quaternionf((sa * a.x + sb * bb.x) / sinTheta, (sa * a.y + sb * bb.y) / sinTheta,
                       (sa * a.z + sb * bb.z) / sinTheta, (sa * a.w + sb * bb.w) / sinTheta);
}

float QuaternionAngle(const Quaternionf& a, const Quaternionf& b)
{
    // q and -q are the same rotation, hence the absolute value; the cap keeps a dot rounded above
    // 1 from giving NaN. A dot of 0.7071 gives 2 * pi/4, a right angle.
    return 2.0f * std::acos(std::min(std::fabs(Dot(a, b)), 1.0f));
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix3x3(view, up, &m))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}

Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to)
{
    const float lf = Magnitude(from);
    const float lt = Magnitude(to);
    if (lf < 0.00001f || lt < 0.00001f)
        return Quaternionf::identity();
    Matrix3x3f m;
    m.SetFromToRotation(from / lf, to / lt);
    return MatrixToQuaternion(m);
}
