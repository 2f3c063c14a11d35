// Threads over the platform layer's system threads.
//
// Priorities map to per-thread nice values (Linux schedules threads of the
// normal class by their own nice value). Raising a priority above normal needs
// a privilege most players do not have; a refused change keeps the stored
// priority and costs nothing else. The debugger-name announcement becomes
// the platform's thread name, which keeps 15 characters.

#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Core/Utilities/Word.h"

unsigned GetCurrentThreadID()
{
    return PlatformCurrentThreadSystemID();
}

namespace
{
bool IsValidPriority(int priority)
{
    return priority == kLowPriority || priority == kBelowNormalPriority || priority == kNormalPriority ||
           priority == kHighPriority;
}

// THREAD_PRIORITY_LOWEST (-2) .. THREAD_PRIORITY_HIGHEST (2) as nice values.
int NiceValueForPriority(int priority)
{
    switch (priority)
    {
        case kLowPriority: return 10;
        case kBelowNormalPriority: return 5;
        case kHighPriority: return -5;
        default: return 0;
    }
}
} // namespace

Thread::Thread()
    : m_Handle()
    , m_HasHandle(false)
    , m_ThreadID(0)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

Thread::~Thread()
{
    if (m_HasHandle)
    {
        if (PlatformIsSameThread(m_Handle, PlatformCurrentThread()))
            PlatformDetachThread(m_Handle);
        else
            PlatformJoinThread(m_Handle);
        m_HasHandle = false;
    }
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int /*processor*/)
{
    if (m_HasHandle)
        Join();
    m_EntryPoint = entry;
    m_UserData = userData;
    m_ThreadID.store(0, std::memory_order_relaxed);
    m_QuitRequested.store(false, std::memory_order_relaxed);
    // Settles which thread is the main one before the new thread can ask:
    // until the main thread is recorded the first thread to ask counts as
    // main, and the new thread asks at once (its memory set-up). A worker
    // taken for the main thread would set up the allocator families as its
    // own unlocked heaps and tear every heap down when it ends.
    CurrentThreadIsMainThread();
    m_Running.store(true, std::memory_order_release);
    if (!CreateOSThread(stackSize))
    {
        // Nothing runs: do not leave owners polling a thread that never started.
        m_Running.store(false, std::memory_order_release);
        ErrorString(Format("Failed to create thread '%s'", m_Name ? m_Name : ""));
    }
}

bool Thread::CreateOSThread(size_t stackSize)
{
    const bool ok = PlatformCreateThread(m_Handle, stackSize, &Thread::ThreadEntryPoint, this);
    m_HasHandle = ok;
    return ok;
}

void* Thread::ThreadEntryPoint(void* threadPtr)
{
    Thread* thread = static_cast<Thread*>(threadPtr);
    thread->m_ThreadID.store(GetCurrentThreadID());

    GetMemoryManager().ThreadInitialize(0);
    // Sequentially consistent with SetPriority: either the owner sees the id
    // and applies the priority, or this thread sees the new value.
    if (thread->m_Priority.load() != kNormalPriority)
        thread->ApplyPriority();
    if (thread->m_Name)
        PlatformSetCurrentThreadName(thread->m_Name);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // After this store the owner may re-use or destroy the object only by
    // joining first, so the clean-up below still runs on a live thread.
    thread->m_Running.store(false, std::memory_order_seq_cst); // with a full barrier
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    Join();
    m_Running.store(false, std::memory_order_release);
}

void Thread::Join()
{
    if (IsCurrentThread())
    {
        LogMessage(Format("***Thread '%s' tried to join itself!***", m_Name ? m_Name : "(null)"), 0, "", 79,
                   kModeError);
        return;
    }
    if (m_HasHandle)
    {
        PlatformJoinThread(m_Handle);
        m_HasHandle = false;
    }
}

bool Thread::IsCurrentThread() const
{
    // The id is written by the thread itself as it starts, so on that thread
    // the comparison never races; a live thread's id is unique.
    return IsRunning() && GetThreadID() == GetCurrentThreadID();
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (!IsRunning() || !IsValidPriority(priority))
        return;
    if (m_Priority.load(std::memory_order_relaxed) == priority)
        return;
    m_Priority.store(priority);
    ApplyPriority();
}

void Thread::ApplyPriority()
{
    // Until the thread has started its id is unknown; it applies the stored
    // priority itself when it starts.
    unsigned id = m_ThreadID.load();
    if (id == 0)
        return;
    PlatformSetThreadNiceValue(id, NiceValueForPriority(m_Priority.load(std::memory_order_relaxed)));
}

void Thread::Sleep(double seconds)
{
    if (!(seconds > 0.0))
        return;
    PlatformSleepMilliseconds((long long)(seconds * 1000.0));
}
