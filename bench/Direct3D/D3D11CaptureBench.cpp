// A 1920 x 1080 capture's CPU side on the Direct3D 11 device (mapped BGRA
// staging rows written bottom row first with red and blue swapped) against a
// plain row-flip loop over the same bytes, in one binary. The staging copy
// itself belongs to the device and is not in this measure.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/D3D11/ReadbackD3D11.h"

namespace
{
constexpr int kWidth = 1920, kHeight = 1080;
constexpr uint32_t kPitch = 4 * kWidth + 64; // drivers pad their rows

std::vector<uint8_t> Mapped()
{
    std::vector<uint8_t> m(size_t(kPitch) * kHeight);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = uint8_t(i * 7);
    return m;
}

void BM_CaptureRowsBGRA(benchmark::State& state)
{
    const std::vector<uint8_t> mapped = Mapped();
    std::vector<uint8_t> out(size_t(4) * kWidth * kHeight);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(out.data());
        WriteCapturedRows(mapped.data(), kPitch, kWidth, kHeight, kReadbackBGRA, out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_CaptureRowsBGRA);

void BM_PlainRowFlip(benchmark::State& state)
{
    const std::vector<uint8_t> mapped = Mapped();
    std::vector<uint8_t> out(size_t(4) * kWidth * kHeight);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(out.data());
        for (int r = 0; r < kHeight; ++r)
            std::memcpy(out.data() + size_t(kHeight - 1 - r) * 4 * kWidth, mapped.data() + size_t(r) * kPitch,
                        size_t(4) * kWidth);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_PlainRowFlip);
} // namespace

BENCHMARK_MAIN();
