// A 1024-frame stereo block through a C# script filter (the samples copied
// into the shared managed buffer, "OnAudioFilterRead" called, the result
// copied back) against the same block through a native negation callback,
// side by side in one run, over the player started by the binding tests'
// host. The script block is timed on the main thread and on a thread of its
// own that attaches to the scripting runtime for each block, as the mixer's
// does. Floor: the script block under 20 us.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace AudioKit;

namespace
{
const unsigned kFrames = 1024;

class Clock : public NonRealtimeClock
{
public:
    double GetSeconds() override { return 0.0; }
};
Clock s_Clock;
// The host's manager mixes without real time (no device is opened).
const bool s_AudioOptions = [] {
    GetAudioStartupOptions().output = kOutputNoSoundNRT;
    GetAudioStartupOptions().clock = &s_Clock;
    return true;
}();

AudioScriptFilter* s_Filter = nullptr;

Result NativeNegate(DSPState*, float* in, float* out, unsigned length, int channels, int)
{
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = -in[i];
    return kOK;
}

struct Block
{
    std::vector<float> in = std::vector<float>(2 * kFrames, 0.25f);
    std::vector<float> out = std::vector<float>(2 * kFrames);
};

void BM_ScriptFilterBlockOnTheMainThread(benchmark::State& state)
{
    if (!s_Filter)
    {
        state.SkipWithError("no script filter");
        return;
    }
    Block block;
    DSPState dsp {s_Filter->GetDSP(), nullptr};
    for (auto _ : state)
    {
        AudioScriptFilter::Read(&dsp, block.in.data(), block.out.data(), kFrames, 2, 2);
        benchmark::DoNotOptimize(block.out.data());
    }
    if (block.out[0] != -0.25f)
        state.SkipWithError("the script did not negate");
}
BENCHMARK(BM_ScriptFilterBlockOnTheMainThread)->Unit(benchmark::kMicrosecond);

// Each block on a thread of its own that is not the main thread (the
// callback attaches it for the block); only that thread's time is counted.
void BM_ScriptFilterBlockOnAMixerThread(benchmark::State& state)
{
    if (!s_Filter)
    {
        state.SkipWithError("no script filter");
        return;
    }
    std::mutex lock;
    std::condition_variable wake;
    bool request = false, done = false, quit = false;
    double seconds = 0.0;
    std::thread mixer([&] {
        Block block;
        DSPState dsp {s_Filter->GetDSP(), nullptr};
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            wake.wait(guard, [&] { return request || quit; });
            if (quit)
                return;
            request = false;
            guard.unlock();
            const auto begin = std::chrono::steady_clock::now();
            AudioScriptFilter::Read(&dsp, block.in.data(), block.out.data(), kFrames, 2, 2);
            const auto end = std::chrono::steady_clock::now();
            guard.lock();
            seconds = std::chrono::duration<double>(end - begin).count();
            done = true;
            wake.notify_all();
        }
    });
    for (auto _ : state)
    {
        std::unique_lock<std::mutex> guard(lock);
        request = true;
        done = false;
        wake.notify_all();
        wake.wait(guard, [&] { return done; });
        state.SetIterationTime(seconds);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    wake.notify_all();
    mixer.join();
}
BENCHMARK(BM_ScriptFilterBlockOnAMixerThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NativeNegationBlock(benchmark::State& state)
{
    Block block;
    DSPState dsp {nullptr, nullptr};
    Result (*volatile callback)(DSPState*, float*, float*, unsigned, int, int) = NativeNegate;
    for (auto _ : state)
    {
        callback(&dsp, block.in.data(), block.out.data(), kFrames, 2, 2);
        benchmark::DoNotOptimize(block.out.data());
    }
}
BENCHMARK(BM_NativeNegationBlock)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    else if (Kavio::GameObject* go = BindingTestHost::MakeGameObject("Filter", "AudioBench.Negate"))
    {
        MonoBehaviour* behaviour = go->QueryComponent<MonoBehaviour>();
        s_Filter = behaviour ? AudioScriptFilter::FromDSP(static_cast<DSP*>(behaviour->GetOrCreateAudioFilter())) : nullptr;
    }
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    benchmark::Shutdown();
    return 0;
}
