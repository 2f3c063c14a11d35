/*
 * Turns a validated block into vectors that can be compared with ==, and those vectors into text.
 * Decoding validates first, then copies the world-wide tables, the top-level tree and the tile
 * paths, then each tile, and last the global cells. Trees are walked in level order while a box is
 * carried down to each node, and a tile's leaf boxes then supply the points used to look up its
 * cells. Table positions are followed while reading but replaced by the values found there. The
 * dump works on the decoded tables alone and needs no block.
 */
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/TileBlock.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

// Everything is read through the runtime's readers (trees, rank lookups,
// cell locator, bit streams, tile paths through a query): a decode of a block
// typed by hand checks those readers, and equal decodes of a typed and a
// built block show that the builder writes what they read. Offsets and the
// order of records inside their tables are left out, so blocks laid out
// differently decode alike.

namespace
{
using Decoded = DecodedOcclusionData;

// Copies n floats starting at p, so the result does not depend on the block's lifetime.
std::vector<float> Floats(const float* p, size_t n) { return std::vector<float>(p, p + n); }

// The tree's codes, and each inner node's split in its box (leaves 0), with
// each leaf's box in level order.
Decoded::Tree DecodeTree(const TreeDescription& tree, const float rootMin[3], const float rootMax[3],
                         std::vector<std::vector<float>>* leafBoxes)
{
    // A tree without nodes or codes gives empty lists and adds no leaf boxes, so a tile with such
    // a tree ends up with no leaf cells either.
    Decoded::Tree out;
    uint32_t n = tree.m_NodeCount;
    if (n == 0 || tree.m_Codes == nullptr)
        return out;
    out.m_Splits.assign(n, 0.0f);
    std::vector<std::vector<float>> boxes(n);
    // Only the root's box is known at the start. Every other box is filled in by its parent's
    // step, so the loop relies on children having higher indices than their parent.
    boxes[0] = {rootMin[0], rootMin[1], rootMin[2], rootMax[0], rootMax[1], rootMax[2]};
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t code = tree.Code(i);
        out.m_Codes.push_back(code);
        // Leaf boxes are appended in node order, so a box's place in leafBoxes is the leaf's rank,
        // not its node index. DecodeTile passes that rank to the cell locator.
        if (code == kTreeLeaf)
        {
            if (leafBoxes != nullptr)
                leafBoxes->push_back(boxes[i]);
            continue;
        }
        // Split needs the node's own box as well as its index, which is why the boxes are carried
        // down through the tree.
        float split = tree.Split(i, boxes[i].data(), boxes[i].data() + 3);
        out.m_Splits[i] = split;
        std::vector<float> lower = boxes[i], upper = boxes[i];
        // An inner node's code is also its split axis, an index into the minimum corner; adding 3
        // reaches the maximum corner. With code 0, x from 0 to 10 and a split at 4, the lower
        // child gets x 0 to 4 and the upper one 4 to 10.
        lower[3 + code] = split;
        upper[code] = split;
        boxes[tree.LeftChild(i)] = lower;
        boxes[tree.RightChild(i)] = upper;
    }
    return out;
}

// A static portal is its four words as stored. For a dynamic one the last two words are rewritten
// and the references and shape are copied in by value, so that portals compare by content and not
// by where their data lies.
Decoded::Portal DecodePortal(const OcclusionData* block, const PortalRecord& record, bool general)
{
    Decoded::Portal portal;
    portal.m_Words.assign(record.m_Words, record.m_Words + 4);
    if (!record.IsDynamic())
        return portal;
    portal.m_Words[2] = record.ReferenceCount();
    // Only the low 12 bits of the fourth word are kept; the shape index is used below and left out
    // of the result.
    portal.m_Words[3] = record.m_Words[3] & 0xFFF;
    const int32_t* refs = OcclusionTable<int32_t>(block, block->m_DynamicPortalRefOffset);
    for (uint32_t i = 0; i < record.ReferenceCount(); ++i)
        portal.m_References.push_back(refs[record.ReferenceStart() + i]);
    const float* shapes = OcclusionTable<float>(block, block->m_PortalShapeOffset);
    // Shapes are stored as rows of three floats, and the shape index counts rows: index 5 starts
    // at float 15. Portals of tile cells take two rows, the six floats of an extent; those of
    // global cells take as many rows as the record says.
    size_t count = general ? record.ShapeCount() : 2;
    portal.m_Shape = Floats(shapes + size_t(record.ShapeIndex()) * 3, count * 3);
    return portal;
}

// Expands packed runs into the single numbers they cover. Each run is a start followed by a count,
// both bit fields, and the runs lie back to back in the stream that word streamWord of the tile
// locates. A run with start 7 and count 3 adds 7, 8 and 9; one with count 0 adds nothing.
std::vector<uint32_t> DecodeRuns(const uint8_t* tile, uint32_t streamWord, uint32_t first, uint32_t count,
                                 uint32_t startWidth, uint32_t countWidth)
{
    std::vector<uint32_t> items;
    BitStream stream = BitStream::At(tile, TileWords(tile)[streamWord]);
    // With widths 5 and 3 a run takes 8 bits, so run 2 has its start at bit 16 and its count at
    // bit 21. The 64-bit type keeps the bit position and the end of the loop from wrapping at 32
    // bits.
    uint64_t runBits = uint64_t(startWidth) + countWidth;
    for (uint64_t r = first; r < uint64_t(first) + count; ++r)
    {
        uint32_t start = stream.Read(r * runBits, startWidth);
        uint32_t n = stream.Read(r * runBits + startWidth, countWidth);
        for (uint32_t i = 0; i < n; ++i)
            items.push_back(start + i);
    }
    return items;
}

Decoded::Tile DecodeTile(const OcclusionData* block, const uint8_t* tile)
{
    Decoded::Tile out;
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    out.m_Box = Floats(header->m_BoundsMin, 3);
    out.m_Box.insert(out.m_Box.end(), header->m_BoundsMax, header->m_BoundsMax + 3);
    std::vector<std::vector<float>> leafBoxes;
    // The leaf boxes come back in leaf order, which the loop below depends on.
    out.m_Tree = DecodeTree(TreeDescription::FromTile(tile), header->m_BoundsMin, header->m_BoundsMax, &leafBoxes);
    CellLocator locator = CellLocator::FromTile(tile);
    for (size_t leaf = 0; leaf < leafBoxes.size(); ++leaf)
    {
        const std::vector<float>& box = leafBoxes[leaf];
        // A leaf may still hold several cells kept apart by a plane tree, so the locator needs a
        // point as well as the leaf. The centre gives the same point for equal boxes, which keeps
        // two decodes comparable.
        float centre[3] = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
        out.m_LeafCells.push_back(locator.FindCell(uint32_t(leaf), centre));
    }
    const uint32_t* words = TileWords(tile);
    // The order here must match the label "words 11 12 13 20" in DumpOcclusionData.
    out.m_Words = {words[kTileFlagsWord], words[kTileContentMarginWord], words[kTileCellCountsWord],
                   words[kTileRunWidthsWord]};
    const TileCellRecord* cells = TileCells(tile);
    // A tile without cell records still returns its box, tree, leaf cells and words.
    if (cells == nullptr)
        return out;
    const CellExtra* extras = TileCellExtras(tile);
    const PortalRecord* portals = TilePortals(tile);
    TileRunWidths widths = TileRunWidths::FromTile(tile);
    for (uint32_t c = 0; c < TileCellCount(tile); ++c)
    {
        const TileCellRecord& record = cells[c];
        Decoded::Cell cell;
        // The first-portal and first-run fields are left out because they are positions in tables.
        // The three box words stay in their quantised form, so a difference shows here even where
        // the decoded boxes look alike.
        cell.m_Record = {record.m_PortalCount, record.m_ObjectRunCount, record.m_GlobalCell, record.m_CellRunCount,
                         record.m_Box[0], record.m_Box[1], record.m_Box[2]};
        cell.m_Objects = DecodeRuns(tile, kTileObjectRunsWord, record.m_FirstObjectRun, record.m_ObjectRunCount,
                                    widths.m_ObjectStart, widths.m_ObjectCount);
        // The extras table is indexed only for a cell that has cell runs; the first run's number
        // is in the extra and the count in the record.
        if (record.m_CellRunCount != 0)
            cell.m_FineCells = DecodeRuns(tile, kTileCellRunsWord, extras[c].m_FirstCellRun, record.m_CellRunCount,
                                          widths.m_CellStart, widths.m_CellCount);
        float boxMin[3], boxMax[3];
        // The stored box is relative to the tile's bounds, so the same three words mean different
        // boxes in different tiles.
        DequantiseBox(header->m_BoundsMin, header->m_BoundsMax, record.m_Box, boxMin, boxMax);
        cell.m_Box = Floats(boxMin, 3);
        cell.m_Box.insert(cell.m_Box.end(), boxMax, boxMax + 3);
        for (uint32_t p = 0; p < record.m_PortalCount; ++p)
            cell.m_Portals.push_back(DecodePortal(block, portals[record.m_FirstPortal + p], false));
        out.m_Cells.push_back(cell);
    }
    return out;
}
} // namespace

bool DecodeOcclusionData(const void* bytes, DecodedOcclusionData& out)
{
    const OcclusionData* block = static_cast<const OcclusionData*>(bytes);
    // The result is reset before validation, so a refused block leaves empty tables and nothing
    // from an earlier decode.
    out = DecodedOcclusionData{};
    // This has to come first: the reads below follow the block's offsets and counts without
    // checking them again.
    if (ValidateOcclusionData(block) != kOcclusionFaultNone)
        return false;
    // The last two entries only say whether the remap and extra tables exist, as 0 or 1. The order
    // must match the "counts" label in DumpOcclusionData.
    out.m_Header = {block->m_ObjectCount,      block->m_DynamicPortalCount,        block->m_CellCount,
                    block->m_NodeCount,        block->m_PathCodeBits,              block->m_ObjectRemapOffset != 0,
                    block->m_ObjectExtraOffset != 0};
    out.m_Floats = {block->m_DistanceScale};
    out.m_Floats.insert(out.m_Floats.end(), block->m_Tree.m_BoundsMin, block->m_Tree.m_BoundsMin + 3);
    out.m_Floats.insert(out.m_Floats.end(), block->m_Tree.m_BoundsMax, block->m_Tree.m_BoundsMax + 3);
    uint32_t objects = block->m_ObjectCount;
    // Each object has six floats in the bounds table and eight in the extras table, which is there
    // only when its offset is not 0.
    if (objects != 0)
        out.m_ObjectBoxes = Floats(OcclusionTable<float>(block, block->m_ObjectBoundsOffset), size_t(objects) * 6);
    if (block->m_ObjectExtraOffset != 0)
        out.m_ObjectExtras = Floats(OcclusionTable<float>(block, block->m_ObjectExtraOffset), size_t(objects) * 8);
    for (uint32_t i = 0; i < objects; ++i)
        out.m_ObjectUserIds.push_back(GetObjectUserId(block, i));
    for (uint32_t i = 0; i < block->m_DynamicPortalCount; ++i)
        out.m_DynamicPortalUserIds.push_back(GetDynamicPortalUserId(block, i));

    uint32_t n = block->m_NodeCount;
    out.m_TopTree = DecodeTree(TreeDescription::FromTopLevel(block), block->m_Tree.m_BoundsMin,
                               block->m_Tree.m_BoundsMax, nullptr);
    // The path matrix through a query, as a traversal reads it.
    std::unique_ptr<uint8_t[]> queryBuffer(new uint8_t[kOcclusionQueryBytes]);
    // The query is built inside queryBuffer, so the buffer must live until the last TilePath call.
    void* query = ConstructOcclusionQuery(queryBuffer.get(), block);
    for (uint32_t node = 0; node < n; ++node)
    {
        uint64_t path;
        out.m_PathLengths.push_back(TilePath(*GetOcclusionQuery(query), node, path));
        // Only the bits that belong to the path are kept, so that stray higher bits cannot make
        // equal paths differ. A length of 3 gives the mask 7. The & 63 keeps the shift below the
        // 64 bits of the type.
        out.m_Paths.push_back(path & ((uint64_t(1) << (out.m_PathLengths.back() & 63)) - 1));
    }
    if (block->m_NodeRefineOffset != 0)
        out.m_Refine = Floats(OcclusionTable<float>(block, block->m_NodeRefineOffset), n);
    if (block->m_NodeCellStartOffset != 0)
    {
        const int32_t* starts = OcclusionTable<int32_t>(block, block->m_NodeCellStartOffset);
        // This table has one entry more than there are nodes.
        out.m_NodeCellStarts.assign(starts, starts + n + 1);
    }
    const uint32_t* tiles = OcclusionTable<uint32_t>(block, block->m_TileOffsetTable);
    for (uint32_t node = 0; node < n; ++node)
    {
        // Offset 0 marks a node without tile data. Tiles are stored densely: if only nodes 1 and 2
        // of three have one, m_TileOfNode becomes -1, 0, 1.
        if (tiles[node] == 0)
        {
            out.m_TileOfNode.push_back(-1);
            continue;
        }
        // The index is taken before the tile is appended, when the size still equals the new
        // tile's place.
        out.m_TileOfNode.push_back(int32_t(out.m_Tiles.size()));
        out.m_Tiles.push_back(DecodeTile(block, reinterpret_cast<const uint8_t*>(block) + tiles[node]));
    }
    const GlobalCellRecord* cells = OcclusionTable<GlobalCellRecord>(block, block->m_CellRecordOffset);
    const PortalRecord* portals = OcclusionTable<PortalRecord>(block, block->m_CellPortalOffset);
    for (uint32_t c = 0; c < block->m_CellCount; ++c)
    {
        const GlobalCellRecord& record = cells[c];
        Decoded::Cell cell;
        // A global cell has no box, objects or fine cells here; those lists stay empty and
        // DumpCell leaves them out. Both of its portal lists lie in the same table, each with its
        // own first index.
        cell.m_Record = {record.m_PortalCount, record.m_SecondPortalCount, record.m_Reserved};
        for (uint32_t p = 0; p < record.m_PortalCount; ++p)
            cell.m_Portals.push_back(DecodePortal(block, portals[record.m_FirstPortal + p], true));
        for (uint32_t p = 0; p < record.m_SecondPortalCount; ++p)
            cell.m_SecondPortals.push_back(DecodePortal(block, portals[record.m_SecondFirstPortal + p], true));
        out.m_GlobalCells.push_back(cell);
    }
    return true;
}

namespace
{
// Writes one line, the name and then the items, even when the list is empty. The item type picks
// the format at compile time: floats with %g, signed numbers in decimal, unsigned ones in hex. As
// %g gives six significant digits, exact comparison belongs to the tables' operator== and not to
// this text.
template <typename T>
void DumpList(std::string& out, const char* name, const std::vector<T>& items)
{
    out += name;
    out += ":";
    // Each item is formatted alone, so 32 bytes are enough: the longest is a space, a sign and 19
    // digits.
    char text[32];
    for (const T& item : items)
    {
        if constexpr (std::is_floating_point_v<T>)
            snprintf(text, sizeof(text), " %g", double(item));
        else if constexpr (std::is_signed_v<T>)
            snprintf(text, sizeof(text), " %lld", static_cast<long long>(item));
        else
            snprintf(text, sizeof(text), " 0x%llx", static_cast<unsigned long long>(item));
        out += text;
    }
    out += "\n";
}

// The record is always printed and empty lists are left out, so one function serves both tile
// cells and global cells.
void DumpCell(std::string& out, const DecodedOcclusionData::Cell& cell, const char* indent)
{
    std::string prefix = std::string(indent);
    DumpList(out, (prefix + "record").c_str(), cell.m_Record);
    if (!cell.m_Box.empty())
        DumpList(out, (prefix + "box").c_str(), cell.m_Box);
    if (!cell.m_Objects.empty())
        DumpList(out, (prefix + "objects").c_str(), cell.m_Objects);
    if (!cell.m_FineCells.empty())
        DumpList(out, (prefix + "fine cells").c_str(), cell.m_FineCells);
    // Going through pointers to the two lists lets the address tell which label a portal gets.
    for (const auto* list : {&cell.m_Portals, &cell.m_SecondPortals})
        for (const DecodedOcclusionData::Portal& portal : *list)
        {
            DumpList(out, (prefix + (list == &cell.m_Portals ? "  portal" : "  second portal")).c_str(), portal.m_Words);
            if (!portal.m_References.empty())
                DumpList(out, (prefix + "    references").c_str(), portal.m_References);
            if (!portal.m_Shape.empty())
                DumpList(out, (prefix + "    shape").c_str(), portal.m_Shape);
        }
}
} // namespace

// The text follows the order of the decoded tables, and tiles and cells are numbered by their
// place in them. A tile's number is therefore the one that "tile of node" shows, not its node's
// index.
std::string DumpOcclusionData(const DecodedOcclusionData& d)
{
    std::string out;
    DumpList(out, "counts (objects, dynamic portals, cells, nodes, path bits, remap, extras)", d.m_Header);
    DumpList(out, "distance scale and bounds", d.m_Floats);
    DumpList(out, "object boxes", d.m_ObjectBoxes);
    DumpList(out, "object extras", d.m_ObjectExtras);
    DumpList(out, "object user ids", d.m_ObjectUserIds);
    DumpList(out, "dynamic portal user ids", d.m_DynamicPortalUserIds);
    DumpList(out, "top-level codes", d.m_TopTree.m_Codes);
    DumpList(out, "top-level splits", d.m_TopTree.m_Splits);
    DumpList(out, "path lengths", d.m_PathLengths);
    DumpList(out, "paths", d.m_Paths);
    DumpList(out, "refine sizes", d.m_Refine);
    DumpList(out, "node cell starts", d.m_NodeCellStarts);
    DumpList(out, "tile of node", d.m_TileOfNode);
    for (size_t t = 0; t < d.m_Tiles.size(); ++t)
    {
        const DecodedOcclusionData::Tile& tile = d.m_Tiles[t];
        out += "tile " + std::to_string(t) + "\n";
        DumpList(out, "  box", tile.m_Box);
        DumpList(out, "  codes", tile.m_Tree.m_Codes);
        DumpList(out, "  splits", tile.m_Tree.m_Splits);
        DumpList(out, "  leaf cells", tile.m_LeafCells);
        DumpList(out, "  words 11 12 13 20", tile.m_Words);
        for (size_t c = 0; c < tile.m_Cells.size(); ++c)
        {
            out += "  cell " + std::to_string(c) + "\n";
            DumpCell(out, tile.m_Cells[c], "    ");
        }
    }
    for (size_t c = 0; c < d.m_GlobalCells.size(); ++c)
    {
        out += "global cell " + std::to_string(c) + "\n";
        DumpCell(out, d.m_GlobalCells[c], "  ");
    }
    return out;
}
