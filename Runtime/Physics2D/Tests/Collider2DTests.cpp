// The colliders' shapes against hand-worked corners and radii, their clamps,
// the material values, and their stored forms typed by hand.

#include "Runtime/Physics2D/PolygonShape2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
namespace
{
// The polygon's vertices in world space.
std::vector<b2Vec2> WorldVertices(const b2Fixture& fixture)
{
    // The cast is unchecked, so the fixture passed in must hold a polygon shape. Its vertices are
    // local to the fixture's body, which is why the loop takes each one through the body's
    // transform.
    const b2PolygonShape& polygon = static_cast<const b2PolygonShape&>(*fixture.GetShape());
    std::vector<b2Vec2> points;
    for (int i = 0; i < polygon.m_count; ++i)
        points.push_back(b2Mul(fixture.GetBody()->GetTransform(), polygon.m_vertices[i]));
    return points;
}

// Matches by position and not by index, because the library orders a polygon's vertices itself and
// a mirrored box reverses its winding. Each axis has its own tolerance of 1e-5, and a NaN
// coordinate matches nothing.
bool HasVertex(const std::vector<b2Vec2>& points, float x, float y)
{
    for (const b2Vec2& p : points)
        if (std::fabs(p.x - x) < 1e-5f && std::fabs(p.y - y) < 1e-5f)
            return true;
    return false;
}
} // namespace

// The clamp keeps the stored size positive, but a square of side 0.0001 is still too small for a
// polygon; the validation test below rejects the same square. The collider then lives on with no
// fixtures, so code that calls GetShape(0) has to check the count first.
TEST_F(Physics2DTest, ABoxOfSizeZeroStoresTheMinimumAndBuildsNoFixture)
{
    BoxCollider2D& box = Add<BoxCollider2D>(NewObject("Flat"));
    EXPECT_EQ(box.GetShapeCount(), 1);
    box.SetSize(Vector2f(0.0f, 0.0f));
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 0.0001f));
    EXPECT_EQ(box.GetShapeCount(), 0);
    // Each component is clamped on its own: the NaN width becomes the minimum while the valid
    // height of 2 is kept. Were the NaN stored, the comparison would fail, since NaN equals
    // nothing.
    box.SetSize(Vector2f(std::nanf(""), 2.0f));
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 2.0f));
}

TEST_F(Physics2DTest, ANegativeScaleMirrorsTheBoxAndAStaticBoxBakesItsPlacement)
{
    Kavio::GameObject& go = NewObject("Mirrored", Vector3f(3.0f, 1.0f, 0.0f));
    // The scale is set before the collider exists, so the first fixture is already built mirrored.
    go.QueryTransform()->SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    box.SetCenter(Vector2f(1.0f, 0.0f));
    ASSERT_EQ(box.GetShapeCount(), 1);
    EXPECT_TRUE(box.IsAttachedToGroundBody());
    // Local corners x 0.5 .. 1.5 mirror to -1.5 .. -0.5, then move by (3, 1).
    const std::vector<b2Vec2> corners = WorldVertices(*box.GetShape(0));
    // Four vertices and four distinct expected corners together make the match exact. In y the
    // unit box spans -0.5 to 0.5, which the move by 1 turns into 0.5 to 1.5.
    ASSERT_EQ(corners.size(), 4u);
    for (auto [x, y] : {std::pair {1.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 1.5f}, {1.5f, 1.5f}})
        EXPECT_TRUE(HasVertex(corners, x, y)) << x << ", " << y;
    // The bounds are the corners, without the polygon skin.
    const AABB bounds = box.GetBounds();
    // The centre is (1.5 + 2.5) / 2 = 2 and the half-width (2.5 - 1.5) / 2 = 0.5. The tolerance is
    // tight enough that a polygon skin added to the extents would fail here.
    EXPECT_NEAR(bounds.GetCenter().x, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().x, 0.5f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().y, 0.5f, 1e-5f);

    // On its own rigid body only the lossy scale is baked in.
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    // A fixture belongs to one library body for its whole life, so moving from the ground body to
    // this one needs a new fixture. That is why the shape is fetched again below and nothing
    // obtained earlier is reused.
    ASSERT_EQ(box.GetAttachedRigidbody(), &body);
    const b2PolygonShape& local = static_cast<const b2PolygonShape&>(*box.GetShape(0)->GetShape());
    // The start values lie outside the expected range on the opposite sides, so the first vertex
    // replaces both. Had the position still been baked in, the result would be 1.5 to 2.5 and not
    // -1.5 to -0.5.
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i < local.m_count; ++i)
    {
        lowest = std::min(lowest, local.m_vertices[i].x);
        highest = std::max(highest, local.m_vertices[i].x);
    }
    EXPECT_FLOAT_EQ(lowest, -1.5f);
    EXPECT_FLOAT_EQ(highest, -0.5f);
}

// A circle cannot become an ellipse, so one factor has to serve both axes: with scale (2, 0.5) the
// radius is 2 * 0.75 = 1.5, not 0.375. Unlike the flattened box, a circle scaled to zero keeps its
// fixture, at the minimum radius.
TEST_F(Physics2DTest, ACircleTakesTheLargerScaleAndAZeroScaleGivesTheMinimumRadius)
{
    Kavio::GameObject& go = NewObject("Round");
    go.QueryTransform()->SetLocalScale(Vector3f(2.0f, 0.5f, 1.0f));
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    circle.SetRadius(0.75f);
    ASSERT_EQ(circle.GetShapeCount(), 1);
    EXPECT_FLOAT_EQ(circle.GetShape(0)->GetShape()->m_radius, 2.0f * 0.75f);
    go.QueryTransform()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    ASSERT_EQ(circle.GetShapeCount(), 1);
    EXPECT_EQ(circle.GetShape(0)->GetShape()->m_radius, 0.0001f);
    // The stored radius has the same lower limit as the scaled one and an upper limit of 1000000.
    // Both are applied when the value is set, so the getter returns the clamped number.
    circle.SetRadius(-3.0f);
    EXPECT_EQ(circle.GetRadius(), 0.0001f);
    circle.SetRadius(5e6f);
    EXPECT_EQ(circle.GetRadius(), 1000000.0f);
}

TEST_F(Physics2DTest, EdgePointsTooCloseTogetherAreDroppedAndTooFewPointsChangeNothing)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>(NewObject("Line"));
    const Vector2f points[3] = {Vector2f(0.0f, 0.0f), Vector2f(0.001f, 0.0f), Vector2f(1.0f, 0.0f)};
    ASSERT_TRUE(edge.SetPoints(points, 3));
    // The stored list keeps the three points as given; dropping happens only while the chain is
    // built. The second point lies 0.001 from the first and is skipped, which leaves a chain of
    // two vertices.
    EXPECT_EQ(edge.GetPoints().size(), 3u);
    ASSERT_EQ(edge.GetShapeCount(), 1);
    const b2ChainShape& chain = static_cast<const b2ChainShape&>(*edge.GetShape(0)->GetShape());
    ASSERT_EQ(chain.m_count, 2);
    EXPECT_EQ(chain.m_vertices[0], b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(chain.m_vertices[1], b2Vec2(1.0f, 0.0f));

    b2Fixture* before = edge.GetShape(0);
    const Vector2f one[1] = {Vector2f(5.0f, 5.0f)};
    // One point cannot form an edge, so the call returns false before it touches the stored points
    // or the fixture.
    EXPECT_FALSE(edge.SetPoints(one, 1));
    EXPECT_EQ(edge.GetPoints().size(), 3u);
    EXPECT_EQ(edge.GetShape(0), before);

    // A chain edge is hit from both sides.
    Rigidbody2D& from = NewBox("Above", Vector3f(0.5f, 0.3f, 0.0f), Vector2f(0.2f, 0.2f));
    Rigidbody2D& below = NewBox("Below", Vector3f(0.5f, -0.3f, 0.0f), Vector2f(0.2f, 0.2f));
    // Reversed gravity makes this box rise into the edge from below while the other falls onto it.
    // Both start at x 0.5, the middle of the edge, and 0.3 away from it, so one that passed
    // through would end on the wrong side of y = 0.
    below.SetGravityScale(-1.0f);
    Step(40);
    EXPECT_GT(from.GetPosition().y, 0.05f);
    EXPECT_LT(below.GetPosition().y, -0.05f);
}

TEST_F(Physics2DTest, MaterialsAreClampedAndGiveTheFixturesTheirValues)
{
    PhysicsMaterial2D& material =
        *static_cast<PhysicsMaterial2D*>(Object::Produce(ClassID::PhysicsMaterial2D, 0, kMemBaseObject, kCreateObjectDefault));
    // Reset supplies the defaults read next, friction 0.4 and bounciness 0.
    material.Reset();
    EXPECT_EQ(material.GetFriction(), 0.4f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);
    material.SetFriction(250000.0f);
    material.SetBounciness(1.5f);
    EXPECT_EQ(material.GetFriction(), 100000.0f);
    EXPECT_EQ(material.GetBounciness(), 1.0f);
    material.SetFriction(-1.0f);
    material.SetBounciness(-1.0f);
    EXPECT_EQ(material.GetFriction(), 0.0f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);

    material.SetFriction(0.7f);
    material.SetBounciness(0.25f);
    // This collider has no material and the settings have no default yet, so its fixture gets the
    // same 0.4 and 0 as a freshly reset material.
    BoxCollider2D& plain = NewGround("Plain", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(plain.GetShape(0)->GetFriction(), 0.4f);
    EXPECT_EQ(plain.GetShape(0)->GetRestitution(), 0.0f);
    EXPECT_FLOAT_EQ(plain.GetShape(0)->GetDensity(), 1.0f);

    // The settings' default material, then the collider's own.
    m_Settings->SetDefaultMaterial(PPtr<PhysicsMaterial2D>(&material));
    // Friction and restitution are copied when a fixture is made, so the size change is here to
    // force a new one that picks up the default material.
    plain.SetSize(Vector2f(2.0f, 1.0f));
    EXPECT_FLOAT_EQ(plain.GetShape(0)->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(plain.GetShape(0)->GetRestitution(), 0.25f);
    // Changing the material leaves the fixtures as they were made.
    material.SetFriction(0.1f);
    EXPECT_FLOAT_EQ(plain.GetShape(0)->GetFriction(), 0.7f);
}

TEST_F(Physics2DTest, PolygonValidationRejectsDegenerateAndOversizedPointSets)
{
    const Vector2f square[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    EXPECT_TRUE(IsValidPolygonShape2D(square, 4));
    const Vector2f clockwise[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
    // Winding does not matter: the same square listed clockwise is accepted too.
    EXPECT_TRUE(IsValidPolygonShape2D(clockwise, 4));
    const Vector2f line[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 0)};
    EXPECT_FALSE(IsValidPolygonShape2D(line, 3));
    // Points within sqrt(0.0025) = 0.05 of a kept one are welded away.
    const Vector2f welded[4] = {Vector2f(0, 0), Vector2f(0.04f, 0), Vector2f(0, 0.04f), Vector2f(1, 1)};
    // The second and third points lie 0.04 from the first and are welded into it. That leaves (0,
    // 0) and (1, 1), fewer than the three a polygon needs.
    EXPECT_FALSE(IsValidPolygonShape2D(welded, 4));
    const Vector2f tiny[4] = {Vector2f(0, 0), Vector2f(0.0001f, 0), Vector2f(0.0001f, 0.0001f), Vector2f(0, 0.0001f)};
    EXPECT_FALSE(IsValidPolygonShape2D(tiny, 4));
    // The count alone rejects this, although the two points belong to the valid square.
    EXPECT_FALSE(IsValidPolygonShape2D(square, 2));
    Vector2f nine[9];
    // Nine points about 40 degrees apart on the unit circle are some 0.68 from their neighbours,
    // so none is welded away. The set fails because the library allows at most eight vertices in a
    // polygon.
    for (int i = 0; i < 9; ++i)
        nine[i] = Vector2f(std::cos(float(i) * 0.698f), std::sin(float(i) * 0.698f));
    EXPECT_FALSE(IsValidPolygonShape2D(nine, 9));
    const Vector2f nan[3] = {Vector2f(0, 0), Vector2f(std::nanf(""), 0), Vector2f(0, 1)};
    EXPECT_FALSE(IsValidPolygonShape2D(nan, 3));
}

// Stored forms typed from the field lists, after the Component (or Behaviour:
// m_Enabled byte, padding) part, whose game object reference is (file id,
// path id) = (0, 0).
TEST_F(Physics2DTest, StoredCollidersBodiesAndMaterialsReadInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // Rigidbody2D: mass 2, drag 0.5, angular drag 1, gravity scale -1,
        // then five bytes (fixed angle, kinematic, interpolate 2, sleep 0,
        // continuous) and three of padding.
        Rigidbody2D& body = *static_cast<Rigidbody2D*>(
            Object::Produce(ClassID::Rigidbody2D, 0, kMemBaseObject, kCreateObjectDefault));
        // The words are the bit patterns of the floats, for example 0x40000000 for 2.0, and the
        // first two zeros are the game object reference. The flags are appended one by one because
        // single bytes have no byte order.
        std::vector<UInt8> bytes = Bytes({0, 0, 0x40000000, 0x3F000000, 0x3F800000, 0xBF800000}, bigEndian);
        for (UInt8 b : {1, 1, 2, 0, 1, 0, 0, 0})
            bytes.push_back(b);
        ASSERT_TRUE(ReadInByteOrder(body, bytes, bigEndian));
        EXPECT_EQ(body.GetMass(), 2.0f);
        EXPECT_EQ(body.GetDrag(), 0.5f);
        EXPECT_EQ(body.GetAngularDrag(), 1.0f);
        EXPECT_EQ(body.GetGravityScale(), -1.0f);
        EXPECT_TRUE(body.GetFixedAngle());
        EXPECT_TRUE(body.GetIsKinematic());
        // These are the enum values kExtrapolate, kNeverSleep and kContinuous. The getters answer
        // from the stored fields, so no library body is needed to check them.
        EXPECT_EQ(body.GetInterpolation(), 2);
        EXPECT_EQ(body.GetSleepMode(), 0);
        EXPECT_EQ(body.GetCollisionDetectionMode(), 1);

        // BoxCollider2D: enabled, material (0, 0), a trigger, size (2, 3),
        // centre (-1, 0.5).
        const std::vector<UInt8> enabled = {1, 0, 0, 0};
        // Builds the part the three colliders share: 8 bytes of game object reference, 4 for
        // enabled, 8 of material reference and 4 for the trigger flag, 24 in total. The collider's
        // own fields follow, so the box with its four floats takes 40 bytes.
        const auto colliderBytes = [&](std::vector<uint32_t> fields)
        {
            std::vector<UInt8> out = Bytes({0, 0}, bigEndian);
            out.insert(out.end(), enabled.begin(), enabled.end());
            const std::vector<UInt8> material = Bytes({0, 0}, bigEndian);
            out.insert(out.end(), material.begin(), material.end());
            out.insert(out.end(), {1, 0, 0, 0});
            const std::vector<UInt8> rest = Bytes(fields, bigEndian);
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        };
        BoxCollider2D& box = *static_cast<BoxCollider2D*>(
            Object::Produce(ClassID::BoxCollider2D, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ReadInByteOrder(box, colliderBytes({0x40000000, 0x40400000, 0xBF800000, 0x3F000000}), bigEndian));
        EXPECT_TRUE(box.GetIsTrigger());
        EXPECT_EQ(box.GetSize(), Vector2f(2.0f, 3.0f));
        EXPECT_EQ(box.GetCenter(), Vector2f(-1.0f, 0.5f));

        // CircleCollider2D: radius 0.25, centre (4, -2).
        CircleCollider2D& circle = *static_cast<CircleCollider2D*>(
            Object::Produce(ClassID::CircleCollider2D, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ReadInByteOrder(circle, colliderBytes({0x3E800000, 0x40800000, 0xC0000000}), bigEndian));
        EXPECT_EQ(circle.GetRadius(), 0.25f);
        EXPECT_EQ(circle.GetCenter(), Vector2f(4.0f, -2.0f));

        // EdgeCollider2D: three points (0, 0), (1, 2), (3, -1).
        EdgeCollider2D& edge = *static_cast<EdgeCollider2D*>(
            Object::Produce(ClassID::EdgeCollider2D, 0, kMemBaseObject, kCreateObjectDefault));
        // The leading 3 is the point count, stored as an integer ahead of the x, y pairs, so three
        // points take seven words.
        ASSERT_TRUE(ReadInByteOrder(edge, colliderBytes({3, 0, 0, 0x3F800000, 0x40000000, 0x40400000, 0xBF800000}),
                                    bigEndian));
        EXPECT_EQ(edge.GetPoints(), std::vector<Vector2f>({Vector2f(0, 0), Vector2f(1, 2), Vector2f(3, -1)}));

        // PhysicsMaterial2D: the name "Ice" (length, bytes, padding), then
        // friction 0.05 and bounciness 0.75.
        PhysicsMaterial2D& material = *static_cast<PhysicsMaterial2D*>(
            Object::Produce(ClassID::PhysicsMaterial2D, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<UInt8> named = Bytes({3}, bigEndian);
        // The zero is padding, not a terminator counted in the length: 3 characters and 1 byte
        // bring the floats back to a multiple of four, at offset 8.
        named.insert(named.end(), {'I', 'c', 'e', 0});
        const std::vector<UInt8> values = Bytes({0x3D4CCCCD, 0x3F400000}, bigEndian);
        named.insert(named.end(), values.begin(), values.end());
        ASSERT_TRUE(ReadInByteOrder(material, named, bigEndian));
        EXPECT_STREQ(material.GetName(), "Ice");
        // Exact comparison works because 0x3D4CCCCD is the float nearest to 0.05, the same value
        // the literal has.
        EXPECT_EQ(material.GetFriction(), 0.05f);
        EXPECT_EQ(material.GetBounciness(), 0.75f);
    }
}
} // namespace physics2dtest
