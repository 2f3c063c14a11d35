// The tile slots, their lookup, tile addition and removal and the links
// between polygons: inside a tile (from the neighbour codes), across tile
// borders (matching border edges of facing tiles by their slabs) and through
// the tiles' own off-mesh connections.

#include "Runtime/Navigation/Library/TiledNavMesh.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"

using namespace NavGeometry;

namespace
{
// Rounds up to a power of two by smearing the highest set bit of v - 1 downwards: 100 becomes 99,
// then 127, then 128. An exact power stays as it is, and 0 wraps round and comes back as 0, which
// Init has to allow for.
uint32_t NextPow2(uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v++;
    return v;
}

// The position of the highest set bit, so 128 gives 7. Both 0 and 1 give 0, which makes a field of
// zero bits for a limit of one tile or one polygon.
uint32_t Ilog2(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

// The mask must be a power of two minus one, as Init sets it up. Unsigned arithmetic lets negative
// columns and rows wrap instead of overflowing, and the result lies in 0..mask: with mask 7, (1,
// 0) goes to bucket 3 and (-1, 0) to bucket 5. Different positions can share a bucket, so lookups
// still compare x and y.
int ComputeTileHash(int x, int y, int mask)
{
    const uint32_t h1 = 0x8da6b343u;
    const uint32_t h2 = 0xd8163841u;
    const uint32_t n = h1 * uint32_t(x) + h2 * uint32_t(y);
    return int(n & uint32_t(mask));
}

// Sides run round the tile in steps of an eighth of a turn from +x; even sides share a border and
// odd ones are the diagonals. A side and the one four steps on cancel out, and a value outside
// 0..7 leaves the position alone.
void NeighbourPosition(int side, int& x, int& y)
{
    switch (side)
    {
        case 0: x++; break;
        case 1: x++; y++; break;
        case 2: y++; break;
        case 3: x--; y++; break;
        case 4: x--; break;
        case 5: x--; y--; break;
        case 6: y--; break;
        case 7: x++; y--; break;
    }
}

// The coordinate that is constant along a border: x for sides 0 and 4, z for sides 2 and 6. Two
// facing edges can only touch when these values nearly agree.
float SlabCoordinate(const float* va, int side)
{
    if (side == 0 || side == 4)
        return va[0];
    if (side == 2 || side == 6)
        return va[2];
    return 0.0f;
}

// The edge's end points as (along-border coordinate, y), sorted.
void CalculateSlabEndPoints(const float* va, const float* vb, float* bmin, float* bmax, int side)
{
    bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
    if (side == 0 || side == 4)
    {
        // Sorted by z alone, with y carried along, so bmin[1] may be larger than bmax[1]. On side
        // 0, va (10, 1, 6) and vb (10, 2, 4) give bmin (4, 2) and bmax (6, 1): a sloping edge
        // keeps its slope.
        const bool ordered = va[2] < vb[2];
        const float* lo = ordered ? va : vb;
        const float* hi = ordered ? vb : va;
        bmin[0] = lo[2], bmin[1] = lo[1];
        bmax[0] = hi[2], bmax[1] = hi[1];
    }
    else if (side == 2 || side == 6)
    {
        const bool ordered = va[0] < vb[0];
        const float* lo = ordered ? va : vb;
        const float* hi = ordered ? vb : va;
        bmin[0] = lo[0], bmin[1] = lo[1];
        bmax[0] = hi[0], bmax[1] = hi[1];
    }
}

// Pops the head of the tile's free list. The popped link's next still points into that list until
// the caller overwrites it. An empty pool gives kNavMeshNullLink, and callers then leave out that
// one link and carry on.
int AllocateLink(NavMeshTile* tile)
{
    if (tile->linksFreeList == kNavMeshNullLink)
        return kNavMeshNullLink;
    const int link = tile->linksFreeList;
    tile->linksFreeList = tile->links[link].next;
    return link;
}

// Pushes the link back on the free list by overwriting its next. The caller must have read next
// and taken the link out of its polygon's list before this; a link freed twice would turn the free
// list into a loop.
void FreeLink(NavMeshTile* tile, int link)
{
    tile->links[link].next = tile->linksFreeList;
    tile->linksFreeList = link;
}

// Keeps the nearest polygon of the collected ones (3D squared distance).
class NearestPolygonCollector : public PolygonQueryCallback
{
public:
    // Keeps a reference to the mesh and the bare centre pointer, so both must outlive the query.
    NearestPolygonCollector(const TiledNavMesh& mesh, const float* centre) : m_Mesh(mesh), m_Centre(centre) {}
    // Called once per batch, possibly several times for one query, so the best result is kept in
    // members between calls.
    void ProcessPolygons(const NavMeshTile* tile, const NavMeshPolygon* const* polys, const PolygonRef* refs, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3];
            m_Mesh.ClosestPointOnPolygonInTile(tile, polys[i], m_Centre, closest);
            const float d = DistanceSqr(m_Centre, closest);
            // Strictly less, so of two polygons at equal distance the one reported first wins.
            if (d < m_NearestDistanceSqr)
            {
                Copy(m_NearestPoint, closest);
                m_NearestDistanceSqr = d;
                m_NearestRef = refs[i];
            }
        }
    }

    const TiledNavMesh& m_Mesh;
    const float* m_Centre;
    float m_NearestDistanceSqr = FLT_MAX;
    float m_NearestPoint[3] = {0.0f, 0.0f, 0.0f};
    // Stays 0 when no polygon was reported, which is how FindNearestPolyInTile tells a miss from a
    // hit.
    PolygonRef m_NearestRef = 0;
};

// Hands references over in batches of 32.
class PolygonBatch
{
public:
    // Lives for the walk over one tile, because each callback call passes a single tile for all
    // its polygons.
    PolygonBatch(const NavMeshTile* tile, PolygonQueryCallback* callback) : m_Tile(tile), m_Callback(callback) {}
    // Delivers the last, partly filled batch on whichever path the query returns. For 70 polygons
    // the callback sees 32, 32 and then 6.
    ~PolygonBatch() { Flush(); }
    void Add(PolygonRef ref, const NavMeshPolygon* poly)
    {
        m_Refs[m_Count] = ref;
        m_Polys[m_Count] = poly;
        // Flushing as soon as the arrays are full keeps m_Count below kBatch on entry to the next
        // Add, so the writes above stay in bounds.
        if (++m_Count == kBatch)
            Flush();
    }
    void Flush()
    {
        // With nothing collected the callback is not called, neither for an empty tile nor after
        // an exact multiple of 32.
        if (m_Count > 0)
            m_Callback->ProcessPolygons(m_Tile, m_Polys, m_Refs, m_Count);
        m_Count = 0;
    }

private:
    enum { kBatch = 32 };
    const NavMeshTile* m_Tile;
    PolygonQueryCallback* m_Callback;
    PolygonRef m_Refs[kBatch];
    const NavMeshPolygon* m_Polys[kBatch];
    int m_Count = 0;
};
} // namespace

// Builds the object in memory from NavAllocate, so it has to be given back through
// DestroyTiledNavMesh and not with delete. Null means the allocation failed. The new mesh has no
// slots, and AddTile fails until Init or InitFromSet has run.
TiledNavMesh* CreateTiledNavMesh()
{
    void* memory = NavAllocate(sizeof(TiledNavMesh));
    return memory ? new (memory) TiledNavMesh() : nullptr;
}

void DestroyTiledNavMesh(TiledNavMesh* mesh)
{
    if (!mesh)
        return;
    // Placement new has no matching delete, so the destructor is run by hand before the memory is
    // freed. It calls Release, which frees what the mesh itself holds.
    mesh->~TiledNavMesh();
    NavFree(mesh);
}

// Starts without slots and with an empty tile range (maximum -1 below minimum 0). Lookups by
// position test m_PosLookup for null, and those by reference fail against m_MaxTiles of 0.
TiledNavMesh::TiledNavMesh()
    : m_LinkTables(nullptr), m_Params(), m_Origin{0.0f, 0.0f, 0.0f}, m_TileWidth(0.0f), m_TileHeight(0.0f), m_MaxTiles(0),
      m_TileLookupSize(0), m_TileLookupMask(0), m_TileCount(0), m_PosLookup(nullptr), m_NextFree(nullptr), m_Tiles(nullptr),
      m_SaltBits(0), m_TileBits(0), m_PolyBits(0), m_ChangeCounter(1), m_MinTileX(0), m_MinTileY(0), m_MaxTileX(-1),
      m_MaxTileY(-1)
{
}

TiledNavMesh::~TiledNavMesh()
{
    Release();
}

// Frees the link tables, the owned tile blocks, the slots and the lookup. The grid parameters and
// bit widths stay until the next Init. References and tile pointers obtained earlier must not be
// used afterwards.
void TiledNavMesh::Release()
{
    if (m_LinkTables)
    {
        // Both loops here are bounded by m_MaxTiles, so it may be cleared only after the tables
        // and tiles have been walked.
        for (int i = 0; i < m_MaxTiles; ++i)
            FreeLinkTable(m_LinkTables[i]);
        NavFree(m_LinkTables);
        m_LinkTables = nullptr;
    }
    if (m_Tiles)
    {
        for (int i = 0; i < m_MaxTiles; ++i)
        {
            // A block added without TileFlagOwnsData belongs to the caller and is left alone.
            if (m_Tiles[i].flags & TileFlagOwnsData)
                NavFree(m_Tiles[i].data);
        }
        NavFree(m_Tiles);
        m_Tiles = nullptr;
    }
    NavFree(m_PosLookup);
    m_PosLookup = nullptr;
    m_NextFree = nullptr;
    m_MaxTiles = 0;
    // With the count at 0 QueryPolygons returns before it looks at the tile range, which is not
    // reset here.
    m_TileCount = 0;
    m_TileLookupSize = 0;
    m_TileLookupMask = 0;
}

// Checks the parameters first and changes the mesh only afterwards, so refused parameters leave
// the present tiles in place. Once Release has run, a failed allocation leaves a mesh without
// slots.
NavStatus TiledNavMesh::Init(const NavMeshParams& params, int slotCount)
{
    const NavStatus bad = kNavStatusFailure | kNavStatusInvalidParam;
    // A slot count the references cannot address, or a grid no point can be
    // placed on, is refused.
    if (slotCount < 0 || !IsFinite3(params.origin) || !std::isfinite(params.tileWidth) || !std::isfinite(params.tileHeight) ||
        !(params.tileWidth > 0.0f) || !(params.tileHeight > 0.0f))
        return bad;
    // A reference packs salt, tile index and polygon index into 32 bits. With maxTiles 100 and
    // maxPolys 1000 the tile takes 7 bits (128) and the polygon 10 bits (1024), which leaves 15
    // for the salt.
    const uint32_t tileBits = Ilog2(NextPow2(uint32_t(params.maxTiles)));
    const uint32_t polyBits = Ilog2(NextPow2(uint32_t(params.maxPolys)));
    if (tileBits + polyBits > 22)
        return bad; // fewer than 10 salt bits
    // Capped at 31 bits: with one tile and one polygon both index fields are empty and all 32 bits
    // would otherwise go to the salt.
    const uint32_t saltBits = 32 - tileBits - polyBits < 31 ? 32 - tileBits - polyBits : 31;
    // The limit is the rounded power of two and not maxTiles itself: with maxTiles 100, up to 128
    // slots are accepted.
    if (uint64_t(slotCount) > (uint64_t(1) << tileBits))
        return bad;

    Release();
    m_Params = params;
    Copy(m_Origin, params.origin);
    m_TileWidth = params.tileWidth;
    m_TileHeight = params.tileHeight;
    m_TileBits = tileBits;
    m_PolyBits = polyBits;
    m_SaltBits = saltBits;

    // About one bucket for four slots, rounded up to a power of two so that the mask works: 100
    // slots give 25, then 32 buckets. Fewer than 4 slots give 0 here, which the next lines raise
    // to 1.
    int lookupSize = int(NextPow2(uint32_t(slotCount / 4)));
    if (lookupSize < 1)
        lookupSize = 1;
    m_MaxTiles = slotCount;
    m_TileLookupSize = lookupSize;
    m_TileLookupMask = lookupSize - 1;
    if (!InitLinkTables())
    {
        // There is no slot array at this point, so the slot count must not claim any: checks of a
        // reference against m_MaxTiles are what keep lookups from indexing m_Tiles.
        m_MaxTiles = 0;
        return kNavStatusFailure | kNavStatusOutOfMemory;
    }
    // At least one element is requested even for no slots, so that a null result can only mean
    // failure.
    m_Tiles = static_cast<NavMeshTile*>(NavAllocate(sizeof(NavMeshTile) * size_t(slotCount > 0 ? slotCount : 1)));
    m_PosLookup = static_cast<NavMeshTile**>(NavAllocate(sizeof(NavMeshTile*) * size_t(lookupSize)));
    if (!m_Tiles || !m_PosLookup)
    {
        Release();
        return kNavStatusFailure | kNavStatusOutOfMemory;
    }
    // Zeroed slots have a null header, which marks a slot as empty throughout this class.
    std::memset(m_Tiles, 0, sizeof(NavMeshTile) * size_t(slotCount > 0 ? slotCount : 1));
    std::memset(m_PosLookup, 0, sizeof(NavMeshTile*) * size_t(lookupSize));
    m_NextFree = nullptr;
    // Built from the last slot to the first, so the list hands out slot 0 first, then 1, and so
    // on.
    for (int i = slotCount - 1; i >= 0; --i)
    {
        // Salts start at 1 because 0 is kept out of use: slot 0, polygon 0 with salt 0 would make
        // the reference 0, which means no reference.
        m_Tiles[i].salt = 1;
        m_Tiles[i].next = m_NextFree;
        m_NextFree = &m_Tiles[i];
    }
    m_TileCount = 0;
    UpdateTileBounds();
    return kNavStatusSuccess;
}

namespace
{
// Reads a set blob front to back. The fields are fetched with memcpy, so the blob needs no
// alignment. It must be in this machine's byte order; one in the other order fails the magic check
// and has to go through dtNavMeshSetSwapEndian first.
struct SetReader
{
    const uint8_t* blob;
    int size;
    // Meaningful only after ReadHeader has succeeded, as are the parameters below.
    int32_t tileCount;
    NavMeshParams params;

    NavStatus ReadHeader()
    {
        // The fixed header is 40 bytes: magic, version and tile count take 12, and the parameters
        // take the other 28.
        if (!blob || size < 40)
            return kNavStatusFailure | kNavStatusInvalidParam;
        uint32_t magic, version;
        std::memcpy(&magic, blob, 4);
        std::memcpy(&version, blob + 4, 4);
        if (magic != kNavMeshSetMagic)
            return kNavStatusFailure | kNavStatusWrongMagic;
        if (int32_t(version) != kNavMeshSetVersion)
            return kNavStatusFailure | kNavStatusWrongVersion;
        // The count is checked right after this against the room left: a blob of 100 bytes has 60
        // after the header and so can hold at most 7 entries. This bounds the slot count before
        // Init allocates anything for it.
        std::memcpy(&tileCount, blob + 8, 4);
        std::memcpy(&params, blob + 12, sizeof(params));
        // Each entry takes at least its 8 bytes of reference and size.
        if (tileCount < 0 || tileCount > (size - 40) / 8)
            return kNavStatusFailure | kNavStatusInvalidParam;
        return kNavStatusSuccess;
    }

    // The entry at offset: false when it does not fit the blob.
    bool ReadEntry(int64_t& offset, TileRef& ref, int32_t& dataSize, const uint8_t*& data) const
    {
        // The offset is 64 bits wide, so these sums cannot overflow even for a blob close to the
        // int limit.
        if (offset + 8 > size)
            return false;
        std::memcpy(&ref, blob + offset, 4);
        std::memcpy(&dataSize, blob + offset + 4, 4);
        if (dataSize < 0 || offset + 8 + dataSize > size)
            return false;
        // Points into the blob; nothing is copied. For an entry at 40 with 200 data bytes, data
        // starts at 48 and offset moves on to 248. When the entry does not fit, offset is left as
        // it was.
        data = blob + offset + 8;
        offset += 8 + int64_t(dataSize);
        return true;
    }
};
} // namespace

// Replaces the whole content of the mesh with the tiles of a set. A bad header or refused
// parameters leave the old content alone; a failure in the tile loop returns with the tiles added
// up to then still in the mesh.
NavStatus TiledNavMesh::InitFromSet(const uint8_t* blob, int size)
{
    SetReader reader {blob, size, 0, {}};
    NavStatus status = reader.ReadHeader();
    if (NavStatusFailed(status))
        return status;
    // An empty set succeeds but leaves no slots, so AddTile fails until a later Init.
    if (reader.tileCount == 0)
    {
        Release();
        return kNavStatusSuccess;
    }
    // One slot per entry, including the empty ones. Init still refuses the set when the count
    // exceeds what its own maxTiles can address.
    status = Init(reader.params, reader.tileCount);
    if (NavStatusFailed(status))
        return status;
    int64_t offset = 40;
    for (int i = 0; i < reader.tileCount; ++i)
    {
        TileRef ref;
        int32_t dataSize;
        const uint8_t* data;
        if (!reader.ReadEntry(offset, ref, dataSize, data))
            return kNavStatusFailure | kNavStatusInvalidParam;
        // An entry without a tile is passed over and its slot stays on the free list. ReadEntry
        // has already moved the offset past it.
        if (ref == 0 || dataSize == 0)
            continue;
        // Each tile gets its own copy because the mesh writes into the block: AddTile rebuilds the
        // links there and off-mesh end vertices are moved. The blob is const and can be dropped
        // after the call.
        uint8_t* copy = static_cast<uint8_t*>(NavAllocate(size_t(dataSize)));
        if (!copy)
            return kNavStatusFailure | kNavStatusOutOfMemory;
        std::memcpy(copy, data, size_t(dataSize));
        // Passing the saved reference puts the tile back in the same slot with the same salt, so
        // polygon references stored alongside the set still resolve.
        status = AddTile(copy, dataSize, TileFlagOwnsData, ref, nullptr);
        if (NavStatusFailed(status))
        {
            // AddTile takes the block over only when it succeeds, so on failure the copy is still
            // ours to free.
            NavFree(copy);
            return status;
        }
    }
    return kNavStatusSuccess;
}

// Replaces the tile in one slot with the entry of the same index in the set. References into the
// old tile become stale. The set's own parameters are not compared with those of the mesh.
NavStatus TiledNavMesh::ReloadTileFromSet(const uint8_t* blob, int size, int slotIndex)
{
    SetReader reader {blob, size, 0, {}};
    NavStatus status = reader.ReadHeader();
    if (NavStatusFailed(status))
        return status;
    if (slotIndex < 0 || slotIndex >= reader.tileCount || slotIndex >= m_MaxTiles)
        return kNavStatusFailure | kNavStatusInvalidParam;
    int64_t offset = 40;
    TileRef ref = 0;
    int32_t dataSize = 0;
    const uint8_t* data = nullptr;
    // Entries vary in size, so the one wanted is found by stepping over those before it. A damaged
    // entry on the way ends the call before the present tile is touched.
    for (int i = 0; i <= slotIndex; ++i)
    {
        if (!reader.ReadEntry(offset, ref, dataSize, data))
            return kNavStatusFailure | kNavStatusInvalidParam;
    }
    NavMeshTile* tile = &m_Tiles[slotIndex];
    // The old tile must go first, since AddTile refuses a second tile at the same column, row and
    // layer.
    if (tile->header)
        RemoveTile(GetTileRef(tile), nullptr, nullptr);
    // Tested after the removal: an empty entry leaves the slot empty, and the call still reports
    // failure.
    if (ref == 0 || dataSize == 0)
        return kNavStatusFailure | kNavStatusInvalidParam;
    uint8_t* copy = static_cast<uint8_t*>(NavAllocate(size_t(dataSize)));
    if (!copy)
        return kNavStatusFailure | kNavStatusOutOfMemory;
    std::memcpy(copy, data, size_t(dataSize));
    // No reference is requested. When a tile was just removed, its slot is at the front of the
    // free list, so it is taken again, now with the raised salt.
    status = AddTile(copy, dataSize, TileFlagOwnsData, 0, nullptr);
    if (NavStatusFailed(status))
        NavFree(copy);
    return status;
}

void TiledNavMesh::CalcTileLocation(const float* pos, int* tx, int* ty) const
{
    // Saturated, so that any point names some column and row.
    auto cell = [](float value, float origin, float size) {
        // Computed in double and floored instead of truncated, so points below the origin land in
        // negative cells: with origin 0 and size 10, -0.5 gives -1, where truncation would give 0.
        const double c = std::floor((double(value) - double(origin)) / double(size));
        // Written as a negation so that NaN, which fails every comparison, ends up here too and is
        // never converted to int.
        if (!(c > double(INT_MIN)))
            return INT_MIN;
        if (c > double(INT_MAX))
            return INT_MAX;
        return int(c);
    };
    *tx = cell(pos[0], m_Origin[0], m_TileWidth);
    *ty = cell(pos[2], m_Origin[2], m_TileHeight);
}

// Walks one hash bucket through the tiles' next pointers. The bucket may hold tiles of other
// positions, so column, row and layer are all compared. AddTile keeps this triple unique, so there
// is at most one match.
NavMeshTile* TiledNavMesh::GetTileAtMutable(int x, int y, int layer) const
{
    if (!m_PosLookup)
        return nullptr;
    NavMeshTile* tile = m_PosLookup[ComputeTileHash(x, y, m_TileLookupMask)];
    for (; tile; tile = tile->next)
    {
        if (tile->header && tile->header->x == x && tile->header->y == y && tile->header->layer == layer)
            return tile;
    }
    return nullptr;
}

const NavMeshTile* TiledNavMesh::GetTileAt(int x, int y, int layer) const
{
    return GetTileAtMutable(x, y, layer);
}

// Collects the tiles of all layers at one position, the most recently added first, since AddTile
// pushes to the front of the bucket. Tiles beyond maxTiles are dropped without notice; the count
// never exceeds maxTiles.
int TiledNavMesh::GetTilesAtMutable(int x, int y, NavMeshTile** tiles, int maxTiles) const
{
    int n = 0;
    if (!m_PosLookup)
        return 0;
    for (NavMeshTile* tile = m_PosLookup[ComputeTileHash(x, y, m_TileLookupMask)]; tile; tile = tile->next)
    {
        if (tile->header && tile->header->x == x && tile->header->y == y && n < maxTiles)
            tiles[n++] = tile;
    }
    return n;
}

int TiledNavMesh::GetTilesAt(int x, int y, const NavMeshTile** tiles, int maxTiles) const
{
    return GetTilesAtMutable(x, y, const_cast<NavMeshTile**>(tiles), maxTiles);
}

int TiledNavMesh::GetNeighbourTilesAt(int x, int y, int side, const NavMeshTile** tiles, int maxTiles) const
{
    // x and y are by-value parameters, so they are simply moved to the neighbouring cell here.
    NeighbourPosition(side, x, y);
    return GetTilesAt(x, y, tiles, maxTiles);
}

// The slot index comes from pointer arithmetic, so the tile must be an element of m_Tiles. The
// polygon field is 0, so the same value also names the tile's first polygon.
TileRef TiledNavMesh::GetTileRef(const NavMeshTile* tile) const
{
    if (!tile || !m_Tiles)
        return 0;
    const uint32_t index = uint32_t(tile - m_Tiles);
    return EncodePolyId(tile->salt, index, 0);
}

// Checks the slot index and the salt only. An empty slot whose salt matches is returned as well,
// with a null header, so callers have to test the header before using the contents.
const NavMeshTile* TiledNavMesh::GetTileByRef(TileRef ref) const
{
    if (!ref)
        return nullptr;
    const uint32_t tileIndex = DecodePolyIdTile(ref);
    const uint32_t salt = DecodePolyIdSalt(ref);
    // The tile bits can name more slots than exist: 7 bits reach 127 when only 100 slots were
    // made.
    if (int64_t(tileIndex) >= m_MaxTiles)
        return nullptr;
    const NavMeshTile* tile = &m_Tiles[tileIndex];
    if (tile->salt != salt)
        return nullptr;
    return tile;
}

// The checked way from a reference to its polygon. Both outputs are written only on success. The
// pointers lead into the tile's block and are good until that tile is removed.
NavStatus TiledNavMesh::GetTileAndPolyByRef(PolygonRef ref, const NavMeshTile** tile, const NavMeshPolygon** poly) const
{
    if (!ref)
        return kNavStatusFailure;
    const uint32_t salt = DecodePolyIdSalt(ref);
    const uint32_t it = DecodePolyIdTile(ref);
    const uint32_t ip = DecodePolyIdPoly(ref);
    if (int64_t(it) >= m_MaxTiles)
        return kNavStatusFailure | kNavStatusInvalidParam;
    const NavMeshTile* t = &m_Tiles[it];
    // RemoveTile raises the salt, so a reference into a removed tile fails here even after the
    // slot has been filled again. The header test catches a matching salt on an empty slot.
    if (t->salt != salt || !t->header)
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (ip >= uint32_t(t->header->polyCount))
        return kNavStatusFailure | kNavStatusInvalidParam;
    *tile = t;
    *poly = &t->polys[ip];
    return kNavStatusSuccess;
}

// Skips every check: the reference must already have passed GetTileAndPolyByRef or IsValidPolyRef,
// with no tile removed since.
void TiledNavMesh::GetTileAndPolyByRefUnsafe(PolygonRef ref, const NavMeshTile** tile, const NavMeshPolygon** poly) const
{
    const uint32_t it = DecodePolyIdTile(ref);
    const uint32_t ip = DecodePolyIdPoly(ref);
    *tile = &m_Tiles[it];
    *poly = &m_Tiles[it].polys[ip];
}

bool TiledNavMesh::IsValidPolyRef(PolygonRef ref) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    return !NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly));
}

// Rescans all slots, since removing a tile can shrink the range. It must run after a header has
// been set or cleared. With no tiles the minimum stays above the maximum.
void TiledNavMesh::UpdateTileBounds()
{
    m_MinTileX = m_MinTileY = INT_MAX;
    m_MaxTileX = m_MaxTileY = INT_MIN;
    for (int i = 0; i < m_MaxTiles; ++i)
    {
        const NavMeshTileHeader* header = m_Tiles[i].header;
        if (!header)
            continue;
        m_MinTileX = header->x < m_MinTileX ? header->x : m_MinTileX;
        m_MinTileY = header->y < m_MinTileY ? header->y : m_MinTileY;
        m_MaxTileX = header->x > m_MaxTileX ? header->x : m_MaxTileX;
        m_MaxTileY = header->y > m_MaxTileY ? header->y : m_MaxTileY;
    }
}

// Every failure returns before the tile enters the lookup, so the caller then still owns data. On
// success the tile points into data, which must stay in place until the tile is removed. With
// TileFlagOwnsData the mesh frees it with NavFree, so it must come from NavAllocate.
NavStatus TiledNavMesh::AddTile(uint8_t* data, int dataSize, int flags, TileRef requested, TileRef* result)
{
    const NavStatus valid = ValidateTileData(data, dataSize);
    if (NavStatusFailed(valid))
        return valid;
    NavMeshTileHeader* header = reinterpret_cast<NavMeshTileHeader*>(data);
    if (!m_Tiles)
        return kNavStatusFailure | kNavStatusOutOfMemory;
    if (GetTileAt(header->x, header->y, header->layer))
        return kNavStatusFailure;
    // The polygons and the runtime connections after them must be nameable.
    if (uint64_t(header->polyCount) > (uint64_t(1) << m_PolyBits))
        return kNavStatusFailure | kNavStatusInvalidParam;

    NavMeshTile* tile = nullptr;
    if (!requested)
    {
        if (m_NextFree)
        {
            tile = m_NextFree;
            m_NextFree = tile->next;
            tile->next = nullptr;
        }
    }
    else
    {
        // A requested slot has to be on the free list. The list is searched with its predecessor
        // in hand, because the slot may sit anywhere in it. An occupied slot is not found and the
        // request fails.
        const uint32_t tileIndex = DecodePolyIdTile(requested);
        if (int64_t(tileIndex) >= m_MaxTiles)
            return kNavStatusFailure | kNavStatusOutOfMemory;
        NavMeshTile* target = &m_Tiles[tileIndex];
        NavMeshTile* prev = nullptr;
        NavMeshTile* it = m_NextFree;
        while (it && it != target)
        {
            prev = it;
            it = it->next;
        }
        if (it != target)
            return kNavStatusFailure | kNavStatusOutOfMemory;
        if (!prev)
            m_NextFree = target->next;
        else
            prev->next = target->next;
        tile = target;
        tile->next = nullptr;
        // The slot takes over the salt of the requested reference, so references made before the
        // tile was saved match again.
        tile->salt = DecodePolyIdSalt(requested);
    }
    if (!tile)
        return kNavStatusFailure | kNavStatusOutOfMemory;

    const int h = ComputeTileHash(header->x, header->y, m_TileLookupMask);
    // The same next field serves the free list and the hash bucket, so the slot must be off the
    // free list before this.
    tile->next = m_PosLookup[h];
    m_PosLookup[h] = tile;

    TileDataLayout layout;
    // The result needs no test: ValidateTileData has computed the same layout from this header and
    // compared it with the block size.
    ComputeTileDataLayout(*header, layout);
    tile->verts = reinterpret_cast<float*>(data + layout.verts);
    tile->polys = reinterpret_cast<NavMeshPolygon*>(data + layout.polys);
    tile->links = reinterpret_cast<NavMeshLink*>(data + layout.links);
    tile->detailMeshes = reinterpret_cast<NavMeshDetailMesh*>(data + layout.detailMeshes);
    tile->detailVerts = reinterpret_cast<float*>(data + layout.detailVerts);
    tile->detailTris = reinterpret_cast<uint16_t*>(data + layout.detailTris);
    // A null tree makes QueryPolygonsInTile test each polygon instead. Without this test a tile
    // with no nodes would get a pointer to the section after it.
    tile->bvTree = header->bvNodeCount ? reinterpret_cast<NavMeshBVNode*>(data + layout.bvTree) : nullptr;
    tile->offMeshCons = reinterpret_cast<OffMeshConnection*>(data + layout.offMeshCons);

    // Chains the whole link section into a free list, whatever the block held there: three links
    // become 0, 1, 2, then kNavMeshNullLink.
    tile->linksFreeList = header->maxLinkCount > 0 ? 0 : kNavMeshNullLink;
    for (int i = 0; i < header->maxLinkCount; ++i)
        tile->links[i].next = i + 1 < header->maxLinkCount ? i + 1 : kNavMeshNullLink;

    // Set before any linking, because the connect functions read the counts through tile->header
    // and lookups by position skip slots without one.
    tile->header = header;
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;

    // Has to be first: it resets firstLink of every polygon, so links made earlier would be lost
    // from their lists. The off-mesh and border links below are then added in front.
    ConnectInternalLinks(tile);
    BaseOffMeshLinks(tile);

    NavMeshTile* neighbours[kMaxTilesAtPosition];
    int count = GetTilesAtMutable(header->x, header->y, neighbours, kMaxTilesAtPosition);
    for (int j = 0; j < count; ++j)
    {
        // The tile is already in the lookup, so it finds itself among the tiles at its own
        // position.
        if (neighbours[j] == tile)
            continue;
        // A link is stored in the tile it leaves from and leads one way, so each pair of tiles is
        // connected in both directions. Side -1 accepts border edges of any direction between
        // layers of the same cell.
        ConnectExternalLinks(tile, neighbours[j], -1);
        ConnectExternalLinks(neighbours[j], tile, -1);
        ConnectExternalOffMeshLinks(tile, neighbours[j], -1);
        ConnectExternalOffMeshLinks(neighbours[j], tile, -1);
    }
    for (int side = 0; side < 8; ++side)
    {
        int nx = header->x, ny = header->y;
        NeighbourPosition(side, nx, ny);
        count = GetTilesAtMutable(nx, ny, neighbours, kMaxTilesAtPosition);
        for (int j = 0; j < count; ++j)
        {
            ConnectExternalLinks(tile, neighbours[j], side);
            // Seen from the neighbour, this tile lies on the opposite side: the neighbour at side
            // 0 has this tile on its side 4.
            ConnectExternalLinks(neighbours[j], tile, OppositeTileSide(uint8_t(side)));
            ConnectExternalOffMeshLinks(tile, neighbours[j], side);
            ConnectExternalOffMeshLinks(neighbours[j], tile, OppositeTileSide(uint8_t(side)));
        }
    }

    if (result)
        *result = GetTileRef(tile);
    ResetLinkTableForTile(int(tile - m_Tiles), header->polyCount);
    m_TileCount++;
    UpdateTileBounds();
    return kNavStatusSuccess;
}

// Detaches the tile, releases its block or hands it back, and makes references into it stale. data
// and dataSize may be null when the caller doesn't want the block; for a block the mesh doesn't
// own, they are the way to get it back.
NavStatus TiledNavMesh::RemoveTile(TileRef ref, uint8_t** data, int* dataSize)
{
    if (!ref)
        return kNavStatusFailure | kNavStatusInvalidParam;
    const uint32_t tileIndex = DecodePolyIdTile(ref);
    const uint32_t salt = DecodePolyIdSalt(ref);
    if (int64_t(tileIndex) >= m_MaxTiles)
        return kNavStatusFailure | kNavStatusInvalidParam;
    NavMeshTile* tile = &m_Tiles[tileIndex];
    if (tile->salt != salt || !tile->header)
        return kNavStatusFailure | kNavStatusInvalidParam;

    NavMeshTile* neighbours[kMaxTilesAtPosition];
    // Copied out now, since the header is part of the block, which may be freed before the
    // function ends.
    const int x = tile->header->x, y = tile->header->y;
    // Far ends of this tile's runtime connections in the neighbours.
    for (int side = 0; side < 8; ++side)
    {
        int nx = x, ny = y;
        NeighbourPosition(side, nx, ny);
        const int count = GetTilesAtMutable(nx, ny, neighbours, kMaxTilesAtPosition);
        for (int j = 0; j < count; ++j)
            RemoveFarEndLinks(int(neighbours[j] - m_Tiles), OppositeTileSide(uint8_t(side)));
    }
    {
        DynamicLinkTable& table = m_LinkTables[tileIndex];
        NavFree(table.polyLinkHeads);
        table.polyLinkHeads = nullptr;
        table.polyCount = 0;
        table.connectionHead = -1;
    }

    // Takes the tile out of its bucket. The list is singly linked, so the predecessor is tracked,
    // and this has to happen before next is reused for the free list.
    const int h = ComputeTileHash(x, y, m_TileLookupMask);
    NavMeshTile* prev = nullptr;
    NavMeshTile* cur = m_PosLookup[h];
    while (cur)
    {
        if (cur == tile)
        {
            if (prev)
                prev->next = cur->next;
            else
                m_PosLookup[h] = cur->next;
            break;
        }
        prev = cur;
        cur = cur->next;
    }

    // Drops the links other tiles hold into this one. The tile's own links need no such work, as
    // they lie in its block and AddTile rebuilds them if the block is added again.
    int count = GetTilesAtMutable(x, y, neighbours, kMaxTilesAtPosition);
    for (int j = 0; j < count; ++j)
    {
        if (neighbours[j] != tile)
            UnconnectExternalLinks(neighbours[j], tile);
    }
    for (int side = 0; side < 8; ++side)
    {
        int nx = x, ny = y;
        NeighbourPosition(side, nx, ny);
        count = GetTilesAtMutable(nx, ny, neighbours, kMaxTilesAtPosition);
        for (int j = 0; j < count; ++j)
            UnconnectExternalLinks(neighbours[j], tile);
    }

    // After the unlinking, which still needs the block. An owned block is freed and reported as
    // null with size 0; any other goes back to the caller together with its size.
    if (tile->flags & TileFlagOwnsData)
    {
        NavFree(tile->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (dataSize)
            *dataSize = tile->dataSize;
    }

    // The null header marks the slot as empty; the other pointers led into the block that has just
    // been given up.
    tile->header = nullptr;
    tile->flags = 0;
    tile->linksFreeList = 0;
    tile->polys = nullptr;
    tile->verts = nullptr;
    tile->links = nullptr;
    tile->detailMeshes = nullptr;
    tile->detailVerts = nullptr;
    tile->detailTris = nullptr;
    tile->bvTree = nullptr;
    tile->offMeshCons = nullptr;
    tile->data = nullptr;
    tile->dataSize = 0;
    // The new salt makes all old references to this slot fail their check. It wraps within its
    // bits and skips 0: with 15 bits, 32767 is followed by 1. A reference can therefore match
    // again only after the salt has gone all the way round.
    tile->salt = (tile->salt + 1) & SaltMask();
    if (tile->salt == 0)
        tile->salt = 1;
    // Goes to the front, so the next AddTile without a requested reference takes this very slot.
    tile->next = m_NextFree;
    m_NextFree = tile;
    m_TileCount--;
    UpdateTileBounds();
    return kNavStatusSuccess;
}

// Turns the neighbour codes of ground polygons into links inside the tile. Codes are one-based: 5
// means polygon 4, and 0 means there is no neighbour. Codes with kNavMeshExternalLink are left to
// ConnectExternalLinks.
void TiledNavMesh::ConnectInternalLinks(NavMeshTile* tile)
{
    const NavMeshTileHeader* header = tile->header;
    const PolygonRef base = GetPolyRefBase(tile);
    for (int i = 0; i < header->polyCount; ++i)
    {
        NavMeshPolygon* poly = &tile->polys[i];
        // Reset for connection polygons too, before the type test, because BaseOffMeshLinks adds
        // to their lists next.
        poly->firstLink = kNavMeshNullLink;
        if (poly->GetType() != kPolygonTypeGround)
            continue;
        // From the last edge to the first, each at the front: the list ends
        // up in edge order.
        for (int j = poly->vertCount - 1; j >= 0; --j)
        {
            const uint16_t nei = poly->neis[j];
            if (nei == 0 || (nei & kNavMeshExternalLink))
                continue;
            const int idx = AllocateLink(tile);
            if (idx == kNavMeshNullLink)
                continue;
            NavMeshLink* link = &tile->links[idx];
            link->ref = base | PolygonRef(nei - 1);
            link->edge = uint8_t(j);
            link->side = kNavMeshSideNone;
            link->bmin = link->bmax = 0;
            link->next = poly->firstLink;
            poly->firstLink = idx;
        }
    }
}

// Joins the tile's off-mesh connections to its own ground polygons. It needs the lists reset by
// ConnectInternalLinks and a usable tile query. An end that finds no polygon is skipped without an
// error.
void TiledNavMesh::BaseOffMeshLinks(NavMeshTile* tile)
{
    const NavMeshTileHeader* header = tile->header;
    const PolygonRef base = GetPolyRefBase(tile);
    for (int i = 0; i < header->offMeshConCount; ++i)
    {
        OffMeshConnection* con = &tile->offMeshCons[i];
        NavMeshPolygon* poly = &tile->polys[con->poly];
        const float extents[3] = {con->radius, header->agentClimb, con->radius};
        // The start is looked up in this tile. The end is too only when side is kNavMeshSideNone;
        // otherwise it lies in a neighbour, and ConnectExternalOffMeshLinks joins it once both
        // tiles are present.
        const int ends = con->side == kNavMeshSideNone ? 2 : 1;
        for (int end = 0; end < ends; ++end)
        {
            const float* p = &con->pos[end * 3];
            float nearest[3];
            const PolygonRef ref = FindNearestPolyInTile(tile, p, extents, nearest);
            if (!ref)
                continue;
            // The query box is square and tests polygon bounds, so the point found can lie outside
            // the radius: with radius 1, an offset of (0.9, 0.9) has a squared distance of 1.62
            // and is refused. Height does not count here.
            if (Distance2DSqr(p, nearest) > con->radius * con->radius)
                continue;
            // Moves the connection's vertex onto the surface, writing into the tile block.
            // con->pos keeps the original point, so a later search starts from the same place.
            float* v = &tile->verts[poly->verts[end] * 3];
            Copy(v, nearest);

            const int idx = AllocateLink(tile);
            if (idx != kNavMeshNullLink)
            {
                NavMeshLink* link = &tile->links[idx];
                link->ref = ref;
                // On a connection polygon the edge field holds which end the link leaves from: 0
                // for the start, 1 for the end.
                link->edge = uint8_t(end);
                link->side = kNavMeshSideNone;
                link->bmin = link->bmax = 0;
                link->next = poly->firstLink;
                poly->firstLink = idx;
            }
            // The way from the ground onto the connection. The start gets it in any case, the far
            // end only for a two-way connection, so a one-way connection can't be entered from its
            // end.
            if (end == 0 || (con->flags & kOffMeshConnectionBidirectional))
            {
                const int back = AllocateLink(tile);
                if (back != kNavMeshNullLink)
                {
                    NavMeshPolygon* landPoly = &tile->polys[DecodePolyIdPoly(ref)];
                    NavMeshLink* link = &tile->links[back];
                    link->ref = base | PolygonRef(con->poly);
                    // 0xff is no edge index: this link does not leave through an edge of the
                    // ground polygon.
                    link->edge = 0xff;
                    link->side = kNavMeshSideNone;
                    link->bmin = link->bmax = 0;
                    link->next = landPoly->firstLink;
                    landPoly->firstLink = back;
                }
            }
        }
    }
}

// Finds the polygons of a tile whose border edges on the given side touch the edge va-vb. side is
// the facing tile's own side. conarea receives pairs of coordinates along the border, not
// fractions; ConnectExternalLinks converts them.
int TiledNavMesh::FindConnectingPolygons(const float* va, const float* vb, const NavMeshTile* tile, int side,
                                         PolygonRef* con, float* conarea, int maxcon) const
{
    if (!tile)
        return 0;
    float amin[2], amax[2];
    CalculateSlabEndPoints(va, vb, amin, amax, side);
    const float apos = SlabCoordinate(va, side);
    // The complete code is compared, so only edges marked as external on exactly this side
    // qualify.
    const uint16_t m = uint16_t(kNavMeshExternalLink | uint16_t(side & 0xff));
    int n = 0;
    const PolygonRef base = GetPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const NavMeshPolygon* poly = &tile->polys[i];
        const int nv = poly->vertCount;
        for (int j = 0; j < nv; ++j)
        {
            if (poly->neis[j] != m)
                continue;
            const float* vc = &tile->verts[poly->verts[j] * 3];
            const float* vd = &tile->verts[poly->verts[(j + 1) % nv] * 3];
            const float bpos = SlabCoordinate(vc, side);
            // The edges must lie on the same border line to within 0.01 units, which absorbs
            // rounding between tiles.
            if (std::fabs(apos - bpos) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            CalculateSlabEndPoints(vc, vd, bmin, bmax, side);
            if (!OverlapSlabs(amin, amax, bmin, bmax, 0.01f, tile->header->agentClimb))
                continue;
            if (n < maxcon)
            {
                // The shared stretch is the larger start and the smaller end: 2..6 against 4..9
                // gives 4..6. Matches beyond maxcon are not stored.
                conarea[n * 2 + 0] = amin[0] > bmin[0] ? amin[0] : bmin[0];
                conarea[n * 2 + 1] = amax[0] < bmax[0] ? amax[0] : bmax[0];
                con[n] = base | PolygonRef(i);
                n++;
            }
            // At most one match per polygon; its remaining edges are not looked at.
            break;
        }
    }
    return n;
}

// Links border edges of tile to polygons of target. The links come from tile's pool, so the
// opposite direction takes a second call with the tiles exchanged. Side -1 takes edges of any
// direction.
void TiledNavMesh::ConnectExternalLinks(NavMeshTile* tile, NavMeshTile* target, int side)
{
    if (!tile)
        return;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        NavMeshPolygon* poly = &tile->polys[i];
        const int nv = poly->vertCount;
        for (int j = 0; j < nv; ++j)
        {
            if ((poly->neis[j] & kNavMeshExternalLink) == 0)
                continue;
            const int dir = poly->neis[j] & 0xff;
            if (side != -1 && dir != side)
                continue;
            const float* va = &tile->verts[poly->verts[j] * 3];
            const float* vb = &tile->verts[poly->verts[(j + 1) % nv] * 3];
            PolygonRef nei[4];
            float neia[4 * 2];
            // The target is searched on its facing side. One edge gets at most 4 neighbours from
            // one target tile.
            const int nnei = FindConnectingPolygons(va, vb, target, OppositeTileSide(uint8_t(dir)), nei, neia, 4);
            for (int k = 0; k < nnei; ++k)
            {
                const int idx = AllocateLink(tile);
                if (idx == kNavMeshNullLink)
                    continue;
                NavMeshLink* link = &tile->links[idx];
                link->ref = nei[k];
                link->edge = uint8_t(j);
                link->side = uint8_t(dir);
                link->next = poly->firstLink;
                poly->firstLink = idx;
                float tmin = 0.0f, tmax = 0.0f;
                if (dir == 0 || dir == 4)
                {
                    // Converts the shared stretch into fractions along va-vb. For z from 2 to 10
                    // and a stretch of 4..6 these are 0.25 and 0.5, stored below as the bytes 63
                    // and 127.
                    tmin = (neia[k * 2 + 0] - va[2]) / (vb[2] - va[2]);
                    tmax = (neia[k * 2 + 1] - va[2]) / (vb[2] - va[2]);
                }
                else if (dir == 2 || dir == 6)
                {
                    tmin = (neia[k * 2 + 0] - va[0]) / (vb[0] - va[0]);
                    tmax = (neia[k * 2 + 1] - va[0]) / (vb[0] - va[0]);
                }
                // An edge running towards smaller coordinates gives its fractions in reverse: from
                // z 10 to 2, the stretch 4..6 yields 0.75 and 0.5, which are swapped so that bmin
                // stays the lower one.
                if (tmin > tmax)
                {
                    const float t = tmin;
                    tmin = tmax;
                    tmax = t;
                }
                // A zero-length edge gives no fraction; it covers nothing.
                if (!(tmin == tmin))
                    tmin = 0.0f;
                if (!(tmax == tmax))
                    tmax = 0.0f;
                // Clamped first, as a value outside 0..1 would not fit the byte.
                link->bmin = uint8_t(Clamp(tmin, 0.0f, 1.0f) * 255.0f);
                link->bmax = uint8_t(Clamp(tmax, 0.0f, 1.0f) * 255.0f);
            }
        }
    }
}

// The connections belong to target and their ends land in tile, the reverse of the roles in
// ConnectExternalLinks. side is the direction from tile to target.
void TiledNavMesh::ConnectExternalOffMeshLinks(NavMeshTile* tile, NavMeshTile* target, int side)
{
    if (!tile)
        return;
    // A connection stores its side as seen from its own tile. When target is at side 0 of tile,
    // the connections that lead here are those with side 4.
    const uint8_t oppositeSide = side == -1 ? kNavMeshSideNone : OppositeTileSide(uint8_t(side));
    const PolygonRef targetBase = GetPolyRefBase(target);
    for (int i = 0; i < target->header->offMeshConCount; ++i)
    {
        OffMeshConnection* targetCon = &target->offMeshCons[i];
        if (targetCon->side != oppositeSide)
            continue;
        NavMeshPolygon* targetPoly = &target->polys[targetCon->poly];
        const float extents[3] = {targetCon->radius, target->header->agentClimb, targetCon->radius};
        // The second point, which is the end; BaseOffMeshLinks has dealt with the start in the
        // target's own tile.
        const float* p = &targetCon->pos[3];
        float nearest[3];
        const PolygonRef ref = FindNearestPolyInTile(tile, p, extents, nearest);
        if (!ref)
            continue;
        if (Distance2DSqr(p, nearest) > targetCon->radius * targetCon->radius)
            continue;
        // The end vertex belongs to the target's block, so adding this tile changes vertex data in
        // its neighbour.
        float* v = &target->verts[targetPoly->verts[1] * 3];
        Copy(v, nearest);

        const int idx = AllocateLink(target);
        if (idx != kNavMeshNullLink)
        {
            NavMeshLink* link = &target->links[idx];
            link->ref = ref;
            link->edge = 1;
            link->side = oppositeSide;
            link->bmin = link->bmax = 0;
            link->next = targetPoly->firstLink;
            targetPoly->firstLink = idx;
        }
        if (targetCon->flags & kOffMeshConnectionBidirectional)
        {
            // The way back starts on a ground polygon of tile, so it comes from tile's pool, while
            // the link above came from the target's.
            const int back = AllocateLink(tile);
            if (back != kNavMeshNullLink)
            {
                NavMeshPolygon* landPoly = &tile->polys[DecodePolyIdPoly(ref)];
                NavMeshLink* link = &tile->links[back];
                link->ref = targetBase | PolygonRef(targetCon->poly);
                link->edge = 0xff;
                link->side = uint8_t(side == -1 ? kNavMeshSideNone : side);
                link->bmin = link->bmax = 0;
                link->next = landPoly->firstLink;
                landPoly->firstLink = back;
            }
        }
    }
}

// Takes the links into target out of the polygon lists of tile and returns them to tile's pool,
// where links to a tile added later can use them.
void TiledNavMesh::UnconnectExternalLinks(NavMeshTile* tile, NavMeshTile* target)
{
    if (!tile || !target)
        return;
    // Links are matched by slot index without regard to the salt.
    const uint32_t targetIndex = uint32_t(target - m_Tiles);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        NavMeshPolygon* poly = &tile->polys[i];
        int j = poly->firstLink;
        int pj = kNavMeshNullLink;
        while (j != kNavMeshNullLink)
        {
            // Read before FreeLink, which overwrites next with the head of the free list.
            const int next = tile->links[j].next;
            if (tile->links[j].side != kNavMeshSideNone && DecodePolyIdTile(tile->links[j].ref) == targetIndex)
            {
                if (pj == kNavMeshNullLink)
                    poly->firstLink = next;
                else
                    tile->links[pj].next = next;
                FreeLink(tile, j);
            }
            else
            {
                // pj is the last link kept. It does not move when a link is removed, so several
                // removals in a row still join up correctly.
                pj = j;
            }
            j = next;
        }
    }
}

// Reports candidates whose bounds overlap the box, not exact hits. The callback can run several
// times for each tile. Finding nothing is still a success; the failures here are a centre that
// isn't finite and NaN extents. Infinite extents are allowed.
NavStatus TiledNavMesh::QueryPolygons(const Vector3f& centre, const Vector3f& extents, PolygonQueryCallback* callback) const
{
    // Non-finite arguments name no cell (and could not be converted to one).
    if (!IsFinite3(centre.GetPtr()) || std::isnan(extents.x) || std::isnan(extents.y) || std::isnan(extents.z))
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (m_TileCount == 0)
        return kNavStatusSuccess;
    float bmin[3], bmax[3];
    Sub(bmin, centre.GetPtr(), extents.GetPtr());
    Add(bmax, centre.GetPtr(), extents.GetPtr());
    // The column and row range, clamped to the cells tiles occupy, so that
    // huge or infinite extents visit only real positions.
    const double cx0 = std::floor((double(bmin[0]) - m_Origin[0]) / m_TileWidth);
    const double cx1 = std::floor((double(bmax[0]) - m_Origin[0]) / m_TileWidth);
    const double cy0 = std::floor((double(bmin[2]) - m_Origin[2]) / m_TileHeight);
    const double cy1 = std::floor((double(bmax[2]) - m_Origin[2]) / m_TileHeight);
    // Tested in double before anything is converted, because an infinite value can't be turned
    // into an int. As a negation it also returns when a cell value is NaN.
    if (!(cx1 >= m_MinTileX && cx0 <= m_MaxTileX && cy1 >= m_MinTileY && cy0 <= m_MaxTileY))
        return kNavStatusSuccess;
    // A cell value is converted only when it lies inside the occupied range. With tiles in columns
    // 0..3 and a box from minus infinity to column 2, the loop visits 0..2.
    const int minx = cx0 > m_MinTileX ? int(cx0) : m_MinTileX;
    const int maxx = cx1 < m_MaxTileX ? int(cx1) : m_MaxTileX;
    const int miny = cy0 > m_MinTileY ? int(cy0) : m_MinTileY;
    const int maxy = cy1 < m_MaxTileY ? int(cy1) : m_MaxTileY;
    const NavMeshTile* tiles[kMaxTilesAtPosition];
    for (int64_t y = miny; y <= maxy; ++y)
    {
        for (int64_t x = minx; x <= maxx; ++x)
        {
            const int count = GetTilesAt(int(x), int(y), tiles, kMaxTilesAtPosition);
            for (int j = 0; j < count; ++j)
                QueryPolygonsInTile(tiles[j], bmin, bmax, callback);
        }
    }
    return kNavStatusSuccess;
}

// Walks the tile's tree when it has one and otherwise tests the bounds of each ground polygon. The
// batch object flushes in its destructor, so by the time this returns the callback has seen all
// the results.
void TiledNavMesh::QueryPolygonsInTile(const NavMeshTile* tile, const float* qmin, const float* qmax,
                                       PolygonQueryCallback* callback) const
{
    PolygonBatch batch(tile, callback);
    const PolygonRef base = GetPolyRefBase(tile);
    if (tile->bvTree)
    {
        const NavMeshBVNode* node = &tile->bvTree[0];
        const NavMeshBVNode* end = &tile->bvTree[tile->header->bvNodeCount];
        const float* tbmin = tile->header->bmin;
        const float* tbmax = tile->header->bmax;
        const float qfac = tile->header->bvQuantFactor;
        uint16_t bmin[3], bmax[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // Clamped to the tile's bounds, since node boxes are stored relative to bmin in
            // quantised steps.
            const float lo = Clamp(qmin[axis], tbmin[axis], tbmax[axis]) - tbmin[axis];
            const float hi = Clamp(qmax[axis], tbmin[axis], tbmax[axis]) - tbmin[axis];
            // The lower bound is rounded down to an even step and the upper one up to an odd step,
            // so the box can grow but does not shrink. With factor 10, 1.37 becomes 12 as a lower
            // and 15 as an upper bound.
            bmin[axis] = uint16_t(int(qfac * lo) & 0xfffe);
            bmax[axis] = uint16_t(int(qfac * hi + 1) | 1);
        }
        while (node < end)
        {
            const bool overlap = bmin[0] <= node->bmax[0] && bmax[0] >= node->bmin[0] && bmin[1] <= node->bmax[1] &&
                                 bmax[1] >= node->bmin[1] && bmin[2] <= node->bmax[2] && bmax[2] >= node->bmin[2];
            const bool isLeaf = node->i >= 0;
            // Leaves hold a polygon index of zero or more, and the box test is all that is asked
            // of them here.
            if (isLeaf && overlap)
                batch.Add(base | PolygonRef(node->i), &tile->polys[node->i]);
            // Nodes are stored parent first, so the walk needs no stack. An inner node that misses
            // the box holds minus the number of nodes to skip: -5 at node 3 leads on to node 8. In
            // the other cases the next node follows.
            if (overlap || isLeaf)
                node++;
            else
                node += -node->i;
        }
        return;
    }
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const NavMeshPolygon* poly = &tile->polys[i];
        // Without a tree, connection polygons are left out of the results.
        if (poly->GetType() != kPolygonTypeGround)
            continue;
        float bmin[3], bmax[3];
        // The bounds come from the polygon's corners; extra detail vertices above or below them do
        // not count.
        Copy(bmin, &tile->verts[poly->verts[0] * 3]);
        Copy(bmax, bmin);
        for (int j = 1; j < poly->vertCount; ++j)
        {
            Min(bmin, &tile->verts[poly->verts[j] * 3]);
            Max(bmax, &tile->verts[poly->verts[j] * 3]);
        }
        // Boxes that merely touch count as overlapping.
        if (qmin[0] <= bmax[0] && qmax[0] >= bmin[0] && qmin[1] <= bmax[1] && qmax[1] >= bmin[1] && qmin[2] <= bmax[2] &&
            qmax[2] >= bmin[2])
            batch.Add(base | PolygonRef(i), poly);
    }
}

// The extents choose candidates by their bounds, so the nearest point itself may lie outside the
// box; the callers here test the distance afterwards. A result of 0 means nothing was found, and
// nearest is then not written.
PolygonRef TiledNavMesh::FindNearestPolyInTile(const NavMeshTile* tile, const float* centre, const float* extents,
                                               float* nearest) const
{
    float bmin[3], bmax[3];
    Sub(bmin, centre, extents);
    Add(bmax, centre, extents);
    NearestPolygonCollector collector(*this, centre);
    QueryPolygonsInTile(tile, bmin, bmax, &collector);
    if (collector.m_NearestRef && nearest)
        Copy(nearest, collector.m_NearestPoint);
    return collector.m_NearestRef;
}

// Finds the nearest point in 3D on the polygon's surface by trying each of its triangles. poly
// must be an element of tile->polys, because its index is worked out from the pointer.
void TiledNavMesh::ClosestPointOnPolygonInTile(const NavMeshTile* tile, const NavMeshPolygon* poly, const float* pos,
                                               float* closest) const
{
    float best = FLT_MAX;
    // The starting value, which stays as the result when there is no triangle to try.
    Copy(closest, pos);
    // Tiles with this flag are measured against the polygon's own corners, and their detail meshes
    // are not read here.
    if (tile->header->flags & TileHeaderFlagHeightMesh)
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        // A fan around corner 0: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4. A polygon
        // with two corners gives none.
        for (int i = 1; i + 1 < poly->vertCount; ++i)
        {
            float pt[3];
            ClosestPointOnTriangle(pt, pos, v0, &tile->verts[poly->verts[i] * 3], &tile->verts[poly->verts[i + 1] * 3]);
            const float d = DistanceSqr(pos, pt);
            if (d < best)
            {
                Copy(closest, pt);
                best = d;
            }
        }
        return;
    }
    // A ground polygon and its detail mesh share the same index, which ValidateTileData checks.
    const int ip = int(poly - tile->polys);
    const NavMeshDetailMesh* dm = &tile->detailMeshes[ip];
    for (int j = 0; j < dm->triCount; ++j)
    {
        const uint16_t* t = &tile->detailTris[(dm->triBase + j) * kNavMeshDetailTriStride];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
        {
            // Indices below vertCount name the polygon's own corners and the rest count into its
            // detail vertices. With 5 corners and vertBase 20, index 7 is detail vertex 22.
            if (t[k] < poly->vertCount)
                v[k] = &tile->verts[poly->verts[t[k]] * 3];
            else
                v[k] = &tile->detailVerts[(dm->vertBase + (t[k] - poly->vertCount)) * 3];
        }
        float pt[3];
        ClosestPointOnTriangle(pt, pos, v[0], v[1], v[2]);
        const float d = DistanceSqr(pos, pt);
        if (d < best)
        {
            Copy(closest, pt);
            best = d;
        }
    }
}
