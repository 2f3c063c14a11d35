#include "Runtime/Core/Utilities/Assert.h"

#include <cstdio>
#include <cstdlib>

void ReportAssertionFailure(const char* condition, const char* file, int line)
{
    // Straight to the stream: the log may be the very thing whose
    // precondition broke.
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
