// The kit's character controller against positions worked out from the
// scene's numbers: a capsule of radius 0.3 and cylinder 1.4 (2 tall) with a
// skin of 0.08 rests with its centre at 0.08 + 0.3 + 0.7 = 1.08 on the
// ground; it stops one skin short of what it meets.

#include <cmath>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKitController.h"
#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_controller_tests
{
using namespace kittest;

const float kRadius = 0.3f, kCylinder = 1.4f, kSkin = 0.08f, kRest = 1.08f;

// Keeps a copy of each shape hit for a test to search after its moves. Nothing empties the list
// between moves, so a test that moves more than once finds earlier hits in it too.
class Hits : public UserControllerHitReport
{
public:
    int OnShapeHit(const ControllerShapeHit& hit) override
    {
        hits.push_back(hit);
        return 0;
    }
    int OnControllerHit(const ControllersHit&) override { return 0; }
    std::vector<ControllerShapeHit> hits;
};

// Each test gets a scene with ground and a controller manager. Tests that loop over cases call
// TearDown and then SetUp themselves, which gives every case a fresh scene and still leaves the
// framework's own pair of calls balanced.
class ControllerTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        manager = NxCreateControllerManager(&ProcessAllocator());
        ASSERT_NE(manager, nullptr);
        Ground();
    }
    void TearDown() override
    {
        // The manager goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        NxReleaseControllerManager(manager);
        KitTest::TearDown();
    }
    Controller* Make(float slopeDegrees = 45.0f, float stepOffset = 0.3f)
    {
        CapsuleControllerDesc desc;
        // Placed at the resting height, so a test starts on the ground without having to fall
        // first.
        desc.position = ExtendedVec3 {0.0, kRest, 0.0};
        desc.radius = kRadius;
        desc.height = kCylinder;
        desc.skinWidth = kSkin;
        desc.stepOffset = stepOffset;
        // The limit is a cosine, so a steeper allowed slope means a smaller number: 45 degrees
        // gives about 0.707.
        desc.slopeLimit = std::cos(slopeDegrees * 3.1415927f / 180.0f);
        // The descriptor takes a pointer; the hits belong to the fixture and so outlast the
        // controllers made here.
        desc.callback = &hits;
        return manager->CreateController(scene, desc);
    }
    // A static box of half extents h about c, turned by `degrees` about z.
    void StaticBox(Vec3 centre, Vec3 half, float degrees = 0.0f)
    {
        ShapeDesc box;
        box.dimensions = half;
        const ShapeDesc* shapes[] = {&box};
        ActorDesc actor;
        actor.globalPose.position = centre;
        const float a = degrees * 3.1415927f / 180.0f;
        // A turn about z as a quaternion uses half the angle: 60 degrees gives (0, 0, 0.5, 0.866).
        actor.globalPose.rotation = Quat {0.0f, 0.0f, std::sin(a / 2), std::cos(a / 2)};
        actor.shapes = shapes;
        actor.shapeCount = 1;
        ASSERT_NE(scene->CreateActor(actor), nullptr);
    }
    // `count` moves of dx along x, each pressed down by 0.05.
    uint32_t Walk(Controller& controller, float dx, int count)
    {
        // Move sets the flags afresh each time, so the result describes the last move only, and is
        // 0 for a count of 0.
        uint32_t flags = 0;
        for (int i = 0; i < count; ++i)
            controller.Move(V(dx, -0.05f, 0.0f), 0xFFFFFFFFu, 0.0f, flags);
        return flags;
    }

    ControllerManager* manager = nullptr;
    Hits hits;
};

TEST_F(ControllerTest, RefusesInvalidDescriptors)
{
    CapsuleControllerDesc desc;
    desc.radius = 0.3f;
    desc.height = 1.0f;
    EXPECT_TRUE(desc.IsValid());
    for (int field = 0; field < 5; ++field)
    {
        // A fresh copy each round, so exactly one field is negative and a refusal can only come
        // from that field.
        CapsuleControllerDesc bad = desc;
        (field == 0 ? bad.skinWidth : field == 1 ? bad.stepOffset : field == 2 ? bad.slopeLimit
                                                                : field == 3 ? bad.radius : bad.height) = -0.1f;
        EXPECT_FALSE(bad.IsValid()) << field;
        EXPECT_EQ(manager->CreateController(scene, bad), nullptr) << field;
    }
    EXPECT_EQ(manager->GetNbControllers(), 0);
}

TEST_F(ControllerTest, StopsAtAWallOneSkinShortAndStaysGrounded)
{
    Controller* controller = Make();
    ASSERT_NE(controller, nullptr);
    StaticBox(V(2.0f, 1.0f, 0.0f), V(0.5f, 1.0f, 2.0f)); // face at x = 1.5
    uint32_t flags = 0;
    // Asks for far more than the gap: the centre must stop at 1.5 - 0.3 - 0.08 = 1.12. The small
    // downward part makes the move touch the ground as well, hence both flags below.
    controller->Move(V(5.0f, -0.01f, 0.0f), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_EQ(flags, kControllerCollisionSides | kControllerCollisionDown);
    EXPECT_NEAR(controller->GetPosition().x, 1.5 - kRadius - kSkin, 2e-3);
    EXPECT_NEAR(controller->GetPosition().y, kRest, 2e-3);
    EXPECT_NEAR(controller->GetActor()->GetGlobalPosition().x, 1.5f - kRadius - kSkin, 2e-3f);
    // Ground contacts may be reported too, so the wall is picked out by its normal, which points
    // back along -x. The contact point lies on the face itself, not a skin away.
    bool wall = false;
    for (const ControllerShapeHit& hit : hits.hits)
        if (std::fabs(hit.worldNormal.x + 1.0f) < 1e-3f)
        {
            wall = true;
            EXPECT_NEAR(hit.worldPos.x, 1.5, 1e-3);
            EXPECT_EQ(hit.controller, controller);
        }
    EXPECT_TRUE(wall);
}

TEST_F(ControllerTest, SlidesAlongAWallItMeetsObliquely)
{
    Controller* controller = Make();
    // Reaches 20 either way along z, so a slide of 3 cannot run off its end.
    StaticBox(V(2.0f, 1.0f, 0.0f), V(0.5f, 1.0f, 20.0f));
    uint32_t flags = 0;
    controller->Move(V(3.0f, 0.0f, 3.0f), 0xFFFFFFFFu, 0.0f, flags);
    // The x part ends at the wall; the z part is kept whole.
    EXPECT_NEAR(controller->GetPosition().x, 1.5 - kRadius - kSkin, 2e-3);
    EXPECT_NEAR(controller->GetPosition().z, 3.0, 2e-3);
    EXPECT_TRUE(flags & kControllerCollisionSides);
}

TEST_F(ControllerTest, ClimbsAStepBelowTheOffsetOnly)
{
    struct Case
    {
        float step;
        bool climbs;
    } cases[] = {{0.25f, true}, {0.5f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        TearDown();
        SetUp();
        Controller* controller = Make();
        // Centred at half its height, the box stands on the ground with its top at the step height
        // and spans x = 2 to 4.
        StaticBox(V(3.0f, c.step / 2, 0.0f), V(1.0f, c.step / 2, 2.0f)); // face at x = 2
        // Forty moves of 0.1 ask for 4 in all, so a controller that climbs ends over the box and
        // not beyond it.
        const uint32_t flags = Walk(*controller, 0.1f, 40);
        EXPECT_TRUE(flags & kControllerCollisionDown);
        if (c.climbs)
        {
            EXPECT_NEAR(controller->GetPosition().y, c.step + kRest, 5e-3);
            EXPECT_GT(controller->GetPosition().x, 2.0);
        }
        else
        {
            EXPECT_NEAR(controller->GetPosition().y, kRest, 5e-3);
            // Stopped by the face, or by the step's edge met from the lifted
            // height (within the skin, never through the capsule itself).
            EXPECT_GT(controller->GetPosition().x, 2.0 - kRadius - kSkin - 5e-3);
            // With the lower bound this allows x from about 1.615 to 1.7.
            EXPECT_LT(controller->GetPosition().x, 2.0 - kRadius);
        }
    }
}

TEST_F(ControllerTest, WalksUpSlopesWithinTheLimitOnly)
{
    for (float degrees : {30.0f, 60.0f})
    {
        SCOPED_TRACE(degrees);
        TearDown();
        SetUp();
        Controller* controller = Make(45.0f);
        // A ramp whose top face rises from the ground at x = 2.
        const float a = degrees * 3.1415927f / 180.0f;
        const Vec3 normal = V(-std::sin(a), std::cos(a), 0.0f);
        // From the foot (2, 0) go half the length, 10, up the slope, then half the thickness, 0.5,
        // back against the normal. At 30 degrees the centre is about (10.91, 4.57), and the top
        // face starts exactly at the foot.
        StaticBox(V(2.0f + 10.0f * std::cos(a) - 0.5f * normal.x, 10.0f * std::sin(a) - 0.5f * normal.y, 0.0f),
                  V(10.0f, 0.5f, 2.0f), degrees);
        Walk(*controller, 0.05f, 80);
        const double x = controller->GetPosition().x, y = controller->GetPosition().y;
        if (degrees < 45.0f)
        {
            // The lower end sphere one radius and skin off the face.
            const double expected = (x - 2.0) * std::tan(a) + (kRadius + kSkin) / std::cos(a) + kCylinder / 2;
            // Shows the controller really got onto the ramp; the height formula holds only there.
            // At x = 3.5 on 30 degrees it gives 0.866 + 0.439 + 0.7 = 2.005, the skin distance
            // being divided by the cosine because it is measured vertically.
            EXPECT_GT(x, 3.0);
            EXPECT_NEAR(y, expected, 1e-2);
        }
        else
        {
            EXPECT_NEAR(y, kRest, 1e-2);
            EXPECT_LT(x, 2.0);
        }
    }
}

TEST_F(ControllerTest, FallsUntilItLandsAndReportsTheCeiling)
{
    Controller* controller = Make();
    controller->SetPosition(ExtendedVec3 {0.0, 5.0, 0.0});
    uint32_t flags = 0;
    // Falls from 5 to 4 through free space, so no flag is set and the tolerance can be tight.
    controller->Move(V(0.0f, -1.0f, 0.0f), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_NEAR(controller->GetPosition().y, 4.0, 1e-6);
    controller->Move(V(0.0f, -10.0f, 0.0f), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_EQ(flags, kControllerCollisionDown);
    EXPECT_NEAR(controller->GetPosition().y, kRest, 2e-3);
    StaticBox(V(0.0f, 3.0f, 0.0f), V(2.0f, 0.5f, 2.0f)); // underside at 2.5
    // The top of the capsule is at 2.08, leaving room below the box. The rise ends at 2.5 - 0.08 -
    // 0.3 - 0.7 = 1.42, and the earlier down flag must be gone.
    controller->Move(V(0.0f, 2.0f, 0.0f), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_EQ(flags, kControllerCollisionUp);
    EXPECT_NEAR(controller->GetPosition().y, 2.5 - kSkin - kRadius - kCylinder / 2, 2e-3);
}

TEST_F(ControllerTest, IgnoresGroupsOutsideTheMaskAndShortMoves)
{
    Controller* controller = Make();
    ShapeDesc box;
    box.dimensions = V(0.5f, 1.0f, 2.0f);
    box.group = 5;
    const ShapeDesc* shapes[] = {&box};
    ActorDesc actor;
    actor.globalPose.position = V(2.0f, 1.0f, 0.0f);
    actor.shapes = shapes;
    actor.shapeCount = 1;
    ASSERT_NE(scene->CreateActor(actor), nullptr);
    uint32_t flags = 0;
    // The move of 0.05 is shorter than the minimum distance of 0.1 passed here, so the position
    // must stay exactly where it was.
    controller->Move(V(0.05f, 0.0f, 0.0f), 0xFFFFFFFFu, 0.1f, flags);
    EXPECT_EQ(controller->GetPosition().x, 0.0);
    // The mask has every bit but that of group 5, so the controller passes straight through the
    // box at x = 1.5 to 2.5.
    controller->Move(V(5.0f, 0.0f, 0.0f), ~(1u << 5), 0.0f, flags);
    EXPECT_NEAR(controller->GetPosition().x, 5.0, 1e-6);
}
} // namespace kit_controller_tests
