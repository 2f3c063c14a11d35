// Frames of 100 cubes over a plane at 256 x 256 on Mesa's llvmpipe (the
// desktop OpenGL device in a window context) under a directional light that
// casts hard shadows through 4 cascades (stable fit, shadow distance 40),
// against the same frame with the quality level's shadows off: the cost of
// the shadow path (caster culling per light, four cascade tiles drawn, the
// receivers' shadow sampling). Both end with glFinish.

#include <memory>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ShadowScene.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "bench/RenderLoops/RenderLoopBenchContext.h"

namespace
{
// One scene, built the first time a benchmark asks for it, serves both benchmarks, so they draw
// identical geometry, light and camera. The runs differ in a single field of the quality values,
// which Frames writes before its loop and the render path reads back through the installed
// interface. Each timed iteration updates the renderers, renders the registered cameras and waits
// for OpenGL to finish. The scene has to be destroyed from main, before the process exits.
const int kSize = 256;
const int kColumns = 10, kRows = 10;

Kavio::GameObject& NewObject(const char* name, const Vector3f& position,
                             const Quaternionf& rotation = Quaternionf::identity())
{
    Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->QueryTransform()->SetPositionAndRotation(position, rotation);
    return *go;
}

// Hands out a copy of the current values on each call, so a write to `values` between frames is
// seen the next time they are asked for.
struct ShadowQuality : QualitySettingsInterface
{
    QualityRenderValues values;
    QualityRenderValues GetRenderValues() const override { return values; }
};

struct ShadowScene
{
    // Turns true only on the constructor's last line; an early return leaves it false, and Frames
    // then skips instead of rendering a half-built scene.
    bool ok = false;
    ShadowQuality quality;

    ShadowScene()
    {
        RenderSettings* settings = StartRenderLoopBench(L"ShadowFrameBenchWindow", kSize);
        if (!settings)
            return;
        settings->SetAmbientLight(ColorRGBA(0.2f, 0.1f, 0.05f, 1.0f));
        quality.values.shadowResolution = 3;
        quality.values.shadowProjection = 1;
        quality.values.shadowCascades = 4;
        // Reaches the whole grid: the farthest cube centres, at (±9, 1, 24.5), are about 34.4
        // units from the camera.
        quality.values.shadowDistance = 40.0f;
        // Installs a pointer to a member, so the destructor must take it back before this object's
        // memory goes.
        SetQualitySettingsInterface(&quality);

        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        if (!shader->SetScript(renderlooptest::ShadowLitShader()))
            return;
        Material* material = Material::CreateMaterial(shader, 0);
        Mesh* cube = renderlooptest::NewFaceNormalCube();
        auto add = [&](const Vector3f& position, Mesh* mesh, float scale, bool casts) {
            Kavio::GameObject& go = NewObject("Box", position);
            go.QueryTransform()->SetLocalScale(Vector3f(scale, scale, scale));
            MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            renderer->SetCastShadows(casts);
        };
        // The plane at y = 0 is the one object that casts no shadow; it is there to receive the
        // cubes' shadows.
        add(Vector3f::zero, renderlooptest::NewPlaneMesh(20.0f), 1.0f, false);
        // Columns run from x = -9 to 9 in steps of 2, rows from z = 2 to 24.5 in steps of 2.5.
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                add(Vector3f(-9.0f + 2.0f * float(column), 1.0f, 2.0f + 2.5f * float(row)), cube, 0.8f, true);

        Quaternionf sunRotation;
        LookRotationToQuaternion(Vector3f(0.6f, -0.8f, 0.2f), Vector3f(0.0f, 1.0f, 0.0f), &sunRotation);
        Kavio::GameObject& sunObject = NewObject("Sun", Vector3f::zero, sunRotation);
        Light& sun = *static_cast<Light*>(AddComponent(sunObject, int(ClassID::Light)));
        sun.SetType(kLightTypeDirectional);
        sun.SetIntensity(0.6f);
        sun.SetShadowType(1);

        // Pitched down 35 degrees from a height of 8, the view's centre line meets the plane about
        // 11.4 units ahead, near z = 3.4, among the front rows.
        Kavio::GameObject& cameraObject = NewObject(
            "Camera", Vector3f(0.0f, 8.0f, -8.0f), AxisAngleToQuaternion(Vector3f(1, 0, 0), 35.0f * 3.14159265f / 180.0f));
        Camera* camera = static_cast<Camera*>(AddComponent(cameraObject, int(ClassID::Camera)));
        camera->SetClearFlags(kCameraClearSolidColor);
        UpdateAllRenderers();
        ok = true;
    }
    ~ShadowScene()
    {
        SetQualitySettingsInterface(nullptr);
        // Must come before StopRenderLoopBench, which resets the OpenGL contexts.
        GetRenderBufferManager().Cleanup();
        StopRenderLoopBench();
    }
};

std::unique_ptr<ShadowScene> s_Scene;

ShadowScene& Scene()
{
    // A scene that failed to build is kept too, so later calls don't try again.
    if (!s_Scene)
        s_Scene = std::make_unique<ShadowScene>();
    return *s_Scene;
}

void Frames(benchmark::State& state, int shadows)
{
    ShadowScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // Set on every call, because the shared scene still holds whatever the previous benchmark
    // left.
    scene.quality.values.shadows = shadows;
    for (auto _ : state)
    {
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        gGL.Finish();
    }
    // kIsRate divides the count by the measured time: 50 frames in 2 seconds report 25.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ShadowFrame_FourCascades(benchmark::State& state)
{
    Frames(state, 1);
}
void BM_ShadowFrame_NoShadows(benchmark::State& state)
{
    Frames(state, 0);
}

BENCHMARK(BM_ShadowFrame_FourCascades)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowFrame_NoShadows)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The reset does nothing if a command-line filter left both benchmarks out and no scene was
    // made.
    return RunRenderLoopBenchmarks(argc, argv, [] { s_Scene.reset(); });
}
