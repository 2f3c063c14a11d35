// The physics manager: its stored form typed by hand in both byte orders
// (the kit-held values reaching the kit and coming back from it, the old
// field name, iteration counts clamped, a short layer matrix), gravity that
// wakes bodies only when it changes, the layer matrix and its range errors,
// the default material, the module start-up with and without a kit, and the
// fresh world after an unload.

#include <cmath>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace physics_manager_tests
{
using namespace physicstest;

// The stored form: gravity (1, -20, 0.5), no default material, bounce
// threshold 3, sleep velocity 0.25, sleep angular velocity 0.5, maximum
// angular velocity 10, skin width 0.02, `iterations`, raycasts off, and the
// layer matrix's `rows` (layers 8 and 9 apart unless given).
std::vector<UInt8> ManagerBytes(bool big, int iterations, const std::vector<uint32_t>* rows = nullptr)
{
    std::vector<UInt8> b;
    PutF32(b, 1.0f, big);
    PutF32(b, -20.0f, big);
    PutF32(b, 0.5f, big);
    PutU32(b, 0, big); // m_FileID
    PutU32(b, 0, big); // m_PathID
    PutF32(b, 3.0f, big);
    PutF32(b, 0.25f, big);
    PutF32(b, 0.5f, big);
    PutF32(b, 10.0f, big);
    PutF32(b, 0.02f, big);
    PutU32(b, uint32_t(iterations), big);
    PutBytes(b, {0x00, 0x00, 0x00, 0x00}); // m_RaycastsHitTriggers false, aligned
    std::vector<uint32_t> matrix(32, 0xFFFFFFFFu);
    matrix[8] = ~(1u << 9);
    matrix[9] = ~(1u << 8);
    if (rows)
        matrix = *rows;
    PutU32(b, uint32_t(matrix.size()), big);
    for (uint32_t row : matrix)
        PutU32(b, row, big);
    return b;
}

TEST_F(PhysicsTest, TheStoredSettingsReadInBothByteOrdersIntoTheKitAndBack)
{
    const struct
    {
        int stored;
        int read;
    } counts[] = {{0, 1}, {500, 100}, {-5, 1}, {12, 12}};
    for (bool big : {false, true})
        for (const auto& count : counts)
        {
            SCOPED_TRACE(big ? "big-endian" : "little-endian");
            const std::vector<UInt8> bytes = ManagerBytes(big, count.stored);
            ASSERT_EQ(ReadStreamed(*manager, bytes, big), bytes.size());
            manager->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
            EXPECT_EQ(manager->GetGravity().y, -20.0f);
            EXPECT_EQ(manager->GetGravity().z, 0.5f);
            EXPECT_EQ(manager->GetSolverIterationCount(), count.read);
            EXPECT_FALSE(manager->GetRaycastsHitTriggers());
            PhysicsKit::SDK& sdk = *GetPhysicsSDK();
            EXPECT_EQ(sdk.GetParameter(PhysicsKit::kParamBounceThreshold), -3.0f);
            EXPECT_EQ(sdk.GetParameter(PhysicsKit::kParamDefaultSleepLinearVelocitySquared), 0.0625f);
            EXPECT_EQ(sdk.GetParameter(PhysicsKit::kParamDefaultSleepAngularVelocitySquared), 0.25f);
            EXPECT_EQ(sdk.GetParameter(PhysicsKit::kParamMaxAngularVelocity), 10.0f);
            EXPECT_EQ(sdk.GetParameter(PhysicsKit::kParamSkinWidth), 0.02f);
            EXPECT_EQ(scene->GetGravity().y, -20.0f);
            EXPECT_TRUE(manager->GetIgnoreLayerCollision(8, 9));
            EXPECT_FALSE(manager->GetIgnoreLayerCollision(8, 10));
            // Written back from the kit: the same bytes, the count clamped.
            if (!big)
            {
                std::vector<UInt8> written;
                WriteObjectToBytes(static_cast<Object&>(*manager), written);
                EXPECT_EQ(written, ManagerBytes(false, count.read));
            }
        }
}

TEST_F(PhysicsTest, ASleepVelocitySetIsWrittenBackFromItsSquare)
{
    manager->SetSleepVelocity(0.15f);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::kParamDefaultSleepLinearVelocitySquared), 0.0225f);
    std::vector<UInt8> written;
    WriteObjectToBytes(static_cast<Object&>(*manager), written);
    float stored;
    std::memcpy(&stored, &written[24], 4);
    EXPECT_NEAR(stored, 0.15f, 1e-7f);
}

// The tolerant read: the old spelling "m_BounceTreshold" reads as the bounce
// threshold; a kit-held field the data lacks leaves the kit's value.
TEST_F(PhysicsTest, TheOldBounceThresholdNameIsReadAndMissingKitFieldsAreLeftAlone)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        manager->SetSleepVelocity(0.3f);
        TypeTree stored;
        BuildObjectTypeTree(*manager, stored, 0);
        ASSERT_NE(Child(stored, "m_BounceThreshold"), nullptr);
        Child(stored, "m_BounceThreshold")->m_Name = "m_BounceTreshold";
        for (auto it = stored.m_Children.begin(); it != stored.m_Children.end(); ++it)
            if (it->m_Name == "m_SleepVelocity")
            {
                stored.m_Children.erase(it);
                break;
            }
        std::vector<UInt8> full = ManagerBytes(big, 7);
        // Without the sleep velocity's four bytes (offset 24).
        full.erase(full.begin() + 24, full.begin() + 28);
        ReadSafe(*manager, full, stored, big);
        EXPECT_FLOAT_EQ(manager->GetBounceThreshold(), 3.0f);
        EXPECT_FLOAT_EQ(manager->GetSleepVelocity(), 0.3f);
        EXPECT_FLOAT_EQ(manager->GetMaxAngularVelocity(), 10.0f);
        EXPECT_EQ(manager->GetSolverIterationCount(), 7);
        EXPECT_EQ(manager->GetLayerCollisionMatrix()[8], ~(1u << 9));
    }
}

// A stored matrix of fewer than 32 rows was read past its end when applied:
// the missing rows collide with every layer; more than 32 are cut.
TEST_F(PhysicsTest, AShortStoredLayerMatrixCollidesWithAllInItsMissingRows)
{
    for (bool big : {false, true})
    {
        const std::vector<uint32_t> rows = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu};
        const std::vector<UInt8> bytes = ManagerBytes(big, 6, &rows);
        ASSERT_EQ(ReadStreamed(*manager, bytes, big), bytes.size());
        manager->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        ASSERT_EQ(manager->GetLayerCollisionMatrix().size(), 32u);
        EXPECT_EQ(manager->GetLayerCollisionMatrix()[2], 0xFFFFFFFDu);
        EXPECT_EQ(manager->GetLayerCollisionMatrix()[31], 0xFFFFFFFFu);
        // Only the upper triangle is applied: row 1 bit 0 belongs to row 0,
        // which collides with all; row 2 bit 1 is applied from row 1.
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(0, 1));
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(1, 2));
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(31, 30));
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 20));

        const std::vector<uint32_t> many(40, 0xFFFF0000u);
        const std::vector<UInt8> longer = ManagerBytes(big, 6, &many);
        ASSERT_EQ(ReadStreamed(*manager, longer, big), longer.size());
        EXPECT_EQ(manager->GetLayerCollisionMatrix().size(), 32u);
    }
}

TEST_F(PhysicsTest, IgnoringALayerPairClearsBothBitsAndOutOfRangeLayersChangeNothing)
{
    manager->IgnoreLayerCollision(8, 9, true);
    const std::vector<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
    EXPECT_EQ(matrix[8], ~(1u << 9));
    EXPECT_EQ(matrix[9], ~(1u << 8));
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(scene->GetGroupCollisionFlag(8, 9));

    const std::vector<uint32_t> before = matrix;
    manager->IgnoreLayerCollision(32, 0, true);
    manager->IgnoreLayerCollision(0, -1, false);
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(0, 32));
    EXPECT_EQ(m_Log.Count("layer numbers must be between 0 and 31"), 3u);
    EXPECT_EQ(matrix, before);

    manager->IgnoreLayerCollision(8, 9, false);
    EXPECT_EQ(matrix[8], 0xFFFFFFFFu);
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(8, 9));
}

TEST_F(PhysicsTest, GravitySetToItsOwnValueWakesNothingAndAnotherWakesEveryBody)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 5, 0));
    body.GetActor()->PutToSleep();
    manager->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_TRUE(body.GetActor()->IsSleeping());
    manager->SetGravity(Vector3f(0.0f, -5.0f, 0.0f));
    EXPECT_FALSE(body.GetActor()->IsSleeping());
    EXPECT_EQ(scene->GetGravity().y, -5.0f);
}

TEST_F(PhysicsTest, WithoutADefaultMaterialTheSceneMaterialZeroHasTheDefaultFrictions)
{
    PhysicsKit::MaterialDesc desc;
    scene->GetMaterialFromIndex(0)->SaveToDesc(desc);
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(desc.staticFriction, 0.6f);
    EXPECT_EQ(desc.restitution, 0.0f);
    EXPECT_EQ(desc.frictionCombineMode, 0);
    // The scene's own two materials follow it.
    EXPECT_EQ(scene->GetMaterialCount(), 3);
}

TEST_F(PhysicsTest, TheModuleInstallsItsFrameHooksAndTheZeroTimeStepDetectsContactsAlone)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int slot : {kFrameHookPhysicsZeroTimeScale, kFrameHookPhysicsFirstFixedStep, kFrameHookPhysicsSimulate,
                     kFrameHookPhysicsInterpolation, kFrameHookCloth})
        EXPECT_NE(callbacks.GetFrameHook(slot), nullptr) << slot;

    struct Sink : PhysicsKit::ContactReport
    {
        void OnContactNotify(const PhysicsKit::ContactPair&, uint32_t events) override { all |= events; }
        uint32_t all = 0;
    } sink;
    scene->SetUserContactReport(&sink);
    Rigidbody& a = NewBody("A", Vector3f(0, 3, 0));
    Rigidbody& b = NewBody("B", Vector3f(0.9f, 3, 0));
    AddBox(a);
    AddBox(b);
    a.GetActor()->SetGroup(2);
    CallFrameHook(kFrameHookPhysicsZeroTimeScale);
    EXPECT_TRUE(sink.all & PhysicsKit::kNotifyOnStartTouch);
    EXPECT_EQ(a.GetPosition().y, 3.0f);
    EXPECT_EQ(TransformOf(b).GetPosition().x, 0.9f);
    scene->SetUserContactReport(nullptr);
}

// After an unload that leaves the main scene empty: a new scene, materials
// made again with their values, the default material applied to material 0.
TEST_F(PhysicsTest, AnEmptySceneAfterAnUnloadIsMadeAnewWithItsMaterials)
{
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemPhysics, kCreateObjectDefault));
    material->Reset();
    material->SetName("Ice");
    material->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    material->SetDynamicFriction(0.05f);
    material->SetBounciness(0.7f);
    manager->SetDefaultMaterial(material);

    Rigidbody& body = NewBody("Body", Vector3f(0, 1, 0));
    PhysicsKit::Scene* before = GetPhysicsScene();
    GetGlobalCallbacks().arrays[2].Invoke();
    EXPECT_EQ(GetPhysicsScene(), before);

    DestroyObjectChecked(&body.GetGameObject());
    GetGlobalCallbacks().arrays[2].Invoke();
    PhysicsKit::Scene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetActorCount(), 0);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(&material->GetKitMaterial()->GetScene(), after);
    EXPECT_FLOAT_EQ(material->GetKitMaterial()->GetDynamicFriction(), 0.05f);
    PhysicsKit::MaterialDesc zero;
    after->GetMaterialFromIndex(0)->SaveToDesc(zero);
    EXPECT_FLOAT_EQ(zero.restitution, 0.7f);
    EXPECT_FLOAT_EQ(zero.dynamicFriction, 0.05f);
    EXPECT_EQ(after->GetGravity().y, -9.81f);
}

// When the kit cannot be made: the severe error, 3D physics off, and
// everything that would use it answers without it.
TEST(PhysicsWithoutKitTest, AFailedKitLogsAndPhysicsStaysOff)
{
    ResetEngineStateForTests();
    LogCapture log;
    struct Allocator : PhysicsKit::Allocator
    {
        void* Allocate(size_t size, size_t alignment) override
        {
            return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        }
        void Free(void* memory) override { std::free(memory); }
    };
    struct Output : PhysicsKit::OutputStream
    {
        void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int) override {}
        int ReportAssertViolation(const char*, const char*, int) override { return 0; }
        void Print(const char*) override {}
    };
    static Allocator allocator;
    static Output output;
    // The one SDK of the process is taken: the module's creation fails.
    PhysicsKit::SDK* taken = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, allocator, output);
    ASSERT_NE(taken, nullptr);
    RunPhysicsClassStartup();
    EXPECT_EQ(log.Count("Couldn't load physics"), 1u);
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetGlobalCallbacks().GetFrameHook(kFrameHookPhysicsSimulate), nullptr);

    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemManager, kCreateObjectDefault));
    manager->Reset();
    SetGameManagerAt(kPhysicsManagerSlot, manager);
    manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    manager->FixedUpdate();
    manager->Interpolate();
    EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 1.0f);
    std::vector<UInt8> written;
    WriteObjectToBytes(static_cast<Object&>(*manager), written);
    float penetration;
    std::memcpy(&penetration, &written[36], 4);
    EXPECT_EQ(penetration, 1.0f);
    Kavio::GameObject* go = CreateGameObject("Body", "Transform", "Rigidbody", nullptr);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    body->AddForce(Vector3f(1, 0, 0), 0);
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
    ResetEngineStateForTests();
    PhysicsKit::ReleaseSDK(*taken);
}
} // namespace physics_manager_tests
