// The client's own rules: context borrowing, CPU fences, frame pacing, the
// render thread's unknown commands, state records, render-target sizes and
// display lists, on logging devices behind the client.

#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Threaded/Tests/GfxClientTestSupport.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Holds the render thread inside the API device's first Present until opened.
struct PresentGate
{
    std::latch entered{1};
    std::latch open{1};
    std::atomic<bool> used{false};
    LoggingGfxDevice* device = nullptr;
    // The hook goes with the gate (the render thread is idle by then: the
    // tests end with a sync).
    ~PresentGate()
    {
        if (device)
            device->SetPresentHook(nullptr);
    }
    void Install(LoggingGfxDevice& target)
    {
        device = &target;
        target.SetPresentHook([this] {
            if (used.exchange(true))
                return;
            entered.count_down();
            open.wait();
        });
    }
};

// A threaded client of the kind whose first frame is presented and held
// in the API device's Present.
GfxDeviceClient& StartHeldFrame(GfxClientTest& test, GfxDeviceRenderer kind, PresentGate& gate)
{
    GfxDeviceClient& c = test.MakeClient(kind, true);
    gate.Install(test.Real());
    c.BeginFrame();
    c.EndFrame();
    c.Present();
    gate.entered.wait();
    return c;
}

// The processor time the render thread ("KavioGfxDeviceWorker", as the
// system keeps its first 15 characters) has used, in seconds; -1 when no
// such thread runs.
double RenderThreadProcessorSeconds()
{
    double seconds = -1.0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return seconds;
    while (dirent* entry = readdir(tasks))
    {
        char path[96], name[32] = {};
        std::snprintf(path, sizeof(path), "/proc/self/task/%s/comm", entry->d_name);
        FILE* comm = std::fopen(path, "r");
        if (!comm)
            continue;
        const bool found = std::fgets(name, sizeof(name), comm) && std::strncmp(name, "KavioGfxDeviceW", 15) == 0;
        std::fclose(comm);
        if (!found)
            continue;
        std::snprintf(path, sizeof(path), "/proc/self/task/%s/schedstat", entry->d_name);
        if (FILE* stat = std::fopen(path, "r"))
        {
            unsigned long long nanoseconds = 0;
            if (std::fscanf(stat, "%llu", &nanoseconds) == 1)
                seconds = double(nanoseconds) * 1e-9;
            std::fclose(stat);
        }
    }
    closedir(tasks);
    return seconds;
}

GfxColorParam NamedColor(const char* name)
{
    GfxColorParam color;
    color.name = ShaderPropertyName(name).GetID();
    return color;
}

std::string Last(const std::vector<std::string>& log, const std::string& prefix, int fromEnd = 0)
{
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0 && fromEnd-- == 0)
            return *it;
    return "";
}
} // namespace

TEST_F(GfxClientTest, NestedContextBorrowsSendOnePair)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    Sync();
    Real().ClearLog();
    c.AcquireContextOwnership();
    c.AcquireContextOwnership();
    EXPECT_FALSE(c.IsSerializing());
    const float color[4] = {1, 0, 0, 1};
    c.Clear(kGfxClearColor, color, 1.0f, 0);
    EXPECT_EQ(CountLines(Real().GetLog(), "Clear 1"), 1); // already there: called directly
    c.ReleaseContextOwnership();
    EXPECT_FALSE(c.IsSerializing());
    c.ReleaseContextOwnership();
    EXPECT_TRUE(c.IsSerializing());
    Sync();
    // The render thread gives the context up once and takes it back once;
    // the main thread takes it once and gives it back once.
    const std::vector<std::string> context = Real().GetContextLog();
    EXPECT_EQ(CountLines(context, "AcquireContextOwnership"), 2);
    EXPECT_EQ(CountLines(context, "ReleaseContextOwnership"), 2);
}

// Between frames the render thread sleeps on the empty ring: it uses almost
// no processor time however long nothing comes, and the next command wakes
// it (the wait for the GPU is answered).
TEST_F(GfxClientTest, RenderThreadSleepsWhileTheRingIsEmpty)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    Sync();
    const int viewports = CountLines(Real().GetLog(), "SetViewport 3 4 8 8");
    const double before = RenderThreadProcessorSeconds();
    ASSERT_GE(before, 0.0) << "no render thread found";
    Thread::Sleep(0.3);
    EXPECT_LT(RenderThreadProcessorSeconds() - before, 0.03) << "the render thread spun on the empty ring";
    c.SetViewport(3, 4, 8, 8);
    Sync();
    EXPECT_EQ(CountLines(Real().GetLog(), "SetViewport 3 4 8 8"), viewports + 1);
}

TEST_F(GfxClientTest, CpuFences)
{
    GfxDeviceClient& direct = MakeClient(kGfxRendererD3D9, false);
    EXPECT_EQ(direct.InsertCPUFence(), 0u);
    direct.WaitOnCPUFence(5); // returns at once

    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    LogCapture log;
    c.WaitOnCPUFence(c.GetNextCPUFence());
    EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1);

    // The fence is passed while the render thread is still held by a later
    // command.
    PresentGate gate;
    gate.Install(Real());
    const uint32_t fence = c.InsertCPUFence();
    c.Present();
    c.WaitOnCPUFence(fence);
    gate.entered.wait();
    EXPECT_EQ(Real().GetPresentCount(), 0);
    gate.open.count_down();
    Sync();
}

TEST_F(GfxClientTest, Direct3D9WaitsForEachPresentBeforeTheNextFrame)
{
    PresentGate gate;
    GfxDeviceClient& c = StartHeldFrame(*this, kGfxRendererD3D9, gate);
    EXPECT_TRUE(c.ShouldPresentAtFrameEnd());
    // The next frame begins on a helper thread while the present is held
    // (the main thread only watches).
    std::atomic<int> presentedWhenBegun{-1};
    std::thread next([&] {
        c.BeginFrame();
        presentedWhenBegun = Real().GetPresentCount();
    });
    gate.open.count_down();
    next.join();
    EXPECT_EQ(presentedWhenBegun.load(), 1);
    c.EndFrame();
    Sync();
}

TEST_F(GfxClientTest, Direct3D11RunsOneFrameAhead)
{
    PresentGate gate;
    GfxDeviceClient& c = StartHeldFrame(*this, kGfxRendererD3D11, gate);
    EXPECT_FALSE(c.ShouldPresentAtFrameEnd());
    EXPECT_FALSE(c.CanBeginFrame());
    c.BeginFrame(); // passes while the first present is held
    EXPECT_EQ(Real().GetPresentCount(), 0);
    c.EndFrame();
    c.Present();
    gate.open.count_down();
    c.BeginFrame(); // the first frame presented
    EXPECT_GE(Real().GetPresentCount(), 1);
    c.EndFrame();
    Sync();
    EXPECT_TRUE(c.CanBeginFrame());
}

TEST_F(GfxClientTest, AnUnknownCommandIsReportedAndSkipped)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    LogCapture log;
    c.SetViewport(0, 0, 8, 8);
    c.WriteCommand(GfxCommandId(10002));
    const float color[4] = {0, 0, 0, 0};
    c.Clear(kGfxClearColor, color, 1.0f, 0);
    Sync();
    EXPECT_EQ(log.Count("Gfx command not handled: 10002 (Last command: 10025)"), 1);
    EXPECT_EQ(CountLines(Real().GetLog(), "Clear 1"), 1);
}

TEST_F(GfxClientTest, StateRecordsAndLights)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    Sync();
    Real().ClearLog();
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    const DeviceBlendState* first = c.CreateBlendState(blend);
    EXPECT_EQ(c.CreateBlendState(blend), first);
    GfxVertexLight light;
    c.SetLight(8, light);
    Sync();
    const std::vector<std::string> log = Real().GetLog();
    EXPECT_EQ(CountLines(log, "CreateBlendState"), 1);
    EXPECT_EQ(CountLines(log, "SetLight"), 0);
}

TEST_F(GfxClientTest, RenderTargetSizes)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    c.SetWindowSize(800, 600);
    RenderSurfaceHandle color = c.CreateColorSurface(TextureID(1), 256, 256, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = c.CreateDepthSurface(TextureID(2), 512, 512, 1, kTexDim2D, 2, 0);
    LogCapture log;
    c.SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1);
    EXPECT_EQ(c.GetRenderTargetWidth(), 256);
    EXPECT_EQ(c.GetRenderTargetHeight(), 256);
    RenderSurfaceHandle none;
    c.SetRenderTargets(1, &none, depth, 0, 0);
    EXPECT_EQ(c.GetRenderTargetWidth(), 800);
    EXPECT_EQ(c.GetRenderTargetHeight(), 600);
    c.DestroySurface(color);
    c.DestroySurface(depth);
    Sync();
}

TEST_F(GfxClientTest, AnEmptyDynamicChunkSendsNothing)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    Sync();
    Real().ClearLog();
    DynamicVBO& dynamic = c.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    dynamic.ReleaseChunk(0, 0);
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, 0);
    dynamic.DrawChunk(channels);
    Sync();
    EXPECT_EQ(CountLines(Real().GetLog(), "DynamicVBO"), 0);
}

// Behind the render thread a chunk's bytes travel as streamed blocks of at
// most 2^31 - 1 bytes: a chunk past that (sizes summed in 64 bits) is refused
// with nothing allocated, and the next chunk of a fitting size is taken.
TEST_F(GfxClientTest, ADynamicChunkPastTheStreamsLimitIsRefused)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    Sync();
    DynamicVBO& dynamic = c.GetDynamicVBO();
    const uint32_t strip = kShaderChannelsVertex | kShaderChannelsColor | kShaderChannelsTexCoord0;
    void* vertices = &dynamic;
    void* indices = &dynamic;
    // 24 bytes a vertex.
    EXPECT_FALSE(dynamic.GetChunk(strip, INT32_MAX / 24 + 1, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr));
    EXPECT_EQ(vertices, nullptr);
    EXPECT_FALSE(dynamic.GetChunk(kShaderChannelsVertex, 4, INT32_MAX, DynamicVBO::kDrawIndexedTriangles, &vertices,
                                  &indices));
    EXPECT_EQ(indices, nullptr);
    Real().ClearLog();
    ASSERT_TRUE(dynamic.GetChunk(strip, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr));
    ASSERT_NE(vertices, nullptr);
    std::memset(vertices, 0, 4 * 24);
    dynamic.ReleaseChunk(4, 0);
    Sync();
    EXPECT_EQ(CountLines(Real().GetLog(), "DynamicVBO GetChunk"), 1);
}

// Display lists, with and without a render thread.
struct DisplayListTest : GfxClientTest, ::testing::WithParamInterface<bool>
{
};

TEST_P(DisplayListTest, GlobalValuesFollowEachCallAndMaterialValuesStay)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, GetParam());
    PropertySheet material;
    material.SetVector(ShaderPropertyName("_MatColor"), Vector4f(1, 1, 1, 1));
    GetGlobalProperties().SetVector(ShaderPropertyName("_GlobColor"), Vector4f(2, 2, 2, 2));
    ASSERT_TRUE(c.BeginRecording());
    c.RecordSetColor(NamedColor("_GlobColor"), &material);
    c.RecordSetColor(NamedColor("_MatColor"), &material);
    c.DisableFog();
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndRecording(&list));
    ASSERT_NE(list, nullptr);

    material.SetVector(ShaderPropertyName("_MatColor"), Vector4f(5, 5, 5, 5));
    GetGlobalProperties().SetVector(ShaderPropertyName("_GlobColor"), Vector4f(3, 3, 3, 3));
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    c.EnableFog(fog);
    list->Call();
    EXPECT_EQ(c.GetFogParams().mode, FogMode::kFogDisabled);
    Sync();
    const std::vector<std::string> log = Real().GetLog();
    EXPECT_EQ(Last(log, "SetColor", 1), "SetColor 3 3 3 3");
    EXPECT_EQ(Last(log, "SetColor", 0), "SetColor 1 1 1 1");
    list->Release();
}

TEST_P(DisplayListTest, AListThatUploadedIsNotKeptButUploadedOnce)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, GetParam());
    ASSERT_TRUE(c.BeginRecording());
    const uint8_t image[16] = {};
    c.UploadTexture2D(TextureID(4), kTexDim2D, image, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(c.EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    Sync();
    EXPECT_EQ(CountLines(Real().GetLog(), "UploadTexture2D tex=4"), 1);
}

INSTANTIATE_TEST_SUITE_P(Client, DisplayListTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RenderThread" : "NoThread";
                         });

TEST_F(GfxClientTest, TwoQueuedCallsCarryTheirOwnValues)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    const ShaderPropertyName tint("_GlobColor");
    ASSERT_TRUE(c.BeginRecording());
    c.RecordSetColor(NamedColor("_GlobColor"), nullptr);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndRecording(&list));

    PresentGate gate;
    gate.Install(Real());
    c.Present();
    gate.entered.wait(); // the render thread is held before either call
    GetGlobalProperties().SetVector(tint, Vector4f(6, 6, 6, 6));
    list->Call();
    GetGlobalProperties().SetVector(tint, Vector4f(7, 7, 7, 7));
    list->Call();
    list->Release(); // the queued plays keep it alive
    gate.open.count_down();
    Sync();
    const std::vector<std::string> log = Real().GetLog();
    EXPECT_EQ(Last(log, "SetColor", 1), "SetColor 6 6 6 6");
    EXPECT_EQ(Last(log, "SetColor", 0), "SetColor 7 7 7 7");
}
