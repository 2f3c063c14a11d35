// Physic materials: the stored form typed by hand in both byte orders (and
// the old "bouncyness"), the combine modes' two numberings, the range errors
// of the setters, anisotropy, the default material's copy into the scene's
// material 0, and a collider's own instance of a material.

#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace physic_material_tests
{
using namespace physicstest;

// "Mat": frictions 0.25 and 0.5, bounciness 0.75, friction combine 2 (the
// kit's multiply), bounce combine 3, direction (0, 2, 0), second frictions
// 0.125 and 1.
std::vector<UInt8> MaterialBytes(bool big)
{
    std::vector<UInt8> b;
    // The name is stored as a 32-bit length, its three characters and one zero byte. That byte
    // brings the offset to 8, so the floats that follow start on a four-byte boundary.
    PutU32(b, 3, big);
    PutBytes(b, {'M', 'a', 't', 0x00});
    PutF32(b, 0.25f, big);
    PutF32(b, 0.5f, big);
    PutF32(b, 0.75f, big);
    PutU32(b, 2, big);
    PutU32(b, 3, big);
    PutF32(b, 0.0f, big);
    // A length of 2 rather than 1 lets the reading test tell the stored direction, which stays as
    // typed, from the kit's, which is made a unit one.
    PutF32(b, 2.0f, big);
    PutF32(b, 0.0f, big);
    PutF32(b, 0.125f, big);
    PutF32(b, 1.0f, big);
    return b;
}

// Leaves AwakeAfterLoad to the caller. A test that reads data awakens the material after the read,
// and one that uses the setters awakens it first, before it asks for the kit material.
PhysicMaterial& NewMaterial(const char* name = "Mat")
{
    PhysicMaterial& material =
        *static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemPhysics, kCreateObjectDefault));
    material.Reset();
    material.SetName(name);
    return material;
}

TEST_F(PhysicsTest, TheStoredMaterialReadsInBothByteOrdersIntoItsKitMaterial)
{
    for (bool big : {false, true})
    {
        // A new material for each byte order, with an empty name, so that nothing checked below
        // can be left over from the other pass.
        PhysicMaterial& material = NewMaterial("");
        const std::vector<UInt8> bytes = MaterialBytes(big);
        // The count of bytes consumed must equal the whole buffer. A field read too many or too
        // few would shift the values after it, so the test stops here on a mismatch.
        ASSERT_EQ(ReadStreamed(material, bytes, big), bytes.size());
        material.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        EXPECT_STREQ(material.GetName(), "Mat");
        EXPECT_EQ(material.GetBounciness(), 0.75f);
        // The same setting seen in both numberings: the data holds 2, and the public getter
        // translates it to 1.
        EXPECT_EQ(material.GetStoredFrictionCombine(), 2);
        EXPECT_EQ(material.GetFrictionCombine(), 1);
        ASSERT_NE(material.GetKitMaterial(), nullptr);
        EXPECT_EQ(material.GetMaterialIndex(), material.GetKitMaterial()->GetIndex());
        PhysicsKit::MaterialDesc kit;
        material.GetKitMaterial()->SaveToDesc(kit);
        EXPECT_EQ(kit.dynamicFriction, 0.25f);
        EXPECT_EQ(kit.staticFriction, 0.5f);
        EXPECT_EQ(kit.restitution, 0.75f);
        EXPECT_EQ(kit.frictionCombineMode, 2);
        EXPECT_EQ(kit.restitutionCombineMode, 3);
        EXPECT_EQ(kit.staticFrictionV, 1.0f);
        // The direction of length 2 is made a unit one; anisotropy is on.
        EXPECT_EQ(kit.directionOfAnisotropy.y, 1.0f);
        EXPECT_EQ(kit.flags & PhysicsKit::kMaterialAnisotropic, uint32_t(PhysicsKit::kMaterialAnisotropic));
        // The material itself keeps the direction as loaded. Only the copy given to the kit is
        // normalised.
        EXPECT_EQ(material.GetFrictionDirection2().y, 2.0f);
        std::vector<UInt8> written;
        WriteObjectToBytes(static_cast<Object&>(material), written);
        // The writer's output is compared with the little-endian bytes in both passes, whichever
        // order was read. It also shows that the kit's unit direction does not find its way back
        // into the stored data.
        EXPECT_EQ(written, MaterialBytes(false));
    }
}

TEST_F(PhysicsTest, OldDataNamingBouncinessBouncynessKeepsIt)
{
    for (bool big : {false, true})
    {
        PhysicMaterial& material = NewMaterial("");
        TypeTree stored;
        // The tree is built from the current layout and one node is renamed, so it describes the
        // same bytes under the old field name.
        BuildObjectTypeTree(material, stored, 0);
        ASSERT_NE(Child(stored, "bounciness"), nullptr);
        Child(stored, "bounciness")->m_Name = "bouncyness";
        ReadSafe(material, MaterialBytes(big), stored, big);
        EXPECT_EQ(material.GetBounciness(), 0.75f);
        // This is the last float of the data. Its right value shows that the fields after the
        // renamed one are still read from their own places.
        EXPECT_EQ(material.GetStaticFriction2(), 1.0f);
    }
}

TEST_F(PhysicsTest, CombineModesAreStoredInTheKitsNumbering)
{
    PhysicMaterial& material = NewMaterial();
    material.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    const struct
    {
        // Modes 1 and 2 change places between the two numberings, while 0 and 3 are the same in
        // both: setting 1 stores 2 and reads back as 1. The case 7 comes right after 3, so its 0
        // shows that an invalid mode replaces the former one and does not merely leave it.
        int set, stored, read;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {7, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        material.SetFrictionCombine(c.set);
        material.SetBounceCombine(c.set);
        EXPECT_EQ(material.GetStoredFrictionCombine(), c.stored) << c.set;
        EXPECT_EQ(material.GetFrictionCombine(), c.read) << c.set;
        EXPECT_EQ(material.GetBounceCombine(), c.read) << c.set;
        // The kit receives the stored number, not the one passed to the setter.
        EXPECT_EQ(material.GetKitMaterial()->GetFrictionCombineMode(), c.stored) << c.set;
    }
}

TEST_F(PhysicsTest, ValuesOutOfRangeAreReportedWithTheNameAndReplaced)
{
    PhysicMaterial& material = NewMaterial("Rubber");
    material.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    material.SetBounciness(1.5f);
    EXPECT_EQ(m_Log.Count("Physics material Rubber cannot have bounciness = 1.500000"), 1u);
    // Bounciness is limited at both ends: 1.5 becomes 1 and, below, -0.5 becomes 0. The frictions
    // are tested only against negative values.
    EXPECT_EQ(material.GetBounciness(), 1.0f);
    EXPECT_EQ(material.GetKitMaterial()->GetRestitution(), 1.0f);
    material.SetBounciness(-0.5f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);
    material.SetDynamicFriction(-2.0f);
    material.SetStaticFriction(-1.0f);
    material.SetDynamicFriction2(-1.0f);
    material.SetStaticFriction2(-0.25f);
    EXPECT_EQ(m_Log.Count("Physics material Rubber cannot have dynamicFriction = -2.000000"), 1u);
    EXPECT_EQ(m_Log.Count("Physics material Rubber cannot have staticFriction = -1.000000"), 1u);
    EXPECT_EQ(m_Log.Count("Physics material Rubber cannot have dynamicFriction2 = -1.000000"), 1u);
    EXPECT_EQ(m_Log.Count("Physics material Rubber cannot have staticFriction2 = -0.250000"), 1u);
    EXPECT_EQ(material.GetDynamicFriction(), 0.0f);
    // The kit's V friction is where the second static friction arrives, here the -0.25 replaced by
    // 0.
    EXPECT_EQ(material.GetKitMaterial()->GetStaticFrictionV(), 0.0f);
    // Loaded data out of range is kept; the kit gets it clamped.
    material.SetDynamicFriction(0.3f);
    // Two reports from bounciness and one from each of the four frictions make six. The valid 0.3
    // must not add a seventh.
    EXPECT_EQ(m_Log.Count("cannot have"), 6u);
}

TEST_F(PhysicsTest, AShortFrictionDirectionSwitchesAnisotropyOff)
{
    PhysicMaterial& material = NewMaterial();
    material.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    material.SetFrictionDirection2(Vector3f(0, 3, 0));
    EXPECT_TRUE(material.GetKitMaterial()->GetFlags() & PhysicsKit::kMaterialAnisotropic);
    EXPECT_EQ(material.GetKitMaterial()->GetDirOfAnisotropy().y, 1.0f);
    EXPECT_EQ(material.GetFrictionDirection2().y, 3.0f);
    // A length of 0.05 is too short to count as a direction. The kit gets a zero vector and loses
    // the flag, although the call before had switched it on.
    material.SetFrictionDirection2(Vector3f(0.05f, 0, 0));
    EXPECT_FALSE(material.GetKitMaterial()->GetFlags() & PhysicsKit::kMaterialAnisotropic);
    EXPECT_EQ(material.GetKitMaterial()->GetDirOfAnisotropy().x, 0.0f);
}

// The default material's values go to the scene's material 0 at each
// default check: at once for bounciness, at the next check for friction.
TEST_F(PhysicsTest, TheDefaultMaterialCopiesItselfIntoMaterialZero)
{
    PhysicMaterial& material = NewMaterial("Default");
    material.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    manager->SetDefaultMaterial(&material);
    PhysicsKit::Material& zero = *scene->GetMaterialFromIndex(0);
    // Being made the default is enough for the first copy: 0.4 is this material's friction after
    // Reset, with no setter called yet.
    EXPECT_FLOAT_EQ(zero.GetDynamicFriction(), 0.4f);
    material.SetBounciness(0.6f);
    EXPECT_FLOAT_EQ(zero.GetRestitution(), 0.6f);
    material.SetDynamicFriction(0.9f);
    // The friction setter alone does not start a copy, so material 0 still has the old 0.4 here.
    EXPECT_FLOAT_EQ(zero.GetDynamicFriction(), 0.4f);
    // Setting the combine mode runs the check, which copies all the values and so brings the
    // waiting 0.9 along with the mode.
    material.SetFrictionCombine(3);
    EXPECT_FLOAT_EQ(zero.GetDynamicFriction(), 0.9f);
    EXPECT_EQ(zero.GetFrictionCombineMode(), 3);
}

TEST_F(PhysicsTest, AColliderGetsItsOwnCopyOfAMaterialOnce)
{
    PhysicMaterial& shared = NewMaterial("Wood");
    shared.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    shared.SetDynamicFriction(0.7f);
    // The number 42 stands in for the owner's instance ID; no collider is needed to make the copy.
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(&shared, 42);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &shared);
    EXPECT_STREQ(copy->GetName(), "Wood (Instance)");
    EXPECT_EQ(copy->GetDynamicFriction(), 0.7f);
    EXPECT_NE(copy->GetKitMaterial(), nullptr);
    // Asking again with the copy and the same owner returns that copy, so repeated requests do not
    // pile up instances of instances.
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(copy, 42), copy);
    // With no material to copy, the instance takes the default values: friction 0.4 and bounciness
    // 0.
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, 43);
    EXPECT_STREQ(fresh->GetName(), "Default (Instance)");
    EXPECT_EQ(fresh->GetDynamicFriction(), 0.4f);
    EXPECT_EQ(fresh->GetBounciness(), 0.0f);
}
} // namespace physic_material_tests
