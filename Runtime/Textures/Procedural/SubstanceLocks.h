#pragma once

// The locks of procedural materials and their system. Every hold is a few
// field writes or list moves, and a job takes about ten of them, where the
// engine's lock paid a pthread lock, an owner mark, a depth and a locked
// release for each: these are one flag or owner word, taken with one atomic
// exchange and given back with one store. A thread that finds one taken
// spins briefly, then yields between looks, and after a while sleeps a
// tenth of a millisecond between looks, so a rare long hold (a re-link
// under the input lock) does not keep a processor busy.

#include <atomic>

#include "PlatformLayers/Linux/PlatformThreads.h"

// Waits between two looks at a taken lock; look counts from 1.
void WaitForSubstanceLock(int look);

// Holds either lock for a scope.
template <class Lock>
class SubstanceAutoLock
{
public:
    explicit SubstanceAutoLock(Lock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~SubstanceAutoLock() { m_Lock.Unlock(); }
    SubstanceAutoLock(const SubstanceAutoLock&) = delete;
    SubstanceAutoLock& operator=(const SubstanceAutoLock&) = delete;

private:
    Lock& m_Lock;
};

// The lock of the system's own lists and records: nothing is locked again
// under the same lock.
class SubstanceListLock
{
public:
    SubstanceListLock() = default;
    SubstanceListLock(const SubstanceListLock&) = delete;
    SubstanceListLock& operator=(const SubstanceListLock&) = delete;

    void Lock()
    {
        for (int look = 1; m_Held.exchange(true, std::memory_order_acquire); ++look)
            while (m_Held.load(std::memory_order_relaxed))
                WaitForSubstanceLock(look++);
    }
    void Unlock() { m_Held.store(false, std::memory_order_release); }

    // Holds the lock for a scope.
    typedef SubstanceAutoLock<SubstanceListLock> AutoLock;

private:
    std::atomic<bool> m_Held{false};
};

// The inputs' lock, re-entrant for the thread that holds it: a script setter
// holds it while its value is applied, and applying takes it again.
class SubstanceInputMutex
{
public:
    constexpr SubstanceInputMutex() = default;
    SubstanceInputMutex(const SubstanceInputMutex&) = delete;
    SubstanceInputMutex& operator=(const SubstanceInputMutex&) = delete;

    void Lock()
    {
        const void* self = ThreadMark();
        // Only the owner writes its own mark, so a thread reads its own mark
        // only when it holds the lock.
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        for (int look = 1;; ++look)
        {
            const void* none = nullptr;
            if (m_Owner.compare_exchange_weak(none, self, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            while (m_Owner.load(std::memory_order_relaxed) != nullptr)
                WaitForSubstanceLock(look++);
        }
        m_Depth = 1;
    }
    void Unlock()
    {
        if (--m_Depth == 0)
            m_Owner.store(nullptr, std::memory_order_release);
    }

    // Holds the lock for a scope.
    typedef SubstanceAutoLock<SubstanceInputMutex> AutoLock;

private:
    // An address unique to each live thread.
    static const void* ThreadMark()
    {
        static thread_local const char s_Mark = 0;
        return &s_Mark;
    }

    std::atomic<const void*> m_Owner{nullptr};
    int m_Depth = 0; // written only by the owner
};
