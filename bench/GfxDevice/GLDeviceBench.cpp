// The desktop OpenGL device on Mesa (llvmpipe, a 64 x 64 window context):
// a frame of 2000 draws with state that alternates between draws, through
// the device, against the same frame written as plain GL calls.
//
// A draw sets blend, depth and raster state and the world matrix, then draws
// a 36-index cube from a buffer object; even and odd draws differ in blend
// and depth state, so every draw changes state. The plain frame sends what
// the device sends (the changed state, the matrix, the buffer pointers, the
// draw) and nothing else. Each frame ends with glFinish, so the driver's
// work is counted on both sides.
//
// A 1024 x 1024 RGBA32 texture with its full mip chain (11 levels) uploaded
// through the device, against the same levels sent with glTexImage2D.

#include <benchmark/benchmark.h>

#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/VBOGL.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Draws the same frame and uploads the same mip chain twice, once through the device and once as
// direct GL calls, all in one window context. Scope creates that context, the cube's buffers and
// the state objects on first use, and the benchmarks share them until the program exits. The
// direct GL paths change driver state behind the device's back, so InvalidateState has to be
// called before the device is used again. Each timed iteration ends with a Finish call, which
// waits for the driver to complete the work.
const int kDrawsPerFrame = 2000;
const int kSize = 64;

struct CubeGeometry
{
    std::vector<float> vertices; // position, normal
    std::vector<uint16_t> indices;
    CubeGeometry()
    {
        for (int face = 0; face < 6; ++face)
        {
            // n is the axis the face is perpendicular to, and u and v are the other two in cyclic
            // order. Faces come in pairs per axis, the even one on the positive side: face 5 gives
            // n = 2, u = 0, v = 1 and sign -1.
            const int n = face / 2, u = (n + 1) % 3, v = (n + 2) % 3;
            const float sign = face % 2 ? -1.0f : 1.0f;
            // Six floats make a vertex, so this is the number of vertices so far, 4 * face. Faces
            // share no corners because their normals differ, which gives 24 vertices in all.
            const uint16_t base = uint16_t(vertices.size() / 6);
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (const auto& corner : corners)
            {
                float vertex[6] = {};
                vertex[n] = 0.5f * sign;
                vertex[u] = corner[0];
                vertex[v] = corner[1];
                vertex[3 + n] = sign;
                vertices.insert(vertices.end(), vertex, vertex + 6);
            }
            // Two triangles over the four corners of this face; face 1 has base 4 and adds 4, 5,
            // 6, 4, 6, 7. Six faces give the 36 indices of a draw.
            for (int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(base + i));
        }
    }
};

// The device made as the player makes it, drawing into a window context.
struct DeviceScope
{
    GfxDeviceGL* device = nullptr;
    VBO* vbo = nullptr;
    const DeviceBlendState* blends[2] = {};
    const DeviceDepthState* depths[2] = {};
    const DeviceRasterState* raster = nullptr;
    CubeGeometry cube;
    // Column-major, as glMultMatrixf expects, so the translation is in elements 12 to 14. Both
    // scale the cube by 0.1 and differ only in x, -0.5 against 0.5, so the matrix changes with
    // every draw.
    float worlds[2][16] = {{0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, 0, -0.5f, 0, -2, 1},
                           {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, 0, 0.5f, 0, -2, 1}};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    DeviceScope()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        RegisterWindowClass(L"GLDeviceBenchWindow", DefWindowProcW, CS_OWNDC);
        device = static_cast<GfxDeviceGL*>(CreateGfxDeviceGL());
        // The device stays null on failure, and each benchmark tests for that and skips.
        if (!device)
            return;
        SetGfxDevice(device);
        HWND window = CreateWindowExW(0, L"GLDeviceBenchWindow", L"", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr,
                                      nullptr, nullptr);
        int samples = 0;
        // The context must be current before the buffers below are created, since GL calls act on
        // the current context.
        MakeGraphicsContextCurrent(CreateContextForWindow(window, kSize, kSize, 0, &samples), false, 0);
        device->SetViewport(0, 0, kSize, kSize);

        vbo = device->CreateVBO();
        VertexBufferData data;
        // Positions start at byte 0 and normals at byte 12 of a 24-byte vertex. PlainFrame repeats
        // these numbers in its pointer calls, so a change of layout has to be made in both places.
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelsVertex | kShaderChannelsNormal, 0, 24};
        data.buffer = reinterpret_cast<uint8_t*>(cube.vertices.data());
        data.bufferSize = int(cube.vertices.size() * sizeof(float));
        data.vertexCount = int(cube.vertices.size() / 6);
        vbo->UpdateVertexData(data);
        IndexBufferData indexData;
        indexData.indices = cube.indices.data();
        indexData.count = int(cube.indices.size());
        vbo->UpdateIndexData(indexData);

        GfxBlendState opaque, alpha;
        alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
        alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blends[0] = device->CreateBlendState(opaque);
        blends[1] = device->CreateBlendState(alpha);
        GfxDepthState less, always;
        less.depthFunc = kFuncLess;
        always.depthFunc = kFuncAlways;
        // With depth writes off and a test that passes everywhere, this state differs from the
        // other one in both function and mask. PlainFrame sets the same pair for odd draws.
        always.depthWrite = 0;
        depths[0] = device->CreateDepthState(less);
        depths[1] = device->CreateDepthState(always);
        GfxRasterState back;
        raster = device->CreateRasterState(back);
    }
    ~DeviceScope()
    {
        if (device)
        {
            // The buffer object is deleted through the device, so it has to go first. The contexts
            // and the window layer are reset only after the device is gone.
            device->DeleteVBO(vbo);
            DestroyGfxDevice();
        }
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
    }

    void DeviceFrame()
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        device->SetViewMatrix(view);
        VertexChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        bindings.Bind(kShaderChannelNormal, kVertexCompNormal);
        for (int draw = 0; draw < kDrawsPerFrame; ++draw)
        {
            const int odd = draw & 1;
            // Blend and depth state alternate from draw to draw, while the raster state is set
            // again with the same value, so the device's handling of a repeated state is part of
            // the measured time.
            device->SetBlendState(blends[odd], 0);
            device->SetDepthState(depths[odd]);
            device->SetRasterState(raster);
            device->SetWorldMatrix(worlds[odd]);
            vbo->DrawVBO(bindings, 0, cube.indices.size(), kPrimitiveTriangles, 0, 24);
        }
        gGL.Finish();
    }

    // The same frame in plain GL calls on the same buffers.
    void PlainFrame()
    {
        VBOGL& buffers = static_cast<VBOGL&>(*vbo);
        gGL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The last draw of a frame is odd and leaves depth writes off. glClear obeys the write
        // masks, so without this line the next frame would not clear depth.
        gGL.DepthMask(GL_TRUE);
        gGL.ClearColor(0, 0, 0, 1);
        gGL.ClearDepth(1.0);
        gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gGL.MatrixMode(GL_MODELVIEW);
        gGL.LoadMatrixf(view);
        gGL.CullFace(GL_BACK);
        gGL.Enable(GL_CULL_FACE);
        // Bound once for the whole frame. With buffers bound, the pointer arguments in the loop
        // are byte offsets: 0 for positions and indices, 12 for normals.
        gGL.BindBuffer(GL_ARRAY_BUFFER, buffers.GetVertexBufferName());
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.GetIndexBufferName());
        gGL.EnableClientState(GL_VERTEX_ARRAY);
        gGL.EnableClientState(GL_NORMAL_ARRAY);
        for (int draw = 0; draw < kDrawsPerFrame; ++draw)
        {
            const int odd = draw & 1;
            if (odd)
            {
                gGL.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gGL.Enable(GL_BLEND);
                gGL.DepthFunc(GL_ALWAYS);
                gGL.DepthMask(GL_FALSE);
            }
            else
            {
                gGL.Disable(GL_BLEND);
                gGL.DepthFunc(GL_LESS);
                gGL.DepthMask(GL_TRUE);
            }
            // MultMatrixf multiplies onto the current matrix, so the view is loaded again for each
            // draw; otherwise the world matrices would pile up.
            gGL.LoadMatrixf(view);
            gGL.MultMatrixf(worlds[odd]);
            gGL.VertexPointer(3, GL_FLOAT, 24, nullptr);
            gGL.NormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(uintptr_t(12)));
            gGL.DrawElements(GL_TRIANGLES, GLsizei(cube.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        gGL.Finish();
    }
};

DeviceScope& Scope()
{
    // Built on the first call and destroyed at program exit, so the window and context are set up
    // once for all the benchmarks.
    static DeviceScope s_Scope;
    return s_Scope;
}

void BM_FrameThroughDevice(benchmark::State& state)
{
    DeviceScope& scope = Scope();
    if (!scope.device)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // Another benchmark may have issued direct GL calls in this context, so the device must not
    // rely on what it last set.
    scope.device->InvalidateState();
    for (auto _ : state)
        scope.DeviceFrame();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}
BENCHMARK(BM_FrameThroughDevice)->Unit(benchmark::kMillisecond);

void BM_FrameAsPlainGL(benchmark::State& state)
{
    DeviceScope& scope = Scope();
    if (!scope.device)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
        scope.PlainFrame();
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
    // The device's cache no longer matches the driver.
    scope.device->InvalidateState();
}
BENCHMARK(BM_FrameAsPlainGL)->Unit(benchmark::kMillisecond);
struct MipChain
{
    // 1024 is 2 to the power 10, so halving down to 1 gives 11 levels. The two constants have to
    // change together.
    static constexpr int kEdge = 1024, kLevels = 11;
    std::vector<uint8_t> data;
    MipChain()
    {
        size_t size = 0;
        // Sums edge * edge * 4 bytes over the levels, from 4,194,304 for the first to 4 for the
        // last, 5,592,404 in total. The loop ends when 1 / 2 gives 0.
        for (int edge = kEdge; edge >= 1; edge /= 2)
            size += size_t(edge) * edge * 4;
        data.resize(size);
        // The multiplication comes before the shift, and the cast keeps bits 24 to 31 of the
        // product. Indices 0, 1 and 2 give 0, 158 and 60, a scattered pattern that is the same on
        // every run.
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 2654435761u >> 24);
    }
};

void BM_UploadMipChainThroughDevice(benchmark::State& state)
{
    DeviceScope& scope = Scope();
    if (!scope.device)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    static const MipChain chain;
    const TextureID texture(900);
    for (auto _ : state)
    {
        // The same texture ID is used in every iteration, so uploads after the first replace the
        // levels of an existing texture, as the direct GL version also does.
        scope.device->UploadTexture2D(texture, kTexDim2D, chain.data.data(), int(chain.data.size()), MipChain::kEdge,
                                      MipChain::kEdge, kTexFormatRGBA32, MipChain::kLevels, 1, 0, 0, 0);
        gGL.Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.data.size()));
    scope.device->DeleteTexture(texture);
}
BENCHMARK(BM_UploadMipChainThroughDevice)->Unit(benchmark::kMillisecond);

void BM_UploadMipChainAsPlainGL(benchmark::State& state)
{
    DeviceScope& scope = Scope();
    if (!scope.device)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    static const MipChain chain;
    GLuint name = 0;
    gGL.GenTextures(1, &name);
    gGL.ActiveTexture(GL_TEXTURE0);
    gGL.BindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state)
    {
        gGL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // The levels are packed without padding, so rows are read as tightly as they were stored.
        gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const uint8_t* level = chain.data.data();
        for (int mip = 0, edge = MipChain::kEdge; mip < MipChain::kLevels; ++mip, edge /= 2)
        {
            gGL.TexImage2D(GL_TEXTURE_2D, mip, GL_RGBA8, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            // The step uses the current edge, before the loop header halves it: level 1 starts
            // 4,194,304 bytes in, and level 2 a further 1,048,576.
            level += size_t(edge) * edge * 4;
        }
        gGL.Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.data.size()));
    gGL.DeleteTextures(1, &name);
    // The active unit, the texture binding and the unpack settings were all changed without the
    // device knowing.
    scope.device->InvalidateState();
}
BENCHMARK(BM_UploadMipChainAsPlainGL)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
