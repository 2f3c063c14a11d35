// The device's state cache on the real driver: what each setter sends,
// counted through the entry-point table, and the clear read back.

#include <algorithm>
#include <functional>

#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite of their own.
class GLStateTest : public GLDeviceTest
{
};

// Builds a new description on each call, so two calls give equal contents in separate objects. The
// alpha test is on, which makes the reference value passed to SetBlendState matter.
GfxBlendState AlphaBlendWithTest()
{
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    blend.srcBlendAlpha = kBlendSrcAlpha;
    blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    blend.alphaTest = kFuncGreater;
    return blend;
}
} // namespace

TEST_F(GLStateTest, ClearRedReadsBackRed)
{
    ClearTo(1, 0, 0, 1);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_TRUE(PixelNear(frame, x, y, 255, 0, 0, 255, 0));
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLStateTest, TheSameBlendStateSendsNothingAndANewReferenceOnlyTheAlphaTest)
{
    const DeviceBlendState* blend = Device().CreateBlendState(AlphaBlendWithTest());
    // Equal descriptions must yield the same pointer, not just an equal state.
    EXPECT_EQ(Device().CreateBlendState(AlphaBlendWithTest()), blend);
    Device().SetBlendState(blend, 0.5f);
    // Shows that the first call does send something; otherwise the zero below would prove nothing.
    EXPECT_GT(TotalGLCalls(), 0);

    ResetGLCallCounts();
    Device().SetBlendState(blend, 0.5f);
    EXPECT_EQ(TotalGLCalls(), 0) << GLCallNames();

    ResetGLCallCounts();
    Device().SetBlendState(blend, 0.25f);
    // Only the reference changed, from 0.5 to 0.25, so the blend functions must not be sent again.
    EXPECT_EQ(GLCallNames(), "glAlphaFunc glEnable");
    GLfloat reference = 0;
    // Asks the driver itself, since the call names alone don't show which value was sent.
    gGL.GetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_FLOAT_EQ(reference, 0.25f);
}

TEST_F(GLStateTest, AfterInvalidateStateEverySetterReachesTheDriver)
{
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncLess;
    GfxStencilState stencilDesc;
    stencilDesc.stencilEnable = 1;
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = CullMode::kCullFront;
    rasterDesc.depthBias = 2;
    const DeviceBlendState* blend = Device().CreateBlendState(AlphaBlendWithTest());
    const DeviceDepthState* depth = Device().CreateDepthState(depthDesc);
    const DeviceStencilState* stencil = Device().CreateStencilState(stencilDesc);
    const DeviceRasterState* raster = Device().CreateRasterState(rasterDesc);
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1};
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    const float specular[4] = {0, 0, 0, 1};
    const float emission[4] = {0, 0, 0, 1};
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.color = ColorRGBA(0.5f, 0.5f, 0.5f, 1);
    fog.start = 1;
    fog.end = 10;
    GfxVertexLight light;
    light.position = Vector4f(0, 0, 1, 0);
    light.color = Vector4f(1, 1, 1, 1);
    light.type = kLightDirectional;

    // Pairs a call with a name for failure messages, so that one list can be run three times: to
    // fill the cache, to repeat, and after invalidation.
    struct Setter
    {
        const char* name;
        std::function<void()> call;
    };
    // The lambdas capture the locals above by reference, so the list must not outlive this test.
    const std::vector<Setter> setters = {
        {"blend", [&] { Device().SetBlendState(blend, 0.5f); }},
        {"depth", [&] { Device().SetDepthState(depth); }},
        {"stencil", [&] { Device().SetStencilState(stencil, 3); }},
        {"raster", [&] { Device().SetRasterState(raster); }},
        {"lighting", [&] { Device().SetFFLighting(true, true, kColorMatAmbientAndDiffuse); }},
        {"material", [&] { Device().SetMaterial(ambient, diffuse, specular, emission, 8.0f); }},
        {"ambient", [&] { Device().SetAmbient(ambient); }},
        {"normalization", [&] { Device().SetNormalizationAndFlip(kNormalizationFull, false); }},
        {"fog", [&] { Device().EnableFog(fog); }},
        {"light", [&] { Device().SetLight(0, light); }},
        {"scissor", [&] { Device().DisableScissor(); }},
    };
    // This first round brings cache and driver to the same state; its calls are not counted.
    for (const Setter& setter : setters)
        setter.call();

    // Viewport and scissor rectangles are always sent; the rest is cached.
    const std::vector<std::string> cached = {"blend",   "depth",         "stencil", "raster",
                                             "lighting", "ambient", "normalization", "fog",     "scissor"};
    for (const Setter& setter : setters)
    {
        // The list holds std::string, so the name is compared by its text and not by pointer.
        // "material" and "light" are not in it and skip the zero check, but they still take part
        // in the last round.
        if (std::find(cached.begin(), cached.end(), setter.name) == cached.end())
            continue;
        // Reset for each setter, so that a count belongs to that setter alone.
        ResetGLCallCounts();
        setter.call();
        EXPECT_EQ(TotalGLCalls(), 0) << setter.name << ": " << GLCallNames();
    }

    // Invalidated once, not before each setter: every one must still send after those ahead of it
    // in the list have run.
    Device().InvalidateState();
    for (const Setter& setter : setters)
    {
        ResetGLCallCounts();
        setter.call();
        EXPECT_GT(TotalGLCalls(), 0) << setter.name;
    }
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLStateTest, DepthStateSendsOnlyWhatChanged)
{
    GfxDepthState lessWrite;
    lessWrite.depthFunc = kFuncLess;
    // A copy with one field changed, so any call other than the depth mask would be a needless
    // one.
    GfxDepthState lessNoWrite = lessWrite;
    lessNoWrite.depthWrite = 0;
    // Puts the device into a known state first; only the step from this state to the next is
    // counted.
    Device().SetDepthState(Device().CreateDepthState(lessWrite));
    ResetGLCallCounts();
    Device().SetDepthState(Device().CreateDepthState(lessNoWrite));
    EXPECT_EQ(GLCallNames(), "glDepthMask");
    // Starts as the opposite of the expected value, so a query that wrote nothing would fail the
    // check.
    GLboolean mask = GL_TRUE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
}

TEST_F(GLStateTest, ADepthClearWritesDepthWhateverTheStateAndTheStateIsSentAgain)
{
    GfxDepthState noWrite;
    // glClear obeys the depth mask, so with writes off the device has to turn them on for the
    // clear to take effect.
    noWrite.depthWrite = 0;
    const DeviceDepthState* state = Device().CreateDepthState(noWrite);
    Device().SetDepthState(state);
    const float color[4] = {0, 0, 1, 1};
    Device().Clear(kGfxClearAll, color, 0.25f, 0);
    // Starts at 1, away from the expected 0.25, so a read that fails can't pass.
    GLfloat depth = 1;
    gGL.ReadPixels(3, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The tolerance is one step of a 16-bit depth buffer, so the check doesn't depend on a deeper
    // one.
    EXPECT_NEAR(depth, 0.25f, 1.0f / 65535);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    EXPECT_TRUE(PixelNear(frame, 10, 10, 0, 0, 255, 255, 0));

    ResetGLCallCounts();
    // The very same state object is set again, yet the mask must be sent, because the clear
    // changed it in the driver. The depth function was not disturbed and stays cached.
    Device().SetDepthState(state);
    EXPECT_EQ(GLCallNames(), "glDepthMask");
}
