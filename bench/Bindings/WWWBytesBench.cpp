// WWW.bytes of a finished 16 MB "file://" download (a new managed array with
// the data copied in) against System.IO.File.ReadAllBytes of the same file in
// the same run, over the player started by the binding tests' host. Goal:
// within 1.5x of the file read. Items are bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
constexpr int kFileSize = 16 * 1024 * 1024;

void RunLoop(benchmark::State& state, const char* loop)
{
    if (!BindingTestHost::IsStarted())
    {
        state.SkipWithError(BindingTestHost::StartError().c_str());
        return;
    }
    for (auto _ : state)
    {
        const BindingTestHost::CallResult result = BindingTestHost::CallStatic("WWWBench.Loops", loop);
        if (result.Threw() || result.Int() != kFileSize)
        {
            state.SkipWithError((result.exceptionType + " " + result.exceptionMessage).c_str());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFileSize));
}

void BM_WWWBytesOfFinishedFileDownload(benchmark::State& state) { RunLoop(state, "WWWBytes"); }
void BM_FileReadAllBytes(benchmark::State& state) { RunLoop(state, "ReadAllBytes"); }
BENCHMARK(BM_WWWBytesOfFinishedFileDownload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReadAllBytes)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* temporary = std::getenv("TMPDIR");
    const std::string path = std::string(temporary && *temporary ? temporary : "/tmp") + "/www_bytes_bench.bin";
    std::vector<unsigned char> data(kFileSize);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131u);
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    else if (BindingTestHost::CallStatic("WWWBench.Loops", "Prepare", {path}).Int() != kFileSize)
        std::fprintf(stderr, "the download did not finish\n");
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    std::remove(path.c_str());
    benchmark::Shutdown();
    return 0;
}
