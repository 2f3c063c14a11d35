// Terrain colliders over a double of the terrain module's interface (its
// heightmap's height field made through the physics interface from samples
// the test lays out): a ball rests at the hand-sampled height, a turned
// terrain lies flat, tree capsules take the instance's scales, the
// heightmap's rebuild and the terrain data's destruction.

#include <cmath>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/TerrainInterface.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace terrain_collider_tests
{
using namespace physicstest;

// A heightmap of 5 x 5 samples 2 m apart along x and 3 m along z, 20 m
// high, every sample at `height` (of 32766), material index 0.
class TerrainDouble : public TerrainInterface
{
public:
    explicit TerrainDouble(int16_t height)
    {
        std::vector<uint32_t> samples(25, uint32_t(uint16_t(height)) | 0x800000u);
        PhysicsKit::HeightFieldDesc desc;
        desc.rows = 5;
        desc.columns = 5;
        desc.samples = samples.data();
        field = GetPhysicsInterface()->CreateHeightField(desc);
    }
    PhysicsKit::HeightField* GetPhysicsHeightField(Object&) override { return field; }
    int GetDefaultPhysicMaterialIndex(Object&) override { return 0; }
    Vector3f GetHeightmapSize(Object&) override { return Vector3f(4 * scale.x, scale.y, 4 * scale.z); }
    Vector3f GetHeightmapScale(Object&) override { return scale; }
    void GetTreeColliderInstances(Object&, std::vector<TerrainTreeColliderInstance>& out) override { out = trees; }
    void AddTerrainCollider(Object&, TerrainColliderLink& link) override { links.push_back(link); }

    PhysicsKit::HeightField* field = nullptr;
    Vector3f scale = Vector3f(2, 20, 3);
    std::vector<TerrainTreeColliderInstance> trees;
    List<TerrainColliderLink> links;
};

class TerrainColliderTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        terrain = std::make_unique<TerrainDouble>(int16_t(16383));
        SetTerrainInterface(terrain.get());
        data = Object::Produce(ClassID::TerrainData, 0, kMemPhysics, kCreateObjectDefault);
    }
    void TearDown() override
    {
        SetTerrainInterface(nullptr);
        PhysicsTest::TearDown();
    }
    TerrainCollider& Terrain(const Vector3f& position, const Vector3f& degrees = Vector3f::zero)
    {
        Kavio::GameObject& go = NewObject("Terrain", position);
        go.QueryTransform()->SetLocalEulerAngles(degrees);
        TerrainCollider& collider = Add<TerrainCollider>(go);
        collider.SetTerrainData(data->GetInstanceID());
        return collider;
    }
    std::unique_ptr<TerrainDouble> terrain;
    Object* data = nullptr;
};

// 16383 of 32766 is half the 20 m: the surface lies 10 m above the
// terrain's position, whatever its rotation.
TEST_F(TerrainColliderTest, ABallRestsAtTheSampledHeightOnATurnedTerrain)
{
    const float surface = 5.0f + 20.0f * 16383.0f / 32766.0f;
    for (const Vector3f& degrees : {Vector3f::zero, Vector3f(0, 0, 30)})
    {
        TerrainCollider& collider = Terrain(Vector3f(100, 5, 200), degrees);
        ASSERT_NE(collider.GetShape(), nullptr);
        EXPECT_EQ(collider.GetShape()->GetType(), PhysicsKit::kShapeHeightField);
        EXPECT_FLOAT_EQ(collider.GetShape()->GetHeightScale(), 20.0f / 32766.0f);
        EXPECT_EQ(collider.GetShape()->GetRowScale(), 2.0f);
        EXPECT_EQ(collider.GetShape()->GetColumnScale(), 3.0f);
        const PhysicsKit::Quat turn = collider.GetShape()->GetGlobalPose().rotation;
        EXPECT_EQ(turn.w, 1.0f);
        Rigidbody& ball = NewBody("Ball", Vector3f(103, surface + 2, 205));
        Add<SphereCollider>(ball.GetGameObject());
        FixedSteps(150);
        const float y = TransformOf(ball).GetPosition().y;
        EXPECT_LE(y, surface + 0.5f + 1e-3f);
        EXPECT_GE(y, surface + 0.5f - manager->GetMinPenetrationForPenalty());
        DestroyObjectChecked(&ball.GetGameObject());
        DestroyObjectChecked(&collider.GetGameObject());
    }
}

// A prefab capsule of radius 0.5, height 4 and centre (1, 1, 0), lying
// along x; a tree of width scale 2 and height scale 1.5 at (0.5, 0, 0.25)
// of the 8 x 20 x 12 terrain at (10, 0, 0): radius 1, height 4 x 1.5 - 2,
// upright at (10 + 4, 0, 3) + (2, 1.5, 0).
TEST_F(TerrainColliderTest, TreesGetUprightCapsulesScaledByTheirInstance)
{
    Kavio::GameObject& prefab = NewObject("Tree");
    CapsuleCollider& capsule = Add<CapsuleCollider>(prefab);
    capsule.SetRadius(0.5f);
    capsule.SetHeight(4.0f);
    capsule.SetDirection(0);
    capsule.SetCenter(Vector3f(1, 1, 0));
    prefab.SetLayer(9);
    prefab.Deactivate();
    Kavio::GameObject& bare = NewObject("Bush");
    bare.Deactivate();
    TerrainTreeColliderInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.25f);
    tree.widthScale = 2.0f;
    tree.heightScale = 1.5f;
    tree.prototypePrefab = prefab.GetInstanceID();
    TerrainTreeColliderInstance bush = tree;
    bush.prototypePrefab = bare.GetInstanceID();
    terrain->trees = {tree, bush};
    TerrainCollider& collider = Terrain(Vector3f(10, 0, 0));
    ASSERT_EQ(collider.GetTreeShapes().size(), 1u);
    PhysicsKit::Shape& shape = *collider.GetTreeShapes()[0];
    EXPECT_FLOAT_EQ(shape.GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(shape.GetHeight(), 4.0f);
    EXPECT_EQ(shape.GetGroup(), 9);
    EXPECT_EQ(shape.userData, &collider);
    const PhysicsKit::Pose pose = shape.GetGlobalPose();
    EXPECT_FLOAT_EQ(pose.position.x, 16.0f);
    EXPECT_FLOAT_EQ(pose.position.y, 1.5f);
    EXPECT_FLOAT_EQ(pose.position.z, 3.0f);
    EXPECT_EQ(pose.rotation.w, 1.0f);
    EXPECT_FALSE(shape.GetActor().IsDynamic());

    // Without tree colliders asked for, a rebuild makes none.
    collider.SetCreateTreeColliders(false);
    ASSERT_FALSE(terrain->links.empty());
    PhysicsKit::Shape* before = collider.GetShape();
    static_cast<TerrainColliderLink&>(*terrain->links.begin()).RebuildCollider();
    EXPECT_NE(collider.GetShape(), nullptr);
    EXPECT_NE(collider.GetShape(), before);
    EXPECT_TRUE(collider.GetTreeShapes().empty());

    // The terrain data's destruction releases the shape.
    collider.SetCreateTreeColliders(true);
    collider.Create(nullptr);
    EXPECT_EQ(collider.GetTreeShapes().size(), 1u);
    MessageData destroyed = MessageData::Int(256);
    collider.GetGameObject().SendMessageToComponents(kTerrainChanged, destroyed);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    EXPECT_TRUE(terrain->links.empty());
}
} // namespace terrain_collider_tests
