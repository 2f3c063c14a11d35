#pragma once

// Cutting carving boxes out of one navigation-mesh tile. Each box, grown by
// the size of the agent the tile was built for, becomes a convex hull of 6
// to 12 planes; every ground polygon a hull reaches is replaced by convex
// pieces of the polygon outside it, merged into polygons of at most 6
// vertices, linked to their neighbours and written as new tile data that
// replaces the tile under its old reference. Off-mesh connections are kept
// with their end points; border edges become portals again so that links to
// the neighbouring tiles are rebuilt when the tile is added.
//
// Coordinates are relative to the tile's centre and snapped to the 0.01 grid
// so that shared vertices of pieces match exactly. Main thread only; the
// mesh is changed only by CarveTile.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshCarving.h"

class TiledNavMesh;
struct NavMeshTile;

struct CarvePlane
{
    float normal[3];
    float d; // inside: normal . p + d <= 0
};

struct CarveHull
{
    enum { kMaxPlanes = 12 };
    CarvePlane planes[kMaxPlanes];
    int count = 0;
};

typedef std::vector<Vector3f> CarvePolygon;

struct CarvingPolygonSet
{
    struct Polygon
    {
        uint16_t neighbours[6]; // neighbour index + 1, 0 none
        uint16_t vertices[6];
        int32_t vertexCount;
        int32_t carved; // 0 a baked polygon, 1 made by carving
    };
    std::vector<Vector3f> vertices;
    std::vector<Polygon> polygons;
    std::vector<int32_t> sourcePolygon;

    // The index of an exactly equal vertex, else the appended one.
    int AddVertex(const Vector3f& v);

private:
    // Grid cells of the 0.01 grid to the first vertex there, filled on the
    // first AddVertex (equal quantised vertices share a cell).
    std::unordered_map<uint64_t, int> m_Lookup;
    size_t m_Indexed = 0;
};

struct CarveObstacle
{
    CarveShape shape;
    CarveBounds bounds;
};

float QuantizeCarveCoordinate(float v);
Vector3f QuantizeCarveVertex(const Vector3f& v);
// Degenerate on x/z: fewer than 3 vertices, no positive area, or an area
// tiny against the polygon's size.
bool IsDegenerateCarvePolygon(const CarvePolygon& polygon);
bool IsStrictlyConvexCarvePolygon(const CarvePolygon& polygon);

// False for a degenerate box axis (no hull).
bool BuildCarveHull(const float* matrix, const Vector3f& halfExtents, const CarveBounds& worldBounds, const Vector3f& tileCentre,
                    float agentRadius, float agentHeight, CarveHull& hull);
CarvePolygon ClipPolygonByPlane(const CarvePolygon& polygon, const CarvePlane& plane);
std::vector<CarvePolygon> SubtractConvexPolygon(const CarvePolygon& outer, const CarvePolygon& inner);
std::vector<CarvePolygon> MergeConvexPolygons(std::vector<CarvePolygon> pieces);
// New tile data in "Navigation" memory (null when memory runs out).
uint8_t* BuildCarvedTileData(const CarvingPolygonSet& set, const NavMeshTile& oldTile, const Vector3f& centre, int* dataSize);

// Carves slot `slotIndex` of the mesh with the obstacles in order. Nothing
// without tile data, without obstacles, or when no polygon is reached.
void CarveTile(TiledNavMesh& mesh, int slotIndex, const std::vector<CarveObstacle>& obstacles);
