// The kit's geometry against hand values: cooked streams typed by hand and
// read back (and refused when wrong or short), the flipped winding, convex
// hulls and their mass, bodies resting on a triangle mesh and on a height
// field at the sampled height (the cell's diagonal as the format gives it),
// blocks of samples rewritten in place, holes, single-shape rays with face
// indices and barycentric coordinates, and continuous collision from a
// skeleton.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_geometry_tests
{
using namespace kittest;

class KitGeometryTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        InitCooking(&output);
        // Resting shapes sink into each other by half of it.
        sdk->SetParameter(kParamSkinWidth, 0.01f);
    }
    void TearDown() override
    {
        CloseCooking();
        KitTest::TearDown();
    }
    // A static actor at `pose` with the one shape.
    Actor* Static(const ShapeDesc& shape, const Pose& pose = Pose())
    {
        const ShapeDesc* shapes[] = {&shape};
        ActorDesc actor;
        actor.globalPose = pose;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        return scene->CreateActor(actor);
    }
    Actor* Sphere(const Pose& pose, float radius, float mass = 1.0f)
    {
        ShapeDesc shape;
        shape.type = kShapeSphere;
        shape.radius = radius;
        const ShapeDesc* shapes[] = {&shape};
        BodyDesc body;
        body.mass = mass;
        ActorDesc actor;
        actor.globalPose = pose;
        actor.body = &body;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        Actor* made = scene->CreateActor(actor);
        made->UpdateMassFromShapes(0.0f, mass);
        return made;
    }
    TriangleMesh* CookedMesh(const std::vector<float>& points, const std::vector<uint16_t>& indices, uint32_t flags = 0)
    {
        TriangleMeshDesc desc;
        desc.numVertices = uint32_t(points.size() / 3);
        desc.numTriangles = uint32_t(indices.size() / 3);
        desc.points = points.data();
        desc.triangles = indices.data();
        desc.triangleStrideBytes = 6;
        desc.flags = kMesh16BitIndices | flags;
        ByteStream stream;
        if (!CookTriangleMesh(desc, stream))
            return nullptr;
        return sdk->CreateTriangleMesh(stream);
    }
    bool Reported(const char* part) const
    {
        for (const Report& report : output.reports)
            if (report.message.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// The cooked triangle mesh as PhysicsKitCooking.md lays it out: "KTRI",
// version 1, flags, counts, edge threshold, axis, points, 32-bit indices.
ByteStream HandTypedTriangle(uint32_t vertexCount, uint32_t index2)
{
    ByteStream s;
    s.Store<uint32_t>(0x4952544Bu).Store<uint32_t>(1).Store<uint32_t>(2).Store<uint32_t>(vertexCount);
    s.Store<uint32_t>(1).Store<float>(0.001f).Store<uint32_t>(255);
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < vertexCount * 3 && i < 9; ++i)
        s.Store<float>(points[i]);
    s.Store<uint32_t>(0).Store<uint32_t>(1).Store<uint32_t>(index2);
    return s;
}

TEST_F(KitGeometryTest, ACookedTriangleMeshHasTheLaidOutBytesAndReadsBack)
{
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<uint16_t> indices = {0, 1, 2};
    TriangleMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = points.data();
    desc.triangles = indices.data();
    desc.triangleStrideBytes = 6;
    desc.flags = kMesh16BitIndices;
    ByteStream cooked;
    ASSERT_TRUE(CookTriangleMesh(desc, cooked));
    EXPECT_EQ(cooked.bytes, HandTypedTriangle(3, 2).bytes);

    ByteStream typed = HandTypedTriangle(3, 2);
    TriangleMesh* mesh = sdk->CreateTriangleMesh(typed);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(mesh->GetTriangleCount(), 1u);
    EXPECT_EQ(mesh->GetVertices()[1].x, 1.0f);
    EXPECT_EQ(mesh->GetTriangles()[2], 2u);
    EXPECT_EQ(sdk->GetTriangleMeshCount(), 1);

    // The flag turns each triangle: its first corner stays.
    desc.flags |= kMeshFlipNormals;
    ByteStream flipped;
    ASSERT_TRUE(CookTriangleMesh(desc, flipped));
    TriangleMesh* turned = sdk->CreateTriangleMesh(flipped);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetTriangles()[0], 0u);
    EXPECT_EQ(turned->GetTriangles()[1], 2u);
    EXPECT_EQ(turned->GetTriangles()[2], 1u);
}

TEST_F(KitGeometryTest, BadMeshesAndStreamsAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* name;
        ByteStream stream;
        const char* reason;
    };
    ByteStream wrongMagic = HandTypedTriangle(3, 2);
    wrongMagic.bytes[0] = 'X';
    ByteStream shortStream = HandTypedTriangle(3, 2);
    shortStream.bytes.resize(shortStream.bytes.size() - 1);
    ByteStream missingVertex = HandTypedTriangle(3, 3);
    ByteStream hugeCount;
    hugeCount.Store<uint32_t>(0x4952544Bu).Store<uint32_t>(1).Store<uint32_t>(2).Store<uint32_t>(4000000);
    hugeCount.Store<uint32_t>(2000000).Store<float>(0.001f).Store<uint32_t>(255);
    Case cases[] = {
        {"another format", wrongMagic, "holds no cooked triangle mesh"},
        {"one byte short", shortStream, "ends inside"},
        {"an index past the vertices", missingVertex, "names a missing vertex"},
        {"counts the stream cannot hold", hugeCount, "ends inside"},
        {"nothing at all", ByteStream(), "holds no cooked triangle mesh"},
    };
    for (Case& c : cases)
    {
        output.reports.clear();
        EXPECT_EQ(sdk->CreateTriangleMesh(c.stream), nullptr) << c.name;
        EXPECT_TRUE(Reported(c.reason)) << c.name;
    }
    EXPECT_EQ(sdk->GetTriangleMeshCount(), 0);

    // Cooking checks what it is given.
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, NAN, 0, 1};
    EXPECT_EQ(CookedMesh(points, {0, 1, 2}), nullptr);
    EXPECT_TRUE(Reported("not finite"));
    EXPECT_EQ(CookedMesh({0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 3}), nullptr);
    EXPECT_TRUE(Reported("names a vertex the mesh does not have"));
    CloseCooking();
    EXPECT_EQ(CookedMesh({0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2}), nullptr);
}

// A hull of a unit cube's corners and points inside it: eight vertices,
// and a body on it gets the box's mass centre and inertia m (a^2 + b^2) / 12.
TEST_F(KitGeometryTest, AConvexHullKeepsItsCornersAndGivesTheBoxMass)
{
    std::vector<float> points;
    for (int i = 0; i < 8; ++i)
        for (float c : {(i & 1) ? 1.5f : 0.5f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 0.25f : -0.25f})
            points.push_back(c);
    for (float c : {1.0f, 0.0f, 0.0f, 0.9f, 0.5f, 0.1f})
        points.push_back(c);
    ConvexMeshDesc desc;
    desc.numVertices = uint32_t(points.size() / 3);
    desc.points = points.data();
    ByteStream stream;
    ASSERT_TRUE(CookConvexMesh(desc, stream));
    ConvexMesh* hull = sdk->CreateConvexMesh(stream);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetVertexCount(), 8u);

    ShapeDesc shape;
    shape.type = kShapeConvex;
    shape.convexMesh = hull;
    const ShapeDesc* shapes[] = {&shape};
    BodyDesc body;
    ActorDesc actor;
    actor.body = &body;
    actor.shapes = shapes;
    actor.shapeCount = 1;
    Actor* made = scene->CreateActor(actor);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->UpdateMassFromShapes(0.0f, 6.0f));
    EXPECT_NEAR(made->GetCMassLocalPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(made->GetCMassLocalPosition().y, 0.0f, 1e-5f);
    const Vec3 inertia = made->GetMassSpaceInertiaTensor();
    std::vector<float> sorted = {inertia.x, inertia.y, inertia.z};
    std::sort(sorted.begin(), sorted.end());
    // Sides 1, 2 and 0.5.
    const float a = 1.0f, b = 2.0f, c = 0.5f;
    std::vector<float> expected = {6.0f * (b * b + c * c) / 12.0f, 6.0f * (a * a + c * c) / 12.0f,
                                   6.0f * (a * a + b * b) / 12.0f};
    std::sort(expected.begin(), expected.end());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sorted[size_t(i)], expected[size_t(i)], 1e-4f) << i;
    // A used hull is not released.
    sdk->ReleaseConvexMesh(*hull);
    EXPECT_EQ(sdk->GetConvexMeshCount(), 1);
    scene->ReleaseActor(*made);
    sdk->ReleaseConvexMesh(*hull);
    EXPECT_EQ(sdk->GetConvexMeshCount(), 0);

    // Points that span no area make no hull.
    const float line[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    desc.numVertices = 3;
    desc.points = line;
    ByteStream flat;
    EXPECT_FALSE(CookConvexMesh(desc, flat));
}

// A floor of two triangles at y = 1 seen from above (their winding turned
// by the flag), a ball dropped onto it rests at 1 + r.
TEST_F(KitGeometryTest, ABallRestsOnATriangleMesh)
{
    TriangleMesh* mesh = CookedMesh({-5, 1, -5, 5, 1, -5, -5, 1, 5, 5, 1, 5}, {0, 1, 2, 2, 1, 3}, kMeshFlipNormals);
    ASSERT_NE(mesh, nullptr);
    ShapeDesc floor;
    floor.type = kShapeMesh;
    floor.triangleMesh = mesh;
    ASSERT_NE(Static(floor), nullptr);
    EXPECT_EQ(mesh->GetReferenceCount(), 1);
    Actor* ball = Sphere(At(0.3f, 3.0f, -0.2f), 0.5f);
    Step(0.02f, 150);
    EXPECT_NEAR(ball->GetGlobalPosition().y, 1.5f, 0.01f);
    sdk->ReleaseTriangleMesh(*mesh);
    EXPECT_EQ(sdk->GetTriangleMeshCount(), 1);
    EXPECT_TRUE(Reported("a shape uses it"));
}

// A 3 x 3 field, rows 2 apart along x and columns 3 apart along z, placed
// at (10, 0, 20); one sample raised.
class HeightFieldTest : public KitGeometryTest
{
protected:
    static uint32_t Sample(int16_t height, uint8_t material = 0)
    {
        return uint32_t(uint16_t(height)) | (uint32_t(material) << 16) | 0x800000u | (uint32_t(material) << 24);
    }
    HeightField* Field(const std::vector<uint32_t>& samples, uint32_t rows, uint32_t columns)
    {
        HeightFieldDesc desc;
        desc.rows = rows;
        desc.columns = columns;
        desc.samples = samples.data();
        return sdk->CreateHeightField(desc);
    }
    Actor* Ground(HeightField* field, uint16_t hole = 0)
    {
        ShapeDesc shape;
        shape.type = kShapeHeightField;
        shape.heightField = field;
        shape.heightScale = 0.01f;
        shape.rowScale = 2.0f;
        shape.columnScale = 3.0f;
        shape.holeMaterial = hole;
        return Static(shape, At(10, 0, 20));
    }
    // The height straight below (x, z) by a downward ray.
    float HeightBelow(Actor& ground, float x, float z, RaycastHit& hit)
    {
        Ray ray;
        ray.origin = V(x, 50, z);
        ray.direction = V(0, -1, 0);
        if (!ground.GetShapes()[0]->Raycast(ray, 1000.0f, 0xFFFFFFFFu, hit, false))
            return NAN;
        return hit.worldImpact.y;
    }
};

// The cell (0, 0) with sample (1, 1) at 100 (1 m): at tx 0.75, tz 0.25 the
// point lies on the triangle below the diagonal from (0, 0) to (1, 1), h00 +
// tx (h10 - h00) + tz (h11 - h10) = 0.25 m; the other diagonal would give 0.
TEST_F(HeightFieldTest, RaysFindTheSampledHeightsAcrossTheDiagonal)
{
    std::vector<uint32_t> samples(9, Sample(0));
    samples[0] = Sample(0, 5);
    samples[1 * 3 + 1] = Sample(100);
    HeightField* field = Field(samples, 3, 3);
    ASSERT_NE(field, nullptr);
    Actor* ground = Ground(field);
    RaycastHit hit;
    EXPECT_NEAR(HeightBelow(*ground, 10 + 0.75f * 2, 20 + 0.25f * 3, hit), 0.25f, 1e-4f);
    // Second triangle of cell (0, 0): face 2 (0 x 2 + 0) + 1, material 5.
    EXPECT_EQ(hit.faceID, 1u);
    EXPECT_EQ(hit.materialIndex, 5);
    EXPECT_NEAR(HeightBelow(*ground, 10 + 0.25f * 2, 20 + 0.75f * 3, hit), 0.25f, 1e-4f);
    EXPECT_EQ(hit.faceID, 0u);
    // Cell (1, 1) runs down from the raised corner: at its middle 0.5 m.
    EXPECT_NEAR(HeightBelow(*ground, 10 + 1.5f * 2, 20 + 1.5f * 3, hit), 0.5f, 1e-4f);
    EXPECT_EQ(hit.faceID, 2u * (1 * 2 + 1));
    // The impact's barycentric coordinates on the triangle (1, 1), (1, 2),
    // (2, 2): the middle of the cell's diagonal is half way between its ends.
    EXPECT_NEAR(hit.u, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.v, 0.5f, 1e-4f);
    // Outside the field nothing is hit.
    EXPECT_TRUE(std::isnan(HeightBelow(*ground, 9, 20, hit)));
}

TEST_F(HeightFieldTest, ABallRestsAtTheSampledHeightAndARewrittenBlockLiftsIt)
{
    std::vector<uint32_t> samples(16, Sample(150));
    HeightField* field = Field(samples, 4, 4);
    Actor* ground = Ground(field);
    Actor* ball = Sphere(At(10 + 1.5f * 2, 4.0f, 20 + 1.5f * 3), 0.5f);
    Step(0.02f, 150);
    EXPECT_NEAR(ball->GetGlobalPosition().y, 1.5f + 0.5f, 0.01f);
    // The 2 x 2 block of the ball's cell corners raised to 1.7 m in place:
    // the ball is pushed up onto it.
    const uint32_t block[4] = {Sample(170), Sample(170), Sample(170), Sample(170)};
    ASSERT_TRUE(field->ModifySamples(1, 1, 2, 2, 8, block));
    EXPECT_EQ(field->GetSample(2, 2), Sample(170));
    EXPECT_FALSE(field->ModifySamples(3, 3, 2, 2, 8, block));
    ball->WakeUp();
    Step(0.02f, 100);
    EXPECT_NEAR(ball->GetGlobalPosition().y, 1.7f + 0.5f, 0.01f);
    EXPECT_GT(ground->GetShapes()[0]->GetWorldBounds().max.y, 300.0f);
}

// Triangles whose material is the hole material are left out: a ball over
// such a cell falls through it.
TEST_F(HeightFieldTest, ABallFallsThroughAHole)
{
    std::vector<uint32_t> samples(9, Sample(0, 2));
    samples[0] = Sample(0, 1);
    Ground(Field(samples, 3, 3), 1);
    Actor* inHole = Sphere(At(10 + 0.5f * 2, 1.0f, 20 + 0.5f * 3), 0.2f);
    Actor* onGround = Sphere(At(10 + 1.5f * 2, 1.0f, 20 + 1.5f * 3), 0.2f);
    Step(0.02f, 60);
    EXPECT_LT(inHole->GetGlobalPosition().y, -1.0f);
    EXPECT_NEAR(onGround->GetGlobalPosition().y, 0.2f, 0.01f);
}

// A ray down onto a mesh triangle: the face, and the impact's barycentric
// coordinates (impact = (1 - u - v) p0 + u p1 + v p2).
TEST_F(KitGeometryTest, RaysOnAMeshAndABoxGiveDistanceFaceAndCoordinates)
{
    TriangleMesh* mesh = CookedMesh({0, 0, 0, 4, 0, 0, 0, 0, 4, 4, 0, 4}, {0, 2, 1, 1, 2, 3});
    ShapeDesc floor;
    floor.type = kShapeMesh;
    floor.triangleMesh = mesh;
    Actor* ground = Static(floor, At(0, -1, 0));
    Ray ray;
    ray.origin = V(3.0f, 5.0f, 2.0f);
    ray.direction = V(0, -1, 0);
    RaycastHit hit;
    ASSERT_TRUE(ground->GetShapes()[0]->Raycast(ray, 100.0f, 0xFFFFFFFFu, hit, false));
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);
    EXPECT_EQ(hit.faceID, 1u);
    // Triangle 1 is (4, 0, 0), (0, 0, 4), (4, 0, 4): (3, 2) = 0.5 p0 + 0.25
    // p1 + 0.25 p2.
    EXPECT_NEAR(hit.u, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.v, 0.25f, 1e-4f);
    EXPECT_NEAR(std::fabs(hit.worldNormal.y), 1.0f, 1e-4f);
    EXPECT_FALSE(ground->GetShapes()[0]->Raycast(ray, 5.9f, 0xFFFFFFFFu, hit, false));

    ShapeDesc box;
    box.dimensions = V(0.5f, 0.5f, 0.5f);
    Actor* cube = Static(box, At(20, 0, 0));
    ray.origin = V(20, 5, 0);
    // An infinite length behaves as the largest finite one.
    ASSERT_TRUE(cube->GetShapes()[0]->Raycast(ray, INFINITY, 0xFFFFFFFFu, hit, false));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.worldImpact.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.worldNormal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_EQ(hit.shape, cube->GetShapes()[0]);
}

// A small fast ball shot at a thin wall passes it without continuous
// collision and stops at it with a skeleton (while parameter 8 is on).
TEST_F(KitGeometryTest, ASkeletonKeepsAFastBallFromPassingAThinWall)
{
    scene->SetGravity(V(0, 0, 0));
    ShapeDesc wall;
    wall.dimensions = V(0.05f, 5, 5);
    Static(wall, At(5, 0, 0));
    const float points[] = {0, -0.1f, 0, -0.1f, 0, 0, 0, 0, -0.1f, 0.1f, 0, 0, 0, 0, 0.1f, 0, 0.1f, 0};
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    SimpleTriangleMesh octahedron;
    octahedron.numVertices = 6;
    octahedron.numTriangles = 8;
    octahedron.points = points;
    octahedron.triangles = triangles;
    CCDSkeleton* skeleton = sdk->CreateCCDSkeleton(octahedron);
    ASSERT_NE(skeleton, nullptr);
    for (bool continuous : {false, true})
    {
        sdk->SetParameter(kParamContinuousCD, continuous ? 1.0f : 0.0f);
        Actor* ball = Sphere(At(0, 0, 0), 0.2f);
        if (continuous)
            ball->GetShapes()[0]->SetCCDSkeleton(skeleton);
        ball->SetLinearVelocity(V(400, 0, 0));
        Step(0.02f, 3);
        if (continuous)
            EXPECT_LT(ball->GetGlobalPosition().x, 5.0f);
        else
            EXPECT_GT(ball->GetGlobalPosition().x, 5.0f);
        EXPECT_EQ(skeleton->GetReferenceCount(), continuous ? 1 : 0);
        scene->ReleaseActor(*ball);
    }
    EXPECT_EQ(skeleton->GetReferenceCount(), 0);
}
} // namespace kit_geometry_tests
