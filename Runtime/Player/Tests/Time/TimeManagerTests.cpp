// The game's clocks against a clock moved by hand: the first frames after a
// reset, hitches, smoothing, pauses, the capture frame rate, the clamps, the
// fixed-step catch-up, the frame wait, and the stored layout in both byte
// orders, typed byte by byte.

#include <cmath>
#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Player/Tests/Time/TimeManagerTestSupport.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace gotest
{
namespace
{
std::vector<std::string>& s_Logged = LoggedLines();

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Logged.clear();
        AddLogListener(CaptureLogLine);
        world.time->ResetTime();
    }
    void TearDown() override { ReleaseLogListeners(); }

    // One frame whose real length is `seconds`.
    void Frame(double seconds)
    {
        world.clock.now += seconds;
        world.time->Update();
    }
    // The two frames after a reset: time stands, then one nominal step.
    void SkipStartFrames()
    {
        Frame(0.0);
        Frame(0.0);
    }
    int FixedSteps()
    {
        int steps = 0;
        while (world.time->StepFixedTime())
            ++steps;
        return steps;
    }

    TimeWorld world;
};

TEST_F(TimeManagerTest, FirstFrameStandsStillThenOneNominalStepThenRealTime)
{
    TimeManager& time = *world.time;
    Frame(0.5);
    EXPECT_EQ(time.GetCurTime(), 0.0f);
    EXPECT_EQ(time.GetFrameCount(), 1);
    // The reset frame reports the nominal step while time does not move.
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.02f);

    Frame(0.5);
    EXPECT_FLOAT_EQ(time.GetCurTime(), 0.02f);
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.02f);

    Frame(0.01);
    EXPECT_NEAR(time.GetDeltaTime(), 0.01f, 1e-6);
    EXPECT_NEAR(time.GetCurTime(), 0.03f, 1e-6);
    EXPECT_EQ(time.GetFrameCount(), 3);
    EXPECT_EQ(time.GetRenderedFrameCount(), 3);
}

TEST_F(TimeManagerTest, HitchAdvancesAtMostTheMaximumDeltaTimesTheTimeScale)
{
    TimeManager& time = *world.time;
    SkipStartFrames();
    struct Case
    {
        float scale;
        double frame;
        float expected;
    };
    const Case cases[] = {{1.0f, 2.0, 1.0f / 3.0f}, {0.5f, 2.0, 1.0f / 6.0f}, {0.5f, 0.01, 0.005f}};
    for (const Case& c : cases)
    {
        time.SetTimeScale(c.scale);
        Frame(c.frame);
        EXPECT_NEAR(time.GetDeltaTime(), c.expected, 1e-6) << c.scale << " " << c.frame;
    }
    // Real time since the reset is unscaled and unclamped.
    EXPECT_NEAR(time.GetUnscaledTime(), 4.01f, 1e-5);
    EXPECT_NEAR(time.GetUnscaledDeltaTime(), 0.01f, 1e-5);
}

TEST_F(TimeManagerTest, SmoothDeltaFollowsTheWeightedAverage)
{
    TimeManager& time = *world.time;
    SkipStartFrames();
    // From weight 0: k = 1, so smooth = delta; then weight 0.36, k = 0.2/0.36.
    Frame(0.01);
    EXPECT_NEAR(time.GetSmoothDeltaTime(), 0.01f, 1e-6);
    Frame(0.03);
    const float k = 0.2f / 0.36f;
    EXPECT_NEAR(time.GetSmoothDeltaTime(), (1 - k) * 0.01f + k * 0.03f, 1e-6);
}

TEST_F(TimeManagerTest, FrameAfterAPauseAdvancesOneNominalStep)
{
    TimeManager& time = *world.time;
    SkipStartFrames();
    Frame(0.01);
    const float before = time.GetCurTime();
    time.SetPause(true);
    time.SetTimeScale(2.0f);
    Frame(30.0);
    EXPECT_NEAR(time.GetCurTime() - before, 0.04f, 1e-6);
    EXPECT_NEAR(time.GetDeltaTime(), 0.04f, 1e-6);
    // The pause's real time does not come back afterwards.
    time.SetTimeScale(1.0f);
    Frame(0.01);
    EXPECT_NEAR(time.GetDeltaTime(), 0.01f, 1e-6);
}

TEST_F(TimeManagerTest, CaptureFrameRateFixesEveryStep)
{
    TimeManager& time = *world.time;
    time.SetCaptureFrameRate(25);
    for (double frame : {0.0, 0.5, 0.001, 3.0})
    {
        const float before = time.GetCurTime();
        Frame(frame);
        EXPECT_NEAR(time.GetCurTime() - before, 0.04f, 1e-6) << frame;
    }
}

TEST_F(TimeManagerTest, TimeScaleOutsideItsRangeIsRefused)
{
    TimeManager& time = *world.time;
    const struct
    {
        float value;
        float stored;
    } cases[] = {{100.0f, 100.0f},
                 {100.5f, 100.0f},
                 {-0.1f, 100.0f},
                 {0.0f, 0.0f},
                 {NAN, 0.0f},
                 {INFINITY, 0.0f},
                 {-INFINITY, 0.0f}};
    for (const auto& c : cases)
    {
        s_Logged.clear();
        time.SetTimeScale(c.value);
        EXPECT_EQ(time.GetTimeScale(), c.stored) << c.value;
        const bool refused = !(c.value >= 0.0f && c.value <= 100.0f);
        EXPECT_EQ(s_Logged.size(), refused ? 1u : 0u) << c.value;
        if (refused && !s_Logged.empty())
        {
            EXPECT_NE(s_Logged[0].find("Time.timeScale is out of range. Needs to be between 0 and 100."),
                      std::string::npos);
        }
    }
}

TEST_F(TimeManagerTest, FixedAndMaximumDeltaTimesAreClamped)
{
    TimeManager& time = *world.time;
    const struct
    {
        float value;
        float stored;
    } fixedCases[] = {{0.0f, 0.0001f}, {20.0f, 10.0f}, {0.05f, 0.05f}};
    for (const auto& c : fixedCases)
    {
        time.SetFixedDeltaTime(c.value);
        EXPECT_EQ(time.GetFixedDeltaTime(), c.stored) << c.value;
        EXPECT_EQ(time.GetFixedClock().smoothDeltaTime, c.stored);
        EXPECT_FLOAT_EQ(time.GetFixedClock().inverseDeltaTime, 1.0f / c.stored);
    }
    // Setting 20 raised the maximum delta time to 10 on the way.
    EXPECT_EQ(time.GetMaximumDeltaTime(), 10.0f);
    time.SetMaximumDeltaTime(0.01f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.05f);
}

// Regression: NaN passed the clamp of the fixed timestep (and the maximum of
// the maximum delta time) and was stored, and the fixed-step loop then never
// ended. NaN is refused; infinities clamp like any other value out of range.
TEST_F(TimeManagerTest, NaNAndInfinitiesNeverReachTheClocks)
{
    TimeManager& time = *world.time;
    time.SetFixedDeltaTime(0.05f);
    time.SetMaximumDeltaTime(0.25f);
    const struct
    {
        float value;
        float fixedStored;
        float maximumStored;
    } cases[] = {{NAN, 0.05f, 0.25f}, {INFINITY, 10.0f, 10.0f}, {-INFINITY, 0.0001f, 10.0f}};
    for (const auto& c : cases)
    {
        time.SetFixedDeltaTime(c.value);
        EXPECT_EQ(time.GetFixedDeltaTime(), c.fixedStored) << c.value;
        EXPECT_EQ(time.GetFixedClock().inverseDeltaTime, 1.0f / c.fixedStored) << c.value;
        EXPECT_EQ(time.GetMaximumDeltaTime(), c.maximumStored) << c.value;
    }
    time.SetFixedDeltaTime(0.05f);
    time.SetMaximumDeltaTime(0.5f);
    for (float value : {NAN, INFINITY, -INFINITY})
    {
        time.SetMaximumDeltaTime(value);
        EXPECT_EQ(time.GetMaximumDeltaTime(), 0.5f) << value;
    }
    // Stored values that are no numbers take the defaults: NaN fixed step,
    // infinite maximum, NaN time scale.
    const std::vector<UInt8> bytes = {0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0xC0, 0x7F};
    ASSERT_TRUE(ReadObjectFromBytes(static_cast<Object&>(time), bytes));
    time.CheckConsistency();
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(time.GetTimeScale(), 1.0f);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameClockAndNoFurther)
{
    TimeManager& time = *world.time;
    // The first step after a reset runs at fixed time 0, whatever the frame.
    Frame(0.0);
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_TRUE(time.IsUsingFixedTimeStep());
    EXPECT_EQ(time.GetCurTime(), 0.0f);
    EXPECT_FALSE(time.StepFixedTime());
    EXPECT_FALSE(time.IsUsingFixedTimeStep());

    Frame(0.0); // frame clock at 0.02: one step, active clock the fixed one
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_FLOAT_EQ(time.GetCurTime(), 0.02f);
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.02f);
    EXPECT_FALSE(time.StepFixedTime());

    Frame(0.05); // 0.07: steps at 0.04 and 0.06
    EXPECT_EQ(FixedSteps(), 2);
    EXPECT_NEAR(time.GetFixedTime(), 0.06f, 1e-6);
    EXPECT_NEAR(time.GetCurTime(), 0.07f, 1e-6); // the frame clock again

    // A 2 s hitch is clamped to 1/3 s: 0.07 + 0.3333 allows steps up to 0.40.
    Frame(2.0);
    EXPECT_EQ(FixedSteps(), 17);
    EXPECT_NEAR(time.GetFixedTime(), 0.40f, 1e-5);
}

TEST_F(TimeManagerTest, ZeroTimeScaleStopsTheFrameClockAndTheFixedSteps)
{
    TimeManager& time = *world.time;
    Frame(0.0);
    EXPECT_EQ(FixedSteps(), 1);
    time.SetTimeScale(0.0f);
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame(0.1);
        EXPECT_EQ(FixedSteps(), 0);
    }
    EXPECT_EQ(time.GetCurTime(), 0.0f);
}

TEST_F(TimeManagerTest, ResetTimeAndLevelLoadRestartTheClocks)
{
    TimeManager& time = *world.time;
    SkipStartFrames();
    Frame(0.5);
    time.SetCaptureFrameRate(30);
    time.OnLevelLoaded();
    EXPECT_EQ(time.GetTimeSinceLevelLoad(), 0.0f);
    world.clock.now += 7.0;
    time.ResetTime();
    EXPECT_EQ(time.GetCurTime(), 0.0f);
    EXPECT_EQ(time.GetFrameCount(), 0);
    EXPECT_EQ(time.GetCaptureFrameRate(), 0);
    EXPECT_EQ(time.GetRealtimeSinceStartup(), 0.0);
    EXPECT_FLOAT_EQ(time.GetFixedClock().inverseDeltaTime, 50.0f);
}

TEST_F(TimeManagerTest, FrameWaitSleepsThenSpinsAndPacesFromTheIdealStart)
{
    TimeManager& time = *world.time;
    ManualClock& clock = world.clock;
    // No rate: no wait, the frame starts now.
    time.WaitUntilFrameTime(0.0f);
    EXPECT_TRUE(clock.slept.empty());
    const double start = time.GetLastFrameStart();

    // 0.004 s into a 100 fps frame: sleep for the rest of 1/100 - 0.0001.
    clock.now = start + 0.004;
    clock.sleepMovesClock = false; // the sleep wakes early; the spin finishes
    clock.spinStep = 0.0005;
    time.WaitUntilFrameTime(100.0f);
    ASSERT_EQ(clock.slept.size(), 1u);
    EXPECT_NEAR(clock.slept[0], 0.0099 - 0.004, 1e-9);
    EXPECT_GE(clock.now - start, 0.0099);
    EXPECT_NEAR(time.GetLastFrameStart(), start + 0.0099, 1e-9);

    // A frame already longer than the target does not wait.
    clock.slept.clear();
    clock.spinStep = 0.0;
    clock.now = time.GetLastFrameStart() + 0.05;
    time.WaitUntilFrameTime(100.0f);
    EXPECT_TRUE(clock.slept.empty());
    EXPECT_EQ(time.GetLastFrameStart(), clock.now);
}

TEST_F(TimeManagerTest, StuckClockEndsTheFrameWait)
{
    TimeManager& time = *world.time;
    ManualClock& clock = world.clock;
    time.WaitUntilFrameTime(0.0f);
    clock.now += 0.001;
    clock.sleepMovesClock = false;
    clock.spinStep = 0.0;
    const int before = clock.readings;
    time.WaitUntilFrameTime(60.0f);
    EXPECT_LE(clock.readings - before, 1005);
    EXPECT_EQ(time.GetLastFrameStart(), clock.now);
}

// The stored fields after the (empty) manager base: "Fixed Timestep",
// "Maximum Allowed Timestep", "m_TimeScale", as floats 0.05, 0.25 and 2.
TEST_F(TimeManagerTest, StoredLayoutReadsInBothByteOrders)
{
    const std::vector<UInt8> little = {0xCD, 0xCC, 0x4C, 0x3D, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40};
    const std::vector<UInt8> big = {0x3D, 0x4C, 0xCC, 0xCD, 0x3E, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
    TimeManager& time = *world.time;

    ASSERT_TRUE(ReadObjectFromBytes(static_cast<Object&>(time), little));
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(time.GetTimeScale(), 2.0f);
    std::vector<UInt8> written;
    WriteObjectToBytes(static_cast<Object&>(time), written);
    EXPECT_EQ(written, little);

    time.SetFixedDeltaTime(0.02f);
    time.SetTimeScale(1.0f);
    MemoryStreamReader provider(big);
    StreamedBinaryRead<true> reader(0);
    reader.Init(provider, 0, big.size());
    time.VirtualRedirectTransfer(reader);
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(reader.End(), big.size());
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(time.GetTimeScale(), 2.0f);

    // Awakened after the read, the fixed clock follows its timestep.
    time.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_FLOAT_EQ(time.GetFixedClock().inverseDeltaTime, 20.0f);
    EXPECT_EQ(time.GetFixedClock().smoothDeltaTime, 0.05f);
}

TEST_F(TimeManagerTest, StoredValuesOutOfRangeAreMadeConsistent)
{
    // Fixed timestep 20, maximum delta 0.5, time scale 1.
    const std::vector<UInt8> bytes = {0x00, 0x00, 0xA0, 0x41, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    TimeManager& time = *world.time;
    ASSERT_TRUE(ReadObjectFromBytes(static_cast<Object&>(time), bytes));
    time.CheckConsistency();
    EXPECT_EQ(time.GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 10.0f);
}

TEST_F(TimeManagerTest, TheManagerIsFoundInItsSlot)
{
    EXPECT_EQ(GetTimeManagerPtr(), world.time);
    EXPECT_STREQ(world.time->GetName(), "TimeManager");
    SetGameManagerAt(kTimeManagerSlot, nullptr);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}

// What a test installs for the whole process goes back to its start with the
// one engine reset, whether or not the engine was started meanwhile.
TEST(TimeManagerStateResetTest, TheEngineResetUndoesWhatATestInstalled)
{
    ResetEngineStateForTests();
    TimeManagerClock* const defaultClock = &GetTimeManagerClock();
    ManualClock clock;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> atStart;
    };
    const Case cases[] = {
        {"the clock", [&] { SetTimeManagerClock(&clock); }, [&] { return &GetTimeManagerClock() == defaultClock; }},
        {"the tolerant reader's tables", [] { SafeBinaryRead::RegisterBuiltinConversions(); },
         []
         {
             return SafeBinaryRead::FindConversion("float", "double") == nullptr &&
                    !SafeBinaryRead::IsTypeAlias("vector_map", "map");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.atStart());
        c.change();
        ASSERT_FALSE(c.atStart());
        ResetEngineStateForTests();
        EXPECT_TRUE(c.atStart());
    }
}
} // namespace
} // namespace gotest
