// The description's rigidbody2d and collider2d statements: what they give
// the described game object, and the lines they refuse. (A game written
// from them and played: Tools/Tests/Physics2DGame.)

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
TEST(WrittenPhysics2D, StatementsGiveTheObjectItsBodyAndCollidersInOrder)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription("scene mainData\n"
                                    "object A\n"
                                    "  rigidbody2d mass 2 gravityscale 0 kinematic interpolate sleep asleep continuous\n"
                                    "  collider2d box size 3 1 center 0 -0.5 trigger\n"
                                    "  collider2d circle radius 0.25\n"
                                    "  collider2d edge points 0 0 1 0 2 1\n",
                                    "/tmp", description, error))
        << error;
    const GameObjectDescription& object = description.scenes[0].gameObjects[0];
    EXPECT_EQ(object.components, std::vector<int>({int(ClassID::Rigidbody2D), int(ClassID::BoxCollider2D),
                                                   int(ClassID::CircleCollider2D), int(ClassID::EdgeCollider2D)}));
    const WrittenRigidbody2D& body = object.physics2d.rigidbody;
    EXPECT_EQ(body.mass, 2.0f);
    EXPECT_EQ(body.gravityScale, 0.0f);
    EXPECT_TRUE(body.kinematic);
    EXPECT_EQ(body.interpolation, 1);
    EXPECT_EQ(body.sleepMode, 2);
    EXPECT_TRUE(body.continuous);
    ASSERT_EQ(object.physics2d.colliders.size(), 3u);
    EXPECT_EQ(object.physics2d.colliders[0].size, Vector2f(3.0f, 1.0f));
    EXPECT_EQ(object.physics2d.colliders[0].center, Vector2f(0.0f, -0.5f));
    EXPECT_TRUE(object.physics2d.colliders[0].trigger);
    EXPECT_EQ(object.physics2d.colliders[1].radius, 0.25f);
    EXPECT_EQ(object.physics2d.colliders[2].points,
              std::vector<Vector2f>({Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 1)}));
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
        {"scene mainData\nobject A\n  collider2d polygon\n", "line 3: a 2D collider is 'box', 'circle' or 'edge'"},
        {"scene mainData\nobject A\n  collider2d edge points 1 2\n",
         "line 3: an edge's 'points' are at least two pairs of numbers"},
        {"scene mainData\nobject A\n  collider2d circle size 1 1\n",
         "line 3: a 2D collider's options are 'trigger', 'center' with two numbers (box and circle), 'size' with two "
         "(box), 'radius' with one (circle) and 'points' with pairs (edge)"},
        {"scene mainData\nobject A\n  rigidbody2d mass heavy\n", "line 3: 'mass' needs a number"},
        {"scene mainData\nobject A\n  rigidbody2d sleep deeply\n",
         "line 3: a 2D rigid body's options are 'mass', 'drag', 'angulardrag' and 'gravityscale' with a number, "
         "'kinematic', 'fixedangle', 'interpolate', 'extrapolate', 'continuous' and 'sleep' with 'never', 'awake' or "
         "'asleep'"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, "/tmp", description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
