// Queries over the tiled mesh: closest points and heights, the polygon data
// the searches need, and the sliced A* search. The string pulling, surface
// moves, ray casts and local searches are in NavMeshQueryWalks.cpp.
//
// Notes on the A* search: nodes stand for polygons (or runtime connections);
// a node's position is a point on the portal it was entered by, the
// projection of its parent's position onto that portal kept 5 % away from
// either end, so that paths hug corners less than edge midpoints would. The
// heuristic is scaled by 0.999 so that it never quite reaches the true cost.

#include "Runtime/Navigation/Library/NavMeshQuery.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

using namespace NavGeometry;

namespace
{
const float kHeuristicScale = 0.999f;

// Keeps the nearest polygon that passes the filter, with its surface point.
class NearestPolygonHeightCollector : public PolygonQueryCallback
{
public:
    // The centre is held as a pointer, not copied, so it must outlive the collector.
    NearestPolygonHeightCollector(const NavMeshQuery& query, const TiledNavMesh& mesh, const float* centre,
                                  const QueryFilter* filter)
        : m_Query(query), m_Mesh(mesh), m_Centre(centre), m_Filter(filter)
    {
    }

    // The best result lives in the members, so it carries over from one batch of polygons to the
    // next. On equal distances the polygon seen first stays.
    void ProcessPolygons(const NavMeshTile* tile, const NavMeshPolygon* const* polys, const PolygonRef* refs, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const NavMeshPolygon* poly = polys[i];
            // Connections are skipped: a nearest polygon is always ground.
            if (poly->GetType() != kPolygonTypeGround || (poly->flags & m_Filter->includeMask) == 0)
                continue;
            Vector3f closest;
            m_Query.ClosestPointOnPoly(refs[i], Vector3f(m_Centre), &closest);
            const float d = DistanceSqr(m_Centre, closest.GetPtr());
            if (d < m_NearestDistanceSqr)
            {
                m_NearestPoint = closest;
                m_NearestDistanceSqr = d;
                m_NearestRef = refs[i];
            }
        }
    }

    const NavMeshQuery& m_Query;
    const TiledNavMesh& m_Mesh;
    const float* m_Centre;
    const QueryFilter* m_Filter;
    // The first accepted polygon beats this start value; a ref still 0 at the end means that none
    // was found.
    float m_NearestDistanceSqr = FLT_MAX;
    Vector3f m_NearestPoint;
    PolygonRef m_NearestRef = 0;
};

// Vertices keep the polygon's order, so edge k of the copy is edge k of the polygon. The buffer
// must hold three floats for each vertex.
int CollectPolygonVerts(const NavMeshTile* tile, const NavMeshPolygon* poly, float* verts)
{
    for (int i = 0; i < poly->vertCount; ++i)
        Copy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    return poly->vertCount;
}
} // namespace

// Builds the object inside a block from NavAllocate, so it must be released with
// DestroyNavMeshQuery and not with delete. Returns null when either the allocation or Init fails.
NavMeshQuery* CreateNavMeshQuery(const TiledNavMesh* mesh, int maxNodes)
{
    void* memory = NavAllocate(sizeof(NavMeshQuery));
    if (!memory)
        return nullptr;
    NavMeshQuery* query = new (memory) NavMeshQuery();
    if (NavStatusFailed(query->Init(mesh, maxNodes)))
    {
        DestroyNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void DestroyNavMeshQuery(NavMeshQuery* query)
{
    if (!query)
        return;
    // The destructor is called by hand because NavFree releases only the raw block.
    query->~NavMeshQuery();
    NavFree(query);
}

// m_Mesh stays null until Init, and the query methods use it without a check, so Init has to
// succeed first.
NavMeshQuery::NavMeshQuery() : m_Mesh(nullptr), m_HeightProvider(nullptr), m_Query()
{
    ClearSlicedQuery();
}

NavMeshQuery::~NavMeshQuery() {}

// With maxNodes 0 only the small pool is set up and success is returned early; InitSlicedFindPath
// then refuses to start on a node pool that has no nodes.
NavStatus NavMeshQuery::Init(const TiledNavMesh* mesh, int maxNodes)
{
    if (!mesh || maxNodes < 0 || maxNodes > 65534)
        return kNavStatusFailure | kNavStatusInvalidParam;
    m_Mesh = mesh;
    // The small pool is created once; a repeated Init only clears it.
    if (!m_TinyNodePool.GetMaxNodes() && !m_TinyNodePool.Init(64, 32))
        return kNavStatusFailure | kNavStatusOutOfMemory;
    m_TinyNodePool.Clear();
    if (maxNodes == 0)
        return kNavStatusSuccess;
    // The bucket count is the smallest power of two not below maxNodes / 4: 1000 nodes give 250,
    // so 256 buckets. Fewer than 8 nodes give a single bucket.
    uint32_t buckets = 1;
    while (buckets < uint32_t(maxNodes / 4))
        buckets <<= 1;
    if (!m_NodePool.Init(maxNodes, int(buckets)) || !m_OpenList.Init(maxNodes))
        return kNavStatusFailure | kNavStatusOutOfMemory;
    return kNavStatusSuccess;
}

// Drops the search state, including the filter and node pointers, but leaves the node pool and
// open list alone; InitSlicedFindPath clears those when a search really starts.
void NavMeshQuery::ClearSlicedQuery()
{
    m_Query.status = 0;
    m_Query.lastBestNode = nullptr;
    m_Query.lastBestNodeCost = 0.0f;
    m_Query.startRef = m_Query.endRef = 0;
    Set(m_Query.startPos, 0.0f, 0.0f, 0.0f);
    Set(m_Query.endPos, 0.0f, 0.0f, 0.0f);
    m_Query.filter = nullptr;
}

// Finding nothing is still a success: nearestRef is then 0 and nearestPoint is not written, so
// callers must test the ref and not just the status.
NavStatus NavMeshQuery::FindNearestPoly(const Vector3f& centre, const Vector3f& extents, const QueryFilter* filter,
                                        PolygonRef* nearestRef, Vector3f* nearestPoint) const
{
    if (!nearestRef || !filter)
        return kNavStatusFailure | kNavStatusInvalidParam;
    *nearestRef = 0;
    NearestPolygonHeightCollector collector(*this, *m_Mesh, centre.GetPtr(), filter);
    const NavStatus status = m_Mesh->QueryPolygons(centre, extents, &collector);
    if (NavStatusFailed(status))
        return status;
    *nearestRef = collector.m_NearestRef;
    if (nearestPoint && collector.m_NearestRef)
        *nearestPoint = collector.m_NearestPoint;
    return kNavStatusSuccess;
}

// A point inside the outline in x and z comes back unchanged, y included. Otherwise the result
// lies on the nearest edge, with y interpolated along that edge and not taken from the detail
// surface.
NavStatus NavMeshQuery::ClosestPointOnPolyBoundary(PolygonRef ref, const Vector3f& point, Vector3f* closest) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)) || !IsFinite3(point.GetPtr()))
        return kNavStatusFailure | kNavStatusInvalidParam;
    float verts[kNavMeshMaxVertsPerPoly * 3];
    float edged[kNavMeshMaxVertsPerPoly];
    float edget[kNavMeshMaxVertsPerPoly];
    const int nv = CollectPolygonVerts(tile, poly, verts);
    if (nv == 0)
        return kNavStatusFailure | kNavStatusInvalidParam;
    // The edge distances are in x and z only, so a polygon far above or below the point is treated
    // like one at its level.
    const bool inside = DistancePointPolygonEdges2D(point.GetPtr(), verts, nv, edged, edget);
    if (inside)
    {
        *closest = point;
        return kNavStatusSuccess;
    }
    float best = edged[0];
    int imin = 0;
    for (int i = 1; i < nv; ++i)
    {
        if (edged[i] < best)
        {
            best = edged[i];
            imin = i;
        }
    }
    // edget holds the clamped position along edge imin, so this needs no second projection; the
    // modulo joins the last vertex to the first.
    const float* va = &verts[imin * 3];
    const float* vb = &verts[((imin + 1) % nv) * 3];
    Lerp(closest->GetPtr(), va, vb, edget[imin]);
    return kNavStatusSuccess;
}

// Picks the height source by kind: a connection is interpolated between its ends, a height
// provider takes over for ground when one is set, and otherwise the tile's detail triangles are
// searched. Except through the provider, height is not written on failure.
NavStatus NavMeshQuery::GetPolyHeight(PolygonRef ref, const Vector3f& point, float* height) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (poly->GetType() == kPolygonTypeOffMeshConnection)
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        const float d0 = Distance(point.GetPtr(), v0);
        const float d1 = Distance(point.GetPtr(), v1);
        // The ratio of the distances to both ends sets the height. With ends at y 1 and 3 and
        // distances 1 and 3, the result is 1 + 1/4 * 2 = 1.5. The sum is zero only when both ends
        // coincide with the point, which would otherwise divide by zero.
        const float sum = d0 + d1;
        *height = sum > 0.0f ? v0[1] + d0 / sum * (v1[1] - v0[1]) : v0[1];
        return kNavStatusSuccess;
    }
    if (m_HeightProvider)
        return m_HeightProvider->GetHeight(tile, poly, point, height);
    // Without a provider such a tile cannot be answered here; ClosestPointOnPoly tests the same
    // flag to fall back on the polygon's own corners.
    if (tile->header->flags & TileHeaderFlagHeightMesh)
        return kNavStatusFailure;
    // Detail meshes run parallel to the polygons, so the polygon's index in its tile also selects
    // its detail mesh.
    const int ip = int(poly - tile->polys);
    const NavMeshDetailMesh* dm = &tile->detailMeshes[ip];
    for (int j = 0; j < dm->triCount; ++j)
    {
        const uint16_t* t = &tile->detailTris[(dm->triBase + j) * kNavMeshDetailTriStride];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
        {
            // Indices below vertCount name the polygon's own corners and the rest its extra detail
            // vertices. With 4 corners, index 5 is the entry at vertBase + 1.
            if (t[k] < poly->vertCount)
                v[k] = &tile->verts[poly->verts[t[k]] * 3];
            else
                v[k] = &tile->detailVerts[(dm->vertBase + (t[k] - poly->vertCount)) * 3];
        }
        float h;
        if (HeightOnTriangle(point.GetPtr(), v[0], v[1], v[2], h))
        {
            *height = h;
            return kNavStatusSuccess;
        }
    }
    return kNavStatusFailure | kNavStatusInvalidParam;
}

// Clamps the point to the outline in x and z first, then replaces y by the surface height. For a
// connection the result is the nearer end, not a point between the ends.
NavStatus NavMeshQuery::ClosestPointOnPoly(PolygonRef ref, const Vector3f& point, Vector3f* closest) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)) || !IsFinite3(point.GetPtr()))
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (poly->GetType() == kPolygonTypeOffMeshConnection)
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        const bool first = DistanceSqr(point.GetPtr(), v0) < DistanceSqr(point.GetPtr(), v1);
        *closest = Vector3f(first ? v0 : v1);
        return kNavStatusSuccess;
    }
    ClosestPointOnPolyBoundary(ref, point, closest);
    float h;
    if (!NavStatusFailed(GetPolyHeight(ref, *closest, &h)))
    {
        closest->y = h;
    }
    else if (tile->header->flags & TileHeaderFlagHeightMesh)
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        // Splits the convex polygon into a fan around vertex 0; a quad is tried as 0, 1, 2 and
        // then 0, 2, 3. If no triangle matches, y keeps the value from the boundary step and the
        // call still succeeds.
        for (int i = 2; i < poly->vertCount; ++i)
        {
            if (HeightOnTriangle(closest->GetPtr(), v0, &tile->verts[poly->verts[i - 1] * 3], &tile->verts[poly->verts[i] * 3], h))
            {
                closest->y = h;
                break;
            }
        }
    }
    return kNavStatusSuccess;
}

// The value is a factor that ExpandSearchNeighbour multiplies by distance, not a fixed charge. A
// connection's override replaces the area cost when it is zero or more; a negative one means the
// area cost applies. An unknown ref gets FLT_MAX.
float NavMeshQuery::GetPolyCost(PolygonRef ref, const QueryFilter* filter) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (!NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
    {
        if (poly->GetType() == kPolygonTypeOffMeshConnection)
        {
            const OffMeshConnection* con = m_Mesh->GetOffMeshConnectionByRef(ref);
            if (con && con->costOverride >= 0.0f)
                return con->costOverride;
        }
        return filter->GetAreaCost(poly->GetArea());
    }
    if (const DynamicOffMeshLink* record = m_Mesh->GetDynamicOffMeshLink(ref))
        return record->costOverride >= 0.0f ? record->costOverride : filter->GetAreaCost(int(record->area));
    return FLT_MAX;
}

// Uses the filter without a null check, so callers must have tested it, as InitSlicedFindPath and
// PassFilter do.
bool NavMeshQuery::PassFilterRaw(PolygonRef ref, const QueryFilter* filter) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (!NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return (poly->flags & filter->includeMask) != 0;
    // A runtime connection: its area and whether it still has links.
    if (const DynamicOffMeshLink* record = m_Mesh->GetDynamicOffMeshLink(ref))
        return (record->areaMask & filter->includeMask) != 0 && record->firstLink != -1;
    return false;
}

bool NavMeshQuery::PassFilter(PolygonRef ref, const QueryFilter* filter) const
{
    return filter && PassFilterRaw(ref, filter);
}

// A ref that names no tile polygon gives 0xffff, all sixteen low bits set, and not zero.
uint32_t NavMeshQuery::GetPolyFlags(PolygonRef ref) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return 0xffff;
    return poly->flags;
}

// Edge k joins vertex k to k + 1, the last edge wrapping to vertex 0. Neither output is written on
// failure.
NavStatus NavMeshQuery::GetPolyEdge(PolygonRef ref, int edge, Vector3f* a, Vector3f* b) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (edge < 0 || edge >= poly->vertCount)
        return kNavStatusFailure;
    *a = Vector3f(&tile->verts[poly->verts[edge] * 3]);
    *b = Vector3f(&tile->verts[poly->verts[(edge + 1) % poly->vertCount] * 3]);
    return kNavStatusSuccess;
}

// Finds the opening through which from leads to to. Between two ground polygons it is the shared
// part of an edge; where a connection is involved it shrinks to one point, with left equal to
// right. The link must be present on the from side.
NavStatus NavMeshQuery::GetPortalPoints(PolygonRef from, PolygonRef to, float* left, float* right, uint8_t* fromType,
                                        uint8_t* toType) const
{
    const DynamicOffMeshLink* fromRecord = m_Mesh->GetDynamicOffMeshLink(from);
    const DynamicOffMeshLink* toRecord = m_Mesh->GetDynamicOffMeshLink(to);
    const NavMeshTile* fromTile = nullptr;
    const NavMeshPolygon* fromPoly = nullptr;
    const NavMeshTile* toTile = nullptr;
    const NavMeshPolygon* toPoly = nullptr;
    const bool fromIsPoly = !NavStatusFailed(m_Mesh->GetTileAndPolyByRef(from, &fromTile, &fromPoly));
    const bool toIsPoly = !NavStatusFailed(m_Mesh->GetTileAndPolyByRef(to, &toTile, &toPoly));
    if ((!fromIsPoly && !fromRecord) || (!toIsPoly && !toRecord))
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (fromType)
        *fromType = fromIsPoly ? fromPoly->GetType() : kPolygonTypeOffMeshConnection;
    if (toType)
        *toType = toIsPoly ? toPoly->GetType() : kPolygonTypeOffMeshConnection;

    // Runtime connections keep their links in a separate table, so the tile links below cannot
    // describe them.
    if (fromRecord || toRecord)
    {
        const DynamicLinkTable* table = nullptr;
        for (int i = m_Mesh->GetFirstDynamicLink(from, &table); i != -1; i = table->links[i].next)
        {
            if (table->links[i].ref != to)
                continue;
            const DynamicOffMeshLink* record = fromRecord ? fromRecord : toRecord;
            // The link's edge value tells which end of the connection is touched, 0 for the start.
            // That holds in both directions, so the same test serves whether the connection is
            // being entered or left.
            const float* p = table->links[i].edge == 0 ? record->startPos : record->endPos;
            Copy(left, p);
            Copy(right, p);
            return kNavStatusSuccess;
        }
        return kNavStatusFailure;
    }

    const NavMeshLink* link = nullptr;
    for (int i = fromPoly->firstLink; i != kNavMeshNullLink; i = fromTile->links[i].next)
    {
        if (fromTile->links[i].ref == to)
        {
            link = &fromTile->links[i];
            break;
        }
    }
    if (!link)
        return kNavStatusFailure | kNavStatusInvalidParam;

    // On a link that leaves a connection, edge is the index of the connection's vertex.
    if (fromPoly->GetType() == kPolygonTypeOffMeshConnection)
    {
        if (link->edge >= fromPoly->vertCount)
            return kNavStatusFailure | kNavStatusInvalidParam;
        const float* v = &fromTile->verts[fromPoly->verts[link->edge] * 3];
        Copy(left, v);
        Copy(right, v);
        return kNavStatusSuccess;
    }
    if (toPoly->GetType() == kPolygonTypeOffMeshConnection)
    {
        // The forward link's edge refers to the ground polygon, so the end of the connection has
        // to be read from the link leading back.
        for (int i = toPoly->firstLink; i != kNavMeshNullLink; i = toTile->links[i].next)
        {
            if (toTile->links[i].ref == from)
            {
                const int v = toTile->links[i].edge;
                if (v >= toPoly->vertCount)
                    break;
                Copy(left, &toTile->verts[toPoly->verts[v] * 3]);
                Copy(right, &toTile->verts[toPoly->verts[v] * 3]);
                return kNavStatusSuccess;
            }
        }
        return kNavStatusFailure | kNavStatusInvalidParam;
    }

    if (link->edge >= fromPoly->vertCount)
        return kNavStatusFailure | kNavStatusInvalidParam;
    const float* v0 = &fromTile->verts[fromPoly->verts[link->edge] * 3];
    const float* v1 = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
    Copy(left, v0);
    Copy(right, v1);
    // A link across a tile side may cover only part of the edge, stored in steps of 1/255. A bmin
    // of 51 and a bmax of 204 on an edge 10 long give the stretch from 2 to 8. The clamps stop
    // rounding from passing the edge's ends.
    if (link->side != kNavMeshSideNone && (link->bmin != 0 || link->bmax != 255))
    {
        const float s = 1.0f / 255.0f;
        const float tmin = link->bmin * s;
        const float tmax = link->bmax * s;
        Lerp(left, v0, v1, tmin < 0.0f ? 0.0f : tmin);
        Lerp(right, v0, v1, tmax > 1.0f ? 1.0f : tmax);
    }
    return kNavStatusSuccess;
}

// Search nodes may stand for either kind of ref, so both lookups are needed.
bool NavMeshQuery::IsValidSearchRef(PolygonRef ref) const
{
    return m_Mesh->IsValidPolyRef(ref) || m_Mesh->GetDynamicOffMeshLink(ref) != nullptr;
}

// Measures from the closest point of the polygon, not from the node's position, so a ref gets the
// same estimate whichever way it was reached. A polygon that covers the end in x and z scores 0,
// whatever its height.
float NavMeshQuery::HeuristicTo(PolygonRef ref, const float* endPos) const
{
    if (const DynamicOffMeshLink* record = m_Mesh->GetDynamicOffMeshLink(ref))
    {
        const float d0 = Distance(endPos, record->startPos);
        const float d1 = Distance(endPos, record->endPos);
        return d0 < d1 ? d0 : d1;
    }
    Vector3f closest;
    // Zero never overstates the remaining cost, so a failed lookup cannot hide a better route.
    if (NavStatusFailed(ClosestPointOnPolyBoundary(ref, Vector3f(endPos), &closest)))
        return 0.0f;
    return Distance(closest.GetPtr(), endPos) * kHeuristicScale;
}

// Starts a search that UpdateSlicedFindPath advances and one of the finalize calls ends. Both ends
// must be tile polygons, not runtime connections, and the start must pass the filter. The filter
// is kept by pointer and must stay alive until the search is finalized.
NavStatus NavMeshQuery::InitSlicedFindPath(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos,
                                           const Vector3f& endPos, const QueryFilter* filter)
{
    ClearSlicedQuery();
    m_Query.status = kNavStatusFailure;
    m_Query.startRef = startRef;
    m_Query.endRef = endRef;
    Copy(m_Query.startPos, startPos.GetPtr());
    Copy(m_Query.endPos, endPos.GetPtr());
    m_Query.filter = filter;
    if (!startRef || !endRef || !filter || !m_Mesh->IsValidPolyRef(startRef) || !m_Mesh->IsValidPolyRef(endRef) ||
        !IsFinite3(startPos.GetPtr()) || !IsFinite3(endPos.GetPtr()) || !m_NodePool.GetMaxNodes())
        return m_Query.status = kNavStatusFailure | kNavStatusInvalidParam;
    if (!PassFilterRaw(startRef, filter))
        return m_Query.status = kNavStatusFailure;
    // No search is needed, so this is already a success; the finalize calls recognise equal refs
    // and write a path of one polygon.
    if (startRef == endRef)
        return m_Query.status = kNavStatusSuccess;

    // The open list points at nodes in the pool, so the two are cleared together.
    m_NodePool.Clear();
    m_OpenList.Clear();
    SearchNode* startNode = m_NodePool.GetNode(startRef);
    Copy(startNode->pos, startPos.GetPtr());
    // Plain assignment also sets the parent index to 0, which marks the start of the chain.
    startNode->parentAndFlags = SearchNode::kOpen;
    startNode->cost = 0.0f;
    startNode->total = HeuristicTo(startRef, m_Query.endPos);
    startNode->id = startRef;
    m_OpenList.Push(startNode);
    m_Query.status = kNavStatusInProgress;
    // Starting with the start node means there is a partial path to return even if nothing else is
    // reached.
    m_Query.lastBestNode = startNode;
    m_Query.lastBestNodeCost = startNode->total;
    return m_Query.status;
}

// Offers one neighbour of current to the search and keeps the route if it is cheaper than the
// known one. Skipping the parent avoids stepping straight back.
void NavMeshQuery::ExpandSearchNeighbour(PolygonRef target, PolygonRef parentRef, PolygonRef currentRef, SearchNode* current)
{
    if (!target || target == parentRef || !PassFilterRaw(target, m_Query.filter))
        return;
    SearchNode* neighbour = m_NodePool.GetNode(target);
    if (!neighbour)
    {
        // The flag is added to the running status: the search goes on with the nodes it has, and
        // the final status carries the warning.
        m_Query.status |= kNavStatusOutOfNodes;
        return;
    }
    // The position is chosen when the node is first reached and stays fixed if a cheaper parent
    // turns up later.
    if ((neighbour->parentAndFlags & (SearchNode::kOpen | SearchNode::kClosed)) == 0)
    {
        float left[3], right[3];
        if (NavStatusFailed(GetPortalPoints(currentRef, target, left, right, nullptr, nullptr)))
            return;
        if (DistanceSqr(left, right) > 0.0001f)
        {
            float t;
            DistancePointSegmentSquared2D(current->pos, left, right, t);
            // On a portal 10 long, a projection falling at the very end is moved to 0.5 from it.
            Lerp(neighbour->pos, left, right, Clamp(t, 0.05f, 0.95f));
        }
        else
        {
            Copy(neighbour->pos, left);
        }
    }

    const float* endPos = m_Query.endPos;
    // The stretch from entry point to entry point lies in the current polygon, so that polygon's
    // factor applies.
    float cost = current->cost + GetPolyCost(currentRef, m_Query.filter) * Distance(current->pos, neighbour->pos);
    float heuristic;
    if (target == m_Query.endRef)
    {
        // The last leg inside the end polygon is added here, so this node's total is the cost of
        // the whole route. With 6 so far, a factor of 2 and a distance of 1.5, the total is 9.
        cost += GetPolyCost(target, m_Query.filter) * Distance(neighbour->pos, endPos);
        heuristic = 0.0f;
    }
    else
    {
        heuristic = HeuristicTo(target, endPos);
    }
    // Remembers the node with the smallest estimate to the end, which becomes the target of a
    // partial path. The route's own cost plays no part.
    if (heuristic < m_Query.lastBestNodeCost)
    {
        m_Query.lastBestNodeCost = heuristic;
        m_Query.lastBestNode = neighbour;
    }
    const float total = cost + heuristic;
    // Written as a negated comparison so that an equal total, or one that is not a number, leaves
    // the known route in place.
    if ((neighbour->IsOpen() || neighbour->IsClosed()) && !(neighbour->total > total))
        return;
    neighbour->SetParent(m_NodePool.GetNodeIndex(current));
    neighbour->cost = cost;
    neighbour->total = total;
    // A closed node reached more cheaply is opened again, so that its neighbours are reconsidered
    // with the lower cost.
    neighbour->ClearClosed();
    if (neighbour->IsOpen())
    {
        // The node is already in the list and its total has just changed, so its place is updated;
        // a push would enter it twice.
        m_OpenList.Modify(neighbour);
    }
    else
    {
        neighbour->SetOpen();
        m_OpenList.Push(neighbour);
    }
}

// Runs up to maxIterations node expansions and keeps the state for the next call; the caller
// repeats it while the status is in progress. doneIterations may be null.
NavStatus NavMeshQuery::UpdateSlicedFindPath(int maxIterations, int* doneIterations)
{
    int iterations = 0;
    if (!NavStatusInProgress(m_Query.status))
    {
        if (doneIterations)
            *doneIterations = 0;
        return m_Query.status;
    }
    // The mesh can change between calls, so both ends are checked again before any work.
    if (!m_Mesh->IsValidPolyRef(m_Query.startRef) || !m_Mesh->IsValidPolyRef(m_Query.endRef))
    {
        m_Query.status = kNavStatusFailure;
        if (doneIterations)
            *doneIterations = 0;
        return m_Query.status;
    }
    while (iterations < maxIterations && !m_OpenList.Empty())
    {
        ++iterations;
        SearchNode* best = m_OpenList.Pop();
        best->ClearOpen();
        best->SetClosed();
        // The search finishes when the end is popped as the cheapest open node, not when it is
        // first seen, because a cheaper route may still turn up until then.
        if (best->id == m_Query.endRef)
        {
            m_Query.lastBestNode = best;
            m_Query.status = kNavStatusSuccess | (m_Query.status & kNavStatusDetailMask);
            if (doneIterations)
                *doneIterations = iterations;
            return m_Query.status;
        }
        const PolygonRef bestRef = best->id;
        // A node queued in an earlier call may stand for a polygon or connection that has since
        // been removed.
        if (!IsValidSearchRef(bestRef))
        {
            m_Query.status = kNavStatusFailure;
            if (doneIterations)
                *doneIterations = iterations;
            return m_Query.status;
        }
        // Stays 0 for the start node, which has no parent, so no neighbour is then skipped as the
        // way back.
        PolygonRef parentRef = 0;
        if (SearchNode* parent = m_NodePool.GetNodeAtIndex(best->GetParent()))
        {
            parentRef = parent->id;
            if (!IsValidSearchRef(parentRef))
            {
                m_Query.status = kNavStatusFailure;
                if (doneIterations)
                    *doneIterations = iterations;
                return m_Query.status;
            }
        }
        const DynamicLinkTable* table = nullptr;
        // Runtime links come first, then the tile links; a polygon may have both, while a runtime
        // connection fails the tile lookup and has only these.
        for (int i = m_Mesh->GetFirstDynamicLink(bestRef, &table); i != -1; i = table->links[i].next)
            ExpandSearchNeighbour(table->links[i].ref, parentRef, bestRef, best);
        const NavMeshTile* tile;
        const NavMeshPolygon* poly;
        if (!NavStatusFailed(m_Mesh->GetTileAndPolyByRef(bestRef, &tile, &poly)))
        {
            for (int i = poly->firstLink; i != kNavMeshNullLink; i = tile->links[i].next)
                ExpandSearchNeighbour(tile->links[i].ref, parentRef, bestRef, best);
        }
    }
    // With no open nodes left the end cannot be reached. That still counts as success, and the
    // finalize calls mark the path as partial; the detail bits carry over, such as running out of
    // nodes.
    if (m_OpenList.Empty())
        m_Query.status = kNavStatusSuccess | (m_Query.status & kNavStatusDetailMask);
    if (doneIterations)
        *doneIterations = iterations;
    return m_Query.status;
}

// Parents point back to the start: C to B to A becomes A to B to C and is written in that order.
// The chain is left reversed, so a search can be written only once; both callers clear the query
// afterwards.
int NavMeshQuery::WriteNodePath(SearchNode* node, PolygonRef* path, int maxPath, NavStatus& status)
{
    // Reverse the parent chain in place, then write from the start.
    SearchNode* prev = nullptr;
    SearchNode* cur = node;
    uint32_t prevIndex = 0;
    while (cur)
    {
        // The old parent must be read before SetParent overwrites it.
        SearchNode* next = m_NodePool.GetNodeAtIndex(cur->GetParent());
        cur->SetParent(prevIndex);
        prevIndex = m_NodePool.GetNodeIndex(cur);
        prev = cur;
        cur = next;
    }
    int n = 0;
    cur = prev;
    while (cur)
    {
        path[n++] = cur->id;
        // A long path loses its far end, so what is written still begins at the start: A, B, C
        // with room for two gives A, B and the flag.
        if (n >= maxPath)
        {
            status |= kNavStatusBufferTooSmall;
            break;
        }
        cur = m_NodePool.GetNodeAtIndex(cur->GetParent());
    }
    return n;
}

// Ends the search and clears it on every exit, so a second call cannot return the path again. It
// may be called while the search is still in progress and then gives the path to the node nearest
// the end.
NavStatus NavMeshQuery::FinalizeSlicedFindPath(PolygonRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (!path || maxPath < 1)
    {
        ClearSlicedQuery();
        return kNavStatusFailure | kNavStatusInvalidParam;
    }
    if (NavStatusFailed(m_Query.status))
    {
        ClearSlicedQuery();
        return kNavStatusFailure;
    }
    int n = 0;
    NavStatus status = kNavStatusSuccess | (m_Query.status & kNavStatusDetailMask);
    if (m_Query.startRef == m_Query.endRef)
    {
        path[n++] = m_Query.startRef;
    }
    else if (m_Query.lastBestNode)
    {
        if (m_Query.lastBestNode->id != m_Query.endRef)
            status |= kNavStatusPartialResult;
        n = WriteNodePath(m_Query.lastBestNode, path, maxPath, status);
    }
    // Clearing has to wait until the path is written, since it drops lastBestNode.
    ClearSlicedQuery();
    *pathCount = n;
    return status;
}

// Ends the search like FinalizeSlicedFindPath, but aims for the furthest polygon of an existing
// path that the search has reached, instead of the node nearest the end.
NavStatus NavMeshQuery::FinalizeSlicedFindPathPartial(const PolygonRef* existing, int existingCount, PolygonRef* path,
                                                      int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (!existing || existingCount <= 0 || !path || maxPath < 1)
    {
        ClearSlicedQuery();
        return kNavStatusFailure;
    }
    if (NavStatusFailed(m_Query.status))
    {
        ClearSlicedQuery();
        return kNavStatusFailure;
    }
    int n = 0;
    NavStatus status = kNavStatusSuccess | (m_Query.status & kNavStatusDetailMask);
    if (m_Query.startRef == m_Query.endRef)
    {
        path[n++] = m_Query.startRef;
    }
    else
    {
        SearchNode* node = nullptr;
        // Walking backwards makes the first hit the furthest one: if the existing path is A, B, C,
        // D and the search holds A to C, the result leads to C.
        for (int i = existingCount - 1; i >= 0; --i)
        {
            node = m_NodePool.FindNode(existing[i]);
            if (node)
                break;
        }
        // The search has touched no polygon of the existing path, so there is nothing to join and
        // the call fails.
        if (!node)
        {
            ClearSlicedQuery();
            return kNavStatusFailure;
        }
        if (node->id != m_Query.endRef)
            status |= kNavStatusPartialResult;
        n = WriteNodePath(node, path, maxPath, status);
    }
    ClearSlicedQuery();
    *pathCount = n;
    return status;
}
