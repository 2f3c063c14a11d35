// Quads written for 100,000 billboards through the particle geometry beside
// a plain loop writing the same 52-byte vertices (centre in view space,
// sine and cosine of the rotation, four corners, the fixed UVs, one colour)
// in the same binary. Items are particles, so the rate is quads a second.
// Run in a Release build: bench_particle_geometry

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// At four vertices of 52 bytes per particle, one iteration writes about 20.8 MB, so the rates
// measure memory traffic as well as arithmetic.
constexpr size_t kCount = 100000;

// Gives both benchmarks identical input. Depths run from 20 to 69 and the size is 1, which keeps
// the size limit set up in Params from shrinking a quad.
void FillStore(ParticleSystemParticles& ps)
{
    ps.Resize(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        const float f = float(i);
        ps.position[i] = Vector3f(std::sin(f) * 10.0f, std::cos(f) * 10.0f, 20.0f + float(i % 50));
        ps.velocity[i] = ps.animatedVelocity[i] = Vector3f::zero;
        ps.rotation[i] = f * 0.001f;
        ps.size[i] = 1.0f;
        ps.color[i] = PackedColorRGBA(255, 128, 64, 255);
        ps.randomSeed[i] = uint32_t(i);
        ps.lifetime[i] = ps.startLifetime[i] = 1.0f;
    }
}

// The view matrix is the identity with z negated, so a particle at depth 20 lands at view z -20.
// The slope is negative to match: -20 * -0.4 gives a positive size limit of 8.
ParticleQuadParams Params()
{
    ParticleQuadParams params;
    params.view.SetIdentity();
    params.view.Get(2, 2) = -1.0f;
    params.toView = params.view;
    params.sizeSlope = -0.4f;
    params.sizeOffset = 0.0f;
    return params;
}

void BM_GeometryBillboards(benchmark::State& state)
{
    ParticleSystemParticles ps;
    FillStore(ps);
    std::vector<ParticleQuadVertex> out(4 * kCount);
    const ParticleQuadParams params = Params();
    for (auto _ : state)
    {
        WriteParticleQuads(params, ps, ps.color.data(), ps.size.data(), nullptr, 0, kCount, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}
BENCHMARK(BM_GeometryBillboards);

void BM_PlainBillboards(benchmark::State& state)
{
    ParticleSystemParticles ps;
    FillStore(ps);
    std::vector<ParticleQuadVertex> out(4 * kCount);
    const ParticleQuadParams params = Params();
    static const float kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
    for (auto _ : state)
    {
        ParticleQuadVertex* v = out.data();
        for (size_t i = 0; i < kCount; ++i, v += 4)
        {
            const Vector3f c = params.toView.MultiplyPoint3(ps.position[i]);
            // The limit grows with distance: 8 at view z -20 and 27.6 at -69. With size 1 the
            // comparison below keeps the particle's own size, but its cost stays in the loop.
            const float limit = c.z * params.sizeSlope + params.sizeOffset;
            const float h = (ps.size[i] < limit ? ps.size[i] : limit) * 0.5f;
            const float sn = std::sin(ps.rotation[i]), cs = std::cos(ps.rotation[i]);
            // Two half diagonals, d1 being d0 turned by 90 degrees, so one sine and cosine serve
            // four corners. At rotation 0 they are (-h, h) and (h, h); adding and then subtracting
            // them goes round the quad from top left to bottom left, the order in which kU and kV
            // list the UVs.
            const Vector3f d0(h * (sn - cs), h * (sn + cs), 0.0f), d1(h * (cs + sn), h * (cs - sn), 0.0f);
            const Vector3f corners[4] = {c + d0, c + d1, c - d0, c - d1};
            for (int k = 0; k < 4; ++k)
            {
                v[k].position = corners[k];
                v[k].normal = Vector3f(0.0f, 0.0f, 1.0f);
                v[k].color = ps.color[i];
                v[k].uv = Vector2f(kU[k], kV[k]);
                v[k].tangent = Vector4f(kU[k], kV[k], 0.0f, 0.0f);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}
BENCHMARK(BM_PlainBillboards);
} // namespace

BENCHMARK_MAIN();
