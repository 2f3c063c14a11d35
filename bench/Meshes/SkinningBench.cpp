// CPU skinning kernels against their peers, in vertices per second.
//
// 100,000 vertices, eight bones, seeded weights. Each kernel skins a stream
// of its own layout, as a mesh with those channels has it: P kernels 12-byte
// positions, PN kernels 24-byte position + normal records, PNT kernels
// 40-byte records with the tangent. P1 so reads a position and one index, PN2
// a position, a normal and a two-bone influence, PNT4 a whole record and a
// four-bone influence (40 + 32 + 40 = 112 bytes a vertex with the write).
// P1, PN2 and PNT4 run in the vector family (the widest instruction set the
// processor has, AVX alone and SSE2 alone), in the scalar family and as a plain Eigen
// loop over the same data (Eigen::Matrix4f blends, normalized()); the floor
// is a memcpy of the bytes a kernel reads, influences included. The other
// six kernels run in both families. Blend-shape deltas: ApplyBlendShapeDeltas
// with positions, normals and tangents over 100,000 deltas against a plain
// loop of the same additions.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMesh.h"

namespace
{
constexpr int kVertices = 100000;
constexpr int kStride = 40;
constexpr int kBones = 8;

int ComponentBytes(SkinKernelChannels channels)
{
    return channels == kSkinPositions ? 12 : channels == kSkinPositionsNormals ? 24 : 40;
}

// The streams of the three layouts (index: channels) and the influences.
struct SkinData
{
    std::vector<uint8_t> source[3];
    std::vector<uint8_t> destination[3];
    std::vector<int32_t> one = std::vector<int32_t>(kVertices);
    std::vector<BoneInfluence2> two = std::vector<BoneInfluence2>(kVertices);
    std::vector<BoneInfluence> four = std::vector<BoneInfluence>(kVertices);
    alignas(64) Matrix4x4f matrices[kBones];

    SkinData()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (Matrix4x4f& m : matrices)
            m.SetTRS(Vector3f(unit(random), unit(random), unit(random)),
                     Normalize(Quaternionf(unit(random), unit(random), unit(random), 1.0f)), Vector3f(1, 1, 1));
        for (int c = 0; c < 3; ++c)
        {
            source[c].resize(size_t(kVertices) * size_t(ComponentBytes(SkinKernelChannels(c))));
            destination[c].resize(source[c].size());
        }
        for (int v = 0; v < kVertices; ++v)
        {
            const float record[10] = {unit(random), unit(random), unit(random), 0, 0, 1, 1, 0, 0, 1};
            for (int c = 0; c < 3; ++c)
            {
                const size_t bytes = size_t(ComponentBytes(SkinKernelChannels(c)));
                std::memcpy(source[c].data() + size_t(v) * bytes, record, bytes);
            }
            one[size_t(v)] = bone(random);
            two[size_t(v)] = {{0.25f, 0.75f}, {bone(random), bone(random)}};
            for (int k = 0; k < 4; ++k)
            {
                four[size_t(v)].weight[k] = 0.25f;
                four[size_t(v)].boneIndex[k] = bone(random);
            }
        }
    }
    const void* Influences(int bones) const
    {
        return bones == 1 ? static_cast<const void*>(one.data())
                          : bones == 2 ? static_cast<const void*>(two.data()) : static_cast<const void*>(four.data());
    }
};

SkinData& Data()
{
    static SkinData s_Data;
    return s_Data;
}

int InfluenceBytes(int bones)
{
    return bones == 1 ? 4 : bones == 2 ? 16 : 32;
}

SkinKernelArguments Arguments(SkinData& d, int bones, SkinKernelChannels channels)
{
    const int stride = ComponentBytes(channels);
    return {d.source[channels].data(),
            d.destination[channels].data(),
            kVertices,
            d.matrices,
            d.Influences(bones),
            stride,
            stride,
            12,
            24};
}

void Report(benchmark::State& state, int bones, SkinKernelChannels channels)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices *
                            (2 * ComponentBytes(channels) + InfluenceBytes(bones)));
}

// The vector family in the widest instruction set present.
void BM_SkinVector(benchmark::State& state, int bones, SkinKernelChannels channels)
{
    const SkinKernelArguments a = Arguments(Data(), bones, channels);
    for (auto _ : state)
    {
        RunVectorSkinKernel(bones, channels, a);
        benchmark::ClobberMemory();
    }
    Report(state, bones, channels);
}

// The vector family in one instruction set (skipped where it is absent).
void BM_SkinVectorWith(benchmark::State& state, SkinVectorInstructions set, int bones, SkinKernelChannels channels)
{
    if (!HasSkinVectorInstructions(set))
    {
        state.SkipWithError("the processor lacks this instruction set");
        return;
    }
    const SkinKernelArguments a = Arguments(Data(), bones, channels);
    for (auto _ : state)
    {
        RunVectorSkinKernelWith(set, bones, channels, a);
        benchmark::ClobberMemory();
    }
    Report(state, bones, channels);
}

void BM_SkinScalar(benchmark::State& state, int bones, SkinKernelChannels channels)
{
    const SkinKernelArguments a = Arguments(Data(), bones, channels);
    for (auto _ : state)
    {
        RunScalarSkinKernel(bones, channels, a);
        benchmark::ClobberMemory();
    }
    Report(state, bones, channels);
}

// The same blend, transform and normalisation written plainly with Eigen.
template <int Bones, SkinKernelChannels Channels>
void BM_SkinEigen(benchmark::State& state)
{
    SkinData& d = Data();
    Eigen::Matrix4f bones[kBones];
    for (int b = 0; b < kBones; ++b)
        bones[b] = Eigen::Map<const Eigen::Matrix4f>(d.matrices[b].m_Data);
    const size_t stride = size_t(ComponentBytes(Channels));
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const float* in = reinterpret_cast<const float*>(d.source[Channels].data() + size_t(v) * stride);
            float* out = reinterpret_cast<float*>(d.destination[Channels].data() + size_t(v) * stride);
            Eigen::Matrix4f m;
            if constexpr (Bones == 1)
                m = bones[d.one[size_t(v)]];
            else if constexpr (Bones == 2)
                m = d.two[size_t(v)].weight[0] * bones[d.two[size_t(v)].boneIndex[0]] +
                    d.two[size_t(v)].weight[1] * bones[d.two[size_t(v)].boneIndex[1]];
            else
            {
                const BoneInfluence& in4 = d.four[size_t(v)];
                m = in4.weight[0] * bones[in4.boneIndex[0]] + in4.weight[1] * bones[in4.boneIndex[1]] +
                    in4.weight[2] * bones[in4.boneIndex[2]] + in4.weight[3] * bones[in4.boneIndex[3]];
            }
            const Eigen::Matrix3f r = m.topLeftCorner<3, 3>();
            Eigen::Map<Eigen::Vector3f> position(out);
            position = r * Eigen::Map<const Eigen::Vector3f>(in) + m.block<3, 1>(0, 3);
            if constexpr (Channels != kSkinPositions)
            {
                Eigen::Map<Eigen::Vector3f> normal(out + 3);
                normal = (r * Eigen::Map<const Eigen::Vector3f>(in + 3)).normalized();
            }
            if constexpr (Channels == kSkinPositionsNormalsTangents)
            {
                Eigen::Map<Eigen::Vector3f> tangent(out + 6);
                tangent = (r * Eigen::Map<const Eigen::Vector3f>(in + 6)).normalized();
                out[9] = in[9];
            }
        }
        benchmark::ClobberMemory();
    }
    Report(state, Bones, Channels);
}

// The floor: a memcpy of the bytes a kernel reads (its source components and
// influences), which moves a little more memory than the kernel's reads and
// writes together (P1 32 bytes a vertex against 28, PN2 80 against 64, PNT4
// 144 against 112). Its bytes_per_second counts the copy's reads and writes.
template <int Bones, SkinKernelChannels Channels>
void BM_SkinCopy(benchmark::State& state)
{
    const size_t bytes = size_t(kVertices) * size_t(ComponentBytes(Channels) + InfluenceBytes(Bones));
    std::vector<uint8_t> from(bytes), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * bytes));
}

#define KAVIO_SKIN_BENCH(Bones, Channels, Label)                                                                       \
    BENCHMARK_CAPTURE(BM_SkinVector, Label, Bones, Channels)->Name("Skin" Label "/vector");                            \
    BENCHMARK_CAPTURE(BM_SkinVectorWith, Label, kSkinVectorAVX, Bones, Channels)->Name("Skin" Label "/vector-avx");    \
    BENCHMARK_CAPTURE(BM_SkinVectorWith, Label, kSkinVectorSSE2, Bones, Channels)->Name("Skin" Label "/vector-sse2");  \
    BENCHMARK_CAPTURE(BM_SkinScalar, Label, Bones, Channels)->Name("Skin" Label "/scalar");                            \
    BENCHMARK(BM_SkinEigen<Bones, Channels>)->Name("Skin" Label "/eigen");                                             \
    BENCHMARK(BM_SkinCopy<Bones, Channels>)->Name("Skin" Label "/memcpy");
#define KAVIO_SKIN_BENCH_FAMILIES(Bones, Channels, Label)                                                              \
    BENCHMARK_CAPTURE(BM_SkinVector, Label, Bones, Channels)->Name("Skin" Label "/vector");                            \
    BENCHMARK_CAPTURE(BM_SkinVectorWith, Label, kSkinVectorAVX, Bones, Channels)->Name("Skin" Label "/vector-avx");    \
    BENCHMARK_CAPTURE(BM_SkinVectorWith, Label, kSkinVectorSSE2, Bones, Channels)->Name("Skin" Label "/vector-sse2");  \
    BENCHMARK_CAPTURE(BM_SkinScalar, Label, Bones, Channels)->Name("Skin" Label "/scalar");

KAVIO_SKIN_BENCH(1, kSkinPositions, "P1")
KAVIO_SKIN_BENCH(2, kSkinPositionsNormals, "PN2")
KAVIO_SKIN_BENCH(4, kSkinPositionsNormalsTangents, "PNT4")
KAVIO_SKIN_BENCH_FAMILIES(2, kSkinPositions, "P2")
KAVIO_SKIN_BENCH_FAMILIES(4, kSkinPositions, "P4")
KAVIO_SKIN_BENCH_FAMILIES(1, kSkinPositionsNormals, "PN1")
KAVIO_SKIN_BENCH_FAMILIES(4, kSkinPositionsNormals, "PN4")
KAVIO_SKIN_BENCH_FAMILIES(1, kSkinPositionsNormalsTangents, "PNT1")
KAVIO_SKIN_BENCH_FAMILIES(2, kSkinPositionsNormalsTangents, "PNT2")

struct DeltaData
{
    std::vector<BlendShapeVertex> deltas = std::vector<BlendShapeVertex>(kVertices);
    std::vector<uint8_t> vertices = std::vector<uint8_t>(size_t(kVertices) * kStride);
    DeltaData()
    {
        for (int i = 0; i < kVertices; ++i)
        {
            deltas[size_t(i)].vertex = Vector3f(0.001f, 0, 0);
            deltas[size_t(i)].normal = Vector3f(0, 0.001f, 0);
            deltas[size_t(i)].tangent = Vector3f(0, 0, 0.001f);
            deltas[size_t(i)].index = uint32_t((i * 7919) % kVertices);
        }
    }
};

void BM_BlendShapeDeltas(benchmark::State& state)
{
    static DeltaData d;
    for (auto _ : state)
    {
        ApplyBlendShapeDeltas(kBlendShapePositionsNormalsTangents, d.deltas.data(), kVertices, 0.5f, 12, 24, kStride,
                              kVertices, d.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_BlendShapeDeltas)->Name("BlendShapeDeltas/kernel");

void BM_BlendShapeDeltasPlain(benchmark::State& state)
{
    static DeltaData d;
    for (auto _ : state)
    {
        for (const BlendShapeVertex& delta : d.deltas)
        {
            float* v = reinterpret_cast<float*>(d.vertices.data() + size_t(delta.index) * kStride);
            for (int k = 0; k < 3; ++k)
            {
                v[k] += 0.5f * delta.vertex[k];
                v[3 + k] += 0.5f * delta.normal[k];
                v[6 + k] += 0.5f * delta.tangent[k];
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_BlendShapeDeltasPlain)->Name("BlendShapeDeltas/plain");
} // namespace
BENCHMARK_MAIN();
