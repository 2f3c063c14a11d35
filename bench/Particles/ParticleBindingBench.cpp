// GetParticles of 10,000 particles from C# (the internal call with its job
// wait, the records copied into a managed array) beside the native copy of
// the same particles into a native array, over the player started by the
// binding tests' host. Items are particles copied; compare side by side.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
// Both benchmarks report this many items per iteration, and main accepts the script's setup only
// if it returns the same number, so the two rates count the same work.
constexpr int kCount = 10000;
// Stays null until main has filled the system and the script has confirmed the count. While it is
// null both benchmarks skip with the text in s_Error, so neither times a copy of nothing.
ParticleSystem* s_System = nullptr;
std::string s_Error;

void BM_GetParticlesFromScript(benchmark::State& state)
{
    if (!s_System)
    {
        state.SkipWithError(s_Error.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BindingTestHost::CallStatic("ParticleBindingBench.Copier", "Copy").integer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_GetParticlesFromScript);

void BM_GetParticlesNative(benchmark::State& state)
{
    if (!s_System)
    {
        state.SkipWithError(s_Error.c_str());
        return;
    }
    // Sized once outside the timed loop, so the native figure holds the wait and the copy but no
    // allocation.
    std::vector<ParticleSystemParticle> out(kCount);
    for (auto _ : state)
    {
        // Called inside the timed loop because the internal call also waits for jobs; without it
        // the native side would be spared that cost.
        ParticleSystem::SyncJobs();
        benchmark::DoNotOptimize(s_System->GetParticles(out.data(), kCount));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_GetParticlesNative);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    s_Error = BindingTestHost::Start();
    if (s_Error.empty())
    {
        Kavio::GameObject* go = BindingTestHost::MakeGameObject("Bench");
        ParticleSystem* system =
            go ? static_cast<ParticleSystem*>(AddComponent(*go, int(ClassID::ParticleSystem))) : nullptr;
        if (system)
        {
            system->SetEnableEmission(false);
            // Room for 20,000, so the 10,000 particles set below stay well under the limit.
            system->SetMaxNumParticles(2 * kCount);
            std::vector<ParticleSystemParticle> particles(kCount);
            for (int i = 0; i < kCount; ++i)
            {
                ParticleSystemParticle& p = particles[size_t(i)];
                p = ParticleSystemParticle();
                p.position = Vector3f(float(i), 0.0f, 0.0f);
                p.size = 1.0f;
                p.lifetime = 50.0f;
                p.startLifetime = 100.0f;
                p.randomSeed = uint32_t(i);
            }
            system->SetParticles(particles.data(), kCount);
            // Has to follow SetParticles, since the count it returns is compared with kCount.
            const BindingTestHost::CallResult setup = BindingTestHost::CallStatic("ParticleBindingBench.Copier", "Setup");
            if (setup.Threw() || setup.Int() != kCount)
                s_Error = "the script found no system of 10,000 particles: " + setup.exceptionMessage;
            else
                s_System = system;
        }
        else
            s_Error = "no particle system";
    }
    // A failed start is printed here, yet the benchmarks still run, so that they appear in the
    // report as skipped with the reason.
    if (!s_Error.empty())
        std::fprintf(stderr, "%s\n", s_Error.c_str());
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    return 0;
}
