// Wheel colliders through the component: the rigidbody they need, the kit
// values their setters give, stored forms typed by hand in both byte
// orders, and a four-wheel vehicle whose springs settle at the compression
// its weight asks, m g / (4 k).

#include <cmath>

#include "Runtime/Physics/Tests/PhysicsTestFixture.h"
#include "Runtime/Physics/WheelCollider.h"

namespace wheel_collider_tests
{
using namespace physicstest;

// The same text that WheelCollider::Create logs when it finds no body. The tests count log entries
// by it, so the two must change together.
const char* const kNeedsBody = "WheelCollider requires an attached Rigidbody to function.";

class WheelTest : public PhysicsTest
{
protected:
    // Add runs the wheel's creation at once, so a test that wants a kit shape must have a
    // Rigidbody on the object, or on its parent, before it calls this.
    WheelCollider& NewWheel(Kavio::GameObject& go)
    {
        WheelCollider& wheel = Add<WheelCollider>(go);
        return wheel;
    }
};

TEST_F(WheelTest, WithoutARigidbodyItSaysSoOncePerAttemptAndReadsZero)
{
    Kavio::GameObject& go = NewObject("wheel");
    // Adding the component awakes it twice: two attempts.
    WheelCollider& wheel = NewWheel(go);
    EXPECT_EQ(m_Log.Count(kNeedsBody), 2u);
    EXPECT_EQ(wheel.GetShape(), nullptr);
    // The torque has no field in the component. Without a shape the setter drops it, which is why
    // the getter reads 0 and not 100.
    wheel.SetMotorTorque(100.0f);
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel.GetRpm(), 0.0f);
    EXPECT_FALSE(wheel.IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    wheel.SetEnabled(false);
    wheel.SetEnabled(true);
    // Disabling makes no attempt and enabling makes one, so the count goes from 2 to 3.
    EXPECT_EQ(m_Log.Count(kNeedsBody), 3u);
}

TEST_F(WheelTest, SettersPassTheirKitValues)
{
    Rigidbody& body = NewBody("car", Vector3f(0, 5, 0), 10.0f);
    WheelCollider& wheel = NewWheel(body.GetGameObject());
    // The body was there before the wheel, so the shape exists from here on and the setters below
    // reach it.
    ASSERT_NE(wheel.GetShape(), nullptr);
    EXPECT_EQ(wheel.GetShape()->GetType(), PhysicsKit::kShapeWheel);
    EXPECT_EQ(wheel.GetShape()->GetMaterial(), 2);
    wheel.SetSteerAngle(30.0f);
    // 30 degrees are 30 / 360 of a full turn of 2 pi, about 0.5236 radians in the kit. The getter
    // turns them back, with a little rounding.
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetSteerAngle(), 30.0f / 360.0f * 2.0f * 3.1415927f);
    EXPECT_NEAR(wheel.GetSteerAngle(), 30.0f, 1e-5f);
    wheel.SetMass(0.0f);
    // A mass of zero is raised to the smallest one allowed, 0.00001, so its inverse is a finite
    // 100000.
    EXPECT_EQ(wheel.GetMass(), 0.00001f);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetInverseWheelMass(), 100000.0f);
    wheel.SetRadius(0.4f);
    wheel.SetSuspensionDistance(0.2f);
    Transform& transform = *body.GetGameObject().QueryTransform();
    // Only the y scale counts for a wheel. Doubling x and z leaves the radius at 0.4 and the
    // travel at 0.2, while the y scale of 2 below doubles them to 0.8 and 0.4.
    transform.SetLocalScale(Vector3f(2, 1, 2));
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetSuspensionTravel(), 0.2f);
    transform.SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetRadius(), 0.8f);
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetSuspensionTravel(), 0.4f);
    wheel.SetMotorTorque(5.0f);
    wheel.SetBrakeTorque(3.0f);
    EXPECT_EQ(wheel.GetMotorTorque(), 5.0f);
    // Re-creation starts the torques and the steer angle again.
    wheel.SetEnabled(false);
    wheel.SetEnabled(true);
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel.GetBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel.GetSteerAngle(), 0.0f);
}

// Builds the stream a stored wheel has, field by field in the order WheelCollider::Transfer visits
// them. The last ten floats are two curves of five, forward (0.4 to 2.0) and then sideways (1.2 to
// 0.75), each as extremum slip and value, asymptote slip and value, stiffness. A field added to or
// moved in Transfer needs the same change here.
std::vector<UInt8> StoredWheel(bool big)
{
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject
    PutU32(b, 0, big);
    for (float f : {0.0f, -0.25f, 0.5f, // m_Center
                    0.35f, 0.15f,        // m_Radius, m_SuspensionDistance
                    800.0f, 60.0f, 0.5f, // m_SuspensionSpring
                    12.0f,               // m_Mass
                    0.4f, 1.0f, 0.8f, 0.5f, 2.0f, 1.2f, 3.0f, 1.5f, 2.5f, 0.75f})
        PutF32(b, f, big);
    // Single bytes have no byte order, so the flag and its three bytes of padding are the same in
    // both forms.
    PutBytes(b, {0x01, 0x00, 0x00, 0x00}); // m_Enabled, aligned
    return b;
}

TEST_F(WheelTest, StoredFormsReadInBothByteOrders)
{
    for (bool big : {false, true})
    {
        WheelCollider& wheel =
            *static_cast<WheelCollider*>(Object::Produce(ClassID::WheelCollider, 0, kMemPhysics, kCreateObjectDefault));
        wheel.Reset();
        const std::vector<UInt8> bytes = StoredWheel(big);
        // Consuming exactly the whole buffer shows that no field is missing or read twice. The
        // values below would not show it for the fields they leave out.
        ASSERT_EQ(ReadStreamed(wheel, bytes, big), bytes.size());
        EXPECT_EQ(wheel.GetCenter().y, -0.25f);
        EXPECT_EQ(wheel.GetRadius(), 0.35f);
        EXPECT_EQ(wheel.GetSuspensionDistance(), 0.15f);
        EXPECT_EQ(wheel.GetSuspensionSpring().damper, 60.0f);
        EXPECT_EQ(wheel.GetMass(), 12.0f);
        EXPECT_EQ(wheel.GetForwardFriction().stiffnessFactor, 2.0f);
        EXPECT_EQ(wheel.GetSidewaysFriction().extremumSlip, 1.2f);
        EXPECT_EQ(wheel.GetSidewaysFriction().stiffnessFactor, 0.75f);
        // The written bytes are compared with the little-endian form alone.
        if (!big)
        {
            std::vector<UInt8> written;
            WriteObjectToBytes(wheel, written);
            EXPECT_EQ(written, bytes);
        }
    }
    WheelCollider& fresh =
        *static_cast<WheelCollider*>(Object::Produce(ClassID::WheelCollider, 0, kMemPhysics, kCreateObjectDefault));
    // A wheel that was produced but not Reset has other friction numbers than one that was. Value
    // times stiffness agrees, though: 0.02 x 1000000 and 20000 x 1 are both 20000.
    EXPECT_EQ(fresh.GetForwardFriction(), (WheelFrictionCurve {1, 0.02f, 2, 0.01f, 1000000}));
    fresh.Reset();
    EXPECT_EQ(fresh.GetForwardFriction(), (WheelFrictionCurve {1, 20000, 2, 10000, 1}));
    EXPECT_EQ(fresh.GetSuspensionSpring().spring, 1.0f);
}

TEST_F(WheelTest, AFourWheelBodySettlesOnItsSpringsAndAMotorSpinsTheWheels)
{
    const float mass = 10.0f, k = 1000.0f;
    Ground();
    Rigidbody& body = NewBody("car", Vector3f(0, 1, 0), mass);
    BoxCollider& chassis = Add<BoxCollider>(body.GetGameObject());
    // The box reaches 0.2 below the body's centre, so its underside starts 0.8 above the ground.
    // It stays clear of it, and the springs alone carry the weight.
    chassis.SetSize(Vector3f(2.0f, 0.4f, 4.0f));
    body.SetMass(mass);
    WheelCollider* wheels[4];
    for (int i = 0; i < 4; ++i)
    {
        // Odd wheels go to x = 0.8 and even ones to -0.8; the first two sit at z = -1.5 and the
        // last two at 1.5. The height 0.8 is the radius 0.3 plus the travel 0.5, so the wheels
        // just touch the ground with their springs fully extended.
        Kavio::GameObject& go = NewObject("wheel", Vector3f(i % 2 ? 0.8f : -0.8f, 0.8f, i / 2 ? 1.5f : -1.5f),
                                          &body.GetGameObject());
        wheels[i] = &NewWheel(go);
        wheels[i]->SetRadius(0.3f);
        wheels[i]->SetSuspensionDistance(0.5f);
        wheels[i]->SetSuspensionSpring(JointSpring {k, 100.0f, 0.0f});
        // The wheel's own object has no Rigidbody; the one on the parent has to be found.
        ASSERT_NE(wheels[i]->GetShape(), nullptr);
    }
    FixedSteps(250);
    // 10 x 9.81 / (4 x 1000) is about 0.0245 m. As the springs start unloaded with the body at
    // height 1, the body's drop equals this compression.
    const float compression = mass * 9.81f / (4.0f * k);
    const float y = TransformOf(body).GetPosition().y;
    EXPECT_NEAR(1.0f - y, compression, 0.05f * compression);
    for (WheelCollider* wheel : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_TRUE(wheel->IsGrounded());
        // Each wheel carries a quarter of the weight, about 24.5 N.
        EXPECT_NEAR(hit.force, mass * 9.81f / 4.0f, 0.05f * mass * 9.81f / 4.0f);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
        EXPECT_EQ(hit.collider, nullptr); // the ground here is a bare kit plane
    }
    for (WheelCollider* wheel : wheels)
        wheel->SetMotorTorque(20.0f);
    FixedSteps(25);
    for (WheelCollider* wheel : wheels)
        EXPECT_GT(wheel->GetRpm(), 0.0f);
    // Positive motor torque drives the body towards positive z.
    EXPECT_GT(TransformOf(body).GetPosition().z, 0.0f);
}
} // namespace wheel_collider_tests
