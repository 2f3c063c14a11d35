#pragma once

// NavMeshQuery: every question asked of a TiledNavMesh. Nearest polygon and
// closest points, polygon paths by a sliced A* search, corners by string
// pulling, movement along the surface, ray casts, the nearest wall, wall
// segments and the local neighbourhood.
//
// Contract:
// - Every operation validates the references it is given (invalid param) and
//   refuses non-finite positions (invalid param); a full node pool sets out
//   of nodes, a result cut to the caller's capacity buffer too small, a
//   search that ends short of its goal partial result.
// - No allocation after creation: the node pools and the open list are sized
//   by Create.
// - Not locked: one thread uses a query at a time. It only reads the mesh.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"
#include "Runtime/Navigation/Library/SearchNodePool.h"

class TiledNavMesh;

// Area costs (index = polygon area) and the include mask.
struct QueryFilter
{
    enum { kAreaCount = 32 };

    QueryFilter()
    {
        for (int i = 0; i < kAreaCount; ++i)
            areaCost[i] = 1.0f;
        includeMask = 0xffffffffu;
    }

    float GetAreaCost(int area) const { return areaCost[area & (kAreaCount - 1)]; }
    void SetAreaCost(int area, float cost) { areaCost[area & (kAreaCount - 1)] = cost; }
    uint32_t GetIncludeMask() const { return includeMask; }
    void SetIncludeMask(uint32_t mask) { includeMask = mask; }

    float areaCost[kAreaCount];
    uint32_t includeMask;
};

// Exact surface heights, supplied by the owner of the mesh. May be called
// from several threads at once.
class HeightProvider
{
public:
    virtual ~HeightProvider() {}
    virtual NavStatus GetHeight(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& position,
                                float* height) const = 0;
};

class NavMeshQuery
{
public:
    NavMeshQuery();
    ~NavMeshQuery();
    NavMeshQuery(const NavMeshQuery&) = delete;
    NavMeshQuery& operator=(const NavMeshQuery&) = delete;

    // The small 64-node pool always; with maxNodes > 0 the main pool and open
    // list of that many nodes too.
    NavStatus Init(const TiledNavMesh* mesh, int maxNodes);
    const TiledNavMesh* GetAttachedNavMesh() const { return m_Mesh; }
    void SetHeightProvider(const HeightProvider* provider) { m_HeightProvider = provider; }
    const HeightProvider* GetHeightProvider() const { return m_HeightProvider; }

    NavStatus FindNearestPoly(const Vector3f& centre, const Vector3f& extents, const QueryFilter* filter, PolygonRef* nearestRef,
                              Vector3f* nearestPoint) const;
    NavStatus ClosestPointOnPolyBoundary(PolygonRef ref, const Vector3f& point, Vector3f* closest) const;
    NavStatus ClosestPointOnPoly(PolygonRef ref, const Vector3f& point, Vector3f* closest) const;
    NavStatus GetPolyHeight(PolygonRef ref, const Vector3f& point, float* height) const;
    float GetPolyCost(PolygonRef ref, const QueryFilter* filter) const;
    bool PassFilter(PolygonRef ref, const QueryFilter* filter) const;
    uint32_t GetPolyFlags(PolygonRef ref) const;
    NavStatus GetPolyEdge(PolygonRef ref, int edge, Vector3f* a, Vector3f* b) const;
    NavStatus GetPortalPoints(PolygonRef from, PolygonRef to, float* left, float* right, uint8_t* fromType,
                              uint8_t* toType) const;

    // The sliced A* search.
    NavStatus InitSlicedFindPath(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                                 const QueryFilter* filter);
    NavStatus UpdateSlicedFindPath(int maxIterations, int* doneIterations);
    NavStatus FinalizeSlicedFindPath(PolygonRef* path, int* pathCount, int maxPath);
    NavStatus FinalizeSlicedFindPathPartial(const PolygonRef* existing, int existingCount, PolygonRef* path, int* pathCount,
                                            int maxPath);

    NavStatus FindStraightPath(const Vector3f& startPos, const Vector3f& endPos, const PolygonRef* path, int pathCount,
                               Vector3f* straightPath, uint8_t* straightPathFlags, PolygonRef* straightPathRefs,
                               int* straightPathCount, int maxStraightPath) const;

    NavStatus MoveAlongSurface(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter* filter,
                               Vector3f* resultPos, PolygonRef* visited, int* visitedCount, int maxVisited);

    // t is FLT_MAX when the end lies inside the polygons walked; hitPoint and
    // path may be null.
    NavStatus Raycast(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter* filter, float* t,
                      Vector3f* hitPoint, Vector3f* hitNormal, PolygonRef* path, int* pathCount, int maxPath) const;
    // hitHeight may be null.
    NavStatus RaycastWithCost(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter* filter,
                              float* t, Vector3f* hitNormal, uint32_t* lastFlags, float* cost, float* hitHeight) const;
    NavStatus FindDistanceToWall(PolygonRef startRef, const Vector3f& centre, const QueryFilter* filter, Vector3f* hitPoint,
                                 Vector3f* hitNormal, uint32_t* wallFlags);
    NavStatus FindLocalNeighbourhood(PolygonRef startRef, const Vector3f& centre, float radius, const QueryFilter* filter,
                                     PolygonRef* resultRefs, PolygonRef* resultParents, int* resultCount, int maxResult);
    // Segments of 6 floats (p, q); refs may be null.
    NavStatus GetPolyWallSegments(PolygonRef ref, const QueryFilter* filter, float* segments, PolygonRef* refs,
                                  int* segmentCount, int maxSegments) const;

    // The sliced search's state, for tests and the path queue.
    NavStatus GetSlicedStatus() const { return m_Query.status; }

private:
    struct SlicedQuery
    {
        NavStatus status;
        SearchNode* lastBestNode;
        float lastBestNodeCost;
        PolygonRef startRef, endRef;
        float startPos[3], endPos[3];
        const QueryFilter* filter;
    };

    void ClearSlicedQuery();
    bool IsValidSearchRef(PolygonRef ref) const;
    void ExpandSearchNeighbour(PolygonRef target, PolygonRef parentRef, PolygonRef currentRef, SearchNode* current);
    float HeuristicTo(PolygonRef ref, const float* endPos) const;
    bool PassFilterRaw(PolygonRef ref, const QueryFilter* filter) const;
    int WriteNodePath(SearchNode* node, PolygonRef* path, int maxPath, NavStatus& status);

    const TiledNavMesh* m_Mesh;
    const HeightProvider* m_HeightProvider;
    SlicedQuery m_Query;
    SearchNodePool m_TinyNodePool;
    SearchNodePool m_NodePool;
    SearchNodeQueue m_OpenList;
};

// A query in "Navigation" memory (null on any failure), and its release.
NavMeshQuery* CreateNavMeshQuery(const TiledNavMesh* mesh, int maxNodes);
void DestroyNavMeshQuery(NavMeshQuery* query);
