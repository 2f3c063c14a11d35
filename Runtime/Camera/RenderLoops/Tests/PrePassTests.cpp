// The light pre-pass's numbers: the layer stencil bits of the lights'
// excluded layers, the stencil value of an object and the point light's
// volume by its screen height.

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Camera/VisibleLights.h"

namespace renderlooptest
{
TEST_F(RenderLoopTest, LayerStencilBitsForTheFirstFourExcludedLayers)
{
    // Two lights: one lights everything but layers 3, 9 and 20; the other
    // everything but 9, 12 and 30. A light with mask 0 is ignored.
    Light* lights[3];
    const uint32_t masks[3] = {~((1u << 3) | (1u << 9) | (1u << 20)), ~((1u << 9) | (1u << 12) | (1u << 30)), 0u};
    VisibleLightSet set;
    for (int i = 0; i < 3; ++i)
    {
        Kavio::GameObject& go = NewObject("Light", Vector3f::zero);
        lights[i] = static_cast<Light*>(AddComponent(go, int(ClassID::Light)));
        lights[i]->SetCullingMask(masks[i]);
        VisibleLight visible;
        visible.light = lights[i];
        set.lights.push_back(visible);
    }
    int map[32];
    BuildLayerStencilMap(set, map);
    // Excluded by some light: 3, 9, 12, 20, 30; the first four get 3, 2, 1,
    // 0; the fifth (30) none and is lit by every light.
    EXPECT_EQ(map[3], 3);
    EXPECT_EQ(map[9], 2);
    EXPECT_EQ(map[12], 1);
    EXPECT_EQ(map[20], 0);
    EXPECT_EQ(map[30], -1);
    EXPECT_EQ(map[0], -1);
    // The first light skips the pixels of layers 3, 9 and 20.
    EXPECT_EQ(LightLayerStencilMask(map, masks[0]), (1u << 3) | (1u << 2) | (1u << 0));
    EXPECT_EQ(LightLayerStencilMask(map, masks[1]), (1u << 2) | (1u << 1));
    EXPECT_EQ(LightLayerStencilMask(map, ~0u), 0u);

    // An object: 128, 64 unless lightmapped or probe-lit, 32 beyond the
    // shadow range, its layer's bit.
    EXPECT_EQ(PrePassObjectStencil(map, 0, false, false), 128 + 64);
    EXPECT_EQ(PrePassObjectStencil(map, 9, true, false), 128 + 4);
    EXPECT_EQ(PrePassObjectStencil(map, 20, false, true), 128 + 64 + 32 + 1);
    EXPECT_EQ(PrePassObjectStencil(map, 30, true, false), 128);
}

TEST(PrePassLightVolume, IcosphereAboveAQuarterOfTheViewport)
{
    EXPECT_STREQ(PointLightVolumeMeshName(0.3f), "icosphere.fbx");
    EXPECT_STREQ(PointLightVolumeMeshName(0.2f), "icosahedron.fbx");
    EXPECT_STREQ(PointLightVolumeMeshName(0.25f), "icosahedron.fbx");
}
} // namespace renderlooptest
