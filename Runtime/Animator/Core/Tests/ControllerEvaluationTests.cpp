// Clip sampling, blend-tree weights and state machines against values worked
// out by hand from the formulas (tolerance 1e-5 unless exact).

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/ClipSampling.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Animator/Core/Tests/ControllerFixture.h"

using controller_fixture::Builder;

namespace controller_evaluation_tests
{
// Runs clip sampling, blend trees and state machines on small constants built in memory and
// compares the results with numbers worked out by hand. The fixtures share one pattern: a Builder
// supplies the constant, then memory, output and workspace are created to fit it, and only then
// can it be evaluated. What must survive from one evaluation to the next, such as a stream
// position or the current state, stays in the memory object. The order of calls within a test
// therefore matters, and a second memory object stands for a fresh start.
const float kTolerance = 1e-5f;
const UInt32 kX = 0x100, kY = 0x101, kFlag = 0x200, kTrigger = 0x201, kCount = 0x202;

UInt32 Bits(float f)
{
    UInt32 word;
    std::memcpy(&word, &f, 4);
    return word;
}

// ---------------------------------------------------------------------------
// Clip sampling.

// A streamed part built from words; `curves` streamed curves.
struct StreamedClipFixture
{
    // Owns the clip and its words, so the fixture must outlive every use of clip.
    Builder b;
    Clip* clip = nullptr;

    StreamedClipFixture(const std::vector<UInt32>& words, UInt32 curves)
    {
        clip = b.New<Clip>();
        UInt32* data = NewBlobArray<UInt32>(b.allocator, words.size());
        for (size_t i = 0; i < words.size(); ++i)
            data[i] = words[i];
        clip->m_StreamedClip.data.Set(data);
        // The count is in words, not bytes or frames, the same unit as the read position the tests
        // compare it with.
        clip->m_StreamedClip.m_DataCount = UInt32(words.size());
        clip->m_StreamedClip.curveCount = curves;
    }
};

// The segment of a key pair (t0, v0, out slope m0) .. (t1, v1, in slope m1)
// as the stream stores it.
std::vector<UInt32> HermiteKey(UInt32 curve, float t0, float v0, float m0, float t1, float v1, float m1)
{
    // Gives the cubic a*u^3 + bb*u^2 + m0*u + v0 in u = t - t0, with a and bb chosen so that it
    // reaches v1 with slope m1 at u = dt. For (0, 1, slope 2) to (2, 5, slope -1), a = (2 - 1 - 4)
    // / 4 = -0.75 and bb = (6 - 4 + 1) / 2 = 1.5, and at u = 2 the sum is -6 + 6 + 4 + 1 = 5. The
    // two times must differ, since dt is a divisor.
    const float dt = t1 - t0, dv = v1 - v0;
    const float a = (m0 + m1 - 2.0f * dv / dt) / (dt * dt);
    const float bb = (3.0f * dv / dt - 2.0f * m0 - m1) / dt;
    // A key is five words: the curve index, then the coefficients from the cubic term down to the
    // constant.
    return {curve, Bits(a), Bits(bb), Bits(m0), Bits(v0)};
}

// The Hermite basis at time t of the same pair.
double Hermite(double t0, double v0, double m0, double t1, double v1, double m1, double t)
{
    // Reaches the same curve by another formula and in double precision, so an error in
    // HermiteKey's coefficients does not cancel out in the comparison. The slopes are multiplied
    // by dt because s runs from 0 to 1 over the whole segment. At t = 1 in the first segment, s =
    // 0.5 and the result is 0.5 + 0.5 + 2.5 + 0.25 = 3.75.
    const double dt = t1 - t0, s = (t - t0) / dt;
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    return h00 * v0 + h10 * dt * m0 + h01 * v1 + h11 * dt * m1;
}

// Curve 0: keys (0, 1, slope 2) and (2, 5, slope -1), then (2, 5) to
// (4, 3) with slopes 0; curve 1 constant segments 7 then 9. A key for curve
// 9 (past the count) sits in the first frame and is skipped.
std::vector<UInt32> TwoCurveStream()
{
    // A frame starts with its time and its number of keys. The 3 counts the key for curve 9 as
    // well, because a reader has to step over its five words to reach the next frame.
    std::vector<UInt32> words = {Bits(0.0f), 3};
    // The skipped key carries a huge cubic coefficient, so it would show up at once if it were
    // applied to one of the two real curves.
    for (const std::vector<UInt32>& key :
         {HermiteKey(0, 0, 1, 2, 2, 5, -1), std::vector<UInt32> {1, 0, 0, 0, Bits(7.0f)},
          std::vector<UInt32> {9, Bits(1e9f), 0, 0, 0}})
        words.insert(words.end(), key.begin(), key.end());
    // The second frame adds 2 + 2 * 5 = 12 words to the 17 of the first, 29 in all.
    words.push_back(Bits(2.0f));
    words.push_back(2);
    for (const std::vector<UInt32>& key : {HermiteKey(0, 2, 5, 0, 4, 3, 0), std::vector<UInt32> {1, 0, 0, 0, Bits(9.0f)}})
        words.insert(words.end(), key.begin(), key.end());
    return words;
}

TEST(ClipSampling, StreamedCurvesFollowTheCubicsOfTheirKeys)
{
    StreamedClipFixture f(TwoCurveStream(), 2);
    ClipMemory* memory = CreateClipMemory(*f.clip, 2, f.b.allocator);
    ClipOutput* output = CreateClipOutput(2, f.b.allocator);
    // The times rise and share one memory, so sampling moves forward through the stream. At
    // exactly 2 the second frame already applies. 4.5 lies past the last key at 4, where the last
    // cubic simply runs on: with u = 2.5 it gives 7.8125 - 9.375 + 5 = 3.4375.
    for (float t : {0.0f, 0.5f, 1.25f, 2.0f, 3.0f, 4.5f})
    {
        EvaluateClip(*f.clip, t, *memory, *output);
        const double expected = t < 2 ? Hermite(0, 1, 2, 2, 5, -1, t) : Hermite(2, 5, 0, 4, 3, 0, t);
        EXPECT_NEAR(expected, output->m_Values[0], 1e-4) << t;
        // An exact comparison is possible because the other coefficients of curve 1 are zero,
        // which leaves just the stored constant.
        EXPECT_EQ(t < 2 ? 7.0f : 9.0f, output->m_Values[1]) << t;
        // Sampling a single curve must agree with sampling all of them, here with the memory
        // already standing at the same time.
        EXPECT_NEAR(expected, EvaluateClipCurve(*f.clip, t, *memory, 0), 1e-4);
    }
}

TEST(ClipSampling, GoingBackResetsTheCacheAndSamplingTwiceDoesNotMove)
{
    StreamedClipFixture f(TwoCurveStream(), 2);
    ClipMemory* memory = CreateClipMemory(*f.clip, 2, f.b.allocator);
    // This memory never sees time 2, so it shows what a first sample at time 1 gives. The reused
    // memory must match it exactly.
    ClipMemory* fresh = CreateClipMemory(*f.clip, 2, f.b.allocator);
    ClipOutput* output = CreateClipOutput(2, f.b.allocator);
    ClipOutput* expected = CreateClipOutput(2, f.b.allocator);
    EvaluateClip(*f.clip, 2.0f, *memory, *output);
    const UInt32 position = memory->m_ReadPosition;
    // Time 2 is the start of the last frame, so both frames have been consumed and the position
    // equals the whole stream.
    EXPECT_EQ(f.clip->m_StreamedClip.m_DataCount, position);
    EvaluateClip(*f.clip, 2.0f, *memory, *output);
    // The same time again must consume no further words; only a later frame moves the position on.
    EXPECT_EQ(position, memory->m_ReadPosition);
    // Going back cannot be done from the cached keys, since the second frame has replaced those of
    // the first. The stream has to be read again from its start.
    EvaluateClip(*f.clip, 1.0f, *memory, *output);
    EvaluateClip(*f.clip, 1.0f, *fresh, *expected);
    EXPECT_EQ(expected->m_Values[0], output->m_Values[0]);
    EXPECT_EQ(expected->m_Values[1], output->m_Values[1]);
    EXPECT_NEAR(Hermite(0, 1, 2, 2, 5, -1, 1), output->m_Values[0], 1e-4);
    EXPECT_EQ(17u, memory->m_ReadPosition); // only the first frame: 2 + 3 keys of 5 words
}

TEST(ClipSampling, ADamagedStreamIsNeverReadPastItsEnd)
{
    // A second frame that claims 1000 keys but holds one.
    std::vector<UInt32> words = {Bits(0.0f), 1, 0, 0, 0, 0, Bits(3.0f), Bits(1.0f), 1000, 0, 0, 0, 0, Bits(4.0f)};
    StreamedClipFixture f(words, 1);
    ClipMemory* memory = CreateClipMemory(*f.clip, 1, f.b.allocator);
    ClipOutput* output = CreateClipOutput(1, f.b.allocator);
    EvaluateClip(*f.clip, 5.0f, *memory, *output);
    // The second frame is due at time 5 but is refused as a whole, including the one key it does
    // hold. Curve 0 keeps the 3 from the first frame.
    EXPECT_EQ(3.0f, output->m_Values[0]);
    // The position stays behind the first frame, 2 + 1 * 5 = 7 words, and does not enter the frame
    // that claims too much.
    EXPECT_EQ(7u, memory->m_ReadPosition);
    // No value is compared for these times. The loop passes if sampling returns at all.
    for (float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        EvaluateClip(*f.clip, t, *memory, *output); // finite times only reach the stream
}

TEST(ClipSampling, DenseFramesInterpolateAndHoldAtTheEnds)
{
    Builder b;
    Clip* clip = b.New<Clip>();
    DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = 3;
    dense.m_CurveCount = 2;
    dense.m_SampleRate = 10.0f;
    dense.m_BeginTime = 1.0f;
    // Samples are stored frame by frame, the curves side by side: (0, 10), (1, 20) and (3, 40) at
    // times 1.0, 1.1 and 1.2. The count becomes 6, which is what 3 frames of 2 curves need.
    b.Array(dense.m_SampleArray, dense.m_SampleCount, {0.0f, 10.0f, 1.0f, 20.0f, 3.0f, 40.0f});
    ClipMemory* memory = CreateClipMemory(*clip, 2, b.allocator);
    ClipOutput* output = CreateClipOutput(2, b.allocator);
    // Time 1.15 is frame position (1.15 - 1) * 10 = 1.5, halfway between (1, 20) and (3, 40),
    // hence 2 and 30. Time 0.95 is position -0.5, where the line through the first two frames is
    // extended to -0.5 and 5, while the far earlier -100 gives the first frame itself. Infinity
    // ends on the last frame and NaN on the first.
    struct Case
    {
        float time, first, second;
    } cases[] = {{1.05f, 0.5f, 15.0f}, {1.15f, 2.0f, 30.0f}, {1.2f, 3.0f, 40.0f}, {9.0f, 3.0f, 40.0f},
                 {0.95f, -0.5f, 5.0f}, {-100.0f, 0.0f, 10.0f}, {std::numeric_limits<float>::infinity(), 3.0f, 40.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f, 10.0f}};
    for (const Case& c : cases)
    {
        EvaluateClip(*clip, c.time, *memory, *output);
        EXPECT_NEAR(c.first, output->m_Values[0], 1e-4) << c.time;
        EXPECT_NEAR(c.second, output->m_Values[1], 1e-3) << c.time;
    }
    // Without frames (or with fewer samples than frames claim) the curves are 0.
    for (SInt32 frames : {0, -1, 4})
    {
        // Four frames of two curves would need 8 samples and there are 6, so the claim of 4 is
        // treated like having no frames.
        dense.m_FrameCount = frames;
        // Filled with 5 beforehand, so the zero expected below must have been written by the call
        // and cannot be a leftover.
        output->m_Values[0] = output->m_Values[1] = 5.0f;
        EvaluateClip(*clip, 1.1f, *memory, *output);
        EXPECT_EQ(0.0f, output->m_Values[0]);
        EXPECT_EQ(0.0f, EvaluateClipCurve(*clip, 1.1f, *memory, 1));
    }
}

TEST(ClipSampling, ClipTimeOfNormalizedTime)
{
    struct Case
    {
        // All cases use a clip from 1 to 5. With offset 0.75 and looping, 0.5 + 0.75 = 1.25 gives
        // cycle 1, a fraction of 0.25 and the time 1 + 0.25 * 4 = 2. Without looping the fraction
        // stays 0.5 and the time 3, yet the cycle still counts the offset. Likewise 2.25 without
        // looping is held at the end while its cycle is 2.
        float normalized, offset;
        bool loop, reverse;
        float time, relative;
        SInt32 cycle;
    } cases[] = {
        {2.25f, 0.0f, true, false, 1.0f + 0.25f * 4.0f, 0.25f, 2},   // 25 % of a 4 s clip from 1 s
        {2.25f, 0.0f, false, false, 5.0f, 1.0f, 2},                  // not looping: its end
        {0.0f, 0.0f, false, true, 5.0f, 1.0f, 0},                    // reversed at 0: its stop
        {0.5f, 0.75f, true, false, 2.0f, 0.25f, 1},                  // the offset wraps the cycle
        {0.5f, 0.75f, false, false, 3.0f, 0.5f, 1},                  // and changes nothing else without loop
    };
    for (const Case& c : cases)
    {
        const ClipTime t = ComputeClipTime(c.normalized, 1.0f, 5.0f, c.offset, c.loop, c.reverse);
        EXPECT_NEAR(c.time, t.m_Time, kTolerance) << c.normalized;
        EXPECT_NEAR(c.relative, t.m_NormalizedTime, kTolerance);
        EXPECT_EQ(c.cycle, t.m_Cycle);
    }
    // Infinity has no fractional part to work with, so only a finite time is required here, not a
    // particular one.
    const ClipTime huge = ComputeClipTime(std::numeric_limits<float>::infinity(), 0, 1, 0, true, false);
    EXPECT_TRUE(std::isfinite(huge.m_Time));
}

TEST(ClipSampling, ValuesFromSamplesAndObjectReferenceTables)
{
    Builder b;
    // Values of one type share an array in the order given here: the two floats are entries 0 and
    // 1 of m_FloatValues, and the two ints entries 0 and 1 of m_IntValues.
    ValueArrayConstant* constant =
        b.Parameters({kPositionType, kFloatType, kFloatType, kInt32Type, kInt32Type, kScaleType}, {1, 2, 3, 4, 5, 6});
    ValueArray* defaults = CreateValueArray(*constant, b.allocator);
    // These defaults differ from zero and from any sample, so a value that fell back to its
    // default can be told from one that was never written.
    defaults->m_FloatValues[1] = -7.0f;
    defaults->m_IntValues[1] = 99;
    ValueArray* values = CreateValueArray(*constant, b.allocator);
    ValueArrayMask* mask = CreateValueArrayMask(*constant, b.allocator);
    ClipOutput* samples = CreateClipOutput(8, b.allocator);
    const float s[8] = {1, 2, 3, 0.5f, 2.9f, 4, 5, 6};
    std::memcpy(samples->m_Values, s, sizeof(s));
    const SInt32 table[4] = {1100, 2200, 3300, 4400};
    // A map gives, for each value of its type, the index of its first curve. Position takes curves
    // 0 to 2 and scale 5 to 7, while -1 means that no curve drives the value. The second int
    // points at curve 7, which is also the last scale curve.
    const SInt16 position[1] = {0}, floats[2] = {3, -1}, ints[2] = {4, 7}, scale[1] = {5};
    ClipValueMaps maps;
    maps.m_Position = position;
    maps.m_Float = floats;
    maps.m_Int = ints;
    maps.m_Scale = scale;
    maps.m_ObjectTable = reinterpret_cast<const UInt8*>(table);
    // The size is given in bytes, so 16 bytes bound the table to four 4-byte entries.
    maps.m_ObjectTableBytes = sizeof(table);
    ValuesFromClip(*defaults, *samples, maps, *values, *mask);
    // Three curves fill the first three components; the fourth is expected to be 0 for a position
    // and 1 for a scale.
    EXPECT_EQ(float4(1, 2, 3, 0), values->m_PositionValues[0]);
    EXPECT_TRUE(mask->m_PositionValues[0]);
    EXPECT_EQ(float4(4, 5, 6, 1), values->m_ScaleValues[0]);
    EXPECT_EQ(0.5f, values->m_FloatValues[0]);
    EXPECT_TRUE(mask->m_FloatValues[0]);
    EXPECT_EQ(-7.0f, values->m_FloatValues[1]);
    // The mask is false where the default was used, so later steps can tell that the clip did not
    // set this value.
    EXPECT_FALSE(mask->m_FloatValues[1]);
    EXPECT_EQ(3300, values->m_IntValues[0]); // 2.9 takes entry 2
    EXPECT_TRUE(mask->m_IntValues[0]);
    // Curve 7 names the 6: entry 6 lies past the table, the default stays.
    EXPECT_EQ(99, values->m_IntValues[1]);
    EXPECT_FALSE(mask->m_IntValues[1]);
}

// ---------------------------------------------------------------------------
// Blend trees.

TEST(BlendTrees, OneDimensionalWeights)
{
    const float thresholds[3] = {0, 1, 2};
    struct Case
    {
        // Between two thresholds the weights follow the distance: at 0.25 child 0 gets 1 - 0.25 =
        // 0.75 and child 1 the rest. Outside the range the nearest end takes everything, and NaN
        // falls to the first child, so the weights sum to 1 in every case.
        float x, w0, w1, w2;
    } cases[] = {{1.5f, 0, 0.5f, 0.5f}, {-3, 1, 0, 0}, {5, 0, 0, 1}, {0.25f, 0.75f, 0.25f, 0}, {1, 0, 1, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0}};
    for (const Case& c : cases)
    {
        float w[3];
        Blend1dWeights(thresholds, 3, c.x, w);
        EXPECT_NEAR(c.w0, w[0], kTolerance) << c.x;
        EXPECT_NEAR(c.w1, w[1], kTolerance) << c.x;
        EXPECT_NEAR(c.w2, w[2], kTolerance) << c.x;
    }
    // Equal neighbours at x: the later one takes the weight, the sum stays 1.
    const float equal[4] = {0, 1, 1, 2};
    float w[4];
    // The gap between the equal thresholds is 0 and cannot serve as a divisor, so this input shows
    // that the interval between them is not interpolated.
    Blend1dWeights(equal, 4, 1.0f, w);
    EXPECT_EQ(0.0f, w[0]);
    EXPECT_EQ(0.0f, w[1]);
    EXPECT_EQ(1.0f, w[2]);
    EXPECT_EQ(0.0f, w[3]);
}

TEST(BlendTrees, SimpleDirectionalWeights)
{
    // The children are in no angular order: up, right, left, down. The two neighbours of the input
    // have to be found by direction and not by their place in the array.
    const Vector2f ring[4] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    float w[5];
    // The point is 0.5 * up + 0.5 * right. The two shares already sum to 1, so no scaling is
    // involved.
    BlendSimpleDirectionalWeights(ring, 4, Vector2f(0.5f, 0.5f), w);
    EXPECT_NEAR(0.5f, w[0], kTolerance);
    EXPECT_NEAR(0.5f, w[1], kTolerance);
    EXPECT_EQ(0.0f, w[2]);
    EXPECT_EQ(0.0f, w[3]);
    // With a centre child: at the origin it plays alone; beyond the ring the
    // two neighbours share by proportion and the centre gets nothing.
    const Vector2f centred[5] = {{0, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    BlendSimpleDirectionalWeights(centred, 5, Vector2f(0, 0), w);
    EXPECT_EQ((std::vector<float> {1, 0, 0, 0, 0}), std::vector<float>(w, w + 5));
    BlendSimpleDirectionalWeights(centred, 5, Vector2f(1.5f, 0.5f), w);
    EXPECT_NEAR(0.0f, w[0], kTolerance);
    EXPECT_NEAR(0.25f, w[1], kTolerance); // 0.5 / 2 and 1.5 / 2
    EXPECT_NEAR(0.75f, w[2], kTolerance);
    // Inside the ring the shares are 0.25 and 0.25. The missing 0.5 goes to the centre child, so
    // the sum is 1 again.
    BlendSimpleDirectionalWeights(centred, 5, Vector2f(0.25f, 0.25f), w);
    EXPECT_NEAR(0.5f, w[0], kTolerance);
    EXPECT_NEAR(0.25f, w[1], kTolerance);
    EXPECT_NEAR(0.25f, w[2], kTolerance);
}

// Two children (0, 0) and (1, 0), neighbours of each other, pair vectors
// p_j - p_i and inverse squared lengths `inverse`.
Blend2dDataConstant* PairData(Builder& b, float inverse)
{
    // The inverse squared length is a parameter so that a test can pass a value that does not fit
    // the positions. The true distance between the children is 1, so 1 is the consistent choice.
    Blend2dDataConstant* data = b.New<Blend2dDataConstant>();
    b.Array(data->m_ChildPositionArray, data->m_ChildCount, {Vector2f(0, 0), Vector2f(1, 0)});
    // The lengths of the two positions above, in the same order.
    b.Array(data->m_ChildMagnitudeArray, data->m_ChildMagnitudeCount, {0.0f, 1.0f});
    // Entry (i, j) at i + 2 j.
    b.Array(data->m_ChildPairVectorArray, data->m_ChildPairVectorCount,
            {Vector2f(0, 0), Vector2f(-1, 0), Vector2f(1, 0), Vector2f(0, 0)});
    // The diagonal pairs a child with itself. The distance there is 0 and has no inverse, so 0 is
    // stored.
    b.Array(data->m_ChildPairAvgMagInvArray, data->m_ChildPairAvgMagInvCount, {0.0f, inverse, inverse, 0.0f});
    // The lists hold child indices: child 0 has child 1 as its neighbour, and child 1 has child 0.
    MotionNeighborList* lists = NewBlobArray<MotionNeighborList>(b.allocator, 2);
    b.Array(lists[0].m_NeighborArray, lists[0].m_Count, {1u});
    b.Array(lists[1].m_NeighborArray, lists[1].m_Count, {0u});
    data->m_ChildNeighborListArray.Set(lists);
    data->m_ChildNeighborListCount = 2;
    return data;
}

TEST(BlendTrees, FreeformCartesianWeights)
{
    Builder b;
    // The caller provides the scratch space, one vector per child.
    Vector2f scratch[2];
    float w[2];
    // On a child: that child alone. Between them: by distance along the pair.
    BlendFreeformCartesianWeights(*PairData(b, 1.0f), Vector2f(1, 0), w, scratch);
    EXPECT_EQ(0.0f, w[0]);
    EXPECT_EQ(1.0f, w[1]);
    // Each child loses the projection of the input onto the vector to its neighbour. For child 0
    // that is 0.25 * 1, leaving 0.75; for child 1 the offset is (-0.75, 0) along (-1, 0), which
    // leaves 0.25.
    BlendFreeformCartesianWeights(*PairData(b, 1.0f), Vector2f(0.25f, 0), w, scratch);
    EXPECT_NEAR(0.75f, w[0], kTolerance);
    EXPECT_NEAR(0.25f, w[1], kTolerance);
    // Pair data that leaves no child any weight: the nearest one plays.
    BlendFreeformCartesianWeights(*PairData(b, 10.0f), Vector2f(0.4f, 100), w, scratch);
    // With the factor 10 the projections are 0.4 * 10 = 4 and 0.6 * 10 = 6, so 1 minus either is
    // below zero and both weights vanish. Child 0 is nearer to (0.4, 100), since 0.4 is less than
    // 0.6 along x.
    EXPECT_EQ(1.0f, w[0]);
    EXPECT_EQ(0.0f, w[1]);
}

TEST(BlendTrees, FreeformDirectionalWeightsStayFiniteAndSumToOne)
{
    Builder b;
    Vector2f polar[2];
    float w[2];
    // The inputs cover the origin, which has no direction, a point between the children, a child
    // itself, and points beyond or beside them. The origin and the child at (0, 0) are where an
    // angle or a division by length could turn into NaN.
    for (Vector2f p : {Vector2f(0, 0), Vector2f(0.5f, 0), Vector2f(1, 0), Vector2f(3, 3), Vector2f(0, -2)})
    {
        BlendFreeformDirectionalWeights(*PairData(b, 1.0f), p, w, polar);
        EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
        EXPECT_NEAR(1.0f, w[0] + w[1], kTolerance);
    }
    // Between the centre and the child at (1, 0) every band here has zero
    // width (angles 0, pair vectors without a radial part): no band
    // constrains, both children keep 1 - 0 and share evenly.
    BlendFreeformDirectionalWeights(*PairData(b, 1.0f), Vector2f(0.5f, 0), w, polar);
    EXPECT_NEAR(0.5f, w[0], kTolerance);
    EXPECT_NEAR(0.5f, w[1], kTolerance);
}

// Root: 1D along x over leaves 10, 11, 12 at thresholds 0, 1, 2.
struct TreeFixture
{
    Builder b;
    BlendTreeConstant* tree;
    ValueArrayConstant* parameters;
    ValueArray* values;
    BlendTreeMemory* memory;
    BlendTreeOutput* output;
    BlendTreeWorkspace* workspace;

    // The tree comes first, since memory, output and workspace are sized from it. A test may still
    // change ids in the tree afterwards, but not the number of nodes or leaves.
    TreeFixture()
    {
        // The root is node 0, and its children 1, 2 and 3 are positions in this list, not clip
        // ids. The last leaf gets duration -1, which makes it play in reverse.
        tree = b.Tree({b.Node1d(kX, {1, 2, 3}, {0, 1, 2}), b.Leaf(10), b.Leaf(11), b.Leaf(12, -1.0f)});
        parameters = b.Parameters({kFloatType, kBoolType}, {kX, kFlag});
        values = CreateValueArray(*parameters, b.allocator);
        memory = CreateBlendTreeMemory(*tree, b.allocator);
        // Indexed by leaf, not by node: entry 0 belongs to leaf 10 although node 0 is the root.
        // The lengths 1, 2 and 4 are distinct, so a mixed-up index would change the blended
        // duration.
        memory->m_NodeDurationArray[0] = 1.0f;
        memory->m_NodeDurationArray[1] = 2.0f;
        memory->m_NodeDurationArray[2] = 4.0f;
        // At most two neighbours of a 1D blend have weight at once, so two slots are enough for
        // the three leaves.
        output = CreateBlendTreeOutput(GetMaxActiveLeaves(*tree), b.allocator);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, b.allocator);
    }

    // Slot 0 is x because kX is the first and only float among the parameters.
    void Evaluate(float x)
    {
        values->m_FloatValues[0] = x;
        EvaluateBlendTree(*tree, BlendTreeInput {parameters, values}, *memory, *output, *workspace);
    }
};

TEST(BlendTrees, EvaluationEmitsWeightedLeavesAndTheirDuration)
{
    TreeFixture f;
    EXPECT_EQ(3u, GetBlendTreeLeafCount(*f.tree));
    EXPECT_EQ(2u, GetMaxActiveLeaves(*f.tree));
    f.Evaluate(1.5f);
    // Leaf 10 has weight 0 at x = 1.5 and takes no slot, so leaf 11 comes first.
    EXPECT_EQ(11, f.output->m_Leaves[0].m_ID);
    EXPECT_NEAR(0.5f, f.output->m_Leaves[0].m_Weight, kTolerance);
    EXPECT_FALSE(f.output->m_Leaves[0].m_Reverse);
    EXPECT_EQ(12, f.output->m_Leaves[1].m_ID);
    EXPECT_TRUE(f.output->m_Leaves[1].m_Reverse); // m_Duration -1
    // The weighted mean of the two lengths, 1 + 2 = 3 seconds. The reversed leaf counts with its
    // positive length.
    EXPECT_NEAR(0.5f * 2 + 0.5f * 4, f.output->m_Duration, kTolerance);
    f.Evaluate(-3.0f);
    EXPECT_EQ(10, f.output->m_Leaves[0].m_ID);
    // An id of -1 marks an unused slot. It has to be written on every evaluation, or leaf 12 would
    // still stand here from the call before.
    EXPECT_EQ(-1, f.output->m_Leaves[1].m_ID);
    EXPECT_NEAR(1.0f, f.output->m_Duration, kTolerance);
}

TEST(BlendTrees, AMissingOrNonFloatParameterWeightsNoChild)
{
    // 0x999 is no parameter at all, while kFlag exists but is a bool. Neither may be read as the
    // float the blend needs.
    for (UInt32 id : {0x999u, kFlag})
    {
        TreeFixture f;
        f.tree->m_NodeArray[0]->m_BlendEventID = id;
        f.Evaluate(1.5f);
        EXPECT_EQ(-1, f.output->m_Leaves[0].m_ID);
        // With no leaf to average, the duration is 1 and not 0.
        EXPECT_EQ(1.0f, f.output->m_Duration); // nothing weighted
    }
}

// ---------------------------------------------------------------------------
// State machines.

TEST(StateMachines, ExitTimesAndTheirOvershoot)
{
    struct Case
    {
        // An exit time below 1 recurs in every cycle: 0.05 is met again at 2.05 on the way from
        // 1.9 to 2.1, with 0.05 to spare. One above 1 is a single point in time, so 2.5 does not
        // fire between 2.6 and 2.7. The end of the step belongs to it, as arriving exactly at 2.5
        // passes with overshoot 0.
        float exit, previous, current;
        bool passes;
        float overshoot;
    } cases[] = {{0.75f, 1.7f, 1.8f, true, 0.05f}, {0.05f, 1.9f, 2.1f, true, 0.05f}, {0.75f, 1.8f, 1.9f, false, 0},
                 {2.5f, 2.4f, 2.6f, true, 0.1f},   {2.5f, 2.6f, 2.7f, false, 0},       {2.5f, 2.3f, 2.5f, true, 0}};
    for (const Case& c : cases)
    {
        float overshoot = 0.0f;
        EXPECT_EQ(c.passes, CrossedExitTime(c.exit, c.previous, c.current, overshoot)) << c.exit << " " << c.previous;
        if (c.passes)
            EXPECT_NEAR(c.overshoot, overshoot, 1e-5f);
    }
}

// States built by the test, memories, outputs and the parameters x (float),
// flag (bool), trigger and count (int).
struct MachineFixture
{
    // Must outlive the machine and all objects below, which are allocated from it.
    Builder b;
    StateMachineConstant* machine = nullptr;
    ValueArrayConstant* parameters;
    ValueArray* values;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    // One request and one weight, so this fixture suits machines with a single motion set. A test
    // with two builds its input itself.
    GotoStateInfo request;
    float weight = 1.0f;

    // The parameters exist before the machine, so a test can set values such as the flag before it
    // calls Finish.
    MachineFixture()
    {
        parameters = b.Parameters({kFloatType, kBoolType, kTriggerType, kInt32Type}, {kX, kFlag, kTrigger, kCount});
        values = CreateValueArray(*parameters, b.allocator);
    }

    // Has to run before the first Evaluate, which dereferences everything created here. The
    // machine is checked before any memory is sized from it. A failing ASSERT leaves only this
    // function, so the calling test would carry on.
    void Finish(StateMachineConstant* m)
    {
        // Stored before the check because the check reads the member, not the parameter.
        machine = m;
        std::string error;
        ASSERT_TRUE(CheckControllerConstantMachine(error)) << error;
        memory = CreateStateMachineMemory(*machine, b.allocator);
        output = CreateStateMachineOutput(*machine, 4, b.allocator);
        workspace = CreateStateMachineWorkspace(*machine, 4, b.allocator);
        ASSERT_TRUE(memory && output && workspace);
    }

    // The check works on a whole controller, so the machine is wrapped in one that has no layers
    // and no parameters.
    bool CheckControllerConstantMachine(std::string& error)
    {
        ControllerConstant* constant = b.New<ControllerConstant>();
        b.Pointers(constant->m_StateMachineArray, constant->m_StateMachineCount, {machine});
        return CheckControllerConstant(*constant, &error);
    }

    // The input is built anew for each call and merely points at the fixture's members. What
    // carries over between calls lives in memory and in the parameter values.
    void Evaluate(float dt)
    {
        StateMachineInput input;
        input.m_DeltaTime = dt;
        input.m_Constant = parameters;
        input.m_Values = values;
        input.m_MotionSetWeights = &weight;
        input.m_GotoStateInfo = &request;
        EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
    }

    // Bools and triggers share one array in the order of the parameters, so the flag is entry 0
    // and the trigger entry 1. Both return references so that tests can set them.
    bool& Flag() { return values->m_BoolValues[0]; }
    bool& Trigger() { return values->m_BoolValues[1]; }
};

TEST(StateMachines, AZeroDurationTransitionCompletesInTheEvaluationThatTakesIt)
{
    MachineFixture f;
    // State 0 has one transition to state 1, taken when the flag is up, with duration 0. Neither
    // state has a tree.
    f.Finish(f.b.Machine({f.b.State(1, nullptr, {f.b.Transition(1, 0.0f, {f.b.Condition(kConditionModeIf, kFlag)})}),
                          f.b.State(2, nullptr, {})}));
    f.Evaluate(0.1f);
    EXPECT_EQ(0u, f.memory->m_CurrentStateIndex); // the flag is down
    f.Flag() = true;
    f.Evaluate(0.1f);
    // The output still describes the finished transition with factor 1, while the memory has
    // already moved on to the destination and is in no transition any more.
    EXPECT_EQ(1.0f, f.output->m_BlendFactor);
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
    EXPECT_FALSE(f.memory->m_InTransition);
    EXPECT_EQ(0u, f.memory->m_TransitionId);
}

TEST(StateMachines, ATriggerResetsWhenItsTransitionCompletes)
{
    MachineFixture f;
    // Duration 0.25 of a state without trees (duration 0, counted as 1):
    // each evaluation of 0.125 s advances the transition by 0.5.
    f.Finish(f.b.Machine({f.b.State(1, nullptr, {f.b.Transition(1, 0.25f, {f.b.Condition(kConditionModeIf, kTrigger)})}),
                          f.b.State(2, nullptr, {})}));
    f.Trigger() = true;
    f.Evaluate(0.125f);
    EXPECT_TRUE(f.memory->m_InTransition);
    EXPECT_FLOAT_EQ(0.5f, f.output->m_BlendFactor);
    // The trigger must still be up halfway through. Taking the transition does not use it up,
    // completing it does.
    EXPECT_TRUE(f.Trigger());
    f.Evaluate(0.125f);
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
    EXPECT_EQ(1.0f, f.output->m_BlendFactor);
    EXPECT_FALSE(f.Trigger());
}

TEST(StateMachines, ZeroDurationTransitionsBackAndForthTakeOneStepAnEvaluation)
{
    MachineFixture f;
    f.Flag() = true;
    f.Finish(f.b.Machine({f.b.State(1, nullptr, {f.b.Transition(1, 0.0f, {f.b.Condition(kConditionModeIf, kFlag)})}),
                          f.b.State(2, nullptr, {f.b.Transition(0, 0.0f, {f.b.Condition(kConditionModeIf, kFlag)})})}));
    // The flag stays up, so a transition is open in both states all the time. Were more than one
    // step taken per evaluation, the machine could go round without end; with one step the current
    // state alternates.
    for (UInt32 expected : {1u, 0u, 1u, 0u})
    {
        f.Evaluate(0.1f);
        EXPECT_EQ(expected, f.memory->m_CurrentStateIndex);
    }
}

TEST(StateMachines, ExitTimeTransitionCarriesItsOvershootIntoTheDestination)
{
    MachineFixture f;
    // State 0 plays clip 10 of length 2 s: 0.2 s is 0.1 of normalized time.
    BlendTreeConstant* tree = f.b.Tree({f.b.Leaf(10)});
    // The last two arguments of state 0 are its clip ids and its index offset 3, which shifts the
    // positions its leaves report.
    f.Finish(f.b.Machine(
        {f.b.State(1, tree, {f.b.Transition(1, 0.0f, {f.b.Condition(kConditionModeExitTime, 0, 0, 0.75f)})}, {10}, 3),
         f.b.State(2, nullptr, {})}));
    // Lengths belong to the memory, not to the constant, so they can be set only after Finish has
    // created it.
    f.memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[0]->m_NodeDurationArray[0] = 2.0f;
    // Places the state at 1.7, so that the step of 0.1 crosses the exit time 0.75 of the second
    // cycle, at 1.75, and ends at 1.8.
    f.memory->m_StateMemoryArray[0]->m_PreviousTime = 1.7f;
    f.Evaluate(0.2f);
    // The output keeps the state that was left as the current one for this evaluation, although
    // the memory already names the destination two lines below.
    EXPECT_NEAR(1.8f, f.output->m_Current.m_NormalizedTime, kTolerance);
    ASSERT_EQ(1u, f.output->m_Current.m_MotionSets[0].m_Count);
    EXPECT_EQ(3, f.output->m_Current.m_MotionSets[0].m_LeafIndex[0]); // index offset 3 + position 0
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
    // Overshoot 0.05 of a 2 s state is 0.1 s; the destination (duration 0,
    // counted as 1) starts at 0.1.
    EXPECT_NEAR(0.1f, f.output->m_Next.m_NormalizedTime, 1e-4f);
}

TEST(StateMachines, TheSearchOrderAndSelfTransitions)
{
    MachineFixture f;
    f.Flag() = true;
    // Makes a new condition on each call, so that no two transitions share one.
    auto always = [&] { return std::vector<ConditionConstant*> {f.b.Condition(kConditionModeIf, kFlag)}; };
    // Any-state transitions: first back to state 0 (skipped, no self
    // transition allowed), then to state 2; state 0's own leads to 1.
    f.Finish(f.b.Machine({f.b.State(1, nullptr, {f.b.Transition(1, 0.0f, always())}), f.b.State(2, nullptr, {}),
                          f.b.State(3, nullptr, {})},
                         {f.b.Transition(0, 0.0f, always()), f.b.Transition(2, 0.0f, always())}));
    // State 0 -> 2 (the self transition skipped), 2 -> 0, 0 -> 2 again.
    for (UInt32 expected : {2u, 0u, 2u})
    {
        f.Evaluate(0.1f);
        EXPECT_EQ(expected, f.memory->m_CurrentStateIndex);
    }
    // Allowed to its own source, the first any-state transition wins from
    // state 0 as well, and state 0 stays current.
    f.machine->m_AnyStateTransitionConstantArray[0]->m_CanTransitionToSelf = true;
    // The machine stands in state 2 here. The first step goes to 0 as before, and the second takes
    // the transition from 0 to itself.
    for (UInt32 expected : {0u, 0u})
    {
        f.Evaluate(0.1f);
        EXPECT_EQ(expected, f.memory->m_CurrentStateIndex);
    }
}

TEST(StateMachines, ParameterConditions)
{
    MachineFixture f;
    f.Finish(f.b.Machine({f.b.State(1, nullptr, {}), f.b.State(2, nullptr, {})}));
    f.values->m_FloatValues[0] = 0.5f;
    f.values->m_IntValues[0] = 3;
    TransitionConditionContext context {f.parameters, f.values, 0, 0};
    struct Case
    {
        // The mode must suit the type: equality on a float fails even for 0.5 against 0.5, and a
        // bool fails a comparison. Ints are compared with the float threshold unrounded, so 3 is
        // greater than 2.5. A parameter that does not exist and the mode 12 both fail and do not
        // count as met.
        UInt32 mode, parameter;
        float threshold;
        bool passes;
    } cases[] = {{kConditionModeGreater, kX, 0.25f, true},  {kConditionModeLess, kX, 0.25f, false},
                 {kConditionModeGreater, kCount, 2.5f, true}, {kConditionModeEquals, kCount, 3.0f, true},
                 {kConditionModeNotEqual, kCount, 3.0f, false}, {kConditionModeEquals, kX, 0.5f, false},
                 {kConditionModeGreater, kFlag, -1.0f, false}, {kConditionModeIfNot, kFlag, 0, true},
                 {kConditionModeIf, 0x999, 0, false},          {12, kX, 0, false}};
    for (const Case& c : cases)
    {
        TransitionConstant* t = f.b.Transition(1, 0, {f.b.Condition(c.mode, c.parameter, c.threshold)});
        float overshoot = 1.0f;
        EXPECT_EQ(c.passes, EvaluateTransitionConditions(*t, context, overshoot)) << c.mode << " " << c.parameter;
    }
    float overshoot;
    // A transition without conditions does not pass. An empty list is not treated as all
    // conditions met.
    EXPECT_FALSE(EvaluateTransitionConditions(*f.b.Transition(1, 0, {}), context, overshoot));
}

TEST(StateMachines, ReversedAndFastStates)
{
    MachineFixture f;
    BlendTreeConstant* tree = f.b.Tree({f.b.Leaf(10)});
    f.Finish(f.b.Machine({f.b.State(1, tree, {}, {10})}));
    // The speed is read from the constant at each evaluation, so it can still be changed after
    // Finish.
    f.machine->m_StateConstantArray[0]->m_Speed = -2.0f;
    f.memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[0]->m_NodeDurationArray[0] = 4.0f;
    f.Evaluate(0.5f);
    // The negative speed shows as a flag on the leaf. Normalized time itself still moves forward,
    // by 0.5 s of 2 s = 0.25.
    EXPECT_TRUE(f.output->m_Current.m_MotionSets[0].m_Reverse[0]);
    EXPECT_NEAR(2.0f, f.memory->m_StateMemoryArray[0]->m_Duration, kTolerance); // 4 s at speed 2
    EXPECT_NEAR(0.25f, f.output->m_Current.m_NormalizedTime, kTolerance);
    f.machine->m_StateConstantArray[0]->m_Speed = 0.0f; // stands still, stays finite
    f.Evaluate(0.5f);
    // The clip length is divided by the speed to get the duration, which 0 does not allow. The
    // time must stay at the 0.25 of the previous step.
    EXPECT_NEAR(0.25f, f.output->m_Current.m_NormalizedTime, kTolerance);
}

TEST(StateMachines, AStateRequestStartsATransitionToTheNamedState)
{
    MachineFixture f;
    f.Finish(f.b.Machine({f.b.State(1, nullptr, {}), f.b.State(7, nullptr, {})}));
    f.request.m_StateID = 8; // state 1's path id
    f.request.m_NormalizedTime = 0.5f;
    f.request.m_TransitionDuration = 0.0f;
    // Filling in the request is not all: this flag in the memory tells the machine that one is
    // waiting, so both are set before evaluating.
    f.memory->m_ActiveGotoState = true;
    f.Evaluate(0.1f);
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
    // The destination starts at the requested 0.5 and still advances in the same evaluation, by
    // 0.1 s of a duration counted as 1.
    EXPECT_NEAR(0.6f, f.output->m_Next.m_NormalizedTime, kTolerance);
    // An unknown state stays pending.
    f.request.m_StateID = 12345;
    f.memory->m_ActiveGotoState = true;
    f.Evaluate(0.1f);
    // The flag remains set, so the request would be tried again at the next evaluation, and the
    // current state is not disturbed.
    EXPECT_TRUE(f.memory->m_ActiveGotoState);
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
}
TEST(StateMachines, SyncedLayersWeightTheTimingOfTheirMotionSets)
{
    // Two layers share one state machine; its state plays a 2 s clip for
    // layer 0 and a 4 s clip for layer 1. With layer 1 at weight 0.5 and
    // affecting the timing the duration is 2 * 1 * (1 - 0.5) + 4 * 0.5 = 3 s;
    // without it, 2 s.
    for (bool synced : {true, false})
    {
        Builder b;
        // Each tree in the list belongs to one motion set: clip 10 to set 0 and clip 20 to set 1.
        StateConstant* state = CreateStateConstant({}, {b.Tree({b.Leaf(10)}), b.Tree({b.Leaf(20)})}, 1, 2, 0, 1.0f,
                                                   0.0f, false, true, false, b.allocator);
        StateMachineConstant* machine = CreateStateMachineConstant({state}, {}, 0, 2, b.allocator);
        ControllerConstant* constant = b.New<ControllerConstant>();
        // Keeps its defaults, that is machine 0 and motion set 0. The upper layer differs only in
        // its motion set and its timing flag.
        LayerConstant* base = b.New<LayerConstant>();
        LayerConstant* upper = b.New<LayerConstant>();
        upper->m_StateMachineMotionSetIndex = 1;
        upper->m_SyncedLayerAffectsTiming = synced;
        b.Pointers(constant->m_LayerArray, constant->m_LayerCount, {base, upper});
        b.Pointers(constant->m_StateMachineArray, constant->m_StateMachineCount, {machine});
        std::string error;
        ASSERT_TRUE(CheckControllerConstant(*constant, &error)) << error;
        // Passing 0 as the index offset, the second list also reports 0, because leaf positions
        // are counted within each motion set and not across both.
        EXPECT_EQ(0u, state->m_LeafInfoArray[1].m_IndexOffset);
        EXPECT_EQ(20u, state->m_LeafInfoArray[1].m_IDArray[0]);
        StateMachineMemory* memory = CreateStateMachineMemory(*machine, b.allocator);
        StateMachineOutput* output = CreateStateMachineOutput(*machine, 2, b.allocator);
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*machine, 2, b.allocator);
        // The memories are indexed by motion set. Both trees are a single leaf, so entry 0 holds
        // the length of their one clip.
        memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[0]->m_NodeDurationArray[0] = 2.0f;
        memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[1]->m_NodeDurationArray[0] = 4.0f;
        // One weight and one request per layer, whereas memory, output and workspace below come as
        // arrays with one pointer per state machine. With a single machine, the address of each
        // pointer serves as its array.
        const float weights[2] = {1.0f, 0.5f};
        GotoStateInfo requests[2];
        StateMachinesInput input;
        input.m_DeltaTime = 0.3f;
        input.m_LayerWeights = weights;
        input.m_GotoStateInfos = requests;
        EXPECT_FALSE(EvaluateStateMachines(*constant, input, &memory, &output, &workspace));
        EXPECT_NEAR(synced ? 3.0f : 2.0f, memory->m_StateMemoryArray[0]->m_Duration, kTolerance);
        // The same 0.3 s is a smaller share of a longer state: 0.3 / 3 = 0.1 with the upper layer
        // counted, 0.3 / 2 = 0.15 without.
        EXPECT_NEAR(synced ? 0.1f : 0.15f, output->m_Current.m_NormalizedTime, kTolerance);
        // The upper layer's clip is put out in both runs. The timing flag decides about the
        // duration, not about whether the layer plays.
        EXPECT_EQ(1u, output->m_Current.m_MotionSets[1].m_Count);
    }
}
} // namespace controller_evaluation_tests
