// The Direct3D 9 device's redundant-call filter and the shader assembler,
// each beside plain code in the same binary:
// - a 2,000-draw frame with alternating blend, raster and depth states, fog
//   and colour through the device onto the layer's model (journal off),
//   against the same frame as hand-written layer calls that send every state
//   each draw;
// - the assembler over the combiner texts against a plain tokenizer that
//   only splits the same texts into words;
// - 10,000 dynamic quads a frame through the dynamic buffer (chunk, write,
//   release, draw) against a plain copy of the same bytes into locked model
//   memory;
// - a 1024 x 1024 RGBA32 mip chain uploaded as A8R8G8B8 against a plain
//   loop swizzling the same texels into the same levels.

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D/D3DXAssembler.h"
#include "PlatformLayers/Direct3D/Tests/D3D9Model.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/D3D/D3D9Combiners.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kDraws = 2000;

// The model, the device on top of it and two variants of each state. Index 0 and index 1 of the
// three arrays are used together, and match k = 0 and k = 1 in BM_FrameAsPlainLayerCalls.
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
        // The model goes in before the device is made, so that the device's layer calls land on
        // it.
        model.Install();
        device = static_cast<GfxDeviceD3D9*>(CreateGfxDeviceD3D9());
        model.state.journalOn = false;
        GfxBlendState alpha;
        alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
        alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        // The default state stands for opaque drawing, which the plain loop writes as ONE and ZERO
        // with blending off; the second is ordinary alpha blending.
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

// Built on first use and never deleted, so no destructor runs at exit. The benchmarks share this
// one device and model, and state set by one is still there for the next.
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
            // Draws 0 to 3 use index 0, draws 4 to 7 index 1, and so on: 500 runs in 2,000 draws.
            // The last run uses index 1, so the next frame begins with a change too. Fog and
            // colour stay the same throughout, which leaves them for the filter to drop.
            const int k = (i / 4) & 1; // a state change every four draws
            f.device->SetBlendState(f.blend[k], 0);
            f.device->SetRasterState(f.raster[k]);
            f.device->SetDepthState(f.depth[k]);
            f.device->EnableFog(fog);
            f.device->SetColor(color);
            // Brings the state up to date for a draw, but no draw follows, so only state handling
            // is timed.
            f.device->PrepareForDraw(false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_FrameThroughDevice);

void BM_FrameAsPlainLayerCalls(benchmark::State& state)
{
    // Called for its side effect: the model must be installed before GetD3DDevice is asked for the
    // device.
    Frame& f = GetFrame();
    IDirect3DDevice9* d = GetD3DDevice();
    const float color[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const int k = (i / 4) & 1;
            // Ten render states and one shader constant go out on each draw, changed or not, which
            // makes 22,000 calls a frame.
            d->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, uint32_t(k));
            d->SetRenderState(D3DRS_SRCBLEND, k ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
            d->SetRenderState(D3DRS_DESTBLEND, k ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
            d->SetRenderState(D3DRS_CULLMODE, k ? D3DCULL_CW : D3DCULL_CCW);
            // Inverted because index 1 is the state without depth writes.
            d->SetRenderState(D3DRS_ZWRITEENABLE, uint32_t(1 - k));
            d->SetRenderState(D3DRS_FOGENABLE, 1);
            d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
            // The same white as the float colour, with each 1.0 packed as 0xFF.
            d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
            d->SetPixelShaderConstantF(4, color, 1);
        }
    }
    (void)f;
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_FrameAsPlainLayerCalls);

// Tries 8 ops with 3 scales, so it gives at most 24 texts. Both text benchmarks build their list
// here, before timing starts, and so work on the same input.
std::vector<std::string> CombinerTexts()
{
    std::vector<std::string> texts;
    for (uint32_t op = 0; op < 8; ++op)
        for (uint32_t scale : {1u, 2u, 4u})
        {
            // With op 1 and scale 2 the first word is 0x02010103; the second is 0x01010002 for
            // every combination.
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
            // Null again for each text, so one that yields no shader is skipped and an already
            // released buffer is not touched twice.
            ID3DXBuffer* shader = nullptr;
            D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, 0, &shader, nullptr);
            if (shader)
            {
                bytes += shader->GetBufferSize();
                shader->Release();
            }
        }
    // Using the total keeps the compiler from treating the work as dead.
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
                // The cast matters: isspace is undefined for a negative char.
                if (std::isspace(static_cast<unsigned char>(c)) || c == ',')
                {
                    // A comma followed by a space ends only one word, because the second separator
                    // finds nothing collected. "mov r0, c1" followed by a newline gives three
                    // words.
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
const int kQuads = 10000;
// Position, colour and one UV set: 24 bytes a vertex.
const uint32_t kQuadMask = kShaderChannelsVertex | kShaderChannelsColor | kShaderChannelsTexCoord0;

// 40,000 vertices of 24 bytes, 960,000 bytes in all. The 24 must agree with the channels in
// kQuadMask, since the whole block is copied into a chunk sized from that mask.
std::vector<uint8_t> QuadBytes()
{
    std::vector<uint8_t> bytes(size_t(kQuads) * 4 * 24);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    return bytes;
}

void BM_DynamicQuadsThroughDevice(benchmark::State& state)
{
    Frame& f = GetFrame();
    const std::vector<uint8_t> bytes = QuadBytes();
    DynamicVBO& dynamic = f.device->GetDynamicVBO();
    VertexChannelBindings channels;
    for (auto _ : state)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        // The chunk's memory is written only between GetChunk and ReleaseChunk, and drawn after
        // the release. The released vertex count equals the requested one, and without a chunk all
        // three steps are skipped.
        if (dynamic.GetChunk(kQuadMask, kQuads * 4, 0, 2, &vertices, &indices))
        {
            std::memcpy(vertices, bytes.data(), bytes.size());
            dynamic.ReleaseChunk(kQuads * 4, 0);
            dynamic.DrawChunk(channels);
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_DynamicQuadsThroughDevice);

void BM_DynamicQuadsAsPlainCopy(benchmark::State& state)
{
    Frame& f = GetFrame();
    const std::vector<uint8_t> bytes = QuadBytes();
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Direct3D 9 allows a discard lock only on a dynamic buffer, and a dynamic buffer cannot live
    // in the managed pool, hence these flags and the default pool. Creation stays outside the
    // timing.
    GetD3DDevice()->CreateVertexBuffer(uint32_t(bytes.size()), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                       D3DPOOL_DEFAULT, &buffer, nullptr);
    for (auto _ : state)
    {
        void* data = nullptr;
        // Discard gives up the old contents, which suits a loop that rewrites the whole buffer.
        if (!D3DFailed(buffer->Lock(0, uint32_t(bytes.size()), &data, D3DLOCK_DISCARD)))
        {
            std::memcpy(data, bytes.data(), bytes.size());
            buffer->Unlock();
        }
    }
    (void)f;
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_DynamicQuadsAsPlainCopy);

const int kTextureSize = 1024;

std::vector<uint8_t> MipChainTexels()
{
    std::vector<uint8_t> texels(size_t(CalculateImageMipMapSize(kTextureSize, kTextureSize, kTexFormatRGBA32)));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i * 13);
    return texels;
}

// For a side of 1024 this is 11 levels, down to 1 x 1.
int MipCount()
{
    return CalculateMipMapCount3D(kTextureSize, kTextureSize, 1);
}

void BM_MipChainUploadThroughDevice(benchmark::State& state)
{
    Frame& f = GetFrame();
    // Set before the first upload, so that mip maps are allowed and 1024 lies within the size
    // limit. The caps are global and keep these values afterwards.
    GetGraphicsCaps().d3d9.d3dcaps.TextureCaps |= D3DPTEXTURECAPS_MIPMAP;
    GetGraphicsCaps().maxTextureSize = 4096;
    const std::vector<uint8_t> texels = MipChainTexels();
    // The first upload makes the texture; the measured ones refill it.
    f.device->UploadTexture2D(TextureID(77), 2, texels.data(), int(texels.size()), kTextureSize, kTextureSize,
                              kTexFormatRGBA32, MipCount(), 0, 0, 0, 0);
    for (auto _ : state)
        f.device->UploadTexture2D(TextureID(77), 2, texels.data(), int(texels.size()), kTextureSize, kTextureSize,
                                  kTexFormatRGBA32, MipCount(), 0, 0, 0, 0);
    state.SetBytesProcessed(state.iterations() * int64_t(texels.size()));
}
BENCHMARK(BM_MipChainUploadThroughDevice);

void BM_MipChainAsPlainSwizzle(benchmark::State& state)
{
    Frame& f = GetFrame();
    const std::vector<uint8_t> texels = MipChainTexels();
    IDirect3DTexture9* texture = nullptr;
    // A managed texture can be locked without being dynamic. It is made once, as the device's
    // texture is, so the loop measures refilling only.
    GetD3DDevice()->CreateTexture(kTextureSize, kTextureSize, uint32_t(MipCount()), 0, D3DFMT_A8R8G8B8,
                                  D3DPOOL_MANAGED, &texture, nullptr);
    for (auto _ : state)
    {
        // Runs on through the whole chain without a reset between levels, because the levels are
        // packed one after another.
        const uint8_t* in = texels.data();
        int size = kTextureSize;
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level)
        {
            D3DLOCKED_RECT locked;
            // Stops the whole chain rather than one level: a skipped level would leave the input
            // pointer behind, and later levels would read the wrong texels.
            if (D3DFailed(texture->LockRect(level, &locked, nullptr, 0)))
                break;
            for (int y = 0; y < size; ++y)
            {
                // Steps by the locked pitch, as a row in the texture may be longer than 4 * size
                // bytes.
                uint8_t* out = static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
                for (int x = 0; x < size; ++x, in += 4, out += 4)
                {
                    // A8R8G8B8 is a little-endian 32-bit value, so blue comes first in memory. The
                    // first texel, bytes 0, 13, 26, 39, is stored as 26, 13, 0, 39.
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                }
            }
            texture->UnlockRect(level);
            size = size > 1 ? size / 2 : 1;
        }
    }
    (void)f;
    state.SetBytesProcessed(state.iterations() * int64_t(texels.size()));
}
BENCHMARK(BM_MipChainAsPlainSwizzle);
} // namespace

BENCHMARK_MAIN();
