// Light culling through the scene culling path: the registry, which lights
// a camera lists and how, and the per-renderer light lists.

#include "Runtime/Lighting/Tests/LightingTestFixture.h"

using namespace lightingtest;

namespace
{
// A rotation that turns +z to look along +x or other axes is not needed:
// the camera at the origin looks along +z, near 0.3, far 1000.
constexpr float kFar = 1000.0f;
} // namespace

TEST_F(LightingTest, RegistryKeepsRegistrationOrderAndAnswersByTypeAndLayer)
{
    Light& a = NewLight(kLightTypePoint);
    Light& b = NewLight(kLightTypeSpot);
    Light& c = NewLight(kLightTypePoint);
    c.SetCullingMask(1u << 3);
    EXPECT_EQ(GetLightRegistry().GetCount(), 3);
    EXPECT_EQ(GetLightRegistry().GetLights(kLightTypePoint, 0), (std::vector<Light*> {&a}));
    EXPECT_EQ(GetLightRegistry().GetLights(kLightTypePoint, 35), (std::vector<Light*> {&a, &c}));
    // Disabled, a light leaves the registry; enabled again it comes last.
    a.SetEnabled(false);
    EXPECT_EQ(GetLightRegistry().GetCount(), 2);
    a.SetEnabled(true);
    std::vector<Light*> order;
    GetLightRegistry().ForEach([&](Light& light) { order.push_back(&light); });
    EXPECT_EQ(order, (std::vector<Light*> {&b, &c, &a}));
}

TEST_F(LightingTest, CullingSkipsDimLightsAndFadesSpotsJustOutsideTheFrustum)
{
    Camera& camera = NewCamera(Vector3f::zero);
    Light& dim = NewLight(kLightTypePoint, Vector3f(0.0f, 0.0f, 10.0f));
    dim.SetIntensity(0.005f);

    // A spot light pointing away, its bounding sphere beyond the far plane.
    Light& spot = NewLight(kLightTypeSpot);
    spot.SetRange(10.0f);
    spot.SetSpotAngle(30.0f);
    const float r = 10.0f * spot.GetInvCosHalfSpotAngle();
    struct Case
    {
        float radiiOutside;
        bool listed;
        float fade;
    } cases[] = {{1.5f, true, 0.5f}, {2.0f, false, 0.0f}, {0.5f, true, 1.0f}};
    for (const Case& c : cases)
    {
        // A hair beyond two radii, so that rounding cannot keep the light.
        const float hair = c.listed ? 0.0f : 0.01f;
        spot.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, kFar + c.radiiOutside * r + hair));
        CullingOutput output;
        Cull(camera, output);
        const VisibleLightSet& set = output.lights;
        ASSERT_EQ(set.lights.size(), c.listed ? 1u : 0u) << c.radiiOutside;
        if (!c.listed)
            continue;
        EXPECT_EQ(set.lights[0].light, &spot);
        EXPECT_NEAR(set.lights[0].fade, c.fade, 1e-4f) << c.radiiOutside;
        const bool faded = c.fade < 1.0f;
        EXPECT_EQ(set.counts[kVisibleLightsSpotNoRect], faded ? 1 : 0);
        EXPECT_EQ(set.lights[0].noRectRequested, faded);
        EXPECT_TRUE(set.lights[0].reachesFarPlane);
    }
}

TEST_F(LightingTest, MainDirectionalLightIsTheBrightestFirstRegistered)
{
    Camera& camera = NewCamera(Vector3f::zero);
    Light& first = NewLight(kLightTypeDirectional);
    Light& second = NewLight(kLightTypeDirectional);
    {
        CullingOutput output;
        Cull(camera, output);
        ASSERT_EQ(output.lights.counts[kVisibleLightsDirectional], 2);
        EXPECT_TRUE(output.lights.hasMainLight);
        EXPECT_EQ(output.lights.lights[0].light, &first);
    }
    // Shadows count sixteen times: the second becomes the main light.
    second.SetShadowType(1);
    {
        CullingOutput output;
        Cull(camera, output);
        EXPECT_EQ(output.lights.lights[0].light, &second);
        EXPECT_EQ(output.lights.lights[1].light, &first);
    }
    // Per-vertex lights are listed but none is the main light.
    first.SetRenderMode(kLightRenderModeNotImportant);
    second.SetRenderMode(kLightRenderModeNotImportant);
    {
        CullingOutput output;
        Cull(camera, output);
        EXPECT_FALSE(output.lights.hasMainLight);
        EXPECT_EQ(output.lights.counts[kVisibleLightsDirectional], 2);
    }
}

TEST_F(LightingTest, LocalLightsInViewGetScreenRectanglesAndReachOnlyTheirRenderers)
{
    Camera& camera = NewCamera(Vector3f::zero);
    ProbeRenderer& nearby = NewRenderer("nearby", Vector3f(0.0f, 0.0f, 10.0f));
    ProbeRenderer& away = NewRenderer("away", Vector3f(20.0f, 0.0f, 60.0f));
    Light& sun = NewLight(kLightTypeDirectional);
    Light& point = NewLight(kLightTypePoint, Vector3f(0.0f, 0.0f, 12.0f));
    point.SetRange(3.0f);
    Light& other = NewLight(kLightTypePoint, Vector3f(0.0f, 0.0f, 12.0f));
    other.SetRange(3.0f);
    other.SetCullingMask(1u << 5); // not the renderers' layer 0

    CullingOutput output;
    Cull(camera, output);
    const VisibleLightSet& set = output.lights;
    ASSERT_EQ(set.lights.size(), 3u);
    EXPECT_EQ(set.counts[kVisibleLightsDirectional], 1);
    EXPECT_EQ(set.counts[kVisibleLightsPointWithRect], 2);
    EXPECT_EQ(set.lights[0].light, &sun);
    const VisibleLight& pointEntry = set.lights[1];
    EXPECT_EQ(pointEntry.light, &point);
    EXPECT_TRUE(pointEntry.hasScreenRect);
    // The cube's centre lies on the view axis: the rectangle is centred.
    EXPECT_NEAR(pointEntry.screenRect.x + pointEntry.screenRect.width * 0.5f, 0.5f, 1e-4f);
    EXPECT_NEAR(pointEntry.screenRect.y + pointEntry.screenRect.height * 0.5f, 0.5f, 1e-4f);
    EXPECT_GT(pointEntry.screenRect.width, 0.1f);
    EXPECT_EQ(pointEntry.bounds.m_Center, Vector3f(0.0f, 0.0f, 12.0f));

    // Per node: the directional light reaches both, the point light only the
    // renderer inside its range, the masked light neither.
    ASSERT_EQ(output.nodes.size(), 2u);
    std::vector<std::vector<int>> lists(2);
    for (size_t i = 0; i < 2; ++i)
        for (int k = output.perNodeLightOffsets[i]; k < output.perNodeLightOffsets[i + 1]; ++k)
            lists[i].push_back(output.perNodeLightIndices[size_t(k)]);
    const size_t nearbyIndex = output.nodes[0].renderer == &nearby ? 0 : 1;
    EXPECT_EQ(output.nodes[1 - nearbyIndex].renderer, &away);
    EXPECT_EQ(lists[nearbyIndex], (std::vector<int> {0, 1}));
    EXPECT_EQ(lists[1 - nearbyIndex], (std::vector<int> {0}));
}

TEST_F(LightingTest, SpotLightsReachRenderersInsideTheirCone)
{
    Camera& camera = NewCamera(Vector3f::zero);
    NewRenderer("lit", Vector3f(0.0f, 0.0f, 10.0f));
    NewRenderer("beside", Vector3f(4.0f, 0.0f, 10.0f));
    // At (0, 0, 5) shining along +z, a 20-degree cone of range 10.
    Light& spot = NewLight(kLightTypeSpot, Vector3f(0.0f, 0.0f, 5.0f));
    spot.SetRange(10.0f);
    spot.SetSpotAngle(20.0f);
    CullingOutput output;
    Cull(camera, output);
    ASSERT_EQ(output.lights.counts[kVisibleLightsSpotWithRect], 1);
    for (size_t i = 0; i < output.nodes.size(); ++i)
    {
        const int count = output.perNodeLightOffsets[i + 1] - output.perNodeLightOffsets[i];
        const bool lit = static_cast<ProbeRenderer*>(output.nodes[i].renderer)->name == "lit";
        EXPECT_EQ(count, lit ? 1 : 0) << i;
    }
}

TEST_F(LightingTest, AutomaticLightmappedLightsSkipLightmappedRenderersUnlessDual)
{
    VisibleLightSet set;
    VisibleLight entry;
    Light& light = NewLight(kLightTypeDirectional);
    entry.light = &light;
    entry.type = kLightTypeDirectional;
    entry.cullingMask = -1;
    entry.lightmappingMode = 1;
    set.lights.push_back(entry);
    set.counts[kVisibleLightsDirectional] = 1;
    const AABB box(Vector3f::zero, Vector3f::one);
    for (const auto& [lightmapped, dual, expected] :
         {std::tuple {false, false, 1u}, std::tuple {true, false, 0u}, std::tuple {true, true, 1u}})
    {
        dynamic_array<int> out(kMemTempAlloc);
        CollectNodeLights(set, box, box, Matrix4x4f::identity, 1.0f, 0, 1u, lightmapped, dual, out);
        EXPECT_EQ(out.size(), expected) << lightmapped << dual;
    }
}
