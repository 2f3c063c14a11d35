#pragma once

// Thread: the wrapper every engine thread is made by.
//
// Contract: the owner (the thread that calls Run) is the only caller of Run,
// WaitForExit, Join, SetPriority and SetName; the running thread polls
// IsQuitSignaled. Before the entry function runs the new thread gets its own
// temporary allocator from the memory manager, its priority (when not normal)
// and its name; after it returns the allocator is destroyed. The name is not
// copied: it must be null or a text that outlives the thread (usually a
// literal). Linux keeps 15 characters of a name for debuggers; GetName always
// answers the full text.

#include <atomic>
#include <cstddef>

#include "PlatformLayers/Linux/PlatformThreads.h"

enum ThreadPriority : int
{
    kLowPriority = 0,         // lowest
    kBelowNormalPriority = 1,
    kNormalPriority = 2,      // default
    kHighPriority = 4         // highest; 3 is not a priority
};

// The calling thread's system id.
unsigned GetCurrentThreadID();

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // A thread still attached is waited for: the running thread writes into
    // this object until its entry function has returned.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new system thread. stackSize 0 is the
    // system default; processor is accepted and ignored. A thread that was
    // run before and not joined yet is waited for first.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);

    // Sets the quit request when asked, then joins; afterwards not running.
    void WaitForExit(bool signalQuit = false);
    // Waits for the thread to end and forgets its handle. Called on the
    // thread itself it reports and returns without waiting.
    void Join();

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    void SignalQuit() { m_QuitRequested.store(true, std::memory_order_release); }

    // Only while running and only when the value differs; other values than
    // the four priorities are ignored.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return ThreadPriority(m_Priority.load(std::memory_order_relaxed)); }

    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // System id of the running thread (0 until it has started).
    unsigned GetThreadID() const { return m_ThreadID.load(std::memory_order_acquire); }
    // True when called on this object's own thread.
    bool IsCurrentThread() const;

    // Sleeps seconds x 1000 milliseconds, the fraction of a millisecond
    // dropped; a signal handler does not shorten it.
    static void Sleep(double seconds);

private:
    static void* ThreadEntryPoint(void* thread);
    bool CreateOSThread(size_t stackSize);
    void ApplyPriority();

    PlatformThreadHandle m_Handle;
    bool m_HasHandle;
    std::atomic<unsigned> m_ThreadID;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    std::atomic<int> m_Priority;
    const char* m_Name;
};
