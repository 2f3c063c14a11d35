// The polygon colliders: convex pieces against hand-worked areas and
// coverage (the tessellation may cut a region into any number of pieces, so
// the tests check what the pieces cover, their sizes and their areas), the
// path mapping, the regular polygons, and the stored form typed by hand.

#include <cmath>

#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PolygonTessellator2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
namespace
{
// The area the collider's fixtures cover (each piece's own area: pieces
// never overlap) and the largest corner count of a piece.
struct PieceSummary
{
    float area = 0.0f;
    int largest = 0;
    int pieces = 0;
    int bodies = 0;
};

PieceSummary Summarise(const Collider2D& collider)
{
    PieceSummary summary;
    const b2Body* first = nullptr;
    for (int i = 0; i < collider.GetShapeCount(); ++i)
    {
        const b2Fixture* fixture = collider.GetShape(i);
        EXPECT_EQ(fixture->GetShape()->GetType(), b2Shape::e_polygon);
        const b2PolygonShape& polygon = static_cast<const b2PolygonShape&>(*fixture->GetShape());
        b2MassData mass;
        polygon.ComputeMass(&mass, 1.0f);
        summary.area += mass.mass;
        summary.largest = std::max(summary.largest, polygon.m_count);
        ++summary.pieces;
        if (fixture->GetBody() != first)
        {
            first = fixture->GetBody();
            ++summary.bodies;
        }
    }
    return summary;
}

Polygon2D::Path MakePath(std::initializer_list<Vector2f> points)
{
    Polygon2D::Path path(kMemDefault);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

// The shoelace area of a closed path.
double PathArea(const Polygon2D::Path& path)
{
    double twice = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return std::fabs(twice) * 0.5;
}

// A star of `count` points whose radius alternates between two values: far
// from convex, every other corner reflex.
Polygon2D::Path Star(int count, float outer, float inner)
{
    Polygon2D::Path path(kMemDefault);
    for (int i = 0; i < count; ++i)
    {
        const double angle = 2.0 * M_PI * double(i) / double(count);
        const float r = (i % 2) ? inner : outer;
        path.push_back(Vector2f(float(r * std::cos(angle)), float(r * std::sin(angle))));
    }
    return path;
}
} // namespace

TEST_F(Physics2DTest, TheDefaultPentagonGivesConvexPiecesOnOneBodyCoveringItsArea)
{
    Kavio::GameObject& go = NewObject("Pentagon", Vector3f(3.0f, -1.0f, 0.0f));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    ASSERT_EQ(polygon.GetPolygon().GetPathCount(), 1);
    const Polygon2D::Path& path = polygon.GetPolygon().GetPath(0);
    ASSERT_EQ(path.size(), 5u);
    // Clockwise from (0, 1): point i at angle i x 72 degrees from the y axis.
    for (int i = 0; i < 5; ++i)
    {
        const double angle = double(i) * 2.0 * M_PI / 5.0;
        EXPECT_NEAR(path[size_t(i)].x, std::sin(angle), 1e-6) << i;
        EXPECT_NEAR(path[size_t(i)].y, std::cos(angle), 1e-6) << i;
    }
    EXPECT_EQ(path[0], Vector2f(0.0f, 1.0f));

    const PieceSummary summary = Summarise(polygon);
    ASSERT_GE(summary.pieces, 1);
    EXPECT_LE(summary.pieces, 3);
    EXPECT_LE(summary.largest, 8);
    EXPECT_EQ(summary.bodies, 1);
    EXPECT_EQ(polygon.GetShape(0)->GetBody(), body.GetBody());
    EXPECT_NEAR(summary.area, 2.5 * std::sin(72.0 * M_PI / 180.0), 1e-5);
    // The mass is the rigid body's own, not the area's.
    EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), 1.0f);
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(3.0f, -0.05f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(3.0f, 0.05f)));
}

TEST_F(Physics2DTest, PathsThatEncloseNothingBuildNoFixture)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(NewObject("Flat"));
    ASSERT_GT(polygon.GetShapeCount(), 0);
    const Vector2f line[4] = {Vector2f(0, 0), Vector2f(1, 1), Vector2f(2, 2), Vector2f(3, 3)};
    polygon.SetPoints(line, 4);
    EXPECT_EQ(polygon.GetShapeCount(), 0);

    // A first path of two points: nothing at all, whatever comes after it.
    polygon.SetPathCount(2);
    polygon.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(1, 0)}));
    polygon.SetPath(1, Star(100, 2.0f, 1.0f));
    EXPECT_EQ(polygon.GetPolygon().GetTotalPointCount(), 102);
    EXPECT_EQ(polygon.GetShapeCount(), 0);
    // No path at all.
    polygon.SetPathCount(0);
    EXPECT_EQ(polygon.GetShapeCount(), 0);
    // Points closer than 0.005 make a path too small for any piece.
    polygon.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(0, 0.001f)}));
    EXPECT_EQ(polygon.GetShapeCount(), 0);
}

// Squares [0, 2] x [0, 2] and [1, 3] x [1, 3]: by the odd rule their
// overlap [1, 2] x [1, 2] is a hole, so the pieces cover 4 + 4 - 2 x 1 = 6.
TEST_F(Physics2DTest, TwoOverlappingPathsLeaveTheirOverlapEmpty)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(NewObject("Squares"));
    polygon.SetPathCount(2);
    polygon.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 2), Vector2f(0, 2)}));
    // The second one clockwise: the rule ignores the direction.
    polygon.SetPath(1, MakePath({Vector2f(1, 1), Vector2f(1, 3), Vector2f(3, 3), Vector2f(3, 1)}));
    const PieceSummary summary = Summarise(polygon);
    EXPECT_NEAR(summary.area, 6.0f, 1e-4f);
    EXPECT_LE(summary.largest, 8);
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(1.5f, 1.5f)));
    for (auto [x, y] : {std::pair {0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, 1.5f}, {2.5f, 2.5f}, {2.5f, 1.5f}, {1.5f, 2.5f}})
        EXPECT_TRUE(polygon.OverlapPoint(Vector2f(x, y))) << x << ", " << y;
}

TEST_F(Physics2DTest, ATenThousandPointPathGivesPiecesOfAtMostEightCoveringItsArea)
{
    const Polygon2D::Path star = Star(10000, 1000.0f, 900.0f);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(NewObject("Star"));
    polygon.SetPath(0, star);
    const PieceSummary summary = Summarise(polygon);
    ASSERT_GT(summary.pieces, 0);
    EXPECT_LE(summary.largest, 8);
    EXPECT_NEAR(summary.area / PathArea(star), 1.0, 1e-4);
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(0.0f, 0.0f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0.0f, 1001.0f)));

    // The tessellator's own output: every element has 3 to 8 corners.
    PolygonTessellator2D tessellator;
    tessellator.AddContour(star.data(), int(star.size()));
    const int elements = tessellator.Tessellate(8);
    ASSERT_GT(elements, 0);
    for (int e = 0; e < elements; ++e)
    {
        int corners = 0;
        while (corners < 8 && tessellator.GetElements()[e * 8 + corners] != PolygonTessellator2D::kUndefinedIndex)
            ++corners;
        EXPECT_GE(corners, 3) << e;
    }
}

TEST_F(Physics2DTest, AFarOrNonFinitePointDropsItsWholePath)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(NewObject("Far"));
    polygon.SetPathCount(2);
    polygon.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 2), Vector2f(0, 2)}));
    polygon.SetPath(1, MakePath({Vector2f(5, 0), Vector2f(2000000, 0), Vector2f(6, 1)}));
    EXPECT_NEAR(Summarise(polygon).area, 4.0f, 1e-4f);
    polygon.SetPath(1, MakePath({Vector2f(5, 0), Vector2f(std::nanf(""), 0), Vector2f(6, 1), Vector2f(5, 1)}));
    EXPECT_NEAR(Summarise(polygon).area, 4.0f, 1e-4f);
    polygon.SetPath(1, MakePath({Vector2f(5, 0), Vector2f(6, 0), Vector2f(6, 1), Vector2f(5, 1)}));
    EXPECT_NEAR(Summarise(polygon).area, 5.0f, 1e-4f);
}

TEST_F(Physics2DTest, PathMappingUsesTheWholeMatrixAndSkipsPointsTooCloseToTheLast)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = 1.0f;
    matrix.Get(1, 3) = 2.0f;
    const Polygon2D::Path path = MakePath({Vector2f(0, 0), Vector2f(0.004f, 0), Vector2f(1, 0), Vector2f(1, 0.006f)});
    Vector2f out[4];
    ASSERT_EQ(TransformPolygonPath(path, matrix, out), 3);
    EXPECT_EQ(out[0], Vector2f(1.0f, 2.0f));
    EXPECT_EQ(out[1], Vector2f(2.0f, 2.0f));
    EXPECT_FLOAT_EQ(out[2].y, 2.006f);
    // The third row counts too: z of 1000000 with x and y near the origin
    // lies too far out.
    matrix.Get(2, 3) = 1000000.0f;
    matrix.Get(0, 3) = 1000.0f;
    EXPECT_EQ(TransformPolygonPath(path, matrix, out), 0);
}

TEST_F(Physics2DTest, RegularPolygonsRunClockwiseFromTheTopCorner)
{
    Polygon2D polygon;
    MakeRegularPolygonPath(4, Vector2f(2.0f, 1.0f), Vector2f(1.0f, 1.0f), polygon);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    const Vector2f expected[4] = {Vector2f(1, 2), Vector2f(3, 1), Vector2f(1, 0), Vector2f(-1, 1)};
    ASSERT_EQ(polygon.GetPath(0).size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(polygon.GetPath(0)[size_t(i)].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(polygon.GetPath(0)[size_t(i)].y, expected[i].y, 1e-6f) << i;
    }

    PolygonCollider2D& collider = Add<PolygonCollider2D>(NewObject("Hexagon"));
    collider.CreatePrimitive(6, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(collider.GetPolygon().GetTotalPointCount(), 6);
    EXPECT_NEAR(Summarise(collider).area, 1.5 * std::sqrt(3.0), 1e-5);
}

TEST_F(Physics2DTest, APolygonFitsTheGameObjectsBoundsOrTheDefault)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(NewObject("Plain"));
    polygon.SetPathCount(0);
    polygon.ResetWithContext();
    ASSERT_EQ(polygon.GetPolygon().GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPolygon().GetPath(0).size(), 5u);
    EXPECT_EQ(polygon.GetPolygon().GetPath(0)[0], Vector2f(0.0f, 1.0f));
}

// Collider2D's part (game object (0, 0), m_Enabled and padding, material
// (0, 0), trigger byte and padding), then m_Poly: path count, per path its
// point count and the points.
TEST_F(Physics2DTest, AStoredPolygonColliderReadsInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        PolygonCollider2D& polygon = *static_cast<PolygonCollider2D*>(
            Object::Produce(ClassID::PolygonCollider2D, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<UInt8> bytes = Bytes({0, 0}, bigEndian);
        bytes.insert(bytes.end(), {1, 0, 0, 0});
        const std::vector<UInt8> material = Bytes({0, 0}, bigEndian);
        bytes.insert(bytes.end(), material.begin(), material.end());
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        // Two paths: a triangle (0, 0), (1, 0), (0, 2) and one point (-1, 0.5).
        const std::vector<UInt8> paths = Bytes({2, 3, 0, 0, 0x3F800000, 0, 0, 0x40000000, 1, 0xBF800000, 0x3F000000},
                                               bigEndian);
        bytes.insert(bytes.end(), paths.begin(), paths.end());
        ASSERT_TRUE(ReadInByteOrder(polygon, bytes, bigEndian));
        ASSERT_EQ(polygon.GetPolygon().GetPathCount(), 2);
        const Polygon2D::Path& triangle = polygon.GetPolygon().GetPath(0);
        ASSERT_EQ(triangle.size(), 3u);
        EXPECT_EQ(triangle[1], Vector2f(1.0f, 0.0f));
        EXPECT_EQ(triangle[2], Vector2f(0.0f, 2.0f));
        ASSERT_EQ(polygon.GetPolygon().GetPath(1).size(), 1u);
        EXPECT_EQ(polygon.GetPolygon().GetPath(1)[0], Vector2f(-1.0f, 0.5f));
    }
}
} // namespace physics2dtest
