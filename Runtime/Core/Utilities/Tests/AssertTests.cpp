// The assert tier: a broken precondition stops a debug build at the check;
// the guard form returns its value in release builds, which this file
// compiles both ways (AssertReleaseForm.cpp is built with asserts off).

#include "Runtime/Core/Utilities/Assert.h"

#include <gtest/gtest.h>

int GuardedReleaseForm(int value, int* evaluated);
int PlainReleaseForm(int* evaluated);

namespace
{
int Guarded(int value)
{
    KAVIO_ASSERT_RETURN(value >= 0, -1);
    return value * 2;
}

void GuardedVoid(bool ok, int* reached)
{
    KAVIO_ASSERT_RETURN(ok);
    ++*reached;
}
} // namespace

TEST(Assert, HoldingConditionsPassThrough)
{
    int evaluated = 0;
    KAVIO_ASSERT(++evaluated == 1);
    EXPECT_EQ(evaluated, KAVIO_ASSERTS_ENABLED ? 1 : 0);
    EXPECT_EQ(Guarded(4), 8);
    int reached = 0;
    GuardedVoid(true, &reached);
    EXPECT_EQ(reached, 1);
}

#if KAVIO_ASSERTS_ENABLED
TEST(AssertDeathTest, FailedConditionsStopDebugBuildsWithTheCondition)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(KAVIO_ASSERT(1 + 1 == 3), "Assertion failed: 1 \\+ 1 == 3 \\(.*AssertTests.cpp:[0-9]+\\)");
    EXPECT_DEATH(Guarded(-5), "Assertion failed: value >= 0");
    int reached = 0;
    EXPECT_DEATH(GuardedVoid(false, &reached), "Assertion failed: ok");
}
#endif

TEST(Assert, ReleaseFormSkipsPlainChecksAndGuardsWithTheValue)
{
    int evaluated = 0;
    EXPECT_EQ(PlainReleaseForm(&evaluated), 7);
    EXPECT_EQ(evaluated, 0) << "a plain assert is not evaluated in release builds";
    EXPECT_EQ(GuardedReleaseForm(3, &evaluated), 6);
    EXPECT_EQ(GuardedReleaseForm(-3, &evaluated), -1) << "the guard returns its value";
    EXPECT_EQ(evaluated, 2) << "the guard's condition is evaluated";
}
