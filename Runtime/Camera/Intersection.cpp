/*
 * Computes bounds, culling tests and ray hits as free functions that pass plain values and keep no
 * state between calls. Boxes are held as centre and extent, and are turned into corners or min and
 * max only where a step needs them. Frustum planes come from sums and differences of matrix rows,
 * and the box tests then compare a centre's signed distance with the box's reach along each
 * normal. Corner lists follow fixed orders that later steps index into, so producer and consumer
 * must agree on them. Ray tests narrow an interval of the line parameter axis by axis or face by
 * face.
 */
#include "Runtime/Camera/Intersection.h"

#include <cmath>
#include <limits>

#include <emmintrin.h>

#include "Runtime/Core/Math/VectorFunctions.h"

// Notes.
//
// The box-against-plane test is the innermost loop of scene culling: the
// frustum form computes plane x (centre, 1) + |plane| x (extent, 0) four
// lanes at a time from unaligned loads and sums the lanes. It adds in another
// order than the plain form (TestPlanesAABB), so the two may differ by a
// rounding step for a box that touches a plane to the last bit; boxes that
// touch exactly (dist + r == 0 in exact arithmetic, as with whole numbers)
// count as inside for both.

// --- Boxes -------------------------------------------------------------------

Vector3f CalculateClosestPoint(const Vector3f& point, const AABB& box, float& outSqrDistance)
{
    Vector3f delta;
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Works relative to the centre, one axis at a time. With centre 0, extent 1 and point 3, d
        // is 3, over is 2, the sum gains 4 and d is clamped to 1.
        float d = point[axis] - box.m_Center[axis];
        const float e = box.m_Extent[axis];
        if (d < -e)
        {
            const float over = d + e;
            sum += over * over;
            d = -e;
        }
        else if (d > e)
        {
            const float over = d - e;
            sum += over * over;
            d = e;
        }
        delta[axis] = d;
    }
    outSqrDistance = sum;
    // With no axis clamped the point itself is returned, which avoids the rounding that centre +
    // delta would bring in.
    return sum != 0.0f ? box.m_Center + delta : point;
}

void GetAABBVertices(const AABB& box, Vector3f out[8])
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? c.x + e.x : c.x - e.x, (i & 2) ? c.y + e.y : c.y - e.y,
                          (i & 4) ? c.z + e.z : c.z - e.z);
}

// The order differs from GetAABBVertices: index 2 is (hi, hi, lo) here but (lo, hi, lo) there, so
// the two lists can't share an index table.
void GetMinMaxBoundsVertices(const MinMaxBounds& box, Vector3f out[8])
{
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    out[0] = Vector3f(lo.x, lo.y, lo.z);
    out[1] = Vector3f(hi.x, lo.y, lo.z);
    out[2] = Vector3f(hi.x, hi.y, lo.z);
    out[3] = Vector3f(lo.x, hi.y, lo.z);
    out[4] = Vector3f(lo.x, lo.y, hi.z);
    out[5] = Vector3f(hi.x, lo.y, hi.z);
    out[6] = Vector3f(hi.x, hi.y, hi.z);
    out[7] = Vector3f(lo.x, hi.y, hi.z);
}

void EncapsulateAABB(AABB& box, const Vector3f& point)
{
    // Goes through min and max because a point beyond one face moves both the centre and the
    // extent.
    const Vector3f lo = MinVector3f(box.GetMin(), point);
    const Vector3f hi = MaxVector3f(box.GetMax(), point);
    box.SetFromMinMax(lo, hi);
}

MinMaxBounds CombineBounds(const MinMaxBounds& a, const MinMaxBounds& b)
{
    MinMaxBounds result;
    if (a.IsValid())
        result = a;
    // An invalid box is skipped so that its corners can't stretch the result. Two opposite corners
    // are enough to take in an axis-aligned box.
    if (b.IsValid())
    {
        result.Encapsulate(b.m_Max);
        result.Encapsulate(b.m_Min);
    }
    return result;
}

// Taking absolute values per term gives the largest reach any corner has along each output axis.
// For a quarter turn about z, row 0 is (0, -1, 0), so extent (1, 2, 3) gives x = 2.
Vector3f RotateExtents(const Matrix3x3f& m, const Vector3f& extent)
{
    Vector3f out;
    for (int r = 0; r < 3; ++r)
        out[r] = std::fabs(m.Get(r, 0) * extent.x) + std::fabs(m.Get(r, 1) * extent.y) +
                 std::fabs(m.Get(r, 2) * extent.z);
    return out;
}

// Reads only the upper 3x3 part, since translation moves a box without changing its size.
Vector3f RotateExtents(const Matrix4x4f& m, const Vector3f& extent)
{
    Vector3f out;
    for (int r = 0; r < 3; ++r)
        out[r] = std::fabs(m.Get(r, 0) * extent.x) + std::fabs(m.Get(r, 1) * extent.y) +
                 std::fabs(m.Get(r, 2) * extent.z);
    return out;
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    return AABB(m.MultiplyPoint3(box.m_Center), RotateExtents(m, box.m_Extent));
}

// For an affine matrix this yields the same box as TransformAABB apart from rounding, at the cost
// of eight point transforms. It relies on a default MinMaxBounds being empty, so that the first
// corner sets both ends.
AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    GetAABBVertices(box, corners);
    MinMaxBounds bounds;
    for (const Vector3f& corner : corners)
    {
        const Vector3f p = m.MultiplyPoint3(corner);
        bounds.m_Min = MinVector3f(bounds.m_Min, p);
        bounds.m_Max = MaxVector3f(bounds.m_Max, p);
    }
    AABB out;
    out.SetFromMinMax(bounds);
    return out;
}

AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    return AABB(position + r.MultiplyVector3(box.m_Center), RotateExtents(r, box.m_Extent));
}

AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    // The conjugate undoes the rotation only for a unit quaternion. The position is subtracted
    // before rotating, the reverse of the order in the forward transform.
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    return AABB(r.MultiplyVector3(box.m_Center - position), RotateExtents(r, box.m_Extent));
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // The negated comparison also rejects NaN, so a box with a NaN coordinate intersects nothing.
    // Centres 2 apart with extents 1 and 1 give 2 < 2, which fails here and passes in the
    // inclusive form.
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) <= a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius)
{
    float sqrDistance;
    CalculateClosestPoint(center, box, sqrDistance);
    // The comparison is strict: a sphere that just touches the box misses, and so does one of
    // radius 0 even with its centre inside.
    return sqrDistance < radius * radius;
}

// --- Planes and frusta ---------------------------------------------------------------

namespace
{
Plane NormalizedPlane(const Vector4f& p)
{
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // Written as a negation so that a NaN length also ends up as the zero plane instead of
    // spreading through the division.
    if (!(length > 0.0f))
        return Plane(0.0f, 0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / length;
    // The distance term is scaled along with the normal, which keeps the plane in place: (0, 0, 2,
    // 6) becomes (0, 0, 1, 3).
    return Plane(p.x * inverse, p.y * inverse, p.z * inverse, p.w * inverse);
}

Vector4f AddRows(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

Vector4f SubtractRows(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

// dist + r < 0: the box lies wholly on the outer side.
inline bool IsOutsidePlane(const AABB& box, const Plane& plane)
{
    // dist is the centre's signed distance and r the box's reach along the normal. For plane (1,
    // 0, 0, 0), centre x = -3 and extent 2, the sum is -1 and the box is outside; with extent 3 it
    // is 0 and the box stays in.
    const float dist = plane.normal.x * box.m_Center.x + plane.normal.y * box.m_Center.y +
                       plane.normal.z * box.m_Center.z + plane.distance;
    const float r = std::fabs(plane.normal.x) * box.m_Extent.x + std::fabs(plane.normal.y) * box.m_Extent.y +
                    std::fabs(plane.normal.z) * box.m_Extent.z;
    return dist + r < 0.0f;
}
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // A point is inside the clip volume when -w <= x <= w, and likewise for y and z. Row 3 + row 0
    // applied to the point is w + x, which is >= 0 on the inner side of the left plane, so the
    // normals point inwards. The near plane uses -w <= z, which assumes a clip depth running from
    // -w to w.
    const Vector4f row0 = m.GetRow(0), row1 = m.GetRow(1), row2 = m.GetRow(2), row3 = m.GetRow(3);
    planes[kPlaneFrustumLeft] = NormalizedPlane(AddRows(row3, row0));
    planes[kPlaneFrustumRight] = NormalizedPlane(SubtractRows(row3, row0));
    planes[kPlaneFrustumBottom] = NormalizedPlane(AddRows(row3, row1));
    planes[kPlaneFrustumTop] = NormalizedPlane(SubtractRows(row3, row1));
    planes[kPlaneFrustumNear] = NormalizedPlane(AddRows(row3, row2));
    planes[kPlaneFrustumFar] = NormalizedPlane(SubtractRows(row3, row2));
}

Plane ExtractNearPlane(const Matrix4x4f& m)
{
    return NormalizedPlane(AddRows(m.GetRow(3), m.GetRow(2)));
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, int planeCount)
{
    // Lanes (x, y, z, d): plane x (centre, 1) + |plane| x (extent, 0), summed
    // across the lanes, is dist + r of the plain test.
    const __m128 center = _mm_set_ps(1.0f, box.m_Center.z, box.m_Center.y, box.m_Center.x);
    // The zero in the last lane keeps |d| out of the reach term.
    const __m128 extent = _mm_set_ps(0.0f, box.m_Extent.z, box.m_Extent.y, box.m_Extent.x);
    // Clears the sign bit of each lane, which gives |plane| without a branch.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 zero = _mm_setzero_ps();
    const float* p = reinterpret_cast<const float*>(planes);
    for (int i = 0; i < planeCount; ++i, p += 4)
    {
        const __m128 plane = _mm_loadu_ps(p);
        const __m128 s = _mm_add_ps(_mm_mul_ps(plane, center), _mm_mul_ps(_mm_and_ps(plane, absMask), extent));
        // The low lanes now hold x + z and y + d; the shuffle below brings the second down to be
        // added to the first.
        const __m128 pairs = _mm_add_ps(s, _mm_movehl_ps(s, s));
        const __m128 total = _mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1)));
        if (_mm_comilt_ss(total, zero))
            return false;
    }
    return true;
}

bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box)
{
    // An empty list accepts every box, as there is no plane to reject it.
    for (int i = 0; i < planeCount; ++i)
        if (IsOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stops once bit i lies above the highest set bit, so the list need only reach that far. Mask
    // 5 tests planes 0 and 2, skips 1 and ends at 3; mask 0 reads no plane and returns true.
    for (int i = 0; i < 32 && (uint64_t(1) << i) <= uint64_t(mask); ++i)
        if ((mask & (1u << i)) != 0 && IsOutsidePlane(box, planes[i]))
            return false;
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount)
{
    float best = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < planeCount; ++i)
    {
        const float dist = planes[i].GetDistanceToPoint(point);
        // Keeps the negative distance nearest to zero. Distances -3, 2 and -0.5 leave best at -0.5
        // and return 0.5; an untouched infinity means that no plane was failed.
        if (dist < 0.0f && dist > best)
            best = dist;
    }
    return best == -std::numeric_limits<float>::infinity() ? 0.0f : -best;
}

void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8])
{
    // Same ring as GetMinMaxBoundsVertices. Near corners land in 0 to 3 and far ones in 4 to 7,
    // the pairing by i and i + 4 that InterpolateFrustumSlice depends on.
    static const float kRing[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int face = 0; face < 2; ++face)
        for (int i = 0; i < 4; ++i)
            clipToWorld.PerspectiveMultiplyPoint3(Vector3f(kRing[i][0], kRing[i][1], face ? 1.0f : -1.0f),
                                                  out[face * 4 + i]);
}

void InterpolateFrustumSlice(const Vector3f corners[8], float f0, float f1, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Both corners are copied before anything is written, so out may be the same array as
        // corners. With near z = 1, far z = 9 and f0 = 0.25, the slice starts at z = 3.
        const Vector3f nearCorner = corners[i];
        const Vector3f farCorner = corners[i + 4];
        out[i] = farCorner * f0 + nearCorner * (1.0f - f0);
        out[i + 4] = farCorner * f1 + nearCorner * (1.0f - f1);
    }
}

void GetSpotPyramidCorners(float distance, float divisor, const Matrix4x4f& m, Vector3f out[5])
{
    // Half the side of the far square: distance 10 with divisor 2 puts the corners at x and y of
    // plus or minus 5, at depth 10.
    const float s = distance / divisor;
    out[0] = m.GetPosition();
    out[1] = m.MultiplyPoint3(Vector3f(-s, -s, distance));
    out[2] = m.MultiplyPoint3(Vector3f(s, -s, distance));
    out[3] = m.MultiplyPoint3(Vector3f(s, s, distance));
    out[4] = m.MultiplyPoint3(Vector3f(-s, s, distance));
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// --- Rays and segments -------------------------------------------------------------------

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(ray.m_Direction, plane.normal);
    if (std::fabs(denominator) < 1e-6f)
        return false;
    // Solves dot(origin + direction * t, normal) + d = 0. From z = 5 looking along -z at plane (0,
    // 0, 1, 0), this is -5 / -1 = 5. t is in units of the direction's length.
    t = (-Dot(ray.m_Origin, plane.normal) - plane.distance) / denominator;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f ab = b - a;
    // The direction isn't normalised, so t runs from 0 at a to 1 at b, and the parallel threshold
    // scales with the segment's length.
    const float denominator = Dot(plane.normal, ab);
    if (std::fabs(denominator) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + ab * t;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& enter, float& exit)
{
    float tMin = -std::numeric_limits<float>::infinity();
    float tMax = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
    {
        // A zero direction gives an infinite inverse. An origin strictly between the faces then
        // yields -inf and +inf, which limits nothing, while one outside yields the same infinity
        // twice and is rejected below.
        const float inverse = 1.0f / ray.m_Direction[axis];
        const float diff = box.m_Center[axis] - ray.m_Origin[axis];
        const float t1 = (diff + box.m_Extent[axis]) * inverse;
        const float t2 = (diff - box.m_Extent[axis]) * inverse;
        const float nearT = t1 < t2 ? t1 : t2;
        const float farT = t1 < t2 ? t2 : t1;
        // NaN (a zero direction on the slab's face) leaves both ends as they are.
        if (nearT > tMin)
            tMin = nearT;
        if (farT < tMax)
            tMax = farT;
        // Rejects when the slabs share no interval or the box lies wholly behind the origin. enter
        // and exit are written only on a hit.
        if (tMax < tMin || tMax < 0.0f)
            return false;
    }
    enter = tMin;
    exit = tMax;
    return true;
}

bool ClipLineParameter(float& tMax, float& tMin, float q, float r)
{
    // Dividing by a negative q flips the inequality, so this side gives a lower bound: q = -2 and
    // r = -6 give t >= 3. A rejected constraint leaves both ends unchanged.
    if (q < -1e-10f)
    {
        const float t = r / q;
        if (tMax < t)
            return false;
        if (tMin < t)
            tMin = t;
        return true;
    }
    if (q > 1e-10f)
    {
        const float t = r / q;
        if (tMin > t)
            return false;
        if (tMax > t)
            tMax = t;
        return true;
    }
    // With q near zero t has no influence, so the constraint holds everywhere or nowhere.
    return r >= 0.0f;
}

bool IntersectRayMinMaxBounds(const Vector3f& d, const Vector3f& o, const MinMaxBounds& box, Vector3f& point)
{
    float tMax = 1e30f;
    // Starting at 0 cuts off the part of the line behind the origin, so a box wholly behind it is
    // rejected during clipping.
    float tMin = 0.0f;
    // Each pair is one face written as q t <= r: o.z + d.z t >= min.z becomes -d.z t <= o.z -
    // min.z.
    const float steps[6][2] = {{-d.z, o.z - box.m_Min.z}, {d.z, box.m_Max.z - o.z}, {-d.y, o.y - box.m_Min.y},
                               {d.y, box.m_Max.y - o.y},  {-d.x, o.x - box.m_Min.x}, {d.x, box.m_Max.x - o.x}};
    for (const auto& step : steps)
        if (!ClipLineParameter(tMax, tMin, step[0], step[1]))
            return false;
    bool hit = false;
    if (tMin >= 0.0f)
    {
        point = o + d * tMin;
        hit = true;
    }
    if (tMax >= 0.0f)
    {
        // Runs after the entry point was stored and replaces it. For a ray from x = 0 along +x and
        // a box from 4 to 6, the result is x = 6.
        point = o + d * tMax;
        hit = true;
    }
    return hit;
}
