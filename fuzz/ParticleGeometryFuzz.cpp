// Arbitrary particles (any floats: NaN and infinite positions, sizes, ages
// and speeds, any seeds) through the draw-time modules and the particle
// geometry. The texture-sheet module's settings come from the bytes and are
// corrected as a read corrects them; its frames, the colour and size
// modules' values and the particles go to the quad writer in every quad
// mode with arbitrary tiles and camera terms, and to the mesh chunks with
// up to four meshes of arbitrary sizes. The writers must stay within the
// buffers they are given (4 vertices a particle; chunks within 65,535
// vertices and 31,999 indices whose indices stay below the chunk's vertex
// count), and no float may be turned into an int out of range.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/SizeModule.h"
#include "Runtime/Particles/UVModule.h"
#include "fuzz/FuzzSupport.h"

namespace
{
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t U8() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    Vector3f V3()
    {
        const float x = F32(), y = F32();
        return Vector3f(x, y, F32());
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    Input in(data, size);
    const size_t n = in.U8() % 65;
    ParticleSystemParticles ps;
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        ps.position[i] = in.V3();
        ps.velocity[i] = in.V3();
        ps.animatedVelocity[i] = in.V3();
        ps.rotation[i] = in.F32();
        ps.size[i] = in.F32();
        ps.color[i] = PackedColorRGBA::FromUInt32(in.U32());
        ps.randomSeed[i] = in.U32();
        ps.lifetime[i] = in.F32();
        ps.startLifetime[i] = in.F32();
    }
    if (in.U8() & 1)
    {
        ps.EnsureAxisOfRotation();
        for (size_t i = 0; i < n; ++i)
            ps.axisOfRotation[i] = in.V3();
    }

    // The draw values.
    std::vector<PackedColorRGBA> colors(ps.color.begin(), ps.color.end());
    std::vector<float> sizes(ps.size.begin(), ps.size.end());
    std::vector<float> frames(n, 0.0f);
    ColorBySpeedModule byspeed;
    byspeed.SetRange(Vector2f(in.F32(), in.F32()));
    byspeed.CheckConsistency();
    byspeed.GetGradient().minMaxState = SInt16(in.U8() % 5);
    byspeed.Update(ps, colors.data(), 0, n);
    SizeModule sizeModule;
    sizeModule.GetCurve().SetTwoConstants(in.F32(), in.F32());
    sizeModule.Update(ps, sizes.data(), 0, n);
    UVModule sheet;
    sheet.SetTiles(int(in.U32()), int(in.U32()));
    sheet.SetAnimationType(int(in.U32()));
    sheet.SetRowIndex(int(in.U32()));
    sheet.SetCycles(in.F32());
    sheet.SetRandomRow(in.U8() & 1);
    sheet.GetCurve().SetScalar(in.F32());
    sheet.CheckConsistency();
    sheet.Update(ps, frames.data(), 0, n);
    int tilesX = 1, tilesY = 1;
    sheet.GetNumTiles(tilesX, tilesY);
    FUZZ_CHECK(tilesX >= 1 && tilesY >= 1);

    // Quads in every mode.
    ParticleQuadParams params;
    for (int k = 0; k < 16; ++k)
        params.view.m_Data[k] = in.F32();
    params.toView = params.view;
    params.sizeSlope = in.F32();
    params.sizeOffset = in.F32();
    params.tilesX = tilesX;
    params.totalTiles = float(tilesX) * float(tilesY);
    params.invTilesX = 1.0f / float(tilesX);
    params.invTilesY = 1.0f / float(tilesY);
    params.cameraVelocity = in.V3();
    params.velocityScale = in.F32();
    params.lengthScale = in.F32();
    params.cameraVelocityScale = in.F32();
    params.normalDirection = in.F32();
    const bool withFrames = in.U8() & 1;
    std::vector<ParticleQuadVertex> quads(4 * n);
    for (int mode = 0; mode < 4; ++mode)
    {
        params.renderMode = mode;
        WriteParticleQuads(params, ps, colors.data(), sizes.data(), withFrames ? frames.data() : nullptr, 0, n,
                           quads.data());
    }

    // Mesh chunks. Planned first over meshes that only claim their counts
    // (any size, past the chunk limits too), then planned and written over
    // small real meshes of up to three vertices.
    const int meshCount = 1 + in.U8() % 4;
    ParticleMeshSource claimed[4];
    for (int m = 0; m < meshCount; ++m)
    {
        claimed[m].vertexCount = int(in.U32() % 70000u);
        claimed[m].indexCount = int(in.U32() % 33000u);
    }
    for (size_t from = 0; from < n;)
    {
        int vertexTotal = 0, indexTotal = 0;
        const size_t end = PlanParticleMeshChunk(ps, claimed, meshCount, from, n, vertexTotal, indexTotal);
        FUZZ_CHECK(end > from && end <= n);
        FUZZ_CHECK(vertexTotal <= kMaxParticleMeshChunkVertices && indexTotal <= kMaxParticleMeshChunkIndices);
        from = end;
    }
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const uint16_t triangle[3] = {0, 1, 2};
    ParticleMeshSource meshes[4];
    for (int m = 0; m < meshCount; ++m)
    {
        meshes[m].vertexCount = 1 + in.U8() % 3;
        meshes[m].positions = positions;
        meshes[m].indices = triangle;
        meshes[m].indexCount = meshes[m].vertexCount == 3 ? 3 : 0;
    }
    const int channels = int(in.U8() % 3);
    for (size_t from = 0; from < n;)
    {
        int vertexTotal = 0, indexTotal = 0;
        const size_t end = PlanParticleMeshChunk(ps, meshes, meshCount, from, n, vertexTotal, indexTotal);
        FUZZ_CHECK(end > from && end <= n);
        std::vector<float> vertices(size_t(vertexTotal) * size_t(ParticleMeshVertexFloats(channels)));
        std::vector<uint16_t> written(static_cast<size_t>(indexTotal));
        WriteParticleMeshes(ps, colors.data(), sizes.data(), meshes, meshCount, channels, from, end, vertices.data(),
                            written.data());
        for (int k = 0; k < indexTotal; ++k)
            FUZZ_CHECK(int(written[size_t(k)]) < vertexTotal);
        from = end;
    }
    return 0;
}
