/*
 * Wraps pthread and Linux scheduling calls in functions that keep no state of their own. A handle
 * filled by the create function must later go to either join or detach, once, so that the thread's
 * resources are released. Naming acts on the calling thread, while the nice value is addressed by
 * kernel thread id.
 */
#include "PlatformLayers/Linux/PlatformThreads.h"

#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool PlatformCreateThread(PlatformThreadHandle& handle, size_t stackSize, void* (*entry)(void*), void* argument)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    bool ok = true;
    if (stackSize > 0)
    {
        // pthread_attr_setstacksize refuses sizes below this minimum, which would make the whole
        // creation fail.
        if (stackSize < size_t(PTHREAD_STACK_MIN))
            stackSize = size_t(PTHREAD_STACK_MIN);
        ok = pthread_attr_setstacksize(&attr, stackSize) == 0;
    }
    if (ok)
        ok = pthread_create(&handle, &attr, entry, argument) == 0;
    pthread_attr_destroy(&attr);
    return ok;
}

void PlatformJoinThread(PlatformThreadHandle handle)
{
    pthread_join(handle, nullptr);
}

void PlatformDetachThread(PlatformThreadHandle handle)
{
    pthread_detach(handle);
}

PlatformThreadHandle PlatformCurrentThread()
{
    return pthread_self();
}

bool PlatformIsSameThread(PlatformThreadHandle a, PlatformThreadHandle b)
{
    return pthread_equal(a, b) != 0;
}

unsigned PlatformCurrentThreadSystemID()
{
    return unsigned(syscall(SYS_gettid));
}

void PlatformSetCurrentThreadName(const char* name)
{
    // Room for 15 characters and the terminator; a longer name would be refused, not shortened.
    // strncpy writes no terminator when it fills its range.
    char shortName[16];
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

void PlatformSetThreadNiceValue(unsigned systemID, int niceValue)
{
    // Linux schedules threads of the normal class by their own nice value.
    setpriority(PRIO_PROCESS, id_t(systemID), niceValue);
}

void PlatformSleepMilliseconds(long long milliseconds)
{
    // tv_nsec must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
    timespec request;
    request.tv_sec = time_t(milliseconds / 1000);
    request.tv_nsec = long(milliseconds % 1000) * 1000000L;
    timespec remaining;
    // An interrupted nanosleep stores the unslept time, which becomes the next request.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

void PlatformSleepMicroseconds(long long microseconds)
{
    timespec request;
    request.tv_sec = time_t(microseconds / 1000000);
    request.tv_nsec = long(microseconds % 1000000) * 1000L;
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

void PlatformYieldThread()
{
    sched_yield();
}
