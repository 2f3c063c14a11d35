// The six 2D messages through the fixed step's dispatch, received by a probe
// component: Enter once then Stay every step, no Stay for two sleeping
// bodies, no Exit for a disabled collider, nothing for a pair that touches
// and parts within one step, and Collision2D as each side sees it.

#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
namespace
{
Collider2D& ColliderOf(Rigidbody2D& body)
{
    return *static_cast<Collider2D*>(body.GetGameObject().QueryComponentByClassID(int(ClassID::Collider2D)));
}
} // namespace

TEST_F(Physics2DTest, ABoxRestingOnAnEdgeGetsEnterOnceThenStayEveryStep)
{
    EdgeCollider2D& floor = Add<EdgeCollider2D>(NewObject("Floor"));
    const Vector2f points[2] = {Vector2f(-5.0f, 0.0f), Vector2f(5.0f, 0.0f)};
    floor.SetPoints(points, 2);
    Rigidbody2D& box = NewBox("Box", Vector3f(0.0f, 0.52f, 0.0f));
    AddComponent(box.GetGameObject(), kProbeClassID);
    AddComponent(floor.GetGameObject(), kProbeClassID);

    Step(60);
    EXPECT_EQ(CountOf("OnCollisionEnter2D", "Box"), 1);
    EXPECT_EQ(CountOf("OnCollisionEnter2D", "Floor"), 1);
    EXPECT_EQ(CountOf("OnCollisionExit2D", "Box"), 0);
    // Enter came first, in the first step; then one Stay a step, also once
    // the box sleeps on the static edge.
    ASSERT_FALSE(Deliveries().empty());
    EXPECT_EQ(Deliveries().front().message, "OnCollisionEnter2D");
    EXPECT_EQ(CountOf("OnCollisionStay2D", "Box"), 59);
    Deliveries().clear();
    Step(5);
    EXPECT_EQ(CountOf("OnCollisionStay2D", "Box"), 5);
    EXPECT_EQ(CountOf("OnCollisionStay2D", "Floor"), 5);
    EXPECT_TRUE(box.IsSleeping());

    // The edge has no rigid body: the box sees none, a normal from the edge
    // up toward the box, and the edge sees the mirror.
    for (const Delivery& delivery : Deliveries())
    {
        if (delivery.receiver == "Box")
        {
            EXPECT_EQ(delivery.otherBody, nullptr);
            EXPECT_EQ(delivery.other, "Floor");
            EXPECT_NEAR(delivery.normal.y, 1.0f, 1e-5f);
        }
        else
        {
            EXPECT_EQ(delivery.otherBody, &box);
            EXPECT_NEAR(delivery.normal.y, -1.0f, 1e-5f);
        }
    }
}

TEST_F(Physics2DTest, CollisionSeenByEachSideHasTheOthersBodyTheNormalTowardItAndItsRelativeVelocity)
{
    Rigidbody2D& left = NewBox("Left", Vector3f(-1.0f, 0.0f, 0.0f));
    Rigidbody2D& right = NewBox("Right", Vector3f(1.0f, 0.0f, 0.0f));
    for (Rigidbody2D* body : {&left, &right})
    {
        body->SetGravityScale(0.0f);
        body->SetAngularDrag(0.0f);
        AddComponent(body->GetGameObject(), kProbeClassID);
    }
    left.SetVelocity(Vector2f(3.0f, 0.0f));
    right.SetVelocity(Vector2f(-1.0f, 0.0f));
    for (int i = 0; i < 30 && Deliveries().empty(); ++i)
        Step();
    ASSERT_EQ(CountOf("OnCollisionEnter2D", "Left"), 1);
    ASSERT_EQ(CountOf("OnCollisionEnter2D", "Right"), 1);
    for (const Delivery& delivery : Deliveries())
    {
        const bool isLeft = delivery.receiver == "Left";
        // Velocities at the first point as pre-solved, before the solver
        // changed them: (3, 0) and (-1, 0).
        EXPECT_EQ(delivery.otherBody, isLeft ? &right : &left);
        EXPECT_EQ(delivery.other, isLeft ? "Right" : "Left");
        EXPECT_NEAR(delivery.normal.x, isLeft ? -1.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(delivery.normal.y, 0.0f, 1e-5f);
        EXPECT_NEAR(delivery.relativeVelocity.x, isLeft ? 4.0f : -4.0f, 1e-5f);
        EXPECT_NEAR(delivery.relativeVelocity.y, 0.0f, 1e-5f);
        EXPECT_EQ(delivery.points, 2);
    }
}

TEST_F(Physics2DTest, TwoSleepingBodiesGetNoStayButOneSleepingOnAStaticColliderDoes)
{
    NewGround("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector2f(10.0f, 1.0f));
    Rigidbody2D& lower = NewBox("Lower", Vector3f(0.0f, 0.51f, 0.0f));
    Rigidbody2D& upper = NewBox("Upper", Vector3f(0.0f, 1.53f, 0.0f));
    AddComponent(lower.GetGameObject(), kProbeClassID);
    AddComponent(upper.GetGameObject(), kProbeClassID);
    for (int i = 0; i < 400 && !(lower.IsSleeping() && upper.IsSleeping()); ++i)
        Step();
    ASSERT_TRUE(lower.IsSleeping());
    ASSERT_TRUE(upper.IsSleeping());

    Deliveries().clear();
    Step(10);
    int fromGround = 0, fromUpper = 0;
    for (const Delivery& delivery : Deliveries())
    {
        if (delivery.receiver != "Lower" || delivery.message != "OnCollisionStay2D")
            continue;
        fromGround += delivery.other == "Ground";
        fromUpper += delivery.other == "Upper";
    }
    EXPECT_EQ(fromGround, 10);
    EXPECT_EQ(fromUpper, 0);
    EXPECT_EQ(CountOf("OnCollisionStay2D", "Upper"), 0);
}

TEST_F(Physics2DTest, DisablingATouchingColliderSendsNoExitToEitherSide)
{
    BoxCollider2D& ground = NewGround("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector2f(10.0f, 1.0f));
    Rigidbody2D& box = NewBox("Box", Vector3f(0.0f, 0.5f, 0.0f));
    AddComponent(box.GetGameObject(), kProbeClassID);
    AddComponent(ground.GetGameObject(), kProbeClassID);
    Step(5);
    ASSERT_EQ(CountOf("OnCollisionEnter2D", "Box"), 1);
    ColliderOf(box).SetEnabled(false);
    EXPECT_EQ(ColliderOf(box).GetShapeCount(), 0);
    Step(5);
    EXPECT_EQ(CountOf("OnCollisionExit2D", "Box"), 0);
    EXPECT_EQ(CountOf("OnCollisionExit2D", "Ground"), 0);
    EXPECT_EQ(GetContactListener2D().GetRecordCount(), 0u);

    // Enabled again it touches anew: Enter, and later, moved away, Exit.
    box.SetPosition(Vector2f(0.0f, 0.5f));
    ColliderOf(box).SetEnabled(true);
    Step(3);
    EXPECT_EQ(CountOf("OnCollisionEnter2D", "Box"), 2);
    box.SetPosition(Vector2f(0.0f, 5.0f));
    Step(2);
    EXPECT_EQ(CountOf("OnCollisionExit2D", "Box"), 1);
    EXPECT_EQ(CountOf("OnCollisionExit2D", "Ground"), 1);
}

// A body put against a static box at the start of a step begins touching it
// in that step's collision pass and leaves it within the same step on its
// way into a wall (the time-of-impact pass moves it away first): neither
// Enter nor Exit for that pair, while the wall it reaches gets Enter.
TEST_F(Physics2DTest, APairThatTouchesAndPartsWithinOneStepSendsNothing)
{
    CountingListener counting;
    World().SetContactListener(&counting);
    BoxCollider2D& post = NewGround("Post", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    BoxCollider2D& wall = NewGround("Wall", Vector3f(1.5f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    Rigidbody2D& fast = NewBox("Fast", Vector3f(0.0f, 20.0f, 0.0f), Vector2f(0.2f, 0.2f));
    AddComponent(fast.GetGameObject(), kProbeClassID);
    fast.SetGravityScale(0.0f);
    Step();
    ASSERT_EQ(counting.begins, 0);

    fast.SetPosition(Vector2f(0.595f, 0.0f));
    fast.SetVelocity(Vector2f(20.0f, 0.0f));
    Step();
    EXPECT_EQ(counting.begins, 2); // the post, then the wall
    EXPECT_EQ(counting.ends, 1);   // the post again
    EXPECT_EQ(GetContactListener2D().FindRecord(&post, &ColliderOf(fast)), nullptr);
    EXPECT_EQ(CountOf("OnCollisionEnter2D", "Fast"), 1);
    for (const Delivery& delivery : Deliveries())
        EXPECT_EQ(delivery.other, "Wall") << delivery.message;
    (void)wall;
}

TEST_F(Physics2DTest, ATriggerPairGetsTriggerMessagesWithTheOtherCollider)
{
    BoxCollider2D& zone = NewGround("Zone", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(2.0f, 2.0f));
    zone.SetIsTrigger(true);
    AddComponent(zone.GetGameObject(), kProbeClassID);
    Rigidbody2D& ball = NewBox("Ball", Vector3f(0.0f, 0.5f, 0.0f), Vector2f(0.2f, 0.2f));
    AddComponent(ball.GetGameObject(), kProbeClassID);
    ball.SetGravityScale(0.0f);
    Step(3);
    EXPECT_EQ(CountOf("OnTriggerEnter2D", "Ball"), 1);
    EXPECT_EQ(CountOf("OnTriggerEnter2D", "Zone"), 1);
    EXPECT_EQ(CountOf("OnTriggerStay2D", "Ball"), 2);
    ball.SetPosition(Vector2f(0.0f, 10.0f));
    Step(2);
    EXPECT_EQ(CountOf("OnTriggerExit2D", "Ball"), 1);
    for (const Delivery& delivery : Deliveries())
        EXPECT_EQ(delivery.other, delivery.receiver == "Ball" ? "Zone" : "Ball");
}
} // namespace physics2dtest
