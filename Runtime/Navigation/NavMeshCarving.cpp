/*
 * Obstacles register a record here and get back its index, which lets removal find the record
 * without a search. An update recaptures the boxes of obstacles that ask for it, then walks the
 * tiles and rebuilds those met by a current box or by a place one has left. The dirty list links
 * the two: moves and removals add to it, and an update that reaches the tile stage empties it.
 */
#include "Runtime/Navigation/NavMeshCarving.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/TileCarving.h"

namespace
{
bool Overlaps(const CarveBounds& a, const CarveBounds& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.min[i] < b.max[i] && b.min[i] < a.max[i]))
            return false;
    return true;
}
} // namespace

CarveBounds ComputeCarveBounds(const CarveShape& shape)
{
    CarveBounds bounds;
    const float* m = shape.matrix;
    for (int i = 0; i < 3; ++i)
    {
        // Centre plus the absolute extent along each matrix row.
        const float centre = m[12 + i];
        // Absolute values keep rotated axes from cancelling out. Unit extents turned 45 degrees
        // about Y give 0.707 + 0.707 = 1.414 along X.
        const float extent = std::fabs(m[i]) * shape.extents.x + std::fabs(m[4 + i]) * shape.extents.y +
                             std::fabs(m[8 + i]) * shape.extents.z;
        bounds.min[i] = centre - extent;
        bounds.max[i] = centre + extent;
    }
    return bounds;
}

void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle)
{
    Record record {};
    record.obstacle = &obstacle;
    obstacle.SetCarvingIndex(int(m_Records.size()));
    m_Records.push_back(record);
}

void NavMeshCarving::RemoveObstacle(NavMeshObstacle& obstacle)
{
    const int index = obstacle.GetCarvingIndex();
    if (index < 0 || size_t(index) >= m_Records.size())
        return;
    // Saved before the swap below overwrites the record, so the next update can restore the tiles
    // under it.
    m_DirtyBounds.push_back(m_Records[size_t(index)].bounds);
    m_Records[size_t(index)] = m_Records.back();
    m_Records[size_t(index)].obstacle->SetCarvingIndex(index);
    m_Records.pop_back();
    // Must come last: when the removed record is also the back one, the line above has just given
    // this obstacle its old index again.
    obstacle.SetCarvingIndex(-1);
}

bool NavMeshCarving::Update()
{
    NavMesh* mesh = GetSceneNavMesh();
    // Without a mesh nothing is captured and the dirty places wait for a later call.
    return mesh ? Update(*mesh) : false;
}

bool NavMeshCarving::Update(NavMesh& navMesh)
{
    bool changed = false;
    for (Record& record : m_Records)
    {
        if (!record.obstacle->NeedsCarveUpdate())
            continue;
        // The old box has to be queued before the capture replaces it, or the hole left behind
        // would stay.
        m_DirtyBounds.push_back(record.bounds);
        record.obstacle->CaptureCarveShape(record.shape);
        record.bounds = ComputeCarveBounds(record.shape);
        changed = true;
    }
    if (!changed && m_DirtyBounds.empty())
        return false;
    TiledNavMesh* mesh = navMesh.GetTiledNavMesh();
    bool rebuilt = false;
    if (mesh)
    {
        const dynamic_array<UInt8>& blob = navMesh.GetMeshData();
        std::vector<CarveObstacle> obstacles;
        for (int i = 0; i < mesh->GetMaxTiles(); ++i)
        {
            const NavMeshTile* tile = mesh->GetTile(i);
            if (!tile->header)
                continue;
            const NavMeshTileHeader& h = *tile->header;
            const float r = h.agentRadius;
            const CarveBounds tileBounds {{h.bmin[0] - r, h.bmin[1], h.bmin[2] - r}, {h.bmax[0] + r, h.bmax[1] + r, h.bmax[2] + r}};
            obstacles.clear();
            for (const Record& record : m_Records)
                if (Overlaps(record.bounds, tileBounds))
                    obstacles.push_back({record.shape, record.bounds});
            // Reloading drops every cut in the tile, so all boxes over it are gathered, including
            // those that did not move.
            bool restore = !obstacles.empty();
            for (size_t d = 0; !restore && d < m_DirtyBounds.size(); ++d)
                restore = Overlaps(m_DirtyBounds[d], tileBounds);
            if (!restore)
                continue;
            mesh->ReloadTileFromSet(blob.data(), int(blob.size()), i);
            rebuilt = true;
            if (!obstacles.empty())
                CarveTile(*mesh, i, obstacles);
        }
    }
    m_DirtyBounds.clear();
    return rebuilt;
}
