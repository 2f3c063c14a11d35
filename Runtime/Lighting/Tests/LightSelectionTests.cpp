// Per-object light selection, the attenuation and importance numbers and
// the spherical-harmonics constants, against values worked out by hand.

#include <cmath>

#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Tests/LightingTestFixture.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using namespace lightingtest;

namespace
{
// A set entry for a light, as culling makes it for lights with rectangles.
VisibleLight Entry(Light& light)
{
    // The type, mask, render mode and cookie flag are copied here, so a test has to set them on
    // the light before calling Entry; a later change reaches the selection only through the light
    // pointer.
    VisibleLight entry;
    entry.light = &light;
    entry.type = light.GetType();
    entry.cullingMask = int(light.GetCullingMask());
    entry.renderMode = light.GetRenderMode();
    entry.hasCookie = light.HasCookie();
    entry.hasScreenRect = true;
    return entry;
}

VisibleRendererNode NodeAt(const Vector3f& center)
{
    VisibleRendererNode node;
    // The box spans half a unit to each side of the centre, but the scores worked out below use
    // the distance to the centre: a light of range 10 at x = 1 scores 1 / (1 + 0.25 x 1) = 0.8.
    node.transform.worldMatrix.SetTranslate(center);
    node.transform.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
    node.transform.localAABB = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    node.transform.invScale = 1.0f;
    return node;
}

struct Selection
{
    // Block() returns a reference into this buffer at offset 0, so the Selection has to outlive
    // the block, and a second Select into it would invalidate references taken before.
    dynamic_array<uint8_t> buffer = dynamic_array<uint8_t>(kMemTempAlloc);
    const ForwardLightsBlock& Block() const { return GetForwardLightsBlock(buffer, 0); }
};

void Select(Selection& selection, const VisibleLightSet& set, const VisibleRendererNode& node, int pixelLimit,
            const ColorRGBA& ambient = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f))
{
    // Every light of the set is offered, in set order. With an empty set the count is 0 and data()
    // may be null, which is the case of the test without lights.
    std::vector<int> indices;
    for (size_t i = 0; i < set.lights.size(); ++i)
        indices.push_back(int(i));
    // The third flag asks for the vertex-lit form of the block; it is false here, so main light,
    // per-pixel lights and spherical harmonics are all in play.
    BuildForwardLightsBlock(selection.buffer, indices.data(), int(indices.size()), set, node, false, false, false,
                            pixelLimit, false, ambient);
}
} // namespace

TEST(LightNumbers, AttenuationEdges)
{
    // The argument is squared distance over squared range. The curve is 1 / (1 + 25x) up to 0.64,
    // which is 80% of the range, so x = 0.64 gives 1 / (1 + 16) = 1 / 17.
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.64f), 1.0f / 17.0f);
    EXPECT_NEAR(LightAttenuateNormalized(0.6399f), 1.0f / 17.0f, 1e-4f); // no step at 0.64
    // Past 0.64 the curve is also scaled down linearly to reach zero at the range: (1 - 0.82) / (1
    // - 0.64) = 0.5, times 1 / (1 + 25 x 0.82) = 1 / 21.5.
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.82f), 1.0f / 21.5f * 0.5f);
    EXPECT_EQ(LightAttenuateNormalized(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuateNormalized(3.0f), 0.0f);
    // The constant is 25 / range^2, so a range of 5 gives exactly 1.
    EXPECT_FLOAT_EQ(LightAttenuationConstant(5.0f), 1.0f);
}

TEST(LightNumbers, FadeAtTheCut)
{
    // Scores are in descending order, as the cut compares a light with its two neighbours: (1500 -
    // 1000.5) / (2000 - 1000.5 + 0.001). The 0.001 keeps the divisor above zero when the
    // neighbours are equal.
    LightScore scores[3] = {{0, 2000.0f}, {1, 1500.0f}, {2, 1000.5f}};
    float fade = -1.0f;
    EXPECT_TRUE(GetFadeAtCut(scores, 1, 3, fade)); // a gap of 999.5 fades
    EXPECT_NEAR(fade, 499.5f / 999.501f, 1e-6f);
    // This widens the gap between the neighbours to exactly 1000, which shows that the bound
    // itself is excluded.
    scores[2].score = 1000.0f;
    fade = -1.0f;
    EXPECT_FALSE(GetFadeAtCut(scores, 1, 3, fade)); // 1000 does not
    EXPECT_FALSE(GetFadeAtCut(scores, 0, 3, fade));
    EXPECT_FALSE(GetFadeAtCut(scores, 2, 3, fade));
    // Positions 0 and 2 lack a neighbour on one side. After all three refusals the -1 is still
    // there, so a caller's value survives a false return.
    EXPECT_EQ(fade, -1.0f);
}

TEST(LightNumbers, SphericalHarmonicsConstantsOfGivenCoefficients)
{
    // Nine coefficients with three interleaved channels. All 27 values differ, so a swapped index
    // or channel changes the result. For kavio_SHAr, x = -k1 x 10, y = -k1 x 4, z = k1 x 7 and w =
    // k0 x 1 - k3 x 19.
    float sh[27];
    for (int i = 0; i < 27; ++i)
        sh[i] = float(i + 1);
    Vector4f out[7];
    SHSetShaderConstants(sh, out);
    // k0 = 1/(2 sqrt pi), k1 = sqrt 3/(3 sqrt pi), k2 = sqrt 15/(8 sqrt pi),
    // k3 = sqrt 5/(16 sqrt pi), with channel c's coefficient i = 3i + c + 1.
    const Vector4f expected[7] = {
        {-3.2573501f, -1.3029400f, 2.2801451f, -1.2160151f}, // kavio_SHAr
        {-3.5830851f, -1.6286750f, 2.6058801f, -1.0127682f}, // kavio_SHAg
        {-3.9088201f, -1.9544100f, 2.9316151f, -0.8095213f}, // kavio_SHAb
        {3.5507824f, -4.3701937f, 4.4943298f, -6.0090164f},  // kavio_SHBr
        {3.8239195f, -4.6433308f, 4.7308735f, -6.2821535f},  // kavio_SHBg
        {4.0970566f, -4.9164679f, 4.9674172f, -6.5552906f},  // kavio_SHBb
        {3.4142138f, 3.5507824f, 3.6873510f, 1.0f},          // kavio_SHC
    };
    for (int i = 0; i < 7; ++i)
        ExpectVectorNear(out[i], expected[i], 2e-5f);
}

TEST_F(LightingTest, ImportanceAndColourAtObject)
{
    Light& point = NewLight(kLightTypePoint, Vector3f(0.0f, 0.0f, 0.0f));
    point.SetRange(5.0f);
    point.SetColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    // 25 / 25 x 4 = 4 at distance 2: 1 / 5.
    EXPECT_FLOAT_EQ(GetLightImportance(Vector3f(2.0f, 0.0f, 0.0f), point), 0.2f);
    Light& sun = NewLight(kLightTypeDirectional);
    sun.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    // Distance plays no part for a directional light: its importance is its brightness, 0.5, even
    // 100 units away.
    EXPECT_FLOAT_EQ(GetLightImportance(Vector3f(100.0f, 0.0f, 0.0f), sun), 0.5f);
    sun.SetShadowType(2);
    // Shadows of type 2 lift the same light from 0.5 to 8, sixteen times as much, which puts it
    // ahead of unshadowed lights of like brightness.
    EXPECT_FLOAT_EQ(GetLightImportance(Vector3f::zero, sun), 8.0f);

    // A range smaller than the extents dims by range^2 / size; inside its
    // extents the object takes the extents as distance.
    point.SetRange(1.0f);
    const AABB bounds(Vector3f::zero, Vector3f(2.0f, 0.0f, 0.0f)); // size 4
    const ColorRGBA c = GetLightColorAtObject(bounds, Vector3f(0.5f, 0.0f, 0.0f), point, 1.0f);
    // The dimming is 1 / 4 = 0.25 and the squared distance is raised from 0.25 to the extents' 4,
    // giving 0.25 / 101. There is no cut to zero past the range here, unlike in
    // LightAttenuateNormalized.
    EXPECT_FLOAT_EQ(c.r, 0.25f / (1.0f + 25.0f * 4.0f));
}

TEST_F(LightingTest, NoLightsGiveAmbientOnlyAndABlackMainLight)
{
    VisibleLightSet set;
    Selection selection;
    const ColorRGBA ambient(0.25f, 0.5f, 0.75f, 1.0f);
    Select(selection, set, NodeAt(Vector3f::zero), 4, ambient);
    const ForwardLightsBlock& block = selection.Block();
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.addLightCount, 0);
    EXPECT_EQ(block.vertexLightCount, 0);
    // 3.5449078 is sqrt(4 pi). Indices 0 to 2 hold the constant term of the three channels, so
    // ambient light alone must leave everything from index 3 on at zero.
    EXPECT_FLOAT_EQ(block.sh[0], 0.25f * 3.5449078f);
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ(block.sh[i], 0.0f) << i;

    // The colour starts out white, so the check for black below fails if the set-up merely skips a
    // missing main light and leaves the previous object's colour in place.
    m_Device->GetBuiltinParamValues().SetVectorParam(BuiltinVectorIndex("_LightColor0"), Vector4f(1, 1, 1, 1));
    SetupForwardBaseLights(block);
    ExpectVectorNear(BuiltinVector("_LightColor0"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // sqrt(4 pi) / (2 sqrt pi) = 1: the constant term is the ambient itself.
    ExpectVectorNear(BuiltinVector("kavio_SHAr"), Vector4f(0.0f, 0.0f, 0.0f, 0.25f));
    ExpectVectorNear(BuiltinVector("kavio_SHAb"), Vector4f(0.0f, 0.0f, 0.0f, 0.75f));
    ExpectVectorNear(BuiltinVector("kavio_SHC"), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(LightingTest, FifthVertexLightGoesToSphericalHarmonics)
{
    VisibleLightSet set;
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
    {
        // Brightest first: nearer lights score higher.
        Light& light = NewLight(kLightTypePoint, Vector3f(float(i + 1), 0.0f, 0.0f));
        // Range and render mode are set before Entry copies the light's state. With range 20 the
        // scores are 1 / (1 + 0.0625 d^2), from about 0.94 at x = 1 down to 0.39 at x = 5.
        light.SetRange(20.0f);
        light.SetRenderMode(kLightRenderModeNotImportant);
        lights.push_back(&light);
        set.lights.push_back(Entry(light));
    }
    // No culling runs in this test, so the count for this kind of light is filled in by hand to
    // match the entries pushed above.
    set.counts[kVisibleLightsPointWithRect] = 5;
    Selection selection;
    Select(selection, set, NodeAt(Vector3f::zero), 4);
    const ForwardLightsBlock& block = selection.Block();
    // The per-pixel limit of 4 leaves room, so it is the not-important render mode that keeps
    // these lights out of the per-pixel part.
    EXPECT_EQ(block.addLightCount, 0);
    ASSERT_EQ(block.vertexLightCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block.GetLights()[i]->light, lights[size_t(i)]) << i;
    // The fifth (at x = 5) lit the SH: the x coefficient (index 3) is negative.
    EXPECT_LT(block.sh[3 * 3], 0.0f);

    SetupForwardBaseLights(block);
    EXPECT_TRUE(GetGlobalShaderKeywordSet().IsEnabled(GetShaderKeywordIndex("VERTEXLIGHT_ON")));
    // Each vector holds one quantity for all four lights, with component i belonging to vertex
    // light i. The attenuation is 25 / 20^2 = 0.0625.
    ExpectVectorNear(BuiltinVector("kavio_4LightPosX0"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    ExpectVectorNear(BuiltinVector("kavio_4LightAtten0"), Vector4f(0.0625f, 0.0625f, 0.0625f, 0.0625f));
    // Colour = m_Color x 2 x intensity.
    ExpectVectorNear(BuiltinVector("kavio_LightColor0"), Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
}

TEST_F(LightingTest, MainLightAndPerPixelLightsUpToTheLimit)
{
    VisibleLightSet set;
    Light& sun = NewLight(kLightTypeDirectional, Vector3f::zero,
                          Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)); // shines along +x
    set.lights.push_back(Entry(sun));
    set.counts[kVisibleLightsDirectional] = 1;
    set.hasMainLight = true;
    Light& nearLight = NewLight(kLightTypePoint, Vector3f(1.0f, 0.0f, 0.0f));
    Light& farLight = NewLight(kLightTypePoint, Vector3f(3.0f, 0.0f, 0.0f));
    set.lights.push_back(Entry(nearLight));
    set.lights.push_back(Entry(farLight));
    set.counts[kVisibleLightsPointWithRect] = 2;

    Selection selection;
    Select(selection, set, NodeAt(Vector3f::zero), 1);
    const ForwardLightsBlock& block = selection.Block();
    // The main light is a pointer into set.lights, so the vector must not grow once the block has
    // been built.
    ASSERT_EQ(block.mainLight, &set.lights[0]);
    // The limit of 1 does not count the main light: the sun is taken as well as one additional
    // light.
    ASSERT_EQ(block.addLightCount, 1);
    EXPECT_EQ(block.GetLights()[0]->light, &nearLight);
    // Scores 1 (sun), 0.8 (near), 1 / 3.25 (far): the near light at the limit
    // fades by (0.8 - 0.3077) / (1 - 0.3077 + 0.001), its remainder the
    // first vertex light before the far one.
    const float fade = (0.8f - 1.0f / 3.25f) / (1.0f - 1.0f / 3.25f + 0.001f);
    EXPECT_NEAR(block.lastAddLightFade, fade, 1e-4f);
    ASSERT_EQ(block.vertexLightCount, 2);
    // The near light is listed twice, first as the per-pixel light and then as a vertex light that
    // carries the part faded out of the pixel pass.
    EXPECT_EQ(block.GetLights()[1]->light, &nearLight);
    EXPECT_EQ(block.GetLights()[2]->light, &farLight);

    SetupForwardBaseLights(block);
    // For a directional light the vector points back towards the light with w = 0: the sun shines
    // along +x, so x is -1. A point light below gives its position with w = 1.
    ExpectVectorNear(BuiltinVector("_WorldSpaceLightPos0"), Vector4f(-1.0f, 0.0f, 0.0f, 0.0f));
    ExpectVectorNear(BuiltinVector("_LightColor0"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(GetGlobalShaderKeywordSet().IsEnabled(kLightKeywordDirectional));
    // The fade is about 0.4923 / 0.6933 = 0.71, so the near light keeps 2 x 0.29 = 0.58 as a
    // vertex light.
    const float first = 2.0f * (1.0f - fade);
    ExpectVectorNear(BuiltinVector("kavio_LightColor0"), Vector4f(first, first, first, first), 1e-4f);
    // The last vertex light takes the fade at sorted position add + vertex
    // count - 1 as counted before the insertion: position 1, the cut.
    const float last = 2.0f * fade;
    EXPECT_NEAR(block.lastVertexLightFade, fade, 1e-4f);
    ExpectVectorNear(BuiltinVector("kavio_LightColor1"), Vector4f(last, last, last, last), 1e-4f);

    nearLight.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    SetupForwardAddLight(*block.GetLights()[0]->light, 0.5f);
    ExpectVectorNear(BuiltinVector("_WorldSpaceLightPos0"), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    // The colour is read from the light at set-up time, so the change made after selection shows.
    // The fade of 0.5 scales alpha too, and there is no doubling as there is for vertex lights.
    ExpectVectorNear(BuiltinVector("_LightColor0"), Vector4f(0.5f, 0.25f, 0.125f, 0.5f));
    EXPECT_TRUE(GetGlobalShaderKeywordSet().IsEnabled(kLightKeywordPoint));
    EXPECT_FALSE(GetGlobalShaderKeywordSet().IsEnabled(kLightKeywordDirectional));
}

TEST_F(LightingTest, VertexLitListTakesTheBestLightsUpToTheDeviceLimit)
{
    VisibleLightSet set;
    for (int i = 0; i < 6; ++i)
    {
        // The lights are stored farthest first, from x = 6 down to x = 1, so a list that merely
        // kept the set's order would fail the check for the nearest light.
        Light& light = NewLight(kLightTypePoint, Vector3f(float(6 - i), 0.0f, 0.0f));
        set.lights.push_back(Entry(light));
    }
    set.counts[kVisibleLightsPointWithRect] = 6;
    GetGraphicsCaps().maxLights = 4;
    std::vector<int> indices = {0, 1, 2, 3, 4, 5};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const VisibleRendererNode node = NodeAt(Vector3f::zero);
    BuildObjectLightList(buffer, indices.data(), 6, set, node);
    const ObjectLightList& list = GetObjectLightList(buffer, 0);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.GetLights()[0], &set.lights[5]); // the nearest
    m_Device->ClearLog();
    SetupVertexLitObjectLights(list);
    EXPECT_EQ(DeviceLog("SetLight").size(), 4u);
    // Slots 0 to 3 are filled, so disabling starts at 4, the first slot not in use.
    EXPECT_EQ(DeviceLog("DisableLights"), (std::vector<std::string> {"DisableLights 4"}));

    // The vertex-lit form of the forward block: 4 lights, no SH, no main light.
    dynamic_array<uint8_t> forward(kMemTempAlloc);
    // A white ambient colour is passed on purpose: sh[0] staying at zero shows that the vertex-lit
    // form leaves the harmonics out altogether.
    BuildForwardLightsBlock(forward, indices.data(), 6, set, node, false, false, true, 4, false,
                            ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    const ForwardLightsBlock& block = GetForwardLightsBlock(forward, 0);
    EXPECT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(block.sh[0], 0.0f);
    EXPECT_EQ(block.mainLight, nullptr);
}
