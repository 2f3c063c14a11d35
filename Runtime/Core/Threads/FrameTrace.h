#pragma once

// FrameTrace: the engine's own timing of the stages of a frame, on every
// thread that takes part in it, for the bench tools that show where a frame
// works and where each thread waits (for the render thread's present, for
// room or commands in the command ring, for the rasteriser, in the window's
// buffer swap).
//
// Nothing is recorded unless a tool installs a sink. A marked stage then
// hands the sink its start and end ticks, on the thread that ran it; the
// sink keeps them (and the thread) as it likes. Without a sink a mark costs
// one relaxed load and a branch, so marks go around whole stages, never
// around the work of one renderer or one command.

#include <atomic>

#include "Runtime/Core/Threads/Ticks.h"

enum FrameTraceStage : int
{
    // The main thread.
    kFrameTraceFrame = 0,        // one run of the frame routine
    kFrameTraceFramePacing,      // its wait for the target frame rate
    kFrameTraceCulling,          // a camera's scene culling
    kFrameTraceQueueBuilding,    // a camera's render queues and the draw loop's pass records
    kFrameTraceSorting,          // the draw loop's sort of its pass records
    kFrameTraceIssuing,          // the draw loop's set-ups and draws
    kFrameTraceWaitPresent,      // the next frame waits for the render thread's present
    kFrameTraceWaitReply,        // a command waits for the render thread's answer
    kFrameTraceWaitRingFull,     // the writer waits for room in the command ring
    // The render thread.
    kFrameTraceWaitRingEmpty,    // the reader waits for commands
    kFrameTracePresent,          // the present command as a whole
    kFrameTraceRasteriser,       // the present waits for the rasteriser to finish the frame
    kFrameTraceSwap,             // the window system's buffer swap
    kFrameTraceStageCount
};

// The stage's name in a trace ("culling", "wait: ring empty", ...).
const char* GetFrameTraceStageName(FrameTraceStage stage);

class FrameTraceSink
{
public:
    // Called on the thread that ran the stage; any thread may call it at any
    // time, so an implementation must be thread-safe and must not allocate
    // through the engine's memory manager.
    virtual void Record(FrameTraceStage stage, Ticks begin, Ticks end) = 0;
    // True when a present should first wait for the rasteriser on its own
    // (kFrameTraceRasteriser), so that the swap's own time shows apart. A
    // window's swap waits for that work anyway; a present that does not
    // (into an offscreen surface) is changed by it, so a sink may decline.
    virtual bool SplitsPresent() const { return true; }

protected:
    ~FrameTraceSink() = default;
};

namespace FrameTraceDetail
{
extern std::atomic<FrameTraceSink*> g_Sink;
}

// Installs the sink (null removes it). The sink must outlive every stage
// that may still be running when it is removed.
void SetFrameTraceSink(FrameTraceSink* sink);

inline FrameTraceSink* GetFrameTraceSink()
{
    return FrameTraceDetail::g_Sink.load(std::memory_order_relaxed);
}
inline bool IsFrameTraceOn()
{
    return GetFrameTraceSink() != nullptr;
}
inline bool FrameTraceSplitsPresent()
{
    FrameTraceSink* sink = GetFrameTraceSink();
    return sink && sink->SplitsPresent();
}

// Marks the scope as one stage.
class FrameTraceSpan
{
public:
    explicit FrameTraceSpan(FrameTraceStage stage)
        : m_Sink(GetFrameTraceSink()), m_Stage(stage), m_Begin(m_Sink ? GetTicks() : 0)
    {
    }
    ~FrameTraceSpan()
    {
        if (m_Sink)
            m_Sink->Record(m_Stage, m_Begin, GetTicks());
    }
    FrameTraceSpan(const FrameTraceSpan&) = delete;
    FrameTraceSpan& operator=(const FrameTraceSpan&) = delete;

private:
    FrameTraceSink* m_Sink;
    FrameTraceStage m_Stage;
    Ticks m_Begin;
};

// A stage whose start was taken earlier (0 when no sink was installed then).
inline Ticks FrameTraceStart()
{
    return IsFrameTraceOn() ? GetTicks() : 0;
}
inline void FrameTraceEnd(FrameTraceStage stage, Ticks begin)
{
    FrameTraceSink* sink = GetFrameTraceSink();
    if (sink && begin != 0)
        sink->Record(stage, begin, GetTicks());
}
