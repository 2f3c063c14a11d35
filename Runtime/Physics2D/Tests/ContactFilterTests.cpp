// Which pairs may touch: the layer matrix, kinematic and static bodies, and
// the pairs scripts ignore.

#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
TEST_F(Physics2DTest, DynamicBodiesOnLayersSwitchedOffNeverTouch)
{
    m_Settings->IgnoreLayerCollision(8, 9, true);
    Rigidbody2D& upper = NewBox("Upper", Vector3f(0.0f, 0.5f, 0.0f));
    Rigidbody2D& lower = NewBox("Lower", Vector3f(0.0f, 0.0f, 0.0f));
    upper.GetGameObject().SetLayer(8);
    lower.GetGameObject().SetLayer(9);
    lower.SetGravityScale(0.0f);
    upper.SetGravityScale(0.0f);
    Collider2D* a = static_cast<Collider2D*>(upper.GetGameObject().QueryComponentByClassID(int(ClassID::Collider2D)));
    Collider2D* b = static_cast<Collider2D*>(lower.GetGameObject().QueryComponentByClassID(int(ClassID::Collider2D)));
    Step(20);
    // Overlapping by half a box, neither pushed.
    EXPECT_EQ(GetContactListener2D().FindRecord(a, b), nullptr);
    EXPECT_EQ(upper.GetPosition(), Vector2f(0.0f, 0.5f));
    EXPECT_EQ(lower.GetPosition(), Vector2f(0.0f, 0.0f));

    // The same two on layers that collide are pushed apart.
    upper.GetGameObject().SetLayer(10);
    Step(20);
    EXPECT_NE(GetContactListener2D().FindRecord(a, b), nullptr);
    EXPECT_GT(upper.GetPosition().y - lower.GetPosition().y, 0.9f);
}

TEST_F(Physics2DTest, AKinematicAndAStaticBodyTouchOnlyThroughASensor)
{
    BoxCollider2D& wall = NewGround("Wall", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    Rigidbody2D& mover = NewBox("Mover", Vector3f(0.5f, 0.0f, 0.0f));
    mover.SetIsKinematic(true);
    Collider2D* moverBox =
        static_cast<Collider2D*>(mover.GetGameObject().QueryComponentByClassID(int(ClassID::Collider2D)));
    Step(2);
    EXPECT_EQ(GetContactListener2D().FindRecord(&wall, moverBox), nullptr);

    moverBox->SetIsTrigger(true);
    Step(2);
    const Collision2DData* record = GetContactListener2D().FindRecord(&wall, moverBox);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isTrigger);

    // Two kinematic bodies: likewise only through a sensor.
    moverBox->SetIsTrigger(false);
    Rigidbody2D& other = NewBox("Other", Vector3f(0.5f, 0.5f, 0.0f));
    other.SetIsKinematic(true);
    Collider2D* otherBox =
        static_cast<Collider2D*>(other.GetGameObject().QueryComponentByClassID(int(ClassID::Collider2D)));
    Step(2);
    EXPECT_EQ(GetContactListener2D().FindRecord(otherBox, moverBox), nullptr);
    otherBox->SetIsTrigger(true);
    Step(2);
    EXPECT_NE(GetContactListener2D().FindRecord(otherBox, moverBox), nullptr);
}

TEST_F(Physics2DTest, IgnoredPairsDoNotTouchUntilTheyAreAllowedAgain)
{
    BoxCollider2D& floor = NewGround("Floor", Vector3f(0.0f, -0.5f, 0.0f), Vector2f(10.0f, 1.0f));
    Rigidbody2D& body = NewBox("Body", Vector3f(0.0f, 0.45f, 0.0f));
    Collider2D* box = static_cast<Collider2D*>(body.GetGameObject().QueryComponentByClassID(int(ClassID::Collider2D)));
    Physics2DManager& manager = *GetPhysics2DManager();
    manager.IgnoreCollision(box, &floor, true);
    EXPECT_TRUE(manager.GetIgnoreCollision(&floor, box));
    EXPECT_FALSE(manager.GetIgnoreCollision(box, box));
    EXPECT_FALSE(manager.GetIgnoreCollision(box, nullptr));
    Step(10);
    EXPECT_LT(body.GetPosition().y, 0.4f); // fell into the floor
    manager.IgnoreCollision(&floor, box, false);
    EXPECT_FALSE(manager.GetIgnoreCollision(box, &floor));
    // The refiltered proxies make the pair at the end of the next step; it
    // touches in the one after.
    Step(2);
    EXPECT_NE(GetContactListener2D().FindRecord(box, &floor), nullptr);

    // Deactivating the collider forgets its ignored pairs.
    manager.IgnoreCollision(box, &floor, true);
    body.GetGameObject().Deactivate();
    EXPECT_FALSE(manager.GetIgnoreCollision(box, &floor));
}
} // namespace physics2dtest
