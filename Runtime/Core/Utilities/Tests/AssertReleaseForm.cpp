// The assert macros as a release build expands them.
#define KAVIO_ASSERTS_ENABLED 0
#include "Runtime/Core/Utilities/Assert.h"

int PlainReleaseForm(int* evaluated)
{
    KAVIO_ASSERT(++*evaluated < 0);
    return 7;
}

int GuardedReleaseForm(int value, int* evaluated)
{
    KAVIO_ASSERT_RETURN((++*evaluated, value >= 0), -1);
    return value * 2;
}
