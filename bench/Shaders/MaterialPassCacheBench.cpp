// A material's pass set-up through the threaded recording client: a cache
// hit (SetPass with unchanged keywords and fog plays the recorded list, one
// command on the stream) against applying the same pass again without the
// cache (state, material values and combiners written command by command).
// The render thread replays both onto the null device. Goal: the hit at
// least 3x cheaper.
//
// A second pair leaves the render thread's replay out of the timing (see
// below). Reports nanoseconds per set-up; run with --benchmark_repetitions=5 and
// compare the medians.

#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"

GfxDevice* CreateNullGfxDevice();

namespace
{
const char kShaderText[] = R"(Shader "Bench/Cached" {
Properties {
    _Color ("Color", Color) = (1, 0.5, 0.25, 1)
    _Shininess ("Shininess", Float) = 0.5
}
SubShader {
    Pass {
        Lighting On
        Material { Diffuse [_Color] Ambient (0.25, 0.25, 0.25, 1) Shininess [_Shininess] }
        Blend SrcAlpha OneMinusSrcAlpha
        ZWrite Off
        Cull Front
        ColorMask RGB
    }
}
})";

GfxDevice* MakeNullApiDevice(int, bool)
{
    return CreateNullGfxDevice();
}

Material* s_Material = nullptr;
GfxDeviceClient* s_Client = nullptr;

void StartProcess()
{
    if (s_Material)
        return;
    ResetEngineStateForTests();
    RecordMainThreadID();
    InitializeMemory();
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterShaderClasses();
        }
    } startup;
    RunClassStartup(startup);
    InitializeShaderPropertyGlobals();
    gGraphicsCaps = GraphicsCaps();
    SetRealGfxDeviceFactoryForTests(&MakeNullApiDevice);
    InstallGfxDeviceClient();
    s_Client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererOpenGL, kGfxCreateThreaded));
    SetGfxDevice(s_Client);
    s_Material = Material::CreateWithShaderText(kShaderText, 0);
}

void BM_SetPassCacheHit(benchmark::State& state)
{
    StartProcess();
    s_Material->SetPass(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Material->SetPass(0));
    s_Client->WaitForGpu();
    if (s_Material->GetPassCache().empty() || !s_Material->GetPassCache()[0].passes[0].displayList)
        state.SkipWithError("the pass was not recorded");
}
BENCHMARK(BM_SetPassCacheHit);

void BM_SetPassReapplied(benchmark::State& state)
{
    StartProcess();
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Material->SetPass(0, 0, false));
    s_Client->WaitForGpu();
}
BENCHMARK(BM_SetPassReapplied);
// The same pair with the render thread's replay left out of the timing: every
// 64 set-ups the loop waits, untimed, until the render thread has caught up,
// so the figures are the main thread's own cost of a set-up.
const int kUntimedWaitEvery = 64;

template <bool kUseCache>
void SetPassMainThreadOnly(benchmark::State& state)
{
    StartProcess();
    s_Material->SetPass(0);
    s_Client->WaitForGpu();
    int sinceWait = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s_Material->SetPass(0, 0, kUseCache));
        if (++sinceWait == kUntimedWaitEvery)
        {
            state.PauseTiming();
            s_Client->WaitForGpu();
            state.ResumeTiming();
            sinceWait = 0;
        }
    }
    s_Client->WaitForGpu();
}
void BM_SetPassCacheHitMainThread(benchmark::State& state)
{
    SetPassMainThreadOnly<true>(state);
}
BENCHMARK(BM_SetPassCacheHitMainThread);
void BM_SetPassReappliedMainThread(benchmark::State& state)
{
    SetPassMainThreadOnly<false>(state);
}
BENCHMARK(BM_SetPassReappliedMainThread);
} // namespace

BENCHMARK_MAIN();
