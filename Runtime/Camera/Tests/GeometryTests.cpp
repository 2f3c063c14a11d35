#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Camera/Clipping.h"
#include "Runtime/Camera/Intersection.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace geometry_tests
{

// The stateless geometry: the box, sphere and frustum tests at their
// boundaries, the identity's planes, rays and segments at their ends,
// polygon clipping, spheres of frusta, the screen bounds clamp.

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
} // namespace

TEST(Geometry, BoxAndSphereTestsAtTheirBoundaries)
{
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    const AABB overlapping(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnitBox, touching));
    EXPECT_TRUE(IntersectAABBAABB(kUnitBox, overlapping));
    EXPECT_FALSE(IntersectAABBAABBInclusive(kUnitBox, AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1))));

    // Squared distance from (3, 0, 0) to the box is 4: radius 2 touches, rejected.
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Vector3f(3, 0, 0), 2.0f));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Vector3f(3, 0, 0), 2.001f));

    EXPECT_TRUE(kUnitBox.IsInside(Vector3f(1, 0.5f, -1)));
    float sqr = -1;
    ExpectNear(CalculateClosestPoint(Vector3f(0.5f, 0.25f, 0), kUnitBox, sqr), Vector3f(0.5f, 0.25f, 0));
    EXPECT_EQ(sqr, 0.0f);
    ExpectNear(CalculateClosestPoint(Vector3f(3, 0, -2), kUnitBox, sqr), Vector3f(1, 0, -1));
    EXPECT_FLOAT_EQ(sqr, 5.0f);

    EXPECT_FALSE(CombineBounds(MinMaxBounds(), MinMaxBounds()).IsValid());
    const MinMaxBounds combined =
        CombineBounds(MinMaxBounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), MinMaxBounds(Vector3f(-1, 2, 0), Vector3f(0, 3, 1)));
    ExpectNear(combined.GetMin(), Vector3f(-1, 0, 0));
    ExpectNear(combined.GetMax(), Vector3f(1, 3, 1));
}

TEST(Geometry, TransformedBoxesMatchTheirCorners)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.7f), Vector3f(2, 1, 0.5f));
    const AABB box(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 3));
    const AABB fast = TransformAABB(box, m);
    const AABB slow = TransformAABBSlow(box, m);
    ExpectNear(fast.m_Center, slow.m_Center, 1e-4f);
    ExpectNear(fast.m_Extent, slow.m_Extent, 1e-4f);
}

TEST(Geometry, IdentityPlanesAndFrustumTests)
{
    Plane planes[6];
    ExtractProjectionPlanes(Matrix4x4f::identity, planes);
    const Plane expected[6] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1),
                               Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1)};
    for (int i = 0; i < 6; ++i)
    {
        ExpectNear(planes[i].normal, expected[i].normal);
        EXPECT_FLOAT_EQ(planes[i].distance, expected[i].distance) << i;
    }

    // No planes accept everything; a box touching a plane from outside is in.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(100, 0, 0), Vector3f(1, 1, 1)), planes, 0));
    EXPECT_TRUE(IntersectAABBFrustumFull(AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), planes));
    EXPECT_FALSE(IntersectAABBFrustumFull(AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1)), planes));
    EXPECT_FALSE(IntersectAABBFrustumFull(AABB(Vector3f(0, 0, -2.5f), Vector3f(1, 1, 1)), planes));

    // 40 planes are all tested: only the last rejects the box.
    std::vector<Plane> many(40, Plane(0, 1, 0, 10));
    many[39] = Plane(1, 0, 0, -5);
    EXPECT_FALSE(TestPlanesAABB(many.data(), 40, kUnitBox));
    EXPECT_TRUE(TestPlanesAABB(many.data(), 39, kUnitBox));
    EXPECT_FALSE(IntersectAABBFrustum(kUnitBox, many.data(), 40));
    EXPECT_TRUE(IntersectAABBFrustum(kUnitBox, many.data(), 39));

    // The plane mask skips the planes not named.
    EXPECT_TRUE(IntersectAABBPlaneMask(AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), planes, 0x3Du));
    EXPECT_FALSE(IntersectAABBPlaneMask(AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), planes, 0x02u));
}

TEST(Geometry, VectorisedFrustumTestAgreesWithTheScalarTest)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f), size(0.0f, 2.0f);
    Matrix4x4f projection, view;
    projection.SetPerspective(70.0f, 1.5f, 0.5f, 6.0f);
    view.SetTRS(Vector3f(0.5f, -0.25f, 1), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.4f), Vector3f(1, 1, 1));
    Plane planes[6];
    ExtractProjectionPlanes(projection * view, planes);
    int inside = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const AABB box(Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                       Vector3f(size(random), size(random), size(random)));
        const bool expected = TestPlanesAABB(planes, 6, box);
        ASSERT_EQ(IntersectAABBFrustumFull(box, planes), expected) << i;
        inside += expected;
    }
    EXPECT_GT(inside, 100);
    EXPECT_LT(inside, 4900);
}

TEST(Geometry, RaysAndSegments)
{
    float enter = 0, exit = 0;
    EXPECT_TRUE(IntersectRayAABB(Ray {Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, kUnitBox, enter, exit));
    EXPECT_FLOAT_EQ(enter, -1.0f);
    EXPECT_FLOAT_EQ(exit, 1.0f);
    EXPECT_TRUE(IntersectRayAABB(Ray {Vector3f(-5, 0.5f, 0), Vector3f(2, 0, 0)}, kUnitBox, enter, exit));
    EXPECT_FLOAT_EQ(enter, 2.0f);
    EXPECT_FLOAT_EQ(exit, 3.0f);
    EXPECT_FALSE(IntersectRayAABB(Ray {Vector3f(5, 0, 0), Vector3f(1, 0, 0)}, kUnitBox, enter, exit));

    Vector3f point;
    const MinMaxBounds box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectRayMinMaxBounds(Vector3f(0, 1, 0), Vector3f(0.5f, 0, 0), box, point));
    ExpectNear(point, Vector3f(0.5f, 1, 0));
    EXPECT_TRUE(IntersectRayMinMaxBounds(Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), box, point));
    ExpectNear(point, Vector3f(0.5f, 0, 0));
    EXPECT_FALSE(IntersectRayMinMaxBounds(Vector3f(0, 0, 0), Vector3f(3, 0, 0), box, point));

    // A plane behind the origin: false, with the negative t written.
    float t = 0;
    EXPECT_FALSE(IntersectRayPlane(Ray {Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, Plane(0, 0, 1, 2), t));
    EXPECT_FLOAT_EQ(t, -2.0f);
    EXPECT_TRUE(IntersectRayPlane(Ray {Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, Plane(0, 0, 1, -3), t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    t = 42;
    EXPECT_FALSE(IntersectRayPlane(Ray {Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, Plane(0, 0, 1, -3), t));
    EXPECT_EQ(t, 42.0f);

    // The segment's ends are on it.
    const Plane plane(0, 0, 1, -1);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 1), Vector3f(0, 0, 3), plane, point));
    ExpectNear(point, Vector3f(0, 0, 1));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, -1), Vector3f(2, 0, 1), plane, point));
    ExpectNear(point, Vector3f(2, 0, 1));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 2), Vector3f(0, 0, 3), plane, point));
}

TEST(Geometry, PolygonClipping)
{
    const Vector3f triangle[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    Vector3f out[8], caps[8];
    uint8_t outCount = 0, capCount = 0;

    // Wholly inside: the same vertices from vertex 1 on, vertex 0 last.
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, Plane(0, 0, 1, 1), outCount, out, capCount, caps));
    ASSERT_EQ(outCount, 3);
    EXPECT_EQ(capCount, 0);
    ExpectNear(out[0], triangle[1]);
    ExpectNear(out[1], triangle[2]);
    ExpectNear(out[2], triangle[0]);

    // Wholly behind.
    capCount = 0;
    EXPECT_FALSE(ClipPolygonByPlane(3, triangle, Plane(0, 0, 1, -1), outCount, out, capCount, caps));
    EXPECT_EQ(outCount, 0);

    // x <= 1 cuts vertex 1 off: a quad and two cap points on x = 1.
    capCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, Plane(-1, 0, 0, 1), outCount, out, capCount, caps));
    EXPECT_EQ(outCount, 4);
    ASSERT_EQ(capCount, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(caps[i].x, 1.0f);
    for (int i = 0; i < outCount; ++i)
        EXPECT_LE(out[i].x, 1.0f + 1e-6f);
}

TEST(Geometry, SpheresAndScreenBounds)
{
    // The sphere through four corners of a regular tetrahedron inscribed in
    // the unit sphere.
    const Sphere s = CircumscribedSphere(Vector3f(1, 1, 1), Vector3f(1, -1, -1), Vector3f(-1, 1, -1),
                                         Vector3f(-1, -1, 1));
    ExpectNear(s.center, Vector3f(0, 0, 0));
    EXPECT_NEAR(s.radius, std::sqrt(3.0f), 1e-5f);
    // Coplanar points: their centre and the largest distance.
    const Sphere flat = CircumscribedSphere(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0));
    ExpectNear(flat.center, Vector3f(1, 1, 0));
    EXPECT_NEAR(flat.radius, std::sqrt(2.0f), 1e-5f);

    // A polygon far outside the unit square in x and y is clamped to it.
    const Vector3f quad[4] = {Vector3f(-10, -10, 0), Vector3f(10, -10, 0), Vector3f(10, 10, 0), Vector3f(-10, 10, 0)};
    const uint8_t counts[1] = {4};
    MinMaxBounds bounds;
    ClippedPolygonsScreenBounds(quad, counts, 1, Plane(0, 0, 1, 1), Matrix4x4f::identity, bounds);
    ExpectNear(bounds.GetMin(), Vector3f(-1, -1, 0));
    ExpectNear(bounds.GetMax(), Vector3f(1, 1, 0));
}

} // namespace geometry_tests
