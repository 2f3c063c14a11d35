#pragma once

// NavMesh (class 194, base NamedObject): a scene's baked walkable surface. It
// stores the tile-set blob (NavMeshSet: 'MSET' followed by the 'DNAV' tiles)
// and the terrains whose heightmaps give exact ground heights. Waking up
// (Create) builds the runtime TiledNavMesh and a NavMeshQuery from the blob;
// Release hands the mesh's dependants back to the NavMeshManager and
// destroys both. The asset also answers the static queries of the scripting
// API, filling the NavMeshPath and NavMeshHit records defined here.
//
// Failures of the blob are content errors: "Creating NavMesh failed" is
// logged and the asset stays without runtime objects; queries then answer 0
// or false with a reset hit. Main thread, except that the height provider is
// read by the crowd's worker jobs.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Serialize/SerializationTypes.h"

class TiledNavMesh;
class NavMeshQuery;

// The native record behind the scripting NavMeshPath.
struct NavMeshPath
{
    enum { kMaxPolygons = 256 };
    enum Status : int32_t { kPathComplete = 0, kPathPartial = 1, kPathInvalid = 2 };

    uint32_t stamp = 0; // the mesh's change counter when computed
    int32_t status = kPathInvalid;
    PolygonRef polygons[kMaxPolygons] = {};
    int32_t polygonCount = 0;
    Vector3f sourcePosition;
    Vector3f targetPosition;
};

// Filled by the queries; the layout of the scripting struct.
struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    int32_t mask; // the flags word of the polygon concerned
    uint8_t hit; // bool
    uint8_t padding[3];

    NavMeshHit() { Reset(); }
    void Reset();
};
static_assert(sizeof(NavMeshHit) == 36, "the scripting struct is 9 words");

// One terrain whose heightmap the mesh was baked over.
struct HeightmapData
{
    static const char* GetTypeString() { return "HeightmapData"; }
    Vector3f position;
    PPtr<Object> terrainData;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What the navigation needs of the terrain module: the height of a terrain
// under a point. The terrain module installs its implementation; without one
// only the detail meshes give heights. Answers false when the point's x and
// z are not over the terrain or terrainData is no terrain. Called from
// worker threads; terrainData was resolved with the thread-safe lookup.
class NavMeshTerrainHeights
{
public:
    virtual ~NavMeshTerrainHeights() {}
    virtual bool GetTerrainHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                                  float* height) const = 0;
};
void SetNavMeshTerrainHeights(const NavMeshTerrainHeights* heights);
const NavMeshTerrainHeights* GetNavMeshTerrainHeights();

// Exact surface heights for the library: the detail triangles of the
// polygon and the heightmaps, whichever is closer to the raised point.
class NavMeshHeightProvider : public HeightProvider
{
public:
    NavMeshHeightProvider(const std::vector<HeightmapData>* heightmaps, float heightOffset)
        : m_Heightmaps(heightmaps), m_HeightOffset(heightOffset) {}
    NavStatus GetHeight(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& position,
                        float* height) const override;
    float GetHeightOffset() const { return m_HeightOffset; }
    void SetHeightOffset(float offset) { m_HeightOffset = offset; }

private:
    const std::vector<HeightmapData>* m_Heightmaps;
    float m_HeightOffset;
};

class NavMesh : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::NavMesh;
    static const char* GetClassStringStatic() { return "NavMesh"; }
    static const char* GetTypeString() { return "NavMesh"; }
    enum { kQueryNodes = 2048, kPathIterations = 65535 };

    NavMesh(MemoryLabel label, ObjectCreationMode creationMode);
    ~NavMesh() override;
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create();
    void Release();

    TiledNavMesh* GetTiledNavMesh() const { return m_Mesh; }
    NavMeshQuery* GetNavMeshQuery() const { return m_Query; }
    const HeightProvider* GetHeightProvider() const { return m_HeightProvider; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }

    const dynamic_array<UInt8>& GetMeshData() const { return m_MeshData; }
    void SetMeshData(const UInt8* data, size_t size);
    const std::vector<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }
    void SetHeightmaps(const std::vector<HeightmapData>& heightmaps) { m_Heightmaps = heightmaps; }

    int CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target, const QueryFilter& filter) const;
    int CalculatePathCorners(const NavMeshPath& path, Vector3f* points, int capacity) const;
    bool Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target, const QueryFilter& filter) const;
    bool SamplePosition(NavMeshHit& hit, const Vector3f& source, float maxDistance, const QueryFilter& filter) const;
    bool DistanceToEdge(NavMeshHit& hit, const Vector3f& source, const QueryFilter& filter) const;
    void Triangulate(std::vector<int>& areas, std::vector<int>& indices, std::vector<Vector3f>& vertices) const;

private:
    Vector3f m_QueryExtents;
    dynamic_array<UInt8> m_MeshData;
    std::vector<HeightmapData> m_Heightmaps;
    TiledNavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    NavMeshHeightProvider* m_HeightProvider = nullptr;
};

void RegisterClass_NavMesh();
