// The Direct3D 11 container checksum against OpenSSL's MD5 (EVP_md5: the
// same compression function, standard padding) over 4 KB to 1 MB, and a
// draw's update of unchanged built-in constants (writes with change
// detection, then the per-draw flush) against a plain memcmp of the same
// bytes.

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"

namespace
{
std::vector<uint8_t> Data(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 131 + 7);
    return v;
}

void BM_ContainerChecksum(benchmark::State& state)
{
    const std::vector<uint8_t> data = Data(size_t(state.range(0)));
    uint8_t out[16];
    for (auto _ : state)
    {
        ComputeContainerChecksum(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainerChecksum)->RangeMultiplier(4)->Range(4 << 10, 1 << 20);

void BM_OpenSSLMD5(benchmark::State& state)
{
    const std::vector<uint8_t> data = Data(size_t(state.range(0)));
    uint8_t out[16];
    unsigned int outSize = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const EVP_MD* md5 = EVP_md5();
    for (auto _ : state)
    {
        EVP_DigestInit_ex(ctx, md5, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, out, &outSize);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSSLMD5)->RangeMultiplier(4)->Range(4 << 10, 1 << 20);

// The built-ins of one draw: four matrices and eight vectors (320 bytes) in
// one buffer bound to the vertex and pixel stages, all unchanged.
constexpr int kBuiltinBytes = 320;

void BM_UnchangedBuiltinsUpdate(benchmark::State& state)
{
    D3D11Journal journal;
    ID3D11Device device(&journal);
    ID3D11DeviceContext context(&journal);
    ConstantBuffersD3D11 buffers(&device, &context);
    buffers.Create(1, kBuiltinBytes);
    buffers.SetBinding(1, kCBShaderVertex, 0, kBuiltinBytes);
    buffers.SetBinding(1, kCBShaderPixel, 0, kBuiltinBytes);
    const std::vector<uint8_t> values = Data(kBuiltinBytes);
    buffers.SetConstant(0, 0, values.data(), kBuiltinBytes);
    buffers.Update();
    journal.Clear();
    for (auto _ : state)
    {
        for (int m = 0; m < 4; ++m)
            buffers.SetConstantByName(1, 64 * m, values.data() + 64 * m, 64);
        for (int v = 0; v < 8; ++v)
            buffers.SetConstantByName(1, 256 + 8 * v, values.data() + 256 + 8 * v, 8);
        buffers.Update();
    }
    if (!journal.Lines().empty())
        state.SkipWithError("unchanged values reached the API");
}
BENCHMARK(BM_UnchangedBuiltinsUpdate);

void BM_PlainMemcmpOfBuiltins(benchmark::State& state)
{
    const std::vector<uint8_t> stored = Data(kBuiltinBytes);
    const std::vector<uint8_t> values = Data(kBuiltinBytes);
    for (auto _ : state)
    {
        int r = 0;
        for (int m = 0; m < 4; ++m)
            r |= std::memcmp(stored.data() + 64 * m, values.data() + 64 * m, 64);
        for (int v = 0; v < 8; ++v)
            r |= std::memcmp(stored.data() + 256 + 8 * v, values.data() + 256 + 8 * v, 8);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMemcmpOfBuiltins);
} // namespace

BENCHMARK_MAIN();
