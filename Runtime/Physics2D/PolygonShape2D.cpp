/*
 * Rehearses on plain points how the library builds a polygon, so that unusable input yields false
 * before b2PolygonShape::Set sees it. Close points are welded, the rest are wrapped into a hull,
 * and the hull's edges and area are checked. Each stage works on the previous one's result, and
 * the input is not modified.
 */
#include "Runtime/Physics2D/PolygonShape2D.h"

#include <cmath>

namespace
{
const int kMaxPolygonVertices = 8;
// The weld compares squared distances with half the library's linear slop
// (0.005), as the library version the engine was made for did.
const float kWeldDistanceSquared = 0.0025f;
const float kEpsilon = 1.1920929e-7f;
const float kEpsilonSquared = 1.4210855e-14f;

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float LengthSquared(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}
} // namespace

bool IsValidPolygonShape2D(const Vector2f* points, int count)
{
    if (count < 3 || count > kMaxPolygonVertices)
        return false;

    Vector2f kept[kMaxPolygonVertices];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int j = 0; j < keptCount; ++j)
        {
            // Squared lengths are compared, so the weld distance is 0.05: points 0.04 apart
            // (0.0016) merge, points 0.06 apart (0.0036) both stay.
            if (LengthSquared(points[i] - kept[j]) < kWeldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // The start: the largest x, on equal x the smaller y (the earlier point
    // keeps a full tie).
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }

    // Gift wrapping, counter-clockwise.
    int hull[kMaxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // This bounds the hull array and ends a wrap that never returns to its start; a closed
        // hull of 8 has already left the loop.
        if (hullCount == kMaxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int next = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const Vector2f r = kept[next] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            const float c = Cross(r, v);
            // A negative cross product puts j to the right of the current edge, so j is farther
            // out. On a straight line the farther point wins, which leaves middle points out of
            // the hull.
            if (c < 0.0f || (c == 0.0f && LengthSquared(v) > LengthSquared(r)))
                next = j;
        }
        current = next;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;

    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        // Written as a negation so that a length that is not a number fails too.
        if (!(LengthSquared(b - a) > kEpsilonSquared))
            return false;
        area += 0.5f * Cross(a, b);
    }
    return std::isfinite(area) && area > kEpsilon;
}
