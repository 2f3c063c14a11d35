// Reading serialized data from memory: bulk float arrays and many small
// objects through StreamedBinaryRead, against memcpy of the same bytes, and
// SafeBinaryRead against StreamedBinaryRead on the same data.
//
// Goals: bulk arrays at least 50% of memcpy bandwidth; SafeBinaryRead within
// 4x of StreamedBinaryRead.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
// Builds three serialized byte buffers in memory and times how fast they are copied or read back
// into objects. The Transfer methods set the stored layout for writing as well as reading, so the
// order of their calls is the format. Each data function fills its buffer on the first call and
// returns the same bytes afterwards. The Memcpy, Streamed and Safe templates take such a buffer,
// finish their set-up before the timed loop, handle the whole buffer once per iteration and report
// throughput from its size. Streamed needs the type that wrote the bytes, while Safe can read into
// another type through the writer's type tree.
struct FloatArrays
{
    std::vector<std::vector<float>> m_Arrays;
    static const char* GetTypeString() { return "FloatArrays"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Arrays, "m_Arrays");
    }
};

struct SmallObject
{
    SInt32 m_Id = 0;
    float m_Weight = 0;
    Vector3f m_Position = Vector3f(0, 0, 0);
    UInt8 m_Flags = 0;
    static const char* GetTypeString() { return "SmallObject"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "m_Id");
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Flags, "m_Flags");
        // Follows the one-byte m_Flags, so that whatever is stored next starts at an aligned
        // offset. SmallObjectV1 needs the same call in the same place, or the two layouts would
        // differ by more than m_Extra.
        transfer.Align();
    }
};

struct SmallObjects
{
    std::vector<SmallObject> m_Objects;
    static const char* GetTypeString() { return "SmallObjects"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Objects, "m_Objects");
    }
};

// An older layout of SmallObject with one more field: reading it into
// SmallObject takes the field-by-field path of SafeBinaryRead.
struct SmallObjectV1
{
    SInt32 m_Id = 0;
    float m_Weight = 0;
    Vector3f m_Position = Vector3f(0, 0, 0);
    UInt8 m_Flags = 0;
    SInt32 m_Extra = 0;
    // The same type name as SmallObject, as SmallObjectsV1 shares the name of SmallObjects. The
    // stored tree and the reading type thus differ in the m_Extra field, not in what the types are
    // called.
    static const char* GetTypeString() { return "SmallObject"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "m_Id");
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Align();
        transfer.Transfer(m_Extra, "m_Extra");
    }
};

struct SmallObjectsV1
{
    std::vector<SmallObjectV1> m_Objects;
    static const char* GetTypeString() { return "SmallObjects"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Objects, "m_Objects");
    }
};

const size_t kFloatBytes = 100u << 20; // 100 MB of floats
const size_t kArrayCount = 100;
const size_t kSmallObjectCount = 1000000;

// The buffer is made inside the static's initializer, so the cost falls on the first caller,
// before its timed loop starts. The source arrays are freed when the lambda returns and just the
// bytes stay until exit.
const std::vector<UInt8>& FloatData()
{
    static std::vector<UInt8> s_Bytes = [] {
        FloatArrays arrays;
        arrays.m_Arrays.resize(kArrayCount);
        for (size_t i = 0; i < kArrayCount; ++i)
        {
            // 104,857,600 bytes over 100 arrays is 1,048,576 bytes each, or 262,144 floats. The
            // array size fields come on top, so the buffer is slightly larger than kFloatBytes.
            arrays.m_Arrays[i].resize(kFloatBytes / kArrayCount / sizeof(float));
            for (size_t j = 0; j < arrays.m_Arrays[i].size(); ++j)
                arrays.m_Arrays[i][j] = float(i + j);
        }
        return WriteToBytes(arrays);
    }();
    return s_Bytes;
}

const std::vector<UInt8>& SmallData()
{
    static std::vector<UInt8> s_Bytes = [] {
        SmallObjects objects;
        objects.m_Objects.resize(kSmallObjectCount);
        for (size_t i = 0; i < kSmallObjectCount; ++i)
        {
            objects.m_Objects[i].m_Id = SInt32(i);
            objects.m_Objects[i].m_Weight = float(i) * 0.5f;
            objects.m_Objects[i].m_Position = Vector3f(float(i), 1, 2);
            // Keeps the low eight bits of the index: object 255 stores 255 and object 256 starts
            // again at 0.
            objects.m_Objects[i].m_Flags = UInt8(i);
        }
        return WriteToBytes(objects);
    }();
    return s_Bytes;
}

const std::vector<UInt8>& SmallDataV1()
{
    static std::vector<UInt8> s_Bytes = [] {
        SmallObjectsV1 objects;
        objects.m_Objects.resize(kSmallObjectCount);
        // Setting the id is enough here: the other fields keep their defaults and still take up
        // their full space in the stored bytes.
        for (size_t i = 0; i < kSmallObjectCount; ++i)
            objects.m_Objects[i].m_Id = SInt32(i);
        return WriteToBytes(objects);
    }();
    return s_Bytes;
}

void Memcpy(benchmark::State& state, const std::vector<UInt8>& source)
{
    // The vector zero-fills its memory here, so the pages have been written once before timing
    // starts.
    std::vector<UInt8> destination(source.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the copied bytes as observed, so it can't drop the memcpy whose
        // result is not read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

template <class T>
void Streamed(benchmark::State& state, const std::vector<UInt8>& bytes)
{
    // Lives outside the loop, so each iteration reads over the result of the one before, and
    // constructing and destroying the object are not timed.
    T object;
    for (auto _ : state)
    {
        ReadFromBytes<false>(bytes, object);
        benchmark::DoNotOptimize(&object);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Reads data stored under the layout of S into a T.
template <class T, class S = T>
void Safe(benchmark::State& state, const std::vector<UInt8>& bytes)
{
    T object;
    S stored;
    TypeTree tree;
    // The tree comes from a default-constructed S whose vectors are empty, so it describes the
    // layout and not the data. It is built once, untimed. The bytes must have been written from an
    // S, since the tree is what tells the reader where each stored field lies.
    BuildTypeTree(stored, tree);
    for (auto _ : state)
    {
        SafeReadFromBytes(bytes, tree, object);
        benchmark::DoNotOptimize(&object);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_MemcpyFloatArrays(benchmark::State& state) { Memcpy(state, FloatData()); }
void BM_StreamedFloatArrays(benchmark::State& state) { Streamed<FloatArrays>(state, FloatData()); }
void BM_SafeFloatArrays(benchmark::State& state) { Safe<FloatArrays>(state, FloatData()); }
void BM_MemcpySmallObjects(benchmark::State& state) { Memcpy(state, SmallData()); }
void BM_StreamedSmallObjects(benchmark::State& state) { Streamed<SmallObjects>(state, SmallData()); }
void BM_SafeSmallObjects(benchmark::State& state) { Safe<SmallObjects>(state, SmallData()); }
// Reads the V1 bytes into the type that wrote them, which gives BM_SafeSmallObjectsFromV1 a
// streamed baseline on an identical buffer.
void BM_StreamedSmallObjectsV1(benchmark::State& state) { Streamed<SmallObjectsV1>(state, SmallDataV1()); }
void BM_SafeSmallObjectsFromV1(benchmark::State& state) { Safe<SmallObjects, SmallObjectsV1>(state, SmallDataV1()); }
}

BENCHMARK(BM_MemcpyFloatArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedFloatArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeFloatArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedSmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeSmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedSmallObjectsV1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeSmallObjectsFromV1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
