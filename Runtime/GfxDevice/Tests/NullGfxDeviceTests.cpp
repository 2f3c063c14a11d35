// The null device through a scripted frame, its capability record, and the
// base device behaviour it inherits (projection flip, identifiers, render
// texture sizes, immediate shapes, statistics).

#include <cstring>
#include <vector>

#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Each test on this fixture starts with a fresh null device installed as the global one, so the
// test bodies reach it through GetGfxDevice() and see gGraphicsCaps as the creation left it.
class NullDeviceTest : public GfxTest
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        device = CreateNullGfxDevice();
        // A fatal failure here leaves SetUp at once and GoogleTest then skips the test body, so no
        // test runs on a null global device.
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
    }
    GfxDevice* device = nullptr;
};

// Vertex data of two streams: positions (mode 1) and a stream the CPU never
// touches again (mode 0), three vertices each.
struct TwoStreams
{
    // Three vertices of 3 floats, 36 bytes. The values are only 0 and 1, so results that tests
    // write later (7, 100 to 102) cannot be mistaken for them.
    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    uint8_t colors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Both streams back to back: positions in bytes 0 to 35, colours in bytes 36 to 47.
    uint8_t bytes[36 + 12];
    // Points into bytes of this same object. The object must outlive each use of data, and a copy
    // of it would still point at the original's bytes.
    VertexBufferData data;

    TwoStreams()
    {
        std::memcpy(bytes, positions, 36);
        std::memcpy(bytes + 36, colors, 12);
        data.buffer = bytes;
        data.bufferSize = sizeof(bytes);
        data.vertexCount = 3;
        // The position is three floats in stream 0 and the colour one packed value in stream 1;
        // each sits at offset 0 within its own stream.
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 1};
        data.streams[0] = {kShaderChannelsVertex, 0, 12};
        // Stream 1 begins at byte 36, behind 3 vertices x 12 bytes of positions, and advances 4
        // bytes per colour.
        data.streams[1] = {kShaderChannelsColor, 36, 4};
    }
};

// The test's skinning kernel: writes each vertex index as a float.
void WriteIndices(SkinMeshInfo& info)
{
    // The value written is the index plus 100, into the first float of each vertex. With a stride
    // of 12 bytes the step is 12 / 4 = 3 floats, so elements 0, 3 and 6 become 100, 101 and 102
    // and the floats between them are left alone. The stride has to be a multiple of 4.
    float* out = static_cast<float*>(info.outVertices);
    for (int v = 0; v < info.vertexCount; ++v)
        out[v * (info.outStride / 4)] = float(v + 100);
}
// Shared by the tests of this file, so a test that counts releases sets it to 0 before it queues
// jobs.
int s_Released = 0;
void CountRelease(SkinMeshInfo&)
{
    // Counts only: the records these tests queue own no memory that would have to be freed here.
    ++s_Released;
}
} // namespace

TEST_F(NullDeviceTest, CapabilitiesAreTheNullDevicesValues)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_EQ(caps.renderer, "Null Device");
    // Only checked for being present; the exact text is not part of what this test fixes.
    EXPECT_FALSE(caps.vendor.empty());
    EXPECT_EQ(caps.driverVersion, "1.0");
    EXPECT_EQ(caps.fixedVersion, "NULL 1.0 [1.0]");
    EXPECT_EQ(caps.driverLibrary, "(null)");
    EXPECT_EQ(caps.videoMemoryMB, 64.0f);
    EXPECT_EQ(caps.vendorID, 0);
    EXPECT_EQ(caps.rendererID, 0);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.shaderCaps, 20);
    EXPECT_EQ(caps.maxTexImageUnits, 2);
    EXPECT_EQ(caps.maxTexCoords, 2);
    EXPECT_EQ(caps.maxTexUnits, 2);
    EXPECT_EQ(caps.maxTextureSize, 1024);
    EXPECT_EQ(caps.maxCubeMapSize, 0);
    EXPECT_EQ(caps.maxRenderTextureSize, 0);
    EXPECT_EQ(caps.maxAnisoLevel, 0);
    EXPECT_EQ(caps.maxMRTs, 1);
    // Formats 0 to 14 are supported and the later ones are not. The index is streamed into the
    // message so that a failure names the format.
    for (int f = 0; f < kTextureFormatCount; ++f)
        EXPECT_EQ(caps.supportsTextureFormat[f], f <= 14) << f;
    // Has to agree with maxRenderTextureSize 0 and hasRenderToTexture false: no format can be
    // rendered to.
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
        EXPECT_FALSE(caps.supportsRenderTextureFormat[f]) << f;
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_FALSE(caps.hasTwoSidedStencil);
    EXPECT_FALSE(caps.hasRenderLoopFlag2);
    EXPECT_TRUE(caps.hasRenderLoopFlag1);
    EXPECT_EQ(caps.npot, 0);
    EXPECT_EQ(caps.npotRT, 0);
    // Kept defaults: fixed function, non-full-screen clears and grab passes
    // stay allowed (grab passes are still refused: no render textures).
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.hasNonFullscreenClear);
    EXPECT_TRUE(caps.hasGrabPass);
    EXPECT_EQ(caps.maxVSyncInterval, 0);
}

TEST_F(NullDeviceTest, ScriptedFrameGivesTheFixedAnswers)
{
    GfxDevice& d = GetGfxDevice();
    EXPECT_EQ(d.GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(d.GetMaxQueuedFrames(), -1);
    EXPECT_FALSE(d.UsesOpenGLConventions());
    EXPECT_FALSE(d.UsesHalfTexelOffset());
    EXPECT_FALSE(d.IsThreadable());

    // State objects: one default per kind, whatever the description.
    GfxBlendState additive;
    additive.srcBlend = kBlendOne;
    additive.dstBlend = kBlendOne;
    const DeviceBlendState* blend = d.CreateBlendState(additive);
    // The same pointer for two different descriptions shows that the description is ignored. The
    // additive request asked for kBlendOne as destination, yet the shared state below reads
    // kBlendZero.
    EXPECT_EQ(blend, d.CreateBlendState(GfxBlendState()));
    EXPECT_EQ(blend->sourceState.srcBlend, kBlendOne);
    EXPECT_EQ(blend->sourceState.dstBlend, kBlendZero);
    EXPECT_EQ(blend->sourceState.renderTargetWriteMask, 15u);
    EXPECT_EQ(blend->sourceState.alphaTest, kFuncDisabled);
    const DeviceDepthState* depth = d.CreateDepthState(GfxDepthState());
    EXPECT_EQ(depth->sourceState.depthWrite, 1u);
    EXPECT_EQ(depth->sourceState.depthFunc, kFuncLess);
    const DeviceStencilState* stencil = d.CreateStencilState(GfxStencilState());
    EXPECT_EQ(stencil->sourceState.stencilEnable, 0);
    EXPECT_EQ(stencil->sourceState.readMask, 255);
    EXPECT_EQ(stencil->sourceState.stencilFuncBack, kFuncAlways);
    const DeviceRasterState* raster = d.CreateRasterState(GfxRasterState());
    EXPECT_EQ(raster->sourceState.cullMode, CullMode::kCullBack);

    d.BeginFrame();
    EXPECT_TRUE(d.IsInsideFrame());
    d.SetBlendState(blend, 0.5f);
    d.SetDepthState(depth);
    d.SetStencilState(stencil, 1);
    d.SetRasterState(raster);
    EXPECT_FALSE(d.GetSRGBWrite());
    EXPECT_FALSE(d.GetWireframe());
    d.SetWireframe(true);
    // The setter is accepted and dropped, so the answer is the same as before the call.
    EXPECT_FALSE(d.GetWireframe());

    // Matrices read back as zero; rectangles as (0, 0, 1, 1).
    d.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    float modelView[16];
    // Filled with non-zero bytes first, so the zeros found below must have been written by the
    // call. The identity set as view matrix would have left ones on the diagonal if it were kept.
    std::memset(modelView, 0x7F, sizeof(modelView));
    d.GetModelViewMatrix(modelView);
    for (float v : modelView)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(Matrix4x4f(d.GetViewMatrix()).GetPtr()[0], 0.0f);
    // Compares the addresses: both getters hand out the same matrix.
    EXPECT_EQ(d.GetApiProjectionMatrix(), d.GetProjectionMatrix());
    // The nines match neither the rectangle set next nor the fixed answer, so an element that
    // GetViewport left unwritten would show.
    int viewport[4] = {9, 9, 9, 9};
    d.SetViewport(10, 20, 300, 400);
    d.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 1, 1}));
    d.SetScissorRect(1, 2, 3, 4);
    // Setting a rectangle does not switch the scissor on here.
    EXPECT_FALSE(d.IsScissorEnabled());

    // Combiners: a non-null handle that deletion clears.
    TextureCombinersHandle combiners = d.CreateTextureCombiners(0, nullptr, nullptr, false, false);
    EXPECT_TRUE(combiners.IsValid());
    d.DeleteTextureCombiners(combiners);
    EXPECT_FALSE(combiners.IsValid());

    // Surfaces: every request answers the static screen records.
    RenderSurfaceHandle color = d.CreateColorSurface(TextureID(5), 512, 256, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depthSurface = d.CreateDepthSurface(TextureID(5), 512, 256, 1, kTexDim2D, 1, 0);
    EXPECT_EQ(color, d.GetScreenColorSurface());
    EXPECT_EQ(depthSurface, d.GetScreenDepthSurface());
    EXPECT_EQ(color.object->flags, uint32_t(kSurfaceColor | kSurfaceBackBuffer));
    EXPECT_EQ(depthSurface.object->flags, uint32_t(kSurfaceBackBuffer));
    EXPECT_EQ(color.object->samples, 1);
    d.SetRenderTarget(1, &color, depthSurface, 0, 0, 0);
    // The bind call is accepted but not remembered: the target size stays 0 and no colour surface
    // counts as bound.
    EXPECT_EQ(d.GetRenderTargetWidth(), 0);
    EXPECT_FALSE(d.GetBoundColorSurface(0).IsValid());
    d.DestroySurface(color);
    EXPECT_TRUE(color.IsValid()); // the caller's handle stays

    // A vertex buffer: its writable stream is kept, mapped, written and read back.
    VBO* vbo = d.CreateVBO();
    // With one buffer alive it is the first of the device's list; the end of the test expects null
    // once both buffers are deleted.
    EXPECT_EQ(d.GetFirstVBO(), vbo);
    // Only stream 0 is given a mode. Stream 1 stays at the default mode 0, which is why mapping it
    // is refused below.
    vbo->SetVertexStreamMode(0, kStreamModeWritePersist);
    TwoStreams streams;
    vbo->UpdateVertexData(streams.data);
    VertexStreamData mapped;
    EXPECT_FALSE(vbo->MapVertexStream(mapped, 1)); // mode 0: not kept, not mappable
    EXPECT_FALSE(vbo->IsVertexStreamMapped(1));
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_TRUE(vbo->IsVertexStreamMapped(0));
    EXPECT_EQ(mapped.stride, 12);
    EXPECT_EQ(mapped.vertexCount, 3);
    EXPECT_EQ(mapped.channelMask, uint32_t(kShaderChannelsVertex));
    // The whole stream comes back as uploaded: 3 vertices x 12 bytes.
    EXPECT_EQ(std::memcmp(mapped.buffer, streams.positions, 36), 0);
    // Float 4 is y of vertex 1 (1 x 3 + 1) and was 0. Finding 7 after unmapping and mapping again
    // proves that the write went into the kept copy.
    reinterpret_cast<float*>(mapped.buffer)[4] = 7.0f;
    vbo->UnmapVertexStream(0);
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(reinterpret_cast<float*>(mapped.buffer)[4], 7.0f);
    vbo->UnmapVertexStream(0);
    // Reported as 0 even though the buffer holds a copy of stream 0.
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 0);
    EXPECT_FALSE(vbo->IsVertexBufferLost());

    // A CPU skinning job writes into the mapped stream; the record is released.
    SetSkinMeshFunctions(&WriteIndices, &CountRelease);
    s_Released = 0;
    SkinMeshInfo skin;
    // The test sets only the count and the stride. The output pointer is left to the device, which
    // directs it at the mapped stream of the target buffer.
    skin.vertexCount = 3;
    skin.outStride = 12;
    d.StartSkinJobs(1);
    EXPECT_TRUE(d.QueueSkinJob(skin, vbo));
    // The results, the release count and the unmapped stream are looked at only after this call,
    // which completes the queued jobs.
    d.FinishSkinJobs();
    EXPECT_EQ(s_Released, 1);
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    const float* skinned = reinterpret_cast<const float*>(mapped.buffer);
    EXPECT_EQ(skinned[0], 100.0f);
    EXPECT_EQ(skinned[3], 101.0f);
    EXPECT_EQ(skinned[6], 102.0f);
    vbo->UnmapVertexStream(0);

    // A buffer that cannot be mapped: the record is released, nothing queued.
    VBO* unmappable = d.CreateVBO();
    d.StartSkinJobs(1);
    // This buffer was given neither a stream mode nor data. The refused record still goes to the
    // release function, so the count moves from 1 to 2 and the caller has nothing left to release.
    EXPECT_FALSE(d.QueueSkinJob(skin, unmappable));
    d.FinishSkinJobs();
    EXPECT_EQ(s_Released, 2);

    // The dynamic buffer: one object; an empty request still gets 8 vertices.
    DynamicVBO& dynamic = d.GetDynamicVBO();
    EXPECT_EQ(&dynamic, &d.GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t mask = kShaderChannelsVertex | kShaderChannelsColor | kShaderChannelsTexCoord0;
    // Asks for 0 vertices and 6 indices. The mask gives a stride of 24 bytes: 12 for the position,
    // 4 for the colour and 8 for the texture coordinate.
    ASSERT_TRUE(dynamic.GetChunk(mask, 0, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    std::memset(vertices, 0xAB, 8 * 24); // room for 8 vertices of stride 24 (ASan checks)
    // Six 16-bit indices are 12 bytes.
    std::memset(indices, 0xAB, 12);
    // The release states how much of the chunk was really used, 3 vertices and 6 indices, and
    // comes before the draw.
    dynamic.ReleaseChunk(3, 6);
    dynamic.DrawChunk(VertexChannelBindings());

    // Draw calls, counted while the statistics are on.
    d.ClearFrameStats();
    // Counting works only between start and stop, so the clear before it and the stop after the
    // draws bound what the numbers below cover.
    d.StartFrameStats();
    for (int i = 0; i < 3; ++i)
    {
        d.PrepareForDraw(false);
        vbo->DrawVBO(VertexChannelBindings(), 0, 3, kPrimitiveTriangles, 0, 3);
        // DrawVBO adds nothing to the statistics on this device; the caller reports the draw.
        // Three rounds of 3 vertices, one triangle each, give 3 calls and 3 triangles.
        d.GetFrameStats().AddDrawCall(GetPrimitiveCount(3, kPrimitiveTriangles), 3);
    }
    // Four primitives, 8 vertices and 2 objects merged. This raises the batch counters to 1 batch
    // of 2 calls and leaves the draw counters at 3.
    d.AddBatchStats(4, 8, 2);
    d.StopFrameStats();
    EXPECT_EQ(d.GetFrameStats().draws.calls, 3);
    EXPECT_EQ(d.GetFrameStats().draws.tris, 3);
    EXPECT_EQ(d.GetFrameStats().batches.batches, 1);
    EXPECT_EQ(d.GetFrameStats().batches.batchedCalls, 2);
    // Only a lower bound, since the elapsed time differs from run to run and may round to zero.
    EXPECT_GE(d.GetFrameStats().frameTime, 0.0);
    d.GetFrameStats().AddDrawCall(1, 1); // off now: not counted
    EXPECT_EQ(d.GetFrameStats().draws.calls, 3);
    d.SaveFrameStats();
    d.ClearFrameStats();
    EXPECT_EQ(d.GetFrameStats().draws.calls, 0);
    // The saved copy survives the clear, so the 3 calls come back.
    d.RestoreFrameStats();
    EXPECT_EQ(d.GetFrameStats().draws.calls, 3);

    // Screenshots succeed and write no pixel.
    uint8_t pixels[16];
    std::memset(pixels, 0x5A, sizeof(pixels));
    // A 2 x 2 picture at 4 bytes per pixel fills the 16 byte array exactly; the pattern must still
    // be there afterwards.
    EXPECT_TRUE(d.CaptureScreenshot(255, 7, 2, 2, pixels));
    uint8_t untouched[16];
    std::memset(untouched, 0x5A, sizeof(untouched));
    EXPECT_EQ(0, std::memcmp(pixels, untouched, sizeof(untouched)));

    EXPECT_TRUE(d.IsValidState());
    EXPECT_TRUE(d.HandleInvalidState());
    EXPECT_TRUE(d.CanBeginFrame());
    EXPECT_FALSE(d.ShouldPresentAtFrameEnd());
    EXPECT_EQ(d.InsertCPUFence(), 0u);
    EXPECT_EQ(d.CreateGpuSkinner(), nullptr);
    EXPECT_EQ(d.GetDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(d.GetDefaultHDRRenderTextureFormat(), 2);
    EXPECT_EQ(d.GetNativeDevicePointer(), nullptr);
    // Goes with the recording calls tested further down, which log an error on this device.
    EXPECT_FALSE(d.BeginRecording());
    EXPECT_EQ(d.GetStereoMode(), 0);
    d.EndFrame();
    EXPECT_FALSE(d.IsInsideFrame());
    d.Present();
    // EndFrame has already closed the frame, and Present must not open it again.
    EXPECT_FALSE(d.IsInsideFrame());

    d.DeleteVBO(unmappable);
    d.DeleteVBO(vbo);
    EXPECT_EQ(d.GetFirstVBO(), nullptr);
    // Only the base recording error may be logged by the null device.
    EXPECT_EQ(GfxLog::CountContaining("Unknown ImmediateShape"), 0);
}

TEST_F(NullDeviceTest, SkinJobsRunOnTheJobScheduler)
{
    // The scheduler has to exist before jobs are queued and is destroyed only after
    // FinishSkinJobs, when none can still be running on it.
    CreateJobScheduler();
    SetSkinMeshFunctions(&WriteIndices, &CountRelease);
    s_Released = 0;
    GfxDevice& d = GetGfxDevice();
    std::vector<VBO*> targets;
    TwoStreams streams;
    const int kJobs = 8;
    // Announces as many jobs as the loop queues.
    d.StartSkinJobs(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        VBO* vbo = d.CreateVBO();
        // Like the write-persist mode in the scripted frame, this mode keeps the stream mappable,
        // which the queueing needs.
        vbo->SetVertexStreamMode(0, kStreamModeDynamic);
        vbo->UpdateVertexData(streams.data);
        SkinMeshInfo skin;
        skin.vertexCount = 3;
        skin.outStride = 12;
        EXPECT_TRUE(d.QueueSkinJob(skin, vbo));
        targets.push_back(vbo);
    }
    d.FinishSkinJobs();
    // One release per job. The counter is a plain int, so it is read only after all jobs are done.
    EXPECT_EQ(s_Released, kJobs);
    for (VBO* vbo : targets)
    {
        VertexStreamData mapped;
        ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
        // Element 6 is x of vertex 2, the last one, so 102 shows that the kernel ran to the end of
        // this buffer.
        EXPECT_EQ(reinterpret_cast<const float*>(mapped.buffer)[6], 102.0f);
        vbo->UnmapVertexStream(0);
        d.DeleteVBO(vbo);
    }
    DestroyJobScheduler();
}

TEST_F(NullDeviceTest, RecordingFormsReportTheyAreNotSupported)
{
    GfxDevice& d = GetGfxDevice();
    d.RecordSetBlendState(d.CreateBlendState(GfxBlendState()), GfxFloatParam(), nullptr);
    d.RecordSetMaterial(GfxColorParam(), GfxColorParam(), GfxColorParam(), GfxColorParam(), GfxFloatParam(), nullptr);
    d.RecordSetColor(GfxColorParam(), nullptr);
    d.RecordEnableFog(FogMode::kFogLinear, GfxFloatParam(), GfxFloatParam(), GfxFloatParam(), GfxColorParam(), nullptr);
    // One error for each of the four calls above; an exact count catches a form that stays silent
    // as well as one that reports twice.
    EXPECT_EQ(GfxLog::CountContaining("GfxDevice does not support recording"), 4);
}

namespace
{
// The null device with the base's own projection flip and immediate mode
// that counts vertices, to see the base behaviour.
class BaseBehaviourDevice final : public NullGfxDevice
{
public:
    // The qualified call goes straight to GfxDevice's version and passes over the one of
    // NullGfxDevice.
    void SetProjectionFlipped(bool flipped) override { GfxDevice::SetProjectionFlipped(flipped); }
    void ImmediateBegin(int type) override
    {
        primitive = type;
        // Each begin drops the previous shape, so vertices holds the last one only, while ends
        // goes on counting over all shapes.
        vertices.clear();
    }
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back(Vector3f(x, y, z)); }
    void ImmediateEnd() override { ++ends; }
    void SetWorldMatrix(const float* m) override { world = Matrix4x4f(m); }
    // Hands the light to the base, which turns it into the built-in light vectors that
    // FixedFunctionLightValues reads.
    void SetLight(int index, const GfxVertexLight& light) override { SetVertexLightParams(index, light); }
    void SetNormalizationAndFlip(int mode, bool flip) override
    {
        normalization = mode;
        flipped = flip;
    }

    // The -1 here and in normalization is a value the tests never expect, so it shows that no call
    // has arrived yet.
    int primitive = -1;
    std::vector<Vector3f> vertices;
    int ends = 0;
    Matrix4x4f world;
    int normalization = -1;
    bool flipped = false;
};
} // namespace

TEST_F(GfxTest, BaseDeviceBehaviour)
{
    // A local device that is not installed as the global one; the test calls it directly.
    BaseBehaviourDevice d;

    // Projection flip: the two second-row elements negate once; back restores.
    Matrix4x4f projection;
    // Sixteen different values, so a swapped element is noticed as well as a changed sign.
    for (int i = 0; i < 16; ++i)
        projection[i] = float(i + 1);
    d.GetBuiltinParamValues().SetMatrixParam(kShaderMatProj, projection);
    d.SetProjectionFlipped(true);
    // The second call must change nothing: negating again would restore the signs and hide the
    // flip.
    d.SetProjectionFlipped(true);
    // A reference into the device's values, so the loop after flipping back reads the new state
    // without fetching it again.
    const Matrix4x4f& stored = d.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj);
    for (int i = 0; i < 16; ++i)
    {
        // Matrices are stored by column, element = column x 4 + row, so these are elements 5 and
        // 13: 6 becomes -6 and 14 becomes -14. The other two of the row, elements 1 and 9, keep
        // their sign.
        const bool negated = i == 1 * 4 + 1 || i == 3 * 4 + 1; // row 1, columns 1 and 3
        EXPECT_EQ(stored[i], negated ? -projection[i] : projection[i]) << i;
    }
    EXPECT_EQ(d.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x, -1.0f);
    d.SetProjectionFlipped(false);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], projection[i]) << i;
    EXPECT_EQ(d.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x, 1.0f);

    // Identifiers: first texture id 11, first compute buffer id 1.
    EXPECT_EQ(d.NewTextureID().m_ID, 11);
    EXPECT_EQ(d.NewTextureID().m_ID, 12);
    EXPECT_EQ(d.NewComputeBufferID(), 1u);

    // Render-texture sizes against the capability.
    gGraphicsCaps.maxRenderTextureSize = 256;
    // The limit itself is allowed, and width and height are each held against it: 257 fails on
    // either side.
    EXPECT_TRUE(d.IsRenderTextureSizeSupported(256, 16, 0, 0));
    EXPECT_FALSE(d.IsRenderTextureSizeSupported(257, 16, 0, 0));
    EXPECT_FALSE(d.IsRenderTextureSizeSupported(16, 257, 0, 0));

    // Immediate shapes: a box of 6 quads, a sphere of 108 triangle vertices
    // at radius 1.258408 x size; an unknown kind draws nothing.
    d.DrawImmediateShape(1, 2, 3, 0.5f, kShapeBox);
    EXPECT_EQ(d.primitive, int(kPrimitiveQuads));
    // Six faces of 4 corners. The size acts as half the edge length: with 0.5 each corner lies 0.5
    // from the centre on every axis.
    ASSERT_EQ(d.vertices.size(), 24u);
    for (const Vector3f& v : d.vertices)
    {
        EXPECT_FLOAT_EQ(std::fabs(v.x - 1), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.y - 2), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.z - 3), 0.5f);
    }
    d.DrawImmediateShape(0, 0, 0, 2.0f, kShapeSphere);
    EXPECT_EQ(d.primitive, int(kPrimitiveTriangles));
    // 36 triangles of 3 vertices, each at about 1.258408 x 2 = 2.516816 from the origin.
    ASSERT_EQ(d.vertices.size(), 108u);
    for (const Vector3f& v : d.vertices)
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.258408f * 2.0f, 0.01f);
    EXPECT_EQ(d.ends, 2);
    d.DrawImmediateShape(0, 0, 0, 1.0f, 2);
    // Still 2, from the box and the sphere: the unknown kind must not even begin and end an empty
    // shape.
    EXPECT_EQ(d.ends, 2);
    EXPECT_EQ(GfxLog::CountContaining("Unknown ImmediateShape"), 1);

    // World matrix with transform type 6: normalization 2 and the flip.
    Matrix4x4f world = Matrix4x4f::identity;
    // Element 12 is the x translation; the 5 shows that the matrix reaches SetWorldMatrix
    // unchanged.
    world[12] = 5;
    d.SetWorldMatrixAndTransformType(world.GetPtr(), 6);
    EXPECT_EQ(d.world[12], 5.0f);
    EXPECT_EQ(d.normalization, 2);
    EXPECT_TRUE(d.flipped);

    // The scale vector and the screen memory of the statistics.
    d.SetScaleVector(3.0f);
    const Vector4f scale = d.GetBuiltinParamValues().GetInstanceVectorParam();
    EXPECT_EQ(std::vector<float>({scale.x, scale.y, scale.z, scale.w}), (std::vector<float>{0, 0, 0, 3}));
    EXPECT_EQ(d.GetFrameStats().screenMemory, 49152);
    d.SetScreenParameters(100, 10, -1, 2, -1, 4); // A = 2, B and C kept: 100 x 10 x (2 + 8 x 4)
    EXPECT_EQ(d.GetFrameStats().screenMemory, 34000);

    // Built-in values at start: light positions (1, 0, 0, 0), the rest zero.
    EXPECT_EQ(d.GetBuiltinParamValues().GetVectorParam(kShaderVecLightPosition0 + 3).x, 1.0f);
    EXPECT_EQ(d.GetBuiltinParamValues().GetVectorParam(kShaderVecLightColor0).x, 0.0f);
    EXPECT_TRUE(d.GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvWhite).m_IdentityMatrix);
    EXPECT_EQ(d.GetBuiltinParamIndices(kShaderVertex), &GetEmptyBuiltinShaderParamIndices());

    // The texture-identifier map.
    d.UpdateNativeTexture(TextureID(40), 1234);
    EXPECT_EQ(d.GetNativeTextureID(TextureID(40)), 1234);
    // A second update of the same identifier replaces the entry, and an identifier never entered
    // answers 0.
    d.UpdateNativeTexture(TextureID(40), 99);
    EXPECT_EQ(d.GetNativeTextureID(TextureID(40)), 99);
    EXPECT_EQ(d.GetNativeTextureID(TextureID(41)), 0);
}

TEST_F(GfxTest, FixedFunctionLightValues)
{
    BaseBehaviourDevice d;
    Matrix4x4f view = Matrix4x4f::identity;
    // Lights are given in world space and stored in view space. This z translation tells which
    // vectors are moved as points and which are only turned as directions.
    view[14] = -10.0f; // the camera 10 units back
    d.GetBuiltinParamValues().SetMatrixParam(kShaderMatView, view);
    // A reference, so the lambda sees what each later SetLight stores.
    const BuiltinShaderParamValues& values = d.GetBuiltinParamValues();
    auto expectVector = [&](int index, Vector4f expected) {
        const Vector4f& v = values.GetVectorParam(index);
        EXPECT_NEAR(v.x, expected.x, 1e-4f) << index;
        EXPECT_NEAR(v.y, expected.y, 1e-4f) << index;
        EXPECT_NEAR(v.z, expected.z, 1e-4f) << index;
        EXPECT_NEAR(v.w, expected.w, 1e-4f) << index;
    };

    GfxVertexLight sun;
    sun.type = kLightDirectional;
    // For a directional light this is a direction with w 0, so the view translation does not touch
    // it: z stays 0 and does not become -10.
    sun.position = Vector4f(0, 1, 0, 0);
    sun.color = Vector4f(1, 0.5f, 0.25f, 1);
    sun.quadAtten = 0.1f;
    sun.range = 3;
    d.SetLight(0, sun);
    expectVector(kShaderVecLightColor0, Vector4f(1, 0.5f, 0.25f, 1));
    expectVector(kShaderVecLightPosition0, Vector4f(0, -1, 0, 0)); // negated direction, w 0
    expectVector(kShaderVecSpotDirection0, Vector4f(0, 0, 1, 0));
    // A light without a cone gets -1 and 1 in the two spot terms; z is the quadratic factor and w
    // the squared range, 3 x 3 = 9.
    expectVector(kShaderVecLightAtten0, Vector4f(-1, 1, 0.1f, 9));

    // A 60 degree spot: cos 30 = 0.8660254, 1 / (cos 15 - cos 30) = 10.00997.
    GfxVertexLight spot;
    spot.type = 2;
    spot.position = Vector4f(1, 2, 3, 1);
    spot.spotDirection = Vector4f(0, 0, 1, 0);
    spot.spotAngle = 60;
    spot.quadAtten = 0.5f;
    spot.range = 4;
    d.SetLight(2, spot);
    // The point is moved by the view: z is 3 - 10 = -7. The spot direction is negated but not
    // moved. Using light 2 checks the indexing as well.
    expectVector(kShaderVecLightPosition0 + 2, Vector4f(1, 2, -7, 1));
    expectVector(kShaderVecSpotDirection0 + 2, Vector4f(0, 0, -1, 0));
    const Vector4f& atten = values.GetVectorParam(kShaderVecLightAtten0 + 2);
    EXPECT_NEAR(atten.x, 0.8660254f, 1e-5f);
    // The tolerance is wider than for the cosine because the difference of two close cosines,
    // about 0.0999, magnifies rounding when it is inverted.
    EXPECT_NEAR(atten.y, 10.00997f, 2e-3f);
    EXPECT_EQ(atten.z, 0.5f);
    // The squared range, 4 x 4.
    EXPECT_EQ(atten.w, 16.0f);
}

TEST(GfxDeviceProjection, DeviceConventionMapsDepthAndFlips)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    const Matrix4x4f gl = GfxDevice::ToDeviceProjectionMatrix(m, true, true);
    // With the OpenGL convention the matrix comes back bit for bit, even though the last argument
    // asks for the flip.
    EXPECT_EQ(std::memcmp(gl.GetPtr(), m.GetPtr(), sizeof(m.m_Data)), 0);
    const Matrix4x4f d3d = GfxDevice::ToDeviceProjectionMatrix(m, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(d3d.Get(0, c), m.Get(0, c));
        EXPECT_EQ(d3d.Get(1, c), -m.Get(1, c));
        // Maps clip depth from -w..w to 0..w. In column 0, which holds 1, 2, 3, 4, row 1 becomes
        // -2 and row 2 becomes 0.5 x 3 + 0.5 x 4 = 3.5. Such halves are exact in a float, so plain
        // equality is enough.
        EXPECT_EQ(d3d.Get(2, c), 0.5f * m.Get(2, c) + 0.5f * m.Get(3, c));
        EXPECT_EQ(d3d.Get(3, c), m.Get(3, c));
    }
}
