// The kit's objects against hand values: SDK creation and parameters,
// refused arguments, materials, mass from shapes, the actor frame apart from
// the mass frame, the force modes and the filters' tables.

#include <cmath>

#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_objects_tests
{
using namespace kittest;

// Runs without the KitTest fixture because it makes and releases the SDK itself. CreateSDK refuses
// while one is alive, so the order matters: refusal first, then creation, then release, with
// GetSDK back at null at the end.
TEST(PhysicsKitSDKTest, OneSDKOfTheKitsVersionAllocatesThroughItsAllocator)
{
    RecordingOutput output;
    EXPECT_EQ(CreateSDK(kKitVersion + 1, ProcessAllocator(), output), nullptr);
    ASSERT_EQ(output.reports.size(), 1u);
    EXPECT_EQ(output.reports[0].code, kErrorInvalidParameter);

    // The count is taken after the refused call and compared as a difference, so only allocations
    // made from here on matter.
    const long madeBefore = ProcessAllocator().made;
    SDK* sdk = CreateSDK(kKitVersion, ProcessAllocator(), output);
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(GetSDK(), sdk);
    // A second SDK is refused as an invalid operation, not an invalid parameter, since the
    // arguments are the same good ones. The first SDK stays usable: the scene below is made from
    // it.
    EXPECT_EQ(CreateSDK(kKitVersion, ProcessAllocator(), output), nullptr);
    EXPECT_EQ(output.reports.back().code, kErrorInvalidOperation);
    Scene* scene = sdk->CreateScene(SceneDesc());
    ASSERT_NE(scene, nullptr);
    // The world, its dispatcher and solver are Bullet's: they came from the
    // SDK's allocator too.
    EXPECT_GT(ProcessAllocator().made - madeBefore, 10);
    ReleaseSDK(*sdk);
    EXPECT_EQ(GetSDK(), nullptr);
}

TEST_F(KitTest, ParametersHaveTheKitsDefaultsAndRefuseWhatIsOutOfRange)
{
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamSkinWidth), 0.025f);
    // The sleep thresholds are squares: 0.0225 is 0.15 squared and 0.0196 is 0.14 squared.
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamDefaultSleepLinearVelocitySquared), 0.0225f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamDefaultSleepAngularVelocitySquared), 0.0196f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamBounceThreshold), -2.0f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamMaxAngularVelocity), 7.0f);
    // An accepted value that differs from the default comes first. The check for 0.01 at the end
    // then shows that a refused call keeps the last good value and does not fall back to 0.025.
    sdk->SetParameter(kParamSkinWidth, 0.01f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamSkinWidth), 0.01f);

    // Four refusals, one report each: a NaN, a negative width, a bounce threshold above zero and a
    // parameter number that names nothing.
    const size_t before = output.reports.size();
    sdk->SetParameter(kParamSkinWidth, NAN);
    sdk->SetParameter(kParamSkinWidth, -1.0f);
    sdk->SetParameter(kParamBounceThreshold, 1.0f);
    sdk->SetParameter(Parameter(0), 1.0f);
    EXPECT_EQ(output.reports.size(), before + 4);
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamSkinWidth), 0.01f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(kParamBounceThreshold), -2.0f);
}

// Every call given a value that is not finite reports an invalid parameter
// and leaves the body as it was.
TEST_F(KitTest, ValuesThatAreNotFiniteAreRefusedAndChangeNothing)
{
    Actor* body = Box(At(0, 5, 0), 2.0f);
    ASSERT_NE(body, nullptr);
    // With gravity off, the step at the end has no reason to move the body, so its height can be
    // compared exactly.
    body->RaiseBodyFlag(kBodyDisableGravity);
    const Vec3 bad = V(NAN, 0, 0);
    Pose badPose = At(0, 5, 0);
    badPose.position.y = INFINITY;
    // The calls below must give one report each, 15 in all, so a call added to the list needs the
    // count raised. In AddForceAtPos the force is good and only the position is bad.
    const size_t before = output.reports.size();
    body->AddForce(bad, kForce);
    body->AddForce(bad, kImpulse);
    body->AddTorque(bad, kVelocityChange);
    body->AddForceAtPos(V(1, 0, 0), bad);
    body->SetLinearVelocity(bad);
    body->SetAngularVelocity(bad);
    body->SetGlobalPose(badPose);
    body->SetGlobalPosition(bad);
    body->SetMass(NAN);
    body->SetMassSpaceInertiaTensor(bad);
    body->SetCMassOffsetLocalPosition(bad);
    body->SetLinearDamping(INFINITY);
    body->WakeUp(NAN);
    scene->SetGravity(bad);
    scene->Simulate(NAN);
    EXPECT_EQ(output.reports.size(), before + 15);
    for (size_t i = before; i < output.reports.size(); ++i)
        EXPECT_EQ(output.reports[i].code, kErrorInvalidParameter) << output.reports[i].message;
    // A NaN that had slipped into the body would spread through this step, and the exact
    // comparisons after it would fail, because NaN equals nothing.
    Step();
    EXPECT_EQ(body->GetGlobalPosition().y, 5.0f);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetAngularVelocity().x, 0.0f);
    EXPECT_EQ(body->GetMass(), 2.0f);
    EXPECT_EQ(scene->GetGravity().y, -9.81f);
}

// Velocity change after one step of 0.02 s on a 2 kg body without gravity,
// for a force of 4 N along x in each mode.
TEST_F(KitTest, EachForceModeChangesTheVelocityByItsFormula)
{
    const float f = 4.0f, m = 2.0f, dt = 0.02f;
    // With these numbers the changes are 0.04, 2, 4, 0.08, 2 and 4 m/s. The smooth modes are held
    // to the same result as their plain counterparts.
    const struct
    {
        ForceMode mode;
        float change;
    } cases[] = {{kForce, f * dt / m},   {kImpulse, f / m},        {kVelocityChange, f},
                 {kAcceleration, f * dt}, {kSmoothImpulse, f / m}, {kSmoothVelocityChange, f}};
    for (const auto& c : cases)
    {
        // Each mode gets a fresh body, so no velocity carries over from the case before.
        Actor* body = Body(At(0, 0, 0), m);
        ASSERT_NE(body, nullptr);
        body->RaiseBodyFlag(kBodyDisableGravity);
        body->AddForce(V(f, 0, 0), c.mode);
        Step(dt);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.change, 1e-6f) << "mode " << c.mode;
        EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
        // One step only: the next adds nothing.
        Step(dt);
        // A force must be dropped once a step has used it: if kForce stayed on, this would read
        // 0.08 instead of 0.04.
        EXPECT_NEAR(body->GetLinearVelocity().x, c.change, 1e-6f) << "mode " << c.mode;
        scene->ReleaseActor(*body);
    }
}

TEST_F(KitTest, TorquesInTheMassIndependentModesIgnoreTheInertia)
{
    Actor* body = Body(At(0, 0, 0), 2.0f);
    body->RaiseBodyFlag(kBodyDisableGravity);
    body->SetAngularDamping(0.0f);
    // An inertia of 4 tells the modes apart. The impulse gives 2 / 4 = 0.5 and the velocity change
    // adds its full 1, both readable before any step. The acceleration needs the step and adds 10
    // x 0.02 = 0.2, making 1.7.
    body->SetMassSpaceInertiaTensor(V(4, 4, 4));
    body->AddTorque(V(0, 0, 2), kImpulse);
    EXPECT_NEAR(body->GetAngularVelocity().z, 0.5f, 1e-6f);
    body->AddTorque(V(0, 0, 1), kVelocityChange);
    EXPECT_NEAR(body->GetAngularVelocity().z, 1.5f, 1e-6f);
    body->AddTorque(V(0, 0, 10), kAcceleration);
    Step(0.02f);
    EXPECT_NEAR(body->GetAngularVelocity().z, 1.7f, 1e-5f);
}

TEST_F(KitTest, KinematicBodiesTakeNoForces)
{
    Actor* body = Box(At(0, 5, 0), 1.0f);
    body->RaiseBodyFlag(kBodyKinematic);
    for (ForceMode mode : {kForce, kImpulse, kVelocityChange, kAcceleration})
        body->AddForce(V(10, 0, 0), mode);
    Step(0.02f, 5);
    EXPECT_EQ(body->GetGlobalPosition().x, 0.0f);
    // Gravity was left on, so the unchanged height shows that a kinematic body does not fall
    // either.
    EXPECT_EQ(body->GetGlobalPosition().y, 5.0f);
}

// A box of half extents (0.5, 1, 1.5) and 6 kg: (m / 3) (b^2 + c^2) about each axis.
TEST_F(KitTest, MassFromShapesSharesTheMassByVolume)
{
    ShapeDesc big, small;
    big.dimensions = V(0.5f, 1.0f, 1.5f);
    small.dimensions = V(0.5f, 0.5f, 0.5f);
    small.localPose = At(3, 0, 0);
    const ShapeDesc* shapes[] = {&big};
    BodyDesc bodyDesc;
    bodyDesc.mass = 1.0f;
    ActorDesc desc;
    desc.body = &bodyDesc;
    desc.shapes = shapes;
    desc.shapeCount = 1;
    Actor* body = scene->CreateActor(desc);
    // The first argument is a density and the second a total mass; the one not used is 0. The 6 kg
    // replace the 1 kg of the descriptor.
    ASSERT_TRUE(body->UpdateMassFromShapes(0.0f, 6.0f));
    EXPECT_FLOAT_EQ(body->GetMass(), 6.0f);
    const Vec3 inertia = body->GetMassSpaceInertiaTensor();
    // With m / 3 = 2: 2 x (1 + 2.25) = 6.5, 2 x (0.25 + 2.25) = 5 and 2 x (0.25 + 1) = 2.5.
    EXPECT_NEAR(inertia.x, 6.5f, 1e-4f);
    EXPECT_NEAR(inertia.y, 5.0f, 1e-4f);
    EXPECT_NEAR(inertia.z, 2.5f, 1e-4f);

    // A second box of volume 1 beside the one of volume 6: the centre moves
    // to 3 x 1 / 7 along x, and a density gives 7 x density.
    body->CreateShape(small);
    ASSERT_TRUE(body->UpdateMassFromShapes(2.0f, 0.0f));
    EXPECT_FLOAT_EQ(body->GetMass(), 14.0f);
    EXPECT_NEAR(body->GetCMassLocalPosition().x, 3.0f / 7.0f, 1e-5f);
    // Recomputing the mass moves the centre within the actor, not the actor itself.
    EXPECT_NEAR(body->GetGlobalPosition().x, 0.0f, 1e-6f);

    // Triggers carry no mass; without other shapes nothing changes.
    for (int i = 0; i < body->GetShapeCount(); ++i)
        body->GetShapes()[i]->SetFlag(kShapeTrigger, true);
    EXPECT_FALSE(body->UpdateMassFromShapes(0.0f, 3.0f));
    EXPECT_FLOAT_EQ(body->GetMass(), 14.0f);
}

// The body turns about its mass centre, not its frame's origin: with the
// centre at (1, 0, 0) half a turn about z takes the origin to (2, 0, 0).
TEST_F(KitTest, TheActorFrameTurnsAboutTheMassCentre)
{
    Actor* body = Body(At(0, 0, 0), 1.0f);
    body->RaiseBodyFlag(kBodyDisableGravity);
    body->SetAngularDamping(0.0f);
    body->SetCMassOffsetLocalPosition(V(1, 0, 0));
    // Setting the offset leaves the actor frame where it is and puts the mass centre at x = 1.
    EXPECT_EQ(body->GetGlobalPosition().x, 0.0f);
    EXPECT_NEAR(body->GetCMassGlobalPosition().x, 1.0f, 1e-6f);
    body->SetAngularVelocity(V(0, 0, 3.14159265f));
    // 50 steps of 0.02 s at pi rad/s make the half turn. The speed must stay below the default
    // limit of 7 rad/s, or the clamp would shorten the turn.
    Step(0.02f, 50);
    EXPECT_NEAR(body->GetGlobalPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(body->GetGlobalPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(body->GetCMassGlobalPosition().x, 1.0f, 1e-4f);
    // The actor's own point velocity: the origin moves at w x r.
    const Vec3 v = body->GetLocalPointVelocity(V(0, 0, 0));
    // The origin is now at (2, 0, 0), so r from the centre is (1, 0, 0) and w x r points along +y
    // with length pi.
    EXPECT_NEAR(v.y, 3.14159265f, 1e-3f);
}

TEST_F(KitTest, AngularVelocityIsClampedToTheMaximumAfterEachStep)
{
    Actor* body = Box(At(0, 5, 0), 1.0f);
    body->RaiseBodyFlag(kBodyDisableGravity);
    body->SetAngularDamping(0.0f);
    body->SetAngularVelocity(V(0, 100, 0));
    Step();
    EXPECT_NEAR(body->GetAngularVelocity().y, 7.0f, 1e-4f);
    // The body's own limit replaces the default of 7. The velocity has to be set again because the
    // step before left it at 7, below the new limit.
    body->SetMaxAngularVelocity(20.0f);
    body->SetAngularVelocity(V(0, 100, 0));
    Step();
    EXPECT_NEAR(body->GetAngularVelocity().y, 20.0f, 1e-4f);
}

TEST_F(KitTest, MaterialsHaveIndicesFromOneAndTheDefaultIsZero)
{
    ASSERT_NE(scene->GetMaterialFromIndex(0), nullptr);
    MaterialDesc desc;
    desc.dynamicFriction = 0.3f;
    Material* a = scene->CreateMaterial(desc);
    Material* b = scene->CreateMaterial(desc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetIndex(), 1);
    EXPECT_EQ(b->GetIndex(), 2);
    scene->ReleaseMaterial(*a);
    EXPECT_EQ(scene->GetMaterialFromIndex(1), nullptr);
    // A released index is handed out again, so an index kept after its material's release can come
    // to name a different material.
    EXPECT_EQ(scene->CreateMaterial(desc)->GetIndex(), 1);

    // Four refusals: a restitution above 1, a negative friction, a combine mode out of range and
    // the release of the default material, which must still be there afterwards.
    const size_t before = output.reports.size();
    desc.restitution = 1.5f;
    EXPECT_EQ(scene->CreateMaterial(desc), nullptr);
    b->SetStaticFriction(-1.0f);
    b->SetFrictionCombineMode(4);
    scene->ReleaseMaterial(*scene->GetMaterialFromIndex(0));
    EXPECT_EQ(output.reports.size(), before + 4);
    EXPECT_NE(scene->GetMaterialFromIndex(0), nullptr);
}

TEST_F(KitTest, GroupTableIsSymmetricAndShapePairsAreForgottenWithTheirShapes)
{
    EXPECT_TRUE(scene->GetGroupCollisionFlag(8, 9));
    scene->SetGroupCollisionFlag(8, 9, false);
    // The flag is read with the groups swapped; the next check shows that group 8 still collides
    // with itself.
    EXPECT_FALSE(scene->GetGroupCollisionFlag(9, 8));
    EXPECT_TRUE(scene->GetGroupCollisionFlag(8, 8));
    const size_t before = output.reports.size();
    scene->SetGroupCollisionFlag(32, 0, false);
    EXPECT_EQ(output.reports.size(), before + 1);

    Actor* a = Box(At(0, 0, 0));
    Actor* b = Box(At(5, 0, 0));
    Shape& sa = *a->GetShapes()[0];
    Shape& sb = *b->GetShapes()[0];
    scene->SetShapePairFlags(sa, sb, kShapePairIgnore);
    EXPECT_EQ(scene->GetShapePairFlags(sb, sa), uint32_t(kShapePairIgnore));
    // From here sb refers to a released shape and must not be used. If the pair's entry outlived
    // it, a later shape stored under the same key would be ignored without anyone asking for it.
    scene->ReleaseActor(*b);
    Actor* c = Box(At(5, 0, 0));
    EXPECT_EQ(scene->GetShapePairFlags(sa, *c->GetShapes()[0]), 0u);
}

TEST_F(KitTest, StaticActorsRefuseBodyCalls)
{
    Actor* ground = Ground();
    ASSERT_NE(ground, nullptr);
    EXPECT_FALSE(ground->IsDynamic());
    EXPECT_EQ(scene->GetStaticShapeCount(), 1);
    const size_t before = output.reports.size();
    ground->SetMass(1.0f);
    ground->AddForce(V(1, 0, 0));
    // Even this query counts as a body call: it answers false and reports, which makes the third
    // report.
    EXPECT_FALSE(ground->IsSleeping());
    EXPECT_EQ(output.reports.size(), before + 3);
    for (size_t i = before; i < output.reports.size(); ++i)
        EXPECT_EQ(output.reports[i].code, kErrorInvalidOperation);
    // A plane is a static actor's only.
    ShapeDesc plane;
    plane.type = kShapePlane;
    EXPECT_EQ(Box(At(0, 3, 0))->CreateShape(plane), nullptr);
}
} // namespace kit_objects_tests
