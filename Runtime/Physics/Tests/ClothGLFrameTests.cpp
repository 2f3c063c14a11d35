// A hanging cloth drawn unlit in white by its cloth renderer through the
// OpenGL device on llvmpipe: a 10 x 10 grid of spacing 0.1 pinned along its
// top row by a thin static box, settled for 3 s at 0.01 s steps, then
// drawn 1.1 units in front of a 60-degree camera into a 64 x 64 frame. The
// frame must cover exactly the triangles projected here from the cloth's
// simulated vertices and its triangle list (one pixel allowed at edges).

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/Tests/SkinnedArmScene.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/SkinnedCloth.h"

namespace
{
class StepTime : public TimeInterface
{
public:
    float GetFixedDeltaTime() override { return 0.01f; }
    float GetInverseDeltaTime() override { return 1.0f / delta; }
    float GetDeltaTime() override { return delta; }
    float delta = 0.01f;
};

class ClothGLFrameTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterPhysicsModule();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        SetTimeInterface(&m_Time);
        manager = static_cast<PhysicsManager*>(ProduceManagerFromCode(int(ClassID::PhysicsManager)));
        SetGameManagerAt(kPhysicsManagerSlot, manager);
    }
    void TearDown() override
    {
        SetTimeInterface(nullptr);
        GLDeviceTest::TearDown();
    }
    StepTime m_Time;
    PhysicsManager* manager = nullptr;
};

TEST_F(ClothGLFrameTest, AHangingClothCoversTheTrianglesOfItsSimulatedVertices)
{
    const int side = 10;
    const float spacing = 0.1f, top = 0.45f;
    std::vector<Vector3f> points, ups;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
        {
            points.push_back(Vector3f(c * spacing, 0.0f, r * spacing));
            ups.push_back(Vector3f(0, 1, 0));
        }
    std::vector<uint32_t> indices;
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c)
        {
            const uint32_t a = uint32_t(r * side + c), b = a + 1, d = a + uint32_t(side), e = d + 1;
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
    Mesh& mesh = *CreateMeshFromCode();
    mesh.SetVertices(points.data(), points.size());
    mesh.SetNormals(ups.data(), ups.size());
    mesh.SetIndices32(indices.data(), unsigned(indices.size()), 0, 0);

    Kavio::GameObject* rail = CreateGameObject("Rail", "Transform", nullptr);
    rail->QueryTransform()->SetPosition(Vector3f(0.45f, top, 0.0f));
    BoxCollider& box = *static_cast<BoxCollider*>(AddComponent(*rail, int(ClassID::BoxCollider)));
    box.SetSize(Vector3f(1.2f, 0.02f, 0.02f));
    Kavio::GameObject* go = CreateGameObject("Flag", "Transform", nullptr);
    go->QueryTransform()->SetPosition(Vector3f(0, top, 0));
    InteractiveCloth& cloth = *static_cast<InteractiveCloth*>(AddComponent(*go, int(ClassID::InteractiveCloth)));
    cloth.SetDamping(0.1f);
    cloth.SetThickness(0.02f);
    ClothAttachment attachment;
    attachment.m_Collider = PPtr<Collider>(box.GetInstanceID());
    cloth.GetAttachedColliders().push_back(attachment);
    cloth.SetMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    ClothRenderer& renderer = *static_cast<ClothRenderer*>(AddComponent(*go, int(ClassID::ClothRenderer)));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    for (int i = 0; i < 300; ++i)
        manager->FixedUpdate();

    GfxDevice& device = Device();
    CubeScene camera;
    camera.model = SceneMatrix::Translation(-0.45f, 0.0f, 0.0f);
    camera.view = SceneMatrix::Translation(0, 0, -1.1f);
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    SetOpaqueState(device);
    device.SetFFLighting(false, false, kColorMatDisabled);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);
    camera.SetMatrices(device);
    camera.SetWorld(device);
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    renderer.Render(0, bindings);

    // What the renderer drew from: the simulated vertices after the refresh.
    const dynamic_array<Vector3f>& vertices = cloth.GetVertices();
    const dynamic_array<uint16_t>& triangles = cloth.GetIndices();
    const int triangleCount = cloth.GetRenderIndexCount() / 3;
    std::vector<float> window(vertices.size() * 2);
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        const float point[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
        camera.Project(point, window[v * 2], window[v * 2 + 1]);
    }
    std::vector<uint32_t> corners(triangles.begin(), triangles.begin() + triangleCount * 3);
    const std::vector<uint8_t> rgba = ReadGLFrame(kSize, kSize).rgba;
    const uint8_t covered[3] = {255, 255, 255}, background[3] = {0, 0, 0};
    const int inside = ExpectProjectedTriangles(
        reinterpret_cast<const float(*)[2]>(window.data()), corners.data(), triangleCount, kSize, kSize,
        [&](int x, int y) { return &rgba[(size_t(y) * kSize + size_t(x)) * 4]; }, covered, background);
    EXPECT_GT(inside, 150);
    // Hanging: the bottom row lies below the pinned one.
    EXPECT_LT(vertices[size_t(side * side - 1)].y, top - 0.8f);
    const AABB& bounds = renderer.GetClothBounds();
    for (int i = 0; i < cloth.GetProcessedVertexCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(vertices[size_t(i)][axis] - bounds.GetCenter()[axis]), bounds.GetExtent()[axis] + 1e-6f);
}

// The skinned arm of the renderer tests with a skinned cloth: once the fade
// has freed it, coefficients of maximum distance 0 keep every vertex on its
// skinned position (worked out by hand from the bones) within 1e-5 after
// the cloth step; a reach of 0.5 lets the vertices sag away from it.
TEST_F(ClothGLFrameTest, ASkinnedClothWithZeroReachEqualsTheSkinning)
{
    SkinnedArmScene arm;
    SkinnedCloth& cloth = *static_cast<SkinnedCloth*>(AddComponent(*arm.arm, int(ClassID::SkinnedCloth)));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    ASSERT_EQ(cloth.GetCoefficients().size(), 6u);
    EXPECT_EQ(cloth.GetCoefficients()[0].maxDistance, 0.05f);
    m_Time.delta = 0.05f;
    cloth.LateUpdate();
    EXPECT_NEAR(cloth.GetFade(), 0.5f, 1e-6f);
    cloth.LateUpdate();
    EXPECT_EQ(cloth.GetFade(), 1.0f); // free after 0.1 s
    m_Time.delta = 0.02f;

    std::vector<ClothConstrainCoefficients> glued(6);
    for (ClothConstrainCoefficients& c : glued)
        c.maxDistance = 0.0f;
    cloth.SetCoefficients(glued.data());
    for (int frame = 0; frame < 10; ++frame)
    {
        manager->BeginClothStep();
        manager->EndClothStep();
    }
    const dynamic_array<uint8_t>& skinned = arm.renderer->GetCPUSkinBuffer();
    ASSERT_FALSE(skinned.empty());
    const size_t stride = skinned.size() / 6;
    for (int v = 0; v < 6; ++v)
    {
        Vector3f p;
        std::memcpy(&p, skinned.data() + size_t(v) * stride, sizeof(p));
        const Vector3f expected = arm.Skinned(v);
        EXPECT_NEAR(p.x, expected.x, 1e-5f) << v;
        EXPECT_NEAR(p.y, expected.y, 1e-5f) << v;
        EXPECT_NEAR(p.z, expected.z, 1e-5f) << v;
    }

    std::vector<ClothConstrainCoefficients> loose(6);
    for (ClothConstrainCoefficients& c : loose)
        c.maxDistance = 0.5f;
    cloth.SetCoefficients(loose.data());
    for (int frame = 0; frame < 20; ++frame)
    {
        manager->BeginClothStep();
        manager->EndClothStep();
    }
    float sag = 0.0f;
    for (int v = 0; v < 6; ++v)
    {
        Vector3f p;
        std::memcpy(&p, skinned.data() + size_t(v) * stride, sizeof(p));
        sag = std::max(sag, arm.Skinned(v).y - p.y);
        EXPECT_LE(Magnitude(p - arm.Skinned(v)), 0.5f + 1e-4f) << v;
    }
    // Far enough (several pixels) that the frame tells the two apart.
    EXPECT_GT(sag, 0.2f);

    // Drawn by its renderer, the arm covers the triangles of the
    // written-back vertices, not those of the skinning.
    arm.Draw(Device());
    float window[6][2];
    for (int v = 0; v < 6; ++v)
    {
        float point[3];
        std::memcpy(point, skinned.data() + size_t(v) * stride, sizeof(point));
        arm.camera.Project(point, window[v][0], window[v][1]);
    }
    const std::vector<uint8_t> rgba = ReadGLFrame(kSize, kSize).rgba;
    const uint8_t covered[3] = {255, 255, 255}, background[3] = {0, 0, 0};
    const int inside = ExpectProjectedTriangles(
        window, arm.triangles, 4, kSize, kSize,
        [&](int x, int y) { return &rgba[(size_t(y) * kSize + size_t(x)) * 4]; }, covered, background);
    EXPECT_GT(inside, 150);
}
} // namespace

namespace
{
// A cape's wearer moving: at a constant 2 m/s along x the cloth feels only
// the drag, scale x |v| x v with v the negated velocity; when it stops, the
// inertia of the change, scale x (v0 - v1) / dt, joins it.
TEST_F(ClothGLFrameTest, ASkinnedClothFeelsItsWearersMotionAsDragAndInertia)
{
    SkinnedArmScene arm;
    SkinnedCloth& cloth = *static_cast<SkinnedCloth*>(AddComponent(*arm.arm, int(ClassID::SkinnedCloth)));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    cloth.SetWorldVelocityScale(0.5f);
    cloth.SetWorldAccelerationScale(1.0f);
    m_Time.delta = 0.05f;
    Transform& root = *arm.arm->QueryTransform();
    // Moving for two frames: the first frame's inertia is that of starting.
    root.SetPosition(Vector3f(0.1f, 0, 0));
    cloth.LateUpdate();
    root.SetPosition(Vector3f(0.2f, 0, 0));
    cloth.LateUpdate();
    const float v = -2.0f; // (last - now) / dt
    EXPECT_NEAR(cloth.GetCurrentAcceleration().x, 0.5f * std::fabs(v) * v, 1e-3f);
    EXPECT_NEAR(cloth.GetCurrentAcceleration().y, 0.0f, 1e-5f);
    // Stopping: no drag, the inertia of losing v.
    cloth.LateUpdate();
    EXPECT_NEAR(cloth.GetCurrentAcceleration().x, -1.0f * (v - 0.0f) / 0.05f, 1e-2f);
}
} // namespace
