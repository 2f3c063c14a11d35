/*
 * Reads the monotonic clock as one nanosecond count and scales counts to nanoseconds or seconds by
 * a frequency.
 */
#include "Runtime/Core/Threads/Ticks.h"

#include <ctime>

Ticks GetTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Ticks(now.tv_sec) * 1000000000ull + Ticks(now.tv_nsec);
}

// The counter is CLOCK_MONOTONIC in nanoseconds, so its frequency is fixed.
uint64_t GetTicksFrequency()
{
    return 1000000000ull;
}

uint64_t TicksToNanoseconds(Ticks ticks, uint64_t frequency)
{
    if (frequency == 0)
        return 0;
    unsigned __int128 product = (unsigned __int128)ticks * 1000000000u;
    unsigned __int128 result = product / frequency;
    // Saturates instead of wrapping: at frequency 1, 2^35 ticks give about 3.4e19, past the 64-bit
    // maximum of about 1.8e19.
    return result > (unsigned __int128)UINT64_MAX ? UINT64_MAX : uint64_t(result);
}

uint64_t TicksToNanoseconds(Ticks ticks)
{
    return TicksToNanoseconds(ticks, GetTicksFrequency());
}

double TicksToSeconds(Ticks ticks)
{
    return double(ticks) / double(GetTicksFrequency());
}
