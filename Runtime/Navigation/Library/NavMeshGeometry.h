#pragma once

// Geometry helpers shared by the navigation library. Points are three floats
// (x, y, z), y up; "2D" works on x and z only.

#include <cmath>
#include <cstdint>

namespace NavGeometry
{
inline void Copy(float* dest, const float* a) { dest[0] = a[0]; dest[1] = a[1]; dest[2] = a[2]; }
inline void Set(float* dest, float x, float y, float z) { dest[0] = x; dest[1] = y; dest[2] = z; }
inline void Add(float* dest, const float* a, const float* b) { dest[0] = a[0] + b[0]; dest[1] = a[1] + b[1]; dest[2] = a[2] + b[2]; }
inline void Sub(float* dest, const float* a, const float* b) { dest[0] = a[0] - b[0]; dest[1] = a[1] - b[1]; dest[2] = a[2] - b[2]; }
inline void Scale(float* dest, const float* a, float s) { dest[0] = a[0] * s; dest[1] = a[1] * s; dest[2] = a[2] * s; }
// dest = a + b * s
inline void Mad(float* dest, const float* a, const float* b, float s)
{
    dest[0] = a[0] + b[0] * s;
    dest[1] = a[1] + b[1] * s;
    dest[2] = a[2] + b[2] * s;
}
inline void Lerp(float* dest, const float* a, const float* b, float t)
{
    dest[0] = a[0] + (b[0] - a[0]) * t;
    dest[1] = a[1] + (b[1] - a[1]) * t;
    dest[2] = a[2] + (b[2] - a[2]) * t;
}
inline void Min(float* mn, const float* v) { mn[0] = v[0] < mn[0] ? v[0] : mn[0]; mn[1] = v[1] < mn[1] ? v[1] : mn[1]; mn[2] = v[2] < mn[2] ? v[2] : mn[2]; }
inline void Max(float* mx, const float* v) { mx[0] = v[0] > mx[0] ? v[0] : mx[0]; mx[1] = v[1] > mx[1] ? v[1] : mx[1]; mx[2] = v[2] > mx[2] ? v[2] : mx[2]; }
inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Dot2D(const float* a, const float* b) { return a[0] * b[0] + a[2] * b[2]; }
// a.z * b.x - a.x * b.z
inline float Perp2D(const float* a, const float* b) { return a[2] * b[0] - a[0] * b[2]; }
inline float LengthSqr(const float* a) { return a[0] * a[0] + a[1] * a[1] + a[2] * a[2]; }
inline float Length(const float* a) { return std::sqrt(LengthSqr(a)); }
inline float DistanceSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float Distance(const float* a, const float* b) { return std::sqrt(DistanceSqr(a, b)); }
inline float Distance2DSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
inline float Distance2D(const float* a, const float* b) { return std::sqrt(Distance2DSqr(a, b)); }
inline void Normalize(float* v)
{
    const float d = 1.0f / std::sqrt(LengthSqr(v));
    v[0] *= d;
    v[1] *= d;
    v[2] *= d;
}
// Equal when the squared 3D distance is below 2^-28.
inline bool Equal(const float* a, const float* b)
{
    const float threshold = 1.0f / (16384.0f * 16384.0f);
    return DistanceSqr(a, b) < threshold;
}
inline float Clamp(float v, float mn, float mx) { return v < mn ? mn : (v > mx ? mx : v); }
// (c.x - a.x)(b.z - a.z) - (b.x - a.x)(c.z - a.z)
inline float TriangleArea2D(const float* a, const float* b, const float* c)
{
    const float abx = b[0] - a[0], abz = b[2] - a[2];
    const float acx = c[0] - a[0], acz = c[2] - a[2];
    return acx * abz - abx * acz;
}
inline bool IsFinite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void ClosestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
bool HeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& height);
bool PointInPolygon2D(const float* p, const float* verts, int vertCount);
// 0-7 the side of the bounds the point lies beyond, 0xff inside (or no side).
uint8_t ClassifyPointOutsideBounds(const float* p, const float* bmin, const float* bmax);
bool IntersectSegmentPolygon2D(const float* p0, const float* p1, const float* verts, int vertCount, float& tmin,
                               float& tmax, int& entryEdge, int& exitEdge);
float DistancePointSegmentSquared2D(const float* p, const float* a, const float* b, float& t);
// Inside by crossing number; edgeDistance[k] and edgeT[k] for edge k (vertex k to k + 1).
bool DistancePointPolygonEdges2D(const float* p, const float* verts, int vertCount, float* edgeDistance, float* edgeT);
bool OverlapPolygons2D(const float* a, int aCount, const float* b, int bCount);
// Slabs are (along-border coordinate, y) pairs.
bool OverlapSlabs(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py);
} // namespace NavGeometry
