/*
 * Implements the vector helpers, the box and ray queries and the float-to-int rectangle rounding.
 * The direction functions share one pattern: normalize, treat nearly parallel and nearly opposite
 * inputs apart, then rotate about an axis with a matrix. Lengths below about 0.00001 count as
 * having no direction and take a fallback. Boxes are stored as centre and half size, and the
 * queries convert them to corners.
 */
#include "Runtime/Core/Math/VectorFunctions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Rect.h"

Vector3f NormalizeSafeVector3f(const Vector3f& v, const Vector3f& fallback)
{
    const float len = Magnitude(v);
    // NaN fails this test too and yields the fallback.
    if (len > 0.00001f)
        return v / len;
    return fallback;
}

Vector2f NormalizeSafeVector2f(const Vector2f& v)
{
    const float sqr = SqrMagnitude(v);
    // Only a squared length of exactly zero is caught, which includes components so small that
    // their squares underflow.
    if (sqr == 0.0f)
        return Vector2f(0.0f, 0.0f);
    return v * (1.0f / std::sqrt(sqr));
}

// Divides by the largest component before squaring, so no square exceeds 1. For (3e30, -4e30, 0):
// m = 4e30, the ratios are 0 and 0.75, k = 1 / sqrt(1.5625) = 0.8, and the result is (0.6, -0.8,
// 0). The true length is largest / k = 5e30.
Vector3f NormalizeRobustParts(const Vector3f& v, float& largest, float& k)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) < 0.00001f)
            c[i] = 0.0f;
    int idx = 0;
    if (std::fabs(c.x) < std::fabs(c.y))
        idx = 1;
    if (std::fabs(c[idx]) < std::fabs(c.z))
        idx = 2;
    const float m = std::fabs(c[idx]);
    // Written as a negation so that a NaN maximum also lands here. With k = 0 and largest = 1,
    // NormalizeRobust reports an inverse length of 0.
    if (!(m > 0.0f))
    {
        largest = 1.0f;
        k = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    const int i1 = (idx + 1) % 3;
    const int i2 = (idx + 2) % 3;
    const float a = c[i1] / m;
    const float b = c[i2] / m;
    k = 1.0f / std::sqrt(a * a + b * b + 1.0f);
    largest = m;
    Vector3f dir;
    // m is an absolute value, so the sign has to be restored here; a and b still carry theirs.
    dir[idx] = c[idx] < 0.0f ? -k : k;
    dir[i1] = a * k;
    dir[i2] = b * k;
    return dir;
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    float largest, k;
    const Vector3f dir = NormalizeRobustParts(v, largest, k);
    invLength = k / largest;
    return dir;
}

Vector3f AbsVector3f(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

Vector3f OrthogonalUnitVector(const Vector3f& n)
{
    // Expects a unit vector. The branch picks a pair of components whose squares sum to at least
    // about 0.5, so the root cannot reach zero. (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f MoveTowardsVector3f(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    const Vector3f d = target - current;
    const float sqr = SqrMagnitude(d);
    // Returns target itself, since adding the difference back to current could miss it by
    // rounding.
    if (maxDelta * maxDelta >= sqr)
        return target;
    const float len = std::sqrt(sqr);
    if (len <= 0.00001f)
        return current;
    return current + d / len * maxDelta;
}

float MoveTowardsFloat(float current, float target, float maxDelta)
{
    const float d = target - current;
    if (d > 0.0f)
        return current + (maxDelta < d ? maxDelta : d);
    return current - (-d > maxDelta ? maxDelta : -d);
}

// Direction and length change independently: the unit direction turns by at most maxRadiansDelta,
// and the length then moves by at most maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float lc = Magnitude(current);
    const float lt = Magnitude(target);
    if (lc <= 0.00001f || lt <= 0.00001f)
        return MoveTowardsVector3f(current, target, maxMagnitudeDelta);
    const Vector3f cn = current / lc;
    const Vector3f tn = target / lt;
    const float c = Dot(cn, tn);
    // The cross product of nearly parallel vectors is too short to give a reliable axis.
    if (double(c) > 0.99999)
        return MoveTowardsVector3f(current, target, maxMagnitudeDelta);
    Vector3f axis;
    float angle;
    if (double(c) < -0.99999)
    {
        // Opposite vectors define no plane of rotation, so a perpendicular axis is chosen.
        axis = OrthogonalUnitVector(cn);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = NormalizeVector3f(Cross(cn, tn));
        const float full = std::acos(c);
        // Stops the turn at the target direction instead of passing it.
        angle = maxRadiansDelta < full ? maxRadiansDelta : full;
    }
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(cn) * MoveTowardsFloat(lc, lt, maxMagnitudeDelta);
}

Vector3f SlerpVector3f(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 0.00001f || lb < 0.00001f)
        return LerpVector3f(a, b, t);
    // The length is interpolated linearly and apart from the direction. (1, 0, 0) and (0, 3, 0) at
    // t = 0.5 give length 2 at 45 degrees.
    const float length = la * (1.0f - t) + lb * t;
    const float c = Dot(a, b) / (la * lb);
    if (double(c) > 0.99999)
        return LerpVector3f(a, b, t);
    Vector3f axis;
    float angle;
    if (double(c) < -0.99999)
    {
        axis = OrthogonalUnitVector(a / la);
        angle = t * 3.14159265358979323846f;
    }
    else
    {
        axis = NormalizeVector3f(Cross(a, b));
        angle = t * std::acos(c);
    }
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(a / la) * length;
}

// Gram-Schmidt: u keeps its direction and v loses its part along u. u must be normalized first,
// because the projection assumes unit length.
void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    const float lu = Magnitude(*u);
    *u = lu > 0.00001f ? *u / lu : Vector3f(1.0f, 0.0f, 0.0f);
    *v = *v - *u * Dot(*u, *v);
    const float lv = Magnitude(*v);
    if (lv < 0.00001f)
        *v = OrthogonalUnitVector(*u);
    else
        *v = *v / lv;
}

void OrthoNormalize3(Vector3f* u, Vector3f* v, Vector3f* w)
{
    const float lu = Magnitude(*u);
    *u = lu > 0.00001f ? *u / lu : Vector3f(1.0f, 0.0f, 0.0f);
    *v = *v - *u * Dot(*u, *v);
    const float lv = Magnitude(*v);
    *v = lv > 0.00001f ? *v / lv : OrthogonalUnitVector(*u);
    // A w lying in the plane of u and v leaves almost nothing after both projections; Cross(u, v)
    // then replaces it, already of unit length.
    const Vector3f w0 = *w;
    *w = w0 - *u * Dot(*u, w0) - *v * Dot(*v, w0);
    const float lw = Magnitude(*w);
    *w = lw > 0.00001f ? *w / lw : Cross(*u, *v);
}

// ---------------------------------------------------------------------------
// Bounds and rectangles.

void AABB::SetFromMinMax(const Vector3f& min, const Vector3f& max)
{
    m_Center = (min + max) * 0.5f;
    m_Extent = (max - min) * 0.5f;
}

void AABB::SetFromMinMax(const MinMaxBounds& bounds)
{
    SetFromMinMax(bounds.m_Min, bounds.m_Max);
}

bool AABB::IsInside(const Vector3f& point) const
{
    const Vector3f min = GetMin();
    const Vector3f max = GetMax();
    // Faces count as inside, and a NaN coordinate gives false.
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
           point.z <= max.z;
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    // Clamps the point into the box, so an inside point gives 0. With box maximum (2, 2, 3), (4,
    // 3, 0) clamps to (2, 2, 0), giving 4 + 1 = 5.
    const Vector3f closest = MinVector3f(MaxVector3f(point, box.GetMin()), box.GetMax());
    return SqrMagnitude(point - closest);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* entryDistance)
{
    // Starts with the whole line and narrows the interval by one slab per axis.
    float tMin = -std::numeric_limits<float>::infinity();
    float tMax = std::numeric_limits<float>::infinity();
    const Vector3f min = box.GetMin();
    const Vector3f max = box.GetMax();
    for (int axis = 0; axis < 3; ++axis)
    {
        const float origin = ray.m_Origin[axis];
        const float direction = ray.m_Direction[axis];
        // Dividing by zero would produce 0 x infinity = NaN for an origin lying on a face.
        if (direction == 0.0f)
        {
            // Parallel to this slab: inside it or never.
            if (origin < min[axis] || origin > max[axis])
                return false;
            continue;
        }
        const float inverse = 1.0f / direction;
        float t1 = (min[axis] - origin) * inverse;
        float t2 = (max[axis] - origin) * inverse;
        if (t1 > t2)
            std::swap(t1, t2);
        tMin = t1 > tMin ? t1 : tMin;
        tMax = t2 < tMax ? t2 : tMax;
        // An empty interval is a miss, and a negative tMax puts the box behind the origin.
        if (tMin > tMax || tMax < 0.0f)
            return false;
    }
    *entryDistance = tMin;
    // The entry is negative when the origin is inside the box. On a miss *entryDistance is left
    // untouched.
    return true;
}

void MinMaxBounds::SetFromAABB(const AABB& box)
{
    m_Min = box.m_Center - box.m_Extent;
    m_Max = box.m_Center + box.m_Extent;
}

void MinMaxBounds::Encapsulate(const Vector3f& p)
{
    m_Min = MinVector3f(m_Min, p);
    m_Max = MaxVector3f(m_Max, p);
}

void MinMaxBounds::EncapsulateAABB(const AABB& box)
{
    Encapsulate(box.m_Center - box.m_Extent);
    Encapsulate(box.m_Center + box.m_Extent);
}

bool MinMaxBounds::IsValid() const
{
    const float inf = Vector3f::infinityVec.x;
    // All three components must be infinite; one infinite component alone still counts as valid.
    if (m_Min.x == inf && m_Min.y == inf && m_Min.z == inf)
        return false;
    if (m_Max.x == -inf && m_Max.y == -inf && m_Max.z == -inf)
        return false;
    return true;
}

static int SaturateToInt(double v)
{
    // The negated test catches NaN as well, which becomes 0. Both range checks must precede the
    // cast, as converting an out-of-range value to int is undefined.
    if (!(v > -2147483648.0))
        return v != v ? 0 : -2147483647 - 1;
    if (v >= 2147483647.0)
        return 2147483647;
    return int(v);
}

RectInt RoundRectToInt(const Rectf& rect)
{
    RectInt out;
    out.x = SaturateToInt(std::floor(double(rect.x + 0.5f)));
    out.y = SaturateToInt(std::floor(double(rect.y + 0.5f)));
    // The far edges truncate while the near ones floor, which differs below zero: x = -2.7 with
    // width 1 gives -3 and -1, so width 2.
    const int right = SaturateToInt(std::trunc(double(rect.x + rect.width + 0.5f)));
    const int top = SaturateToInt(std::trunc(double(rect.y + rect.height + 0.5f)));
    // Differences in 64 bits, then saturated, so extreme rectangles cannot
    // overflow.
    out.width = SaturateToInt(double(int64_t(right) - int64_t(out.x)));
    out.height = SaturateToInt(double(int64_t(top) - int64_t(out.y)));
    return out;
}
