// Canvas batching against the plain transform of its vertices.
//
// BM_UIBatchSetBuild rebuilds the batches of 500 items of 4 quads each (8,000
// vertices): 25 x 20 items laid out on a grid, every fifth one moved over its
// neighbour, four materials. BM_PlainTransform moves the same vertices by
// the same item matrices into a buffer of the batched layout (position,
// colour, uv) in one loop: the floor any batching must at least pay.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/UIBatchSet.h"

namespace
{
constexpr int kItems = 500;
constexpr int kQuadsPerItem = 4;

struct Scene
{
    std::vector<std::vector<UIVertex>> vertices;
    std::vector<UIDrawItem> items;
    UIBatchSet batches;
};

Scene& GetScene()
{
    static Scene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    RecordMainThreadID();
    InitializeMemory();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
        }
    } startup;
    RunClassStartup(startup);
    s_Scene = new Scene();
    for (int i = 0; i < kItems; ++i)
    {
        // Each item: four 10 x 10 quads in a row, 40 x 10, at its grid place.
        std::vector<UIVertex> quads;
        for (int q = 0; q < kQuadsPerItem; ++q)
        {
            const float x0 = float(q) * 10.0f, x1 = x0 + 10.0f;
            const ColorRGBA32 color(uint8_t(i), uint8_t(q * 60), 200, 255);
            quads.push_back(UIVertex {Vector3f(x0, 0, 0), color, Vector2f(0, 0)});
            quads.push_back(UIVertex {Vector3f(x0, 10, 0), color, Vector2f(0, 1)});
            quads.push_back(UIVertex {Vector3f(x1, 10, 0), color, Vector2f(1, 1)});
            quads.push_back(UIVertex {Vector3f(x1, 0, 0), color, Vector2f(1, 0)});
        }
        s_Scene->vertices.push_back(quads);
        const float x = float(i % 25) * 45.0f + (i % 5 == 4 ? -20.0f : 0.0f);
        const float y = float(i / 25) * 15.0f;
        UIDrawItem item;
        item.material = 1 + i % 4;
        item.color = ColorRGBA32(255, 255, 255, 255);
        item.matrix.SetTranslate(Vector3f(x, y, 0));
        item.vertices = s_Scene->vertices.back().data();
        item.vertexCount = int(quads.size());
        item.boundsMin = Vector3f(0, 0, 0);
        item.boundsMax = Vector3f(40, 10, 0);
        item.rect = Rectf(x, y, 40, 10);
        s_Scene->items.push_back(item);
    }
    return *s_Scene;
}

void BM_UIBatchSetBuild(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        scene.batches.Build(scene.items.data(), int(scene.items.size()), 1.0f, false, false);
        benchmark::DoNotOptimize(scene.batches.GetBatchCount());
    }
    state.counters["batches"] = scene.batches.GetBatchCount();
    state.SetItemsProcessed(state.iterations() * kItems * kQuadsPerItem * 4);
}
BENCHMARK(BM_UIBatchSetBuild)->Unit(benchmark::kMicrosecond);

void BM_PlainTransform(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<UIVertex> out(size_t(kItems) * kQuadsPerItem * 4);
    for (auto _ : state)
    {
        UIVertex* write = out.data();
        for (const UIDrawItem& item : scene.items)
            for (int v = 0; v < item.vertexCount; ++v, ++write)
            {
                write->position = item.matrix.MultiplyPoint3(item.vertices[v].position);
                write->color = item.vertices[v].color;
                write->uv = item.vertices[v].uv;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems * kQuadsPerItem * 4);
}
BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
