#include "Runtime/Player/TimeManager.h"

#include "Runtime/Interfaces/TimeInterface.h"

// Notes on the clocks.
//
// The frame clock follows real time through the zero time (real time minus
// the clock's current time at its last update), so a pause or a hitch never
// shows up as one huge step: an update that finds more than the maximum
// delta time elapsed advances by that maximum only, and the zero time moves
// with it. With the time scale at 1 the clock is set straight from real time
// without moving the zero time, which keeps it free of accumulated rounding.
//
// The fixed clock runs behind the frame clock in whole fixed steps; the frame
// routine steps it until it would overtake the frame clock. The first step
// after a reset runs at fixed time 0.
//
// The frame wait sleeps for the bulk of the remaining time and spins for the
// rest, and paces the next frame from the ideal start rather than from a late
// wake-up, so that frame starts do not drift.

#include <algorithm>
#include <cmath>

#include "PlatformLayers/Linux/PlatformThreads.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Player/CommandLine.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct TimeManagerState
{
    TimeManagerClock defaultClock;
    // The clock every TimeManager reads: the default one or a test's.
    TimeManagerClock* clock = &defaultClock;
};
TimeManagerState s_TimeManagerState;

void ResetTimeManagerState()
{
    // Field by field: the clock pointer points into the instance itself.
    s_TimeManagerState.defaultClock = TimeManagerClock();
    s_TimeManagerState.clock = &s_TimeManagerState.defaultClock;
}
const bool s_TimeManagerStateResetRegistered = RegisterStateReset(ResetTimeManagerState, kStateResetPlayer);

const float kDefaultFixedTimestep = 0.02f;
const float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
// The nominal step of the first frame after a pause or a scene load.
const double kNominalFrameStep = 0.02;
const double kMinimumFrameStep = 0.00001;
// The end of a frame wait that is spun rather than slept follows the
// wake-up lateness the sleeps have shown, within these bounds.
const double kMinimumSleepSpinMargin = 0.000005;
const double kMaximumSleepSpinMargin = 0.0002;
// Readings of a spinning wait between two checks that the clock moves.
const int kStuckClockReadings = 1000;

float Inverse(float x)
{
    return x > 0.00001f ? 1.0f / x : 1.0f;
}

double RealTime()
{
    return s_TimeManagerState.clock->GetRealTime();
}

void RegisterClass_TimeManager()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(TimeManager::kClassID, ClassID::GlobalGameManager, "TimeManager", sizeof(TimeManager),
                          ProduceObjectOfClass<TimeManager>, false);
}
} // namespace

double TimeManagerClock::GetRealTime()
{
    return GetElapsedSeconds();
}

void TimeManagerClock::Sleep(double seconds)
{
    // Whole milliseconds (Thread::Sleep) would leave up to a millisecond of
    // every frame to the spin, a whole core at 1000 frames per second. The
    // kernel sleeps finer, but wakes late by its timer slack and scheduling:
    // sleeping to the target less that lateness leaves the spin only what a
    // wake-up earlier than usual needs.
    const double margin = std::clamp(m_WakeLateness, kMinimumSleepSpinMargin, kMaximumSleepSpinMargin);
    if (seconds <= margin)
        return;
    const double asked = seconds - margin;
    const double start = GetElapsedSeconds();
    PlatformSleepMicroseconds((long long)(asked * 1e6));
    // The margin follows the earliest wake-ups (down at once, up slowly):
    // a sleep that wakes later than usual is not made up by spinning longer
    // on every frame after it.
    const double late = std::max(0.0, GetElapsedSeconds() - start - asked);
    if (late < m_WakeLateness)
        m_WakeLateness = late;
    else
        m_WakeLateness += (std::min(late, kMaximumSleepSpinMargin) - m_WakeLateness) * 0.02;
}

void SetTimeManagerClock(TimeManagerClock* clock)
{
    s_TimeManagerState.clock = clock ? clock : &s_TimeManagerState.defaultClock;
}

TimeManagerClock& GetTimeManagerClock()
{
    return *s_TimeManagerState.clock;
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode)
{
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_FixedTime.smoothDeltaTime = kDefaultFixedTimestep;
    m_FixedTime.inverseDeltaTime = 1.0f / kDefaultFixedTimestep;
    m_ZeroTime = m_StartTime = RealTime();
}

void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_FixedTime.smoothDeltaTime = kDefaultFixedTimestep;
    m_FixedTime.inverseDeltaTime = 1.0f / kDefaultFixedTimestep;
    m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    m_TimeScale = 1.0f;
}

void TimeManager::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Stored values that are no numbers (NaN, infinities) take the defaults:
    // a NaN step or scale would keep the fixed-step loop from ever ending.
    if (std::isnan(m_FixedTime.deltaTime))
        m_FixedTime.deltaTime = kDefaultFixedTimestep;
    if (!std::isfinite(m_MaximumDeltaTime))
        m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    if (!std::isfinite(m_TimeScale))
        m_TimeScale = 1.0f;
    m_FixedTime.deltaTime = std::clamp(m_FixedTime.deltaTime, kMinimumFixedTimestep, kMaximumFixedTimestep);
    m_MaximumDeltaTime = std::max(m_MaximumDeltaTime, m_FixedTime.deltaTime);
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

KAVIO_INSTANTIATE_TRANSFER(TimeManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TimeManager)

void TimeManager::ApplySmoothing(TimeRecord& record)
{
    record.smoothingWeight = record.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / record.smoothingWeight;
    record.smoothDeltaTime = (1.0f - k) * record.smoothDeltaTime + k * record.deltaTime;
}

void TimeManager::SetFrameTime(double time)
{
    m_DynamicTime.lastTime = m_DynamicTime.currentTime;
    m_DynamicTime.currentTime = time;
    m_DynamicTime.deltaTime = float(time - m_DynamicTime.lastTime);
    m_DynamicTime.inverseDeltaTime = Inverse(m_DynamicTime.deltaTime);
    ApplySmoothing(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    m_ZeroTime = RealTime() - m_DynamicTime.currentTime;
}

void TimeManager::ResetTime()
{
    // The player is always playing: the reset frame reports a nominal step.
    m_DynamicTime.currentTime = m_DynamicTime.lastTime = 0.0;
    m_DynamicTime.deltaTime = 0.02f;
    m_DynamicTime.inverseDeltaTime = 50.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;
    m_ActiveTime = m_DynamicTime;

    m_FixedTime.currentTime = m_FixedTime.lastTime = 0.0;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_FirstFrameAfterReset = m_FirstFrameAfterPause = m_FirstFixedFrameAfterReset = true;
    m_FrameCount = m_RenderedFrameCount = 0;

    m_ZeroTime = m_StartTime = RealTime();
    m_CaptureFrameRate = 0;
    m_LevelLoadOffset = m_UnscaledTime = m_UnscaledDeltaTime = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    const double current = m_DynamicTime.currentTime;

    if (m_CaptureFrameRate > 0)
    {
        SetFrameTime(current + m_TimeScale * (1.0 / m_CaptureFrameRate));
        return;
    }
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetFrameTime(current + m_TimeScale * kNominalFrameStep);
        m_ActiveTime.smoothingWeight = 0.0f;
        m_DynamicTime.smoothingWeight = 0.0f;
        return;
    }

    const double now = RealTime();
    m_UnscaledDeltaTime = (now - m_StartTime) - m_UnscaledTime;
    m_UnscaledTime = now - m_StartTime;
    const double elapsed = (now - m_ZeroTime) - current;

    if (elapsed > m_MaximumDeltaTime)
        SetFrameTime(current + m_TimeScale * m_MaximumDeltaTime);
    else if (elapsed < kMinimumFrameStep)
        SetFrameTime(current + m_TimeScale * kMinimumFrameStep);
    else if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
    {
        m_DynamicTime.lastTime = current;
        m_DynamicTime.currentTime = now - m_ZeroTime;
        m_DynamicTime.deltaTime = float(m_DynamicTime.currentTime - m_DynamicTime.lastTime);
        m_DynamicTime.inverseDeltaTime = Inverse(m_DynamicTime.deltaTime);
        ApplySmoothing(m_DynamicTime);
        m_ActiveTime = m_DynamicTime;
    }
    else
        SetFrameTime(current + float(elapsed) * m_TimeScale);
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.currentTime + m_FixedTime.deltaTime;
    if (next > m_DynamicTime.currentTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_ActiveIsFixed = false;
        return false;
    }
    m_FixedTime.lastTime = m_FixedTime.currentTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.currentTime = next;
    m_ActiveTime = m_FixedTime;
    m_ActiveIsFixed = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::WaitUntilFrameTime(float rate)
{
    const double now = RealTime();
    if (rate <= 0.0f)
    {
        m_LastFrameStart = now;
        return;
    }
    const double target = 1.0 / rate - 0.0001;
    // Compared in double: as floats, two stamps hours into a run round to
    // the same value milliseconds apart, and every frame would skip its wait.
    if (std::fabs(now - m_LastFrameStart) < 0.000001 && IsInteractiveSession())
    {
        m_LastFrameStart = RealTime();
        return;
    }
    const double elapsed = now - m_LastFrameStart;
    if (elapsed >= target)
    {
        m_LastFrameStart = RealTime();
        return;
    }

    s_TimeManagerState.clock->Sleep(target - elapsed);
    double previousCheck = RealTime();
    int readings = 0;
    for (double reading = previousCheck; reading - m_LastFrameStart < target; reading = RealTime())
    {
        if (++readings == kStuckClockReadings)
        {
            // A clock that has not moved in a thousand readings is stuck.
            if (reading == previousCheck)
            {
                m_LastFrameStart = RealTime();
                return;
            }
            readings = 0;
            previousCheck = reading;
        }
    }
    m_LastFrameStart += target;
}

void TimeManager::SetPause(bool)
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::OnLevelLoaded()
{
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetFixedDeltaTime(float fixedDeltaTime)
{
    // NaN has no place in the range the step is clamped to: it is refused
    // (and would keep the fixed-step loop stepping for ever).
    if (std::isnan(fixedDeltaTime))
        return;
    fixedDeltaTime = std::clamp(fixedDeltaTime, kMinimumFixedTimestep, kMaximumFixedTimestep);
    m_FixedTime.deltaTime = fixedDeltaTime;
    m_FixedTime.smoothDeltaTime = fixedDeltaTime;
    m_FixedTime.inverseDeltaTime = 1.0f / fixedDeltaTime;
    m_MaximumDeltaTime = std::max(m_MaximumDeltaTime, fixedDeltaTime);
}

void TimeManager::SetMaximumDeltaTime(float maximumDeltaTime)
{
    // NaN or an infinity is refused: the old value stays.
    if (!std::isfinite(maximumDeltaTime))
        return;
    m_MaximumDeltaTime = std::max(maximumDeltaTime, m_FixedTime.deltaTime);
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return RealTime() - m_StartTime;
}

TimeManager* GetTimeManagerPtr()
{
    // A placeholder of the class (a build without this owner) is no TimeManager.
    return dynamic_cast<TimeManager*>(GetGameManagerAt(kTimeManagerSlot));
}

namespace
{
// The clocks as the scripting host reads them (delayed calls, coroutines).
class TimeOwner : public TimeInterface
{
public:
    double GetActiveTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetActiveClock().currentTime : 0.0;
    }
    int GetFrameCount() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetFrameCount() : 0;
    }
    float GetTimeSinceLevelLoad() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetTimeSinceLevelLoad() : 0.0f;
    }
    double GetRealtimeSinceStartup() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetRealtimeSinceStartup() : 0.0;
    }
    float GetDeltaTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetDeltaTime() : 0.0f;
    }
    float GetFixedDeltaTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetFixedDeltaTime() : 0.02f;
    }
    float GetUnscaledDeltaTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetUnscaledDeltaTime() : 0.0f;
    }
    float GetTimeScale() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetTimeScale() : 1.0f;
    }
    double GetFrameTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetFrameClock().currentTime : 0.0;
    }
    double GetFixedTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetFixedClock().currentTime : 0.0;
    }
    float GetInverseDeltaTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetActiveClock().inverseDeltaTime : 1.0f;
    }
    bool IsInFixedStep() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time && time->IsUsingFixedTimeStep();
    }
    int GetCaptureFrameRate() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetCaptureFrameRate() : 0;
    }
};
TimeOwner s_TimeOwner;

void InitializeClass_TimeManager() { SetTimeInterface(&s_TimeOwner); }
void CleanupClass_TimeManager() { SetTimeInterface(nullptr); }
} // namespace

void RegisterTimeManagerClass()
{
    RegisterClassImplementation(TimeManager::kClassID, ClassCallbacks {RegisterClass_TimeManager, InitializeClass_TimeManager,
                                                                        nullptr, CleanupClass_TimeManager});
}
