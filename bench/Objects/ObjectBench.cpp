// Instance-id lookup through the registry's map against std::unordered_map,
// and object produce/destroy throughput.
//
// Lookups visit the live ids in a shuffled order, so neither container is
// helped by walking its storage in sequence.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/PPtr.h"

namespace
{
void SetUpRegistry()
{
    Object::ResetForTests();
    ResetModuleRegistryForTests();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
}

struct LiveObjects
{
    explicit LiveObjects(int count)
    {
        SetUpRegistry();
        objects.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            objects.push_back(Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault));
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        std::mt19937 random(12345);
        std::shuffle(ids.begin(), ids.end(), random);
    }
    ~LiveObjects() { Object::ResetForTests(); }
    std::vector<Object*> objects;
    std::vector<int> ids;
};

void BM_InstanceIDMapLookup(benchmark::State& state)
{
    LiveObjects live(int(state.range(0)));
    size_t i = 0;
    const size_t count = live.ids.size();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::FindByInstanceID(live.ids[i]));
        if (++i == count)
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PPtrResolve(benchmark::State& state)
{
    LiveObjects live(int(state.range(0)));
    size_t i = 0;
    const size_t count = live.ids.size();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PPtr<Object>(live.ids[i]).Resolve());
        if (++i == count)
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The standard map with its own (identity) hash, and with the registry's hash
// so that the two containers can be told apart from the two hashes.
template <class THash>
void BM_StdUnorderedMapLookup(benchmark::State& state)
{
    LiveObjects live(int(state.range(0)));
    std::unordered_map<int, Object*, THash> map;
    map.reserve(live.objects.size());
    for (Object* object : live.objects)
        map[object->GetInstanceID()] = object;
    size_t i = 0;
    const size_t count = live.ids.size();
    for (auto _ : state)
    {
        auto found = map.find(live.ids[i]);
        benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        if (++i == count)
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ProduceAndDestroy(benchmark::State& state)
{
    SetUpRegistry();
    for (auto _ : state)
    {
        Object* object = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
        Object::Delete(object);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    Object::ResetForTests();
}

// Production and destruction with 10k other objects alive, so the map is not
// empty and erasures leave deleted buckets behind.
void BM_ProduceAndDestroyAmongLiveObjects(benchmark::State& state)
{
    LiveObjects live(10000);
    for (auto _ : state)
    {
        Object* object = Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault);
        Object::Delete(object);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
} // namespace

BENCHMARK(BM_InstanceIDMapLookup)->Arg(10000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_StdUnorderedMapLookup, std::hash<int>)->Arg(10000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_StdUnorderedMapLookup, InstanceIDHashFunctor)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_PPtrResolve)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_ProduceAndDestroy);
BENCHMARK(BM_ProduceAndDestroyAmongLiveObjects);

BENCHMARK_MAIN();
