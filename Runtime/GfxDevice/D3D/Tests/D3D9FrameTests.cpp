// Frames on the model device: clearing and reading back (values worked out
// by hand from the clear colour and the pixel formats), immediate batches
// and where they are cut, present with its frame queries, and device loss
// with its recovery.

#include <array>

#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"
#include "Runtime/Interfaces/NativePluginInterface.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
int s_Sleeps = 0;
void CountSleep(uint32_t milliseconds)
{
    s_Sleeps += int(milliseconds);
}

struct PluginEvents : NativePluginInterface
{
    std::vector<int> events;
    void NotifyPluginsOfGraphicsDevice(void*, int kind, int event) override
    {
        if (kind == kGfxRendererD3D9)
            events.push_back(event);
    }
};

class D3D9FrameTest : public D3D9DeviceTest
{
protected:
    void SetUp() override
    {
        D3D9DeviceTest::SetUp();
        s_Sleeps = 0;
        SetD3DSleepFunction(&CountSleep);
    }
    void TearDown() override
    {
        SetD3DSleepFunction(nullptr);
        SetNativePluginInterface(nullptr);
        D3D9DeviceTest::TearDown();
    }
    D3D9ModelSurface* BackBuffer() { return model.d3d.device.BackBuffer(); }
    // A render target of the format bound as target 0 on the model device.
    D3D9ModelSurface* BindTarget(uint32_t width, uint32_t height, D3DFORMAT format)
    {
        IDirect3DSurface9* surface = nullptr;
        GetD3DDevice()->CreateRenderTarget(width, height, format, 0, 0, 0, &surface, nullptr);
        GetD3DDevice()->SetRenderTarget(0, surface);
        Take();
        return dynamic_cast<D3D9ModelSurface*>(surface);
    }
};

// The log lines written since the mark, joined.
std::string LinesSince(size_t mark)
{
    std::string text;
    for (size_t i = mark; i < GfxLog::Lines().size(); ++i)
        text += GfxLog::Lines()[i];
    return text;
}

// R, G, B, A of every pixel.
std::vector<uint8_t> Pixels(std::initializer_list<std::array<uint8_t, 4>> pixels)
{
    std::vector<uint8_t> out;
    for (const auto& p : pixels)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

TEST_F(D3D9FrameTest, ClearColourReadsBackAsBytes)
{
    Create();
    D3D9ModelSurface* target = BindTarget(4, 2, D3DFMT_X8R8G8B8);
    const uint32_t width = 4, height = 2;
    const float color[4] = {1, 0.5f, 0.25f, 1};
    device->Clear(kGfxClearColor, color, 1, 0);
    // 0.5 x 255 = 127.5 rounds up, 0.25 x 255 = 63.75 too.
    EXPECT_EQ(Take(), (std::vector<D3DCall>{{D3DCallKind::Clear, D3DCLEAR_TARGET, 0xFFFF8040u, 0, 0, {1}}}));
    std::vector<uint8_t> out(8, 0);
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 2, 1, out.data()));
    EXPECT_EQ(out, Pixels({{255, 128, 64, 255}, {255, 128, 64, 255}}));
    // The read goes through a system-memory copy of the whole target.
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::CreateOffscreenPlain});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (D3DCall{D3DCallKind::CreateOffscreenPlain, width, height, target->format,
                                 D3DPOOL_SYSTEMMEM}));
    // Past the right edge.
    GfxLog::Lines().clear();
    EXPECT_FALSE(device->CaptureScreenshot(0, 0, int(width) + 1, 1, out.data()));
    EXPECT_NE(GfxLog::Plain().find("Trying to read pixel out of bounds"), std::string::npos);
}

TEST_F(D3D9FrameTest, RowsComeBackBottomUpInEveryKnownFormat)
{
    Create();
    // Two rows written top first: red over green (A8R8G8B8 words).
    D3D9ModelSurface* target = BindTarget(2, 2, D3DFMT_A8R8G8B8);
    target->WriteRow(0, {0x80FF0000u, 0x80FF0000u});
    target->WriteRow(1, {0x4000FF00u, 0x4000FF00u});
    std::vector<uint8_t> out(16, 0);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 2, 2, out.data()));
    EXPECT_EQ(out, Pixels({{0, 255, 0, 0x40}, {0, 255, 0, 0x40}, {255, 0, 0, 0x80}, {255, 0, 0, 0x80}}));
    // The rectangle counts from the bottom: y 1 is the top row.
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, out.data()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 0x80}));

    struct Case
    {
        D3DFORMAT format;
        uint32_t value;
        std::array<uint8_t, 4> rgba;
    };
    const Case cases[] = {
        {D3DFMT_R5G6B5, 0xFFFF, {248, 252, 248, 255}},
        {D3DFMT_R5G6B5, 0x8410, {128, 128, 128, 255}},
        {D3DFMT_A1R5G5B5, 0xFC00, {248, 0, 0, 0x80}},
        {D3DFMT_X1R5G5B5, 0x03E0, {0, 248, 0, 0}},
        {D3DFMT_X8R8G8B8, 0x00102030, {0x10, 0x20, 0x30, 0}},
    };
    for (const Case& c : cases)
    {
        BindTarget(1, 1, c.format)->WriteRow(0, {c.value});
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, 1, 1, out.data())) << c.format;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4),
                  std::vector<uint8_t>(c.rgba.begin(), c.rgba.end()))
            << c.format;
    }
    // A format the read-back does not know.
    BindTarget(1, 1, D3DFMT_A16B16G16R16F);
    EXPECT_FALSE(device->CaptureScreenshot(0, 0, 1, 1, out.data()));
}

TEST_F(D3D9FrameTest, ReadbackImageFillsArgbAndRgbImagesAtTheirOffset)
{
    Create();
    D3D9ModelSurface* target = BindTarget(2, 2, D3DFMT_A8R8G8B8);
    target->WriteRow(0, {0x11223344u, 0x55667788u});
    target->WriteRow(1, {0x99AABBCCu, 0xDDEEFF00u});
    // ARGB32 (A, R, G, B), 3 x 3, the 2 x 2 rectangle at (1, 0).
    std::vector<uint8_t> argb(3 * 3 * 4, 0);
    ImageReference argbImage(3, 3, 12, kTexFormatARGB32, argb.data());
    ASSERT_TRUE(device->ReadbackImage(argbImage, 0, 0, 2, 2, 1, 0));
    // Image row 0 is the rectangle's bottom row (surface row 1).
    EXPECT_EQ(std::vector<uint8_t>(argb.begin() + 4, argb.begin() + 12),
              (std::vector<uint8_t>{0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(argb.begin() + 16, argb.begin() + 24),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(std::vector<uint8_t>(argb.begin(), argb.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // RGB24 from an R5G6B5 target.
    BindTarget(1, 1, D3DFMT_R5G6B5)->WriteRow(0, {0xFFFF});
    std::vector<uint8_t> rgb(3, 0);
    ImageReference rgbImage(1, 1, 3, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(device->ReadbackImage(rgbImage, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{248, 252, 248}));
    // An Alpha8 image receives nothing and the answer is true.
    std::vector<uint8_t> alpha(1, 7);
    ImageReference alphaImage(1, 1, 1, kTexFormatAlpha8, alpha.data());
    EXPECT_TRUE(device->ReadbackImage(alphaImage, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(alpha[0], 7);
}

TEST_F(D3D9FrameTest, ClearDropsWhatTheBoundSurfacesCannotHold)
{
    Create();
    const float color[4] = {0, 0, 0, 1};
    // A depth-only render texture with a D24X8 depth surface: depth only.
    RenderSurfaceHandle colorHandle = device->CreateColorSurface(TextureID(5), 4, 4, 1, 1, 2, 0, 0x40);
    RenderSurfaceHandle depthHandle = device->CreateDepthSurface(TextureID(5), 4, 4, 1, 2, 1, 0);
    auto* depth = static_cast<RenderSurfaceD3D9*>(depthHandle.object);
    IDirect3DSurface9* depthSurface = nullptr;
    GetD3DDevice()->CreateDepthStencilSurface(4, 4, D3DFMT_D24X8, 0, 0, 1, &depthSurface, nullptr);
    depth->surface = depthSurface;
    depth->format = D3DFMT_D24X8;
    device->SetRenderTargets(1, &colorHandle, depthHandle, 0, 0);
    Take();
    device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, color, 1, 0);
    EXPECT_EQ(TakeOnly({D3DCallKind::Clear}), (std::vector<D3DCall>{{D3DCallKind::Clear, D3DCLEAR_ZBUFFER, 0xFF000000u}}));
    // Stencil with a D16 surface: depth only; with D24S8 all three (on the
    // back buffer, which has colour).
    RenderSurfaceHandle backColor(GetBackBufferColorSurface());
    RenderSurfaceHandle d16 = device->CreateDepthSurface(TextureID(0), 4, 4, 1, 2, 1, 0);
    RenderSurfaceHandle d24s8 = device->CreateDepthSurface(TextureID(0), 4, 4, 1, 2, 2, 0);
    ASSERT_TRUE(d16.IsValid() && d24s8.IsValid());
    device->SetRenderTargets(1, &backColor, d16, 0, 0);
    Take();
    device->Clear(kGfxClearDepth | kGfxClearStencil, color, 1, 0);
    device->SetRenderTargets(1, &backColor, d24s8, 0, 0);
    device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, color, 0.5f, 3);
    EXPECT_EQ(TakeOnly({D3DCallKind::Clear}),
              (std::vector<D3DCall>{{D3DCallKind::Clear, D3DCLEAR_ZBUFFER, 0xFF000000u, 0, 0, {1}},
                                    {D3DCallKind::Clear, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                     0xFF000000u, 3, 0, {0.5f}}}));
    // No depth surface: colour only.
    device->SetRenderTargets(1, &backColor, RenderSurfaceHandle(), 0, 0);
    Take();
    device->Clear(kGfxClearColor | kGfxClearDepth, color, 1, 0);
    EXPECT_EQ(TakeOnly({D3DCallKind::Clear}), (std::vector<D3DCall>{{D3DCallKind::Clear, D3DCLEAR_TARGET, 0xFF000000u}}));
    device->SetRenderTargets(1, &backColor, RenderSurfaceHandle(GetBackBufferDepthSurface()), 0, 0);
    device->DestroySurface(colorHandle);
    device->DestroySurface(depthHandle);
    device->DestroySurface(d16);
    device->DestroySurface(d24s8);
}

TEST_F(D3D9FrameTest, ImmediateBatchesAreCutAtPrimitiveBoundaries)
{
    Create();
    struct Case
    {
        int kind;
        int vertices;        // vertices given
        uint32_t firstDrawn; // vertices of the first draw
    };
    // Triangles: the 8191st vertex draws 8190 first; quads and strips cut
    // at 8188 (2047 quads).
    for (const Case& c : {Case{0, 8191, 8190}, Case{2, 8189, 8188}, Case{1, 8189, 8188}})
    {
        device->ImmediateBegin(c.kind);
        for (int i = 0; i < c.vertices; ++i)
            device->ImmediateVertex(float(i), 0, 0);
        std::vector<D3DCall> draws = TakeOnly({D3DCallKind::DrawPrimitiveUP, D3DCallKind::DrawIndexedPrimitiveUP});
        ASSERT_EQ(draws.size(), 1u) << c.kind;
        if (c.kind == 2)
            EXPECT_EQ(draws[0], (D3DCall{D3DCallKind::DrawIndexedPrimitiveUP, D3DPT_TRIANGLELIST, 8188, 4094, 124}));
        else
            EXPECT_EQ(draws[0].d, c.firstDrawn) << c.kind;
        device->ImmediateEnd();
        Take();
    }
    // Six quad vertices: one quad, two triangles (1, 2, 0), (2, 3, 0).
    device->ImmediateBegin(2);
    device->ImmediateColor(1, 0, 0, 1);
    device->ImmediateTexCoord(3, 0.5f, 0.25f, 1);
    for (int i = 0; i < 6; ++i)
        device->ImmediateVertex(float(i), 1, 2);
    device->ImmediateEnd();
    std::vector<D3DCall> draws = TakeOnly({D3DCallKind::DrawIndexedPrimitiveUP});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], (D3DCall{D3DCallKind::DrawIndexedPrimitiveUP, D3DPT_TRIANGLELIST, 6, 2, 124, {},
                                 {1, 2, 0, 2, 3, 0}}));
    // The vertex as Direct3D reads it: colour at 24, texture coordinate 3 at 64.
    const std::vector<uint8_t>& bytes = model.d3d.device.lastVertices;
    ASSERT_EQ(bytes.size(), 6u * 124);
    uint32_t colorWord;
    float position[3], uv[3];
    std::memcpy(&colorWord, bytes.data() + 124 + 24, 4);
    std::memcpy(position, bytes.data() + 124, 12);
    std::memcpy(uv, bytes.data() + 124 + 28 + 36, 12);
    EXPECT_EQ(colorWord, 0xFFFF0000u);
    EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{1, 1, 2}));
    EXPECT_EQ(std::vector<float>(uv, uv + 3), (std::vector<float>{0.5f, 0.25f, 1}));
    // Units outside 0-7, negative ones too, are refused.
    for (int unit : {8, -1})
    {
        GfxLog::Lines().clear();
        device->ImmediateTexCoord(unit, 9, 9, 9);
        EXPECT_NE(GfxLog::Plain().find("Invalid unit for texcoord"), std::string::npos) << unit;
    }
    // An empty batch draws nothing.
    device->ImmediateBegin(0);
    device->ImmediateEnd();
    EXPECT_TRUE(TakeOnly({D3DCallKind::DrawPrimitiveUP}).empty());
}

TEST_F(D3D9FrameTest, PresentKeepsAtMostTheQueuedFramesPending)
{
    Create();
    // -1: no query at all.
    device->SetMaxQueuedFrames(-1);
    device->Present();
    EXPECT_EQ(Take(), (std::vector<D3DCall>{{D3DCallKind::Present, 0}}));
    // 1: the second frame waits for the first.
    device->SetMaxQueuedFrames(1);
    device->Present();
    EXPECT_EQ(GetPendingFrameQueryCount(), 1);
    EXPECT_TRUE(TakeOnly({D3DCallKind::GetQueryData}).empty());
    model.state.queryResults = {D3D_S_FALSE, D3D_S_FALSE, D3D_OK};
    device->Present();
    EXPECT_EQ(TakeOnly({D3DCallKind::GetQueryData}).size(), 3u);
    EXPECT_EQ(s_Sleeps, 2);
    EXPECT_EQ(GetPendingFrameQueryCount(), 1);
    // 0, and a query that never completes: given up after 1000 polls.
    device->SetMaxQueuedFrames(0);
    model.state.queryResults.assign(5000, D3D_S_FALSE);
    s_Sleeps = 0;
    device->Present();
    EXPECT_EQ(TakeOnly({D3DCallKind::GetQueryData}).size(), 2000u);
    EXPECT_EQ(s_Sleeps, 2 * 999);
    EXPECT_EQ(GetPendingFrameQueryCount(), 0);
    // A query that cannot be issued is not waited for.
    model.state.issueResults = {D3DERR_INVALIDCALL};
    device->Present();
    EXPECT_EQ(GetPendingFrameQueryCount(), 0);
}

TEST_F(D3D9FrameTest, ALostPresentStopsFramesUntilRecovery)
{
    Create();
    model.state.presentResults = {D3DERR_DEVICELOST};
    device->Present();
    EXPECT_FALSE(device->IsValidState());
    Take();
    device->BeginFrame();
    device->Present();
    EXPECT_TRUE(Take().empty());
    // Staying lost: the line each time, no reset.
    model.state.cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE(device->HandleInvalidState());
    }
    EXPECT_TRUE(TakeOnly({D3DCallKind::Reset}).empty());
    EXPECT_FALSE(device->IsValidState());
    // Cooperative again without a reset: the back buffer is fetched again.
    model.state.cooperativeResults = {D3D_OK};
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_TRUE(device->IsValidState());
    EXPECT_TRUE(TakeOnly({D3DCallKind::Reset}).empty());
    EXPECT_NE(GfxLog::Plain().find("HandleD3DDeviceLost\n  HandleD3DDeviceLost: still lost\n"
                                   "HandleD3DDeviceLost\n  HandleD3DDeviceLost: still lost\n"
                                   "HandleD3DDeviceLost\nD3Dwindow device not lost anymore\n"),
              std::string::npos);
}

TEST_F(D3D9FrameTest, ANeededResetRebuildsTheBackBufferAndTellsThePlugins)
{
    Create();
    PluginEvents plugins;
    SetNativePluginInterface(&plugins);
    device->Present();
    model.state.presentResults = {D3DERR_DRIVERINTERNALERROR};
    device->Present();
    ASSERT_FALSE(device->IsValidState());
    EXPECT_EQ(GetPendingFrameQueryCount(), 1);
    // A reset that fails: logged, still lost, back-buffer records empty.
    model.state.cooperativeResults = {D3DERR_DEVICENOTRESET};
    model.state.results["Reset"] = D3DERR_INVALIDCALL;
    const size_t failedMark = GfxLog::Lines().size();
    EXPECT_FALSE(device->HandleInvalidState());
    EXPECT_NE(LinesSince(failedMark).find("D3D device reset failed [invalid call]"), std::string::npos);
    EXPECT_FALSE(device->IsValidState());
    EXPECT_EQ(GetBackBufferColorSurface()->surface, nullptr);
    EXPECT_EQ(GetBackBufferDepthSurface()->surface, nullptr);
    EXPECT_EQ(GetPendingFrameQueryCount(), 0);
    // Then one that succeeds.
    model.state.results.erase("Reset");
    model.state.cooperativeResults = {D3DERR_DEVICENOTRESET};
    plugins.events.clear();
    Take();
    EXPECT_TRUE(device->HandleInvalidState());
    const std::string resetLines = ("HandleD3DDeviceLost\n  HandleD3DDeviceLost: needs reset, doing it\n"
                               "FullResetD3DDevice\nResetD3DDevice\ndev->Reset\nD3Dwindow device not lost anymore\n");
    EXPECT_NE(GfxLog::Plain().find(resetLines), std::string::npos);
    EXPECT_EQ(plugins.events, (std::vector<int>{2, 3}));
    EXPECT_TRUE(device->IsValidState());
    // The new back buffer is bound with a new depth surface.
    const uint32_t back = model.d3d.device.BackBuffer()->Id();
    std::vector<D3DCall> binds = TakeOnly({D3DCallKind::Reset, D3DCallKind::SetRenderTarget,
                                           D3DCallKind::CreateDepthStencil, D3DCallKind::SetDepthStencil});
    ASSERT_GE(binds.size(), 4u);
    EXPECT_EQ(binds[0].kind, D3DCallKind::Reset);
    EXPECT_EQ(binds[1].kind, D3DCallKind::CreateDepthStencil);
    EXPECT_EQ(binds[2], (D3DCall{D3DCallKind::SetRenderTarget, 0, back}));
    EXPECT_EQ(binds[3].kind, D3DCallKind::SetDepthStencil);
    EXPECT_NE(binds[3].a, 0u);
    EXPECT_NE(GetBackBufferDepthSurface()->surface, nullptr);
    EXPECT_TRUE(GetBackBufferColorSurface()->valid);
}

TEST_F(D3D9FrameTest, TheDynamicBufferIsMadeAgainAfterTheVolatileRelease)
{
    Create();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(device->GetDynamicVBO().GetChunk(kShaderChannelsVertex, 4, 0, 1, &vertices, &indices));
    device->GetDynamicVBO().ReleaseChunk(4, 0);
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexBuffer}).size(), 1u);
    model.state.cooperativeResults = {D3DERR_DEVICENOTRESET};
    EXPECT_TRUE(device->HandleInvalidState());
    Take();
    // A new buffer at the start: a new 1 MiB buffer in the default pool.
    ASSERT_TRUE(device->GetDynamicVBO().GetChunk(kShaderChannelsVertex, 4, 0, 1, &vertices, &indices));
    device->GetDynamicVBO().ReleaseChunk(4, 0);
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexBuffer}),
              (std::vector<D3DCall>{{D3DCallKind::CreateVertexBuffer, 1048576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                     D3DPOOL_DEFAULT}}));
}
