// An animation event fired through FireAnimationEvent (the game object's
// script behaviours walked, the method found by name, its int argument
// added, immediate destruction forbidden around the call) against a direct
// invocation of the same method with the same argument, over the player
// started by the binding tests' host. Both report calls a second; compare
// them side by side.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
Kavio::GameObject* s_Target = nullptr;

AnimationEvent HitEvent()
{
    AnimationEvent event;
    event.functionName = "Hit";
    event.intParameter = 1;
    return event;
}

void BM_FireAnimationEvent(benchmark::State& state)
{
    if (!s_Target)
    {
        state.SkipWithError(BindingTestHost::StartError().c_str());
        return;
    }
    AnimationEvent event = HitEvent();
    Transform& transform = *s_Target->QueryTransform();
    for (auto _ : state)
        benchmark::DoNotOptimize(FireAnimationEvent(event, nullptr, transform));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FireAnimationEvent);

void BM_InvokeTheMethodDirectly(benchmark::State& state)
{
    if (!s_Target)
    {
        state.SkipWithError(BindingTestHost::StartError().c_str());
        return;
    }
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(s_Target->QueryComponentByClassID(int(ClassID::MonoBehaviour)));
    ScriptingMethod* method = behaviour->FindMethodByName("Hit");
    for (auto _ : state)
    {
        ScriptingInvocation invocation(method);
        invocation.m_Object = behaviour->GetInstance();
        invocation.m_ContextInstanceID = behaviour->GetInstanceID();
        invocation.AddInt(1);
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeTheMethodDirectly);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    else
        s_Target = BindingTestHost::MakeGameObject("Receiver", "AnimationEventBench.Receiver");
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    benchmark::Shutdown();
    return 0;
}
