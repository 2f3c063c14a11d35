// The visibility runtime's hot spots against plain baselines in the same run:
// - RasteriseQuad over 10,000 seeded quads, against a per-pixel loop that
//   evaluates the same four edge functions pixel by pixel (and against the
//   tests' exact per-pixel polygon clipping);
// - loading and validating a built block of about 4 MB, against a memcpy of
//   its bytes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/Visibility/CoverageRegion.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/Tests/SeededQuads.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

using namespace visibility_test;

namespace
{
// 10,000 seeded quads, half of them in each orientation.
const std::vector<SeededQuad>& Quads()
{
    static const std::vector<SeededQuad> quads = [] {
        std::vector<SeededQuad> out;
        std::mt19937 random(2024);
        for (int i = 0; i < 10000; ++i)
            out.push_back(NextSeededQuad(random, (i & 1) != 0));
        return out;
    }();
    return quads;
}

struct PoolFixture
{
    alignas(16) uint16_t m_FullMask[kFullMaskBytes / 2];
    CoveragePool m_Pool;
    CoverageRegion m_Source, m_Target;
    PoolFixture()
    {
        for (uint16_t& m : m_FullMask)
            m = 0xFFFF;
        m_Pool.Init(m_FullMask);
        m_Source.Clear();
        m_Target.Clear();
        m_Source.Allocate(m_Pool, {0, 0, 128, 128});
        m_Target.Allocate(m_Pool, {0, 0, 128, 128});
        memset(m_Source.Masks(m_Pool), 0xFF, 2048);
    }
};

void BM_RasteriseQuad(benchmark::State& state)
{
    auto fixture = std::make_unique<PoolFixture>();
    const std::vector<SeededQuad>& quads = Quads();
    for (auto _ : state)
        for (const SeededQuad& q : quads)
        {
            memset(fixture->m_Target.Masks(fixture->m_Pool), 0, 2048);
            benchmark::DoNotOptimize(fixture->m_Target.RasteriseQuad(fixture->m_Pool, {0, 0, 128, 128}, q.m_Clip,
                                                                     q.m_CounterClockwise, fixture->m_Source));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads.size()));
}
BENCHMARK(BM_RasteriseQuad)->Unit(benchmark::kMillisecond);

// The same edge functions (A, B, C of each edge, in pixel form with the half
// pixel and the 0.01), evaluated for every pixel of the screen one by one.
void BM_PerPixelEdgeLoop(benchmark::State& state)
{
    auto fixture = std::make_unique<PoolFixture>();
    const std::vector<SeededQuad>& quads = Quads();
    CoveragePool& pool = fixture->m_Pool;
    for (auto _ : state)
        for (const SeededQuad& q : quads)
        {
            uint16_t* masks = fixture->m_Target.Masks(pool);
            memset(masks, 0, 2048);
            const float* X = reinterpret_cast<const float*>(&q.m_Clip.x);
            const float* Y = reinterpret_cast<const float*>(&q.m_Clip.y);
            const float* W = reinterpret_cast<const float*>(&q.m_Clip.w);
            float a[4], b[4], c[4];
            float s = q.m_CounterClockwise ? -1.0f : 1.0f;
            for (int i = 0; i < 4; ++i)
            {
                int j = (i + 1) & 3;
                a[i] = s * (Y[i] * W[j] - Y[j] * W[i]) / 64.0f;
                b[i] = s * (W[i] * X[j] - W[j] * X[i]) / 64.0f;
                c[i] = s * (X[i] * Y[j] - X[j] * Y[i]) - 63.5f * (a[i] + b[i]) -
                       0.5f * (std::fabs(a[i]) + std::fabs(b[i])) - 0.01f;
            }
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                {
                    bool inside = true;
                    for (int i = 0; i < 4; ++i)
                        inside = inside && a[i] * float(x) + b[i] * float(y) + c[i] < 0.0f;
                    uint16_t& mask = fixture->m_Target.Mask(pool, uint32_t(x >> 2), uint32_t(y >> 2));
                    uint16_t bit = uint16_t(1u << ((x & 3) + 4 * (y & 3)));
                    if (inside && (fixture->m_Source.Mask(pool, uint32_t(x >> 2), uint32_t(y >> 2)) & bit) != 0)
                        mask = uint16_t(mask | bit);
                }
            benchmark::DoNotOptimize(masks[0]);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads.size()));
}
BENCHMARK(BM_PerPixelEdgeLoop)->Unit(benchmark::kMillisecond);

// The tests' reference: each pixel's square clipped against the quad.
void BM_PerPixelPolygonClipping(benchmark::State& state)
{
    const std::vector<SeededQuad>& quads = Quads();
    for (auto _ : state)
    {
        size_t covered = 0;
        for (size_t i = 0; i < quads.size(); i += 100) // a hundredth of the quads: scaled below
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    covered += OverlapArea(quads[i].m_Corners, x, y) > 1e-3 ? 1 : 0;
        benchmark::DoNotOptimize(covered);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads.size() / 100));
}
BENCHMARK(BM_PerPixelPolygonClipping)->Unit(benchmark::kMillisecond);

// A world of 1,920 rooms in four tiles, doorways between neighbours and
// 62,000 objects with distance ranges: a block of about 4 MB.
const std::vector<uint8_t>& BigBlock()
{
    static const std::vector<uint8_t> bytes = [] {
        OcclusionWorld world;
        const int nx = 40, ny = 24, nz = 2;
        world.m_Bounds = OcclusionBox{{0, 0, 0}, {4.0f * nx, 4.0f * ny, 4.0f * nz}};
        world.m_TileSplits = {{0, 80.0f, 1, 2}, {1, 48.0f, 3, 4}, {1, 48.0f, 5, 6}, {}, {}, {}, {}};
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    world.m_Rooms.push_back(OcclusionBox{{4.0f * x, 4.0f * y, 4.0f * z},
                                                         {4.0f * (x + 1), 4.0f * (y + 1), 4.0f * (z + 1)}});
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x + 1 < nx; ++x)
                {
                    OcclusionWorld::Doorway door;
                    door.m_RoomA = x + nx * (y + ny * z);
                    door.m_RoomB = door.m_RoomA + 1;
                    door.m_Box = OcclusionBox{{4.0f * (x + 1), 4.0f * y + 1, 4.0f * z + 1},
                                              {4.0f * (x + 1), 4.0f * y + 3, 4.0f * z + 3}};
                    door.m_Dynamic = (x % 7) == 0;
                    door.m_UserId = 100000 + door.m_RoomA;
                    world.m_Doorways.push_back(door);
                }
        std::mt19937 random(4);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 62000; ++i)
        {
            OcclusionWorld::Object object;
            for (int a = 0; a < 3; ++a)
            {
                object.m_Box.m_Min[a] = unit(random) * (world.m_Bounds.m_Max[a] - 1.0f);
                object.m_Box.m_Max[a] = object.m_Box.m_Min[a] + 0.5f;
            }
            object.m_UserId = i;
            object.m_NearLimit = 1.0f;
            object.m_FarLimit = 10000.0f;
            world.m_Objects.push_back(object);
        }
        world.m_DistanceRanges = true;
        world.m_CellRuns = true;
        std::vector<uint8_t> out;
        std::string error;
        if (!BuildOcclusionData(world, kOcclusionLittleEndian, out, &error))
            fprintf(stderr, "building the block failed: %s\n", error.c_str());
        return out;
    }();
    return bytes;
}

void BM_LoadAndValidateBlock(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigBlock();
    for (auto _ : state)
    {
        OcclusionData* block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr);
        if (block == nullptr || ValidateOcclusionData(block) != kOcclusionFaultNone)
            state.SkipWithError("the built block does not load and validate");
        FreeOcclusionData(block, nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["block_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadAndValidateBlock)->Unit(benchmark::kMicrosecond);

void BM_MemcpyBlock(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigBlock();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpyBlock)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
