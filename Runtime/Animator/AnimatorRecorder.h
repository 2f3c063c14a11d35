#pragma once

// What an animator records of itself: frame by frame a copy of the values
// its evaluation carries from one frame to the next (the root, every state
// machine's states and transition, the layer weights and the parameters),
// each stamped with its time, in a ring of a fixed number of frames or an
// unbounded list. Playback finds the frame of a time and writes it back into
// the animator's memory, which must have the layout it was taken from.
//
// Main thread only.

#include <vector>

#include "Runtime/Serialize/SerializationTypes.h"

struct AnimatorBindingSet;

class AnimatorRecorder
{
public:
    static constexpr int kMaxFrameCount = 10000;

    void Clear();
    // Frame count below 1: unbounded; above 10000 cut to 10000 (warned).
    void Start(int frameCount);
    // Appends the set's present state `timeStep` after the current frame.
    void RecordFrame(float timeStep, const AnimatorBindingSet& set);
    // The frame showing `time` (the one before the first later frame, else
    // the newest) becomes current and is written into `set`; false without
    // frames or when the set's layout differs.
    bool RestoreFrame(float time, AnimatorBindingSet& set, float& frameTime);
    float GetCurrentTime() const { return m_Current < 0 ? -1.0f : m_Frames[size_t(m_Current)].time; }
    float GetStartTime() const { return m_Current < 0 ? -1.0f : m_Frames[size_t(m_Start)].time; }
    float GetStopTime() const { return m_Current < 0 ? -1.0f : m_Frames[size_t(m_Stop)].time; }
    int GetCapacity() const { return m_Capacity; }
    int GetStartIndex() const { return m_Start; }
    int GetStopIndex() const { return m_Stop; }
    int GetCurrentIndex() const { return m_Current; }

private:
    struct Frame
    {
        std::vector<UInt8> copy;
        float time = 0.0f;
    };
    std::vector<Frame> m_Frames;
    int m_Capacity = -1; // -1 never started, 0 unbounded, n a ring of n frames
    int m_Start = -1;
    int m_Stop = -1;
    int m_Current = -1;
};

// The carried values of a binding set as bytes, and back (false when the
// bytes do not fit the set's layout).
void SaveAnimatorState(const AnimatorBindingSet& set, std::vector<UInt8>& bytes);
bool RestoreAnimatorState(const std::vector<UInt8>& bytes, AnimatorBindingSet& set);

#include "Runtime/Serialize/BlobAllocator.h"

struct ControllerMemory;
struct ControllerConstant;
struct ControllerBindingConstant;

// Blocks carved in order out of one given block: each at the next multiple
// of its alignment, none once the block is full. Freeing does nothing.
class FixedBufferBlobAllocator : public BlobAllocator
{
public:
    FixedBufferBlobAllocator(void* block, uint32_t size) : m_Start(static_cast<UInt8*>(block)), m_Size(size) {}
    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void*) override {}
    uint32_t GetUsed() const { return m_Position; }

private:
    UInt8* m_Start;
    uint32_t m_Size;
    uint32_t m_Position = 0;
};

// A copy of a controller memory (of the controller and bindings it was made
// for) through `allocator`, with every value of the source; null when the
// allocator runs out (what was made is freed). `size` receives the bytes
// the copy takes in a block aligned to 16, the same for every copy of one
// controller and binding.
ControllerMemory* CopyControllerMemory(const ControllerMemory& source, const ControllerConstant& controller,
                                       const ControllerBindingConstant& binding, BlobAllocator& allocator,
                                       uint32_t& size);
