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
