// The KD-tree cursors and point location over built blocks, and what the
// queries do with blocks edited past the validator: a tree deeper than the
// cursor stacks, a cell number past the cell-state table, a traversal that
// would not end.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Visibility/KdCursor.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/Tests/QueryTestSupport.h"
#include "Runtime/Camera/Visibility/TileBlock.h"

using namespace visibility_test;

namespace
{
// A context begun on a rig's query for the cursor calls.
struct ContextScope
{
    QueryContext m_Context{};
    // The context works on the rig's query, so the rig must outlive this scope. Declaring the
    // scope after its rig ensures that, as locals are destroyed in reverse order.
    explicit ContextScope(QueryRig& rig) { m_Context.Begin(GetOcclusionQuery(rig.m_Query), 0); }
    ~ContextScope() { m_Context.End(); }
};

// Room i spans x from 10i to 10(i + 1) and holds object i at its middle. Doorways are centred on
// the same line, so an eye at y = z = 5 looks straight down all of them. Three rooms get doorways
// at x = 10 and x = 20.
OcclusionWorld RoomsAlongX(int32_t count)
{
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 10.0f * float(count), 10, 10);
    for (int32_t i = 0; i < count; ++i)
        world.m_Rooms.push_back(WorldBox(10.0f * float(i), 0, 0, 10.0f * float(i + 1), 10, 10));
    for (int32_t i = 0; i + 1 < count; ++i)
        world.m_Doorways.push_back(MakeDoor(i, i + 1, WorldBox(10.0f * float(i + 1), 3, 3, 10.0f * float(i + 1), 7, 7)));
    for (int32_t i = 0; i < count; ++i)
        world.m_Objects.push_back({WorldBox(10.0f * float(i) + 4, 4, 4, 10.0f * float(i) + 6, 6, 6), i});
    return world;
}
} // namespace

TEST(BuiltCursor, PointOnASplitGoesRight)
{
    OcclusionWorld world = RoomsAlongX(2);
    QueryRig rig(BuildWorld(world));
    ContextScope scope(rig);
    const float onSplit[3] = {10, 5, 5}, below[3] = {9.99f, 5, 5};
    EXPECT_EQ(LocateCellIndex(scope.m_Context, onSplit), 1);
    EXPECT_EQ(LocateCellIndex(scope.m_Context, below), 0);
    // The tile split too: the point at x = 10 lies in the upper tile.
    world.m_TileSplits = {{0, 10.0f, 1, 2}, {}, {}};
    QueryRig tiled(BuildWorld(world));
    ContextScope tiledScope(tiled);
    // LocateTile answers with a top-level node number: 1 is the lower child of the root and 2 the
    // upper.
    EXPECT_EQ(LocateTile(tiledScope.m_Context, onSplit), 2);
    EXPECT_EQ(LocateTile(tiledScope.m_Context, below), 1);
}

TEST(BuiltCursor, DepthTwoTreeYieldsItsLeavesLeftToRight)
{
    // Tiles split at x 20, then 10 and 30: a top-level tree of depth 2.
    OcclusionWorld world = RoomsAlongX(4);
    world.m_TileSplits = {{0, 20.0f, 1, 2}, {0, 10.0f, 3, 4}, {0, 30.0f, 5, 6}, {}, {}, {}, {}};
    LoadedBlock block = Load(BuildWorld(world));
    ASSERT_NE(block, nullptr);
    TreeDescription tree = TreeDescription::FromTopLevel(block.get());
    ASSERT_EQ(tree.m_NodeCount, 7u);
    CursorStack<TreeEntry> stack;
    stack.Clear();
    // The walk begins with whatever the caller has pushed: the root entry with the full bounds,
    // from which the boxes of the leaves are derived.
    stack.Push(MakeRootEntry(tree, block->m_Tree.m_BoundsMin, block->m_Tree.m_BoundsMax));
    std::vector<float> starts;
    TreeEntry leaf;
    while (KdCursor::NextLeaf(stack, tree, leaf))
    {
        EXPECT_EQ(leaf.m_Depth, 2u);
        // Starts are kept in visiting order, so the comparison after the loop checks the order as
        // well as the boxes.
        starts.push_back(leaf.m_Min[0]);
        EXPECT_EQ(leaf.m_Max[0], leaf.m_Min[0] + 10.0f);
    }
    EXPECT_EQ(starts, (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(stack.m_Overflowed, 0u);
}

TEST(BuiltCursor, LocateCellOverAPointGridEqualsTheBuildersRooms)
{
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        GridWorldOptions options;
        // Seeds 2, 4 and 6 are built with split tiles, and seed 5 switches to plane trees from
        // depth 1, so the same grid test covers each kind of tree.
        options.m_TileSplit = seed % 2 == 0;
        GridWorld grid = MakeGridWorld(seed, options);
        if (seed == 5)
            grid.m_World.m_PlaneTreeDepth = 1;
        QueryRig rig(BuildWorld(grid.m_World));
        ASSERT_NE(rig.m_Block, nullptr);
        ContextScope scope(rig);
        // The builder may number cells differently from the rooms' order, so a room index has to
        // go through this map before it is compared with a cell.
        std::vector<int32_t> cells = RoomCells(grid.m_World);
        const OcclusionBox& bounds = grid.m_World.m_Bounds;
        int32_t points = 0;
        // Points off the rooms' integer faces, and on them (a face belongs to
        // the room above it).
        for (float x = 0.0f; x < bounds.m_Max[0]; x += 0.75f)
            for (float z = 0.0f; z < bounds.m_Max[2]; z += 0.75f)
                for (float y : {0.25f, 5.0f, 9.75f})
                {
                    float p[3] = {x, y, z};
                    // Finds the room by testing every box, independently of the trees. Lower faces
                    // count as inside and upper ones do not, which gives a point on a shared face
                    // exactly one owner.
                    int32_t room = -1;
                    for (size_t r = 0; r < grid.m_World.m_Rooms.size() && room < 0; ++r)
                    {
                        const OcclusionBox& b = grid.m_World.m_Rooms[r];
                        bool inside = true;
                        for (int a = 0; a < 3; ++a)
                            inside = inside && p[a] >= b.m_Min[a] && p[a] < b.m_Max[a];
                        if (inside)
                            room = int32_t(r);
                    }
                    ASSERT_GE(room, 0);
                    ASSERT_EQ(LocateCellIndex(scope.m_Context, p), cells[size_t(room)])
                        << "seed " << seed << " at " << x << ", " << y << ", " << z;
                    ++points;
                }
        // Guards against a world so small that the loops would prove little.
        EXPECT_GT(points, 1000);
        const float outside[3] = {-1, 5, 5};
        EXPECT_EQ(LocateCellIndex(scope.m_Context, outside), -1);
    }
}

namespace
{
// Every portal of every tile of the block now names target cell 3000.
void RetargetPortals(OcclusionData* block, uint32_t cell)
{
    TreeDescription top = TreeDescription::FromTopLevel(block);
    const uint32_t* offsets = OcclusionTable<uint32_t>(block, block->m_TileOffsetTable);
    for (uint32_t node = 0; node < top.m_NodeCount; ++node)
    {
        if (offsets[node] == 0)
            continue;
        const uint8_t* tile = OcclusionTable<uint8_t>(block, offsets[node]);
        PortalRecord* portals = const_cast<PortalRecord*>(TilePortals(tile));
        // The number of portals is taken from the cells: the furthest end of their ranges. Ranges
        // starting at 0, 1 and 3 with 1, 2 and 1 portals end at 1, 3 and 4, so 4 records are
        // changed.
        uint32_t count = 0;
        for (uint32_t c = 0; c < TileCellCount(tile); ++c)
        {
            const TileCellRecord& record = TileCells(tile)[c];
            uint32_t end = record.m_FirstPortal + record.m_PortalCount;
            count = end > count ? end : count;
        }
        // The target cell sits in the upper 16 bits of the second word; the lower half is kept as
        // it was. A cell number must therefore fit 16 bits, as 3000 does.
        for (uint32_t p = 0; p < count; ++p)
            portals[p].m_Words[1] = (portals[p].m_Words[1] & 0xFFFF) | (cell << 16);
    }
}
} // namespace

TEST(BuiltCursor, CellNumberPastTheCellTableListsEverything)
{
    OcclusionWorld world = RoomsAlongX(3);
    LoadedBlock block = Load(BuildWorld(world));
    ASSERT_NE(block, nullptr);
    // The edit comes after loading and before the rig takes the block over, so the query meets a
    // target far beyond the three cells that exist.
    RetargetPortals(block.get(), 3000);
    QueryRig rig(std::move(block));
    const float eye[3] = {2, 5, 5}, target[3] = {3, 5, 5};
    TestCamera camera = TestCamera::LookAt(eye, target, 90.0f, 0.2f, 100.0f);
    // The result code reports the failure, but the outputs must still be usable: listing too much
    // costs drawing time, while a short list would lose visible objects.
    EXPECT_EQ(rig.Query(camera), kQueryOutOfMemory);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(rig.Cells(), (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(rig.Depth(64, 64), 1.0f) << "the depth output sees everything";
    EXPECT_EQ(rig.Query(camera, kQueryFlagNearPlaneStart | kQueryFlagRayCast), kQueryOutOfMemory);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 1, 2}));
}

namespace
{
// Tiles: a chain halving x from 2^levels down to 1, each upper half split
// once more on y, so that a walk over them keeps one inner node waiting on
// its stack per level.
OcclusionWorld HalvingChain(int32_t levels)
{
    // Each level adds two rooms and four tree nodes. With 2 levels x is cut at 2 and then at 1,
    // giving rooms over 2 to 4 and 1 to 2, two each, and a last one over 0 to 1: five rooms and
    // nine nodes.
    OcclusionWorld world;
    const float top = std::ldexp(1.0f, levels);
    world.m_Bounds = WorldBox(0, 0, 0, top, top, 10);
    world.m_SkipDepthLimit = true;
    world.m_TileSplits.push_back({});
    int32_t chain = 0;
    for (float x = top; x > 1.0f; x *= 0.5f)
    {
        // Child numbers are worked out from the size before anything is appended, so the four
        // entries below must follow in exactly this order: lower, upper, then the two halves of
        // upper.
        int32_t lower = int32_t(world.m_TileSplits.size()), upper = lower + 1;
        world.m_TileSplits[size_t(chain)] = {0, 0.5f * x, lower, upper};
        world.m_TileSplits.push_back({});
        world.m_TileSplits.push_back({1, 0.5f * top, upper + 1, upper + 2});
        world.m_TileSplits.push_back({});
        world.m_TileSplits.push_back({});
        world.m_Rooms.push_back(WorldBox(0.5f * x, 0, 0, x, 0.5f * top, 10));
        world.m_Rooms.push_back(WorldBox(0.5f * x, 0.5f * top, 0, x, top, 10));
        chain = lower;
    }
    // The innermost room comes last, so its object has the highest id. The 38-level check relies
    // on this.
    world.m_Rooms.push_back(WorldBox(0, 0, 0, 1, top, 10));
    for (const OcclusionBox& room : world.m_Rooms)
        world.m_Objects.push_back({WorldBox(room.m_Min[0] + 0.25f, room.m_Min[1] + 0.25f, 4, room.m_Min[0] + 0.5f,
                                            room.m_Min[1] + 0.5f, 5),
                                   int32_t(world.m_Objects.size())});
    return world;
}
} // namespace

TEST(BuiltCursor, TreeDeeperThanTheCursorStackListsEverything)
{
    const float eye[3] = {0.1f, 0.4f, 4.5f}, target[3] = {1.1f, 0.4f, 4.5f};
    // The far plane lies beyond the largest world, since 2^41 is about 2.2e12, so the far distance
    // cuts off no room. The eye stands in the innermost room, just before its object.
    TestCamera camera = TestCamera::LookAt(eye, target, 90.0f, 0.01f, 1e13f);
    // 41 levels: 41 inner nodes for a 40-entry stack.
    OcclusionWorld deep = HalvingChain(41);
    QueryRig rig(BuildWorld(deep));
    ASSERT_NE(rig.m_Block, nullptr);
    EXPECT_EQ(rig.Query(camera), kQueryOutOfMemory);
    // For 41 levels both lists must hold 2 * 41 + 1 = 83 entries.
    EXPECT_EQ(rig.Objects().size(), deep.m_Objects.size());
    EXPECT_EQ(rig.Cells().size(), deep.m_Rooms.size());
    // 38 levels fit: the camera's room alone is seen (there are no doorways).
    OcclusionWorld shallow = HalvingChain(38);
    QueryRig fits(BuildWorld(shallow));
    EXPECT_EQ(fits.Query(camera), kQueryOk);
    EXPECT_EQ(fits.Objects(), (std::set<int32_t>{int32_t(shallow.m_Objects.size()) - 1}));
}

TEST(BuiltCursor, TraversalPastItsIterationCapListsEverything)
{
    OcclusionWorld world = RoomsAlongX(4);
    QueryRig rig(BuildWorld(world));
    const float eye[3] = {2, 5, 5}, target[3] = {3, 5, 5};
    // Only the camera is set here; the loop runs the steps of a query by hand, because the visit
    // limit has to be changed between constructing the traversal and running it.
    rig.SetCamera(TestCamera::LookAt(eye, target, 90.0f, 0.2f, 100.0f));
    // The query's own steps, with a cap of two cells.
    OcclusionQuery* query = GetOcclusionQuery(rig.m_Query);
    for (uint32_t cap : {2u, 0u})
    {
        QueryContext context;
        context.Begin(query, kQueryFlagNearPlaneStart);
        QueryFrustum frustum;
        frustum.Setup(*GetOcclusionCamera(rig.m_Camera), 0.0f, 0, 1);
        QueryOutputs outputs;
        outputs.Bind(context, rig.m_Result, frustum, true);
        PortalTraversal* traversal = PortalTraversal::Construct(context, frustum, -1.0f, nullptr);
        ASSERT_NE(traversal, nullptr);
        traversal->m_VisitLimit = cap;
        traversal->Run(outputs, true);
        traversal->Release();
        outputs.Release();
        // The result is read after the traversal and the outputs are released, but before the
        // context ends.
        int32_t result = context.m_Result;
        context.End();
        // Both caps list the same four objects, so only the result code tells the fallback from a
        // finished traversal. Two visits are too few for four rooms; a cap of 0 counts as none.
        if (cap == 2)
        {
            EXPECT_EQ(result, kQueryOutOfMemory);
            EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 1, 2, 3}));
        }
        else
        {
            EXPECT_EQ(result, kQueryOk) << "no cap given: the default one is far off";
            EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 1, 2, 3})) << "every room is seen down the doorways";
        }
    }
}
