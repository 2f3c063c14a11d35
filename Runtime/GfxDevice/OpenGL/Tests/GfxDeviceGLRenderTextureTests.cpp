// Render textures on llvmpipe: a depth-only target clears depth only, a
// colour target drawn into and sampled on a screen quad reads back in the
// window, and destroying the bound target warns and falls back to the window.

#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"

namespace
{
constexpr int kRenderTextureFormatARGB32 = 0;
constexpr int kRenderTextureFormatDepth = 1;
constexpr int kDepthFormat24 = 2;

std::vector<GLbitfield> s_ClearMasks;
// Null also means that no recorder is installed; TearDown relies on this.
void (*s_RealClear)(GLbitfield) = nullptr;
void RecordClear(GLbitfield mask)
{
    s_ClearMasks.push_back(mask);
    s_RealClear(mask);
}

class GLRenderTextureTest : public GLDeviceTest
{
protected:
    // Restoring here rather than in the test covers a test that an ASSERT ends early. It happens
    // before the base class tears down, and clearing the pointer keeps a later test from restoring
    // a stale one.
    void TearDown() override
    {
        if (s_RealClear)
            gGL.Clear = s_RealClear;
        s_RealClear = nullptr;
        GLDeviceTest::TearDown();
    }
    void BindScreen()
    {
        RenderSurfaceHandle color = Device().GetScreenColorSurface();
        Device().SetRenderTargets(1, &color, Device().GetScreenDepthSurface(), 0, -1);
    }
    // A quad over the whole target in clip space (identity matrices), with
    // texture coordinates 0..1, in the given colour.
    void DrawFullQuad(float r, float g, float b, float x0 = -1, float x1 = 1)
    {
        // With all three matrices identity, the corner positions below are already clip
        // coordinates, so -1..1 spans the viewport.
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity.GetPtr());
        Device().SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        Device().ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
        for (const auto& corner : corners)
        {
            Device().ImmediateColor(r, g, b, 1);
            // Maps the quad's own extent to 0..1, whatever its width: for x0 = -0.5 and x1 = 0.5
            // the left corner gives 0 / 1 = 0 and the right 1 / 1 = 1. x0 and x1 must differ, or
            // this divides by zero.
            Device().ImmediateTexCoordAll((corner[0] - x0) / (x1 - x0), (corner[1] + 1) / 2, 0);
            Device().ImmediateVertex(corner[0], corner[1], 0);
        }
        Device().ImmediateEnd();
    }
    // The counter is static and never reset, so no two calls in one run share an ID; the first
    // returns 7001.
    static TextureID NewTextureID()
    {
        static int s_Next = 7000;
        return TextureID(++s_Next);
    }
};
} // namespace

TEST_F(GLRenderTextureTest, ADepthOnlyTargetClearsDepthOnly)
{
    const TextureID depthTexture = NewTextureID();
    // The colour surface has the depth format and a default TextureID. Only the depth surface gets
    // a texture of its own, which is read back below.
    RenderSurfaceHandle color = Device().CreateColorSurface(TextureID(), kSize, kSize, 1, 1, kTexDim2D,
                                                            kRenderTextureFormatDepth, 0);
    RenderSurfaceHandle depth =
        Device().CreateDepthSurface(depthTexture, kSize, kSize, 1, kTexDim2D, kDepthFormat24, 0);
    ASSERT_TRUE(color.IsValid() && depth.IsValid());
    Device().SetRenderTargets(1, &color, depth, 0, -1);

    s_ClearMasks.clear();
    // Saved before the swap, both for the recorder to forward to and for TearDown to restore.
    s_RealClear = gGL.Clear;
    gGL.Clear = &RecordClear;
    ResetGLCallCounts();
    const float red[4] = {1, 0, 0, 1};
    // Colour is requested too, so the checks below show that the device itself drops it for this
    // target: only the depth bit reaches glClear, and neither the clear colour nor the colour mask
    // is sent.
    Device().Clear(kGfxClearColor | kGfxClearDepth, red, 0.375f, 0);
    EXPECT_EQ(s_ClearMasks, std::vector<GLbitfield>{GL_DEPTH_BUFFER_BIT});
    EXPECT_EQ(GLCalls(kGLEntry_ClearColor), 0);
    EXPECT_EQ(GLCalls(kGLEntry_ColorMask), 0);

    // The depth texture holds the cleared depth everywhere.
    BindScreen();
    // glGetTexImage writes the whole level and is given no buffer size, so there must be room for
    // kSize * kSize floats.
    std::vector<GLfloat> depths(size_t(kSize) * kSize, 0);
    // GL needs its own texture name, which the map looks up from the device's ID.
    gGL.BindTexture(GL_TEXTURE_2D, GLuint(TextureIdMap::Query(depthTexture)));
    gGL.GetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    // A 24-bit depth buffer can't hold 0.375 exactly. The tolerance of 2^-23 is about two of its
    // steps, enough for rounding.
    for (GLfloat value : depths)
        ASSERT_NEAR(value, 0.375f, 1.0f / (1 << 23));
    Device().DestroySurface(color);
    Device().DestroySurface(depth);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLRenderTextureTest, ATargetDrawnIntoIsSampledOnAScreenQuad)
{
    const TextureID texture = NewTextureID();
    // Here the colour surface carries the texture ID, so that it can be sampled later, and the
    // depth surface gets the default one.
    RenderSurfaceHandle color = Device().CreateColorSurface(texture, kSize, kSize, 1, 1, kTexDim2D,
                                                            kRenderTextureFormatARGB32, 0);
    RenderSurfaceHandle depth = Device().CreateDepthSurface(TextureID(), kSize, kSize, 1, kTexDim2D, kDepthFormat24, 0);
    ASSERT_TRUE(color.IsValid() && depth.IsValid());

    // Into the texture: red, with a green right half.
    Device().SetRenderTargets(1, &color, depth, 0, -1);
    Device().SetViewport(0, 0, kSize, kSize);
    ClearTo(1, 0, 0, 1);
    // With depth testing and writing off, the quad's depth can't decide whether it appears.
    GfxDepthState always;
    always.depthFunc = kFuncDisabled;
    always.depthWrite = 0;
    Device().SetDepthState(Device().CreateDepthState(always));
    GfxRasterState noCull;
    // Without culling, the winding of the quad doesn't matter in either target.
    noCull.cullMode = CullMode::kCullOff;
    Device().SetRasterState(Device().CreateRasterState(noCull));
    Device().SetFFLighting(false, false, kColorMatDisabled);
    // Clip x from 0 to 1 is the right half: pixels 32 to 63 of a 64-pixel row. Pixel 10 therefore
    // stays red and pixel 50 turns green.
    DrawFullQuad(0, 1, 0, 0, 1);
    const GLFrame inTexture = ReadGLFrame(kSize, kSize);
    EXPECT_TRUE(PixelNear(inTexture, 10, 30, 255, 0, 0, 255, 0));
    EXPECT_TRUE(PixelNear(inTexture, 50, 30, 0, 255, 0, 255, 0));

    // On the screen: blue, with the texture on the middle half, sampled
    // point by point (texel (u, v) at pixel 16 + u / 2).
    BindScreen();
    // Blue occurs nowhere in the texture, so background and sampled pixels can't be confused.
    ClearTo(0, 0, 1, 1);
    Device().SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
    Device().SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0);
    // White leaves the texture's colours unchanged when the two are multiplied. The range
    // -0.5..0.5 covers pixels 16 to 47 of 64, so pixels 5 and 58 below must stay blue.
    DrawFullQuad(1, 1, 1, -0.5f, 0.5f);
    const GLFrame screen = ReadGLFrame(kSize, kSize);
    EXPECT_TRUE(PixelNear(screen, 5, 30, 0, 0, 255, 255, 0));
    EXPECT_TRUE(PixelNear(screen, 58, 30, 0, 0, 255, 255, 0));
    // Pixel x shows texels around 2 * (x - 16): 17 to 30 map to about 2 to 28, in the red half,
    // and 33 to 46 to about 34 to 60, in the green half. The pixels at the quad's edges and at the
    // colour seam are left out.
    for (int x = 17; x < 31; ++x)
        EXPECT_TRUE(PixelNear(screen, x, 30, 255, 0, 0, 255, 0));
    for (int x = 33; x < 47; ++x)
        EXPECT_TRUE(PixelNear(screen, x, 30, 0, 255, 0, 255, 0));

    Device().DestroySurface(color);
    Device().DestroySurface(depth);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLRenderTextureTest, DestroyingTheBoundTargetWarnsAndDrawingGoesOnInTheWindow)
{
    RenderSurfaceHandle color = Device().CreateColorSurface(NewTextureID(), kSize, kSize, 1, 1, kTexDim2D,
                                                            kRenderTextureFormatARGB32, 0);
    RenderSurfaceHandle depth = Device().CreateDepthSurface(TextureID(), kSize, kSize, 1, kTexDim2D, kDepthFormat24, 0);
    Device().SetRenderTargets(1, &color, depth, 0, -1);
    ClearTo(0, 1, 0, 1);

    Device().DestroySurface(color);
    // Destroying the surface also invalidates the caller's handle.
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(GfxLog::CountContaining("RenderTexture warning: Destroying active render texture. Switching to main "
                                      "context."),
              1);
    EXPECT_EQ(Device().GetBoundColorSurface(0).object, Device().GetScreenColorSurface().object);
    // The depth surface is no longer bound: no second warning.
    Device().DestroySurface(depth);
    // The shorter text also matches the first warning, so a total of 1 means the second destroy
    // added none.
    EXPECT_EQ(GfxLog::CountContaining("Destroying active render texture"), 1);

    // Yellow differs from the green cleared into the destroyed target, so finding it in opposite
    // corners shows that this clear reached the window.
    ClearTo(1, 1, 0, 1);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    EXPECT_TRUE(PixelNear(frame, 0, 0, 255, 255, 0, 255, 0));
    EXPECT_TRUE(PixelNear(frame, 63, 63, 255, 255, 0, 255, 0));
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLRenderTextureTest, ScreenshotsReadTheBoundSurface)
{
    ClearTo(0, 0.5f, 1, 1);
    // 8 by 4 pixels of 4 bytes each, 128 bytes in all.
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    ASSERT_TRUE(Device().CaptureScreenshot(2, 3, 8, 4, pixels.data()));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        EXPECT_EQ(pixels[i], 0);
        // Half of 255 is 127.5, which may become 127 or 128, hence the tolerance of one. The other
        // two channels are exact.
        EXPECT_NEAR(pixels[i + 1], 128, 1);
        EXPECT_EQ(pixels[i + 2], 255);
    }
    // A null buffer must be refused with false.
    EXPECT_FALSE(Device().CaptureScreenshot(0, 0, 4, 4, nullptr));
}
