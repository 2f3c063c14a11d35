// The visibility query over worlds made by the block builder, judged by the
// tests' own ray oracle: what the oracle's rays meet is listed, what no open
// doorway leads to never is, and the depth output reaches at least as far
// as every ray.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Runtime/Camera/Visibility/Tests/QueryTestSupport.h"

using namespace visibility_test;

namespace
{
struct Shot
{
    TestCamera m_Camera;
    int32_t m_Room;
};

// A camera in a room with doorways, at least a unit from its walls, looking
// somewhere level-ish.
Shot RandomShot(const GridWorld& grid, std::mt19937& rng, bool mirrored)
{
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    const OcclusionWorld& world = grid.m_World;
    int32_t room = 0;
    do
        room = int32_t(rng() % world.m_Rooms.size());
    while (grid.m_WalledOff[size_t(room)]);
    const OcclusionBox& box = world.m_Rooms[size_t(room)];
    float eye[3], target[3];
    for (int a = 0; a < 3; ++a)
        eye[a] = uniform(box.m_Min[a] + 1.0f, box.m_Max[a] - 1.0f);
    float yaw = uniform(0.0f, 6.2831853f), pitch = uniform(-0.4f, 0.4f);
    target[0] = eye[0] + std::cos(yaw) * std::cos(pitch);
    target[1] = eye[1] + std::sin(pitch);
    target[2] = eye[2] + std::sin(yaw) * std::cos(pitch);
    float far = rng() % 4 == 0 ? uniform(8.0f, 20.0f) : 400.0f;
    return {TestCamera::LookAt(eye, target, uniform(50.0f, 100.0f), uniform(0.05f, 0.3f), far, mirrored), room};
}

struct Judged
{
    int32_t m_Missed = 0;      // objects the oracle sees and the query does not list
    int32_t m_Unreachable = 0; // listed objects behind no open doorway
    int32_t m_CellsMissed = 0;
    int32_t m_CellsUnreachable = 0;
    int32_t m_ShallowPixels = 0; // pixels whose depth falls short of the oracle's
    int32_t m_HiddenSeen = 0;    // seen objects the depth output calls hidden
};

Judged Judge(const GridWorld& grid, const QueryRig& rig, const OracleView& view, const std::vector<bool>& reachable,
             bool checkDepth)
{
    Judged j;
    const OcclusionWorld& world = grid.m_World;
    std::set<int32_t> objects = rig.Objects(), cells = rig.Cells();
    std::vector<int32_t> roomCells = RoomCells(world);
    for (size_t o = 0; o < world.m_Objects.size(); ++o)
    {
        bool listed = objects.count(int32_t(o)) != 0;
        if (view.m_ObjectSeen[o] && !listed)
            ++j.m_Missed;
        if (!reachable[size_t(grid.m_ObjectRoom[o])] && listed)
            ++j.m_Unreachable;
        if (view.m_ObjectSeen[o] && checkDepth && !rig.BoxVisible(world.m_Objects[o].m_Box))
            ++j.m_HiddenSeen;
    }
    for (size_t r = 0; r < world.m_Rooms.size(); ++r)
    {
        bool listed = cells.count(roomCells[r]) != 0;
        if (view.m_RoomSeen[r] && !listed)
            ++j.m_CellsMissed;
        if (!reachable[r] && listed)
            ++j.m_CellsUnreachable;
    }
    if (checkDepth)
        for (uint32_t y = 0; y < 128; ++y)
            for (uint32_t x = 0; x < 128; ++x)
                if (rig.Depth(x, y) < view.m_Depth[y * 128 + x] - 1e-5f)
                    ++j.m_ShallowPixels;
    return j;
}
} // namespace

namespace
{
// body (grid, rig, shot, seed, shot index) for shots random shots in each of
// the grid worlds 1 .. seeds; the last shot of a world is mirrored when asked.
template <typename Body> void ForEachGridShot(uint32_t seeds, int32_t shots, uint32_t salt, bool mirrorLast, Body body)
{
    for (uint32_t seed = 1; seed <= seeds; ++seed)
    {
        GridWorld grid = MakeGridWorld(seed, GridWorldOptions());
        QueryRig rig(BuildWorld(grid.m_World));
        ASSERT_NE(rig.m_Block, nullptr) << seed;
        std::mt19937 rng(seed * salt);
        for (int32_t shot = 0; shot < shots; ++shot)
            body(grid, rig, RandomShot(grid, rng, mirrorLast && shot == shots - 1), seed, shot);
    }
}
} // namespace

TEST(BuiltQuery, SeesWhatTheOracleSeesAndNothingBehindClosedDoors)
{
    int32_t queries = 0, seenObjects = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        GridWorldOptions options;
        options.m_TileSplit = seed % 3 != 0;
        GridWorld grid = MakeGridWorld(seed, options);
        QueryRig rig(BuildWorld(grid.m_World));
        ASSERT_NE(rig.m_Block, nullptr) << seed;
        std::mt19937 rng(seed * 7919u);
        for (int32_t shot = 0; shot < 4; ++shot)
        {
            std::vector<bool> doorOpen(grid.m_World.m_Doorways.size(), true);
            for (size_t d = 0; d < grid.m_DoorOfDynamic.size(); ++d)
            {
                bool open = shot == 0 || rng() % 2 == 0;
                doorOpen[size_t(grid.m_DoorOfDynamic[d])] = open;
                rig.SetDoorOpen(uint32_t(d), open);
            }
            Shot s = RandomShot(grid, rng, shot == 3);
            RayOracle oracle(grid.m_World, doorOpen);
            OracleView view = oracle.Cast(s.m_Camera.m_Clip);
            ASSERT_EQ(view.m_RaysWithoutRoom, 0) << seed;
            std::vector<bool> reachable = ReachableRooms(grid.m_World, s.m_Room, doorOpen);

            ASSERT_EQ(rig.Query(s.m_Camera), kQueryOk) << "seed " << seed << " shot " << shot;
            Judged portal = Judge(grid, rig, view, reachable, true);
            EXPECT_EQ(portal.m_Missed, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_Unreachable, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_CellsMissed, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_CellsUnreachable, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_ShallowPixels, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_HiddenSeen, 0) << "seed " << seed << " shot " << shot;
            std::set<int32_t> portalObjects = rig.Objects();

            ASSERT_EQ(rig.Query(s.m_Camera, kQueryFlagNearPlaneStart | kQueryFlagRayCast), kQueryOk) << seed;
            Judged ray = Judge(grid, rig, view, reachable, false);
            EXPECT_EQ(ray.m_Unreachable, 0) << "seed " << seed << " shot " << shot;
            std::set<int32_t> rayObjects = rig.Objects();
            EXPECT_TRUE(std::includes(portalObjects.begin(), portalObjects.end(), rayObjects.begin(), rayObjects.end()))
                << "ray-mode objects are portal-mode objects; seed " << seed << " shot " << shot;
            ++queries;
            seenObjects += int32_t(std::count(view.m_ObjectSeen.begin(), view.m_ObjectSeen.end(), true));
        }
    }
    EXPECT_GT(seenObjects, 2 * queries) << "the shots see something";
}

namespace
{
// Two rooms of 10 along x joined by a doorway at x = 10 (y, z 3..7); objects
// seen through it, hidden below it, and in the first room.
OcclusionWorld TwoRoomWorld(bool dynamicDoor, bool tileSplit)
{
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 20, 10, 10);
    world.m_Rooms = {WorldBox(0, 0, 0, 10, 10, 10), WorldBox(10, 0, 0, 20, 10, 10)};
    world.m_Doorways = {MakeDoor(0, 1, WorldBox(10, 3, 3, 10, 7, 7), dynamicDoor, 40)};
    world.m_Objects = {{WorldBox(15, 4.5f, 4.5f, 16, 5.5f, 5.5f), 0},
                       {WorldBox(15, 0.2f, 0.2f, 16, 1.0f, 1.0f), 1},
                       {WorldBox(6, 2, 2, 7, 3, 3), 2}};
    if (tileSplit)
        world.m_TileSplits = {{0, 10.0f, 1, 2}, {}, {}};
    return world;
}

TestCamera TwoRoomCamera(float nearDistance = 0.2f)
{
    const float eye[3] = {2, 5, 5}, target[3] = {3, 5, 5};
    return TestCamera::LookAt(eye, target, 90.0f, nearDistance, 100.0f);
}
} // namespace

TEST(BuiltQuery, ClosedDynamicDoorHidesTheRoomBehindItAndOpenShowsIt)
{
    OcclusionWorld world = TwoRoomWorld(true, false);
    QueryRig rig(BuildWorld(world));
    TestCamera camera = TwoRoomCamera();
    std::vector<int32_t> cells = RoomCells(world);

    ASSERT_EQ(rig.Query(camera), kQueryOk);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 2})) << "seen through the open door; object 1 lies below it";
    EXPECT_EQ(rig.Cells(), (std::set<int32_t>{cells[0], cells[1]}));

    rig.SetDoorOpen(0, false);
    ASSERT_EQ(rig.Query(camera), kQueryOk);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{2}));
    EXPECT_EQ(rig.Cells(), (std::set<int32_t>{cells[0]}));
    EXPECT_FALSE(rig.BoxVisible(world.m_Objects[0].m_Box)) << "the closed door is a wall in the depth output";

    rig.SetDoorOpen(0, true);
    ASSERT_EQ(rig.Query(camera), kQueryOk);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 2}));
    EXPECT_TRUE(rig.BoxVisible(world.m_Objects[0].m_Box));
}

TEST(BuiltQuery, NearRectangleOutsideTheDataGivesNoStartCell)
{
    QueryRig rig(BuildWorld(TwoRoomWorld(false, false)));
    // 0.1 from the data's face, looking out of it: the near plane lies 0.5
    // outside.
    const float eye[3] = {0.1f, 5, 5}, target[3] = {-1, 5, 5};
    EXPECT_EQ(rig.Query(TestCamera::LookAt(eye, target, 60.0f, 0.6f, 100.0f)), kQueryNoStartCell);
    EXPECT_TRUE(rig.Objects().empty());
    EXPECT_TRUE(rig.Cells().empty());
    // Turned round, the same camera starts.
    const float inward[3] = {1, 5, 5};
    EXPECT_EQ(rig.Query(TestCamera::LookAt(eye, inward, 60.0f, 0.6f, 100.0f)), kQueryOk);
}

TEST(BuiltQuery, TileWithoutCellDataGivesSevenAndTheOtherTilesStand)
{
    OcclusionWorld world = TwoRoomWorld(false, true);
    LoadedBlock block = Load(BuildWorld(world));
    ASSERT_NE(block, nullptr);
    // Top-level node 2 is the tile x >= 10: its data is gone.
    uint32_t* tiles = const_cast<uint32_t*>(OcclusionTable<uint32_t>(block.get(), block->m_TileOffsetTable));
    ASSERT_NE(tiles[2], 0u);
    tiles[2] = 0;
    QueryRig rig(std::move(block));
    EXPECT_EQ(rig.Query(TwoRoomCamera()), kQueryTileDataMissing);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{2})) << "the camera's tile is answered";
    EXPECT_EQ(rig.Query(TwoRoomCamera(), kQueryFlagNearPlaneStart | kQueryFlagRayCast), kQueryOk)
        << "rays meet no tile without data: they skip it";
}

TEST(BuiltQuery, CycleOfCellsInFrontEnds)
{
    // A pinwheel of four rooms round a fifth, each one in front of the next
    // as seen from above the centre, under a room with a doorway down into
    // each of the four.
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 30, 30, 60);
    world.m_Rooms = {WorldBox(0, 0, 0, 20, 10, 10),  WorldBox(20, 0, 0, 30, 20, 10),  WorldBox(10, 20, 0, 30, 30, 10),
                     WorldBox(0, 10, 0, 10, 30, 10), WorldBox(10, 10, 0, 20, 20, 10), WorldBox(0, 0, 10, 30, 30, 60)};
    world.m_Doorways = {
        MakeDoor(5, 0, WorldBox(2, 2, 10, 18, 8, 10)),    MakeDoor(5, 1, WorldBox(22, 2, 10, 28, 18, 10)),
        MakeDoor(5, 2, WorldBox(12, 22, 10, 28, 28, 10)), MakeDoor(5, 3, WorldBox(2, 12, 10, 8, 28, 10)),
        MakeDoor(0, 1, WorldBox(20, 2, 2, 20, 8, 8)),     MakeDoor(1, 2, WorldBox(22, 20, 2, 28, 20, 8)),
        MakeDoor(3, 2, WorldBox(10, 22, 2, 10, 28, 8)),   MakeDoor(3, 0, WorldBox(2, 10, 2, 8, 10, 8))};
    world.m_Objects = {{WorldBox(9, 4, 0, 11, 6, 2), 0},
                       {WorldBox(24, 9, 0, 26, 11, 2), 1},
                       {WorldBox(19, 24, 0, 21, 26, 2), 2},
                       {WorldBox(4, 19, 0, 6, 21, 2), 3},
                       {WorldBox(14, 14, 0, 16, 16, 2), 4}};
    QueryRig rig(BuildWorld(world));
    auto sink = std::make_unique<StatisticsSink>();
    SetQueryDebugSink(rig.m_Query, sink.get());
    const float eye[3] = {15, 15, 55}, target[3] = {15, 15, 0};
    TestCamera camera = TestCamera::LookAt(eye, target, 60.0f, 0.2f, 100.0f);
    ASSERT_EQ(rig.Query(camera, kQueryFlagNearPlaneStart | kQueryFlagReportStatistics), kQueryOk);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0, 1, 2, 3})) << "the centre room has no doorway";
    EXPECT_EQ(sink->Value("CELLS_PROCESSED"), 5);
    OracleView view = RayOracle(world).Cast(camera.m_Clip);
    for (int32_t o = 0; o < 4; ++o)
        EXPECT_TRUE(view.m_ObjectSeen[size_t(o)]) << o;
}

TEST(BuiltQuery, FinishedCellGivenNewPixelsCountsARevisit)
{
    // Room 2 runs under rooms 0, 1 and 3. Seen first through the floor of
    // room 0, it is finished before room 3, through whose floor more of it
    // is seen (room 2's heap key is the smaller: its top is nearer the
    // data's top than room 1's left side is to the data's left side).
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 40, 20, 10);
    world.m_Rooms = {WorldBox(0, 14, 0, 20, 20, 10), WorldBox(20, 14, 0, 30, 20, 10), WorldBox(0, 0, 0, 40, 14, 10),
                     WorldBox(30, 14, 0, 40, 20, 10)};
    world.m_Doorways = {MakeDoor(0, 2, WorldBox(2, 14, 2, 18, 14, 8)), MakeDoor(0, 1, WorldBox(20, 15, 2, 20, 19, 8)),
                        MakeDoor(1, 3, WorldBox(30, 15, 2, 30, 19, 8)), MakeDoor(3, 2, WorldBox(32, 14, 2, 38, 14, 8))};
    // Seen only through rooms 1 and 3.
    world.m_Objects = {{WorldBox(36, 13, 4, 39, 13.9f, 6), 0}};
    QueryRig rig(BuildWorld(world));
    auto sink = std::make_unique<StatisticsSink>();
    SetQueryDebugSink(rig.m_Query, sink.get());
    const float eye[3] = {10, 19, 5}, target[3] = {10.9063f, 18.5774f, 5};
    TestCamera camera = TestCamera::LookAt(eye, target, 60.0f, 0.2f, 100.0f);
    ASSERT_EQ(rig.Query(camera, kQueryFlagNearPlaneStart | kQueryFlagReportStatistics), kQueryOk);
    EXPECT_EQ(sink->Value("CELL_REVISITS"), 1);
    EXPECT_EQ(sink->Value("CELLS_PROCESSED"), 5) << "room 2 twice";
    OracleView view = RayOracle(world).Cast(camera.m_Clip);
    ASSERT_TRUE(view.m_ObjectSeen[0]);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0}));
}

TEST(BuiltQuery, FurtherTargetIsSkippedWithAllEntriesWaiting)
{
    // A hall whose far wall has a doorway into each of 32 x 32 small rooms:
    // the hall's entry and 1022 targets take every entry; the last two
    // targets find none free and no finished cell to evict.
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 40, 40, 32);
    world.m_Rooms = {WorldBox(0, 0, 0, 40, 40, 30)};
    for (int32_t i = 0; i < 32; ++i)
        for (int32_t j = 0; j < 32; ++j)
        {
            float x = 1.25f * float(i), y = 1.25f * float(j);
            int32_t room = int32_t(world.m_Rooms.size());
            world.m_Rooms.push_back(WorldBox(x, y, 30, x + 1.25f, y + 1.25f, 32));
            world.m_Doorways.push_back(MakeDoor(0, room, WorldBox(x + 0.3f, y + 0.3f, 30, x + 0.95f, y + 0.95f, 30)));
            world.m_Objects.push_back({WorldBox(x + 0.5f, y + 0.5f, 30.5f, x + 0.75f, y + 0.75f, 31.5f), room});
        }
    QueryRig rig(BuildWorld(world));
    auto sink = std::make_unique<StatisticsSink>();
    SetQueryDebugSink(rig.m_Query, sink.get());
    const float eye[3] = {20, 20, 0.5f}, target[3] = {20, 20, 10};
    ASSERT_EQ(rig.Query(TestCamera::LookAt(eye, target, 100.0f, 0.2f, 100.0f),
                        kQueryFlagNearPlaneStart | kQueryFlagReportStatistics),
              kQueryOk);
    EXPECT_EQ(sink->Value("CELLS_PROCESSED"), 1023);
    EXPECT_EQ(rig.Cells().size(), 1023u);
    EXPECT_EQ(rig.Objects().size(), 1022u);
}

TEST(BuiltQuery, BoxBetweenTheNearPlaneAndTwiceItsDistanceStaysVisible)
{
    OcclusionWorld world = TwoRoomWorld(false, false);
    // 1.2 to 1.5 in front of a camera whose near plane lies at 1.
    world.m_Objects.push_back({WorldBox(3.2f, 4.8f, 4.8f, 3.5f, 5.2f, 5.2f), 3});
    QueryRig rig(BuildWorld(world));
    TestCamera camera = TwoRoomCamera(1.0f);
    ASSERT_EQ(rig.Query(camera), kQueryOk);
    EXPECT_EQ(rig.Objects().count(3), 1u);
    EXPECT_TRUE(rig.BoxVisible(world.m_Objects[3].m_Box));
    // Depth kind 0 would read the [-w, w] matrix's clip z = 0, about twice
    // the near distance, as the near plane.
    SetCameraMatrix(rig.m_Camera, camera.m_ColumnMajor, camera.m_Position, 0, 0);
    ASSERT_EQ(
        QueryVisibility(rig.m_Query, kQueryFlagNearPlaneStart, rig.m_Result, rig.m_Camera, 0.0f, -1.0f, nullptr, 0, 1),
        kQueryOk);
    EXPECT_EQ(rig.Objects().count(3), 0u);
}

TEST(BuiltQuery, RaysStopAtTheWallsOfAClosedRoomAndLeaveThroughAnOpenFace)
{
    // Two rooms with no doorway between them; the first has a doorway out of
    // the data in its wall at x = 0, which the camera faces.
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 20, 10, 10);
    world.m_Rooms = {WorldBox(0, 0, 0, 10, 10, 10), WorldBox(10, 0, 0, 20, 10, 10)};
    world.m_Doorways = {MakeDoor(0, -1, WorldBox(0, 3, 3, 0, 7, 7))};
    world.m_Objects = {{WorldBox(4, 4.5f, 4.5f, 5, 5.5f, 5.5f), 0}, {WorldBox(15, 4.5f, 4.5f, 16, 5.5f, 5.5f), 1}};
    QueryRig rig(BuildWorld(world));
    ASSERT_NE(rig.m_Block, nullptr);
    const float eye[3] = {8, 5, 5}, target[3] = {0, 5, 5};
    TestCamera camera = TestCamera::LookAt(eye, target, 60.0f, 0.2f, 100.0f);
    OracleView view = RayOracle(world).Cast(camera.m_Clip);
    ASSERT_EQ(view.m_RaysWithoutRoom, 0);
    const std::vector<int32_t> roomCells = RoomCells(world);

    for (int32_t flags : {int32_t(kQueryFlagNearPlaneStart | kQueryFlagRayCast), int32_t(kQueryFlagNearPlaneStart)})
    {
        const bool rays = (flags & kQueryFlagRayCast) != 0;
        ASSERT_EQ(rig.Query(camera, flags), kQueryOk) << rays;
        EXPECT_EQ(rig.Objects(), (std::set<int32_t>{0})) << rays;
        EXPECT_EQ(rig.Cells(), (std::set<int32_t>{roomCells[0]})) << rays;
        int32_t throughDoor = 0, wrong = 0;
        for (uint32_t y = 0; y < 128; ++y)
            for (uint32_t x = 0; x < 128; ++x)
            {
                const float want = view.m_Depth[y * 128 + x], got = rig.Depth(x, y);
                throughDoor += want == 1.0f;
                // Rays give the walls' depth; the portal traversal at least that.
                wrong += rays ? std::fabs(got - want) > 1e-4f : got < want - 1e-5f;
                if (rays && want == 1.0f)
                    wrong += got != 1.0f;
            }
        EXPECT_EQ(wrong, 0) << rays;
        EXPECT_GT(throughDoor, 1000) << "the doorway fills part of the view";
        EXPECT_LT(throughDoor, 128 * 128 - 1000) << "and the wall the rest";
    }
}

TEST(BuiltQuery, DistanceRangesCullByTheScaledDistanceFromTheReference)
{
    // One room; the camera at (2, 5, 5); every object's box is 24 squared
    // units from it (nearest corner (6, 3, 3)), and the limits decide:
    // [0, 4) culled, [0, 100) kept, [30, 100) culled, [0, 10) kept only when
    // a reference scale of 0.5 brings 24 down to 6.
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 10, 10, 10);
    world.m_Rooms = {world.m_Bounds};
    world.m_DistanceRanges = true;
    const OcclusionBox box = WorldBox(6, 2, 2, 7, 3, 3);
    world.m_Objects = {{box, 0, 0.0f, 4.0f}, {box, 1, 0.0f, 100.0f}, {box, 2, 30.0f, 100.0f}, {box, 3, 0.0f, 10.0f}};
    QueryRig rig(BuildWorld(world));
    ASSERT_NE(rig.m_Block, nullptr);
    const float eye[3] = {2, 5, 5}, target[3] = {3, 5, 5};
    TestCamera camera = TestCamera::LookAt(eye, target, 90.0f, 0.2f, 100.0f);
    for (int32_t flags : {int32_t(kQueryFlagNearPlaneStart), int32_t(kQueryFlagNearPlaneStart | kQueryFlagRayCast)})
    {
        ASSERT_EQ(rig.Query(camera, flags), kQueryOk) << flags;
        EXPECT_EQ(rig.Objects(), (std::set<int32_t>{1})) << flags;
    }
    // The reference position and scale stand in for the camera's in the
    // portal traversal (the ray walk measures from the camera).
    rig.SetCamera(camera);
    const DistanceReference halfScale = {{2, 5, 5}, 0.5f, 1};
    ASSERT_EQ(QueryVisibility(rig.m_Query, kQueryFlagNearPlaneStart, rig.m_Result, rig.m_Camera, 0.0f, -1.0f,
                              &halfScale, 0, 1),
              kQueryOk);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{1, 3}));
    const DistanceReference farAway = {{-2, 5, 5}, 1.0f, 1};
    ASSERT_EQ(
        QueryVisibility(rig.m_Query, kQueryFlagNearPlaneStart, rig.m_Result, rig.m_Camera, 0.0f, -1.0f, &farAway, 0, 1),
        kQueryOk);
    EXPECT_EQ(rig.Objects(), (std::set<int32_t>{1, 2})) << "72 squared units from (-2, 5, 5)";
}

TEST(BuiltQuery, MarginListsAtLeastWhatTheExactQueryLists)
{
    // Portals become rectangles and boxes grow: never fewer objects or cells.
    int32_t grew = 0;
    ForEachGridShot(
        12, 3, 104729u, false,
        [&](const GridWorld& grid, QueryRig& rig, const Shot& s, uint32_t seed, int32_t shot)
        {
            OracleView view = RayOracle(grid.m_World).Cast(s.m_Camera.m_Clip);
            ASSERT_EQ(rig.Query(s.m_Camera), kQueryOk) << seed;
            std::set<int32_t> exactObjects = rig.Objects(), exactCells = rig.Cells();
            ASSERT_EQ(rig.Query(s.m_Camera, kQueryFlagNearPlaneStart, 0.5f), kQueryOk) << seed;
            std::set<int32_t> objects = rig.Objects(), cells = rig.Cells();
            EXPECT_TRUE(std::includes(objects.begin(), objects.end(), exactObjects.begin(), exactObjects.end()))
                << "seed " << seed << " shot " << shot;
            EXPECT_TRUE(std::includes(cells.begin(), cells.end(), exactCells.begin(), exactCells.end()))
                << "seed " << seed << " shot " << shot;
            for (size_t o = 0; o < view.m_ObjectSeen.size(); ++o)
                EXPECT_TRUE(!view.m_ObjectSeen[o] || objects.count(int32_t(o)) != 0) << seed << " object " << o;
            grew += objects.size() > exactObjects.size();
        });
    EXPECT_GT(grew, 0) << "the margin shows more somewhere";
}

TEST(BuiltQuery, OrthographicViewsSeeWhatTheOracleSees)
{
    // An orthographic camera starts from its near rectangle and faces
    // portals by the view direction's signs alone.
    int32_t seen = 0;
    ForEachGridShot(
        10, 3, 15485863u, true,
        [&](const GridWorld& grid, QueryRig& rig, const Shot& s, uint32_t seed, int32_t shot)
        {
            const float* eye = s.m_Camera.m_Position;
            // The perspective shot's view direction is row 3 of its clip rows.
            const float* row3 = s.m_Camera.m_Clip + 12;
            const float target[3] = {eye[0] + row3[0], eye[1] + row3[1], eye[2] + row3[2]};
            TestCamera camera = TestCamera::LookAt(eye, target, 0.0f, 0.05f, 100.0f, shot == 2, 0.6f);
            OracleView view = RayOracle(grid.m_World).Cast(camera.m_Clip);
            ASSERT_EQ(view.m_RaysWithoutRoom, 0) << seed;
            std::vector<bool> reachable =
                ReachableRooms(grid.m_World, s.m_Room, std::vector<bool>(grid.m_World.m_Doorways.size(), true));
            ASSERT_EQ(rig.Query(camera), kQueryOk) << "seed " << seed << " shot " << shot;
            Judged portal = Judge(grid, rig, view, reachable, true);
            EXPECT_EQ(portal.m_Missed, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_Unreachable, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_CellsMissed, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_ShallowPixels, 0) << "seed " << seed << " shot " << shot;
            EXPECT_EQ(portal.m_HiddenSeen, 0) << "seed " << seed << " shot " << shot;
            std::set<int32_t> portalObjects = rig.Objects();
            ASSERT_EQ(rig.Query(camera, kQueryFlagNearPlaneStart | kQueryFlagRayCast), kQueryOk) << seed;
            std::set<int32_t> rayObjects = rig.Objects();
            EXPECT_TRUE(std::includes(portalObjects.begin(), portalObjects.end(), rayObjects.begin(), rayObjects.end()))
                << "seed " << seed << " shot " << shot;
            seen += int32_t(std::count(view.m_ObjectSeen.begin(), view.m_ObjectSeen.end(), true));
        });
    EXPECT_GT(seen, 10) << "the shots see something";
}
