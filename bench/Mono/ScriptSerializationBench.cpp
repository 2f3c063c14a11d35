// Script fields through the field commands against what the same work costs
// by hand: 10k instances of a 20-field script class written and read through
// TransferScriptInstance, against a plain loop of the runtime's field get and
// set calls for the same fields; and one float[1M] field written and read,
// against memcpy of its 4 MB.
//
// The runtime starts once, from a data folder the project's writer makes in
// the temporary folder, with the global managers naming the game assembly of
// the script serialization tests.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Tests/ScriptFieldsTestSupport.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
// Measures how fast script objects pass through the binary writer and reader, next to direct field
// calls and a plain copy. Start creates the managed objects once and holds them by pinned handles,
// and the benchmarks fetch their targets from those handles. Writing and reading use the same
// TransferScriptInstance call, with the stream type deciding the direction and one cache per class
// shared by all runs. The objects are shared too, so what a read or set benchmark stores is what
// later ones find.
constexpr int kInstances = 10000;
constexpr int kFloats = 1 << 20;

MonoClass* s_Bench = nullptr;
MonoClass* s_BigArray = nullptr;
MonoScriptCache s_BenchCache;
MonoScriptCache s_BigArrayCache;
// The handles are what keeps the instances alive, since no managed object refers to them; main
// frees them at the end.
std::vector<uint32_t> s_Handles;
std::vector<MonoClassField*> s_Fields;
uint32_t s_BigHandle = 0;

bool Start()
{
    if (!StartScriptingRuntimeWithGameAssemblies("ScriptSerializationBench_Data", {"SerializationScripts.dll"}).empty())
        return false;
    ScriptingTypeRegistry& types = GetMonoManager().GetScriptingTypeRegistry();
    s_Bench = types.GetClass("SerializationScripts.dll", "Game", "Bench");
    s_BigArray = types.GetClass("SerializationScripts.dll", "Game", "BigArray");
    if (!s_Bench || !s_BigArray)
        return false;
    // Each cache must name its class before the first transfer uses it. The field commands it
    // holds by the end are destroyed in main.
    s_BenchCache.klass = s_Bench;
    s_BigArrayCache.klass = s_BigArray;

    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    for (int i = 0; i < kInstances; ++i)
        s_Handles.push_back(Scripting::NewPinnedGCHandle(api.mono_object_new(api.mono_domain_get(), s_Bench)));
    // The runtime keeps its place in this pointer, which must start null; a null field ends the
    // walk. The fields are not filtered, so the get and set loops cover all that it returns.
    void* iterator = nullptr;
    while (MonoClassField* field = api.mono_class_get_fields(s_Bench, &iterator))
        s_Fields.push_back(field);
    MonoObject* big = api.mono_object_new(api.mono_domain_get(), s_BigArray);
    MonoArray* values = Scripting::NewArray(api.mono_get_single_class(), kFloats);
    float* data = static_cast<float*>(Scripting::GetArrayElementAddress(values, 4, 0));
    // Every value is exact, as the largest, 1,048,575, is well below the 2^24 up to which a float
    // holds all integers.
    for (int i = 0; i < kFloats; ++i)
        data[i] = float(i);
    // For a reference field the call takes the object itself, not the address of a variable
    // holding it. From here the array is reachable through its owner, so the one handle below
    // keeps both alive.
    api.mono_field_set_value(big, api.mono_class_get_field_from_name(s_BigArray, "values"), values);
    s_BigHandle = Scripting::NewPinnedGCHandle(big);
    return true;
}

// Starts from an empty vector each time, so the write benchmark also pays for growing the stream.
// Instances go out in s_Handles order, and the read benchmark must follow the same order to give
// each its own data back.
std::vector<UInt8> WriteAll()
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(provider);
    for (uint32_t handle : s_Handles)
        TransferScriptInstance(writer, Scripting::GetGCHandleTarget(handle), s_Bench, &s_BenchCache);
    writer.FinishWriting();
    return bytes;
}

void BM_Write10kInstancesOf20Fields(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state)
        size = WriteAll().size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_Write10kInstancesOf20Fields)->Unit(benchmark::kMillisecond);

void BM_Read10kInstancesOf20Fields(benchmark::State& state)
{
    const std::vector<UInt8> bytes = WriteAll();
    for (auto _ : state)
    {
        // A reader consumes its stream, so every pass needs a new one starting at byte 0; the
        // bytes themselves are written once, before timing.
        MemoryStreamReader provider(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(provider, 0, bytes.size());
        for (uint32_t handle : s_Handles)
            TransferScriptInstance(reader, Scripting::GetGCHandleTarget(handle), s_Bench, &s_BenchCache);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Read10kInstancesOf20Fields)->Unit(benchmark::kMillisecond);

// The same fields by the runtime's calls, out of and into one buffer.
template <bool kSet>
void FieldCallLoop(benchmark::State& state)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // Every field gets a fixed slot of 12 bytes: 10,000 instances of 20 fields need 2,400,000
    // bytes. A larger field would spill into the next slot, and the last one past the buffer. The
    // buffer starts zeroed, and the set loop stores those zeros in the shared instances.
    std::vector<UInt8> buffer(size_t(kInstances) * s_Fields.size() * 12);
    for (auto _ : state)
    {
        UInt8* cursor = buffer.data();
        for (uint32_t handle : s_Handles)
        {
            MonoObject* object = Scripting::GetGCHandleTarget(handle);
            for (MonoClassField* field : s_Fields)
            {
                if (kSet)
                    api.mono_field_set_value(object, field, cursor);
                else
                    api.mono_field_get_value(object, field, cursor);
                cursor += 12;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

// Reports no byte rate, so compare this loop and the set loop with the transfers by time per
// iteration.
void BM_FieldGetLoop10kInstancesOf20Fields(benchmark::State& state)
{
    FieldCallLoop<false>(state);
}
BENCHMARK(BM_FieldGetLoop10kInstancesOf20Fields)->Unit(benchmark::kMillisecond);

void BM_FieldSetLoop10kInstancesOf20Fields(benchmark::State& state)
{
    FieldCallLoop<true>(state);
}
BENCHMARK(BM_FieldSetLoop10kInstancesOf20Fields)->Unit(benchmark::kMillisecond);

// A writer over one buffer with large blocks, as a file writer has them (the
// memory stream's 256-byte blocks would measure the stream, not the fields).
class LargeBlockWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 1 << 20 };
    // Keeps only a pointer, so the vector must outlive the writer.
    explicit LargeBlockWriter(std::vector<UInt8>& data) : m_Data(&data) {}
    // Cuts the vector from whole blocks to the bytes written. The floats alone fill exactly four
    // blocks (4,194,304 bytes), so a single byte more opens a fifth, which is trimmed here.
    bool FinishWriting(size_t size) override
    {
        m_Data->resize(size);
        return true;
    }
    // Block 2 needs 3,145,728 bytes and begins at offset 2,097,152. Growing the vector can move
    // it, so pointers from an earlier lock must not be used after a later block is locked.
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override
    {
        const size_t needed = (block + 1) * kBlockSize;
        if (m_Data->size() < needed)
            m_Data->resize(needed);
        begin = m_Data->data() + block * kBlockSize;
        end = begin + kBlockSize;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "LargeBlocks"; }
    // Until FinishWriting has run, this can be the size rounded up to whole blocks.
    size_t GetDataSize() const override { return m_Data->size(); }
    UInt8* GetAddressOfMemory() override { return m_Data->data(); }

private:
    std::vector<UInt8>* m_Data;
};

// Kept between calls so that its capacity survives; after the first write, later ones of the same
// size need no new allocation.
std::vector<UInt8> s_BigBytes;

std::vector<UInt8>& WriteBig()
{
    std::vector<UInt8>& bytes = s_BigBytes;
    LargeBlockWriter provider(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(provider);
    TransferScriptInstance(writer, Scripting::GetGCHandleTarget(s_BigHandle), s_BigArray, &s_BigArrayCache);
    writer.FinishWriting();
    return bytes;
}

void BM_WriteFloatArray1M(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteBig().data());
    state.SetBytesProcessed(int64_t(state.iterations()) * kFloats * 4);
}
BENCHMARK(BM_WriteFloatArray1M)->Unit(benchmark::kMillisecond);

void BM_ReadFloatArray1M(benchmark::State& state)
{
    // This is a copy, so the reads do not depend on the shared buffer that WriteBig reuses.
    const std::vector<UInt8> bytes = WriteBig();
    for (auto _ : state)
    {
        MemoryStreamReader provider(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(provider, 0, bytes.size());
        TransferScriptInstance(reader, Scripting::GetGCHandleTarget(s_BigHandle), s_BigArray, &s_BigArrayCache);
    }
    // Counts only the float payload, as the write and memcpy benchmarks do, so the three rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFloats * 4);
}
BENCHMARK(BM_ReadFloatArray1M)->Unit(benchmark::kMillisecond);

void BM_MemcpyFloatArray1M(benchmark::State& state)
{
    // Both vectors are filled on construction, so their memory has been touched before the first
    // timed copy.
    std::vector<float> source(kFloats, 1.0f), destination(kFloats);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), size_t(kFloats) * 4);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFloats * 4);
}
BENCHMARK(BM_MemcpyFloatArray1M)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!Start())
    {
        std::fprintf(stderr, "bench_script_serialization: the scripting runtime did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Handles and command caches are released while the runtime is still up, and stopping it comes
    // last. The cache pointers are then cleared because the cache objects are static and live on
    // until the process exits.
    for (uint32_t handle : s_Handles)
        Scripting::FreeGCHandle(handle);
    Scripting::FreeGCHandle(s_BigHandle);
    DestroyScriptFieldCommandCache(s_BenchCache.serializationCommands);
    DestroyScriptFieldCommandCache(s_BigArrayCache.serializationCommands);
    s_BenchCache.serializationCommands = s_BigArrayCache.serializationCommands = nullptr;
    StopScriptingRuntimeWithGameAssemblies();
    return 0;
}
