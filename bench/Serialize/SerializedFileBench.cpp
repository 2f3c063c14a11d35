// Opening a serialized file of 100,000 objects and reading every object,
// against reading the same bytes with read(2) in blocks of the file's cache
// block size. Goal: the file within 3x of the raw read.
//
// The objects are StoredProbe records (an int, a 96-byte text, a reference),
// read into one reused object so that the figure is the file's own cost
// (metadata parse, table search, block cache, streamed transfer), plus a
// variant that produces and destroys a fresh object per entry.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
enum { kObjectCount = 100000 };

const std::string& BenchFile()
{
    static std::string s_Path = [] {
        ResetRegistryWithStoredProbe();
        const char* tmp = getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavio_bench_100k.assets";
        SerializedFileWriter writer;
        writer.AddExternal("sharedassets0.assets");
        writer.MapReference(-2, 1, 7);
        StoredProbe probe(kMemBaseObject, kCreateObjectDefault);
        probe.m_Text.assign(96, 'x');
        probe.m_Ref = PPtr<Object>(-2);
        for (int i = 1; i <= kObjectCount; ++i)
        {
            probe.m_Value = i;
            writer.AddObject(i, probe);
        }
        if (!writer.WriteToFile(path))
            abort();
        return path;
    }();
    return s_Path;
}

void BM_ReadWithReadSyscall(benchmark::State& state)
{
    const std::string& path = BenchFile();
    std::vector<char> buffer(kSerializedFileCacheBlockSize);
    size_t total = 0;
    for (auto _ : state)
    {
        int fd = open(path.c_str(), O_RDONLY);
        ssize_t n;
        total = 0;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0)
            total += size_t(n);
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_ReadWithReadSyscall)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadAllObjects(benchmark::State& state)
{
    const std::string& path = BenchFile();
    StoredProbe probe(kMemBaseObject, kCreateObjectDefault);
    for (auto _ : state)
    {
        SerializedFile file;
        if (!file.OpenFromFile(path, nullptr, kSerializedFileCacheBlockSize, 2, 0, 0))
            abort();
        Object* target = &probe;
        for (const SerializedObjectInfo& info : file.GetObjects())
            file.ReadStoredObject(PathID(info.pathID), 0, kCreateObjectDefault, true, nullptr, nullptr, target);
        benchmark::DoNotOptimize(probe.m_Value);
    }
    if (probe.m_Value != kObjectCount)
        abort();
}
BENCHMARK(BM_OpenAndReadAllObjects)->Unit(benchmark::kMillisecond);

void BM_OpenAndProduceAllObjects(benchmark::State& state)
{
    const std::string& path = BenchFile();
    for (auto _ : state)
    {
        SerializedFile file;
        if (!file.OpenFromFile(path, nullptr, kSerializedFileCacheBlockSize, 2, 0, 0))
            abort();
        for (const SerializedObjectInfo& info : file.GetObjects())
        {
            Object* object = nullptr;
            file.ReadStoredObject(PathID(info.pathID), 0, kCreateObjectDefault, false, nullptr, nullptr, object);
            Object::Delete(object);
        }
    }
}
BENCHMARK(BM_OpenAndProduceAllObjects)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
