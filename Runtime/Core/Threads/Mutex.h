#pragma once

// Mutex: the engine's lock. Re-entrant for the thread that holds it: the
// owner may Lock again and must Unlock as many times as it locked. Any thread
// may use it; it never allocates after construction and never calls back.
//
// Header-only so the lowest layers (memory, objects) can lock without a link
// dependency on the thread library.

#include "PlatformLayers/Linux/PlatformThreads.h"

class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    // True when acquired (always true for the thread that already holds it).
    bool TryLock() { return m_Mutex.TryLock(); }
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
    PlatformMutex m_Mutex;
};
