#include <algorithm>

#include "Runtime/Animator/Core/Xform.h"

// The operations of QuaternionMath.h and Xform.h that are too long to inline.
// The scale powers run in double precision and are rounded once to float, so
// that exact cases stay exact (a blend of the scales 2 and 8 at one half is
// 4, where two rounded float powers give 3.9999998).

float4 QuatClampAngle(const float4& q, float maxAngle)
{
    const float c = std::cos(maxAngle * 0.5f);
    float4 n = QuatNormalize(q);
    if (n.w < 0.0f)
        n = -n;
    if (n.w >= c)
        return q;
    const float f = (c - n.w) / c;
    const float keep = 1.0f - f;
    return float4(n.x * keep, n.y * keep, n.z * keep, (1.0f - c) * f + c);
}

float4 QuatFromEuler(const float4& e)
{
    const float sx = std::sin(e.x * 0.5f), cx = std::cos(e.x * 0.5f);
    const float sy = std::sin(e.y * 0.5f), cy = std::cos(e.y * 0.5f);
    const float sz = std::sin(e.z * 0.5f), cz = std::cos(e.z * 0.5f);
    return float4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                  cx * cy * cz + sx * sy * sz);
}

float4 QuatToEuler(const float4& q)
{
    const float kHalfPi = 1.57079632679489661923f;
    const float t = q.x * q.z - q.y * q.w;
    if (t >= 0.499999f)
        return float4(std::atan2(q.x * q.w - q.y * q.z, -q.x * q.z - q.y * q.w), -kHalfPi, 0.0f, 0.0f);
    if (t <= -0.499999f)
        return float4(std::atan2(q.x * q.y - q.w * q.z, q.y * q.y + q.w * q.w - 0.5f), kHalfPi, 0.0f, 0.0f);
    return float4(std::atan2(q.y * q.z + q.x * q.w, q.z * q.z + q.w * q.w - 0.5f), -std::asin(2.0f * t),
                  std::atan2(q.x * q.y + q.w * q.z, q.x * q.x + q.w * q.w - 0.5f), 0.0f);
}

float4 QuatFromFrame(const float4& x, const float4& y, const float4& z)
{
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    float4 q;
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
        else
            q = float4(1.0f + m00 - m11 - m22, m10 + m01, m20 + m02, m21 - m12);
    }
    else
    {
        if (m11 - m22 >= 0.0f)
            q = float4(m10 + m01, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20);
        else
            q = float4(m02 + m20, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01);
    }
    return QuatNormalize(q);
}

float TriangleAngle(float a, float b, float c)
{
    const float cosine = (a * a + b * b - c * c) / (2.0f * a * b);
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

namespace
{
// x^y, skipping the call where its value is exact anyway: a scale of 1 (most
// of a pose's scales, and every w lane) stays 1 whatever the exponent, an
// exponent of 0 gives 1 and of 1 the base. The same bits as the call.
inline double Power(double x, double y)
{
    if (x == 1.0 || y == 0.0)
        return 1.0;
    if (y == 1.0)
        return x;
    return std::pow(x, y);
}

float Magnitude(float a, float b, float t)
{
    const double magnitudeA = std::fabs(double(a)), magnitudeB = std::fabs(double(b));
    return float(Power(magnitudeA, 1.0 - double(t)) * Power(magnitudeB, double(t)));
}

float WeightedMagnitude(float s, double w)
{
    return float(Power(std::fabs(double(s)), w));
}
} // namespace

float4 ScaleBlend(const float4& a, const float4& b, float t)
{
    const float4 sign = t > 0.5f ? Sign(b) : Sign(a);
    return sign * float4(Magnitude(a.x, b.x, t), Magnitude(a.y, b.y, t), Magnitude(a.z, b.z, t),
                         Magnitude(a.w, b.w, t));
}

float4 ScaleWeight(const float4& s, float weight)
{
    const double w = double(weight);
    return Sign(s) * float4(WeightedMagnitude(s.x, w), WeightedMagnitude(s.y, w), WeightedMagnitude(s.z, w),
                            WeightedMagnitude(s.w, w));
}
