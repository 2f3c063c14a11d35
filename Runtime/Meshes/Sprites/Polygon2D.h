#pragma once

// Polygon2D: the ordered list of closed paths a 2D polygon collider keeps,
// each a list of points. Its owner stores it; this class only edits it.
// Main thread only.

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Sprite;

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;

    // The default: one path of the four points (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();

    void Reset();
    // New paths are empty; surplus paths are freed.
    void SetPathCount(int count);
    int GetPathCount() const { return int(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[size_t(index)]; }
    // Index 0 on an empty polygon first makes one path; any other index
    // outside the list is the error "Failed setting path. Index is out of
    // bounds." and changes nothing.
    void SetPath(int index, const Path& points);
    // One path holding the points.
    void SetPoints(const Vector2f* points, int count);
    void Clear() { m_Paths.clear(); }
    // The sum of the paths' point counts.
    int GetTotalPointCount() const;

    // Stored as "m_Paths": per path its points.
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

    // The sprite's outline (extrude 0, which the generator takes as 1),
    // moved by the offset.
    void GenerateFromSprite(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance,
                            bool holeDetection);

private:
    std::vector<Path> m_Paths;
};
