// The shape module: where new particles start and which way they fly on
// each shape, the mesh cache (the area-sorted triangle table, strips, other
// topologies, missing channels, the mesh's messages) and placement on
// meshes following the triangles' areas.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace shapetests
{
class ShapeModuleTest : public ParticleTest
{
protected:
    // A system whose particles live long and start at `speed`, emitting
    // nothing by itself.
    ParticleSystem& NewShapeSystem(float speed, int maxParticles = 1000)
    {
        ParticleSystem& system = NewSystem();
        system.SetEmissionRate(0.0f);
        system.SetStartSpeed(speed);
        system.SetStartLifetime(100.0f);
        system.SetMaxNumParticles(maxParticles);
        system.SetRandomSeed(11);
        system.GetShapeModule().SeedFromState(system.GetReadOnlyState());
        return system;
    }
    static Mesh* NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices,
                         int topology = kTopologyTriangles)
    {
        Mesh* mesh = CreateMeshFromCode();
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetSubMeshCount(1);
        EXPECT_TRUE(mesh->SetIndices(indices.data(), unsigned(indices.size()), 0, topology, kSetIndices16Bit));
        return mesh;
    }
    // The system emits from the mesh (the awakening follows it).
    static void UseMesh(ParticleSystem& system, Mesh* mesh, int placement)
    {
        ShapeModule& shape = system.GetShapeModule();
        shape.SetType(ShapeModule::kMesh);
        shape.SetPlacementMode(placement);
        shape.SetMesh(PPtr<Mesh>(mesh));
        system.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    }
};

TEST_F(ShapeModuleTest, ConesEmitFromTheirBaseDiscAlongZOrInTheBasePlane)
{
    ParticleSystem& system = NewShapeSystem(2.0f);
    ShapeModule& shape = system.GetShapeModule();
    shape.SetRadius(1.5f);
    shape.SetAngle(0.0f);
    system.Emit(500);
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_EQ(ps.array_size(), 500u);
    float farthest = 0.0f;
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const Vector3f& p = ps.position[i];
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(std::hypot(p.x, p.y), 1.5f + 1e-5f);
        farthest = std::max(farthest, std::hypot(p.x, p.y));
        EXPECT_EQ(ps.velocity[i], Vector3f(0.0f, 0.0f, 2.0f));
    }
    EXPECT_GT(farthest, 1.4f) << "the whole disc is used";

    system.Clear();
    shape.SetAngle(90.0f);
    system.Emit(500);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        EXPECT_NEAR(ps.velocity[i].z, 0.0f, 2e-5f);
        EXPECT_NEAR(Magnitude(ps.velocity[i]), 2.0f, 1e-5f);
        EXPECT_EQ(ps.position[i].z, 0.0f);
    }
}

TEST_F(ShapeModuleTest, BoxesKeepPlusZHemispheresStayAboveTheirBaseAndEmptyMeshesLeaveTheOrigin)
{
    ParticleSystem& system = NewShapeSystem(3.0f);
    ShapeModule& shape = system.GetShapeModule();
    const ParticleSystemParticles& ps = system.GetParticles();

    shape.SetType(ShapeModule::kBox);
    shape.SetBoxSize(Vector3f(2.0f, 4.0f, 6.0f));
    system.Emit(300);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        EXPECT_EQ(ps.velocity[i], Vector3f(0.0f, 0.0f, 3.0f));
        EXPECT_LE(std::fabs(ps.position[i].x), 1.0f);
        EXPECT_LE(std::fabs(ps.position[i].y), 2.0f);
        EXPECT_LE(std::fabs(ps.position[i].z), 3.0f);
    }

    for (int type : {int(ShapeModule::kHemiSphere), int(ShapeModule::kHemiSphereShell)})
    {
        system.Clear();
        shape.SetType(type);
        shape.SetRadius(2.0f);
        system.Emit(500);
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            EXPECT_GE(ps.position[i].z, 0.0f) << type;
            EXPECT_GE(ps.velocity[i].z, 0.0f) << type;
            EXPECT_LE(Magnitude(ps.position[i]), 2.0f + 1e-5f);
            if (type == ShapeModule::kHemiSphereShell)
                EXPECT_NEAR(Magnitude(ps.position[i]), 2.0f, 1e-5f);
        }
    }

    // A mesh shape without mesh data: the initial module's origin and direction.
    system.Clear();
    shape.SetType(ShapeModule::kMesh);
    system.Emit(5);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        EXPECT_EQ(ps.position[i], Vector3f::zero);
        EXPECT_EQ(ps.velocity[i], Vector3f(0.0f, 0.0f, 3.0f));
    }
}

TEST_F(ShapeModuleTest, ANonUniformlyScaledEmitterStretchesTheOffsetsButNotTheSpeeds)
{
    ParticleSystem& system = NewShapeSystem(4.0f);
    system.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2.0f, 1.0f, 0.5f));
    ShapeModule& shape = system.GetShapeModule();
    shape.SetType(ShapeModule::kSphereShell);
    shape.SetRadius(1.0f);
    system.Emit(400);
    const ParticleSystemParticles& ps = system.GetParticles();
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const Vector3f unscaled = Scale(ps.position[i], Vector3f(0.5f, 1.0f, 2.0f));
        EXPECT_NEAR(Magnitude(unscaled), 1.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(ps.velocity[i]), 4.0f, 1e-5f);
        const Vector3f direction = ps.velocity[i] / 4.0f;
        EXPECT_NEAR(direction.x, unscaled.x, 1e-5f);
        EXPECT_NEAR(direction.z, unscaled.z, 1e-5f);
    }
}

TEST_F(ShapeModuleTest, ProceduralBoundsTakeTheShapesReach)
{
    // A sphere of radius 3 at rest: the box is the sphere's plus the size
    // margin (1 x 0.71).
    ParticleSystem& system = NewShapeSystem(0.0f);
    system.SetEmissionRate(20.0f);
    system.SetStartLifetime(1.0f);
    system.GetShapeModule().SetType(ShapeModule::kSphere);
    system.GetShapeModule().SetRadius(3.0f);
    system.Simulate(0.5f, true);
    ASSERT_TRUE(system.IsProcedural());
    ASSERT_GT(system.GetParticleCount(), 0);
    EXPECT_NEAR(system.GetState().minBounds.x, -3.71f, 1e-5f);
    EXPECT_NEAR(system.GetState().maxBounds.z, 3.71f, 1e-5f);
}

// --- The mesh cache ------------------------------------------------------------------------------

TEST_F(ShapeModuleTest, TheTriangleTableIsSortedByAreaWithItsTotal)
{
    // Areas 1 (first in the index list) and 3.
    Mesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {5, 0, 0}, {7, 0, 0}, {5, 3, 0}}, {0, 1, 2, 3, 4, 5});
    ParticleSystem& system = NewShapeSystem(1.0f);
    UseMesh(system, mesh, ShapeModule::kPlaceTriangle);
    const ShapeModule& shape = system.GetShapeModule();
    ASSERT_EQ(shape.GetMeshTriangles().size(), 2u);
    EXPECT_EQ(shape.GetMeshTriangles()[0].area, 3.0f);
    EXPECT_EQ(shape.GetMeshTriangles()[0].index[0], 3);
    EXPECT_EQ(shape.GetMeshTriangles()[0].index[2], 5);
    EXPECT_EQ(shape.GetMeshTriangles()[1].area, 1.0f);
    EXPECT_EQ(shape.GetMeshTotalArea(), 4.0f);
    // No normals and no colours: zero normals, opaque white.
    ASSERT_EQ(shape.GetMeshVertices().size(), 6u);
    EXPECT_EQ(shape.GetMeshVertices()[4].position, Vector3f(7, 0, 0));
    EXPECT_EQ(shape.GetMeshVertices()[4].normal, Vector3f::zero);
    EXPECT_EQ(shape.GetMeshVertices()[4].color, PackedColorRGBA(255, 255, 255, 255));

    // An edit reaches the cache through the mesh's message.
    const Vector3f bigger[6] = {{0, 0, 0}, {1, 0, 0}, {0, 20, 0}, {5, 0, 0}, {7, 0, 0}, {5, 3, 0}};
    mesh->SetVertices(bigger, 6);
    EXPECT_EQ(shape.GetMeshTriangles()[0].area, 10.0f);
    EXPECT_EQ(shape.GetMeshTotalArea(), 13.0f);
}

TEST_F(ShapeModuleTest, StripsBecomeTrianglesAndOtherTopologiesGiveEmptyCaches)
{
    // The strip 0 1 2 3: (0, 1, 2) of area 0.5, then (1, 2, 3) flipped to
    // (2, 1, 3), of area 2.5.
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 3, 0}};
    Mesh* strip = NewMesh(positions, {0, 1, 2, 3}, kTopologyTriangleStrip);
    ParticleSystem& system = NewShapeSystem(1.0f);
    UseMesh(system, strip, ShapeModule::kPlaceTriangle);
    const ShapeModule& shape = system.GetShapeModule();
    ASSERT_EQ(shape.GetMeshTriangles().size(), 2u);
    const ShapeMeshTriangle& flipped = shape.GetMeshTriangles()[0];
    EXPECT_EQ(flipped.area, 2.5f);
    EXPECT_EQ(flipped.index[0], 2);
    EXPECT_EQ(flipped.index[1], 1);
    EXPECT_EQ(flipped.index[2], 3);
    EXPECT_EQ(shape.GetMeshTriangles()[1].index[0], 0);

    for (int topology : {int(kTopologyLines), int(kTopologyPoints), int(kTopologyLineStrip)})
    {
        Mesh* other = NewMesh(positions, {0, 1, 2, 3}, topology);
        UseMesh(system, other, ShapeModule::kPlaceVertex);
        EXPECT_TRUE(shape.GetMeshVertices().empty()) << topology;
        EXPECT_TRUE(shape.GetMeshTriangles().empty()) << topology;
        EXPECT_EQ(shape.GetMeshTotalArea(), 0.0f);
    }

    // A triangle naming a vertex the mesh does not have is left out (the
    // mesh's own setter would refuse it; the internal one does not check).
    Mesh* damaged = NewMesh(positions, {0, 1, 2});
    const uint16_t indices[6] = {0, 1, 2, 1, 2, 9};
    damaged->SetIndicesInternal(indices, 6, 0, kTopologyTriangles, kSetIndices16Bit);
    UseMesh(system, damaged, ShapeModule::kPlaceTriangle);
    ASSERT_EQ(shape.GetMeshTriangles().size(), 1u);
    EXPECT_EQ(shape.GetMeshTriangles()[0].index[2], 2);
}

TEST_F(ShapeModuleTest, VerticesGiveTheirPositionNormalAndColourAndADeletedMeshIsForgotten)
{
    Mesh* mesh = NewMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2});
    const Vector3f normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh->SetNormals(normals, 3);
    const ColorRGBA32 colors[3] = {{255, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 64, 128}};
    mesh->SetColors32(colors, 3);
    ParticleSystem& system = NewShapeSystem(2.0f);
    UseMesh(system, mesh, ShapeModule::kPlaceVertex);
    system.Emit(60);
    const ParticleSystemParticles& ps = system.GetParticles();
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        // White start colour times the vertex colour: ((c + 1) x 255) >> 8 = c.
        int vertex = -1;
        for (int v = 0; v < 3; ++v)
            if (ps.position[i] == normals[v])
                vertex = v;
        ASSERT_GE(vertex, 0);
        EXPECT_EQ(ps.velocity[i], normals[vertex] * 2.0f);
        EXPECT_EQ(ps.color[i], colors[vertex]);
    }

    // Destroying the mesh keeps the cache but places nothing.
    DestroyObjectChecked(mesh);
    EXPECT_EQ(system.GetShapeModule().GetFollowedMesh(), nullptr);
    EXPECT_EQ(system.GetShapeModule().GetMeshVertices().size(), 3u);
    system.Clear();
    system.Emit(3);
    EXPECT_EQ(ps.position[0], Vector3f::zero);
}

TEST_F(ShapeModuleTest, PlacementsPerTriangleFollowTheirAreas)
{
    // Four separate right triangles of areas 1, 2, 3 and 4, triangle k over
    // x in [10k, 10k + 2], each facing +z.
    const float areas[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    for (int k = 0; k < 4; ++k)
    {
        const float x = 10.0f * float(k);
        positions.insert(positions.end(), {{x, 0, 0}, {x + 2.0f, 0, 0}, {x, areas[k], 0}});
        for (int v = 0; v < 3; ++v)
            indices.push_back(uint16_t(3 * k + v));
    }
    Mesh* mesh = NewMesh(positions, indices);
    const int draws = 100000;
    ParticleSystem& system = NewShapeSystem(1.0f, draws);
    UseMesh(system, mesh, ShapeModule::kPlaceTriangle);
    system.Emit(draws);
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_EQ(ps.array_size(), size_t(draws));
    int counts[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const Vector3f& p = ps.position[i];
        const int k = int(std::floor((p.x + 1.0f) / 10.0f)); // the gaps between them take rounding
        ASSERT_TRUE(k >= 0 && k < 4);
        // Inside triangle k: (x - 10k) / 2 + y / area <= 1.
        EXPECT_LE((p.x - 10.0f * float(k)) / 2.0f + p.y / areas[k], 1.0f + 1e-5f);
        ++counts[k];
    }
    // Chi-square with three degrees of freedom: below 16.27 (p = 0.001).
    double chi = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const double expected = draws * areas[k] / 10.0;
        chi += (counts[k] - expected) * (counts[k] - expected) / expected;
    }
    EXPECT_LT(chi, 16.27) << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3];

    // On the edges: every point lies on one side of its triangle.
    system.Clear();
    system.GetShapeModule().SetPlacementMode(ShapeModule::kPlaceEdge);
    system.Emit(2000);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const Vector3f& p = ps.position[i];
        const int k = int(std::floor((p.x + 1.0f) / 10.0f)); // the gaps between them take rounding
        const float u = p.x - 10.0f * float(k);
        const bool onEdge = std::fabs(p.y) < 1e-4f || std::fabs(u) < 1e-4f ||
                            std::fabs(u / 2.0f + p.y / areas[k] - 1.0f) < 1e-4f;
        EXPECT_TRUE(onEdge) << p.x << " " << p.y;
    }
}
} // namespace shapetests
