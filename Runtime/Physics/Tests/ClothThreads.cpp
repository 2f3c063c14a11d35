// The cloth step with four cloths in four cloth scenes stepped by four job
// workers at once, run also under the thread sanitizer: each job touches
// only its own scene, and every cloth falls as it would alone.

#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace cloth_threads
{
using namespace physicstest;

// One cloth with the buffers its mesh data is reported into. The cloth description takes raw
// pointers to these members, so a sheet must stay at its address and its vectors must keep their
// size while the cloth is stepped.
struct Sheet
{
    // 16 vertices of three floats each; the 54 indices below are 18 triangles of three.
    std::vector<float> vertices = std::vector<float>(48, 0.0f);
    std::vector<uint16_t> triangles = std::vector<uint16_t>(54, 0);
    uint32_t vertexCount = 0;
    PhysicsKit::Cloth* cloth = nullptr;
};

TEST_F(PhysicsTest, FourClothScenesStepOnFourWorkersAsEachWouldAlone)
{
    CreateJobScheduler(4);
    std::vector<float> points;
    std::vector<uint16_t> indices;
    for (int i = 0; i < 16; ++i)
        points.insert(points.end(), {float(i % 4) * 0.1f, 1.0f, float(i / 4) * 0.1f});
    // Each of the 3 x 3 cells gives two triangles sharing a diagonal: r = 1, c = 2 has a = 6 and
    // yields (6, 10, 7) and (7, 10, 11).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const uint16_t a = uint16_t(r * 4 + c);
            indices.insert(indices.end(), {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4),
                                           uint16_t(a + 5)});
        }
    // Sized once, before any pointer into a sheet is handed out, since growing the vector would
    // move the counts.
    std::vector<Sheet> sheets(4);
    std::vector<PhysicsKit::Scene*> scenes;
    for (Sheet& sheet : sheets)
    {
        PhysicsKit::Scene* scene = manager->ChooseClothScene();
        ASSERT_NE(scene, nullptr);
        scenes.push_back(scene);
        PhysicsKit::ClothMeshDesc mesh;
        mesh.numVertices = 16;
        mesh.numTriangles = 18;
        mesh.points = points.data();
        mesh.triangles = indices.data();
        MemoryStream stream(0);
        ASSERT_TRUE(PhysicsKit::CookClothMesh(mesh, stream));
        PhysicsKit::ClothDesc desc;
        desc.clothMesh = PhysicsKit::CreateClothMesh(*GetPhysicsSDK(), stream);
        desc.meshData.vertices = sheet.vertices.data();
        desc.meshData.maxVertices = 16;
        desc.meshData.numVertices = &sheet.vertexCount;
        desc.meshData.indices = sheet.triangles.data();
        desc.meshData.maxIndices = 54;
        sheet.cloth = PhysicsKit::CreateCloth(*scene, desc);
        ASSERT_NE(sheet.cloth, nullptr);
    }
    // The least loaded scene takes each new cloth: four scenes where the
    // machine allows four.
    if (GetClothScenes().size() >= 4)
        for (size_t i = 1; i < scenes.size(); ++i)
            EXPECT_NE(scenes[i], scenes[i - 1]);
    m_Time.fixedDelta = 0.02f;
    m_Time.delta = 0.02f;
    const int frames = 20;
    for (int i = 0; i < frames; ++i)
    {
        manager->BeginClothStep();
        manager->EndClothStep();
    }
    // Velocity grows before position moves, so step k drops the cloth by k x g x dt². The sum 1 +
    // ... + 20 = 210 gives 9.81 x 0.0004 x 210, about 0.824, where the continuous g x t² / 2 would
    // give about 0.785, outside the 2% tolerance.
    const float fall = 9.81f * 0.02f * 0.02f * frames * (frames + 1) / 2.0f;
    for (const Sheet& sheet : sheets)
        for (uint32_t i = 0; i < sheet.vertexCount; ++i)
            EXPECT_NEAR(1.0f - sheet.vertices[i * 3 + 1], fall, 0.02f * fall);
    DestroyJobScheduler();
}
} // namespace cloth_threads
