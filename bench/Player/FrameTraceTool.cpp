// bench_frame_trace: the player, run as the game of the folder it is copied
// into (as KavioPlayer is), with a frame-trace sink installed: every frame
// stage the engine marks (FrameTrace.h) is kept with its thread, and when the
// game has quit a text trace of one frame is written, naming what each
// thread did in it and where it waited (for the previous present, for the
// command ring, for the rasteriser, in the window's swap). Tools/bench-player.sh
// runs it; by hand:
//
//   cp build/release/bench/bench_frame_trace GAME_FOLDER/ && cd GAME_FOLDER &&
//     KAVIO_FRAME_TRACE_FILE=trace.txt ./bench_frame_trace [PLAYER OPTIONS]
//
// Variables (the tool's own, read here):
//   KAVIO_FRAME_TRACE_FILE   where the trace goes (default frame-trace.txt)
//   KAVIO_FRAME_TRACE_FRAMES "FIRST COUNT": the frames kept (default 100 100,
//                            frames counted from 0 by the frame routine)
//   KAVIO_FRAME_TRACE_SPLIT  0: the present does not finish the rasteriser's
//                            work before its swap (see FrameTraceSink)
//
// The frame shown is the traced frame of median length: the window from the
// start of its frame routine to the start of the next one, each thread's
// stages inside it (clipped to it), then each thread's busy and waiting time
// in it, the processor time Mesa's rasteriser threads ("llvmpipe-N") spent
// in it, and the same sums averaged over every traced frame. The rasteriser
// threads' time is read from /proc at each frame's end, after the frame's
// own end was taken; the reading's cost is given too.

#include <pthread.h>
#include <sys/types.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PlatformLayers/Linux/TerminationSignals.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/Player/PlayerMain.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace
{
// The engine's operator new goes through its memory manager, which the
// player releases before it returns: the trace lives in the C heap.
template <class T>
struct CHeap
{
    typedef T value_type;
    CHeap() = default;
    template <class U>
    CHeap(const CHeap<U>&)
    {
    }
    T* allocate(size_t n)
    {
        if (void* p = std::malloc(n * sizeof(T)))
            return static_cast<T*>(p);
        std::abort();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const CHeap<U>&) const
    {
        return true;
    }
};
template <class T>
using Array = std::vector<T, CHeap<T>>;

const int kMaxThreads = 64;
const size_t kMaxEvents = 4 << 20;

struct Event
{
    Ticks begin;
    Ticks end;
    int32_t frame; // the main thread's frame count when it was recorded
    int16_t stage;
    int16_t thread;
};

// The rasteriser threads' processor time at a frame's end.
struct FrameSample
{
    Ticks rasteriserNanoseconds;
    Ticks sampleCost;
};

// The rasteriser threads' schedstat files, opened once (Mesa starts its
// threads with the first context) and read again at every frame's end.
class RasteriserClock
{
public:
    uint64_t Read()
    {
        if (m_Count == 0)
            Open();
        uint64_t total = 0;
        for (int i = 0; i < m_Count; ++i)
        {
            char text[128];
            const ssize_t n = pread(m_Files[i], text, sizeof(text) - 1, 0);
            if (n <= 0)
                continue;
            text[n] = 0;
            total += std::strtoull(text, nullptr, 10);
        }
        return total;
    }

private:
    void Open()
    {
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return;
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.' || m_Count == kMaxFiles)
                continue;
            char path[96], text[64] = {};
            std::snprintf(path, sizeof(path), "/proc/self/task/%s/comm", entry->d_name);
            const int comm = open(path, O_RDONLY);
            if (comm < 0)
                continue;
            const ssize_t n = read(comm, text, sizeof(text) - 1);
            close(comm);
            if (n <= 0 || std::strncmp(text, "llvmpipe", 8) != 0)
                continue;
            std::snprintf(path, sizeof(path), "/proc/self/task/%s/schedstat", entry->d_name);
            const int file = open(path, O_RDONLY);
            if (file >= 0)
                m_Files[m_Count++] = file;
        }
        closedir(tasks);
    }

    static const int kMaxFiles = 64;
    int m_Files[kMaxFiles] = {};
    int m_Count = 0;
};

class Recorder final : public FrameTraceSink
{
public:
    Recorder(int firstFrame, int frameCount, bool split)
        : m_First(firstFrame), m_Count(frameCount), m_Split(split), m_Events(kMaxEvents),
          m_Samples(size_t(frameCount) + 1)
    {
    }

    void Record(FrameTraceStage stage, Ticks begin, Ticks end) override
    {
        const int frame = m_Frame.load(std::memory_order_relaxed);
        if (stage == kFrameTraceFrame)
        {
            // The main thread: the frame routine ends here.
            m_MainThread = ThreadSlot();
            if (frame >= m_First && frame <= m_First + m_Count)
            {
                Keep(stage, begin, end, frame);
                const Ticks before = GetTicks();
                const uint64_t rasteriser = m_RasteriserClock.Read();
                m_Samples[size_t(frame - m_First)] = FrameSample {rasteriser, GetTicks() - before};
            }
            m_Frame.store(frame + 1, std::memory_order_relaxed);
            return;
        }
        // Every stage that may reach into the traced frames' windows.
        if (frame >= m_First - 1 && frame <= m_First + m_Count + 1)
            Keep(stage, begin, end, frame);
    }

    bool SplitsPresent() const override { return m_Split; }

    void Write(FILE* out) const;

private:
    void Keep(FrameTraceStage stage, Ticks begin, Ticks end, int frame)
    {
        const size_t at = m_Used.fetch_add(1, std::memory_order_relaxed);
        if (at >= m_Events.size())
            return;
        m_Events[at] = Event {begin, end, frame, int16_t(stage), int16_t(ThreadSlot())};
    }

    int ThreadSlot()
    {
        thread_local int slot = -1;
        if (slot >= 0)
            return slot;
        slot = m_ThreadCount.fetch_add(1);
        if (slot >= kMaxThreads)
            return slot = kMaxThreads - 1;
        pthread_getname_np(pthread_self(), m_ThreadNames[slot], sizeof(m_ThreadNames[slot]));
        return slot;
    }

    int m_First;
    int m_Count;
    bool m_Split;
    std::atomic<int> m_Frame{0};
    RasteriserClock m_RasteriserClock;
    int m_MainThread = -1;
    Array<Event> m_Events;
    std::atomic<size_t> m_Used{0};
    Array<FrameSample> m_Samples;
    std::atomic<int> m_ThreadCount{0};
    char m_ThreadNames[kMaxThreads][32] = {};
};

double Milliseconds(Ticks ticks)
{
    return double(ticks) / 1e6;
}

bool IsWait(int stage)
{
    switch (stage)
    {
    case kFrameTraceFramePacing:
    case kFrameTraceWaitPresent:
    case kFrameTraceWaitReply:
    case kFrameTraceWaitRingFull:
    case kFrameTraceWaitRingEmpty:
    case kFrameTraceRasteriser:
    case kFrameTraceSwap:
        return true;
    default:
        return false;
    }
}

void Recorder::Write(FILE* out) const
{
    const size_t used = std::min(m_Used.load(), m_Events.size());
    Array<Event> events(m_Events.begin(), m_Events.begin() + long(used));
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.begin < b.begin; });
    // The frame windows: each traced frame routine's start to the next one's.
    Array<Event> frames;
    for (const Event& e : events)
        if (e.stage == kFrameTraceFrame)
            frames.push_back(e);
    if (frames.size() < 2)
    {
        std::fprintf(out, "frame trace: fewer than two traced frames (frames %d to %d were asked for)\n", m_First,
                     m_First + m_Count);
        return;
    }
    const int threads = std::min(m_ThreadCount.load(), kMaxThreads);
    const size_t windows = frames.size() - 1;

    // Per window and thread: each stage's clipped time.
    struct Sums
    {
        double stage[kFrameTraceStageCount] = {};
        int count[kFrameTraceStageCount] = {};
    };
    Array<Array<Sums>> sums(windows, Array<Sums>(size_t(threads)));
    auto clip = [](const Event& e, Ticks from, Ticks to) -> Ticks {
        const Ticks b = std::max(e.begin, from), en = std::min(e.end, to);
        return en > b ? en - b : 0;
    };
    for (size_t w = 0; w < windows; ++w)
    {
        const Ticks from = frames[w].begin, to = frames[w + 1].begin;
        for (const Event& e : events)
        {
            if (e.end <= from || e.begin >= to || e.thread >= threads)
                continue;
            sums[w][size_t(e.thread)].stage[e.stage] += Milliseconds(clip(e, from, to));
            sums[w][size_t(e.thread)].count[e.stage] += 1;
        }
    }
    Array<size_t> order(windows);
    for (size_t w = 0; w < windows; ++w)
        order[w] = w;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return frames[a + 1].begin - frames[a].begin < frames[b + 1].begin - frames[b].begin;
    });
    const size_t shown = order[windows / 2];
    const Ticks from = frames[shown].begin, to = frames[shown + 1].begin;
    const int shownFrame = frames[shown].frame;
    const double length = Milliseconds(to - from);
    auto rasteriserMs = [&](size_t w) {
        const size_t a = size_t(frames[w].frame - m_First), b = size_t(frames[w + 1].frame - m_First);
        return Milliseconds(m_Samples[b].rasteriserNanoseconds - m_Samples[a].rasteriserNanoseconds);
    };

    std::fprintf(out, "frame trace: frame %d, the median by length of %zu traced frames (%d to %d): %.3f ms\n",
                 shownFrame, windows, frames.front().frame, frames.back().frame - 1, length);
    std::fprintf(out, "present split into the rasteriser's finish and the swap: %s\n", m_Split ? "yes" : "no");
    std::fprintf(out, "\n%-16s %-24s %10s %10s\n", "thread", "stage", "start ms", "length ms");
    for (const Event& e : events)
    {
        if (e.end <= from || e.begin >= to || e.thread >= threads)
            continue;
        // Ring waits come in many short pieces: listed in the sums only.
        if (e.stage == kFrameTraceWaitRingEmpty || e.stage == kFrameTraceWaitRingFull)
            continue;
        const double start = e.begin > from ? Milliseconds(e.begin - from) : -Milliseconds(from - e.begin);
        std::fprintf(out, "%-16s %-24s %10.3f %10.3f%s\n", m_ThreadNames[e.thread],
                     GetFrameTraceStageName(FrameTraceStage(e.stage)), start, Milliseconds(e.end - e.begin),
                     e.begin < from || e.end > to ? " (crosses the frame's edge)" : "");
    }

    auto printSums = [&](const char* title, auto value, auto count, double frameLength, double rasteriser) {
        std::fprintf(out, "\n%s (ms in a frame of %.3f ms)\n", title, frameLength);
        for (int t = 0; t < threads; ++t)
        {
            double waits = 0.0;
            bool any = false;
            for (int s = 0; s < kFrameTraceStageCount; ++s)
            {
                if (count(t, s) <= 0.0)
                    continue;
                any = true;
                if (IsWait(s) && !(s == kFrameTraceRasteriser || s == kFrameTraceSwap) )
                    waits += value(t, s);
            }
            if (!any)
                continue;
            // The render thread's rasteriser and swap waits lie inside its
            // present, as the frame's own routine holds every main-thread stage.
            double inside = 0.0;
            if (count(t, kFrameTracePresent) > 0.0)
                inside = value(t, kFrameTraceRasteriser) + value(t, kFrameTraceSwap);
            const double idleOrBusy = frameLength - waits - inside;
            std::fprintf(out, "%-16s waiting %8.3f, working %8.3f:", m_ThreadNames[t], waits + inside,
                         idleOrBusy);
            for (int s = 0; s < kFrameTraceStageCount; ++s)
                if (count(t, s) > 0.0)
                    std::fprintf(out, " %s %.3f (%.3gx)%s", GetFrameTraceStageName(FrameTraceStage(s)), value(t, s),
                                 count(t, s), s + 1 < kFrameTraceStageCount ? ";" : "");
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "%-16s processor %.3f ms (all rasteriser threads)\n", "llvmpipe-*", rasteriser);
    };
    // A render thread is idle outside its marks only when it waits for
    // commands, which the ring marks; on the main thread everything outside
    // the frame routine is the message loop's.
    printSums(
        "this frame, per thread",
        [&](int t, int s) { return sums[shown][size_t(t)].stage[s]; },
        [&](int t, int s) { return double(sums[shown][size_t(t)].count[s]); }, length, rasteriserMs(shown));

    double meanLength = 0.0, meanRasteriser = 0.0, meanSample = 0.0;
    for (size_t w = 0; w < windows; ++w)
    {
        meanLength += Milliseconds(frames[w + 1].begin - frames[w].begin) / double(windows);
        meanRasteriser += rasteriserMs(w) / double(windows);
        meanSample += Milliseconds(m_Samples[size_t(frames[w].frame - m_First)].sampleCost) / double(windows);
    }
    printSums(
        "every traced frame, averaged per thread",
        [&](int t, int s) {
            double v = 0.0;
            for (size_t w = 0; w < windows; ++w)
                v += sums[w][size_t(t)].stage[s];
            return v / double(windows);
        },
        [&](int t, int s) {
            double v = 0.0;
            for (size_t w = 0; w < windows; ++w)
                v += sums[w][size_t(t)].count[s];
            return v / double(windows);
        },
        meanLength, meanRasteriser);
    std::fprintf(out, "reading the rasteriser threads' time at a frame's end costs %.3f ms a frame (in each frame)\n",
                 meanSample);
    if (m_Used.load() > m_Events.size())
        std::fprintf(out, "note: %zu stages were dropped (the trace's store is full)\n", m_Used.load() - m_Events.size());
}

int ReadInt(const char* text, int fallback)
{
    return text && *text ? std::atoi(text) : fallback;
}
} // namespace

int main(int argc, char** argv)
{
    int first = 100, count = 100;
    if (const char* frames = std::getenv("KAVIO_FRAME_TRACE_FRAMES"))
        std::sscanf(frames, "%d %d", &first, &count);
    count = std::max(count, 2);
    const bool split = ReadInt(std::getenv("KAVIO_FRAME_TRACE_SPLIT"), 1) != 0;
    const char* path = std::getenv("KAVIO_FRAME_TRACE_FILE");
    // Static storage: the player releases its allocators before it returns.
    static Recorder recorder(first, count, split);

    InstallTerminationSignalHandlers();
    InstallScriptingBindings();
    SetFrameTraceSink(&recorder);
    const int exitCode = PlayerMain(GetModuleHandleW(nullptr), nullptr, argc, argv, SW_SHOWDEFAULT);
    SetFrameTraceSink(nullptr);
    if (FILE* out = std::fopen(path && *path ? path : "frame-trace.txt", "w"))
    {
        recorder.Write(out);
        std::fclose(out);
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
