// The recording client and its render thread against calling the API device
// directly, over the logging device with logging off:
//
// - draws per second when the device spends 1 us in every draw, with the
//   main thread doing no other work per object, and doing 1 us of its own
//   (the culling and material work a frame does per object); threaded, the
//   main thread's work and the device's overlap;
// - small commands (SetColor, a 20-byte command) per second through the
//   client's ring to the render thread against boost's spsc_queue between the
//   same two threads, whose consumer makes the same device call;
// - a 16 MB texture upload streamed through the 8 MB ring (until the render
//   thread holds all of it) against memcpy of the same bytes.

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
const int kDrawsPerIteration = 10000;
const int kCommandsPerIteration = 1 << 16;
const int kUploadBytes = 16 << 20;

void SetUpProcess()
{
    static bool s_Done = false;
    if (!s_Done)
    {
        RecordMainThreadID();
        InitializeMemory();
        s_Done = true;
    }
}

void Spin(int nanoseconds)
{
    if (nanoseconds <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

GfxDevice* MakeQuietDevice(int renderer, bool)
{
    LoggingGfxDevice* device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, GfxDeviceRenderer(renderer));
    device->SetLogging(false);
    device->SetDrawCostNanoseconds(1000);
    return device;
}

// A threaded client over a quiet logging device.
struct ClientScope
{
    ClientScope()
    {
        SetUpProcess();
        SetRealGfxDeviceFactoryForTests(&MakeQuietDevice);
        client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererD3D11, kGfxCreateThreaded));
    }
    ~ClientScope()
    {
        KAVIO_DELETE(client, kMemGfxDevice);
        SetRealGfxDeviceFactoryForTests(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    GfxDeviceClient* client;
};

// A quad's buffer, uploaded.
VBO* MakeQuad(GfxDevice& device)
{
    static float positions[3 * 4] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    static uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    VBO* vbo = device.CreateVBO();
    vbo->SetVertexStreamMode(0, kStreamModeWritePersist);
    VertexBufferData data;
    data.buffer = reinterpret_cast<uint8_t*>(positions);
    data.bufferSize = sizeof(positions);
    data.vertexCount = 4;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0] = {kShaderChannelsVertex, 0, 12};
    vbo->UpdateVertexData(data);
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    vbo->UpdateIndexData(indexData);
    return vbo;
}

void DrawObjects(GfxDevice& device, VBO& vbo, int mainWork)
{
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, 0);
    Matrix4x4f world = Matrix4x4f::identity;
    float color[4] = {1, 1, 1, 1};
    for (int i = 0; i < kDrawsPerIteration; ++i)
    {
        Spin(mainWork);
        world.m_Data[12] = float(i);
        color[0] = float(i & 255) / 255.0f;
        device.SetWorldMatrix(world.m_Data);
        device.SetColor(color);
        vbo.DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    }
}

// range(0): the main thread's own work per object, in nanoseconds.
void BM_DrawsDirect(benchmark::State& state)
{
    SetUpProcess();
    GfxDevice* device = MakeQuietDevice(kGfxRendererD3D11, false);
    VBO* vbo = MakeQuad(*device);
    for (auto _ : state)
        DrawObjects(*device, *vbo, int(state.range(0)));
    device->DeleteVBO(vbo);
    KAVIO_DELETE(device, kMemGfxDevice);
    state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
}

void BM_DrawsThreadedClient(benchmark::State& state)
{
    ClientScope scope;
    GfxDeviceClient& client = *scope.client;
    VBO* vbo = MakeQuad(client);
    client.WaitForGpu();
    // At most two iterations in flight, so that the time is the steady
    // state's and not only the main thread's.
    uint32_t fences[2] = {0, 0};
    int64_t n = 0;
    for (auto _ : state)
    {
        DrawObjects(client, *vbo, int(state.range(0)));
        uint32_t& slot = fences[n++ & 1];
        if (slot)
            client.WaitOnCPUFence(slot);
        slot = client.InsertCPUFence();
    }
    client.WaitForGpu();
    client.DeleteVBO(vbo);
    state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
}

void BM_SmallCommandsThreadedClient(benchmark::State& state)
{
    ClientScope scope;
    GfxDeviceClient& client = *scope.client;
    float color[4] = {0, 0, 0, 1};
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerIteration; ++i)
        {
            color[0] = float(i);
            client.SetColor(color);
        }
        client.WaitForGpu();
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerIteration);
}

struct ColorCommand
{
    int32_t id;
    float color[4];
};

void BM_SmallCommandsSpscQueue(benchmark::State& state)
{
    SetUpProcess();
    // 8 MB of commands in flight at most, like the ring.
    static boost::lockfree::spsc_queue<ColorCommand, boost::lockfree::capacity<(8 << 20) / sizeof(ColorCommand)>>
        s_Queue;
    GfxDevice* device = MakeQuietDevice(kGfxRendererD3D11, false);
    std::atomic<int64_t> consumed{0};
    std::thread consumer([&] {
        int64_t count = 0;
        ColorCommand c;
        for (;;)
        {
            while (!s_Queue.pop(c))
            {
            }
            if (c.id < 0)
                break;
            device->SetColor(c.color);
            consumed.store(++count, std::memory_order_release);
        }
    });
    int64_t produced = 0;
    ColorCommand c = {10024, {0, 0, 0, 1}};
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerIteration; ++i)
        {
            c.color[0] = float(i);
            while (!s_Queue.push(c))
            {
            }
        }
        produced += kCommandsPerIteration;
        while (consumed.load(std::memory_order_acquire) < produced)
            std::this_thread::yield();
    }
    c.id = -1;
    while (!s_Queue.push(c))
    {
    }
    consumer.join();
    KAVIO_DELETE(device, kMemGfxDevice);
    state.SetItemsProcessed(state.iterations() * kCommandsPerIteration);
}

void BM_StreamedUploadThreadedClient(benchmark::State& state)
{
    ClientScope scope;
    GfxDeviceClient& client = *scope.client;
    std::vector<uint8_t> image(size_t(kUploadBytes), 0x5A);
    for (auto _ : state)
    {
        client.UploadTexture2D(TextureID(1), kTexDim2D, image.data(), kUploadBytes, 2048, 2048, 4, 1, 0, 0, 0, 0);
        client.WaitForGpu();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kUploadBytes));
}

void BM_UploadMemcpy(benchmark::State& state)
{
    const size_t bytes = size_t(kUploadBytes);
    std::vector<uint8_t> source(bytes, 0x5A), target(bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kUploadBytes));
}
} // namespace

BENCHMARK(BM_DrawsDirect)->Arg(0)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawsThreadedClient)->Arg(0)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallCommandsThreadedClient)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallCommandsSpscQueue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedUploadThreadedClient)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadMemcpy)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
