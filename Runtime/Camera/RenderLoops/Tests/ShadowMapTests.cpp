// The numbers of shadow maps: cascade splits, map sizes, the memory budget,
// the point light's planes, the receivers' offsets, the blur scale and the
// keywords, each from values worked out by hand.

#include <cmath>

#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Camera/VisibleLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"

namespace renderlooptest
{
namespace
{
// The far plane of 1000 lies well past the ranges passed in here (150 and 20), so the shadow
// distance, not the far plane, ends the split range: the last split is expected at 150.
ShadowCasterCullingData RangeData(float nearPlane, float range)
{
    ShadowCasterCullingData data;
    data.cameraNear = nearPlane;
    data.cameraFar = 1000.0f;
    data.shadowDistance = range;
    return data;
}

// Both size limits stay at 8192, above the largest map expected below (4096), so a result changes
// with the video memory unless a test lowers a limit itself.
GraphicsCaps Caps(float videoMemoryMB)
{
    GraphicsCaps caps;
    caps.videoMemoryMB = videoMemoryMB;
    caps.maxRenderTextureSize = 8192;
    caps.maxCubeMapSize = 8192;
    return caps;
}
} // namespace

// One data object goes through all the set-ups, so each call has to overwrite the counts, splits
// and shift the previous one left.
TEST(ShadowCascades, SplitDistancesOfOneTwoAndFourCascades)
{
    QualityRenderValues quality;
    quality.shadowCascades = 4;
    quality.shadowResolution = 2;
    ShadowCasterCullingData data = RangeData(0.3f, 150.0f);
    // A light resolution of -1 takes the quality setting's 2, which gives the shift of 1 checked
    // below.
    SetupShadowCascades(data, kLightTypeDirectional, -1, true, quality, kGfxRendererOpenGL);
    EXPECT_EQ(data.cascadeCount, 4);
    // Cascade lengths grow 1:2:4:8, so the ends lie at 1/15, 3/15, 7/15 and 15/15 of the 149.7
    // between near plane and range: 0.3 + 9.98 = 10.28, 0.3 + 29.94 = 30.24, 0.3 + 69.86 = 70.16.
    const float four[5] = {0.3f, 10.28f, 30.24f, 70.16f, 150.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(data.splitDistances[i], four[i], 1e-4f) << i;
    // Fractions leave out the near plane: entry 1 is 1/15, entry 3 is 7/15.
    EXPECT_FLOAT_EQ(data.splitFractions[1], 0.06666667f);
    EXPECT_FLOAT_EQ(data.splitFractions[3], 0.46666667f);
    EXPECT_EQ(data.resolutionShift, 1);
    // Compared exactly, since a tolerance check would subtract two infinities and fail on the NaN.
    EXPECT_EQ(data.splitSpheres[2].w, -__builtin_inff());

    // Two: a third; past the last split 1.1 times the previous entry.
    quality.shadowCascades = 2;
    SetupShadowCascades(data, kLightTypeDirectional, 3, true, quality, kGfxRendererOpenGL);
    EXPECT_EQ(data.cascadeCount, 2);
    EXPECT_NEAR(data.splitDistances[1], 0.3f + 149.7f / 3.0f, 1e-4f);
    // With two cascades entry 2 is the range itself, so entries 3 and 4 continue from it: 165,
    // then 181.5.
    EXPECT_FLOAT_EQ(data.splitDistances[3], 150.0f * 1.1f);
    EXPECT_FLOAT_EQ(data.splitDistances[4], 150.0f * 1.1f * 1.1f);
    EXPECT_EQ(data.resolutionShift, 0); // the light's own resolution 3

    // One: an orthographic camera, a spot light, and the OpenGL ES kinds.
    quality.shadowCascades = 4;
    // Quality still asks for four cascades, so each row shows one condition overriding it. The int
    // casts give the tuples one common type, which the braced list of a range-for requires.
    for (const auto& [type, perspective, kind] :
         {std::tuple {int(kLightTypeDirectional), false, int(kGfxRendererOpenGL)},
          std::tuple {int(kLightTypeSpot), true, int(kGfxRendererOpenGL)},
          std::tuple {int(kLightTypeDirectional), true, int(kGfxRendererOpenGLES20)},
          std::tuple {int(kLightTypeDirectional), true, int(kGfxRendererOpenGLES30)}})
    {
        SetupShadowCascades(data, type, -1, perspective, quality, kind);
        EXPECT_EQ(data.cascadeCount, 1) << type << " " << perspective << " " << kind;
        EXPECT_FLOAT_EQ(data.splitDistances[0], 0.3f);
        EXPECT_FLOAT_EQ(data.splitDistances[1], 150.0f);
        EXPECT_FLOAT_EQ(data.splitDistances[2], 165.0f);
    }
}

TEST(ShadowMapSize, ByLightKindMemoryAndShift)
{
    // The two sizes lie on either side of the 480 MB limit for directional maps.
    const GraphicsCaps small = Caps(256.0f), large = Caps(512.0f);
    // A quarter of each side of a 1024 x 768 target is 256 x 192 pixels.
    const Rectf quarter(0.0f, 0.0f, 0.25f, 0.25f);
    // Spot: 2 x max(0.25 x 1024, 0.25 x 768) = 512, shifted once 256.
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeSpot, quarter, 1024, 768, 0, small), 512);
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeSpot, quarter, 1024, 768, 1, small), 256);
    // Directional: 3.8 x 1024 = 3891 -> 4096, at most 2048 below 480 MB.
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeDirectional, quarter, 1024, 768, 0, small), 2048);
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeDirectional, quarter, 1024, 768, 0, large), 4096);
    // The shift halves once per step: 4096 >> 3 = 512.
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeDirectional, quarter, 1024, 768, 3, large), 512);
    // Point: max(256, 192) = 256; the lower bound 16 wins over shifts.
    EXPECT_EQ(CalculateShadowMapSize(kLightTypePoint, quarter, 1024, 768, 0, small), 256);
    // One percent of 1024 is about 10 pixels, already under 16 before the three halvings.
    EXPECT_EQ(CalculateShadowMapSize(kLightTypePoint, Rectf(0, 0, 0.01f, 0.01f), 1024, 768, 3, small), 16);
    // The device's maximum caps it; area lights are 128.
    GraphicsCaps tiny = Caps(512.0f);
    // Memory stays at 512 MB, so the directional map would be 4096 and the texture limit alone
    // brings it to 1024.
    tiny.maxRenderTextureSize = 1024;
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeDirectional, quarter, 1024, 768, 0, tiny), 1024);
    EXPECT_EQ(CalculateShadowMapSize(kLightTypeArea, quarter, 1024, 768, 0, tiny), 128);
}

TEST(ShadowMapSize, MemoryBudget)
{
    // 30% of the free kilobytes: 256 MB, nothing allocated: 78643 KB; a
    // 2048 x 2048 map of 2 bytes is 8192 KB.
    int width = 2048, height = 2048;
    // Width and height are passed in and changed in place, so the next call starts from what this
    // one leaves. Memory is given in megabytes, the allocated amount in bytes.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, false, 256.0f, 0));
    EXPECT_EQ(width, 2048);
    // 16 MB with 10 MB allocated: 0.3 x (16384 - 10240) = 1843 KB; halved
    // to 512 x 512 (512 KB).
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, false, 16.0f, 10 * 1024 * 1024));
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 512);
    // A cube of 4 bytes x 6 faces: 512 x 512 is 6144 KB, over 1843.
    width = height = 512;
    // One halving is enough: 256 x 256 x 4 x 6 bytes is 1536 KB, within 1843.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, true, 16.0f, 10 * 1024 * 1024));
    EXPECT_EQ(width, 256);
    // Nothing fits: no map.
    width = height = 64;
    // With no memory the budget is 0 KB, so halving can never reach a size that fits.
    EXPECT_FALSE(FitShadowMapToMemoryBudget(width, height, false, 0.0f, 0));
}

TEST(ShadowMapSize, PointLightPlanes)
{
    float nearPlane, farPlane;
    // The near plane is one percent of the range, at most 0.01: 0.5 gives 0.005, while 50 would
    // give 0.5 and is held at 0.01. The far plane for 50 lies one percent beyond it.
    CalculatePointShadowPlanes(0.5f, nearPlane, farPlane);
    EXPECT_FLOAT_EQ(nearPlane, 0.005f);
    CalculatePointShadowPlanes(50.0f, nearPlane, farPlane);
    EXPECT_FLOAT_EQ(nearPlane, 0.01f);
    EXPECT_FLOAT_EQ(farPlane, 50.5f);
}

TEST(ScreenShadowBlur, WindowScale)
{
    // The scale matches the pixel count relative to 640 x 480, kept between 1 and 2: 1280 x 960
    // has four times the pixels and gives 2, 800 x 600 gives 480000 / 307200 = 1.5625, and 320 x
    // 240 is raised from 0.25 to 1.
    EXPECT_FLOAT_EQ(CalculateScreenShadowBlurScale(1280, 960), 2.0f);
    EXPECT_FLOAT_EQ(CalculateScreenShadowBlurScale(800, 600), 1.5625f);
    EXPECT_FLOAT_EQ(CalculateScreenShadowBlurScale(640, 480), 1.0f);
    EXPECT_FLOAT_EQ(CalculateScreenShadowBlurScale(320, 240), 1.0f);
}

TEST_F(RenderLoopTest, ShadowParamsOfA1024By512Map)
{
    Kavio::GameObject& go = NewObject("Light", Vector3f(1, 2, 3));
    Light& light = *static_cast<Light*>(AddComponent(go, int(ClassID::Light)));
    light.SetType(kLightTypePoint);
    light.SetRange(4.0f);
    light.SetShadowStrength(0.75f);
    RenderTexture* map = static_cast<RenderTexture*>(
        Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    map->Reset();
    // Unequal sides make swapped axes show up in the offsets.
    map->SetWidth(1024);
    map->SetHeight(512);
    ShadowCasterCullingData data = RangeData(0.3f, 20.0f);
    Matrix4x4f matrix;
    // Three different scales let a single diagonal entry identify its axis: (1, 1) must be the 3
    // of y.
    matrix.SetScale(Vector3f(2, 3, 4));
    SetupShadowParams(light, data, map, matrix, true);

    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(IsBuiltinVectorParam(name, &index)) << name;
        return values.GetVectorParam(index);
    };
    // The four offsets are the corners half a texel from the sample: 0.5 / 1024 in x and 0.5 / 512
    // in y. Both are powers of two, so exact comparison holds.
    EXPECT_EQ(vector("_ShadowOffsets0"), Vector4f(-0.00048828125f, -0.0009765625f, 0, 0));
    EXPECT_EQ(vector("_ShadowOffsets1"), Vector4f(0.00048828125f, -0.0009765625f, 0, 0));
    EXPECT_EQ(vector("_ShadowOffsets2"), Vector4f(-0.00048828125f, 0.0009765625f, 0, 0));
    EXPECT_EQ(vector("_ShadowOffsets3"), Vector4f(0.00048828125f, 0.0009765625f, 0, 0));
    // The position is followed by the inverse range, 1 / 4.
    EXPECT_EQ(vector("_LightPositionRange"), Vector4f(1, 2, 3, 0.25f));
    // No fade in forward with dual lightmaps: z and w of "_LightShadowData"
    // are 0, "kavio_LightmapFade" keeps them.
    const Vector4f fade = vector("kavio_LightmapFade");
    // One minus the strength of 0.75.
    EXPECT_FLOAT_EQ(fade.x, 0.25f);
    EXPECT_FLOAT_EQ(fade.z, 0.25f);
    // The y component is taken from the fade vector, so this checks that the two agree, not what
    // the value is.
    EXPECT_EQ(vector("_LightShadowData"), Vector4f(0.25f, fade.y, 0.0f, 0.0f));
    EXPECT_EQ(values.GetMatrixParam(kShaderMatWorldToShadow).Get(1, 1), 3.0f);
}

// The keyword set and the capabilities are global, so each call must also switch off what the
// previous one enabled, and capabilities set along the way stay on for the later calls.
TEST(ShadowKeywords, ByLightKindAndCapabilities)
{
    struct Quality : QualitySettingsInterface
    {
        QualityRenderValues GetRenderValues() const override
        {
            QualityRenderValues values;
            // Under this projection setting the directional light below enables the split-sphere
            // keyword.
            values.shadowProjection = 1;
            return values;
        }
    } quality;
    SetQualitySettingsInterface(&quality);
    gGraphicsCaps = GraphicsCaps();
    gGraphicsCaps.hasNativeShadowMap = true;
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    auto on = [&](int keyword) { return keywords.IsEnabled(keyword); };

    SetShadowKeywords(kLightTypeDirectional, 2, false, true);
    EXPECT_TRUE(on(kKeywordShadowsDepth) && on(kKeywordShadowsNative) && on(kKeywordShadowsSoft) &&
                on(kKeywordShadowsSplitSpheres));
    EXPECT_FALSE(on(kKeywordShadowsOff) || on(kKeywordShadowsScreen) || on(kKeywordShadowsCube));
    // The third argument selects the screen keyword in place of the depth one.
    SetShadowKeywords(kLightTypeDirectional, 2, true, false);
    EXPECT_TRUE(on(kKeywordShadowsScreen) && on(kKeywordShadowsNative));
    EXPECT_FALSE(on(kKeywordShadowsDepth) || on(kKeywordShadowsSoft));
    gGraphicsCaps.hasShadowCollectorPass = true;
    SetShadowKeywords(kLightTypeDirectional, 1, true, true);
    EXPECT_FALSE(on(kKeywordShadowsNative));
    SetShadowKeywords(kLightTypePoint, 1, false, true);
    EXPECT_TRUE(on(kKeywordShadowsCube));
    EXPECT_FALSE(on(kKeywordShadowsDepth) || on(kKeywordShadowsNative) || on(kKeywordShadowsSplitSpheres));
    // Spot lights lose the native keyword under this flag although native shadow maps are still
    // reported, and keep plain depth shadows.
    gGraphicsCaps.buggySpotNativeShadowMap = true;
    SetShadowKeywords(kLightTypeSpot, 1, false, true);
    EXPECT_TRUE(on(kKeywordShadowsDepth));
    EXPECT_FALSE(on(kKeywordShadowsNative));
    ResetShadowKeywords();
    // Having no shadows is a keyword of its own, not merely the absence of the others.
    EXPECT_TRUE(on(kKeywordShadowsOff));
    for (int k : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
                  kKeywordShadowsSplitSpheres, kKeywordShadowsNative})
        EXPECT_FALSE(on(k)) << k;
    // The registered object lives on this test's stack, so it must be unregistered before the
    // function returns, or later tests would reach a dead object.
    SetQualitySettingsInterface(nullptr);
    gGraphicsCaps = GraphicsCaps();
}

TEST(ShadowMapSize, NoMapWithoutReceivers)
{
    ShadowCasterCullingData data = RangeData(0.3f, 20.0f);
    VisibleLight visible;
    Matrix4x4f matrices[4];
    // Default-constructed bounds stand for no receivers, and the light is left at its defaults
    // too; the null result means that no map was made.
    EXPECT_EQ(RenderLightShadowMap(data, visible, MinMaxBounds(), matrices), nullptr);
}
} // namespace renderlooptest
