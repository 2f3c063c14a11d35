#include "PlatformLayers/Linux/TerminationSignals.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace
{
// Lock-free on every platform this builds for, so the handler may write them.
std::atomic<bool> s_TerminationRequested{false};
// The signal of a request the loop has not taken yet (0: none pending).
std::atomic<int> s_PendingSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long a request may wait for the loop before the process ends without it.
constexpr int kUnansweredSeconds = 10;

// Posted by the handler for each new request (sem_post is async-signal-safe).
sem_t s_RequestPosted;
std::atomic<bool> s_WatchStarted{false};
std::atomic<bool> s_WatchReady{false}; // the semaphore is made

// Ends the process at once by the signal's default action, so the parent sees
// the death by that signal. The preferences are written through, so nothing
// the game stored is lost.
[[noreturn]] void EndNow(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), signal);
    _exit(128 + signal);
}

void OnTerminationSignal(int signal)
{
    // A request still waiting for the loop (a script holds the main thread,
    // the quit runs at the next frame): the second one ends the process.
    int none = 0;
    if (!s_PendingSignal.compare_exchange_strong(none, signal, std::memory_order_acq_rel))
        EndNow(signal);
    s_TerminationRequested.store(true, std::memory_order_relaxed);
    const int savedErrno = errno;
    if (s_WatchReady.load(std::memory_order_acquire))
        sem_post(&s_RequestPosted);
    errno = savedErrno;
}

// The watch: a request the loop has not taken within kUnansweredSeconds ends
// the process. Blocks the termination signals itself, so it never runs their
// handler.
void WatchRequests()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : kTerminationSignals)
        sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    for (;;)
    {
        if (sem_wait(&s_RequestPosted) != 0)
            continue;
        const int signal = s_PendingSignal.load(std::memory_order_acquire);
        if (signal == 0)
            continue;
        struct timespec deadline = {};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += kUnansweredSeconds;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
        {
        }
        if (s_PendingSignal.load(std::memory_order_acquire) == signal)
            EndNow(signal);
    }
}
} // namespace

void InstallTerminationSignalHandlers()
{
    bool started = false;
    if (s_WatchStarted.compare_exchange_strong(started, true, std::memory_order_acq_rel))
    {
        sem_init(&s_RequestPosted, 0, 0);
        s_WatchReady.store(true, std::memory_order_release);
        // Lives for the process; it holds nothing a shut-down must release.
        std::thread(WatchRequests).detach();
    }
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
    const bool requested = s_TerminationRequested.exchange(false, std::memory_order_relaxed);
    // Answered: the quit runs now (or a script declined it); a later signal
    // is a new request.
    if (requested)
        s_PendingSignal.store(0, std::memory_order_release);
    return requested;
}
