// The internal calls of Time: reads of the time manager and its guarded
// setters. Without a time manager every read answers 0 and every write is
// dropped.

#include "Runtime/Player/TimeManager.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineTimeBindings
{
namespace
{
// Result appears only as the return type, so each getter has to name it; Read is deduced from the
// lambda. The lambda gets the manager by const reference, so a read cannot call a non-const setter
// by mistake.
template <class Result, class Read>
Result ReadTime(Read read)
{
    // Looked up anew on each call and not cached, so a read follows the manager as it comes and
    // goes.
    const TimeManager* time = GetTimeManagerPtr();
    // The fallback takes the caller's type: 0.0f for ReadTime<float>, 0 for ReadTime<int>. A
    // caller cannot tell it from a real zero; get_timeScale, for one, answers 0 here and not a
    // neutral 1.
    return time ? read(*time) : Result(0);
}

// The counterpart of ReadTime for setters: the lambda gets a mutable manager. Nothing is returned,
// so a dropped write is not reported to the caller.
template <class Write>
void WriteTime(Write write)
{
    if (TimeManager* time = GetTimeManagerPtr())
        write(*time);
}
} // namespace

float Time_get_time() { return ReadTime<float>([](const TimeManager& t) { return t.GetCurTime(); }); }
float Time_get_timeSinceLevelLoad()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetTimeSinceLevelLoad(); });
}
float Time_get_deltaTime() { return ReadTime<float>([](const TimeManager& t) { return t.GetDeltaTime(); }); }
float Time_get_fixedTime() { return ReadTime<float>([](const TimeManager& t) { return t.GetFixedTime(); }); }
float Time_get_unscaledTime() { return ReadTime<float>([](const TimeManager& t) { return t.GetUnscaledTime(); }); }
float Time_get_unscaledDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetUnscaledDeltaTime(); });
}
float Time_get_smoothDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetSmoothDeltaTime(); });
}
float Time_get_fixedDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetFixedDeltaTime(); });
}
// The value is captured by copy and handed on unchanged; this layer applies no range limit of its
// own.
void Time_set_fixedDeltaTime(float value)
{
    WriteTime([value](TimeManager& t) { t.SetFixedDeltaTime(value); });
}
float Time_get_maximumDeltaTime()
{
    return ReadTime<float>([](const TimeManager& t) { return t.GetMaximumDeltaTime(); });
}
void Time_set_maximumDeltaTime(float value)
{
    WriteTime([value](TimeManager& t) { t.SetMaximumDeltaTime(value); });
}
float Time_get_timeScale() { return ReadTime<float>([](const TimeManager& t) { return t.GetTimeScale(); }); }
void Time_set_timeScale(float value)
{
    WriteTime([value](TimeManager& t) { t.SetTimeScale(value); });
}
// Counters are read as int, so they never pass through float, which holds whole numbers exactly
// only up to 16777216.
int Time_get_frameCount() { return ReadTime<int>([](const TimeManager& t) { return t.GetFrameCount(); }); }
int Time_get_renderedFrameCount()
{
    return ReadTime<int>([](const TimeManager& t) { return t.GetRenderedFrameCount(); });
}
float Time_get_realtimeSinceStartup()
{
    // The explicit cast fixes the result at float precision, which gets coarser as the value
    // grows: from 131072 seconds on, about 36 hours, neighbouring floats are 1/64 second apart.
    return ReadTime<float>([](const TimeManager& t) { return float(t.GetRealtimeSinceStartup()); });
}
int Time_get_captureFramerate()
{
    return ReadTime<int>([](const TimeManager& t) { return t.GetCaptureFrameRate(); });
}
void Time_set_captureFramerate(int value)
{
    WriteTime([value](TimeManager& t) { t.SetCaptureFrameRate(value); });
}

// Entry i names the function at entry i of kFunctions, so both arrays must be edited together and
// in the same order. For example, entry 8 is set_fixedDeltaTime in both. The closing nullptr is an
// end mark and not a binding.
const char* const kNames[] = {
    "KavioEngine.Time::get_time",
    "KavioEngine.Time::get_timeSinceLevelLoad",
    "KavioEngine.Time::get_deltaTime",
    "KavioEngine.Time::get_fixedTime",
    "KavioEngine.Time::get_unscaledTime",
    "KavioEngine.Time::get_unscaledDeltaTime",
    "KavioEngine.Time::get_smoothDeltaTime",
    "KavioEngine.Time::get_fixedDeltaTime",
    "KavioEngine.Time::set_fixedDeltaTime",
    "KavioEngine.Time::get_maximumDeltaTime",
    "KavioEngine.Time::set_maximumDeltaTime",
    "KavioEngine.Time::get_timeScale",
    "KavioEngine.Time::set_timeScale",
    "KavioEngine.Time::get_frameCount",
    "KavioEngine.Time::get_renderedFrameCount",
    "KavioEngine.Time::get_realtimeSinceStartup",
    "KavioEngine.Time::get_captureFramerate",
    "KavioEngine.Time::set_captureFramerate",
    nullptr,
};

// The casts erase the signatures, so the compiler cannot check a function's parameters or return
// type against the managed declaration bound to it. A changed signature has to be changed on both
// sides.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Time_get_time),
    reinterpret_cast<const void*>(&Time_get_timeSinceLevelLoad),
    reinterpret_cast<const void*>(&Time_get_deltaTime),
    reinterpret_cast<const void*>(&Time_get_fixedTime),
    reinterpret_cast<const void*>(&Time_get_unscaledTime),
    reinterpret_cast<const void*>(&Time_get_unscaledDeltaTime),
    reinterpret_cast<const void*>(&Time_get_smoothDeltaTime),
    reinterpret_cast<const void*>(&Time_get_fixedDeltaTime),
    reinterpret_cast<const void*>(&Time_set_fixedDeltaTime),
    reinterpret_cast<const void*>(&Time_get_maximumDeltaTime),
    reinterpret_cast<const void*>(&Time_set_maximumDeltaTime),
    reinterpret_cast<const void*>(&Time_get_timeScale),
    reinterpret_cast<const void*>(&Time_set_timeScale),
    reinterpret_cast<const void*>(&Time_get_frameCount),
    reinterpret_cast<const void*>(&Time_get_renderedFrameCount),
    reinterpret_cast<const void*>(&Time_get_realtimeSinceStartup),
    reinterpret_cast<const void*>(&Time_get_captureFramerate),
    reinterpret_cast<const void*>(&Time_set_captureFramerate),
    nullptr,
};

// Compares lengths only: 18 entries and the end mark on each side. It catches a name added without
// its function, but two swapped entries still compile.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTimeBindings

// Stands outside the unit's namespace, so its own name has to be unique among the units.
void RegisterBindingUnit_KavioEngineTime()
{
    // No count is passed along, which is why both arrays end in nullptr. They have static storage,
    // so the pointers stay valid after this call returns.
    RegisterBindingUnit(KavioEngineTimeBindings::kNames, KavioEngineTimeBindings::kFunctions);
}
