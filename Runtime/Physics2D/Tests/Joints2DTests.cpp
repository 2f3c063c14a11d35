// The 2D joints: creation and its checks, the self-connection warning, the
// lifecycle events, anchors and scale, each class's clamps and definition
// values against the documented numbers, live changes, the limits' order, poses
// after stepping against hand-worked bounds, and the older stored forms read
// through stored type trees in both byte orders.

#include <cmath>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace physics2dtest
{
namespace
{
class Joint2DTest : public Physics2DTest
{
protected:
    // A game object with a dynamic rigid body (no collider) and the joint.
    template <class T>
    T& NewJoint(const char* name, const Vector3f& position, Rigidbody2D** body = nullptr)
    {
        Kavio::GameObject& go = NewObject(name, position);
        Rigidbody2D& own = Add<Rigidbody2D>(go);
        if (body)
            *body = &own;
        return Add<T>(go);
    }
    Rigidbody2D& NewBody(const char* name, const Vector3f& position) { return Add<Rigidbody2D>(NewObject(name, position)); }
    static const TypeTree* Child(const TypeTree& tree, const char* name)
    {
        for (const TypeTree& child : tree.m_Children)
            if (child.m_Name == name)
                return &child;
        return nullptr;
    }
    static TypeTree* Child(TypeTree& tree, const char* name)
    {
        for (TypeTree& child : tree.m_Children)
            if (child.m_Name == name)
                return &child;
        return nullptr;
    }
    // The joint part shared by every concrete joint's stored form: game
    // object (0, 0), enabled and padding, collide-connected and padding, no
    // connected body, anchor (1, 0), connected anchor (0, 2).
    static std::vector<UInt8> JointPrefix(bool bigEndian)
    {
        std::vector<UInt8> bytes = Bytes({0, 0}, bigEndian);
        bytes.insert(bytes.end(), {1, 0, 0, 0, 0, 0, 0, 0});
        const std::vector<UInt8> rest = Bytes({0, 0, 0x3F800000, 0, 0, 0x40000000}, bigEndian);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    }
    static void Append(std::vector<UInt8>& bytes, const std::vector<UInt8>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
};
} // namespace

TEST_F(Joint2DTest, AJointConnectedToItsOwnBodyWarnsWithTheNameAndMakesNoJoint)
{
    Rigidbody2D* body = nullptr;
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Pendulum", Vector3f(0, 0, 0), &body);
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_EQ(hinge.GetJoint()->GetBodyB(), GetPhysics2DGroundBody());
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(body));
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    EXPECT_EQ(m_Log.Count("Cannot create 2D joint on 'Pendulum' as it connects to itself.\n"), 1u);
    // Every creation attempt warns again.
    hinge.SetEnabled(false);
    hinge.SetEnabled(true);
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    EXPECT_EQ(m_Log.Count("Cannot create 2D joint on 'Pendulum' as it connects to itself."), 2u);
}

TEST_F(Joint2DTest, TheJointFollowsTheComponentsStateAndItsBodies)
{
    DistanceJoint2D& joint = NewJoint<DistanceJoint2D>("Rod", Vector3f(0, 0, 0));
    Rigidbody2D& other = NewBody("Other", Vector3f(3, 0, 0));
    joint.SetEnabled(false);
    EXPECT_EQ(joint.GetJoint(), nullptr);
    // Set on a disabled joint: stored, no joint; enabling uses the values.
    joint.SetCollideConnected(true);
    joint.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    joint.SetAnchor(Vector2f(0.5f, 0.0f));
    EXPECT_EQ(joint.GetJoint(), nullptr);
    joint.SetEnabled(true);
    ASSERT_NE(joint.GetJoint(), nullptr);
    EXPECT_TRUE(joint.GetJoint()->GetCollideConnected());
    EXPECT_EQ(joint.GetJoint()->GetBodyB(), other.GetBody());
    EXPECT_EQ(joint.GetJoint()->GetAnchorA(), b2Vec2(0.5f, 0.0f));
    EXPECT_EQ(Box2DAdapter::GetUserData<Object>(joint.GetJoint()), static_cast<Object*>(&joint));

    // Destroying the connected body destroys the joint; enabling it again
    // puts it on the ground body.
    DestroyObjectChecked(&other.GetGameObject(), true);
    EXPECT_EQ(joint.GetJoint(), nullptr);
    joint.SetEnabled(false);
    joint.SetEnabled(true);
    ASSERT_NE(joint.GetJoint(), nullptr);
    EXPECT_EQ(joint.GetJoint()->GetBodyB(), GetPhysics2DGroundBody());

    // An inactive game object has no joint.
    joint.GetGameObject().SetActive(false);
    EXPECT_EQ(joint.GetJoint(), nullptr);
}

TEST_F(Joint2DTest, AnchorsTakeTheBodiesScaleButNotOnTheGroundBody)
{
    Rigidbody2D* own = nullptr;
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Scaled", Vector3f(0, 0, 0), &own);
    own->GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2, 3, 1));
    hinge.SetAnchor(Vector2f(1, 1));
    hinge.SetConnectedAnchor(Vector2f(4, 5));
    ASSERT_NE(hinge.GetJoint(), nullptr);
    const b2RevoluteJoint& revolute = *static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    EXPECT_EQ(revolute.GetLocalAnchorA(), b2Vec2(2, 3));
    EXPECT_EQ(revolute.GetLocalAnchorB(), b2Vec2(4, 5));

    Rigidbody2D& other = NewBody("Other", Vector3f(1, 1, 0));
    other.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(0.5f, 4, 1));
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    EXPECT_EQ(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetLocalAnchorB(), b2Vec2(2, 20));

    // A non-finite anchor is reset by the check, the other one is not.
    hinge.SetAnchor(Vector2f(INFINITY, 0));
    hinge.CheckConsistency();
    EXPECT_EQ(hinge.GetAnchor(), Vector2f(0, 0));
    EXPECT_EQ(hinge.GetConnectedAnchor(), Vector2f(4, 5));
}

// A bar hanging from the ground at the world origin (the anchor 1 above its
// centre), set turning at 20 rad/s, 1146 degrees a second: a hinge limited
// to [-30, 30] keeps its angle inside, to within a degree, at every step.
TEST_F(Joint2DTest, AHingeSwungHardStaysWithinItsLimits)
{
    Rigidbody2D* body = nullptr;
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Bar", Vector3f(0, -1, 0), &body);
    Add<BoxCollider2D>(body->GetGameObject()).SetSize(Vector2f(0.2f, 2.0f));
    hinge.SetAnchor(Vector2f(0, 1));
    JointAngleLimit2D limits;
    limits.m_LowerAngle = -30.0f;
    limits.m_UpperAngle = 30.0f;
    hinge.SetLimits(limits);
    EXPECT_TRUE(hinge.GetUseLimits());
    body->SetAngularVelocity(1146.0f);
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 150; ++i)
    {
        Step();
        const float rotation = body->GetRotation();
        lowest = std::min(lowest, rotation);
        highest = std::max(highest, rotation);
        // The anchor stays at the pivot.
        const Vector2f pivot = body->GetRelativePoint(Vector2f(0, 1));
        EXPECT_NEAR(pivot.x, 0.0f, 0.01f) << i;
        EXPECT_NEAR(pivot.y, 0.0f, 0.01f) << i;
    }
    EXPECT_LE(highest, 31.0f);
    EXPECT_GE(lowest, -31.0f);
    EXPECT_GT(highest, 29.0f);
    EXPECT_NEAR(hinge.GetJointAngle(), -body->GetRotation(), 1e-3f);
}

TEST_F(Joint2DTest, HingeLimitsReachTheLibraryInOrderAndMotorsInRadians)
{
    Rigidbody2D* body = nullptr;
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Hinge", Vector3f(0, 0, 0), &body);
    JointAngleLimit2D limits;
    limits.m_LowerAngle = 90.0f;
    limits.m_UpperAngle = -90.0f;
    hinge.SetEnabled(false);
    hinge.SetLimits(limits);
    hinge.SetEnabled(true);
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->IsLimitEnabled());
    EXPECT_FLOAT_EQ(joint->GetLowerLimit(), -90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint->GetUpperLimit(), 90.0f * 0.017453292f);
    // Set on the live joint the values stay stored as given and reach the
    // library lower first, as at creation.
    limits.m_LowerAngle = 60.0f;
    limits.m_UpperAngle = -45.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetJoint(), joint);
    EXPECT_EQ(hinge.GetLimits().m_LowerAngle, 60.0f);
    EXPECT_FLOAT_EQ(joint->GetLowerLimit(), -45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint->GetUpperLimit(), 60.0f * 0.017453292f);

    JointMotor2D motor;
    motor.m_MotorSpeed = 180.0f;
    motor.m_MaximumMotorForce = -5.0f;
    EXPECT_FALSE(hinge.GetUseMotor());
    hinge.SetMotor(motor);
    EXPECT_TRUE(hinge.GetUseMotor());
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_EQ(joint->GetMotorSpeed(), 3.1415927f);
    EXPECT_EQ(hinge.GetMotor().m_MaximumMotorForce, 0.0f);
    EXPECT_EQ(joint->GetMaxMotorTorque(), 0.0f);
    hinge.SetUseMotor(false);
    EXPECT_FALSE(joint->IsMotorEnabled());
}

TEST_F(Joint2DTest, ReadingsAndReactionsAreZeroWithoutAJointOrForTinySteps)
{
    Rigidbody2D* body = nullptr;
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Hanging", Vector3f(1, -1, 0), &body);
    hinge.SetAnchor(Vector2f(-1, 1));
    Step(10);
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_NE(hinge.GetJointSpeed(), 0.0f);
    EXPECT_EQ(hinge.GetReactionForce(0.00005f), Vector2f(0, 0));
    EXPECT_EQ(hinge.GetReactionTorque(0.00005f), 0.0f);
    EXPECT_EQ(hinge.GetMotorTorque(0.00005f), 0.0f);
    const b2Vec2 library = hinge.GetJoint()->GetReactionForce(50.0f);
    EXPECT_EQ(hinge.GetReactionForce(0.02f), Vector2f(library.x, library.y));
    EXPECT_NE(library.y, 0.0f);

    hinge.SetEnabled(false);
    EXPECT_EQ(hinge.GetJointAngle(), 0.0f);
    EXPECT_EQ(hinge.GetJointSpeed(), 0.0f);
    EXPECT_EQ(hinge.GetReferenceAngle(), 0.0f);
    EXPECT_EQ(hinge.GetLimitState(), 0);
    EXPECT_EQ(hinge.GetReactionForce(0.02f), Vector2f(0, 0));

    // A wheel without a connected body has no joint at all.
    WheelJoint2D& wheel = NewJoint<WheelJoint2D>("Wheel", Vector3f(5, 0, 0));
    EXPECT_EQ(wheel.GetJoint(), nullptr);
    EXPECT_EQ(wheel.GetJointTranslation(), 0.0f);
    EXPECT_EQ(wheel.GetJointSpeed(), 0.0f);
    SliderJoint2D& slider = NewJoint<SliderJoint2D>("Slider", Vector3f(9, 0, 0));
    slider.SetEnabled(false);
    EXPECT_EQ(slider.GetJointTranslation(), 0.0f);
    EXPECT_EQ(slider.GetMotorForce(0.02f), 0.0f);
}

TEST_F(Joint2DTest, HingeLimitStatesFollowTheAngle)
{
    Rigidbody2D* body = nullptr;
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Turning", Vector3f(0, 0, 0), &body);
    m_Settings->SetGravity(Vector2f(0, 0));
    JointAngleLimit2D limits;
    limits.m_LowerAngle = -10.0f;
    limits.m_UpperAngle = 10.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetLimitState(), 0);
    body->SetAngularVelocity(-300.0f);
    Step(20);
    EXPECT_EQ(hinge.GetLimitState(), 2) << hinge.GetJointAngle();
    body->SetAngularVelocity(300.0f);
    Step(20);
    EXPECT_EQ(hinge.GetLimitState(), 1) << hinge.GetJointAngle();
    limits.m_UpperAngle = -10.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetLimitState(), 3);
}

TEST_F(Joint2DTest, DistancesAreClampedAndChangeTheLiveJointInPlace)
{
    DistanceJoint2D& rod = NewJoint<DistanceJoint2D>("Rod", Vector3f(0, 0, 0));
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(rod.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetLength(), 1.0f);
    EXPECT_EQ(joint->GetMinLength(), 1.0f);
    EXPECT_EQ(joint->GetMaxLength(), 1.0f);
    rod.SetDistance(0.0f);
    EXPECT_EQ(rod.GetDistance(), 0.005f);
    rod.SetDistance(2000000.0f);
    EXPECT_EQ(rod.GetDistance(), 1000000.0f);
    EXPECT_EQ(rod.GetJoint(), joint);
    EXPECT_EQ(joint->GetLength(), 1000000.0f);
    EXPECT_EQ(joint->GetMinLength(), 1000000.0f);
    rod.SetDistance(3.0f);
    EXPECT_EQ(joint->GetMaxLength(), 3.0f);

    // The flag changes the kind: a rebuilt joint with no minimum.
    rod.SetMaxDistanceOnly(true);
    ASSERT_NE(rod.GetJoint(), nullptr);
    joint = static_cast<b2DistanceJoint*>(rod.GetJoint());
    EXPECT_EQ(joint->GetMaxLength(), 3.0f);
    EXPECT_LT(joint->GetMinLength(), 0.01f);
    rod.SetDistance(4.0f);
    EXPECT_EQ(rod.GetJoint(), joint);
    EXPECT_EQ(joint->GetMaxLength(), 4.0f);
}

// Anchors 2 apart along x, no gravity. A rope lets the body come closer but
// holds it at 2 when it moves away; a rod holds it at 2 both ways.
TEST_F(Joint2DTest, ARopeLetsTheAnchorsComeCloserButNotFurther)
{
    m_Settings->SetGravity(Vector2f(0, 0));
    for (bool rope : {true, false})
    {
        SCOPED_TRACE(rope ? "rope" : "rod");
        Rigidbody2D* body = nullptr;
        DistanceJoint2D& joint = NewJoint<DistanceJoint2D>(rope ? "Rope" : "Rod", Vector3f(2, rope ? 10.0f : 20.0f, 0), &body);
        joint.SetConnectedAnchor(Vector2f(0, rope ? 10.0f : 20.0f));
        joint.SetDistance(2.0f);
        joint.SetMaxDistanceOnly(rope);
        joint.SetEnabled(false);
        joint.SetEnabled(true);
        body->SetVelocity(Vector2f(-1, 0));
        Step(25);
        const float closer = body->GetPosition().x;
        body->SetVelocity(Vector2f(5, 0));
        Step(25);
        const float after = body->GetPosition().x;
        if (rope)
            EXPECT_NEAR(closer, 2.0f - 0.5f, 0.01f);
        else
            EXPECT_NEAR(closer, 2.0f, 0.01f);
        EXPECT_NEAR(after, 2.0f, 0.01f);
    }
}

// A body of mass 1 hanging 1 below a ground anchor under gravity 9.81: a
// spring of frequency 0 holds it at 1 like a rod; one of 1 Hz (stiffness
// (2 pi)^2 = 39.5) stretches by about 9.81 / 39.5 = 0.25 at rest.
TEST_F(Joint2DTest, ASpringOfFrequencyZeroIsRigid)
{
    for (float frequency : {0.0f, 1.0f})
    {
        SCOPED_TRACE(frequency);
        const float x = 10.0f * frequency;
        Rigidbody2D* body = nullptr;
        SpringJoint2D& spring = NewJoint<SpringJoint2D>("Spring", Vector3f(x, -1, 0), &body);
        spring.SetConnectedAnchor(Vector2f(x, 0));
        spring.SetDampingRatio(1.5f);
        EXPECT_EQ(spring.GetDampingRatio(), 1.0f);
        spring.SetFrequency(frequency);
        Step(250);
        if (frequency == 0.0f)
            EXPECT_NEAR(body->GetPosition().y, -1.0f, 0.005f);
        else
            EXPECT_NEAR(body->GetPosition().y, -1.0f - 9.81f / (4.0f * float(M_PI * M_PI)), 0.02f);
    }
}

// The own body (kinematic, turned by 30 degrees) holds a slider of angle
// 90: the connected body, pulled by gravity, moves only along the own
// body's y axis, (-sin 30, cos 30) in the world.
TEST_F(Joint2DTest, ASliderOfAngleNinetySlidesAlongItsBodysYAxis)
{
    Rigidbody2D* own = nullptr;
    SliderJoint2D& slider = NewJoint<SliderJoint2D>("Rail", Vector3f(0, 0, 0), &own);
    own->SetIsKinematic(true);
    own->GetGameObject().QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 0, float(M_PI / 6.0))));
    Rigidbody2D& car = NewBody("Car", Vector3f(0, 0, 0));
    slider.SetConnectedBody(PPtr<Rigidbody2D>(&car));
    slider.SetAngle(90.0f);
    ASSERT_NE(slider.GetJoint(), nullptr);
    EXPECT_NEAR(slider.GetReferenceAngle(), -30.0f, 1e-3f);
    Step(30);
    const Vector2f p = car.GetPosition();
    EXPECT_LT(p.y, -0.1f);
    // On the line through the origin along (-0.5, 0.866), and at the angle
    // it had to the rail when the joint was made.
    EXPECT_NEAR(p.x * 0.8660254f + p.y * 0.5f, 0.0f, 1e-3f);
    EXPECT_NEAR(car.GetRotation(), 0.0f, 1e-2f);
    EXPECT_NEAR(slider.GetJointTranslation(), -std::sqrt(p.x * p.x + p.y * p.y), 1e-3f);

    // Limits of (2, -2) hold it between -2 and 2 (stored as given, ordered
    // for the library), at creation and live.
    JointTranslationLimits2D limits;
    limits.m_LowerTranslation = 2.0f;
    limits.m_UpperTranslation = -2.0f;
    slider.SetLimits(limits);
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(slider.GetJoint());
    EXPECT_EQ(joint->GetLowerLimit(), -2.0f);
    EXPECT_EQ(joint->GetUpperLimit(), 2.0f);
    EXPECT_EQ(slider.GetLimits().m_LowerTranslation, 2.0f);
    slider.SetEnabled(false);
    slider.SetEnabled(true);
    joint = static_cast<b2PrismaticJoint*>(slider.GetJoint());
    EXPECT_EQ(joint->GetLowerLimit(), -2.0f);
    Step(100);
    EXPECT_NEAR(slider.GetJointTranslation(), -2.0f, 0.01f);
    EXPECT_EQ(slider.GetLimitState(), 1);

    // A motor speed of 57.29578 reaches the library as 1; a maximum force
    // of -5 is stored as 0.
    JointMotor2D motor;
    motor.m_MotorSpeed = 57.29578f;
    motor.m_MaximumMotorForce = -5.0f;
    slider.SetMotor(motor);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 1.0f);
    EXPECT_EQ(slider.GetMotor().m_MaximumMotorForce, 0.0f);
    EXPECT_TRUE(slider.GetUseMotor());
}

TEST_F(Joint2DTest, AWheelsMotorForceIsStoredAsGivenUntilTheCheck)
{
    Rigidbody2D* own = nullptr;
    WheelJoint2D& wheel = NewJoint<WheelJoint2D>("Axle", Vector3f(0, 0, 0), &own);
    Rigidbody2D& tyre = NewBody("Tyre", Vector3f(0, -1, 0));
    wheel.SetConnectedBody(PPtr<Rigidbody2D>(&tyre));
    ASSERT_NE(wheel.GetJoint(), nullptr);
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(wheel.GetJoint());
    // The default suspension: angle 90, the own body's y axis.
    EXPECT_NEAR(joint->GetLocalAxisA().x, 0.0f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAxisA().y, 1.0f, 1e-6f);
    EXPECT_GT(joint->GetStiffness(), 0.0f);

    JointMotor2D motor;
    motor.m_MotorSpeed = 90.0f;
    motor.m_MaximumMotorForce = -5.0f;
    wheel.SetMotor(motor);
    EXPECT_EQ(wheel.GetMotor().m_MaximumMotorForce, -5.0f);
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 90.0f * 0.017453292f);
    // The library never takes a negative maximum: it would turn the wheel
    // with a constant torque whatever the speed.
    EXPECT_EQ(joint->GetMaxMotorTorque(), 0.0f);
    wheel.CheckConsistency();
    EXPECT_EQ(wheel.GetMotor().m_MaximumMotorForce, 0.0f);

    // The suspension is stored as given and re-creates the joint.
    JointSuspension2D suspension;
    suspension.m_Angle = 0.0f;
    suspension.m_Frequency = 0.0f;
    suspension.m_DampingRatio = 3.0f;
    wheel.SetSuspension(suspension);
    EXPECT_EQ(wheel.GetSuspension().m_DampingRatio, 3.0f);
    joint = static_cast<b2WheelJoint*>(wheel.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->GetLocalAxisA().x, 1.0f, 1e-6f);
    EXPECT_EQ(joint->GetStiffness(), 0.0f);
}

// Older data through the reader that compares stored type trees: a slider
// of class version 1 measured its angle from the y axis; a suspension of
// version 1 stored its axis as a vector.
TEST_F(Joint2DTest, OlderSliderAndSuspensionDataReadInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const UInt32 flags = bigEndian ? UInt32(kTransferSwapEndian) : 0u;

        SliderJoint2D& slider = *static_cast<SliderJoint2D*>(
            Object::Produce(ClassID::SliderJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
        TypeTree sliderTree;
        BuildTypeTree(slider, sliderTree);
        ASSERT_EQ(sliderTree.m_Version, 2);
        // Angle 0, use motor, motor (10, 20), no limits, limits (-1, 1).
        std::vector<UInt8> bytes = JointPrefix(bigEndian);
        Append(bytes, Bytes({0}, bigEndian));
        bytes.insert(bytes.end(), {1, 0, 0, 0});
        Append(bytes, Bytes({0x41200000, 0x41A00000}, bigEndian));
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        Append(bytes, Bytes({0xBF800000, 0x3F800000}, bigEndian));
        EXPECT_EQ(SafeReadFromBytes(bytes, sliderTree, slider, flags), bytes.size());
        EXPECT_EQ(slider.GetAngle(), 0.0f);
        EXPECT_EQ(slider.GetAnchor(), Vector2f(1, 0));
        EXPECT_EQ(slider.GetConnectedAnchor(), Vector2f(0, 2));
        EXPECT_TRUE(slider.GetUseMotor());
        EXPECT_EQ(slider.GetMotor().m_MaximumMotorForce, 20.0f);
        EXPECT_EQ(slider.GetLimits().m_LowerTranslation, -1.0f);
        TypeTree versionOne = sliderTree;
        versionOne.m_Version = 1;
        EXPECT_EQ(SafeReadFromBytes(bytes, versionOne, slider, flags), bytes.size());
        EXPECT_EQ(slider.GetAngle(), 90.0f);

        // Wheel: suspension (damping 0.5, frequency 3, axis), no motor use,
        // motor (0, 100).
        WheelJoint2D& wheel = *static_cast<WheelJoint2D*>(
            Object::Produce(ClassID::WheelJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
        TypeTree wheelTree;
        BuildTypeTree(wheel, wheelTree);
        TypeTree* suspension = Child(wheelTree, "m_Suspension");
        ASSERT_NE(suspension, nullptr);
        EXPECT_EQ(suspension->m_Version, 2);
        suspension->m_Version = 1;
        suspension->m_ByteSize = 16;
        TypeTree* angle = Child(*suspension, "m_Angle");
        ASSERT_NE(angle, nullptr);
        *angle = *Child(wheelTree, "m_Anchor");
        angle->m_Name = "m_LocalAxis";
        angle->m_Father = suspension;
        const uint32_t nan = 0x7FC00000;
        for (auto [x, y, expected] : {std::tuple {0u, 0x3F800000u, 90.0f}, {0x3F800000u, 0u, 0.0f}, {nan, 0u, 90.0f},
                                      {0xBF800000u, 0u, 180.0f}})
        {
            std::vector<UInt8> wheelBytes = JointPrefix(bigEndian);
            Append(wheelBytes, Bytes({0x3F000000, 0x40400000, x, y}, bigEndian));
            wheelBytes.insert(wheelBytes.end(), {0, 0, 0, 0});
            Append(wheelBytes, Bytes({0, 0x42C80000}, bigEndian));
            EXPECT_EQ(SafeReadFromBytes(wheelBytes, wheelTree, wheel, flags), wheelBytes.size());
            EXPECT_FLOAT_EQ(wheel.GetSuspension().m_Angle, expected) << x << " " << y;
            EXPECT_EQ(wheel.GetSuspension().m_Frequency, 3.0f);
            EXPECT_EQ(wheel.GetMotor().m_MaximumMotorForce, 100.0f);
        }
    }
}

// The current stored forms through the streamed reader, typed from the
// field lists.
TEST_F(Joint2DTest, StoredJointsReadInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        DistanceJoint2D& distance = *static_cast<DistanceJoint2D*>(
            Object::Produce(ClassID::DistanceJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<UInt8> bytes = JointPrefix(bigEndian);
        Append(bytes, Bytes({0x40A00000}, bigEndian));
        bytes.insert(bytes.end(), {1, 0, 0, 0});
        ASSERT_TRUE(ReadInByteOrder(distance, bytes, bigEndian));
        EXPECT_EQ(distance.GetDistance(), 5.0f);
        EXPECT_TRUE(distance.GetMaxDistanceOnly());
        EXPECT_EQ(distance.GetAnchor(), Vector2f(1, 0));

        SpringJoint2D& spring = *static_cast<SpringJoint2D*>(
            Object::Produce(ClassID::SpringJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
        bytes = JointPrefix(bigEndian);
        Append(bytes, Bytes({0x40000000, 0x3F000000, 0x40800000}, bigEndian));
        ASSERT_TRUE(ReadInByteOrder(spring, bytes, bigEndian));
        EXPECT_EQ(spring.GetDistance(), 2.0f);
        EXPECT_EQ(spring.GetDampingRatio(), 0.5f);
        EXPECT_EQ(spring.GetFrequency(), 4.0f);

        HingeJoint2D& hinge = *static_cast<HingeJoint2D*>(
            Object::Produce(ClassID::HingeJoint2D, 0, kMemBaseObject, kCreateObjectDefault));
        bytes = JointPrefix(bigEndian);
        bytes.insert(bytes.end(), {1, 0, 0, 0});
        Append(bytes, Bytes({0x42B40000, 0x447A0000}, bigEndian));
        bytes.insert(bytes.end(), {1, 0, 0, 0});
        Append(bytes, Bytes({0xC1F00000, 0x41F00000}, bigEndian));
        ASSERT_TRUE(ReadInByteOrder(hinge, bytes, bigEndian));
        EXPECT_TRUE(hinge.GetUseMotor());
        EXPECT_EQ(hinge.GetMotor().m_MotorSpeed, 90.0f);
        EXPECT_EQ(hinge.GetMotor().m_MaximumMotorForce, 1000.0f);
        EXPECT_TRUE(hinge.GetUseLimits());
        EXPECT_EQ(hinge.GetLimits().m_LowerAngle, -30.0f);
        EXPECT_EQ(hinge.GetLimits().m_UpperAngle, 30.0f);
    }
}

TEST_F(Joint2DTest, ResetGivesThePartsDefaults)
{
    HingeJoint2D& hinge = NewJoint<HingeJoint2D>("Hinge", Vector3f(0, 0, 0));
    hinge.SetAnchor(Vector2f(1, 1));
    hinge.Reset();
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    EXPECT_EQ(hinge.GetAnchor(), Vector2f(0, 0));
    EXPECT_EQ(hinge.GetMotor().m_MaximumMotorForce, 10000.0f);
    EXPECT_EQ(hinge.GetLimits().m_UpperAngle, 359.0f);
    WheelJoint2D& wheel = NewJoint<WheelJoint2D>("Wheel", Vector3f(0, 0, 0));
    wheel.Reset();
    EXPECT_EQ(wheel.GetSuspension().m_DampingRatio, 0.7f);
    EXPECT_EQ(wheel.GetSuspension().m_Frequency, 2.0f);
    EXPECT_EQ(wheel.GetSuspension().m_Angle, 90.0f);
    SpringJoint2D& spring = NewJoint<SpringJoint2D>("Spring", Vector3f(0, 0, 0));
    spring.Reset();
    EXPECT_EQ(spring.GetFrequency(), 1.0f);
    EXPECT_EQ(spring.GetDistance(), 1.0f);
}
} // namespace physics2dtest
