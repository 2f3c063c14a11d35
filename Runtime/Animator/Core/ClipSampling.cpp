/*
 * Evaluates clips whose curves lie in three consecutive ranges, streamed, dense and constant,
 * either all at once into an output or one by index. Streamed curves go through a forward-moving
 * cache in ClipMemory that both ways of sampling share and change, so a memory must be created for
 * the clip it is used with. ComputeClipTime turns a normalized time into the clip time to sample
 * at. ValuesFromClip then spreads the sampled floats over typed values, filling gaps from defaults
 * and recording in a mask what was really sampled.
 */
#include "Runtime/Animator/Core/ClipSampling.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Marks a cache that holds no time yet. A finite time is neither equal to it nor below it, so the
// next sampling reads on from the stream's start.
const float kMinusInfinity = -std::numeric_limits<float>::infinity();

// Not-a-number becomes 0 and the infinities the largest finite floats.
float FiniteTime(float t)
{
    // A NaN kept as the cached time would make later comparisons false, so the stream would no
    // longer rewind. Minus infinity would equal the empty-cache marker and pass for a valid cache.
    if (std::isnan(t))
        return 0.0f;
    return t > FLT_MAX ? FLT_MAX : (t < -FLT_MAX ? -FLT_MAX : t);
}

float WordAsFloat(UInt32 word)
{
    // Copied bytewise, as reading an integer through a float pointer breaks the aliasing rules.
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

// The cache keeps each field in its own run of S floats (key times, then
// the a, b, c and d of every curve), so the curves evaluate side by side.
struct CacheFields
{
    float* time;
    float* a;
    float* b;
    float* c;
    float* d;
};

CacheFields Fields(const ClipMemory& memory)
{
    // With 3 streamed curves the times are at 0 to 2, a at 3 to 5, b at 6 to 8, c at 9 to 11 and d
    // at 12 to 14, which fills the five floats per curve that CreateClipMemory allocates.
    float* base = memory.m_Cache;
    const size_t n = memory.m_StreamedCurveCount;
    return CacheFields {base, base + n, base + 2 * n, base + 3 * n, base + 4 * n};
}

float Cubic(const CacheFields& f, size_t i, float t)
{
    // The cubic runs on the time since the key, so d is the value at the key itself. With key time
    // 2, coefficients 0, 1, 2, 3 and t = 2.5, u is 0.5 and the result 4.25.
    const float u = t - f.time[i];
    return ((f.a[i] * u + f.b[i]) * u + f.c[i]) * u + f.d[i];
}

void ResetCache(ClipMemory& memory)
{
    // The coefficients are not cleared; frames replayed from position 0 overwrite them key by key.
    memory.m_ReadPosition = 0;
    memory.m_CachedTime = kMinusInfinity;
}

// Steps 1 to 3 of streamed sampling: the cache made valid for t.
void AdvanceStream(const StreamedClip& streamed, float t, ClipMemory& memory)
{
    // Makes repeated single-curve reads at one time cheap, such as the seven lanes of an xform.
    if (t == memory.m_CachedTime)
        return;
    // Applied keys overwrite the ones before them, so going back means replaying the stream from
    // its first frame.
    if (t < memory.m_CachedTime)
        ResetCache(memory);
    const UInt32* data = streamed.data.Get();
    const UInt32 words = data ? streamed.m_DataCount : 0;
    UInt32 position = memory.m_ReadPosition;
    // The first test keeps the unsigned subtraction from wrapping should the read position lie
    // past the end.
    while (position <= words && words - position >= kStreamedFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(data[position]);
        // Written as a negation so that a NaN frame time also stops the loop. A frame exactly at t
        // is applied.
        if (!(frameTime <= t))
            break;
        const UInt32 keys = data[position + 1];
        // The key count comes from the data, so the size is computed in 64 bits: a billion keys of
        // five words are 5,000,000,000 words, which 32 bits would wrap to 705,032,704.
        const UInt64 frameWords = kStreamedFrameHeaderWords + UInt64(keys) * kStreamedKeyWords;
        if (frameWords > words - position)
            break; // a truncated frame ends the stream
        const UInt32* key = data + position + kStreamedFrameHeaderWords;
        for (UInt32 k = 0; k < keys; ++k, key += kStreamedKeyWords)
        {
            const UInt32 curve = key[0];
            // A key for a curve outside the cache is skipped, while the loop still steps over its
            // words to reach the next key.
            if (curve >= memory.m_StreamedCurveCount)
                continue;
            const CacheFields f = Fields(memory);
            f.time[curve] = frameTime;
            f.a[curve] = WordAsFloat(key[1]);
            f.b[curve] = WordAsFloat(key[2]);
            f.c[curve] = WordAsFloat(key[3]);
            f.d[curve] = WordAsFloat(key[4]);
        }
        // The cast loses nothing, as the frame was just found to fit in the remaining 32-bit word
        // count.
        position += UInt32(frameWords);
    }
    // The position rests on the first frame not applied, where a later time resumes.
    memory.m_ReadPosition = position;
    memory.m_CachedTime = t;
}

// Whether every frame of the dense part is in its sample array.
bool DenseFramesPresent(const DenseClip& dense)
{
    // The count is tested first because a negative one would turn into a huge unsigned number.
    // Three frames of 4 curves need 12 samples.
    return dense.m_FrameCount > 0 && !dense.m_SampleArray.IsNull() &&
           UInt64(dense.m_FrameCount) * dense.m_CurveCount <= dense.m_SampleCount;
}

// The two frames and the fraction between them.
void DenseFrames(const DenseClip& dense, float t, SInt32& a, SInt32& b, float& r)
{
    // At 30 frames per second from 0, t = 0.55 gives 16.5: frames 16 and 17, half way between. In
    // a clip of 10 frames it is held at 10, and both indices become the last frame, 9.
    double f = (double(t) - double(dense.m_BeginTime)) * double(dense.m_SampleRate);
    if (std::isnan(f))
        f = 0.0;
    const double last = double(dense.m_FrameCount - 1);
    // Beyond one frame outside the range the clamp gives the same frames.
    if (f > last + 1.0)
        f = last + 1.0;
    if (f < -1.0)
        f = -1.0;
    const double whole = std::trunc(f);
    r = float(f - whole);
    const SInt32 i = SInt32(whole);
    const SInt32 top = dense.m_FrameCount - 1;
    a = i < 0 ? 0 : (i > top ? top : i);
    b = i + 1 < 0 ? 0 : (i + 1 > top ? top : i + 1);
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, SInt32 curveCount, BlobAllocator& allocator)
{
    ClipMemory* memory = NewRuntimeRecord<ClipMemory>(allocator);
    if (!memory)
        return nullptr;
    // Without streamed curves no cache is allocated, and the evaluators do not touch it because
    // they test the count first.
    const UInt32 streamed = clip.m_StreamedClip.curveCount;
    if (streamed > 0)
    {
        memory->m_Cache = NewRuntimeArray<float>(allocator, UInt64(streamed) * 5);
        if (!memory->m_Cache)
        {
            // The half-built record is released here, so a null result leaves the caller nothing
            // to free.
            allocator.Deallocate(memory);
            return nullptr;
        }
    }
    memory->m_StreamedCurveCount = streamed;
    ResetCache(*memory);
    // What remains of the total after the other two ranges, in signed 64 bits as it can go below
    // zero. With 100 curves, 60 streamed and 30 dense it is 10, or 8 if just 8 constants are
    // stored.
    const SInt64 constants = SInt64(curveCount) - SInt64(streamed) - SInt64(clip.m_DenseClip.m_CurveCount);
    const SInt64 stored = clip.m_ConstantClip.data.IsNull() ? 0 : clip.m_ConstantClip.m_DataCount;
    memory->m_ConstantCount = UInt32(constants < 0 ? 0 : (constants > stored ? stored : constants));
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, BlobAllocator& allocator)
{
    if (!memory)
        return;
    // The cache goes first, since its pointer lives in the record freed next.
    allocator.Deallocate(memory->m_Cache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(UInt32 count, BlobAllocator& allocator)
{
    ClipOutput* output = NewRuntimeRecord<ClipOutput>(allocator);
    if (!output)
        return nullptr;
    output->m_Values = NewRuntimeArray<float>(allocator, count);
    // If the values can't be allocated the record is still returned, with a count of 0, so code
    // bounded by the count writes nothing.
    output->m_Count = output->m_Values ? count : 0;
    return output;
}

void DestroyClipOutput(ClipOutput* output, BlobAllocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    const float t = FiniteTime(time);
    float* out = output.m_Values;
    const UInt32 room = output.m_Count;
    const UInt32 streamed = memory.m_StreamedCurveCount;
    if (streamed > 0)
    {
        AdvanceStream(clip.m_StreamedClip, t, memory);
        // Each range is cut to the room in the output, so a short output gets the leading curves
        // and slots beyond the clip's curves keep their old contents.
        const UInt32 n = streamed < room ? streamed : room;
        const CacheFields f = Fields(memory);
        for (UInt32 i = 0; i < n; ++i)
            out[i] = Cubic(f, i, t);
    }
    const DenseClip& dense = clip.m_DenseClip;
    const UInt32 denseBase = streamed;
    if (dense.m_CurveCount > 0 && denseBase < room)
    {
        const UInt32 n = dense.m_CurveCount < room - denseBase ? dense.m_CurveCount : room - denseBase;
        float* slots = out + denseBase;
        // Incomplete dense data reads as 0 but still takes up its slots, so the constants behind
        // it keep their indices.
        if (!DenseFramesPresent(dense))
        {
            for (UInt32 c = 0; c < n; ++c)
                slots[c] = 0.0f;
        }
        else
        {
            SInt32 a, b;
            float r;
            DenseFrames(dense, t, a, b, r);
            const float* frameA = dense.m_SampleArray.Get() + size_t(a) * dense.m_CurveCount;
            const float* frameB = dense.m_SampleArray.Get() + size_t(b) * dense.m_CurveCount;
            for (UInt32 c = 0; c < n; ++c)
                slots[c] = frameA[c] + r * (frameB[c] - frameA[c]);
        }
    }
    const UInt64 constantBase = UInt64(streamed) + dense.m_CurveCount;
    if (memory.m_ConstantCount > 0 && constantBase < room)
    {
        const UInt64 fit = room - constantBase;
        const UInt32 n = memory.m_ConstantCount < fit ? memory.m_ConstantCount : UInt32(fit);
        std::memcpy(out + constantBase, clip.m_ConstantClip.data.Get(), size_t(n) * sizeof(float));
    }
}

float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, UInt32 index)
{
    const float t = FiniteTime(time);
    const UInt32 streamed = memory.m_StreamedCurveCount;
    // Ranges are tried in the order EvaluateClip writes them. With 60 streamed and 30 dense
    // curves, index 75 is dense curve 15 and index 95 is constant 5. Each subtraction follows a
    // failed range test, so it can't wrap.
    if (index < streamed)
    {
        AdvanceStream(clip.m_StreamedClip, t, memory);
        return Cubic(Fields(memory), index, t);
    }
    const DenseClip& dense = clip.m_DenseClip;
    const UInt32 denseIndex = index - streamed;
    if (denseIndex < dense.m_CurveCount)
    {
        if (!DenseFramesPresent(dense))
            return 0.0f;
        SInt32 a, b;
        float r;
        DenseFrames(dense, t, a, b, r);
        // Samples are stored frame by frame, so the frame number times the curve count leads to
        // the start of a frame.
        const float va = dense.m_SampleArray[size_t(a) * dense.m_CurveCount + denseIndex];
        const float vb = dense.m_SampleArray[size_t(b) * dense.m_CurveCount + denseIndex];
        return va + r * (vb - va);
    }
    const UInt32 constantIndex = denseIndex - dense.m_CurveCount;
    const ConstantClip& constants = clip.m_ConstantClip;
    return !constants.data.IsNull() && constantIndex < constants.m_DataCount ? constants.data[constantIndex] : 0.0f;
}

ClipTime ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                         bool reverse)
{
    ClipTime result;
    float n = std::isnan(normalizedTime) ? 0.0f : normalizedTime;
    // Used when the clip does not loop: the cycle offset then affects the cycle number but not the
    // time.
    const float clamped = n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
    double shifted = double(n) + double(std::isnan(cycleOffset) ? 0.0f : cycleOffset);
    // The cycle number is kept inside the int range; the fraction of a time
    // that large has no meaning left anyway.
    const double limit = 2147483520.0;
    shifted = shifted > limit ? limit : (shifted < -limit ? -limit : shifted);
    // A looping time of 2.0 with an offset of 0.25 gives cycle 2 and fraction 0.25. A looping time
    // of exactly 1 is back at the start, while a clip that does not loop stays at its stop.
    const double whole = std::trunc(shifted);
    result.m_Cycle = SInt32(whole);
    const float fraction = float(shifted - whole);
    float relative = loop ? fraction : clamped;
    if (reverse)
        relative = 1.0f - relative;
    result.m_NormalizedTime = relative;
    // For a clip from 1 to 3, 0.25 maps to 1.5, or to 2.5 when reversed, since the reversal came
    // first.
    result.m_Time = startTime + relative * (stopTime - startTime);
    return result;
}

namespace
{
bool SampleSlots(const ClipOutput& samples, SInt16 index, UInt32 width)
{
    // The sign is tested before the cast. All slots of a value must be present: index 8 with width
    // 3 needs at least 11 samples.
    return index >= 0 && UInt32(index) + width <= samples.m_Count;
}
} // namespace

void ValuesFromClip(const ValueArray& defaults, const ClipOutput& samples, const ClipValueMaps& maps,
                    ValueArray& values, ValueArrayMask& mask)
{
    const float* s = samples.m_Values;
    auto vectors = [&](const SInt16* map, UInt32 count, const OffsetPtr<float4>& destination,
                       const OffsetPtr<float4>& fallback, UInt32 fallbackCount, const OffsetPtr<bool>& flags,
                       UInt32 flagCount, UInt32 width, float w)
    {
        for (UInt32 i = 0; i < count; ++i)
        {
            const SInt16 k = map ? map[i] : SInt16(-1);
            const bool sampled = SampleSlots(samples, k, width);
            // A value is taken whole from the samples or not at all. Without a sample or a
            // default, the destination keeps what it held.
            if (sampled)
                destination[i] = float4(s[k], s[k + 1], s[k + 2], width == 4 ? s[k + 3] : w);
            else if (i < fallbackCount)
                destination[i] = fallback[i];
            // Values, defaults and mask each have their own count, so each access is tested
            // against its own array.
            if (i < flagCount)
                flags[i] = sampled;
        }
    };
    vectors(maps.m_Position, values.m_PositionCount, values.m_PositionValues, defaults.m_PositionValues,
            defaults.m_PositionCount, mask.m_PositionValues, mask.m_PositionCount, 3, 0.0f);
    // The w argument goes unused at width 4, and the rotation is stored as sampled, without
    // normalizing.
    vectors(maps.m_Rotation, values.m_QuaternionCount, values.m_QuaternionValues, defaults.m_QuaternionValues,
            defaults.m_QuaternionCount, mask.m_QuaternionValues, mask.m_QuaternionCount, 4, 0.0f);
    vectors(maps.m_Scale, values.m_ScaleCount, values.m_ScaleValues, defaults.m_ScaleValues, defaults.m_ScaleCount,
            mask.m_ScaleValues, mask.m_ScaleCount, 3, 1.0f);
    for (UInt32 i = 0; i < values.m_FloatCount; ++i)
    {
        const SInt16 k = maps.m_Float ? maps.m_Float[i] : SInt16(-1);
        const bool sampled = SampleSlots(samples, k, 1);
        if (sampled)
            values.m_FloatValues[i] = s[k];
        else if (i < defaults.m_FloatCount)
            values.m_FloatValues[i] = defaults.m_FloatValues[i];
        if (i < mask.m_FloatCount)
            mask.m_FloatValues[i] = sampled;
    }
    for (UInt32 i = 0; i < values.m_IntCount; ++i)
    {
        const SInt16 k = maps.m_Int ? maps.m_Int[i] : SInt16(-1);
        bool sampled = SampleSlots(samples, k, 1);
        if (sampled)
        {
            // The sample picks a table entry, truncated toward zero; one
            // outside the table leaves the default.
            const float at = s[k];
            // Done in doubles so that a huge sample stays comparable and a NaN fails the range
            // test. With a stride of 12, a sample of 2.7 picks byte offset 24 and needs a table of
            // at least 28 bytes.
            const double offset = std::trunc(double(at)) * double(maps.m_Stride);
            sampled = maps.m_ObjectTable && maps.m_Stride > 0 && offset >= 0.0 &&
                      offset + 4.0 <= double(maps.m_ObjectTableBytes);
            if (sampled)
                std::memcpy(&values.m_IntValues[i], maps.m_ObjectTable + size_t(offset), 4);
        }
        // A failed table lookup has cleared `sampled` by now, so it takes the default and is
        // masked out just like an unmapped value.
        if (!sampled && i < defaults.m_IntCount)
            values.m_IntValues[i] = defaults.m_IntValues[i];
        if (i < mask.m_IntCount)
            mask.m_IntValues[i] = sampled;
    }
}
