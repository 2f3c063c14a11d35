// Particle vertices against the corners, UVs and normals worked out here
// from the geometry's formulas, in the 52-byte quad layout and the mesh
// vertex layout.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace geometrytests
{
// One particle at p, at rest, rotation r, size s.
ParticleSystemParticles One(const Vector3f& p, float rotation = 0.0f, float size = 1.0f)
{
    ParticleSystemParticles ps;
    ps.Resize(1);
    ps.position[0] = p;
    ps.velocity[0] = ps.animatedVelocity[0] = Vector3f::zero;
    ps.rotation[0] = rotation;
    ps.size[0] = size;
    ps.color[0] = PackedColorRGBA(10, 20, 30, 255);
    ps.randomSeed[0] = 5;
    ps.lifetime[0] = ps.startLifetime[0] = 1.0f;
    return ps;
}

std::vector<ParticleQuadVertex> Quads(const ParticleQuadParams& params, const ParticleSystemParticles& ps,
                                      const float* frames = nullptr)
{
    // Four vertices a particle; for a billboard they run top-left, top-right, bottom-right,
    // bottom-left. Without frames the quad shows the whole texture.
    std::vector<ParticleQuadVertex> out(4 * ps.array_size());
    WriteParticleQuads(params, ps, ps.color.data(), ps.size.data(), frames, 0, ps.array_size(), out.data());
    return out;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ParticleGeometryTest, TheQuadVertexIsFiftyTwoBytesInChannelOrder)
{
    EXPECT_EQ(sizeof(ParticleQuadVertex), 52u);
    EXPECT_EQ(offsetof(ParticleQuadVertex, position), 0u);
    EXPECT_EQ(offsetof(ParticleQuadVertex, normal), 12u);
    EXPECT_EQ(offsetof(ParticleQuadVertex, color), 24u);
    EXPECT_EQ(offsetof(ParticleQuadVertex, uv), 28u);
    EXPECT_EQ(offsetof(ParticleQuadVertex, tangent), 36u);
    // At six indices a quad, 5333 quads use 31998, just inside the 31999 that bounds the mesh
    // chunks below.
    EXPECT_EQ(kMaxParticlesPerChunk, 5333);
}

TEST(ParticleGeometryTest, ABillboardTurnsClockwiseWithItsRotationAndKeepsItsUVCorners)
{
    ParticleQuadParams params;
    const Vector3f c(1.0f, 2.0f, -5.0f);
    // Rotation 0, size 2: top-left, top-right, bottom-right, bottom-left.
    std::vector<ParticleQuadVertex> q = Quads(params, One(c, 0.0f, 2.0f));
    ExpectNear(q[0].position - c, Vector3f(-1, 1, 0));
    ExpectNear(q[1].position - c, Vector3f(1, 1, 0));
    ExpectNear(q[2].position - c, Vector3f(1, -1, 0));
    ExpectNear(q[3].position - c, Vector3f(-1, -1, 0));
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(q[size_t(k)].uv, Vector2f(uv[k][0], uv[k][1]));
        // The tangent carries the UV of the next sheet tile in x and y and the blend towards it in
        // z. Without a sheet both UVs are the same and the blend is 0.
        EXPECT_EQ(q[size_t(k)].tangent.x, uv[k][0]);
        EXPECT_EQ(q[size_t(k)].tangent.z, 0.0f);
        EXPECT_EQ(q[size_t(k)].color, PackedColorRGBA(10, 20, 30, 255));
    }
    // Rotation pi/2: the first vertex moves to (1, 1).
    q = Quads(params, One(c, 1.5707963267948966f, 2.0f));
    ExpectNear(q[0].position - c, Vector3f(1, 1, 0));
    ExpectNear(q[1].position - c, Vector3f(1, -1, 0));
}

TEST(ParticleGeometryTest, TheCameraLimitCapsTheSizeAtTheParticlesDepth)
{
    // limit = z x slope + offset = -5 x -0.8 = 4 for a size of 10.
    ParticleQuadParams params;
    // Depths in front of the camera are negative, so a negative slope gives a positive limit that
    // grows with distance: 4 at z = -5, 8 at z = -10.
    params.sizeSlope = -0.8f;
    params.sizeOffset = 0.0f;
    const std::vector<ParticleQuadVertex> q = Quads(params, One(Vector3f(0, 0, -5), 0.0f, 10.0f));
    EXPECT_NEAR(q[1].position.x - q[0].position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(q[0].position.y - q[3].position.y, 4.0f, 1e-5f);
}

TEST(ParticleGeometryTest, AStillStretchedParticleIsDegenerateAndAMovingOneRunsFromHeadToTail)
{
    ParticleQuadParams params;
    params.renderMode = 1;
    ParticleSystemParticles ps = One(Vector3f(0, 0, -10), 0.0f, 1.0f);
    std::vector<ParticleQuadVertex> q = Quads(params, ps);
    // Vertices 0 and 3 are the head and 1 and 2 the tail. With no velocity the two ends coincide,
    // so the quad has no area.
    ExpectNear(q[0].position, q[1].position);
    ExpectNear(q[2].position, q[3].position);

    // Moving +x at speed 2 with length scale 2: L = 0 + 2 x 1 / 2 = 1, the
    // tail 2 behind; side = normalized xy of tail x c = (0, -1).
    ps.velocity[0] = Vector3f(2, 0, 0);
    q = Quads(params, ps);
    // The tail offset (-2, 0, 0) crossed with the centre (0, 0, -10) is (0, -20, 0), which
    // normalizes to (0, -1); half the size of 1 then puts vertices 0 and 1 at y = -0.5.
    ExpectNear(q[0].position, Vector3f(0, -0.5f, -10));
    ExpectNear(q[1].position, Vector3f(-2, -0.5f, -10));
    ExpectNear(q[2].position, Vector3f(-2, 0.5f, -10));
    ExpectNear(q[3].position, Vector3f(0, 0.5f, -10));
}

TEST(ParticleGeometryTest, HorizontalBillboardsLieFlatWithCornersAtHalfTheSize)
{
    ParticleQuadParams params;
    params.renderMode = 2;
    const std::vector<ParticleQuadVertex> q = Quads(params, One(Vector3f::zero, 0.0f, 2.0f));
    // t = pi/4: d1 = (-cos t, 0, sin t), d2 = (sin t, 0, cos t).
    const float r = 0.70710678f;
    ExpectNear(q[0].position, Vector3f(-r, 0, r));
    ExpectNear(q[1].position, Vector3f(r, 0, r));
    ExpectNear(q[2].position, Vector3f(r, 0, -r));
    // Half the size is the distance to the corner here, not to the edge, so a size of 2 gives a
    // square with sides of 1.414, where the camera-facing billboard has sides of 2.
    for (const ParticleQuadVertex& v : q)
        EXPECT_NEAR(Magnitude(v.position), 1.0f, 1e-5f);
}

TEST(ParticleGeometryTest, SheetTilesOfFourByTwoAtFrameZeroPointFour)
{
    // f = 3.2: tile 3 (column 3, row 0) at (0.75, 0.5), blend 0.2, next
    // tile 4 (column 0, row 1) at (0, 0).
    ParticleQuadParams params;
    params.tilesX = 4;
    params.totalTiles = 8.0f;
    params.invTilesX = 0.25f;
    params.invTilesY = 0.5f;
    const float frame = 0.4f;
    const std::vector<ParticleQuadVertex> q = Quads(params, One(Vector3f::zero), &frame);
    // Vertex 3 is the tile's bottom-left corner and vertex 1 its top-right. Rows count from the
    // top while v runs upwards, so row 0 of two begins at 1 - 0.5 = 0.5.
    EXPECT_EQ(q[3].uv, Vector2f(0.75f, 0.5f));
    EXPECT_EQ(q[1].uv, Vector2f(1.0f, 1.0f));
    EXPECT_NEAR(q[3].tangent.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q[3].tangent.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q[1].tangent.x, 0.25f, 1e-6f);
    EXPECT_NEAR(q[1].tangent.y, 0.5f, 1e-6f);
    for (const ParticleQuadVertex& v : q)
    {
        EXPECT_NEAR(v.tangent.z, 0.2f, 1e-5f);
        EXPECT_EQ(v.tangent.w, 0.0f);
    }
}

TEST(ParticleGeometryTest, HalfWayThroughAFourByFourSheetIsFrameEightInTheThirdRowFromTheTop)
{
    // Position 0.5 x 16 = tile 8: column 0, row 2, whose bottom-left corner
    // is at (0, 0.75 - 0.5); the next tile 9 at (0.25, 0.25).
    ParticleQuadParams params;
    params.tilesX = 4;
    params.totalTiles = 16.0f;
    params.invTilesX = 0.25f;
    params.invTilesY = 0.25f;
    const float frame = 0.5f;
    const std::vector<ParticleQuadVertex> q = Quads(params, One(Vector3f::zero), &frame);
    // 8 / 4 = 2 and 8 % 4 = 0 give the row and column, and 1 - (2 + 1) x 0.25 = 0.25 the bottom of
    // the tile. These numbers are exact in binary, so equality can be tested and the blend is
    // exactly 0.
    EXPECT_EQ(q[3].uv, Vector2f(0.0f, 0.25f));
    EXPECT_EQ(q[1].uv, Vector2f(0.25f, 0.5f));
    EXPECT_EQ(q[3].tangent.x, 0.25f);
    EXPECT_EQ(q[3].tangent.y, 0.25f);
    EXPECT_EQ(q[3].tangent.z, 0.0f);
}

TEST(ParticleGeometryTest, NormalsFaceTheCameraOrBendOutAtTheCornersInWorldSpace)
{
    ParticleQuadParams params;
    // A view turned half way round the y axis: view +z is world -z.
    params.view.SetIdentity();
    // Negating two axes keeps the matrix a pure rotation; negating one would mirror the view.
    params.view.Get(0, 0) = -1.0f;
    params.view.Get(2, 2) = -1.0f;
    std::vector<ParticleQuadVertex> q = Quads(params, One(Vector3f::zero));
    ExpectNear(q[0].normal, Vector3f(0, 0, -1));
    params.normalDirection = 0.0f;
    q = Quads(params, One(Vector3f::zero));
    // k (-1, 1, 0) in view space, turned back: (0.7071, 0.7071, 0).
    ExpectNear(q[0].normal, Vector3f(0.70710678f, 0.70710678f, 0.0f));
}

// One triangle with normals along the axes.
struct Triangle
{
    Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f normals[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    PackedColorRGBA colors[3] = {PackedColorRGBA(255, 255, 255, 255), PackedColorRGBA(127, 127, 127, 127),
                                 PackedColorRGBA(0, 0, 0, 0)};
    Vector2f uvs[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    uint16_t indices[3] = {0, 1, 2};
    // The source holds pointers into this object's arrays and owns nothing, so the Triangle has to
    // outlive it and stay where it is.
    ParticleMeshSource Source()
    {
        ParticleMeshSource s;
        s.vertexCount = 3;
        s.positions = positions;
        s.normals = normals;
        s.colors = colors;
        s.uvs = uvs;
        s.indices = indices;
        s.indexCount = 3;
        return s;
    }
};

TEST(ParticleGeometryTest, AMeshParticleOfSizeTwoDoublesTheMeshWithNormalsTurnedNotScaled)
{
    Triangle triangle;
    const ParticleMeshSource mesh = triangle.Source();
    ParticleSystemParticles ps = One(Vector3f(10, 0, 0), 1.5707963267948966f, 2.0f);
    // Makes sure the axis array is there; the next line indexes into it.
    ps.EnsureAxisOfRotation();
    ps.axisOfRotation[0] = Vector3f(0, 0, 3); // normalized before use
    ps.color[0] = PackedColorRGBA(255, 255, 255, 128);
    const int floats = ParticleMeshVertexFloats(kParticleMeshNormals);
    ASSERT_EQ(floats, 9);
    std::vector<float> vertices(size_t(3 * floats));
    uint16_t indices[3];
    WriteParticleMeshes(ps, ps.color.data(), ps.size.data(), &mesh, 1, kParticleMeshNormals, 0, 1, vertices.data(),
                        indices);
    // A quarter turn about z: (1, 0, 0) -> (0, 1, 0), doubled, moved by 10 in x.
    const float* v0 = &vertices[0];
    ExpectNear(Vector3f(v0[0], v0[1], v0[2]), Vector3f(10, 2, 0));
    ExpectNear(Vector3f(v0[3], v0[4], v0[5]), Vector3f(0, 1, 0));
    const float* v1 = &vertices[size_t(floats)];
    // Mesh point (0, 1, 0) turns to (-1, 0, 0), doubles to (-2, 0, 0) and moves to x = 8.
    ExpectNear(Vector3f(v1[0], v1[1], v1[2]), Vector3f(8, 0, 0));
    // Colours (particle x (mesh + 1)) >> 8: 128 x 128 >> 8 = 64 for alpha.
    PackedColorRGBA c1;
    // The colour's four bytes sit in a float slot, so they are copied out as bytes and not read as
    // a number. Red is 255 x 128 >> 8 = 127.
    std::memcpy(&c1, &v1[6], 4);
    EXPECT_EQ(c1, PackedColorRGBA(127, 127, 127, 64));
    EXPECT_EQ(v1[7], 1.0f);
    EXPECT_EQ(v1[8], 0.0f);
    EXPECT_EQ(indices[2], 2);
}

TEST(ParticleGeometryTest, WithTwoMeshesARandomValueBelowOneHalfPicksTheFirst)
{
    int below = 0, above = 0;
    for (uint32_t seed = 0; seed < 200; ++seed)
    {
        // Repeats the draw that the choice rests on. The subtraction wraps around for small seeds,
        // which is defined for unsigned numbers, so seed 0 works too.
        const float r = XorshiftRandom(seed - 0x43ADB1A1u).GetFloat();
        const int chosen = ChooseParticleMesh(seed, 2);
        EXPECT_EQ(chosen, r <= 0.5f ? 0 : 1) << seed;
        (r < 0.5f ? below : above) += 1;
    }
    // Both meshes have to come up among the 200 seeds, or the loop would have tested one side
    // only.
    EXPECT_GT(below, 0);
    EXPECT_GT(above, 0);
}

TEST(ParticleGeometryTest, MeshChunksCountTheParticlesMeshBeforeTakingItAndPassOverMeshesTooLarge)
{
    std::vector<Vector3f> positions(40000, Vector3f::zero);
    std::vector<uint16_t> indices(12000, 0);
    ParticleMeshSource big;
    big.vertexCount = 40000;
    big.positions = positions.data();
    big.indices = indices.data();
    big.indexCount = 3;
    ParticleSystemParticles ps;
    ps.Resize(3);
    for (size_t i = 0; i < 3; ++i)
        ps.randomSeed[i] = uint32_t(i);
    int vertexTotal = 0, indexTotal = 0;
    // 40000 + 40000 would pass 65535: one particle a chunk.
    EXPECT_EQ(PlanParticleMeshChunk(ps, &big, 1, 0, 3, vertexTotal, indexTotal), 1u);
    EXPECT_EQ(vertexTotal, 40000);
    // The result is the index after the last particle taken, not a count: starting at 1 it gives
    // 2. The next chunk can start from there.
    EXPECT_EQ(PlanParticleMeshChunk(ps, &big, 1, 1, 3, vertexTotal, indexTotal), 2u);

    // 12000 indices a mesh: two fit in 31999, the third starts a chunk.
    ParticleMeshSource many;
    many.vertexCount = 3;
    many.positions = positions.data();
    many.indices = indices.data();
    many.indexCount = 12000;
    // 2 x 12000 = 24000 fits, 36000 would not; the total stays at what was taken, without the mesh
    // that was refused.
    EXPECT_EQ(PlanParticleMeshChunk(ps, &many, 1, 0, 3, vertexTotal, indexTotal), 2u);
    EXPECT_EQ(indexTotal, 24000);

    // A mesh of 70000 vertices draws nothing: every particle is passed over.
    ParticleMeshSource huge = big;
    // Only the count is raised; the array still has 40000 positions, so this source is fit for
    // planning and not for writing.
    huge.vertexCount = 70000;
    // Passing over the particles moves the result to the end with a vertex total of 0, so a loop
    // over chunks gets ahead instead of stopping at a mesh that fits in none.
    EXPECT_EQ(PlanParticleMeshChunk(ps, &huge, 1, 0, 3, vertexTotal, indexTotal), 3u);
    EXPECT_EQ(vertexTotal, 0);
}
} // namespace geometrytests
