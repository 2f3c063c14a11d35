// Light-probe lookups in a cloud of 17 x 17 x 17 = 4,913 probes (a grid cut
// into 24,576 tetrahedra, with 3,072 outer cells around its hull): the walk
// from the cell a renderer found in the previous frame, against finding the
// cell by a brute-force scan of every cell (weights of each cell in turn
// until one holds the point), both blending the SH of the cell found. The
// points follow a path that moves a little each frame, as a renderer does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Tests/ProbeCloud.h"

namespace
{
struct PathRenderer : BaseRenderer
{
    PathRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

struct ProbeScene
{
    LightProbes* probes = nullptr;
    std::vector<Vector3f> path;

    ProbeScene()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterLightProbesClass();
            }
        } startup;
        RunClassStartup(startup);
        const probecloud::Cloud cloud = probecloud::BuildGridCloud(
            17, 1.0f, [](int probe, int k) { return 0.01f * float(probe % 97) + 0.001f * float(k); });
        probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
        probes->SetData(cloud.positions, cloud.coefficients, cloud.cells, cloud.rays);
        // A winding path through the cloud, 0.05 a frame.
        for (int i = 0; i < 4096; ++i)
        {
            const float s = 0.05f * float(i);
            path.push_back(Vector3f(8.0f + 6.5f * std::sin(s * 0.11f), 8.0f + 6.5f * std::cos(s * 0.07f),
                                    8.0f + 6.5f * std::sin(s * 0.05f + 1.0f)));
        }
    }
};

ProbeScene& Scene()
{
    static ProbeScene s_Scene;
    return s_Scene;
}

void BM_LightProbeLookup_WarmWalk(benchmark::State& state)
{
    ProbeScene& scene = Scene();
    PathRenderer renderer;
    float sh[27];
    size_t i = 0;
    for (auto _ : state)
    {
        int cell = -1;
        Vector4f weights;
        float t;
        scene.probes->GetInterpolatedLightProbe(scene.path[i], &renderer, sh, cell, weights, t);
        benchmark::DoNotOptimize(sh[0]);
        i = (i + 1) % scene.path.size();
    }
    state.counters["lookups"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LightProbeLookup_BruteForceScan(benchmark::State& state)
{
    ProbeScene& scene = Scene();
    const LightProbes& probes = *scene.probes;
    float sh[27];
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector3f& p = scene.path[i];
        int found = -1;
        Vector4f weights;
        float t;
        for (int cell = 0; cell < probes.GetCellCount() && found < 0; ++cell)
        {
            probes.GetCellWeights(cell, p, weights, t);
            if (weights.x >= 0 && weights.y >= 0 && weights.z >= 0 && weights.w >= 0)
                found = cell;
        }
        std::fill(sh, sh + 27, 0.0f);
        if (found >= 0)
        {
            const Tetrahedron& cell = probes.GetTetrahedra()[size_t(found)];
            const int corners = cell.indices[3] >= 0 ? 4 : 3;
            for (int c = 0; c < corners; ++c)
                for (int k = 0; k < 27; ++k)
                    sh[k] += weights[c] * probes.GetBakedCoefficients()[size_t(cell.indices[c])].sh[k];
        }
        benchmark::DoNotOptimize(sh[0]);
        i = (i + 1) % scene.path.size();
    }
    state.counters["lookups"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LightProbeLookup_WarmWalk);
BENCHMARK(BM_LightProbeLookup_BruteForceScan)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
