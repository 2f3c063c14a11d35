/*
 * Checks the order in which start-up callbacks, their clean-ups and the engine's state resets run.
 * The callbacks are plain functions that append their name to a shared list, which each test
 * compares with the expected sequence. Most tests use the fixture's own registry; one works on the
 * process-wide table and puts it back, and the last covers the state resets, whose registrations
 * stay in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
std::vector<std::string> s_Calls;
// Callbacks take no arguments, so one that needs the registry reaches it through this pointer. It
// is valid only while a fixture is alive, and SetUp points it at the current one.
StartupCallbackRegistry* s_Registry = nullptr;

void StartA() { s_Calls.push_back("start A"); }
void StartB() { s_Calls.push_back("start B"); }
void StartC() { s_Calls.push_back("start C"); }
void StartD() { s_Calls.push_back("start D"); }
void CleanA() { s_Calls.push_back("clean A"); }
void CleanB() { s_Calls.push_back("clean B"); }
void CleanC() { s_Calls.push_back("clean C"); }
void CleanD() { s_Calls.push_back("clean D"); }
void CleanLate() { s_Calls.push_back("clean late"); }
void StartLate() { s_Calls.push_back("start late"); }
// Registers a further pair while the start-up pass is running.
void StartRegistersMore()
{
    s_Calls.push_back("start registering");
    // Priority -100 is below the others in use, so running last shows that the table is not sorted
    // again during the pass.
    s_Registry->Register(StartLate, CleanLate, -100);
}

class StartupCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Registry = &m_Registry;
    }
    // GoogleTest builds a new fixture for each test, so the table starts empty every time.
    StartupCallbackRegistry m_Registry {};
};

TEST_F(StartupCallbacksTest, EqualPrioritiesRunInRegistrationOrderAndCleanUpInExactReverse)
{
    m_Registry.Register(StartA, CleanA, 0);
    m_Registry.Register(StartB, CleanB, 0);
    m_Registry.Register(StartC, CleanC, 0);
    m_Registry.RunStartup();
    m_Registry.RunCleanup();
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"start A", "start B", "start C", "clean C", "clean B", "clean A"}));
}

TEST_F(StartupCallbacksTest, SortedByAscendingPriorityStableAmongEquals)
{
    // Sorting gives B and D at -3, then A and C at 5; each pair keeps its registration order.
    m_Registry.Register(StartA, CleanA, 5);
    m_Registry.Register(StartB, CleanB, -3);
    m_Registry.Register(StartC, CleanC, 5);
    m_Registry.Register(StartD, CleanD, -3);
    m_Registry.RunStartup();
    m_Registry.RunCleanup();
    // Clean-up walks the sorted table backwards.
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"start B", "start D", "start A", "start C", "clean C", "clean A",
                                                   "clean D", "clean B"}));
}

TEST_F(StartupCallbacksTest, NullStartupIsSkippedButItsCleanupRuns)
{
    m_Registry.Register(StartA, CleanA, 0);
    // An entry is kept even if one half is null. Clean-up therefore runs B although nothing was
    // started for it, and passes over C.
    m_Registry.Register(nullptr, CleanB, 0);
    m_Registry.Register(StartC, nullptr, 0);
    m_Registry.RunStartup();
    m_Registry.RunCleanup();
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"start A", "start C", "clean B", "clean A"}));
}

TEST_F(StartupCallbacksTest, EntryRegisteredDuringStartupRunsInTheSamePass)
{
    // The pass must look at the current count as it goes: with a count fixed at the start, the
    // entry added by this callback would get a clean-up but no start.
    m_Registry.Register(StartRegistersMore, nullptr, 0);
    m_Registry.Register(StartA, CleanA, 0);
    m_Registry.RunStartup();
    m_Registry.RunCleanup();
    // Appended after the sort: it runs last although its priority is lowest.
    EXPECT_EQ(s_Calls,
              (std::vector<std::string> {"start registering", "start A", "start late", "clean late", "clean A"}));
}

int s_Errors = 0;
bool CountErrors(int logType, const char*, va_list)
{
    // Other log types are let through uncounted, so they cannot disturb the exact count expected
    // below.
    if (logType == kLogTypeError)
        ++s_Errors;
    return true;
}

TEST_F(StartupCallbacksTest, FullTableRefusesTheFortyFirstEntryAndReportsIt)
{
    // The fillers have null functions, so a call appearing in s_Calls could only come from a
    // refused entry.
    for (int i = 0; i < kMaxStartupCallbacks; ++i)
        ASSERT_TRUE(m_Registry.Register(nullptr, nullptr, 0)) << i;
    EXPECT_FALSE(m_Registry.Register(StartA, CleanA, 0));
    // A lower priority does not push out an entry that is already in the table.
    EXPECT_FALSE(m_Registry.Register(StartB, CleanB, -1));
    EXPECT_EQ(m_Registry.GetCount(), 40);
    EXPECT_EQ(m_Registry.GetRefusedCount(), 2);

    ResetLogStateForTests();
    s_Errors = 0;
    // The listener is added after both refusals, so the single error counted is raised during the
    // run and stands for the two together.
    AddLogListener(CountErrors);
    m_Registry.RunStartup();
    m_Registry.RunCleanup();
    ResetLogStateForTests();
    EXPECT_EQ(s_Errors, 1);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(StartupCallbacksTest, ProcessWideRegistryRunsAndResets)
{
    StartupCallbackRegistry& global = GetStartupCallbackRegistry();
    const int before = global.GetCount();
    // Work on a copy so that this test leaves the process-wide table as it was.
    StartupCallbackRegistry saved = global;
    ResetStartupCallbacksForTests();
    EXPECT_EQ(global.GetCount(), 0);
    ASSERT_TRUE(RegisterStartupCallback(StartA, CleanA, 0));
    RunStartupCallbacks();
    RunCleanupCallbacks();
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"start A", "clean A"}));
    // global refers to the process-wide table itself, so this assignment restores its contents in
    // place.
    global = saved;
    EXPECT_EQ(global.GetCount(), before);
}
// The one reset path: every registered reset runs, highest rank first and,
// among equal ranks, the later registration first; a null reset is refused.
std::vector<std::string> s_Resets;
// The lambdas capture nothing and stay registered after the test, so they write to a list at
// namespace scope that outlives it. Later resets in the same process append to it again.
TEST(StateResetTest, ResetsRunByDescendingRankLaterRegistrationFirstAmongEquals)
{
    const int before = GetStateResetCount();
    EXPECT_GT(before, 0); // the folders linked here registered theirs
    EXPECT_FALSE(RegisterStateReset(nullptr, kStateResetObjects));
    ASSERT_TRUE(RegisterStateReset([] { s_Resets.push_back("objects, first"); }, kStateResetObjects));
    ASSERT_TRUE(RegisterStateReset([] { s_Resets.push_back("player"); }, kStateResetPlayer));
    ASSERT_TRUE(RegisterStateReset([] { s_Resets.push_back("objects, second"); }, kStateResetObjects));
    ASSERT_TRUE(RegisterStateReset([] { s_Resets.push_back("utilities"); }, kStateResetUtilities));
    // Four were accepted; the refused null one does not count.
    EXPECT_EQ(GetStateResetCount(), before + 4);

    ResetEngineStateForTests();
    // Resets registered elsewhere run in between but do not write to this list, so only the
    // relative order of the four shows.
    EXPECT_EQ(s_Resets, (std::vector<std::string> {"player", "objects, second", "objects, first", "utilities"}));
    // The table is kept: a second call runs the same resets in the same order.
    s_Resets.clear();
    ResetEngineStateForTests();
    EXPECT_EQ(s_Resets, (std::vector<std::string> {"player", "objects, second", "objects, first", "utilities"}));
}
} // namespace
