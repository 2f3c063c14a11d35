// The character controller through its component: sizes from the scale,
// the trigger refusal, stored forms typed by hand in both byte orders, and
// moves against a wall checked against the scene's numbers (a new
// component without bounds fits radius 0.5 and height 2; with a skin of
// 0.08 it rests with its centre 1.08 above the ground and stops one skin
// short of a wall).

#include "PlatformLayers/PhysicsKit/PhysicsKitController.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace character_controller_tests
{
using namespace physicstest;

// The frame clock a move reads its delta time from.
class FrameTime : public TestTime
{
public:
    float GetDeltaTime() override { return delta; }
    float delta = 0.02f;
};

// The hits the probe heard.
size_t HitCount()
{
    size_t count = 0;
    for (const Delivery& delivery : Deliveries())
        count += delivery.message == "OnControllerColliderHit";
    return count;
}

class ControllerTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        SetTimeInterface(&m_Frame);
    }
    CharacterController& NewController(const Vector3f& position)
    {
        Kavio::GameObject& go = NewObject("walker", position);
        CharacterController& controller = Add<CharacterController>(go);
        return controller;
    }
    void Wall(float face)
    {
        PhysicsKit::ShapeDesc box;
        box.dimensions = PhysicsKit::Vec3 {0.5f, 2.0f, 5.0f};
        const PhysicsKit::ShapeDesc* shapes[] = {&box};
        PhysicsKit::ActorDesc desc;
        desc.globalPose.position = PhysicsKit::Vec3 {face + 0.5f, 2.0f, 0.0f};
        desc.shapes = shapes;
        desc.shapeCount = 1;
        ASSERT_NE(scene->CreateActor(desc), nullptr);
    }
    FrameTime m_Frame;
};

TEST_F(ControllerTest, KitSizesFollowTheLossyScaleAndNeverFallBelowTheMinimum)
{
    CharacterController& controller = NewController(Vector3f(0, 1.08f, 0));
    ASSERT_NE(controller.GetKitController(), nullptr);
    controller.SetRadius(0.3f);
    controller.SetHeight(0.5f);
    float r = 0, h = 0;
    controller.ComputeKitRadiusAndHeight(r, h);
    EXPECT_FLOAT_EQ(r, 0.3f);
    EXPECT_FLOAT_EQ(h, 0.00001f);
    EXPECT_FLOAT_EQ(controller.GetKitController()->GetHeight(), 0.00001f);
    controller.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2, 1, -3));
    controller.ComputeKitRadiusAndHeight(r, h);
    EXPECT_FLOAT_EQ(r, 0.9f);
    EXPECT_FLOAT_EQ(controller.GetKitController()->GetRadius(), 0.9f);
    // Bounds: centre, extents (r, h/2 + r, r).
    controller.SetHeight(4.0f);
    const AABB bounds = controller.GetBounds();
    EXPECT_NEAR(bounds.GetExtent().x, 0.9f, 1e-6f);
    EXPECT_NEAR(bounds.GetExtent().y, (4.0f - 1.8f) / 2 + 0.9f, 1e-5f);
}

TEST_F(ControllerTest, IsNeverATrigger)
{
    CharacterController& controller = NewController(Vector3f::zero);
    controller.SetIsTrigger(true);
    EXPECT_EQ(m_Log.Count("A Character Controller cannot be a trigger."), 1u);
    EXPECT_FALSE(controller.GetIsTrigger());
    controller.SetIsTrigger(false);
    EXPECT_EQ(m_Log.Count("A Character Controller cannot be a trigger."), 1u);
}

// The stored form: the component's game object, the version-2 fields.
std::vector<UInt8> StoredController(bool big, float slope)
{
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject
    PutU32(b, 0, big);
    for (float f : {1.5f, 0.4f, slope, 0.35f, 0.1f, 0.01f, 0.0f, 0.9f, -0.25f})
        PutF32(b, f, big);
    return b;
}

TEST_F(ControllerTest, StoredFormsReadInBothByteOrdersAndOldSlopesClampTo45)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        CharacterController& controller =
            *static_cast<CharacterController*>(Object::Produce(ClassID::CharacterController, 0, kMemPhysics,
                                                               kCreateObjectDefault));
        controller.Reset();
        const std::vector<UInt8> bytes = StoredController(big, 80.0f);
        ASSERT_EQ(ReadStreamed(controller, bytes, big), bytes.size());
        EXPECT_EQ(controller.GetHeight(), 1.5f);
        EXPECT_EQ(controller.GetRadius(), 0.4f);
        EXPECT_EQ(controller.GetSlopeLimit(), 80.0f);
        EXPECT_EQ(controller.GetStepOffset(), 0.35f);
        EXPECT_EQ(controller.GetSkinWidth(), 0.1f);
        EXPECT_EQ(controller.GetMinMoveDistance(), 0.01f);
        EXPECT_EQ(controller.GetCenter().z, -0.25f);
        if (!big)
        {
            std::vector<UInt8> written;
            WriteObjectToBytes(controller, written);
            EXPECT_EQ(written, bytes);
        }
        TypeTree stored;
        BuildObjectTypeTree(controller, stored, 0);
        EXPECT_EQ(stored.m_Version, 2);
        ASSERT_EQ(Child(stored, "m_IsTrigger"), nullptr);
        ReadSafe(controller, bytes, stored, big);
        EXPECT_EQ(controller.GetSlopeLimit(), 80.0f);
        stored.m_Version = 1;
        ReadSafe(controller, bytes, stored, big);
        EXPECT_EQ(controller.GetSlopeLimit(), 45.0f);
    }
}

TEST_F(ControllerTest, SimpleMoveIntoAWallStaysGroundedWithTheVelocityTravelled)
{
    Ground();
    Wall(1.0f);
    Kavio::GameObject& go = NewObject("walker", Vector3f(0, 1.08f, 0));
    AddComponent(go, kProbeClassID);
    CharacterController& controller = Add<CharacterController>(go);
    Transform& transform = *go.QueryTransform();
    // The first call finds no ground yet; later calls walk at 5 units/s.
    controller.SimpleMove(Vector3f(5, 0, 0));
    EXPECT_TRUE(controller.IsGrounded());
    for (int i = 0; i < 20; ++i)
    {
        const Vector3f before = transform.GetPosition();
        Deliveries().clear();
        const bool grounded = controller.SimpleMove(Vector3f(5, 0, 0));
        const Vector3f after = transform.GetPosition();
        EXPECT_TRUE(grounded);
        EXPECT_NEAR(controller.GetVelocity().x, (after.x - before.x) / 0.02f, 1e-3f);
        EXPECT_GE(HitCount(), 1u); // the ground at least
    }
    const float stop = 1.0f - 0.5f - 0.08f;
    EXPECT_NEAR(transform.GetPosition().x, stop, 3e-3f);
    EXPECT_NEAR(transform.GetPosition().y, 1.08f, 3e-3f);
    EXPECT_TRUE(controller.GetCollisionFlags() & 1u);
    // Pressed against the wall it no longer travels, whatever was asked.
    controller.SimpleMove(Vector3f(5, 0, 0));
    EXPECT_NEAR(controller.GetVelocity().x, 0.0f, 0.05f);
}

TEST_F(ControllerTest, AirborneSimpleMoveKeepsTheLastGroundedSpeed)
{
    Ground();
    CharacterController& controller = NewController(Vector3f(0, 1.08f, 0));
    Transform& transform = *controller.GetGameObject().QueryTransform();
    controller.SimpleMove(Vector3f(1, 0, 0));
    controller.SimpleMove(Vector3f(1, 0, 0));
    const float x = transform.GetPosition().x;
    EXPECT_NEAR(x, 0.02f, 1e-4f);
    transform.SetPosition(Vector3f(x, 10.0f, 0)); // a teleport: falling from rest
    // Still grounded by the last move: this speed is taken, then kept.
    controller.SimpleMove(Vector3f(-7, 0, 0));
    EXPECT_FALSE(controller.IsGrounded());
    controller.SimpleMove(Vector3f(3, 0, 0));
    EXPECT_FALSE(controller.IsGrounded());
    EXPECT_NEAR(transform.GetPosition().x, x - 2 * 7 * 0.02f, 1e-4f);
    // The fall speed grows by g dt each call: g dt dt (1 + 2).
    EXPECT_NEAR(transform.GetPosition().y, 10.0f - 9.81f * 0.02f * 0.02f * 3, 1e-4f);
}

TEST_F(ControllerTest, DisablingTheComponentInAHitHandlerEndsTheHits)
{
    Ground();
    Wall(0.5f);
    Kavio::GameObject& go = NewObject("walker", Vector3f(0, 1.08f, 0));
    AddComponent(go, kProbeClassID);
    CharacterController& controller = Add<CharacterController>(go);
    Transform& transform = *go.QueryTransform();
    // Touching the ground and the wall: two hits without the handler's act.
    controller.Move(Vector3f(1, -0.01f, 0));
    ASSERT_GE(HitCount(), 2u);
    Deliveries().clear();
    ProbeAction() = [&](Object&, const std::string&) { controller.SetEnabled(false); };
    const Vector3f before = transform.GetPosition();
    const uint32_t flags = controller.Move(Vector3f(-0.5f, -0.01f, 0));
    EXPECT_EQ(HitCount(), 1u);
    EXPECT_EQ(controller.GetKitController(), nullptr);
    EXPECT_NE(flags, 0u);
    // The transform stays where it was.
    EXPECT_EQ(transform.GetPosition().x, before.x);
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
}
} // namespace character_controller_tests

namespace character_controller_tests
{
// A step of `height` whose face stands at x = 1; the walker (radius 0.5)
// presses on it 40 times by 0.1 along x. A rounded foot meets the step's
// edge first: the edge is no slope, and what stands higher above the foot
// than the step offset is not climbed.
TEST_F(ControllerTest, TheStepOffsetSetterDecidesWhichStepsAreClimbed)
{
    struct Case
    {
        float step, offset;
        bool climbs;
    } cases[] = {{0.25f, 0.3f, true}, {0.5f, 0.3f, false}, {0.25f, 0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.offset);
        TearDown();
        SetUp();
        Ground();
        PhysicsKit::ShapeDesc box;
        box.dimensions = PhysicsKit::Vec3 {5.0f, c.step / 2, 3.0f};
        const PhysicsKit::ShapeDesc* shapes[] = {&box};
        PhysicsKit::ActorDesc desc;
        desc.globalPose.position = PhysicsKit::Vec3 {6.0f, c.step / 2, 0.0f};
        desc.shapes = shapes;
        desc.shapeCount = 1;
        ASSERT_NE(scene->CreateActor(desc), nullptr);
        CharacterController& controller = NewController(Vector3f(0, 1.08f, 0));
        controller.SetStepOffset(c.offset);
        for (int i = 0; i < 40; ++i)
            controller.Move(Vector3f(0.1f, -0.05f, 0));
        const Vector3f at = controller.GetGameObject().QueryTransform()->GetPosition();
        EXPECT_NEAR(at.y, c.climbs ? 1.08f + c.step : 1.08f, 5e-3f);
        if (c.climbs)
            EXPECT_GT(at.x, 1.0f);
        else // before the face, its foot against the face or the edge
            EXPECT_LT(at.x, 1.0f - 0.45f);
    }
}
} // namespace character_controller_tests


namespace character_controller_tests
{
// Root motion: x and z as given, y blended by the gravity weight between
// the fall (vertical speed x dt) and the animation's own; the rotation set
// and the record marked applied. A disabled component leaves it alone.
TEST_F(ControllerTest, RootMotionMovesByTheDeltaWithTheWeightedFall)
{
    CharacterController& controller = NewController(Vector3f(0, 10, 0));
    Transform& transform = *controller.GetGameObject().QueryTransform();
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.1f, 0.2f, -0.3f);
    motion.targetRotation = Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    motion.gravityWeight = 0.25f;
    MessageData data;
    data.kind = kMessageRootMotion;
    data.value = reinterpret_cast<intptr_t>(&motion);
    controller.GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    const float fall = -9.81f * 0.02f * 0.02f;
    EXPECT_NEAR(transform.GetPosition().x, 0.1f, 1e-5f);
    EXPECT_NEAR(transform.GetPosition().y, 10.0f + 0.25f * fall + 0.75f * 0.2f, 1e-5f);
    EXPECT_NEAR(transform.GetPosition().z, -0.3f, 1e-5f);
    EXPECT_NEAR(transform.GetRotation().y, 0.70710678f, 1e-5f);
    controller.SetEnabled(false);
    RootMotionData ignored;
    ignored.deltaPosition = Vector3f(5, 0, 0);
    data.value = reinterpret_cast<intptr_t>(&ignored);
    controller.GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
    EXPECT_FALSE(ignored.didApply);
    EXPECT_NEAR(transform.GetPosition().x, 0.1f, 1e-5f);
}
} // namespace character_controller_tests
