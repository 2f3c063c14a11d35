#pragma once

// Blocks for the visibility tests, typed word by word from the block's
// layout (not made by the builder), and small helpers to edit them.
//
// The hand-typed world: data bounds (0, 0, 0)-(30, 15, 15), one tile (the
// top-level tree is a single leaf), whose tree splits x at 10 into two
// cells: room 0 = x 0..10, room 1 = x 10..30. One dynamic portal (user id 7)
// joins them through the doorway x = 10, y 5..10, z 5..10. Two objects:
// (2, 2, 2)-(4, 4, 4) in room 0 (user id 0) and (12, 2, 2)-(14, 4, 4) in
// room 1 (user id 1). Fractions of the boxes: 10 / 30 = 1/3 = 21845 / 65535
// (0x5555), 5 / 15 and 10 / 15 likewise 0x5555 and 0xAAAA.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

namespace visibility_test
{
inline uint32_t F(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// Byte offsets of the hand-typed block's sections.
enum : uint32_t
{
    kHandTopCodes = 0xC0,
    kHandTopSplits = 0xC4,
    kHandTileTable = 0xC8,
    kHandPaths = 0xCC,
    kHandNodeCellStarts = 0xD0,
    kHandRefine = 0xD8,
    kHandObjectBoxes = 0xDC,
    kHandObjectUserIds = 0x10C,
    kHandDynamicUserIds = 0x114,
    kHandReferences = 0x118,
    kHandShapes = 0x11C,
    kHandGlobalCells = 0x188,
    kHandGlobalPortals = 0x1B0,
    kHandTile = 0x1D0,
    // Inside the tile block.
    kHandTileCodes = 0x64,
    kHandTileSplits = 0x68,
    kHandTileEntries = 0x6C,
    kHandTileCells = 0x70,
    kHandTilePortals = 0xB8,
    kHandTileObjectRuns = 0xD8,
    kHandBlockBytes = kHandTile + 0xDC, // 684
};

inline std::vector<uint32_t> HandTypedBlockWords()
{
    std::vector<uint32_t> w(kHandBlockBytes / 4, 0);
    auto at = [&](uint32_t offset) -> uint32_t* { return &w[offset / 4]; };
    // Header.
    w[0] = 0xD6000012;
    w[2] = kHandBlockBytes;
    w[3] = F(0.0f);
    w[5] = F(0), w[6] = F(0), w[7] = F(0);
    w[8] = F(30), w[9] = F(15), w[10] = F(15);
    w[11] = 1 << 5; // one node
    w[12] = kHandTopCodes;
    w[15] = kHandTopSplits;
    w[16] = 2;
    w[17] = kHandObjectBoxes;
    w[20] = kHandObjectUserIds;
    w[26] = 1;
    w[27] = kHandDynamicUserIds;
    w[28] = kHandShapes;
    w[30] = kHandReferences;
    w[31] = 2;
    w[32] = kHandGlobalCells;
    w[33] = kHandGlobalPortals;
    w[34] = kHandNodeCellStarts;
    w[36] = 1;
    w[37] = 1;
    w[38] = kHandPaths;
    w[39] = kHandRefine;
    w[40] = kHandTileTable;
    // Top-level tree: node 0 a leaf (code 3); no directory words for one node.
    *at(kHandTopCodes) = 0x00000003;
    *at(kHandTopSplits) = F(0);
    *at(kHandTileTable) = kHandTile;
    *at(kHandPaths) = 0x00000001; // the root: no step, the marker bit
    at(kHandNodeCellStarts)[0] = 0;
    at(kHandNodeCellStarts)[1] = 2;
    *at(kHandRefine) = F(std::sqrt(30.0f * 30.0f + 15.0f * 15.0f + 15.0f * 15.0f));
    const float boxes[12] = {2, 2, 2, 4, 4, 4, 12, 2, 2, 14, 4, 4};
    for (int i = 0; i < 12; ++i)
        at(kHandObjectBoxes)[i] = F(boxes[i]);
    at(kHandObjectUserIds)[0] = 0;
    at(kHandObjectUserIds)[1] = 1;
    *at(kHandDynamicUserIds) = 7;
    *at(kHandReferences) = 0; // dynamic portal 0
    // Shapes: the extent (2 triples), then the general shape (7 triples).
    const float shapes[27] = {10, 5, 5, 10, 10, 10,
                              10, 7.5f, 7.5f, 1, 0, 0, -10, 2.5f, std::sqrt(2.5f * 2.5f + 2.5f * 2.5f),
                              10, 5, 5, 10, 10, 5, 10, 10, 10, 10, 5, 10};
    for (int i = 0; i < 27; ++i)
        at(kHandShapes)[i] = F(shapes[i]);
    // Global cells: one portal each in the first list.
    const uint32_t globalCells[10] = {0, 1, 0, 0, 0, 1, 1, 0, 0, 0};
    memcpy(at(kHandGlobalCells), globalCells, sizeof(globalCells));
    // Global portals: dynamic (bit 27), references (start 0, count 1), shape
    // index 2 with 7 triples; cell 0 -> cell 1 on the upper side (bit 29).
    const uint32_t globalPortals[8] = {0x28000001, 0x00005555, 0x00000001, 0x00002007,
                                       0x08000000, 0x00005555, 0x00000001, 0x00002007};
    memcpy(at(kHandGlobalPortals), globalPortals, sizeof(globalPortals));

    // The tile block.
    uint32_t* t = at(kHandTile);
    t[0] = F(0), t[1] = F(0), t[2] = F(0), t[3] = F(30), t[4] = F(15), t[5] = F(15);
    t[6] = (3 << 5) | 2; // three nodes, 2-bit leaf entries
    t[7] = kHandTileCodes;
    t[8] = kHandTileEntries;
    t[9] = 1; // node 0 has an explicit split
    t[10] = kHandTileSplits;
    t[11] = 1;          // cells
    t[12] = F(0);       // content margin
    t[13] = 0x00020002; // two cells
    t[14] = kHandTileCells;
    t[15] = kHandTilePortals;
    t[20] = 1 | (1 << 5); // object runs: 1-bit starts, 1-bit counts
    t[21] = kHandTileObjectRuns;
    t[22] = 2;
    uint8_t* tile = reinterpret_cast<uint8_t*>(t);
    auto tw = [&](uint32_t offset) { return reinterpret_cast<uint32_t*>(tile + offset); };
    *tw(kHandTileCodes) = 0x3C;  // codes 0 (split x), 3, 3
    *tw(kHandTileSplits) = F(10);
    *tw(kHandTileEntries) = 0x4; // leaf 0 -> cell 0, leaf 1 -> cell 1
    const uint32_t cells[18] = {0, 1, 0, 1, 0, 0, 0x00000000, 0x00005555, 0xFFFFFFFF,
                                1, 1, 1, 1, 1, 0, 0x55550000, 0x0000FFFF, 0xFFFFFFFF};
    memcpy(tw(kHandTileCells), cells, sizeof(cells));
    // Tile portals: target tile 0, dynamic, references (0, 1), extent index 0.
    const uint32_t portals[8] = {0x28000000, 0x00015555, 0x00000001, 0x00000000,
                                 0x08000000, 0x00005555, 0x00000001, 0x00000000};
    memcpy(tw(kHandTilePortals), portals, sizeof(portals));
    *tw(kHandTileObjectRuns) = 0xE; // runs (0, 1) and (1, 1)
    return w;
}

inline std::vector<uint8_t> ToBytes(const std::vector<uint32_t>& words, bool bigEndian)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
    {
        uint32_t v = bigEndian ? __builtin_bswap32(words[i]) : words[i];
        memcpy(&bytes[4 * i], &v, 4);
    }
    return bytes;
}

struct BlockDeleter
{
    void operator()(OcclusionData* block) const { FreeOcclusionData(block, nullptr); }
};
using LoadedBlock = std::unique_ptr<OcclusionData, BlockDeleter>;

inline LoadedBlock Load(const std::vector<uint8_t>& bytes)
{
    return LoadedBlock(LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr));
}
inline LoadedBlock Load(const std::vector<uint32_t>& words) { return Load(ToBytes(words, false)); }

// An OcclusionQuery buffer; the handle is off the 8-byte boundary on
// purpose, since handles round themselves up.
struct QueryBuffer
{
    alignas(16) uint8_t m_Bytes[kOcclusionQueryBytes + 16];
    void* Handle() { return m_Bytes + 4; }
};

// Appends a section on a 16-byte boundary and keeps m_Size in step.
inline uint32_t AppendSection(std::vector<uint32_t>& words, const std::vector<uint32_t>& section)
{
    while (words.size() % 4 != 0)
        words.push_back(0);
    uint32_t offset = uint32_t(words.size() * 4);
    words.insert(words.end(), section.begin(), section.end());
    words[2] = uint32_t(words.size() * 4);
    return offset;
}

// 2-bit codes followed by their rank directory, counted naively.
inline std::vector<uint32_t> CodesAndDirectory(const std::vector<uint32_t>& codes)
{
    uint32_t n = uint32_t(codes.size());
    std::vector<uint32_t> before(n + 1, 0); // inner nodes before each position, counted one by one
    for (uint32_t i = 0; i < n; ++i)
        before[i + 1] = before[i] + (codes[i] != 3 ? 1 : 0);
    auto innerBefore = [&](uint32_t p) { return before[p]; };
    uint32_t codeWords = (2 * n + 31) >> 5;
    uint32_t level1 = n >> 16, level2 = (n >> 8) - (n >> 16), level3 = (n >> 4) - (n >> 8);
    std::vector<uint32_t> out(codeWords + level1 + (level2 + 1) / 2 + (level3 + 3) / 4, 0);
    for (uint32_t i = 0; i < n; ++i)
        out[i >> 4] |= codes[i] << (2 * (i & 15));
    uint32_t* d = out.data() + codeWords;
    for (uint32_t k = 1; k <= level1; ++k)
        d[k - 1] = innerBefore(k << 16);
    uint32_t j = 0;
    for (uint32_t m = 1; m <= (n >> 8); ++m)
        if ((m & 255) != 0)
        {
            d[level1 + j / 2] |= (innerBefore(m << 8) - innerBefore((m >> 8) << 16)) << (16 * (j & 1));
            ++j;
        }
    uint32_t k = 0;
    for (uint32_t q = 1; q <= (n >> 4); ++q)
        if ((q & 15) != 0)
        {
            d[level1 + (level2 + 1) / 2 + k / 4] |= (innerBefore(q << 4) - innerBefore((q >> 4) << 8)) << (8 * (k & 3));
            ++k;
        }
    return out;
}

// A chain of the given depth in level order: each level one inner node and
// one leaf, the last level two leaves (2 x depth + 1 nodes).
inline std::vector<uint32_t> ChainCodes(uint32_t depth)
{
    std::vector<uint32_t> codes{0};
    for (uint32_t level = 1; level < depth; ++level)
    {
        codes.push_back(0);
        codes.push_back(3);
    }
    codes.push_back(3);
    codes.push_back(3);
    return codes;
}
} // namespace visibility_test
