#include <atomic>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/Ticks.h"
#include "Runtime/Core/Threads/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
std::string CurrentSystemThreadName()
{
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

struct Observed
{
    std::string systemName;
    unsigned id = 0;
    int nice = 0;
    bool temporaryMemoryServed = false;
    size_t temporaryBlockSize = 0;
};

// The calling thread's own temporary allocator, or null.
StackAllocator* OwnTemporaryAllocator()
{
    TLSAllocator* temp = GetMemoryManager().GetTemporaryAllocator();
    return temp ? temp->GetCurrentAllocator() : nullptr;
}

void* Observe(void* data)
{
    Observed* o = static_cast<Observed*>(data);
    o->systemName = CurrentSystemThreadName();
    o->id = GetCurrentThreadID();
    errno = 0;
    o->nice = getpriority(PRIO_PROCESS, id_t(o->id));
    // The thread's own temporary memory, used and handed back on the thread.
    void* block = AllocateWithLabel(1000, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    StackAllocator* own = OwnTemporaryAllocator();
    o->temporaryBlockSize = own ? own->GetBlockSize() : 0;
    o->temporaryMemoryServed = block != nullptr && own && own->Contains(block);
    if (block)
    {
        std::memset(block, 0xAB, 1000);
        FreeWithLabel(block, kMemTempAlloc);
    }
    return nullptr;
}

void* ReturnAtOnce(void*)
{
    return reinterpret_cast<void*>(42);
}
} // namespace

TEST(Thread, IdleThreadDefaults)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetName(), nullptr);
    // Not running: the stored priority stays normal.
    thread.SetPriority(kLowPriority);
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    thread.WaitForExit(false); // nothing to join
}

TEST(Thread, EntryReturningAtOnceJoinsAndCanRunAgain)
{
    Thread thread;
    for (int round = 0; round < 3; ++round)
    {
        thread.Run(&ReturnAtOnce, nullptr);
        thread.WaitForExit(false);
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(Thread, LongNameIsKeptWhole_SystemNameTruncatedTo15)
{
    Thread thread;
    Observed seen;
    thread.SetName("KavioGfxDeviceWorker");
    thread.Run(&Observe, &seen);
    thread.WaitForExit();
    EXPECT_STREQ(thread.GetName(), "KavioGfxDeviceWorker");
    EXPECT_EQ(seen.systemName, "KavioGfxDeviceW");
    EXPECT_NE(seen.id, 0u);
    EXPECT_NE(seen.id, GetCurrentThreadID());
    // Its own 64 KB temporary allocator served the request.
    EXPECT_TRUE(seen.temporaryMemoryServed);
    EXPECT_EQ(seen.temporaryBlockSize, 64u * 1024u);
    // A thread not made by the wrapper has none.
    StackAllocator* plain = reinterpret_cast<StackAllocator*>(1);
    std::thread([&] { plain = OwnTemporaryAllocator(); }).join();
    EXPECT_EQ(plain, nullptr);
}

TEST(Thread, UnnamedThreadKeepsInheritedSystemName)
{
    Thread thread;
    Observed seen;
    thread.Run(&Observe, &seen);
    thread.WaitForExit();
    EXPECT_EQ(seen.systemName, CurrentSystemThreadName());
}

namespace
{
struct PriorityProbe
{
    std::atomic<bool> go{false};
    std::atomic<int> nice{-100};
};
void* WaitThenReadNice(void* data)
{
    PriorityProbe* p = static_cast<PriorityProbe*>(data);
    while (!p->go.load())
        Thread::Sleep(0.001);
    p->nice = getpriority(PRIO_PROCESS, id_t(GetCurrentThreadID()));
    return nullptr;
}
} // namespace

TEST(Thread, PriorityAppliesWhileRunningAndAtNextStart)
{
    int ownNice = getpriority(PRIO_PROCESS, id_t(GetCurrentThreadID()));
    Thread thread;
    PriorityProbe probe;
    thread.Run(&WaitThenReadNice, &probe);
    thread.SetPriority(ThreadPriority(3)); // not a priority: ignored
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    probe.go = true;
    thread.WaitForExit();
    // Below normal is nice 5; lowering a priority needs no privilege.
    if (ownNice <= 5)
    {
        EXPECT_EQ(probe.nice.load(), 5);
    }

    // The stored priority is applied by the thread itself when it starts.
    PriorityProbe second;
    second.go = true;
    thread.SetPriority(kLowPriority); // not running: no change
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    thread.Run(&WaitThenReadNice, &second);
    thread.WaitForExit();
    if (ownNice <= 5)
    {
        EXPECT_EQ(second.nice.load(), 5);
    }
}

namespace
{
void* PollQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.001);
    return nullptr;
}
void* JoinSelf(void* data)
{
    static_cast<Thread*>(data)->Join();
    return nullptr;
}
} // namespace

TEST(Thread, WaitForExitRequestsQuit)
{
    Thread thread;
    thread.Run(&PollQuit, &thread);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());
}

TEST(Thread, SelfJoinIsReportedAndDoesNotWait)
{
    LogCapture log;
    Thread thread;
    thread.SetName("KavioPreload");
    thread.Run(&JoinSelf, &thread);
    thread.WaitForExit();
    EXPECT_EQ(log.Count("***Thread 'KavioPreload' tried to join itself!***"), 1);
}

struct FirstAsker
{
    std::atomic<bool> asked{false};
    bool answeredMain = true;
};

void* AskWhetherMain(void* data)
{
    FirstAsker* probe = static_cast<FirstAsker*>(data);
    probe->answeredMain = CurrentThreadIsMainThread();
    probe->asked.store(true, std::memory_order_release);
    return nullptr;
}

// An engine thread started while no main thread is recorded (a program or a
// test without the process entry) asks at once, in its memory set-up, before
// the starting thread asked anything. It must not be taken for the main
// thread: as the main thread it would own the allocator families' unlocked
// heaps and, when it ends, tear down every heap the process still uses.
TEST(Thread, AThreadStartedBeforeTheMainThreadIsRecordedIsNotTheMainThread)
{
    ResetMainThreadIDForTests();
    FirstAsker probe;
    Thread thread;
    thread.Run(&AskWhetherMain, &probe);
    // Nothing on this thread asks (or allocates) until the new one has.
    while (!probe.asked.load(std::memory_order_acquire))
        std::this_thread::yield();
    // Reported before the thread ends: taken for the main thread, its end
    // would tear the heaps down under this test.
    EXPECT_FALSE(probe.answeredMain);
    thread.WaitForExit();
    const bool starterIsMain = CurrentThreadIsMainThread();
    MemoryManager& mm = GetMemoryManager();
    const bool familiesStand = mm.IsActive() && mm.GetMainThreadAllocator(0) != nullptr;
    void* block = familiesStand ? AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, "", __LINE__) : nullptr;
    const bool servedByMainHeap = block && mm.GetMainThreadAllocator(0)->Contains(block);
    if (block)
        FreeWithLabel(block, kMemDefault);
    RecordMainThreadID();
    EXPECT_TRUE(starterIsMain);
    EXPECT_TRUE(familiesStand);
    EXPECT_TRUE(servedByMainHeap);
}

TEST(Thread, FailedCreationDoesNotLeaveAThreadRunning)
{
    LogCapture log;
    Thread thread;
    thread.SetName("Huge");
    // No system can give a thread a stack of this size.
    thread.Run(&ReturnAtOnce, nullptr, size_t(1) << 60);
    EXPECT_FALSE(thread.IsRunning());
    thread.WaitForExit();
    EXPECT_EQ(log.Count("Failed to create thread 'Huge'"), 1);
}

TEST(Thread, SleepLastsAtLeastTheWholeMilliseconds)
{
    Ticks start = GetTicks();
    Thread::Sleep(0.0015); // the half millisecond is dropped
    EXPECT_GE(TicksToNanoseconds(GetTicksSince(start)), 1000000u);
}

TEST(Mutex, ReentrantForOwnerExclusiveForOthers)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // third level for the owner
    EXPECT_FALSE(mutex.IsLocked()); // the owner itself can acquire it
    bool otherGot = true, otherSeesLocked = false;
    std::thread([&] {
        otherGot = mutex.TryLock();
        otherSeesLocked = mutex.IsLocked();
    }).join();
    EXPECT_FALSE(otherGot);
    EXPECT_TRUE(otherSeesLocked);
    mutex.Unlock();
    mutex.Unlock();
    std::thread([&] { otherGot = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGot); // still held once
    mutex.Unlock();
    std::thread([&] {
        otherGot = mutex.TryLock();
        if (otherGot)
            mutex.Unlock();
        otherSeesLocked = mutex.IsLocked();
    }).join();
    EXPECT_TRUE(otherGot);
    EXPECT_FALSE(otherSeesLocked);
}

TEST(Mutex, KnowsWhetherTheCallingThreadHoldsIt)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());
    mutex.Lock();
    ASSERT_TRUE(mutex.TryLock());
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());
    bool otherHolds = true;
    std::thread([&] { otherHolds = mutex.IsLockedByCurrentThread(); }).join();
    EXPECT_FALSE(otherHolds);
    mutex.Unlock();
    EXPECT_TRUE(mutex.IsLockedByCurrentThread()) << "still held once";
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());
    std::thread([&] {
        Mutex::AutoLock lock(mutex);
        otherHolds = mutex.IsLockedByCurrentThread();
    }).join();
    EXPECT_TRUE(otherHolds);
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());
}

TEST(Mutex, AutoLockExcludesConcurrentUpdates)
{
    Mutex mutex;
    long counter = 0; // plain: only the lock protects it
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            Mutex::AutoLock lock(mutex);
            Mutex::AutoLock again(mutex); // nested scope on the same thread
            ++counter;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

TEST(Semaphore, CountsSignalsUpToTheMaximum)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWaitForSignal()); // created with count 0
    EXPECT_TRUE(semaphore.Signal(3));
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    EXPECT_TRUE(semaphore.Signal(256));
    EXPECT_FALSE(semaphore.Signal(1)); // would exceed 256: nothing added
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.WaitForSignal(5)); // times out
}

TEST(Semaphore, WaitReturnsOnlyAfterSignal)
{
    Semaphore items, done;
    std::atomic<int> consumed{0};
    std::thread consumer([&] {
        for (int i = 0; i < 1000; ++i)
        {
            items.WaitForSignal();
            consumed.fetch_add(1);
        }
        done.Signal();
    });
    for (int i = 0; i < 1000; ++i)
    {
        while (!items.Signal())
            std::this_thread::yield(); // the consumer is 256 behind
    }
    done.WaitForSignal();
    consumer.join();
    EXPECT_EQ(consumed.load(), 1000);
    EXPECT_FALSE(items.TryWaitForSignal());
}
