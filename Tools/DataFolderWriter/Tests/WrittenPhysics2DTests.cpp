// The description's rigidbody2d and collider2d statements: what they give
// the described game object, and the lines they refuse. (A game written
// from them and played: Tools/Tests/Physics2DGame.)

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Gives short description texts to ReadGameDescription and checks the DataFolderDescription it
// fills, purely in memory: no data folder is written and no engine class is started. The accepted
// texts are checked twice over, once through the object's ordered component list and once through
// the fields kept in physics2d for its body, colliders and joints. The refused texts sit in a
// table, each with the complete message it must produce. A test asserts that reading succeeded
// before it looks inside the description.
TEST(WrittenPhysics2D, StatementsGiveTheObjectItsBodyAndCollidersInOrder)
{
    DataFolderDescription description;
    std::string error;
    // Fatal on purpose: the checks below index scenes[0] and gameObjects[0], which need not exist
    // after a refused text. The reader's own message is printed on failure.
    ASSERT_TRUE(ReadGameDescription("scene mainData\n"
                                    "object A\n"
                                    "  rigidbody2d mass 2 gravityscale 0 kinematic interpolate sleep asleep continuous\n"
                                    "  collider2d box size 3 1 center 0 -0.5 trigger\n"
                                    "  collider2d circle radius 0.25\n"
                                    "  collider2d edge points 0 0 1 0 2 1\n",
                                    "/tmp", description, error))
        << error;
    const GameObjectDescription& object = description.scenes[0].gameObjects[0];
    // The vectors compare in order, so the ids must follow the statements: body, box, circle,
    // edge. Colliders also have a list of their own, counted without the body: the box is
    // component 1 but colliders[0].
    EXPECT_EQ(object.components, std::vector<int>({int(ClassID::Rigidbody2D), int(ClassID::BoxCollider2D),
                                                   int(ClassID::CircleCollider2D), int(ClassID::EdgeCollider2D)}));
    const WrittenRigidbody2D& body = object.physics2d.rigidbody;
    EXPECT_EQ(body.mass, 2.0f);
    EXPECT_EQ(body.gravityScale, 0.0f);
    EXPECT_TRUE(body.kinematic);
    EXPECT_EQ(body.interpolation, 1);
    // 'sleep' takes the one word after it, and 'asleep' is kept as 2. 'continuous' is then read as
    // an option of its own.
    EXPECT_EQ(body.sleepMode, 2);
    EXPECT_TRUE(body.continuous);
    ASSERT_EQ(object.physics2d.colliders.size(), 3u);
    // Exact float comparison works here because 3, 1, -0.5 and 0.25 all have exact binary forms. A
    // value such as 0.1 would need the same float literal on both sides.
    EXPECT_EQ(object.physics2d.colliders[0].size, Vector2f(3.0f, 1.0f));
    EXPECT_EQ(object.physics2d.colliders[0].center, Vector2f(0.0f, -0.5f));
    EXPECT_TRUE(object.physics2d.colliders[0].trigger);
    EXPECT_EQ(object.physics2d.colliders[1].radius, 0.25f);
    // The flat numbers are taken two at a time as x and y: 0 0 1 0 2 1 becomes (0,0), (1,0),
    // (2,1).
    EXPECT_EQ(object.physics2d.colliders[2].points,
              std::vector<Vector2f>({Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 1)}));
}

TEST(WrittenPhysics2D, PolygonPathsAndJointsTakeTheirKindsOptions)
{
    DataFolderDescription description;
    std::string error;
    // The text has no object B, yet it must be accepted: reading keeps a joint's 'connected' as a
    // name and doesn't require that object to be there.
    ASSERT_TRUE(ReadGameDescription("scene mainData\n"
                                    "object A\n"
                                    "  rigidbody2d\n"
                                    "  collider2d polygon points 0 0 2 0 0 2 points 5 5 6 5 6 6 trigger\n"
                                    "  joint2d hinge connected B anchor 0 1 connectedanchor 2 3 limits -30 30 "
                                    "motor 90 100 collideconnected\n"
                                    "  joint2d distance distance 2 maxdistanceonly\n"
                                    "  joint2d wheel connected B angle 45 frequency 3 damping 0.5\n",
                                    "/tmp", description, error))
        << error;
    const GameObjectDescription& object = description.scenes[0].gameObjects[0];
    EXPECT_EQ(object.components,
              std::vector<int>({int(ClassID::Rigidbody2D), int(ClassID::PolygonCollider2D), int(ClassID::HingeJoint2D),
                                int(ClassID::DistanceJoint2D), int(ClassID::WheelJoint2D)}));
    const WrittenCollider2D& polygon = object.physics2d.colliders[0];
    // Each 'points' word opens a new path, so the twelve numbers give two triangles and not one
    // outline of six points. The word 'trigger' ends the second list and still counts as an
    // option.
    ASSERT_EQ(polygon.paths.size(), 2u);
    EXPECT_EQ(polygon.paths[1], std::vector<Vector2f>({Vector2f(5, 5), Vector2f(6, 5), Vector2f(6, 6)}));
    EXPECT_TRUE(polygon.trigger);
    ASSERT_EQ(object.physics2d.joints.size(), 3u);
    const WrittenJoint2D& hinge = object.physics2d.joints[0];
    EXPECT_EQ(hinge.connected, "B");
    EXPECT_EQ(hinge.anchor, Vector2f(0, 1));
    EXPECT_EQ(hinge.connectedAnchor, Vector2f(2, 3));
    EXPECT_TRUE(hinge.hasLimits);
    EXPECT_EQ(hinge.lower, -30.0f);
    // 'motor 90 100' is a speed and then a force, so the force is the second number.
    EXPECT_EQ(hinge.motorForce, 100.0f);
    EXPECT_TRUE(hinge.collideConnected);
    EXPECT_TRUE(object.physics2d.joints[1].maxDistanceOnly);
    // In 'distance distance 2' the first word is the joint's kind and the second its option.
    EXPECT_EQ(object.physics2d.joints[1].distance, 2.0f);
    EXPECT_EQ(object.physics2d.joints[2].angle, 45.0f);
    EXPECT_EQ(object.physics2d.joints[2].damping, 0.5f);
}

TEST(WrittenPhysics2D, WrongStatementsNameTheirLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"scene mainData\nrigidbody2d\n", "line 2: 'rigidbody2d' belongs to a game object"},
        {"scene mainData\nobject A\n  collider2d\n", "line 3: 'collider2d' needs its kind"},
        {"scene mainData\nobject A\n  collider2d capsule\n",
         "line 3: a 2D collider is 'box', 'circle', 'edge' or 'polygon'"},
        {"scene mainData\nobject A\n  collider2d polygon points 0 0 1 0\n",
         "line 3: a polygon's 'points' are at least three pairs of numbers"},
        {"scene mainData\nobject A\n  joint2d\n", "line 3: 'joint2d' needs its kind"},
        {"scene mainData\nobject A\n  joint2d rope\n",
         "line 3: a 2D joint is 'distance', 'spring', 'hinge', 'slider' or 'wheel'"},
        {"scene mainData\nobject A\n  joint2d hinge distance 2\n",
         "line 3: a hinge joint's options are 'connected' with a game object's name, 'anchor' and 'connectedanchor' "
         "with two numbers, 'collideconnected', 'limits' with two numbers, 'motor' with a speed and a force"},
        {"scene mainData\nobject A\n  joint2d spring limits 1\n",
         "line 3: a spring joint's options are 'connected' with a game object's name, 'anchor' and 'connectedanchor' "
         "with two numbers, 'collideconnected', 'distance' with a number, 'frequency' and 'damping' with a number"},
        {"scene mainData\nobject A\n  collider2d edge points 1 2\n",
         "line 3: an edge's 'points' are at least two pairs of numbers"},
        {"scene mainData\nobject A\n  collider2d circle size 1 1\n",
         "line 3: a 2D collider's options are 'trigger', 'center' with two numbers (box and circle), 'size' with two "
         "(box), 'radius' with one (circle) and 'points' with pairs (edge, polygon)"},
        {"scene mainData\nobject A\n  rigidbody2d mass heavy\n", "line 3: 'mass' needs a number"},
        {"scene mainData\nobject A\n  rigidbody2d sleep deeply\n",
         "line 3: a 2D rigid body's options are 'mass', 'drag', 'angulardrag' and 'gravityscale' with a number, "
         "'kinematic', 'fixedangle', 'interpolate', 'extrapolate', 'continuous' and 'sleep' with 'never', 'awake' or "
         "'asleep'"},
    };
    for (const auto& c : cases)
    {
        // Both are made anew for each case, so nothing read or reported for an earlier text can
        // reach the next one.
        DataFolderDescription description;
        std::string error;
        // Non-fatal checks let the remaining cases run after a failure, and the printed text tells
        // which one it was.
        EXPECT_FALSE(ReadGameDescription(c.text, "/tmp", description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
