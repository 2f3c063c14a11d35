/*
 * Holds the one sink pointer that the inline marks in the header load, and maps each stage to a
 * fixed string.
 */
#include "Runtime/Core/Threads/FrameTrace.h"

namespace FrameTraceDetail
{
// Constant-initialised, so a stage marked during static initialisation already reads null.
std::atomic<FrameTraceSink*> g_Sink{nullptr};
}

void SetFrameTraceSink(FrameTraceSink* sink)
{
    // Does not wait for running stages: a FrameTraceSpan keeps the sink it loaded at its start and
    // still calls it after removal.
    FrameTraceDetail::g_Sink.store(sink, std::memory_order_release);
}

const char* GetFrameTraceStageName(FrameTraceStage stage)
{
    switch (stage)
    {
    case kFrameTraceFrame: return "frame";
    case kFrameTraceFramePacing: return "wait: frame pacing";
    case kFrameTraceCulling: return "culling";
    case kFrameTraceQueueBuilding: return "queue building";
    case kFrameTraceSorting: return "sorting";
    case kFrameTraceIssuing: return "issuing";
    case kFrameTraceWaitPresent: return "wait: previous present";
    case kFrameTraceWaitReply: return "wait: reply";
    case kFrameTraceWaitRingFull: return "wait: ring full";
    case kFrameTraceWaitRingEmpty: return "wait: ring empty";
    case kFrameTracePresent: return "present";
    case kFrameTraceRasteriser: return "wait: rasteriser";
    case kFrameTraceSwap: return "wait: swap";
    // Not a stage: like values outside the enum it ends at "?", so the result is never null.
    case kFrameTraceStageCount: break;
    }
    return "?";
}
