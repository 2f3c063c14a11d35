#pragma once

// The assert tier: checks of programmer errors, a broken precondition of the
// calling code (a lock not held, a main-thread call made from another
// thread, an argument the contract rules out). Bad content from outside
// (files, streams, scripts) is never asserted: it is reported through the log
// (LogAssert.h) with the engine's message and answered with a defined result.
//
//   KAVIO_ASSERT(condition)
//       Debug builds: a false condition reports "Assertion failed: <condition>
//       (<file>:<line>)" on standard error and aborts, so a test that breaks a
//       precondition fails at once. Release builds: nothing is evaluated.
//   KAVIO_ASSERT_RETURN(condition, value)
//       The same check, plus a guard that keeps release builds safe: when the
//       condition is false (release builds evaluate it too) the enclosing
//       function returns `value` (leave it out in a void function).
//   KAVIO_ASSERT_MAIN_THREAD()
//       KAVIO_ASSERT(CurrentThreadIsMainThread()).
//
// Debug and release are told apart by NDEBUG; KAVIO_ASSERTS_ENABLED may be
// predefined (0 or 1) to choose otherwise. Any thread.

#include "Runtime/Core/Utilities/MainThread.h"

#if !defined(KAVIO_ASSERTS_ENABLED)
#if defined(NDEBUG)
#define KAVIO_ASSERTS_ENABLED 0
#else
#define KAVIO_ASSERTS_ENABLED 1
#endif
#endif

// Reports the failed condition and aborts.
[[noreturn]] void ReportAssertionFailure(const char* condition, const char* file, int line);

#if KAVIO_ASSERTS_ENABLED
#define KAVIO_ASSERT(condition)                                                                                        \
    ((condition) ? static_cast<void>(0) : ReportAssertionFailure(#condition, __FILE__, __LINE__))
#define KAVIO_GUARD_FAILED(condition) ReportAssertionFailure(#condition, __FILE__, __LINE__)
#else
#define KAVIO_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#define KAVIO_GUARD_FAILED(condition) static_cast<void>(0)
#endif

#define KAVIO_ASSERT_RETURN(condition, ...)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            KAVIO_GUARD_FAILED(condition);                                                                             \
            return __VA_ARGS__;                                                                                        \
        }                                                                                                              \
    } while (false)

#define KAVIO_ASSERT_MAIN_THREAD() KAVIO_ASSERT(CurrentThreadIsMainThread())
