#pragma once

// Mutex: the engine's lock. Re-entrant for the thread that holds it: the
// owner may Lock again and must Unlock as many times as it locked. Any thread
// may use it; it never allocates after construction and never calls back.
//
// Header-only so the lowest layers (memory, objects) can lock without a link
// dependency on the thread library.

#include <atomic>

#include <pthread.h>

class Mutex
{
public:
    Mutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_Mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~Mutex() { pthread_mutex_destroy(&m_Mutex); }

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock()
    {
        pthread_mutex_lock(&m_Mutex);
        TookLock();
    }
    void Unlock()
    {
        if (--m_Depth == 0)
            m_Owner.store(nullptr, std::memory_order_relaxed);
        pthread_mutex_unlock(&m_Mutex);
    }
    // True when acquired (always true for the thread that already holds it).
    bool TryLock()
    {
        if (pthread_mutex_trylock(&m_Mutex) != 0)
            return false;
        TookLock();
        return true;
    }
    // The calling thread holds the lock (for the assert tier's lock
    // preconditions). Only the owner writes the owner mark, so the owner
    // always reads its own mark and any other thread never reads its own.
    bool IsLockedByCurrentThread() const { return m_Owner.load(std::memory_order_relaxed) == ThreadMark(); }
    // Tries to acquire: on success releases at once and answers false,
    // otherwise true. The owner itself therefore sees false.
    bool IsLocked()
    {
        if (TryLock())
        {
            Unlock();
            return false;
        }
        return true;
    }

    // Holds the lock for a scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    // An address unique to each live thread.
    static const void* ThreadMark()
    {
        static thread_local const char s_Mark = 0;
        return &s_Mark;
    }
    void TookLock()
    {
        if (m_Depth++ == 0)
            m_Owner.store(ThreadMark(), std::memory_order_relaxed);
    }

    pthread_mutex_t m_Mutex;
    std::atomic<const void*> m_Owner{nullptr};
    int m_Depth = 0; // written only by the owner, under the lock
};
