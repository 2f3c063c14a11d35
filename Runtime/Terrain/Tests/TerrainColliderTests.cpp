// The 3D physics module's terrain collider over a real heightmap through the
// terrain manager: its height-field shape takes the heightmap's samples and
// scale, a ball comes to rest on the interpolated height, and new heights
// reach the kit's field and rebuild the collider.

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using namespace terraintest;

// A clock the test moves by hand: active time and fixed time both read `fixed`, so simulated time
// doesn't depend on how long the test takes to run. The two deltas must agree with each other (1 /
// 0.02 = 50) and with the amount Steps() adds.
class StepClock : public TimeInterface
{
public:
    double GetActiveTime() override { return fixed; }
    float GetFixedDeltaTime() override { return 0.02f; }
    double GetFixedTime() override { return fixed; }
    float GetInverseDeltaTime() override { return 50.0f; }
    double fixed = 0.0;
};

// Builds a fresh engine state for each test, with the physics and terrain modules registered and a
// physics manager driven by m_Clock. Tests move the simulation only through Steps().
class TerrainColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registrations stay; the mesh, texture, physics and terrain classes are
                // added on top, before RunClassStartup() runs.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterMeshFilterClass();
                RegisterTextureClasses();
                RegisterPhysicsModule();
                RegisterTerrainModule();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        SetTimeInterface(&m_Clock);
        m_Manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassID::PhysicsManager, 0, kMemManager, kCreateObjectDefault));
        m_Manager->Reset();
        // The manager takes its slot before it awakes, so code that looks it up through the slot
        // during the awake finds this one.
        SetGameManagerAt(kPhysicsManagerSlot, m_Manager);
        m_Manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture and dies with it, so the engine must let go of the
        // pointer first.
        SetTimeInterface(nullptr);
        ResetEngineStateForTests();
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Time moves before the update, by the same 0.02 that GetFixedDeltaTime() reports;
            // change one and the other must follow.
            m_Clock.fixed += 0.02;
            m_Manager->FixedUpdate();
        }
    }
    StepClock m_Clock;
    PhysicsManager* m_Manager = nullptr;
};

TEST_F(TerrainColliderTest, ABallRestsOnTheHeightmapAndNewHeightsReachTheField)
{
    ASSERT_NE(GetTerrainManager(), nullptr);
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(64, 20, 32));
    // One height for each of the 33 x 33 samples, as a fraction of the full height: 0.25 of 20
    // units is about 5.
    std::vector<float> heights(33 * 33, 0.25f);
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    data->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);

    Kavio::GameObject* ground = CreateGameObject("Ground", "Transform", nullptr);
    ground->QueryTransform()->SetPosition(Vector3f(10, 2, 0));
    TerrainCollider& collider = *static_cast<TerrainCollider*>(AddComponent(*ground, int(ClassID::TerrainCollider)));
    collider.SetTerrainData(data->GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetType(), PhysicsKit::kShapeHeightField);
    // 33 samples span 32 cells, so rows run along x with 64 / 32 = 2 units each and columns along
    // z with 32 / 32 = 1. Both quotients are exact in float, hence the exact comparison.
    EXPECT_EQ(collider.GetShape()->GetRowScale(), 2.0f);
    EXPECT_EQ(collider.GetShape()->GetColumnScale(), 1.0f);
    PhysicsKit::HeightField* field = heightmap.GetPhysicsHeightField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetRows(), 33u);
    // Only the low 16 bits hold the height; the mask drops the material bits above them.
    EXPECT_EQ(field->GetSample(4, 7) & 0xFFFFu, 8192u); // floor(0.25 x 32766 + 0.5)

    // Height 2 + 20 x 8192 / 32766 under the ball.
    const float surface = 2.0f + 20.0f * 8192.0f / 32766.0f;
    Kavio::GameObject* ballObject = CreateGameObject("Ball", "Transform", nullptr);
    // World x 40 is 30 from the ground's origin at x 10, so the ball stands over row 30 / 2 = 15
    // and column 16.
    ballObject->QueryTransform()->SetPosition(Vector3f(40, surface + 2.0f, 16));
    Rigidbody& ball = *static_cast<Rigidbody*>(AddComponent(*ballObject, int(ClassID::Rigidbody)));
    AddComponent(*ballObject, int(ClassID::SphereCollider));
    // 150 steps of 0.02 make 3 seconds, for a drop of 1.5 units until the sphere touches.
    Steps(150);
    const float y = ballObject->QueryTransform()->GetPosition().y;
    // At rest the centre lies one radius, 0.5, above the surface.
    EXPECT_NEAR(y, surface + 0.5f, 0.05f);
    (void)ball;

    // Raised under the ball: the kit's field has the new samples at once.
    const float raised = 0.5f;
    heightmap.SetHeights(15, 16, 1, 1, &raised, false);
    // `field` was fetched before the change, so this also requires the existing field to be
    // updated in place. 0.5 x 32766 = 16383.
    EXPECT_EQ(field->GetSample(15, 16) & 0xFFFFu, 16383u);
    ASSERT_NE(collider.GetShape(), nullptr);
    // The ball and the collider's object go before the terrain data the collider refers to.
    DestroyObjectChecked(ballObject);
    DestroyObjectChecked(ground);
    Object::Delete(data);
}
// The default physic material's kit index enters every sample word twice:
// bits 16-22 and 24-30 (its low 7 bits), with bit 23 set and bit 31 clear.
TEST_F(TerrainColliderTest, TheDefaultMaterialsIndexFillsBothMaterialFieldsOfEverySample)
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(33);
    const float h = 0.5f;
    heightmap.SetHeights(2, 3, 1, 1, &h, false);
    std::vector<PhysicMaterial*> materials;
    // Several materials are made and the last is taken so that its index is above 0; with index 0
    // the material bits would be zero and the checks below would prove little.
    for (int i = 0; i < 3; ++i)
    {
        materials.push_back(static_cast<PhysicMaterial*>(
            Object::Produce(ClassID::PhysicMaterial, 0, kMemPhysics, kCreateObjectDefault)));
        materials.back()->Reset();
        materials.back()->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    }
    PhysicMaterial& chosen = *materials.back();
    const int index = chosen.GetMaterialIndex();
    ASSERT_GT(index, 0);
    heightmap.SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(&chosen));
    EXPECT_EQ(heightmap.GetMaterialIndex(), index);
    // The manager must report the same index as the heightmap.
    EXPECT_EQ(GetTerrainManager()->GetDefaultPhysicMaterialIndex(*data), index);
    std::vector<uint32_t> words;
    heightmap.BuildHeightFieldSamples(words);
    const uint32_t m = uint32_t(index) & 0x7Fu;
    // With index 5, for example, the word is 0x05853FFF: 5 in bits 24-30, bit 23, 5 in bits 16-22
    // and the height 16383 (0x3FFF). Samples are stored row by row, so (2, 3) is at 2 * 33 + 3.
    EXPECT_EQ(words[2 * 33 + 3], 16383u | (m << 16) | (1u << 23) | (m << 24));
    // Height 0 here, so only the material bits and bit 23 remain.
    EXPECT_EQ(words[0], (m << 16) | (1u << 23) | (m << 24));
    for (uint32_t word : words)
        ASSERT_EQ(word & 0x80000000u, 0u);
    // The field made now carries them.
    PhysicsKit::HeightField* field = heightmap.GetPhysicsHeightField();
    ASSERT_NE(field, nullptr);
    // Compared unmasked, so the material bits must reach the kit along with the height.
    EXPECT_EQ(field->GetSample(2, 3), words[2 * 33 + 3]);
    Object::Delete(data);
}
} // namespace
