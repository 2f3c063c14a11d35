// The animation runtime's hot loops beside their peers, in one binary:
// - CRC32OfString against zlib's crc32 over the same texts (names of 8 and
//   24 bytes, a 64-byte path, a 1 KB text), the length found by strlen in both;
// - LocalToGlobal on skeletons of 64 and 256 nodes against the same
//   composition written over Eigen's vector and quaternion types;
// - ValueArrayBlend (two sources) and the layer blend (override and additive,
//   weight one half) over 4,096 poses of 64 transforms each (64 positions,
//   rotations and scales a pose), against a memcpy of the same bytes.
// Each reports bytes or items a second; compare the pairs side by side.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/Skeleton.h"
#include "Runtime/Animator/Core/ValueArray.h"

namespace
{
// ---- name hash --------------------------------------------------------------

const std::string& Text(int length)
{
    // One slot for each length, so lengths must stay below 2048. The vector is never resized,
    // which keeps the returned references valid. A text is built on first use from letters seven
    // apart (a, h, o, v, c and so on) and holds no zero byte, so strlen finds its full length.
    static std::vector<std::string> s_Texts(2048);
    std::string& text = s_Texts[size_t(length)];
    if (text.empty())
        for (int i = 0; i < length; ++i)
            text.push_back(char('a' + (i * 7) % 26));
    return text;
}

void BM_CRC32OfString(benchmark::State& state)
{
    // Fetched before the timed loop, so building the text is not measured.
    const std::string& text = Text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32OfString(text.c_str()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32OfString)->Arg(8)->Arg(24)->Arg(64)->Arg(1024);

void BM_CRC32_Zlib(benchmark::State& state)
{
    const std::string& text = Text(int(state.range(0)));
    for (auto _ : state)
    {
        const char* c = text.c_str();
        // Without DoNotOptimize the unused checksum could let the compiler drop the whole call.
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(c), uInt(std::strlen(c))));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32_Zlib)->Arg(8)->Arg(24)->Arg(64)->Arg(1024);

// ---- local to global --------------------------------------------------------

struct Hierarchy
{
    LabelledBlobAllocator allocator {kMemAnimation};
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    std::vector<int> parents;
    std::vector<Eigen::Vector3f> t, s, globalT, globalS;
    std::vector<Eigen::Quaternionf> q, globalQ;

    explicit Hierarchy(int count)
    {
        // The fixed seed gives both local-to-global benchmarks the same tree and the same pose for
        // a given node count.
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> d(-1, 1);
        skeleton = CreateSkeleton(UInt32(count), 0, allocator);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        for (int i = 0; i < count; ++i)
        {
            // A parent is drawn from the nodes before its child, so node 1 always hangs from node
            // 0. One forward pass can therefore compose the whole tree, as each parent is finished
            // before its children.
            const int parent = i == 0 ? -1 : int(gen() % unsigned(i));
            skeleton->m_Node[i].m_ParentId = parent;
            parents.push_back(parent);
            // C++ leaves open the order in which these arguments are drawn, so compilers may
            // produce different poses. The Eigen copies are taken from the finished values and
            // match in any case.
            const float4 translation(d(gen), d(gen), d(gen), 0);
            const float4 rotation = QuatNormalize(float4(d(gen), d(gen), d(gen), d(gen)));
            // Each factor lies between 0.9 and 1.1, so products down a chain of parents stay
            // moderate.
            const float4 scale(1 + 0.1f * d(gen), 1 + 0.1f * d(gen), 1 + 0.1f * d(gen), 1);
            local->m_X[i] = xform(translation, rotation, scale);
            t.emplace_back(translation.x, translation.y, translation.z);
            // Eigen's constructor takes w first, while float4 keeps it last.
            q.emplace_back(rotation.w, rotation.x, rotation.y, rotation.z);
            s.emplace_back(scale.x, scale.y, scale.z);
        }
        // The copies only give the result arrays their size, so the timed loop allocates nothing.
        globalT = t;
        globalQ = q;
        globalS = s;
    }
    ~Hierarchy()
    {
        // The poses are released before the skeleton they were created from, through the allocator
        // that made them.
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(local, allocator);
        DestroySkeleton(skeleton, allocator);
    }
};

void BM_LocalToGlobal(benchmark::State& state)
{
    Hierarchy h(int(state.range(0)));
    for (auto _ : state)
    {
        LocalToGlobal(*h.skeleton, *h.local, *h.global);
        // Makes the compiler treat the written pose as read, so the work of an iteration cannot be
        // removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocalToGlobal)->Arg(64)->Arg(256);

void BM_LocalToGlobal_Eigen(benchmark::State& state)
{
    Hierarchy h(int(state.range(0)));
    const size_t count = h.parents.size();
    for (auto _ : state)
    {
        // The root has no parent and is copied as it is. The loop must start at 1, because the
        // root's parent of -1 would turn into a huge index.
        h.globalT[0] = h.t[0];
        h.globalQ[0] = h.q[0];
        h.globalS[0] = h.s[0];
        for (size_t i = 1; i < count; ++i)
        {
            const size_t p = size_t(h.parents[i]);
            // The child's offset is scaled, then rotated, then moved by its parent: with the
            // parent at x = 10, a scale of 2 and no rotation, an offset of 3 lands at 16.
            h.globalT[i] = h.globalT[p] + h.globalQ[p] * h.globalS[p].cwiseProduct(h.t[i]);
            // Normalised at every node, so rounding errors do not build up along a chain.
            h.globalQ[i] = (h.globalQ[p] * h.q[i]).normalized();
            h.globalS[i] = h.globalS[p].cwiseProduct(h.s[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocalToGlobal_Eigen)->Arg(64)->Arg(256);

// ---- value array blends -----------------------------------------------------

constexpr int kPoses = 4096;
constexpr int kTransforms = 64;
// Three values of 16 bytes for each transform: 64 x 3 x 16 = 3072 bytes a pose, and 12,582,912 for
// all 4096 poses.
constexpr int64_t kPoseBytes = int64_t(kTransforms) * 3 * 16;

struct Poses
{
    ChainedBlockAllocator allocator {1 << 20};
    ValueArrayConstant* constant;
    ValueArrayMask* mask;
    std::vector<ValueArray*> a, b, out;
    std::vector<ValueArrayMask*> unwritten;

    Poses()
    {
        std::vector<UInt32> types;
        // Three entries for each transform, 192 in all, decide how many positions, rotations and
        // scales an array made from this constant holds.
        for (int i = 0; i < kTransforms; ++i)
            types.insert(types.end(), {kPositionType, kQuaternionType, kScaleType});
        constant = CreateValueArrayConstant(types.data(), UInt32(types.size()), allocator);
        mask = CreateValueArrayMask(*constant, allocator);
        // With every entry set, the blends have no masked-out values to skip.
        SetValueMask(*mask, true);
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> d(-1, 1);
        for (int p = 0; p < kPoses; ++p)
        {
            // The output arrays are filled as well, though the blends write to them: their memory
            // has then been touched before timing starts.
            for (std::vector<ValueArray*>* set : {&a, &b, &out})
            {
                ValueArray* values = CreateValueArray(*constant, allocator);
                for (int i = 0; i < kTransforms; ++i)
                {
                    values->m_PositionValues[i] = float4(d(gen), d(gen), d(gen), 0);
                    values->m_QuaternionValues[i] = QuatNormalize(float4(d(gen), d(gen), d(gen), d(gen)));
                    // Most scales of a skinned pose are 1; one in eight is not.
                    values->m_ScaleValues[i] =
                        i % 8 ? float4::Splat(1.0f) : float4(1 + 0.2f * d(gen), 1 + 0.2f * d(gen), 1, 1);
                }
                set->push_back(values);
            }
            unwritten.push_back(CreateValueArrayMask(*constant, allocator));
        }
    }
};
Poses& ThePoses()
{
    // Built on the first call and shared by the blend benchmarks, each of which calls this before
    // its timed loop.
    static Poses s_Poses;
    return s_Poses;
}

void BM_ValueArrayBlend(benchmark::State& state)
{
    Poses& poses = ThePoses();
    // The weights add up to 1.
    const float weights[2] = {0.3f, 0.7f};
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            const ValueArray* sources[2] = {poses.a[size_t(p)], poses.b[size_t(p)]};
            ValueArrayBlend(nullptr, *poses.out[size_t(p)], sources, weights, 2, poses.mask);
        }
        benchmark::ClobberMemory();
    }
    // Counts one pose's bytes for each blend, although two sources are read, so the rate can be
    // set beside the memcpy's, which also counts its bytes once.
    state.SetBytesProcessed(state.iterations() * kPoses * kPoseBytes);
}
BENCHMARK(BM_ValueArrayBlend)->Unit(benchmark::kMillisecond);

void LayerBlend(benchmark::State& state, bool additive)
{
    Poses& poses = ThePoses();
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            // The blend receives this mask as a writable argument, so it is set again before each
            // call. That cost is part of the measured time.
            SetValueMask(*poses.unwritten[size_t(p)], true);
            ValueArrayLayerBlend(*poses.a[size_t(p)], *poses.b[size_t(p)], *poses.mask, 0.5f, additive,
                                 *poses.out[size_t(p)], *poses.unwritten[size_t(p)]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPoses * kPoseBytes);
}
// The two wrappers fix the mode and give each run its own name in the report.
void BM_ValueArrayLayerBlend_Override(benchmark::State& state)
{
    LayerBlend(state, false);
}
BENCHMARK(BM_ValueArrayLayerBlend_Override)->Unit(benchmark::kMillisecond);
void BM_ValueArrayLayerBlend_Additive(benchmark::State& state)
{
    LayerBlend(state, true);
}
BENCHMARK(BM_ValueArrayLayerBlend_Additive)->Unit(benchmark::kMillisecond);

void BM_PoseBytes_Memcpy(benchmark::State& state)
{
    // Both buffers are filled on construction, so the first copy does not pay for fresh memory
    // pages. Each is one contiguous block of all poses.
    std::vector<uint8_t> from(size_t(kPoses * kPoseBytes), 1), to(size_t(kPoses * kPoseBytes));
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPoses * kPoseBytes);
}
BENCHMARK(BM_PoseBytes_Memcpy)->Unit(benchmark::kMillisecond);
} // namespace

// Supplies the main function that runs the benchmarks registered above.
BENCHMARK_MAIN();
