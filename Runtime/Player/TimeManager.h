#pragma once

// The game's clocks: the frame clock, advanced once per frame; the fixed
// clock, advanced in fixed steps; and the active clock that scripts read
// (the fixed clock during a fixed step, the frame clock otherwise). Also the
// real-time stamps, frame counters, time scale, capture frame rate and the
// frame-rate wait of the frame routine.
//
// One instance, the global manager in manager slot 7 (GetTimeManager), read
// from "mainData". Real time comes from a clock the tests can replace
// (SetTimeManagerClock). Main thread only: the active clock changes between
// fixed steps and the frame update, so other threads must not read it.

#include "Runtime/Core/GameObjects/GameManager.h"

struct TimeRecord
{
    double currentTime = 0.0;
    double lastTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

// Real time in seconds (monotonic) and the sleep of the frame wait. The
// default reads GetElapsedSeconds and sleeps until the time asked less the
// lateness of its earliest recent wake-ups (the wait spins for the rest), so
// the spin stays as short as the system's timers allow.
class TimeManagerClock
{
public:
    virtual ~TimeManagerClock() = default;
    virtual double GetRealTime();
    virtual void Sleep(double seconds);

private:
    // How late the earliest recent sleeps woke, in seconds.
    double m_WakeLateness = 0.0001;
};

// Installs the clock every TimeManager reads (null: the default clock). The
// clock is not owned and must outlive its use.
void SetTimeManagerClock(TimeManagerClock* clock);
TimeManagerClock& GetTimeManagerClock();

class TimeManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::TimeManager;
    static const char* GetClassStringStatic() { return "TimeManager"; }
    static const char* GetTypeString() { return "TimeManager"; }

    TimeManager(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }

    // The fixed clock's inverse and smooth delta follow the fixed timestep.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // The fixed timestep clamped to [0.0001, 10]; the maximum delta time at
    // least the fixed timestep.
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // The per-frame update (called by the frame wait of the frame routine).
    virtual void Update();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Both clocks back to zero, the first-frame flags set; before the first
    // frame of the first scene.
    void ResetTime();
    // True while one more fixed step is due; each true makes the fixed clock
    // the active one for that step, the false answer the frame clock again.
    bool StepFixedTime();
    // Paces the frame to `rate` frames per second: sleeps for the bulk of the
    // remaining time and spins for the rest.
    void WaitUntilFrameTime(float rate);
    // The next update advances by one nominal step; the argument is not used.
    void SetPause(bool paused);
    void OnLevelLoaded();

    // Refused (logged, old value kept) outside [0, 100].
    void SetTimeScale(float scale);
    // Clamped to [0.0001, 10].
    void SetFixedDeltaTime(float fixedDeltaTime);
    void SetMaximumDeltaTime(float maximumDeltaTime);
    double GetRealtimeSinceStartup() const;

    // What the scripting API reads.
    float GetCurTime() const { return float(m_ActiveTime.currentTime); }
    float GetTimeSinceLevelLoad() const { return float(m_ActiveTime.currentTime + m_LevelLoadOffset); }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetFixedTime() const { return float(m_FixedTime.currentTime); }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    float GetUnscaledTime() const { return float(m_UnscaledTime); }
    float GetUnscaledDeltaTime() const { return float(m_UnscaledDeltaTime); }
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    int GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    void SetCaptureFrameRate(int rate) { m_CaptureFrameRate = rate; }
    bool IsUsingFixedTimeStep() const { return m_ActiveIsFixed; }

    const TimeRecord& GetFrameClock() const { return m_DynamicTime; }
    const TimeRecord& GetFixedClock() const { return m_FixedTime; }
    const TimeRecord& GetActiveClock() const { return m_ActiveTime; }
    double GetLastFrameStart() const { return m_LastFrameStart; }

private:
    void SetFrameTime(double time);
    void ApplySmoothing(TimeRecord& record);

    TimeRecord m_FixedTime;
    TimeRecord m_DynamicTime;
    TimeRecord m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;
    int m_FrameCount = 0;
    int m_RenderedFrameCount = 0;
    int m_CaptureFrameRate = 0;
    double m_ZeroTime = 0.0;
    double m_StartTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_UnscaledTime = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_ActiveIsFixed = false;
    float m_TimeScale = 1.0f;
    float m_MaximumDeltaTime = 1.0f / 3.0f;
    double m_LastFrameStart = 0.0;
};

// The time manager of manager slot 7, or null.
TimeManager* GetTimeManagerPtr();
// Hands the class to the class table (before RegisterAllClasses).
void RegisterTimeManagerClass();
