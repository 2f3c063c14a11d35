// The forward loop's pass-record sort: 20,000 records indexing entries with
// a spread of sorting layers, queues, lightmaps, combined-mesh keys, slots
// and distances, sorted by the opaque and transparent orders, against
// std::sort of the same records by entry index alone (the cost of moving
// 8-byte records with the cheapest comparison, the floor of any order).
// Each iteration sorts a fresh copy of the shuffled records.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

namespace
{
const int kRecords = 20000;

struct PassSortData
{
    std::vector<RenderQueueEntry> entries;
    std::vector<RenderPassRecord> records;
    PassSortData()
    {
        std::mt19937 random(12345);
        entries.resize(kRecords / 2);
        for (RenderQueueEntry& e : entries)
        {
            e = RenderQueueEntry {};
            e.queueIndex = int16_t(2000 + int(random() % 3) * 50);
            e.lightmapIndex = uint16_t(random() % 4 == 0 ? random() % 3 : 255);
            e.staticBatchIndex = random() % 8 == 0 ? int(random() % 5 + 1) : 0;
            e.materialIndex = uint16_t(random() % 2);
            e.distance = -float(random() % 100000) / 100.0f;
            e.sortingKey = random() % 16 == 0 ? 1u : 0u;
        }
        // Two passes per entry: a first pass and an additive one.
        for (int i = 0; i < kRecords / 2; ++i)
        {
            records.push_back(RenderPassRecord {i, kForwardPassFirstPass | kForwardPassMultiPass});
            records.push_back(RenderPassRecord {i, kForwardPassMultiPass | 1u});
        }
        std::shuffle(records.begin(), records.end(), random);
    }
};

const PassSortData& Data()
{
    static const PassSortData s_Data;
    return s_Data;
}

template <class Order>
void SortWithOrder(benchmark::State& state)
{
    const PassSortData& data = Data();
    std::vector<RenderPassRecord> records;
    for (auto _ : state)
    {
        state.PauseTiming();
        records = data.records;
        state.ResumeTiming();
        std::sort(records.begin(), records.end(), Order {data.entries.data()});
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_PassSort_ForwardOpaqueOrder(benchmark::State& state) { SortWithOrder<ForwardOpaqueOrder>(state); }
void BM_PassSort_ForwardTransparentOrder(benchmark::State& state) { SortWithOrder<ForwardTransparentOrder>(state); }

void BM_PassSort_StdSortByIndex(benchmark::State& state)
{
    const PassSortData& data = Data();
    std::vector<RenderPassRecord> records;
    for (auto _ : state)
    {
        state.PauseTiming();
        records = data.records;
        state.ResumeTiming();
        std::sort(records.begin(), records.end(),
                  [](const RenderPassRecord& a, const RenderPassRecord& b) { return a.entryIndex < b.entryIndex; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

BENCHMARK(BM_PassSort_ForwardOpaqueOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassSort_ForwardTransparentOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassSort_StdSortByIndex)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
