// Rigid bodies in the fixed step, against values worked by hand from the
// scene's numbers: free fall, the write-back that keeps the Transform's z and
// tilt, interpolation and extrapolation between steps, the reset of a body
// whose pose is no longer finite, and determinism.

#include <cmath>
#include <limits>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"

#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
namespace
{
const float kDegrees = 57.29578f;

float EulerZDegrees(const Transform& transform)
{
    float z = QuaternionToEuler(transform.GetRotation()).z * kDegrees;
    return z > 180.0f ? z - 360.0f : z;
}
} // namespace

// The library integrates semi-implicitly: each step v += g dt, then y += v dt.
// After n steps from rest v = n g dt and y = y0 + g dt^2 n (n + 1) / 2.
TEST_F(Physics2DTest, ABodyFallingFromRestFollowsTheStepFormulaFor50Steps)
{
    Rigidbody2D& body = NewBox("Falling", Vector3f(3.0f, 100.0f, 0.0f));
    const double g = -9.8100004, dt = 0.02;
    for (int n = 1; n <= 50; ++n)
    {
        Step();
        EXPECT_NEAR(body.GetVelocity().y, n * g * dt, 1e-4) << n;
        EXPECT_NEAR(body.GetPosition().y, 100.0 + g * dt * dt * n * (n + 1) / 2.0, 1e-4) << n;
    }
    EXPECT_EQ(body.GetVelocity().x, 0.0f);
    // The Transform got the last pose.
    const Vector3f position = body.GetGameObject().QueryTransform()->GetPosition();
    EXPECT_NEAR(position.y, 100.0 + g * dt * dt * 50 * 51 / 2.0, 1e-4);
    EXPECT_EQ(position.x, 3.0f);
}

TEST_F(Physics2DTest, WriteBackKeepsTheTransformsDepthAndTiltAboutXAndY)
{
    Kavio::GameObject& go = NewObject("Tilted", Vector3f(1.0f, 2.0f, 5.0f));
    Transform& transform = *go.QueryTransform();
    transform.SetRotation(EulerToQuaternion(Vector3f(30.0f / kDegrees, 0.0f, 0.0f)));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    Add<BoxCollider2D>(go);
    body.SetAngularVelocity(45.0f);
    Step(10);

    EXPECT_EQ(transform.GetPosition().z, 5.0f);
    EXPECT_EQ(transform.GetPosition().x, body.GetPosition().x);
    EXPECT_EQ(transform.GetPosition().y, body.GetPosition().y);
    const Vector3f euler = QuaternionToEuler(transform.GetRotation());
    EXPECT_NEAR(euler.x * kDegrees, 30.0f, 1e-3f);
    EXPECT_NEAR(euler.y * kDegrees, 0.0f, 1e-3f);
    // 10 steps at 45 degrees a second (less the angular drag's 1 / (1 + 0.02
    // x 0.05) a step).
    double w = 45.0, angle = 0.0;
    for (int i = 0; i < 10; ++i)
    {
        w /= 1.0 + 0.02 * 0.05;
        angle += w * 0.02;
    }
    EXPECT_NEAR(euler.z * kDegrees, angle, 1e-3);
    EXPECT_NEAR(body.GetRotation(), angle, 1e-3);
}

TEST_F(Physics2DTest, InterpolationUsesTheCurrentPosePastAWholeStepAndThePreviousOneBeforeTheStep)
{
    Rigidbody2D& body = NewBox("Smooth", Vector3f(0.0f, 10.0f, 2.0f));
    body.SetInterpolation(Rigidbody2D::kInterpolate);
    Step(); // the interpolation list is built after this step
    Step(); // the first step whose previous pose is recorded
    Transform& transform = *body.GetGameObject().QueryTransform();
    const double g = -9.8100004, dt = 0.02;
    const float previous = float(10.0 + g * dt * dt * 1 * 2 / 2.0);
    const float current = float(10.0 + g * dt * dt * 2 * 3 / 2.0);
    ASSERT_NEAR(body.GetPosition().y, current, 1e-5f);

    m_Clock.frameTime = m_Clock.fixedTime + 0.05; // T - F above D: t = 1
    Physics2DInterpolateHook();
    EXPECT_NEAR(transform.GetPosition().y, current, 1e-5f);
    EXPECT_EQ(transform.GetPosition().z, 2.0f);

    m_Clock.frameTime = m_Clock.fixedTime - 0.005; // T before F: t = 0
    Physics2DInterpolateHook();
    EXPECT_NEAR(transform.GetPosition().y, previous, 1e-5f);

    m_Clock.frameTime = m_Clock.fixedTime + 0.005; // a quarter of the step
    Physics2DInterpolateHook();
    EXPECT_NEAR(transform.GetPosition().y, previous + 0.25f * (current - previous), 1e-5f);
}

TEST_F(Physics2DTest, ExtrapolationAdvancesByTheVelocitiesTimesTheTimeSinceTheStep)
{
    Rigidbody2D& body = NewBox("Ahead", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetInterpolation(Rigidbody2D::kExtrapolate);
    body.SetGravityScale(0.0f);
    body.SetAngularDrag(0.0f);
    body.SetAngularVelocity(90.0f);
    body.SetVelocity(Vector2f(2.0f, 0.0f));
    Step(2);
    const float angle = body.GetRotation();
    const float x = body.GetPosition().x;

    m_Clock.frameTime = m_Clock.fixedTime + 0.01;
    Physics2DInterpolateHook();
    Transform& transform = *body.GetGameObject().QueryTransform();
    EXPECT_NEAR(EulerZDegrees(transform), angle + 0.9f, 1e-3f);
    EXPECT_NEAR(transform.GetPosition().x, x + 2.0f * 0.01f, 1e-5f);
}

TEST_F(Physics2DTest, ABodyWhoseAngleIsNoLongerANumberIsPutAtTheOriginAtRest)
{
    Rigidbody2D& body = NewBox("Broken", Vector3f(4.0f, 7.0f, 1.0f));
    body.SetVelocity(Vector2f(1.0f, 2.0f));
    body.GetBody()->SetAngularVelocity(std::numeric_limits<float>::quiet_NaN());
    Step();
    EXPECT_EQ(body.GetPosition(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(body.GetRotation(), 0.0f);
    EXPECT_EQ(body.GetVelocity(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(body.GetAngularVelocity(), 0.0f);
    const Vector3f position = body.GetGameObject().QueryTransform()->GetPosition();
    EXPECT_EQ(position, Vector3f(0.0f, 0.0f, 1.0f));
}

// 1,000 boxes in a pile on the ground, twice from scratch: every pose is the
// same bit for bit.
TEST_F(Physics2DTest, TwoRunsOfAThousandBodiesGiveBitIdenticalPoses)
{
    const auto run = [this]
    {
        NewGround("Ground", Vector3f(0.0f, -1.0f, 0.0f), Vector2f(200.0f, 2.0f));
        std::vector<Rigidbody2D*> bodies;
        for (int i = 0; i < 1000; ++i)
        {
            const float x = float(i % 40) * 1.1f - 22.0f + 0.05f * float(i / 40 % 3);
            const float y = 0.6f + float(i / 40) * 1.05f;
            bodies.push_back(&NewBox("Box", Vector3f(x, y, 0.0f)));
            bodies.back()->SetRotation(float(i % 7));
        }
        Step(120);
        std::vector<float> poses;
        for (Rigidbody2D* body : bodies)
        {
            poses.push_back(body->GetPosition().x);
            poses.push_back(body->GetPosition().y);
            poses.push_back(body->GetRotation());
        }
        return poses;
    };
    const std::vector<float> first = run();
    TearDown();
    SetUp();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(Physics2DTest, BodiesSitInTheBucketOfTheirDepthAndDeepOnesInTheLast)
{
    Rigidbody2D& parent = NewBox("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    Kavio::GameObject& child = NewObject("Child", Vector3f(0.0f, 2.0f, 0.0f), &parent.GetGameObject());
    Rigidbody2D& childBody = Add<Rigidbody2D>(child);
    Kavio::GameObject* deepest = &child;
    for (int i = 0; i < 69; ++i)
        deepest = &NewObject("Deep", Vector3f::zero, deepest);
    Rigidbody2D& deepBody = Add<Rigidbody2D>(*deepest);
    Physics2DManager& manager = *GetPhysics2DManager();
    EXPECT_EQ(manager.GetBucket(0), std::vector<Rigidbody2D*>({&parent}));
    EXPECT_EQ(manager.GetBucket(1), std::vector<Rigidbody2D*>({&childBody}));
    EXPECT_EQ(manager.GetBucket(63), std::vector<Rigidbody2D*>({&deepBody}));
}

TEST_F(Physics2DTest, DefaultBodyHasTheGivenMassAndInertiaAndKinematicMovesRestoreTheVelocity)
{
    Rigidbody2D& body = NewBox("Default", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 2.0f));
    b2Body& b = *body.GetBody();
    EXPECT_EQ(b.GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(b.GetMass(), 1.0f);
    // Inertia about the centre of mass: m + 0.1, whatever the box's area.
    EXPECT_FLOAT_EQ(b.GetInertia() - b.GetMass() * b2Dot(b.GetLocalCenter(), b.GetLocalCenter()), 1.1f);
    EXPECT_EQ(b.GetLinearDamping(), 0.0f);
    EXPECT_FLOAT_EQ(b.GetAngularDamping(), 0.05f);
    EXPECT_TRUE(b.IsSleepingAllowed());
    EXPECT_FALSE(b.IsBullet());

    body.SetGravityScale(0.0f);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    body.MovePosition(Vector2f(1.0f, 1.0f));
    body.MovePosition(Vector2f(2.0f, 0.0f));
    // The velocity set aside is the one from before the first move.
    EXPECT_EQ(body.GetVelocity(), Vector2f(1.0f, 0.0f));
    Step();
    EXPECT_NEAR(body.GetPosition().x, 2.0f, 1e-5f);
    EXPECT_EQ(body.GetVelocity(), Vector2f(1.0f, 0.0f));

    body.SetAngularVelocity(30.0f);
    body.SetIsKinematic(true);
    EXPECT_EQ(b.GetType(), b2_kinematicBody);
    EXPECT_EQ(body.GetVelocity(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(body.GetAngularVelocity(), 0.0f);
}
} // namespace physics2dtest

namespace physics2dtest
{
// Root motion of 0.1 along x in a step of 0.02 s: the body moves at 5 a
// second; with gravity weight 0 gravity is cancelled by an opposite force
// for a body with positive gravity scale, with weight 1 left alone.
TEST_F(Physics2DTest, RootMotionSetsTheVelocityAndCancelsGravityAsFarAsTheAnimationDoesNotUseIt)
{
    for (float weight : {0.0f, 1.0f})
    {
        SCOPED_TRACE(weight);
        Rigidbody2D& body = NewBox("Animated", Vector3f(0.0f, 10.0f, 0.0f));
        body.SetVelocity(Vector2f(0.0f, -2.0f));
        RootMotionData motion;
        motion.deltaPosition = Vector3f(0.1f, 0.0f, 0.0f);
        motion.gravityWeight = weight;
        MessageData data;
        data.kind = kMessageRootMotion;
        data.value = reinterpret_cast<intptr_t>(&motion);
        body.GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
        EXPECT_TRUE(motion.didApply);
        EXPECT_NEAR(body.GetVelocity().x, 5.0f, 1e-5f);
        // The vertical velocity is the animation's (0) blended with the
        // body's (-2) by the weight.
        EXPECT_NEAR(body.GetVelocity().y, -2.0f * weight, 1e-5f);
        Step();
        // One step of gravity (or of none) on top.
        EXPECT_NEAR(body.GetVelocity().y, -2.0f * weight + (weight == 1.0f ? -9.81f * 0.02f : 0.0f), 1e-4f);
        // An applied record is left alone.
        const Vector2f after = body.GetVelocity();
        body.GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
        EXPECT_EQ(body.GetVelocity(), after);
        DestroyObjectChecked(&body.GetGameObject(), true);
    }
}
} // namespace physics2dtest
