// The kit's cloth: a 10 x 10 grid of spacing 0.1 pinned along one edge by a
// static box hangs straight down from it (row r ends about r x 0.1 below
// the edge, the pinned row exactly where it was); a free cloth without
// gravity moves by a t^2 / 2 under an external acceleration a; a stretched
// tearable cloth splits vertices and names the earlier ones they parted from; a following cloth
// with zero reach sits on its targets.

#include <cmath>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"
#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_cloth_tests
{
using namespace kittest;

// With 10 vertices a side, a grid has 100 vertices, 9 x 9 x 2 = 162 triangles and 486 indices.
const int kSide = 10;
const float kSpacing = 0.1f;

// The cloth reports through raw pointers into this fixture's vectors and counters, so they must
// neither be resized nor destroyed while a cloth can still write to them. As members they outlive
// TearDown, where the SDK is released.
class ClothTest : public KitTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because it makes the SDK and the scene; TearDown undoes the
        // two steps in reverse.
        KitTest::SetUp();
        InitCooking(&output);
    }
    void TearDown() override
    {
        CloseCooking();
        KitTest::TearDown();
    }
    // Vertex (row r, column c) at (c x 0.1, height, r x 0.1).
    ClothMesh* Grid(float height, bool tearable = false)
    {
        // Points and indices are appended, never cleared, so a test can call this once. Make and
        // the tests read the rest positions from the same vectors afterwards.
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                points.insert(points.end(), {c * kSpacing, height, r * kSpacing});
        for (int r = 0; r + 1 < kSide; ++r)
            for (int c = 0; c + 1 < kSide; ++c)
            {
                // The four corners of one grid cell. For r = 0, c = 0 they are a = 0, b = 1, d =
                // 10 and e = 11, giving the triangles 0, 10, 1 and 1, 10, 11. Both wind the same
                // way, with their normals towards +y, so the sheet has one consistent side.
                const uint16_t a = uint16_t(r * kSide + c), b = uint16_t(a + 1), d = uint16_t(a + kSide),
                               e = uint16_t(d + 1);
                indices.insert(indices.end(), {a, d, b, b, d, e});
            }
        ClothMeshDesc desc;
        desc.numVertices = uint32_t(points.size() / 3);
        desc.numTriangles = uint32_t(indices.size() / 3);
        desc.points = points.data();
        desc.triangles = indices.data();
        desc.flags = kClothMesh16BitIndices | (tearable ? kClothMeshTearable : 0u);
        // Cooking appends to this stream and the mesh is then read back from its front, so no
        // rewind is needed between the two.
        ByteStream stream;
        if (!CookClothMesh(desc, stream))
            return nullptr;
        return CreateClothMesh(*sdk, stream);
    }
    // Needs Grid to have run, since the buffer sizes come from its points and indices. `room`
    // multiplies the capacity for cloths that gain vertices by tearing: 2 gives space for 200
    // vertices and 972 indices. With 1 there is no spare space and no parent buffer is passed.
    Cloth* Make(ClothMesh* mesh, uint32_t flags, uint32_t room = 1)
    {
        const size_t n = points.size() / 3;
        vertices.assign(n * room * 3, 0.0f);
        normals.assign(n * room * 3, 0.0f);
        triangles.assign(indices.size() * room, 0);
        parents.assign(room > 1 ? n * room : 0, 0);
        ClothDesc desc;
        desc.clothMesh = mesh;
        desc.flags = flags;
        desc.dampingCoefficient = 0.1f;
        desc.meshData.vertices = vertices.data();
        desc.meshData.maxVertices = uint32_t(n * room);
        desc.meshData.normals = normals.data();
        desc.meshData.numVertices = &vertexCount;
        desc.meshData.indices = triangles.data();
        desc.meshData.maxIndices = uint32_t(triangles.size());
        desc.meshData.numIndices = &indexCount;
        if (room > 1)
        {
            desc.meshData.parentIndices = parents.data();
            desc.meshData.maxParentIndices = uint32_t(parents.size());
            desc.meshData.numParentIndices = &parentCount;
        }
        return CreateCloth(*scene, desc);
    }
    Actor* StaticBox(const Vec3& centre, const Vec3& halfExtents)
    {
        ShapeDesc shape;
        shape.type = kShapeBox;
        shape.dimensions = halfExtents;
        const ShapeDesc* shapes[] = {&shape};
        ActorDesc actor;
        actor.globalPose = At(centre.x, centre.y, centre.z);
        actor.shapes = shapes;
        actor.shapeCount = 1;
        return scene->CreateActor(actor);
    }
    // Reads the buffer the cloth writes to, so the result is only as recent as the last step.
    Vec3 Vertex(uint32_t i) const { return V(vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]); }

    std::vector<float> points;
    std::vector<uint16_t> indices;
    std::vector<float> vertices, normals;
    std::vector<uint16_t> triangles, parents;
    uint32_t vertexCount = 0, indexCount = 0, parentCount = 0;
};

TEST_F(ClothTest, AClothPinnedAlongAnEdgeHangsStraightDownFromIt)
{
    ClothMesh* mesh = Grid(2.0f);
    ASSERT_NE(mesh, nullptr);
    Cloth* cloth = Make(mesh, kClothGravity | kClothDamping | kClothBending);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(vertexCount, uint32_t(kSide * kSide));
    EXPECT_EQ(indexCount, uint32_t((kSide - 1) * (kSide - 1) * 6));
    // The box spans x from -0.15 to 1.05 and z from -0.02 to 0.02. That encloses the whole of row
    // 0 but not row 1 at z = 0.1, so just the one edge is pinned.
    Actor* rail = StaticBox(V(0.45f, 2.0f, 0.0f), V(0.6f, 0.02f, 0.02f));
    ASSERT_NE(rail, nullptr);
    cloth->AttachToShape(*rail->GetShapes()[0], 0);
    // Six seconds, for the sheet to swing down from horizontal and settle.
    Step(0.01f, 600);
    ASSERT_EQ(vertexCount, uint32_t(kSide * kSide));
    for (int c = 0; c < kSide; ++c)
    {
        const Vec3 pinned = Vertex(uint32_t(c));
        // Exact comparison is intended: pinned vertices must not drift at all, and the expected
        // value is computed just as Grid computed it.
        EXPECT_EQ(pinned.x, c * kSpacing);
        EXPECT_EQ(pinned.y, 2.0f);
        EXPECT_EQ(pinned.z, 0.0f);
    }
    // Hanging: row r lies r x 0.1 below the edge, stretched by at most a
    // fifth, and has swung in under it.
    for (int r = 1; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
        {
            const Vec3 v = Vertex(uint32_t(r * kSide + c));
            const float drop = 2.0f - v.y;
            // The bounds grow with the row: row 1 must drop between 0.095 and 0.12, row 9 between
            // 0.855 and 1.08.
            EXPECT_GT(drop, r * kSpacing * 0.95f) << r << " " << c;
            EXPECT_LT(drop, r * kSpacing * 1.2f) << r << " " << c;
            EXPECT_NEAR(v.z, 0.0f, 0.15f * r * kSpacing) << r << " " << c;
            EXPECT_NEAR(v.x, c * kSpacing, 0.05f) << r << " " << c;
        }
    // The normals of a vertical sheet lie in the horizontal plane.
    EXPECT_NEAR(normals[(5 * kSide + 5) * 3 + 1], 0.0f, 0.2f);
    // The cloth goes before the mesh it was made from; the count then shows that the mesh is gone
    // too.
    ReleaseCloth(*scene, *cloth);
    ReleaseClothMesh(*sdk, *mesh);
    EXPECT_EQ(GetClothMeshCount(*sdk), 0);
}

TEST_F(ClothTest, WithoutGravityAnExternalAccelerationMovesTheClothByHalfATSquared)
{
    ClothMesh* mesh = Grid(1.0f);
    // No flags, so neither gravity nor damping is switched on and the closed formula below
    // applies.
    Cloth* cloth = Make(mesh, 0);
    ASSERT_NE(cloth, nullptr);
    cloth->SetExternalAcceleration(V(2.0f, 0.0f, 0.0f));
    Step(0.01f, 50);
    // Semi-implicit Euler: x = a dt^2 n (n + 1) / 2.
    const float expected = 2.0f * 0.01f * 0.01f * 50.0f * 51.0f / 2.0f;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // The expected shift is 0.255, where the continuous a t^2 / 2 would give 0.25; the
        // tolerance is 0.0051.
        EXPECT_NEAR(Vertex(i).x - points[i * 3], expected, 0.02f * expected) << i;
        EXPECT_NEAR(Vertex(i).y, 1.0f, 1e-5f) << i;
    }
    // Asleep it stays put.
    const Vec3 before = Vertex(0);
    cloth->PutToSleep();
    EXPECT_TRUE(cloth->IsSleeping());
    Step(0.01f, 10);
    EXPECT_EQ(Vertex(0).x, before.x);
    cloth->WakeUp(0.4f);
    Step(0.01f, 1);
    EXPECT_GT(Vertex(0).x, before.x);
}

TEST_F(ClothTest, AStretchedTearableClothSplitsVerticesAndNamesTheirParents)
{
    ClothMesh* mesh = Grid(2.0f, true);
    Cloth* cloth = Make(mesh, kClothGravity | kClothTearable, 2);
    ASSERT_NE(cloth, nullptr);
    cloth->SetTearFactor(1.05f);
    Actor* rail = StaticBox(V(0.45f, 2.0f, 0.0f), V(0.6f, 0.02f, 0.02f));
    cloth->AttachToShape(*rail->GetShapes()[0], 0);
    // A heavy dynamic box around row 9 alone, at z = 0.9. As it falls it pulls against the rail
    // holding row 0, which stretches the sheet until it tears.
    Actor* weight = Box(At(0.45f, 2.0f, 0.9f), 500.0f, V(0.6f, 0.02f, 0.02f));
    ASSERT_NE(weight, nullptr);
    cloth->AttachToShape(*weight->GetShapes()[0], kClothAttachmentTwoWay);
    Step(0.01f, 200);
    ASSERT_GT(vertexCount, uint32_t(kSide * kSide));
    // The upper bound is the capacity given by a room of 2.
    EXPECT_LE(vertexCount, uint32_t(2 * kSide * kSide));
    EXPECT_EQ(parentCount, vertexCount);
    // Vertices from 100 on were made by splits. Each must name a lower-numbered parent, so
    // following the parents ends at a vertex of the original grid.
    for (uint32_t i = kSide * kSide; i < vertexCount; ++i)
        EXPECT_LT(parents[i], uint16_t(i)) << i;
    for (uint32_t i = 0; i < indexCount; ++i)
        EXPECT_LT(triangles[i], vertexCount);
}

TEST_F(ClothTest, AFollowingClothWithZeroReachSitsOnItsTargets)
{
    ClothMesh* mesh = Grid(0.0f);
    Cloth* cloth = Make(mesh, kClothGravity);
    ASSERT_NE(cloth, nullptr);
    std::vector<float> targets(points);
    // i counts floats, not vertices, so heights rise by 0.03 per vertex: vertex 0 aims at 0.25,
    // vertex 1 at 0.28. Each target differs from the flat starting sheet at height 0.
    for (size_t i = 0; i < targets.size(); i += 3)
        targets[i + 1] = 0.25f + 0.01f * float(i);
    std::vector<ClothConstrainCoefficients> limits(points.size() / 3);
    cloth->SetConstrainCoefficients(limits.data(), sizeof(ClothConstrainCoefficients));
    // The stride is in bytes: 12 is three packed floats.
    cloth->SetConstrainPositions(targets.data(), 12);
    Step(0.02f, 3);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        EXPECT_NEAR(Vertex(i).x, targets[i * 3], 1e-5f);
        EXPECT_NEAR(Vertex(i).y, targets[i * 3 + 1], 1e-5f);
    }
}

TEST_F(ClothTest, InvalidMeshesAndDescriptorsAreRefused)
{
    ClothMeshDesc none;
    ByteStream stream;
    EXPECT_FALSE(CookClothMesh(none, stream));
    const float bad[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint16_t past[] = {0, 1, 3};
    ClothMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = bad;
    desc.triangles = past;
    EXPECT_FALSE(CookClothMesh(desc, stream));
    ClothDesc cloth;
    // A descriptor with nothing filled in must yield null.
    EXPECT_EQ(CreateCloth(*scene, cloth), nullptr);
}
} // namespace kit_cloth_tests
