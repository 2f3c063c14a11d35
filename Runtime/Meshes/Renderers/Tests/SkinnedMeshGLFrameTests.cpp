// A skinned arm drawn by its renderer through the OpenGL device on llvmpipe,
// with the projection, view and world matrices set by the test (camera
// rendering does not drive renderers yet): the frame covers exactly the
// pixels of the bent arm's triangles, worked out here from the bind poses,
// the bone transforms and the weights, within one pixel at the edges.

#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

namespace
{
class SkinnedGLFrameTest : public GLDeviceTest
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
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
};

// Signed area of (a, b, p): which side of a-b the point is on.
float Edge(const float a[2], const float b[2], float x, float y)
{
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
}

// Distance of (x, y) from the segment a-b.
float SegmentDistance(const float a[2], const float b[2], float x, float y)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((x - a[0]) * dx + (y - a[1]) * dy) / length2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(x - (a[0] + t * dx), y - (a[1] + t * dy));
}

TEST_F(SkinnedGLFrameTest, TheBentArmCoversItsProjectedTriangles)
{
    // The arm of six vertices (x 0, 1, 2 at y 0 and 1), bone 0 at the
    // origin, bone 1 at (1, 0, 0) turned 60 degrees about z.
    Mesh* mesh = CreateMeshFromCode();
    const Vector3f rest[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    mesh->SetVertices(rest, 6);
    const uint32_t triangles[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    mesh->SetIndices32(triangles, 12, 0, kTopologyTriangles);
    Matrix4x4f bind[2];
    bind[0].SetIdentity();
    bind[1].SetTranslate(Vector3f(-1, 0, 0));
    mesh->SetBindposes(bind, 2);
    const float weight1[6] = {0, 0, 0.5f, 0.5f, 1, 1};
    BoneInfluence skin[6];
    for (int v = 0; v < 6; ++v)
    {
        skin[v].weight[0] = 1 - weight1[v];
        skin[v].weight[1] = weight1[v];
        skin[v].boneIndex[1] = 1;
    }
    mesh->SetBoneWeights(skin, 6);

    Kavio::GameObject* go = CreateGameObject("Arm", "Transform", nullptr);
    Kavio::GameObject* b0 = CreateGameObject("Bone0", "Transform", nullptr);
    Kavio::GameObject* b1 = CreateGameObject("Bone1", "Transform", nullptr);
    b0->QueryTransform()->SetParent(go->QueryTransform());
    b1->QueryTransform()->SetParent(b0->QueryTransform());
    b1->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    const float angle = 60.0f * float(M_PI) / 180.0f;
    b1->QueryTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), angle));
    auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, int(ClassID::SkinnedMeshRenderer)));
    renderer->SetMesh(mesh);
    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(b0->QueryTransform()->GetInstanceID()));
    bones.push_back(PPtr<Transform>(b1->QueryTransform()->GetInstanceID()));
    renderer->SetBones(bones);
    renderer->SetQuality(2);
    renderer->BecameVisible();

    // The scene: the arm 3 units in front of a 60-degree camera.
    CubeScene scene;
    scene.model = SceneMatrix::Translation(-1, -0.8f, 0);
    scene.view = SceneMatrix::Translation(0, 0, -3);
    ClearTo(0, 0, 0, 0);
    SetOpaqueState(Device());
    Device().SetFFLighting(false, false, kColorMatDisabled);
    const float white[4] = {1, 1, 1, 1};
    Device().SetColor(white);
    scene.SetMatrices(Device());
    scene.SetWorld(Device());
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    renderer->Render(0, bindings);
    const GLFrame frame = ReadGLFrame(kSize, kSize);

    // Skinned by hand: weight x (bone world x bind pose) x rest, bone 1's
    // world the translation (1, 0, 0) and the 60-degree turn.
    const float c = std::cos(angle), s = std::sin(angle);
    float window[6][2];
    for (int v = 0; v < 6; ++v)
    {
        const Vector3f p = rest[v];
        const Vector3f local(p.x - 1, p.y, p.z);
        const Vector3f turned(1 + c * local.x - s * local.y, s * local.x + c * local.y, p.z);
        const Vector3f skinned = p * (1 - weight1[v]) + turned * weight1[v];
        const float point[3] = {skinned.x, skinned.y, skinned.z};
        scene.Project(point, window[v][0], window[v][1]);
    }
    int inside = 0, judged = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float px = x + 0.5f, py = y + 0.5f;
            bool covered = false, nearEdge = false;
            for (int t = 0; t < 4; ++t)
            {
                const float* a = window[triangles[3 * t]];
                const float* b = window[triangles[3 * t + 1]];
                const float* d = window[triangles[3 * t + 2]];
                const float e0 = Edge(a, b, px, py), e1 = Edge(b, d, px, py), e2 = Edge(d, a, px, py);
                covered = covered || (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
                nearEdge = nearEdge || SegmentDistance(a, b, px, py) < 1.0f || SegmentDistance(b, d, px, py) < 1.0f ||
                           SegmentDistance(d, a, px, py) < 1.0f;
            }
            if (nearEdge)
                continue;
            ++judged;
            inside += covered ? 1 : 0;
            const uint8_t* pixel = frame.At(x, y);
            ASSERT_EQ(pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255, covered)
                << "at (" << x << ", " << y << "): " << int(pixel[0]);
        }
    EXPECT_GT(inside, 150);
    EXPECT_GT(judged - inside, 1500);
    DestroyGameObjectHierarchy(*go);
    Object::DestroyByInstanceID(mesh->GetInstanceID());
}
} // namespace
