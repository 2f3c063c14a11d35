// The pass runtime's two per-draw paths.
//
// 1. ProgramVariantSet::FindVariant on keyword sets already answered (the
//    answer cache), against std::unordered_map lookups of the same keys in
//    the same order. The set holds 8 variants, each with its own keyword;
//    16 requested sets, cycled. Goal: within 1.5x of the map.
// 2. ShaderPass::ApplyPass of a pass with vertex and fragment programs and
//    fixed-function state (blending, depth, culling, colour, a material
//    read because a vertex program is bound) on the null device, against the
//    same device calls made by hand with the variants, state objects and
//    values looked up beforehand. Goal: within 2x of the hand-made calls.
//
// A third figure makes the hand-made calls with the program lookup of the
// pass (FindVariant of both stages for the global keywords) for the part of
// the difference that is choosing the programs.
//
// Both report nanoseconds per lookup or per pass; the ratio is read off the
// pairs (run with --benchmark_repetitions=5, compare the medians).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"

// Declared here, not by including NullGfxDevice.h: with the null device's
// empty inline overrides in view the compiler turns the hand-made calls
// below into guarded inline nothing (speculative devirtualisation), which the
// pass runtime, compiled without them, cannot do; the comparison would be of
// calls against no calls.
GfxDevice* CreateNullGfxDevice();

namespace
{
const int kVariantCount = 8;
const int kRequestCount = 16;

void StartProcess()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    ResetEngineStateForTests();
    RecordMainThreadID();
    InitializeMemory();
    InitializeShaderPropertyGlobals();
    SetGfxDevice(CreateNullGfxDevice());
}

// The requested sets: each variant's keyword alone, and with a keyword no
// variant uses.
std::vector<uint64_t> RequestedSets()
{
    std::vector<uint64_t> sets;
    for (int i = 0; i < kRequestCount; ++i)
    {
        const uint64_t own = uint64_t(1) << (10 + i % kVariantCount);
        sets.push_back(i < kVariantCount ? own : own | (uint64_t(1) << (40 + i)));
    }
    return sets;
}

void BM_FindVariantCached(benchmark::State& state)
{
    StartProcess();
    ProgramVariantSet* set = KAVIO_NEW(ProgramVariantSet, kMemShader, kVariantCount, kShaderVertex);
    for (int i = 0; i < kVariantCount; ++i)
        set->AddVariant(KAVIO_NEW(GpuProgramVariant, kMemShader), ShaderKeywordSet(uint64_t(1) << (10 + i)));
    const std::vector<uint64_t> sets = RequestedSets();
    for (uint64_t keywords : sets)
        set->FindVariant(ShaderKeywordSet(keywords));
    for (auto _ : state)
    {
        for (uint64_t keywords : sets)
            benchmark::DoNotOptimize(set->FindVariant(ShaderKeywordSet(keywords)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequestCount);
    set->Release();
}
BENCHMARK(BM_FindVariantCached);

void BM_FindVariantUnorderedMap(benchmark::State& state)
{
    StartProcess();
    std::vector<std::unique_ptr<GpuProgramVariant>> variants;
    for (int i = 0; i < kVariantCount; ++i)
        variants.emplace_back(new GpuProgramVariant);
    const std::vector<uint64_t> sets = RequestedSets();
    std::unordered_map<uint64_t, GpuProgramVariant*> map;
    for (int i = 0; i < kRequestCount; ++i)
        map[sets[size_t(i)]] = variants[size_t(i % kVariantCount)].get();
    for (auto _ : state)
    {
        for (uint64_t keywords : sets)
        {
            auto found = map.find(keywords);
            benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequestCount);
}
BENCHMARK(BM_FindVariantUnorderedMap);

const char kPassShader[] = R"(Shader "Bench/TwoPrograms" {
Properties { _Color ("Color", Color) = (1,1,1,1) _Cutoff ("Cutoff", Float) = 0.5 }
SubShader { Pass {
    Blend SrcAlpha OneMinusSrcAlpha
    ZWrite Off
    Cull Off
    Color (1, 0.5, 0.25, 1)
    Material { Diffuse (1, 1, 1, 1) Ambient (0.2, 0.2, 0.2, 1) }
    Program "vp" { SubProgram "opengl " { Bind "vertex" Vertex Bind "texcoord" TexCoord0
        Vector 0 [_Color] Matrix 1 [_Object2World] "!!ARBvp1.0 bench" } }
    Program "fp" { SubProgram "opengl " { Float 0 [_Cutoff] "!!ARBfp1.0 bench" } }
} } })";

struct PassScope
{
    PassScope()
    {
        StartProcess();
        std::unique_ptr<ShaderParseResult> tree;
        ShaderErrors errors;
        parsed = ParsedShader::CreateFromText(kPassShader, sizeof(kPassShader) - 1, nullptr, false, tree, errors,
                                              kGfxRendererOpenGL, nullptr);
        pass = parsed ? parsed->GetSubShader(0).GetPass(0) : nullptr;
        sheet = parsed ? parsed->GetDefaultProperties() : nullptr;
    }
    ~PassScope() { KAVIO_DELETE(parsed, kMemShader); }
    ParsedShader* parsed = nullptr;
    ShaderPass* pass = nullptr;
    const PropertySheet* sheet = nullptr;
};

void BM_ApplyPass(benchmark::State& state)
{
    PassScope scope;
    if (!scope.pass || !scope.pass->GetProgram(kShaderVertex) || !scope.pass->GetProgram(kShaderFragment))
    {
        state.SkipWithError("the pass was not built with two programs");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scope.pass->ApplyPass(0, scope.sheet, nullptr));
}
BENCHMARK(BM_ApplyPass);

template <bool kFindPrograms>
void ApplyPassByHand(benchmark::State& state)
{
    PassScope scope;
    if (!scope.pass)
    {
        state.SkipWithError("the pass was not built");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    GpuProgramVariant* programs[kShaderTypeCount] = {};
    ProgramVariantSet* vertexSet = scope.pass->GetProgram(kShaderVertex);
    ProgramVariantSet* fragmentSet = scope.pass->GetProgram(kShaderFragment);
    programs[kShaderVertex] = vertexSet->FindVariant(ShaderKeywordSet());
    programs[kShaderFragment] = fragmentSet->FindVariant(ShaderKeywordSet());
    const ShaderPassDeviceStates states = scope.pass->GetOrCreateDeviceStates(0, scope.sheet);
    const TextureCombinersHandle combiners = scope.pass->GetTextureCombiners();
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const float diffuse[4] = {1, 1, 1, 1};
    const float zero[4] = {0, 0, 0, 0};
    const float color[4] = {1, 0.5f, 0.25f, 1};
    for (auto _ : state)
    {
        device.DisableFog();
        if (kFindPrograms)
        {
            const ShaderKeywordSet keywords = GetGlobalShaderKeywordSet();
            programs[kShaderVertex] = vertexSet->FindVariant(keywords);
            programs[kShaderFragment] = fragmentSet->FindVariant(keywords);
        }
        GraphicsHelper::SetShaders(device, programs, scope.sheet);
        device.SetFFLighting(false, false, 0);
        device.SetMaterial(ambient, diffuse, zero, zero, 0.0f);
        device.SetColor(color);
        device.SetBlendState(states.blend, 0.0f);
        device.SetDepthState(states.depth);
        device.SetRasterState(states.raster);
        if (gShaderStencilEnabled)
            device.SetStencilState(states.stencil, 0);
        if (!device.HasShaderBound(kShaderFragment) && combiners.IsValid())
            device.SetTextureCombiners(combiners, scope.sheet);
        benchmark::DoNotOptimize(&programs[kShaderVertex]->m_ChannelAssigns);
    }
}

void BM_ApplyPassByHand(benchmark::State& state)
{
    ApplyPassByHand<false>(state);
}
BENCHMARK(BM_ApplyPassByHand);

void BM_ApplyPassByHandWithProgramLookup(benchmark::State& state)
{
    ApplyPassByHand<true>(state);
}
BENCHMARK(BM_ApplyPassByHandWithProgramLookup);
} // namespace

BENCHMARK_MAIN();
