// The avatar evaluation's costs beside their plain equivalents, in one
// binary:
// - a controller of three layers (two override, the second at 0.5, and an
//   additive one at 1), each playing one dense clip of 1,000 floats, through
//   the controller evaluation, beside a plain loop sampling the same three
//   lines and doing the same lerps and the same addition;
// - one humanoid animator on the 55-node test rig (a clip of the root, the
//   goals and all 92 muscles; the controller evaluation, root motion, the IK
//   preparation and pass and the skeleton pose) beside a generic animator of
//   the same 55 nodes (a clip of every node's position and rotation; the
//   controller evaluation and the skeleton pose from the values).
// The first pair's results are compared before timing (within 1e-5; a
// larger difference stops the benchmark with an error). Compare the pairs'
// items a second side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Animator/Tests/EvaluationFixture.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"

using evaluation_fixture::Animator;
using evaluation_fixture::LineClip;

namespace
{
const UInt32 kFloats = 1000;
const float kFrame = 1.0f / 60.0f;

std::vector<float> Line(UInt32 count, float start, float step)
{
    std::vector<float> v(count);
    for (UInt32 i = 0; i < count; ++i)
        v[i] = start + step * float(i % 17);
    return v;
}

// ---- three layers over 1,000 floats ---------------------------------------

struct LayersSetup
{
    ChainedBlockAllocator allocator;
    AvatarConstant* noAvatar = nullptr;
    ValueArrayConstant* values = nullptr;
    std::vector<SInt16> map;
    std::vector<float> from[3], to[3];
    Animator animator;

    LayersSetup()
    {
        noAvatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
        values = CreateValueArrayConstant(kFloatType, kFloats, allocator);
        map.resize(kFloats);
        for (UInt32 i = 0; i < kFloats; ++i)
            map[i] = SInt16(i);
        std::vector<Animator::Layer> layers;
        const int modes[] = {0, 0, 1};
        const float weights[] = {1.0f, 0.5f, 1.0f};
        for (int l = 0; l < 3; ++l)
        {
            from[l] = Line(kFloats, float(l), 0.01f);
            to[l] = Line(kFloats, float(l) + 2.0f, -0.02f);
            layers.push_back({LineClip(allocator, from[l], to[l]), modes[l], weights[l], HumanPoseMask()});
        }
        animator.Bind(*noAvatar, *values, layers, nullptr, nullptr, map.data());
    }
};

// The same values by hand: three lines sampled at the loop's time, the
// second lerped in by 0.5, the third's change since its start added.
struct PlainLayers
{
    const LayersSetup& setup;
    std::vector<float> out = std::vector<float>(kFloats);
    float time = 0.0f;

    explicit PlainLayers(const LayersSetup& s) : setup(s) {}
    void Step()
    {
        time += kFrame;
        const float r = time - std::floor(time);
        const float* a0 = setup.from[0].data();
        const float* a1 = setup.to[0].data();
        const float* b0 = setup.from[1].data();
        const float* b1 = setup.to[1].data();
        const float* c0 = setup.from[2].data();
        const float* c1 = setup.to[2].data();
        for (UInt32 i = 0; i < kFloats; ++i)
        {
            float v = a0[i] + (a1[i] - a0[i]) * r;
            const float b = b0[i] + (b1[i] - b0[i]) * r;
            v = v + (b - v) * 0.5f;
            v += (c0[i] + (c1[i] - c0[i]) * r) - c0[i];
            out[i] = v;
        }
    }
};

bool LayersAgree(benchmark::State& state)
{
    LayersSetup setup;
    PlainLayers plain(setup);
    for (int frame = 0; frame < 30; ++frame)
    {
        setup.animator.Controller();
        plain.Step();
    }
    const ValueArray& values = *setup.animator.output->m_DynamicValuesOutput;
    for (UInt32 i = 0; i < kFloats; ++i)
        if (std::fabs(values.m_FloatValues[i] - plain.out[i]) > 1e-5f)
        {
            state.SkipWithError("the controller and the plain loop disagree");
            return false;
        }
    return true;
}

void BM_ControllerThreeLayers(benchmark::State& state)
{
    if (!LayersAgree(state))
        return;
    LayersSetup setup;
    for (auto _ : state)
    {
        setup.animator.Controller();
        benchmark::DoNotOptimize(setup.animator.output->m_DynamicValuesOutput->m_FloatValues[0]);
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_ControllerThreeLayers);

void BM_PlainThreeLayers(benchmark::State& state)
{
    LayersSetup setup;
    PlainLayers plain(setup);
    for (auto _ : state)
    {
        plain.Step();
        benchmark::DoNotOptimize(plain.out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_PlainThreeLayers);

// ---- humanoid against generic on the 55-node rig --------------------------

struct RigSetup
{
    human_rig::Rig rig;
    ChainedBlockAllocator allocator;
    AvatarConstant* constant = nullptr;
    SkeletonPose* avatarPose = nullptr;
    SkeletonPose* defaultPose = nullptr;
    ValueArrayConstant* values = nullptr;
    std::vector<SInt16> positions, rotations;
    Animator animator;

    explicit RigSetup(bool human)
    {
        human_rig::Options options;
        options.fingers = true;
        human_rig::Build(rig, options);
        const Skeleton& skeleton = *rig.skeleton;
        // The constant's references reach the rig's records: one allocator.
        avatarPose = CreateSkeletonPose(skeleton, rig.allocator);
        defaultPose = CreateSkeletonPose(skeleton, rig.allocator);
        CopyPose(*rig.reference, *avatarPose);
        CopyPose(*rig.reference, *defaultPose);
        constant = CreateAvatarConstant(rig.skeleton, avatarPose, defaultPose, human ? rig.human : nullptr, nullptr,
                                        -1, xform(), rig.allocator);
        HumanPoseMask full = FullHumanPoseMask();
        if (human)
        {
            // The root walks forward, the feet beside it, every muscle bends.
            std::vector<float> from, to;
            ClipMuscleConstant* clip = nullptr;
            std::vector<int> entries;
            for (int e = 7; e < 134; ++e)
                entries.push_back(e);
            for (int e : entries)
            {
                float a = 0.0f, z = 0.0f;
                if (e == 8)
                    a = z = 1.0f; // RootT.y
                else if (e == 9 || e == 16 || e == 23)
                    z = 1.5f; // RootT.z and the feet's z
                else if (e == 13 || e == 20 || e == 27 || e == 34 || e == 41)
                    a = z = 1.0f; // the rotations' w
                else if (e >= 42)
                    a = -0.3f, z = 0.3f;
                from.push_back(a);
                to.push_back(z);
            }
            clip = LineClip(allocator, from, to);
            for (size_t i = 0; i < entries.size(); ++i)
                clip->m_IndexArray[entries[i]] = SInt32(i);
            clip->m_StartX.t = float4(0, 1, 0, 0);
            clip->m_DeltaPose.m_RootX.t = float4(0, 0, 1.5f, 0);
            values = CreateValueArrayConstant(kFloatType, 0, allocator);
            animator.Bind(*constant, *values, {{clip, 0, 1.0f, full}}, nullptr, nullptr, nullptr);
        }
        else
        {
            // Every node's position and rotation.
            const UInt32 nodes = skeleton.m_Count;
            std::vector<UInt32> types;
            for (UInt32 n = 0; n < nodes; ++n)
                types.push_back(kPositionType);
            for (UInt32 n = 0; n < nodes; ++n)
                types.push_back(kQuaternionType);
            values = CreateValueArrayConstant(types.data(), UInt32(types.size()), allocator);
            std::vector<float> from, to;
            positions.resize(nodes);
            rotations.resize(nodes);
            for (UInt32 n = 0; n < nodes; ++n)
            {
                positions[n] = SInt16(from.size());
                const xform& x = rig.reference->m_X[n];
                for (float v : {x.t.x, x.t.y, x.t.z})
                {
                    from.push_back(v);
                    to.push_back(v + 0.1f);
                }
            }
            for (UInt32 n = 0; n < nodes; ++n)
            {
                rotations[n] = SInt16(from.size());
                for (float v : {0.0f, 0.0f, 0.0f, 1.0f})
                    from.push_back(v);
                for (float v : {0.0f, 0.2f, 0.0f, 0.98f})
                    to.push_back(v);
            }
            animator.Bind(*constant, *values, {{LineClip(allocator, from, to), 0, 1.0f, full}}, positions.data(),
                          rotations.data(), nullptr);
            indices.resize(nodes);
            for (UInt32 n = 0; n < nodes; ++n)
            {
                indices[n] = SInt32(n);
                noScale.push_back(-1);
            }
            valueIndices = {nodes, indices.data(), indices.data(), noScale.data()};
        }
    }

    std::vector<SInt32> indices, noScale;
    SkeletonValueIndices valueIndices;

    void Human()
    {
        Animator& a = animator;
        a.Controller();
        ApplyRootMotionToAvatar(*constant, a.input, *a.output, *a.memory, *a.workspace);
        PrepareHumanIK(*constant, a.input, *a.output, *a.memory, *a.workspace, 1);
        RunIKPass(*constant, a.input, *a.output, *a.memory, *a.workspace, true);
        HumanPoseToSkeletonPose(*constant, a.input, *a.output, *a.memory, *a.workspace);
    }

    void Generic()
    {
        Animator& a = animator;
        a.Controller();
        ValuesToSkeletonPose(*rig.skeleton, *defaultPose, *a.output->m_DynamicValuesOutput, valueIndices,
                             *a.output->m_SkeletonPoseOutput, nullptr, false);
    }
};

void BM_HumanoidAnimator(benchmark::State& state)
{
    RigSetup setup(true);
    for (auto _ : state)
    {
        setup.Human();
        benchmark::DoNotOptimize(setup.animator.output->m_SkeletonPoseOutput->m_X[1].t.x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanoidAnimator);

void BM_GenericAnimator(benchmark::State& state)
{
    RigSetup setup(false);
    for (auto _ : state)
    {
        setup.Generic();
        benchmark::DoNotOptimize(setup.animator.output->m_SkeletonPoseOutput->m_X[1].t.x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenericAnimator);
} // namespace

int main(int argc, char** argv)
{
    RecordMainThreadID();
    InitializeMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
