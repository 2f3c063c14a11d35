#pragma once

// Owner: the time manager. What the scripting host reads of the game's
// clocks: the active clock's current time (the fixed clock during a fixed
// step, the frame clock otherwise), its delta time, the frame count and real time.
//
// Null: no time manager: time stands at 0 and the frame count at 0; the
// fixed timestep is the default 0.02.
//
// Main thread only.

class TimeInterface
{
public:
    virtual ~TimeInterface() = default;
    virtual double GetActiveTime() { return 0.0; }
    virtual int GetFrameCount() { return 0; }
    // The time since the level was loaded: the active clock's time plus the
    // level-load offset, summed in double precision, as a float.
    virtual float GetTimeSinceLevelLoad() { return 0.0f; }
    // Real seconds since start-up (the GUI's last-input time).
    virtual double GetRealtimeSinceStartup() { return 0.0; }
    // The frame's scaled delta time (flare fades).
    virtual float GetDeltaTime() { return 0.0f; }
    // What 3D and 2D physics step by and interpolate with, and what particle
    // systems simulated in fixed steps advance by: the fixed timestep (the
    // time manager's default without one), the frame clock's time and the
    // fixed clock's (the time of the last fixed step), and the active clock's
    // inverse delta time (1 when the delta is at most 0.00001).
    virtual float GetFixedDeltaTime() { return 0.02f; }
    virtual double GetFrameTime() { return 0.0; }
    virtual double GetFixedTime() { return 0.0; }
    virtual float GetInverseDeltaTime() { return 1.0f; }
    // Whether the active clock is the fixed one (a fixed step runs).
    virtual bool IsInFixedStep() { return false; }
    // The capture frame rate: positive while the game time steps by whole
    // frames of it (the movie clock follows the game time then).
    virtual int GetCaptureFrameRate() { return 0; }
    // The frame's delta time before the time scale, and the time scale
    // (animators in unscaled mode run while a zero time scale pauses the game).
    virtual float GetUnscaledDeltaTime() { return 0.0f; }
    virtual float GetTimeScale() { return 1.0f; }
};

TimeInterface& GetTimeInterface();
void SetTimeInterface(TimeInterface* owner);
