// 3D physics in a game description: the "physics" line's gravity and
// ignored layer pairs arrive in the loaded PhysicsManager, "rigidbody",
// "constantforce" and "collider" in the loaded components, "physicmaterial"
// in the loaded material, and statements that cannot be used are refused at
// their line.

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
// Writes a description's physics statements to a data folder, loads that folder with the physics
// classes registered, and compares the loaded components' getters with the numbers in the text.
// WriteAndStartLoading does the writing, class startup and loading in that order, after which the
// tests collect objects by type through Loaded. The last test loads nothing: it passes bad texts
// straight to ReadGameDescription and checks how the error begins.
class WrittenPhysicsTest : public WrittenFolderTest
{
protected:
    WrittenPhysicsTest() : WrittenFolderTest("writtenphysics") {}
    void WriteAndStartLoading(const std::string& text)
    {
        // A fatal failure inside Write only returns from Write. The macro makes this method return
        // as well, so no engine classes are started for a folder that wasn't written.
        ASSERT_NO_FATAL_FAILURE(Write(text));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                // The override replaces the base's registration, so the base is called first to
                // keep the ordinary loading classes; the physics module is added to them.
                LoadingClassStartup::RegisterClassOwners();
                RegisterPhysicsModule();
            }
        } startup;
        // Must come before StartLoading: the written files hold physics objects, whose classes
        // have to be registered by the time they are read.
        RunClassStartup(startup);
        StartLoading();
    }
};

TEST_F(WrittenPhysicsTest, GravityLayersBodiesAndForcesArriveWithTheirFields)
{
    // The raw string starts with a line break, so the reader also has to accept an empty first
    // line. 'physics' stands before the scene because it is refused after one.
    WriteAndStartLoading(R"(
physics gravity 0 -20 0.5 ignore 8 9 ignore 31 0
scene mainData
object Falling position 0 10 0
  rigidbody mass 2.5 drag 0.25
  constantforce force 0 5 0 relativetorque 1 2 3
object Kinematic
  rigidbody kinematic
)");
    const std::vector<PhysicsManager*> managers = Loaded<PhysicsManager>();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0]->GetGravity().y, -20.0f);
    EXPECT_EQ(managers[0]->GetGravity().z, 0.5f);
    const std::vector<uint32_t>& matrix = managers[0]->GetLayerCollisionMatrix();
    // Each layer has a 32-bit row in which a set bit means the pair isn't ignored. 'ignore 8 9'
    // clears bit 9 of row 8 and bit 8 of row 9, so the pair is ignored from both sides, and the
    // other bits stay set.
    EXPECT_EQ(matrix[8], ~(1u << 9));
    EXPECT_EQ(matrix[9], ~(1u << 8));
    // The pair 31 0 covers both ends of a row: row 31 becomes 0xFFFFFFFE and row 0 becomes
    // 0x7FFFFFFF. The unsigned 1u keeps the shift by 31 well defined.
    EXPECT_EQ(matrix[31], ~1u);
    EXPECT_EQ(matrix[0], ~(1u << 31));

    const std::vector<Rigidbody*> bodies = Loaded<Rigidbody>();
    ASSERT_EQ(bodies.size(), 2u);
    // Bodies are expected in the order of their objects: Falling is 0, Kinematic is 1.
    EXPECT_EQ(bodies[0]->GetStoredMass(), 2.5f);
    EXPECT_EQ(bodies[0]->GetDrag(), 0.25f);
    EXPECT_FALSE(bodies[0]->GetIsKinematic());
    EXPECT_TRUE(bodies[0]->GetUseGravity());
    // This body's line says only 'kinematic', so its mass must be the default 1.
    EXPECT_EQ(bodies[1]->GetStoredMass(), 1.0f);
    EXPECT_TRUE(bodies[1]->GetIsKinematic());

    const std::vector<ConstantForce*> forces = Loaded<ConstantForce>();
    ASSERT_EQ(forces.size(), 1u);
    EXPECT_EQ(forces[0]->GetForce().y, 5.0f);
    EXPECT_EQ(forces[0]->GetRelativeTorque().z, 3.0f);
    // Only 'relativetorque' was given, and it must not spill into the separate torque, which stays
    // zero.
    EXPECT_EQ(forces[0]->GetTorque().x, 0.0f);
    EXPECT_TRUE(forces[0]->GetEnabled());
}

TEST_F(WrittenPhysicsTest, CollidersAndTheirMaterialArriveWithTheirFields)
{
    // The two assets go to the shared file and the colliders to the scene, so the references to
    // Bouncy and Ball cross files. Assets are listed first because a collider can name only an
    // earlier one.
    WriteAndStartLoading(R"(
scene mainData Assets/Main.scene shared sharedassets0.assets
asset PhysicMaterial Bouncy
  physicmaterial bounciness 1 dynamicfriction 0.25 bouncecombine maximum
asset Mesh Ball sphere
object Crate
  collider box size 1 2 3 center 0 0.5 0 material Bouncy
object Zone
  collider sphere radius 2 trigger
object Pill
  collider capsule radius 0.25 height 3 direction 0
object Rock
  collider mesh mesh Ball convex
)");
    const std::vector<PhysicMaterial*> materials = Loaded<PhysicMaterial>("sharedassets0.assets");
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->GetBounciness(), 1.0f);
    EXPECT_EQ(materials[0]->GetDynamicFriction(), 0.25f);
    EXPECT_EQ(materials[0]->GetBounceCombine(), 3);
    const std::vector<BoxCollider*> boxes = Loaded<BoxCollider>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetSize().z, 3.0f);
    EXPECT_EQ(boxes[0]->GetCenter().y, 0.5f);
    // Compares pointers: the box must refer to the very material loaded from the shared file, not
    // to an equal one.
    EXPECT_EQ(boxes[0]->GetMaterial().Resolve(), materials[0]);
    EXPECT_FALSE(boxes[0]->GetIsTrigger());
    const std::vector<SphereCollider*> spheres = Loaded<SphereCollider>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0]->GetRadius(), 2.0f);
    EXPECT_TRUE(spheres[0]->GetIsTrigger());
    const std::vector<CapsuleCollider*> capsules = Loaded<CapsuleCollider>();
    ASSERT_EQ(capsules.size(), 1u);
    EXPECT_EQ(capsules[0]->GetHeight(), 3.0f);
    EXPECT_EQ(capsules[0]->GetDirection(), 0);
    const std::vector<MeshCollider*> meshes = Loaded<MeshCollider>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(meshes[0]->GetConvex());
    // Fatal because the next line calls GetName through the resolved pointer.
    ASSERT_NE(meshes[0]->GetSharedMesh().Resolve(), nullptr);
    EXPECT_STREQ(meshes[0]->GetSharedMesh().Resolve()->GetName(), "Ball");
}

TEST_F(WrittenPhysicsTest, PhysicsStatementsThatCannotBeUsedAreRefusedAtTheirLine)
{
    // A reason is only the beginning of the expected message, so the long option lists aren't
    // repeated here. Several cases sit just past a limit: layer 32 where 31 is accepted above, a
    // mass of exactly 0, two numbers for a gravity of three.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"scene mainData\nphysics gravity 0 -1 0\n", "line 2: 'physics' belongs to the game, before the first scene"},
        {"physics ignore 8 32\nscene mainData\n", "line 1: the physics settings are"},
        {"physics gravity 0 1\nscene mainData\n", "line 1: the physics settings are"},
        {"scene mainData\nrigidbody\n", "line 2: 'rigidbody' belongs to a game object"},
        {"scene mainData\nobject A\n  rigidbody mass 0\n", "line 3: a rigid body's mass is a number above 0"},
        {"scene mainData\nobject A\n  rigidbody heavy\n", "line 3: a rigid body's options are"},
        {"scene mainData\nobject A\n  constantforce force 1 2\n", "line 3: a constant force's options are"},
        {"scene mainData\nobject A\n  collider cone\n", "line 3: a collider is 'box', 'sphere', 'capsule' or 'mesh'"},
        {"scene mainData\nobject A\n  collider box\n  collider sphere\n", "line 4: a game object has one 'collider'"},
        {"scene mainData\nobject A\n  collider box material Missing\n", "line 3: a collider's options are"},
        {"scene mainData Assets/M.scene shared sharedassets0.assets\nasset Mesh M cube\nobject A\n  collider box material M\n",
         "line 4: a collider's 'material' names an earlier PhysicMaterial asset"},
        {"scene mainData Assets/M.scene shared sharedassets0.assets\nasset Mesh M cube\nphysicmaterial bounciness 1\n",
         "line 3: 'physicmaterial' follows an 'asset PhysicMaterial' line"},
        {"scene mainData Assets/M.scene shared sharedassets0.assets\nasset PhysicMaterial P\nphysicmaterial bouncecombine most\n",
         "line 3: a physic material's values are"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, m_Folder, description, error)) << c.text;
        // rfind with position 0 can match only at the very start, so it gives 0 when the error
        // begins with the reason and npos otherwise. A reason found later in the message doesn't
        // count.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}
} // namespace
