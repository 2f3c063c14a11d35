/*
 * Cuts polygons and frustum slices by planes and fits spheres round slices. ClipPolygonByPlane
 * does the cutting for both the slice and the screen bounds routine, judging each vertex by the
 * sign of its plane distance. The slice routine passes its faces through six planes in turn,
 * swapping two stack buffers and closing cuts with the collected cap points. The bounding sphere
 * tries two diameters before falling back on the sphere through four corners.
 */
#include "Runtime/Camera/Clipping.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/VectorFunctions.h"

// Each edge i to j adds its crossing point, if the signs differ, then its end, if kept. A triangle
// with only v[0] behind gives a crossing, v[1], v[2] and a second crossing. capCount is added to,
// not reset, so callers zero it before a new cut.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* v, const Plane& plane, uint8_t& outCount,
                        Vector3f* out, uint8_t& capCount, Vector3f* capPoints)
{
    if (count < 3)
    {
        outCount = 0;
        return false;
    }
    bool behind[256];
    for (int i = 0; i < count; ++i)
    {
        const float distance = Dot(plane.normal, v[i]) + plane.distance;
        behind[i] = distance < 0.0f;
    }
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const int j = (i + 1) % count;
        Vector3f point;
        if (!behind[i] && !behind[j])
            out[written++] = v[j];
        else if (!behind[i] && behind[j])
        {
            if (IntersectSegmentPlane(v[i], v[j], plane, point))
            {
                out[written++] = point;
                capPoints[capCount++] = point;
            }
        }
        else if (behind[i] && !behind[j])
        {
            if (IntersectSegmentPlane(v[i], v[j], plane, point))
            {
                out[written++] = point;
                capPoints[capCount++] = point;
            }
            out[written++] = v[j];
        }
    }
    outCount = uint8_t(written);
    return written != 0;
}

namespace
{
enum
{
    kSliceVertexCapacity = 256,
    kSliceFaceCapacity = 128
};

struct FaceList
{
    Vector3f vertices[kSliceVertexCapacity];
    uint8_t counts[kSliceFaceCapacity];
    int faceCount = 0;
};
} // namespace

void ClipFrustumSliceToBounds(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxBounds& box,
                              std::vector<Vector3f>& out)
{
    FaceList lists[2];
    Vector3f caps[kSliceVertexCapacity];
    uint8_t capCount = 0;
    // Normals point into the box, so inside means a distance of zero or more: with m_Min.y = 2, a
    // vertex at y = 5 has distance 3 and stays, one at y = 1 has -1 and goes.
    const Plane planes[6] = {Plane(0, 1, 0, -box.m_Min.y), Plane(0, -1, 0, box.m_Max.y),
                             Plane(1, 0, 0, -box.m_Min.x), Plane(-1, 0, 0, box.m_Max.x),
                             Plane(0, 0, 1, -box.m_Min.z), Plane(0, 0, -1, box.m_Max.z)};
    // Near, far, left, right, bottom, top, each wound as the ring order gives.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    FaceList* source = &lists[0];
    FaceList* destination = &lists[1];
    // Faces share no vertices in the list, so it starts with 24.
    for (int face = 0; face < 6; ++face)
    {
        for (int k = 0; k < 4; ++k)
            source->vertices[face * 4 + k] = corners[kFaces[face][k]];
        source->counts[face] = 4;
    }
    source->faceCount = 6;

    for (int k = 0; k < 6; ++k)
    {
        capCount = 0;
        destination->faceCount = 0;
        int read = 0, written = 0;
        for (int face = 0; face < source->faceCount; ++face)
        {
            const uint8_t count = source->counts[face];
            // A clip writes at most twice the vertices it reads (once per
            // sign change and once per kept vertex) and as many cap points;
            // a list that could overflow stops taking faces.
            if (written + 2 * count > kSliceVertexCapacity || capCount + count > kSliceVertexCapacity)
                break;
            uint8_t outCount = 0;
            if (ClipPolygonByPlane(count, &source->vertices[read], planes[k], outCount,
                                   &destination->vertices[written], capCount, caps))
            {
                destination->counts[destination->faceCount++] = outCount;
                written += outCount;
            }
            read += count;
        }
        if (destination->faceCount == 0)
        {
            // Nothing is left inside the box. Pointing source at the empty list makes the test
            // after the loop return; otherwise the faces from before this plane would be emitted.
            source = destination;
            break;
        }
        // The cap points become a face so that later planes can cut the opening too. They are
        // already vertices of the clipped faces, so skipping the cap after the last plane loses no
        // point. An edge shared by two faces gives its crossing twice, and the points stay in the
        // order found.
        if (capCount != 0 && k < 5 && destination->faceCount < kSliceFaceCapacity &&
            written + capCount <= kSliceVertexCapacity)
        {
            for (int i = 0; i < capCount; ++i)
                destination->vertices[written + i] = caps[i];
            destination->counts[destination->faceCount++] = capCount;
        }
        FaceList* swap = source;
        source = destination;
        destination = swap;
    }
    if (source->faceCount == 0)
        return;
    int total = 0;
    for (int face = 0; face < source->faceCount; ++face)
        total += source->counts[face];
    out.reserve(out.size() + size_t(total) * 2);
    int read = 0;
    for (int face = 0; face < source->faceCount; ++face)
        for (int i = 0; i < source->counts[face]; ++i)
        {
            const Vector3f& vertex = source->vertices[read++];
            out.push_back(vertex);
            Vector3f exitPoint;
            if (IntersectRayMinMaxBounds(-lightDirection, vertex, box, exitPoint))
                out.push_back(exitPoint);
        }
}

Sphere GetFrustumSliceBoundingSphere(const Vector3f corners[8])
{
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];
    Sphere sphere;
    // Corners 5 and 7 are opposite on the far face, so its diagonal is the diameter. This is
    // enough for a slice short for its width: far corners at (±4, ±3, 10) give a squared radius of
    // 25, and near ones at (±3.2, ±2.4, 8) lie within it at 16 + 4 = 20.
    sphere.center = (c5 + c7) * 0.5f;
    float sqrRadius = SqrMagnitude(c5 - sphere.center);
    if (SqrMagnitude(c0 - sphere.center) <= sqrRadius && SqrMagnitude(c3 - sphere.center) <= sqrRadius)
    {
        sphere.radius = std::sqrt(sqrRadius);
        return sphere;
    }
    sphere.center = (c0 + c3) * 0.5f;
    sqrRadius = SqrMagnitude(c0 - sphere.center);
    if (SqrMagnitude(c5 - sphere.center) <= sqrRadius && SqrMagnitude(c7 - sphere.center) <= sqrRadius)
    {
        sphere.radius = std::sqrt(sqrRadius);
        return sphere;
    }
    return CircumscribedSphere(c0, c3, c5, c7);
}

namespace
{
float Determinant4(const float m[4][4])
{
    Matrix4x4f matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix.Get(r, c) = m[r][c];
    return float(matrix.GetDeterminant());
}
} // namespace

// Cramer's rule on the sphere equation, one row a point. Putting the squared length in place of x,
// y or z, in the same column, gives the centre's components with the right signs. For (0,0,0),
// (2,0,0), (0,2,0) and (0,0,2), a is -8 and those three determinants are -16, so the centre is
// (1,1,1).
Sphere CircumscribedSphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3)
{
    const Vector3f p[4] = {p0, p1, p2, p3};
    float rowsA[4][4], rowsX[4][4], rowsY[4][4], rowsZ[4][4], rowsC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const float squared = SqrMagnitude(p[i]);
        const float a[4] = {p[i].x, p[i].y, p[i].z, 1.0f};
        const float x[4] = {squared, p[i].y, p[i].z, 1.0f};
        const float y[4] = {p[i].x, squared, p[i].z, 1.0f};
        const float z[4] = {p[i].x, p[i].y, squared, 1.0f};
        const float c[4] = {squared, p[i].x, p[i].y, p[i].z};
        for (int k = 0; k < 4; ++k)
        {
            rowsA[i][k] = a[k];
            rowsX[i][k] = x[k];
            rowsY[i][k] = y[k];
            rowsZ[i][k] = z[k];
            rowsC[i][k] = c[k];
        }
    }
    const float a = Determinant4(rowsA);
    Sphere sphere;
    if (a == 0.0f)
    {
        // Coplanar points: no sphere passes through them; the one round their
        // centre that holds all four.
        sphere.center = (p0 + p1 + p2 + p3) * 0.25f;
        for (const Vector3f& point : p)
            sphere.radius = std::fmax(sphere.radius, Magnitude(point - sphere.center));
        return sphere;
    }
    const float scale = 0.5f / a;
    sphere.center = Vector3f(Determinant4(rowsX), Determinant4(rowsY), Determinant4(rowsZ)) * scale;
    const float c = Determinant4(rowsC);
    // Rounding can push a tiny squared radius below zero; the clamp keeps the root from being NaN.
    sphere.radius = std::sqrt(std::fmax(SqrMagnitude(sphere.center) - c / a, 0.0f));
    return sphere;
}

void ClippedPolygonsScreenBounds(const Vector3f* vertices, const uint8_t* counts, uint8_t polygonCount,
                                 const Plane& plane, const Matrix4x4f& worldToClip, MinMaxBounds& bounds)
{
    enum { kScratch = 128 };
    Vector3f scratch[2 * kScratch];
    Vector3f caps[256];
    int read = 0, written = 0;
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const uint8_t count = counts[polygon];
        if (written + 2 * count > 2 * kScratch)
            break;
        uint8_t outCount = 0, capCount = 0;
        ClipPolygonByPlane(count, vertices + read, plane, outCount, scratch + written, capCount, caps);
        // Vertices past 128 are dropped: 120 kept and 10 new give 128. The other half of scratch
        // leaves room for the next clip, so a polygon of up to 64 vertices passes the size test
        // above.
        written = std::min(written + int(outCount), int(kScratch));
        read += count;
    }
    for (int i = 0; i < written; ++i)
    {
        Vector3f q;
        worldToClip.PerspectiveMultiplyPoint3(scratch[i], q);
        bounds.m_Min = MinVector3f(bounds.m_Min, q);
        bounds.m_Max = MaxVector3f(bounds.m_Max, q);
    }
    // Each side is clamped one way only, so a box wholly off screen ends with min above max: x
    // from 2 to 3 gives min 2, max 1. z is not clamped.
    bounds.m_Min.x = std::fmax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::fmax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::fmin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::fmin(bounds.m_Max.y, 1.0f);
}
