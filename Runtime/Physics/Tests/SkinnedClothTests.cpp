// The skinned cloth without its renderer (no kit cloth: the fade, the
// stored form) and the cloth step over a cloth scene: the scene chosen for
// new cloths, a 4 x 4 free cloth in it falling by the frame's time with the
// gravity scaled from the fixed step's, and an empty scene let go.

#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace skinned_cloth_tests
{
using namespace physicstest;

class ClothStepTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        DestroyJobScheduler();
        PhysicsTest::TearDown();
    }
    // A 4 x 4 grid of spacing 0.1 at height 1, made directly in `scene`.
    PhysicsKit::Cloth* FreeCloth(PhysicsKit::Scene& scene)
    {
        for (int i = 0; i < 16; ++i)
            points.insert(points.end(), {float(i % 4) * 0.1f, 1.0f, float(i / 4) * 0.1f});
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const uint16_t a = uint16_t(r * 4 + c);
                indices.insert(indices.end(), {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4),
                                               uint16_t(a + 5)});
            }
        PhysicsKit::ClothMeshDesc mesh;
        mesh.numVertices = 16;
        mesh.numTriangles = uint32_t(indices.size() / 3);
        mesh.points = points.data();
        mesh.triangles = indices.data();
        MemoryStream stream(0);
        if (!PhysicsKit::CookClothMesh(mesh, stream))
            return nullptr;
        PhysicsKit::ClothDesc desc;
        desc.clothMesh = PhysicsKit::CreateClothMesh(*GetPhysicsSDK(), stream);
        vertices.resize(points.size());
        triangles.resize(indices.size());
        desc.meshData.vertices = vertices.data();
        desc.meshData.maxVertices = 16;
        desc.meshData.numVertices = &vertexCount;
        desc.meshData.indices = triangles.data();
        desc.meshData.maxIndices = uint32_t(triangles.size());
        return PhysicsKit::CreateCloth(scene, desc);
    }
    std::vector<float> points, vertices;
    std::vector<uint16_t> indices, triangles;
    uint32_t vertexCount = 0;
};

TEST_F(ClothStepTest, ACreatedSkinnedClothFadesFromGluedToFreeInATenthOfASecond)
{
    Kavio::GameObject& go = NewObject("cape");
    SkinnedCloth& cloth = Add<SkinnedCloth>(go);
    // Without a skinned mesh renderer there is no kit cloth; the fade runs.
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetFade(), 0.0f);
    m_Time.delta = 0.04f;
    cloth.LateUpdate();
    EXPECT_NEAR(cloth.GetFade(), 0.4f, 1e-6f);
    cloth.LateUpdate();
    cloth.LateUpdate();
    EXPECT_EQ(cloth.GetFade(), 1.0f);
    // Fading out over 0.08 s glues it back and then disables it.
    cloth.SetEnabledFading(false, 0.08f);
    cloth.LateUpdate();
    EXPECT_NEAR(cloth.GetFade(), 0.5f, 1e-6f);
    EXPECT_TRUE(cloth.GetEnabled());
    cloth.LateUpdate();
    EXPECT_EQ(cloth.GetFade(), 0.0f);
    EXPECT_FALSE(cloth.GetEnabled());
}

TEST_F(ClothStepTest, ASkinnedClothsStoredFormReadsInBothByteOrders)
{
    for (bool big : {false, true})
    {
        std::vector<UInt8> b;
        PutU32(b, 0, big);
        PutU32(b, 0, big);
        PutBytes(b, {0x01, 0x00, 0x00, 0x00});
        for (float f : {0.0f, 1.0f, 0.0f, 0.2f})
            PutF32(b, f, big);
        PutBytes(b, {0x01, 0x00, 0x00, 0x00});
        for (int i = 0; i < 6; ++i)
            PutF32(b, 0.0f, big);
        PutF32(b, 0.25f, big); // m_WorldVelocityScale
        PutF32(b, 2.0f, big);  // m_WorldAccelerationScale
        PutU32(b, 2, big);     // m_Coefficients
        for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f})
            PutF32(b, f, big);
        SkinnedCloth& cloth =
            *static_cast<SkinnedCloth*>(Object::Produce(ClassID::SkinnedCloth, 0, kMemPhysics, kCreateObjectDefault));
        cloth.Reset();
        ASSERT_EQ(ReadStreamed(cloth, b, big), b.size()) << big;
        EXPECT_EQ(cloth.GetWorldVelocityScale(), 0.25f);
        EXPECT_EQ(cloth.GetWorldAccelerationScale(), 2.0f);
        ASSERT_EQ(cloth.GetCoefficients().size(), 2u);
        EXPECT_EQ(cloth.GetCoefficients()[0].collisionSphereRadius, 0.3f);
        EXPECT_EQ(cloth.GetCoefficients()[1].maxDistance, 0.5f);
        EXPECT_EQ(cloth.GetCoefficients()[1].collisionSphereDistance, 0.8f);
        if (!big)
        {
            std::vector<UInt8> written;
            WriteObjectToBytes(cloth, written);
            EXPECT_EQ(written, b);
        }
    }
}

TEST_F(ClothStepTest, TheClothStepAdvancesEachClothSceneByTheSmoothedFrameTime)
{
    CreateJobScheduler(2);
    PhysicsKit::Scene* scene = manager->ChooseClothScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(manager->ChooseClothScene(), scene); // still empty: the first
    PhysicsKit::Cloth* cloth = FreeCloth(*scene);
    ASSERT_NE(cloth, nullptr);
    // Fixed steps of 0.02 and frames of 0.04: gravity acts at half strength
    // over each frame's step.
    m_Time.fixedDelta = 0.02f;
    m_Time.delta = 0.04f;
    const int frames = 5;
    for (int i = 0; i < frames; ++i)
    {
        manager->BeginClothStep();
        manager->EndClothStep();
    }
    EXPECT_FLOAT_EQ(manager->GetSmoothedClothFrameTime(), 0.04f);
    const float g = 9.81f * 0.5f, dt = 0.04f;
    const float fall = g * dt * dt * frames * (frames + 1) / 2.0f;
    for (uint32_t i = 0; i < vertexCount; ++i)
        EXPECT_NEAR(1.0f - vertices[i * 3 + 1], fall, 0.02f * fall) << i;
    // The cloth scene was given the scaled gravity.
    EXPECT_NEAR(scene->GetGravity().y, -9.81f * 0.5f, 1e-5f);
    PhysicsKit::ReleaseCloth(*scene, *cloth);
    manager->BeginClothStep();
    manager->EndClothStep();
    EXPECT_EQ(GetClothScenes()[0], nullptr);
}
} // namespace skinned_cloth_tests
