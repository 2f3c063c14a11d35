#pragma once

// The skinned arm the frame tests draw: six vertices (x 0, 1, 2 at y 0 and
// 1) on two bones, bone 0 at the origin, bone 1 at (1, 0, 0) turned 60
// degrees about z, the middle vertices following both bones by half; drawn
// by its renderer in white 3 units in front of a 60-degree camera into a
// 64 x 64 frame. What the tests compute of it: the skinned vertices (weight
// x bone world x bind pose x rest) and which pixels the bent arm covers.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

// The classes the arm's scene is made of (game objects, meshes, cameras,
// LOD groups, renderers), set up as the engine does.
inline void RunSkinnedArmClassStartup()
{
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

// Judges every pixel of a width x height frame further than one pixel from
// the edges of the given window-space triangles (x right, y up from the
// bottom row; pixel centres at +0.5): inside one of them it must be
// `covered`, outside all of them `background`. Answers the count of covered
// pixels judged (the test asks for enough of both kinds).
template <class PixelAt>
int ExpectProjectedTriangles(const float window[][2], const uint32_t* triangles, int triangleCount, int width,
                             int height, const PixelAt& pixelAt, const uint8_t covered[3],
                             const uint8_t background[3])
{
    const auto edge = [](const float a[2], const float b[2], float x, float y) {
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    const auto segmentDistance = [](const float a[2], const float b[2], float x, float y) {
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const float length2 = dx * dx + dy * dy;
        float t = length2 > 0 ? ((x - a[0]) * dx + (y - a[1]) * dy) / length2 : 0.0f;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        return std::hypot(x - (a[0] + t * dx), y - (a[1] + t * dy));
    };
    int inside = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float px = x + 0.5f, py = y + 0.5f;
            bool in = false, nearEdge = false;
            for (int t = 0; t < triangleCount; ++t)
            {
                const float* a = window[triangles[3 * t]];
                const float* b = window[triangles[3 * t + 1]];
                const float* d = window[triangles[3 * t + 2]];
                const float e0 = edge(a, b, px, py), e1 = edge(b, d, px, py), e2 = edge(d, a, px, py);
                in = in || (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
                nearEdge = nearEdge || segmentDistance(a, b, px, py) < 1.0f || segmentDistance(b, d, px, py) < 1.0f ||
                           segmentDistance(d, a, px, py) < 1.0f;
            }
            if (nearEdge)
                continue;
            (in ? inside : outside) += 1;
            const uint8_t* pixel = pixelAt(x, y);
            const uint8_t* expected = in ? covered : background;
            const bool match = pixel[0] == expected[0] && pixel[1] == expected[1] && pixel[2] == expected[2];
            EXPECT_TRUE(match) << "at (" << x << ", " << y << ") " << (in ? "inside" : "outside") << ": "
                               << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]);
            if (!match)
                return inside;
        }
    EXPECT_GT(outside, 100);
    return inside;
}

struct SkinnedArmScene
{
    static constexpr int kSize = 64;
    const Vector3f rest[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    const uint32_t triangles[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    const float weight1[6] = {0, 0, 0.5f, 0.5f, 1, 1};
    const float angle = 60.0f * float(M_PI) / 180.0f;
    Mesh* mesh = nullptr;
    Kavio::GameObject* arm = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    CubeScene camera;

    SkinnedArmScene()
    {
        mesh = CreateMeshFromCode();
        mesh->SetVertices(rest, 6);
        mesh->SetIndices32(triangles, 12, 0, kTopologyTriangles);
        Matrix4x4f bind[2];
        bind[0].SetIdentity();
        bind[1].SetTranslate(Vector3f(-1, 0, 0));
        mesh->SetBindposes(bind, 2);
        BoneInfluence skin[6];
        for (int v = 0; v < 6; ++v)
        {
            skin[v].weight[0] = 1 - weight1[v];
            skin[v].weight[1] = weight1[v];
            skin[v].boneIndex[1] = 1;
        }
        mesh->SetBoneWeights(skin, 6);

        arm = CreateGameObject("Arm", "Transform", nullptr);
        Kavio::GameObject* b0 = CreateGameObject("Bone0", "Transform", nullptr);
        Kavio::GameObject* b1 = CreateGameObject("Bone1", "Transform", nullptr);
        b0->QueryTransform()->SetParent(arm->QueryTransform());
        b1->QueryTransform()->SetParent(b0->QueryTransform());
        b1->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
        b1->QueryTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), angle));
        renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*arm, int(ClassID::SkinnedMeshRenderer)));
        renderer->SetMesh(mesh);
        dynamic_array<PPtr<Transform>> bones;
        bones.push_back(PPtr<Transform>(b0->QueryTransform()->GetInstanceID()));
        bones.push_back(PPtr<Transform>(b1->QueryTransform()->GetInstanceID()));
        renderer->SetBones(bones);
        renderer->SetQuality(2);
        renderer->BecameVisible();

        camera.model = SceneMatrix::Translation(-1, -0.8f, 0);
        camera.view = SceneMatrix::Translation(0, 0, -3);
    }
    ~SkinnedArmScene()
    {
        DestroyGameObjectHierarchy(*arm);
        Object::DestroyByInstanceID(mesh->GetInstanceID());
    }

    // Skinned by hand: bone 1's world is the translation (1, 0, 0) and the
    // turn; its bind pose moves x back by 1.
    Vector3f Skinned(int v) const
    {
        const float c = std::cos(angle), s = std::sin(angle);
        const Vector3f p = rest[v];
        const Vector3f local(p.x - 1, p.y, p.z);
        const Vector3f turned(1 + c * local.x - s * local.y, s * local.x + c * local.y, p.z);
        return p * (1 - weight1[v]) + turned * weight1[v];
    }

    // Draws the renderer in white with the scene's matrices and an opaque
    // state (no lighting).
    void Draw(GfxDevice& device) const
    {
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
        renderer->Render(0, bindings);
    }

    // Every pixel further than one pixel from a projected edge: white inside
    // the bent arm's triangles, black outside. rgba: kSize x kSize rows from
    // the bottom, 4 bytes a pixel.
    void ExpectCoverage(const std::vector<uint8_t>& rgba) const
    {
        float window[6][2];
        for (int v = 0; v < 6; ++v)
        {
            const Vector3f skinned = Skinned(v);
            const float point[3] = {skinned.x, skinned.y, skinned.z};
            camera.Project(point, window[v][0], window[v][1]);
        }
        const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
        const int inside = ExpectProjectedTriangles(
            window, triangles, 4, kSize, kSize,
            [&](int x, int y) { return &rgba[(size_t(y) * kSize + size_t(x)) * 4]; }, white, black);
        EXPECT_GT(inside, 150);
    }
};
