#pragma once

// Semaphore: a plain counting semaphore, unnamed, created with count 0 and a
// maximum count of 256. Any thread may signal or wait. A wait interrupted by
// a signal handler never ends early for the caller: it simply waits again.
//
// Header-only so the lowest layers can use it without a link dependency.

#include "PlatformLayers/Linux/PlatformThreads.h"

class Semaphore
{
public:
    enum { kMaximumCount = 256 };

    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits without time-out until the semaphore is signalled, then takes one
    // count.
    void WaitForSignal() { m_Semaphore.Wait(); }

    // Takes one count when one is available; never blocks.
    bool TryWaitForSignal() { return m_Semaphore.TryWait(); }

    // Waits at most the given time; true when a count was taken.
    bool WaitForSignal(int timeoutMilliseconds)
    {
        if (timeoutMilliseconds <= 0)
            return TryWaitForSignal();
        return m_Semaphore.WaitFor(timeoutMilliseconds);
    }

    // Releases count waiters (usually 1). Like the system semaphores the
    // engine was built on, a release that would lift the count above the
    // maximum adds nothing and answers false.
    bool Signal(int count = 1)
    {
        if (count <= 0)
            return false;
        if (m_Semaphore.Value() + count > kMaximumCount)
            return false;
        for (int i = 0; i < count; ++i)
            m_Semaphore.Post();
        return true;
    }

private:
    PlatformSemaphore m_Semaphore;
};
