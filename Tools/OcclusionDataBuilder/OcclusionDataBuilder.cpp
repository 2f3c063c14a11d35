/*
 * Turns a world of room boxes, doorways, objects and tile splits into one block of 32-bit words.
 * Control enters at BuildOcclusionData, which runs a single-use Builder: the top tree is built and
 * numbered, rooms are given a tile and a global cell, each tile gets its own tree, and then the
 * global sections and the tile blocks are appended. The steps share the Builder's tables, and
 * portal records need the room numbering to be complete before they are made. Sections go into one
 * growing word list and are referred to by byte offset, with 0 standing for an empty section. A
 * failed step stores a reason and ends the build without output.
 */
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/TileBlock.h"

// The block is written as little-endian words and swapped word by word for
// the other byte order, as the runtime swaps it back. Sections follow the
// header in a fixed order, each on a 16-byte boundary; a tile's block holds
// its own sections behind its 25 header words, with offsets from the tile's
// start.
//
// Trees are built as plain binary trees first and then numbered in level
// order (breadth first, lower child before upper), which is exactly the
// numbering the rank rule gives: the children of the inner node of rank r
// are 2r - 1 and 2r.

namespace
{
// Copies the bit pattern rather than converting the value, so a float can sit in a list of words;
// 1.0f becomes 0x3F800000.
uint32_t FloatBits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// A 16-bit fraction of [lo, hi]; min rounds down, max up, a plane to nearest.
enum Rounding
{
    kRoundDown,
    kRoundUp,
    kRoundNearest,
};
// Works in double so the 16-bit steps are not blurred by float error. With lo 0, hi 10 and v 2.5,
// t is 16383.75: down gives 16383, up and nearest give 16384. A box with no extent gives 0, and
// values outside the range are clamped to its ends.
uint32_t Quantise(float v, float lo, float hi, Rounding rounding)
{
    double extent = double(hi) - double(lo);
    double t = extent > 0.0 ? (double(v) - double(lo)) / extent * 65535.0 : 0.0;
    // The 1e-6 keeps a value that is meant to land on a step, but comes out a hair beside it, from
    // being pushed one whole step outwards.
    double q = rounding == kRoundDown ? std::floor(t + 1e-6) : (rounding == kRoundUp ? std::ceil(t - 1e-6) : std::floor(t + 0.5));
    return uint32_t(std::clamp(q, 0.0, 65535.0));
}

// The number of bits needed to hold v: 5 gives 3 and 0 gives 0, so a field whose largest value is
// 0 takes no space at all.
uint32_t BitWidth(uint64_t v)
{
    uint32_t bits = 0;
    while (v != 0)
    {
        ++bits;
        v >>= 1;
    }
    return bits;
}

// Packs fields one after another, lowest bit first, and lets a field straddle two words. m_Bits is
// the total written so far and so the position of the next bit.
struct BitWriter
{
    std::vector<uint32_t> m_Words;
    uint64_t m_Bits = 0;
    void Write(uint64_t value, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i, ++m_Bits)
        {
            // A word is added only when its first bit is due, so writing zero-width fields leaves
            // m_Words empty and the section is then left out.
            if ((m_Bits >> 5) >= m_Words.size())
                m_Words.push_back(0);
            if ((value >> i) & 1)
                m_Words[m_Bits >> 5] |= 1u << (m_Bits & 31);
        }
    }
};

// 2-bit codes in words of 16, then their rank directory.
std::vector<uint32_t> CodesWithDirectory(const std::vector<uint32_t>& codes)
{
    uint32_t n = uint32_t(codes.size());
    std::vector<uint32_t> words(TreeCodeWords(n) + RankDirectoryWords(n), 0);
    for (uint32_t i = 0; i < n; ++i)
        words[i >> 4] |= codes[i] << (2 * (i & 15));
    uint32_t* directory = words.data() + TreeCodeWords(n);
    // One entry more than there are nodes, because a block boundary may fall exactly at n and its
    // count is still read below.
    std::vector<uint32_t> innerBefore(n + 1, 0);
    for (uint32_t i = 0; i < n; ++i)
        innerBefore[i + 1] = innerBefore[i] + (codes[i] != kTreeLeaf ? 1 : 0);
    for (uint32_t k = 1; k <= (n >> 16); ++k)
        directory[k - 1] = innerBefore[k << 16];
    for (uint32_t m = 1; m <= (n >> 8); ++m)
    {
        // A boundary shared with a 65536 block would have a relative count of 0, so it is not
        // stored.
        if ((m & 0xFF) == 0)
            continue;
        // Closes the gaps left by the skipped boundaries: m = 1 goes to slot 0, m = 255 to slot
        // 254 and m = 257 to slot 255. The relative count is at most 255 * 256 = 65280, which fits
        // 16 bits.
        uint32_t j = m - (m >> 8) - 1;
        uint32_t value = innerBefore[m << 8] - innerBefore[(m >> 8) << 16];
        directory[RankLevel2Start(n) + (j >> 1)] |= (value & 0xFFFF) << (16 * (j & 1));
    }
    for (uint32_t q = 1; q <= (n >> 4); ++q)
    {
        if ((q & 0xF) == 0)
            continue;
        // The same packing one level down, four counts to a word. A count covers at most 15 * 16 =
        // 240 nodes, so 8 bits are enough.
        uint32_t k = q - (q >> 4) - 1;
        uint32_t value = innerBefore[q << 4] - innerBefore[(q >> 4) << 8];
        directory[RankLevel3Start(n) + (k >> 2)] |= (value & 0xFF) << (8 * (k & 3));
    }
    return words;
}

// Boxes that merely share a face do not overlap here, which lets neighbouring rooms meet exactly.
// Touches below is the inclusive form and is used for objects.
bool Overlaps(const OcclusionBox& a, const OcclusionBox& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Max[i] <= b.m_Min[i] || a.m_Min[i] >= b.m_Max[i])
            return false;
    return true;
}

bool Touches(const OcclusionBox& a, const OcclusionBox& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Max[i] < b.m_Min[i] || a.m_Min[i] > b.m_Max[i])
            return false;
    return true;
}

// Equal faces count as covered, so a box cut exactly at a room's faces is covered by that room.
// The comparison is exact, with no tolerance.
bool Covers(const OcclusionBox& outer, const OcclusionBox& inner)
{
    for (int i = 0; i < 3; ++i)
        if (outer.m_Min[i] > inner.m_Min[i] || outer.m_Max[i] < inner.m_Max[i])
            return false;
    return true;
}

float Centre(const OcclusionBox& b, int axis) { return (b.m_Min[axis] + b.m_Max[axis]) * 0.5f; }

// A binary tree before numbering: a split, or a leaf with a value.
struct PlainNode
{
    int32_t m_Axis = -1;
    float m_Split = 0.0f;
    int32_t m_Lower = -1, m_Upper = -1;
    OcclusionBox m_Box;
    int32_t m_Value = -1; // leaves: what the leaf holds
};

struct LevelOrder
{
    std::vector<int32_t> m_Plain; // level index -> plain node
    std::vector<uint32_t> m_Codes;
    std::vector<int32_t> m_Depth;
};

// Expects the root at index 0 and follows child links, so entries that no link reaches get no
// number. A parent always receives a lower level index than its children, which the path
// computation in Build depends on.
LevelOrder NumberInLevelOrder(const std::vector<PlainNode>& nodes)
{
    LevelOrder order;
    std::deque<std::pair<int32_t, int32_t>> queue{{0, 0}};
    while (!queue.empty())
    {
        auto [index, depth] = queue.front();
        queue.pop_front();
        const PlainNode& node = nodes[size_t(index)];
        order.m_Plain.push_back(index);
        order.m_Depth.push_back(depth);
        order.m_Codes.push_back(node.m_Axis < 0 ? kTreeLeaf : uint32_t(node.m_Axis));
        if (node.m_Axis >= 0)
        {
            queue.push_back({node.m_Lower, depth + 1});
            queue.push_back({node.m_Upper, depth + 1});
        }
    }
    return order;
}

void SplitBox(const OcclusionBox& box, int axis, float position, OcclusionBox& lower, OcclusionBox& upper)
{
    lower = box;
    upper = box;
    lower.m_Max[axis] = position;
    upper.m_Min[axis] = position;
}

// The room face strictly inside the box nearest its middle, relative to the
// box's extent on that axis.
bool ChooseSplit(const OcclusionBox& box, const std::vector<const OcclusionBox*>& rooms, int& axis, float& position)
{
    // A face strictly inside is at most half an extent from the middle, so 2 can only remain if
    // nothing was found.
    float best = 2.0f;
    for (const OcclusionBox* room : rooms)
        for (int a = 0; a < 3; ++a)
        {
            float extent = box.m_Max[a] - box.m_Min[a];
            for (float face : {room->m_Min[a], room->m_Max[a]})
            {
                if (!(face > box.m_Min[a] && face < box.m_Max[a]))
                    continue;
                float distance = std::fabs(face - Centre(box, a)) / extent;
                if (distance < best)
                {
                    best = distance;
                    axis = a;
                    position = face;
                }
            }
        }
    return best <= 1.0f;
}

// m_World is the room's index in the world, m_Cell its index within the tile. The box is borrowed
// from the world, which must outlive the build.
struct RoomRef
{
    int32_t m_World;
    uint32_t m_Cell;
    const OcclusionBox* m_Box;
};

// m_Node is the tile's level index in the top tree, the number by which portals and the tile
// offset table refer to it. m_Tree has its root at index 0, as NumberInLevelOrder expects.
struct TileBuild
{
    uint32_t m_Node = 0;
    OcclusionBox m_Box{};
    std::vector<RoomRef> m_Rooms;
    std::vector<PlainNode> m_Tree;
    std::vector<uint32_t> m_PlaneNodes; // two words each
    std::vector<float> m_Planes;        // four floats each
};

// Meant for one Build call, since the tables are appended to and not cleared. It holds the world
// by reference and the error string by pointer; the pointer may be null.
class Builder
{
public:
    Builder(const OcclusionWorld& world, std::string* error) : m_World(world), m_Error(error) {}
    bool Build(OcclusionByteOrder order, std::vector<uint8_t>& out);

private:
    const OcclusionWorld& m_World;
    std::string* m_Error;
    std::vector<PlainNode> m_TopTree;
    LevelOrder m_TopOrder;
    std::vector<int32_t> m_TileOfNode; // level index -> tile build, -1 inner
    std::vector<TileBuild> m_Tiles;
    std::vector<uint32_t> m_RoomTile; // world room -> level index of its tile
    std::vector<uint32_t> m_RoomCell;
    std::vector<uint32_t> m_RoomGlobal;
    std::vector<std::vector<uint32_t>> m_DoorsOfRoom; // doorway indices, in order
    std::vector<uint32_t> m_Words;

    // Returns false so that a bool step can write 'return Fail(...)'. Steps that return an index
    // or an offset call it and then return their own failure value.
    bool Fail(const std::string& reason)
    {
        if (m_Error != nullptr)
            *m_Error = reason;
        return false;
    }
    // Pads with zero words up to a multiple of four words and returns the resulting end of the
    // block as a byte offset.
    uint32_t Align()
    {
        while (m_Words.size() % 4 != 0)
            m_Words.push_back(0);
        return uint32_t(m_Words.size() * 4);
    }
    // An offset of 0 is free to mean 'empty' because the header is already in m_Words before the
    // first section is added.
    uint32_t Section(const std::vector<uint32_t>& words)
    {
        if (words.empty())
            return 0;
        uint32_t offset = Align();
        m_Words.insert(m_Words.end(), words.begin(), words.end());
        return offset;
    }

    bool BuildTopTree();
    int32_t BuildTileNode(TileBuild& tile, const OcclusionBox& box, int32_t depth);
    // A leaf value: a cell, kPlaneTreeNoCell, or a plane-tree node | 0x80000000.
    uint32_t BuildPlaneTree(TileBuild& tile, const OcclusionBox& box, int32_t depth, bool& failed);
    bool Doorway(const OcclusionWorld::Doorway& door, int32_t fromRoom, const OcclusionBox& space, bool global,
                 uint32_t dynamicIndex, uint32_t refStart, uint32_t out[4]);
    uint32_t WriteTile(const TileBuild& tile, const std::vector<uint32_t>& dynamicIndex, uint32_t refStart);
};

// Without tile splits the whole world is one tile and the tree is a single leaf. Otherwise each
// node's box is derived on the way down by cutting its parent's box, starting from the world
// bounds.
bool Builder::BuildTopTree()
{
    if (m_World.m_TileSplits.empty())
    {
        PlainNode root;
        root.m_Box = m_World.m_Bounds;
        m_TopTree.push_back(root);
    }
    else
    {
        // Copy the split nodes with their boxes; indices stay the world's.
        m_TopTree.resize(m_World.m_TileSplits.size());
        std::vector<bool> seen(m_TopTree.size(), false);
        std::function<bool(int32_t, const OcclusionBox&, int32_t)> visit = [&](int32_t index, const OcclusionBox& box,
                                                                              int32_t depth) {
            // The seen flags reject both a cycle and a node with two parents; a cycle would
            // otherwise recurse until a limit stopped it, and a shared node would have two boxes.
            if (index < 0 || size_t(index) >= m_TopTree.size() || seen[size_t(index)])
                return Fail("the tile split is not a tree");
            if (!m_World.m_SkipDepthLimit && depth > int32_t(kMaxTreeDepth))
                return Fail("the tile split is deeper than 39 levels");
            seen[size_t(index)] = true;
            const OcclusionTileSplit& split = m_World.m_TileSplits[size_t(index)];
            PlainNode& node = m_TopTree[size_t(index)];
            node.m_Box = box;
            node.m_Axis = split.m_Axis;
            if (split.m_Axis < 0)
                return true;
            // A split must lie strictly inside, so neither half is empty along the axis. Written
            // as a negated test, it also rejects a NaN position.
            if (split.m_Axis > 2 || !(split.m_Position > box.m_Min[split.m_Axis] && split.m_Position < box.m_Max[split.m_Axis]))
                return Fail("a tile split lies outside its box");
            node.m_Split = split.m_Position;
            node.m_Lower = split.m_Lower;
            node.m_Upper = split.m_Upper;
            OcclusionBox lower, upper;
            SplitBox(box, split.m_Axis, split.m_Position, lower, upper);
            return visit(split.m_Lower, lower, depth + 1) && visit(split.m_Upper, upper, depth + 1);
        };
        if (!visit(0, m_World.m_Bounds, 0))
            return false;
    }
    m_TopOrder = NumberInLevelOrder(m_TopTree);
    m_TileOfNode.assign(m_TopOrder.m_Plain.size(), -1);
    for (size_t level = 0; level < m_TopOrder.m_Plain.size(); ++level)
    {
        const PlainNode& node = m_TopTree[size_t(m_TopOrder.m_Plain[level])];
        if (node.m_Axis >= 0)
            continue;
        // Tiles are created in level order, so walking m_Tiles later visits them in the same order
        // as their global cell numbers.
        m_TileOfNode[level] = int32_t(m_Tiles.size());
        TileBuild tile;
        tile.m_Node = uint32_t(level);
        tile.m_Box = node.m_Box;
        m_Tiles.push_back(tile);
    }
    return true;
}

// The boxes of the tile's rooms that overlap the box; the last such room.
const RoomRef* RoomsOverlapping(const TileBuild& tile, const OcclusionBox& box, std::vector<const OcclusionBox*>& inside)
{
    const RoomRef* last = nullptr;
    for (const RoomRef& room : tile.m_Rooms)
        if (Overlaps(*room.m_Box, box))
        {
            inside.push_back(room.m_Box);
            last = &room;
        }
    return last;
}

// Cuts the box at room faces until each piece is empty or covered by one room, and returns the
// link the parent should store. On failure it sets failed and returns a placeholder, so the flag
// has to be checked before the result is used.
uint32_t Builder::BuildPlaneTree(TileBuild& tile, const OcclusionBox& box, int32_t depth, bool& failed)
{
    std::vector<const OcclusionBox*> inside;
    const RoomRef* only = RoomsOverlapping(tile, box, inside);
    if (inside.empty())
        return kPlaneTreeNoCell;
    if (inside.size() == 1 && Covers(*only->m_Box, box))
        return only->m_Cell;
    int axis = 0;
    float position = 0.0f;
    // A room that overlaps the box without covering it has a face strictly inside. If no split is
    // found, then two or more rooms cover the whole box, hence the message. The depth of 200
    // bounds the recursion as well.
    if (!ChooseSplit(box, inside, axis, position) || depth >= 200)
    {
        failed = true;
        Fail("rooms overlap");
        return kPlaneTreeNoCell;
    }
    // The node's place is taken before the children are built, so they get higher indices. Its two
    // words are filled in afterwards by index, because the vector may have moved by then.
    uint32_t node = uint32_t(tile.m_PlaneNodes.size() / 2);
    uint32_t plane = uint32_t(tile.m_Planes.size() / 4);
    tile.m_PlaneNodes.push_back(0);
    tile.m_PlaneNodes.push_back(0);
    // The plane is stored as normal and offset, so x on the axis gives x - position: negative in
    // the lower half and positive in the upper one.
    float p[4] = {0, 0, 0, -position};
    p[axis] = 1.0f;
    tile.m_Planes.insert(tile.m_Planes.end(), p, p + 4);
    OcclusionBox lower, upper;
    SplitBox(box, axis, position, lower, upper);
    uint32_t negative = BuildPlaneTree(tile, lower, depth + 1, failed);
    uint32_t positive = BuildPlaneTree(tile, upper, depth + 1, failed);
    // Only 16 bits of each child link are kept, which drops the top bit that told a node from a
    // cell. The two flags carry that distinction instead.
    uint32_t word0 = plane;
    if ((negative & 0x80000000u) == 0)
        word0 |= kPlaneTreeNegativeIsCell;
    if ((positive & 0x80000000u) == 0)
        word0 |= kPlaneTreePositiveIsCell;
    tile.m_PlaneNodes[2 * node] = word0;
    tile.m_PlaneNodes[2 * node + 1] = (negative & 0xFFFF) | ((positive & 0xFFFF) << 16);
    return node | 0x80000000u;
}

// Returns the node's index in tile.m_Tree, or -1 after storing a reason. A box becomes a leaf if
// it is empty, covered by one room, or deep enough to be handed to a plane tree; otherwise it is
// split at a room face.
int32_t Builder::BuildTileNode(TileBuild& tile, const OcclusionBox& box, int32_t depth)
{
    int32_t index = int32_t(tile.m_Tree.size());
    tile.m_Tree.push_back(PlainNode{});
    tile.m_Tree[size_t(index)].m_Box = box;
    std::vector<const OcclusionBox*> inside;
    const RoomRef* only = RoomsOverlapping(tile, box, inside);
    if (inside.empty())
        return index; // a leaf without a cell (value -1)
    if (inside.size() == 1 && Covers(*only->m_Box, box))
    {
        tile.m_Tree[size_t(index)].m_Value = int32_t(only->m_Cell);
        return index;
    }
    // A negative m_PlaneTreeDepth turns plane trees off, and 0 makes one for the tile's whole box
    // unless that is already empty or covered. The plane tree counts its own depth from 0.
    if (m_World.m_PlaneTreeDepth >= 0 && depth >= m_World.m_PlaneTreeDepth)
    {
        bool failed = false;
        uint32_t value = BuildPlaneTree(tile, box, 0, failed);
        if (failed)
            return -1;
        // A plane-tree node has its top bit set and so becomes a negative value here. WriteTile
        // tells it from a cell by the sign, and from an empty leaf by the value -1.
        tile.m_Tree[size_t(index)].m_Value = value == kPlaneTreeNoCell ? -1 : int32_t(value);
        return index;
    }
    int axis = 0;
    float position = 0.0f;
    if (!ChooseSplit(box, inside, axis, position))
    {
        Fail("rooms overlap");
        return -1;
    }
    // The check is on depth + 1 since it is the children about to be made that must stay within
    // the limit.
    if (!m_World.m_SkipDepthLimit && depth + 1 > int32_t(kMaxTreeDepth))
    {
        Fail("a tile's tree would be deeper than 39 levels");
        return -1;
    }
    OcclusionBox lower, upper;
    SplitBox(box, axis, position, lower, upper);
    int32_t lowerIndex = BuildTileNode(tile, lower, depth + 1);
    if (lowerIndex < 0)
        return -1;
    int32_t upperIndex = BuildTileNode(tile, upper, depth + 1);
    if (upperIndex < 0)
        return -1;
    // The reference is taken only after both recursive calls, which append to m_Tree and could
    // leave an earlier one dangling.
    PlainNode& node = tile.m_Tree[size_t(index)];
    node.m_Axis = axis;
    node.m_Split = position;
    node.m_Lower = lowerIndex;
    node.m_Upper = upperIndex;
    return index;
}

// The doorway as a portal record of room fromRoom, quantised in space (the
// source tile's box, or the data bounds for a global record).
bool Builder::Doorway(const OcclusionWorld::Doorway& door, int32_t fromRoom, const OcclusionBox& space, bool global,
                      uint32_t dynamicIndex, uint32_t refStart, uint32_t out[4])
{
    const OcclusionBox& box = door.m_Box;
    int axis = 0;
    // The thinnest axis is taken as the doorway's normal, the lowest one on a tie. Build repeats
    // this choice for dynamic shapes, and the two must agree.
    for (int a = 1; a < 3; ++a)
        if (box.m_Max[a] - box.m_Min[a] < box.m_Max[axis] - box.m_Min[axis])
            axis = a;
    float position = box.m_Min[axis];
    const OcclusionBox& from = m_World.m_Rooms[size_t(fromRoom)];
    // An exact comparison: the doorway's lower face must carry the very same float as one of the
    // room's faces.
    if (from.m_Min[axis] != position && from.m_Max[axis] != position)
        return Fail("a doorway does not lie on a face of its room");
    int32_t toRoom = door.m_RoomA == fromRoom ? door.m_RoomB : door.m_RoomA;
    bool boundary = toRoom < 0;
    // 1 means the portal leads towards higher coordinates. At the edge of the data there is no
    // target room, so the direction is away from the source: a room from 0 to 4 with a doorway at
    // 4 has its centre at 2, below 4, giving 1.
    uint32_t side = boundary ? (Centre(from, axis) < position ? 1u : 0u)
                             : (Centre(m_World.m_Rooms[size_t(toRoom)], axis) > position ? 1u : 0u);
    uint32_t axisA = uint32_t(axis + 1) % 3, axisB = uint32_t(axis + 2) % 3;
    uint32_t word0 = (side << kPortalSideBit) | (uint32_t(axis) << kPortalAxisShift);
    if (door.m_NoRayWalk)
        word0 |= kPortalNoRayWalk;
    if (door.m_Dynamic)
        word0 |= kPortalDynamic;
    uint32_t word1 = Quantise(position, space.m_Min[axis], space.m_Max[axis], kRoundNearest);
    if (boundary)
        word0 |= kPortalBoundary;
    else if (global)
    {
        // A global record names the target by global cell, and adds the target's tile in the upper
        // half of word1 only when it differs from the source's. The local form below always gives
        // both tile and cell within that tile.
        word0 |= m_RoomGlobal[size_t(toRoom)];
        if (m_RoomTile[size_t(toRoom)] != m_RoomTile[size_t(fromRoom)])
            word1 |= m_RoomTile[size_t(toRoom)] << 16;
    }
    else
    {
        word0 |= m_RoomTile[size_t(toRoom)];
        word1 |= m_RoomCell[size_t(toRoom)] << 16;
    }
    out[0] = word0;
    out[1] = word1;
    if (door.m_Dynamic)
    {
        // Per dynamic doorway the shape table holds its extent (2 triples)
        // then its general shape (7 triples).
        out[2] = (refStart << 12) | 1;
        // Start in the upper bits, count in the low 12. Each dynamic doorway owns 9 triples, so
        // for index 2 a local record points at triple 18, and a global one at triple 20 with a
        // count of 7.
        out[3] = global ? ((9 * dynamicIndex + 2) << 12) | 7 : (9 * dynamicIndex) << 12;
        return true;
    }
    // Minimum in the upper half, maximum in the lower. Rounding outwards keeps the stored
    // rectangle from being smaller than the real opening.
    out[2] = (Quantise(box.m_Min[axisA], space.m_Min[axisA], space.m_Max[axisA], kRoundDown) << 16) |
             Quantise(box.m_Max[axisA], space.m_Min[axisA], space.m_Max[axisA], kRoundUp);
    out[3] = (Quantise(box.m_Min[axisB], space.m_Min[axisB], space.m_Max[axisB], kRoundDown) << 16) |
             Quantise(box.m_Max[axisB], space.m_Min[axisB], space.m_Max[axisB], kRoundUp);
    return true;
}

std::vector<uint32_t> FloatWords(const std::vector<float>& floats)
{
    std::vector<uint32_t> words;
    for (float f : floats)
        words.push_back(FloatBits(f));
    return words;
}

// Returns the tile block's byte offset, or 0 if a doorway fails; 0 cannot be a real offset because
// the main header lies there. All contents are gathered in local lists first and appended together
// at the end.
uint32_t Builder::WriteTile(const TileBuild& tile, const std::vector<uint32_t>& dynamicIndex, uint32_t refStart)
{
    // The tile's tree in level order, its splits and leaf entries.
    LevelOrder order = NumberInLevelOrder(tile.m_Tree);
    uint32_t n = uint32_t(order.m_Codes.size());
    std::vector<float> splits(n, 0.0f);
    uint32_t splitCount = 0;
    std::vector<int32_t> leaves;
    for (uint32_t level = 0; level < n; ++level)
    {
        const PlainNode& node = tile.m_Tree[size_t(order.m_Plain[level])];
        if (node.m_Axis < 0)
        {
            leaves.push_back(node.m_Value);
            continue;
        }
        splits[level] = node.m_Split;
        // Records the last inner node whose split is not exactly its box's centre. Splits after it
        // can be worked out from the box and are not stored: if node 2 is the last such node,
        // three floats are written, with 0 in any leaf slot among them.
        if (node.m_Split != Centre(node.m_Box, node.m_Axis))
            splitCount = level + 1;
    }
    uint32_t cellCount = uint32_t(tile.m_Rooms.size());
    uint32_t planeNodes = uint32_t(tile.m_PlaneNodes.size() / 2);
    uint32_t entryBits = 1;
    // The top bit of an entry separates cells from the rest, so cell and plane-node indices must
    // fit the bits below it, and all ones stays reserved for 'no cell'. With 2 cells and 3 plane
    // nodes the width grows to 3: node 2 is 110 and no cell is 111.
    while ((1u << (entryBits - 1)) <= (cellCount == 0 ? 0 : cellCount - 1) ||
           (planeNodes != 0 && (1u << (entryBits - 1)) - 1 <= planeNodes - 1))
        ++entryBits;
    uint32_t top = 1u << (entryBits - 1);
    BitWriter entries;
    for (int32_t value : leaves)
    {
        // -1: no cell (all ones); >= 0: a cell; otherwise a plane-tree node.
        uint32_t v;
        if (value == -1)
            v = top | (top - 1);
        else if (value >= 0)
            v = uint32_t(value);
        else
            v = top | (uint32_t(value) & 0x7FFFFFFF);
        entries.Write(v, entryBits);
    }

    // Cells: portals, object runs, cell runs.
    std::vector<uint32_t> cells, portals, extras;
    BitWriter objectRuns, cellRuns;
    struct Run
    {
        uint32_t first, count;
    };
    std::vector<std::vector<Run>> runsOfCell(cellCount);
    std::vector<uint32_t> objectsInTile;
    for (size_t o = 0; o < m_World.m_Objects.size(); ++o)
        if (Touches(m_World.m_Objects[o].m_Box, tile.m_Box))
            objectsInTile.push_back(uint32_t(o));
    uint32_t maxStart = 0, maxCount = 0, runTotal = 0;
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        const OcclusionBox& room = *tile.m_Rooms[c].m_Box;
        std::vector<uint32_t> listed;
        for (uint32_t o : objectsInTile)
            if (Touches(m_World.m_Objects[o].m_Box, room))
                listed.push_back(o);
        for (uint32_t o : listed)
        {
            // Neighbouring object indices are joined into runs: 3, 4, 5, 9 becomes start 3 count 3
            // and start 9 count 1.
            if (!runsOfCell[c].empty() && runsOfCell[c].back().first + runsOfCell[c].back().count == o)
                ++runsOfCell[c].back().count;
            else
                runsOfCell[c].push_back(Run{o, 1});
        }
        for (const Run& run : runsOfCell[c])
        {
            maxStart = std::max(maxStart, run.first);
            maxCount = std::max(maxCount, run.count);
        }
    }
    // All runs of the tile share one pair of widths, so they must be known before the first run is
    // written. That is why runs are collected in one pass over the cells and written in another.
    uint32_t objectStartBits = BitWidth(maxStart), objectCountBits = BitWidth(maxCount);
    uint32_t cellStartBits = 0, cellCountBits = 0;
    if (m_World.m_CellRuns && cellCount != 0)
    {
        uint32_t maxGlobal = 0;
        for (const RoomRef& room : tile.m_Rooms)
            maxGlobal = std::max(maxGlobal, m_RoomGlobal[size_t(room.m_World)]);
        cellStartBits = BitWidth(maxGlobal);
        cellCountBits = 1;
    }
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        const RoomRef& room = tile.m_Rooms[c];
        uint32_t firstPortal = uint32_t(portals.size() / 4);
        for (uint32_t d : m_DoorsOfRoom[size_t(room.m_World)])
        {
            const OcclusionWorld::Doorway& door = m_World.m_Doorways[d];
            uint32_t record[4];
            if (!Doorway(door, room.m_World, tile.m_Box, false, dynamicIndex[d], refStart + dynamicIndex[d], record))
                return 0;
            portals.insert(portals.end(), record, record + 4);
        }
        uint32_t portalCount = uint32_t(portals.size() / 4) - firstPortal;
        uint32_t firstRun = runTotal;
        for (const Run& run : runsOfCell[c])
        {
            objectRuns.Write(run.first, objectStartBits);
            objectRuns.Write(run.count, objectCountBits);
        }
        runTotal += uint32_t(runsOfCell[c].size());
        uint32_t cellRunCount = 0;
        if (m_World.m_CellRuns)
        {
            // Each cell lists itself as a single run of length 1, by its global number. The count
            // of 1 is what fixed cellCountBits at 1.
            cellRuns.Write(m_RoomGlobal[size_t(room.m_World)], cellStartBits);
            cellRuns.Write(1, cellCountBits);
            extras.push_back(c);
            extras.push_back(0);
            cellRunCount = 1;
        }
        const OcclusionBox& box = *room.m_Box;
        const OcclusionBox& t = tile.m_Box;
        uint32_t q[6];
        for (int a = 0; a < 3; ++a)
        {
            // Cell boxes are stored relative to the tile's box and rounded outwards, so the
            // quantised box still contains the room.
            q[a] = Quantise(box.m_Min[a], t.m_Min[a], t.m_Max[a], kRoundDown);
            q[3 + a] = Quantise(box.m_Max[a], t.m_Min[a], t.m_Max[a], kRoundUp);
        }
        // Nine words per cell: start and count of its portals, start and count of its object runs,
        // its global number, its cell run count, and six 16-bit box limits in three words. The
        // starts are counted in records within the tile's own sections.
        uint32_t record[9] = {firstPortal, portalCount, firstRun, uint32_t(runsOfCell[c].size()),
                              m_RoomGlobal[size_t(room.m_World)], cellRunCount, (q[0] << 16) | q[1],
                              (q[2] << 16) | q[3], (q[4] << 16) | q[5]};
        cells.insert(cells.end(), record, record + 9);
    }

    // The tile block: 25 header words, then its sections.
    uint32_t start = Align();
    // Three more zero words bring the 25 up to 28, a multiple of four, so the first section
    // follows without padding.
    std::vector<uint32_t> header(kTileHeaderWords + 3, 0);
    m_Words.insert(m_Words.end(), header.begin(), header.end());
    auto local = [&](const std::vector<uint32_t>& words) {
        uint32_t offset = Section(words);
        // An empty section keeps 0 instead of a wrapped-around difference. A real local offset is
        // never 0, as the tile's header comes first.
        return offset == 0 ? 0 : offset - start;
    };
    uint32_t codesOffset = local(CodesWithDirectory(order.m_Codes));
    uint32_t splitOffset = local(FloatWords(std::vector<float>(splits.begin(), splits.begin() + splitCount)));
    uint32_t entryOffset = local(entries.m_Words);
    uint32_t cellsOffset = local(cells);
    uint32_t portalsOffset = local(portals);
    uint32_t nodesOffset = local(tile.m_PlaneNodes);
    uint32_t extrasOffset = local(extras);
    uint32_t planesOffset = local(FloatWords(tile.m_Planes));
    uint32_t objectRunsOffset = local(objectRuns.m_Words);
    uint32_t cellRunsOffset = local(cellRuns.m_Words);

    // Taken after the last section is appended, because any append may move the words in memory.
    uint32_t* w = m_Words.data() + start / 4;
    for (int a = 0; a < 3; ++a)
    {
        w[a] = FloatBits(tile.m_Box.m_Min[a]);
        w[3 + a] = FloatBits(tile.m_Box.m_Max[a]);
    }
    // Node count above, entry width in the low five bits: 7 nodes with 3-bit entries give 7 * 32 +
    // 3 = 227.
    w[6] = (n << 5) | entryBits;
    w[7] = codesOffset;
    w[8] = entryOffset;
    w[9] = splitCount;
    w[10] = splitOffset;
    w[kTileFlagsWord] = (cellCount != 0 ? kTileHasCells : 0u) |
                        (m_World.m_OpenFaces >= 0 ? kTileHasFaceMask | (uint32_t(m_World.m_OpenFaces & 63) << kTileFaceMaskShift) : 0u);
    w[kTileContentMarginWord] = FloatBits(m_World.m_ContentMargin);
    w[kTileCellCountsWord] = cellCount | (cellCount << 16);
    w[kTileCellRecordsWord] = cellsOffset;
    w[kTilePortalRecordsWord] = portalsOffset;
    w[kTilePlaneTreeNodesWord] = nodesOffset;
    w[kTileCellExtrasWord] = extrasOffset;
    w[kTilePlanesWord] = planesOffset;
    // Four widths of five bits each, in the order start and count for object runs, then start and
    // count for cell runs.
    w[kTileRunWidthsWord] = objectStartBits | (objectCountBits << 5) | (cellStartBits << 10) | (cellCountBits << 15);
    w[kTileObjectRunsWord] = objectRunsOffset;
    w[kTileObjectRunCountWord] = runTotal;
    w[kTileCellRunsWord] = cellRunsOffset;
    w[kTileCellRunCountWord] = m_World.m_CellRuns ? cellCount : 0;
    return start;
}

// The order of steps matters: rooms need the tiles, global numbers need all rooms placed, and
// portals need both. A false return leaves out untouched.
bool Builder::Build(OcclusionByteOrder order, std::vector<uint8_t>& out)
{
    const OcclusionWorld& world = m_World;
    if (!BuildTopTree())
        return false;

    // Rooms into tiles; global cells numbered tile by tile in level order.
    m_RoomTile.assign(world.m_Rooms.size(), 0);
    m_RoomCell.assign(world.m_Rooms.size(), 0);
    m_RoomGlobal.assign(world.m_Rooms.size(), 0);
    for (size_t r = 0; r < world.m_Rooms.size(); ++r)
    {
        const OcclusionBox& room = world.m_Rooms[r];
        TileBuild* home = nullptr;
        for (TileBuild& tile : m_Tiles)
        {
            bool inside = true;
            // The upper bound is exclusive, so a centre lying exactly on the border between two
            // tiles belongs to the upper one and a room finds at most one home. The Covers test
            // then rejects a room that reaches beyond that tile.
            for (int a = 0; a < 3; ++a)
                inside = inside && Centre(room, a) >= tile.m_Box.m_Min[a] && Centre(room, a) < tile.m_Box.m_Max[a];
            if (inside)
                home = &tile;
        }
        if (home == nullptr || !Covers(home->m_Box, room))
            return Fail("a room does not lie within one tile");
        if (home->m_Rooms.size() >= kMaxTileCells)
            return Fail("a tile holds more than 2047 rooms");
        m_RoomTile[r] = home->m_Node;
        // A room's cell is its position in the tile's list, so it must be read before the room is
        // appended.
        m_RoomCell[r] = uint32_t(home->m_Rooms.size());
        home->m_Rooms.push_back(RoomRef{int32_t(r), uint32_t(home->m_Rooms.size()), &world.m_Rooms[r]});
    }
    uint32_t nodeCount = uint32_t(m_TopOrder.m_Codes.size());
    // Global cells of node i run from entry i up to entry i + 1, hence the extra entry at the end.
    // With tiles at levels 1 and 2 holding 3 and 2 rooms the table is 0, 0, 3, 5; the inner root
    // has an empty range.
    std::vector<int32_t> nodeCellStarts(nodeCount + 1, 0);
    int32_t running = 0;
    for (uint32_t level = 0; level < nodeCount; ++level)
    {
        nodeCellStarts[level] = running;
        if (m_TileOfNode[level] >= 0)
        {
            TileBuild& tile = m_Tiles[size_t(m_TileOfNode[level])];
            for (const RoomRef& room : tile.m_Rooms)
                m_RoomGlobal[size_t(room.m_World)] = uint32_t(running) + room.m_Cell;
            running += int32_t(tile.m_Rooms.size());
        }
    }
    nodeCellStarts[nodeCount] = running;
    for (TileBuild& tile : m_Tiles)
        if (BuildTileNode(tile, tile.m_Box, 0) < 0)
            return false;

    // Dynamic doorways: their index, user id, shapes and references.
    m_DoorsOfRoom.assign(world.m_Rooms.size(), {});
    std::vector<uint32_t> dynamicIndex(world.m_Doorways.size(), 0);
    std::vector<uint32_t> dynamicUserIds, references;
    std::vector<float> shapes;
    for (size_t d = 0; d < world.m_Doorways.size(); ++d)
    {
        const OcclusionWorld::Doorway& door = world.m_Doorways[d];
        // Room A must exist, while room B may be -1 for a doorway leading out of the data. The
        // negative test on A comes before its cast to an unsigned type.
        if (door.m_RoomA < 0 || size_t(door.m_RoomA) >= world.m_Rooms.size() || door.m_RoomB < -1 ||
            door.m_RoomB >= int32_t(world.m_Rooms.size()) || door.m_RoomA == door.m_RoomB)
            return Fail("a doorway names a room that does not exist");
        m_DoorsOfRoom[size_t(door.m_RoomA)].push_back(uint32_t(d));
        if (door.m_RoomB >= 0)
            m_DoorsOfRoom[size_t(door.m_RoomB)].push_back(uint32_t(d));
        if (!door.m_Dynamic)
            continue;
        // Dynamic doorways are numbered in the order met, and their reference, user id and shape
        // all use that number. For a static doorway the entry stays 0 and Doorway does not use it.
        dynamicIndex[d] = uint32_t(dynamicUserIds.size());
        references.push_back(uint32_t(dynamicUserIds.size()));
        dynamicUserIds.push_back(uint32_t(door.m_UserId));
        const OcclusionBox& b = door.m_Box;
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (b.m_Max[a] - b.m_Min[a] < b.m_Max[axis] - b.m_Min[axis])
                axis = a;
        // From here on 27 floats are appended per doorway: minimum, maximum, centre, normal, a
        // triple of measures and four corners. Doorway computes offsets from this layout, so a
        // change here needs one there too.
        float centre[3] = {Centre(b, 0), Centre(b, 1), Centre(b, 2)};
        float normal[3] = {0, 0, 0};
        normal[axis] = 1.0f;
        int axisA = (axis + 1) % 3, axisB = (axis + 2) % 3;
        float halfA = (b.m_Max[axisA] - b.m_Min[axisA]) * 0.5f, halfB = (b.m_Max[axisB] - b.m_Min[axisB]) * 0.5f;
        float corners[4][3];
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k)
        {
            // The corners lie in the middle of the box's thickness and go round the rectangle in
            // order, so consecutive ones share an edge.
            corners[k][axis] = centre[axis];
            corners[k][axisA] = centre[axisA] + signs[k][0] * halfA;
            corners[k][axisB] = centre[axisB] + signs[k][1] * halfB;
        }
        shapes.insert(shapes.end(), b.m_Min, b.m_Min + 3);
        shapes.insert(shapes.end(), b.m_Max, b.m_Max + 3);
        shapes.insert(shapes.end(), centre, centre + 3);
        shapes.insert(shapes.end(), normal, normal + 3);
        // Plane offset for the normal above, then the radii of the inner and outer circles: a 2 by
        // 4 opening has half sizes 1 and 2 and gives 1 and about 2.236.
        float radii[3] = {-centre[axis], std::min(halfA, halfB), std::sqrt(halfA * halfA + halfB * halfB)};
        shapes.insert(shapes.end(), radii, radii + 3);
        for (const float* corner : corners)
            shapes.insert(shapes.end(), corner, corner + 3);
    }

    // The global cell graph: per cell its portals within its tile (and out
    // of the data), then those into other tiles.
    std::vector<uint32_t> globalCells(size_t(running) * 5, 0), globalPortals;
    for (const TileBuild& tile : m_Tiles)
        for (const RoomRef& room : tile.m_Rooms)
        {
            uint32_t* record = globalCells.data() + size_t(m_RoomGlobal[size_t(room.m_World)]) * 5;
            for (int list = 0; list < 2; ++list)
            {
                record[2 * list] = uint32_t(globalPortals.size() / 4);
                for (uint32_t d : m_DoorsOfRoom[size_t(room.m_World)])
                {
                    const OcclusionWorld::Doorway& door = world.m_Doorways[d];
                    int32_t other = door.m_RoomA == room.m_World ? door.m_RoomB : door.m_RoomA;
                    // A doorway out of the data has other = -1 and so falls into the first list,
                    // along with those inside the tile.
                    bool elsewhere = other >= 0 && m_RoomTile[size_t(other)] != tile.m_Node;
                    if (elsewhere != (list == 1))
                        continue;
                    uint32_t portal[4];
                    if (!Doorway(door, room.m_World, world.m_Bounds, true, dynamicIndex[d], dynamicIndex[d], portal))
                        return false;
                    globalPortals.insert(globalPortals.end(), portal, portal + 4);
                }
                record[2 * list + 1] = uint32_t(globalPortals.size() / 4) - record[2 * list];
                // An empty list gets start 0 instead of whatever position the portals had reached.
                if (record[2 * list + 1] == 0)
                    record[2 * list] = 0;
            }
        }

    // The header, then the sections.
    m_Words.assign(kOcclusionHeaderBytes / 4, 0);
    std::vector<float> objectBoxes, objectExtras;
    std::vector<uint32_t> objectUserIds;
    for (const OcclusionWorld::Object& object : world.m_Objects)
    {
        objectBoxes.insert(objectBoxes.end(), object.m_Box.m_Min, object.m_Box.m_Min + 3);
        objectBoxes.insert(objectBoxes.end(), object.m_Box.m_Max, object.m_Box.m_Max + 3);
        // Eight floats per object, each box corner followed by a distance limit: minimum, near,
        // maximum, far. They are gathered regardless and written only when m_DistanceRanges is
        // set.
        objectExtras.insert(objectExtras.end(), object.m_Box.m_Min, object.m_Box.m_Min + 3);
        objectExtras.push_back(object.m_NearLimit);
        objectExtras.insert(objectExtras.end(), object.m_Box.m_Max, object.m_Box.m_Max + 3);
        objectExtras.push_back(object.m_FarLimit);
        objectUserIds.push_back(uint32_t(object.m_UserId));
    }
    uint32_t objectBoundsOffset = Section(FloatWords(objectBoxes));
    uint32_t objectExtraOffset = world.m_DistanceRanges ? Section(FloatWords(objectExtras)) : 0;
    uint32_t objectUserIdOffset = Section(objectUserIds);
    uint32_t dynamicUserIdOffset = Section(dynamicUserIds);
    uint32_t shapeOffset = Section(FloatWords(shapes));
    uint32_t referenceOffset = Section(references);
    uint32_t cellRecordOffset = Section(globalCells);
    uint32_t cellPortalOffset = Section(globalPortals);
    uint32_t nodeCellStartOffset = Section(std::vector<uint32_t>(nodeCellStarts.begin(), nodeCellStarts.end()));

    // Wide enough for the deepest node's path plus one marker bit, so all rows have the same
    // length.
    uint32_t pathBits = 1;
    for (int32_t depth : m_TopOrder.m_Depth)
        pathBits = std::max(pathBits, uint32_t(depth) + 1);
    std::vector<uint64_t> paths(nodeCount, 0);
    std::vector<int32_t> plainToLevel(m_TopTree.size(), -1);
    for (uint32_t level = 0; level < nodeCount; ++level)
        plainToLevel[size_t(m_TopOrder.m_Plain[level])] = int32_t(level);
    for (uint32_t level = 0; level < nodeCount; ++level)
    {
        const PlainNode& node = m_TopTree[size_t(m_TopOrder.m_Plain[level])];
        if (node.m_Axis < 0)
            continue;
        // A child's path is its parent's with one more step: set for lower.
        int32_t depth = m_TopOrder.m_Depth[level];
        // Bit number depth records the step taken at that depth. Going lower and then upper gives
        // binary 01. Level order guarantees that paths[level] is final before it is passed on.
        paths[size_t(plainToLevel[size_t(node.m_Lower)])] = paths[level] | (uint64_t(1) << depth);
        paths[size_t(plainToLevel[size_t(node.m_Upper)])] = paths[level];
    }
    BitWriter pathMatrix;
    for (uint32_t level = 0; level < nodeCount; ++level)
    {
        uint32_t length = uint32_t(m_TopOrder.m_Depth[level]);
        // A row is k zeros, a marker 1 and the path, together pathBits bits. With pathBits 3 the
        // root is written as 0, 0, 1 and its lower child as 0, 1, 1. The marker shows where a
        // shorter path begins.
        uint32_t k = pathBits - 1 - length;
        pathMatrix.Write(0, k);
        pathMatrix.Write(1, 1);
        pathMatrix.Write(paths[level], length);
    }
    uint32_t pathOffset = Section(pathMatrix.m_Words);
    std::vector<float> refine(nodeCount), topSplits(nodeCount, 0.0f);
    for (uint32_t level = 0; level < nodeCount; ++level)
    {
        const PlainNode& node = m_TopTree[size_t(m_TopOrder.m_Plain[level])];
        float dx = node.m_Box.m_Max[0] - node.m_Box.m_Min[0], dy = node.m_Box.m_Max[1] - node.m_Box.m_Min[1],
              dz = node.m_Box.m_Max[2] - node.m_Box.m_Min[2];
        // The length of the node's box diagonal: a box of 3 by 4 by 12 gives 13.
        refine[level] = std::sqrt(dx * dx + dy * dy + dz * dz);
        topSplits[level] = node.m_Axis >= 0 ? node.m_Split : 0.0f;
    }
    uint32_t refineOffset = Section(FloatWords(refine));
    uint32_t codesOffset = Section(CodesWithDirectory(m_TopOrder.m_Codes));
    uint32_t splitOffset = Section(FloatWords(topSplits));
    std::vector<uint32_t> tileOffsets(nodeCount, 0);
    // The table is written as zeros to fix its place, then patched as each tile's offset becomes
    // known. Entries of inner nodes stay 0.
    uint32_t tileOffsetTable = Section(tileOffsets);
    for (const TileBuild& tile : m_Tiles)
    {
        uint32_t offset = WriteTile(tile, dynamicIndex, 0);
        if (offset == 0)
            return false;
        // Indexed afresh through m_Words on each pass, because WriteTile appends to it and may
        // move its storage.
        m_Words[tileOffsetTable / 4 + tile.m_Node] = offset;
    }
    // Pads the end too, so the total size stored in the header is a multiple of 16 bytes.
    Align();

    uint32_t* h = m_Words.data();
    h[0] = (kOcclusionDataMagic << 16) | kOcclusionDataVersion;
    h[2] = uint32_t(m_Words.size() * 4);
    h[3] = FloatBits(world.m_DistanceScale);
    for (int a = 0; a < 3; ++a)
    {
        h[5 + a] = FloatBits(world.m_Bounds.m_Min[a]);
        h[8 + a] = FloatBits(world.m_Bounds.m_Max[a]);
    }
    // Packed like word 6 of a tile header, but with the low five bits left at 0, as the top tree
    // has no leaf entries.
    h[11] = nodeCount << 5;
    h[12] = codesOffset;
    h[15] = splitOffset;
    h[16] = uint32_t(world.m_Objects.size());
    h[17] = objectBoundsOffset;
    h[18] = objectExtraOffset;
    h[20] = objectUserIdOffset;
    h[26] = uint32_t(dynamicUserIds.size());
    h[27] = dynamicUserIdOffset;
    h[28] = shapeOffset;
    h[30] = referenceOffset;
    h[31] = uint32_t(running);
    h[32] = cellRecordOffset;
    h[33] = cellPortalOffset;
    h[34] = nodeCellStartOffset;
    h[36] = nodeCount;
    h[37] = pathBits;
    h[38] = pathOffset;
    h[39] = refineOffset;
    h[40] = tileOffsetTable;

    // Done last, since offsets and header fields are still read and written as native words before
    // this. Swapping whole words is enough because smaller fields were packed into words by
    // shifting.
    if (order == kOcclusionBigEndian)
        for (uint32_t& word : m_Words)
            word = __builtin_bswap32(word);
    out.resize(m_Words.size() * 4);
    memcpy(out.data(), m_Words.data(), out.size());
    return true;
}
} // namespace

bool BuildOcclusionData(const OcclusionWorld& world, OcclusionByteOrder order, std::vector<uint8_t>& out,
                        std::string* error)
{
    // Cleared before building, so a failed build leaves out empty instead of holding data from an
    // earlier call.
    out.clear();
    return Builder(world, error).Build(order, out);
}
