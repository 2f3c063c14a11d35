// The OpenGL ES 3.0 device on Mesa, directly: creation and its failure,
// redundant-state filtering counted on the real driver, frames read back
// against pixels worked out from the scene, immediate geometry from client
// memory or a pooled buffer, built-in matrices reaching a uniform block,
// vertex buffers with and without vertex array objects, textures, and
// render surfaces: their framebuffers cached, discards deferred to the bind,
// a multisampled target resolved into a texture.

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"
#include "Runtime/GfxDevice/GLES30/Tests/GLES30DeviceSupport.h"
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Drives the real device through its public calls and checks the outcome in two ways: pixels read
// back from the frame, and GL calls counted or recorded by swapping entries of the global function
// tables. The fixture makes the device through its creator, installs it as the current one and
// sets up the shader property names that uniform blocks are looked up by; TearDown undoes this in
// reverse. Capabilities, tables, buffer pool and log are global, so a test that changes one must
// put it back. Surface tests extend the fixture with helpers for making, clearing and leaving
// render targets.
class GLES30DeviceTest : public ::testing::Test
{
protected:
    GfxDeviceGLES30* device = nullptr;

    void SetUp() override
    {
        // The reset and the log listener come before the creation, because tests search the log
        // for lines the creator writes.
        ResetEngineStateForTests();
        GfxLog::Listen();
        device = static_cast<GfxDeviceGLES30*>(CreateGfxDeviceGLES30());
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // the pointer.
        ASSERT_NE(device, nullptr) << LogWithoutLoaderLines();
        // DestroyGfxDevice takes no argument, so it is this installation that lets TearDown
        // destroy the device.
        SetGfxDevice(device);
        PinMesaDriverForTests();
        // Uniform blocks are found by their names' ids.
        InitializeShaderPropertyGlobals();
        InstallSheetPropertyAccess();
    }
    void TearDown() override
    {
        // The property access is withdrawn before the names it works with are cleaned up, the
        // reverse of SetUp.
        SetGpuProgramPropertyAccess(nullptr);
        CleanupShaderPropertyGlobals();
        if (device)
            DestroyGfxDevice();
        device = nullptr;
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
        ResetEngineStateForTests();
    }
};

// Supplies the anti-aliasing sample count the creator asks for. The getter reads the field at each
// call, so a test can change it between two creations.
struct SamplesQuality : QualitySettingsInterface
{
    int samples = 0;
    int GetAntiAliasing() const override { return samples; }
};

TEST_F(GLES30DeviceTest, CreationAnnouncesTheDeviceAndFillsTheCapabilities)
{
    EXPECT_NE(LogWithoutLoaderLines().find("Creating OpenGL ES 3.0 graphics device\n"), std::string::npos);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES30);
    EXPECT_TRUE(device->IsThreadable());
    EXPECT_TRUE(device->UsesOpenGLConventions());
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 30);
    EXPECT_EQ(GetFixedFunctionVersionGLES(), 300);
    EXPECT_TRUE(device->GetScreenColorSurface().IsValid());
    EXPECT_TRUE(device->GetScreenDepthSurface().IsValid());
}

// The device makes the programs of its own "!!GLES3" family and not the
// 2.0 device's "!!GLES" ones. Regression: no constructor was installed for
// "!!GLES3", so every pass of a shader lost its programs on this device.
TEST_F(GLES30DeviceTest, ItMakesProgramsOfTheGLES3FamilyOnly)
{
    // The same source is offered under both prefixes, so the prefix alone decides the two
    // outcomes.
    const std::string text = "#ifdef VERTEX\n"
                             "attribute vec4 _glesVertex;\n"
                             "uniform mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "void main() { gl_FragColor = vec4(1.0); }\n"
                             "#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(("!!GLES3" + text).c_str(), output);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    // A non-zero name shows that a GL program object really exists, beyond the supported flag.
    EXPECT_NE(static_cast<GlslGpuProgramGLES*>(program)->GetProgramName(0), 0u);
    // The caller owns the created program and frees it under the shader memory label, while the
    // device's context still exists.
    KAVIO_DELETE(program, kMemShader);
    CreateGpuProgramOutput other;
    // "!!GLES" is also the beginning of "!!GLES3", so this catches a lookup that confuses the two
    // families.
    EXPECT_EQ(device->CreateGpuProgram(("!!GLES" + text).c_str(), other), nullptr);
}

// Uses no fixture, since SetUp would insist on a working device; the test therefore does its own
// reset, log handling and destruction.
TEST(GLES30DeviceCreation, AFailedContextFailsTheCreationSoTheSelectionGoesOn)
{
    ResetEngineStateForTests();
    GfxLog::Listen();
    SamplesQuality quality;
    quality.samples = 8; // Mesa offers no 8-sample configuration
    // The interface points at a local object, so it has to be cleared before the test returns.
    SetQualitySettingsInterface(&quality);
    EXPECT_EQ(CreateGfxDeviceGLES30(), nullptr);
    EXPECT_NE(LogWithoutLoaderLines().find("GLES30: eglChooseConfig failed\n"), std::string::npos);
    // The announcement must not appear for a device that was not made; it belongs after the
    // context succeeds.
    EXPECT_EQ(LogWithoutLoaderLines().find("Creating OpenGL ES 3.0"), std::string::npos);

    // The same selection with 4 samples makes the device.
    quality.samples = 4;
    // Creating again in the same process also shows that the failed attempt left nothing behind
    // that blocks a later one.
    GfxDevice* made = CreateGfxDeviceGLES30();
    ASSERT_NE(made, nullptr);
    SetGfxDevice(made);
    PinMesaDriverForTests();
    DestroyGfxDevice();
    SetQualitySettingsInterface(nullptr);
    CloseLogFile();
    std::remove(GfxLog::Path().c_str());
    ResetEngineStateForTests();
}

TEST_F(GLES30DeviceTest, RepeatedStateSendsNothing)
{
    // Alpha blending is chosen because ONE/ZERO factors would turn blending off, and then the
    // blend function would have no reason to be sent.
    GfxBlendState blendDesc;
    blendDesc.srcBlend = kBlendSrcAlpha;
    blendDesc.dstBlend = kBlendOneMinusSrcAlpha;
    blendDesc.srcBlendAlpha = kBlendSrcAlpha;
    blendDesc.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device->CreateBlendState(blendDesc);
    // Equal descriptions give back the same object, which is what allows a repeated state to be
    // recognised by its pointer.
    EXPECT_EQ(device->CreateBlendState(blendDesc), blend);
    GfxDepthState depthDesc;
    const DeviceDepthState* depth = device->CreateDepthState(depthDesc);
    GfxRasterState rasterDesc;
    const DeviceRasterState* raster = device->CreateRasterState(rasterDesc);
    // The first application happens before the counters exist, so what is counted below is purely
    // repetition.
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);

    // From here to the end of the test these entries count their calls and pass them on, so the
    // driver's state stays in step with the device's cache.
    KAVIO_COUNT_GLES_CALLS(funcs, gGLES, BlendFuncSeparate);
    KAVIO_COUNT_GLES_CALLS(enables, gGLES, Enable);
    KAVIO_COUNT_GLES_CALLS(masks, gGLES, ColorMask);
    KAVIO_COUNT_GLES_CALLS(depthFuncs, gGLES, DepthFunc);
    KAVIO_COUNT_GLES_CALLS(culls, gGLES, CullFace);
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    EXPECT_EQ(funcs.Calls() + enables.Calls() + masks.Calls() + depthFuncs.Calls() + culls.Calls(), 0);

    // Another reference applies the object again; its values are cached.
    device->SetBlendState(blend, 0.25f);
    // Two filters are at work. Going from reference 0.5 to 0.25 gets past the one that compares
    // object and reference, and the cached GL values then stop the call.
    EXPECT_EQ(funcs.Calls(), 0);
    // A colour clear restores the mask and forgets the object, so the same
    // object goes through again.
    const float color[4] = {0, 0, 0, 1};
    device->Clear(1, color, 1.0f, 0);
    EXPECT_EQ(masks.Calls(), 0); // the mask was already full
    device->SetBlendState(blend, 0.25f);
    EXPECT_EQ(funcs.Calls(), 0);

    // After InvalidateState everything reaches the driver again.
    device->InvalidateState();
    device->SetBlendState(blend, 0.25f);
    device->SetRasterState(raster);
    // Exactly one call each: the cache is unknown after the invalidation, and the first
    // application fills it again.
    EXPECT_EQ(funcs.Calls(), 1);
    EXPECT_EQ(culls.Calls(), 1);
}

TEST_F(GLES30DeviceTest, DepthAlwaysTurnsTheTestOffAndOneZeroBlendingIsOff)
{
    GfxDepthState always;
    always.depthFunc = kFuncAlways;
    device->SetDepthState(device->CreateDepthState(always));
    EXPECT_FALSE(gGLES.GetError() != GL_NO_ERROR);
    GLboolean on = GL_TRUE;
    typedef GLboolean (*IsEnabled)(GLenum);
    // Asks the driver itself, so the answers below are the real GL state and not the device's
    // cached idea of it.
    IsEnabled isEnabled = reinterpret_cast<IsEnabled>(GetGLESEntryPoint("glIsEnabled"));
    ASSERT_NE(isEnabled, nullptr);
    on = isEnabled(GL_DEPTH_TEST);
    EXPECT_FALSE(on);
    // Going back to a real comparison has to enable the test again, so a cached "off" must not
    // stick.
    GfxDepthState less;
    less.depthFunc = kFuncLess;
    device->SetDepthState(device->CreateDepthState(less));
    EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));

    GfxBlendState opaque;
    opaque.blendOp = kBlendOpMax; // ONE/ZERO is off whatever the equation
    device->SetBlendState(device->CreateBlendState(opaque), 0.0f);
    EXPECT_FALSE(isEnabled(GL_BLEND));
}

TEST_F(GLES30DeviceTest, DisableLightsResetsTheSlotsAboveAndClampsTheCount)
{
    // Writes the parameters directly, one consecutive enumerator per light, so that all four slots
    // hold something a reset would visibly change.
    for (int i = 0; i < 4; ++i)
        device->GetBuiltinParamValues().SetVectorParam(kShaderVecLightColor0 + i, Vector4f(1, 1, 1, 1));
    // With two lights kept, slots 0 and 1 are untouched and slots 2 and 3 are reset: the colour
    // goes to zero, but the position gets z = 1 and does not become a zero vector.
    device->DisableLights(2);
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightColor0 + 1).x, 1.0f);
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightColor0 + 2).x, 0.0f);
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightPosition0 + 3).z, 1.0f);
    EXPECT_EQ(device->GetFixedFunction().lightCount, 2);
    // 9 is above the device's limit, so the stored count stops at maxLights.
    device->DisableLights(9);
    EXPECT_EQ(device->GetFixedFunction().lightCount, gGraphicsCaps.maxLights);
}

class GLES30FrameTest : public GLES30DeviceTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(GLES30FrameTest, TheSceneReadsBackAsWorkedOut)
{
    // The scene kind travels as an int parameter and is turned back into the enum here.
    const SceneGLES30::Kind kind = SceneGLES30::Kind(GetParam());
    device->BeginFrame();
    SceneGLES30::Draw(*device, kind);
    // Read back before EndFrame, while the drawn image is still in the surface.
    const FrameGLES30 frame = CaptureFrameGLES30(*device);
    device->EndFrame();
    // For the lit scene the ambient part is 0.5 x 0.2 = 0.1, which gives red 0.1 + 0.1 + 0.8 x 0.5
    // = 0.6, green 0.1 + 0.8 x 0.25 = 0.3 and blue 0.1 + 0.8 = 0.9. The fogged one is an even mix
    // of red and blue: (0.5, 0, 0.5).
    SceneGLES30::Expect(frame, kind);
}
// The kinds are listed by hand, so a new scene kind is not tested until it is added here.
INSTANTIATE_TEST_SUITE_P(Scenes, GLES30FrameTest,
                         ::testing::Values(int(SceneGLES30::kUnlit), int(SceneGLES30::kLit),
                                           int(SceneGLES30::kFogged)));

TEST_F(GLES30DeviceTest, BuiltinMatricesReachTheUniformBlockWithoutMatrixUniforms)
{
    // Without uniform buffers in use, the call count at the end would say nothing about the block,
    // so the test stops here.
    ASSERT_TRUE(gGraphicsCaps.gles.useUniformBuffers);
    KAVIO_COUNT_GLES_CALLS(matrices, gGLES, UniformMatrix4fv);
    device->BeginFrame();
    // A half-size quad: the projection scales clip space by one half.
    SceneGLES30::Prepare(*device);
    // Set after Prepare, which would otherwise put the identity projection back. The corners land
    // at clip -0.5 and 0.5, which is pixels 16 to 48 of 64, so (32, 32) is inside and (5, 5) keeps
    // the black clear colour.
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    device->SetProjectionMatrix(half);
    const float color[4] = {0.8f, 0.4f, 0.2f, 1};
    SceneGLES30::Quad(*device, 0.0f, color);
    const FrameGLES30 frame = CaptureFrameGLES30(*device);
    device->EndFrame();
    EXPECT_TRUE(PixelNear(frame, 32, 32, 0.8f, 0.4f, 0.2f, 2));
    EXPECT_TRUE(PixelNear(frame, 5, 5, 0, 0, 0, 0)) << "outside the scaled quad";
    // The scaling showed in the pixels although no matrix was sent as a separate uniform, so it
    // arrived through the block.
    EXPECT_EQ(matrices.Calls(), 0);
}

TEST_F(GLES30DeviceTest, NineImmediateVerticesDrawFromClientMemoryAndTenFromThePool)
{
    SceneGLES30::Prepare(*device);
    // Positions hardly matter here because no pixel is checked; the vertex count alone sets the
    // size of the data. With 10 vertices the last one completes no triangle, but it still counts
    // towards the bytes.
    auto triangles = [this](int count) {
        device->ImmediateBegin(kPrimitiveTriangles);
        for (int i = 0; i < count; ++i)
            device->ImmediateVertex(float(i % 3) * 0.1f, float(i % 2) * 0.1f, 0);
        device->ImmediateEnd();
    };
    triangles(3); // the program and its uniform block made and filled first
    KAVIO_COUNT_GLES_CALLS(uploads, gGLES, BufferData);
    triangles(9); // 9 x 220 = 1980 bytes
    EXPECT_EQ(uploads.Calls(), 0);
    triangles(10); // 2200 bytes
    // The limit lies between 1980 and 2200 bytes: one vertex more moves the data out of client
    // memory and costs one upload.
    EXPECT_EQ(uploads.Calls(), 1);
    EXPECT_EQ(GetBufferManagerGLES30().GetPendingCount(), 1) << "released in its submitted frame";
}

TEST_F(GLES30DeviceTest, LinesAddHalfTheirVerticesAsTriangles)
{
    SceneGLES30::Prepare(*device);
    // Switched on before the draw, so that the draw below is counted.
    device->GetFrameStats().statsEnabled = true;
    device->ImmediateBegin(kPrimitiveLines);
    for (int i = 0; i < 6; ++i)
        device->ImmediateVertex(0.1f * float(i), 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(device->GetFrameStats().draws.calls, 1);
    // Six vertices make three lines, and lines are entered in the triangle count as vertices / 2 =
    // 3.
    EXPECT_EQ(device->GetFrameStats().draws.tris, 3);
    EXPECT_EQ(device->GetFrameStats().draws.verts, 6);
}

TEST_F(GLES30DeviceTest, AQuadVertexBufferDrawsWithAVertexArrayObject)
{
    SceneGLES30::Prepare(*device);
    // The position takes 12 bytes and the colour 4, so the colour channel below starts at offset
    // 12 and the stream's stride is 16. Changing this struct means changing those numbers.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    const Vertex vertices[4] = {{{-1, -1, 0}, {0, 255, 0, 255}},
                                {{1, -1, 0}, {0, 255, 0, 255}},
                                {{1, 1, 0}, {0, 255, 0, 255}},
                                {{-1, 1, 0}, {0, 255, 0, 255}}};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    data.streams[0] = {kShaderChannelsVertex | kShaderChannelsColor, 0, sizeof(Vertex)};
    // The description takes a non-const pointer, hence the cast; the array has to stay alive until
    // UpdateVertexData has run.
    data.buffer = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(vertices));
    data.bufferSize = sizeof(vertices);
    data.vertexCount = 4;
    // Four indices for one quad. OpenGL ES has no quad primitive, so the buffer has to draw them
    // as two triangles.
    const uint16_t quad[4] = {0, 1, 2, 3};
    IndexBufferData indices;
    indices.indices = quad;
    indices.count = 4;

    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(indices);
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    vbo->DrawVBO(channels, 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(static_cast<VBOGLES30*>(vbo)->GetVertexArrayCount(), 1);
    const FrameGLES30 frame = CaptureFrameGLES30(*device);
    EXPECT_TRUE(PixelNear(frame, 32, 32, 0, 1, 0, 1));
    // This pixel lies by the fourth vertex (-1, 1), outside the triangle of the first three, so it
    // stays black if the second half of the quad is lost.
    EXPECT_TRUE(PixelNear(frame, 2, 61, 0, 1, 0, 1));

    // The same assignment again reuses the object.
    KAVIO_COUNT_GLES_CALLS(arrays, gGLES3, GenVertexArrays);
    vbo->DrawVBO(channels, 0, 4, kPrimitiveQuads, 0, 4);
    // The counter was installed after the first draw, so a second object made for the same
    // bindings would show here.
    EXPECT_EQ(arrays.Calls(), 0);
    device->DeleteVBO(vbo);
}

TEST_F(GLES30DeviceTest, TheNinthChannelAssignmentDrawsWithoutAVertexArrayObject)
{
    SceneGLES30::Prepare(*device);
    const float positions[3][3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    // Positions alone, tightly packed: three floats give a stride of 12 bytes.
    data.streams[0] = {kShaderChannelsVertex, 0, 12};
    data.buffer = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(positions));
    data.bufferSize = sizeof(positions);
    data.vertexCount = 3;
    const uint16_t tri[3] = {0, 1, 2};
    IndexBufferData indices;
    indices.indices = tri;
    indices.count = 3;
    VBOGLES30* vbo = static_cast<VBOGLES30*>(device->CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(indices);
    // Nine assignments that differ (a texture coordinate input each takes
    // the position, which the draw ignores).
    KAVIO_COUNT_GLES_CALLS(arrays, gGLES3, GenVertexArrays);
    KAVIO_COUNT_GLES_CALLS(pointers, gGLES, VertexAttribPointer);
    // Pass 0 binds the position alone, passes 1 to 7 add texture coordinate 0 to 6, and pass 8
    // adds 7 and 0 together. A plain repeat would hit the cache and spoil the count.
    for (int i = 0; i < 9; ++i)
    {
        VertexChannelBindings channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (i > 0)
            channels.Bind(kShaderChannelVertex, kVertexCompTexCoord0 + (i - 1) % 8);
        if (i > 7)
            channels.Bind(kShaderChannelVertex, kVertexCompTexCoord0);
        // Taken before each draw, so the last pass is judged by its own pointer calls and not by
        // those that filled the eight objects.
        const int before = pointers.Calls();
        vbo->DrawVBO(channels, 0, 3, kPrimitiveTriangles, 0, 3);
        if (i == 8)
        {
            EXPECT_GT(pointers.Calls(), before) << "set directly";
        }
    }
    // Eight objects are the most one buffer keeps. The ninth assignment makes none and throws none
    // out; it sets its attribute pointers for the draw instead.
    EXPECT_EQ(arrays.Calls(), 8);
    EXPECT_EQ(vbo->GetVertexArrayCount(), 8);
    device->DeleteVBO(vbo);
}

TEST_F(GLES30DeviceTest, ASmallDynamicChunkStaysInClientMemoryAndALargeOneIsPooled)
{
    SceneGLES30::Prepare(*device);
    DynamicVBO& dynamic = device->GetDynamicVBO();
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    void* vertices = nullptr;
    void* indices = nullptr;
    // 30 vertices of 16 bytes: 480 bytes.
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsColor, 30, 0, DynamicVBO::kDrawQuads,
                                 &vertices, &indices));
    EXPECT_FALSE(static_cast<DynamicVBOGLES30&>(dynamic).IsChunkPooled());
    // Matches the layout of a chunk with position and colour: 12 + 4 = 16 bytes per vertex.
    struct V
    {
        float p[3];
        uint8_t c[4];
    };
    V* v = static_cast<V*>(vertices);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        v[i] = {{corners[i][0], corners[i][1], 0}, {255, 0, 255, 255}};
    // Fewer vertices may be used than were asked for: 4 of the 30. The chunk is released with the
    // used count before it is drawn.
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(channels);
    const FrameGLES30 frame = CaptureFrameGLES30(*device);
    EXPECT_TRUE(PixelNear(frame, 32, 32, 1, 0, 1, 1));

    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsColor, 100, 0, DynamicVBO::kDrawQuads,
                                 &vertices, &indices));
    // 100 vertices of 16 bytes are 1600 bytes, past the size that stays in client memory; 480
    // bytes were not.
    EXPECT_TRUE(static_cast<DynamicVBOGLES30&>(dynamic).IsChunkPooled());
    // The second chunk has its own memory, so the pointer must be taken again before writing.
    v = static_cast<V*>(vertices);
    for (int i = 0; i < 4; ++i)
        v[i] = {{corners[i][0], corners[i][1], 0}, {0, 255, 255, 255}};
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(channels);
    // Cyan over the earlier magenta proves that the pooled chunk was drawn, since the surface was
    // not cleared in between.
    EXPECT_TRUE(PixelNear(CaptureFrameGLES30(*device), 32, 32, 0, 1, 1, 1));
}

TEST_F(GLES30DeviceTest, ATwoFrameCycleAdvancesThePool)
{
    // Compared relative to the starting number, so the test does not depend on how many frames the
    // pool has already seen.
    const uint32_t start = GetBufferManagerGLES30().GetFrame();
    for (int i = 0; i < 2; ++i)
    {
        device->BeginFrame();
        device->EndFrame();
        device->Present();
    }
    EXPECT_EQ(GetBufferManagerGLES30().GetFrame(), start + 2);
}
// --- textures ------------------------------------------------------------------------------

// Records the arguments one GL entry takes while it is installed, then
// passes the call on.
struct TextureCalls
{
    // The replacement entries are plain function pointers and their lambdas cannot capture, so
    // they find the recorder through this static. It holds one recorder, so two must not be alive
    // at once.
    static TextureCalls*& Current()
    {
        static TextureCalls* s_Current = nullptr;
        return s_Current;
    }
    std::vector<GLenum> compressedFormats;
    std::vector<int> imageWidths;
    std::vector<std::pair<GLenum, GLint>> parameters;
    std::vector<int> drawBufferCounts;
    int invalidations = 0;
    // The real entries, kept both for passing calls on and for putting them back.
    decltype(GLESEntryPoints::CompressedTexImage2D) compressed = nullptr;
    decltype(GLESEntryPoints::TexImage2D) image = nullptr;
    decltype(GLESEntryPoints::TexParameteri) parameter = nullptr;
    decltype(GLES30EntryPoints::DrawBuffers) drawBuffers = nullptr;
    decltype(GLES30EntryPoints::InvalidateFramebuffer) invalidate = nullptr;

    TextureCalls()
    {
        // Set before any entry is replaced, because the replacements dereference it without a
        // check.
        Current() = this;
        compressed = gGLES.CompressedTexImage2D;
        image = gGLES.TexImage2D;
        parameter = gGLES.TexParameteri;
        drawBuffers = gGLES3.DrawBuffers;
        invalidate = gGLES3.InvalidateFramebuffer;
        // Records first and then forwards with unchanged arguments, so the texture is really made
        // and GL errors can still be checked afterwards. The other replacements work the same way.
        gGLES.CompressedTexImage2D = [](GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border,
                                        GLsizei size, const void* data) {
            Current()->compressedFormats.push_back(internal);
            Current()->compressed(target, level, internal, w, h, border, size, data);
        };
        gGLES.TexImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                              GLenum format, GLenum type, const void* data) {
            Current()->imageWidths.push_back(w);
            Current()->image(target, level, internal, w, h, border, format, type, data);
        };
        gGLES.TexParameteri = [](GLenum target, GLenum name, GLint value) {
            Current()->parameters.push_back({name, value});
            Current()->parameter(target, name, value);
        };
        gGLES3.DrawBuffers = [](GLsizei n, const GLenum* buffers) {
            Current()->drawBufferCounts.push_back(n);
            Current()->drawBuffers(n, buffers);
        };
        gGLES3.InvalidateFramebuffer = [](GLenum target, GLsizei n, const GLenum* attachments) {
            ++Current()->invalidations;
            Current()->invalidate(target, n, attachments);
        };
    }
    ~TextureCalls()
    {
        // The entries go back before Current is cleared; in the other order a replaced entry could
        // run with a null recorder.
        gGLES.CompressedTexImage2D = compressed;
        gGLES.TexImage2D = image;
        gGLES.TexParameteri = parameter;
        gGLES3.DrawBuffers = drawBuffers;
        gGLES3.InvalidateFramebuffer = invalidate;
        Current() = nullptr;
    }
    GLint LastParameter(GLenum name) const
    {
        // Searches from the newest call backwards, since a later value overrides an earlier one in
        // GL. The answer is -1 when the parameter was not set while recording.
        for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
            if (it->first == name)
                return it->second;
        return -1;
    }
};

TEST_F(GLES30DeviceTest, ETC1IsSentAsETC2WithoutAWarning)
{
    const TextureID texture = device->NewTextureID();
    const uint8_t block[8] = {0x12, 0x34, 0x56, 0x00, 0xff, 0x00, 0xff, 0x00};
    {
        TextureCalls calls;
        device->UploadTexture2D(texture, kTexDim2D, block, sizeof(block), 4, 4, kTexFormatETC_RGB4, 1, 0, 0, 0, 0);
        ASSERT_EQ(calls.compressedFormats.size(), 1u);
        // An ETC2 decoder also reads ETC1 blocks, so the data can go out unchanged under the ETC2
        // name, with no conversion to warn about.
        EXPECT_EQ(calls.compressedFormats[0], GLenum(GL_COMPRESSED_RGB8_ETC2));
    }
    EXPECT_EQ(gGLES.GetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(LogWithoutLoaderLines().find("WARNING"), std::string::npos);
    device->DeleteTexture(texture);
}

// Samples the texture bound to unit 0 over the whole 64 x 64 surface
// (nearest, so each texel of a 4 x 4 texture covers 16 x 16 pixels) with a
// program made here, and reads the frame back.
FrameGLES30 SampleTextureOverTheSurface(GfxDevice& device)
{
    // Needs no vertex buffer: the vertex number gives (-1, -1), (3, -1) and (-1, 3), one triangle
    // that covers the whole surface. The coordinates run from 0 to 2 along its edges, which is
    // exactly 0 to 1 across the visible part.
    static const char* const kVertex = "#version 300 es\n"
                                       "out highp vec2 uv;\n"
                                       "void main() {\n"
                                       "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                                       "  uv = p * 0.5 + 0.5;\n"
                                       "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                       "}\n";
    static const char* const kFragment = "#version 300 es\n"
                                         "uniform lowp sampler2D tex;\n"
                                         "in highp vec2 uv;\n"
                                         "out lowp vec4 color;\n"
                                         "void main() { color = texture(tex, uv); }\n";
    auto compile = [](GLenum type, const char* text) {
        const GLuint shader = gGLES.CreateShader(type);
        gGLES.ShaderSource(shader, 1, &text, nullptr);
        gGLES.CompileShader(shader);
        return shader;
    };
    const GLuint program = gGLES.CreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertex), fragment = compile(GL_FRAGMENT_SHADER, kFragment);
    gGLES.AttachShader(program, vertex);
    gGLES.AttachShader(program, fragment);
    gGLES.LinkProgram(program);
    GLint linked = 0;
    gGLES.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // Has to be EXPECT: the fatal ASSERT form returns without a value, which a function returning
    // a frame cannot do.
    EXPECT_EQ(linked, 1);
    gGLES.UseProgram(program);
    gGLES.Uniform1i(gGLES.GetUniformLocation(program, "tex"), 0);
    // Nearest filtering returns texels unblended, and a minifying filter without mipmaps lets a
    // texture with a single level be sampled.
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGLES.Viewport(0, 0, 64, 64);
    gGLES.DrawArrays(GL_TRIANGLES, 0, 3);
    FrameGLES30 frame = CaptureFrameGLES30(device);
    // The program is unbound first because GL puts off deleting one that is in use; the shaders go
    // after the program they are attached to.
    gGLES.UseProgram(0);
    gGLES.DeleteProgram(program);
    gGLES.DeleteShader(vertex);
    gGLES.DeleteShader(fragment);
    // The calls above went to GL directly, so the device's cached program, viewport and texture
    // state no longer match the driver and must be forgotten.
    device.InvalidateState();
    return frame;
}

TEST_F(GLES30DeviceTest, AnETC1TextureSamplesAsTheDecoderGivesIt)
{
    // Individual mode (no differential bit), so the block means the same to
    // an ETC2 decoder (the texture decoders read ETC1 as ETC2); the pixel
    // indices vary over the block.
    const uint8_t block[8] = {0xa2, 0x5c, 0x37, 0x64, 0x1b, 0xe4, 0x72, 0x8d};
    std::vector<uint8_t> decoded(4 * 4 * 4, 0);
    // The expected texels come from the CPU decoder, so the driver's decoding is compared with the
    // engine's own.
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, 4, 4, 0, block, sizeof(block), 4, 4, decoded.data()));
    SceneGLES30::Prepare(*device); // no depth test, opaque
    const TextureID texture = device->NewTextureID();
    // The sampling helper binds no texture itself; it relies on this upload leaving the new one
    // bound.
    device->UploadTexture2D(texture, kTexDim2D, block, sizeof(block), 4, 4, kTexFormatETC_RGB4, 1, 0, 0, 0, 0);
    const FrameGLES30 frame = SampleTextureOverTheSurface(*device);
    EXPECT_EQ(gGLES.GetError(), GLenum(GL_NO_ERROR));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Texel (x, y) is checked at the centre of its 16 x 16 square, so texel (3, 2) is read
            // at pixel (56, 40). The tolerance is 0, as dividing a byte by 255 and scaling it back
            // gives the same byte.
            const uint8_t* texel = &decoded[size_t(y * 4 + x) * 4];
            EXPECT_TRUE(PixelNear(frame, x * 16 + 8, y * 16 + 8, texel[0] / 255.0f, texel[1] / 255.0f,
                                  texel[2] / 255.0f, 0))
                << "texel " << x << ", " << y;
        }
    device->DeleteTexture(texture);
}

TEST_F(GLES30DeviceTest, DXT5WithoutTheFormatIsDecompressedWithAWarning)
{
    const bool saved = gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5];
    // Forces the fallback even on a driver that can take DXT5. The capabilities are global, so the
    // old value is put back once the upload is done.
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5] = false;
    const TextureID texture = device->NewTextureID();
    const uint8_t block[16] = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0}; // opaque red
    {
        TextureCalls calls;
        device->UploadTexture2D(texture, kTexDim2D, block, sizeof(block), 4, 4, kTexFormatDXT5, 1, 0, 0, 0, 0);
        // Nothing may be sent compressed; the decoded image goes out as one ordinary 4 x 4 level.
        EXPECT_TRUE(calls.compressedFormats.empty());
        EXPECT_EQ(calls.imageWidths, std::vector<int>{4});
    }
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5] = saved;
    EXPECT_NE(LogWithoutLoaderLines().find("WARNING: DXT compressed texture format not supported, decompressing!\n"),
              std::string::npos);
    device->DeleteTexture(texture);
}

TEST_F(GLES30DeviceTest, BGR24IsConvertedWithAWarning)
{
    const TextureID texture = device->NewTextureID();
    // One 4 x 4 level at 3 bytes per pixel, 48 bytes; the test checks the conversion's warning and
    // GL's acceptance, not the colours.
    std::vector<uint8_t> pixels(4 * 4 * 3, 0x80);
    device->UploadTexture2D(texture, kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, kTexFormatBGR24, 1, 0, 0, 0,
                            0);
    EXPECT_EQ(gGLES.GetError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(LogWithoutLoaderLines().find("WARNING: no native support for texture format 8, converting to 3!\n"),
              std::string::npos);
    device->DeleteTexture(texture);
}

TEST_F(GLES30DeviceTest, SkippedLevelsAreNotSentAndTheTopLevelFollows)
{
    const TextureID texture = device->NewTextureID();
    // The full chain has nine levels, from 256 x 256 down to 1 x 1, which comes to 87381 texels or
    // 349524 bytes.
    size_t bytes = 0;
    for (int level = 0; level < 9; ++level)
        bytes += size_t(std::max(1, 256 >> level)) * size_t(std::max(1, 256 >> level)) * 4;
    std::vector<uint8_t> pixels(bytes, 0x40);
    TextureCalls calls;
    device->UploadTexture2D(texture, kTexDim2D, pixels.data(), int(pixels.size()), 256, 256, kTexFormatRGBA32, 9, 0,
                            2, 0, 0);
    // Two levels are skipped, so the first one sent is 256 >> 2 = 64 wide. Seven remain, numbered
    // from 0 again, hence the top level 6.
    EXPECT_EQ(calls.imageWidths, (std::vector<int>{64, 32, 16, 8, 4, 2, 1}));
    EXPECT_EQ(calls.LastParameter(GL_TEXTURE_MAX_LEVEL), 6);
    device->DeleteTexture(texture);
}

// --- surfaces ------------------------------------------------------------------------------

class GLES30SurfaceTest : public GLES30DeviceTest
{
protected:
    // A single-sampled surface is backed by a new texture, a multisampled one by no texture at
    // all. A caller that passes a pointer receives the texture's id and has to delete it as well
    // as the surface.
    RenderSurfaceHandle MakeColor(int samples, int format, TextureID* texture = nullptr)
    {
        TextureID id;
        if (samples <= 1)
            id = device->NewTextureID();
        if (texture)
            *texture = id;
        return device->CreateColorSurface(id, 64, 64, samples, 1, kTexDim2D, format, 0);
    }
    void ClearTo(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        device->Clear(1, color, 1.0f, 0);
    }
    // Tests call this before destroying a surface, so that the surface is not still the bound
    // target when it goes.
    void BackToTheWindow()
    {
        RenderSurfaceHandle color = device->GetScreenColorSurface();
        device->SetRenderTargets(1, &color, device->GetScreenDepthSurface(), 0, 0);
    }
};

TEST_F(GLES30SurfaceTest, TheSameTargetsAgainBindNothing)
{
    TextureID texture;
    RenderSurfaceHandle color = MakeColor(1, 0, &texture);
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(), 64, 64, 1, kTexDim2D, 2, 0);
    // The first time makes the framebuffer; afterwards a change of targets
    // is one bind and the same targets again none.
    device->SetRenderTargets(1, &color, depth, 0, 0);
    BackToTheWindow();
    {
        KAVIO_COUNT_GLES_CALLS(binds, gGLES, BindFramebuffer);
        // Coming back from the window is a real change of targets, so one bind is due; a second
        // would mean that the framebuffer was set up again.
        device->SetRenderTargets(1, &color, depth, 0, 0);
        EXPECT_EQ(binds.Calls(), 1);
        device->SetRenderTargets(1, &color, depth, 0, 0);
        EXPECT_EQ(binds.Calls(), 1);
    }
    EXPECT_EQ(device->GetBoundColorSurface(0).object, color.object);
    ClearTo(0, 0, 1);
    EXPECT_TRUE(PixelNear(CaptureFrameGLES30(*device), 10, 10, 0, 0, 1, 1));
    BackToTheWindow();
    // While the window is the target, the bound colour surface is reported as null and not as the
    // screen surface's object.
    EXPECT_EQ(device->GetBoundColorSurface(0).object, nullptr);
    device->DestroySurface(color);
    device->DestroySurface(depth);
    device->DeleteTexture(texture);
}

TEST_F(GLES30SurfaceTest, ADiscardOfAnUnboundSurfaceInvalidatesOnceWhenItIsBound)
{
    TextureID texture;
    RenderSurfaceHandle color = MakeColor(1, 0, &texture);
    TextureCalls calls;
    // The surface is not bound, so there is no framebuffer to invalidate yet; the request is just
    // remembered.
    device->DiscardContents(color);
    EXPECT_EQ(calls.invalidations, 0);
    device->SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, 0);
    EXPECT_EQ(calls.invalidations, 1);
    BackToTheWindow();
    // The first bind used up the remembered discard. Were it kept, contents drawn since then would
    // be thrown away by this one.
    device->SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, 0);
    EXPECT_EQ(calls.invalidations, 1);
    // Bound: at once.
    device->DiscardContents(color);
    EXPECT_EQ(calls.invalidations, 2);
    BackToTheWindow();
    device->DestroySurface(color);
    device->DeleteTexture(texture);
}

TEST_F(GLES30SurfaceTest, ADepthOnlyTargetDrawsIntoNoColourBuffer)
{
    const TextureID texture = device->NewTextureID();
    RenderSurfaceHandle depth = device->CreateDepthSurface(texture, 64, 64, 1, kTexDim2D, 2, 0);
    TextureCalls calls;
    device->SetRenderTargets(0, nullptr, depth, 0, 0);
    // Draw buffers are set once, with a count of 0, since there is no colour attachment to write
    // to.
    EXPECT_EQ(calls.drawBufferCounts, std::vector<int>{0});
    // The status is that of the framebuffer bound now, so it has to be read before going back to
    // the window.
    EXPECT_EQ(gGLES.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    BackToTheWindow();
    device->DestroySurface(depth);
    device->DeleteTexture(texture);
}

TEST_F(GLES30SurfaceTest, AFourSampleRenderBufferResolvesIntoATexture)
{
    // No texture is asked for, as a four-sample surface has none; that is why one texture is
    // deleted at the end for two surfaces.
    RenderSurfaceHandle multisampled = MakeColor(4, 0);
    TextureID texture;
    RenderSurfaceHandle resolved = MakeColor(1, 0, &texture);
    device->SetRenderTargets(1, &multisampled, RenderSurfaceHandle(), 0, 0);
    ClearTo(0, 1, 0);
    // Read back through a single-sample copy.
    EXPECT_TRUE(PixelNear(CaptureFrameGLES30(*device), 32, 32, 0, 1, 0, 1));
    device->ResolveMSAASurface(multisampled, resolved);
    device->SetRenderTargets(1, &resolved, RenderSurfaceHandle(), 0, 0);
    // Nothing has cleared or drawn into this target, so the green can come from the resolve alone.
    EXPECT_TRUE(PixelNear(CaptureFrameGLES30(*device), 32, 32, 0, 1, 0, 1));
    EXPECT_EQ(gGLES.GetError(), GLenum(GL_NO_ERROR));
    BackToTheWindow();
    device->DestroySurface(multisampled);
    device->DestroySurface(resolved);
    device->DeleteTexture(texture);
}

TEST_F(GLES30SurfaceTest, AHalfFloatTargetRefusesTheScreenshot)
{
    TextureID texture;
    RenderSurfaceHandle color = MakeColor(1, 2, &texture); // RGBA16F
    device->SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, 0);
    std::vector<uint8_t> rgba(64 * 64 * 4);
    // OpenGL ES does not read a floating-point target back as bytes, so the call has to report
    // failure and log it, not return an unfilled image as a success.
    EXPECT_FALSE(device->CaptureScreenshot(0, 0, 64, 64, rgba.data()));
    EXPECT_NE(LogWithoutLoaderLines().find("Active FBO is not compatible with screenshots"), std::string::npos);
    BackToTheWindow();
    device->DestroySurface(color);
    device->DeleteTexture(texture);
}
} // namespace
