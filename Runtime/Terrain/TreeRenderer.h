#pragma once

// What the tree renderer decides per tree and cell: the cross-fade between
// mesh and billboard, the squash of a fading mesh, the bend of the wind,
// the camera's zone around a cell, and the leaf sizes of the cell tree.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

namespace TreeRendering
{
// Leaves split above this many trees; an insert into a leaf of twice as
// many rebuilds the cells.
enum { kCellSize = 500, kMaxLeafInsert = 2 * kCellSize };

// 1 for a full mesh tree, down to 0 at the end of the cross-fade band, for
// a tree at `squaredDistance` with billboard distance B and band C.
float Fade(float billboardDistance, float crossFade, float squaredDistance);
// A fading mesh is squashed towards the camera, to 0.04 at the band's end.
inline float Squash(float fade) { return fade + (1.0f - fade) * 0.04f; }
// Whether a tree goes on a leaf of `leafCount` trees (false: the cells are
// rebuilt).
inline bool LeafTakesTree(int leafCount) { return leafCount < kMaxLeafInsert; }
// The bend of a tree at `centre` under `wind` (the wind zones' summed
// force; zero without zones) at `time`.
Matrix4x4f TreeBend(const Vector4f& wind, float bendFactor, float fade, const Vector3f& centre, float time);
// 0 .. 8: the camera's column and row around the box (4 above or inside).
int CameraZone(const AABB& box, const Vector3f& camera);
} // namespace TreeRendering
