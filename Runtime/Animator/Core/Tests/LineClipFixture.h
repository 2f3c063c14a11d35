#pragma once

// A one-second clip of straight-line curves for the tests (two dense frames
// at 1/s), each curve animating one of the 134 humanoid and root-motion
// quantities, with its start and stop values; looping.

#include <map>
#include <utility>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/ClipMuscles.h"

namespace line_clip
{
// A one-second clip of straight-line curves (two dense frames at 1/s), each
// naming one of the 134 quantities.
class LineClip
{
public:
    ChainedBlockAllocator allocator;
    ClipMuscleConstant* muscle = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;

    explicit LineClip(const std::map<int, std::pair<float, float>>& lines)
    {
        muscle = NewBlobRecord<ClipMuscleConstant>(allocator);
        Clip* clip = NewBlobRecord<Clip>(allocator);
        const UInt32 count = UInt32(lines.size());
        DenseClip& dense = clip->m_DenseClip;
        dense.m_FrameCount = 2;
        dense.m_CurveCount = count;
        dense.m_SampleRate = 1.0f;
        dense.m_SampleCount = 2 * count;
        float* samples = NewBlobArray<float>(allocator, 2 * count);
        ValueDelta* deltas = NewBlobArray<ValueDelta>(allocator, count);
        UInt32 curve = 0;
        for (const auto& [entry, line] : lines)
        {
            muscle->m_IndexArray[entry] = SInt32(curve);
            samples[curve] = line.first;
            samples[count + curve] = line.second;
            deltas[curve].m_Start = line.first;
            deltas[curve].m_Stop = line.second;
            ++curve;
        }
        dense.m_SampleArray.Set(samples);
        muscle->m_ValueArrayDelta.Set(deltas);
        muscle->m_ValueArrayDeltaCount = count;
        muscle->m_Clip.Set(clip);
        muscle->m_LoopTime = true;
        memory = CreateClipMemory(*clip, SInt32(count), allocator);
        output = CreateClipOutput(count, allocator);
    }
    ~LineClip() { allocator.ReleaseAll(); }

    ClipLeafPlayback Leaf(float previous, float current) const
    {
        ClipLeafPlayback leaf;
        leaf.m_PreviousTime = previous;
        leaf.m_CurrentTime = current;
        return leaf;
    }
};

} // namespace line_clip
