// The OpenGL ES 2.0 device on Mesa (llvmpipe, a 64 x 64 surfaceless
// pbuffer):
//
// - 2000 draws of a small cube with unchanged state through the device
//   (state setters, a VBOGLES20 draw with its fixed-function program and
//   built-in matrices) against the same draws as plain glDrawElements on the
//   same program and buffers;
// - the same device draws with glDrawElements replaced by an empty function:
//   what the device itself costs a draw, without the driver;
// - 10,000 quads a frame written into a DynamicVBOGLES20 chunk and drawn,
//   against the same vertices written into one buffer with glBufferSubData
//   and drawn with the same element data.
//
// Each frame ends with glFinish, so the driver's work counts on both sides.
// Run with --benchmark_enable_random_interleaving=true: the pairs are then
// measured in alternation, so the machine's other load falls on both.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/OpenGL/VBOGLES20.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
// Measures what the OpenGL ES 2.0 device adds to a draw by running each workload twice, once
// through the device and once as raw GL calls. One DeviceScope, built on first use, owns the
// window, the device, the cube and the quad buffers, and each benchmark repeats one of its frame
// methods. A frame clears, draws and waits with glFinish. The raw frames set no program of their
// own but use the one current in the context, so GL state carried over from device draws is part
// of how they work.
const int kDrawsPerFrame = 2000;
// Four vertices a quad gives 40,000, so the highest index is 39,999 and fits the 16-bit indices;
// more than 16,384 quads would not fit. The 100 x 100 grid in WriteQuads is also filled exactly by
// this count.
const int kQuadsPerFrame = 10000;
const int kSize = 64;

struct BenchScreen : ScreenManagerInterface
{
    HWND__* window = nullptr;
    HWND__* GetWindow() const override { return window; }
};

// 16 bytes with the colour at offset 12. DynamicQuads casts the chunk's raw memory to this type
// and PlainQuads passes its size as the stride, so the layout must stay equal to a position and
// colour vertex of the device.
struct QuadVertex
{
    float position[3];
    uint8_t color[4];
};

// Quad q of the frame: a tiny square on a 100 x 100 grid.
void WriteQuads(QuadVertex* out)
{
    for (int q = 0; q < kQuadsPerFrame; ++q)
    {
        // The column is q % 100 and the row q / 100: quad 205 is in column 5 of row 2, at x = -0.9
        // and y = -0.96. Each square is 0.01 wide in a cell of 0.02, so neighbours never overlap.
        // The corners run around the square, which is the order the quad indices expect.
        const float x = -1.0f + 0.02f * float(q % 100), y = -1.0f + 0.02f * float(q / 100);
        const float corners[4][2] = {{x, y}, {x, y + 0.01f}, {x + 0.01f, y + 0.01f}, {x + 0.01f, y}};
        for (int i = 0; i < 4; ++i)
            out[q * 4 + i] = {{corners[i][0], corners[i][1], 0}, {255, uint8_t(q), 0, 255}};
    }
}

// Member functions below are the frames being timed. They use device and vbo unchecked, so a
// caller must first see that device is not null.
struct DeviceScope
{
    BenchScreen screen;
    GfxDeviceGLES20* device = nullptr;
    VBO* vbo = nullptr;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    VertexChannelBindings meshChannels, quadChannels;
    std::vector<QuadVertex> quads;
    GLuint plainVertexBuffer = 0, plainIndexBuffer = 0;

    // An early return leaves device null, which is how the benchmarks learn that there is no
    // usable driver. The screen and the window layer are set up before that point, so the
    // destructor has to undo them in either case.
    DeviceScope()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        RegisterWindowClass(L"GLES20DeviceBenchWindow", DefWindowProcW, 0);
        screen.window = CreateWindowExW(0, L"GLES20DeviceBenchWindow", L"", WS_POPUP, 0, 0, kSize, kSize, nullptr,
                                        nullptr, nullptr, nullptr);
        SetScreenManagerInterface(&screen);
        if (!LoadGLES20EntryPoints() || !FillGLESEntryPoints())
            return;
        device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
        if (!device)
            return;
        SetGfxDevice(device);
        device->SetViewport(0, 0, kSize, kSize);

        // A cube of edge 0.02 at the centre.
        for (int face = 0; face < 6; ++face)
        {
            // Faces come in pairs along one axis: n is the axis of the normal, u and v the other
            // two. Face 3 gives n = 1, u = 2, v = 0 and sign -1, the side facing down the y axis.
            const int n = face / 2, u = (n + 1) % 3, v = (n + 2) % 3;
            const float sign = face % 2 ? -1.0f : 1.0f;
            // A vertex is six floats, so the size divided by six is the number of vertices so far:
            // 8 when face 2 begins. Corners are not shared between faces because each face needs
            // its own normal; the cube ends with 24 vertices and 36 indices.
            const uint16_t base = uint16_t(vertices.size() / 6);
            const float corners[4][2] = {{-0.01f, -0.01f}, {0.01f, -0.01f}, {0.01f, 0.01f}, {-0.01f, 0.01f}};
            for (const auto& corner : corners)
            {
                float vertex[6] = {};
                vertex[n] = 0.01f * sign;
                vertex[u] = corner[0];
                vertex[v] = corner[1];
                vertex[3 + n] = sign;
                vertices.insert(vertices.end(), vertex, vertex + 6);
            }
            for (int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(base + i));
        }
        vbo = device->CreateVBO();
        VertexBufferData data;
        // Both channels are interleaved in stream 0: the position at byte 0, the normal at byte
        // 12, and 24 bytes from one vertex to the next. These numbers must follow the six floats
        // pushed above.
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelsVertex | kShaderChannelsNormal, 0, 24};
        data.buffer = reinterpret_cast<uint8_t*>(vertices.data());
        data.bufferSize = int(vertices.size() * sizeof(float));
        data.vertexCount = int(vertices.size() / 6);
        vbo->UpdateVertexData(data);
        IndexBufferData indexData;
        indexData.indices = indices.data();
        indexData.count = int(indices.size());
        vbo->UpdateIndexData(indexData);
        meshChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
        meshChannels.Bind(kShaderChannelNormal, kVertexCompNormal);
        quadChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
        quadChannels.Bind(kShaderChannelColor, kVertexCompColor);

        // Clear resets the colour alone, so depth values from earlier frames may remain. With a
        // test that always passes they cannot reject a draw, and every frame does the same work.
        GfxDepthState always;
        always.depthFunc = kFuncAlways;
        device->SetDepthState(device->CreateDepthState(always));
        device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0);
        device->SetRasterState(device->CreateRasterState(GfxRasterState()));

        quads.resize(size_t(kQuadsPerFrame) * 4);
        gGLES.GenBuffers(1, &plainVertexBuffer);
        gGLES.BindBuffer(GL_ARRAY_BUFFER, plainVertexBuffer);
        // Only reserves the 640,000 bytes (40,000 vertices of 16 bytes). PlainQuads fills them
        // with glBufferSubData, which cannot grow a buffer, so the size here must cover the whole
        // quads array.
        gGLES.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(QuadVertex)), nullptr, GL_STREAM_DRAW);
        std::vector<uint16_t> quadIndices(size_t(kQuadsPerFrame) * 6);
        FillQuadIndicesGLES(quadIndices.data(), kQuadsPerFrame);
        gGLES.GenBuffers(1, &plainIndexBuffer);
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, plainIndexBuffer);
        gGLES.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices.size() * 2), quadIndices.data(),
                         GL_STATIC_DRAW);
        // These raw binds did not go through the device. Unbinding keeps a later upload from
        // landing in the plain buffers.
        gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~DeviceScope()
    {
        // The plain buffers and the VBO exist only if the device was created. They are released
        // first, while the device that DeleteVBO is called on still exists.
        if (device)
        {
            gGLES.DeleteBuffers(1, &plainVertexBuffer);
            gGLES.DeleteBuffers(1, &plainIndexBuffer);
            device->DeleteVBO(vbo);
            DestroyGfxDevice();
        }
        SetScreenManagerInterface(nullptr);
        ResetWindowsLayerForTests();
    }

    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
    }

    // The blend state is looked up once, outside the loop, so every SetBlendState gets the same
    // pointer and the loop measures setting a state that does not change.
    void DeviceDraws()
    {
        Clear();
        const DeviceBlendState* blend = device->CreateBlendState(GfxBlendState());
        for (int draw = 0; draw < kDrawsPerFrame; ++draw)
        {
            device->SetBlendState(blend, 0);
            vbo->DrawVBO(meshChannels, 0, indices.size(), kPrimitiveTriangles, 0, 24);
        }
        gGLES.Finish();
    }

    void DeviceDrawsWithoutTheDriver()
    {
        // gGLES is a process-wide table, so the real function must be put back, or the later
        // frames of every other benchmark would draw nothing. Only glDrawElements is stubbed: the
        // clear, the other GL calls and glFinish still reach the driver.
        const auto draw = gGLES.DrawElements;
        gGLES.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
        DeviceDraws();
        gGLES.DrawElements = draw;
    }

    // The program and attributes the device's draw left, then plain draws.
    void PlainDraws()
    {
        Clear();
        // This draw counts as the first of the 2000, which is why the loop starts at 1. It leaves
        // the cube's index buffer bound, and the null pointer in the plain calls then means offset
        // 0 in that buffer.
        vbo->DrawVBO(meshChannels, 0, indices.size(), kPrimitiveTriangles, 0, 24);
        for (int draw = 1; draw < kDrawsPerFrame; ++draw)
            gGLES.DrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        gGLES.Finish();
    }

    void DynamicQuads()
    {
        Clear();
        DynamicVBO& dynamic = device->GetDynamicVBO();
        void* memory = nullptr;
        // No indices are requested, hence the zero count and the null index pointer. If the chunk
        // is refused, the frame ends here with neither a draw nor a glFinish.
        if (!dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsColor, kQuadsPerFrame * 4, 0, 2, &memory,
                              nullptr))
            return;
        WriteQuads(static_cast<QuadVertex*>(memory));
        // Hands the written vertices back before the draw; memory must not be touched after this.
        dynamic.ReleaseChunk(kQuadsPerFrame * 4, 0);
        dynamic.DrawChunk(quadChannels);
        gGLES.Finish();
    }

    // The same vertices into one buffer, drawn with the device's program
    // still current (the dynamic frame ran first).
    void PlainQuads()
    {
        Clear();
        WriteQuads(quads.data());
        gGLES.BindBuffer(GL_ARRAY_BUFFER, plainVertexBuffer);
        // Here the vertices are first built in the quads array and then copied by the driver,
        // whereas DynamicQuads writes straight into the chunk's memory.
        gGLES.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(quads.size() * sizeof(QuadVertex)), quads.data());
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, plainIndexBuffer);
        // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset, and the call
        // records that buffer for the attribute, so the bind must come first. Colour bytes are
        // normalised: 255 reaches the shader as 1.0.
        gGLES.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
        gGLES.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                                  reinterpret_cast<const void*>(uintptr_t(12)));
        gGLES.DrawElements(GL_TRIANGLES, kQuadsPerFrame * 6, GL_UNSIGNED_SHORT, nullptr);
        gGLES.Finish();
        // The buffers were bound behind the device's back.
        ForgetBufferBindingsGLES20();
    }
};

DeviceScope& Scope()
{
    // Built at the first call, inside a running benchmark, and destroyed at process exit. All
    // benchmarks share it, so GL state passes from one to the next.
    static DeviceScope s_Scope;
    return s_Scope;
}

// Defines one benchmark function and registers it. The call argument is pasted as a DeviceScope
// method name, and items is the work in one iteration, so the reported rate is per draw or per
// quad, not per frame.
#define KAVIO_GLES_BENCH(name, call, items)                                                                            \
    void name(benchmark::State& state)                                                                                 \
    {                                                                                                                  \
        DeviceScope& scope = Scope();                                                                                  \
        if (!scope.device)                                                                                             \
        {                                                                                                              \
            state.SkipWithError("no OpenGL ES 2.0 device");                                                            \
            return;                                                                                                    \
        }                                                                                                              \
        for (auto _ : state)                                                                                           \
            scope.call();                                                                                              \
        state.SetItemsProcessed(state.iterations() * (items));                                                         \
    }                                                                                                                  \
    BENCHMARK(name)->Unit(benchmark::kMillisecond);

KAVIO_GLES_BENCH(BM_GLES20DrawsThroughDevice, DeviceDraws, kDrawsPerFrame)
KAVIO_GLES_BENCH(BM_GLES20DrawsAsPlainGL, PlainDraws, kDrawsPerFrame)
KAVIO_GLES_BENCH(BM_GLES20DrawsThroughDeviceWithoutTheDriver, DeviceDrawsWithoutTheDriver, kDrawsPerFrame)
KAVIO_GLES_BENCH(BM_GLES20DynamicQuadsThroughDevice, DynamicQuads, kQuadsPerFrame)
KAVIO_GLES_BENCH(BM_GLES20DynamicQuadsAsBufferSubData, PlainQuads, kQuadsPerFrame)
} // namespace
BENCHMARK_MAIN();
