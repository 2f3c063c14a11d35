#pragma once

// Sampling a compiled clip (ClipMuscleConstant.h) into a flat float array,
// the per-user cache that makes forward playback of the key stream cheap,
// the clip time of a state's normalized time, and typed values from samples.
//
// Sampling never reads outside the clip: the key stream is read frame by
// frame only while a whole frame lies inside `data` (keys naming a curve at
// or past the streamed count are skipped), a dense part whose frames are not
// all present (none at all included) gives 0 for its curves, non-finite
// times are brought to finite ones before any conversion to an integer, and
// no more slots are written than the output holds.

#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/EvaluationRecords.h"

struct ClipMemory
{
    float* m_Cache = nullptr;          // S key times, then S a, b, c and d each
    UInt32 m_StreamedCurveCount = 0;
    float m_CachedTime = 0.0f;         // -infinity when reset
    UInt32 m_ReadPosition = 0;         // in 32-bit words of the stream
    UInt32 m_ConstantCount = 0;
};

struct ClipOutput
{
    float* m_Values = nullptr;
    UInt32 m_Count = 0;
};

ClipMemory* CreateClipMemory(const Clip& clip, SInt32 curveCount, BlobAllocator& allocator);
void DestroyClipMemory(ClipMemory* memory, BlobAllocator& allocator);
ClipOutput* CreateClipOutput(UInt32 count, BlobAllocator& allocator);
void DestroyClipOutput(ClipOutput* output, BlobAllocator& allocator);

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, UInt32 index);

struct ClipTime
{
    float m_Time = 0.0f;               // seconds in the clip
    float m_NormalizedTime = 0.0f;     // clip-relative, 0 .. 1
    SInt32 m_Cycle = 0;
};
ClipTime ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                         bool reverse);

// Where each value of a destination sits among a clip's sampled curves: one
// signed 16-bit curve index per position, quaternion, scale, float and int
// entry (-1: not animated), and the clip's object-reference table for ints
// driven by object-reference curves, read at `m_Stride` bytes an entry.
struct ClipValueMaps
{
    const SInt16* m_Position = nullptr;
    const SInt16* m_Rotation = nullptr;
    const SInt16* m_Scale = nullptr;
    const SInt16* m_Float = nullptr;
    const SInt16* m_Int = nullptr;
    const UInt8* m_ObjectTable = nullptr;
    UInt32 m_ObjectTableBytes = 0;
    SInt32 m_Stride = 4;
};

// Each position, quaternion, scale, float and int entry of `values` from the
// samples (its mask flag set), or from `defaults` where the maps say -1 or
// name curves outside the samples (flag cleared). Bools stay.
void ValuesFromClip(const ValueArray& defaults, const ClipOutput& samples, const ClipValueMaps& maps,
                    ValueArray& values, ValueArrayMask& mask);
