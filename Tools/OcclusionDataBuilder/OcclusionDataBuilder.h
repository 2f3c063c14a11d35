#pragma once

// Makes occlusion-data blocks for tests and tools: a world of rooms (boxes)
// joined by doorways (flat boxes on the face two rooms share, some of them
// dynamic portals), object boxes and a split of the world into tiles becomes
// a block in the runtime's format (OcclusionDataFormat.md), in either byte
// order. Nothing is baked from geometry: a room is a cell, a doorway a pair
// of portals, and each tile's tree splits at room faces until every leaf
// lies in one room or in none.
//
// Test data only: the player never runs it. DecodeOcclusionData reads a
// validated block back into plain tables through the runtime's own readers,
// so that a block typed by hand and a built one can be compared.

#include <cstdint>
#include <string>
#include <vector>

struct OcclusionBox
{
    float m_Min[3];
    float m_Max[3];
};

// A node of the tile split: an inner node splits its box on an axis at a
// position into a lower and an upper child; a leaf (axis -1) is one tile.
struct OcclusionTileSplit
{
    int32_t m_Axis = -1;
    float m_Position = 0.0f;
    int32_t m_Lower = -1;
    int32_t m_Upper = -1;
};

struct OcclusionWorld
{
    struct Doorway
    {
        int32_t m_RoomA = -1;
        int32_t m_RoomB = -1; // -1: a boundary portal of room A, out of the data
        OcclusionBox m_Box;   // flat (or thinnest) on the axis the doorway faces
        bool m_Dynamic = false;
        int32_t m_UserId = 0; // dynamic doorways: the portal's user id
        bool m_NoRayWalk = false;
    };
    struct Object
    {
        OcclusionBox m_Box;
        int32_t m_UserId = 0;
        float m_NearLimit = 0.0f; // squared distances, with m_DistanceRanges
        float m_FarLimit = 0.0f;
    };

    OcclusionBox m_Bounds;
    float m_DistanceScale = 0.0f;
    std::vector<OcclusionBox> m_Rooms;
    std::vector<Doorway> m_Doorways;
    std::vector<Object> m_Objects;
    bool m_DistanceRanges = false;
    // Node 0 is the root; empty: the whole world is one tile.
    std::vector<OcclusionTileSplit> m_TileSplits;
    // Tile-tree depth from which a leaf keeps its rooms apart with a plane
    // tree instead of further splits (-1: never).
    int32_t m_PlaneTreeDepth = -1;
    // Every cell gets one cell run naming its own global cell (writes cell extras).
    bool m_CellRuns = false;
    float m_ContentMargin = 0.0f;
    // Open-face mask written into every tile (-1: none, the runtime reads 63).
    int32_t m_OpenFaces = -1;
    // Trees deeper than the validator allows are written too: data for tests
    // of what the runtime does with blocks that bypassed the validator.
    bool m_SkipDepthLimit = false;
};

enum OcclusionByteOrder
{
    kOcclusionLittleEndian,
    kOcclusionBigEndian,
};

// False (with a reason) for a world the format cannot hold: a room outside
// its tile, a doorway off its rooms, a tree deeper than 39 levels...
bool BuildOcclusionData(const OcclusionWorld& world, OcclusionByteOrder order, std::vector<uint8_t>& out,
                        std::string* error);

// Plain tables of a validated block, read through the runtime's readers.
struct DecodedOcclusionData
{
    struct Tree
    {
        std::vector<uint32_t> m_Codes;
        std::vector<float> m_Splits; // one per node: its split value in its box, 0 for leaves
        bool operator==(const Tree&) const = default;
    };
    struct Portal
    {
        std::vector<uint32_t> m_Words;
        std::vector<float> m_Shape; // the extent or general shape a dynamic portal names
        std::vector<int32_t> m_References;
        bool operator==(const Portal&) const = default;
    };
    struct Cell
    {
        std::vector<uint32_t> m_Record; // words 0-8 of a tile cell, or 0-4 of a global cell
        std::vector<uint32_t> m_Objects;
        std::vector<uint32_t> m_FineCells; // the cells its cell runs name
        std::vector<float> m_Box;
        std::vector<Portal> m_Portals;
        std::vector<Portal> m_SecondPortals; // global cells: the list into other tiles
        bool operator==(const Cell&) const = default;
    };
    struct Tile
    {
        std::vector<float> m_Box;
        Tree m_Tree;
        std::vector<int32_t> m_LeafCells; // per leaf: the cell at its centre (plane trees walked), -1 none
        std::vector<uint32_t> m_Words;    // words 11-13 and 20
        std::vector<Cell> m_Cells;
        bool operator==(const Tile&) const = default;
    };
    std::vector<uint32_t> m_Header; // the counts and the path width
    std::vector<float> m_Floats;    // distance scale and data bounds
    std::vector<float> m_ObjectBoxes;
    std::vector<float> m_ObjectExtras;
    std::vector<int32_t> m_ObjectUserIds;
    std::vector<int32_t> m_DynamicPortalUserIds;
    Tree m_TopTree;
    std::vector<int32_t> m_PathLengths;
    std::vector<uint64_t> m_Paths;
    std::vector<float> m_Refine;
    std::vector<int32_t> m_NodeCellStarts;
    std::vector<int32_t> m_TileOfNode; // index into m_Tiles, -1 without tile data
    std::vector<Tile> m_Tiles;
    std::vector<Cell> m_GlobalCells;
    bool operator==(const DecodedOcclusionData&) const = default;
};

bool DecodeOcclusionData(const void* block, DecodedOcclusionData& out);
std::string DumpOcclusionData(const DecodedOcclusionData& decoded);
