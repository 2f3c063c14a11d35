/*
 * Generates worlds, builds them into blocks and runs visibility queries on them, with independent
 * answers to compare against. A test usually makes a world with MakeGridWorld, passes it through
 * BuildWorld into a QueryRig, sets doors, queries with a camera and reads lists and depth back
 * from the rig. RoomCells translates the world's rooms into the cell numbers that a query reports,
 * and ReachableRooms gives the rooms connected through open doorways. Worlds are indexed by room
 * and doorway, queries by cell and dynamic portal, so the index tables in GridWorld are needed to
 * move between them.
 */
#pragma once

// What the query tests over built worlds share: a rig that holds a built
// block and every handle a query takes, and seeded worlds of rooms for the
// ray oracle (RayOracle.h). Cameras: TestCamera.h.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/Tests/RayOracle.h"
#include "Runtime/Camera/Visibility/Tests/TestCamera.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

namespace visibility_test
{
inline OcclusionBox WorldBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return OcclusionBox{{x0, y0, z0}, {x1, y1, z1}};
}

// A room index of -1 for b makes the doorway lead out of the data. The box is expected to be flat
// along the axis of the face it lies on.
inline OcclusionWorld::Doorway MakeDoor(int32_t a, int32_t b, const OcclusionBox& box, bool dynamic = false,
                                        int32_t userId = 0)
{
    OcclusionWorld::Doorway door;
    door.m_RoomA = a;
    door.m_RoomB = b;
    door.m_Box = box;
    door.m_Dynamic = dynamic;
    door.m_UserId = userId;
    return door;
}

inline std::vector<uint8_t> BuildWorld(const OcclusionWorld& world)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A refusal is recorded as a test failure but does not stop the test. The caller then gets an
    // empty vector, without any partial output.
    if (!BuildOcclusionData(world, kOcclusionLittleEndian, bytes, &error))
    {
        ADD_FAILURE() << "the builder refused the world: " << error;
        bytes.clear();
    }
    return bytes;
}

// A built block and the handles of one camera's query over it: object and
// cell lists with room for everything, a depth output and every dynamic
// portal open.
struct QueryRig
{
    // The handles below are built over this rig's own arrays and point into them, so a rig must
    // not be moved or copied once it is constructed.
    LoadedBlock m_Block;
    std::unique_ptr<QueryBuffer> m_QueryBuffer = std::make_unique<QueryBuffer>();
    void* m_Query = nullptr;
    std::vector<uint32_t> m_PortalWords;
    PortalStateView m_Portals{};
    alignas(8) uint8_t m_ObjectListBytes[kVisIndexListBytes];
    alignas(8) uint8_t m_CellListBytes[kVisIndexListBytes];
    alignas(8) uint8_t m_ResultBytes[kVisibilityResultBytes];
    std::vector<int32_t> m_ObjectData, m_CellData;
    void* m_Objects = nullptr;
    void* m_Cells = nullptr;
    void* m_Result = nullptr;
    std::vector<uint8_t> m_DepthBytes = std::vector<uint8_t>(kOcclusionDepthBufferBytes);
    void* m_Depth = nullptr;
    alignas(16) uint8_t m_CameraBytes[kOcclusionCameraBytes];
    void* m_Camera = nullptr;

    explicit QueryRig(const std::vector<uint8_t>& bytes) : QueryRig(Load(bytes)) {}
    // Works for a null block too: the counts are then taken as 0 and no portal states are set, so
    // a failed load does not crash the rig itself.
    explicit QueryRig(LoadedBlock block) : m_Block(std::move(block))
    {
        m_Query = ConstructOcclusionQuery(m_QueryBuffer->Handle(), m_Block.get());
        uint32_t objects = m_Block ? GetObjectCount(m_Block.get()) : 0;
        uint32_t cells = m_Block ? GetCellCount(m_Block.get()) : 0;
        // One slot more than needed keeps the array non-empty when there are no objects, and the
        // -1 filling makes entries that were never written recognisable.
        m_ObjectData.assign(objects + 1, -1);
        m_CellData.assign(cells + 1, -1);
        m_Objects = ConstructVisIndexList(m_ObjectListBytes, m_ObjectData.data(), int32_t(m_ObjectData.size()), 0);
        m_Cells = ConstructVisIndexList(m_CellListBytes, m_CellData.data(), int32_t(m_CellData.size()), 0);
        m_Depth = ConstructOcclusionDepthBuffer(m_DepthBytes.data());
        m_Result = ConstructVisibilityResult(m_ResultBytes, m_Objects, m_Depth);
        SetVisibleCells(m_Result, m_Cells);
        m_Camera = ConstructOcclusionCamera(m_CameraBytes);
        if (m_Block)
        {
            // The division rounds down and the extra word makes up for it: 6 bytes give 1 + 1 = 2
            // words. It also keeps the array non-empty for a block without dynamic portals.
            m_PortalWords.assign(GetPortalStateBytes(m_Block.get()) / 4 + 1, 0);
            m_Portals.Init(m_PortalWords.data(), GetPortalStateBytes(m_Block.get()), true);
            // The query gets the address of m_Portals, so doors changed later through SetDoorOpen
            // count for the next query without setting the states again.
            SetQueryPortalStates(m_Query, &m_Portals);
        }
    }

    // Takes the dynamic portal's index, not the doorway's. GridWorld::m_DoorOfDynamic leads from
    // the first to the second.
    void SetDoorOpen(uint32_t dynamicIndex, bool open) { m_Portals.SetPortalOpen(dynamicIndex, open); }
    void SetCamera(const TestCamera& camera)
    {
        SetCameraMatrix(m_Camera, camera.m_ColumnMajor, camera.m_Position, 1, 0);
    }
    // Every call writes to the same result, so the lists and depth of an earlier query must be
    // read or copied before the next. The default split, 0 of 1, is the whole query.
    int32_t Query(const TestCamera& camera, int32_t flags = kQueryFlagNearPlaneStart, float margin = 0.0f,
                  int32_t splitIndex = 0, int32_t splitCount = 1)
    {
        SetCamera(camera);
        return QueryVisibility(m_Query, flags, m_Result, m_Camera, margin, -1.0f, nullptr, splitIndex, splitCount);
    }
    // The set drops order and duplicates, so an index listed twice cannot be noticed through it; a
    // test for that has to read the list's data.
    static std::set<int32_t> Listed(void* list)
    {
        const VisIndexList* l = GetVisIndexList(list);
        return std::set<int32_t>(l->m_Data, l->m_Data + l->StoredCount());
    }
    std::set<int32_t> Objects() const { return Listed(m_Objects); }
    std::set<int32_t> Cells() const { return Listed(m_Cells); }
    const OcclusionDepthBuffer& DepthBuffer() const { return *GetOcclusionDepthBuffer(m_Depth); }
    float Depth(uint32_t x, uint32_t y) const
    {
        const OcclusionDepthBuffer& d = DepthBuffer();
        // Samples are reached through DepthSampleIndex, since their storage order is its concern.
        // Without samples the answer is -1.
        return d.m_Samples != nullptr ? d.m_Samples[DepthSampleIndex(x, y)] : -1.0f;
    }
    bool BoxVisible(const OcclusionBox& box) const
    {
        // Tests against the depth left by the last query. Every answer other than kBoundsVisible
        // counts as not visible.
        return TestBoundsVisibility(m_Depth, box.m_Min[0], box.m_Min[1], box.m_Min[2], box.m_Max[0], box.m_Max[1],
                                    box.m_Max[2], 0) == kBoundsVisible;
    }
};

// Records the statistics a query reports.
class StatisticsSink : public DebugSink
{
public:
    void DrawLine(const float*, const float*, const float*) override {}
    void DrawBox(const float*, const float*, const float*) override {}
    void DrawQuad(const float*, const float*, const float*, const float*, const float*) override {}
    // A name reported more than once keeps its last value; values are not added up.
    void ReportStatistic(const char* name, int32_t value) override { m_Values[name] = value; }
    int32_t Value(const std::string& name) const
    {
        auto found = m_Values.find(name);
        // A name that was never reported reads as -1, which separates it from a reported 0.
        // Looking it up does not insert it.
        return found != m_Values.end() ? found->second : -1;
    }
    std::map<std::string, int32_t> m_Values;
};

// The global cell of each room as the builder numbers them: tile by tile in
// the level order of the tile split, rooms in world order within a tile
// (the tile holding the room's centre).
inline std::vector<int32_t> RoomCells(const OcclusionWorld& world)
{
    struct Node
    {
        int32_t m_Split;
        OcclusionBox m_Box;
    };
    std::vector<Node> order{{world.m_TileSplits.empty() ? -1 : 0, world.m_Bounds}};
    // The vector is both queue and result: children are appended while it is being walked, which
    // gives level order. The loop uses an index because appending may move the elements.
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (order[i].m_Split < 0)
            continue;
        const OcclusionTileSplit& split = world.m_TileSplits[size_t(order[i].m_Split)];
        if (split.m_Axis < 0)
            continue;
        // Both halves are copied before anything is appended, for the same reason.
        Node lower = order[i], upper = order[i];
        lower.m_Split = split.m_Lower;
        upper.m_Split = split.m_Upper;
        lower.m_Box.m_Max[split.m_Axis] = split.m_Position;
        upper.m_Box.m_Min[split.m_Axis] = split.m_Position;
        order.push_back(lower);
        order.push_back(upper);
    }
    std::vector<int32_t> cells(world.m_Rooms.size(), -1);
    // The number runs on across tiles. With 5 columns of 4 rooms split after column 2, the first
    // tile gets cells 0 to 7 and the second 8 to 19.
    int32_t running = 0;
    for (const Node& node : order)
    {
        bool leaf = node.m_Split < 0 || world.m_TileSplits[size_t(node.m_Split)].m_Axis < 0;
        if (!leaf)
            continue;
        for (size_t r = 0; r < world.m_Rooms.size(); ++r)
        {
            bool inside = true;
            for (int a = 0; a < 3; ++a)
            {
                float c = 0.5f * (world.m_Rooms[r].m_Min[a] + world.m_Rooms[r].m_Max[a]);
                // The lower bound is inclusive and the upper exclusive, so a centre exactly on a
                // split plane belongs to the upper tile only and is numbered once.
                inside = inside && c >= node.m_Box.m_Min[a] && c < node.m_Box.m_Max[a];
            }
            if (inside)
                cells[r] = running++;
        }
    }
    return cells;
}

// A seeded world of rooms on a grid of random column widths and row depths,
// one storey of height 10: doorways (some dynamic) on shared faces, a few
// out of the data on the outer faces, rooms without any doorway, objects
// strictly inside rooms, and a tile split at a column boundary.
struct GridWorld
{
    OcclusionWorld m_World;
    int32_t m_Columns = 0, m_Rows = 0;
    std::vector<bool> m_WalledOff; // per room
    std::vector<int32_t> m_ObjectRoom;
    std::vector<int32_t> m_DoorOfDynamic; // doorway index of each dynamic portal

    // Must match the order in which MakeGridWorld adds rooms, column by column. With 4 rows,
    // column 2 and row 1 is room 9.
    int32_t Room(int32_t column, int32_t row) const { return column * m_Rows + row; }
};

// The chances are probabilities from 0 to 1. The tile split needs at least two columns and is
// skipped otherwise.
struct GridWorldOptions
{
    int32_t m_Columns = 5;
    int32_t m_Rows = 4;
    float m_DoorChance = 0.6f;
    float m_DynamicChance = 0.3f;
    float m_WalledOffChance = 0.15f;
    int32_t m_ObjectsPerRoom = 6;
    bool m_TileSplit = true;
    bool m_BoundaryDoors = true;
};

// One generator feeds every decision, so adding, removing or reordering a draw changes the world
// of each seed from that point on. The standard does not fix the algorithm of
// uniform_real_distribution, so a seed may also give different worlds with different standard
// libraries.
inline GridWorld MakeGridWorld(uint32_t seed, const GridWorldOptions& options = {})
{
    std::mt19937 rng(seed);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto chance = [&](float p) { return uniform(0.0f, 1.0f) < p; };
    GridWorld grid;
    grid.m_Columns = options.m_Columns;
    grid.m_Rows = options.m_Rows;
    std::vector<float> xs{0.0f}, ys{0.0f};
    // Rounding down gives whole widths from 6 to 15. The ranges drawn for doorways and objects
    // below rely on this minimum of 6.
    for (int32_t c = 0; c < options.m_Columns; ++c)
        xs.push_back(xs.back() + std::floor(uniform(6.0f, 16.0f)));
    for (int32_t r = 0; r < options.m_Rows; ++r)
        ys.push_back(ys.back() + std::floor(uniform(6.0f, 16.0f)));
    const float height = 10.0f;
    OcclusionWorld& world = grid.m_World;
    world.m_Bounds = WorldBox(0, 0, 0, xs.back(), height, ys.back());
    // Rooms: x by column, z by row (y is up).
    for (int32_t c = 0; c < options.m_Columns; ++c)
        for (int32_t r = 0; r < options.m_Rows; ++r)
        {
            world.m_Rooms.push_back(WorldBox(xs[size_t(c)], 0, ys[size_t(r)], xs[size_t(c) + 1], height, ys[size_t(r) + 1]));
            grid.m_WalledOff.push_back(chance(options.m_WalledOffChance));
        }
    // A doorway on the face between two rooms (or on an outer face): a
    // rectangle strictly inside the face.
    auto doorOn = [&](int axis, float at, const OcclusionBox& room) {
        OcclusionBox box = room;
        box.m_Min[axis] = box.m_Max[axis] = at;
        for (int a = 0; a < 3; ++a)
        {
            if (a == axis)
                continue;
            float lo = room.m_Min[a], hi = room.m_Max[a];
            // A doorway takes 0.2 to 0.7 of the face and stays 0.5 away from its edges. At the
            // smallest extent, 6, the size is at most 4.2 and the start still has the range 0.5 to
            // 1.3; extents below about 3.4 could leave no valid range.
            float size = uniform(0.2f, 0.7f) * (hi - lo);
            float start = uniform(lo + 0.5f, hi - 0.5f - size);
            box.m_Min[a] = start;
            box.m_Max[a] = start + size;
        }
        return box;
    };
    int32_t userId = 100;
    auto addDoor = [&](int32_t a, int32_t b, const OcclusionBox& box) {
        OcclusionWorld::Doorway door = MakeDoor(a, b, box);
        if (chance(options.m_DynamicChance))
        {
            door.m_Dynamic = true;
            door.m_UserId = userId++;
            // Noted before the doorway is appended, when the current size is the index it is about
            // to get.
            grid.m_DoorOfDynamic.push_back(int32_t(world.m_Doorways.size()));
        }
        world.m_Doorways.push_back(door);
    };
    // Each room looks only at its neighbours in +x and +z, so every shared face is considered
    // once. A walled-off room is skipped both as source and as neighbour, which leaves it without
    // any doorway.
    for (int32_t c = 0; c < options.m_Columns; ++c)
        for (int32_t r = 0; r < options.m_Rows; ++r)
        {
            int32_t room = grid.Room(c, r);
            if (grid.m_WalledOff[size_t(room)])
                continue;
            const OcclusionBox& box = world.m_Rooms[size_t(room)];
            if (c + 1 < options.m_Columns && !grid.m_WalledOff[size_t(grid.Room(c + 1, r))] &&
                chance(options.m_DoorChance))
                addDoor(room, grid.Room(c + 1, r), doorOn(0, box.m_Max[0], box));
            if (r + 1 < options.m_Rows && !grid.m_WalledOff[size_t(grid.Room(c, r + 1))] &&
                chance(options.m_DoorChance))
                addDoor(room, grid.Room(c, r + 1), doorOn(2, box.m_Max[2], box));
            // Only the outer face at x = 0 gets such doorways, with -1 as the far room.
            if (options.m_BoundaryDoors && c == 0 && chance(0.3f))
                addDoor(room, -1, doorOn(0, box.m_Min[0], box));
        }
    for (size_t room = 0; room < world.m_Rooms.size(); ++room)
        for (int32_t k = 0; k < options.m_ObjectsPerRoom; ++k)
        {
            const OcclusionBox& box = world.m_Rooms[room];
            OcclusionBox object;
            for (int a = 0; a < 3; ++a)
            {
                float size = uniform(0.5f, 3.0f);
                // With sizes up to 3 and rooms at least 6 wide, the start has a valid range and
                // the object stays 0.1 clear of the walls.
                float start = uniform(box.m_Min[a] + 0.1f, box.m_Max[a] - 0.1f - size);
                object.m_Min[a] = start;
                object.m_Max[a] = start + size;
            }
            world.m_Objects.push_back({object, int32_t(world.m_Objects.size())});
            grid.m_ObjectRoom.push_back(int32_t(room));
        }
    if (options.m_TileSplit && options.m_Columns >= 2)
    {
        // Splitting on a column boundary keeps every room whole within one tile; for 5 columns it
        // is the left edge of column 2. A single column would put the split on the outer face,
        // hence the condition above.
        float at = xs[size_t(options.m_Columns / 2)];
        // Element 0 splits on x and names elements 1 and 2 as its halves, and those two are the
        // tiles.
        world.m_TileSplits = {{0, at, 1, 2}, {}, {}};
    }
    return grid;
}

// The rooms reachable from a room through the doorways that are open
// (dynamic ones per doorOpen; empty: all open).
inline std::vector<bool> ReachableRooms(const OcclusionWorld& world, int32_t start, const std::vector<bool>& doorOpen = {})
{
    std::vector<bool> reached(world.m_Rooms.size(), false);
    std::vector<int32_t> stack{start};
    reached[size_t(start)] = true;
    while (!stack.empty())
    {
        int32_t room = stack.back();
        stack.pop_back();
        for (size_t d = 0; d < world.m_Doorways.size(); ++d)
        {
            const OcclusionWorld::Doorway& door = world.m_Doorways[d];
            if (door.m_Dynamic && !doorOpen.empty() && !doorOpen[d])
                continue;
            // Doorways can be passed both ways. The result is -1 if the doorway does not touch
            // this room or leads out of the data.
            int32_t other = door.m_RoomA == room ? door.m_RoomB : (door.m_RoomB == room ? door.m_RoomA : -1);
            if (other >= 0 && !reached[size_t(other)])
            {
                // Marking a room when it is pushed, not when it is popped, puts it on the stack
                // only once even if several doorways lead to it.
                reached[size_t(other)] = true;
                stack.push_back(other);
            }
        }
    }
    return reached;
}
} // namespace visibility_test
