#pragma once

// Stateless geometry of boxes, planes, frusta and rays: what renderers keep
// their world bounds with, what cameras and scene culling test boxes with,
// and what the shadow and light code builds volumes from (Clipping.h holds
// the polygon and volume clipping).
//
// Conventions: a plane is (normal, d); a point p is on its inner side when
// dot(normal, p) + d >= 0. Plane lists are runs of four floats per plane
// (x, y, z, d) with no alignment requirement. Every list of six frustum
// planes is ordered left, right, bottom, top, near, far. Matrices are
// column-major; M·p is the affine product (no division by w).
//
// Everything is 32-bit float arithmetic; nothing here allocates, logs or
// keeps state, so any thread may call it.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // The normal as given (not normalised); d = -dot(normal, point).
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& point)
    {
        normal = n;
        distance = -Dot(n, point);
    }
};
// Plane lists are read four floats at a time.
static_assert(sizeof(Plane) == 16, "a plane is four packed floats");

enum FrustumPlane
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumNum
};

// --- Boxes -------------------------------------------------------------------

// The closest point of the box and the squared distance to it; a point
// inside gives itself and 0.
Vector3f CalculateClosestPoint(const Vector3f& point, const AABB& box, float& outSqrDistance);
// The 8 corners in bit order: bit 0 x, bit 1 y, bit 2 z (set = +extent).
void GetAABBVertices(const AABB& box, Vector3f out[8]);
// The 8 corners in ring order: the -z face (-x-y, +x-y, +x+y, -x+y), then the
// +z face in the same order.
void GetMinMaxBoundsVertices(const MinMaxBounds& box, Vector3f out[8]);
// Grows the box to take in the point.
void EncapsulateAABB(AABB& box, const Vector3f& point);
// Empty, then the first when valid, then the second's max and min corners
// when valid.
MinMaxBounds CombineBounds(const MinMaxBounds& a, const MinMaxBounds& b);
// Per row r the sum over columns c of |M(r, c) * extent(c)|.
Vector3f RotateExtents(const Matrix3x3f& m, const Vector3f& extent);
Vector3f RotateExtents(const Matrix4x4f& m, const Vector3f& extent);
// centre = M·centre, extent = RotateExtents(M, extent).
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
// The 8 corners through M, gathered into a box.
AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m);
AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// Touching boxes do not intersect; the inclusive form says they do.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// The squared distance of the centre to the box below radius squared.
bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius);

// --- Planes and frusta -----------------------------------------------------------

// The six planes of a world-to-clip matrix, each divided by its normal's
// length. A row combination with a zero normal gives the plane (0, 0, 0, 0),
// which accepts everything.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
// Row 3 + row 2, normalised as above.
Plane ExtractNearPlane(const Matrix4x4f& worldToClip);
// False as soon as the box lies wholly outside one plane (in list order);
// a box touching a plane from outside is not outside. Four lanes at a time.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, int planeCount);
inline bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBFrustum(box, planes, 6);
}
// The same test over all `planeCount` planes in order, one plane at a time
// (the scripted form: any count).
bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box);
// The test for plane i only where bit i of the mask is set.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// 0 inside every plane; otherwise the smallest distance outside, positive.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount);
// The unit-cube corners (ring order, -z near) through the clip-to-world matrix.
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);
// out[i] = f0 x corner[i + 4] + (1 - f0) x corner[i], out[i + 4] likewise with f1.
void InterpolateFrustumSlice(const Vector3f corners[8], float f0, float f1, Vector3f out[8]);
// out[0] the matrix's translation; with s = distance / divisor the far corners
// M·(-s, -s, d), M·(s, -s, d), M·(s, s, d), M·(-s, s, d).
void GetSpotPyramidCorners(float distance, float divisor, const Matrix4x4f& m, Vector3f out[5]);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// --- Rays and segments -------------------------------------------------------------

// False (t not written) when the ray is parallel within 1e-6; else t is
// written and the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// False when parallel within 1e-6 or t outside [0, 1]; else the point.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);
// Slab test with IEEE divisions: enter (negative from inside) and exit.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& enter, float& exit);
// Keeps the part of a line x(t) where q t <= r (epsilon 1e-10).
bool ClipLineParameter(float& tMax, float& tMin, float q, float r);
// The point where the ray leaves the box (the origin for a zero direction
// inside the box).
bool IntersectRayMinMaxBounds(const Vector3f& direction, const Vector3f& origin, const MinMaxBounds& box,
                              Vector3f& point);
