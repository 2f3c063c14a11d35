#pragma once

// Clipping of convex polygons and volumes against planes and boxes, and the
// bounding spheres of frustum slices: the shadow code's close-fit volumes and
// stable-fit cascade spheres, the lights' screen rectangles.
//
// Polygon lists are a vertex array and one vertex count a polygon (a byte);
// each polygon's vertices follow the previous one's. The routines work in
// fixed buffers on the stack; only ClipFrustumSliceToBounds fills a list the
// caller owns. Pure functions: any thread.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Intersection.h"

// Sutherland-Hodgman against one plane: the polygon's part on the inner side
// (a vertex on the plane stays), each new vertex made on the plane also
// appended to the cap points. Returns whether anything is left. A convex
// polygon gives at most count + 1 vertices and 2 cap points; any polygon at
// most 2 x count vertices and count cap points (the buffers' sizes).
bool ClipPolygonByPlane(uint8_t count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& capCount, Vector3f* capPoints);

// The frustum slice (8 corners, ring order) clipped to the box, each vertex
// left followed by its exit point from the box along the reversed light
// direction (when the ray leaves the box). `out` is appended to.
void ClipFrustumSliceToBounds(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxBounds& box,
                              std::vector<Vector3f>& out);

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;
};

// From corners 0, 3, 5 and 7 of the slice (ring order).
Sphere GetFrustumSliceBoundingSphere(const Vector3f corners[8]);
// The sphere through four points. Four coplanar points (no such sphere) give
// the centre of the four and the largest distance from it.
Sphere CircumscribedSphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3);

// Grows the clip-space box by the clip-space positions of the polygons'
// parts on the plane's inner side, then clamps x and y to [-1, 1]. At most
// 128 clipped vertices in all are taken.
void ClippedPolygonsScreenBounds(const Vector3f* vertices, const uint8_t* counts, uint8_t polygonCount,
                                 const Plane& plane, const Matrix4x4f& worldToClip, MinMaxBounds& bounds);
