#pragma once

// The operating system's threads, locks and semaphores: what the engine's
// Mutex, Semaphore and Thread (Runtime/Core/Threads) and the main-thread
// record (Runtime/Core/Utilities) are built on. POSIX threads on Linux.
//
// Threads: any thread may use a lock or semaphore object; a thread handle is
// used by its owner only (see Thread). Nothing here allocates after
// construction or calls back, except PlatformCreateThread, which runs the
// entry function on the new thread.

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>

// A re-entrant lock: the thread that holds it may lock again and must unlock
// as many times as it locked. Header-only so the lowest layers can lock
// without a link dependency on the thread library.
class PlatformMutex
{
public:
    PlatformMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_Mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~PlatformMutex() { pthread_mutex_destroy(&m_Mutex); }

    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    // True when acquired (always true for the thread that already holds it).
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

    // Holds the lock for a scope.
    class AutoLock
    {
    public:
        explicit AutoLock(PlatformMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        PlatformMutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};

// A counting semaphore, unnamed, created with count 0. A wait interrupted by
// a signal handler never ends early for the caller: it simply waits again.
// Header-only, like PlatformMutex.
class PlatformSemaphore
{
public:
    PlatformSemaphore() { sem_init(&m_Semaphore, 0, 0); }
    ~PlatformSemaphore() { sem_destroy(&m_Semaphore); }

    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    void Wait()
    {
        while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
        {
        }
    }

    // Takes one count when one is available; never blocks.
    bool TryWait()
    {
        int r;
        while ((r = sem_trywait(&m_Semaphore)) != 0 && errno == EINTR)
        {
        }
        return r == 0;
    }

    // Waits at most timeoutMilliseconds (> 0); true when a count was taken.
    bool WaitFor(int timeoutMilliseconds)
    {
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

    int Value()
    {
        int value = 0;
        sem_getvalue(&m_Semaphore, &value);
        return value;
    }

    void Post() { sem_post(&m_Semaphore); }

private:
    sem_t m_Semaphore;
};

// A system thread as its owner holds it.
typedef pthread_t PlatformThreadHandle;

// Starts entry(argument) on a new thread; stackSize 0 is the system default,
// a smaller size than the system's least is raised to it. False (and nothing
// runs) when the system refuses.
bool PlatformCreateThread(PlatformThreadHandle& handle, size_t stackSize, void* (*entry)(void*), void* argument);
void PlatformJoinThread(PlatformThreadHandle handle);
void PlatformDetachThread(PlatformThreadHandle handle);
PlatformThreadHandle PlatformCurrentThread();
bool PlatformIsSameThread(PlatformThreadHandle a, PlatformThreadHandle b);
// The calling thread's system id (the kernel's thread id).
unsigned PlatformCurrentThreadSystemID();
// Names the calling thread for debuggers; Linux keeps 15 characters.
void PlatformSetCurrentThreadName(const char* name);
// The nice value of the thread with the given system id; a refused change
// (raising needs a privilege) is ignored.
void PlatformSetThreadNiceValue(unsigned systemID, int niceValue);
// Sleeps the milliseconds; a signal handler does not shorten it.
void PlatformSleepMilliseconds(long long milliseconds);
// The same for microseconds (the frame wait's sleep).
void PlatformSleepMicroseconds(long long microseconds);
// Gives the processor to another ready thread.
void PlatformYieldThread();
// Tells the processor that this thread is spinning on a value another
// thread will change (a pause: less power, no penalty when the spin ends).
inline void PlatformCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
