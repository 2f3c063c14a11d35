// The animator runtime's inner loops beside plain loops of the same
// formulas, in one binary:
// - forward sampling of a streamed clip of 1,000 curves (a key every 0.25 s
//   for each curve over 10 s) at 60 frames a second, through the clip cache,
//   beside a loop that evaluates the same cubic segments found by index;
// - a 1D blend tree and a freeform cartesian 2D tree of 4 to 32 leaves
//   (every child a neighbour of every other) through the tree evaluation,
//   beside loops of the weight formulas over the same data.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/ClipSampling.h"
#include "Runtime/Animator/Core/Tests/ControllerFixture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"

using controller_fixture::Builder;

namespace
{
// Each fixture stores its data twice: in the runtime's blob form for the evaluation functions, and
// as plain arrays for the loops beside them. ClipFixture is shared by the two clip benchmarks,
// while each tree benchmark builds its own TreeFixture before timing. The inputs are stepped by
// the same rule in both halves of a pair, so both sides meet the same sequence of times or
// parameters. A change to a formula, a step or the data has to reach both halves for the times to
// stay comparable.
const int kCurves = 1000;
const int kSegments = 40; // 10 s of 0.25 s segments
const float kSegmentLength = 0.25f;
const float kFrame = 1.0f / 60.0f;

// Copies the float's bits unchanged, since the stream is an array of words that mixes floats with
// integers: 1.0f becomes 0x3F800000.
UInt32 Bits(float f)
{
    UInt32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Writes the stream segment by segment: start time, number of curves, then an index and four
// coefficients per curve. A segment takes 2 + 1,000 x 5 = 5,002 words, so 40 of them and the two
// closing words make 200,082.
struct ClipFixture
{
    Builder b;
    Clip* clip = nullptr;
    std::vector<float> coefficients; // [segment][curve][a, b, c, d]

    ClipFixture()
    {
        coefficients.resize(size_t(kSegments) * kCurves * 4);
        std::vector<UInt32> words;
        for (int s = 0; s < kSegments; ++s)
        {
            words.push_back(Bits(float(s) * kSegmentLength));
            words.push_back(kCurves);
            for (int c = 0; c < kCurves; ++c)
            {
                // Segment first, then curve: segment 2, curve 3 starts at (2 x 1,000 + 3) x 4 =
                // 8,012.
                float* k = &coefficients[(size_t(s) * kCurves + c) * 4];
                // Coefficients of a cubic in the seconds since the segment's start, highest power
                // first, so k[3] is the value at the start. They are chosen to vary, and
                // neighbouring segments need not join.
                k[0] = 0.001f * float(c % 7) - 0.003f;
                k[1] = 0.01f * float((c + s) % 5);
                k[2] = 0.5f - 0.001f * float(c);
                k[3] = float(s) + 0.01f * float(c);
                words.push_back(UInt32(c));
                for (int i = 0; i < 4; ++i)
                    words.push_back(Bits(k[i]));
            }
        }
        // A closing entry at infinite time with no curves, so no finite sample time ever reaches
        // the end of the data.
        words.push_back(Bits(INFINITY));
        words.push_back(0);
        clip = b.New<Clip>();
        // `words` dies with the constructor, so the stream is copied into the builder's allocator,
        // where the clip's offset pointer can refer to it for the fixture's life.
        UInt32* data = NewBlobArray<UInt32>(b.allocator, words.size());
        std::memcpy(data, words.data(), words.size() * 4);
        clip->m_StreamedClip.data.Set(data);
        clip->m_StreamedClip.m_DataCount = UInt32(words.size());
        clip->m_StreamedClip.curveCount = kCurves;
    }
};

ClipFixture& Clips()
{
    static ClipFixture s_Fixture;
    return s_Fixture;
}

void BM_ClipForwardSampling(benchmark::State& state)
{
    ClipFixture& f = Clips();
    LabelledBlobAllocator allocator(kMemAnimation);
    // Created once and passed to every evaluation, so what the clip cache holds carries over from
    // frame to frame, which is what forward sampling relies on.
    ClipMemory* memory = CreateClipMemory(*f.clip, kCurves, allocator);
    ClipOutput* output = CreateClipOutput(kCurves, allocator);
    int frame = 0;
    for (auto _ : state)
    {
        const float t = float(frame) * kFrame;
        // 600 frames are the 10 s of the clip. The last sample is at about 9.983 s; then time
        // jumps back to 0, so one step in 600 is not forward.
        frame = (frame + 1) % 600;
        EvaluateClip(*f.clip, t, *memory, *output);
        benchmark::DoNotOptimize(output->m_Values[kCurves - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
    // Both go back to the allocator that made them, in reverse order of creation.
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}
BENCHMARK(BM_ClipForwardSampling);

void BM_PlainCubicSegments(benchmark::State& state)
{
    ClipFixture& f = Clips();
    std::vector<float> output(kCurves);
    int frame = 0;
    for (auto _ : state)
    {
        const float t = float(frame) * kFrame;
        frame = (frame + 1) % 600;
        int segment = int(t / kSegmentLength);
        // Keeps the index in range for times at or past 10 s; frame 599 already falls in segment
        // 39, the last.
        segment = segment < kSegments ? segment : kSegments - 1;
        // Seconds into the segment, not a fraction of it: t = 1.1 gives segment 4 and u = 0.1.
        const float u = t - float(segment) * kSegmentLength;
        const float* k = &f.coefficients[size_t(segment) * kCurves * 4];
        // One segment's coefficients lie together, so a single pointer moves on by four floats per
        // curve.
        for (int c = 0; c < kCurves; ++c, k += 4)
            output[size_t(c)] = ((k[0] * u + k[1]) * u + k[2]) * u + k[3];
        benchmark::DoNotOptimize(output[kCurves - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_PlainCubicSegments);

// A tree of n leaves under one root of the given type, its parameters, and
// the same data as plain arrays.
struct TreeFixture
{
    Builder b;
    BlendTreeConstant* tree = nullptr;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* values = nullptr;
    BlendTreeMemory* memory = nullptr;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;
    std::vector<float> thresholds;
    std::vector<Vector2f> positions, pairs;
    std::vector<float> inverse;

    TreeFixture(int n, UInt32 type)
    {
        BlendTreeNodeConstant* root = b.New<BlendTreeNodeConstant>();
        root->m_BlendType = type;
        // These two IDs must match the parameter IDs given to b.Parameters below; the tree finds
        // its x and y through them.
        root->m_BlendEventID = 1;
        root->m_BlendEventYID = 2;
        std::vector<BlendTreeNodeConstant*> nodes {root};
        UInt32* children = NewBlobArray<UInt32>(b.allocator, n);
        for (int i = 0; i < n; ++i)
        {
            // The root is node 0 in `nodes`, so leaf i is node i + 1.
            children[i] = UInt32(i + 1);
            nodes.push_back(b.Leaf(UInt32(100 + i)));
            thresholds.push_back(float(i));
            // Spreads the children evenly in angle and alternates their radius between 1 and 2.
            // Four children lie at (1, 0), (0, 2), (-1, 0) and (0, -2), apart from rounding, so no
            // two positions coincide.
            const float angle = 6.2831853f * float(i) / float(n);
            positions.emplace_back(std::cos(angle) * (1.0f + float(i % 2)), std::sin(angle) * (1.0f + float(i % 2)));
        }
        root->m_ChildIndices.Set(children);
        root->m_ChildCount = UInt32(n);
        if (type == kBlendTree1d)
        {
            Blend1dDataConstant* data = b.New<Blend1dDataConstant>();
            float* t = NewBlobArray<float>(b.allocator, n);
            std::memcpy(t, thresholds.data(), size_t(n) * 4);
            data->m_ChildThresholdArray.Set(t);
            data->m_ChildCount = UInt32(n);
            root->m_Blend1dData.Set(data);
        }
        else
        {
            Blend2dDataConstant* data = b.New<Blend2dDataConstant>();
            pairs.resize(size_t(n) * n);
            inverse.resize(size_t(n) * n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                {
                    const Vector2f v = positions[size_t(j)] - positions[size_t(i)];
                    // The vector from child i to child j is kept at i + j * n: for n = 4, the pair
                    // 1 to 2 is at 9. BM_PlainCartesian must index the same way, as swapping i and
                    // j reverses the vector.
                    pairs[size_t(i + j * n)] = v;
                    // A child's distance to itself is 0, so the diagonal is set to 0 instead of
                    // being divided.
                    inverse[size_t(i + j * n)] = i == j ? 0.0f : 1.0f / SqrMagnitude(v);
                }
            Vector2f* p = NewBlobArray<Vector2f>(b.allocator, n);
            Vector2f* pv = NewBlobArray<Vector2f>(b.allocator, size_t(n) * n);
            float* inv = NewBlobArray<float>(b.allocator, size_t(n) * n);
            MotionNeighborList* lists = NewBlobArray<MotionNeighborList>(b.allocator, n);
            std::memcpy(p, positions.data(), size_t(n) * sizeof(Vector2f));
            std::memcpy(pv, pairs.data(), pairs.size() * sizeof(Vector2f));
            std::memcpy(inv, inverse.data(), inverse.size() * 4);
            for (int i = 0; i < n; ++i)
            {
                // Everyone but the child itself: with four children, child 1 lists 0, 2 and 3.
                UInt32* neighbours = NewBlobArray<UInt32>(b.allocator, n - 1);
                for (int j = 0, k = 0; j < n; ++j)
                    if (j != i)
                        neighbours[k++] = UInt32(j);
                lists[i].m_NeighborArray.Set(neighbours);
                lists[i].m_Count = UInt32(n - 1);
            }
            data->m_ChildPositionArray.Set(p);
            data->m_ChildCount = UInt32(n);
            data->m_ChildPairVectorArray.Set(pv);
            data->m_ChildPairVectorCount = UInt32(n * n);
            data->m_ChildPairAvgMagInvArray.Set(inv);
            data->m_ChildPairAvgMagInvCount = UInt32(n * n);
            data->m_ChildNeighborListArray.Set(lists);
            data->m_ChildNeighborListCount = UInt32(n);
            root->m_Blend2dData.Set(data);
        }
        tree = b.Tree(nodes);
        parameters = b.Parameters({kFloatType, kFloatType}, {1, 2});
        values = CreateValueArray(*parameters, b.allocator);
        memory = CreateBlendTreeMemory(*tree, b.allocator);
        // With every leaf lasting one second, the blended duration equals the sum of the weights,
        // which is what the plain 1D loop adds up.
        for (int i = 0; i < n; ++i)
            memory->m_NodeDurationArray[i] = 1.0f;
        output = CreateBlendTreeOutput(UInt32(n), b.allocator);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, b.allocator);
    }
};

void BM_Tree1d(benchmark::State& state)
{
    const int n = int(state.range(0));
    TreeFixture f(n, kBlendTree1d);
    float x = 0.0f;
    for (auto _ : state)
    {
        // Steps through the thresholds and returns to 0 before reaching the last one. With four
        // leaves x goes up to about 2.96, and the next step, 3.33, is past 3 and becomes 0.
        x = x + 0.37f >= float(n - 1) ? 0.0f : x + 0.37f;
        f.values->m_FloatValues[0] = x;
        EvaluateBlendTree(*f.tree, BlendTreeInput {f.parameters, f.values}, *f.memory, *f.output, *f.workspace);
        benchmark::DoNotOptimize(f.output->m_Duration);
    }
}
BENCHMARK(BM_Tree1d)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

void BM_Plain1d(benchmark::State& state)
{
    const int n = int(state.range(0));
    TreeFixture f(n, kBlendTree1d);
    const float* t = f.thresholds.data();
    std::vector<float> w = std::vector<float>(size_t(n));
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x + 0.37f >= float(n - 1) ? 0.0f : x + 0.37f;
        float duration = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            float wi;
            // A child's weight falls linearly from 1 at its own threshold to 0 at the next one on
            // either side. For x = 1.25, child 1 gets (1.25 - 2) / (1 - 2) = 0.75 and child 2 gets
            // 0.25. The end children keep full weight beyond their thresholds, which also avoids
            // reading outside the array.
            if (t[i] <= x)
                wi = i == n - 1 ? 1.0f : x > t[i + 1] ? 0.0f : (x - t[i + 1]) / (t[i] - t[i + 1]);
            else
                wi = i == 0 ? 1.0f : x < t[i - 1] ? 0.0f : (x - t[i - 1]) / (t[i] - t[i - 1]);
            w[size_t(i)] = wi;
            duration += wi;
        }
        benchmark::DoNotOptimize(duration);
    }
}
BENCHMARK(BM_Plain1d)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

void BM_TreeCartesian(benchmark::State& state)
{
    const int n = int(state.range(0));
    TreeFixture f(n, kBlendTreeFreeformCartesian2d);
    float a = 0.0f;
    for (auto _ : state)
    {
        // Moves the point round a circle of radius 1.2, between the two rings of children, so the
        // weights keep changing.
        a += 0.1f;
        f.values->m_FloatValues[0] = 1.2f * std::cos(a);
        f.values->m_FloatValues[1] = 1.2f * std::sin(a);
        EvaluateBlendTree(*f.tree, BlendTreeInput {f.parameters, f.values}, *f.memory, *f.output, *f.workspace);
        benchmark::DoNotOptimize(f.output->m_Duration);
    }
}
BENCHMARK(BM_TreeCartesian)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

void BM_PlainCartesian(benchmark::State& state)
{
    const int n = int(state.range(0));
    TreeFixture f(n, kBlendTreeFreeformCartesian2d);
    std::vector<float> w = std::vector<float>(size_t(n));
    std::vector<Vector2f> d = std::vector<Vector2f>(size_t(n));
    float a = 0.0f;
    for (auto _ : state)
    {
        a += 0.1f;
        const Vector2f p(1.2f * std::cos(a), 1.2f * std::sin(a));
        // The offsets from the children to the point are worked out once, as the inner loop uses
        // each of them up to n - 1 times.
        for (int i = 0; i < n; ++i)
            d[size_t(i)] = p - f.positions[size_t(i)];
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            float wi = 1.0f;
            for (int j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                // How far the point has gone from child i towards child j: 1 at i, 0.5 halfway, 0
                // at j. The smallest value over the other children is the weight, and a negative
                // one settles it at 0, so the search can stop.
                const float h = 1.0f - Dot(d[size_t(i)], f.pairs[size_t(i + j * n)]) * f.inverse[size_t(i + j * n)];
                if (h < 0.0f)
                {
                    wi = 0.0f;
                    break;
                }
                wi = h < wi ? h : wi;
            }
            w[size_t(i)] = wi;
            sum += wi;
        }
        // The sum cannot be 0: for the child nearest to the point, h is at least 0.5 against every
        // other child, apart from rounding.
        const float inv = 1.0f / sum;
        for (int i = 0; i < n; ++i)
            w[size_t(i)] *= inv;
        benchmark::DoNotOptimize(w[0]);
    }
}
BENCHMARK(BM_PlainCartesian)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
} // namespace

// The fixtures use blob allocators and create no engine objects, so memory and the main thread's
// ID are set up and no class startup is run.
int main(int argc, char** argv)
{
    RecordMainThreadID();
    InitializeMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
