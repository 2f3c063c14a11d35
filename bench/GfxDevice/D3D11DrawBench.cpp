// Draws of the Direct3D 11 device with unchanged state: PrepareForDraw (the
// lazily applied state objects, the shaders chosen per fog mode, the
// built-in matrices written with change detection and the constant-buffer
// flush) then DrawIndexed on our layer with its journal off, against bare
// DrawIndexed layer calls. And the fog patch of a 2 KB program against the
// unchanged parse and rebuild of the same container.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/FogPatchD3D11.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"
#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"
#include "Runtime/GfxDevice/D3D11/ShadersD3D11.h"

namespace
{
// Times a draw with unchanged state against a bare layer call, and a fog patch against a parse and
// rebuild of the same bytes. Vertex and Pixel assemble programs through a builder, which this
// function turns into a byte vector. DeviceScope encodes those bytes as program text, creates the
// shaders and device states, and runs one PrepareForDraw so that the timed loops start with
// everything applied. The container benchmarks use the bytes from Pixel directly and need no
// device.
std::vector<uint8_t> Finish(ShaderBytecodeBuilder* b)
{
    size_t size = 0;
    uint8_t* bytes = FinishContainer(b, size);
    // The bytes are copied before their buffer is released. The builder is destroyed as well, so
    // the caller's pointer is dead once this function returns.
    std::vector<uint8_t> v(bytes, bytes + size);
    std::free(bytes);
    DestroyBuilder(b);
    return v;
}

std::vector<uint8_t> Vertex()
{
    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    DeclareConstantBuffer(b, 0, 4);
    AddInput(b, "POSITION", 0, 0, 0xF);
    AddOutput(b, "SV_POSITION", 0, 0, 0xF);
    // Each instruction is written twice: once with the opcode as given, and once through the
    // functions ending in 2 with the result of TranslateOpcode. A change to the operands has to be
    // made in both, or the two forms describe different programs.
    BeginInstruction(b, 54, false);
    AddDestination(b, 'o', 0, 0xF);
    AddSource(b, 'v', 0, 0xE4, false);
    BeginInstruction2(b, TranslateOpcode(54), false, 0);
    AddDestination2(b, 'o', 0, 0xF);
    AddSource2(b, 'v', 0, 0xE4, false);
    BeginInstruction(b, 62, false);
    BeginInstruction2(b, TranslateOpcode(62), false, 0);
    return Finish(b);
}

// A pixel program of about 2 KB: a chain of multiply-adds into r0.
std::vector<uint8_t> Pixel(int instructions)
{
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    DeclareConstantBuffer(p, 0, 4);
    AddInput(p, "COLOR", 0, 0, 0xF);
    AddOutput(p, "SV_Target", 0, 0, 0xF);
    BeginInstruction(p, 54, false);
    AddDestination(p, 'r', 0, 0xF);
    AddSource(p, 'v', 0, 0xE4, false);
    BeginInstruction2(p, TranslateOpcode(54), false, 0);
    AddDestination2(p, 'r', 0, 0xF);
    AddSource2(p, 'v', 0, 0xE4, false);
    for (int i = 0; i < instructions; ++i)
    {
        BeginInstruction(p, 50, false);
        // r0 is both destination and first source, so each step depends on the one before it.
        AddDestination(p, 'r', 0, 0xF);
        AddSource(p, 'r', 0, 0xE4, false);
        // The mask cycles the index through 0 to 3 however long the chain is; i = 5 reads c1.
        AddSource(p, 'c', i & 3, 0xE4, false);
        AddSource(p, 'v', 0, 0xE4, false);
        BeginInstruction2(p, TranslateOpcode(50), false, 0);
        AddDestination2(p, 'r', 0, 0xF);
        AddSource2(p, 'r', 0, 0xE4, false);
        AddSource2(p, 'c', i & 3, 0xE4, false);
        AddSource2(p, 'v', 0, 0xE4, false);
    }
    BeginInstruction(p, 54, false);
    AddDestination(p, 'o', 0, 0xF);
    AddSource(p, 'r', 0, 0xE4, false);
    BeginInstruction2(p, TranslateOpcode(54), false, 0);
    AddDestination2(p, 'o', 0, 0xF);
    AddSource2(p, 'r', 0, 0xE4, false);
    BeginInstruction(p, 62, false);
    BeginInstruction2(p, TranslateOpcode(62), false, 0);
    return Finish(p);
}

struct DeviceScope
{
    D3D11System system;
    GfxDeviceD3D11* device = nullptr;
    VertexShaderD3D11* vs = nullptr;
    PixelShaderD3D11* ps = nullptr;

    DeviceScope()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        InstallD3D11System(&system);
        RegisterGfxDeviceD3D11(nullptr);
        device = static_cast<GfxDeviceD3D11*>(CreateGfxDeviceD3D11());
        // After a failed creation the pointers stay null. The destructor copes with that, but a
        // benchmark must check before it draws.
        if (device == nullptr)
            return;
        vs = new VertexShaderD3D11(EncodeProgramText("vs_4_0 ", Vertex()).c_str());
        ps = new PixelShaderD3D11(EncodeProgramText("ps_4_0 ", Pixel(8)).c_str());
        // Stages other than vertex and fragment stay null, as do all the parameter entries.
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        programs[kShaderVertex] = vs;
        programs[kShaderFragment] = ps;
        device->SetShadersOnRenderThread(programs, params, nullptr);
        GfxRasterState raster;
        device->SetRasterState(device->CreateRasterState(raster));
        device->SetDepthState(device->CreateDepthState(GfxDepthState()));
        // This first call takes up the shaders and states set above, so the timed calls find
        // nothing new. The journal is switched off afterwards to keep recording out of the
        // timings.
        device->PrepareForDraw(false);
        system.journal.SetEnabled(false);
    }
    ~DeviceScope()
    {
        // The shaders are deleted while the device still exists. If creation failed they are null
        // and delete does nothing.
        delete vs;
        delete ps;
        if (device != nullptr)
            KAVIO_DELETE(device, kMemGfxDevice);
        DestroyD3D11Device();
        // The member system is destroyed only after this body ends, so its address is withdrawn
        // while the object is still alive.
        InstallD3D11System(nullptr);
    }
};

void BM_PrepareForDrawUnchanged(benchmark::State& state)
{
    DeviceScope scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    for (auto _ : state)
    {
        scope.device->PrepareForDraw(false);
        context->DrawIndexed(36, 0, 0);
    }
}
BENCHMARK(BM_PrepareForDrawUnchanged);

void BM_BareDrawIndexed(benchmark::State& state)
{
    // The full scope is built here too, so these calls reach the same layer in the same state, and
    // the difference between the two benchmarks is the cost of PrepareForDraw.
    DeviceScope scope;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state)
    {
        context->DrawIndexed(36, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareDrawIndexed);

void BM_FogPatch2KB(benchmark::State& state)
{
    const std::vector<uint8_t> program = Pixel(30);
    // Reports the real size, which follows from the instruction count passed to Pixel.
    state.counters["bytes"] = double(program.size());
    for (auto _ : state)
    {
        // The patch works on the vector it is given, so each iteration starts from a fresh copy.
        // BM_ParseRebuild2KB makes the same copy, which keeps the two times comparable.
        std::vector<uint8_t> copy = program;
        benchmark::DoNotOptimize(PatchContainerForFog(copy, kFogPatchPixel, 1));
    }
}
BENCHMARK(BM_FogPatch2KB);

void BM_ParseRebuild2KB(benchmark::State& state)
{
    const std::vector<uint8_t> program = Pixel(30);
    for (auto _ : state)
    {
        std::vector<uint8_t> copy = program;
        DXBCChunkList* list = ParseChunks(copy.data(), copy.size());
        std::vector<uint8_t> rebuilt;
        BuildContainer(list->chunks.data(), list->chunks.size(), rebuilt);
        // The container is built into a separate vector and then swapped in, so copy ends up
        // holding the result.
        copy.swap(rebuilt);
        FreeChunkList(list);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ParseRebuild2KB);
} // namespace
BENCHMARK_MAIN();
