// Shadow-caster culling and the shadow range.
//
// Caster culling against two oracles built here from the frustum's corners
// alone: a brute force that sweeps sample points of each box along the
// light (away from a point light) and looks for one inside the shadow-range
// frustum (such a box throws a shadow into view and must be kept), and the
// convex hull of the frustum's corners and the light (its corners pushed far
// towards a directional light), whose face planes come from every triple of
// those points (a box wholly outside one face cannot cast into view and must
// be dropped).

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Tests/ShadowCasterScene.h"

using namespace shadowculltest;

namespace
{
// The shadow-range frustum's corners: near 0.3, far 20, 60 degrees, 4:3.
std::vector<Vector3f> FrustumCorners()
{
    std::vector<Vector3f> corners;
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    for (float z : {0.3f, 20.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sx : {-1.0f, 1.0f})
                corners.push_back(Vector3f(sx * t * 4.0f / 3.0f * z, sy * t * z, z));
    return corners;
}

bool InsideFrustum(const Vector3f& p)
{
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    return p.z >= 0.3f && p.z <= 20.0f && std::fabs(p.y) <= t * p.z && std::fabs(p.x) <= t * 4.0f / 3.0f * p.z;
}

// Sample points of the box swept along `away` (directional) or away from
// `light`; true when one lands in the frustum.
bool SweepMeetsFrustum(const AABB& box, const Vector3f& light, bool directional)
{
    const Vector3f lo = box.GetMin(), size = box.GetExtent() * 2.0f;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = 0; k <= 2; ++k)
            {
                const Vector3f p = lo + Vector3f(size.x * float(i) / 2.0f, size.y * float(j) / 2.0f,
                                                 size.z * float(k) / 2.0f);
                const Vector3f step = directional ? light : Normalize(p - light);
                for (float t = 0.0f; t < 80.0f; t += 0.25f)
                    if (InsideFrustum(p + step * t))
                        return true;
            }
    return false;
}

// The inward face planes of the convex hull of the points.
std::vector<Plane> HullPlanes(const std::vector<Vector3f>& points)
{
    std::vector<Plane> planes;
    const size_t n = points.size();
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
            for (size_t c = b + 1; c < n; ++c)
            {
                Vector3f normal = Cross(points[b] - points[a], points[c] - points[a]);
                const float length = Magnitude(normal);
                if (length < 1e-4f)
                    continue;
                normal = normal / length;
                Plane plane;
                plane.SetNormalAndPosition(normal, points[a]);
                const float scale = 1e-3f * std::max(1.0f, std::fabs(plane.distance));
                bool positive = false, negative = false;
                for (const Vector3f& p : points)
                {
                    const float d = plane.GetDistanceToPoint(p);
                    positive = positive || d > scale;
                    negative = negative || d < -scale;
                }
                if (positive && negative)
                    continue;
                if (negative)
                    plane = Plane(-plane.normal, -plane.distance);
                planes.push_back(plane);
            }
    return planes;
}

bool WhollyOutsideOne(const AABB& box, const std::vector<Plane>& planes)
{
    Vector3f corners[8];
    GetAABBVertices(box, corners);
    for (const Plane& plane : planes)
    {
        bool outside = true;
        for (const Vector3f& c : corners)
            outside = outside && plane.GetDistanceToPoint(c) < -1e-3f;
        if (outside)
            return true;
    }
    return false;
}

struct CullCase
{
    const char* what;
    bool directional;
    Vector3f light; // direction or position
};
} // namespace

TEST(ShadowCasterCulling, KeepsEveryCastingBoxAndDropsThoseOutsideTheHull)
{
    const CullCase cases[] = {
        {"directional from above", true, Normalize(Vector3f(0.3f, -1.0f, 0.5f))},
        {"directional from behind the camera", true, Normalize(Vector3f(-0.2f, -0.4f, 1.0f))},
        {"directional towards the camera", true, Normalize(Vector3f(0.1f, -0.3f, -1.0f))},
        {"point light outside the frustum", false, Vector3f(5.0f, 8.0f, 10.0f)},
        {"point light inside the frustum", false, Vector3f(0.5f, 1.0f, 8.0f)},
    };
    for (const CullCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CasterScene scene(300, 7, 30.0f);
        ShadowCasterLight light;
        light.type = c.directional ? kShadowLightDirectional : kShadowLightPoint;
        light.direction = c.light;
        light.position = c.light;
        light.range = 1000.0f;
        ShadowCasterCullResult result;
        CullShadowCasters(light, scene.data, false, result);
        std::vector<bool> kept(scene.bounds.size(), false);
        for (int index : result.visible[kDynamicNodes])
            kept[size_t(index)] = true;

        std::vector<Vector3f> hullPoints = FrustumCorners();
        if (c.directional)
            for (const Vector3f& corner : FrustumCorners())
                hullPoints.push_back(corner - c.light * 1000.0f);
        else
            hullPoints.push_back(c.light);
        const std::vector<Plane> hull = HullPlanes(hullPoints);

        int casting = 0, outside = 0;
        for (size_t i = 0; i < scene.bounds.size(); ++i)
        {
            if (SweepMeetsFrustum(scene.bounds[i], c.light, c.directional))
            {
                ++casting;
                EXPECT_TRUE(kept[i]) << "box " << i << " casts into view";
            }
            if (WhollyOutsideOne(scene.bounds[i], hull))
            {
                ++outside;
                EXPECT_FALSE(kept[i]) << "box " << i << " is outside the hull";
            }
        }
        EXPECT_GT(casting, 10);
        EXPECT_GT(outside, 10);
    }
}

// Planes for a directional light: the facing frustum planes, then the
// silhouette planes, at most 10 in all.
TEST(ShadowCasterCulling, PlaneCountsStayWithinTen)
{
    CasterScene scene(0, 1, 1.0f);
    Plane planes[kMaxShadowCullingPlanes];
    const Vector3f directions[] = {{0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 1}, {-0.3f, 0.2f, -0.9f}};
    for (const Vector3f& d : directions)
    {
        const int count = CalculateShadowCasterCullingPlanes(scene.data.shadowCullPlanes, Normalize(d), true, planes);
        EXPECT_GE(count, 3);
        EXPECT_LE(count, 10);
    }
}

TEST(ShadowRange, SphereAndFade)
{
    CasterScene scene(0, 1, 1.0f);
    ShadowCasterCullingData& data = scene.data;
    // Without the sphere: everything not wholly beyond the range plane.
    data.useSphereCulling = false;
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 20.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 21.5f), Vector3f(1, 1, 1))));
    // fade = (1 - strength, far / range, 1 / (0.2 range), -(R - 0.2 range) / (0.2 range)).
    Vector4f fade, sphere;
    CalculateShadowFadeParams(data, 0.75f, fade, sphere);
    EXPECT_FLOAT_EQ(fade.x, 0.25f);
    EXPECT_FLOAT_EQ(fade.y, 1000.0f / 20.0f);
    EXPECT_FLOAT_EQ(fade.z, 1.0f / 4.0f);
    EXPECT_FLOAT_EQ(fade.w, -(20.0f - 4.0f) / 4.0f);
    EXPECT_EQ(sphere.w, 0.0f);

    // With the sphere (stable fit, 60 degrees): offset 0.4 x (1 - 60 / 180).
    EXPECT_FLOAT_EQ(ShadowSphereOffset(60.0f), 0.4f * (1.0f - 60.0f / 180.0f));
    EXPECT_FLOAT_EQ(ShadowSphereOffset(200.0f), 0.0f);
    data.useSphereCulling = true;
    data.shadowCullCenter = Vector3f(0, 0, 5);
    data.shadowCullRadius = 12.0f;
    data.shadowCullSquareRadius = 144.0f;
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 16.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 18.5f), Vector3f(1, 1, 1))));
    CalculateShadowFadeParams(data, 1.0f, fade, sphere);
    EXPECT_FLOAT_EQ(fade.w, -(12.0f - 4.0f) / 4.0f);
    EXPECT_EQ(sphere, Vector4f(0, 0, 5, 1));

    // A range of 0: no fade band.
    data.shadowDistance = 0.0f;
    data.useSphereCulling = false;
    CalculateShadowFadeParams(data, 1.0f, fade, sphere);
    EXPECT_TRUE(std::isinf(fade.y));
    EXPECT_EQ(fade.z, 0.0f);
    EXPECT_EQ(fade.w, 1.0f);
}

TEST(ShadowRange, RegularPerspectiveFrustum)
{
    Matrix4x4f projection, view, clipToWorld;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    view.SetIdentity();
    clipToWorld = projection * view;
    clipToWorld.Invert_Full();
    EXPECT_TRUE(IsRegularPerspectiveFrustum(clipToWorld, Vector3f::zero, 0.3f, 100.0f));
    // An orthographic frustum's far corners are not the pushed near ones.
    projection.SetOrtho(-1, 1, -1, 1, 0.3f, 100.0f);
    clipToWorld = projection;
    clipToWorld.Invert_Full();
    EXPECT_FALSE(IsRegularPerspectiveFrustum(clipToWorld, Vector3f::zero, 0.3f, 100.0f));
}
