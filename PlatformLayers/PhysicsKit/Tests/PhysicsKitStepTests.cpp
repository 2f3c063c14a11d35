// The kit's steps against hand values: a free fall, a box coming to rest on
// a plane with one touch-begin, sleeping and waking, kinematic targets, the
// zero-time step's reports, the group table and ignored pairs, per-contact
// materials, and two runs of one scene giving the same poses bit for bit.

#include <cmath>
#include <cstring>
#include <vector>

#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_step_tests
{
using namespace kittest;

// Every report the scene's sink gets, in order.
class ReportLog : public ContactReport
{
public:
    struct Entry
    {
        Actor* actors[2];
        uint32_t events;
        int points;
    };
    void OnContactNotify(const ContactPair& pair, uint32_t events) override
    {
        entries.push_back(Entry {{pair.actors[0], pair.actors[1]}, events, pair.pointCount});
        if (pair.pointCount)
            lastNormal = pair.points[0].normal;
    }
    int Count(uint32_t event) const
    {
        int n = 0;
        for (const Entry& entry : entries)
            n += (entry.events & event) ? 1 : 0;
        return n;
    }
    std::vector<Entry> entries;
    Vec3 lastNormal;
};

class KitStepTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        scene->SetActorGroupPairFlags(0, 0, kNotifyOnStartTouch | kNotifyOnEndTouch | kNotifyOnTouch);
        scene->SetUserContactReport(&log);
    }
    ReportLog log;
};

// Symplectic Euler, as the kit integrates: v_n = -g dt n, then
// y_n = y0 - g dt^2 n (n + 1) / 2.
TEST_F(KitStepTest, AFallFromRestFollowsVelocityThenPosition)
{
    const float g = 9.81f, dt = 0.02f, y0 = 10.0f;
    Actor* body = Box(At(0, y0, 0), 1.0f);
    Step(dt, 50);
    EXPECT_NEAR(body->GetLinearVelocity().y, -g * dt * 50.0f, 1e-4f);
    EXPECT_NEAR(body->GetGlobalPosition().y, y0 - g * dt * dt * 50.0f * 51.0f / 2.0f, 1e-4f);
    EXPECT_EQ(body->GetGlobalPosition().x, 0.0f);
}

TEST_F(KitStepTest, AUnitBoxComesToRestOnAPlaneWithinTheSkinWidthAndOneTouchBegin)
{
    sdk->SetParameter(kParamSkinWidth, 0.01f);
    Actor* ground = Ground();
    Actor* box = Box(At(0, 1.0f, 0), 1.0f);
    Step(0.02f, 150);
    const float y = box->GetGlobalPosition().y;
    EXPECT_LE(std::fabs(y - 0.5f), 0.01f) << y;
    EXPECT_EQ(log.Count(kNotifyOnStartTouch), 1);
    EXPECT_EQ(log.Count(kNotifyOnEndTouch), 0);
    ASSERT_FALSE(log.entries.empty());
    // The pair is (ground, box) in creation order; the normal points from
    // the box towards the ground.
    EXPECT_EQ(log.entries[0].actors[0], ground);
    EXPECT_EQ(log.entries[0].actors[1], box);
    EXPECT_GT(log.entries[0].points, 0);
    EXPECT_NEAR(log.lastNormal.y, -1.0f, 1e-4f);
    // At rest it sleeps: no more touch reports, and no touch-end either.
    EXPECT_TRUE(box->IsSleeping());
    log.entries.clear();
    Step(0.02f, 10);
    EXPECT_TRUE(log.entries.empty());
}

// The wake counter runs down only while the body is slower than both sleep
// velocities: 0.4 s at rest.
TEST_F(KitStepTest, ABodyAtRestSleepsWhenItsWakeCounterRunsOut)
{
    Actor* body = Body(At(0, 0, 0), 1.0f);
    body->RaiseBodyFlag(kBodyDisableGravity);
    EXPECT_FLOAT_EQ(body->GetWakeCounter(), 0.4f);
    Step(0.02f, 15);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_NEAR(body->GetWakeCounter(), 0.1f, 1e-4f);
    Step(0.02f, 7);
    EXPECT_TRUE(body->IsSleeping());
    body->WakeUp(1.0f);
    EXPECT_FALSE(body->IsSleeping());
    Step(0.02f, 30);
    EXPECT_FALSE(body->IsSleeping());
    // A moving body keeps the reset value.
    body->SetLinearVelocity(V(1, 0, 0));
    Step(0.02f, 60);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_NEAR(body->GetWakeCounter(), 0.4f, 1e-6f);
    body->PutToSleep();
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
}

TEST_F(KitStepTest, AKinematicTargetIsReachedInOneStepAndPushesABody)
{
    Ground();
    Actor* pusher = Box(At(-2, 0.5f, 0), 1.0f);
    pusher->RaiseBodyFlag(kBodyKinematic);
    Actor* box = Box(At(0, 0.5f, 0), 1.0f);
    Step(0.02f, 30);
    EXPECT_TRUE(box->IsSleeping());
    // 2.5 m/s for 0.6 s; the body it meets at x = -1 is woken and pushed.
    for (int i = 1; i <= 30; ++i)
    {
        pusher->MoveGlobalPosition(V(-2.0f + 0.05f * float(i), 0.5f, 0));
        Step();
        EXPECT_NEAR(pusher->GetGlobalPosition().x, -2.0f + 0.05f * float(i), 1e-5f);
    }
    EXPECT_NEAR(pusher->GetLinearVelocity().x, 2.5f, 1e-3f);
    EXPECT_FALSE(box->IsSleeping());
    EXPECT_GT(box->GetGlobalPosition().x, 0.45f);
    // Moving a body that is not kinematic is refused.
    const size_t before = output.reports.size();
    box->MoveGlobalPosition(V(0, 0, 0));
    EXPECT_EQ(output.reports.size(), before + 1);
}

// Simulate (0) detects contacts and reports them, and moves nothing.
TEST_F(KitStepTest, TheZeroTimeStepReportsTouchesAndMovesNothing)
{
    Actor* a = Box(At(0, 0, 0), 1.0f);
    Actor* b = Box(At(0.9f, 0, 0), 1.0f);
    Step(0.0f);
    EXPECT_EQ(log.Count(kNotifyOnStartTouch), 1);
    EXPECT_EQ(a->GetGlobalPosition().x, 0.0f);
    EXPECT_EQ(b->GetGlobalPosition().x, 0.9f);
    EXPECT_EQ(a->GetLinearVelocity().y, 0.0f);
    // Pulled apart, the next zero-time step reports the end.
    b->SetGlobalPosition(V(3, 0, 0));
    Step(0.0f);
    EXPECT_EQ(log.Count(kNotifyOnEndTouch), 1);
}

// Three boxes in groups 8, 9 and 0 dropped onto one resting in group 9:
// with the pair (8, 9) off the group-8 box falls through, the others rest on it.
TEST_F(KitStepTest, TheGroupTableAndIgnoredPairsLetShapesPass)
{
    scene->SetGroupCollisionFlag(8, 9, false);
    Ground();
    Box(At(0, 0.5f, 0), 1.0f, V(0.5f, 0.5f, 0.5f), 9);
    Box(At(5, 0.5f, 0), 1.0f, V(0.5f, 0.5f, 0.5f), 9);
    Step(0.02f, 20);
    Actor* passes = Box(At(0, 2.0f, 0), 1.0f, V(0.4f, 0.4f, 0.4f), 8);
    Actor* rests = Box(At(5, 2.0f, 0), 1.0f, V(0.4f, 0.4f, 0.4f), 0);
    Step(0.02f, 100);
    // Resting shapes sink into each other by half the skin width.
    EXPECT_NEAR(passes->GetGlobalPosition().y, 0.4f, 0.03f);
    EXPECT_NEAR(rests->GetGlobalPosition().y, 1.4f, 0.03f);

    // An ignored pair lets the resting box fall through as well.
    Actor* under = nullptr;
    for (int i = 0; i < scene->GetActorCount(); ++i)
        if (scene->GetActors()[i]->IsDynamic() && std::fabs(scene->GetActors()[i]->GetGlobalPosition().x - 5.0f) < 0.1f &&
            scene->GetActors()[i]->GetGlobalPosition().y < 0.6f)
            under = scene->GetActors()[i];
    ASSERT_NE(under, nullptr);
    scene->SetShapePairFlags(*rests->GetShapes()[0], *under->GetShapes()[0], kShapePairIgnore);
    rests->WakeUp();
    Step(0.02f, 100);
    EXPECT_NEAR(rests->GetGlobalPosition().y, 0.4f, 0.03f);
}

// A sphere of radius 0.5 dropped from 2 m: with restitution 1 on both
// materials it comes back up near where it started; with 0 it stays down.
TEST_F(KitStepTest, RestitutionCombinesPerContact)
{
    for (const float restitution : {1.0f, 0.0f})
    {
        MaterialDesc bouncy;
        bouncy.restitution = restitution;
        Material* material = scene->CreateMaterial(bouncy);
        ShapeDesc plane;
        plane.type = kShapePlane;
        plane.materialIndex = material->GetIndex();
        const ShapeDesc* groundShapes[] = {&plane};
        ActorDesc groundDesc;
        groundDesc.shapes = groundShapes;
        groundDesc.shapeCount = 1;
        Actor* ground = scene->CreateActor(groundDesc);
        ShapeDesc sphere;
        sphere.type = kShapeSphere;
        sphere.radius = 0.5f;
        sphere.materialIndex = material->GetIndex();
        const ShapeDesc* shapes[] = {&sphere};
        BodyDesc body;
        body.angularDamping = 0.0f;
        ActorDesc desc;
        desc.globalPose = At(0, 2.5f, 0);
        desc.body = &body;
        desc.shapes = shapes;
        desc.shapeCount = 1;
        Actor* ball = scene->CreateActor(desc);
        float highestAfterBounce = 0.0f;
        bool bounced = false;
        for (int i = 0; i < 150; ++i)
        {
            Step();
            if (ball->GetLinearVelocity().y > 0.0f)
                bounced = true;
            if (bounced)
                highestAfterBounce = std::max(highestAfterBounce, ball->GetGlobalPosition().y);
        }
        if (restitution > 0.0f)
            EXPECT_GT(highestAfterBounce, 2.2f);
        else
            EXPECT_LT(highestAfterBounce, 0.55f);
        scene->ReleaseActor(*ball);
        scene->ReleaseActor(*ground);
    }
}

// A box sliding at 2 m/s stops after v^2 / (2 mu g) (within 15%: the
// solver's friction is a little weaker at high mu); mu is the two
// materials' friction combined by the higher of their modes.
TEST_F(KitStepTest, FrictionCombinesByTheHigherMode)
{
    const struct
    {
        int boxMode;
        float mu;
    } cases[] = {{kCombineAverage, 0.4f}, {kCombineMin, 0.2f}, {kCombineMultiply, 0.12f}, {kCombineMax, 0.6f}};
    for (const auto& c : cases)
    {
        MaterialDesc floorMaterial, boxMaterial;
        floorMaterial.dynamicFriction = 0.6f;
        boxMaterial.dynamicFriction = 0.2f;
        boxMaterial.frictionCombineMode = c.boxMode;
        const uint16_t floorIndex = scene->CreateMaterial(floorMaterial)->GetIndex();
        const uint16_t boxIndex = scene->CreateMaterial(boxMaterial)->GetIndex();
        Actor* ground = Ground();
        ground->GetShapes()[0]->SetMaterial(floorIndex);
        Actor* box = Box(At(0, 0.5f, 0), 1.0f);
        box->GetShapes()[0]->SetMaterial(boxIndex);
        Step(0.02f, 10);
        box->SetLinearVelocity(V(2, 0, 0));
        const float start = box->GetGlobalPosition().x;
        Step(0.02f, 150);
        const float expected = 4.0f / (2.0f * c.mu * 9.81f);
        EXPECT_NEAR(box->GetGlobalPosition().x - start, expected, expected * 0.15f) << "mode " << c.boxMode;
        scene->ReleaseActor(*box);
        scene->ReleaseActor(*ground);
    }
}

// 500 boxes in a loose pile onto a plane, 1000 steps, twice: the same
// poses bit for bit.
TEST_F(KitStepTest, TwoRunsOfOneSceneGiveBitIdenticalPoses)
{
    auto run = [this]()
    {
        SceneDesc desc;
        desc.gravity = V(0, -9.81f, 0);
        Scene* own = sdk->CreateScene(desc);
        std::swap(own, scene);
        Ground();
        std::vector<Actor*> boxes;
        for (int i = 0; i < 500; ++i)
        {
            Pose pose = At(float(i % 10) * 1.1f + 0.01f * float(i % 7), 0.6f + float(i / 100) * 1.2f + float(i % 3) * 0.05f,
                           float((i / 10) % 10) * 1.1f);
            const float angle = 0.1f * float(i % 5);
            pose.rotation = Quat {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)};
            boxes.push_back(Box(pose, 1.0f + float(i % 4)));
        }
        Step(0.02f, 1000);
        std::vector<Pose> poses;
        for (Actor* box : boxes)
            poses.push_back(box->GetGlobalPose());
        std::swap(own, scene);
        sdk->ReleaseScene(*own);
        return poses;
    };
    const std::vector<Pose> first = run();
    const std::vector<Pose> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Pose)), 0);
    // They did fall and settle.
    EXPECT_LT(first[450].position.y, 6.0f);
}
} // namespace kit_step_tests
