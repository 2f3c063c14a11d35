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
    main_thread_detail::g_RecordNumber.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace

// Starts at 1: a thread's cached answer with number 0 is never current.
std::atomic<unsigned> main_thread_detail::g_RecordNumber{1};

void RecordMainThreadID()
{
    s_State.store(1, std::memory_order_relaxed);
    Record(PlatformCurrentThread());
}

bool main_thread_detail::AskAndRemember()
{
    // The number is read first: a record made meanwhile makes the stored
    // answer stale at once, and the next call asks again.
    const unsigned number = g_RecordNumber.load(std::memory_order_acquire);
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
    const bool isMain = PlatformIsSameThread(PlatformCurrentThread(), s_MainThread);
    if (number == g_RecordNumber.load(std::memory_order_acquire))
        t_Answer = AnswerWord(number, isMain);
    return isMain;
}

void ResetMainThreadIDForTests()
{
    s_State.store(0, std::memory_order_release);
    main_thread_detail::g_RecordNumber.fetch_add(1, std::memory_order_acq_rel);
}
