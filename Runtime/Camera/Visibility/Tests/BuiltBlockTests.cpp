// Blocks made by the block builder (Tools/OcclusionDataBuilder), read back by
// the runtime: the builder's block of the hand-typed world reads as the
// hand-typed block does, larger worlds validate and their rooms are found
// where they are, and mutated blocks are refused or read safely.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/TileBlock.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

using namespace visibility_test;

namespace
{
// Takes the lower corner first, then the upper one. Both x values may be equal: doorways are such
// flat boxes, like x 10 to 10 in the hand world, lying on the face two rooms share.
OcclusionBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return OcclusionBox{{x0, y0, z0}, {x1, y1, z1}};
}

// The world the hand-typed block describes.
OcclusionWorld HandWorld()
{
    OcclusionWorld world;
    world.m_Bounds = Box(0, 0, 0, 30, 15, 15);
    world.m_Rooms = {Box(0, 0, 0, 10, 15, 15), Box(10, 0, 0, 30, 15, 15)};
    OcclusionWorld::Doorway door;
    door.m_RoomA = 0;
    door.m_RoomB = 1;
    door.m_Box = Box(10, 5, 5, 10, 10, 10);
    door.m_Dynamic = true;
    door.m_UserId = 7;
    world.m_Doorways = {door};
    world.m_Objects = {{Box(2, 2, 2, 4, 4, 4), 0}, {Box(12, 2, 2, 14, 4, 4), 1}};
    return world;
}

// Three tiles (x < 20; x >= 20 split at y 10), five rooms, doorways inside
// and across tiles, one out of the data.
OcclusionWorld TiledWorld()
{
    OcclusionWorld world;
    world.m_Bounds = Box(0, 0, 0, 40, 20, 10);
    world.m_DistanceScale = 2.5f;
    // Each entry is axis, plane, lower child, upper child, and an empty one is a leaf. Node 0 cuts
    // x at 20 into nodes 1 and 2, and node 2 cuts y at 10 into nodes 3 and 4, so the tiles are
    // nodes 1, 3 and 4. The path test below depends on this numbering.
    world.m_TileSplits = {{0, 20.0f, 1, 2}, {}, {1, 10.0f, 3, 4}, {}, {}};
    world.m_Rooms = {Box(0, 0, 0, 10, 20, 10), Box(10, 0, 0, 20, 20, 10), Box(20, 0, 0, 40, 10, 10),
                     Box(20, 10, 0, 30, 20, 10), Box(30, 10, 0, 40, 20, 10)};
    auto door = [](int32_t a, int32_t b, OcclusionBox box, bool dynamic = false, int32_t id = 0) {
        OcclusionWorld::Doorway d;
        d.m_RoomA = a;
        d.m_RoomB = b;
        d.m_Box = box;
        d.m_Dynamic = dynamic;
        d.m_UserId = id;
        return d;
    };
    // Rooms are named by their index in m_Rooms, with -1 for the outside. The two dynamic doorways
    // stand at positions 0 and 4, so the second dynamic portal carries user id 21, which the tiled
    // test asks for.
    world.m_Doorways = {door(0, 1, Box(10, 5, 2, 10, 8, 6), true, 20), door(1, 2, Box(20, 2, 2, 20, 6, 6)),
                        door(1, 3, Box(20, 12, 2, 20, 16, 6)), door(2, 3, Box(22, 10, 2, 26, 10, 6)),
                        door(3, 4, Box(30, 12, 2, 30, 16, 6), true, 21), door(4, -1, Box(40, 12, 2, 40, 16, 6))};
    world.m_Doorways[4].m_NoRayWalk = true;
    for (int32_t i = 0; i < 12; ++i)
    {
        // The last object starts at 1 + 3.2 * 11 = 36.2 and ends at 37.2, inside the bounds. No
        // object crosses x = 10 or x = 20, so each lies in a single room: three in room 0, three
        // in room 1 and six in room 2.
        float x = 1.0f + 3.2f * float(i);
        world.m_Objects.push_back({Box(x, 3, 1, x + 1, 4, 2), 100 + i, 1.0f, 400.0f});
    }
    world.m_DistanceRanges = true;
    world.m_CellRuns = true;
    world.m_ContentMargin = 0.25f;
    world.m_OpenFaces = 0x15;
    return world;
}

std::vector<uint8_t> Build(const OcclusionWorld& world, OcclusionByteOrder order = kOcclusionLittleEndian)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed build is recorded with the builder's message but does not leave the calling test,
    // so callers still check what Load makes of the bytes.
    EXPECT_TRUE(BuildOcclusionData(world, order, bytes, &error)) << error;
    return bytes;
}

// The leaf ordinal of the tree's leaf holding the point; the box narrows to it.
uint32_t DescendToLeaf(const TreeDescription& tree, const float point[3], float lo[3], float hi[3], uint32_t& node)
{
    // Walks down from the root without testing the point against the bounds: a point outside them
    // still ends in some leaf. The caller passes the tree's own bounds in lo and hi and must
    // expect them to be overwritten.
    node = 0;
    while (tree.Code(node) != kTreeLeaf)
    {
        uint32_t axis = tree.Code(node);
        // The split is asked for with the box narrowed so far, so lo and hi have to match the
        // current node at every step; one missed update would put the later planes in the wrong
        // place.
        float split = tree.Split(node, lo, hi);
        // A point exactly on the plane goes to the upper child, the same half-open rule the
        // runtime's point location follows.
        if (point[axis] >= split)
        {
            lo[axis] = split;
            node = tree.RightChild(node);
        }
        else
        {
            hi[axis] = split;
            node = tree.LeftChild(node);
        }
    }
    // Taking the inner nodes before this one from its number leaves the count of earlier leaves.
    // In the tiled world's top-level tree node 3 follows inner nodes 0 and 2, so its ordinal is 3
    // - 2 = 1.
    return node - tree.Rank(node);
}

struct Located
{
    // The cell box and the global number hold a result only when m_Cell is not negative. m_Cell
    // counts within its tile, while m_GlobalCell is comparable across tiles.
    int32_t m_TopNode = -1;
    int32_t m_Cell = -1;
    float m_CellMin[3], m_CellMax[3];
    uint32_t m_GlobalCell = 0;
};

// Finds the point's cell through the runtime's readers alone.
Located Locate(const OcclusionData* block, const float point[3])
{
    Located out;
    float lo[3], hi[3];
    memcpy(lo, block->m_Tree.m_BoundsMin, sizeof(lo));
    memcpy(hi, block->m_Tree.m_BoundsMax, sizeof(hi));
    uint32_t top;
    DescendToLeaf(TreeDescription::FromTopLevel(block), point, lo, hi, top);
    out.m_TopNode = int32_t(top);
    // The table is indexed by top-level node number, not by leaf ordinal, and an offset of zero
    // stands for a node without a tile.
    uint32_t tileOffset = OcclusionTable<uint32_t>(block, block->m_TileOffsetTable)[top];
    if (tileOffset == 0)
        return out;
    const uint8_t* tile = OcclusionTable<uint8_t>(block, tileOffset);
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(tile);
    // The second descent starts again from the tile's own bounds, as the first one has narrowed lo
    // and hi to a top-level leaf. The cell's quantised box below is measured against these same
    // header bounds.
    memcpy(lo, header->m_BoundsMin, sizeof(lo));
    memcpy(hi, header->m_BoundsMax, sizeof(hi));
    uint32_t node;
    uint32_t leaf = DescendToLeaf(TreeDescription::FromTile(tile), point, lo, hi, node);
    out.m_Cell = CellLocator::FromTile(tile).FindCell(leaf, point);
    if (out.m_Cell < 0)
        return out;
    const TileCellRecord& cell = TileCells(tile)[out.m_Cell];
    DequantiseBox(header->m_BoundsMin, header->m_BoundsMax, cell.m_Box, out.m_CellMin, out.m_CellMax);
    out.m_GlobalCell = cell.m_GlobalCell;
    return out;
}

void ExpectRoomsFound(const OcclusionData* block, const OcclusionWorld& world)
{
    // Proves that three points of a room land in one cell with the room's box, and that no two
    // rooms share a cell. The ASSERT inside leaves only this helper, not the test that called it.
    std::vector<uint32_t> globals;
    for (size_t r = 0; r < world.m_Rooms.size(); ++r)
    {
        const OcclusionBox& room = world.m_Rooms[r];
        // The centre and points near two opposite corners.
        const float points[3][3] = {
            {(room.m_Min[0] + room.m_Max[0]) / 2, (room.m_Min[1] + room.m_Max[1]) / 2, (room.m_Min[2] + room.m_Max[2]) / 2},
            {room.m_Min[0] + 0.1f, room.m_Min[1] + 0.1f, room.m_Min[2] + 0.1f},
            {room.m_Max[0] - 0.1f, room.m_Max[1] - 0.1f, room.m_Max[2] - 0.1f}};
        int32_t global = -1;
        for (const auto& point : points)
        {
            Located found = Locate(block, point);
            ASSERT_GE(found.m_Cell, 0) << "room " << r;
            for (int a = 0; a < 3; ++a)
            {
                // Within one 16-bit step of the tile (at most the world's extent).
                float step = (world.m_Bounds.m_Max[a] - world.m_Bounds.m_Min[a]) / 65535.0f + 1e-4f;
                // For the tiled world the x tolerance is 40 / 65535 + 0.0001, about 0.0007, far
                // below the 10 units of its narrowest room.
                EXPECT_NEAR(found.m_CellMin[a], room.m_Min[a], step) << "room " << r;
                EXPECT_NEAR(found.m_CellMax[a], room.m_Max[a], step) << "room " << r;
            }
            // The first point has nothing to compare with and only sets the number; the other two
            // must then agree with it.
            if (global >= 0)
            {
                EXPECT_EQ(int32_t(found.m_GlobalCell), global) << "room " << r << " is one cell";
            }
            global = int32_t(found.m_GlobalCell);
        }
        globals.push_back(uint32_t(global));
    }
    // std::unique drops only neighbouring duplicates, so the numbers have to be sorted for a
    // repeated cell to show.
    std::sort(globals.begin(), globals.end());
    EXPECT_EQ(std::unique(globals.begin(), globals.end()), globals.end()) << "each room its own global cell";
}
} // namespace

TEST(BuiltBlock, TheBuildersHandWorldReadsAsTheHandTypedBlock)
{
    LoadedBlock hand = Load(HandTypedBlockWords());
    DecodedOcclusionData expected;
    // The comparison runs on decoded tables rather than raw bytes, so the builder may lay out its
    // block differently from the typed one and still pass.
    ASSERT_TRUE(DecodeOcclusionData(hand.get(), expected));
    for (OcclusionByteOrder order : {kOcclusionLittleEndian, kOcclusionBigEndian})
    {
        std::vector<uint8_t> bytes = Build(HandWorld(), order);
        // The word is put together low byte first whatever the host, so a big-endian block must
        // report itself as swapped. The top byte is made unsigned before its shift, since 255 <<
        // 24 does not fit an int.
        EXPECT_EQ(CheckOcclusionDataWord(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24),
                  order == kOcclusionBigEndian ? kOcclusionDataByteSwapped : kOcclusionDataOk);
        LoadedBlock built = Load(bytes);
        ASSERT_NE(built, nullptr);
        // Expected for both byte orders: once loaded, a big-endian block has to read like a native
        // one.
        EXPECT_EQ(CheckOcclusionData(built.get()), kOcclusionDataOk);
        ASSERT_EQ(ValidateOcclusionData(built.get()), kOcclusionFaultNone);
        DecodedOcclusionData decoded;
        ASSERT_TRUE(DecodeOcclusionData(built.get(), decoded));
        EXPECT_EQ(decoded, expected) << "built:\n" << DumpOcclusionData(decoded) << "hand:\n" << DumpOcclusionData(expected);
    }
}

TEST(BuiltBlock, TiledWorldsValidateAndFindEveryRoom)
{
    struct Variant
    {
        const char* name;
        int32_t planeTreeDepth;
    };
    for (Variant variant : {Variant{"split trees", -1}, Variant{"plane trees from depth 1", 1}, Variant{"plane trees at the root", 0}})
    {
        SCOPED_TRACE(variant.name);
        OcclusionWorld world = TiledWorld();
        world.m_PlaneTreeDepth = variant.planeTreeDepth;
        for (OcclusionByteOrder order : {kOcclusionLittleEndian, kOcclusionBigEndian})
        {
            LoadedBlock block = Load(Build(world, order));
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(ValidateOcclusionData(block.get()), kOcclusionFaultNone);
            EXPECT_EQ(GetObjectCount(block.get()), 12u);
            // One cell per room, also when the plane trees are used: the choice of tree must not
            // cut a room in two.
            EXPECT_EQ(GetCellCount(block.get()), 5u);
            EXPECT_EQ(GetDynamicPortalCount(block.get()), 2u);
            EXPECT_EQ(GetDynamicPortalUserId(block.get(), 1), 21);
            EXPECT_EQ(GetObjectUserId(block.get(), 11), 111);
            EXPECT_EQ(block->m_DistanceScale, 2.5f);
            ExpectRoomsFound(block.get(), world);
        }
    }
}

TEST(BuiltBlock, TilePathsLeadFromTheRootToTheirNode)
{
    LoadedBlock block = Load(Build(TiledWorld()));
    auto buffer = std::make_unique<QueryBuffer>();
    void* handle = ConstructOcclusionQuery(buffer->Handle(), block.get());
    const OcclusionQuery& query = *GetOcclusionQuery(handle);
    TreeDescription tree = TreeDescription::FromTopLevel(block.get());
    ASSERT_EQ(tree.m_NodeCount, 5u);
    for (uint32_t target = 0; target < tree.m_NodeCount; ++target)
    {
        uint64_t path = 0;
        // The lowest bit is the step taken at the root, and a set bit means left. Node 3 is
        // reached by right then left, which gives length 2 and path binary 10; the root itself has
        // length 0.
        int32_t length = TilePath(query, target, path);
        ASSERT_GE(length, 0) << target;
        uint32_t node = 0;
        for (int32_t step = 0; step < length; ++step)
            node = ((path >> step) & 1) != 0 ? tree.LeftChild(node) : tree.RightChild(node);
        EXPECT_EQ(node, target);
    }
    // The cells of top-level node 3 (the lower tile of x >= 20) start after
    // those of tile 1.
    const int32_t* starts = OcclusionTable<int32_t>(block.get(), block->m_NodeCellStartOffset);
    // The entry after the last node holds the total, so a node's cells end where the next start
    // lies. Tile 1 owns rooms 0 and 1, hence node 3 starts at 2.
    EXPECT_EQ(starts[5], 5);
    EXPECT_EQ(starts[1], 0);
    EXPECT_EQ(starts[3], 2);
}

TEST(BuiltBlock, ValidatorRefusesMutatedBuiltBlocks)
{
    // A tile tree of more than 16 nodes has level-3 directory entries: spoil one.
    OcclusionWorld world = TiledWorld();
    // Without splits the whole world is one tile at top-level node 0, which is why entry 0 of the
    // offset table is read below. The rooms keep gaps of 2 between them, and the last ends at 71.
    world.m_TileSplits.clear();
    world.m_Bounds = Box(0, 0, 0, 80, 10, 10);
    world.m_Rooms.clear();
    world.m_Doorways.clear();
    for (int i = 0; i < 12; ++i)
        world.m_Rooms.push_back(Box(6.0f * float(i) + 1, 1, 1, 6.0f * float(i) + 5, 9, 9));
    std::vector<uint8_t> bytes = Build(world);
    LoadedBlock block = Load(bytes);
    ASSERT_EQ(ValidateOcclusionData(block.get()), kOcclusionFaultNone);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(block.get());
    uint32_t tileOffset = OcclusionTable<uint32_t>(block.get(), block->m_TileOffsetTable)[0];
    const TreeHeader* header = reinterpret_cast<const TreeHeader*>(base + tileOffset);
    uint32_t n = header->m_TreeBits >> 5;
    // Every inner node has two children, so a tree's node count is odd and passing this check
    // means at least 17 nodes.
    ASSERT_GE(n, 16u);
    ExpectRoomsFound(block.get(), world);
    std::vector<uint8_t> spoiled(base, base + block->m_Size);
    // Steps in bytes from the block's start to the tile, to its tree codes, past the code words,
    // and then to the first level-3 entry of the directory behind them. The word counts are scaled
    // by 4.
    uint32_t directoryWord = tileOffset + header->m_TreeCodesOffset + 4 * TreeCodeWords(n) + 4 * RankLevel3Start(n);
    spoiled[directoryWord] ^= 1;
    // The temporary block lives until the end of the full expression, so the pointer stays valid
    // during validation.
    EXPECT_EQ(ValidateOcclusionData(Load(spoiled).get()), kOcclusionFaultRankDirectory);

    // Random word changes of the tiled world: refused, or readable throughout.
    std::vector<uint8_t> original = Build(TiledWorld());
    // The fixed seed gives the same mutations on each run, so a reported trial number can be
    // reproduced.
    std::mt19937 random(17);
    int refused = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<uint8_t> mutated = original;
        size_t word = random() % (mutated.size() / 4);
        uint32_t value;
        memcpy(&value, &mutated[4 * word], 4);
        switch (random() % 4)
        {
        case 0: value ^= 1u << (random() % 32); break;
        // Adds -4 to 4, with unsigned wrap-around giving the negative steps. A step of 0 leaves
        // the block intact, as can the zero case below, so an accepted candidate is not in itself
        // an error.
        case 1: value += uint32_t(random() % 9) - 4; break;
        case 2: value = uint32_t(random()); break;
        default: value = 0; break;
        }
        memcpy(&mutated[4 * word], &value, 4);
        LoadedBlock candidate = Load(mutated);
        if (candidate == nullptr || ValidateOcclusionData(candidate.get()) != kOcclusionFaultNone)
        {
            ++refused;
            continue;
        }
        DecodedOcclusionData decoded;
        EXPECT_TRUE(DecodeOcclusionData(candidate.get(), decoded)) << "trial " << trial; // reads every table
    }
    // At least a tenth of the trials must be turned away; otherwise a validator that accepts
    // everything could pass on readable blocks alone.
    EXPECT_GT(refused, 300);
}
