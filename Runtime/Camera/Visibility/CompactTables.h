#pragma once

// The bit-packed tables of the occlusion data, read in place: a little-endian
// bit reader, the three-level rank directory behind a tree's 2-bit node
// codes, the level-order trees themselves, the two-bit per-node summary of a
// tree, and the leaf-to-cell locator of a tile (grid entries and plane trees).
//
// Every reader assumes a block that passed ValidateOcclusionData: the
// validator proves each read lies inside the block and every walk ends.

#include <cstdint>

#include "Runtime/Camera/Visibility/OcclusionData.h"

// Bits of a word stream: bit k is bit k & 31 of word k >> 5.
struct BitStream
{
    const uint8_t* m_Base;
    uint32_t m_Offset; // the words read are at base + offset
    uint32_t m_ElementSize;
    uint32_t m_Bias;

    static BitStream At(const void* base, uint32_t offset, uint32_t bias = 0)
    {
        return BitStream{static_cast<const uint8_t*>(base), offset, 4, bias};
    }
    // count (0-31) bits from bit (bias + bitOffset); 0 for count 0. Reads only
    // the words that hold those bits.
    uint32_t Read(uint64_t bitOffset, uint32_t count) const
    {
        if (count == 0)
            return 0;
        const uint32_t* words = reinterpret_cast<const uint32_t*>(m_Base + m_Offset);
        uint64_t bit = m_Bias + bitOffset;
        uint64_t word = bit >> 5;
        uint32_t shift = uint32_t(bit & 31);
        uint64_t value = words[word] >> shift;
        if (shift + count > 32)
            value |= uint64_t(words[word + 1]) << (32 - shift);
        return uint32_t(value & ((uint64_t(1) << count) - 1));
    }
};

// Word counts of a tree of n 2-bit codes and of its rank directory.
inline uint32_t TreeCodeWords(uint32_t n) { return uint32_t((2 * uint64_t(n) + 31) >> 5); }
inline uint32_t RankLevel2Start(uint32_t n) { return n >> 16; }
inline uint32_t RankLevel3Start(uint32_t n) { return (n >> 16) + (((n >> 8) - (n >> 16) + 1) >> 1); }
inline uint32_t RankDirectoryWords(uint32_t n) { return RankLevel3Start(n) + (((n >> 4) - (n >> 8) + 3) >> 2); }

struct RankDirectory
{
    const uint32_t* m_Words;
    uint32_t m_Count; // n, the number of codes it counts

    // The number of inner nodes before position p, to the last 16-position
    // boundary at or below p.
    uint32_t Lookup(uint32_t p) const
    {
        uint32_t n = m_Count;
        uint32_t result = 0;
        if (p >= 65536)
            result += m_Words[(p >> 16) - 1];
        if ((p & 0xFF00) != 0)
        {
            uint32_t j = (p >> 8) - (p >> 16) - 1;
            uint32_t word = m_Words[RankLevel2Start(n) + (j >> 1)];
            result += (j & 1) != 0 ? word >> 16 : word & 0xFFFF;
        }
        if ((p & 0xF0) != 0)
        {
            uint32_t k = (p >> 4) - (p >> 8) - 1;
            uint32_t word = m_Words[RankLevel3Start(n) + (k >> 2)];
            result += (word >> (8 * (k & 3))) & 0xFF;
        }
        return result;
    }
};

enum : uint32_t
{
    kTreeSplitX = 0,
    kTreeSplitY = 1,
    kTreeSplitZ = 2,
    kTreeLeaf = 3,
};

// A level-order binary space tree: 2-bit node codes, their rank directory and
// the split positions (element size 4) of the nodes below the split count.
struct TreeDescription
{
    uint32_t m_NodeCount;
    const uint32_t* m_Codes;
    const uint32_t* m_Directory;
    const uint8_t* m_Base;
    uint32_t m_SplitOffset;
    uint32_t m_ElementSize;
    uint32_t m_SplitCount;

    // The block's top-level tree (every node has a split position), or a
    // tile's tree from its header; offsets are from base.
    static TreeDescription FromTopLevel(const OcclusionData* block);
    static TreeDescription FromTile(const uint8_t* tile);

    uint32_t Code(uint32_t node) const { return (m_Codes[node >> 4] >> (2 * (node & 15))) & 3; }
    // The number of inner nodes among nodes 0..node.
    uint32_t Rank(uint32_t node) const;
    uint32_t LeftChild(uint32_t node) const { return 2 * Rank(node) - 1; }
    uint32_t RightChild(uint32_t node) const { return 2 * Rank(node); }
    // The split value of inner node `node` over a box: its explicit value
    // below the split count, else the middle of the box on its axis.
    float Split(uint32_t node, const float boxMin[3], const float boxMax[3]) const;
};

// TreeRank of a tree given by its codes and directory.
inline uint32_t TreeRank(const TreeDescription& tree, uint32_t node) { return tree.Rank(node); }

// Two bits per node (16 nodes a word): bit 0 some flag of the node's leaves
// set, bit 1 all set. ranges holds [start, end) per node index (used for leaves).
void BuildTreeSummary(const TreeDescription& tree, uint32_t node, const uint32_t* flags, const uint32_t (*ranges)[2],
                      uint32_t* summary, bool& some, bool& all);
inline uint32_t TreeSummaryBits(const uint32_t* summary, uint32_t node) { return (summary[node >> 4] >> (2 * (node & 15))) & 3; }

// The leaf-to-cell table of a tile. Offsets are from the tile block.
struct CellLocator
{
    const uint8_t* m_Tile;
    uint32_t m_EntryBits;
    uint32_t m_EntryOffset; // 0: no leaf entries
    uint32_t m_NodeOffset;
    uint32_t m_PlaneOffset;

    static CellLocator FromTile(const uint8_t* tile);

    // Leaf ordinal -> a cell index, -1 (no cell), or a plane-tree node index with bit 31 set.
    int32_t GridEntry(uint32_t leafOrdinal) const;
    // The cell of a leaf holding point; -1 when none.
    int32_t FindCell(uint32_t leafOrdinal, const float point[3]) const;
    // Whether a leaf of the plane subtree at node names the cell.
    bool SubtreeHasCell(uint32_t node, uint32_t cell) const;

    const uint32_t* PlaneTreeNode(uint32_t node) const
    {
        return reinterpret_cast<const uint32_t*>(m_Tile + m_NodeOffset + size_t(node) * kPlaneTreeNodeBytes);
    }
    const float* Plane(uint32_t plane) const
    {
        return reinterpret_cast<const float*>(m_Tile + m_PlaneOffset + size_t(plane) * kPlaneBytes);
    }
};

enum : uint32_t
{
    kPlaneTreeNegativeIsCell = 1u << 30,
    kPlaneTreePositiveIsCell = 1u << 31,
    kPlaneTreePlaneMask = 0x3FFFFFFF,
    kPlaneTreeNoCell = 0xFFFF,
};
