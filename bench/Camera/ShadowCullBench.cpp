// Shadow-caster culling and collection of 10,000 seeded boxes (spread over
// 60 units around a camera's 20-unit shadow range) for a directional light,
// against the floor: a plain loop testing each box against the same planes
// (computed once outside the loop). The engine's path adds the plane set-up,
// the LOD and candidate tests per kept box and the collection of the kept
// renderers (none has a caster pass here, so each costs its material-slot
// walk).

#include <benchmark/benchmark.h>

#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/Tests/ShadowCasterScene.h"

using namespace shadowculltest;

namespace
{
const int kBoxes = 10000;

ShadowCasterLight Sun()
{
    ShadowCasterLight light;
    light.type = kShadowLightDirectional;
    light.direction = Normalize(Vector3f(0.3f, -1.0f, 0.5f));
    return light;
}

void BM_CullAndCollectShadowCasters(benchmark::State& state)
{
    CasterScene scene(kBoxes, 7, 30.0f);
    const ShadowCasterLight light = Sun();
    ShadowCasterCullResult result;
    ShadowCasterList casters;
    for (auto _ : state)
    {
        CullShadowCasters(light, scene.data, false, result);
        CollectShadowCasters(light.type, scene.data, result, casters);
        benchmark::DoNotOptimize(result.visible[kDynamicNodes].size());
    }
    state.counters["kept"] = double(result.visible[kDynamicNodes].size());
}
BENCHMARK(BM_CullAndCollectShadowCasters)->Unit(benchmark::kMicrosecond);

void BM_PlainPlaneLoop(benchmark::State& state)
{
    CasterScene scene(kBoxes, 7, 30.0f);
    const ShadowCasterLight light = Sun();
    Plane planes[kMaxShadowCullingPlanes];
    const int count = CalculateShadowCasterCullingPlanes(scene.data.shadowCullPlanes, light.direction, true, planes);
    dynamic_array<int> kept(kMemTempAlloc);
    kept.reserve(kBoxes);
    for (auto _ : state)
    {
        kept.resize_uninitialized(0);
        for (int i = 0; i < kBoxes; ++i)
            if (IntersectAABBFrustum(scene.bounds[size_t(i)], planes, count))
                kept.push_back(i);
        benchmark::DoNotOptimize(kept.data());
    }
    state.counters["kept"] = double(kept.size());
}
BENCHMARK(BM_PlainPlaneLoop)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
