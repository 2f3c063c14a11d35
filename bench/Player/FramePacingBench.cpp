// Frame pacing and the cost of an empty frame.
//
// BM_FramePacing/<rate>: 2 s of frames paced by the time manager's frame wait
// (sleep for the bulk, spin for the rest) at 60, 144 and 1000 frames per
// second, against BM_ReferencePacing/<rate>, a loop that sleeps to each ideal
// frame start with clock_nanosleep(TIMER_ABSTIME). Both pace to the same
// period (1/rate - 0.0001 s). Counters: the mean and the 99th-percentile
// error of the frame start times, each against the previous start plus the
// period (so that one late frame, from which both loops pace on, counts
// once), in microseconds, and the process CPU time used per wall second.
// Goal: the 99th-percentile error within 1.5x of the reference and the CPU
// time within 1.2x.
//
// BM_EmptyBatchFrame/<objects>: frames per second of PlayerLoop in batch mode
// on the null device with every owner interface at its null behaviour (the
// device paces itself, so no wait is made), with 0 and 10,000 static game
// objects in the scene.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"

namespace
{
const double kRunSeconds = 2.0;

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessCPUSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The class world with the time manager in its slot.
TimeManager* StartTimeWorld()
{
    ResetEngineStateForTests();
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTimeManagerClass();
        }
    } startup;
    RunClassStartup(startup);
    TimeManager* time = static_cast<TimeManager*>(ProduceManagerFromCode(int(ClassID::TimeManager)));
    SetGameManagerAt(kTimeManagerSlot, time);
    time->ResetTime();
    return time;
}

// Every frame does some work between its waits, as the player's frames do.
// (A wait called again within a microsecond of the last frame start does not
// wait at all, by design.)
const double kFrameWorkSeconds = 0.00002;
void SimulateFrameWork()
{
    const double start = Now();
    while (Now() - start < kFrameWorkSeconds)
    {
    }
}

void ReportErrors(benchmark::State& state, const std::vector<double>& starts, double period, double cpuSeconds,
                  double wallSeconds)
{
    std::vector<double> errors;
    for (size_t i = 1; i < starts.size(); ++i)
        errors.push_back(std::fabs(starts[i] - starts[i - 1] - period) * 1e6);
    if (errors.empty())
        return;
    double sum = 0.0;
    for (double e : errors)
        sum += e;
    std::sort(errors.begin(), errors.end());
    state.counters["mean_error_us"] = sum / double(errors.size());
    state.counters["p99_error_us"] = errors[std::min(errors.size() - 1, size_t(double(errors.size()) * 0.99))];
    state.counters["cpu_per_wall_s"] = cpuSeconds / wallSeconds;
    state.counters["frames"] = double(starts.size());
}

void BM_FramePacing(benchmark::State& state)
{
    const float rate = float(state.range(0));
    const double period = 1.0 / rate - 0.0001;
    TimeManager* time = StartTimeWorld();
    for (auto _ : state)
    {
        std::vector<double> starts;
        time->WaitUntilFrameTime(0.0f);
        const double cpuStart = ProcessCPUSeconds();
        const double wallStart = Now();
        starts.push_back(wallStart);
        SimulateFrameWork();
        while (Now() - wallStart < kRunSeconds)
        {
            time->WaitUntilFrameTime(rate);
            starts.push_back(Now());
            SimulateFrameWork();
        }
        ReportErrors(state, starts, period, ProcessCPUSeconds() - cpuStart, Now() - wallStart);
    }
    ResetEngineStateForTests();
}
BENCHMARK(BM_FramePacing)->Arg(60)->Arg(144)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferencePacing(benchmark::State& state)
{
    const double period = 1.0 / double(state.range(0)) - 0.0001;
    for (auto _ : state)
    {
        std::vector<double> starts;
        const double cpuStart = ProcessCPUSeconds();
        const double wallStart = Now();
        const double first = Now();
        starts.push_back(first);
        for (long frame = 1; Now() - wallStart < kRunSeconds; ++frame)
        {
            const double target = first + double(frame) * period;
            timespec t;
            t.tv_sec = time_t(target);
            t.tv_nsec = long((target - double(t.tv_sec)) * 1e9);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0)
            {
            }
            starts.push_back(Now());
            SimulateFrameWork();
        }
        ReportErrors(state, starts, period, ProcessCPUSeconds() - cpuStart, Now() - wallStart);
    }
}
BENCHMARK(BM_ReferencePacing)->Arg(60)->Arg(144)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quality level asks for vSyncCount 1, which the device honours: the
// frame makes no wait.
struct VSyncOne : QualitySettingsInterface
{
    int GetVSyncCount() const override { return 1; }
};

void BM_EmptyBatchFrame(benchmark::State& state)
{
    StartTimeWorld();
    SetGfxDevice(KAVIO_NEW(NullGfxDevice, kMemGfxDevice));
    GetGraphicsCaps().maxVSyncInterval = 4;
    VSyncOne quality;
    SetQualitySettingsInterface(&quality);
    for (int64_t i = 0; i < state.range(0); ++i)
        CreateGameObject("Static", "Transform", nullptr);
    for (auto _ : state)
        PlayerLoop(true);
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    DestroyGfxDevice();
    SetQualitySettingsInterface(nullptr);
    ResetEngineStateForTests();
}
BENCHMARK(BM_EmptyBatchFrame)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
