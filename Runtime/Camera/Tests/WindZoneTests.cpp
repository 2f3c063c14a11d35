// WindZone: the pulse, the directional and spherical forces, the raised
// sample point, the global list and the stored form, from values worked out
// by hand.

#include <cmath>

#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace cameratest;
using namespace HandTypedBytes;

namespace
{
WindZone& NewZone(const Vector3f& position, int mode)
{
    Kavio::GameObject* go = CreateGameObject("Wind", "Transform", nullptr);
    go->QueryTransform()->SetPosition(position);
    WindZone& zone = *static_cast<WindZone*>(AddComponent(*go, int(ClassID::WindZone)));
    zone.SetMode(mode);
    return zone;
}

float Pulse(float magnitude, float theta)
{
    return 1.0f + magnitude * 0.333f * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta));
}

size_t ListLength()
{
    size_t n = 0;
    for (WindZoneListNode* node = GetWindZoneList().next; node != &GetWindZoneList(); node = node->next)
        ++n;
    return n;
}
} // namespace

TEST_F(CameraTest, WindZoneDirectionalPulseAtTimeZero)
{
    WindZone& zone = NewZone(Vector3f(5, 5, 5), 0);
    // Bounds centred on x = 0, z = 0: theta = 0, pulse 1 + 0.999 x 0.5.
    const Vector4f wind = ComputeWindForce(zone, AABB(Vector3f(0, 3, 0), Vector3f(1, 1, 1)), 0.0f);
    EXPECT_FLOAT_EQ(wind.w, 1.4995f);
    EXPECT_FLOAT_EQ(wind.z, 1.4995f);
    EXPECT_EQ(wind.x, 0.0f);
    // Magnitude 0: the main strength along forward, the turbulence, always.
    zone.SetWindPulseMagnitude(0.0f);
    zone.SetWindMain(2.0f);
    zone.SetWindTurbulence(0.5f);
    EXPECT_EQ(ComputeWindForce(zone, AABB(Vector3f(7, 1, -3), Vector3f(1, 1, 1)), 12.5f), Vector4f(0, 0, 2, 0.5f));
}

TEST_F(CameraTest, WindZoneSphericalFalloffIsLinearInTheSquaredDistance)
{
    WindZone& zone = NewZone(Vector3f::zero, 1);
    const float r = 20.0f;
    struct Case
    {
        const char* what;
        float x;      // box centre on the x axis, zero extent
        float factor; // of the pulse
    } cases[] = {
        {"a quarter of the squared radius", r / 2.0f, 0.75f},
        {"half of the squared radius", r / std::sqrt(2.0f), 0.5f},
        {"at the radius", r, 0.0f},
        {"beyond it", 25.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vector4f wind = ComputeWindForce(zone, AABB(Vector3f(c.x, 0, 0), Vector3f::zero), 0.0f);
        const float a = c.factor * Pulse(0.5f, 0.1f * c.x);
        EXPECT_NEAR(wind.x, a, 1e-5f);
        EXPECT_NEAR(wind.w, a, 1e-5f);
        EXPECT_EQ(wind.y, 0.0f);
    }
    // Mode 2 is spherical too; radius 0 gives nothing anywhere.
    zone.SetMode(2);
    EXPECT_NEAR(ComputeWindForce(zone, AABB(Vector3f(10, 0, 0), Vector3f::zero), 0.0f).x, 0.75f * Pulse(0.5f, 1.0f),
                1e-5f);
    zone.SetRadius(0.0f);
    EXPECT_EQ(ComputeWindForce(zone, AABB(Vector3f(10, 0, 0), Vector3f::zero), 0.0f), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(ComputeWindForce(zone, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f), Vector4f(0, 0, 0, 0));
}

// The sample point is raised by half the extent's height: a box of extent
// (1, 4, 1) at the origin samples (0, 2, 0). The distance is to the box,
// the direction to that point.
TEST_F(CameraTest, WindZoneSamplesAboveTheBoxCentre)
{
    WindZone& zone = NewZone(Vector3f(0, 2, -5), 1);
    const Vector4f wind = ComputeWindForce(zone, AABB(Vector3f::zero, Vector3f(1, 4, 1)), 0.0f);
    const float a = (1.0f - 16.0f / 400.0f) * Pulse(0.5f, 0.0f); // nearest box point (0, 2, -1)
    EXPECT_NEAR(wind.z, a, 1e-5f);
    EXPECT_NEAR(wind.y, 0.0f, 1e-6f);
    EXPECT_NEAR(wind.w, a, 1e-5f);

    // A zone at the sample point itself: full strength, and no direction
    // (the difference has no length) rather than NaN.
    WindZone& inside = NewZone(Vector3f(0, 2, 0), 1);
    const Vector4f still = ComputeWindForce(inside, AABB(Vector3f::zero, Vector3f(1, 4, 1)), 0.0f);
    EXPECT_EQ(still, Vector4f(0, 0, 0, Pulse(0.5f, 0.0f)));
}

TEST_F(CameraTest, WindZonesAddAndTheListFollowsRegistration)
{
    const AABB bounds(Vector3f(1, 0, 1), Vector3f(1, 1, 1));
    EXPECT_EQ(ComputeTotalWind(GetWindZoneList(), bounds), Vector4f(0, 0, 0, 0));
    WindZone& a = NewZone(Vector3f::zero, 0);
    WindZone& b = NewZone(Vector3f(2, 0, 0), 1);
    ASSERT_EQ(ListLength(), 2u);
    EXPECT_EQ(GetWindZoneList().next->owner, &a);
    const Vector4f fa = ComputeWindForce(a, bounds, 0.0f), fb = ComputeWindForce(b, bounds, 0.0f);
    const Vector4f total = ComputeTotalWind(GetWindZoneList(), bounds);
    EXPECT_EQ(total, Vector4f(fa.x + fb.x, fa.y + fb.y, fa.z + fb.z, fa.w + fb.w));

    // Disabled: out of the list; enabled again: at its end.
    a.SetEnabled(false);
    EXPECT_EQ(ListLength(), 1u);
    a.SetEnabled(true);
    EXPECT_EQ(GetWindZoneList().previous->owner, &a);
    DestroyObjectChecked(&b.GetGameObject());
    EXPECT_EQ(ListLength(), 1u);
}

TEST_F(CameraTest, WindZoneStoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        const Bytes bytes = Join({
            I32(0, big), I32(0, big),          // m_GameObject
            Bytes {1, 0, 0, 0},                // m_Enabled, aligned
            I32(3, big),                       // m_Mode
            F32(12.5f, big), F32(0.75f, big),  // m_Radius, m_WindMain
            F32(0.25f, big), F32(2.0f, big),   // m_WindTurbulence, m_WindPulseMagnitude
            F32(0.125f, big),                  // m_WindPulseFrequency
        });
        WindZone& zone =
            *static_cast<WindZone*>(Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, zone) : ReadFromBytes<false>(bytes, zone), bytes.size());
        EXPECT_EQ(zone.GetMode(), 3);
        EXPECT_EQ(zone.GetRadius(), 12.5f);
        EXPECT_EQ(zone.GetWindMain(), 0.75f);
        EXPECT_EQ(zone.GetWindTurbulence(), 0.25f);
        EXPECT_EQ(zone.GetWindPulseMagnitude(), 2.0f);
        EXPECT_EQ(zone.GetWindPulseFrequency(), 0.125f);
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(zone) : WriteToBytesInOrder<false>(zone), bytes);
    }
    // A new zone's defaults.
    WindZone& fresh =
        *static_cast<WindZone*>(Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(fresh.GetMode(), 0);
    EXPECT_EQ(fresh.GetRadius(), 20.0f);
    EXPECT_EQ(fresh.GetWindPulseFrequency(), 0.01f);
    EXPECT_TRUE(fresh.GetEnabled());
    EXPECT_FALSE(fresh.GetListNode().IsLinked());
}
