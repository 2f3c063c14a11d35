// Trigger shapes and the reports of a step: a ball falling through a static
// trigger enters, stays and leaves; trigger pairs follow the actors' kinds
// (no static pair, a kinematic trigger meets a static shape), the group
// table and ignored pairs, per child of a compound whose other child still
// collides; a pair that touches and parts within one step reports both.

#include <algorithm>
#include <cmath>
#include <vector>

#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_trigger_tests
{
using namespace kittest;

class TriggerLog : public TriggerReport
{
public:
    struct Entry
    {
        Shape* trigger;
        Shape* other;
        uint32_t status;
    };
    void OnTrigger(Shape& trigger, Shape& other, uint32_t status) override
    {
        entries.push_back(Entry {&trigger, &other, status});
    }
    int Count(uint32_t status) const
    {
        return int(std::count_if(entries.begin(), entries.end(), [status](const Entry& e) { return e.status == status; }));
    }
    std::vector<Entry> entries;
};

class ContactLog : public ContactReport
{
public:
    void OnContactNotify(const ContactPair& pair, uint32_t events) override
    {
        this->events.push_back(events);
        actors.push_back({pair.actors[0], pair.actors[1]});
    }
    std::vector<uint32_t> events;
    std::vector<std::pair<Actor*, Actor*>> actors;
};

class KitTriggerTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        sdk->SetParameter(kParamSkinWidth, 0.01f);
        scene->SetUserTriggerReport(&triggers);
        scene->SetUserContactReport(&contacts);
        scene->SetActorGroupPairFlags(0, 0, kNotifyOnStartTouch | kNotifyOnEndTouch | kNotifyOnTouch);
    }
    static ShapeDesc BoxShape(Vec3 halfExtents, bool trigger, Vec3 at = V(0, 0, 0), uint16_t group = 0)
    {
        ShapeDesc shape;
        shape.dimensions = halfExtents;
        shape.localPose.position = at;
        shape.group = group;
        if (trigger)
            shape.flags |= kShapeTrigger;
        return shape;
    }
    Actor* Make(std::vector<ShapeDesc> shapes, const Pose& pose, const BodyDesc* body)
    {
        std::vector<const ShapeDesc*> pointers;
        for (const ShapeDesc& shape : shapes)
            pointers.push_back(&shape);
        ActorDesc actor;
        actor.globalPose = pose;
        actor.body = body;
        actor.shapes = pointers.data();
        actor.shapeCount = int(pointers.size());
        Actor* made = scene->CreateActor(actor);
        if (made && body)
            made->UpdateMassFromShapes(0.0f, body->mass);
        return made;
    }
    TriggerLog triggers;
    ContactLog contacts;
};

TEST_F(KitTriggerTest, ABallFallingThroughAStaticTriggerEntersStaysAndLeaves)
{
    Actor* zone = Make({BoxShape(V(2, 0.5f, 2), true)}, At(0, 0, 0), nullptr);
    BodyDesc body;
    Actor* ball = Box(At(0, 2, 0), 1.0f, V(0.1f, 0.1f, 0.1f));
    (void)body;
    int steps = 0;
    while (triggers.Count(kShapeTriggerOnLeave) == 0 && steps < 200)
    {
        Step();
        ++steps;
    }
    ASSERT_FALSE(triggers.entries.empty());
    EXPECT_EQ(triggers.Count(kShapeTriggerOnEnter), 1);
    EXPECT_EQ(triggers.Count(kShapeTriggerOnLeave), 1);
    EXPECT_GT(triggers.Count(kShapeTriggerOnStay), 1);
    EXPECT_EQ(triggers.entries.front().status, uint32_t(kShapeTriggerOnEnter));
    EXPECT_EQ(triggers.entries.back().status, uint32_t(kShapeTriggerOnLeave));
    EXPECT_EQ(triggers.entries.front().trigger, zone->GetShapes()[0]);
    EXPECT_EQ(triggers.entries.front().other, ball->GetShapes()[0]);
    // The ball fell freely through it: it met nothing.
    EXPECT_TRUE(contacts.events.empty());
    EXPECT_LT(ball->GetLinearVelocity().y, -9.81f * 0.02f * float(steps) + 0.01f);
    // A trigger reports only the events its flags ask for.
    triggers.entries.clear();
    zone->GetShapes()[0]->SetFlag(kShapeTriggerOnStay, false);
    ball->SetGlobalPosition(V(0, 0, 0));
    ball->SetLinearVelocity(V(0, 0, 0));
    Step(0.02f, 3);
    EXPECT_EQ(triggers.Count(kShapeTriggerOnEnter), 1);
    EXPECT_EQ(triggers.Count(kShapeTriggerOnStay), 0);
}

TEST_F(KitTriggerTest, TriggerPairsFollowTheActorsKindsGroupsAndIgnoredPairs)
{
    scene->SetGravity(V(0, 0, 0));
    // A static trigger over a static box: no pair.
    Make({BoxShape(V(1, 1, 1), true)}, At(0, 0, 0), nullptr);
    Make({BoxShape(V(0.2f, 0.2f, 0.2f), false)}, At(0, 0, 0), nullptr);
    // A kinematic trigger over a static box: a pair.
    BodyDesc kinematic;
    kinematic.flags |= kBodyKinematic;
    Actor* mover = Make({BoxShape(V(1, 1, 1), true)}, At(10, 0, 0), &kinematic);
    Actor* post = Make({BoxShape(V(0.2f, 0.2f, 0.2f), false)}, At(10, 0, 0), nullptr);
    Step();
    ASSERT_EQ(triggers.entries.size(), 1u);
    EXPECT_EQ(triggers.entries[0].trigger, mover->GetShapes()[0]);
    EXPECT_EQ(triggers.entries[0].other, post->GetShapes()[0]);
    // Groups that do not collide, or an ignored pair, end it.
    triggers.entries.clear();
    scene->SetGroupCollisionFlag(0, 0, false);
    Step();
    EXPECT_EQ(triggers.Count(kShapeTriggerOnLeave), 1);
    scene->SetGroupCollisionFlag(0, 0, true);
    Step();
    EXPECT_EQ(triggers.Count(kShapeTriggerOnEnter), 1);
    scene->SetShapePairFlags(*mover->GetShapes()[0], *post->GetShapes()[0], kShapePairIgnore);
    Step();
    EXPECT_EQ(triggers.Count(kShapeTriggerOnLeave), 2);
    // Two triggers never pair.
    triggers.entries.clear();
    Actor* second = Make({BoxShape(V(1, 1, 1), true)}, At(20, 0, 0), &kinematic);
    Make({BoxShape(V(1, 1, 1), true)}, At(20, 0, 0), nullptr);
    Step(0.02f, 2);
    EXPECT_TRUE(triggers.entries.empty());
    // A released shape's pair ends without a report.
    second->SetGlobalPosition(V(10, 0, 0));
    scene->SetShapePairFlags(*mover->GetShapes()[0], *post->GetShapes()[0], 0);
    Step();
    ASSERT_FALSE(triggers.entries.empty());
    triggers.entries.clear();
    scene->ReleaseActor(*post);
    Step();
    EXPECT_TRUE(triggers.entries.empty());
}

// A body of two children: a solid box resting on a plane and a trigger box
// reaching into it. The solid child rests; the trigger child reports the
// plane, until their groups are kept apart.
TEST_F(KitTriggerTest, ATriggerChildOfACompoundReportsWhileItsSolidSiblingRests)
{
    Actor* ground = Ground();
    BodyDesc body;
    Actor* made = Make({BoxShape(V(0.5f, 0.5f, 0.5f), false), BoxShape(V(0.2f, 0.5f, 0.2f), true, V(0, -0.6f, 0), 3)},
                       At(0, 0.5f, 0), &body);
    Step(0.02f, 50);
    EXPECT_NEAR(made->GetGlobalPosition().y, 0.5f, 0.01f);
    EXPECT_EQ(triggers.Count(kShapeTriggerOnEnter), 1);
    EXPECT_EQ(triggers.entries.front().trigger, made->GetShapes()[1]);
    EXPECT_EQ(triggers.entries.front().other, ground->GetShapes()[0]);
    // The trigger carries no mass: the body's centre is the solid box's.
    EXPECT_NEAR(made->GetCMassLocalPosition().y, 0.0f, 1e-5f);
    scene->SetGroupCollisionFlag(3, 0, false);
    made->WakeUp();
    Step(0.02f, 5);
    EXPECT_EQ(triggers.entries.back().status, uint32_t(kShapeTriggerOnLeave));
    EXPECT_NEAR(made->GetGlobalPosition().y, 0.5f, 0.01f);
}

// Two boxes overlapping by 1 cm pushed apart at 2 m/s each: the step's
// collision detection finds them touching and its motion parts them.
TEST_F(KitTriggerTest, APairTouchingAndPartingInOneStepReportsBeginAndEndTogether)
{
    scene->SetGravity(V(0, 0, 0));
    Actor* left = Box(At(-0.495f, 0, 0), 1.0f);
    Actor* right = Box(At(0.495f, 0, 0), 1.0f);
    left->SetLinearVelocity(V(-2, 0, 0));
    right->SetLinearVelocity(V(2, 0, 0));
    Step();
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], uint32_t(kNotifyOnStartTouch | kNotifyOnEndTouch));
    EXPECT_EQ(contacts.actors[0].first, left);
    EXPECT_NEAR(left->GetLinearVelocity().x, -2.0f, 1e-5f);
    Step(0.02f, 3);
    EXPECT_EQ(contacts.events.size(), 1u);
}
} // namespace kit_trigger_tests
