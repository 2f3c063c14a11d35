#include "Runtime/Core/Utilities/MainThread.h"

#include <atomic>
#include <pthread.h>

namespace
{
std::atomic<bool> s_Recorded{false};
pthread_t s_MainThread;
} // namespace

void RecordMainThreadID()
{
    s_MainThread = pthread_self();
    s_Recorded.store(true, std::memory_order_release);
}

bool CurrentThreadIsMainThread()
{
    // Before the process entry records it, the only thread that runs engine
    // code is the one that will become the main thread.
    if (!s_Recorded.load(std::memory_order_acquire))
        return true;
    return pthread_equal(pthread_self(), s_MainThread) != 0;
}

void ResetMainThreadIDForTests()
{
    s_Recorded.store(false, std::memory_order_release);
}
