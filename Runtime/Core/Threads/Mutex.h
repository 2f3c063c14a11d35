#pragma once

// Mutex: the engine's lock. Re-entrant for the thread that holds it: the
// owner may Lock again and must Unlock as many times as it locked. Any thread
// may use it; it never allocates after construction and never calls back.
//
// Header-only so the lowest layers (memory, objects) can lock without a link
// dependency on the thread library.

#include <atomic>

#include "PlatformLayers/Linux/PlatformThreads.h"

class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock()
    {
        m_Mutex.Lock();
        TookLock();
    }
    void Unlock()
    {
        if (--m_Depth == 0)
            m_Owner.store(nullptr, std::memory_order_relaxed);
        m_Mutex.Unlock();
    }
    // True when acquired (always true for the thread that already holds it).
    bool TryLock()
    {
        if (!m_Mutex.TryLock())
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

    PlatformMutex m_Mutex;
    std::atomic<const void*> m_Owner{nullptr};
    int m_Depth = 0; // written only by the owner, under the lock
};
