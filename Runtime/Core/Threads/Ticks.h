#pragma once

// The tick counter for measuring short intervals. Any thread may call these;
// none of them allocates or fails.

#include <cstdint>

typedef uint64_t Ticks;

// The current counter value (a monotonic clock, never set back).
Ticks GetTicks();
// Ticks elapsed since start (64-bit difference).
inline Ticks GetTicksSince(Ticks start) { return GetTicks() - start; }
// Counts per second of the counter, queried once and kept.
uint64_t GetTicksFrequency();
// ticks x 1,000,000,000 / frequency. The product is formed in 128 bits, so the
// result is exact (rounded down) for every tick count whose result fits.
uint64_t TicksToNanoseconds(Ticks ticks);
// The same scaling for a counter of the given frequency (0 answers 0).
uint64_t TicksToNanoseconds(Ticks ticks, uint64_t frequency);
// Seconds as a double, for profiling figures.
double TicksToSeconds(Ticks ticks);
