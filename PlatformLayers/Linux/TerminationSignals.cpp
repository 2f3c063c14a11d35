#include "PlatformLayers/Linux/TerminationSignals.h"

#include <signal.h>

#include <atomic>

namespace
{
// Lock-free on every platform this builds for, so the handler may write it.
std::atomic<bool> s_TerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTerminationSignal(int)
{
    s_TerminationRequested.store(true, std::memory_order_relaxed);
}
} // namespace

void InstallTerminationSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signal : kTerminationSignals)
    {
        sigaction(signal, &action, nullptr);
        sigaddset(&unblock, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

void RequestTermination()
{
    s_TerminationRequested.store(true, std::memory_order_relaxed);
}

bool TakeTerminationRequest()
{
    return s_TerminationRequested.exchange(false, std::memory_order_relaxed);
}
