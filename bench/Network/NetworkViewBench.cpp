// State packing of 1,000 transform views for one send interval, through the
// views' own packing (the state packet of each: timestamp, id, view id and
// the ten delta-packed values against its last state), every transform
// moved since the last send, against a memcpy of the 40,000 bytes of their
// values, side by side in one run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
// Measures what packing a full set of moved views costs beyond copying their raw values. Both
// benchmarks count one item per view, so their items per second compare directly. The packing side
// works on one scene, built by World() on first use and kept for the whole process; a view's last
// packed state sits in `last` at the view's own index and carries over from one iteration to the
// next.
const int kViews = 1000;

struct Views
{
    std::vector<NetworkView*> views;
    std::vector<std::vector<uint8_t>> last;

    Views()
    {
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterNetworkManagerClass();
            }
        } startup;
        // The classes must be registered before the loop below creates objects by class name and
        // adds components by class id.
        RunClassStartup(startup);
        for (int i = 0; i < kViews; ++i)
        {
            Kavio::GameObject* object = CreateGameObject("Moving", "Transform", nullptr);
            object->QueryTransform()->SetLocalPosition(Vector3f(float(i), 1, 2));
            auto* view = static_cast<NetworkView*>(AddComponent(*object, int(ClassID::NetworkView)));
            view->SetViewIDForWriting(NetworkViewID::Allocated(uint32_t(i + 1)));
            views.push_back(view);
        }
        // The last states start empty, so a view's first packing has no earlier values to compare
        // with.
        last.resize(kViews);
    }
};

Views& World()
{
    static Views s_Views;
    return s_Views;
}

void BM_PackThousandTransformViews(benchmark::State& state)
{
    Views& world = World();
    NetworkTransport::BitStream stream;
    std::vector<uint8_t> snapshot;
    float step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Within a run y goes 1, 2, 3 and so on while x and z stay as placed, so y differs from
        // the iteration before.
        step += 1;
        for (NetworkView* view : world.views)
        {
            Transform* transform = view->GetGameObjectPtr()->QueryTransform();
            Vector3f p = transform->GetLocalPosition();
            p.y = step;
            transform->SetLocalPosition(p);
        }
        state.ResumeTiming();
        size_t bytes = 0;
        for (int i = 0; i < kViews; ++i)
        {
            bool changed = false;
            world.views[size_t(i)]->PackState(stream, kNetworkStateUpdate, true, world.last[size_t(i)], snapshot,
                                              changed);
            // Swapping avoids a copy: the new snapshot becomes this view's last state for the next
            // iteration, and the old buffer serves as scratch for the next view.
            world.last[size_t(i)].swap(snapshot);
            bytes += stream.GetNumberOfBytesUsed();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_PackThousandTransformViews);

void BM_MemcpyThousandTransformValues(benchmark::State& state)
{
    // 1,000 views times 10 floats is 10,000 floats, or 40,000 bytes.
    std::vector<float> source(size_t(kViews) * 10, 1.5f), target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(target.data());
        // Counts the copied bytes as observed, so the compiler can't drop a copy that repeats the
        // one before.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_MemcpyThousandTransformValues);
} // namespace

BENCHMARK_MAIN();
