#pragma once

// Semaphore: a plain counting semaphore, unnamed, created with count 0 and a
// maximum count of 256. Any thread may signal or wait. A wait interrupted by
// a signal handler never ends early for the caller: it simply waits again.
//
// Header-only so the lowest layers can use it without a link dependency.

#include <cerrno>
#include <ctime>
#include <semaphore.h>

class Semaphore
{
public:
    enum { kMaximumCount = 256 };

    Semaphore() { sem_init(&m_Semaphore, 0, 0); }
    ~Semaphore() { sem_destroy(&m_Semaphore); }

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits without time-out until the semaphore is signalled, then takes one
    // count.
    void WaitForSignal()
    {
        while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
        {
        }
    }

    // Takes one count when one is available; never blocks.
    bool TryWaitForSignal()
    {
        int r;
        while ((r = sem_trywait(&m_Semaphore)) != 0 && errno == EINTR)
        {
        }
        return r == 0;
    }

    // Waits at most the given time; true when a count was taken.
    bool WaitForSignal(int timeoutMilliseconds)
    {
        if (timeoutMilliseconds <= 0)
            return TryWaitForSignal();
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMilliseconds / 1000;
        deadline.tv_nsec += long(timeoutMilliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        int r;
        while ((r = sem_timedwait(&m_Semaphore, &deadline)) != 0 && errno == EINTR)
        {
        }
        return r == 0;
    }

    // Releases count waiters (usually 1). Like the system semaphores the
    // engine was built on, a release that would lift the count above the
    // maximum adds nothing and answers false.
    bool Signal(int count = 1)
    {
        if (count <= 0)
            return false;
        int value = 0;
        sem_getvalue(&m_Semaphore, &value);
        if (value + count > kMaximumCount)
            return false;
        for (int i = 0; i < count; ++i)
            sem_post(&m_Semaphore);
        return true;
    }

private:
    sem_t m_Semaphore;
};
