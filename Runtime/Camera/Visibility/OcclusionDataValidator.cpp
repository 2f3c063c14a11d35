/*
 * Decides whether a loaded block's sections, trees and indices fit together, so that it can be
 * read in place by offset, and reports the first fault found. ValidateOcclusionData turns away a
 * block whose status is not ok, then one Validator reads the rest without changing it. The checks
 * return bool: false means that the fault is already recorded, and the callers pass it up until
 * Run returns it. A range goes through Section before At turns its offset into a pointer, and
 * counts settled by earlier checks, above all the cell count of each tile, bound the indices met
 * in later ones.
 */
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"

#include <cstring>
#include <vector>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/TileBlock.h"

// One pass over the block, in the order the runtime depends on things: the
// header and its sections, the top-level tree (shape, rank directory,
// depth), the path matrix, the global cell graph, then every tile (its
// header first for all tiles, so that portals into another tile can be
// checked against that tile's cell count). All arithmetic on offsets and
// counts is done in 64 bits, so no product of counts from the block wraps.
//
// A tree of n 2-bit codes in level order is complete when n = 2 x inner + 1
// and every inner node's children (2r - 1, 2r with r its rank) come after
// it: then the children of the inner nodes are exactly nodes 1 .. n - 1,
// each once, every node is reachable from the root, and one forward pass
// gives every node's depth. The directory is checked by looking up every
// 16-position boundary up to n, which reads each of its entries once.

namespace
{
// Holds the state of one validation: the block, the first fault, and scratch vectors kept across
// trees and tiles so that they are not allocated anew each time.
class Validator
{
public:
    // Reads m_Size from the block at once, so the pointer must be non-null and readable up to that
    // word; ValidateOcclusionData's status check rules out null beforehand.
    explicit Validator(const OcclusionData* block)
        : m_Block(block), m_Base(reinterpret_cast<const uint8_t*>(block)), m_Size(block->m_Size)
    {
    }

    OcclusionDataFault Run();

private:
    const OcclusionData* m_Block;
    const uint8_t* m_Base;
    uint64_t m_Size;
    OcclusionDataFault m_Fault = kOcclusionFaultNone;
    // Depth of each node of the tree being checked, root 0; Tree resets it for every tree.
    std::vector<uint8_t> m_Depth;
    // Per top-level node: its tile's cell count, or -1 without tile data.
    std::vector<int32_t> m_TileCells;
    // Plane-tree marks of the current tile (generation-stamped).
    std::vector<uint32_t> m_PlaneStamp;
    // 1 for a node entered as the root of a plane tree, 0 for one reached from a parent. An entry
    // means something only while its m_PlaneStamp equals the current generation.
    std::vector<uint8_t> m_PlaneRoot;
    uint32_t m_PlaneGeneration = 0;

    // Keeps the first fault, so a caller that fails again on the way out does not replace it. The
    // constant false lets a check record and leave in one return statement.
    bool Fail(OcclusionDataFault fault)
    {
        if (m_Fault == kOcclusionFaultNone)
            m_Fault = fault;
        return false;
    }
    // bytes at an absolute offset, present (non-zero), aligned and inside m_Size.
    bool Section(uint64_t offset, uint64_t bytes)
    {
        // Testing offset > m_Size first keeps the subtraction from wrapping. With m_Size 1000,
        // offset 996 passes for 4 bytes and fails for 8. The offset must be a multiple of 4, since
        // the tables are read as 32-bit words.
        if (offset == 0 || (offset & 3) != 0 || offset > m_Size || bytes > m_Size - offset)
            return Fail(kOcclusionFaultSection);
        return true;
    }
    // A section that may be absent when nothing needs it.
    bool Optional(uint64_t offset, uint64_t bytes) { return offset == 0 || Section(offset, bytes); }
    bool Index(bool inRange) { return inRange || Fail(kOcclusionFaultIndex); }

    // Does no checking of its own: the bytes to be read must have passed Section, or lie in the
    // header whose size Run tests first.
    template <typename T>
    const T* At(uint64_t offset) const
    {
        return reinterpret_cast<const T*>(m_Base + offset);
    }

    bool Tree(uint64_t codesOffset, uint32_t n, TreeDescription& tree);
    bool PathMatrix();
    bool GlobalGraph();
    bool PortalShape(const PortalRecord& portal, bool general);
    bool DynamicReferences(const PortalRecord& portal);
    bool TileHeader(uint32_t node);
    bool Tile(uint32_t node);
    bool PlaneTree(uint64_t tile, uint32_t root, uint32_t cellCount);
    bool Runs(uint64_t tile, uint32_t streamOffset, uint32_t runCount, uint32_t startWidth, uint32_t countWidth,
              uint64_t limit, uint64_t& bitsUsed);
};

// Fills the tree description while checking, so its codes and directory are usable once this
// returns true. An empty tree passes and leaves the description untouched.
bool Validator::Tree(uint64_t codesOffset, uint32_t n, TreeDescription& tree)
{
    if (n == 0)
        return true;
    // The rank directory directly follows the code words, so one section covers both.
    if (!Section(codesOffset, (uint64_t(TreeCodeWords(n)) + RankDirectoryWords(n)) * 4))
        return false;
    tree.m_NodeCount = n;
    tree.m_Codes = At<uint32_t>(codesOffset);
    tree.m_Directory = tree.m_Codes + TreeCodeWords(n);
    RankDirectory directory{tree.m_Directory, n};
    m_Depth.assign(n, 0);
    uint32_t inner = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Compared before node i is counted: the directory must give the number of inner nodes in
        // front of position i. Position 0 is skipped, as nothing precedes it.
        if (i != 0 && (i & 15) == 0 && directory.Lookup(i) != inner)
            return Fail(kOcclusionFaultRankDirectory);
        if (tree.Code(i) == kTreeLeaf)
            continue;
        // Counting first makes the rank start at 1, so the root's children are nodes 1 and 2. In a
        // tree coded inner, inner, leaf, leaf, leaf, node 1 has rank 2 and children 3 and 4.
        ++inner;
        uint64_t left = 2 * uint64_t(inner) - 1;
        // Children must lie after their parent, so that a node's depth is written before the loop
        // reads it, and inside the tree, so that the two depth writes below stay within m_Depth.
        if (left <= i || left + 1 >= n)
            return Fail(kOcclusionFaultTreeShape);
        uint8_t depth = uint8_t(m_Depth[i] + 1);
        if (depth > kMaxTreeDepth)
            return Fail(kOcclusionFaultTreeDepth);
        m_Depth[left] = depth;
        m_Depth[left + 1] = depth;
    }
    if ((n & 15) == 0 && directory.Lookup(n) != inner)
        return Fail(kOcclusionFaultRankDirectory);
    // Catches nodes that no parent reaches: 7 nodes with only 2 inner ones make 5, not 7, leaving
    // nodes 5 and 6 without a parent.
    if (uint64_t(n) != 2 * uint64_t(inner) + 1)
        return Fail(kOcclusionFaultTreeShape);
    return true;
}

// The matrix is a packed run of rows, m_PathCodeBits wide each with no padding between them. Every
// row must have at least one bit set.
bool Validator::PathMatrix()
{
    uint32_t rows = m_Block->m_NodeCount;
    if (rows == 0)
        return true;
    uint32_t bits = m_Block->m_PathCodeBits;
    if (bits == 0 || bits > 64)
        return Fail(kOcclusionFaultPathRow);
    // Rounded up to whole words: 3 rows of 20 bits are 60 bits, so 2 words or 8 bytes.
    uint64_t totalBits = uint64_t(rows) * bits;
    if (!Section(m_Block->m_PathCodeOffset, ((totalBits + 31) >> 5) * 4))
        return false;
    BitStream stream = BitStream::At(m_Base, m_Block->m_PathCodeOffset);
    for (uint32_t row = 0; row < rows; ++row)
    {
        uint64_t start = uint64_t(row) * bits;
        bool any = false;
        // A row is read in pieces of at most 31 bits, so a 64-bit row takes reads of 31, 31 and 2.
        // The loop ends at the first piece that is not zero.
        for (uint32_t taken = 0; taken < bits && !any; taken += 31)
        {
            uint32_t count = bits - taken < 31 ? bits - taken : 31;
            any = stream.Read(start + taken, count) != 0;
        }
        if (!any)
            return Fail(kOcclusionFaultPathRow);
    }
    return true;
}

// Without references the table is not needed and its offset may be 0. Otherwise the section is
// measured from the table's start to the end of this portal's range.
bool Validator::DynamicReferences(const PortalRecord& portal)
{
    uint32_t count = portal.ReferenceCount();
    if (count == 0)
        return true;
    uint64_t start = portal.ReferenceStart();
    if (!Section(m_Block->m_DynamicPortalRefOffset, (start + count) * 4))
        return false;
    const int32_t* refs = At<int32_t>(m_Block->m_DynamicPortalRefOffset);
    // A negative reference is accepted as it stands; others must name an existing dynamic portal.
    for (uint64_t i = start; i < start + count; ++i)
        if (!Index(refs[i] < 0 || uint32_t(refs[i]) < m_Block->m_DynamicPortalCount))
            return false;
    return true;
}

// A dynamic tile portal's extent is two triples; a dynamic global portal's
// general shape is n >= 3 triples (point, normal, radii, then its corners).
bool Validator::PortalShape(const PortalRecord& portal, bool general)
{
    // ShapeIndex counts triples of 12 bytes, not bytes: index 10 with 2 triples needs 144 bytes
    // from the start of the shape table.
    uint64_t first = portal.ShapeIndex();
    uint64_t count = general ? portal.ShapeCount() : 2;
    if (general && count < 3)
        return Fail(kOcclusionFaultIndex);
    return Section(m_Block->m_PortalShapeOffset, (first + count) * 12);
}

bool Validator::GlobalGraph()
{
    uint32_t cells = m_Block->m_CellCount;
    if (cells == 0)
        return true;
    if (!Section(m_Block->m_CellRecordOffset, uint64_t(cells) * kGlobalCellBytes))
        return false;
    const GlobalCellRecord* records = At<GlobalCellRecord>(m_Block->m_CellRecordOffset);
    for (uint32_t c = 0; c < cells; ++c)
    {
        const GlobalCellRecord& record = records[c];
        // Both lists index the same portal table. They differ in one rule: a portal in the second
        // list must also name a top-level node.
        const uint32_t lists[2][2] = {{record.m_FirstPortal, record.m_PortalCount},
                                      {record.m_SecondFirstPortal, record.m_SecondPortalCount}};
        for (int list = 0; list < 2; ++list)
        {
            uint64_t first = lists[list][0], count = lists[list][1];
            // An empty list is skipped before its first index is looked at, so that index may hold
            // anything.
            if (count == 0)
                continue;
            if (!Section(m_Block->m_CellPortalOffset, (first + count) * kPortalRecordBytes))
                return false;
            const PortalRecord* portals = At<PortalRecord>(m_Block->m_CellPortalOffset);
            for (uint64_t p = first; p < first + count; ++p)
            {
                const PortalRecord& portal = portals[p];
                // A dynamic portal is judged by its references and general shape, and its axis is
                // not tested here; a static one must have axis 0, 1 or 2.
                if (portal.IsDynamic())
                {
                    if (!DynamicReferences(portal) || !PortalShape(portal, true))
                        return false;
                }
                else if (!Index(portal.Axis() <= 2))
                    return false;
                // A boundary portal is exempt, so its target field may hold any value.
                if (!portal.IsBoundary() && !Index(portal.Target() < cells))
                    return false;
                if (list == 1 && !Index(portal.SecondListTile() < m_Block->m_NodeCount))
                    return false;
            }
        }
    }
    return true;
}

// Needs the tile offset table to have passed Section, which Run does beforehand. It also proves
// the header words present, so Tile can read them without asking again.
bool Validator::TileHeader(uint32_t node)
{
    const uint32_t* table = At<uint32_t>(m_Block->m_TileOffsetTable);
    uint32_t offset = table[node];
    if (offset == 0)
    {
        m_TileCells[node] = -1;
        return true;
    }
    if (!Section(offset, uint64_t(kTileHeaderWords) * 4))
        return false;
    uint32_t cells = TileCellCount(m_Base + offset);
    if (!Index(cells <= kMaxTileCells))
        return false;
    m_TileCells[node] = int32_t(cells);
    return true;
}

// A run is a start and a count packed side by side, and must end at or before limit. With widths
// 10 and 6, run 3 has its start at bit 48 and its count at bit 58; with limit 100, start 90 allows
// a count of 10 but not 11.
bool Validator::Runs(uint64_t tile, uint32_t streamOffset, uint32_t runCount, uint32_t startWidth, uint32_t countWidth,
                     uint64_t limit, uint64_t& bitsUsed)
{
    bitsUsed = 0;
    if (runCount == 0)
        return true;
    uint64_t runBits = uint64_t(startWidth) + countWidth;
    bitsUsed = runBits * runCount;
    if (!Section(tile + streamOffset, ((bitsUsed + 31) >> 5) * 4))
        return false;
    BitStream stream = BitStream::At(m_Base + tile, streamOffset);
    for (uint64_t r = 0; r < runCount; ++r)
    {
        uint64_t first = stream.Read(r * runBits, startWidth);
        uint64_t count = stream.Read(r * runBits + startWidth, countWidth);
        if (!Index(first + count <= limit))
            return false;
    }
    return true;
}

// Walks one plane tree with an explicit stack, so the depth of the data does not use call stack.
// Within a tile a node may be a root, or the child of a single parent, but not both.
bool Validator::PlaneTree(uint64_t tile, uint32_t root, uint32_t cellCount)
{
    const uint32_t* words = At<uint32_t>(tile);
    uint64_t nodes = tile + words[kTilePlaneTreeNodesWord];
    uint64_t planes = tile + words[kTilePlanesWord];
    // Child indices are 16 bits wide and the mark arrays have 65536 entries, so a larger root
    // would index past them.
    if (!Index(root < 65536))
        return false;
    if (words[kTilePlaneTreeNodesWord] == 0 || words[kTilePlanesWord] == 0)
        return Fail(kOcclusionFaultSection);
    if (m_PlaneStamp.empty())
    {
        m_PlaneStamp.assign(65536, 0);
        m_PlaneRoot.assign(65536, 0);
    }
    // Several leaves may share a root: the second one finds it marked and the tree is not walked
    // again. A root already reached as some node's child is refused.
    if (m_PlaneStamp[root] == m_PlaneGeneration)
        return m_PlaneRoot[root] != 0 || Fail(kOcclusionFaultPlaneTree);
    m_PlaneStamp[root] = m_PlaneGeneration;
    m_PlaneRoot[root] = 1;
    struct Pending
    {
        uint32_t node;
        uint32_t depth;
    };
    std::vector<Pending> stack{{root, 1}};
    while (!stack.empty())
    {
        Pending at = stack.back();
        stack.pop_back();
        if (!Section(nodes + uint64_t(at.node) * kPlaneTreeNodeBytes, kPlaneTreeNodeBytes))
            return false;
        const uint32_t* record = At<uint32_t>(nodes + uint64_t(at.node) * kPlaneTreeNodeBytes);
        if (!Section(planes + uint64_t(record[0] & kPlaneTreePlaneMask) * kPlaneBytes, kPlaneBytes))
            return false;
        // The low half is the negative side's child and the high half the positive side's:
        // 0x00050002 gives 2 and 5. The flags in word 0 tell whether each is a cell or another
        // node.
        const uint32_t children[2] = {record[1] & 0xFFFF, record[1] >> 16};
        const bool isCell[2] = {(record[0] & kPlaneTreeNegativeIsCell) != 0, (record[0] & kPlaneTreePositiveIsCell) != 0};
        for (int side = 0; side < 2; ++side)
        {
            uint32_t child = children[side];
            if (isCell[side])
            {
                // A side may lead to no cell at all, marked by kPlaneTreeNoCell; any other value
                // must be a cell of this tile.
                if (!Index(child == kPlaneTreeNoCell || child < cellCount))
                    return false;
                continue;
            }
            // A node reached a second time (a cycle, or a node two parents share).
            if (m_PlaneStamp[child] == m_PlaneGeneration)
                return Fail(kOcclusionFaultPlaneTree);
            // The root has depth 1, so the limit counts the nodes on a path, not the steps between
            // them.
            if (at.depth + 1 > kMaxPlaneTreeDepth)
                return Fail(kOcclusionFaultPlaneTree);
            m_PlaneStamp[child] = m_PlaneGeneration;
            m_PlaneRoot[child] = 0;
            stack.push_back({child, at.depth + 1});
        }
    }
    return true;
}

// Relies on m_TileCells being filled for every node, since it looks up the cell counts of other
// tiles as well as its own.
bool Validator::Tile(uint32_t node)
{
    uint64_t tile = At<uint32_t>(m_Block->m_TileOffsetTable)[node];
    if (tile == 0)
        return true;
    const uint32_t* words = At<uint32_t>(tile);
    const TreeHeader* header = At<TreeHeader>(tile);
    uint32_t cellCount = uint32_t(m_TileCells[node]);
    // A new generation voids the marks of earlier tiles without clearing the arrays. It is at
    // least 1 when first compared, so the initial stamps of 0 match nothing.
    ++m_PlaneGeneration;

    // The tile's own tree and its leaf entries.
    uint32_t n = header->m_TreeBits >> 5;
    uint32_t entryBits = header->m_TreeBits & 31;
    TreeDescription tree{};
    if (n != 0)
    {
        // Offsets in a tile are relative to it, and Section sees only the sum. A relative 0 would
        // turn into the tile's own start and count as present, so it is tested separately here and
        // for the sections below.
        if (header->m_TreeCodesOffset == 0)
            return Fail(kOcclusionFaultSection);
        if (!Tree(tile + header->m_TreeCodesOffset, n, tree))
            return false;
        // Nodes past the explicit splits need no stored value, so the table may be shorter than
        // the tree; a count above n is cut to n.
        uint32_t explicitSplits = header->m_SplitCount < n ? header->m_SplitCount : n;
        if (explicitSplits != 0 &&
            (header->m_TreeSplitOffset == 0 || !Section(tile + header->m_TreeSplitOffset, uint64_t(explicitSplits) * 4)))
            return Fail(kOcclusionFaultSection);
        if (header->m_LeafEntryOffset != 0 && entryBits != 0)
        {
            // A complete tree has one leaf more than inner nodes: 5 nodes are 2 inner and 3
            // leaves.
            uint32_t leaves = (n + 1) / 2;
            uint64_t bits = uint64_t(leaves) * entryBits;
            if (!Section(tile + header->m_LeafEntryOffset, ((bits + 31) >> 5) * 4))
                return false;
            CellLocator locator = CellLocator::FromTile(m_Base + tile);
            for (uint32_t leaf = 0; leaf < leaves; ++leaf)
            {
                int32_t v = locator.GridEntry(leaf);
                // Must come before the sign test: -1 means no cell, but masked like a plane-tree
                // entry it would become root 0x7FFFFFFF and be refused. An entry of 0x80000007
                // stands for the plane tree at node 7.
                if (v == -1)
                    continue;
                if (v >= 0)
                {
                    if (!Index(uint32_t(v) < cellCount))
                        return false;
                }
                else if (!PlaneTree(tile, uint32_t(v) & 0x7FFFFFFF, cellCount))
                    return false;
            }
        }
    }

    // Cell extras, run streams, then the cells and their portals.
    uint32_t extrasOffset = words[kTileCellExtrasWord];
    // Passes a plain 0 for missing extras, because Optional recognises absence only by an absolute
    // offset of 0.
    if (!Optional(extrasOffset == 0 ? 0 : tile + extrasOffset, uint64_t(cellCount) * kCellExtraBytes))
        return false;
    TileRunWidths widths = TileRunWidths::FromTile(m_Base + tile);
    uint32_t objectRuns = words[kTileObjectRunCountWord];
    uint32_t cellRuns = words[kTileCellRunCountWord];
    uint64_t used;
    if (objectRuns != 0 && words[kTileObjectRunsWord] == 0)
        return Fail(kOcclusionFaultSection);
    // Object runs are bounded by the block's object count, and the cell runs below by its global
    // cell count, not by this tile's cells.
    if (!Runs(tile, words[kTileObjectRunsWord], objectRuns, widths.m_ObjectStart, widths.m_ObjectCount,
              m_Block->m_ObjectCount, used))
        return false;
    if (cellRuns != 0 && words[kTileCellRunsWord] == 0)
        return Fail(kOcclusionFaultSection);
    if (!Runs(tile, words[kTileCellRunsWord], cellRuns, widths.m_CellStart, widths.m_CellCount, m_Block->m_CellCount,
              used))
        return false;

    uint32_t cellsOffset = words[kTileCellRecordsWord];
    // A tile without cell records is accepted; its tree and runs have been checked by now.
    if (cellsOffset == 0)
        return true;
    if (!Section(tile + cellsOffset, uint64_t(cellCount) * kTileCellBytes))
        return false;
    const TileCellRecord* cells = At<TileCellRecord>(tile + cellsOffset);
    const CellExtra* extras = extrasOffset != 0 ? At<CellExtra>(tile + extrasOffset) : nullptr;
    uint32_t portalsOffset = words[kTilePortalRecordsWord];
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        const TileCellRecord& cell = cells[c];
        // A cell owns a slice of the tile's runs. The runs' contents were checked above, so only
        // the slice's ends matter here.
        if (!Index(uint64_t(cell.m_FirstObjectRun) + cell.m_ObjectRunCount <= objectRuns))
            return false;
        if (!Index(cell.m_GlobalCell < m_Block->m_CellCount))
            return false;
        if (cell.m_CellRunCount != 0)
        {
            // The first cell run is stored in the extras, so a cell with cell runs cannot do
            // without them.
            if (extras == nullptr)
                return Fail(kOcclusionFaultIndex);
            if (!Index(uint64_t(extras[c].m_FirstCellRun) + cell.m_CellRunCount <= cellRuns))
                return false;
        }
        if (cell.m_PortalCount == 0)
            continue;
        if (portalsOffset == 0)
            return Fail(kOcclusionFaultSection);
        if (!Section(tile + portalsOffset, (uint64_t(cell.m_FirstPortal) + cell.m_PortalCount) * kPortalRecordBytes))
            return false;
        const PortalRecord* portals = At<PortalRecord>(tile + portalsOffset);
        for (uint64_t p = cell.m_FirstPortal; p < uint64_t(cell.m_FirstPortal) + cell.m_PortalCount; ++p)
        {
            const PortalRecord& portal = portals[p];
            if (!Index(portal.Axis() <= 2))
                return false;
            if (portal.IsDynamic() && (!DynamicReferences(portal) || !PortalShape(portal, false)))
                return false;
            if (portal.IsBoundary())
                continue;
            uint32_t target = portal.Target();
            if (!Index(target < m_Block->m_NodeCount))
                return false;
            // The target is a top-level node, perhaps this one. If its tile has no data the count
            // is -1 and the target cell is left untested; with 12 cells, 0 to 11 pass.
            int32_t targetCells = m_TileCells[target];
            if (targetCells >= 0 && !Index(portal.TargetCell() < uint32_t(targetCells)))
                return false;
        }
    }
    return true;
}

// Runs the checks in order of dependence and stops at the first fault. Some faults are returned
// directly, without going through m_Fault.
OcclusionDataFault Validator::Run()
{
    // Comes before any other header field is used, since a smaller block does not hold the whole
    // header.
    if (m_Size < kOcclusionHeaderBytes)
        return kOcclusionFaultSizeBelowHeader;
    const OcclusionData& b = *m_Block;
    uint32_t n = b.m_Tree.m_TreeBits >> 5;
    // The count is stored twice and later checks use either copy, so they must agree: m_TreeBits
    // 0x60 means 3 nodes.
    if (b.m_NodeCount != n)
        return kOcclusionFaultNodeCount;

    // Objects and dynamic portals.
    uint64_t objects = b.m_ObjectCount;
    if (objects != 0)
    {
        if (!Section(b.m_ObjectBoundsOffset, objects * kObjectBoundsBytes) ||
            !Optional(b.m_ObjectExtraOffset, objects * kObjectExtraBytes))
            return m_Fault;
        // With a remap table GetObjectUserId answers -1 without touching the ids, so they are
        // required only when there is none.
        if (b.m_ObjectRemapOffset == 0 && !Section(b.m_ObjectUserIdOffset, objects * 4))
            return m_Fault;
    }
    if (b.m_DynamicPortalCount != 0 && !Section(b.m_DynamicPortalUserIdOffset, uint64_t(b.m_DynamicPortalCount) * 4))
        return m_Fault;

    // The top-level tree and its per-node tables.
    if (n != 0)
    {
        TreeDescription tree{};
        // Unlike a tile's tree, the top-level one needs a split value for every node.
        if (!Tree(b.m_Tree.m_TreeCodesOffset, n, tree) || !Section(b.m_Tree.m_TreeSplitOffset, uint64_t(n) * 4) ||
            !Section(b.m_TileOffsetTable, uint64_t(n) * 4) || !Optional(b.m_NodeRefineOffset, uint64_t(n) * 4))
            return m_Fault;
    }
    if (!PathMatrix() || !GlobalGraph())
        return m_Fault;

    m_TileCells.assign(n, -1);
    for (uint32_t node = 0; node < n; ++node)
        if (!TileHeader(node))
            return m_Fault;
    if (b.m_NodeCellStartOffset != 0)
    {
        // One entry more than there are nodes: the last closes the final range and is the total
        // the tiles are held against.
        if (!Section(b.m_NodeCellStartOffset, (uint64_t(n) + 1) * 4))
            return m_Fault;
        const int32_t* starts = At<int32_t>(b.m_NodeCellStartOffset);
        if (starts[0] < 0)
            return kOcclusionFaultIndex;
        for (uint32_t node = 0; node < n; ++node)
        {
            if (starts[node + 1] < starts[node])
                return kOcclusionFaultIndex;
            // Widened to 64 bits so the sum cannot overflow. With starts 0, 4, 9, a tile at node 1
            // may have up to 5 cells; tiles without data or cells are passed over.
            if (m_TileCells[node] > 0 && int64_t(starts[node]) + m_TileCells[node] > int64_t(starts[n]))
                return kOcclusionFaultIndex;
        }
    }
    for (uint32_t node = 0; node < n; ++node)
        if (!Tile(node))
            return m_Fault;
    return kOcclusionFaultNone;
}
} // namespace

OcclusionDataFault ValidateOcclusionData(const OcclusionData* block)
{
    // Covers null, a foreign or swapped magic, another version and misalignment, so the Validator
    // can read native-order words directly.
    if (CheckOcclusionData(block) != kOcclusionDataOk)
        return kOcclusionFaultStatus;
    return Validator(block).Run();
}

// Returns string literals, which the caller must not free. A value outside the enumeration gives
// "unknown".
const char* GetOcclusionDataFaultName(OcclusionDataFault fault)
{
    switch (fault)
    {
    case kOcclusionFaultNone:
        return "none";
    case kOcclusionFaultStatus:
        return "status";
    case kOcclusionFaultSizeBelowHeader:
        return "size below header";
    case kOcclusionFaultSection:
        return "section outside the block";
    case kOcclusionFaultNodeCount:
        return "node count";
    case kOcclusionFaultTreeShape:
        return "tree shape";
    case kOcclusionFaultRankDirectory:
        return "rank directory";
    case kOcclusionFaultTreeDepth:
        return "tree depth";
    case kOcclusionFaultPlaneTree:
        return "plane tree";
    case kOcclusionFaultPathRow:
        return "path row";
    case kOcclusionFaultIndex:
        return "index past its count";
    }
    return "unknown";
}
