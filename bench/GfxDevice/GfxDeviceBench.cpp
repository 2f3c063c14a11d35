// Draw calls through the null device with state changes between them, and
// the cost of reaching the device through the process-wide accessor against
// a virtual call on a pointer the caller already holds.
//
// A "draw" is what a render loop does per object: set blend, depth, raster
// and stencil state, the world matrix, a texture, prepare the draw, draw the
// buffer and count it in the frame statistics.

#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
struct NullDeviceScope
{
    NullDeviceScope()
    {
        device = CreateNullGfxDevice();
        SetGfxDevice(device);
        vbo = device->CreateVBO();
        vbo->SetVertexStreamMode(0, kStreamModeWritePersist);
        static float positions[3 * 64];
        VertexBufferData data;
        data.buffer = reinterpret_cast<uint8_t*>(positions);
        data.bufferSize = sizeof(positions);
        data.vertexCount = 64;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelsVertex, 0, 12};
        vbo->UpdateVertexData(data);
    }
    ~NullDeviceScope()
    {
        device->DeleteVBO(vbo);
        DestroyGfxDevice();
    }
    GfxDevice* device;
    VBO* vbo;
};

void DrawOne(GfxDevice& device, VBO& vbo, const DeviceBlendState* const blends[2], const DeviceDepthState* depth,
             const DeviceRasterState* raster, const DeviceStencilState* stencil, const Matrix4x4f& world,
             const VertexChannelBindings& channels, int i)
{
    device.SetBlendState(blends[i & 1], 0.5f);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    device.SetStencilState(stencil, i & 255);
    device.SetWorldMatrixAndTransformType(world.GetPtr(), 0);
    device.SetTexture(kShaderFragment, 0, 0, TextureID(11 + (i & 7)), kTexDim2D, 0.0f);
    device.PrepareForDraw(false);
    vbo.DrawVBO(channels, 0, 96, kPrimitiveTriangles, 0, 64);
    device.GetFrameStats().AddDrawCall(GetPrimitiveCount(96, kPrimitiveTriangles), 64);
}

void BM_NullDeviceDrawCallsWithStateChanges(benchmark::State& state)
{
    NullDeviceScope scope;
    GfxDevice& device = GetGfxDevice();
    GfxBlendState opaque, alpha;
    alpha.srcBlend = kBlendSrcAlpha;
    alpha.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blends[2] = {device.CreateBlendState(opaque), device.CreateBlendState(alpha)};
    const DeviceDepthState* depth = device.CreateDepthState(GfxDepthState());
    const DeviceRasterState* raster = device.CreateRasterState(GfxRasterState());
    const DeviceStencilState* stencil = device.CreateStencilState(GfxStencilState());
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    Matrix4x4f world = Matrix4x4f::identity;
    device.BeginFrame();
    device.StartFrameStats();
    int i = 0;
    for (auto _ : state)
    {
        world[12] = float(i);
        DrawOne(GetGfxDevice(), *scope.vbo, blends, depth, raster, stencil, world, channels, i++);
    }
    device.StopFrameStats();
    device.EndFrame();
    benchmark::DoNotOptimize(device.GetFrameStats().draws.calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NullDeviceDrawCallsWithStateChanges);

// One cheap slot, reached through the accessor on every call.
void BM_SlotThroughCurrentDevice(benchmark::State& state)
{
    NullDeviceScope scope;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetGfxDevice().GetWireframe());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotThroughCurrentDevice);

// The same slot through a pointer the caller holds: a plain virtual call.
void BM_SlotThroughHeldPointer(benchmark::State& state)
{
    NullDeviceScope scope;
    GfxDevice* device = scope.device;
    benchmark::DoNotOptimize(device);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device->GetWireframe());
        benchmark::ClobberMemory(); // keep the pointer reload honest
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotThroughHeldPointer);
} // namespace

BENCHMARK_MAIN();
