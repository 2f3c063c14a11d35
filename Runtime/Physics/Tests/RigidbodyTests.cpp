// Rigid bodies and constant forces: the stored form typed by hand in both
// byte orders (and version 1's "m_FreezeRotation"), the inertia check, an
// explosion from inside the bounds, root motion, mass without shapes, frozen
// axes, teleports, deactivation, and a ConstantForce's push or its error.

#include <cmath>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace rigidbody_tests
{
using namespace physicstest;

const float kDtForces = 0.02f;

float FallenHeightFor(float y0, int n)
{
    return y0 - 9.81f * kDtForces * kDtForces * float(n) * float(n + 1) / 2.0f;
}

// Mass 2.5, drag 0.5, angular drag 0.25, gravity off, kinematic, extrapolate,
// constraints 0x16, continuous collision detection.
std::vector<UInt8> BodyBytes(bool big)
{
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject: m_FileID
    PutU32(b, 0, big); // m_PathID
    PutF32(b, 2.5f, big);
    PutF32(b, 0.5f, big);
    PutF32(b, 0.25f, big);
    PutBytes(b, {0x00, 0x01, 0x02, 0x00}); // m_UseGravity, m_IsKinematic, m_Interpolate, aligned
    PutU32(b, 0x16, big);
    PutU32(b, 1, big);
    return b;
}

Rigidbody& LooseBody()
{
    return *static_cast<Rigidbody*>(Object::Produce(ClassID::Rigidbody, 0, kMemPhysics, kCreateObjectDefault));
}

TEST_F(PhysicsTest, TheStoredBodyReadsInBothByteOrdersAndWritesBackAsStored)
{
    for (bool big : {false, true})
    {
        Rigidbody& body = LooseBody();
        const std::vector<UInt8> bytes = BodyBytes(big);
        ASSERT_EQ(ReadStreamed(body, bytes, big), bytes.size());
        EXPECT_EQ(body.GetStoredMass(), 2.5f);
        EXPECT_EQ(body.GetDrag(), 0.5f);
        EXPECT_EQ(body.GetAngularDrag(), 0.25f);
        EXPECT_FALSE(body.GetUseGravity());
        EXPECT_TRUE(body.GetIsKinematic());
        EXPECT_EQ(body.GetInterpolation(), 2);
        EXPECT_EQ(body.GetConstraints(), 0x16);
        EXPECT_EQ(body.GetCollisionDetectionMode(), 1);
        std::vector<UInt8> written;
        WriteObjectToBytes(static_cast<Object&>(body), written);
        EXPECT_EQ(written, BodyBytes(false));
    }
}

// Version 1 froze all rotation with one bool in place of the constraints.
TEST_F(PhysicsTest, AVersionOneBodyWithFreezeRotationReadsAsConstraints0x70)
{
    for (bool big : {false, true})
    {
        Rigidbody& body = LooseBody();
        TypeTree stored;
        BuildObjectTypeTree(body, stored, 0);
        stored.m_Version = 1;
        TypeTree* constraints = Child(stored, "m_Constraints");
        ASSERT_NE(constraints, nullptr);
        constraints->m_Name = "m_FreezeRotation";
        constraints->m_Type = "bool";
        constraints->m_ByteSize = 1;
        constraints->m_MetaFlag = kMetaAlignBytes;
        std::vector<UInt8> bytes = BodyBytes(big);
        bytes.erase(bytes.begin() + 24, bytes.begin() + 28);
        bytes.insert(bytes.begin() + 24, {0x01, 0x00, 0x00, 0x00});
        ReadSafe(body, bytes, stored, big);
        EXPECT_EQ(body.GetConstraints(), 0x70);
        EXPECT_TRUE(body.GetFreezeRotation());
        EXPECT_EQ(body.GetCollisionDetectionMode(), 1);
        EXPECT_EQ(body.GetStoredMass(), 2.5f);
    }
}

TEST_F(PhysicsTest, AnInertiaTensorWithAComponentNotAboveZeroIsRefused)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0));
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    EXPECT_EQ(body.GetInertiaTensor().z, 4.0f);
    for (const Vector3f& bad : {Vector3f(0, 1, 1), Vector3f(1, 1.1920929e-7f, 1), Vector3f(1, 1, -2),
                                Vector3f(1, NAN, 1)})
        body.SetInertiaTensor(bad);
    EXPECT_EQ(m_Log.Count("Inertia tensor must be larger then zero in all coordinates."), 4u);
    EXPECT_EQ(body.GetInertiaTensor().x, 2.0f);
    EXPECT_EQ(body.GetInertiaTensor().z, 4.0f);
}

// From inside the body's bounds: full force, straight up, at the centre.
TEST_F(PhysicsTest, AnExplosionInsideTheBoundsPushesAlongUp)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 5, 0), 2.0f);
    AddBox(body);
    body.SetUseGravity(false);
    body.AddExplosionForce(10.0f, Vector3f(0.1f, 5.1f, 0.0f), 20.0f, 0.0f, 1);
    EXPECT_NEAR(body.GetVelocity().y, 5.0f, 1e-5f);
    EXPECT_EQ(body.GetVelocity().x, 0.0f);
    // From outside: along the line from the centre to the closest point,
    // with the falloff of the distance over the radius.
    Rigidbody& far = NewBody("Far", Vector3f(10, 5, 0), 2.0f);
    AddBox(far);
    far.SetUseGravity(false);
    far.AddExplosionForce(10.0f, Vector3f(10.0f, 5.0f, -5.5f), 10.0f, 0.0f, 1);
    EXPECT_NEAR(far.GetVelocity().z, 10.0f * (1.0f - 5.0f / 10.0f) / 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, AnUnappliedRootMotionRecordMovesTheBodyAndIsMarkedApplied)
{
    Rigidbody& kinematic = NewBody("Kinematic", Vector3f(1, 2, 3));
    kinematic.SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.5f, 0, 0);
    motion.targetRotation = Quaternionf(0, std::sin(0.25f), 0, std::cos(0.25f));
    MessageData data;
    data.kind = kMessageRootMotion;
    data.value = reinterpret_cast<intptr_t>(&motion);
    kinematic.GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_EQ(kinematic.GetPosition().x, 1.5f);
    EXPECT_NEAR(kinematic.GetRotation().y, std::sin(0.25f), 1e-6f);
    // An applied record is left alone.
    kinematic.GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
    EXPECT_EQ(kinematic.GetPosition().x, 1.5f);

    // A simulated body gets the velocity of the move (delta times the inverse
    // delta time, 50 here), keeping its own vertical velocity at weight 1.
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetVelocity(Vector3f(0, -3, 0));
    RootMotionData walk;
    walk.deltaPosition = Vector3f(0.1f, 0.2f, 0);
    walk.gravityWeight = 1.0f;
    body.ApplyAnimatorMotion(walk);
    EXPECT_TRUE(walk.didApply);
    EXPECT_NEAR(body.GetVelocity().x, 5.0f, 1e-5f);
    EXPECT_NEAR(body.GetVelocity().y, -3.0f, 1e-5f);
}

TEST_F(PhysicsTest, ABodyWithoutMassShapesHasItsMassAtItsOriginWithUnitInertia)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0), 3.0f);
    PhysicsKit::Shape* trigger = AddBox(body, Vector3f(1, 2, 3));
    trigger->SetFlag(PhysicsKit::kShapeTrigger, true);
    body.UpdateMassDistribution();
    EXPECT_EQ(body.GetMass(), 3.0f);
    EXPECT_EQ(body.GetInertiaTensor().y, 1.0f);
    EXPECT_EQ(body.GetCenterOfMass().x, 0.0f);
    // A shape that counts: its box's inertia, until the centre is set by
    // hand, which stops later mass changes recomputing it.
    PhysicsKit::ShapeDesc box;
    box.dimensions = PhysicsKit::Vec3 {0.5f, 0.5f, 0.5f};
    box.localPose.position = PhysicsKit::Vec3 {2.0f, 0.0f, 0.0f};
    body.GetActor()->CreateShape(box);
    body.SetMass(6.0f);
    EXPECT_NEAR(body.GetInertiaTensor().x, 1.0f, 1e-5f);
    EXPECT_NEAR(body.GetCenterOfMass().x, 2.0f, 1e-5f);
    body.SetCenterOfMass(Vector3f(0, 1, 0));
    body.SetMass(12.0f);
    EXPECT_EQ(body.GetMass(), 12.0f);
    EXPECT_EQ(body.GetCenterOfMass().y, 1.0f);
    EXPECT_NEAR(body.GetInertiaTensor().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, FrozenAxesStayFrozenAndReleasingOneWakesTheBody)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetConstraints(Rigidbody::kFreezePositionY);
    body.SetFreezeRotation(true);
    EXPECT_EQ(body.GetConstraints(), Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotation);
    FixedSteps(10);
    EXPECT_EQ(TransformOf(body).GetPosition().y, 10.0f);
    body.GetActor()->PutToSleep();
    body.SetConstraints(Rigidbody::kFreezeRotation);
    EXPECT_FALSE(body.GetActor()->IsSleeping());
    FixedSteps(10);
    EXPECT_NEAR(TransformOf(body).GetPosition().y, FallenHeightFor(10.0f, 10), 1e-4f);
    body.SetConstraints(0x7F);
    EXPECT_EQ(body.GetConstraints(), 0x7E);
}

TEST_F(PhysicsTest, MovePositionTeleportsABodyThatIsNotKinematic)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetUseGravity(false);
    body.MovePosition(Vector3f(4, 4, 4));
    EXPECT_EQ(body.GetPosition().x, 4.0f);
    EXPECT_EQ(body.GetVelocity().x, 0.0f);
    FixedSteps(1);
    EXPECT_EQ(TransformOf(body).GetPosition().z, 4.0f);
}

TEST_F(PhysicsTest, DeactivatingAndReactivatingKeepsTheVelocity)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetVelocity(Vector3f(2, 0, 0));
    EXPECT_TRUE(body.IsInMainScene());
    body.GetGameObject().Deactivate();
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_EQ(&body.GetActor()->GetScene(), GetInactivePhysicsScene());
    FixedSteps(5);
    EXPECT_EQ(body.GetVelocity().x, 2.0f);
    body.GetGameObject().Activate();
    EXPECT_TRUE(body.IsInMainScene());
    EXPECT_EQ(body.GetVelocity().x, 2.0f);
}

// F on mass m: F / m more speed every second; without a body, the error
// every fixed step and nothing else.
TEST_F(PhysicsTest, AConstantForcePushesItsBodyEachFixedStepOrReportsItsAbsence)
{
    Rigidbody& body = NewBody("Pushed", Vector3f(0, 10, 0), 2.0f);
    body.SetUseGravity(false);
    ConstantForce& force = *static_cast<ConstantForce*>(AddComponent(body.GetGameObject(), int(ClassID::ConstantForce)));
    force.SetForce(Vector3f(4, 0, 0));
    force.SetRelativeForce(Vector3f(0, 0, 1));
    for (int i = 0; i < 25; ++i)
    {
        Behaviour::FixedUpdateAll();
        FixedSteps(1);
    }
    EXPECT_NEAR(body.GetVelocity().x, 4.0f / 2.0f * kDtForces * 25.0f, 1e-5f);
    EXPECT_NEAR(body.GetVelocity().z, 1.0f / 2.0f * kDtForces * 25.0f, 1e-5f);

    // Disabled, it applies nothing.
    force.SetEnabled(false);
    Behaviour::FixedUpdateAll();
    FixedSteps(1);
    EXPECT_NEAR(body.GetVelocity().x, 1.0f, 1e-5f);

    Kavio::GameObject* lone = CreateGameObject("Lone", "Transform", nullptr);
    AddComponentUnchecked(int(ClassID::ConstantForce), *lone, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        Behaviour::FixedUpdateAll();
    EXPECT_EQ(m_Log.Count("ConstantForce requires a Rigidbody component, but non is present."), 3u);
}

TEST_F(PhysicsTest, AConstantForceOnAKinematicBodyAppliesNothingAndLogsNothing)
{
    Rigidbody& body = NewBody("Kinematic", Vector3f(0, 10, 0));
    body.SetIsKinematic(true);
    ConstantForce& force = *static_cast<ConstantForce*>(AddComponent(body.GetGameObject(), int(ClassID::ConstantForce)));
    force.SetForce(Vector3f(4, 0, 0));
    Behaviour::FixedUpdateAll();
    FixedSteps(3);
    EXPECT_EQ(body.GetPosition().x, 0.0f);
    EXPECT_EQ(m_Log.Count("ConstantForce"), 0u);
}
} // namespace rigidbody_tests
