// The cost of crossing from a C# loop into native code over the started
// player: an empty internal call, property getters that find their engine
// object through the wrapper's cached pointer (Transform.position, and one
// of the benchmark's own with no engine work behind it), and a call taking a
// short ASCII string, against a P/Invoke of an empty C function in the same
// run; and the Transform.position setter. Goals: the cached getter, and the
// setter, within 2x of the empty internal call. Each
// benchmark iteration is one C# loop of kCalls calls; items are calls.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/InternalCalls.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

extern "C" __attribute__((visibility("default"), noinline)) void KavioBenchEmptyFunction()
{
    asm volatile("");
}

namespace
{
constexpr int kCalls = 10000;
size_t s_TakenBytes = 0;

void Empty() {}

void TakeString(MonoString* text)
{
    s_TakenBytes += Scripting::ToStdString(text).size();
}

// What a Transform position getter does: the receiver, then one value
// written through the caller's pointer.
void GetCachedValue(MonoObject* self, Vector3f* value)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    if (!gameObject)
        return;
    *value = Vector3f(float(gameObject->GetComponentCount()), 0.0f, 0.0f);
}

MonoObject* WrapperOf(int instanceID)
{
    return Scripting::ScriptingWrapperFor(Object::FindByInstanceID(instanceID));
}

const bool s_Calls = [] {
    AddInternalCallRegistration("BindingBench.Native::Empty", reinterpret_cast<const void*>(&Empty));
    AddInternalCallRegistration("BindingBench.Native::TakeString", reinterpret_cast<const void*>(&TakeString));
    AddInternalCallRegistration("BindingBench.Native::INTERNAL_get_cachedValue", reinterpret_cast<const void*>(&GetCachedValue));
    AddInternalCallRegistration("BindingBench.Native::WrapperOf", reinterpret_cast<const void*>(&WrapperOf));
    return true;
}();

void RunLoop(benchmark::State& state, const char* loop)
{
    if (!BindingTestHost::IsStarted())
    {
        state.SkipWithError(BindingTestHost::StartError().c_str());
        return;
    }
    for (auto _ : state)
    {
        const BindingTestHost::CallResult result = BindingTestHost::CallStatic("BindingBench.Loops", loop, {kCalls});
        if (result.Threw())
        {
            state.SkipWithError((result.exceptionType + " " + result.exceptionMessage).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.number);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_EmptyInternalCall(benchmark::State& state) { RunLoop(state, "EmptyCall"); }
void BM_PInvokeEmptyFunction(benchmark::State& state) { RunLoop(state, "PInvoke"); }
void BM_CachedPointerGetter(benchmark::State& state) { RunLoop(state, "CachedGetter"); }
void BM_TransformPosition(benchmark::State& state) { RunLoop(state, "TransformPosition"); }
void BM_TransformPositionSet(benchmark::State& state) { RunLoop(state, "TransformPositionSet"); }
void BM_StringArgumentCall(benchmark::State& state) { RunLoop(state, "StringCall"); }
BENCHMARK(BM_EmptyInternalCall);
BENCHMARK(BM_PInvokeEmptyFunction);
BENCHMARK(BM_CachedPointerGetter);
BENCHMARK(BM_TransformPosition);
BENCHMARK(BM_TransformPositionSet);
BENCHMARK(BM_StringArgumentCall);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    Kavio::GameObject* target = BindingTestHost::MakeGameObject("Target");
    if (!target || !BindingTestHost::CallStatic("BindingBench.Loops", "SetTarget", {target->GetInstanceID()}).Bool() ||
        !BindingTestHost::CallStatic("BindingBench.Loops", "SetTransform", {target->GetComponentAtIndex(0).GetInstanceID()}).Bool())
        std::fprintf(stderr, "no target wrappers\n");
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    benchmark::Shutdown();
    return 0;
}
