// Lights after a camera's query over built worlds: which light spheres can
// light a cell the camera sees through open doorways, and which shadow
// casters of a directional light throw shadows onto what it sees.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Camera/Visibility/ShadowCullBuffer.h"
#include "Runtime/Camera/Visibility/Tests/QueryTestSupport.h"

using namespace visibility_test;

namespace
{
// Two rooms of 10 along x, a doorway at x = 10 (y, z 3..7); the camera in
// room 0 looks away from it, so that only room 0 is seen.
struct SphereRig
{
    OcclusionWorld m_World;
    std::unique_ptr<QueryRig> m_Rig;
    alignas(8) uint8_t m_OutputBytes[kVisIndexListBytes];
    int32_t m_OutputData[64] = {};
    void* m_Output = nullptr;

    explicit SphereRig(bool dynamicDoor)
    {
        m_World.m_Bounds = WorldBox(0, 0, 0, 20, 10, 10);
        m_World.m_Rooms = {WorldBox(0, 0, 0, 10, 10, 10), WorldBox(10, 0, 0, 20, 10, 10)};
        m_World.m_Doorways = {MakeDoor(0, 1, WorldBox(10, 3, 3, 10, 7, 7), dynamicDoor, 9)};
        m_Rig = std::make_unique<QueryRig>(BuildWorld(m_World));
        m_Output = ConstructVisIndexList(m_OutputBytes, m_OutputData, 64, 0);
        const float eye[3] = {8, 5, 5}, target[3] = {0, 5, 5};
        EXPECT_EQ(m_Rig->Query(TestCamera::LookAt(eye, target, 60.0f, 0.2f, 100.0f)), kQueryOk);
        EXPECT_EQ(m_Rig->Cells(), (std::set<int32_t>{RoomCells(m_World)[0]}));
    }
    int32_t Cull(const std::vector<VisibilitySphere>& spheres)
    {
        return QuerySphereVisibility(m_Rig->m_Query, m_Output, 0, spheres.data(), int32_t(spheres.size()),
                                     m_Rig->m_Cells, nullptr);
    }
    std::set<int32_t> Listed() const { return QueryRig::Listed(m_Output); }
};
} // namespace

TEST(BuiltLights, SphereLightsASeenCellOnlyThroughADoorwayWithinItsRadius)
{
    SphereRig rig(false);
    // The doorway's nearest point lies 5 from the centre of room 1.
    std::vector<VisibilitySphere> spheres = {{{15, 5, 5}, 4.0f}, {{15, 5, 5}, 6.0f}, {{5, 5, 5}, 0.5f}};
    EXPECT_EQ(rig.Cull(spheres), kQueryOk);
    EXPECT_EQ(rig.Listed(), (std::set<int32_t>{1, 2}));
}

TEST(BuiltLights, ClosedDynamicDoorwayStopsTheFlood)
{
    SphereRig rig(true);
    std::vector<VisibilitySphere> spheres = {{{15, 5, 5}, 6.0f}};
    EXPECT_EQ(rig.Cull(spheres), kQueryOk);
    EXPECT_EQ(rig.Listed(), (std::set<int32_t>{0}));
    rig.m_Rig->SetDoorOpen(0, false);
    EXPECT_EQ(rig.Cull(spheres), kQueryOk);
    EXPECT_EQ(rig.Listed(), (std::set<int32_t>{}));
}

TEST(BuiltLights, ThirtyThreeSpheresUseTheSummaryAndThirtyTwoDoNot)
{
    SphereRig rig(false);
    // A sphere whose centre lies outside the data: the flood finds no cell
    // for it (5); with the summary it is listed before any flood.
    std::vector<VisibilitySphere> spheres(31, VisibilitySphere{{5, 5, 5}, 0.5f});
    spheres.push_back({{-5, 5, 5}, 0.5f});
    EXPECT_EQ(rig.Cull(spheres), kQueryNoStartCell);
    EXPECT_EQ(rig.Listed().size(), 32u);
    spheres.insert(spheres.begin(), VisibilitySphere{{15, 5, 5}, 4.0f});
    EXPECT_EQ(rig.Cull(spheres), kQueryOk);
    std::set<int32_t> listed = rig.Listed();
    EXPECT_EQ(listed.size(), 32u);
    EXPECT_EQ(listed.count(0), 0u) << "hidden behind its doorway";
    EXPECT_EQ(listed.count(32), 1u) << "outside the data";
}

namespace
{
// Kept baked casters of a light shining down (and a little sideways) after
// a rig's camera query.
const float kLightDown[3] = {0.2f, -1.0f, 0.1f};

struct CasterRig
{
    std::unique_ptr<QueryRig> m_Rig;
    std::vector<uint8_t> m_BufferBytes = std::vector<uint8_t>(kShadowCullBufferBytes);
    void* m_Buffer = nullptr;
    alignas(8) uint8_t m_ListBytes[kVisIndexListBytes];
    int32_t m_ListData[8] = {};
    void* m_List = nullptr;

    CasterRig(const OcclusionWorld& world, const TestCamera& camera)
    {
        m_Rig = std::make_unique<QueryRig>(BuildWorld(world));
        m_List = ConstructVisIndexList(m_ListBytes, m_ListData, 8, 0);
        EXPECT_EQ(m_Rig->Query(camera), kQueryOk);
    }
    std::set<int32_t> Kept(const float* maximumDistance, const float* lightDirection = kLightDown)
    {
        m_Buffer = PrepareShadowCullBuffer(m_BufferBytes.data(), m_Rig->m_Block.get(), m_Rig->m_Result, lightDirection,
                                           nullptr, 0, nullptr, maximumDistance);
        EXPECT_EQ(TestDataObjects(m_Rig->m_Query, m_Buffer, m_List, 0, 1), kQueryOk);
        return QueryRig::Listed(m_List);
    }
};
} // namespace

TEST(BuiltLights, CastersInAnUnseenRoomAreCulled)
{
    // The camera faces the wall x = 10 and an object before it (0); object
    // 1 lies behind the wall, inside the camera's frustum, in a room seen
    // only through a dynamic doorway.
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 20, 10, 10);
    world.m_Rooms = {WorldBox(0, 0, 0, 10, 10, 10), WorldBox(10, 0, 0, 20, 10, 10)};
    world.m_Doorways = {MakeDoor(0, 1, WorldBox(10, 3, 3, 10, 7, 7), true, 5)};
    world.m_Objects = {{WorldBox(8, 4, 6.5f, 9, 6, 8), 0}, {WorldBox(15, 4, 4, 17, 6, 6), 1}};
    const float eye[3] = {2, 5, 5}, target[3] = {3, 5, 5};
    TestCamera camera = TestCamera::LookAt(eye, target, 60.0f, 0.2f, 100.0f);
    CasterRig rig(world, camera);
    rig.m_Rig->SetDoorOpen(0, false);
    ASSERT_EQ(rig.m_Rig->Query(camera), kQueryOk);
    EXPECT_EQ(rig.m_Rig->Objects(), (std::set<int32_t>{0}));
    EXPECT_EQ(rig.Kept(nullptr), (std::set<int32_t>{0}));
    // The caller's own boxes: over the seen object, and behind the wall.
    const float boxes[2][6] = {{8, 8, 6.5f, 9, 9, 8}, {15, 4, 4, 17, 6, 6}};
    ASSERT_EQ(TestCasterBoxes(rig.m_Buffer, rig.m_List, boxes, 2), kQueryOk);
    EXPECT_EQ(QueryRig::Listed(rig.m_List), (std::set<int32_t>{0}));
    // Open, the doorway shows the room and its caster.
    rig.m_Rig->SetDoorOpen(0, true);
    ASSERT_EQ(rig.m_Rig->Query(camera), kQueryOk);
    EXPECT_EQ(rig.Kept(nullptr), (std::set<int32_t>{0, 1}));
}

TEST(BuiltLights, MaximumDistanceCullsSeenCastersBeyondIt)
{
    // A hall 200 long; objects 20 and 90 ahead of the camera (far plane 1000).
    OcclusionWorld world;
    world.m_Bounds = WorldBox(0, 0, 0, 200, 20, 20);
    world.m_Rooms = {WorldBox(0, 0, 0, 200, 20, 20)};
    world.m_Objects = {{WorldBox(30, 1, 9, 32, 3, 11), 0}, {WorldBox(100, 1, 9, 102, 3, 11), 1}};
    const float eye[3] = {10, 10, 10}, target[3] = {11, 10, 10};
    CasterRig rig(world, TestCamera::LookAt(eye, target, 60.0f, 0.2f, 1000.0f));
    EXPECT_EQ(rig.m_Rig->Objects(), (std::set<int32_t>{0, 1}));
    EXPECT_EQ(rig.Kept(nullptr), (std::set<int32_t>{0, 1}));
    const float fifty = 50.0f;
    EXPECT_EQ(rig.Kept(&fifty), (std::set<int32_t>{0}));
    // The light's direction counts, not its length.
    const float longLight[3] = {7 * kLightDown[0], 7 * kLightDown[1], 7 * kLightDown[2]};
    const float shortLight[3] = {0.01f * kLightDown[0], 0.01f * kLightDown[1], 0.01f * kLightDown[2]};
    EXPECT_EQ(rig.Kept(&fifty, longLight), (std::set<int32_t>{0}));
    EXPECT_EQ(rig.Kept(&fifty, shortLight), (std::set<int32_t>{0}));
    const float hundred = 100.0f;
    EXPECT_EQ(rig.Kept(&hundred), (std::set<int32_t>{0, 1}));
}
