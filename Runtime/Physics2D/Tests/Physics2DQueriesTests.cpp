// The 2D queries against hits worked by hand on boxes and circles: the
// orders, the depth range, the trigger rule, the fractions of finite and
// infinite casts, the start inside a collider, one hit per collider, the
// degenerate casts, the buffers and the 3D ray.
//
// Boxes stand still on the ground body (colliders without a rigid body); a
// polygon's core (the surface rays hit) is its corners, its skin of 0.01
// counts for overlaps and shape casts.

#include <cmath>

#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
namespace
{
const int kAllLayers = -1;

class Physics2DQueryTest : public Physics2DTest
{
protected:
    Physics2DManager& Manager() { return *GetPhysics2DManager(); }

    // A static box whose game object stands at (x, y, z).
    BoxCollider2D& Box(const char* name, float x, float y, float z, float w = 1.0f, float h = 1.0f)
    {
        return NewGround(name, Vector3f(x, y, z), Vector2f(w, h));
    }
    static std::string NameOf(const Collider2D* collider)
    {
        return collider ? collider->GetGameObject().GetName() : "none";
    }
    static std::vector<std::string> Names(const std::vector<Collider2D*>& colliders)
    {
        std::vector<std::string> names;
        for (const Collider2D* collider : colliders)
            names.push_back(NameOf(collider));
        return names;
    }
    static std::vector<std::string> Names(const std::vector<RaycastHit2D>& hits)
    {
        std::vector<std::string> names;
        for (const RaycastHit2D& hit : hits)
            names.push_back(NameOf(hit.collider));
        return names;
    }
    typedef std::vector<std::string> Strings;
};
} // namespace

TEST_F(Physics2DQueryTest, OverlapsComeByWorldDepthWithTheLowestFirst)
{
    Box("Back", 0, 0, 5);
    Box("Front", 0, 0, -2);
    Box("Aside", 3, 0, 0);
    std::vector<Collider2D*> found;
    EXPECT_EQ(Manager().OverlapPointAll(Vector2f(0.1f, 0.1f), kAllLayers, -INFINITY, INFINITY, found), 2);
    EXPECT_EQ(Names(found), Strings({"Front", "Back"}));
    EXPECT_EQ(NameOf(Manager().OverlapPoint(Vector2f(0.1f, 0.1f), kAllLayers, -INFINITY, INFINITY)), "Front");
    EXPECT_EQ(Manager().OverlapPoint(Vector2f(1.6f, 0.0f), kAllLayers, -INFINITY, INFINITY), nullptr);

    // A circle reaching from the pair to the third box; one of radius
    // 0.000005 is the point query at its centre.
    EXPECT_EQ(Manager().OverlapCircleAll(Vector2f(1.5f, 0.0f), 1.1f, kAllLayers, -INFINITY, INFINITY, found), 3);
    EXPECT_EQ(Names(found), Strings({"Front", "Aside", "Back"}));
    EXPECT_EQ(Manager().OverlapCircleAll(Vector2f(1.5f, 0.0f), 0.9f, kAllLayers, -INFINITY, INFINITY, found), 0);
    EXPECT_EQ(Manager().OverlapCircleAll(Vector2f(0.4f, 0.0f), 0.000005f, kAllLayers, -INFINITY, INFINITY, found), 2);
    EXPECT_EQ(Manager().OverlapCircleAll(Vector2f(0.51f, 0.0f), 0.000005f, kAllLayers, -INFINITY, INFINITY, found), 0);

    // An area counts colliders within its skin of 0.01 and theirs.
    EXPECT_EQ(Manager().OverlapAreaAll(Vector2f(2.0f, 1.0f), Vector2f(2.495f, -1.0f), kAllLayers, -INFINITY, INFINITY,
                                       found),
              1);
    EXPECT_EQ(Names(found), Strings({"Aside"}));
    EXPECT_EQ(Manager().OverlapAreaAll(Vector2f(1.0f, 1.0f), Vector2f(2.47f, -1.0f), kAllLayers, -INFINITY, INFINITY,
                                       found),
              0);
    EXPECT_EQ(Manager().OverlapAreaAll(Vector2f(NAN, 0.0f), Vector2f(5.0f, 5.0f), kAllLayers, -INFINITY, INFINITY,
                                       found),
              0);
}

// A line is an area of zero height: it finds the box it crosses, not the
// library's 2 x 2 stand-in box at the origin.
TEST_F(Physics2DQueryTest, AnAreaOfZeroHeightIsTheSegmentItSpans)
{
    Box("Crossed", 10, 5, 0);
    Box("AtTheOrigin", 0, 0, 0);
    std::vector<Collider2D*> found;
    EXPECT_EQ(Manager().OverlapAreaAll(Vector2f(8.0f, 5.0f), Vector2f(12.0f, 5.0f), kAllLayers, -INFINITY, INFINITY,
                                       found),
              1);
    EXPECT_EQ(Names(found), Strings({"Crossed"}));
    EXPECT_EQ(Manager().OverlapAreaAll(Vector2f(0.2f, 0.2f), Vector2f(0.2f, 0.2f), kAllLayers, -INFINITY, INFINITY,
                                       found),
              1);
    EXPECT_EQ(Names(found), Strings({"AtTheOrigin"}));
}

TEST_F(Physics2DQueryTest, TheDepthRangeIsInclusiveAndItsBoundsMayComeSwapped)
{
    Box("AtTen", 0, 0, 10);
    Box("Beyond", 0, 0, 10.5f);
    Box("AtZero", 0, 0, 0);
    std::vector<Collider2D*> found;
    for (auto [minDepth, maxDepth] : {std::pair {0.0f, 10.0f}, {10.0f, 0.0f}})
    {
        SCOPED_TRACE(minDepth);
        EXPECT_EQ(Manager().OverlapPointAll(Vector2f(0, 0), kAllLayers, minDepth, maxDepth, found), 2);
        EXPECT_EQ(Names(found), Strings({"AtZero", "AtTen"}));
        std::vector<RaycastHit2D> hits;
        EXPECT_EQ(Manager().RaycastAll(Vector2f(-5, 0), Vector2f(1, 0), INFINITY, kAllLayers, minDepth, maxDepth, hits),
                  2);
    }
    EXPECT_EQ(Manager().OverlapPointAll(Vector2f(0, 0), kAllLayers, 10.25f, INFINITY, found), 1);
    EXPECT_EQ(Names(found), Strings({"Beyond"}));
}

TEST_F(Physics2DQueryTest, TriggersAndMaskedLayersAreSkippedByEveryQuery)
{
    Box("Trigger", 5, 0, 0).SetIsTrigger(true);
    BoxCollider2D& hidden = Box("Hidden", 8, 0, 0);
    hidden.GetGameObject().SetLayer(9);
    const int withoutNine = ~(1 << 9);
    std::vector<Collider2D*> found;
    std::vector<RaycastHit2D> hits;
    m_Settings->SetRaycastsHitTriggers(false);
    EXPECT_EQ(Manager().OverlapPointAll(Vector2f(5, 0), kAllLayers, -INFINITY, INFINITY, found), 0);
    EXPECT_EQ(Manager().OverlapCircleAll(Vector2f(5, 0), 2.0f, withoutNine, -INFINITY, INFINITY, found), 0);
    EXPECT_EQ(Manager().OverlapAreaAll(Vector2f(4, -1), Vector2f(9, 1), withoutNine, -INFINITY, INFINITY, found), 0);
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), INFINITY, withoutNine, -INFINITY, INFINITY, hits), 0);
    EXPECT_EQ(Manager().LinecastAll(Vector2f(5, 0), Vector2f(5, 3), withoutNine, -INFINITY, INFINITY, hits), 0);
    EXPECT_EQ(Manager().CircleCastAll(Vector2f(0, 0), 0.2f, Vector2f(1, 0), 20.0f, withoutNine, -INFINITY, INFINITY,
                                      hits),
              0);
    EXPECT_EQ(Manager().BoxCastAll(Vector2f(0, 0), Vector2f(0.2f, 0.2f), 0.0f, Vector2f(1, 0), 20.0f, withoutNine,
                                   -INFINITY, INFINITY, hits),
              0);
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, hits), 1);
    EXPECT_EQ(Names(hits), Strings({"Hidden"}));

    m_Settings->SetRaycastsHitTriggers(true);
    EXPECT_EQ(Manager().OverlapPointAll(Vector2f(5, 0), kAllLayers, -INFINITY, INFINITY, found), 1);
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), INFINITY, withoutNine, -INFINITY, INFINITY, hits), 1);
    EXPECT_EQ(Names(hits), Strings({"Trigger"}));
}

// A box whose near face stands 12 from the origin: fraction 12 for an
// infinite ray (a distance), 12 / 20 for a ray of 20.
TEST_F(Physics2DQueryTest, RaycastFractionsAreDistancesForInfiniteRaysAndShareOfTheLengthOtherwise)
{
    Box("Wall", 12.5f, 0, 0);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(2, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, hits), 1);
    EXPECT_NEAR(hits[0].fraction, 12.0f, 1e-3f);
    EXPECT_NEAR(hits[0].point.x, 12.0f, 1e-4f);
    EXPECT_EQ(hits[0].centroid, hits[0].point);
    EXPECT_EQ(hits[0].normal, Vector2f(-1.0f, 0.0f));
    ASSERT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20.0f, kAllLayers, -INFINITY, INFINITY, hits), 1);
    EXPECT_NEAR(hits[0].fraction, 0.6f, 1e-6f);
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 11.0f, kAllLayers, -INFINITY, INFINITY, hits), 0);
    // A zero direction casts nothing beyond the start.
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(0, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, hits), 0);
    EXPECT_EQ(Manager().RaycastAll(Vector2f(12.5f, 0), Vector2f(0, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, hits),
              1);
    EXPECT_EQ(hits[0].normal, Vector2f(0.0f, 0.0f));
}

TEST_F(Physics2DQueryTest, ALinecastFromInsideAColliderReportsItFirstAtTheStart)
{
    Box("Around", 0, 0, 0, 2.0f, 2.0f);
    Box("Ahead", 5, 0, 0);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().LinecastAll(Vector2f(0.5f, 0.0f), Vector2f(10.5f, 0.0f), kAllLayers, -INFINITY, INFINITY, hits),
              2);
    EXPECT_EQ(Names(hits), Strings({"Around", "Ahead"}));
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].point, Vector2f(0.5f, 0.0f));
    EXPECT_EQ(hits[0].centroid, Vector2f(0.5f, 0.0f));
    EXPECT_EQ(hits[0].normal, Vector2f(-1.0f, 0.0f));
    // The near face of Ahead at x = 4.5: (4.5 - 0.5) / 10.
    EXPECT_NEAR(hits[1].fraction, 0.4f, 1e-6f);
}

// Three squares in one collider, three fixtures: a ray across them all
// reports the collider once, at the nearest square.
TEST_F(Physics2DQueryTest, AColliderOfSeveralPiecesIsReportedOnceWithItsSmallestFraction)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(NewObject("Comb"));
    polygon.SetPathCount(3);
    for (int i = 0; i < 3; ++i)
    {
        Polygon2D::Path square(kMemDefault);
        const float x = 2.0f + 2.0f * float(i);
        for (const Vector2f& p : {Vector2f(x, 0), Vector2f(x + 1, 0), Vector2f(x + 1, 1), Vector2f(x, 1)})
            square.push_back(p);
        polygon.SetPath(i, square);
    }
    ASSERT_EQ(polygon.GetShapeCount(), 3);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().RaycastAll(Vector2f(10, 0.5f), Vector2f(-1, 0), 10.0f, kAllLayers, -INFINITY, INFINITY, hits), 1);
    EXPECT_NEAR(hits[0].fraction, 0.3f, 1e-6f);
    EXPECT_EQ(hits[0].normal, Vector2f(1.0f, 0.0f));
    // The single form (a buffer of one) gives the same nearest hit.
    RaycastHit2D first;
    ASSERT_EQ(Manager().Raycast(Vector2f(10, 0.5f), Vector2f(-1, 0), 10.0f, kAllLayers, -INFINITY, INFINITY, &first, 1), 1);
    EXPECT_NEAR(first.fraction, 0.3f, 1e-6f);
}

TEST_F(Physics2DQueryTest, ABufferKeepsTheClosestHitsAndAnEmptyOneQueriesNothing)
{
    for (int i = 0; i < 5; ++i)
        Box(("Box" + std::to_string(i)).c_str(), 2.0f * float(5 - i), 0, 0);
    RaycastHit2D buffer[2] = {};
    EXPECT_EQ(Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, buffer, 2), 2);
    EXPECT_EQ(NameOf(buffer[0].collider), "Box4");
    EXPECT_EQ(NameOf(buffer[1].collider), "Box3");
    EXPECT_NEAR(buffer[0].fraction, 1.5f, 1e-3f);
    EXPECT_NEAR(buffer[1].fraction, 3.5f, 1e-3f);
    EXPECT_EQ(Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, buffer, 0), 0);
    std::vector<RaycastHit2D> all;
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), INFINITY, kAllLayers, -INFINITY, INFINITY, all), 5);
    // Every buffer size gives the nearest hits of the whole list, in order;
    // a start inside a collider fills the first entry.
    for (int capacity = 1; capacity <= 6; ++capacity)
    {
        RaycastHit2D some[6] = {};
        const int count =
            Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), 9.0f, kAllLayers, -INFINITY, INFINITY, some, capacity);
        ASSERT_EQ(count, std::min(capacity, 4)) << capacity;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(some[i].collider, all[size_t(i)].collider) << capacity << " " << i;
    }
    Box("Around", 0, 0, 0);
    EXPECT_EQ(Manager().Linecast(Vector2f(0, 0), Vector2f(9, 0), kAllLayers, -INFINITY, INFINITY, buffer, 2), 2);
    EXPECT_EQ(NameOf(buffer[0].collider), "Around");
    EXPECT_EQ(NameOf(buffer[1].collider), "Box4");
}

// A box of 1 x 1 cast toward a wall whose face stands at x = 5: the cast
// stops when the cores are the library's target distance apart (0.005 for
// two skins of 0.01), so its centre is at 5 - 0.5 - 0.005.
TEST_F(Physics2DQueryTest, ShapeCastsStopAtTheTargetDistanceAndSkipWhatOverlapsAtTheStart)
{
    Box("Wall", 5.5f, 0, 0);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 1), 0.0f, Vector2f(1, 0), 10.0f, kAllLayers, -INFINITY,
                                   INFINITY, hits),
              1);
    EXPECT_NEAR(hits[0].fraction, 0.4495f, 2e-4f);
    EXPECT_NEAR(hits[0].centroid.x, 4.495f, 2e-3f);
    EXPECT_EQ(hits[0].centroid.y, 0.0f);
    EXPECT_NEAR(hits[0].point.x, 5.0f, 0.01f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hits[0].normal.y, 0.0f, 1e-5f);

    // A circle of radius 0.5: target 0.5 + 0.01 - 0.015, centre at 4.505.
    ASSERT_EQ(Manager().CircleCastAll(Vector2f(0, 0), 0.5f, Vector2f(1, 0), INFINITY, kAllLayers, -INFINITY, INFINITY,
                                      hits),
              1);
    EXPECT_NEAR(hits[0].fraction, 4.505f, 2e-3f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);

    // Turned by 45 degrees the box leads with a corner: its centre stops
    // sqrt(0.5) + 0.005 before the face.
    ASSERT_EQ(Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 1), 45.0f, Vector2f(1, 0), 10.0f, kAllLayers, -INFINITY,
                                   INFINITY, hits),
              1);
    EXPECT_NEAR(hits[0].centroid.x, 5.0f - std::sqrt(0.5f) - 0.005f, 2e-3f);

    // Overlapping at the start: no hit. Too thin a box or too small a
    // circle: nothing is cast.
    EXPECT_EQ(Manager().CircleCastAll(Vector2f(5.2f, 0), 0.5f, Vector2f(1, 0), 10.0f, kAllLayers, -INFINITY, INFINITY,
                                      hits),
              0);
    EXPECT_EQ(Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 0.00005f), 0.0f, Vector2f(1, 0), 10.0f, kAllLayers,
                                   -INFINITY, INFINITY, hits),
              0);
    EXPECT_EQ(Manager().CircleCastAll(Vector2f(0, 0), 0.0001f, Vector2f(1, 0), 10.0f, kAllLayers, -INFINITY, INFINITY,
                                      hits),
              0);
}

TEST_F(Physics2DQueryTest, ShapeCastsMeetCirclesAndEdges)
{
    CircleCollider2D& ball = Add<CircleCollider2D>(NewObject("Ball", Vector3f(0, 6, 0)));
    ball.SetRadius(1.0f);
    EdgeCollider2D& floor = Add<EdgeCollider2D>(NewObject("Floor", Vector3f(0, -3, 0)));
    const Vector2f points[2] = {Vector2f(-5, 0), Vector2f(5, 0)};
    floor.SetPoints(points, 2);
    std::vector<RaycastHit2D> hits;
    // Up into the ball: circle against circle, normal back down.
    ASSERT_EQ(Manager().CircleCastAll(Vector2f(0, 0), 0.5f, Vector2f(0, 1), 10.0f, kAllLayers, -INFINITY, INFINITY, hits),
              1);
    EXPECT_EQ(NameOf(hits[0].collider), "Ball");
    EXPECT_NEAR(hits[0].normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(hits[0].centroid.y, 6.0f - 1.5f + 0.015f, 2e-3f);
    // Down onto the edge (skin 0.01): box against a chain's child.
    ASSERT_EQ(Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 1), 0.0f, Vector2f(0, -1), 10.0f, kAllLayers, -INFINITY,
                                   INFINITY, hits),
              1);
    EXPECT_EQ(NameOf(hits[0].collider), "Floor");
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hits[0].centroid.y, -3.0f + 0.5f + 0.005f, 2e-3f);
}

// Colliders at z = 1, 3 and 2 over the same point: a camera ray along +z
// from z = -10 meets them from the lowest z up, each at its own plane.
TEST_F(Physics2DQueryTest, ARayThroughTheWorldPlaneMeetsCollidersInDepthOrder)
{
    Box("One", 0, 0, 1);
    Box("Three", 0, 0, 3);
    Box("Two", 0.3f, 0, 2);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray3D {Vector3f(0.1f, 0, -10), Vector3f(0, 0, 2)}, INFINITY, kAllLayers,
                                              hits),
              3);
    EXPECT_EQ(Names(hits), Strings({"One", "Two", "Three"}));
    EXPECT_NEAR(hits[0].fraction, 11.0f, 1e-4f);
    EXPECT_NEAR(hits[2].fraction, 13.0f, 1e-4f);
    EXPECT_EQ(hits[1].point, Vector2f(0.1f, 0.0f));
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray3D {Vector3f(0.1f, 0, 10), Vector3f(0, 0, -1)}, 20.0f, kAllLayers, hits),
              3);
    EXPECT_EQ(Names(hits), Strings({"Three", "Two", "One"}));
    EXPECT_NEAR(hits[0].fraction, 7.0f / 20.0f, 1e-6f);
    // Short of the lowest plane; parallel to the world plane.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray3D {Vector3f(0.1f, 0, -10), Vector3f(0, 0, 1)}, 10.5f, kAllLayers, hits),
              0);
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray3D {Vector3f(-5, 0, 1), Vector3f(1, 0, 0)}, INFINITY, kAllLayers, hits),
              0);
    // Slanted: it crosses z = 1 at x = 1.1, outside One, and z = 3 at 3.1.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray3D {Vector3f(0.1f, 0, 0), Vector3f(1, 0, 1)}, INFINITY, kAllLayers, hits),
              0);
    RaycastHit2D first;
    EXPECT_EQ(Manager().GetRayIntersection(Ray3D {Vector3f(0.1f, 0, -10), Vector3f(0, 0, 1)}, INFINITY, kAllLayers,
                                           &first, 1),
              1);
    EXPECT_EQ(NameOf(first.collider), "One");
}
} // namespace physics2dtest
