// Animator scripting, each pair side by side in one run, plain code only:
// - Animator.SetFloat from C# by name and by hash against the native setter
//   (items are calls);
// - a copy of a three-layer controller's memory into a fixed block against
//   a memcpy of as many bytes (items are bytes).
// The player is started by the binding tests' host.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorRecorder.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
// Also the value the script loops must return: ManagedLoop treats any other result as a failure,
// and the item counts are multiplied by it.
constexpr int kCalls = 100000;
// Set in main only once the player has started. It stays null after a failed start, which Ready
// turns into a skipped benchmark.
Animator* s_Animator = nullptr;
MonoObject* s_Wrapper = nullptr;

// Three layers over one machine of two states without clips; a float
// parameter "Speed".
AnimatorController* MakeController()
{
    // Every record below is allocated from the controller's own blob allocator. The constant is
    // attached only when it is complete, and AwakeAfterLoad comes last, so that it runs with the
    // constant in place.
    AnimatorController* controller = static_cast<AnimatorController*>(
        Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    controller->Reset();
    BlobAllocator& a = controller->GetBlobAllocator();
    // The same two state records are handed to all three machines below, so the states are built
    // once.
    std::vector<StateConstant*> states;
    for (const char* name : {"Idle", "Walk"})
        states.push_back(CreateStateConstant({}, {}, CRC32OfString(name), CRC32OfString(name), 0, 1.0f, 0.0f, false,
                                             true, false, a));
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(a);
    const UInt32 layerCount = 3;
    OffsetPtr<LayerConstant>* layers = NewBlobArray<OffsetPtr<LayerConstant>>(a, layerCount);
    OffsetPtr<StateMachineConstant>* machines = NewBlobArray<OffsetPtr<StateMachineConstant>>(a, layerCount);
    for (UInt32 l = 0; l < layerCount; ++l)
    {
        // Slot l here and m_StateMachineIndex = l below must agree, since the index is how a layer
        // names its machine.
        machines[l].Set(CreateStateMachineConstant(states, {}, 0, 1, a));
        LayerConstant* layer = NewBlobRecord<LayerConstant>(a);
        layer->m_DefaultWeight = 1.0f;
        layer->m_StateMachineIndex = l;
        layers[l].Set(layer);
    }
    // The counts must equal the lengths the arrays were allocated with, here 3 for both.
    constant->m_LayerCount = layerCount;
    constant->m_LayerArray.Set(layers);
    constant->m_StateMachineCount = layerCount;
    constant->m_StateMachineArray.Set(machines);
    // Parallel to names below: types[0], a float, belongs to "Speed", and types[3], a trigger, to
    // "Go". Reordering one list alone would give "Speed" another type.
    const UInt32 types[] = {kFloatType, kInt32Type, kBoolType, kTriggerType};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 4, a);
    const char* names[] = {"Speed", "Count", "Flag", "Go"};
    // The ID is the CRC32 of the parameter's name, the same hash BM_SetFloatNative computes to
    // address "Speed".
    for (int p = 0; p < 4; ++p)
        values->m_ValueArray[p].m_ID = CRC32OfString(names[p]);
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(*values, a));
    controller->GetControllerMember() = constant;
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    return controller;
}

// Call this before touching s_Animator or the host. On false the state already carries the error,
// so the caller just returns and the remaining benchmarks still run.
bool Ready(benchmark::State& state)
{
    if (!BindingTestHost::IsStarted() || !s_Animator || !s_Animator->IsInitialized())
    {
        state.SkipWithError(BindingTestHost::IsStarted() ? "the animator is not bound"
                                                         : BindingTestHost::StartError().c_str());
        return false;
    }
    return true;
}

// One benchmark iteration is a single call into the script, which loops kCalls times itself. The
// cost of entering managed code is thus spread over 100,000 calls and hardly shows in the time per
// item.
void ManagedLoop(benchmark::State& state, const char* loop)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        const BindingTestHost::CallResult result =
            BindingTestHost::CallStatic("AnimatorScriptingBench.Loops", loop, {s_Wrapper, kCalls});
        if (result.Threw() || result.Int() != kCalls)
        {
            state.SkipWithError((result.exceptionType + " " + result.exceptionMessage).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kCalls));
}

void BM_SetFloatByNameFromScripts(benchmark::State& state) { ManagedLoop(state, "ByName"); }
void BM_SetFloatByIdFromScripts(benchmark::State& state) { ManagedLoop(state, "ById"); }

void BM_SetFloatNative(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // Hashed once outside the timed loop, so the native figure holds no string work.
    const UInt32 id = CRC32OfString("Speed");
    for (auto _ : state)
    {
        // The value changes with every call, so no two neighbouring calls set the same number.
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(s_Animator->SetFloat(id, float(i)));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kCalls));
}

void BM_CopyControllerMemory(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const AnimatorBindingSet& set = s_Animator->GetBindingSet();
    // The first copy is untimed and only serves to learn the size, which comes back through the
    // last argument.
    uint32_t size = 0;
    ChainedBlockAllocator measure;
    CopyControllerMemory(*set.controllerMemory, *set.controllerConstant, *set.setBindings->m_Binding, measure, size);
    // Rounds up to whole 16-byte elements: a size of 100 gives 115 / 16 = 7 elements, or 112
    // bytes. The allocator below is still told the exact size.
    std::vector<float4> block((size + 15) / 16);
    for (auto _ : state)
    {
        // A new allocator for each iteration makes every copy start at the beginning of the block.
        // Reusing one would carry on behind the previous copy in a block that has room for one.
        FixedBufferBlobAllocator fixed(block.data(), size);
        uint32_t written = 0;
        benchmark::DoNotOptimize(CopyControllerMemory(*set.controllerMemory, *set.controllerConstant,
                                                      *set.setBindings->m_Binding, fixed, written));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(size));
}

void BM_MemcpyOfTheSameSize(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const AnimatorBindingSet& set = s_Animator->GetBindingSet();
    // Measured the same way as in BM_CopyControllerMemory, so both report bytes per second over
    // the same count.
    uint32_t size = 0;
    ChainedBlockAllocator measure;
    CopyControllerMemory(*set.controllerMemory, *set.controllerConstant, *set.setBindings->m_Binding, measure, size);
    std::vector<unsigned char> from(size, 1), to(size);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(size));
}

BENCHMARK(BM_SetFloatByNameFromScripts);
BENCHMARK(BM_SetFloatByIdFromScripts);
BENCHMARK(BM_SetFloatNative);
BENCHMARK(BM_CopyControllerMemory);
BENCHMARK(BM_MemcpyOfTheSameSize);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // An empty string means the player started. Otherwise the globals stay null and each benchmark
    // reports itself skipped through Ready.
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    else
    {
        Kavio::GameObject* object = BindingTestHost::MakeGameObject("Bench");
        s_Animator = static_cast<Animator*>(AddComponent(*object, int(ClassID::Animator)));
        // The controller is assigned before any benchmark runs, because Ready also demands an
        // initialized animator.
        s_Animator->SetRuntimeAnimatorController(MakeController());
        s_Wrapper = Scripting::ScriptingWrapperFor(s_Animator);
    }
    benchmark::RunSpecifiedBenchmarks();
    // Stop is paired with a successful Start only, and comes after the last benchmark has used the
    // animator and its wrapper.
    if (error.empty())
        BindingTestHost::Stop();
    return 0;
}
