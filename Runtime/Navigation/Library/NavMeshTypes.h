#pragma once

// The navigation-mesh library's shared vocabulary: status words, polygon
// references, and the records of tile data as they lie in a tile's block
// (little-endian as stored, this machine's order once loaded). The block
// layouts are byte formats: their sizes are fixed by static_asserts.
//
// The library never logs: every operation answers a NavStatus or a plain
// result. All of its memory comes from the memory manager under the
// "Navigation" label (NavMeshMemory.h).

#include <cstdint>

typedef uint32_t NavStatus;

enum : uint32_t
{
    kNavStatusFailure = 0x80000000u,
    kNavStatusSuccess = 0x40000000u,
    kNavStatusInProgress = 0x20000000u,
    kNavStatusDetailMask = 0x00ffffffu,
    kNavStatusWrongMagic = 0x00000001u,
    kNavStatusWrongVersion = 0x00000002u,
    kNavStatusOutOfMemory = 0x00000004u,
    kNavStatusInvalidParam = 0x00000008u,
    kNavStatusBufferTooSmall = 0x00000010u,
    kNavStatusOutOfNodes = 0x00000020u,
    kNavStatusPartialResult = 0x00000040u,
};

// "Failed" is the top bit, tested as a signed value below 0.
inline bool NavStatusFailed(NavStatus status) { return int32_t(status) < 0; }
inline bool NavStatusSucceeded(NavStatus status) { return (status & kNavStatusSuccess) != 0; }
inline bool NavStatusInProgress(NavStatus status) { return (status & kNavStatusInProgress) != 0; }
inline bool NavStatusDetail(NavStatus status, uint32_t detail) { return (status & detail) != 0; }

// From the least significant bit: polygon index, tile index, salt (widths set
// by TiledNavMesh::Init). 0 names nothing. A TileRef has polygon index 0.
typedef uint32_t PolygonRef;
typedef uint32_t TileRef;

enum : uint32_t
{
    kNavMeshMagic = 0x444E4156u, // the bytes 56 41 4E 44 as stored
    kNavMeshSetMagic = 0x4D534554u, // the bytes 54 45 53 4D as stored
};
enum : int32_t
{
    kNavMeshVersion = 13,
    kNavMeshSetVersion = 1,
};

enum { kNavMeshMaxVertsPerPoly = 6 };

// Neighbour code bit of an edge on the tile border; the low byte is the side.
enum : uint16_t { kNavMeshExternalLink = 0x8000 };
// No link, no polygon, no side.
enum : int32_t { kNavMeshNullLink = -1 };
enum : uint8_t { kNavMeshSideNone = 0xff };

// Polygon types (the top two bits of the area byte).
enum : uint8_t { kPolygonTypeGround = 0, kPolygonTypeOffMeshConnection = 1 };

// Tile header flags.
enum : uint32_t { TileHeaderFlagHeightMesh = 1 };
// Tile slot flags.
enum : int32_t { TileFlagOwnsData = 1 };

// Side codes and the neighbour column and row they name.
enum TileSide : uint8_t
{
    kTileSidePlusX = 0, // (x+1, y)
    kTileSidePlusXPlusZ = 1,
    kTileSidePlusZ = 2, // (x, y+1)
    kTileSideMinusXPlusZ = 3,
    kTileSideMinusX = 4, // (x-1, y)
    kTileSideMinusXMinusZ = 5,
    kTileSideMinusZ = 6, // (x, y-1)
    kTileSidePlusXMinusZ = 7,
};
inline uint8_t OppositeTileSide(uint8_t side) { return side == kNavMeshSideNone ? kNavMeshSideNone : uint8_t((side + 4) & 7); }

// Straight-path point flags.
enum : uint8_t
{
    StraightPathStart = 1,
    StraightPathEnd = 2,
    StraightPathOffMeshConnection = 4,
};

struct NavMeshParams
{
    float origin[3];
    float tileWidth; // along x
    float tileHeight; // along z
    int32_t maxTiles;
    int32_t maxPolys;
};
static_assert(sizeof(NavMeshParams) == 28, "7 words in a set");

struct NavMeshTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x; // tile column
    int32_t y; // tile row (along z)
    int32_t layer;
    uint32_t reserved;
    int32_t polyCount; // ground polygons plus off-mesh connection polygons
    int32_t vertCount;
    int32_t maxLinkCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount; // 0: no tree
    int32_t offMeshConCount;
    int32_t offMeshBase; // index of the first off-mesh connection polygon
    uint32_t flags; // TileHeaderFlagHeightMesh
    float agentHeight; // read by the asset and by carving, not by the library
    float agentRadius;
    float agentClimb;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};
static_assert(sizeof(NavMeshTileHeader) == 104, "tile header is 26 words");

struct NavMeshPolygon
{
    int32_t firstLink; // run time, -1 none
    uint16_t verts[kNavMeshMaxVertsPerPoly];
    // 0 border without neighbour; 0x8000 | side a tile-border edge; else 1 +
    // the neighbour's index in this tile.
    uint16_t neis[kNavMeshMaxVertsPerPoly];
    uint32_t flags; // passes a filter when flags & include mask != 0
    uint8_t vertCount;
    uint8_t areaAndType; // low 6 bits area, top 2 bits type
    uint8_t spare[2];

    uint8_t GetArea() const { return areaAndType & 0x3f; }
    uint8_t GetType() const { return areaAndType >> 6; }
    void SetArea(uint8_t area) { areaAndType = uint8_t((areaAndType & 0xc0) | (area & 0x3f)); }
    void SetType(uint8_t type) { areaAndType = uint8_t((areaAndType & 0x3f) | (type << 6)); }
};
static_assert(sizeof(NavMeshPolygon) == 36, "polygon record is 36 bytes");

struct NavMeshLink
{
    PolygonRef ref; // the target
    int32_t next; // next link of the same polygon (-1 end); the free-list chain
    uint8_t edge; // edge of the owner; 0/1 for connection ends; 0xff into a connection
    uint8_t side; // TileSide of the target tile, 0xff inside the tile
    uint8_t bmin; // the part of the edge the neighbour covers, 0-255
    uint8_t bmax;
};
static_assert(sizeof(NavMeshLink) == 12, "link record is 12 bytes");

struct NavMeshDetailMesh
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};
static_assert(sizeof(NavMeshDetailMesh) == 12, "detail mesh record is 12 bytes");

struct NavMeshBVNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i; // >= 0 leaf for that polygon; < 0 escape: skip that many nodes
};
static_assert(sizeof(NavMeshBVNode) == 16, "tree node is 16 bytes");

struct OffMeshConnection
{
    float pos[6]; // start, end
    float radius;
    float costOverride; // -1 = the area cost
    uint16_t poly;
    uint8_t flags; // bit 0 bidirectional
    uint8_t side; // TileSide of the end's tile, 0xff this tile
    uint32_t userId;
};
static_assert(sizeof(OffMeshConnection) == 40, "connection record is 40 bytes");

enum : uint8_t { kOffMeshConnectionBidirectional = 1 };

// Four uint16 per detail triangle: three vertex indices and a value the
// library does not read.
enum { kNavMeshDetailTriStride = 4 };

// One tile slot.
struct NavMeshTile
{
    uint32_t salt;
    int32_t linksFreeList;
    NavMeshTileHeader* header;
    float* verts;
    NavMeshPolygon* polys;
    NavMeshLink* links;
    NavMeshDetailMesh* detailMeshes;
    float* detailVerts;
    uint16_t* detailTris;
    NavMeshBVNode* bvTree;
    OffMeshConnection* offMeshCons;
    uint8_t* data;
    int32_t dataSize;
    int32_t flags;
    NavMeshTile* next;
};

// A runtime off-mesh connection (in memory only).
struct DynamicOffMeshLink
{
    float startPos[3];
    float endPos[3];
    float radius; // the tile's agent radius
    float costOverride; // -1 none
    uint16_t reserved; // kept 0
    uint8_t bidirectional;
    uint8_t side; // TileSide of the end tile, 0xff same tile
    uint32_t userId;
    int32_t firstLink; // -1: the record is free or dead
    float snappedStart[3];
    float snappedEnd[3];
    uint16_t kind; // 0
    uint32_t areaMask; // 1 << area
    uint32_t area;
    int32_t next; // pool free list or the tile's connection list
};

// A slot's runtime off-mesh connections: per-polygon heads of runtime links and
// two pools whose records chain their free lists through their next fields.
struct DynamicLinkTable
{
    int32_t polyCount;
    int32_t* polyLinkHeads; // -1 none
    int32_t linkFreeList;
    int32_t linkCapacity;
    NavMeshLink* links;
    int32_t connectionFreeList;
    int32_t connectionCapacity;
    DynamicOffMeshLink* connections;
    int32_t connectionHead; // -1 none
};
