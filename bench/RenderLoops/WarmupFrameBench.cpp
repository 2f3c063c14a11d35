// The first frame of a scene of 20 cubes, each drawn with a shader of its
// own whose forward pass has four keyword variants, on Mesa's llvmpipe (the
// desktop OpenGL device in a window context) under linear fog, where a
// program's fog variant is linked at its first use: the first frame after
// shader warm-up, the first frame without it, and the steady frame (the
// same scene drawn again). Each first frame gets freshly made shaders (made
// outside the timing, as a level load makes them); warm-up also runs
// outside it. The goal: the first frame after warm-up within 1.2x of the
// steady frame.
//
// The steady frame runs with the frame's code and data hot in the caches;
// the first frame after warm-up runs after eighty program compiles that
// have evicted them. The steady frame from cold caches (a buffer larger than
// the last-level cache touched before each frame, outside the timing) is
// the reference that tells first-use work in the frame apart from the cost
// of cold caches alone.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/WarmupScene.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "bench/RenderLoops/RenderLoopBenchContext.h"

namespace
{
const int kSize = 128;
const int kShaders = 20;

struct WarmupScene
{
    bool ok = false;
    std::vector<MeshRenderer*> cubes;
    std::vector<Shader*> shaders;
    std::vector<Material*> materials;
    int generation = 0;

    WarmupScene()
    {
        RenderSettings* settings = StartRenderLoopBench(L"WarmupBenchWindow", kSize);
        if (!settings)
            return;
        settings->SetUseFog(true);
        settings->SetFogMode(1);
        settings->SetLinearFogStart(100.0f);
        settings->SetLinearFogEnd(200.0f);
        Mesh* cube = renderlooptest::NewFaceNormalCube();
        for (int i = 0; i < kShaders; ++i)
        {
            Kavio::GameObject* go = CreateGameObject("Cube", "Transform", nullptr);
            go->QueryTransform()->SetPosition(Vector3f(-2.25f + 0.5f * float(i % 10), i < 10 ? 0.4f : -0.4f, 6.0f));
            go->QueryTransform()->SetLocalScale(Vector3f(0.3f, 0.3f, 0.3f));
            static_cast<MeshFilter*>(AddComponent(*go, int(ClassID::MeshFilter)))->SetSharedMesh(PPtr<Mesh>(cube));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, int(ClassID::MeshRenderer)));
            renderer->SetMaterialCount(1);
            cubes.push_back(renderer);
        }
        Kavio::GameObject* cameraObject = CreateGameObject("Camera", "Transform", nullptr);
        static_cast<Camera*>(AddComponent(*cameraObject, int(ClassID::Camera)))->SetClearFlags(kCameraClearSolidColor);
        ok = MakeShaders();
        RenderFrame();
    }
    ~WarmupScene() { StopRenderLoopBench(); }

    // New shaders (and materials) for every cube: their programs are new to
    // the device. The old ones are destroyed.
    bool MakeShaders()
    {
        for (Material* material : materials)
            DestroyObjectChecked(material);
        for (Shader* shader : shaders)
            DestroyObjectChecked(shader);
        materials.clear();
        shaders.clear();
        ++generation;
        for (int i = 0; i < kShaders; ++i)
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
            shader->Reset();
            if (!shader->SetScript(renderlooptest::WarmupVariantShader(generation * 100 + i)))
                return false;
            shaders.push_back(shader);
            materials.push_back(Material::CreateMaterial(shader, 0));
            cubes[size_t(i)]->SetMaterial(PPtr<Material>(materials.back()), 0);
        }
        return true;
    }
    void RenderFrame()
    {
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        gGL.Finish();
    }
};

// Made on first use, destroyed by main (RunRenderLoopBenchmarks).
std::unique_ptr<WarmupScene> s_Scene;

WarmupScene& Scene()
{
    if (!s_Scene)
        s_Scene = std::make_unique<WarmupScene>();
    return *s_Scene;
}

// Reads and writes every cache line of a buffer twice the size of the
// measuring machine's 32 MB last-level cache.
void EvictCaches()
{
    static std::vector<unsigned char> buffer(size_t(64) << 20);
    for (size_t i = 0; i < buffer.size(); i += 64)
        ++buffer[i];
    benchmark::DoNotOptimize(buffer.data());
}

void SteadyFrame(benchmark::State& state, bool coldCaches)
{
    WarmupScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    scene.RenderFrame();
    for (auto _ : state)
    {
        if (coldCaches)
        {
            state.PauseTiming();
            EvictCaches();
            state.ResumeTiming();
        }
        scene.RenderFrame();
    }
}

void BM_WarmupScene_SteadyFrame(benchmark::State& state)
{
    SteadyFrame(state, false);
}

void BM_WarmupScene_SteadyFrameFromColdCaches(benchmark::State& state)
{
    SteadyFrame(state, true);
}

void FirstFrame(benchmark::State& state, bool warmup)
{
    WarmupScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.MakeShaders();
        if (warmup)
        {
            WarmupAllShaders();
            gGL.Finish();
        }
        state.ResumeTiming();
        scene.RenderFrame();
    }
}

void BM_WarmupScene_FirstFrameAfterWarmup(benchmark::State& state)
{
    FirstFrame(state, true);
}

void BM_WarmupScene_FirstFrameWithoutWarmup(benchmark::State& state)
{
    FirstFrame(state, false);
}

BENCHMARK(BM_WarmupScene_SteadyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmupScene_SteadyFrameFromColdCaches)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_WarmupScene_FirstFrameAfterWarmup)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_WarmupScene_FirstFrameWithoutWarmup)->Unit(benchmark::kMillisecond)->Iterations(30);
} // namespace

int main(int argc, char** argv)
{
    return RunRenderLoopBenchmarks(argc, argv, [] { s_Scene.reset(); });
}
