// The scene effects' costs that grow with a scene.
//
// Halo vertices: the halo manager builds the strip of 3,000 halos (63,000
// vertices of 24 bytes) seen by a camera, against a plain loop that writes
// the same vertices: each halo's centre through the same world-to-camera
// matrix and its 21 vertices in the same layout and order, without the
// visibility and depth tests and the colour fade.
//
// Filter chain: a camera on Mesa's llvmpipe (the desktop OpenGL device in a
// 256 x 256 window context) clears and runs four image filters, each a copy
// blit, through the chain's temporaries into the screen; against the same
// camera drawing into a 256 x 256 render texture and four direct copy blits
// from it through three more render textures into the screen. Both end with
// glFinish; the ratio is the chain's own cost over the blits.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/Lighting/Effects/Halo.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// --- Halo vertices --------------------------------------------------------------------------------

constexpr int kHalos = 3000;
constexpr int kVertices = kHalos * HaloManager::kVerticesPerHalo;

struct Vertex
{
    Vector3f position;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(Vertex) == 24, "the halo vertex");

struct HaloScene
{
    HaloManager* manager = nullptr;
    Matrix4x4f view;
    std::vector<Vector3f> positions;
    std::vector<Vertex> out = std::vector<Vertex>(size_t(kVertices));

    HaloScene()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterSceneEffectsClasses();
            }
        } startup;
        RunClassStartup(startup);
        manager =
            static_cast<HaloManager*>(Object::Produce(ClassID::HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        // A camera at the origin looking down +z: view z = -world z.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        for (int i = 0; i < kHalos; ++i)
        {
            const Vector3f p(float(i % 60) - 30.0f, float(i / 60) - 25.0f, 20.0f + float(i % 7));
            positions.push_back(p);
            const int handle = manager->AddHalo();
            manager->UpdateHalo(handle, p, PackedColorRGBA(200, 150, 100, 255), 1.0f, 1);
        }
    }
};

HaloScene& Halos()
{
    static HaloScene* s_Scene = new HaloScene();
    return *s_Scene;
}

void BM_HaloVerticesBuilt(benchmark::State& state)
{
    HaloScene& scene = Halos();
    for (auto _ : state)
    {
        const int written = scene.manager->BuildVertices(scene.view, ~0u, kHalos, scene.out.data());
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_HaloVerticesPlainLoop(benchmark::State& state)
{
    HaloScene& scene = Halos();
    const uint8_t color[4] = {200, 150, 100, 255};
    for (auto _ : state)
    {
        Vertex* v = scene.out.data();
        for (const Vector3f& world : scene.positions)
        {
            const Vector3f p = scene.view.MultiplyPoint3(world);
            const float s = 1.0f;
            const float c[5] = {p.x, p.y, p.z + 0.333f * s, 0.5f, 0.5f};
            const float ring[8][5] = {{p.x - s, p.y, p.z, 0.0f, 0.5f}, {p.x - s, p.y - s, p.z, 0.0f, 0.0f},
                                      {p.x, p.y - s, p.z, 0.5f, 0.0f}, {p.x + s, p.y - s, p.z, 1.0f, 0.0f},
                                      {p.x + s, p.y, p.z, 1.0f, 0.5f}, {p.x + s, p.y + s, p.z, 1.0f, 1.0f},
                                      {p.x, p.y + s, p.z, 0.5f, 1.0f}, {p.x - s, p.y + s, p.z, 0.0f, 1.0f}};
            auto put = [&](const float* q) {
                v->position = Vector3f(q[0], q[1], q[2]);
                for (int b = 0; b < 4; ++b)
                    v->color[b] = color[b];
                v->u = q[3];
                v->v = q[4];
                ++v;
            };
            put(c);
            for (int r = 0; r <= 8; ++r)
            {
                put(c);
                put(ring[r % 8]);
            }
            put(c);
            put(c);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

BENCHMARK(BM_HaloVerticesBuilt);
BENCHMARK(BM_HaloVerticesPlainLoop);

// --- Filter chain ---------------------------------------------------------------------------------

constexpr int kSize = 256;
constexpr int kFilters = 4;

const char* const kCopyShader = "Shader \"Bench/Copy\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
                                "SubShader { Pass { ZTest Always ZWrite Off Cull Off Lighting Off Fog { Mode Off } "
                                "BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 } "
                                "SetTexture [_MainTex] { combine texture } } } }";

Material* s_Copy = nullptr;

void CopyFilter(Object*, Object* source, Object* destination)
{
    BlitWithMaterial(dynamic_cast<RenderTexture*>(source), dynamic_cast<RenderTexture*>(destination), s_Copy, -1,
                     true);
}

struct FilterScene
{
    bool ok = false;
    Camera* chained = nullptr;
    Camera* direct = nullptr;
    RenderTexture* targets[kFilters] = {};

    // The direct path's first target has the scene's 24-bit depth, as the
    // chain's scene temporary has.
    static RenderTexture* NewTarget(int depth)
    {
        RenderTexture* rt = static_cast<RenderTexture*>(
            Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        rt->SetWidth(kSize);
        rt->SetHeight(kSize);
        rt->SetDepthFormat(depth);
        rt->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        rt->Create();
        return rt;
    }
    static Camera* NewCamera(const char* name)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        Camera* camera = static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f));
        camera->SetEnabled(false);
        return camera;
    }

    FilterScene()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        RegisterWindowClass(L"SceneEffectsBenchWindow", DefWindowProcW, CS_OWNDC);
        GfxDevice* device = CreateGfxDeviceGL();
        if (!device)
            return;
        SetGfxDevice(device);
        HWND window = CreateWindowExW(0, L"SceneEffectsBenchWindow", L"", WS_POPUP, 0, 0, kSize, kSize, nullptr,
                                      nullptr, nullptr, nullptr);
        int samples = 0;
        MakeGraphicsContextCurrent(CreateContextForWindow(window, kSize, kSize, 0, &samples), false, 0);
        device->SetViewport(0, 0, kSize, kSize);
        InstallSheetPropertyAccess();
        renderlooptest::RunRenderLoopClassStartup();
        renderlooptest::InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));

        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        if (!shader->SetScript(kCopyShader))
            return;
        s_Copy = Material::CreateMaterial(shader, 0);

        chained = NewCamera("Chained");
        Kavio::GameObject& go = chained->GetGameObject();
        for (int i = 0; i < kFilters; ++i)
        {
            // One component a filter: their order is the list's.
            Kavio::Component* component = i == 0 ? static_cast<Kavio::Component*>(chained)
                                                 : AddComponent(go, int(ClassID::Skybox));
            CameraImageFilter filter;
            filter.behaviour = component;
            filter.callback = CopyFilter;
            chained->AddImageFilter(filter);
        }
        direct = NewCamera("Direct");
        for (int i = 0; i < kFilters; ++i)
            targets[i] = NewTarget(i == 0 ? kDepthFormat24 : kDepthFormatNone);
        direct->SetTargetTexture(targets[0]);
        ok = true;
    }
    ~FilterScene()
    {
        renderlooptest::RemoveRenderLoopOwners();
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
    }
};

// Made once and kept for the process: the device and its context outlive
// the benchmarks (no teardown after the library's own statics are gone).
FilterScene& Filters()
{
    static FilterScene* s_Scene = new FilterScene();
    return *s_Scene;
}

void RenderOnce(Camera& camera)
{
    CullingOutput output;
    camera.Cull(nullptr, std::string(), output);
    camera.Render(output, kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

void BM_FourFilterChain(benchmark::State& state)
{
    FilterScene& scene = Filters();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        RenderOnce(*scene.chained);
        gGL.Finish();
    }
}

void BM_FourDirectBlits(benchmark::State& state)
{
    FilterScene& scene = Filters();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        RenderOnce(*scene.direct);
        for (int i = 0; i < kFilters; ++i)
            BlitWithMaterial(scene.targets[i], i + 1 < kFilters ? scene.targets[i + 1] : nullptr, s_Copy, -1, true);
        gGL.Finish();
    }
}

// The same four blits alternating between two textures, as a chain's
// temporaries do: each blit writes the texture the one before it read.
void BM_FourDirectBlitsPingPong(benchmark::State& state)
{
    FilterScene& scene = Filters();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        RenderOnce(*scene.direct);
        BlitWithMaterial(scene.targets[0], scene.targets[1], s_Copy, -1, true);
        BlitWithMaterial(scene.targets[1], scene.targets[0], s_Copy, -1, true);
        BlitWithMaterial(scene.targets[0], scene.targets[1], s_Copy, -1, true);
        BlitWithMaterial(scene.targets[1], nullptr, s_Copy, -1, true);
        gGL.Finish();
    }
}

BENCHMARK(BM_FourFilterChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourDirectBlits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourDirectBlitsPingPong)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
