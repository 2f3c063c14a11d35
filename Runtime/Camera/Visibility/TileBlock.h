#pragma once

// The records of the occlusion data's cell graph: a tile data block's words,
// its cell and portal records, and the block's global cell and portal
// records. OcclusionDataFormat.md settles the words the format leaves open
// (the open-face mask, the cell extras and a cell's first cell run, the two
// cell counts of word 13, the second list of a global cell).

#include <cstdint>

#include "Runtime/Camera/Visibility/OcclusionData.h"

// Words of a tile data block after its TreeHeader (words 0-10).
enum : uint32_t
{
    kTileFlagsWord = 11,          // bit 0 cells, bit 1 open-face mask in bits 8-13
    kTileContentMarginWord = 12,  // float
    kTileCellCountsWord = 13,     // bits 0-15 cell records, bits 16-31 global cells stood for
    kTileCellRecordsWord = 14,    // offset of the 36-byte cell records
    kTilePortalRecordsWord = 15,  // offset of the 16-byte portal records
    kTilePlaneTreeNodesWord = 16, // offset of the 8-byte plane-tree nodes
    kTileCellExtrasWord = 17,     // offset of the 8-byte cell extras, 0 = none
    kTilePlanesWord = 18,         // offset of the 16-byte planes
    kTileRunWidthsWord = 20,
    kTileObjectRunsWord = 21,
    kTileObjectRunCountWord = 22,
    kTileCellRunsWord = 23,
    kTileCellRunCountWord = 24,
    kTileHeaderWords = 25,

    kTileHasCells = 1u << 0,
    kTileHasFaceMask = 1u << 1,
    kTileFaceMaskShift = 8,
    kAllFacesOpen = 63,
    // The portal traversal's per-tile cell state table holds 2047 entries.
    kMaxTileCells = 2047,
};

inline const uint32_t* TileWords(const uint8_t* tile) { return reinterpret_cast<const uint32_t*>(tile); }
inline bool TileHasCells(const uint8_t* tile) { return (TileWords(tile)[kTileFlagsWord] & kTileHasCells) != 0; }
inline uint32_t TileCellCount(const uint8_t* tile) { return TileWords(tile)[kTileCellCountsWord] & 0xFFFF; }
inline uint32_t TileGlobalCellCount(const uint8_t* tile) { return TileWords(tile)[kTileCellCountsWord] >> 16; }
inline uint32_t TileOpenFaces(const uint8_t* tile)
{
    uint32_t flags = TileWords(tile)[kTileFlagsWord];
    return (flags & kTileHasFaceMask) != 0 ? (flags >> kTileFaceMaskShift) & kAllFacesOpen : kAllFacesOpen;
}
inline float TileContentMargin(const uint8_t* tile)
{
    return reinterpret_cast<const float*>(tile)[kTileContentMarginWord];
}

// Run widths of word 20.
struct TileRunWidths
{
    uint32_t m_ObjectStart, m_ObjectCount, m_CellStart, m_CellCount;
    static TileRunWidths FromTile(const uint8_t* tile)
    {
        uint32_t w = TileWords(tile)[kTileRunWidthsWord];
        return TileRunWidths{w & 31, (w >> 5) & 31, (w >> 10) & 31, (w >> 15) & 31};
    }
};

struct TileCellRecord
{
    uint32_t m_FirstPortal;
    uint32_t m_PortalCount;
    uint32_t m_FirstObjectRun;
    uint32_t m_ObjectRunCount;
    uint32_t m_GlobalCell;
    uint32_t m_CellRunCount;
    uint32_t m_Box[3]; // (X0 << 16 | Y0), (Z0 << 16 | X1), (Y1 << 16 | Z1)
};
static_assert(sizeof(TileCellRecord) == kTileCellBytes, "a tile cell record is 36 bytes");

struct CellExtra
{
    uint32_t m_FirstCellRun;
    uint32_t m_Reserved;
};
static_assert(sizeof(CellExtra) == kCellExtraBytes, "a cell extra is 8 bytes");

// Bits of a portal record's word 0 (tile and global records).
enum : uint32_t
{
    kPortalTargetMask = 0x03FFFFFF,
    kPortalNoRayWalk = 1u << 26,
    kPortalDynamic = 1u << 27,
    kPortalBoundary = 1u << 28,
    kPortalSideBit = 29,
    kPortalAxisShift = 30,
    kPortalFaceShift = 29,
};

struct PortalRecord
{
    uint32_t m_Words[4];

    uint32_t Target() const { return m_Words[0] & kPortalTargetMask; }
    bool IsDynamic() const { return (m_Words[0] & kPortalDynamic) != 0; }
    bool IsBoundary() const { return (m_Words[0] & kPortalBoundary) != 0; }
    uint32_t Face() const { return m_Words[0] >> kPortalFaceShift; }
    uint32_t Side() const { return (m_Words[0] >> kPortalSideBit) & 1; }
    uint32_t Axis() const { return m_Words[0] >> kPortalAxisShift; }
    uint32_t PlanePosition() const { return m_Words[1] & 0xFFFF; }
    uint32_t TargetCell() const { return m_Words[1] >> 16; }    // tile records
    uint32_t SecondListTile() const { return m_Words[1] >> 16; } // global records of a second list
    // A dynamic record's references in the word-30 table, and its shape.
    uint32_t ReferenceCount() const { return m_Words[2] & 0xFFF; }
    uint32_t ReferenceStart() const { return m_Words[2] >> 12; }
    uint32_t ShapeIndex() const { return m_Words[3] >> 12; }
    uint32_t ShapeCount() const { return m_Words[3] & 0xFFF; }
};
static_assert(sizeof(PortalRecord) == kPortalRecordBytes, "a portal record is 16 bytes");

struct GlobalCellRecord
{
    uint32_t m_FirstPortal;
    uint32_t m_PortalCount;
    uint32_t m_SecondFirstPortal; // the list of portals into other tiles
    uint32_t m_SecondPortalCount;
    uint32_t m_Reserved;
};
static_assert(sizeof(GlobalCellRecord) == kGlobalCellBytes, "a global cell record is 20 bytes");

inline const TileCellRecord* TileCells(const uint8_t* tile)
{
    return OcclusionTable<TileCellRecord>(tile, TileWords(tile)[kTileCellRecordsWord]);
}
inline const PortalRecord* TilePortals(const uint8_t* tile)
{
    return OcclusionTable<PortalRecord>(tile, TileWords(tile)[kTilePortalRecordsWord]);
}
inline const CellExtra* TileCellExtras(const uint8_t* tile)
{
    return OcclusionTable<CellExtra>(tile, TileWords(tile)[kTileCellExtrasWord]);
}
