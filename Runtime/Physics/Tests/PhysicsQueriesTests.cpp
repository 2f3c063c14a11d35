// The physics manager's queries and the raycast service, against values
// worked out from the scenes' numbers: a ray onto a unit box, the face,
// barycentric coordinates and uv on a two-triangle mesh, triggers passed,
// masks, capsule casts of finite and infinite distance, overlaps whose
// bounds touch but whose shapes do not, a body's sweep; the batch's
// triggers, its 256 shapes, empty segments and ids (RaycastThreads.cpp runs
// batches on four threads).

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace physics_queries_tests
{
using namespace physicstest;

// Adds builders for the scenes below to the common fixture. The boxes have no Rigidbody, and their
// positions are their centres, so a unit box at the origin reaches from -0.5 to 0.5 on each axis.
// The expected distances are worked out from that.
class PhysicsQueriesTest : public PhysicsTest
{
protected:
    BoxCollider& StaticBox(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1),
                           bool trigger = false)
    {
        Kavio::GameObject& go = NewObject(name, position);
        BoxCollider& box = Add<BoxCollider>(go);
        box.SetSize(size);
        if (trigger)
            box.SetIsTrigger(true);
        return box;
    }
    // Sets the fields directly and does not normalise the direction. The tests pass unit vectors,
    // so that hit distances are in world units.
    static Ray MakeRay(const Vector3f& origin, const Vector3f& direction)
    {
        Ray ray;
        ray.m_Origin = origin;
        ray.m_Direction = direction;
        return ray;
    }
    static void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};

TEST_F(PhysicsQueriesTest, ARayDownOntoAUnitBoxHitsItsTopAndABoxHasNoTextureCoordinate)
{
    BoxCollider& box = StaticBox("Box", Vector3f::zero);
    RaycastHit hit;
    // The infinite ray must give the same hit as the finite one, within the same tolerance. The
    // capsule casts below are allowed a wider one.
    for (float distance : {10.0f, INFINITY})
    {
        ASSERT_TRUE(manager->Raycast(MakeRay(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), distance, hit, -1));
        ExpectNear(hit.point, Vector3f(0, 0.5f, 0), 1e-5f);
        ExpectNear(hit.normal, Vector3f(0, 1, 0), 1e-5f);
        // From y = 5 down to the top face at 0.5 is 4.5. The two lengths tried below, 4.4 and 4.6,
        // lie just on either side of it.
        EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
        EXPECT_EQ(hit.collider, &box);
    }
    EXPECT_FALSE(manager->Raycast(MakeRay(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 4.4f, hit, -1));
    EXPECT_TRUE(manager->RaycastTest(MakeRay(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 4.6f, -1));
    // The barycentric values passed in are not zero, so the zero result comes from the collider
    // being a box and not from the input.
    const Vector2f uv = CalculateRaycastTexCoord(&box, Vector2f(0.3f, 0.3f), hit.point, 0, 0);
    EXPECT_EQ(uv.x, 0.0f);
    EXPECT_EQ(uv.y, 0.0f);
    EXPECT_EQ(CalculateRaycastTexCoord(nullptr, Vector2f(0.3f, 0.3f), hit.point, 0, 0).x, 0.0f);
}

TEST_F(PhysicsQueriesTest, ARayOnATwoTriangleMeshNamesTheFaceItsBarycentricPointAndTheUv)
{
    // A unit quad at y = 0 of triangles (0, 1, 2) and (0, 2, 3); uv set 0 is
    // (x, z), set 1 is (2x, 3z).
    Mesh& mesh = *CreateMeshFromCode();
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    const Vector2f uv0[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const Vector2f uv1[] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 3), Vector2f(0, 3)};
    mesh.SetVertices(positions, 4);
    mesh.SetUv(0, uv0, 4);
    // Only uv set 0 exists at this point. The second set is added later, after channel 1 has been
    // read without it.
    mesh.SetIndices32(triangles, 6, 0, 0);
    MeshCollider& collider = Add<MeshCollider>(NewObject("Quad"));
    collider.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);

    // (0.25, 0, 0.75) lies in triangle 1: u (1, 0, 1) + v (0, 0, 1) with
    // u = 0.25, v = 0.5; its uv is T1 u + T2 v + T0 (1 - u - v).
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(MakeRay(Vector3f(0.25f, 2, 0.75f), Vector3f(0, -1, 0)), INFINITY, hit, -1));
    EXPECT_EQ(hit.faceID, 1u);
    // The x coordinate weighs the triangle's second vertex and y its third; the first gets the
    // remaining 1 - 0.25 - 0.5 = 0.25.
    EXPECT_NEAR(hit.barycentricCoordinate.x, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.barycentricCoordinate.y, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
    Vector2f uv = CalculateRaycastTexCoord(&collider, hit.barycentricCoordinate, hit.point, hit.faceID, 0);
    // Triangle 1 has the uvs (0, 0), (1, 1) and (0, 1), so 0.25 (1, 1) + 0.5 (0, 1) gives (0.25,
    // 0.75).
    EXPECT_NEAR(uv.x, 0.25f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.75f, 1e-5f);
    // Channel 1 without a second set reads the first.
    uv = CalculateRaycastTexCoord(&collider, hit.barycentricCoordinate, hit.point, hit.faceID, 1);
    EXPECT_NEAR(uv.x, 0.25f, 1e-5f);
    // The ray is not cast again: the same hit now gives the second set's uv, since the coordinates
    // are looked up in the mesh at the time of the call. 0.25 (2, 3) + 0.5 (0, 3) = (0.5, 2.25).
    mesh.SetUv(1, uv1, 4);
    uv = CalculateRaycastTexCoord(&collider, hit.barycentricCoordinate, hit.point, hit.faceID, 1);
    EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.y, 2.25f, 1e-5f);
    // Triangle 0 at (0.75, 0, 0.25): u (1, 0, 0) + v (1, 0, 1), v = 0.25, u = 0.5.
    ASSERT_TRUE(manager->Raycast(MakeRay(Vector3f(0.75f, 2, 0.25f), Vector3f(0, -1, 0)), 5.0f, hit, -1));
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_NEAR(hit.barycentricCoordinate.x, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.barycentricCoordinate.y, 0.25f, 1e-5f);
    // A face the mesh does not have.
    uv = CalculateRaycastTexCoord(&collider, hit.barycentricCoordinate, hit.point, 7, 0);
    EXPECT_EQ(uv.x, 0.0f);
    EXPECT_EQ(uv.y, 0.0f);
}

TEST_F(PhysicsQueriesTest, RaysPassTriggersWhileTheSettingIsOffAndAMaskOfZeroMissesAll)
{
    manager->SetRaycastsHitTriggers(false);
    // The trigger stands nearest to the ray's origin, so a ray that did not pass it would report
    // it before the two solid boxes.
    BoxCollider& trigger = StaticBox("Trigger", Vector3f(0, 0, 2), Vector3f(1, 1, 1), true);
    BoxCollider& near = StaticBox("Near", Vector3f(0, 0, 5));
    BoxCollider& far = StaticBox("Far", Vector3f(0, 0, 8));
    const Ray ray = MakeRay(Vector3f::zero, Vector3f(0, 0, 1));
    std::vector<RaycastHit> hits = manager->RaycastAll(ray, INFINITY, -1);
    ASSERT_EQ(hits.size(), 2u);
    // The hits are sorted here because the test does not count on the order in which RaycastAll
    // returns them.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    EXPECT_EQ(hits[0].collider, &near);
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-5f);
    EXPECT_EQ(hits[1].collider, &far);
    EXPECT_NEAR(hits[1].distance, 7.5f, 1e-5f);
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(ray, INFINITY, hit, -1));
    EXPECT_EQ(hit.collider, &near);

    EXPECT_FALSE(manager->Raycast(ray, INFINITY, hit, 0));
    EXPECT_FALSE(manager->RaycastTest(ray, INFINITY, 0));
    EXPECT_TRUE(manager->RaycastAll(ray, INFINITY, 0).empty());
    // Both end centres are the same point, so this capsule is a sphere of radius 0.25. With any
    // mask that includes the boxes' layer it would meet them.
    EXPECT_FALSE(manager->CapsuleCast(Vector3f::zero, Vector3f::zero, 0.25f, Vector3f(0, 0, 1), INFINITY, hit, 0));
    EXPECT_FALSE(manager->CheckSphere(Vector3f(0, 0, 5), 1.0f, 0));
    EXPECT_TRUE(manager->OverlapSphere(Vector3f(0, 0, 5), 1.0f, 0).empty());
    // Layer 0 only: the boxes are on layer 0.
    EXPECT_EQ(manager->RaycastAll(ray, INFINITY, 1).size(), 2u);
    EXPECT_TRUE(manager->RaycastAll(ray, INFINITY, ~1).empty());

    // The setting on: the trigger is met first.
    manager->SetRaycastsHitTriggers(true);
    // The trigger flag is switched off and on again after the setting has changed, so that it is
    // applied anew under the new value before the ray is cast.
    trigger.SetIsTrigger(false);
    trigger.SetIsTrigger(true);
    ASSERT_TRUE(manager->Raycast(ray, INFINITY, hit, -1));
    EXPECT_EQ(hit.collider, &trigger);
    // The trigger's near face is at z = 2 - 0.5 = 1.5, in front of the solid box's at 4.5.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-5f);
}

TEST_F(PhysicsQueriesTest, CapsuleCastsMeetTheBoxAtTheirRadiusAndInfiniteOnesScaleByAMillion)
{
    BoxCollider& box = StaticBox("Box", Vector3f::zero);
    StaticBox("Below", Vector3f(0, -3, 0));
    // A capsule of end centres x = -1 and 1, radius 0.5, at y = 5, moving
    // down: it touches the box's top when its centre line is at y = 1.
    RaycastHit hit;
    ASSERT_TRUE(manager->CapsuleCast(Vector3f(-1, 5, 0), Vector3f(1, 5, 0), 0.5f, Vector3f(0, -1, 0), 10.0f, hit, -1));
    EXPECT_EQ(hit.collider, &box);
    // The centre line travels from y = 5 to y = 1, the box's top at 0.5 plus the radius 0.5. The
    // distance is that travel, not the gap from the starting centre line to the contact point.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_EQ(hit.barycentricCoordinate.x, 0.0f);
    ASSERT_TRUE(manager->CapsuleCast(Vector3f(-1, 5, 0), Vector3f(1, 5, 0), 0.5f, Vector3f(0, -1, 0), INFINITY, hit, -1));
    // Four units are only 4e-6 of a cast a million long, so an error of 1e-7 in the fraction
    // already moves the distance by 0.1. That is why the tolerance is a hundred times that of the
    // finite cast.
    EXPECT_NEAR(hit.distance, 4.0f, 0.1f) << "a fraction of 1e6";
    EXPECT_FALSE(manager->CapsuleCast(Vector3f(-1, 5, 0), Vector3f(1, 5, 0), 0.5f, Vector3f(0, -1, 0), 3.9f, hit, -1));
    const std::vector<RaycastHit> all =
        manager->CapsuleCastAll(Vector3f(-1, 5, 0), Vector3f(1, 5, 0), 0.5f, Vector3f(0, -1, 0), 20.0f, -1);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NEAR(std::min(all[0].distance, all[1].distance), 4.0f, 1e-3f);
    // The lower box has its top at -2.5, so the centre line stops at -2 after 7 units. Taking the
    // minimum and maximum keeps the check independent of the order of the hits.
    EXPECT_NEAR(std::max(all[0].distance, all[1].distance), 7.0f, 1e-3f);
}

TEST_F(PhysicsQueriesTest, OverlapsTestTheShapesNotOnlyTheirBounds)
{
    BoxCollider& box = StaticBox("Box", Vector3f::zero);
    // The centre is 1.2 - 0.5 = 0.7 above the box's top: a radius of 0.5 falls short and 0.8
    // reaches it. The capsules below lie along x at the same height, so the same two radii decide.
    EXPECT_FALSE(manager->CheckSphere(Vector3f(0, 1.2f, 0), 0.5f, -1));
    EXPECT_TRUE(manager->CheckSphere(Vector3f(0, 1.2f, 0), 0.8f, -1));
    EXPECT_FALSE(manager->CheckCapsule(Vector3f(-2, 1.2f, 0), Vector3f(2, 1.2f, 0), 0.5f, -1));
    EXPECT_TRUE(manager->CheckCapsule(Vector3f(-2, 1.2f, 0), Vector3f(2, 1.2f, 0), 0.8f, -1));
    // Off the corner (0.5, 0.5, 0.5) by sqrt(3) 0.4 = 0.69: the bounds touch,
    // the shapes do not.
    EXPECT_TRUE(manager->OverlapSphere(Vector3f(0.9f, 0.9f, 0.9f), 0.6f, -1).empty());
    const std::vector<Collider*>& touching = manager->OverlapSphere(Vector3f(0.9f, 0.9f, 0.9f), 0.75f, -1);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0], &box);
}

TEST_F(PhysicsQueriesTest, ABodySweepsItsShapesAndNotItself)
{
    BoxCollider& ground = StaticBox("Ground", Vector3f::zero);
    StaticBox("Deeper", Vector3f(0, -4, 0));
    Rigidbody& body = NewBody("Body", Vector3f(0, 5, 0));
    Add<BoxCollider>(body.GetGameObject());
    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.collider, &ground);
    // The body's own box has its bottom at 4.5 and the ground its top at 0.5, which leaves 4 units
    // to travel.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    // Nothing stands above the body, so a hit here could only be its own box.
    EXPECT_FALSE(body.SweepTest(Vector3f(0, 1, 0), 10.0f, hit));
    const std::vector<RaycastHit>& all = body.SweepTestAll(Vector3f(0, -1, 0), INFINITY);
    ASSERT_EQ(all.size(), 2u);
    // These are read without sorting, so the nearer hit is expected first. The second is 4.5 down
    // to the deeper box's top at -3.5, which makes 8; both have the wide tolerance of an infinite
    // cast.
    EXPECT_NEAR(all[0].distance, 4.0f, 0.1f);
    EXPECT_NEAR(all[1].distance, 8.0f, 0.1f);
}

// The raycast service ---------------------------------------------------------

BatchedRaycast Segment(const Vector3f& from, const Vector3f& to)
{
    // The first field gets a conspicuous value that the results are not expected to return: they
    // name a segment by its place in the batch.
    return BatchedRaycast {0xDEADBEEFu, {from.x, from.y, from.z}, {to.x, to.y, to.z}};
}

TEST_F(PhysicsQueriesTest, TheServiceAnswersWithIdsAndSkipsTriggersAndEmptySegments)
{
    RaycastInterface* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    // With the setting on, a trigger left out of the batch is left out by the service itself and
    // not because of the manager's setting.
    manager->SetRaycastsHitTriggers(true);
    BoxCollider& wall = StaticBox("Wall", Vector3f(0, 0, 5));
    StaticBox("Sensor", Vector3f(10, 0, 5), Vector3f(1, 1, 1), true);
    Rigidbody& body = NewBody("Body", Vector3f(-10, 0, 5));
    BoxCollider& bodyBox = Add<BoxCollider>(body.GetGameObject());

    dynamic_array<BatchedRaycast> segments;
    segments.push_back(Segment(Vector3f(10, 0, 0), Vector3f(10, 0, 10)));   // the trigger only
    segments.push_back(Segment(Vector3f(0, 0, 0), Vector3f(0, 0, 10)));     // the wall
    segments.push_back(Segment(Vector3f(0, 0, 5), Vector3f(0, 0, 5)));      // empty, inside the wall
    segments.push_back(Segment(Vector3f(-10, 0, 0), Vector3f(-10, 0, 10))); // the body's box
    std::vector<BatchedRaycastResult> out(segments.size());
    // The hits are packed at the front of the output, so a result's place is not that of its
    // segment. Here segments 1 and 3 fill entries 0 and 1, and `index` leads back to them.
    ASSERT_EQ(raycast->BatchIntersect(segments, out.data(), -1, false), 2);
    EXPECT_EQ(out[0].index, 1);
    EXPECT_NEAR(out[0].hit.point[2], 4.5f, 1e-5f);
    EXPECT_NEAR(out[0].hit.normal[2], -1.0f, 1e-5f);
    EXPECT_EQ(out[0].hit.collider, wall.GetInstanceID());
    // A collider without a Rigidbody gives its own ID as the body; the box on the body, checked
    // below, gives the Rigidbody's ID.
    EXPECT_EQ(out[0].hit.body, wall.GetInstanceID());
    EXPECT_EQ(out[1].index, 3);
    EXPECT_EQ(out[1].hit.collider, bodyBox.GetInstanceID());
    EXPECT_EQ(out[1].hit.body, body.GetInstanceID());
    // Static shapes only: the body's box is left out.
    EXPECT_EQ(raycast->BatchIntersect(segments, out.data(), -1, true), 1);
    // The segments through the trigger alone.
    dynamic_array<BatchedRaycast> triggerOnly;
    triggerOnly.push_back(segments[0]);
    EXPECT_EQ(raycast->BatchIntersect(triggerOnly, out.data(), -1, false), 0);

    RaycastHitRecord record;
    // The single ray follows the same line as the last segment and must name the same collider and
    // body in its record.
    ASSERT_TRUE(raycast->Raycast(MakeRay(Vector3f(-10, 0, 0), Vector3f(0, 0, 1)), 10.0f, -1, record));
    EXPECT_EQ(record.collider, bodyBox.GetInstanceID());
    EXPECT_EQ(record.body, body.GetInstanceID());
    EXPECT_NEAR(record.point[2], 4.5f, 1e-5f);
}

TEST_F(PhysicsQueriesTest, ABatchTriesAtMost256Shapes)
{
    RaycastInterface* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    // 300 boxes in a row, a segment down through each.
    const int boxes = 300;
    dynamic_array<BatchedRaycast> segments;
    for (int i = 0; i < boxes; ++i)
    {
        // Boxes one unit wide stand two units apart, so each segment passes through its own box
        // and no other. Every segment would therefore have a hit if there were no limit.
        StaticBox("Box", Vector3f(float(i) * 2.0f, 0, 0));
        segments.push_back(Segment(Vector3f(float(i) * 2.0f, 2, 0), Vector3f(float(i) * 2.0f, -2, 0)));
    }
    std::vector<BatchedRaycastResult> serial(segments.size());
    // All 300 segments are passed, yet the last 44 boxes are never tried, so 256 results come
    // back. The output still has room for one result per segment.
    ASSERT_EQ(raycast->BatchIntersect(segments, serial.data(), -1, false), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(serial[size_t(i)].hit.point[1], 0.5f, 1e-5f);

}
} // namespace physics_queries_tests
