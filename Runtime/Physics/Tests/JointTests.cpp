// Joints: a pendulum on a limited hinge swung hard stays within its limits;
// the hinge's limits reach the kit clamped, in radians and swapped, with
// the error once per bound; a new spring joint's values and its ordered
// distances; break limits of 0 and of +infinity; a joint pulled past its
// break force sends "OnJointBreak" once with the force and goes; the stored
// hinge in both byte orders; a configurable joint's defaults, its swapped
// twist limits, a refused slerp drive and swapped bodies, and a version-1
// drive read from a type tree.

#include <cfloat>
#include <cmath>

#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace joint_tests
{
using namespace physicstest;

const double kPi = 3.1415927410125732;

float Radians(double degrees)
{
    return float(degrees / 360.0 * 2.0 * kPi);
}

class JointTest : public PhysicsTest
{
protected:
    // A 1 kg bob 1 below a pivot at the origin: its hinge's anchor is the
    // pivot in the bob's space, its axis z, tied to the world.
    HingeJoint& Pendulum(Rigidbody*& bob)
    {
        bob = &NewBody("Bob", Vector3f(0, -1, 0));
        SphereCollider& ball = Add<SphereCollider>(bob->GetGameObject());
        ball.SetRadius(0.1f);
        HingeJoint& hinge = Add<HingeJoint>(bob->GetGameObject());
        hinge.SetAutoConfigureConnectedAnchor(true);
        hinge.SetAnchor(Vector3f(0, 1, 0));
        hinge.SetAxis(Vector3f(0, 0, 1));
        return hinge;
    }
    static PhysicsKit::RevoluteJointDesc KitDesc(const HingeJoint& hinge)
    {
        PhysicsKit::RevoluteJointDesc desc;
        EXPECT_NE(hinge.GetKitJoint(), nullptr);
        if (hinge.GetKitJoint())
            EXPECT_TRUE(hinge.GetKitJoint()->SaveToDesc(desc));
        return desc;
    }
};

TEST_F(JointTest, APendulumSwungHardStaysWithinItsHingeLimits)
{
    Rigidbody* bob = nullptr;
    HingeJoint& hinge = Pendulum(bob);
    JointLimits limits;
    limits.min = -30.0f;
    limits.max = 30.0f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(hinge.GetKitJoint()->GetFlags() & PhysicsKit::kRevoluteLimitEnabled, PhysicsKit::kRevoluteLimitEnabled);
    // 10 m/s sideways: free, the bob would swing far past 90 degrees.
    bob->SetVelocity(Vector3f(10, 0, 0));
    float widest = 0.0f;
    for (int step = 0; step < 150; ++step)
    {
        FixedSteps(1);
        const Vector3f p = TransformOf(*bob).GetPosition();
        const float angle = float(std::atan2(p.x, -p.y) * 180.0 / kPi);
        widest = std::max(widest, std::fabs(angle));
        // The rod keeps its length but for one step's drift off the circle
        // at 10 m/s: v^2 dt^2 / 2r = 0.02.
        EXPECT_NEAR(Magnitude(p), 1.0f, 0.025f) << step;
    }
    EXPECT_LE(widest, 31.0f);
    EXPECT_GE(widest, 29.0f) << "the swing reaches the limit";
    EXPECT_LE(std::fabs(hinge.GetAngle()), 31.0f);
}

TEST_F(JointTest, HingeLimitsReachTheKitClampedInRadiansAndSwapped)
{
    Rigidbody* bob = nullptr;
    HingeJoint& hinge = Pendulum(bob);
    JointLimits limits;
    limits.min = -400.0f;
    limits.max = 30.0f;
    const size_t before = m_Log.Count("Joint limits for hinge joint out of bounds.");
    hinge.SetLimits(limits);
    EXPECT_EQ(m_Log.Count("Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees."),
              before + 1);
    PhysicsKit::RevoluteJointDesc desc = KitDesc(hinge);
    EXPECT_FLOAT_EQ(desc.limit.low.value, Radians(-360.0));
    EXPECT_FLOAT_EQ(desc.limit.high.value, Radians(30.0));
    EXPECT_EQ(hinge.GetLimits().min, -400.0f);

    // 50 and -50: the kit gets -50 and 50, each with the other's bounce and
    // hardness.
    limits = JointLimits();
    limits.min = 50.0f;
    limits.minBounce = 0.1f;
    limits.minHardness = 0.3f;
    limits.max = -50.0f;
    limits.maxBounce = 0.2f;
    limits.maxHardness = 0.4f;
    hinge.SetLimits(limits);
    desc = KitDesc(hinge);
    EXPECT_FLOAT_EQ(desc.limit.low.value, Radians(-50.0));
    EXPECT_FLOAT_EQ(desc.limit.low.restitution, 0.2f);
    EXPECT_FLOAT_EQ(desc.limit.low.hardness, 0.4f);
    EXPECT_FLOAT_EQ(desc.limit.high.value, Radians(50.0));
    EXPECT_FLOAT_EQ(desc.limit.high.restitution, 0.1f);
    EXPECT_FLOAT_EQ(desc.limit.high.hardness, 0.3f);
    EXPECT_EQ(hinge.GetLimits().min, 50.0f);

    // The motor in radians per second; a flag set without a kit joint only
    // stores.
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 4.0f;
    hinge.SetMotor(motor);
    desc = KitDesc(hinge);
    EXPECT_FLOAT_EQ(desc.motor.velTarget, Radians(90.0));
    EXPECT_EQ(desc.motor.maxForce, 4.0f);
}

TEST_F(JointTest, ANewSpringJointsValuesAndItsOrderedDistances)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0));
    Add<BoxCollider>(body.GetGameObject());
    SpringJoint& spring = Add<SpringJoint>(body.GetGameObject());
    EXPECT_EQ(spring.GetMinDistance(), 0.0f);
    EXPECT_EQ(spring.GetMaxDistance(), 0.5f);
    EXPECT_EQ(spring.GetSpring(), 2.0f);
    EXPECT_EQ(spring.GetDamper(), 0.2f);
    spring.SetMinDistance(1.0f);
    spring.SetMaxDistance(0.5f);
    spring.Create();
    ASSERT_NE(spring.GetKitJoint(), nullptr);
    PhysicsKit::DistanceJointDesc desc;
    ASSERT_TRUE(spring.GetKitJoint()->SaveToDesc(desc));
    EXPECT_EQ(desc.minDistance, 0.5f);
    EXPECT_EQ(desc.maxDistance, 1.0f);
    EXPECT_EQ(desc.flags, 7u);
    EXPECT_EQ(spring.GetMinDistance(), 1.0f);
    EXPECT_EQ(spring.GetMaxDistance(), 0.5f);
    EXPECT_EQ(desc.actor[0], body.GetActor());
    EXPECT_EQ(desc.actor[1], nullptr);
}

TEST_F(JointTest, ABreakForceOfZeroLeavesNoKitJointAndInfinityReachesItAsTheLargestFloat)
{
    Rigidbody* bob = nullptr;
    HingeJoint& hinge = Pendulum(bob);
    EXPECT_EQ(KitDesc(hinge).maxForce, 3.4028235e38f);
    EXPECT_EQ(KitDesc(hinge).maxTorque, 3.4028235e38f);
    EXPECT_EQ(hinge.GetBreakForce(), INFINITY);
    // A break force of 0: the joint made anew (tied to another body) is
    // refused by the kit.
    Rigidbody& other = NewBody("Other", Vector3f(0, 3, 0));
    Add<BoxCollider>(other.GetGameObject());
    hinge.SetBreakForce(0.0f);
    hinge.SetConnectedBody(other.GetInstanceID());
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(scene->GetJointCount(), 0);
    hinge.SetBreakForce(INFINITY);
    hinge.SetConnectedBody(0);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(scene->GetJointCount(), 1);
    // An automatic connected anchor of a joint to the world reads back as
    // the anchor's world position.
    EXPECT_NEAR(hinge.GetConnectedAnchor().y, 0.0f, 1e-6f);
    EXPECT_EQ(KitDesc(hinge).actor[1], nullptr);
}

// A 1 kg bob hanging still under gravity 9.81 pulls its pivot with 9.81 N:
// past a break force of 5 the joint breaks in the first step.
TEST_F(JointTest, AJointPulledPastItsBreakForceSendsOnJointBreakOnceAndGoes)
{
    Rigidbody* bob = nullptr;
    HingeJoint& hinge = Pendulum(bob);
    Listen(bob->GetGameObject());
    hinge.SetBreakForce(5.0f);
    const int jointID = hinge.GetInstanceID();
    FixedSteps(1);
    int breaks = 0;
    for (const Delivery& delivery : Deliveries())
    {
        if (delivery.message != "OnJointBreak")
            continue;
        ++breaks;
        EXPECT_EQ(delivery.receiver, "Bob");
        EXPECT_NEAR(delivery.relativeVelocity.x, 9.81f, 0.5f);
    }
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(PPtr<HingeJoint>(jointID).Resolve(), nullptr) << "destroyed in the dispatch";
    EXPECT_EQ(scene->GetJointCount(), 0);
    FixedSteps(3);
    int later = 0;
    for (const Delivery& delivery : Deliveries())
        later += delivery.message == "OnJointBreak";
    EXPECT_EQ(later, 1);
    // Free now, the bob falls.
    EXPECT_LT(TransformOf(*bob).GetPosition().y, -1.0f);
}

// The stored hinge, hand-typed: the Component's game object, the connected
// body, anchor, axis, automatic flag (aligned), connected anchor; the
// spring, motor and limits each after their aligned switch (the limits as
// min, max, minBounce, maxBounce); the break limits and the collision flag.
std::vector<UInt8> HingeBytes(bool big)
{
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject
    PutU32(b, 0, big);
    PutU32(b, 0, big); // m_ConnectedBody
    PutU32(b, 0, big);
    for (float v : {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        PutF32(b, v, big); // m_Anchor, m_Axis
    PutBytes(b, {0x00, 0x00, 0x00, 0x00});
    for (float v : {1.0f, 2.0f, 3.0f})
        PutF32(b, v, big); // m_ConnectedAnchor
    PutBytes(b, {0x01, 0x00, 0x00, 0x00});
    for (float v : {10.0f, 2.0f, 15.0f})
        PutF32(b, v, big); // m_Spring
    PutBytes(b, {0x01, 0x00, 0x00, 0x00});
    PutF32(b, 90.0f, big); // m_Motor
    PutF32(b, 5.0f, big);
    PutU32(b, 1, big);
    PutBytes(b, {0x01, 0x00, 0x00, 0x00});
    for (float v : {-30.0f, 45.0f, 0.1f, 0.2f})
        PutF32(b, v, big); // m_Limits
    PutF32(b, 100.0f, big);
    PutF32(b, 200.0f, big);
    PutBytes(b, {0x01});
    return b;
}

TEST_F(JointTest, TheStoredHingeReadsInBothByteOrdersAndWritesBackAsStored)
{
    for (bool big : {false, true})
    {
        HingeJoint& hinge =
            *static_cast<HingeJoint*>(Object::Produce(ClassID::HingeJoint, 0, kMemPhysics, kCreateObjectDefault));
        const std::vector<UInt8> bytes = HingeBytes(big);
        ASSERT_EQ(ReadStreamed(hinge, bytes, big), bytes.size());
        EXPECT_EQ(hinge.GetAnchor(), Vector3f(0, 1, 0));
        EXPECT_EQ(hinge.GetAxis(), Vector3f(0, 0, 1));
        EXPECT_FALSE(hinge.GetAutoConfigureConnectedAnchor());
        EXPECT_EQ(hinge.GetConnectedAnchor(), Vector3f(1, 2, 3));
        EXPECT_TRUE(hinge.GetUseSpring());
        EXPECT_EQ(hinge.GetSpring().spring, 10.0f);
        EXPECT_EQ(hinge.GetSpring().damper, 2.0f);
        EXPECT_EQ(hinge.GetSpring().targetPosition, 15.0f);
        EXPECT_TRUE(hinge.GetUseMotor());
        EXPECT_EQ(hinge.GetMotor().targetVelocity, 90.0f);
        EXPECT_EQ(hinge.GetMotor().force, 5.0f);
        EXPECT_EQ(hinge.GetMotor().freeSpin, 1);
        EXPECT_TRUE(hinge.GetUseLimits());
        EXPECT_EQ(hinge.GetLimits().min, -30.0f);
        EXPECT_EQ(hinge.GetLimits().max, 45.0f);
        EXPECT_EQ(hinge.GetLimits().minBounce, 0.1f);
        EXPECT_EQ(hinge.GetLimits().maxBounce, 0.2f);
        EXPECT_EQ(hinge.GetBreakForce(), 100.0f);
        EXPECT_EQ(hinge.GetBreakTorque(), 200.0f);
        EXPECT_TRUE(hinge.GetEnableCollision());
        std::vector<UInt8> written;
        WriteObjectToBytes(static_cast<Object&>(hinge), written);
        EXPECT_EQ(written, HingeBytes(false));
    }
}
} // namespace joint_tests

namespace joint_tests
{
TEST_F(JointTest, ANewConfigurableJointIsFreeAndARefusedDriveLeavesNoKitJoint)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0));
    Add<BoxCollider>(body.GetGameObject());
    ConfigurableJoint& joint = Add<ConfigurableJoint>(body.GetGameObject());
    for (int motion : {joint.GetXMotion(), joint.GetYMotion(), joint.GetZMotion(), joint.GetAngularXMotion(),
                       joint.GetAngularYMotion(), joint.GetAngularZMotion()})
        EXPECT_EQ(motion, 2);
    EXPECT_EQ(joint.GetXDrive().maximumForce, 3.4028235e38f);
    EXPECT_EQ(joint.GetProjectionDistance(), 0.1f);
    EXPECT_EQ(joint.GetProjectionAngle(), 5.0f);
    EXPECT_EQ(joint.GetSecondaryAxis(), Vector3f(0, 1, 0));
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    PhysicsKit::D6JointDesc desc;
    ASSERT_TRUE(joint.GetKitJoint()->SaveToDesc(desc));
    EXPECT_FLOAT_EQ(desc.projectionAngle, Radians(5.0));

    // Twist limits 30 and -30: the kit gets -30 and 30 with the rest swapped.
    SoftJointLimit low, high;
    low.limit = 30.0f;
    low.bounciness = 0.1f;
    high.limit = -30.0f;
    high.spring = 7.0f;
    joint.SetAngularXMotion(1);
    joint.SetLowAngularXLimit(low);
    joint.SetHighAngularXLimit(high);
    ASSERT_TRUE(joint.GetKitJoint()->SaveToDesc(desc));
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, Radians(-30.0));
    EXPECT_EQ(desc.twistLimit.low.spring, 7.0f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, Radians(30.0));
    EXPECT_EQ(desc.twistLimit.high.restitution, 0.1f);

    // A slerp drive with the twist locked is refused: made anew, no kit joint.
    joint.SetAngularXMotion(0);
    joint.SetRotationDriveMode(1);
    joint.SetSwapBodies(true);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    joint.SetRotationDriveMode(0);
    joint.Create();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    // Swapped bodies: the own body is actor 1.
    ASSERT_TRUE(joint.GetKitJoint()->SaveToDesc(desc));
    EXPECT_EQ(desc.actor[1], body.GetActor());
    EXPECT_EQ(desc.actor[0], nullptr);
}

TEST_F(JointTest, AVersionOneDriveOfModeOneReadsWithoutAForceLimit)
{
    for (bool big : {false, true})
    {
        ConfigurableJoint& joint = *static_cast<ConfigurableJoint*>(
            Object::Produce(ClassID::ConfigurableJoint, 0, kMemPhysics, kCreateObjectDefault));
        joint.Reset();
        TypeTree stored;
        BuildObjectTypeTree(joint, stored, 0);
        TypeTree* drive = Child(stored, "m_XDrive");
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(drive->m_Version, 2);
        drive->m_Version = 1;
        // The stored joint: the header of 56 bytes, the secondary axis, six
        // motions, five soft limits, two targets, then the x drive.
        std::vector<UInt8> bytes;
        for (int i = 0; i < 4; ++i)
            PutU32(bytes, 0, big); // m_GameObject, m_ConnectedBody
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
            PutF32(bytes, v, big); // m_Anchor, m_Axis
        PutBytes(bytes, {0x01, 0x00, 0x00, 0x00});
        for (int i = 0; i < 3; ++i)
            PutF32(bytes, 0.0f, big); // m_ConnectedAnchor
        for (float v : {0.0f, 1.0f, 0.0f})
            PutF32(bytes, v, big); // m_SecondaryAxis
        for (int i = 0; i < 6; ++i)
            PutU32(bytes, 2, big);
        for (int i = 0; i < 5 * 4 + 2 * 3; ++i)
            PutF32(bytes, 0.0f, big);
        PutU32(bytes, 1, big); // m_XDrive: mode 1
        PutF32(bytes, 10.0f, big);
        PutF32(bytes, 1.0f, big);
        PutF32(bytes, 5.0f, big); // a force limit the old drive did not have
        for (int i = 0; i < 2; ++i)
        {
            PutU32(bytes, 0, big); // m_YDrive, m_ZDrive
            PutF32(bytes, 0.0f, big);
            PutF32(bytes, 0.0f, big);
            PutF32(bytes, 3.4028235e38f, big);
        }
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
            PutF32(bytes, v, big); // m_TargetRotation, m_TargetAngularVelocity
        PutU32(bytes, 0, big); // m_RotationDriveMode
        for (int i = 0; i < 3; ++i)
        {
            PutU32(bytes, 0, big);
            PutF32(bytes, 0.0f, big);
            PutF32(bytes, 0.0f, big);
            PutF32(bytes, 3.4028235e38f, big);
        }
        PutU32(bytes, 0, big); // m_ProjectionMode
        PutF32(bytes, 0.1f, big);
        PutF32(bytes, 5.0f, big);
        PutBytes(bytes, {0x00, 0x00, 0x00, 0x00}); // world space, swap, aligned
        PutF32(bytes, INFINITY, big);
        PutF32(bytes, INFINITY, big);
        PutBytes(bytes, {0x00});
        ReadSafe(joint, bytes, stored, big);
        EXPECT_EQ(joint.GetXDrive().mode, 1);
        EXPECT_EQ(joint.GetXDrive().positionSpring, 10.0f);
        EXPECT_EQ(joint.GetXDrive().maximumForce, 3.4028235e38f);
        EXPECT_EQ(joint.GetProjectionAngle(), 5.0f);
        EXPECT_EQ(joint.GetBreakForce(), INFINITY);
        // The same bytes at version 2 keep the force limit.
        drive->m_Version = 2;
        ReadSafe(joint, bytes, stored, big);
        EXPECT_EQ(joint.GetXDrive().maximumForce, 5.0f);
    }
}
} // namespace joint_tests

namespace joint_tests
{
// A character joint's values, its twist limits swapped on their way to the
// kit, its target rotation dropped without a kit joint and the body's
// rotation at creation, and the consistency check's clamps.
TEST_F(JointTest, ACharacterJointsLimitsReachTheKitSwappedAndItsTargetFollowsCreation)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0));
    Add<BoxCollider>(body.GetGameObject());
    CharacterJoint& joint = Add<CharacterJoint>(body.GetGameObject());
    EXPECT_EQ(joint.GetLowTwistLimit().limit, -20.0f);
    EXPECT_EQ(joint.GetHighTwistLimit().limit, 70.0f);
    EXPECT_EQ(joint.GetSwing1Limit().limit, 40.0f);
    EXPECT_EQ(joint.GetSwing2Limit().limit, 0.0f);
    EXPECT_EQ(joint.GetRotationDrive().positionSpring, 50.0f);
    EXPECT_EQ(joint.GetRotationDrive().positionDamper, 5.0f);
    EXPECT_EQ(joint.GetRotationDrive().maximumForce, 20.0f);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    PhysicsKit::D6JointDesc desc;
    ASSERT_TRUE(joint.GetKitJoint()->SaveToDesc(desc));
    EXPECT_EQ(desc.xMotion, PhysicsKit::kD6MotionLocked);
    EXPECT_EQ(desc.twistMotion, PhysicsKit::kD6MotionLimited);
    EXPECT_EQ(desc.flags, uint32_t(PhysicsKit::kD6SlerpDrive));
    EXPECT_EQ(desc.slerpDrive.spring, 50.0f);
    EXPECT_EQ(desc.slerpDrive.driveType, 0);

    SoftJointLimit low {70.0f, 0.5f, 0.0f, 0.0f}, high {-20.0f, 0.0f, 3.0f, 0.0f};
    joint.SetLowTwistLimit(low);
    joint.SetHighTwistLimit(high);
    ASSERT_TRUE(joint.GetKitJoint()->SaveToDesc(desc));
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, Radians(-20.0));
    EXPECT_EQ(desc.twistLimit.low.spring, 3.0f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, Radians(70.0));
    EXPECT_EQ(desc.twistLimit.high.restitution, 0.5f);

    // Without a kit joint a target rotation is dropped; creation takes the
    // body's world rotation.
    const Quaternionf turned(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    joint.SetBreakForce(0.0f);
    joint.SetConnectedBody(0);
    Rigidbody& other = NewBody("Other", Vector3f(0, 5, 0));
    Add<BoxCollider>(other.GetGameObject());
    joint.SetConnectedBody(other.GetInstanceID());
    ASSERT_EQ(joint.GetKitJoint(), nullptr);
    joint.SetTargetRotation(turned);
    EXPECT_EQ(joint.GetTargetRotation().y, 0.0f);
    TransformOf(body).SetRotation(turned);
    joint.SetBreakForce(INFINITY);
    joint.Create();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    EXPECT_NEAR(joint.GetTargetRotation().y, turned.y, 1e-5f);
    EXPECT_NEAR(joint.GetTargetRotation().w, turned.w, 1e-5f);

    SoftJointLimit wide {200.0f, 0.0f, 0.0f, 0.0f};
    joint.SetSwing1Limit(wide);
    joint.CheckConsistency();
    EXPECT_EQ(joint.GetSwing1Limit().limit, 180.0f);
}
} // namespace joint_tests
