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
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

namespace
{
struct Quad
{
    double x[4], y[4]; // pixel units
    float w[4];
    bool counterClockwise;
    ClipQuad clip;
};

// Convex quads on circles of radius 2 to 72 pixels, corners 60 to 120
// degrees apart, in either orientation, each vertex at its own w.
const std::vector<Quad>& Quads()
{
    static const std::vector<Quad> quads = [] {
        std::vector<Quad> out;
        std::mt19937 random(2024);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double pi = 3.14159265358979;
        for (int i = 0; i < 10000; ++i)
        {
            double gaps[4];
            do
            {
                for (int g = 0; g < 3; ++g)
                    gaps[g] = pi / 3 + unit(random) * pi / 3;
                gaps[3] = 2 * pi - gaps[0] - gaps[1] - gaps[2];
            } while (gaps[3] < pi / 3 || gaps[3] > 2 * pi / 3);
            double radius = 2 + unit(random) * 70, cx = -20 + unit(random) * 168, cy = -20 + unit(random) * 168;
            double angle = unit(random) * 2 * pi;
            Quad q;
            q.counterClockwise = (i & 1) != 0;
            float x[4], y[4];
            for (int v = 0; v < 4; ++v)
            {
                q.x[v] = cx + radius * std::cos(angle);
                q.y[v] = cy + radius * std::sin(angle);
                angle += q.counterClockwise ? gaps[v] : -gaps[v];
                q.w[v] = float(0.5 + 2.5 * unit(random));
                x[v] = float((q.x[v] / 64.0 - 1.0) * q.w[v]);
                y[v] = float((q.y[v] / 64.0 - 1.0) * q.w[v]);
            }
            q.clip = ClipQuad{_mm_setr_ps(x[0], x[1], x[2], x[3]), _mm_setr_ps(y[0], y[1], y[2], y[3]),
                              _mm_setr_ps(q.w[0], q.w[1], q.w[2], q.w[3])};
            out.push_back(q);
        }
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
    const std::vector<Quad>& quads = Quads();
    for (auto _ : state)
        for (const Quad& q : quads)
        {
            memset(fixture->m_Target.Masks(fixture->m_Pool), 0, 2048);
            benchmark::DoNotOptimize(fixture->m_Target.RasteriseQuad(fixture->m_Pool, {0, 0, 128, 128}, q.clip,
                                                                     q.counterClockwise, fixture->m_Source));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads.size()));
}
BENCHMARK(BM_RasteriseQuad)->Unit(benchmark::kMillisecond);

// The same edge functions (A, B, C of each edge, in pixel form with the half
// pixel and the 0.01), evaluated for every pixel of the screen one by one.
void BM_PerPixelEdgeLoop(benchmark::State& state)
{
    auto fixture = std::make_unique<PoolFixture>();
    const std::vector<Quad>& quads = Quads();
    CoveragePool& pool = fixture->m_Pool;
    for (auto _ : state)
        for (const Quad& q : quads)
        {
            uint16_t* masks = fixture->m_Target.Masks(pool);
            memset(masks, 0, 2048);
            const float* X = reinterpret_cast<const float*>(&q.clip.x);
            const float* Y = reinterpret_cast<const float*>(&q.clip.y);
            const float* W = reinterpret_cast<const float*>(&q.clip.w);
            float a[4], b[4], c[4];
            float s = q.counterClockwise ? -1.0f : 1.0f;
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
double OverlapArea(const Quad& q, int px, int py)
{
    double xs[12], ys[12];
    int n = 4;
    for (int i = 0; i < 4; ++i)
    {
        xs[i] = q.x[i];
        ys[i] = q.y[i];
    }
    auto clip = [&](int axis, double limit, bool keepAbove) {
        double ox[12], oy[12];
        int m = 0;
        for (int i = 0; i < n; ++i)
        {
            int j = (i + 1) % n;
            double vi = axis == 0 ? xs[i] : ys[i], vj = axis == 0 ? xs[j] : ys[j];
            bool ii = keepAbove ? vi >= limit : vi <= limit, ij = keepAbove ? vj >= limit : vj <= limit;
            if (ii)
            {
                ox[m] = xs[i];
                oy[m++] = ys[i];
            }
            if (ii != ij)
            {
                double t = (limit - vi) / (vj - vi);
                ox[m] = xs[i] + (xs[j] - xs[i]) * t;
                oy[m++] = ys[i] + (ys[j] - ys[i]) * t;
            }
        }
        n = m;
        memcpy(xs, ox, sizeof(double) * size_t(m));
        memcpy(ys, oy, sizeof(double) * size_t(m));
    };
    clip(0, px, true);
    clip(0, px + 1, false);
    clip(1, py, true);
    clip(1, py + 1, false);
    double area = 0;
    for (int i = 0; i < n; ++i)
        area += xs[i] * ys[(i + 1) % n] - xs[(i + 1) % n] * ys[i];
    return std::fabs(area) / 2;
}

void BM_PerPixelPolygonClipping(benchmark::State& state)
{
    const std::vector<Quad>& quads = Quads();
    for (auto _ : state)
    {
        size_t covered = 0;
        for (size_t i = 0; i < quads.size(); i += 100) // a hundredth of the quads: scaled below
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    covered += OverlapArea(quads[i], x, y) > 1e-3 ? 1 : 0;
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
