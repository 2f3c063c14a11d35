// Collision meshes: the memory stream's growth by its documented numbers and
// its reads bounded by what was written; one triangle cooked as two, welded
// positions, a mirrored scale's turned winding, the two extraction errors;
// mesh colliders sharing the mesh's kit mesh or cooking their own for a
// scale, a ball resting on one, convex switching, the mesh's destruction;
// and the interface's body state and capsule height.

#include <cmath>
#include <cstring>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace mesh_collider_tests
{
using namespace physicstest;

TEST_F(PhysicsTest, TheMemoryStreamGrowsByThePartsNumbersAndReadsOnlyWhatWasWritten)
{
    MemoryStream stream(0);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    stream.StoreBuffer(ten, sizeof(ten));
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    std::vector<uint8_t> more(5000, 0xAB);
    stream.StoreBuffer(more.data(), more.size());
    EXPECT_EQ(stream.GetCapacity(), 14096u);
    EXPECT_EQ(stream.GetWrittenSize(), 5010u);
    EXPECT_EQ(std::memcmp(stream.GetData(), ten, 10), 0);

    // The capacity past the written bytes holds nothing stored: a read
    // there reads nothing and the typed reads answer 0.
    MemoryStream small(0);
    small.StoreDword(0x11223344u).StoreWord(0x5566);
    EXPECT_EQ(small.ReadDword(), 0x11223344u);
    EXPECT_EQ(small.ReadDword(), 0u);
    EXPECT_EQ(small.GetReadPosition(), 4u);
    uint8_t kept[4] = {9, 9, 9, 9};
    EXPECT_FALSE(small.ReadBuffer(kept, 4));
    EXPECT_EQ(kept[0], 9);
    EXPECT_EQ(small.ReadWord(), 0x5566);
    EXPECT_EQ(small.ReadByte(), 0);
    EXPECT_EQ(small.ReadFloat(), 0.0f);
    EXPECT_EQ(small.ReadDouble(), 0.0);
}

Mesh& TriangleMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices, int topology = 0)
{
    Mesh& mesh = *CreateMeshFromCode();
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetIndices32(indices.data(), unsigned(indices.size()), 0, topology);
    return mesh;
}

PhysicsKit::TriangleMesh* CookedTriangles(Mesh& mesh, const Matrix4x4f& transform = Matrix4x4f::identity, int scaleKind = 0)
{
    return static_cast<PhysicsKit::TriangleMesh*>(CookAndCreateMesh(mesh, false, transform, scaleKind));
}

TEST_F(PhysicsTest, CookingMakesTwoOfOneTriangleWeldsAndTurnsAMirroredMesh)
{
    Mesh& one = TriangleMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)}, {0, 1, 2});
    PhysicsKit::TriangleMesh* twice = CookedTriangles(one);
    ASSERT_NE(twice, nullptr);
    ASSERT_EQ(twice->GetTriangleCount(), 2u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(twice->GetTriangles()[i], twice->GetTriangles()[3 + i]);

    // Two of four positions are equal (as a cube's corners are for its
    // faces' own normals): three vertices remain.
    Mesh& seam = TriangleMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)},
                              {0, 1, 2, 2, 3, 0});
    PhysicsKit::TriangleMesh* welded = CookedTriangles(seam);
    ASSERT_NE(welded, nullptr);
    EXPECT_EQ(welded->GetVertexCount(), 3u);
    EXPECT_EQ(welded->GetTriangles()[4], welded->GetTriangles()[1]);

    // A mirroring scale (kind bit 4) turns each triangle.
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    PhysicsKit::TriangleMesh* turned = CookedTriangles(one, mirror, 4 | 2);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetTriangles()[0], 0u);
    EXPECT_EQ(turned->GetTriangles()[1], 2u);
    EXPECT_EQ(turned->GetTriangles()[2], 1u);
    EXPECT_EQ(turned->GetVertices()[1].x, -1.0f);

    // The new stream of the interface holds the same cooking.
    MemoryStream* stream = CookToNewStream(one, false);
    ASSERT_NE(stream, nullptr);
    EXPECT_GT(stream->GetWrittenSize(), 0u);
    PhysicsKit::TriangleMesh* fromStream = static_cast<PhysicsKit::TriangleMesh*>(CreateMeshFromStream(false, *stream));
    ASSERT_NE(fromStream, nullptr);
    EXPECT_EQ(fromStream->GetTriangleCount(), 2u);
    GetPhysicsInterface()->ReleaseCookedData(stream);
}

TEST_F(PhysicsTest, LinesAndUnreadableMeshesGiveNoCollisionData)
{
    Mesh& lines = TriangleMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, {0, 1}, kTopologyLines);
    EXPECT_EQ(CookedTriangles(lines), nullptr);
    EXPECT_EQ(m_Log.Count("Failed to extract collision data: non-triangle mesh."), 1u);

    Mesh& hidden = TriangleMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)}, {0, 1, 2});
    hidden.SetIsReadable(false);
    EXPECT_EQ(CookedTriangles(hidden), nullptr);
    EXPECT_EQ(m_Log.Count("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"),
              1u);
    // A strip becomes its non-degenerate triangles.
    Mesh& strip = TriangleMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)},
                               {0, 1, 2, 3}, kTopologyTriangleStrip);
    PhysicsKit::TriangleMesh* fromStrip = CookedTriangles(strip);
    ASSERT_NE(fromStrip, nullptr);
    EXPECT_EQ(fromStrip->GetTriangleCount(), 2u);
}

// A 10 x 10 floor of two triangles at y = 0 (mesh coordinates).
Mesh& Floor()
{
    return TriangleMesh({Vector3f(-5, 0, -5), Vector3f(5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5)},
                        {0, 2, 1, 1, 2, 3});
}

TEST_F(PhysicsTest, UnscaledMeshCollidersShareTheMeshsKitMeshAndScaledOnesCookTheirOwn)
{
    Mesh& floor = Floor();
    MeshCollider& first = Add<MeshCollider>(NewObject("First"));
    first.SetSharedMesh(floor.GetInstanceID());
    MeshCollider& second = Add<MeshCollider>(NewObject("Second", Vector3f(20, 0, 0)));
    second.SetSharedMesh(floor.GetInstanceID());
    ASSERT_NE(first.GetShape(), nullptr);
    ASSERT_NE(second.GetShape(), nullptr);
    EXPECT_TRUE(first.UsesSharedMeshData());
    EXPECT_EQ(first.GetShape()->GetTriangleMesh(), second.GetShape()->GetTriangleMesh());
    EXPECT_EQ(first.GetShape()->GetTriangleMesh(), floor.GetCollisionTriangleMesh());
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), 1);
    // Setting the mesh in use again changes nothing.
    PhysicsKit::Shape* before = first.GetShape();
    first.SetSharedMesh(floor.GetInstanceID());
    EXPECT_EQ(first.GetShape(), before);
    DestroyObjectChecked(&second);
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), 1);
    EXPECT_NE(first.GetShape(), nullptr);

    Kavio::GameObject& big = NewObject("Big", Vector3f(-20, 0, 0));
    big.QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider& scaled = Add<MeshCollider>(big);
    scaled.SetSharedMesh(floor.GetInstanceID());
    ASSERT_NE(scaled.GetShape(), nullptr);
    EXPECT_FALSE(scaled.UsesSharedMeshData());
    EXPECT_NE(scaled.GetShape()->GetTriangleMesh(), first.GetShape()->GetTriangleMesh());
    EXPECT_EQ(scaled.GetShape()->GetTriangleMesh()->GetVertices()[3].x, 10.0f);
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), 2);
    // A new scale cooks again; the old private mesh goes.
    big.QueryTransform()->SetLocalScale(Vector3f(3, 3, 3));
    ASSERT_NE(scaled.GetShape(), nullptr);
    EXPECT_EQ(scaled.GetShape()->GetTriangleMesh()->GetVertices()[3].x, 15.0f);
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), 2);

    // Convex on a live collider rebuilds the shape as a hull.
    scaled.SetConvex(true);
    ASSERT_NE(scaled.GetShape(), nullptr);
    EXPECT_EQ(scaled.GetShape()->GetType(), PhysicsKit::kShapeConvex);
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), 1);

    // The mesh's destruction releases the shapes on it.
    DestroyObjectChecked(&floor);
    EXPECT_EQ(first.GetShape(), nullptr);
    EXPECT_EQ(scaled.GetShape(), nullptr);
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), 0);
    EXPECT_EQ(GetPhysicsSDK()->GetConvexMeshCount(), 0);
}

TEST_F(PhysicsTest, ABallRestsOnAMeshCollider)
{
    Mesh& floor = Floor();
    Kavio::GameObject& ground = NewObject("Ground", Vector3f(0, 1, 0));
    MeshCollider& collider = Add<MeshCollider>(ground);
    collider.SetSharedMesh(floor.GetInstanceID());
    Rigidbody& ball = NewBody("Ball", Vector3f(0.5f, 3, 0.25f));
    Add<SphereCollider>(ball.GetGameObject());
    FixedSteps(150);
    const float skin = manager->GetMinPenetrationForPenalty();
    EXPECT_NEAR(TransformOf(ball).GetPosition().y, 1.0f + 0.5f, skin);
    EXPECT_GT(TransformOf(ball).GetPosition().y, 1.0f + 0.5f - skin);
}

TEST_F(PhysicsTest, TheInterfaceSetsAndReadsABodysStateAndACapsulesHeight)
{
    PhysicsInterface* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0));
    RigidbodyState state;
    state.position = Vector3f(1, 2, 3);
    state.rotation = Quaternionf(0, 0.70710678f, 0, 0.70710678f);
    state.velocity = Vector3f(4, 0, 0);
    state.angularVelocity = Vector3f(0, 0.5f, 0);
    physics->SetRigidbodyState(body, state);
    RigidbodyState read;
    physics->GetRigidbodyState(body, read);
    EXPECT_NEAR(read.position.y, 2.0f, 1e-6f);
    EXPECT_NEAR(read.rotation.y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(read.velocity.x, 4.0f, 1e-6f);
    EXPECT_NEAR(read.angularVelocity.y, 0.5f, 1e-6f);
    const Vector3f velocity = physics->GetRigidbodyVelocity(body);
    EXPECT_NEAR(velocity.x, 4.0f, 1e-6f);

    CapsuleCollider& capsule = Add<CapsuleCollider>(NewObject("Pill"));
    physics->SetCapsuleHeight(capsule, 2.0f);
    EXPECT_EQ(capsule.GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 1.0f);
    MeshCollider& mesh = Add<MeshCollider>(NewObject("Shape"));
    mesh.SetSharedMesh(Floor().GetInstanceID());
    EXPECT_EQ(physics->GetMeshColliderMesh(mesh), mesh.GetSharedMesh().GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterial(capsule), 0);
}
} // namespace mesh_collider_tests
