// The Update walk over 10,000 script behaviours with an empty Update, against
// a bare loop of mono_runtime_invoke on the same methods and against their
// unmanaged thunks (goal: the walk within 1.3x of the thunk loop); the walk
// over 10,000 and 100,000 behaviours that each move their own object through
// transform.position (the cost per object should not grow with the count);
// and 100,000 delayed calls inserted and run, against a std::multimap of the
// same records. Each walk benchmark has only its own behaviours enabled.
//
// The runtime starts once, from a data folder the project's writer makes in
// the temporary folder ("mainData" with the bench script's MonoScript).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace
{
// Times script updates and delayed calls on one set of live objects, which main has StartEngine
// build before any benchmark runs. The benchmarks share that state through file-level variables:
// two groups of behaviours, and one owner object for the delayed calls. The walks choose their
// group by switching components on and off, while the invoke and thunk loops take methods and
// instances from the first group and call them directly. Enabled flags outlive a benchmark, so
// each walk sets its own group first.
constexpr int kBehaviours = 10000;
constexpr int kMostMovers = 100000;
constexpr int kCalls = 100000;
// Filled once by StartEngine, kBehaviours entries here and kMostMovers in s_Movers. The item
// counts below use those constants, which match because StartEngine fails when a component cannot
// be added.
std::vector<MonoBehaviour*> s_Behaviours;
std::vector<MonoBehaviour*> s_Movers;
Kavio::GameObject* s_Owner = nullptr;

// Goes from the data folder through class registration, bindings, runtime and managers to the game
// objects, which need all of these. The first step that reports failure returns false without
// undoing the earlier ones; main then ends the process.
bool StartEngine()
{
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder =
        std::string(temporary ? temporary : "/tmp") + "/kavio_bench_behaviours_" + std::to_string(std::rand());
    DataFolderDescription description;
    description.builtinResources = false;
    description.scriptingRuntime.runtimeLibrary = KAVIO_BENCH_RUNTIME_LIBRARY;
    description.scriptingRuntime.managedAssemblies = {KAVIO_BENCH_ENGINE_ASSEMBLY, KAVIO_BENCH_SCRIPTS_ASSEMBLY};
    SceneDescription scene;
    scene.scenePath = "mainData";
    description.scenes.push_back(scene);
    description.scriptAssemblyNames = {"KavioEngine.dll", "", "BenchScripts.dll"};
    description.scripts.push_back({"Empty", "Bench", "BenchScripts.dll", 0});
    description.scripts.push_back({"Mover", "Bench", "BenchScripts.dll", 0});
    if (!WriteDataFolder(folder, description))
        return false;
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            // The base registrations come first and the scripting classes are added to them;
            // without this call the override would replace them.
            LoadingClassStartup::RegisterClassOwners();
            RegisterScriptingClasses();
        }
    } startup;
    RunClassStartup(startup);
    // The movers' transform.position calls are the engine API's.
    InstallScriptingBindings();
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
    if (!LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0))
        return false;
    SetBasePath(folder);
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(folder);
    if (!PlayerLoadGlobalManagers("mainData").empty())
        return false;
    // Produced from code only when loading left the slot empty, so a manager that came from
    // mainData is kept.
    if (!GetGameManagerAt(kDelayedCallManagerSlot))
        SetGameManagerAt(kDelayedCallManagerSlot, ProduceManagerFromCode(int(ClassID::DelayedCallManager)));
    s_Owner = CreateGameObject("owner", "Transform", nullptr);
    for (int i = 0; i < kBehaviours; ++i)
    {
        Kavio::GameObject* gameObject = CreateGameObject("b", "Transform", nullptr);
        s_Behaviours.push_back(static_cast<MonoBehaviour*>(AddComponentByName(*gameObject, "Empty")));
        // The cast keeps a null result null, so a failed add shows up here. The null is already in
        // the vector, but main stops on false before EnableOnly could call through it.
        if (!s_Behaviours.back())
            return false;
    }
    for (int i = 0; i < kMostMovers; ++i)
    {
        Kavio::GameObject* gameObject = CreateGameObject("m", "Transform", nullptr);
        s_Movers.push_back(static_cast<MonoBehaviour*>(AddComponentByName(*gameObject, "Mover")));
        if (!s_Movers.back())
            return false;
        // Movers start switched off and join the walk only when EnableOnly selects them.
        s_Movers.back()->SetEnabled(false);
    }
    return true;
}

// Only the first `count` behaviours of `group` stay enabled, and nothing of
// the other group.
void EnableOnly(std::vector<MonoBehaviour*>& group, size_t count)
{
    // The group is recognised by its address, so callers must pass s_Behaviours or s_Movers
    // itself; a copy would match neither and switch everything off. With s_Movers and 10,000,
    // movers 0 to 9,999 go on, while the other 90,000 and all of s_Behaviours go off.
    for (std::vector<MonoBehaviour*>* each : {&s_Behaviours, &s_Movers})
        for (size_t i = 0; i < each->size(); ++i)
            (*each)[i]->SetEnabled(each == &group && i < count);
}

void BM_UpdateWalk(benchmark::State& state)
{
    // As the frame routine walks it (through the scripting host).
    EnableOnly(s_Behaviours, s_Behaviours.size());
    for (auto _ : state)
        GetScriptingHostInterface().UpdateBehaviours();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_UpdateWalk)->Unit(benchmark::kMicrosecond);

void BM_UpdateWalkMovers(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    // Done before the timed loop, because it touches all 110,000 components whatever the count.
    EnableOnly(s_Movers, count);
    for (auto _ : state)
        GetScriptingHostInterface().UpdateBehaviours();
    state.SetItemsProcessed(state.iterations() * int64_t(count));
    // Takes the movers out of the walk again once timing has ended, so a later benchmark does not
    // inherit them.
    EnableOnly(s_Behaviours, s_Behaviours.size());
}
BENCHMARK(BM_UpdateWalkMovers)->Arg(kBehaviours)->Arg(kMostMovers)->Unit(benchmark::kMicrosecond);

void BM_MonoRuntimeInvokeLoop(benchmark::State& state)
{
    // Looked up before timing, so the loop measures the calls alone. Each behaviour must have an
    // Update method, as the result of GetMethod is dereferenced directly.
    std::vector<std::pair<MonoMethod*, MonoObject*>> calls;
    for (MonoBehaviour* behaviour : s_Behaviours)
        calls.emplace_back(behaviour->GetMethod(kScriptUpdate)->method, behaviour->GetInstance());
    for (auto _ : state)
        for (const auto& [method, instance] : calls)
        {
            MonoObject* exception = nullptr;
            benchmark::DoNotOptimize(KAVIO_RUNTIME.mono_runtime_invoke(method, instance, nullptr, &exception));
        }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_MonoRuntimeInvokeLoop)->Unit(benchmark::kMicrosecond);

void BM_UnmanagedThunkLoop(benchmark::State& state)
{
    // The thunk of an instance method without arguments takes the object first and the exception
    // slot last; the cast below relies on this shape.
    typedef void (*Thunk)(MonoObject*, MonoException**);
    std::vector<std::pair<Thunk, MonoObject*>> calls;
    for (MonoBehaviour* behaviour : s_Behaviours)
        calls.emplace_back(reinterpret_cast<Thunk>(KAVIO_RUNTIME.mono_method_get_unmanaged_thunk(
                               behaviour->GetMethod(kScriptUpdate)->method)),
                           behaviour->GetInstance());
    for (auto _ : state)
        for (const auto& [thunk, instance] : calls)
        {
            MonoException* exception = nullptr;
            thunk(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_UnmanagedThunkLoop)->Unit(benchmark::kMicrosecond);

int s_Ran = 0;
void CountRun(Object*, void*)
{
    ++s_Ran;
}

void BM_DelayedCallsInsertAndRun(benchmark::State& state)
{
    DelayedCallManager& manager = GetDelayedCallManager();
    for (auto _ : state)
    {
        // Times fall from -1.0 at i = 0 to -1.999 at i = 999 and then repeat, which gives 1,000
        // distinct times with 100 calls each. The closing 2 is the same mask that Update receives.
        for (int i = 0; i < kCalls; ++i)
            CallDelayed(CountRun, s_Owner, float(i % 1000) * -0.001f - 1.0f, nullptr, 0.0f, nullptr, 2);
        manager.Update(2);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DelayedCallsInsertAndRun)->Unit(benchmark::kMillisecond);

void BM_MultimapInsertAndRun(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A multimap keeps equal keys in insertion order, so the run begins with i = 999, 1999,
        // 2999 (all at -1.999) and ends with the multiples of 1,000.
        std::multimap<float, DelayedCall> records;
        for (int i = 0; i < kCalls; ++i)
        {
            DelayedCall record;
            record.time = float(i % 1000) * -0.001f - 1.0f;
            record.callback = CountRun;
            // Storing an id instead of a pointer makes the lookup part of the measured cost, and
            // an object that no longer exists is skipped.
            record.objectInstanceID = s_Owner->GetInstanceID();
            record.stageMask = 2;
            records.emplace(record.time, record);
        }
        while (!records.empty())
        {
            auto first = records.begin();
            // Copied before the erase, which frees the node that the iterator refers to.
            const DelayedCall record = first->second;
            records.erase(first);
            if (Object* object = Object::FindByInstanceID(record.objectInstanceID))
                record.callback(object, record.userData);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_MultimapInsertAndRun)->Unit(benchmark::kMillisecond);
} // namespace

// Starts the engine before the command line is parsed, so even a run that only lists the
// benchmarks pays for the whole setup.
int main(int argc, char** argv)
{
    if (!StartEngine())
    {
        std::fprintf(stderr, "the scripting runtime or the bench scripts did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
