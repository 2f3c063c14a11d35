// The light volumes hold what they must light: every face of the point
// light's icosahedron and icosphere lies at least 1 from the centre (they
// hold the unit sphere) and faces outward, and the spot light's pyramid is
// the cone's square of cotangent 1 out to z = 1.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Meshes/LightVolumeGeometry.h"

namespace
{
void ExpectClosedOutwardAroundUnitSphere(const LightVolumeGeometry& g, size_t faces)
{
    ASSERT_EQ(g.indices.size(), faces * 3);
    float nearest = 1e9f;
    for (size_t i = 0; i < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.vertices[g.indices[i]];
        const Vector3f& b = g.vertices[g.indices[i + 1]];
        const Vector3f& c = g.vertices[g.indices[i + 2]];
        const Vector3f n = Normalize(Cross(b - a, c - a));
        const float distance = Dot(n, a);
        EXPECT_GT(distance, 0.0f) << "face " << i / 3 << " faces inward";
        nearest = std::min(nearest, distance);
    }
    EXPECT_NEAR(nearest, 1.0f, 1e-5f);
}
} // namespace

TEST(LightVolumeGeometry, PointVolumesHoldTheUnitSphere)
{
    ExpectClosedOutwardAroundUnitSphere(MakeIcosahedronVolume(), 20);
    ExpectClosedOutwardAroundUnitSphere(MakeIcosphereVolume(), 80);
    EXPECT_EQ(MakeIcosphereVolume().vertices.size(), 42u);
}

TEST(LightVolumeGeometry, SpotPyramid)
{
    const LightVolumeGeometry g = MakePyramidVolume();
    ASSERT_EQ(g.vertices.size(), 5u);
    EXPECT_EQ(g.vertices[0], Vector3f(0, 0, 0));
    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ(std::fabs(g.vertices[i].x), 1.0f);
        EXPECT_EQ(std::fabs(g.vertices[i].y), 1.0f);
        EXPECT_EQ(g.vertices[i].z, 1.0f);
    }
    const Vector3f inside(0.0f, 0.0f, 0.5f);
    for (size_t i = 0; i < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.vertices[g.indices[i]];
        const Vector3f n = Cross(g.vertices[g.indices[i + 1]] - a, g.vertices[g.indices[i + 2]] - a);
        EXPECT_LT(Dot(n, inside - a), 0.0f) << "face " << i / 3 << " faces inward";
    }
    LightVolumeGeometry named;
    EXPECT_TRUE(MakeLightVolumeByName("pyramid.fbx", named));
    EXPECT_FALSE(MakeLightVolumeByName("Cube.fbx", named));
}
