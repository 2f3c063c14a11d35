#pragma once

// NavMeshCarving: the carving obstacles' records and the places the mesh
// must be restored at. Each frame (Update, run by the navigation manager
// before the crowd update) obstacles that moved beyond their threshold get
// their box captured again; every tile whose widened bounds meet a box is
// reloaded from the NavMesh's baked blob and carved by the boxes over it,
// every tile that only meets a dirty place is reloaded alone. Tiles are
// always baked data minus the current boxes, so carving never accumulates
// error. Owned by the navigation manager; main thread only.

#include <vector>

#include "Runtime/Navigation/NavMeshObstacle.h"

class NavMesh;
class TiledNavMesh;

struct CarveBounds
{
    float min[3];
    float max[3];
};

class NavMeshCarving
{
public:
    struct Record
    {
        CarveShape shape;
        CarveBounds bounds;
        NavMeshObstacle* obstacle;
    };

    void AddObstacle(NavMeshObstacle& obstacle);
    void RemoveObstacle(NavMeshObstacle& obstacle);
    // True when at least one tile was rebuilt.
    bool Update();
    // The same on a given asset (tests and benchmarks).
    bool Update(NavMesh& mesh);

    const std::vector<Record>& GetRecords() const { return m_Records; }
    const std::vector<CarveBounds>& GetDirtyBounds() const { return m_DirtyBounds; }

private:
    std::vector<Record> m_Records;
    std::vector<CarveBounds> m_DirtyBounds;
};

// The box of half extents at the origin transformed by the matrix, enclosed
// in an axis-aligned box.
CarveBounds ComputeCarveBounds(const CarveShape& shape);
