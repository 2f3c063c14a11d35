#pragma once

// A clock the tests move by hand, and a class world with the real
// TimeManager in manager slot 7.

#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"

namespace gotest
{
// The engine's log lines, kept while CaptureLogLine is a log listener.
inline std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}
inline bool CaptureLogLine(int, const char* format, va_list args)
{
    LoggedLines().push_back(VFormat(format, args));
    return true;
}
// Real time stands still unless a test moves it; a sleep moves it by the
// time slept, and every reading after the sleep by `spinStep`.
class ManualClock : public TimeManagerClock
{
public:
    double GetRealTime() override
    {
        ++readings;
        const double value = now;
        now += spinStep;
        return value;
    }
    void Sleep(double seconds) override
    {
        slept.push_back(seconds);
        if (sleepMovesClock)
            now += seconds;
    }
    double now = 100.0;
    double spinStep = 0.0;
    bool sleepMovesClock = true;
    int readings = 0;
    std::vector<double> slept;
};

class TimeWorld
{
public:
    // `extraOwners` hands further class owners to the class table.
    // `handlers` registers message handlers before the tables are built.
    explicit TimeWorld(void (*extraOwners)() = nullptr, void (*handlers)() = nullptr)
    {
        ResetEngineStateForTests();
        SetTimeManagerClock(&clock);
        struct Startup : LoadingClassStartup
        {
            void (*extra)() = nullptr;
            void (*handlers)() = nullptr;
            void AfterInitializeClasses() override
            {
                if (handlers)
                    handlers();
                LoadingClassStartup::AfterInitializeClasses();
            }
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTimeManagerClass();
                if (extra)
                    extra();
            }
        } startup;
        startup.extra = extraOwners;
        startup.handlers = handlers;
        RunClassStartup(startup);
        time = static_cast<TimeManager*>(ProduceManagerFromCode(int(ClassID::TimeManager)));
        SetGameManagerAt(kTimeManagerSlot, time);
    }
    ~TimeWorld()
    {
        ResetEngineStateForTests();
        SetTimeManagerClock(nullptr);
    }

    ManualClock clock;
    TimeManager* time = nullptr;
};
} // namespace gotest
