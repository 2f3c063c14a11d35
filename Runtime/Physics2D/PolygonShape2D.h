#pragma once

// The piece validation of 2D polygon shapes: whether the library's
// b2PolygonShape::Set may be given these points. Guards every convex polygon
// the colliders build (the box collider's quadrilateral now, the polygon
// collider's pieces with the polygon colliders).

#include "Runtime/Core/Math/Vector2.h"

// True exactly when the points (3 to 8 of them, in any order) keep at least
// three after welding points closer than sqrt(0.0025), wrap into a convex
// hull of at most 8 points whose every edge is longer than the float epsilon
// and whose area is finite and above it.
bool IsValidPolygonShape2D(const Vector2f* points, int count);
