/*
 * Supplies the arithmetic behind the navigation queries: closest points, surface heights,
 * containment, clipping, distances and overlap tests. No state is kept; results go back through
 * return values and the caller's out parameters. In the polygon loops edge j runs from vertex j to
 * the next, and the last edge wraps to vertex 0. The half-plane tests need a convex polygon whose
 * interior lies on the +x side of an edge going towards +z; the crossing test and the edge
 * distances do not.
 */
#include "Runtime/Navigation/Library/NavMeshGeometry.h"

namespace NavGeometry
{
// The Voronoi-region method: vertex a, vertex b, edge ab, vertex c, edge ac,
// edge bc, then the interior.
void ClosestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    Sub(ab, b, a);
    Sub(ac, c, a);
    Sub(ap, p, a);
    const float d1 = Dot(ab, ap);
    const float d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        Copy(closest, a);
        return;
    }
    float bp[3];
    Sub(bp, p, b);
    const float d3 = Dot(ab, bp);
    const float d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        Copy(closest, b);
        return;
    }
    // vc, vb and va are the unnormalised barycentric weights of c, b and a. A weight at or below
    // zero puts p beyond the opposite edge, and the sign tests beside it keep the projection
    // between that edge's ends.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        Mad(closest, a, ab, v);
        return;
    }
    float cp[3];
    Sub(cp, p, c);
    const float d5 = Dot(ab, cp);
    const float d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        Copy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        Mad(closest, a, ac, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        float bc[3];
        Sub(bc, c, b);
        Mad(closest, b, bc, w);
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    closest[0] = a[0] + ab[0] * v + ac[0] * w;
    closest[1] = a[1] + ab[1] * v + ac[1] * w;
    closest[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Solves p = a + u * ac + v * ab in x and z, then applies u and v to the heights. With a (0,0,0),
// b (0,0,4), c (4,2,0) and p at x 1, z 1, both are 0.25 and the height is 0.5. A miss leaves
// height untouched.
bool HeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& height)
{
    float ac[3], ab[3], ap[3];
    Sub(ac, c, a);
    Sub(ab, b, a);
    Sub(ap, p, a);
    const float acac = Dot2D(ac, ac);
    const float acab = Dot2D(ac, ab);
    const float acap = Dot2D(ac, ap);
    const float abab = Dot2D(ab, ab);
    const float abap = Dot2D(ab, ap);
    const float den = acac * abab - acab * acab;
    // A degenerate triangle (den 0) gives NaN coordinates, which no test passes.
    const float u = (abab * acap - acab * abap) / den;
    const float v = (acac * abap - acab * acap) / den;
    const float epsilon = 0.0001f;
    if (u >= -epsilon && v >= -epsilon && (u + v) <= 1.0f + epsilon)
    {
        height = a[1] + u * (c[1] - a[1]) + v * (b[1] - a[1]);
        return true;
    }
    return false;
}

// Convex polygons only. The comparison is strict, so a point exactly on an edge counts as inside.
bool PointInPolygon2D(const float* p, const float* verts, int vertCount)
{
    for (int i = 0, j = vertCount - 1; i < vertCount; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((p[2] - vj[2]) * (vi[0] - vj[0]) > (vi[2] - vj[2]) * (p[0] - vj[0]))
            return false;
    }
    return true;
}

// The upper bounds count as outside and the lower ones as inside. Sides are numbered from +x round
// through +z: x past the maximum with z below the minimum gives 1 | 8 = 9, side 7.
uint8_t ClassifyPointOutsideBounds(const float* p, const float* bmin, const float* bmax)
{
    int outcode = 0;
    outcode |= p[0] >= bmax[0] ? 1 : 0;
    outcode |= p[2] >= bmax[2] ? 2 : 0;
    outcode |= p[0] < bmin[0] ? 4 : 0;
    outcode |= p[2] < bmin[2] ? 8 : 0;
    switch (outcode)
    {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        case 6: return 3;
        case 4: return 4;
        case 12: return 5;
        case 8: return 6;
        case 9: return 7;
        default: return 0xff;
    }
}

// Clips the segment against each edge's half-plane, raising tmin on entry and lowering tmax on
// exit. For the square (0,0), (0,4), (4,4), (4,0) in x and z, a segment from (-2,2) to (2,2) gives
// tmin 0.5 on edge 0 and tmax 1. An edge of -1 means that end of the segment was not clipped.
bool IntersectSegmentPolygon2D(const float* p0, const float* p1, const float* verts, int vertCount, float& tmin,
                               float& tmax, int& entryEdge, int& exitEdge)
{
    const float epsilon = 1e-8f;
    tmin = 0.0f;
    tmax = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    float dir[3];
    Sub(dir, p1, p0);
    for (int i = 0, j = vertCount - 1; i < vertCount; j = i++)
    {
        float edge[3], diff[3];
        Sub(edge, &verts[i * 3], &verts[j * 3]);
        Sub(diff, p0, &verts[j * 3]);
        const float n = Perp2D(edge, diff);
        const float d = Perp2D(dir, edge);
        // A parallel segment is either wholly outside this edge or not limited by it; dividing by
        // d would be meaningless.
        if (std::fabs(d) < epsilon)
        {
            if (n < 0.0f)
                return false;
            continue;
        }
        const float t = n / d;
        if (d < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                entryEdge = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                exitEdge = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

float DistancePointSegmentSquared2D(const float* p, const float* a, const float* b, float& t)
{
    const float pqx = b[0] - a[0];
    const float pqz = b[2] - a[2];
    float dx = p[0] - a[0];
    float dz = p[2] - a[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    // When a and b coincide, t is already 0 and the result is the distance to a.
    if (d > 0.0f)
        t /= d;
    t = Clamp(t, 0.0f, 1.0f);
    dx = a[0] + t * pqx - p[0];
    dz = a[2] + t * pqz - p[2];
    return dx * dx + dz * dz;
}

bool DistancePointPolygonEdges2D(const float* p, const float* verts, int vertCount, float* edgeDistance, float* edgeT)
{
    bool inside = false;
    for (int i = 0, j = vertCount - 1; i < vertCount; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Testing one end with > on both vertices counts a shared vertex once and skips level
        // edges, so the divisor is never zero.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        edgeDistance[j] = DistancePointSegmentSquared2D(p, vj, vi, edgeT[j]);
    }
    return inside;
}

static void ProjectPolygon(const float* axis, const float* verts, int count, float& mn, float& mx)
{
    mn = mx = Dot2D(axis, &verts[0]);
    for (int i = 1; i < count; ++i)
    {
        const float d = Dot2D(axis, &verts[i * 3]);
        mn = d < mn ? d : mn;
        mx = d > mx ? d : mx;
    }
}

// Looks for a separating axis among one polygon's edge normals. The epsilon makes polygons that
// merely touch count as separate: ranges 0 to 4 and 4 to 8 do not overlap.
static bool SeparatedOnEdges(const float* edges, int edgeCount, const float* a, int aCount, const float* b, int bCount)
{
    const float epsilon = 0.0001f;
    for (int i = 0, j = edgeCount - 1; i < edgeCount; j = i++)
    {
        const float* va = &edges[j * 3];
        const float* vb = &edges[i * 3];
        const float normal[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPolygon(normal, a, aCount, amin, amax);
        ProjectPolygon(normal, b, bCount, bmin, bmax);
        if ((amin + epsilon) > bmax || (amax - epsilon) < bmin)
            return true;
    }
    return false;
}

// Both polygons' normals must be tried, since the separating axis may belong to either one.
bool OverlapPolygons2D(const float* a, int aCount, const float* b, int bCount)
{
    if (SeparatedOnEdges(a, aCount, a, aCount, b, bCount))
        return false;
    if (SeparatedOnEdges(b, bCount, a, aCount, b, bCount))
        return false;
    return true;
}

// px trims the shared range at both ends: 0 to 4 against 2 to 6 with px 0.5 leaves 2.5 to 3.5.
// Heights are compared only at those two ends, which suffices for straight lines.
bool OverlapSlabs(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    const float minx = (amin[0] > bmin[0] ? amin[0] : bmin[0]) + px;
    const float maxx = (amax[0] < bmax[0] ? amax[0] : bmax[0]) - px;
    if (minx > maxx)
        return false;
    // Each slab as the line y = k u + d (a zero-length slab is level).
    const float aLength = amax[0] - amin[0];
    const float bLength = bmax[0] - bmin[0];
    const float ak = aLength > 0.0f ? (amax[1] - amin[1]) / aLength : 0.0f;
    const float ad = amin[1] - ak * amin[0];
    const float bk = bLength > 0.0f ? (bmax[1] - bmin[1]) / bLength : 0.0f;
    const float bd = bmin[1] - bk * bmin[0];
    const float dmin = (bk * minx + bd) - (ak * minx + ad);
    const float dmax = (bk * maxx + bd) - (ak * maxx + ad);
    // Opposite signs mean that the two lines cross within the range.
    if (dmin * dmax < 0.0f)
        return true;
    const float threshold = (py * 2.0f) * (py * 2.0f);
    return dmin * dmin <= threshold || dmax * dmax <= threshold;
}
} // namespace NavGeometry
