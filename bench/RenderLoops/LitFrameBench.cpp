// Frames of 500 lit cubes at 256 x 256 on Mesa's llvmpipe (the desktop
// OpenGL device in a window context): the whole path, as the player's frame
// renders (the camera registry culls the camera, culls the lights, builds a
// light block per cube, sorts the pass records, batches and draws), against
// the same draws issued straight to the device by a loop (the floor: each
// cube's base pass, and its additive pass where the point light reaches it,
// with the pass set up once per pass kind). Both end with glFinish, so the
// rasteriser's work is counted on both sides; the ratio is the cost of the
// render path over the draws themselves.
//
// The scene: a 25 x 20 grid of 0.3-unit cubes 10 units in front of a
// 60-degree camera, one directional light, one point light of range 4 in
// front of the grid's centre, an ambient colour.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/RenderLoops/RenderLoopBenchContext.h"
#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const int kSize = 256;
const int kColumns = 25, kRows = 20;

Kavio::GameObject& NewObject(const char* name, const Vector3f& position,
                             const Quaternionf& rotation = Quaternionf::identity())
{
    Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->QueryTransform()->SetPositionAndRotation(position, rotation);
    return *go;
}

struct LitScene
{
    bool ok = false;
    Camera* camera = nullptr;
    Material* material = nullptr;
    Shader* shader = nullptr;
    std::vector<MeshRenderer*> cubes;
    std::vector<bool> reachedByPoint;

    LitScene()
    {
        RenderSettings* settings = StartRenderLoopBench(L"LitFrameBenchWindow", kSize);
        if (!settings)
            return;
        settings->SetAmbientLight(ColorRGBA(0.2f, 0.1f, 0.05f, 1.0f));

        shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        if (!shader->SetScript(renderlooptest::kForwardShader))
            return;
        material = Material::CreateMaterial(shader, 0);
        Mesh* cube = renderlooptest::NewFaceNormalCube();

        const Vector3f pointPosition(0.0f, 0.0f, 8.0f);
        const float pointRange = 4.0f;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                const Vector3f position(-6.0f + 0.5f * float(column), -4.75f + 0.5f * float(row), 10.0f);
                Kavio::GameObject& go = NewObject("Cube", position);
                go.QueryTransform()->SetLocalScale(Vector3f(0.3f, 0.3f, 0.3f));
                MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
                filter->SetSharedMesh(PPtr<Mesh>(cube));
                MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(PPtr<Material>(material), 0);
                cubes.push_back(renderer);
                // The cube's bounds reach the light's sphere (the floor
                // draws the additive pass for these).
                const Vector3f d = position - pointPosition;
                reachedByPoint.push_back(Magnitude(d) < pointRange + 0.26f);
            }

        Kavio::GameObject& sunObject = NewObject(
            "Sun", Vector3f::zero, AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 36.8698976f * 3.14159265f / 180.0f));
        Light& sun = *static_cast<Light*>(AddComponent(sunObject, int(ClassID::Light)));
        sun.SetType(kLightTypeDirectional);
        sun.SetIntensity(0.5f);
        Kavio::GameObject& pointObject = NewObject("Point", pointPosition);
        Light& point = *static_cast<Light*>(AddComponent(pointObject, int(ClassID::Light)));
        point.SetType(kLightTypePoint);
        point.SetColor(ColorRGBA(0.2f, 0.9f, 0.4f, 1.0f));
        point.SetRange(pointRange);

        Kavio::GameObject& cameraObject = NewObject("Camera", Vector3f::zero);
        camera = static_cast<Camera*>(AddComponent(cameraObject, int(ClassID::Camera)));
        camera->SetClearFlags(kCameraClearSolidColor);
        UpdateAllRenderers();
        ok = true;
    }
    ~LitScene() { StopRenderLoopBench(); }

    // The same draws, straight to the device.
    void DrawStraight()
    {
        GfxDevice& device = GetGfxDevice();
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.SetProjectionMatrix(camera->GetProjectionMatrix());
        device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
        const VertexChannelBindings* base = material->SetPassWithShader(0, shader, 0);
        for (MeshRenderer* renderer : cubes)
        {
            const TransformInfo& info = renderer->GetTransformInfo();
            SetDeviceWorldMatrix(info.worldMatrix, info.transformType);
            if (base)
                renderer->Render(0, *base);
        }
        const VertexChannelBindings* add = material->SetPassWithShader(1, shader, 0);
        for (size_t i = 0; i < cubes.size(); ++i)
        {
            if (!reachedByPoint[i] || !add)
                continue;
            const TransformInfo& info = cubes[i]->GetTransformInfo();
            SetDeviceWorldMatrix(info.worldMatrix, info.transformType);
            cubes[i]->Render(0, *add);
        }
    }
};

// Made on first use, destroyed by main (RunRenderLoopBenchmarks).
std::unique_ptr<LitScene> s_Scene;

LitScene& Scene()
{
    if (!s_Scene)
        s_Scene = std::make_unique<LitScene>();
    return *s_Scene;
}

void BM_LitFrame_WholePath(benchmark::State& state)
{
    LitScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        gGL.Finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LitFrame_StraightToDevice(benchmark::State& state)
{
    LitScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        scene.DrawStraight();
        gGL.Finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LitFrame_WholePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitFrame_StraightToDevice)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunRenderLoopBenchmarks(argc, argv, [] { s_Scene.reset(); });
}
