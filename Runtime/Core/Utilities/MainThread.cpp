#include "Runtime/Core/Utilities/MainThread.h"

#include <atomic>

#include "PlatformLayers/Linux/PlatformThreads.h"

namespace
{
// 0: not recorded; 1: being recorded; 2: recorded.
std::atomic<int> s_State{0};
PlatformThreadHandle s_MainThread;

void Record(PlatformThreadHandle thread)
{
    s_MainThread = thread;
    s_State.store(2, std::memory_order_release);
}
} // namespace

void RecordMainThreadID()
{
    s_State.store(1, std::memory_order_relaxed);
    Record(PlatformCurrentThread());
}

bool CurrentThreadIsMainThread()
{
    // Until the process entry records it, the first thread that asks is taken
    // as the main thread: that is the thread running the static initialisers
    // and the entry routine, and it keeps a worker started early (a test, a
    // static initialiser) from being counted as main as well.
    int state = s_State.load(std::memory_order_acquire);
    if (state != 2)
    {
        int expected = 0;
        if (state == 0 && s_State.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            Record(PlatformCurrentThread());
        while (s_State.load(std::memory_order_acquire) != 2)
        {
        }
    }
    return PlatformIsSameThread(PlatformCurrentThread(), s_MainThread);
}

void ResetMainThreadIDForTests()
{
    s_State.store(0, std::memory_order_release);
}
