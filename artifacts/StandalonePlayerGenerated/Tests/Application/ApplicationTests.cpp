// MonoBehaviour, Behaviour, Application, AsyncOperation, Debug, the log writer
// and the listener calls as scripts make them, over the started player. The
// C# checks report the labels of failed checks; native state (the quit flag,
// the screenshot request, the log) is read here.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Player/Screenshot.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kBehaviours = "ApplicationTests.BehaviourChecks";
const char* const kApplication = "ApplicationTests.ApplicationChecks";
const char* const kInvoker = "ApplicationTests.Invoker";

// "" from a check group, and nothing thrown.
void ExpectPasses(const CallResult& result)
{
    ASSERT_TRUE(result.found) << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << result.exceptionType << ": " << result.exceptionMessage;
    EXPECT_EQ(result.text, "");
}

std::string Trace()
{
    return CallStatic(kBehaviours, "Trace").text;
}

// The log entries of one type holding `text`.
int Count(const ScopedLogRecorder& log, int logType, const std::string& text)
{
    int count = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        if (entry.logType == logType && entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

class ApplicationBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsStarted()) << StartError();
        CallStatic(kBehaviours, "Reset");
    }
    void TearDown() override
    {
        for (Kavio::GameObject* made : m_Made)
            DestroyGameObjectHierarchy(*made);
        GetInputInterface().SetQuitRequested(false);
    }
    Kavio::GameObject& Make(const char* name)
    {
        Kavio::GameObject* made = MakeGameObject(name, kInvoker);
        EXPECT_NE(made, nullptr);
        m_Made.push_back(made);
        return *made;
    }
    std::vector<Kavio::GameObject*> m_Made;
};

TEST_F(ApplicationBindings, InvokeCallsByNameAtTheDelayedCallStagesAndCancelsPerBehaviour)
{
    Make("A");
    Make("B");
    ExpectPasses(CallStatic(kBehaviours, "ScheduleInvokes"));
    // Delay 0: at the first delayed-call stage of the next frame; the rate 0
    // record runs once.
    RunFrames(1, 0.1);
    EXPECT_EQ(Trace(), "Ping1;");
    RunFrames(10, 0.1);
    EXPECT_EQ(Trace(), "Ping1;Tick1;");
    EXPECT_FALSE(CallStatic(kBehaviours, "AnyInvoking").Bool());
}

// Regression: a NaN delay put a NaN due time into the ordered records, which
// broke their order and stopped the walk, so later work never ran.
TEST_F(ApplicationBindings, NaNAndInfiniteDelaysAreDueNeverAndLaterWorkStillRuns)
{
    Make("A");
    Make("B");
    CallStatic(kBehaviours, "ScheduleNonFiniteDelays");
    RunFrames(3, 0.1);
    EXPECT_EQ(Trace(), "Tick2;Tick1;");
    EXPECT_TRUE(CallStatic(kBehaviours, "PingPending").Bool());
    EXPECT_TRUE(CallStatic(kBehaviours, "SecondAlive").Bool());
    CallStatic(kBehaviours, "CancelAll");
}

// Regression: two repeating records with equal due times whose rate the
// rounding lost were re-inserted behind each other under the same time and
// ran for ever inside one update. Such a copy is now due no earlier than
// the next frame: each runs once a frame.
TEST_F(ApplicationBindings, RepeatingCallsWhoseRateRoundingLosesRunOnceAFrame)
{
    Make("A");
    Make("B");
    CallStatic(kBehaviours, "ScheduleLostRates");
    alarm(120); // the fault loops for ever: end the process rather than the CI's time
    RunFrames(1, 0.1);
    EXPECT_EQ(Trace(), "Tick1;Tick2;");
    RunFrames(2, 0.1);
    alarm(0);
    EXPECT_EQ(Trace(), "Tick1;Tick2;Tick1;Tick2;Tick1;Tick2;");
    CallStatic(kBehaviours, "CancelAll");
}

TEST_F(ApplicationBindings, CoroutinesStartAndStopByEnumeratorAndByName)
{
    Make("A");
    Kavio::GameObject& sleeper = Make("Sleeper");
    sleeper.Deactivate();
    ScopedLogRecorder log;
    ExpectPasses(CallStatic(kBehaviours, "Coroutines"));
    EXPECT_EQ(Count(log, kLogTypeError,
                    "Coroutine 'Quick' couldn't be started because the the game object 'Sleeper' is inactive!"),
              1);
    EXPECT_TRUE(log.Contains("Coroutine 'Missing' couldn't be started!"));

    RunFrames(2);
    EXPECT_EQ(Trace(), "Step1;Quick1;Named7;Step1;Step1;");
    CallStatic(kBehaviours, "StopEndless");
    RunFrames(2);
    EXPECT_EQ(Trace(), "Step1;Quick1;Named7;Step1;Step1;");
    CallStatic(kBehaviours, "StartEndless");
    CallStatic(kBehaviours, "StopAll");
    RunFrames(2);
    EXPECT_EQ(Trace(), "Step1;Quick1;Named7;Step1;Step1;Step1;");
}

TEST_F(ApplicationBindings, EnabledAndGUILayoutFlagsReachTheBehaviour)
{
    Kavio::GameObject& a = Make("A");
    MonoBehaviour* behaviour = a.QueryComponent<MonoBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    ScopedLogRecorder log;
    ExpectPasses(CallStatic(kBehaviours, "Flags"));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_TRUE(behaviour->GetUseGUILayout());
    EXPECT_EQ(Count(log, kLogTypeLog, "printed by a script"), 1);
    CallStatic(kBehaviours, "Enable");
    EXPECT_TRUE(behaviour->GetEnabled());

    // A destroyed behaviour's wrapper raises.
    DestroyObjectChecked(behaviour);
    EXPECT_EQ(CallStatic(kBehaviours, "Dead").text, "System.NullReferenceException: ");
}

TEST_F(ApplicationBindings, PlainValuesRequestsAndTheQuitFlag)
{
    ExpectPasses(CallStatic(kApplication, "Values"));
    EXPECT_EQ(CallStatic(kApplication, "NumericVersion", {"4.5.1f3"}).Int(), int(VersionStringToNumber("4.5.1f3")));

    InputInterface& input = GetInputInterface();
    CallStatic(kApplication, "Quit");
    EXPECT_TRUE(input.IsQuitRequested());
    CallStatic(kApplication, "CancelQuit");
    EXPECT_FALSE(input.IsQuitRequested());

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    CallStatic(kApplication, "Screenshot", {"shot.png", 40});
    EXPECT_EQ(GetPendingScreenshotPath(), std::string(cwd) + "/shot.png");
    EXPECT_EQ(GetPendingScreenshotSizeFactor(), 16);
    CallStatic(kApplication, "Screenshot", {"shot.png", -3});
    EXPECT_EQ(GetPendingScreenshotSizeFactor(), 0);
    RequestScreenshot("", 0);

    ScopedLogRecorder log;
    CallStatic(kApplication, "ExternalCall", {"PageFunction"});
    EXPECT_EQ(Count(log, kLogTypeLog, "External Call: PageFunction"), 1);
}

TEST_F(ApplicationBindings, OperationsWithoutANativeOperationAndUserAuthorization)
{
    ScopedLogRecorder log;
    ExpectPasses(CallStatic(kApplication, "Operations"));
    // Logged before the pointer check raised.
    EXPECT_EQ(Count(log, kLogTypeError, "Priority can't be set to negative value"), 1);
    EXPECT_EQ(Count(log, kLogTypeError, "A RequestUserAuthorization is already pending."), 1);
}

TEST_F(ApplicationBindings, ScriptMessagesReachTheLogWithTheirTypes)
{
    ScopedLogRecorder log;
    const CallResult plain = CallStatic(kApplication, "Log", {0, "plain"});
    ASSERT_FALSE(plain.Threw()) << plain.exceptionType << ": " << plain.exceptionMessage;
    CallStatic(kApplication, "Log", {1, "warning"});
    CallStatic(kApplication, "Log", {7, "seven"});
    EXPECT_EQ(Count(log, kLogTypeLog, "plain"), 1);
    EXPECT_EQ(Count(log, kLogTypeWarning, "warning"), 1);
    EXPECT_EQ(Count(log, kLogTypeError, "seven"), 1);

    CallStatic(kApplication, "LogException");
    EXPECT_EQ(Count(log, kLogTypeException, "ArgumentException: checked failure"), 1);

    // The writer prints what it is given, not as a format (standard output
    // is the log here).
    std::fflush(stdout);
    const std::string capture = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/log_writer.txt";
    const int saved = dup(1);
    const int file = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    dup2(file, 1);
    CallStatic(kApplication, "WriteToLog", {"100%d of %s\n"});
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(file);
    std::ifstream in(capture);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "100%d of %s\n");
    std::remove(capture.c_str());
}

TEST_F(ApplicationBindings, TheLogCallbackGetsTheScriptsMessagesUntilItIsRemoved)
{
    // An exception's report carries its managed stack trace.
    EXPECT_EQ(CallStatic(kApplication, "Callback").text,
              "to the callback||3;warned||2;ArgumentException: checked failure|trace|4;");
}

TEST_F(ApplicationBindings, ListenersAreCalledInOrderPastOneThatThrows)
{
    ScopedLogRecorder log;
    EXPECT_EQ(CallStatic(kApplication, "Listeners").text, "First5;Third5;");
    EXPECT_EQ(Count(log, kLogTypeException, "Error Invoking KavioEventInvalidOperationException: listener failed"), 1);
}
} // namespace
