// The kit's wheels on a chassis over the ground: the suspension settles at
// the compression of the springs' share of the weight, m g / (4 k); a motor
// torque spins the wheels and drives the body forward; a brake stops them.

#include <cmath>

#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_wheel_tests
{
using namespace kittest;

const float kMass = 10.0f, kSpring = 1000.0f, kDamper = 100.0f, kTravel = 0.5f, kRadius = 0.3f;

class WheelTest : public KitTest
{
protected:
    // A 2 x 0.4 x 4 chassis of mass 10 whose wheels hang 0.2 below its
    // centre at (+-0.8, +-1.5); fully extended they reach 0.8 down.
    void Build(float height)
    {
        Ground();
        chassis = Box(At(0.0f, height, 0.0f), kMass, V(1.0f, 0.2f, 2.0f));
        ASSERT_NE(chassis, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            ShapeDesc wheel;
            wheel.type = kShapeWheel;
            wheel.localPose = At(i % 2 ? 0.8f : -0.8f, -0.2f, i / 2 ? 1.5f : -1.5f);
            wheel.radius = kRadius;
            wheel.suspensionTravel = kTravel;
            wheel.suspension = SpringDesc {kSpring, kDamper, 0.0f};
            wheel.longitudalTireForceFunction = TireFunctionDesc {1, 20000, 2, 10000, 1};
            wheel.lateralTireForceFunction = TireFunctionDesc {1, 20000, 2, 10000, 1};
            wheels[i] = chassis->CreateShape(wheel);
            ASSERT_NE(wheels[i], nullptr);
        }
    }
    Actor* chassis = nullptr;
    Shape* wheels[4] = {};
};

TEST_F(WheelTest, TheSuspensionSettlesAtTheWeightsShareOverTheSpring)
{
    Build(1.0f);
    const float expected = kMass * 9.81f / (4.0f * kSpring);
    Step(0.01f, 500);
    for (Shape* wheel : wheels)
    {
        WheelContactData contact;
        ASSERT_EQ(wheel->GetContact(contact), scene->GetActors()[0]->GetShapes()[0]);
        EXPECT_NEAR(contact.contactPosition, expected, 0.05f * expected);
        EXPECT_NEAR(contact.contactForce, kMass * 9.81f / 4.0f, 0.05f * kMass * 9.81f / 4.0f);
        EXPECT_NEAR(contact.contactNormal.y, 1.0f, 1e-5f);
    }
    // The chassis hangs on the springs: 0.8 of reach less the compression.
    EXPECT_NEAR(chassis->GetGlobalPosition().y, 0.2f + kTravel + kRadius - expected, 2e-3f);
}

TEST_F(WheelTest, AMotorTorqueSpinsTheWheelsAndDrivesTheBody)
{
    Build(0.98f);
    Step(0.01f, 100);
    for (Shape* wheel : wheels)
        wheel->SetMotorTorque(20.0f);
    chassis->WakeUp();
    Step(0.01f, 100);
    for (Shape* wheel : wheels)
        EXPECT_GT(wheel->GetAxleSpeed(), 0.0f);
    EXPECT_GT(chassis->GetGlobalPosition().z, 0.1f);
    EXPECT_GT(chassis->GetLinearVelocity().z, 0.0f);
    for (Shape* wheel : wheels)
    {
        wheel->SetMotorTorque(0.0f);
        wheel->SetBrakeTorque(1000.0f);
    }
    Step(0.01f, 300);
    EXPECT_NEAR(chassis->GetLinearVelocity().z, 0.0f, 0.05f);
    EXPECT_NEAR(wheels[0]->GetAxleSpeed(), 0.0f, 0.2f);
}

TEST_F(WheelTest, WheelsHaveNoVolumeAndOnlyWheelsKeepWheelSettings)
{
    Build(5.0f);
    // Falling freely: nothing under the rays, the wheels met by no ray.
    WheelContactData contact;
    EXPECT_EQ(wheels[0]->GetContact(contact), nullptr);
    Ray ray {V(0.8f, 10.0f, 1.5f), V(0, -1, 0)};
    RaycastHit hit;
    Shape* met = scene->RaycastClosestShape(ray, kAllShapes, hit, 0xFFFFFFFFu, 100.0f);
    EXPECT_NE(met, wheels[3]);
    wheels[0]->SetFlag(kShapeDisableRaycasting, false);
    EXPECT_TRUE(wheels[0]->GetFlag(kShapeDisableRaycasting));
    Shape* box = chassis->GetShapes()[0];
    box->SetMotorTorque(5.0f);
    EXPECT_EQ(box->GetMotorTorque(), 0.0f);
    ShapeDesc bad;
    bad.type = kShapeWheel;
    bad.radius = 0.3f;
    bad.inverseWheelMass = 0.0f;
    EXPECT_FALSE(bad.IsValid());
}
} // namespace kit_wheel_tests
