// The OpenGL ES 2.0 device on Mesa: creation and selection, redundant-state
// filtering counted on the real driver, immediate-mode batches, render
// targets and their framebuffer cache, vertex buffers and dynamic chunks,
// texture operations, and frames read back against pixels worked out from
// the scene's numbers.

#include <cstring>
#include <functional>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLES20DeviceTestSupport.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace gfx_device_gles20_tests
{

namespace
{
// modulate(texture, previous) as a combiner word.
const uint32_t kModulateTexturePrevious = 0x01010100u;

// A white light whose position has w = 0, so x, y, z are a direction and not a point. The tests
// start from it and change just the field they are about, such as the type or the direction.
GfxVertexLight DirectionalLight()
{
    GfxVertexLight light;
    light.position = Vector4f(0, 0, 1, 0);
    light.color = Vector4f(1, 1, 1, 1);
    light.type = 1;
    return light;
}

// Clip-space quad corners as a quad list, one colour each.
void ImmediateQuad(GfxDevice& device, const float (&colors)[4][3], float z = 0.0f)
{
    // The corners run counter-clockwise from the lower left, and colors follows the same order.
    // They are already clip-space positions, so the quad fills the viewport only while projection,
    // view and world are identity. The texture coordinate is (corner + 1) / 2, which turns -1 into
    // 0 and 1 into 1.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
    {
        // Colour and texture coordinate come before the vertex call, because a vertex takes the
        // values current at that moment. The normal is not set here, so a lit caller sets it once
        // before calling and all four vertices share it.
        device.ImmediateColor(colors[i][0], colors[i][1], colors[i][2], 1.0f);
        device.ImmediateTexCoordAll((corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2, 0);
        device.ImmediateVertex(corners[i][0], corners[i][1], z);
    }
    device.ImmediateEnd();
}

// Takes depth, blending and winding out of the picture: the depth test passes everywhere and
// writes nothing, blending is the default description, and neither face is culled. What a test
// reads back then depends on its own colours and geometry, whichever way round its triangles are
// listed.
void SetOpaqueState(GfxDevice& device)
{
    GfxDepthState depth;
    depth.depthFunc = kFuncAlways;
    depth.depthWrite = false;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    GfxRasterState raster;
    raster.cullMode = CullMode::kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
}

// Asks the driver itself and not the device's record, so a check made with it shows what really
// arrived there. There is room for one integer, so name must be a state with a single value.
GLint IntegerOf(GLenum name)
{
    GLint value = 0;
    gGLES.GetIntegerv(name, &value);
    return value;
}
} // namespace

// --- creation and selection ----------------------------------------------------------

TEST(GLES20DeviceCreation, WithoutAWindowItFailsWithItsMessage)
{
    // This test has no fixture, so it resets the engine's global state itself, both before and
    // after. The screen is handed over with no window assigned to it, which is the case the device
    // has to refuse.
    ResetEngineStateForTests();
    GfxLog::Listen();
    GLESTestScreen screen;
    SetScreenManagerInterface(&screen);
    EXPECT_EQ(CreateGfxDeviceGLES20(), nullptr);
    EXPECT_NE(GfxLog::Plain().find("gles20: Can't initialize because HWND not set up"), std::string::npos);
    // The global interface points at the local screen, so it is cleared before the screen goes out
    // of scope. The log file is likewise closed before it is removed.
    SetScreenManagerInterface(nullptr);
    CloseLogFile();
    std::remove(GfxLog::Path().c_str());
    ResetEngineStateForTests();
}

TEST_F(GLES20DeviceTest, TheDeviceIsRendererEightAndAnnouncesItself)
{
    EXPECT_EQ(Device().GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(GetRealGfxDeviceGLES20(), &Device());
    EXPECT_NE(GfxLog::Plain().find("Creating OpenGLES2.0 graphics device\n"), std::string::npos);
    // Threadable as the 3.0 device, though always direct: a pass's programs
    // reach it through its render-thread entry (without the flag every user
    // program was refused and the player's frames came out black).
    EXPECT_TRUE(Device().IsThreadable());
}

// The screen manager resizes the window (the start-up resolution, a
// script's request); the next frame is drawn on a surface of the new size.
// Regression: the pbuffer kept the creation size, so a 640 x 480 window's
// capture showed the frame only in its lower left 64 x 64 corner.
TEST_F(GLES20DeviceTest, TheNextFrameFollowsTheWindowsNewSize)
{
    // Width and height differ from each other and from kSize, so a swapped pair or a kept old size
    // fails one of the checks below.
    const int width = 96, height = 80;
    ASSERT_TRUE(SetWindowPos(m_Screen.window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(GetEGLStateGLES20().surfaceWidth, kSize); // nothing changes within a frame
    // The window's size is picked up here, at the start of a frame. Until then the surface keeps
    // its old width, as the check just before shows.
    Device().BeginFrame();
    EXPECT_EQ(GetEGLStateGLES20().surfaceWidth, width);
    EXPECT_EQ(GetEGLStateGLES20().surfaceHeight, height);
    EXPECT_EQ(Device().GetScreenColorSurface().object->width, width);
    EXPECT_EQ(Device().GetScreenDepthSurface().object->height, height);
    Device().SetViewport(0, 0, width, height);
    ClearTo(0.0f, 1.0f, 0.0f, 1.0f);
    const std::vector<uint8_t> pixels = ReadGLESPixels(width, height);
    // The pixel (95, 79) lies outside the old 64 x 64 area and (0, 0) lies inside it, so both are
    // green only when the whole new surface was cleared.
    EXPECT_TRUE(RGBNear(pixels, width, width - 1, height - 1, 0, 255, 0, 0));
    EXPECT_TRUE(RGBNear(pixels, width, 0, 0, 0, 255, 0, 0));
    Device().EndFrame();

    // A minimised window has no client area: the surface stays as it was.
    ShowWindow(m_Screen.window, SW_MINIMIZE);
    Device().BeginFrame();
    EXPECT_EQ(GetEGLStateGLES20().surfaceWidth, width);
    Device().EndFrame();
}

TEST(GLES20DeviceSelection, ForcingTheKindMakesTheDeviceDirectly)
{
    // Without a fixture the test does the start-up by hand, and the order counts: the window and
    // screen exist first, then the entry points are loaded, the kind is registered, the options
    // are parsed, and only then is the device initialised from the forced kind.
    ResetEngineStateForTests();
    GfxLog::Listen();
    ResetWindowsLayerForTests();
    RegisterWindowClass(L"GLES20SelectionWindow", DefWindowProcW, 0);
    GLESTestScreen screen;
    screen.window = CreateWindowExW(0, L"GLES20SelectionWindow", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                    nullptr, nullptr);
    SetScreenManagerInterface(&screen);
    ASSERT_TRUE(LoadGLES20EntryPoints());
    ASSERT_TRUE(FillGLESEntryPoints());
    RegisterGfxDeviceGLES20();
    // The lambda captures nothing, so it converts to a plain function pointer. It answers true for
    // force-gles20 alone, so every other option the parser asks about reads as not given.
    static bool (*const hasArgument)(const char*) = [](const char* name) {
        return std::strcmp(name, "force-gles20") == 0;
    };
    ParseGfxDeviceOptions(*hasArgument);
    EXPECT_EQ(GetGfxDeviceSetup().forcedRenderer, kGfxRendererOpenGLES20);
    ASSERT_TRUE(InitializeGfxDevice()) << LogWithoutLoaderLines();
    PinMesaDriverForTests();
    EXPECT_EQ(GetRealGfxDevice().GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
    // In direct mode the device that callers get is the real device itself, with no other device
    // object in between, so the two addresses are equal.
    EXPECT_EQ(&GetGfxDevice(), &GetRealGfxDevice());
    // The device is destroyed while its window and the screen interface still exist. The interface
    // is cleared next, as it points at a local, and the window layer is reset after that.
    DestroyGfxDevice();
    SetScreenManagerInterface(nullptr);
    ResetWindowsLayerForTests();
    CloseLogFile();
    std::remove(GfxLog::Path().c_str());
    ResetEngineStateForTests();
}

// --- state filtering ------------------------------------------------------------------

TEST_F(GLES20DeviceTest, TheSameBlendStateTwiceSendsNothing)
{
    GfxBlendState desc;
    desc.srcBlend = kBlendSrcAlpha;
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = Device().CreateBlendState(desc);
    // Equal descriptions give the same object back, so a caller that creates its state again
    // before each draw still hands the device a pointer it can recognise as a repeat.
    EXPECT_EQ(Device().CreateBlendState(desc), blend);
    Device().SetBlendState(blend, 0.5f);
    // The first set has to reach the driver. Without this check the zero expected below would also
    // pass if nothing were being counted at all.
    EXPECT_GT(TotalGLESCalls(), 0);
    ResetGLESCallCounts();
    Device().SetBlendState(blend, 0.5f);
    EXPECT_EQ(TotalGLESCalls(), 0) << GLESCallNames();
    // A new reference only changes the generated programs' reference.
    Device().SetBlendState(blend, 0.25f);
    EXPECT_EQ(TotalGLESCalls(), 0) << GLESCallNames();
    // The reference is kept in the fixed-function state, from which the generated programs get it,
    // so it changes from 0.5 to 0.25 although no GL call was made.
    EXPECT_FLOAT_EQ(Device().GetFixedFunction().alphaReference, 0.25f);
}

TEST_F(GLES20DeviceTest, AfterInvalidateStateOnlyTheDepthObjectIsStillFiltered)
{
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncLess;
    const DeviceDepthState* depth = Device().CreateDepthState(depthDesc);
    const DeviceBlendState* blend = Device().CreateBlendState(GfxBlendState());
    Device().SetDepthState(depth);
    Device().SetBlendState(blend, 0.0f);
    // Both objects are set before this call, so what follows shows what the device forgets: the
    // same blend object is sent again, while the same depth object is still dropped as a repeat.
    // Code that changes the depth state behind the device's back cannot rely on this call to have
    // it sent again.
    Device().InvalidateState();
    ResetGLESCallCounts();
    Device().SetDepthState(depth);
    EXPECT_EQ(TotalGLESCalls(), 0);
    Device().SetBlendState(blend, 0.0f);
    // The counts are not reset after the depth check. They were zero there, so whatever is counted
    // now was sent by the blend state.
    EXPECT_GT(TotalGLESCalls(), 0);
}

TEST_F(GLES20DeviceTest, DepthBiasTurnsPolygonOffsetOnAndZeroTurnsItOff)
{
    // The rows run in order on one device. The first starts with the offset off, the next two turn
    // it on by the constant bias alone and by the slope alone, and the last has to turn it off
    // again after it was on.
    const struct
    {
        int bias;
        float slope;
        bool on;
    } cases[] = {{0, 0.0f, false}, {1, 0.0f, true}, {0, 1.5f, true}, {0, 0.0f, false}};
    for (const auto& c : cases)
    {
        GfxRasterState desc;
        desc.depthBias = c.bias;
        desc.slopeScaledDepthBias = c.slope;
        Device().SetRasterState(Device().CreateRasterState(desc));
        EXPECT_EQ(IntegerOf(GL_POLYGON_OFFSET_FILL) != 0, c.on) << c.bias << " " << c.slope;
    }
}

TEST_F(GLES20DeviceTest, FrontFaceIsCounterClockwiseWhenExactlyOneFlagIsSet)
{
    // The full table of the two flags. With neither set the front face is clockwise, either flag
    // alone reverses it, and both together cancel out, so the rule is revert != flip for GL_CCW.
    const struct
    {
        bool revert, flip;
        GLint face;
    } cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const auto& c : cases)
    {
        // Both flags are set in each round and arrive through different calls, so the device has
        // to keep the first one and combine it with the second whichever of them changed.
        Device().SetRevertBackfacing(c.revert);
        Device().SetNormalizationAndFlip(kNormalizationDisabled, c.flip);
        EXPECT_EQ(IntegerOf(GL_FRONT_FACE), c.face) << c.revert << " " << c.flip;
    }
}

TEST_F(GLES20DeviceTest, LightsFromIndexFourAreIgnored)
{
    GfxVertexLight light = DirectionalLight();
    // Type 2 differs from the 1 that entry 4 is expected to keep, so a light that was stored and a
    // light that was ignored can be told apart.
    light.type = 2;
    Device().SetLight(3, light);
    Device().SetLight(4, light);
    EXPECT_EQ(Device().GetFixedFunction().lightTypes[3], 2);
    EXPECT_EQ(Device().GetFixedFunction().lightTypes[4], 1);
    // The light is white, so a red component of 0 shows that its colour did not reach the shader
    // values either. The index kShaderVecLightColor0 + 4 relies on the light colours having
    // consecutive indices.
    const Vector4f& color4 = Device().GetBuiltinParamValues().GetVectorParam(kShaderVecLightColor0 + 4);
    EXPECT_EQ(color4.x, 0.0f);
}

TEST_F(GLES20DeviceTest, NearZeroAlphaTestsAreOffOnTileBasedGPUsOnly)
{
    // The limit is 0.01 and belongs to the skipped side: on the PowerVR name 0.005 and 0.01 store
    // kFuncDisabled while 0.02 keeps kFuncGreater. On llvmpipe even 0.005 keeps the test.
    const struct
    {
        const char* renderer;
        float reference;
        int stored;
    } cases[] = {{"PowerVR SGX 540", 0.005f, kFuncDisabled}, {"PowerVR SGX 540", 0.01f, kFuncDisabled},
                 {"PowerVR SGX 540", 0.02f, kFuncGreater},   {"Adreno (TM) 320", 0.005f, kFuncDisabled},
                 {"llvmpipe", 0.005f, kFuncGreater},         {"llvmpipe", 0.01f, kFuncGreater}};
    GfxBlendState desc;
    desc.alphaTest = kFuncGreater;
    const DeviceBlendState* blend = Device().CreateBlendState(desc);
    for (const auto& c : cases)
    {
        // The rounds reuse one blend object. Forgetting the state first makes the set count as
        // new, so the alpha function is worked out again with this round's flag instead of being
        // dropped as a repeat.
        Device().InvalidateState();
        GraphicsCaps caps = gGraphicsCaps;
        // The family is worked out on a copy with its ES part cleared, so a flag set for one
        // renderer name cannot carry over to the next row. Just the one flag under test is then
        // copied to the global caps, which otherwise keep describing the driver in use.
        caps.gles = GraphicsCaps::GLES();
        ApplyGLESRendererFamily(caps, c.renderer);
        gGraphicsCaps.gles.skipNearZeroAlphaTest = caps.gles.skipNearZeroAlphaTest;
        Device().SetBlendState(blend, c.reference);
        EXPECT_EQ(Device().GetFixedFunction().alphaFunction, c.stored) << c.renderer << " " << c.reference;
        const FixedFunctionStateGLES key = BuildFixedFunctionKeyGLES(Device().GetFixedFunction(), 0);
        // In the program key a disabled test reads 0 and an enabled one reads its function, so a
        // skipped near-zero test selects a program without the alpha test.
        EXPECT_EQ(key.alphaTest, c.stored == kFuncDisabled ? 0 : kFuncGreater);
    }
}

// --- immediate mode --------------------------------------------------------------------

TEST_F(GLES20DeviceTest, AQuadBatchDrawsAt2044VerticesAndATriangleBatchAt2046)
{
    // Both limits are whole numbers of primitives: 2044 is 511 quads and 2046 is 682 triangles. A
    // long batch is therefore split between primitives and not inside one.
    SetOpaqueState(Device());
    const struct
    {
        int type;
        int stored;
    } cases[] = {{kPrimitiveQuads, 2044}, {kPrimitiveTriangles, 2046}};
    for (const auto& c : cases)
    {
        Device().ImmediateBegin(c.type);
        for (int i = 0; i < c.stored; ++i)
            Device().ImmediateVertex(0, 0, 0);
        // The batch is now full but not yet drawn. Counting starts here, so the one draw found
        // below was caused by the next vertex, number 2045 for quads or 2047 for triangles.
        ResetGLESCallCounts();
        Device().ImmediateVertex(0, 0, 0);
        EXPECT_EQ(GLESCalls(kGLESEntry_DrawElements) + GLESCalls(kGLESEntry_DrawArrays), 1) << c.type;
        ResetGLESCallCounts();
        Device().ImmediateEnd();
        // Ending the batch draws once more, which shows that something was carried over after the
        // flush and was not lost with it.
        EXPECT_EQ(GLESCalls(kGLESEntry_DrawElements) + GLESCalls(kGLESEntry_DrawArrays), 1) << c.type;
    }
    // One vertex short of the flush point draws nothing early.
    Device().ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 2044; ++i)
        Device().ImmediateVertex(0, 0, 0);
    // The counts were last reset before the triangle batch ended, so that batch's final draw is
    // still in the record. The zero here therefore also relies on triangles being drawn with
    // glDrawArrays, while quads need indices because ES 2.0 has no quad primitive.
    EXPECT_EQ(GLESCalls(kGLESEntry_DrawElements), 0);
    Device().ImmediateEnd();
}

TEST_F(GLES20DeviceTest, TexCoordUnitsOutsideZeroToSevenAreRefused)
{
    for (int unit : {-1, 8})
    {
        // The two units are the nearest ones outside the range. Clearing the lines in each round
        // makes sure that the message found for 8 is not the one left by -1.
        GfxLog::Lines().clear();
        Device().ImmediateTexCoord(unit, 1, 2, 3);
        EXPECT_NE(GfxLog::Plain().find("Invalid unit for texcoord"), std::string::npos) << unit;
    }
    Device().ImmediateTexCoord(7, 1, 2, 3);
}

TEST_F(GLES20DeviceTest, AnImmediateQuadShowsItsVertexColours)
{
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    // In the order of the quad's corners: red lower left, green lower right, blue upper right,
    // white upper left.
    const float colors[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    ImmediateQuad(Device(), colors);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    // Pixel centres sit half a pixel in from each corner, so each corner
    // pixel is its corner's colour moved 1/128 towards each neighbour along
    // an edge: within 4/255 of the corner colour.
    EXPECT_TRUE(RGBNear(pixels, kSize, 0, 0, 255, 0, 0, 4));
    EXPECT_TRUE(RGBNear(pixels, kSize, kSize - 1, 0, 0, 255, 0, 4));
    EXPECT_TRUE(RGBNear(pixels, kSize, kSize - 1, kSize - 1, 0, 0, 255, 4));
    EXPECT_TRUE(RGBNear(pixels, kSize, 0, kSize - 1, 255, 255, 255, 4));
    // The centre of the quad's second triangle (corners 1, 2 and 3 of the
    // fan from corner 0 split along 0-2): pixel (48, 16) lies in triangle
    // 0, 1, 2 where the barycentric weights at its centre (48.5, 16.5) are
    // (1 - u, u - v, v) with u = 48.5 / 64, v = 16.5 / 64.
    const float u = 48.5f / 64.0f, v = 16.5f / 64.0f;
    // With u = 0.7578 and v = 0.2578 this gives (62, 128, 66). The pixel also tells the two ways
    // of splitting a quad apart: cut along corners 1-3, white would add to green there and give
    // about 251 instead of 128.
    const int r = int(std::lround((1.0f - u) * 255)), g = int(std::lround((u - v) * 255)),
              b = int(std::lround(v * 255));
    EXPECT_TRUE(RGBNear(pixels, kSize, 48, 16, r, g, b, 4));
}

TEST_F(GLES20DeviceTest, ADirectionalLightThroughTheDeviceGivesItsLambertTerm)
{
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const float diffuse[4] = {0.5f, 0.25f, 1.0f, 1};
    const float black[4] = {0, 0, 0, 1};
    Device().SetMaterial(ambient, diffuse, black, black, 0.0f);
    const float modelAmbient[4] = {0.5f, 0.5f, 0.5f, 1};
    Device().SetAmbient(modelAmbient);
    Device().SetFFLighting(true, false, kColorMatDisabled);
    // The light travels along (0, -0.6, -0.8): towards it is (0, 0.6, 0.8).
    GfxVertexLight light = DirectionalLight();
    // The vector has length 1 (0.36 + 0.64), so the dot product with the normal needs no scaling:
    // (0, 0, 1) with (0, 0.6, 0.8) is 0.8.
    light.position = Vector4f(0, -0.6f, -0.8f, 0);
    Device().SetLight(0, light);
    // Light 0 was set just before and still has to count, so the argument is the first light to
    // switch off and not the one light to switch off.
    Device().DisableLights(1);
    // The vertices are white while the material's diffuse is not. With the colour material
    // disabled the vertex colour must not replace the diffuse; if it did, all three channels would
    // come out near 0.9.
    const float colors[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // One normal for the whole quad: it stays current through the batch, since ImmediateQuad sets
    // none of its own.
    Device().ImmediateNormal(0, 0, 1);
    ImmediateQuad(Device(), colors);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    // ambient x model ambient + N.L x diffuse, N.L = 0.8.
    const float nl = 0.8f;
    // The ambient part is 0.1 in each channel, so the sums are 0.5, 0.3 and 0.9, or about 128, 77
    // and 230. They fall close to halfway between two byte values, and the tolerance of 2 takes up
    // the rounding.
    const int r = int(std::lround((0.2f * 0.5f + nl * 0.5f) * 255));
    const int g = int(std::lround((0.2f * 0.5f + nl * 0.25f) * 255));
    const int b = int(std::lround(std::min(0.2f * 0.5f + nl * 1.0f, 1.0f) * 255));
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, r, g, b, 2));
}

// --- render targets ------------------------------------------------------------------

TEST_F(GLES20DeviceTest, SettingTheSameTargetsTwiceDoesNothingTheSecondTime)
{
    const TextureID texture(77);
    RenderSurfaceHandle color = Device().CreateColorSurface(texture, 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = Device().CreateDepthSurface(TextureID(0), 16, 16, 1, kTexDim2D, 1, 0);
    ASSERT_TRUE(color.IsValid());
    // The same targets in the device's own form, so that the inner call can be asked directly
    // whether it saw a change. It returns false when the setup equals the one already set.
    RenderTargetSetupGLES setup;
    setup.color[0] = static_cast<RenderSurfaceGLES*>(color.object);
    setup.depth = static_cast<RenderSurfaceGLES*>(depth.object);
    setup.colorCount = 1;
    Device().SetRenderTargets(1, &color, depth, 0, -1);
    ResetGLESCallCounts();
    EXPECT_FALSE(Device().SetRenderTargetsGLES(setup));
    Device().SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(TotalGLESCalls(), 0) << GLESCallNames();
    // Setting targets just records them, and the framebuffer object is made here. That is why one
    // glGenFramebuffers is counted now and nothing at all before.
    Device().ApplyRenderTarget();
    EXPECT_EQ(GLESCalls(kGLESEntry_GenFramebuffers), 1);
    EXPECT_EQ(GLESCalls(kGLESEntry_CheckFramebufferStatus), 0);
    // The device does not ask for the status itself, so the test does. It asks after the counts
    // are checked, so that its own call cannot disturb them.
    EXPECT_EQ(gGLES.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    RenderSurfaceHandle screen = Device().GetScreenColorSurface();
    // The window goes back in before the surfaces are destroyed, because destroying a surface that
    // is still bound logs a warning and makes the device switch targets by itself.
    Device().SetRenderTargets(1, &screen, Device().GetScreenDepthSurface(), 0, -1);
    Device().DestroySurface(color);
    Device().DestroySurface(depth);
}

// A depth render texture (16 bits, and 24 with stencil) whose texture has no
// GL name yet keeps its depth in that texture, with storage the driver
// accepts: no error, the framebuffer complete, and the texture its depth
// attachment, so what is drawn into it can be sampled.
TEST_F(GLES20DeviceTest, ADepthRenderTextureKeepsItsDepthInItsTexture)
{
    typedef void (*GetAttachmentFunction)(GLenum, GLenum, GLenum, GLint*);
    const GetAttachmentFunction getAttachment =
        reinterpret_cast<GetAttachmentFunction>(GetGLESLibraryFunction("glGetFramebufferAttachmentParameteriv"));
    ASSERT_NE(getAttachment, nullptr);
    for (int format : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << "depth format " << format);
        // glGetError hands back one recorded error per call, so it is called until none is left.
        // An error found after the surface is made then belongs to that surface.
        while (gGLES.GetError() != GL_NO_ERROR)
        {
        }
        RenderSurfaceHandle color = Device().CreateColorSurface(TextureID(0), 16, 16, 1, 0, kTexDim2D, 0, 0);
        // The ids are 91 and 92, a new one for each format, so the second round does not start
        // with the texture name the first one was given.
        RenderSurfaceHandle depth =
            Device().CreateDepthSurface(TextureID(90 + format), 16, 16, 1, kTexDim2D, format, 0);
        ASSERT_TRUE(depth.IsValid());
        EXPECT_EQ(gGLES.GetError(), GLenum(GL_NO_ERROR));
        Device().SetRenderTargets(1, &color, depth, 0, -1);
        Device().ApplyRenderTarget();
        EXPECT_EQ(gGLES.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        GLint type = 0, name = 0;
        getAttachment(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        getAttachment(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        // The type tells a texture from a renderbuffer. The name is then compared with the one
        // mapped to this texture id, so a depth kept in some other texture fails as well.
        EXPECT_EQ(type, GL_TEXTURE);
        EXPECT_NE(name, 0);
        EXPECT_EQ(GLuint(name), GLuint(TextureIdMap::Query(TextureID(90 + format))));
        RenderSurfaceHandle screen = Device().GetScreenColorSurface();
        Device().SetRenderTargets(1, &screen, Device().GetScreenDepthSurface(), 0, -1);
        Device().DestroySurface(color);
        Device().DestroySurface(depth);
    }
}

TEST_F(GLES20DeviceTest, DestroyingTheBoundSurfaceWarnsAndBindsTheWindow)
{
    RenderSurfaceHandle color = Device().CreateColorSurface(TextureID(78), 16, 16, 1, 0, kTexDim2D, 0, 0);
    Device().SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, -1);
    // Without this the framebuffer object would not be bound yet, and the check for a non-zero
    // binding would fail before the destroy is reached.
    Device().ApplyRenderTarget();
    EXPECT_NE(IntegerOf(GL_FRAMEBUFFER_BINDING), 0);
    Device().DestroySurface(color);
    EXPECT_NE(GfxLog::Plain().find("RenderTexture warning: Destroying active render texture. Switching to main "
                                   "context."),
              std::string::npos);
    EXPECT_EQ(IntegerOf(GL_FRAMEBUFFER_BINDING), 0);
    // The device's own record has to follow the driver's binding: it holds the default setup's
    // colour surface again, and the destroyed handle has been cleared through the reference it was
    // passed by.
    EXPECT_EQ(Device().GetBoundColorSurface(0).object, Device().GetRenderTargets().defaultSetup.color[0]);
    EXPECT_FALSE(color.IsValid());
}

TEST_F(GLES20DeviceTest, ACubeSurfaceBoundWithFaceSevenAttachesNegativeZ)
{
    RenderSurfaceHandle cube = Device().CreateColorSurface(TextureID(79), 8, 8, 1, 0, kTexDimCube, 0, 0);
    ASSERT_TRUE(cube.IsValid());
    // The last argument is the face; the 2D surfaces in these tests pass -1.
    // GL_TEXTURE_CUBE_MAP_NEGATIVE_Z is five above the first face in GL's order, so the device's
    // value 7 is that offset plus two.
    Device().SetRenderTargets(1, &cube, RenderSurfaceHandle(), 0, 7);
    Device().ApplyRenderTarget();
    typedef void (*GetAttachmentFunction)(GLenum, GLenum, GLenum, GLint*);
    const GetAttachmentFunction getAttachment = reinterpret_cast<GetAttachmentFunction>(
        GetGLESLibraryFunction("glGetFramebufferAttachmentParameteriv"));
    ASSERT_NE(getAttachment, nullptr);
    GLint face = 0;
    getAttachment(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    EXPECT_EQ(face, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
    Device().DestroySurface(cube);
}

TEST_F(GLES20DeviceTest, ARenderTextureIsSampledByTheNextDraw)
{
    SetOpaqueState(Device());
    RenderSurfaceHandle color = Device().CreateColorSurface(TextureID(80), 16, 16, 1, 0, kTexDim2D, 0, 0);
    ASSERT_TRUE(color.IsValid());
    Device().SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, -1);
    // The viewport is set by hand after each change of target: 16 x 16 for the texture, and kSize
    // again for the window before the quad is drawn.
    Device().SetViewport(0, 0, 16, 16);
    ClearTo(0.2f, 0.6f, 0.8f, 1);
    RenderSurfaceHandle screen = Device().GetScreenColorSurface();
    Device().SetRenderTargets(1, &screen, Device().GetScreenDepthSurface(), 0, -1);
    Device().SetViewport(0, 0, kSize, kSize);
    ClearTo(0, 0, 0, 1);

    ShaderLabTexEnv stage;
    stage.colorCombiner = kModulateTexturePrevious;
    // Made without a property sheet, so the texture is supplied through the binding below. Its id
    // 80 is that of the colour surface, which is how the rendered image becomes the stage's input.
    TextureCombinersHandle combiners = Device().CreateTextureCombiners(1, &stage, nullptr, true, false);
    ASSERT_NE(combiners.object, nullptr);
    TextureBinding binding;
    binding.textureID = TextureID(80);
    binding.flags = uint32_t(kTexDim2D) | TextureBinding::kIdentityMatrixBit;
    // Zero does not darken the result, because the stage's combiner multiplies the texture by the
    // previous colour and does not read the constant.
    const Vector4f stageColor(0, 0, 0, 0);
    Device().SetTextureCombinersOnRenderThread(combiners.object, &binding, &stageColor);
    const float white[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    ImmediateQuad(Device(), white);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    // texture x vertex colour white, the texture cleared to (0.2, 0.6, 0.8).
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, 51, 153, 204, 2));
    EXPECT_TRUE(RGBNear(pixels, kSize, 3, 60, 51, 153, 204, 2));
    Device().DeleteTextureCombiners(combiners);
    Device().DestroySurface(color);
}

// --- vertex buffers --------------------------------------------------------------------

namespace
{
// A one-stream mesh of one-byte positions: `bytes` vertices of one byte.
VertexBufferData ByteMesh(std::vector<uint8_t>& storage, int bytes)
{
    // The returned data points into storage, so the caller has to keep that vector alive and
    // unchanged until the mesh has taken the bytes. With one byte per vertex the buffer size can
    // be set to any exact number.
    storage.assign(size_t(bytes), 0);
    VertexBufferData data;
    data.channels[kShaderChannelVertex].format = kChannelFormatByte;
    data.channels[kShaderChannelVertex].dimension = 1;
    data.streams[0].channelMask = kShaderChannelsVertex;
    data.streams[0].stride = 1;
    data.buffer = storage.data();
    data.bufferSize = bytes;
    data.vertexCount = bytes;
    return data;
}
} // namespace

TEST_F(GLES20DeviceTest, ADynamicMeshOfAtMost1024BytesStaysInClientMemoryOnPowerVR)
{
    gGraphicsCaps.gles.useDynamicVBOForImmediate = true;
    // One size on the limit and one just above it: 1024 bytes stay in client memory and 1025 get a
    // GL buffer.
    for (int bytes : {1024, 1025})
    {
        VBO* vbo = Device().CreateVBO();
        vbo->SetVertexStreamMode(0, kStreamModeDynamic);
        std::vector<uint8_t> storage;
        vbo->UpdateVertexData(ByteMesh(storage, bytes));
        EXPECT_EQ(static_cast<VBOGLES20*>(vbo)->UsesGLVertexBuffer(), bytes > 1024) << bytes;
        Device().DeleteVBO(vbo);
    }
}

TEST_F(GLES20DeviceTest, ThreeMapsOfADynamicMeshUseBuffersOneTwoAndZero)
{
    VBO* vbo = Device().CreateVBO();
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    std::vector<uint8_t> storage;
    // 2048 bytes are above the client-memory limit, so the mesh gets GL buffers whatever the caps
    // say about small meshes.
    vbo->UpdateVertexData(ByteMesh(storage, 2048));
    VBOGLES20& mesh = *static_cast<VBOGLES20*>(vbo);
    EXPECT_NE(mesh.GetVertexBuffer(2), 0u);
    // A dynamic mesh has three buffers and starts on 0. Each map moves to the next and wraps after
    // 2, so a map does not write into the buffer that the latest draws were reading.
    for (int expected : {1, 2, 0})
    {
        VertexStreamData stream;
        ASSERT_TRUE(vbo->MapVertexStream(stream, 0));
        EXPECT_EQ(mesh.GetCurrentBuffer(), expected);
        EXPECT_EQ(stream.vertexCount, 2048);
        vbo->UnmapVertexStream(0);
    }
    Device().DeleteVBO(vbo);
}

TEST_F(GLES20DeviceTest, AChunkOf100VerticesOf24BytesReserves3072)
{
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(Device().GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsNormal, 100, 0, 1, &vertices, &indices));
    // A position and a normal of three floats each make 24 bytes, so 100 vertices need 2400. The
    // reservation is 3072, the next multiple of 1024.
    EXPECT_EQ(dynamic.GetReservedVertexBytes(), 3072);
    EXPECT_EQ(indices, nullptr);
    // A chunk that was taken has to be released even when nothing was written to it; the zeros are
    // the vertices and indices used.
    dynamic.ReleaseChunk(0, 0);
}

TEST_F(GLES20DeviceTest, DynamicQuadsDrawTheirColours)
{
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    DynamicVBO& dynamic = Device().GetDynamicVBO();
    // The layout has to match the channels asked for below: the position first and the colour
    // straight after it, 16 bytes a vertex without padding. The memory is written through this
    // struct, so a gap would shift every later vertex.
    struct QuadVertex
    {
        float position[3];
        uint8_t color[4];
    };
    void* memory = nullptr;
    // Eight vertices and no indices, so the index pointer may be null. The value 2 asks for quads,
    // and the index pattern that turns each four corners into two triangles comes from the device;
    // the user program test passes 1 for a strip.
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsColor, 8, 0, 2, &memory, nullptr));
    QuadVertex* v = static_cast<QuadVertex*>(memory);
    // Left half red, right half blue, each a quad in the index pattern's
    // corner order.
    const float halves[2][2] = {{-1, 0}, {0, 1}};
    for (int q = 0; q < 2; ++q)
    {
        const float x0 = halves[q][0], x1 = halves[q][1];
        const float corners[4][2] = {{x0, -1}, {x0, 1}, {x1, 1}, {x1, -1}};
        for (int i = 0; i < 4; ++i)
            v[q * 4 + i] = {{corners[i][0], corners[i][1], 0},
                            {uint8_t(q == 0 ? 255 : 0), 0, uint8_t(q == 0 ? 0 : 255), 255}};
    }
    // The release states how many vertices were really written, and it comes before the draw,
    // which uses that chunk.
    dynamic.ReleaseChunk(8, 0);
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    dynamic.DrawChunk(channels);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    // The halves meet at x = 32. Within each quad all the corners have one colour, so
    // interpolation changes nothing and the match can be exact.
    EXPECT_TRUE(RGBNear(pixels, kSize, 10, 32, 255, 0, 0, 0));
    EXPECT_TRUE(RGBNear(pixels, kSize, 54, 32, 0, 0, 255, 0));
}

// --- textures ----------------------------------------------------------------------------

TEST_F(GLES20DeviceTest, DeletingATextureForgetsItsNameAndItsStageRecord)
{
    const TextureID texture(81);
    const uint8_t texel[4] = {10, 20, 30, 255};
    Device().UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    ASSERT_NE(name, 0u);
    // The upload leaves the new texture bound on unit 0, and the stage record has to say so, or
    // later binds would be filtered against the wrong name.
    EXPECT_EQ(Device().GetFixedFunction().stages[0].texture, int(name));
    Device().DeleteTexture(texture);
    EXPECT_EQ(TextureIdMap::Query(texture), 0);
    // The record goes to -1, which is not a GL name. GL may give the freed name to a later
    // texture, and a record still holding it would make that texture's first bind look like a
    // repeat.
    EXPECT_EQ(Device().GetFixedFunction().stages[0].texture, -1);

    // Two refusals that are told apart by their messages: the 2D upload is given a 3D dimension,
    // and the 3D upload is not available on this device at all.
    Device().UploadTexture2D(texture, kTexDim3D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    Device().UploadTexture3D(texture, texel, 4, 1, 1, 1, kTexFormatRGBA32, 1, 0);
    const std::string log = GfxLog::Plain();
    EXPECT_NE(log.find("Incorrect texture dimension! (dimension = 3)"), std::string::npos);
    EXPECT_NE(log.find("3D textures are not supported by OpenGLES!"), std::string::npos);
}

// --- meshes, grabs and read-back --------------------------------------------------------

namespace
{
// A full-screen quad of two dynamic streams: positions (12 bytes) then
// colours (4 bytes), drawn as two triangles.
struct TwoStreamQuad
{
    std::vector<uint8_t> storage;
    // Its buffer points into storage, so the object has to be used where it was made: the data in
    // a copy would still point at the first object's bytes.
    VertexBufferData data;
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};

    TwoStreamQuad()
    {
        const float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        storage.resize(4 * 12 + 4 * 4);
        std::memcpy(storage.data(), positions, sizeof(positions));
        // The colours start as grey. A draw that comes out green therefore shows that the mapped
        // bytes were used and not the ones uploaded at first.
        std::memset(storage.data() + 48, 0x80, 16);
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 4};
        data.streams[0] = {kShaderChannelsVertex, 0, 12};
        // The second stream begins at byte 48, after four positions of 12 bytes, and its stride is
        // 4. A channel's offset counts from the start of its stream, so both channels have 0.
        data.streams[1] = {kShaderChannelsColor, 48, 4};
        data.buffer = storage.data();
        data.bufferSize = int(storage.size());
        data.vertexCount = 4;
    }
};
} // namespace

class GLES20MapTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
};

// 0: the range extension Mesa offers; 1: the whole-buffer map only (a part
// of the buffer then goes through the system copy); 2: no map extension.
TEST_P(GLES20MapTest, MappingTheSecondStreamWritesWhereTheDrawReadsIt)
{
    // The driver has to offer the range extension, or the first form could not run. The other two
    // forms are then reached by hiding capabilities it has.
    ASSERT_TRUE(gGraphicsCaps.gles.hasMapBufferRange);
    gGraphicsCaps.gles.hasMapBufferRange = GetParam() == 0;
    gGraphicsCaps.gles.hasMapBuffer = GetParam() <= 1;
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    VBO* vbo = Device().CreateVBO();
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    vbo->SetVertexStreamMode(1, kStreamModeDynamic);
    TwoStreamQuad quad;
    vbo->UpdateVertexData(quad.data);
    IndexBufferData indices;
    indices.indices = quad.indices;
    indices.count = 6;
    vbo->UpdateIndexData(indices);

    VertexStreamData stream;
    // The pointer has to be that of the second stream, 48 bytes into the buffer. If it were the
    // start of the buffer, the 16 bytes written below would overwrite the first positions and
    // leave the colours grey.
    ASSERT_TRUE(vbo->MapVertexStream(stream, 1));
    EXPECT_EQ(stream.stride, 4);
    for (int v = 0; v < 4; ++v)
    {
        const uint8_t green[4] = {0, 255, 0, 255};
        std::memcpy(stream.buffer + v * 4, green, 4);
    }
    // GL does not allow drawing from a buffer that is still mapped, and where the map is a system
    // copy this is the point by which the bytes have to be handed over.
    vbo->UnmapVertexStream(1);
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, 0, 255, 0, 0));
    // This pixel is in the upper left triangle (0, 2, 3), so the colour of the last vertex is
    // checked too.
    EXPECT_TRUE(RGBNear(pixels, kSize, 2, 61, 0, 255, 0, 0));
    Device().DeleteVBO(vbo);
}
INSTANTIATE_TEST_SUITE_P(MapForms, GLES20MapTest, ::testing::Values(0, 1, 2));

TEST_F(GLES20DeviceTest, GrabbingReadsIntoOddSizesAndCopiesIntoPowersOfTwo)
{
    ClearTo(0.2f, 0.4f, 0.6f, 1);
    // 128 is a power of two, so the pixels are copied straight into the texture. 100 is not, so
    // they are read into memory and uploaded from there.
    const struct
    {
        int size;
        bool copies;
    } cases[] = {{100, false}, {128, true}};
    for (const auto& c : cases)
    {
        RenderSurfaceHandle target =
            Device().CreateColorSurface(TextureID(90 + c.size), c.size, c.size, 1, 0, kTexDim2D, 0, 0);
        ASSERT_TRUE(target.IsValid());
        // Reset after the surface is made, so that any calls its creation sent are not taken for
        // the grab's.
        ResetGLESCallCounts();
        Device().GrabIntoRenderTexture(target, RenderSurfaceHandle(), 0, 0, 32, 32);
        EXPECT_EQ(GLESCalls(kGLESEntry_CopyTexSubImage2D), c.copies ? 1 : 0) << c.size;
        EXPECT_EQ(GLESCalls(kGLESEntry_ReadPixels), c.copies ? 0 : 1) << c.size;
        EXPECT_EQ(GLESCalls(kGLESEntry_TexImage2D), c.copies ? 0 : 1) << c.size;
        Device().DestroySurface(target);
    }
}

// The sizes a clipped rectangle ends with (narrower or lower than nothing)
// read and copy nothing, on the read-back path and on the grab path into an
// odd-sized surface (which reads through a buffer of the rectangle's size).
TEST_F(GLES20DeviceTest, EmptyOrNegativeRectanglesReadAndGrabNothing)
{
    ClearTo(0.2f, 0.4f, 0.6f, 1);
    RenderSurfaceHandle target = Device().CreateColorSurface(TextureID(95), 100, 100, 1, 0, kTexDim2D, 0, 0);
    ASSERT_TRUE(target.IsValid());
    // Filled with 7, so that any byte written shows in the comparison at the end; zeros could be
    // mistaken for pixels that were read as black.
    std::vector<uint8_t> storage(8 * 8 * 4, 7);
    ImageReference image(8, 8, 8 * 4, TextureFormat(kTexFormatRGBA32), storage.data());
    // Each side is tried negative and zero. INT32_MIN is the extreme: multiplying it by the four
    // bytes of a pixel overflows an int, so the sizes have to be refused before any arithmetic is
    // done with them.
    const int sizes[][2] = {{-50, 8}, {8, -50}, {0, 8}, {8, 0}, {INT32_MIN, 8}};
    for (const auto& size : sizes)
    {
        ResetGLESCallCounts();
        EXPECT_FALSE(Device().ReadbackImage(image, 0, 0, size[0], size[1], 0, 0)) << size[0] << " x " << size[1];
        // The grab returns nothing, so whether it did any work is judged by the calls counted
        // below.
        Device().GrabIntoRenderTexture(target, RenderSurfaceHandle(), 0, 0, size[0], size[1]);
        EXPECT_EQ(GLESCalls(kGLESEntry_ReadPixels), 0) << size[0] << " x " << size[1];
        EXPECT_EQ(GLESCalls(kGLESEntry_TexImage2D), 0) << size[0] << " x " << size[1];
    }
    EXPECT_EQ(storage, std::vector<uint8_t>(8 * 8 * 4, 7));
    Device().DestroySurface(target);
}

TEST_F(GLES20DeviceTest, ReadBackIntoRGB24ConvertsAndIntoRGBA32ReadsStraight)
{
    ClearTo(0.2f, 0.4f, 0.6f, 1);
    const struct
    {
        int format;
        int bytes;
    } cases[] = {{kTexFormatRGB24, 3}, {kTexFormatRGBA32, 4}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> storage(size_t(8 * 8 * c.bytes), 0);
        ImageReference image(8, 8, 8 * c.bytes, TextureFormat(c.format), storage.data());
        ASSERT_TRUE(Device().ReadbackImage(image, 4, 4, 8, 8, 0, 0)) << c.format;
        // The first and the last pixel of the 8 x 8 image. In RGB24 the last one starts at byte
        // 189, so a wrong row length or pixel size would show there even when the first pixel is
        // right.
        for (int i : {0, 63})
        {
            const uint8_t* p = &storage[size_t(i * c.bytes)];
            EXPECT_NEAR(p[0], 51, 1) << c.format;
            EXPECT_NEAR(p[1], 102, 1) << c.format;
            EXPECT_NEAR(p[2], 153, 1) << c.format;
        }
    }
    std::vector<uint8_t> storage(64 * 2);
    // The storage has the right size for 16 bits a pixel, with rows of 16 bytes, so it is the
    // format alone that is refused.
    ImageReference unsupported(8, 8, 16, TextureFormat(kTexFormatARGB4444), storage.data());
    EXPECT_FALSE(Device().ReadbackImage(unsupported, 0, 0, 8, 8, 0, 0));
}

TEST_F(GLES20DeviceTest, AQuadMeshDrawsAfterTheCallersIndicesAreGone)
{
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    std::vector<Vertex> vertices = {{{-1, -1, 0}, {255, 0, 255, 255}},
                                    {{1, -1, 0}, {255, 0, 255, 255}},
                                    {{1, 1, 0}, {255, 0, 255, 255}},
                                    {{-1, 1, 0}, {255, 0, 255, 255}}};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    // One stream holds both channels: the colour starts at byte 12, after three floats, and the
    // stride 16 is the size of Vertex.
    data.streams[0] = {kShaderChannelsVertex | kShaderChannelsColor, 0, 16};
    data.buffer = reinterpret_cast<uint8_t*>(vertices.data());
    data.bufferSize = int(vertices.size() * sizeof(Vertex));
    data.vertexCount = 4;
    VBO* vbo = Device().CreateVBO();
    vbo->UpdateVertexData(data);
    {
        // The block ends the vector's life before the draw, so the mesh has to have kept its own
        // indices by then.
        std::vector<uint16_t> quad = {0, 1, 2, 3};
        IndexBufferData indices;
        indices.indices = quad.data();
        indices.count = 4;
        // A mask with one bit for each kind of primitive in the index data. The quad bit tells the
        // mesh to prepare triangles for these indices, since ES 2.0 cannot draw quads.
        indices.hasTopologies = 1u << kPrimitiveQuads;
        vbo->UpdateIndexData(indices);
    }
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    // The count is in the caller's own terms, the 4 indices of one quad, and not the 6 of the two
    // triangles that are drawn.
    vbo->DrawVBO(channels, 0, 4, kPrimitiveQuads, 0, 4);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    EXPECT_TRUE(RGBNear(pixels, kSize, 5, 5, 255, 0, 255, 0));
    EXPECT_TRUE(RGBNear(pixels, kSize, 58, 58, 255, 0, 255, 0));
    Device().DeleteVBO(vbo);
}

// A mesh drawn again with nothing changed sends only the draw: its buffers
// are still bound and the program still holds the same matrix. A new world
// matrix sends the matrix once; a buffer deleted and its name given to the
// next mesh is bound again (the API unbinds a deleted buffer), so the next
// mesh draws its own vertices.
TEST_F(GLES20DeviceTest, ARepeatedDrawSendsOnlyTheDraw)
{
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    // Builds a mesh from local arrays that are gone when it returns, so the mesh must not refer to
    // them later. The red value tells the meshes apart: 255 gives magenta and 0 gives blue. The
    // caller has to delete the mesh.
    const auto makeQuad = [&](uint8_t red) {
        std::vector<Vertex> vertices = {{{-1, -1, 0}, {red, 0, 255, 255}},
                                        {{1, -1, 0}, {red, 0, 255, 255}},
                                        {{-1, 1, 0}, {red, 0, 255, 255}},
                                        {{1, 1, 0}, {red, 0, 255, 255}}};
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
        data.streams[0] = {kShaderChannelsVertex | kShaderChannelsColor, 0, 16};
        data.buffer = reinterpret_cast<uint8_t*>(vertices.data());
        data.bufferSize = int(vertices.size() * sizeof(Vertex));
        data.vertexCount = 4;
        VBO* vbo = Device().CreateVBO();
        vbo->UpdateVertexData(data);
        const uint16_t triangles[6] = {0, 2, 1, 1, 2, 3};
        IndexBufferData indices;
        indices.indices = triangles;
        indices.count = 6;
        vbo->UpdateIndexData(indices);
        return vbo;
    };
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);

    VBO* first = makeQuad(255);
    // This draw bears the first-time costs: the program, the buffer bindings and the matrix. The
    // counting starts after it.
    first->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    ResetGLESCallCounts();
    first->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    // The whole list of names is compared, so an extra call of any kind fails the test and the
    // message shows which one it was.
    EXPECT_EQ(GLESCallNames(), "glDrawElements");

    Matrix4x4f moved;
    // A shift of 0.5 in depth keeps the quad inside the clip volume, so the matrix changes while
    // the same pixels stay covered.
    moved.SetTranslate(Vector3f(0.0f, 0.0f, 0.5f));
    Device().SetWorldMatrix(moved.GetPtr());
    ResetGLESCallCounts();
    first->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(GLESCallNames(), "glUniformMatrix4fv glDrawElements");

    // Each change of what the matrices are made of reaches the program; the
    // same projection set again is caught by the program's values.
    Matrix4x4f half;
    half.SetIdentity();
    half.Get(0, 0) = half.Get(1, 1) = 0.5f;
    // The rows build on each other, so their order counts. The second repeats the first row's
    // projection and must send no matrix. The third sets the identity view again but sends one,
    // because setting the view also resets the world matrix and drops the earlier shift. The last
    // puts back the full-size quad.
    const struct
    {
        const char* what;
        std::function<void()> change;
        const char* calls;
    } changes[] = {
        {"new projection", [&] { Device().SetProjectionMatrix(half); }, "glUniformMatrix4fv glDrawElements"},
        {"same projection", [&] { Device().SetProjectionMatrix(half); }, "glDrawElements"},
        {"view (world reset)", [&] { Device().SetViewMatrix(Matrix4x4f::identity.GetPtr()); },
         "glUniformMatrix4fv glDrawElements"},
        {"identity projection", [&] { Device().SetProjectionMatrix(Matrix4x4f::identity); },
         "glUniformMatrix4fv glDrawElements"},
    };
    for (const auto& c : changes)
    {
        c.change();
        // The reset comes after the change, so only what the draw sends is counted, and not what
        // the setter may send at once.
        ResetGLESCallCounts();
        first->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
        EXPECT_EQ(GLESCallNames(), c.calls) << c.what;
    }

    // A new key after repeated draws: alpha "never" draws nothing, the
    // opaque state draws again; after the program cache is emptied the new
    // program gets its matrix (without it nothing would be drawn).
    GfxBlendState never;
    never.alphaTest = kFuncNever;
    const DeviceBlendState* opaque = Device().CreateBlendState(GfxBlendState());
    // The order matters here too. The first row leaves nothing visible, the second brings the quad
    // back with the earlier state, and the third keeps that state but has to build a new program
    // for it.
    const struct
    {
        const char* what;
        std::function<void()> change;
        bool drawn;
    } keys[] = {
        {"alpha never", [&] { Device().SetBlendState(Device().CreateBlendState(never), 0); }, false},
        {"opaque", [&] { Device().SetBlendState(opaque, 0); }, true},
        {"cache emptied", [] { ClearFixedFunctionCachesGLES(); }, true},
    };
    for (const auto& k : keys)
    {
        k.change();
        // The window is cleared to black in each round, so magenta left by an earlier draw cannot
        // pass for this one.
        ClearTo(0, 0, 0, 1);
        first->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
        const uint8_t on = k.drawn ? 255 : 0;
        EXPECT_TRUE(RGBNear(ReadGLESPixels(kSize, kSize), kSize, 32, 32, on, 0, on, 0)) << k.what;
    }

    Device().DeleteVBO(first);
    // Made after the first mesh was deleted, so that GL can give it the freed buffer names. It is
    // blue where the first was magenta, so reading the old vertices would show as red.
    VBO* second = makeQuad(0);
    second->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, 0, 0, 255, 0));
    Device().DeleteVBO(second);
}

// A user program gets its per-draw built-in matrix from the device: a
// projection of scale 0.5 puts a full-screen quad on the central half.
TEST_F(GLES20DeviceTest, AUserProgramDrawsWithTheDevicesModelViewProjection)
{
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    // Both shaders come from one text: it is compiled once with VERTEX defined and once with
    // FRAGMENT, and each block holds its own main.
    const char* const text = "#ifdef VERTEX\n"
                             "attribute vec4 _glesVertex;\n"
                             "uniform mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "void main() { gl_FragColor = vec4(0.0, 1.0, 1.0, 1.0); }\n"
                             "#endif\n";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(text, output);
    ASSERT_FALSE(program.IsFailed());
    ASSERT_NE(output.GetParams(), nullptr);
    // The parameters have to recognise glstate_matrix_mvp by its name as the built-in matrix.
    // Otherwise the device would have nowhere to write it.
    ASSERT_TRUE(output.GetParams()->GetBuiltinParams().mat[kShaderMatMVP].IsUsed());
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    // Filling the vertex entry is enough, because the one program object holds both shaders. The
    // other entries stay null.
    programs[kShaderVertex] = &program;
    params[kShaderVertex] = output.GetParams();
    Device().SetShadersOnRenderThread(programs, params, buffers);
    EXPECT_TRUE(Device().HasUserProgram());
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(0, 0) = projection.Get(1, 1) = 0.5f;
    // The projection is set after the program is bound, so the matrix has to be taken from the
    // device at the draw and not at the bind.
    Device().SetProjectionMatrix(projection);

    DynamicVBO& dynamic = Device().GetDynamicVBO();
    void* memory = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, 4, 0, 1, &memory, nullptr));
    const float strip[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    std::memcpy(memory, strip, sizeof(strip));
    dynamic.ReleaseChunk(4, 0);
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    dynamic.DrawChunk(channels);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    // Scaled by 0.5, the quad covers pixels 16 to 47 in both directions. So (17, 46) is just
    // inside, while (14, 32) and (32, 50) are just outside on the left and at the top.
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, 0, 255, 255, 0));
    EXPECT_TRUE(RGBNear(pixels, kSize, 17, 46, 0, 255, 255, 0));
    EXPECT_TRUE(RGBNear(pixels, kSize, 14, 32, 0, 0, 0, 0));
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 50, 0, 0, 0, 0));
    // The program and its parameters are locals of this test, so the device has to let go of them
    // before they are destroyed.
    programs[kShaderVertex] = nullptr;
    params[kShaderVertex] = nullptr;
    Device().SetShadersOnRenderThread(programs, params, buffers);
}

// On tile-based GPUs the frame's first bind of the window clears it instead
// of loading it; elsewhere the window keeps what it had.
TEST_F(GLES20DeviceTest, TheFramesFirstBindClearsTheWindowOnlyWithClearToDiscard)
{
    RenderSurfaceHandle color = Device().CreateColorSurface(TextureID(95), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle screen = Device().GetScreenColorSurface();
    for (bool clearToDiscard : {false, true})
    {
        gGraphicsCaps.gles.clearToDiscard = clearToDiscard;
        Device().SetRenderTargets(1, &screen, Device().GetScreenDepthSurface(), 0, -1);
        // Red is what the window holds before the frame begins. It is still there afterwards when
        // the window is kept, and the red channel reads 0 when the first bind cleared it.
        ClearTo(1, 0, 0, 1);
        Device().BeginFrame();
        // Another target has to come in between: the window is already set, and setting the same
        // targets again does nothing.
        Device().SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, -1);
        Device().SetRenderTargets(1, &screen, Device().GetScreenDepthSurface(), 0, -1);
        Device().ApplyRenderTarget();
        const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
        EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, clearToDiscard ? 0 : 255, 0, 0, 0)) << clearToDiscard;
        Device().EndFrame();
    }
    Device().DestroySurface(color);
}

// --- extension paths, recorded ------------------------------------------------------------

namespace
{
// The extension entries are plain function pointers and cannot carry a test's state, so the
// recorders write to one shared object. It lasts as long as the process, so each test that uses it
// empties it first.
struct ExtensionCalls
{
    std::vector<std::vector<GLenum>> discards;
    int resolves = 0;
};
ExtensionCalls& Recorded()
{
    static ExtensionCalls s_Calls;
    return s_Calls;
}
void RecordDiscard(GLenum, GLsizei count, const GLenum* attachments)
{
    // The attachments are copied, because the caller's array need not outlive the call.
    Recorded().discards.emplace_back(attachments, attachments + count);
}
void RecordResolve()
{
    ++Recorded().resolves;
}
} // namespace

TEST_F(GLES20DeviceTest, TheFrameEndDiscardsTheWindowsDepthAndStencil)
{
    GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    ASSERT_NE(ext, nullptr);
    Recorded() = ExtensionCalls();
    // The recorder takes the entry's place, so nothing is discarded in the driver, and the flag
    // makes the device take this path even where the driver lacks the extension. The entry is set
    // to null again at the end, so that later code does not call the recorder.
    ext->DiscardFramebuffer = &RecordDiscard;
    gGraphicsCaps.gles.hasDiscardFramebuffer = true;
    Device().BeginFrame();
    ClearTo(0, 0, 0, 1);
    Device().EndFrame();
    ASSERT_EQ(Recorded().discards.size(), 1u);
    // For the window the extension uses the names GL_DEPTH_EXT and GL_STENCIL_EXT instead of
    // attachment points. The colour is not in the list, since it is the picture to be shown.
    EXPECT_EQ(Recorded().discards[0], (std::vector<GLenum>{GL_DEPTH_EXT, GL_STENCIL_EXT}));

    // A render texture's contents flagged for discard go when the next
    // targets are set, by attachment names.
    RenderSurfaceHandle color = Device().CreateColorSurface(TextureID(96), 16, 16, 1, 0, kTexDim2D, 0, 0);
    Device().SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, -1);
    Device().ApplyRenderTarget();
    Device().DiscardContents(color);
    RenderSurfaceHandle screen = Device().GetScreenColorSurface();
    Device().SetRenderTargets(1, &screen, Device().GetScreenDepthSurface(), 0, -1);
    // The record still holds the window's discard from the end of the frame, so two in total means
    // that one was added by the change of targets.
    ASSERT_EQ(Recorded().discards.size(), 2u);
    EXPECT_EQ(Recorded().discards[1], (std::vector<GLenum>{GL_COLOR_ATTACHMENT0}));
    Device().DestroySurface(color);
    ext->DiscardFramebuffer = nullptr;
}

TEST_F(GLES20DeviceTest, AResolveNeedsColourSurfacesWithARenderBufferAndATexture)
{
    GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    Recorded() = ExtensionCalls();
    ext->ResolveMultisampleFramebufferAPPLE = &RecordResolve;
    gGraphicsCaps.gles.hasAppleMultisample = true;
    // A colour surface with texture id 0 has just a renderbuffer and one with an id has a texture.
    // A resolve goes from the first kind to the second.
    RenderSurfaceHandle buffer = Device().CreateColorSurface(TextureID(0), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle texture = Device().CreateColorSurface(TextureID(97), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = Device().CreateDepthSurface(TextureID(0), 16, 16, 1, kTexDim2D, 1, 0);
    // Two refusals with messages of their own: here the destination is a depth surface, and in the
    // next call the source has a texture but no renderbuffer. Neither may reach the extension.
    Device().ResolveMSAASurface(buffer, depth);
    Device().ResolveMSAASurface(texture, texture);
    EXPECT_EQ(Recorded().resolves, 0);
    Device().ResolveMSAASurface(buffer, texture);
    EXPECT_EQ(Recorded().resolves, 1);
    const std::string log = GfxLog::Plain();
    EXPECT_NE(log.find("RenderTexture: Resolving non-color surfaces."), std::string::npos);
    EXPECT_NE(log.find("RenderTexture: Resolving NULL buffers."), std::string::npos);
    // Puts the window's framebuffer back in the driver, so that the surfaces destroyed next are
    // not attached to the one that is bound.
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The loop goes over pointers because DestroySurface clears the handle it is given, and a loop
    // over copies would leave the three originals set.
    for (RenderSurfaceHandle* s : {&buffer, &texture, &depth})
        Device().DestroySurface(*s);
    ext->ResolveMultisampleFramebufferAPPLE = nullptr;
}

TEST_F(GLES20DeviceTest, CustomIndicesDrawFromTheIndexRingOrFromClientMemoryOnMali)
{
    SetOpaqueState(Device());
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    const std::vector<Vertex> vertices = {{{-1, -1, 0}, {0, 128, 255, 255}},
                                          {{1, -1, 0}, {0, 128, 255, 255}},
                                          {{1, 1, 0}, {0, 128, 255, 255}},
                                          {{-1, 1, 0}, {0, 128, 255, 255}}};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    data.streams[0] = {kShaderChannelsVertex | kShaderChannelsColor, 0, 16};
    data.buffer = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(vertices.data()));
    data.bufferSize = int(vertices.size() * sizeof(Vertex));
    data.vertexCount = 4;
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    for (bool mali : {false, true})
    {
        gGraphicsCaps.gles.isMaliVBO = mali;
        ClearTo(0, 0, 0, 1);
        VBO* vbo = Device().CreateVBO();
        vbo->UpdateVertexData(data);
        uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        // The mesh was given no index data of its own, so the six indices of this call are what is
        // drawn. Both ways of passing them have to give the same picture.
        vbo->DrawCustomIndexed(channels, indices, 6, kPrimitiveTriangles, 0, 4, 4);
        const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
        EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, 0, 128, 255, 0)) << mali;
        EXPECT_TRUE(RGBNear(pixels, kSize, 60, 3, 0, 128, 255, 0)) << mali;
        Device().DeleteVBO(vbo);
    }
}

// After a lost context the device forgets every name it held: meshes report
// lost buffers for their owners to re-upload, and the next draw builds its
// program and dynamic buffers again.
TEST_F(GLES20DeviceTest, AfterAContextLossMeshesAreLostAndTheNextDrawWorks)
{
    VBO* vbo = Device().CreateVBO();
    std::vector<uint8_t> storage;
    vbo->UpdateVertexData(ByteMesh(storage, 64));
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    SetOpaqueState(Device());
    const float red[4][3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    // This draw makes the device build a program, so that the cache has something to lose; the
    // count above zero confirms it.
    ImmediateQuad(Device(), red);
    int programs = 0, vertexShaders = 0, fragmentShaders = 0;
    GetFixedFunctionCacheSizesGLES(programs, vertexShaders, fragmentShaders);
    EXPECT_GT(programs, 0);

    // The context is not really lost here: the call alone makes the device act as if it were, and
    // the context stays usable for the draw that follows.
    Device().RestoreAfterContextLoss();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    GetFixedFunctionCacheSizesGLES(programs, vertexShaders, fragmentShaders);
    EXPECT_EQ(programs, 0);

    // The viewport and the state objects are set again, because what was set before the loss no
    // longer holds for the device.
    Device().SetViewport(0, 0, kSize, kSize);
    SetOpaqueState(Device());
    ClearTo(0, 0, 0, 1);
    // Blue instead of the earlier red, so the pixel can only come from a draw made after the loss.
    const float blue[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    ImmediateQuad(Device(), blue);
    const std::vector<uint8_t> pixels = ReadGLESPixels(kSize, kSize);
    EXPECT_TRUE(RGBNear(pixels, kSize, 32, 32, 0, 0, 255, 0));
    // A mesh that lost its buffers still exists as an object and has to be deleted through the
    // device.
    Device().DeleteVBO(vbo);
}

} // namespace gfx_device_gles20_tests
