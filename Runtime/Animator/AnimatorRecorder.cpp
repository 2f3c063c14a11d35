/*
 * Saves and restores the changing part of an animator's state as raw bytes, keeps such records as
 * a timeline of frames, and duplicates a whole controller memory. One walk over the values serves
 * both saving and restoring, so the two cannot get out of order. Each record starts with the
 * counts of the animator's layout, and a restore checks these and the total size before it writes
 * anything. AnimatorRecorder is started first, then RecordFrame adds records and RestoreFrame
 * picks one by time. CopyControllerMemory works on the memory structures directly and also reports
 * how large a block the copy would take.
 */
#include "Runtime/Animator/AnimatorRecorder.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// Walks the carried values in one fixed order, writing them out or reading
// them back.
class StateWalker
{
public:
    // One of the two pointers is null: with an output the walker appends to it, otherwise it reads
    // from the input.
    StateWalker(std::vector<UInt8>* out, const std::vector<UInt8>* in) : m_Out(out), m_In(in) {}

    // Copies the object's own bytes, so T must be a plain value without pointers. Records
    // therefore have the memory layout of the running program.
    template <class T>
    void Value(T& value)
    {
        Bytes(&value, sizeof(T));
    }
    void Bytes(void* data, size_t size)
    {
        if (size == 0)
            return;
        if (m_Out)
        {
            const UInt8* p = static_cast<const UInt8*>(data);
            m_Out->insert(m_Out->end(), p, p + size);
            return;
        }
        // A read past the end copies nothing and leaves the position alone. The failure flag is
        // never cleared, so Done stays false even if a later, smaller read fits.
        if (!m_In || m_Position + size > m_In->size())
        {
            m_Failed = true;
            return;
        }
        std::memcpy(data, m_In->data() + m_Position, size);
        m_Position += size;
    }
    // A read counts as complete only when every byte was used up; bytes left over mean a record of
    // another shape.
    bool Done() const { return !m_Failed && (!m_In || m_Position == m_In->size()); }

private:
    std::vector<UInt8>* m_Out;
    const std::vector<UInt8>* m_In;
    size_t m_Position = 0;
    bool m_Failed = false;
};

// The layout (counts) goes first, so that a frame of another layout is
// refused before anything is written.
void WalkLayout(const AnimatorBindingSet& set, std::vector<UInt32>& layout)
{
    // Without a controller memory the layout is five zeros. With 1 state machine and 1 layer, 2
    // motion sets and 3 states, and 1 bool, 2 ints and 4 floats it is 1, 1, 2, 3, 1, 2, 4.
    const ControllerMemory* memory = set.controllerMemory;
    layout.push_back(memory ? memory->m_StateMachineCount : 0);
    layout.push_back(memory ? memory->m_LayerCount : 0);
    for (UInt32 m = 0; memory && m < memory->m_StateMachineCount; ++m)
    {
        layout.push_back(memory->m_StateMachineMemory[m]->m_MotionSetCount);
        layout.push_back(memory->m_StateMachineMemory[m]->m_StateMemoryCount);
    }
    const ValueArray* values = memory ? memory->m_Values : nullptr;
    layout.push_back(values ? values->m_BoolCount : 0);
    layout.push_back(values ? values->m_IntCount : 0);
    layout.push_back(values ? values->m_FloatCount : 0);
}

// The order here is the record format. Every array length used below is also in the layout, so
// equal layouts give records of equal size. A field that is not walked keeps its present value on
// a restore.
void WalkValues(AnimatorBindingSet& set, StateWalker& walker)
{
    walker.Value(set.state->m_AvatarX);
    ControllerMemory* memory = set.controllerMemory;
    if (!memory)
        return;
    for (UInt32 m = 0; m < memory->m_StateMachineCount; ++m)
    {
        StateMachineMemory& machine = *memory->m_StateMachineMemory[m];
        walker.Bytes(machine.m_MotionSetAutoWeightArray, sizeof(float) * machine.m_MotionSetCount);
        for (UInt32 s = 0; s < machine.m_StateMemoryCount; ++s)
        {
            walker.Value(machine.m_StateMemoryArray[s]->m_PreviousTime);
            walker.Value(machine.m_StateMemoryArray[s]->m_Duration);
        }
        walker.Value(machine.m_CurrentStateIndex);
        walker.Value(machine.m_NextStateIndex);
        walker.Value(machine.m_TransitionId);
        walker.Value(machine.m_TransitionTime);
        walker.Value(machine.m_TransitionDuration);
        walker.Value(machine.m_TransitionOffset);
        walker.Value(machine.m_InInterruptedTransition);
        walker.Value(machine.m_InTransition);
        walker.Value(machine.m_ActiveGotoState);
    }
    walker.Bytes(memory->m_LayerWeights, sizeof(float) * memory->m_LayerCount);
    if (ValueArray* values = memory->m_Values)
    {
        walker.Bytes(values->m_BoolValues.Get(), sizeof(bool) * values->m_BoolCount);
        walker.Bytes(values->m_IntValues.Get(), sizeof(SInt32) * values->m_IntCount);
        walker.Bytes(values->m_FloatValues.Get(), sizeof(float) * values->m_FloatCount);
    }
}
} // namespace

void SaveAnimatorState(const AnimatorBindingSet& set, std::vector<UInt8>& bytes)
{
    bytes.clear();
    // Without a state the record stays empty. RestoreAnimatorState refuses such a record, because
    // its header alone takes at least 24 bytes: the entry count and five counts of 4 bytes.
    if (!set.state)
        return;
    std::vector<UInt32> layout;
    WalkLayout(set, layout);
    StateWalker walker(&bytes, nullptr);
    UInt32 count = UInt32(layout.size());
    walker.Value(count);
    walker.Bytes(layout.data(), sizeof(UInt32) * layout.size());
    // The cast is harmless: a walker with an output only reads the values it is given.
    WalkValues(const_cast<AnimatorBindingSet&>(set), walker);
}

// Returns false with the set unchanged when the record belongs to another layout or has another
// length.
bool RestoreAnimatorState(const std::vector<UInt8>& bytes, AnimatorBindingSet& set)
{
    if (!set.state)
        return false;
    std::vector<UInt32> layout;
    WalkLayout(set, layout);
    // Builds the header this set would write now, so that one byte comparison covers the entry
    // count and all the counts.
    std::vector<UInt8> expected;
    StateWalker header(&expected, nullptr);
    UInt32 count = UInt32(layout.size());
    header.Value(count);
    header.Bytes(layout.data(), sizeof(UInt32) * layout.size());
    if (bytes.size() < expected.size() || std::memcmp(bytes.data(), expected.data(), expected.size()) != 0)
        return false;
    // The values' size is the set's own: check it before writing any.
    std::vector<UInt8> present;
    // Saves the present state only to learn its length. After this check the walk below cannot run
    // out of bytes halfway and leave the set partly restored.
    SaveAnimatorState(set, present);
    if (present.size() != bytes.size())
        return false;
    const std::vector<UInt8> values(bytes.begin() + std::ptrdiff_t(expected.size()), bytes.end());
    StateWalker walker(nullptr, &values);
    WalkValues(set, walker);
    return walker.Done();
}

// Leaves m_Capacity as it is; only Start chooses it.
void AnimatorRecorder::Clear()
{
    m_Frames.clear();
    m_Start = m_Stop = m_Current = -1;
}

// A count below 1 selects a list that grows with every frame, marked by capacity 0. Any other
// count allocates a ring of that many frames up front, limited to kMaxFrameCount.
void AnimatorRecorder::Start(int frameCount)
{
    Clear();
    if (frameCount < 1)
        m_Capacity = 0;
    else
    {
        if (frameCount > kMaxFrameCount)
        {
            LogMessage("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.",
                       0, "", __LINE__, kModeWarning);
            frameCount = kMaxFrameCount;
        }
        m_Frames.resize(size_t(frameCount));
        m_Capacity = frameCount;
    }
    m_Start = m_Stop = m_Current = -1;
}

void AnimatorRecorder::RecordFrame(float timeStep, const AnimatorBindingSet& set)
{
    // A capacity of -1 means that there is no storage to record into.
    if (m_Capacity == -1)
    {
        LogMessage("Could not record Animator. Frame allocation has failed.", 0, "", __LINE__, kModeWarning);
        return;
    }
    Frame frame;
    // Must be read before m_Current moves on: the new time builds on the frame recorded or
    // restored last, and the first frame starts at 0.
    frame.time = m_Start == -1 ? 0.0f : m_Frames[size_t(m_Current)].time + timeStep;
    SaveAnimatorState(set, frame.copy);
    int next = m_Current + 1;
    if (m_Capacity > 0)
        next %= m_Capacity;
    m_Current = next;
    // The first frame moves the start from -1 to 0. Later the start moves only when the ring is
    // full and its oldest frame is about to be overwritten: with capacity 3, the fourth frame goes
    // to slot 0 and the start becomes 1.
    if (next == m_Start || m_Start == -1)
    {
        m_Start += 1;
        if (m_Capacity > 0)
            m_Start %= m_Capacity;
    }
    m_Stop = next;
    if (m_Capacity == 0)
        m_Frames.push_back(std::move(frame));
    else
        m_Frames[size_t(next)] = std::move(frame);
}

bool AnimatorRecorder::RestoreFrame(float time, AnimatorBindingSet& set, float& frameTime)
{
    // Nothing has been recorded since the last Clear or Start.
    if (m_Start == -1)
        return false;
    const int count = m_Capacity > 0 ? m_Capacity : int(m_Frames.size());
    int taken = m_Stop;
    // Walks from the oldest frame to the newest, wrapping around the end of the ring, and expects
    // times that do not decrease on the way.
    for (int i = m_Start, previous = -1;; previous = i, i = (i + 1) % count)
    {
        // The first frame later than the requested time ends the search and the one before it is
        // taken. With frames at 0, 0.5 and 1, time 0.75 gives the frame at 0.5. A time before the
        // oldest frame gives the oldest, and a time at or past the newest gives m_Stop.
        if (m_Frames[size_t(i)].time > time)
        {
            taken = previous == -1 ? i : previous;
            break;
        }
        if (i == m_Stop)
            break;
    }
    // The position and frameTime are set even if the restore below then refuses the record.
    m_Current = taken;
    frameTime = m_Frames[size_t(taken)].time;
    return RestoreAnimatorState(m_Frames[size_t(taken)].copy, set);
}

// ---- Copies of a controller memory ---------------------------------------------

void* FixedBufferBlobAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_Start);
    // Rounds the address itself up, not just the offset; the alignment must be a power of two.
    // From a base that is a multiple of 8, with position 5, alignment 8 and size 12, the block
    // starts at offset 8 and the position becomes 20.
    const uintptr_t at = (base + m_Position + (alignment - 1)) & ~uintptr_t(alignment - 1);
    // The second test catches a sum that wraps around the address range. On failure the position
    // is unchanged, so a smaller request can still succeed.
    if (at + size > base + m_Size || at + size < at)
        return nullptr;
    m_Position = uint32_t(at - base) + size;
    return reinterpret_cast<void*>(at);
}

namespace
{
// Forwards to another allocator and counts what a block aligned to 16
// would take for the same requests.
class MeasuringBlobAllocator : public BlobAllocator
{
public:
    explicit MeasuringBlobAllocator(BlobAllocator& target) : m_Target(target) {}
    void* Allocate(uint32_t size, uint32_t alignment) override
    {
        void* block = m_Target.Allocate(size, alignment);
        // Counts successful requests only, with the same padding as a block filled from its start:
        // 5 bytes followed by 12 aligned to 8 give 8 + 12 = 20. Deallocate does not lower the
        // count.
        if (block)
            m_Size = ((m_Size + alignment - 1) & ~(alignment - 1)) + size;
        return block;
    }
    void Deallocate(void* address) override { m_Target.Deallocate(address); }
    uint32_t GetSize() const { return m_Size; }

private:
    BlobAllocator& m_Target;
    uint32_t m_Size = 0;
};

// A zero count or a missing array on either side copies nothing.
void CopyFloats(float* to, const float* from, UInt32 count)
{
    if (count && to && from)
        std::memcpy(to, from, sizeof(float) * count);
}
} // namespace

ControllerMemory* CopyControllerMemory(const ControllerMemory& source, const ControllerConstant& controller,
                                       const ControllerBindingConstant& binding, BlobAllocator& allocator,
                                       uint32_t& size)
{
    MeasuringBlobAllocator measured(allocator);
    ControllerMemory* copy = CreateControllerMemory(controller, binding, measured);
    // Set before the null test, so on failure it holds what had been allocated up to then.
    size = measured.GetSize();
    if (!copy)
        return nullptr;
    // The loops below index both memories by the source's counts, so a source made for another
    // controller is refused.
    if (copy->m_StateMachineCount != source.m_StateMachineCount || copy->m_LayerCount != source.m_LayerCount)
    {
        // The measuring allocator only forwarded the requests, so the blocks belong to the
        // caller's allocator. A copy that is returned must be freed through that one too.
        DestroyControllerMemory(copy, allocator);
        return nullptr;
    }
    for (UInt32 m = 0; m < source.m_StateMachineCount; ++m)
    {
        const StateMachineMemory& from = *source.m_StateMachineMemory[m];
        StateMachineMemory& to = *copy->m_StateMachineMemory[m];
        // Contents are copied into the arrays the new memory already owns; no pointer is taken
        // over from the source. The smaller count limits the copy if the two differ.
        CopyFloats(to.m_MotionSetAutoWeightArray, from.m_MotionSetAutoWeightArray,
                   std::min(to.m_MotionSetCount, from.m_MotionSetCount));
        for (UInt32 s = 0; s < std::min(to.m_StateMemoryCount, from.m_StateMemoryCount); ++s)
        {
            const StateMemory& a = *from.m_StateMemoryArray[s];
            StateMemory& b = *to.m_StateMemoryArray[s];
            b.m_PreviousTime = a.m_PreviousTime;
            b.m_Duration = a.m_Duration;
            for (UInt32 t = 0; t < std::min(a.m_BlendTreeCount, b.m_BlendTreeCount); ++t)
                if (a.m_BlendTreeMemoryArray[t] && b.m_BlendTreeMemoryArray[t])
                    CopyFloats(b.m_BlendTreeMemoryArray[t]->m_NodeDurationArray.Get(),
                               a.m_BlendTreeMemoryArray[t]->m_NodeDurationArray.Get(),
                               std::min(a.m_BlendTreeMemoryArray[t]->m_NodeCount,
                                        b.m_BlendTreeMemoryArray[t]->m_NodeCount));
        }
        to.m_CurrentStateIndex = from.m_CurrentStateIndex;
        to.m_NextStateIndex = from.m_NextStateIndex;
        to.m_TransitionId = from.m_TransitionId;
        to.m_TransitionTime = from.m_TransitionTime;
        to.m_TransitionDuration = from.m_TransitionDuration;
        to.m_TransitionOffset = from.m_TransitionOffset;
        to.m_InInterruptedTransition = from.m_InInterruptedTransition;
        to.m_InTransition = from.m_InTransition;
        to.m_ActiveGotoState = from.m_ActiveGotoState;
    }
    CopyFloats(copy->m_LayerWeights, source.m_LayerWeights, source.m_LayerCount);
    for (UInt32 l = 0; l < source.m_LayerCount; ++l)
    {
        const BlendingState& from = source.m_InteruptedTransitionsBlendingStateArray[l];
        BlendingState& to = copy->m_InteruptedTransitionsBlendingStateArray[l];
        to.m_BlendFactor = from.m_BlendFactor;
        // The blend factor is copied in any case, the blended values only where both sides have an
        // array for them.
        if (from.m_DynamicValuesBlending && to.m_DynamicValuesBlending)
            ValueArrayCopy(*from.m_DynamicValuesBlending, *to.m_DynamicValuesBlending);
    }
    if (source.m_Values && copy->m_Values)
        ValueArrayCopy(*source.m_Values, *copy->m_Values);
    return copy;
}
