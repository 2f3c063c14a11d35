// Time, Random, PlayerPrefs and Input as scripts see them, over the started
// player on the host's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>

#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Managed classes whose static methods the tests run through CallStatic. A check therefore passes
// from C++ into a script, through the engine's binding and back, which is how it sees the values a
// script would see.
const char kRandom[] = "InputTests.RandomScripts";
const char kPrefs[] = "InputTests.PrefsScripts";
const char kInput[] = "InputTests.InputScripts";
const char kTime[] = "InputTests.TimeScripts";

// Log entries holding this text.
int CountLogged(const ScopedLogRecorder& log, const std::string& text)
{
    int count = 0;
    // The comparison adds 0 or 1, so an entry that holds the text twice still counts once, and
    // text around it in the entry does not matter.
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        count += entry.text.find(text) != std::string::npos;
    return count;
}

// Looks the manager up on each call and dereferences it unchecked, so a test asserts IsStarted()
// before its first use.
TimeManager& Time()
{
    return *GetTimeManagerPtr();
}

InputManager& Input()
{
    // The fixture's SetUp asserts that this pointer is not null before anything dereferences it.
    return *GetInputManager();
}

// Uses EXPECT rather than ASSERT, so a loop of calls goes on after a mismatch and reports each
// one.
void ExpectKavioException(const CallResult& result, const char* message)
{
    EXPECT_EQ(result.exceptionType, "KavioEngine.KavioException");
    EXPECT_EQ(result.exceptionMessage, message);
}

// Drops every key, the typed text and the test's axes.
class InputBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsStarted()) << StartError();
        ASSERT_NE(GetInputManager(), nullptr);
        Input().ResetInputAxes();
        Input().ClearFrameState();
        Input().GetInputStringInternal().clear();
        // Copied after the reset, so what TearDown puts back carries no axis values left over from
        // an earlier test.
        m_Axes = Input().GetAxes();
    }
    void TearDown() override
    {
        // The saved list goes back before the reset, so that the reset acts on the restored axes
        // and not on those a test put in their place.
        Input().GetAxes() = m_Axes;
        Input().ResetInputAxes();
        Input().ClearFrameState();
    }
    std::vector<InputAxis> m_Axes;
};

// First in the binary: no script has drawn yet.
TEST(RandomBindings, SeedAtProcessStartIsTheCalendarTime)
{
    // Depends on run order: any test that draws a random number in this process before this one
    // would move the generator on from its start seed. Keep it ahead of the other tests.
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_TRUE(CallStatic(kRandom, "SeedIsCalendarTimeAtStart").Bool());
}

TEST(RandomBindings, ScriptsDrawTheGeneratorsSequence)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    for (const char* check : {"SeedZeroGivesTheRulesSequence", "FloatRangesReachBothEnds", "IntRangesKeepTheirEnds",
                              "SamplersDrawAndStayOnTheirShapes"})
    {
        // Each script check returns 0 when it passes, or the number of the step that failed. The
        // exception is looked at first, because then the number does not come from a finished
        // check.
        const CallResult result = CallStatic(kRandom, check);
        EXPECT_FALSE(result.Threw()) << check << ": " << result.exceptionMessage;
        EXPECT_EQ(result.Int(), 0) << check << " failed at its check " << result.Int();
    }
}

TEST(TimeBindings, EveryGetterReadsTheTimeManager)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    RunFrames(4, 0.05);
    // Set after the frames have run, so it cannot affect their steps; 24 gives the getter a value
    // that is easy to tell from a default.
    Time().SetCaptureFrameRate(24);
    struct Getter
    {
        const char* name;
        // A function, not a stored value, so that the manager is read right after the script's
        // read. The comparison is exact and needs the clocks to stand still between the two.
        std::function<double()> expected;
    };
    const Getter getters[] = {
        {"get_time", [] { return Time().GetCurTime(); }},
        {"get_timeSinceLevelLoad", [] { return Time().GetTimeSinceLevelLoad(); }},
        {"get_deltaTime", [] { return Time().GetDeltaTime(); }},
        {"get_fixedTime", [] { return Time().GetFixedTime(); }},
        {"get_unscaledTime", [] { return Time().GetUnscaledTime(); }},
        {"get_unscaledDeltaTime", [] { return Time().GetUnscaledDeltaTime(); }},
        {"get_smoothDeltaTime", [] { return Time().GetSmoothDeltaTime(); }},
        {"get_fixedDeltaTime", [] { return Time().GetFixedDeltaTime(); }},
        {"get_maximumDeltaTime", [] { return Time().GetMaximumDeltaTime(); }},
        {"get_timeScale", [] { return Time().GetTimeScale(); }},
        {"get_frameCount", [] { return Time().GetFrameCount(); }},
        {"get_renderedFrameCount", [] { return Time().GetRenderedFrameCount(); }},
        {"get_realtimeSinceStartup", [] { return float(Time().GetRealtimeSinceStartup()); }},
        {"get_captureFramerate", [] { return Time().GetCaptureFrameRate(); }},
    };
    for (const Getter& getter : getters)
    {
        const CallResult result = CallEngineStatic("KavioEngine.Time", getter.name);
        // A getter that is missing stops the test here with its name, before its number is
        // compared.
        ASSERT_TRUE(result.found) << getter.name;
        EXPECT_EQ(result.number, getter.expected()) << getter.name;
    }
    // The frames moved the clocks: the reads are not all zero.
    EXPECT_GT(CallEngineStatic("KavioEngine.Time", "get_time").number, 0.0);
    // At least 4, not exactly 4: the manager is shared by the whole process, and earlier tests may
    // have run frames too.
    EXPECT_GE(CallEngineStatic("KavioEngine.Time", "get_frameCount").Int(), 4);
    EXPECT_EQ(CallEngineStatic("KavioEngine.Time", "get_captureFramerate").Int(), 24);
    CallStatic(kTime, "SetCaptureFramerate", {-3}); // stored unchecked
    EXPECT_EQ(Time().GetCaptureFrameRate(), -3);
    // Puts the rate back to 0, or the frames of later tests would run with the -3 still stored.
    Time().SetCaptureFrameRate(0);
}

TEST(TimeBindings, GuardedSettersClampOrRefuse)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Both limits live in the shared manager, so they are saved here and restored at the end for
    // the tests that follow.
    const float fixedBefore = Time().GetFixedDeltaTime();
    const float maximumBefore = Time().GetMaximumDeltaTime();

    // The step is clamped to 0.0001 through 10: 0 becomes 0.0001 and 20 becomes 10, with no
    // exception expected.
    CallStatic(kTime, "SetFixedDeltaTime", {0.0f});
    EXPECT_EQ(Time().GetFixedDeltaTime(), 0.0001f);
    CallStatic(kTime, "SetFixedDeltaTime", {20.0f});
    EXPECT_EQ(Time().GetFixedDeltaTime(), 10.0f);
    // The maximum was raised to the new step.
    EXPECT_EQ(Time().GetMaximumDeltaTime(), 10.0f);
    // The step sets the floor for the maximum, so it goes down to 0.02 first. A maximum of 0.01 is
    // then raised to 0.02, while 0.25 lies above the step and is kept.
    CallStatic(kTime, "SetFixedDeltaTime", {0.02f});
    CallStatic(kTime, "SetMaximumDeltaTime", {0.01f});
    EXPECT_EQ(Time().GetMaximumDeltaTime(), 0.02f);
    CallStatic(kTime, "SetMaximumDeltaTime", {0.25f});
    EXPECT_EQ(Time().GetMaximumDeltaTime(), 0.25f);

    const char kRefused[] = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    ScopedLogRecorder log;
    // Both ends of the range are accepted: 100 and 0 are stored and log nothing.
    CallStatic(kTime, "SetTimeScale", {100.0f});
    EXPECT_EQ(Time().GetTimeScale(), 100.0f);
    CallStatic(kTime, "SetTimeScale", {0.0f});
    EXPECT_EQ(Time().GetTimeScale(), 0.0f);
    EXPECT_EQ(CountLogged(log, kRefused), 0);
    // NaN compares false with every number, so a test for "below 0 or above 100" alone would let
    // it through; it has to be refused as well.
    for (float refused : {100.5f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
        CallStatic(kTime, "SetTimeScale", {refused});
    // A refused scale leaves the stored one alone, unlike the step, which is clamped: 100.5 does
    // not become 100, and the 0 set earlier remains.
    EXPECT_EQ(Time().GetTimeScale(), 0.0f);
    EXPECT_EQ(CountLogged(log, kRefused), 3);

    CallStatic(kTime, "SetTimeScale", {1.0f});
    // The step is restored before the maximum, because a large step can raise the maximum; in this
    // order the saved maximum is written last.
    Time().SetFixedDeltaTime(fixedBefore);
    Time().SetMaximumDeltaTime(maximumBefore);
}

TEST(TimeBindings, TimeSinceLevelLoadStartsAgainAtALevelLoad)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    RunFrames(5, 0.1);
    const double timeAtLoad = CallEngineStatic("KavioEngine.Time", "get_time").number;
    const double before = CallEngineStatic("KavioEngine.Time", "get_timeSinceLevelLoad").number;
    // The time must be clearly above zero here, or the zero read after the load would not show a
    // restart.
    EXPECT_GT(before, 0.2);

    AsyncOperation* load = LoadLevelAsync(0, false);
    ASSERT_NE(load, nullptr);
    // The load thread's work is waited for, so no frame count depends on its
    // speed; the wait integrates the scene.
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(load->IsDone());
    // Gives up this test's reference, so the operation is not touched after this line; IsDone is
    // read before it for that reason.
    load->Release();
    // Exactly 0, since no frame has run between the scene's integration and this read.
    EXPECT_EQ(CallEngineStatic("KavioEngine.Time", "get_timeSinceLevelLoad").number, 0.0);

    RunFrames(3, 0.1);
    const double time = CallEngineStatic("KavioEngine.Time", "get_time").number;
    const double sinceLoad = CallEngineStatic("KavioEngine.Time", "get_timeSinceLevelLoad").number;
    EXPECT_EQ(sinceLoad, Time().GetTimeSinceLevelLoad());
    EXPECT_GT(time, timeAtLoad);
    // No frame ran between reading timeAtLoad and the load, so both clocks have advanced by the
    // same three frames, about 0.3 s. The tolerance covers rounding in the subtraction of two
    // larger times.
    EXPECT_NEAR(sinceLoad, time - timeAtLoad, 1e-5);
}

TEST(PlayerPrefsBindings, ScriptsSetGetTestAndDelete)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult result = CallStatic(kPrefs, "SetGetHasDelete");
    EXPECT_FALSE(result.Threw()) << result.exceptionMessage;
    EXPECT_EQ(result.Int(), 0) << "failed at check " << result.Int();
}

TEST(PlayerPrefsBindings, ValuesAreSharedWithTheEngineAndSavedToTheRegistry)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Stores the number under the given name and the string under that name with ".text" added, as
    // the next two reads show.
    CallStatic(kPrefs, "Store", {"shared", 17, "from script"});
    EXPECT_EQ(GetPlayerPrefsInt("shared", -1), 17);
    EXPECT_EQ(GetPlayerPrefsString("shared.text"), "from script");
    ASSERT_TRUE(SetPlayerPrefsInt("native", 5));
    // The second argument is the fallback for a missing key; it differs from 5, so a lost value
    // cannot pass.
    EXPECT_EQ(CallStatic(kPrefs, "ReadInt", {"native", 0}).Int(), 5);

    // Save writes them: with the values kept in memory dropped, they are read
    // back from the registry, as the next run reads them.
    CallStatic(kPrefs, "Save");
    // Without this the reads below could be answered from memory and would prove nothing about the
    // registry.
    ResetPlayerPrefsForTests();
    EXPECT_EQ(GetPlayerPrefsInt("shared", -1), 17);
    EXPECT_EQ(CallStatic(kPrefs, "ReadString", {"shared.text"}).text, "from script");
    EXPECT_EQ(CallStatic(kPrefs, "ReadInt", {"native", 0}).Int(), 5);
    EXPECT_FALSE(CallStatic(kPrefs, "Has", {"never stored"}).Bool());
}

// Run twice by CTest over one registry folder: this binary's own run stores,
// a second process (KAVIO_PREFS_SECOND_RUN set) reads.
TEST(PlayerPrefsAcrossRuns, FirstRunStores)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    if (std::getenv("KAVIO_PREFS_SECOND_RUN"))
        GTEST_SKIP() << "the second run only reads";
    // Nothing left from an earlier run can stand in for this run's values.
    CallStatic(kPrefs, "Clear");
    // An assertion that stops the test: if the old value survived the clearing, the second run
    // could read it and pass wrongly.
    ASSERT_FALSE(CallStatic(kPrefs, "Has", {"carried"}).Bool());
    // SecondRunReadsWhatTheFirstStored expects these same values, so change them in both places.
    CallStatic(kPrefs, "Store", {"carried", 1234, "over"});
    CallStatic(kPrefs, "Save");
}

TEST(PlayerPrefsAcrossRuns, SecondRunReadsWhatTheFirstStored)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // In the first process the values are still in memory, so reading them there would not show
    // that they were carried over.
    if (!std::getenv("KAVIO_PREFS_SECOND_RUN"))
        GTEST_SKIP() << "only in the second run";
    EXPECT_EQ(CallStatic(kPrefs, "ReadInt", {"carried", -1}).Int(), 1234);
    EXPECT_EQ(CallStatic(kPrefs, "ReadString", {"carried.text"}).text, "over");
    EXPECT_EQ(GetPlayerPrefsInt("carried", -1), 1234);
}

TEST_F(InputBindings, KeysByCodeAndByName)
{
    const int kSpace = 32;
    const int kLeftShift = 304;
    // Feeds the manager directly, with no window message. The key becomes held and also "down",
    // and the latter lasts until ClearFrameState.
    Input().SetKeyState(kSpace, true);
    EXPECT_TRUE(CallStatic(kInput, "Space").Bool());
    EXPECT_TRUE(CallStatic(kInput, "KeyByName", {"space"}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "KeyDownByName", {"space"}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "KeyUpByName", {"space"}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "KeyByCode", {kLeftShift}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "AnyKey").Bool());
    EXPECT_TRUE(CallStatic(kInput, "AnyKeyDown").Bool());

    // The next frame: still held, no longer down.
    Input().ClearFrameState();
    EXPECT_TRUE(CallStatic(kInput, "KeyByCode", {kSpace}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "KeyDownByCode", {kSpace}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "AnyKey").Bool());
    EXPECT_FALSE(CallStatic(kInput, "AnyKeyDown").Bool());

    // The press belongs to an earlier frame, so this release ends the hold at once: the key reads
    // as up and no longer as held.
    Input().SetKeyState(kSpace, false);
    EXPECT_TRUE(CallStatic(kInput, "KeyUpByCode", {kSpace}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "KeyUpByName", {"space"}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "KeyByName", {"space"}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "AnyKey").Bool());

    // Pressed and released within one frame: held for that frame.
    Input().ClearFrameState();
    Input().SetKeyState(kLeftShift, true);
    Input().SetKeyState(kLeftShift, false);
    // Held, down and up are all true together here, so a tap shorter than a frame is not lost to
    // scripts that only ask whether the key is held.
    EXPECT_TRUE(CallStatic(kInput, "KeyByName", {"left shift"}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "KeyDownByCode", {kLeftShift}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "KeyUpByCode", {kLeftShift}).Bool());

    // Code 0 is no key.
    EXPECT_FALSE(CallStatic(kInput, "KeyByCode", {0}).Threw());
    EXPECT_FALSE(CallStatic(kInput, "KeyByCode", {0}).Bool());
}

// Codes are checked against the range before use, and the mouse calls add 323 to the button first.
// The extreme button values matter because 323 + 2147483647 does not fit in an int, yet must still
// be refused. Code 0 is treated differently by route: KeyByCode returns false for it, while a
// mouse button of -323, which gives 0, raises.
TEST_F(InputBindings, OutOfRangeKeysAndButtonsRaise)
{
    // 570 is one past the last code; the bit sets end there.
    for (const char* call : {"KeyByCode", "KeyDownByCode", "KeyUpByCode"})
        for (int code : {570, -1, 100000})
            ExpectKavioException(CallStatic(kInput, call, {code}), "Invalid KeyCode enum.");
    for (const char* call : {"KeyByName", "KeyDownByName", "KeyUpByName"})
        ExpectKavioException(CallStatic(kInput, call, {"no such key"}), "Input Key named: no such key is unknown");
    // The empty name is put into the text as it is, which leaves two spaces in a row in the
    // expected message.
    ExpectKavioException(CallStatic(kInput, "KeyByName", {""}), "Input Key named:  is unknown");
    // Mouse button b reads code 323 + b: 247 gives 570, -323 gives 0.
    for (const char* call : {"Mouse", "MouseDown", "MouseUp"})
        for (int button : {247, -323, -2147483647 - 1, 2147483647})
            ExpectKavioException(CallStatic(kInput, call, {button}), "Invalid KeyCode enum.");
    // Touches and acceleration events never exist here.
    for (int index : {0, -1, 3})
    {
        // Even index 0 is out of bounds, because the list is empty.
        ExpectKavioException(CallStatic(kInput, "Touch", {index}), "Index out of bounds.");
        ExpectKavioException(CallStatic(kInput, "AccelerationEvent", {index}), "Index out of bounds.");
    }
}

TEST_F(InputBindings, MouseButtonsAreKeyCodes)
{
    Input().SetKeyState(323, true);  // mouse 0
    Input().SetKeyState(330, true);  // joystick button 0 = mouse "button" 7
    EXPECT_TRUE(CallStatic(kInput, "Mouse", {0}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "MouseDown", {0}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "Mouse", {1}).Bool());
    // Button 7 reads code 323 + 7 = 330, the joystick code set above: the mouse calls do not stop
    // at the real mouse buttons.
    EXPECT_TRUE(CallStatic(kInput, "Mouse", {7}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "KeyByName", {"mouse 0"}).Bool());
    // Ends the frame of the press. Without it the release would fall in the same frame, and
    // Mouse(0) would still read as held.
    Input().ClearFrameState();
    Input().SetKeyState(323, false);
    EXPECT_TRUE(CallStatic(kInput, "MouseUp", {0}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "Mouse", {0}).Bool());
}

TEST_F(InputBindings, AxesAndButtonsByName)
{
    // Two axes share the name "Steer" to show how one is chosen: the value with the larger
    // magnitude wins, and on equal magnitudes the one earlier in the list.
    InputAxis first("Steer");
    first.value = 0.5f;
    first.rawValue = 1.0f;
    first.positiveButton = 275; // right
    InputAxis second("Steer");
    second.value = -0.75f;
    second.rawValue = -1.0f;
    InputAxis tie("Tie");
    tie.value = 0.25f;
    InputAxis tieLater("Tie");
    tieLater.value = -0.25f;
    // Replaces the whole list, and its order matters for the ties; TearDown puts the saved axes
    // back.
    Input().GetAxes() = {first, second, tie, tieLater};

    // The magnitudes are 0.5 and 0.75, so the second axis wins and its sign is kept.
    EXPECT_EQ(CallStatic(kInput, "Axis", {"Steer"}).Float(), -0.75f);
    EXPECT_EQ(CallStatic(kInput, "AxisRaw", {"Steer"}).Float(), 1.0f); // the earlier axis wins the tie
    EXPECT_EQ(CallStatic(kInput, "Axis", {"Tie"}).Float(), 0.25f);
    EXPECT_EQ(CallStatic(kInput, "Axis", {"Unknown"}).Float(), 0.0f);

    EXPECT_FALSE(CallStatic(kInput, "Button", {"Steer"}).Bool());
    // Code 275 is the first axis's positive button, so the name "Steer" now reads as a pressed
    // button, whatever the axis values are.
    Input().SetKeyState(275, true);
    EXPECT_TRUE(CallStatic(kInput, "Button", {"Steer"}).Bool());
    EXPECT_TRUE(CallStatic(kInput, "ButtonDown", {"Steer"}).Bool());
    EXPECT_FALSE(CallStatic(kInput, "ButtonUp", {"Steer"}).Bool());
    Input().ClearFrameState();
    Input().SetKeyState(275, false);
    EXPECT_TRUE(CallStatic(kInput, "ButtonUp", {"Steer"}).Bool());
    // An unknown button name gives false without an exception, unlike an unknown key name, which
    // raises.
    const CallResult unknown = CallStatic(kInput, "Button", {"Unknown"});
    EXPECT_FALSE(unknown.Threw());
    EXPECT_FALSE(unknown.Bool());

    // ResetInputAxes from a script clears the values.
    CallStatic(kInput, "Reset");
    EXPECT_EQ(CallStatic(kInput, "Axis", {"Steer"}).Float(), 0.0f);
}

TEST_F(InputBindings, MousePositionTypedTextAndJoysticks)
{
    // Both numbers are exact in a float, so the reads can be compared for equality.
    Input().SetMousePosition(Vector2f(12.5f, 40.0f));
    EXPECT_EQ(CallStatic(kInput, "MouseX").Float(), 12.5f);
    EXPECT_EQ(CallStatic(kInput, "MouseY").Float(), 40.0f);
    EXPECT_EQ(CallStatic(kInput, "MouseZ").Float(), 0.0f);

    EXPECT_EQ(CallStatic(kInput, "Typed").text, "");
    // A two-byte UTF-8 character between ASCII ones: the text has to survive the conversion to a
    // script string and back with its bytes unchanged.
    Input().GetInputStringInternal() = "h\xC3\xA9!";
    EXPECT_EQ(CallStatic(kInput, "Typed").text, "h\xC3\xA9!");
    // Typed text belongs to one frame, so ending the frame empties it.
    Input().ClearFrameState();
    EXPECT_EQ(CallStatic(kInput, "Typed").text, "");

    // Headless: no joysticks, an empty array (not null).
    const CallResult joysticks = CallStatic(kInput, "JoystickCount");
    EXPECT_FALSE(joysticks.Threw()) << joysticks.exceptionMessage;
    EXPECT_EQ(joysticks.Int(), 0);
}

TEST_F(InputBindings, TextInputStateAndNeutralSensors)
{
    EXPECT_EQ(CallStatic(kInput, "TextInputState").Int(), 0);
    // Read from the manager after the script call, to see the state that call left on the engine's
    // side; nothing in this test sets it directly.
    EXPECT_EQ(int(Input().GetIMECompositionMode()), 0);
    EXPECT_EQ(Input().GetCompositionCursorPos(), Vector2f(3.0f, 4.0f));

    const char kLocation[] = "Location service updates are not enabled. Check Handheld.locationServiceStatus before "
                             "querying last location.";
    // The text is printed to the log (the player's output), not reported.
    testing::internal::CaptureStdout();
    const CallResult sensors = CallStatic(kInput, "SensorsAreNeutral");
    // Ends the capture before the first expectation that follows, so that any failure message goes
    // to the real output and not into the captured text.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(sensors.Threw()) << sensors.exceptionMessage;
    EXPECT_EQ(sensors.Int(), 0) << "failed at check " << sensors.Int();
    // Searches for the message with its line break, so other output may come before or after it,
    // but the message must end its line.
    EXPECT_NE(printed.find(std::string(kLocation) + "\n"), std::string::npos) << printed;
}
} // namespace
