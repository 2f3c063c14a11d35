// The Direct3D 9 device's redundant-call filter and the shader assembler,
// each beside plain code in the same binary:
// - a 2,000-draw frame with alternating blend, raster and depth states, fog
//   and colour through the device onto the layer's model (journal off),
//   against the same frame as hand-written layer calls that send every state
//   each draw;
// - the assembler over the combiner texts against a plain tokenizer that
//   only splits the same texts into words.

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D/D3DXAssembler.h"
#include "PlatformLayers/Direct3D/Tests/D3D9Model.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/D3D/D3D9Combiners.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"

namespace
{
const int kDraws = 2000;

struct Frame
{
    D3D9Model model;
    GfxDeviceD3D9* device = nullptr;
    const DeviceBlendState* blend[2];
    const DeviceRasterState* raster[2];
    const DeviceDepthState* depth[2];
    Frame()
    {
        InitializeMemory();
        model.Install();
        device = static_cast<GfxDeviceD3D9*>(CreateGfxDeviceD3D9());
        model.state.journalOn = false;
        GfxBlendState alpha;
        alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
        alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blend[0] = device->CreateBlendState(GfxBlendState());
        blend[1] = device->CreateBlendState(alpha);
        GfxRasterState back, front;
        front.cullMode = CullMode::kCullFront;
        raster[0] = device->CreateRasterState(back);
        raster[1] = device->CreateRasterState(front);
        GfxDepthState write, noWrite;
        noWrite.depthWrite = 0;
        depth[0] = device->CreateDepthState(write);
        depth[1] = device->CreateDepthState(noWrite);
    }
};

Frame& GetFrame()
{
    static Frame* s_Frame = new Frame;
    return *s_Frame;
}

void BM_FrameThroughDevice(benchmark::State& state)
{
    Frame& f = GetFrame();
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.end = 100;
    const float color[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const int k = (i / 4) & 1; // a state change every four draws
            f.device->SetBlendState(f.blend[k], 0);
            f.device->SetRasterState(f.raster[k]);
            f.device->SetDepthState(f.depth[k]);
            f.device->EnableFog(fog);
            f.device->SetColor(color);
            f.device->PrepareForDraw(false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_FrameThroughDevice);

void BM_FrameAsPlainLayerCalls(benchmark::State& state)
{
    Frame& f = GetFrame();
    IDirect3DDevice9* d = GetD3DDevice();
    const float color[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const int k = (i / 4) & 1;
            d->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, uint32_t(k));
            d->SetRenderState(D3DRS_SRCBLEND, k ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
            d->SetRenderState(D3DRS_DESTBLEND, k ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
            d->SetRenderState(D3DRS_CULLMODE, k ? D3DCULL_CW : D3DCULL_CCW);
            d->SetRenderState(D3DRS_ZWRITEENABLE, uint32_t(1 - k));
            d->SetRenderState(D3DRS_FOGENABLE, 1);
            d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
            d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
            d->SetPixelShaderConstantF(4, color, 1);
        }
    }
    (void)f;
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_FrameAsPlainLayerCalls);

std::vector<std::string> CombinerTexts()
{
    std::vector<std::string> texts;
    for (uint32_t op = 0; op < 8; ++op)
        for (uint32_t scale : {1u, 2u, 4u})
        {
            const uint32_t words[2] = {(scale << 24) | (1u << 16) | (op << 8) | 3u, (1u << 24) | (1u << 16) | 2u};
            const std::string text = BuildCombinerShaderText(2, words, words, true, op == 1);
            if (!text.empty())
                texts.push_back(text);
        }
    return texts;
}

void BM_AssembleCombinerTexts(benchmark::State& state)
{
    const std::vector<std::string> texts = CombinerTexts();
    size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& text : texts)
        {
            ID3DXBuffer* shader = nullptr;
            D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, 0, &shader, nullptr);
            if (shader)
            {
                bytes += shader->GetBufferSize();
                shader->Release();
            }
        }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_AssembleCombinerTexts);

void BM_TokenizeCombinerTexts(benchmark::State& state)
{
    const std::vector<std::string> texts = CombinerTexts();
    size_t words = 0;
    for (auto _ : state)
        for (const std::string& text : texts)
        {
            std::vector<std::string> tokens;
            std::string current;
            for (char c : text)
            {
                if (std::isspace(static_cast<unsigned char>(c)) || c == ',')
                {
                    if (!current.empty())
                        tokens.push_back(current);
                    current.clear();
                }
                else
                    current += c;
            }
            words += tokens.size();
        }
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_TokenizeCombinerTexts);
} // namespace

BENCHMARK_MAIN();
