// Decoding a 50 MB LZMA web stream through the WebStream pipeline (feeder,
// 131,072-byte blocks, decoder thread, memory sink in 102,400-byte blocks)
// against the LZMA SDK decoding the same bytes in one call into one buffer.
// Goal: the pipeline within 1.1x of the one-call decode.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <lzma/LzmaDec.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"

namespace
{
const size_t kDataSize = 50u * 1024 * 1024;

// Text-like data: words from a small vocabulary in a pseudo-random order,
// so the LZMA stream is a few times smaller than the data, as game data is.
std::vector<uint8_t> MakeData()
{
    static const char* const words[] = {"transform", "mesh", "0.25", "material", "shader", "texture", "vertex", "1024", "m_Name",
                                        "position", "rotation", "scale", "-3.75", "child", "component", "animation"};
    std::vector<uint8_t> data;
    data.reserve(kDataSize);
    uint32_t seed = 12345;
    while (data.size() < kDataSize)
    {
        seed = seed * 1103515245u + 12345u;
        const char* word = words[(seed >> 16) % 16];
        while (*word && data.size() < kDataSize)
            data.push_back(uint8_t(*word++));
        if (data.size() < kDataSize)
            data.push_back((seed >> 8) % 11 == 0 ? '\n' : ' ');
        if ((seed >> 4) % 5 == 0 && data.size() + 4 <= kDataSize)
            for (int i = 0; i < 4; ++i)
                data.push_back(uint8_t(seed >> (i * 8)));
    }
    return data;
}

struct Fixture
{
    std::vector<uint8_t> stream;    // the web stream
    std::vector<uint8_t> lzma;      // its LZMA data region, as stored
    size_t regionSize = 0;
};

const Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        WebStreamWriterOptions options;
        options.compressed = true;
        options.lzmaLevel = 1;
        std::vector<WebStreamWriterFile> files = {{"CAB-data", MakeData()}};
        f.stream = WriteWebStream(files, options);
        AssetBundleFileHeader header;
        ParseStreamHeader(header, f.stream.data(), f.stream.data() + f.stream.size());
        f.lzma.assign(f.stream.begin() + header.headerSize, f.stream.end());
        f.regionSize = BuildWebStreamDataRegion(files).size();
        std::fprintf(stderr, "stream %zu bytes, data region %zu bytes\n", f.stream.size(), f.regionSize);
        return f;
    }();
    return fixture;
}

void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc s_Alloc = {Alloc, Free};

void BM_LzmaDecodeOneCall(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    for (auto _ : state)
    {
        // The output is allocated per decode, as the pipeline's blocks are.
        std::unique_ptr<uint8_t[]> out(new uint8_t[f.regionSize]);
        SizeT destLen = f.regionSize;
        SizeT srcLen = f.lzma.size() - 13;
        ELzmaStatus status;
        SRes result = LzmaDecode(out.get(), &destLen, f.lzma.data() + 13, &srcLen, f.lzma.data(), 5, LZMA_FINISH_END, &status, &s_Alloc);
        if (result != SZ_OK || destLen != f.regionSize)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.regionSize));
}

// The same into one buffer allocated once (its pages already touched): the
// decoder's own speed without the cost of fresh memory.
void BM_LzmaDecodeOneCallReusedOutput(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    std::vector<uint8_t> out(f.regionSize);
    for (auto _ : state)
    {
        SizeT destLen = out.size();
        SizeT srcLen = f.lzma.size() - 13;
        ELzmaStatus status;
        SRes result = LzmaDecode(out.data(), &destLen, f.lzma.data() + 13, &srcLen, f.lzma.data(), 5, LZMA_FINISH_END, &status, &s_Alloc);
        if (result != SZ_OK || destLen != out.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.regionSize));
}

void BM_WebStreamPipeline(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    for (auto _ : state)
    {
        WebStream* stream = new WebStream(nullptr, 0, 0);
        stream->Retain();
        stream->Feed(f.stream.data(), int(f.stream.size()), true);
        stream->WaitAndUpdate();
        if (stream->HasError() || !stream->IsDone() || stream->GetSink()->GetProcessedSize() != f.regionSize)
            state.SkipWithError("pipeline failed");
        stream->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.regionSize));
}
} // namespace

BENCHMARK(BM_LzmaDecodeOneCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LzmaDecodeOneCallReusedOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WebStreamPipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    RecordMainThreadID();
    InitializeMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
