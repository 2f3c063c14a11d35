#pragma once

// The geometric operations of the visibility runtime: row-major 4 x 4
// matrices (a point is a column vector, the translation sits in elements 3,
// 7 and 11), frustum planes and corners, box tests against plane sets in
// 4-wide form, the box-against-quad overlap test, the point-to-triangle
// distance and the dequantisation of boxes and portal rectangles stored as
// 16-bit fractions. Stateless; any thread.
//
// The 4-wide tests gather, per plane, v = (mask and x) or (not mask and y),
// multiply lane by lane with the plane, sum the four lanes and keep the
// running minimum; the answer is whether the minimum is below 0, so a NaN
// never counts as below 0. Boxes in 4-wide form are (x, y, z, 1) vectors.

#include <emmintrin.h>

#include <cstdint>

#include "Runtime/Camera/Visibility/QueryFrustum.h"

// Matrices.
void Transpose(float m[16]);
void MultiplyInto(float m[16], const float n[16]);                    // M = N M
void CopyMultiply(float out[16], const float a[16], const float b[16]); // out = B A
float Determinant(const float m[16]);
// The affine inverse when the bottom row is exactly (0, 0, 0, 1), else the
// full inverse by cofactors (not divided when the determinant is exactly 1).
// A singular matrix is not guarded.
void Invert(float out[16], const float m[16]);
// The box maps to x, y in [-1, 1] and z in [0, 1].
void OrthoFromBox(float out[16], const float boxMin[3], const float boxMax[3]);
// Columns s, p, d: d the normalised direction, p perpendicular to it.
void BasisFromDirection(float out[16], const float direction[3]);
// Columns a, b, c, a zero translation and the bottom row (0, 0, 0, 1).
void MatrixFromColumns(float out[16], const float a[3], const float b[3], const float c[3]);
void RowDirection(const float m[16], float out[3]);
void TransformPoint(const float m[16], const float p[3], float out[3]); // with the division by w

// Frusta.
void PlanesFromClip(const float m[16], float planes[6][4], bool& farFlag);
void CornersFromClip(const float m[16], float corners[8][3]);
void FrustumCorner(const QueryFrustum& frustum, int k, float out[3]);
void FrustumNearQuad(const QueryFrustum& frustum, float out[4][3]); // corners 0, 1, 3, 2
void TransformBoxBounds(float outMin[3], float outMax[3], const float m[16], const float boxMin[3],
                        const float boxMax[3]);

// Plane records for the 4-wide tests.
struct alignas(16) PlaneSet
{
    MaskedPlane m_Planes[32];
    uint32_t m_Count;
};
// A single test plane, stored mask first.
struct alignas(16) SinglePlane
{
    uint32_t m_Mask[4];
    float m_Plane[4];
};
void MakeMaskedPlane(MaskedPlane& out, const float plane[4]);
void MakeSinglePlane(SinglePlane& out, const float plane[4]);

inline __m128 LoadPoint(const float p[3]) { return _mm_setr_ps(p[0], p[1], p[2], 1.0f); }

bool BoxTouchesPlaneSet(const PlaneSet& set, __m128 boxMin, __m128 boxMax);
bool BoxTouchesPlane(const SinglePlane& plane, __m128 boxMin, __m128 boxMax);
// a, b: the box's minimum and maximum; the box grown by the frustum's
// expansion vector must lie wholly inside every listed plane.
bool BoxInsidePlaneList(const QueryFrustum& frustum, __m128 a, __m128 b, const PlaneIndexList* list);
// The box grown by the expansion vector must touch the frustum's bounds and
// every listed plane (the frustum's own list when none is given).
bool BoxTouchesPlaneList(const QueryFrustum& frustum, __m128 a, __m128 b, const PlaneIndexList* list = nullptr);
// BoxTouchesPlaneList over the frustum's whole list, the six main planes
// tested four at a time through the grouped planes when Setup made them:
// the same sums in the same order, so the same answer.
bool BoxTouchesFrustum(const QueryFrustum& frustum, __m128 a, __m128 b);
bool PlanesCrossingBox(const QueryFrustum& frustum, __m128 a, __m128 b, __m128 c, PlaneIndexList& out);

// Overlap and distance.
bool BoxOverlapsQuad(const float boxMin[3], const float boxMax[3], const float quad[4][3]);
// The squared distance from p to the triangle (c, a, b); 3.4028235e38 for a degenerate one.
float PointTriangleDistanceSq(const float a[3], const float b[3], const float p[3], const float c[3]);

// Dequantisation of 16-bit fractions of a parent box.
inline float DequantiseFraction(uint32_t q, float lo, float hi)
{
    float t = float(q) * 1.5259022e-05f;
    return (1.0f - t) * lo + t * hi;
}
void DequantiseBox(const float parentMin[3], const float parentMax[3], const uint32_t quantised[3], float outMin[3],
                   float outMax[3]);
struct PortalQuad
{
    float m_Plane;        // the plane coordinate on the portal's axis
    float m_Corners[4][3]; // lower, upper, lower with upper B, lower with upper A
};
void DequantisePortal(const float tileMin[3], const float tileMax[3], float margin, const uint32_t portal[4],
                      PortalQuad& out);
// Box corner k: bit 0 max x, bit 1 max y, bit 2 max z.
void BoxCorner(const float boxMin[3], const float boxMax[3], int k, float out[3]);
void BoxFaceCorners(const float boxMin[3], const float boxMax[3], int face, float out[4][3]);
extern const uint8_t kBoxFaceCorners[6][4];
