#pragma once

// Tessellation of closed 2D contours into convex pieces, for the polygon
// colliders: GLU's tessellator cuts the region the contours enclose by the
// odd winding rule (a point is inside when a ray from it crosses the
// contours an odd number of times, so overlaps of two paths are holes) into
// triangles, and a merge of our own joins neighbouring triangles into convex
// polygons of at most `maxVertices` corners, the way a polygon-mode
// tessellator does: an inner edge goes when the union of its two polygons is
// still convex at both ends of the edge (collinear corners allowed) and has
// no more corners than allowed. Which edges go depends on the order the
// triangles come in; the pieces always cover the region exactly.
//
// The result has the shape callers of polygon-mode tessellators expect: a
// vertex list and, per piece, `maxVertices` indices into it, unused slots
// set to kUndefinedIndex. Pieces run counter-clockwise.
//
// Contours are copied when added; nothing is kept between tessellations but
// the capacity of the buffers. Non-finite points are not added. Any thread,
// one tessellator per thread.

#include <cstddef>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"

class PolygonTessellator2D
{
public:
    static constexpr int kUndefinedIndex = -1;

    // A closed contour (the last point joins the first); contours of fewer
    // than 3 points enclose nothing and are ignored.
    void AddContour(const Vector2f* points, int count);
    // Tessellates every contour added since the last call (and forgets
    // them); the number of pieces, 0 when the region is empty or the
    // tessellator failed. `maxVertices` is 3 or more.
    int Tessellate(int maxVertices);

    int GetElementCount() const { return m_ElementCount; }
    // GetElementCount() x maxVertices indices.
    const int* GetElements() const { return m_Elements.data(); }
    const Vector2f* GetVertices() const { return m_Vertices.data(); }
    int GetVertexCount() const { return int(m_Vertices.size()); }

private:
    std::vector<double> m_Coordinates; // x, y, z of every added point
    std::vector<size_t> m_ContourEnds; // one past each contour's last point
    std::vector<Vector2f> m_Vertices;
    std::vector<int> m_Elements;
    int m_ElementCount = 0;
};
