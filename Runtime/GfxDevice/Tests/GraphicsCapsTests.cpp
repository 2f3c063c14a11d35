// The capability record's defaults, the GPU minimum check, the derived
// deferred-lighting flag, the extension test and the colour-space rules.

#include <cmath>
#include <string>

#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
const char* const kAllGLExtensions =
    "GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_vertex_buffer_object GL_ARB_multitexture "
    "GL_ARB_texture_cube_map GL_ARB_texture_env_dot3";

GraphicsCaps OpenGLCaps(int version, const std::string& extensions, bool glsl = true)
{
    GraphicsCaps caps;
    caps.renderer = "Test GPU";
    caps.gl.glVersion = version;
    caps.gl.hasGLSL = glsl;
    caps.gl.extensions = extensions;
    return caps;
}

// The name has to be in the list: find would otherwise return npos and erase would throw. Only the
// name goes, so its neighbours end up two spaces apart and the checks also meet a list with uneven
// spacing.
std::string Without(const std::string& name)
{
    std::string list = kAllGLExtensions;
    list.erase(list.find(name), name.size());
    return list;
}

// A deferred-capable record.
GraphicsCaps PrePassCaps()
{
    // A fresh record has shaderCaps 20 and no depth format, so this starts from a record that does
    // not qualify and raises what the derived flag asks for. The tests then take one item away at
    // a time.
    GraphicsCaps caps;
    caps.shaderCaps = 30;
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    caps.hasRenderTargetStencil = true;
    caps.hasTwoSidedStencil = true;
    return caps;
}
} // namespace

TEST(GraphicsCaps, FreshRecordHasTheDefaults)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.shaderCaps, 20);
    EXPECT_EQ(caps.d3d11MinorVersion, 14);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.maxTexImageUnits, 8);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatDefault]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatDefaultHDR]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatDepth]);
    // Formats 14 and 15 are the two sides of the boundary: the defaults switch on the former and
    // leave the latter off.
    EXPECT_TRUE(caps.supportsTextureFormat[14]);
    EXPECT_FALSE(caps.supportsTextureFormat[15]);
    EXPECT_TRUE(caps.renderer.empty());
}

TEST(GraphicsCaps, OpenGLMinimumCheckInOrder)
{
    struct Case
    {
        int version;
        std::string extensions;
        bool glsl;
        std::string expected;
    };
    // Versions are major times ten plus minor, so 11 is 1.1. Cases fail at one step and pass those
    // before it, which pins the order of the checks. Some extensions stop being asked for once the
    // version is high enough: the missing vertex buffer extension fails at 14 but passes at 15,
    // and the missing dot3 extension fails at 12 but passes at 13.
    const Case cases[] = {
        {11, kAllGLExtensions, true, "OpenGL 1.2 is required. Your GPU (Test GPU) only supports OpenGL 1.1"},
        {20, kAllGLExtensions, false, "OpenGL GLSL support is required. Your GPU (Test GPU) does not support it"},
        {20, Without("GL_ARB_fragment_program"), true,
         "OpenGL vertex/fragment program support is required. Your GPU (Test GPU) does not support it"},
        {14, Without("GL_ARB_vertex_buffer_object"), true,
         "OpenGL vertex buffer support is required. Your GPU (Test GPU) does not support it"},
        {15, Without("GL_ARB_vertex_buffer_object"), true, ""},
        {12, Without("GL_ARB_multitexture"), true,
         "OpenGL multitexture support is required. Your GPU (Test GPU) does not support it"},
        {12, Without("GL_ARB_texture_cube_map"), true,
         "OpenGL cubemap support is required. Your GPU (Test GPU) does not support it"},
        {12, Without("GL_ARB_texture_env_dot3"), true,
         "OpenGL dot3 combiner support is required. Your GPU (Test GPU) does not support it"},
        {13, Without("GL_ARB_texture_env_dot3"), true, ""},
        {45, kAllGLExtensions, true, ""},
    };
    for (const Case& c : cases)
    {
        // The trace adds the version to a failure message, since the expectation itself is the
        // same line for each case.
        SCOPED_TRACE(c.version);
        EXPECT_EQ(OpenGLCaps(c.version, c.extensions, c.glsl).CheckGPUMinimumRequirements(kGfxRendererOpenGL),
                  c.expected);
    }
}

TEST(GraphicsCaps, Direct3D9MinimumCheckAndOtherKinds)
{
    GraphicsCaps caps;
    caps.renderer = "Old Card";
    caps.d3d9.vertexShaderVersion = 0; // vertex processing without vertex shaders passes
    // The high byte is the major version and the low byte the minor one, so 0x200 is 2.0 and 0x104
    // is printed as 1.4.
    caps.d3d9.pixelShaderVersion = 0x200;
    EXPECT_EQ(caps.CheckGPUMinimumRequirements(kGfxRendererD3D9), "");
    caps.d3d9.pixelShaderVersion = 0x104;
    EXPECT_EQ(caps.CheckGPUMinimumRequirements(kGfxRendererD3D9),
              "DirectX9 GPU (Shader Model 2.0) is required.\r\nYour GPU (Old Card)\r\nonly supports Shader Model 1.4");
    caps.d3d9.pixelShaderVersion = 0x300;
    // A vertex shader version that is not zero must reach 2.0 as well: 0x101 fails although the
    // pixel shader version is 3.0. The text quotes the pixel shader version in both failures.
    caps.d3d9.vertexShaderVersion = 0x101;
    EXPECT_EQ(caps.CheckGPUMinimumRequirements(kGfxRendererD3D9),
              "DirectX9 GPU (Shader Model 2.0) is required.\r\nYour GPU (Old Card)\r\nonly supports Shader Model 3.0");
    // Every other kind passes, whatever the record says.
    EXPECT_EQ(caps.CheckGPUMinimumRequirements(kGfxRendererNull), "");
    EXPECT_EQ(OpenGLCaps(10, "").CheckGPUMinimumRequirements(kGfxRendererOpenGLES20), "");
}

TEST_F(GfxTest, TheStartUpCheckUsesTheInstalledKind)
{
    // No device installed: the null kind, which passes.
    gGraphicsCaps.gl.glVersion = 10;
    // Version 10 would fail under the OpenGL kind, so passing shows that the kind in force, not
    // the record, decides which check runs.
    EXPECT_EQ(CheckGpuMinimumRequirements(), "");
}

TEST(GraphicsCaps, DerivedDeferredLightingFlag)
{
    GraphicsCaps caps = PrePassCaps();
    // The flag is worked out anew on each call and can go back to false: 450 is the smallest size
    // that passes, 449 fails, and 0 skips the size test.
    caps.InitDerivedCaps(450);
    EXPECT_TRUE(caps.hasPrePassRenderLoop);
    caps.InitDerivedCaps(449);
    EXPECT_FALSE(caps.hasPrePassRenderLoop);
    caps.InitDerivedCaps(0); // no size reported: left to the other tests
    EXPECT_TRUE(caps.hasPrePassRenderLoop);

    // Pointers to members let one loop clear each plain flag in turn on a new record. The shader
    // level and the depth format are not bool members, so they get their own cases below. The size
    // 4096 passes, which leaves the cleared item as the sole cause.
    bool GraphicsCaps::*flags[] = {&GraphicsCaps::hasRenderToTexture, &GraphicsCaps::hasRenderTargetStencil,
                                   &GraphicsCaps::hasTwoSidedStencil};
    for (bool GraphicsCaps::*flag : flags)
    {
        GraphicsCaps missing = PrePassCaps();
        missing.*flag = false;
        missing.InitDerivedCaps(4096);
        EXPECT_FALSE(missing.hasPrePassRenderLoop);
    }
    GraphicsCaps model2 = PrePassCaps();
    model2.shaderCaps = 20;
    model2.InitDerivedCaps(4096);
    EXPECT_FALSE(model2.hasPrePassRenderLoop);
    GraphicsCaps noDepth = PrePassCaps();
    noDepth.supportsRenderTextureFormat[kRTFormatDepth] = false;
    noDepth.InitDerivedCaps(4096);
    EXPECT_FALSE(noDepth.hasPrePassRenderLoop);
}

TEST(GraphicsCaps, ExtensionTestMatchesWholeNames)
{
    // The search has to go on after a hit inside a longer word: the first match is followed by
    // "_extra" and is skipped, and the second one counts.
    EXPECT_TRUE(FindGLExtension("GL_ARB_multitexture_extra GL_ARB_multitexture", "GL_ARB_multitexture"));
    EXPECT_FALSE(FindGLExtension("GL_ARB_multitexture_extra", "GL_ARB_multitexture"));
    // A name that contains a space is refused even though the list holds exactly that text.
    EXPECT_FALSE(FindGLExtension("GL_A GL_B", "GL_A GL_B"));
    EXPECT_FALSE(FindGLExtension("GL_A", ""));
    EXPECT_FALSE(FindGLExtension(nullptr, "GL_A"));
    EXPECT_TRUE(FindGLExtension("GL_A", "GL_A"));
    EXPECT_FALSE(FindGLExtension("XGL_A", "GL_A"));
    EXPECT_TRUE(FindGLExtension("GL_B GL_A GL_C", "GL_A"));
    EXPECT_FALSE(FindGLExtension("GL_EXT_texture3D GL_EXT_texture_object", "GL_EXT_texture"));
    // A name found again right after a longer one that ends in it is not a
    // whole word either.
    EXPECT_FALSE(FindGLExtension("GL_AGL_A", "GL_A"));
    EXPECT_FALSE(FindGLExtension("GL_B GL_AGL_A", "GL_A"));
}

namespace
{
// The fetcher is a plain function pointer with no context argument, so its call count and its
// answer live at namespace scope. They outlast a test, which is why the test sets both before
// using them.
int s_Fetches = 0;
const char* s_FetchAnswer = nullptr;
const char* FetchExtensions()
{
    ++s_Fetches;
    return s_FetchAnswer;
}
} // namespace

TEST_F(GfxTest, ExtensionQueryFetchesUntilItGetsAListThenKeepsIt)
{
    s_Fetches = 0;
    s_FetchAnswer = nullptr;
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24")); // no entry point yet
    SetGLExtensionListFetcher(&FetchExtensions);
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_EQ(s_Fetches, 2); // nothing came: asked again
    s_FetchAnswer = "GL_OES_depth24 GL_OES_packed_depth_stencil";
    // This is the third fetch and the first to bring a list. The answer is changed right after it,
    // so the next success can come only from the kept list.
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));
    s_FetchAnswer = "";
    EXPECT_TRUE(QueryGLExtension("GL_OES_packed_depth_stencil"));
    // GL_OES_depth is just the start of two listed names, so the kept list is searched by whole
    // words too.
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth"));
    EXPECT_EQ(s_Fetches, 3); // kept once fetched
    // Set again, the fetcher is asked again.
    SetGLExtensionListFetcher(&FetchExtensions);
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_EQ(s_Fetches, 4);
}

TEST(GraphicsCaps, VolumeDimensionNeedsVolumeTextures)
{
    gGraphicsCaps.has3DTextures = false;
    EXPECT_FALSE(CheckTextureDimensionSupported(nullptr, kTexDim3D));
    EXPECT_TRUE(CheckTextureDimensionSupported(nullptr, kTexDim2D));
    EXPECT_TRUE(CheckTextureDimensionSupported(nullptr, kTexDimCube));
    gGraphicsCaps.has3DTextures = true;
    EXPECT_TRUE(CheckTextureDimensionSupported(nullptr, kTexDim3D));
    // This test runs without the fixture, so it puts the global record back to its defaults
    // itself.
    gGraphicsCaps = GraphicsCaps();
}

TEST_F(GfxTest, ColorSpaceConversions)
{
    // By hand from the formulas: ((0.5 + 0.055) / 1.055)^2.4 = 0.2140;
    // 1.055 x 0.5^0.41666 - 0.055 = 0.7354; 0.02 / 12.92; 12.92 x 0.002.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.21404f, 1e-4f);
    EXPECT_NEAR(LinearToGammaSpace(0.5f), 0.73536f, 1e-4f);
    // Below the threshold the curve is a straight line, and 0.04045 itself still belongs to that
    // line. In the other direction 0.002 is on the line as well, giving 0.02584.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.02f), 0.02f / 12.92f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.002f), 12.92f * 0.002f);
    EXPECT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    // Above 1 both directions use a bare power without the 0.055 offset: 2 becomes about 5.278 one
    // way and about 1.335 the other. Exactly 1 still takes the curve with the offset.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.4f));
    EXPECT_FLOAT_EQ(LinearToGammaSpace(2.0f), std::pow(2.0f, 0.41666f));
    EXPECT_FLOAT_EQ(LinearToGammaSpace(1.0f), 1.055f - 0.055f);

    const ColorRGBA grey(0.5f, 0.5f, 0.5f, 0.5f);
    // Without player settings, and in gamma space, colours pass unchanged.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GammaToActiveColorSpace(grey), grey);
    SetPlayerSettingsColorSpace(kLinearColorSpace);
    EXPECT_EQ(GetActiveColorSpace(), 0); // the device cannot read and write sRGB
    // The capability is read on each query, so the active space turns linear without the player
    // setting being made again.
    gGraphicsCaps.hasSRGBReadWrite = true;
    EXPECT_EQ(GetActiveColorSpace(), 1);
    const ColorRGBA linear = GammaToActiveColorSpace(grey);
    EXPECT_NEAR(linear.r, 0.21404f, 1e-4f);
    EXPECT_NEAR(linear.b, 0.21404f, 1e-4f);
    EXPECT_EQ(linear.a, 0.5f); // alpha unchanged
    // The alpha differs from the colour channels here, so a conversion that touched it or copied a
    // channel over it would show.
    const ColorRGBA back = ActiveColorSpaceToGamma(ColorRGBA(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_NEAR(back.g, 0.73536f, 1e-4f);
    EXPECT_EQ(back.a, 0.25f);
    SetPlayerSettingsColorSpace(kGammaColorSpace);
    EXPECT_EQ(ActiveColorSpaceToGamma(grey), grey);
}
