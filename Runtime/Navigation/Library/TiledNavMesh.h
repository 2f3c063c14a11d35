#pragma once

// TiledNavMesh: the walkable surface as a grid of tile slots, each holding one
// block of tile data (NavMeshTypes.h) plus a table of runtime off-mesh
// connections (DynamicOffMeshLinks.cpp).
//
// Contract:
// - Tile data is used in place: AddTile sets pointers into the caller's block
//   and fills its link area, so the block must stay alive and writable while
//   the tile is in the mesh (or is owned, TileFlagOwnsData).
// - AddTile validates a block completely before it sets any pointer: every
//   section must fit the block, every vertex, neighbour, detail, tree and
//   connection index must lie within its count and every float must be
//   finite; bad data fails with invalid param and leaves the mesh unchanged.
// - References carry a salt: a reference into a removed tile stops
//   validating. Bad references never make the mesh read outside its slots.
// - Changed only on the main thread; queries on other threads only read it
//   while the main thread waits for them.
// - Never logs; all memory comes from NavMeshMemory.h.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"

// Receives the polygons a box query collects, in batches of at most 32.
class PolygonQueryCallback
{
public:
    virtual ~PolygonQueryCallback() {}
    virtual void ProcessPolygons(const NavMeshTile* tile, const NavMeshPolygon* const* polys, const PolygonRef* refs,
                                 int count) = 0;
};

// The validated layout of a tile block: the byte offset of each section.
struct TileDataLayout
{
    int64_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMeshCons, total;
};
// Section offsets from the header's counts (each section 4-byte aligned);
// false when a count is negative or the total does not fit 31 bits.
bool ComputeTileDataLayout(const NavMeshTileHeader& header, TileDataLayout& layout);
// Every check AddTile makes before it touches a block (magic and version
// first, with their own status bits).
NavStatus ValidateTileData(const uint8_t* data, int size);

// Byte order. Each converts in place between this machine's order and the
// other one.
bool SwapTileHeaderByteOrder(uint8_t* data);
bool SwapTileDataByteOrder(uint8_t* data, int size);
// A whole NavMeshSet blob, in either order, into the other order.
bool dtNavMeshSetSwapEndian(uint8_t* blob, int size);

class TiledNavMesh
{
public:
    enum { kMaxTilesAtPosition = 32 };

    TiledNavMesh();
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    NavStatus Init(const NavMeshParams& params, int slotCount);
    // Reads a NavMeshSet blob of size bytes; every tile is copied.
    NavStatus InitFromSet(const uint8_t* blob, int size);
    // Replaces the tile in slot slotIndex by the set's entry of that index.
    NavStatus ReloadTileFromSet(const uint8_t* blob, int size, int slotIndex);

    NavStatus AddTile(uint8_t* data, int dataSize, int flags, TileRef requested, TileRef* result);
    // Hands the data back when the mesh does not own it (else null and 0).
    NavStatus RemoveTile(TileRef ref, uint8_t** data, int* dataSize);

    const NavMeshTile* GetTileAt(int x, int y, int layer) const;
    int GetTilesAt(int x, int y, const NavMeshTile** tiles, int maxTiles) const;
    int GetNeighbourTilesAt(int x, int y, int side, const NavMeshTile** tiles, int maxTiles) const;
    // Slot i, unchecked.
    const NavMeshTile* GetTile(int i) const { return &m_Tiles[i]; }
    NavMeshTile* GetTile(int i) { return &m_Tiles[i]; }
    TileRef GetTileRef(const NavMeshTile* tile) const;
    const NavMeshTile* GetTileByRef(TileRef ref) const;
    PolygonRef GetPolyRefBase(const NavMeshTile* tile) const { return GetTileRef(tile); }

    NavStatus GetTileAndPolyByRef(PolygonRef ref, const NavMeshTile** tile, const NavMeshPolygon** poly) const;
    // For references already validated.
    void GetTileAndPolyByRefUnsafe(PolygonRef ref, const NavMeshTile** tile, const NavMeshPolygon** poly) const;
    bool IsValidPolyRef(PolygonRef ref) const;

    PolygonRef EncodePolyId(uint32_t salt, uint32_t tileIndex, uint32_t polyIndex) const
    {
        return (PolygonRef(salt) << (m_PolyBits + m_TileBits)) | (PolygonRef(tileIndex) << m_PolyBits) | PolygonRef(polyIndex);
    }
    uint32_t DecodePolyIdSalt(PolygonRef ref) const { return (ref >> (m_PolyBits + m_TileBits)) & SaltMask(); }
    uint32_t DecodePolyIdTile(PolygonRef ref) const { return (ref >> m_PolyBits) & ((1u << m_TileBits) - 1u); }
    uint32_t DecodePolyIdPoly(PolygonRef ref) const { return ref & ((1u << m_PolyBits) - 1u); }

    // Always success, but for a non-finite centre or extents (invalid param).
    NavStatus QueryPolygons(const Vector3f& centre, const Vector3f& extents, PolygonQueryCallback* callback) const;
    void QueryPolygonsInTile(const NavMeshTile* tile, const float* qmin, const float* qmax, PolygonQueryCallback* callback) const;
    PolygonRef FindNearestPolyInTile(const NavMeshTile* tile, const float* centre, const float* extents, float* nearest) const;
    void ClosestPointOnPolygonInTile(const NavMeshTile* tile, const NavMeshPolygon* poly, const float* pos, float* closest) const;

    // Runtime off-mesh connections.
    PolygonRef AddDynamicOffMeshLink(const Vector3f& start, const Vector3f& end, uint32_t userId, bool bidirectional, uint8_t area);
    void RemoveDynamicOffMeshLink(PolygonRef ref);
    void ClearDynamicOffMeshLinks();
    const DynamicOffMeshLink* GetDynamicOffMeshLink(PolygonRef ref) const;
    DynamicOffMeshLink* GetDynamicOffMeshLink(PolygonRef ref);
    // True when ref names no runtime connection, when from is one, or when
    // from's runtime links include one to ref.
    bool IsLinkedToConnection(PolygonRef from, PolygonRef ref) const;
    // The first runtime link of a tile polygon or of a runtime connection (in
    // the table of the ref's slot), -1 none; table receives that slot's table.
    int GetFirstDynamicLink(PolygonRef ref, const DynamicLinkTable** table) const;
    const DynamicLinkTable* GetDynamicLinkTable(int slot) const { return &m_LinkTables[slot]; }

    // Connection data, static and runtime alike.
    NavStatus SetConnectionCostOverride(PolygonRef ref, float cost);
    NavStatus GetConnectionUserId(PolygonRef ref, uint32_t* userId) const;
    NavStatus SetConnectionUserId(PolygonRef ref, uint32_t userId); // static only
    NavStatus GetConnectionInfo(PolygonRef ref, uint32_t* userId, uint16_t* kind, bool* activated) const;
    NavStatus GetConnectionEndPoints(PolygonRef previous, PolygonRef ref, Vector3f* start, Vector3f* end) const;
    const OffMeshConnection* GetOffMeshConnectionByRef(PolygonRef ref) const;
    // Index among the tile's connections, -1 when ref is no static connection.
    int GetOffMeshConnectionIndex(PolygonRef ref) const;
    PolygonRef GetOffMeshConnectionRef(const NavMeshTile* tile, int index) const;

    // 1 at creation; advanced by runtime connection changes, never 0.
    int32_t GetChangeCounter() const { return m_ChangeCounter; }
    void AdvanceChangeCounter();
    // Restores a saved counter (0 becomes 1).
    void SetChangeCounter(int32_t value) { m_ChangeCounter = value ? value : 1; }

    int GetMaxTiles() const { return m_MaxTiles; }
    int GetTileCount() const { return m_TileCount; }
    const NavMeshParams& GetParams() const { return m_Params; }
    const float* GetOrigin() const { return m_Origin; }
    float GetTileWidth() const { return m_TileWidth; }
    float GetTileHeight() const { return m_TileHeight; }
    uint32_t GetSaltBits() const { return m_SaltBits; }
    uint32_t GetTileBits() const { return m_TileBits; }
    uint32_t GetPolyBits() const { return m_PolyBits; }
    // The column and row of a world point (floor of its offset from the origin).
    void CalcTileLocation(const float* pos, int* tx, int* ty) const;

private:
    uint32_t SaltMask() const { return m_SaltBits >= 32 ? 0xffffffffu : ((1u << m_SaltBits) - 1u); }
    void Release();
    NavMeshTile* GetTileAtMutable(int x, int y, int layer) const;
    int GetTilesAtMutable(int x, int y, NavMeshTile** tiles, int maxTiles) const;
    void UpdateTileBounds();

    // Links inside and across tiles (TiledNavMesh.cpp).
    void ConnectInternalLinks(NavMeshTile* tile);
    void BaseOffMeshLinks(NavMeshTile* tile);
    void ConnectExternalLinks(NavMeshTile* tile, NavMeshTile* target, int side);
    void ConnectExternalOffMeshLinks(NavMeshTile* tile, NavMeshTile* target, int side);
    void UnconnectExternalLinks(NavMeshTile* tile, NavMeshTile* target);
    int FindConnectingPolygons(const float* va, const float* vb, const NavMeshTile* tile, int side, PolygonRef* con,
                               float* conarea, int maxcon) const;

    // Runtime tables (DynamicOffMeshLinks.cpp).
    bool InitLinkTables();
    void FreeLinkTable(DynamicLinkTable& table);
    void ResetLinkTableForTile(int slot, int polyCount);
    void RemoveFarEndLinks(int slot, uint8_t side);
    int AllocateDynamicLink(DynamicLinkTable& table);
    void FreeDynamicLink(DynamicLinkTable& table, int index);
    int AllocateDynamicConnection(DynamicLinkTable& table);
    void AddDynamicLinkToList(DynamicLinkTable& table, int32_t* head, PolygonRef target, uint8_t edge, uint8_t side);
    void RemoveDynamicLinksTo(PolygonRef owner, PolygonRef target);
    int32_t* GetDynamicLinkHead(PolygonRef ref, DynamicLinkTable** table);

    DynamicLinkTable* m_LinkTables;
    NavMeshParams m_Params;
    float m_Origin[3];
    float m_TileWidth;
    float m_TileHeight;
    int m_MaxTiles;
    int m_TileLookupSize;
    int m_TileLookupMask;
    int m_TileCount;
    NavMeshTile** m_PosLookup;
    NavMeshTile* m_NextFree;
    NavMeshTile* m_Tiles;
    uint32_t m_SaltBits;
    uint32_t m_TileBits;
    uint32_t m_PolyBits;
    int32_t m_ChangeCounter;
    // The columns and rows tiles occupy (for bounding box queries).
    int m_MinTileX, m_MinTileY, m_MaxTileX, m_MaxTileY;
};

// A mesh in "Navigation" memory (null when out of memory), and its release.
TiledNavMesh* CreateTiledNavMesh();
void DestroyTiledNavMesh(TiledNavMesh* mesh);
