#pragma once

// Where boxes and portals land on a query's 128 x 128 screen, and how deep.
//
// A rectangle must hold every pixel onto which the visible part of a solid
// projects. The visible part lies in front of the near plane (clip z >= 0),
// so the solid is cut there first: its corners in front and the points
// where its edges cross the plane bound the projection exactly, however
// many corners lie behind the near plane or the camera. The clip-space
// bounds are clamped before they become pixels: a bound that is not a
// number or lies far off screen widens the rectangle to the screen's edge
// on its side, never narrows it. (OcclusionDataFormat.md states the rule for
// blocks and their readers.)
//
// Stateless; any thread.

#include <xmmintrin.h>

#include <cstdint>

#include "Runtime/Camera/Visibility/CoverageRegion.h"
#include "Runtime/Camera/Visibility/QueryFrustum.h"

// A corner whose clip w is at most this has no usable projection (a cut
// point at the near plane of a camera whose near plane meets its own plane).
constexpr float kMinimumClipW = 1e-20f;

struct ClipVertex
{
    float x, y, z, w;
};
inline ClipVertex ToClip(const QueryFrustum& frustum, const float p[3])
{
    const float(*r)[4] = frustum.m_Rows;
    return ClipVertex{r[0][0] * p[0] + r[0][1] * p[1] + r[0][2] * p[2] + r[0][3],
                      r[1][0] * p[0] + r[1][1] * p[1] + r[1][2] * p[2] + r[1][3],
                      r[2][0] * p[0] + r[2][1] * p[1] + r[2][2] * p[2] + r[2][3],
                      r[3][0] * p[0] + r[3][1] * p[1] + r[3][2] * p[2] + r[3][3]};
}

// Normalised x, y bounds of the part of a convex solid (its vertices and
// edges, as vertex index pairs) that lies at clip z >= 0; false when no part
// does. behindNear tells whether some vertex lay behind the near plane or at
// or behind the camera (w <= 0), where the solid's own edges cannot be
// projected.
bool VisibleNdcBounds(const ClipVertex* vertices, uint32_t vertexCount, const uint8_t (*edges)[2], uint32_t edgeCount,
                      float lo[2], float hi[2], bool& behindNear);

// Pixels trunc(lowBias + 64 lo) .. trunc(highBias + 64 hi) on each axis,
// clamped to the split rectangle: objects use 64 and 65, portals 63.5 and
// 65.5 (half a pixel wider on each side).
PixelRect PixelRectFromNdc(const QueryFrustum& frustum, const float lo[2], const float hi[2], float lowBias,
                           float highBias);

enum : uint32_t
{
    kObjectRectBias = 0,
    kPortalRectBias = 1,
};
// The rectangle of a box's visible part; empty when none of it is in front
// of the near plane.
PixelRect BoxPixelRect(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3], uint32_t bias);
// BoxPixelRect and NearestBoxDepth at once: when all eight corners lie in
// front of the near plane (the usual case) one four-wide projection of the
// corners gives both; otherwise the general cut answers.
PixelRect BoxPixelRectAndNearestDepth(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3],
                                      uint32_t bias, float& nearestDepth);
// The same, but with no rectangle (an empty one) when the nearest depth is 0:
// a box reaching the near plane is seen wherever it lands.
PixelRect BoxPixelRectBeyondNear(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3],
                                  uint32_t bias, float& nearestDepth);
// The same for a flat quad given by its corners in order around it.
PixelRect QuadPixelRect(const QueryFrustum& frustum, const float corners[4][3], bool& behindNear);
// The same from the corners already in clip space.
PixelRect QuadPixelRect(const QueryFrustum& frustum, const ClipVertex vertices[4], bool& behindNear);
// The same from the corners' clip x, y, z and w, one lane per corner.
PixelRect QuadPixelRect(const QueryFrustum& frustum, __m128 x, __m128 y, __m128 z, __m128 w, bool& behindNear);

// Depth z / w of the box corner nearest along the view direction: 0 when it
// lies at or behind the near plane (or is not a number).
float NearestBoxDepth(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3]);
// Depth of the corner farthest along the view direction, at most 1: 0 when
// it lies at or behind the near plane, 1 when it is not a number.
float FarthestBoxDepth(const QueryFrustum& frustum, const float boxMin[3], const float boxMax[3]);

inline bool IsEmptyRect(const PixelRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }
