// The visibility runtime's hot spots against plain baselines in the same run:
// - RasteriseQuad over 10,000 seeded quads, against a per-pixel loop that
//   evaluates the same four edge functions pixel by pixel (and against the
//   tests' exact per-pixel polygon clipping);
// - loading and validating a built block of about 4 MB, against a memcpy of
//   its bytes;
// - a portal query over a built world of 4,096 rooms, against the tests' ray
//   oracle (16,384 rays walking the same world's boxes) from the same camera;
// - TestBoundsVisibility of 10,000 seeded boxes against that query's depth,
//   against a plain per-pixel scan of each box's rectangle (the test's
//   steps up to its rectangle in their general forms, then one sample at a
//   time); argument 0 spreads the boxes over the grid's quarter before the
//   camera, 1 puts them near it, 2 makes them large and near; the baseline's
//   steps without any scan show the floor that every way of reading the
//   rectangle after those general steps shares, and the test over the same
//   boxes ordered by its course what its wrong branch guesses cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/Visibility/CoverageRegion.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/Tests/RayOracle.h"
#include "Runtime/Camera/Visibility/Tests/SeededQuads.h"
#include "Runtime/Camera/Visibility/Tests/TestCamera.h"
#include "Runtime/Camera/Visibility/ScreenProjection.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"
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

// 64 x 64 rooms of 10 x 10 x 10 in four tiles, nine in ten neighbours
// joined by a wide doorway, two objects per room.
const OcclusionWorld& RoomGrid()
{
    static const OcclusionWorld world = [] {
        OcclusionWorld w;
        const int n = 64;
        const float size = 10.0f;
        w.m_Bounds = OcclusionBox{{0, 0, 0}, {size * n, size, size * n}};
        w.m_TileSplits = {{0, 320.0f, 1, 2}, {2, 320.0f, 3, 4}, {2, 320.0f, 5, 6}, {}, {}, {}, {}};
        for (int x = 0; x < n; ++x)
            for (int z = 0; z < n; ++z)
                w.m_Rooms.push_back(OcclusionBox{{size * x, 0, size * z}, {size * (x + 1), size, size * (z + 1)}});
        std::mt19937 random(72);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int x = 0; x < n; ++x)
            for (int z = 0; z < n; ++z)
            {
                int room = x * n + z;
                if (x + 1 < n && unit(random) < 0.9f)
                {
                    OcclusionWorld::Doorway door;
                    door.m_RoomA = room;
                    door.m_RoomB = room + n;
                    door.m_Box = OcclusionBox{{size * (x + 1), 1, size * z + 1}, {size * (x + 1), 9, size * z + 9}};
                    w.m_Doorways.push_back(door);
                }
                if (z + 1 < n && unit(random) < 0.9f)
                {
                    OcclusionWorld::Doorway door;
                    door.m_RoomA = room;
                    door.m_RoomB = room + 1;
                    door.m_Box = OcclusionBox{{size * x + 1, 1, size * (z + 1)}, {size * x + 9, 9, size * (z + 1)}};
                    w.m_Doorways.push_back(door);
                }
                for (int k = 0; k < 2; ++k)
                {
                    OcclusionWorld::Object object;
                    for (int a = 0; a < 3; ++a)
                    {
                        float lo = a == 0 ? size * x : (a == 2 ? size * z : 0.0f);
                        object.m_Box.m_Min[a] = lo + 1.0f + 6.0f * unit(random);
                        object.m_Box.m_Max[a] = object.m_Box.m_Min[a] + 0.5f + 1.5f * unit(random);
                    }
                    object.m_UserId = int32_t(w.m_Objects.size());
                    w.m_Objects.push_back(object);
                }
            }
        return w;
    }();
    return world;
}

// From the second room of the corner looking across the grid.
TestCamera GridCamera()
{
    const float eye[3] = {15, 5, 15}, target[3] = {640, 5, 400};
    return TestCamera::LookAt(eye, target, 90.0f, 0.3f, 2000.0f);
}

// The grid's block and the handles of one query over it.
struct GridQuery
{
    OcclusionData* m_Block = nullptr;
    std::unique_ptr<uint8_t[]> m_QueryBytes{new uint8_t[kOcclusionQueryBytes + 16]};
    std::unique_ptr<uint8_t[]> m_DepthBytes{new uint8_t[kOcclusionDepthBufferBytes]};
    alignas(8) uint8_t m_ObjectBytes[kVisIndexListBytes];
    alignas(8) uint8_t m_CellBytes[kVisIndexListBytes];
    alignas(8) uint8_t m_ResultBytes[kVisibilityResultBytes];
    alignas(16) uint8_t m_CameraBytes[kOcclusionCameraBytes];
    std::vector<int32_t> m_ObjectData, m_CellData;
    void *m_Query, *m_Objects, *m_Cells, *m_Depth, *m_Result, *m_Camera;

    GridQuery()
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!BuildOcclusionData(RoomGrid(), kOcclusionLittleEndian, bytes, &error))
            fprintf(stderr, "building the grid failed: %s\n", error.c_str());
        m_Block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr);
        m_Query = ConstructOcclusionQuery(m_QueryBytes.get(), m_Block);
        m_ObjectData.resize(RoomGrid().m_Objects.size());
        m_CellData.resize(RoomGrid().m_Rooms.size());
        m_Objects = ConstructVisIndexList(m_ObjectBytes, m_ObjectData.data(), int32_t(m_ObjectData.size()), 0);
        m_Cells = ConstructVisIndexList(m_CellBytes, m_CellData.data(), int32_t(m_CellData.size()), 0);
        m_Depth = ConstructOcclusionDepthBuffer(m_DepthBytes.get());
        m_Result = ConstructVisibilityResult(m_ResultBytes, m_Objects, m_Depth);
        SetVisibleCells(m_Result, m_Cells);
        m_Camera = ConstructOcclusionCamera(m_CameraBytes);
        TestCamera camera = GridCamera();
        SetCameraMatrix(m_Camera, camera.m_ColumnMajor, camera.m_Position, 1, 0);
    }
    ~GridQuery() { FreeOcclusionData(m_Block, nullptr); }
    int32_t Run() { return QueryVisibility(m_Query, kQueryFlagNearPlaneStart, m_Result, m_Camera, 0.0f, -1.0f, nullptr, 0, 1); }
};

void BM_PortalQuery4096Rooms(benchmark::State& state)
{
    auto query = std::make_unique<GridQuery>();
    for (auto _ : state)
        if (query->Run() != kQueryOk)
            state.SkipWithError("the query failed");
    state.counters["objects"] = double(GetIndexCount(query->m_Objects));
    state.counters["cells"] = double(GetIndexCount(query->m_Cells));
}
BENCHMARK(BM_PortalQuery4096Rooms)->Unit(benchmark::kMicrosecond);

void BM_RayOracle4096Rooms(benchmark::State& state)
{
    visibility_test::RayOracle oracle(RoomGrid());
    TestCamera camera = GridCamera();
    int32_t seen = 0;
    for (auto _ : state)
    {
        visibility_test::OracleView view = oracle.Cast(camera.m_Clip);
        seen = 0;
        for (bool b : view.m_ObjectSeen)
            seen += b ? 1 : 0;
        benchmark::DoNotOptimize(view.m_Depth.data());
    }
    state.counters["objects"] = double(seen);
}
BENCHMARK(BM_RayOracle4096Rooms)->Unit(benchmark::kMicrosecond);

// 10,000 seeded boxes: 0 spread over the grid's first quarter, the side the
// camera looks across (most far off, a few pixels on screen); 1 near, in the
// 60 x 60 rooms before the camera; 2 large (up to 12 wide) and near.
const std::vector<OcclusionBox>& SeededBoxes(int64_t kind)
{
    static const auto make = [](float extent, float largest) {
        std::vector<OcclusionBox> out;
        std::mt19937 random(10000);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 10000; ++i)
        {
            OcclusionBox b;
            const float size[3] = {extent, 10.0f, extent};
            for (int a = 0; a < 3; ++a)
            {
                b.m_Min[a] = unit(random) * (size[a] - 3.0f);
                b.m_Max[a] = b.m_Min[a] + 0.5f + (largest - 0.5f) * unit(random);
            }
            out.push_back(b);
        }
        return out;
    };
    static const std::vector<OcclusionBox> spread = make(320.0f, 3.0f), close = make(60.0f, 3.0f),
                                           large = make(60.0f, 12.0f);
    return kind == 0 ? spread : (kind == 1 ? close : large);
}

int32_t TestBox(const GridQuery& query, const OcclusionBox& b)
{
    return TestBoundsVisibility(query.m_Depth, b.m_Min[0], b.m_Min[1], b.m_Min[2], b.m_Max[0], b.m_Max[1], b.m_Max[2],
                                0);
}

// Every pass tests the boxes in their order against the query's depth.
void TestBoxes(benchmark::State& state, const GridQuery& query, const std::vector<OcclusionBox>& boxes)
{
    int32_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const OcclusionBox& b : boxes)
            visible += TestBox(query, b);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = double(visible);
}

void BM_TestBoundsVisibility10000(benchmark::State& state)
{
    auto query = std::make_unique<GridQuery>();
    query->Run();
    TestBoxes(state, *query, SeededBoxes(state.range(0)));
}
BENCHMARK(BM_TestBoundsVisibility10000)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same boxes ordered by the course the test takes for each (outside the
// frustum's bounds, outside one of its planes, a rectangle within two tiles
// each way, a larger one), then by the answer: the branches that these
// decide are then guessed right (a larger rectangle's scan still stops where
// its samples have it stop), so what the seeded order costs beyond this is
// the processor's wrong guesses on them.
void BM_TestBoundsVisibilityOrdered10000(benchmark::State& state)
{
    auto query = std::make_unique<GridQuery>();
    query->Run();
    const QueryFrustum& f = GetOcclusionDepthBuffer(query->m_Depth)->m_Frustum;
    std::vector<std::pair<int, OcclusionBox>> keyed;
    for (const OcclusionBox& b : SeededBoxes(state.range(0)))
    {
        float lo[3], hi[3];
        bool outside = false;
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = b.m_Min[a] - f.m_Margin[a];
            hi[a] = b.m_Max[a] + f.m_Margin[a];
            outside = outside || hi[a] < f.m_BoundsMin[a] || lo[a] > f.m_BoundsMax[a];
        }
        int course = 0;
        if (!outside)
        {
            course = 1;
            if (BoxTouchesFrustum(f, LoadPoint(b.m_Min), LoadPoint(b.m_Max)))
            {
                float nearest;
                const PixelRect r = BoxPixelRectAndNearestDepth(f, lo, hi, kObjectRectBias, nearest);
                const int32_t screen = int32_t(kScreenSize);
                const PixelRect c{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, screen), std::min(r.y1, screen)};
                const bool small = IsEmptyRect(c) || (((c.x1 - 1) >> 2) - (c.x0 >> 2) <= 1 &&
                                                      ((c.y1 - 1) >> 2) - (c.y0 >> 2) <= 1);
                course = small ? 2 : 3;
            }
        }
        keyed.push_back({4 * course + TestBox(*query, b), b});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OcclusionBox> boxes;
    for (const auto& k : keyed)
        boxes.push_back(k.second);
    TestBoxes(state, *query, boxes);
}
BENCHMARK(BM_TestBoundsVisibilityOrdered10000)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The baseline: TestBoundsVisibility's steps in their general forms
// (exception masks, the margin, the frustum test plane by plane, the
// projection of the eight corners and the nearest depth, the rectangle made
// also for a box reaching the near plane), with the rectangle read one
// sample at a time until one reaches the box's nearest depth in place of the
// tile scan. (The test itself tries the six main planes four at a time and
// makes no rectangle for a box reaching the near plane: the same answers.)
// Without reading (readSamples false) it answers visible for every box that
// reaches its rectangle: the cost that any way of reading the rectangle adds
// to, so the baseline over it bounds the speed-up a faster scan can give.
int32_t ScanBox(const OcclusionDepthBuffer& depth, const OcclusionBox& b, int64_t& pixelsRead, bool readSamples)
{
    ScopedExceptionMask masked;
    const QueryFrustum& f = depth.m_Frustum;
    if (f.m_PlaneCount != 0 && !BoxTouchesPlaneList(f, LoadPoint(b.m_Min), LoadPoint(b.m_Max)))
        return 0;
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = b.m_Min[a] - f.m_Margin[a];
        hi[a] = b.m_Max[a] + f.m_Margin[a];
    }
    float nearest;
    PixelRect r = BoxPixelRectAndNearestDepth(f, lo, hi, kObjectRectBias, nearest);
    if (nearest == 0.0f || !readSamples)
        return 1;
    for (int32_t y = r.y0 < 0 ? 0 : r.y0; y < r.y1 && y < 128; ++y)
        for (int32_t x = r.x0 < 0 ? 0 : r.x0; x < r.x1 && x < 128; ++x)
        {
            ++pixelsRead;
            if (depth.m_Samples[DepthSampleIndex(uint32_t(x), uint32_t(y))] >= nearest)
                return 1;
        }
    return 0;
}

void BoundsScan(benchmark::State& state, bool readSamples)
{
    auto query = std::make_unique<GridQuery>();
    query->Run();
    const OcclusionDepthBuffer& depth = *GetOcclusionDepthBuffer(query->m_Depth);
    const std::vector<OcclusionBox>& boxes = SeededBoxes(state.range(0));
    int32_t visible = 0;
    int64_t pixelsRead = 0;
    for (auto _ : state)
    {
        visible = 0;
        pixelsRead = 0;
        for (const OcclusionBox& b : boxes)
            visible += ScanBox(depth, b, pixelsRead, readSamples);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = double(visible);
    state.counters["pixels_read"] = double(pixelsRead);
}

void BM_PerPixelBoundsScan10000(benchmark::State& state) { BoundsScan(state, true); }
BENCHMARK(BM_PerPixelBoundsScan10000)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_BoundsStepsWithoutScan10000(benchmark::State& state) { BoundsScan(state, false); }
BENCHMARK(BM_BoundsStepsWithoutScan10000)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
