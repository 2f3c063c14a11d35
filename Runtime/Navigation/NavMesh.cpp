/*
 * Turns a baked tile-set blob into a runtime mesh and query, and answers static path, ray and
 * sampling questions on them. Loading ends in Create(), which releases what an earlier call built,
 * parses the blob and takes the default search extents from the first tile. The queries first snap
 * the caller's point to a nearby polygon, then work from that snapped point, and fail if no
 * polygon is found. Ground heights come from detail triangles and terrain heightmaps through a
 * provider attached to the query. The terrain height source is one global pointer shared by the
 * meshes.
 */
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"

namespace
{
// Marks "no result" in a reset hit, and starts the closest-surface searches: the distance to it is
// infinite, so the first finite height wins.
const float kHitInfinity = std::numeric_limits<float>::infinity();
// Not owned. While null, heightmaps are ignored and heights come from detail meshes alone.
const NavMeshTerrainHeights* s_TerrainHeights = nullptr;

void ReportCreateFailed()
{
    LogMessage("Creating NavMesh failed", 0, "", 362, kModeError);
}
} // namespace

// A reset hit has an infinite position and distance, so a caller that ignores the returned bool
// can't take it for a point near the origin. The padding is cleared too, so the whole record has
// defined bytes.
void NavMeshHit::Reset()
{
    position = Vector3f(kHitInfinity, kHitInfinity, kHitInfinity);
    normal = Vector3f(0.0f, 0.0f, 0.0f);
    distance = kHitInfinity;
    mask = 0;
    hit = 0;
    padding[0] = padding[1] = padding[2] = 0;
}

template <class TransferFunction>
void HeightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(terrainData, "terrainData");
}

// Replaces the global pointer without taking ownership. The object must outlive its use by the
// height queries, which can run on worker threads.
void SetNavMeshTerrainHeights(const NavMeshTerrainHeights* heights)
{
    s_TerrainHeights = heights;
}

const NavMeshTerrainHeights* GetNavMeshTerrainHeights()
{
    return s_TerrainHeights;
}

// Picks the surface whose height is closest to the raised point, separately among detail triangles
// and terrains, then between the two winners. *height is written on failure too, with the height
// that was passed in.
NavStatus NavMeshHeightProvider::GetHeight(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& position,
                                           float* height) const
{
    // Measuring from above the point favours the surface an agent could step up to. With
    // position.y 1.0 and an offset of 0.42, the raised height is 1.42, so a surface at 1.3 (0.12
    // away) beats one at 0.9 (0.52 away).
    const Vector3f raised(position.x, position.y + m_HeightOffset, position.z);
    bool detailFound = false;
    float detail = kHitInfinity;
    // The pointer range check comes before the subtraction below, which is only a valid index if
    // poly lies within this tile's array and has a detail mesh.
    if (tile && poly && tile->header && tile->detailMeshes && poly >= tile->polys &&
        poly < tile->polys + tile->header->detailMeshCount)
    {
        const NavMeshDetailMesh& dm = tile->detailMeshes[poly - tile->polys];
        for (int k = 0; k < dm.triCount; ++k)
        {
            // Indices below vertCount name the polygon's own corners, the rest name extra detail
            // vertices. With vertCount 4 and vertBase 10, index 2 is the third corner and index 5
            // is detail vertex 10 + 5 - 4 = 11.
            const uint16_t* t = &tile->detailTris[(dm.triBase + uint32_t(k)) * kNavMeshDetailTriStride];
            const float* v[3];
            for (int j = 0; j < 3; ++j)
                v[j] = t[j] < poly->vertCount ? &tile->verts[poly->verts[t[j]] * 3]
                                              : &tile->detailVerts[(dm.vertBase + t[j] - poly->vertCount) * 3];
            float h = 0.0f;
            if (NavGeometry::HeightOnTriangle(raised.GetPtr(), v[0], v[1], v[2], h) &&
                std::fabs(raised.y - h) < std::fabs(raised.y - detail))
            {
                detail = h;
                detailFound = true;
            }
        }
    }
    bool terrainFound = false;
    float terrain = kHitInfinity;
    if (m_Heightmaps && !m_Heightmaps->empty() && s_TerrainHeights)
    {
        for (const HeightmapData& heightmap : *m_Heightmaps)
        {
            // Looked up for each call through the thread-safe path, since this can run in a worker
            // job. A terrain that no longer resolves is skipped.
            const Object* data = InstanceIDToObjectThreadSafe(heightmap.terrainData.GetInstanceID());
            float h = 0.0f;
            if (data && s_TerrainHeights->GetTerrainHeight(data, heightmap.position, raised, &h) &&
                std::fabs(raised.y - h) < std::fabs(raised.y - terrain))
            {
                terrain = h;
                terrainFound = true;
            }
        }
    }
    // On equal distances the terrain height wins, because the comparison is strict.
    if (detailFound && terrainFound)
    {
        *height = std::fabs(raised.y - terrain) > std::fabs(raised.y - detail) ? detail : terrain;
        return kNavStatusSuccess;
    }
    if (detailFound || terrainFound)
    {
        *height = detailFound ? detail : terrain;
        return kNavStatusSuccess;
    }
    *height = position.y;
    return kNavStatusFailure;
}

NavMesh::NavMesh(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_QueryExtents(0.0f, 0.0f, 0.0f)
{
}

NavMesh::~NavMesh()
{
    Release();
}

void NavMesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    Create();
}

// When writing in the other byte order, a copy of the blob is swapped, so m_MeshData keeps this
// machine's order and stays usable after the save. A failed swap on reading is only logged and
// loading goes on.
template <class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if (transfer.IsWriting() && transfer.ConvertEndianess() && !m_MeshData.empty())
    {
        // Written in the other byte order: the blob's words too.
        dynamic_array<UInt8> swapped(m_MeshData);
        dtNavMeshSetSwapEndian(swapped.data(), int(swapped.size()));
        transfer.Transfer(swapped, "m_MeshData");
    }
    else
        transfer.Transfer(m_MeshData, "m_MeshData");
    // The blob is a byte array of any length, so the stream has to be aligned again before the
    // next field.
    transfer.Align();
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    // The blob's words are in the order of the file: a file of the other
    // byte order gets them turned into this machine's.
    if (transfer.IsReading() && transfer.ConvertEndianess() && !m_MeshData.empty() &&
        !dtNavMeshSetSwapEndian(m_MeshData.data(), int(m_MeshData.size())))
        LogMessage("!dtNavMeshSetSwapEndian (&data[0], data.size ())", 0, "", 417, kModeError);
}

KAVIO_INSTANTIATE_TRANSFER(NavMesh)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NavMesh)

void NavMesh::SetMeshData(const UInt8* data, size_t size)
{
    m_MeshData.resize_uninitialized(size);
    if (size)
        std::memcpy(m_MeshData.data(), data, size);
}

// Can be called repeatedly and on a half-built mesh, since each pointer is tested and then
// cleared. The manager is told while m_Mesh still exists, and the query goes before the mesh it
// was created on.
void NavMesh::Release()
{
    if (m_Mesh)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnloadData(m_Mesh);
    if (m_Query)
        DestroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    if (m_Mesh)
        DestroyTiledNavMesh(m_Mesh);
    m_Mesh = nullptr;
    if (m_HeightProvider)
        KAVIO_DELETE(m_HeightProvider, kMemNavigation);
    m_HeightProvider = nullptr;
}

// Rebuilds from m_MeshData; new data or a first set of heightmaps has no effect on the runtime
// objects until this runs. An empty blob, or one without tiles, leaves the asset without a mesh
// and logs nothing.
void NavMesh::Create()
{
    Release();
    if (m_MeshData.empty())
        return;
    m_Mesh = CreateTiledNavMesh();
    if (!m_Mesh || NavStatusFailed(m_Mesh->InitFromSet(m_MeshData.data(), int(m_MeshData.size()))))
    {
        ReportCreateFailed();
        Release();
        return;
    }
    if (m_Mesh->GetMaxTiles() == 0 || m_Mesh->GetTileCount() == 0)
    {
        Release();
        return;
    }
    m_Query = CreateNavMeshQuery(m_Mesh, kQueryNodes);
    if (!m_Query)
    {
        ReportCreateFailed();
        Release();
        return;
    }
    const NavMeshTile* first = m_Mesh->GetTile(0);
    // Without a header there are no agent sizes to read, so unit extents are used and no height
    // provider is attached.
    if (!first->header)
    {
        m_QueryExtents = Vector3f(1.0f, 1.0f, 1.0f);
        return;
    }
    const NavMeshTileHeader& header = *first->header;
    // A radius of 0.5 and a height of 2 give extents (0.5, 2, 0.5): the snap searches tolerate
    // more error upwards than sideways.
    m_QueryExtents = Vector3f(header.agentRadius, header.agentHeight, header.agentRadius);
    // Neither a height mesh nor a terrain can refine the heights, so the query runs without a
    // provider.
    if (!(header.flags & TileHeaderFlagHeightMesh) && m_Heightmaps.empty())
    {
        if (m_HeightProvider)
            KAVIO_DELETE(m_HeightProvider, kMemNavigation);
        m_HeightProvider = nullptr;
        m_Query->SetHeightProvider(nullptr);
        return;
    }
    // The provider keeps a pointer to m_Heightmaps, so it must not outlive this object. The offset
    // is slightly more than the climb height: a climb of 0.4 gives 0.42.
    if (!m_HeightProvider)
        m_HeightProvider = KAVIO_NEW(NavMeshHeightProvider, kMemNavigation, &m_Heightmaps, 1.05f * header.agentClimb);
    m_Query->SetHeightProvider(m_HeightProvider);
}

// Returns the number of polygons, or 0. If an end can't be snapped to the mesh, path is left
// untouched, so callers must look at the return value before reading it.
int NavMesh::CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                                  const QueryFilter& filter) const
{
    if (!m_Query)
        return 0;
    PolygonRef sourceRef = 0, targetRef = 0;
    Vector3f sourcePoint, targetPoint;
    m_Query->FindNearestPoly(source, m_QueryExtents, &filter, &sourceRef, &sourcePoint);
    if (!sourceRef)
        return 0;
    m_Query->FindNearestPoly(target, m_QueryExtents, &filter, &targetRef, &targetPoint);
    if (!targetRef)
        return 0;
    // Only the include mask of the passed filter reaches the search; the area costs are those of
    // the global layers.
    QueryFilter layered;
    for (int i = 0; i < QueryFilter::kAreaCount; ++i)
        layered.SetAreaCost(i, GetNavMeshLayerCostOrDefault(i));
    layered.SetIncludeMask(filter.GetIncludeMask());

    // The sliced search is run in a single call with a large iteration budget. A failed step skips
    // the later ones and leaves count at 0, which ends in kPathInvalid.
    NavStatus status = m_Query->InitSlicedFindPath(sourceRef, targetRef, sourcePoint, targetPoint, &layered);
    int count = 0;
    if (!NavStatusFailed(status))
        status = m_Query->UpdateSlicedFindPath(kPathIterations, nullptr);
    if (!NavStatusFailed(status))
        status = m_Query->FinalizeSlicedFindPath(path.polygons, &count, NavMeshPath::kMaxPolygons);
    path.stamp = uint32_t(m_Mesh->GetChangeCounter());
    path.polygonCount = count;
    path.sourcePosition = sourcePoint;
    path.targetPosition = targetPoint;
    if (!NavStatusFailed(status) && count > 0)
    {
        // The target was not reached, so the path ends at the point of its last polygon that is
        // closest to the target.
        if (NavStatusDetail(status, kNavStatusPartialResult))
        {
            Vector3f closest;
            if (NavStatusFailed(m_Query->ClosestPointOnPoly(path.polygons[count - 1], targetPoint, &closest)))
            {
                path.status = NavMeshPath::kPathInvalid;
                return 0;
            }
            path.targetPosition = closest;
            path.status = NavMeshPath::kPathPartial;
        }
        else
            path.status = NavMeshPath::kPathComplete;
        return count;
    }
    path.status = NavMeshPath::kPathInvalid;
    return 0;
}

// Compares the whole status word, so a result that carries any detail bit besides success also
// answers 0.
int NavMesh::CalculatePathCorners(const NavMeshPath& path, Vector3f* points, int capacity) const
{
    if (!m_Query)
        return 0;
    int count = 0;
    const NavStatus status = m_Query->FindStraightPath(path.sourcePosition, path.targetPosition, path.polygons,
                                                       path.polygonCount, points, nullptr, nullptr, &count, capacity);
    return status == kNavStatusSuccess ? count : 0;
}

// True means the ray was blocked before the target. When it gets through, hit still describes the
// end point, with hit.hit at 0.
bool NavMesh::Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target, const QueryFilter& filter) const
{
    PolygonRef sourceRef = 0;
    Vector3f sourcePoint;
    if (m_Query)
        m_Query->FindNearestPoly(source, m_QueryExtents, &filter, &sourceRef, &sourcePoint);
    if (!sourceRef)
    {
        hit.Reset();
        return false;
    }
    float t = 0.0f, cost = 0.0f, height = 0.0f;
    Vector3f normal;
    uint32_t mask = 0;
    const NavStatus status =
        m_Query->RaycastWithCost(sourceRef, sourcePoint, target, &filter, &t, &normal, &mask, &cost, &height);
    if (NavStatusFailed(status))
    {
        hit.Reset();
        return false;
    }
    // t is the fraction travelled from the snapped start: from x 0 to x 10, t 0.25 gives x 2.5.
    // The height is then replaced by the one the ray reports, as the straight line may leave the
    // ground.
    if (t < 1.0f)
    {
        hit.hit = 1;
        hit.position = sourcePoint + (target - sourcePoint) * t;
    }
    else
    {
        hit.hit = 0;
        hit.position = target;
    }
    hit.position.y = height;
    // Measured from the caller's point, not from the snapped one, so it includes the snap
    // distance.
    hit.distance = Magnitude(hit.position - source);
    hit.normal = normal;
    hit.mask = int32_t(mask);
    return hit.hit != 0;
}

bool NavMesh::SamplePosition(NavMeshHit& hit, const Vector3f& source, float maxDistance, const QueryFilter& filter) const
{
    PolygonRef ref = 0;
    Vector3f point;
    if (m_Query)
        m_Query->FindNearestPoly(source, Vector3f(maxDistance, maxDistance, maxDistance), &filter, &ref, &point);
    if (!ref)
    {
        hit.Reset();
        return false;
    }
    const float distance = Magnitude(point - source);
    // The search volume is a box, whose corners lie farther away than maxDistance. With
    // maxDistance 1, a point offset by (0.9, 0, 0.9) is in the box but about 1.27 away, and is
    // refused.
    if (distance > maxDistance)
    {
        hit.Reset();
        return false;
    }
    hit.position = point;
    hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit.distance = distance;
    hit.mask = int32_t(m_Query->GetPolyFlags(ref));
    hit.hit = 1;
    return true;
}

bool NavMesh::DistanceToEdge(NavMeshHit& hit, const Vector3f& source, const QueryFilter& filter) const
{
    PolygonRef ref = 0;
    Vector3f point;
    if (m_Query)
        m_Query->FindNearestPoly(source, m_QueryExtents, &filter, &ref, &point);
    if (!ref)
    {
        hit.Reset();
        return false;
    }
    Vector3f position, normal;
    uint32_t mask = 0;
    // The wall search starts at the snapped point, while hit.distance below is taken from the
    // caller's own point.
    if (NavStatusFailed(m_Query->FindDistanceToWall(ref, point, &filter, &position, &normal, &mask)))
    {
        hit.Reset();
        return false;
    }
    hit.position = position;
    hit.normal = normal;
    hit.mask = int32_t(mask);
    hit.distance = Magnitude(position - source);
    hit.hit = 1;
    return true;
}

// Emits a triangle fan for each polygon, with one entry in areas per triangle. Vertices are not
// shared between polygons.
void NavMesh::Triangulate(std::vector<int>& areas, std::vector<int>& indices, std::vector<Vector3f>& vertices) const
{
    areas.clear();
    indices.clear();
    vertices.clear();
    if (!m_Mesh || !m_Query)
        return;
    for (int i = 0; i < m_Mesh->GetMaxTiles(); ++i)
    {
        const NavMeshTile* tile = m_Mesh->GetTile(i);
        if (!tile->header)
            continue;
        const PolygonRef base = m_Mesh->GetPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const NavMeshPolygon& poly = tile->polys[p];
            // Fewer than three corners give no triangle.
            if (poly.vertCount <= 2)
                continue;
            const int first = int(vertices.size());
            for (int v = 0; v < poly.vertCount; ++v)
            {
                const float* tv = &tile->verts[poly.verts[v] * 3];
                Vector3f vertex(tv[0], tv[1], tv[2]);
                float height = vertex.y;
                // Corners are moved to the exact surface height where the query has one; otherwise
                // the tile's own height stays.
                if (NavStatusSucceeded(m_Query->GetPolyHeight(base | PolygonRef(p), vertex, &height)))
                    vertex.y = height;
                vertices.push_back(vertex);
            }
            // For a quad whose first vertex is 8, this gives the triangles 8, 9, 10 and 8, 10, 11.
            for (int k = 2; k < poly.vertCount; ++k)
            {
                indices.push_back(first);
                indices.push_back(first + k - 1);
                indices.push_back(first + k);
                // The area sits in the low six bits; the bits above them are dropped.
                areas.push_back(poly.areaAndType & 0x3f);
            }
        }
    }
}

void RegisterClass_NavMesh()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(NavMesh::kClassID, ClassID::NamedObject, "NavMesh", sizeof(NavMesh), ProduceObjectOfClass<NavMesh>,
                          false);
}
