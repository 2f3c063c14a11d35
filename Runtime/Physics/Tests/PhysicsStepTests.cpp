// The fixed step and what surrounds it, against hand values: falling bodies
// written back to their transforms, interpolation (lerp and slerp at t from
// the single-precision times) and extrapolation, sleeping bodies left alone,
// nested bodies written after their parents, the depth limit, and the
// restore of simulated poses at the first fixed step of a frame.

#include <cmath>

#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace physics_step_tests
{
using namespace physicstest;

const float kG = 9.81f;
const float kDt = 0.02f;

// Velocity first, then position: y_n = y0 - g dt^2 n (n + 1) / 2.
float FallenHeight(float y0, int n)
{
    return y0 - kG * kDt * kDt * float(n) * float(n + 1) / 2.0f;
}

TEST_F(PhysicsTest, FallingBodiesAreWrittenBackToTheirTransformsEachFixedStep)
{
    Rigidbody& a = NewBody("A", Vector3f(0, 10, 0));
    Rigidbody& b = NewBody("B", Vector3f(3, 20, -1), 4.0f);
    FixedSteps(50);
    EXPECT_NEAR(TransformOf(a).GetPosition().y, FallenHeight(10.0f, 50), 1e-4f);
    EXPECT_NEAR(TransformOf(b).GetPosition().y, FallenHeight(20.0f, 50), 1e-4f);
    EXPECT_EQ(TransformOf(b).GetPosition().x, 3.0f);
    EXPECT_NEAR(a.GetVelocity().y, -kG * kDt * 50.0f, 1e-4f);
}

// The interpolated pose sits between the pose before the last step and the
// simulated one, at t = (now - fixed) / dt with both times first rounded to
// single precision.
TEST_F(PhysicsTest, AnInterpolatedBodyShowsLerpAndSlerpAtTheFractionOfTheStep)
{
    m_Time.fixed = 100.0;
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetInterpolation(1);
    body.SetAngularDrag(0.0f);
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    FixedSteps(3);
    const Vector3f before = body.GetPosition();
    const Quaternionf beforeRotation = body.GetRotation();
    FixedSteps(1);
    const Vector3f after = body.GetPosition();
    const Quaternionf afterRotation = body.GetRotation();
    m_Time.active = m_Time.fixed + 0.0131;
    const float t = (float(m_Time.active) - float(m_Time.fixed)) / kDt;
    ASSERT_GT(t, 0.6f);
    ASSERT_LT(t, 0.7f);
    manager->Interpolate();
    const Vector3f shown = TransformOf(body).GetPosition();
    const Vector3f expected = LerpVector3f(before, after, t);
    EXPECT_NEAR(shown.y, expected.y, 1e-5f);
    const Quaternionf rotation = TransformOf(body).GetRotation();
    const Quaternionf expectedRotation = Slerp(beforeRotation, afterRotation, t);
    EXPECT_NEAR(rotation.y, expectedRotation.y, 1e-5f);
    EXPECT_NEAR(rotation.w, expectedRotation.w, 1e-5f);
    // The kit keeps the simulated pose.
    EXPECT_EQ(body.GetPosition().y, after.y);

    // At the step itself t is 0 (the previous pose); past it, clamped at 1.
    m_Time.active = m_Time.fixed;
    manager->Interpolate();
    EXPECT_NEAR(TransformOf(body).GetPosition().y, before.y, 1e-5f);
    m_Time.active = m_Time.fixed + 1.0;
    manager->Interpolate();
    EXPECT_NEAR(TransformOf(body).GetPosition().y, after.y, 1e-5f);

    // The first fixed step of the next frame shows the simulated pose again.
    CallFrameHook(kFrameHookPhysicsFirstFixedStep);
    EXPECT_EQ(TransformOf(body).GetPosition().y, after.y);
}

TEST_F(PhysicsTest, AnExtrapolatedBodyMovesOnByItsVelocities)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetInterpolation(2);
    body.SetAngularDrag(0.0f);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, 3));
    FixedSteps(2);
    const float diff = 0.01f;
    m_Time.active = m_Time.fixed + double(diff);
    const float realDiff = float(m_Time.active) - float(m_Time.fixed);
    manager->Interpolate();
    EXPECT_NEAR(TransformOf(body).GetPosition().x, body.GetPosition().x + realDiff, 1e-5f);
    const float half = 3.0f * realDiff * 0.5f;
    const Quaternionf expected = Quaternionf(0, 0, std::sin(half), std::cos(half)) * body.GetRotation();
    EXPECT_NEAR(TransformOf(body).GetRotation().z, expected.z, 1e-5f);
    EXPECT_NEAR(TransformOf(body).GetRotation().w, expected.w, 1e-5f);
}

// A teleported interpolated body keeps the teleported pose on screen until
// the next fixed step.
TEST_F(PhysicsTest, ATeleportedBodyKeepsItsPoseUntilTheNextStep)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetInterpolation(1);
    FixedSteps(2);
    body.SetPosition(Vector3f(5, 5, 5));
    TransformOf(body).SetPositionAndRotationSilently(Vector3f(5, 5, 5), Quaternionf());
    m_Time.active = m_Time.fixed + 0.01;
    manager->Interpolate();
    EXPECT_EQ(TransformOf(body).GetPosition().x, 5.0f);
    FixedSteps(1);
    EXPECT_NE(body.GetInterpolationNode()->skip, 1);
}

TEST_F(PhysicsTest, ASleepingBodyIsNeitherWrittenBackNorInterpolated)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 10, 0));
    body.SetInterpolation(1);
    FixedSteps(2);
    body.GetActor()->PutToSleep();
    // Moved without telling anyone: only a write-back would move it back.
    TransformOf(body).SetPositionAndRotationSilently(Vector3f(7, 7, 7), Quaternionf());
    FixedSteps(3);
    EXPECT_EQ(TransformOf(body).GetPosition().x, 7.0f);
    m_Time.active = m_Time.fixed + 0.01;
    manager->Interpolate();
    EXPECT_EQ(TransformOf(body).GetPosition().x, 7.0f);
    EXPECT_TRUE(body.GetActor()->IsSleeping());
}

// Written parent first, the child's world pose is its own simulated pose;
// written the other way round the parent's move would carry the child off.
TEST_F(PhysicsTest, ANestedBodyIsWrittenAfterItsParent)
{
    Rigidbody& parent = NewBody("Parent", Vector3f(0, 10, 0));
    Rigidbody& child = NewBody("Child", Vector3f(2, 10, 0), 1.0f, &parent.GetGameObject());
    // The child is pushed sideways, the parent falls.
    child.SetUseGravity(false);
    child.SetVelocity(Vector3f(1, 0, 0));
    FixedSteps(10);
    EXPECT_NEAR(TransformOf(child).GetPosition().x, child.GetPosition().x, 1e-5f);
    EXPECT_NEAR(TransformOf(child).GetPosition().y, child.GetPosition().y, 1e-5f);
    EXPECT_NEAR(TransformOf(child).GetPosition().y, 10.0f, 1e-5f);
    EXPECT_NEAR(TransformOf(parent).GetPosition().y, FallenHeight(10.0f, 10), 1e-4f);
}

TEST_F(PhysicsTest, BodiesDeeperThan62LevelsShareTheLastBucketWithAnError)
{
    Kavio::GameObject* parent = nullptr;
    for (int depth = 0; depth < 63; ++depth)
    {
        Kavio::GameObject* go = CreateGameObject("Link", "Transform", nullptr);
        if (parent)
            go->QueryTransform()->SetParent(parent->QueryTransform());
        parent = go;
    }
    // Depth 62: no error; depth 63: the error, and the body is still stepped.
    NewBody("AtDepth63", Vector3f(0, 10, 0), 1.0f, parent->QueryTransform()->GetParent()->GetGameObjectPtr());
    EXPECT_EQ(m_Log.Count("Too deep hierarchy"), 0u);
    Rigidbody& deep = NewBody("Deeper", Vector3f(0, 10, 0), 1.0f, parent);
    EXPECT_GE(m_Log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
    FixedSteps(5);
    EXPECT_NEAR(TransformOf(deep).GetPosition().y, FallenHeight(10.0f, 5), 1e-4f);
}

// A kinematic body moved by its transform is not written back in the step
// where its target came from the transform, and pushes the body it meets
// (put at each new pose and sent there, it pushes by the overlap alone).
TEST_F(PhysicsTest, AKinematicBodyMovedByItsTransformIsNotWrittenBackAndPushes)
{
    Ground();
    Rigidbody& pusher = NewBody("Pusher", Vector3f(-2, 0.5f, 0));
    AddBox(pusher);
    pusher.SetIsKinematic(true);
    Rigidbody& box = NewBody("Box", Vector3f(0, 0.5f, 0));
    AddBox(box);
    for (int i = 1; i <= 30; ++i)
    {
        TransformOf(pusher).SetPosition(Vector3f(-2.0f + 0.05f * float(i), 0.5f, 0));
        EXPECT_TRUE(pusher.IsKinematicDriven());
        FixedSteps(1);
        EXPECT_NEAR(TransformOf(pusher).GetPosition().x, -2.0f + 0.05f * float(i), 1e-6f);
    }
    EXPECT_NEAR(pusher.GetPosition().x, -0.5f, 1e-5f);
    EXPECT_GT(TransformOf(box).GetPosition().x, 0.2f);
}
} // namespace physics_step_tests
