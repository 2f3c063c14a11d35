/*
 * Walks the packed trees in place and maps a tree leaf to a cell. The TreeDescription factories
 * locate codes, rank directory and split values; Rank then leads from an inner node to its
 * children, which BuildTreeSummary uses to fold leaf flags upwards. In CellLocator, GridEntry
 * decodes a leaf's packed entry, and FindCell follows plane-tree nodes by the side the point lies
 * on until it reaches a cell.
 */
#include "Runtime/Camera/Visibility/CompactTables.h"

#include "Runtime/Camera/Visibility/TileBlock.h"

// A node's rank is one directory lookup plus a population count within one
// code word: of the p & 15 codes from the last 16-boundary, those equal to 3
// (both bits set, x & (x >> 1) & 0x55555555) are leaves.

uint32_t TreeDescription::Rank(uint32_t node) const
{
    // Counting before node + 1 includes the node itself. For node 20, p is 21 and within is 5: the
    // directory covers nodes 0 to 15, the mask 0x3FF keeps codes 16 to 20, and two leaves among
    // them give base + 3.
    uint32_t p = node + 1;
    RankDirectory directory{m_Directory, m_NodeCount};
    uint32_t base = directory.Lookup(p);
    uint32_t within = p & 15;
    // At a boundary p >> 4 can be one past the last code word, as for node 15 of 16, so no code is
    // read.
    if (within == 0)
        return base;
    uint32_t word = m_Codes[p >> 4];
    uint32_t mask = (1u << (2 * within)) - 1;
    uint32_t leaves = __builtin_popcount(word & (word >> 1) & 0x55555555u & mask);
    return base + within - leaves;
}

float TreeDescription::Split(uint32_t node, const float boxMin[3], const float boxMax[3]) const
{
    uint32_t axis = Code(node);
    if (node < m_SplitCount)
        return *reinterpret_cast<const float*>(m_Base + m_SplitOffset + size_t(node) * m_ElementSize);
    return (boxMin[axis] + boxMax[axis]) * 0.5f;
}

TreeDescription TreeDescription::FromTopLevel(const OcclusionData* block)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(block);
    uint32_t n = block->m_Tree.m_TreeBits >> 5;
    TreeDescription tree{};
    tree.m_NodeCount = n;
    tree.m_Codes = OcclusionTable<uint32_t>(base, block->m_Tree.m_TreeCodesOffset);
    tree.m_Directory = tree.m_Codes != nullptr ? tree.m_Codes + TreeCodeWords(n) : nullptr;
    tree.m_Base = base;
    tree.m_SplitOffset = block->m_Tree.m_TreeSplitOffset;
    tree.m_ElementSize = 4;
    tree.m_SplitCount = n;
    return tree;
}

TreeDescription TreeDescription::FromTile(const uint8_t* tile)
{
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    uint32_t n = header->m_TreeBits >> 5;
    TreeDescription tree{};
    tree.m_NodeCount = n;
    tree.m_Codes = OcclusionTable<uint32_t>(tile, header->m_TreeCodesOffset);
    tree.m_Directory = tree.m_Codes != nullptr ? tree.m_Codes + TreeCodeWords(n) : nullptr;
    tree.m_Base = tile;
    tree.m_SplitOffset = header->m_TreeSplitOffset;
    tree.m_ElementSize = 4;
    tree.m_SplitCount = header->m_SplitCount;
    return tree;
}

namespace
{
bool FlagSet(const uint32_t* flags, uint32_t i) { return ((flags[i >> 5] >> (i & 31)) & 1) != 0; }
} // namespace

void BuildTreeSummary(const TreeDescription& tree, uint32_t node, const uint32_t* flags, const uint32_t (*ranges)[2],
                      uint32_t* summary, bool& some, bool& all)
{
    // Recursion depth is the tree's depth, which the validator bounds by the
    // 40-entry cursor stacks.
    if (tree.Code(node) == kTreeLeaf)
    {
        uint32_t start = ranges[node][0];
        uint32_t end = ranges[node][1];
        some = false;
        // An empty range counts as neither some nor all, so one empty leaf clears the all bit of
        // every ancestor.
        all = start < end;
        for (uint32_t i = start; i < end; ++i)
        {
            bool set = FlagSet(flags, i);
            some = some || set;
            all = all && set;
        }
    }
    else
    {
        uint32_t rank = tree.Rank(node);
        bool lowerSome, lowerAll, upperSome, upperAll;
        BuildTreeSummary(tree, 2 * rank - 1, flags, ranges, summary, lowerSome, lowerAll);
        BuildTreeSummary(tree, 2 * rank, flags, ranges, summary, upperSome, upperAll);
        some = lowerSome || upperSome;
        all = lowerAll && upperAll;
    }
    uint32_t bits = (some ? 1u : 0u) | (all ? 2u : 0u);
    // Bits are only ORed in, so the caller must pass a zeroed summary. Node 18 lands in word 1 at
    // bit 4.
    summary[node >> 4] |= bits << (2 * (node & 15));
}

CellLocator CellLocator::FromTile(const uint8_t* tile)
{
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(tile);
    CellLocator locator;
    locator.m_Tile = tile;
    // m_TreeBits packs two numbers: 327 means 10 nodes in the upper bits and 7-bit leaf entries in
    // the low five.
    locator.m_EntryBits = header->m_TreeBits & 31;
    locator.m_EntryOffset = header->m_LeafEntryOffset;
    locator.m_NodeOffset = words[kTilePlaneTreeNodesWord];
    locator.m_PlaneOffset = words[kTilePlanesWord];
    return locator;
}

int32_t CellLocator::GridEntry(uint32_t leafOrdinal) const
{
    if (m_EntryOffset == 0 || m_EntryBits == 0)
        return -1;
    uint32_t b = m_EntryBits;
    uint32_t v = BitStream::At(m_Tile, m_EntryOffset).Read(uint64_t(leafOrdinal) * b, b);
    // The top bit separates plane-tree nodes from cells, and all ones means no cell, so that value
    // is checked before the node case. With 5-bit entries, 6 is cell 6, 31 is no cell, and 19 is
    // node 3 with bit 31 set.
    uint32_t top = 1u << (b - 1);
    if ((v & top) == 0)
        return int32_t(v);
    if (v == (top | (top - 1)))
        return -1;
    return int32_t((v & (top - 1)) | 0x80000000u);
}

int32_t CellLocator::FindCell(uint32_t leafOrdinal, const float point[3]) const
{
    int32_t v = GridEntry(leafOrdinal);
    // A node index has at most 30 bits, so with bit 31 set it is always below -1 and cannot be
    // taken for no cell.
    if (v >= -1)
        return v;
    uint32_t node = uint32_t(v) & 0x7FFFFFFF;
    for (;;)
    {
        const uint32_t* record = PlaneTreeNode(node);
        const float* plane = Plane(record[0] & kPlaneTreePlaneMask);
        float s = plane[0] * point[0] + plane[1] * point[1] + plane[2] * point[2] + plane[3];
        uint32_t child;
        bool isCell;
        if (s < 0)
        {
            child = record[1] & 0xFFFF;
            isCell = (record[0] & kPlaneTreeNegativeIsCell) != 0;
        }
        else
        {
            // Not below zero, or not a number.
            child = record[1] >> 16;
            isCell = (record[0] & kPlaneTreePositiveIsCell) != 0;
        }
        if (isCell)
            return child == kPlaneTreeNoCell ? -1 : int32_t(child);
        node = child;
    }
}

bool CellLocator::SubtreeHasCell(uint32_t node, uint32_t cell) const
{
    // Both sides are searched without testing a plane, stopping at the first match. The cell must
    // be a real index, because 0xFFFF would match a side that has no cell.
    const uint32_t* record = PlaneTreeNode(node);
    uint32_t positive = record[1] >> 16;
    if ((record[0] & kPlaneTreePositiveIsCell) != 0 ? positive == cell : SubtreeHasCell(positive, cell))
        return true;
    uint32_t negative = record[1] & 0xFFFF;
    return (record[0] & kPlaneTreeNegativeIsCell) != 0 ? negative == cell : SubtreeHasCell(negative, cell);
}
