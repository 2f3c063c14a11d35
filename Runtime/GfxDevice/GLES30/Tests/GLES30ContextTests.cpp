// The OpenGL ES 3.0 context and capabilities on Mesa, the capability tables,
// and the uniform-buffer set's keys.

#include <string>

#include "Runtime/GfxDevice/GLES30/GLES30Caps.h"
#include "Runtime/GfxDevice/GLES30/Tests/GLES30TestSupport.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Fixture tests run on a live Mesa context that is current before the body starts, while the table
// tests are plain functions of a number or a renderer string and need no driver. Capabilities are
// filled along two paths, once in the global caps from the real driver and once in a local object
// with the extension list replaced. Both results pass through ExpectCoreSet, so the guaranteed
// part is stated once and the tests add what differs between the paths. The last test checks the
// index and count bookkeeping of the uniform-buffer set.
const char* NoExtensions()
{
    return "";
}

TEST_F(GLES30ContextTest, TheHeadlessContextIsOpenGLES3WithDepthAndStencil)
{
    const std::string version = reinterpret_cast<const char*>(gGLES.GetString(GL_VERSION));
    // The compared prefix has 12 characters and ends after "3.", so a context of a higher minor
    // version such as 3.2 passes too.
    EXPECT_EQ(version.compare(0, 12, "OpenGL ES 3."), 0) << version;
    GLint depth = 0, stencil = 0;
    gGLES.GetIntegerv(GL_DEPTH_BITS, &depth);
    gGLES.GetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 1);
    EXPECT_EQ(GetEGLStateGLES30().surfaceWidth, 64);
}

TEST_F(GLES30ContextTest, SamplesTheDriverLacksFailTheSetUpAndLeaveNoContext)
{
    // Mesa offers 4 samples and no 8.
    ASSERT_TRUE(CreateEGLContextGLES30(nullptr, 4)) << LogWithoutLoaderLines();
    // GL_SAMPLES describes the framebuffer of the context that is current, so this shows that the
    // second set-up replaced the fixture's context and not just its record.
    GLint samples = 0;
    gGLES.GetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);

    EXPECT_FALSE(CreateEGLContextGLES30(nullptr, 8));
    EXPECT_EQ(LogWithoutLoaderLines(), "GLES30: eglChooseConfig failed\n");
    // The failed set-up also gives up the working 4-sample context made above: display and context
    // are both reset, so there is nothing left to make current. TearDown then destroys from this
    // empty state.
    const EGLStateGLES30& egl = GetEGLStateGLES30();
    EXPECT_EQ(egl.display, EGL_NO_DISPLAY);
    EXPECT_EQ(egl.context, EGL_NO_CONTEXT);
    EXPECT_FALSE(MakeEGLCurrentGLES30());
}

TEST_F(GLES30ContextTest, OwnershipMovesBetweenThreadsThroughReleaseAndMakeCurrent)
{
    // One thread plays both sides here: after the release it has no current context, yet the
    // stored one survives and can be bound again.
    ReleaseEGLCurrentGLES30();
    EXPECT_EQ(gGLES.egl.GetCurrentContext(), EGL_NO_CONTEXT);
    ASSERT_TRUE(MakeEGLCurrentGLES30());
    EXPECT_EQ(gGLES.egl.GetCurrentContext(), GetEGLStateGLES30().context);
    EXPECT_TRUE(PresentEGLGLES30());
}

TEST(GLES30CapsTables, UnitsAndRenderTargetsAreClamped)
{
    // Texture units are held to 1..16, so a reported 0 becomes 1. Render targets have just the
    // upper bound 4, and 0 stays 0.
    EXPECT_EQ(GLES30TextureUnits(32), 16);
    EXPECT_EQ(GLES30TextureUnits(16), 16);
    EXPECT_EQ(GLES30TextureUnits(0), 1);
    EXPECT_EQ(GLES30RenderTargets(8), 4);
    EXPECT_EQ(GLES30RenderTargets(2), 2);
    EXPECT_EQ(GLES30RenderTargets(0), 0);
}

TEST(GLES30CapsTables, AdrenoTurnsOffMappingAndBlockBonesAndKeepsDynamicGeometryInClientMemory)
{
    struct Case
    {
        const char* renderer;
        bool mapRange, blockBones, clientDynamic, emulator;
    } const cases[] = {
        {"Adreno (TM) 330", false, false, true, false},
        {"Mali-T628", true, true, false, false},
        {"Mali OpenGL ES Emulator", true, true, false, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each renderer keeps a switch set for one row from leaking into the
        // next.
        GraphicsCaps caps;
        ApplyGLESRendererFamily(caps, c.renderer);
        ApplyGLES30DeviceSwitches(caps, c.renderer);
        EXPECT_EQ(caps.gles.useMapBufferRange, c.mapRange) << c.renderer;
        EXPECT_EQ(caps.gles.useUniformBufferBones, c.blockBones) << c.renderer;
        EXPECT_EQ(caps.gles.preferClientDynamicBuffers, c.clientDynamic) << c.renderer;
        EXPECT_EQ(caps.gles.isEmulator, c.emulator) << c.renderer;
        EXPECT_TRUE(caps.gles.hasTransformFeedbackSkinning);
    }
}

void ExpectCoreSet(const GraphicsCaps& caps)
{
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_TRUE(caps.has3DTextures);
    EXPECT_EQ(caps.npot, 2);
    EXPECT_EQ(caps.npotRT, 2);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(caps.hasStencilInDepthTexture);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_FALSE(caps.hasS3TCCompression);
    EXPECT_FALSE(caps.hasAutoMipMapGeneration);
    // Walks the enumerator values, so a format inserted between these two is required as well.
    for (int format = kTexFormatEAC_R; format <= kTexFormatETC2_RGBA8; ++format)
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC_RGB4]);
    for (int format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatARGB64]);
}

TEST_F(GLES30ContextTest, MesaGetsTheCoreSetTheLimitsAndTheSwitches)
{
    // The global is reset first, so values left from earlier work cannot satisfy the checks.
    GraphicsCaps& caps = gGraphicsCaps;
    caps = GraphicsCaps();
    InitGLES30Caps(caps);
    ExpectCoreSet(caps);
    EXPECT_EQ(GetCurrentGLESExtensions(), &GetGLES30Extensions());
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_EQ(caps.gles.maxSamples, 4);
    EXPECT_LE(caps.gles.maxAttributes, 11);
    EXPECT_EQ(caps.gles.halfFloatType, 0x140B);
    EXPECT_TRUE(caps.gles.useUniformBuffers);
    EXPECT_TRUE(caps.gles.hasHighpFragment);
    EXPECT_EQ(caps.maxTexUnits, 16); // Mesa reports 32 or more
    EXPECT_EQ(caps.maxTexImageUnits, caps.maxTexUnits);
    EXPECT_EQ(caps.maxMRTs, 4);      // Mesa reports 8
    // Unlike the texture units and render targets, these two limits must arrive exactly as the
    // driver reports them.
    GLint blockSize = 0, components = 0;
    gGLES.GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
    gGLES.GetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
    EXPECT_EQ(caps.gles.maxUniformBlockSize, blockSize);
    EXPECT_EQ(caps.gles.maxVertexUniformComponents, components);
    EXPECT_GT(blockSize, 0);
    EXPECT_TRUE(caps.gles.useMapBufferRange);
    EXPECT_TRUE(caps.gles.useUniformBufferBones);
    EXPECT_FALSE(caps.gles.preferClientDynamicBuffers);
    EXPECT_TRUE(caps.gles.hasTransformFeedbackSkinning);
    EXPECT_NE(LogWithoutLoaderLines().find("Renderer: "), std::string::npos);
}

TEST_F(GLES30ContextTest, NoExtensionsStillGiveTheCoreSetAndNothingOptional)
{
    GraphicsCaps caps;
    // Starting from false means that a format found true below was set by ApplyGLES30Caps.
    for (bool& format : caps.supportsRenderTextureFormat)
        format = false;
    // Must be installed before ApplyGLES30Caps, which then sees this list in place of the
    // driver's.
    SetGLExtensionListFetcher(&NoExtensions);
    ApplyGLES30Caps(caps);
    ExpectCoreSet(caps);
    for (int format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4,
                       kTexFormatATC_RGB4, kTexFormatATC_RGBA8, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12,
                       kTexFormatBGRA32})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;
    for (int format : {2, 9, 11, 12, 13, 14, 15})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
}

TEST_F(GLES30ContextTest, UniformBuffersAreKeyedByNameAndSizeTogether)
{
    FillGLES30Extensions();
    UniformBufferSetGLES set;
    // As one packed word (name | size << 16) each pair below would collide.
    set.Create(65552, 16);
    // Packed, 65552 (0x10010) with size 16 gives 0x110010, and 16 with size 17 gives 0x110010 as
    // well.
    set.Create(16, 17);
    set.Create(3, 65536);
    // Shifted left by 16, both 65536 and 131072 leave a 32-bit word, so these two would pack to
    // plain 3.
    set.Create(3, 131072);
    ASSERT_EQ(set.GetCount(), 4);
    EXPECT_EQ(set.Find(65552, -1, 16), 0);
    EXPECT_EQ(set.Find(16, -1, 17), 1);
    EXPECT_EQ(set.Find(3, -1, 65536), 2);
    EXPECT_EQ(set.Find(3, -1, 131072), 3);
    // Size 0 would pack to 3 too; a matching name without a matching size has to miss with -1.
    EXPECT_EQ(set.Find(3, -1, 0), -1);
    // Creating an existing pair again adds no entry, so the indices handed out above stay valid.
    set.Create(16, 17);
    EXPECT_EQ(set.GetCount(), 4);
}
} // namespace
