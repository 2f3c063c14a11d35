// Loading a generated level of 10,000 game objects with three components each
// (Transform, MeshFilter, MeshRenderer) end to end: queued additively on the
// "KavioPreload" thread, read there, then registered and awakened on the main
// thread (QueueSceneLoad through LoadLevelAsync, then WaitForAllOperations),
// against reading the same file's bytes and against the floor below. Goal:
// the load within 2x of the floor.
//
// The player starts once on a data folder the data-folder writer makes in
// TMPDIR; the level's objects are destroyed between iterations with the
// timer paused.
//
// The floor (BM_ProduceRegisterAwakeFloor): the same 40,000 objects (each
// game object with its Transform, MeshFilter and MeshRenderer, in chains of
// four as the generated level has them) produced as the loading thread
// produces them (unregistered) and left in the state a read leaves them:
// every reference in its unresolved form (the game object's component list,
// each component's game object, each transform's parent and children), the
// names and the level's positions set. Then registered in one batch and
// awakened through an awake queue on the main thread, as the integration
// does, without reading any file. What a load does beyond this is its own
// cost: reading and converting the stored bytes, the hand-over between the
// threads and the load-time repair of every object.
//
// The polled variant reports the split: thread_ms from queuing to the hand-
// over of the scene's objects, main_ms from there to the operation's end.
// Both variants report CPU time, which the machine's other load disturbs
// less than wall time: main_cpu_ms of the main thread, other_cpu_ms of every
// other thread of the process (the loading thread; job workers stay idle).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
enum
{
    kGameObjectCount = 10000,
    kGeneratedLevel = 3,
    kChainLength = 4 // the generated level's default depth
};

struct BenchPlayer
{
    std::string folder;
    bool ready = false;
};

// Writes the folder and starts the player once per process.
BenchPlayer& Player()
{
    static BenchPlayer s_Player = []
    {
        BenchPlayer player;
        InitializeMemory();
        RecordMainThreadID();
        const char* tmp = getenv("TMPDIR");
        player.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavio_bench_scene_XXXXXX";
        if (!mkdtemp(&player.folder[0]))
            return player;
        DataFolderDescription description = DefaultDataFolderDescription();
        description.scenes.push_back(
            GeneratedScene(BuildLevelFileName(kGeneratedLevel), "sharedassets3.assets", kGameObjectCount, kChainLength));
        if (!WriteDataFolder(player.folder, description))
            return player;
        if (!PlayerInitEngineNoGraphics(player.folder, player.folder) || !PlayerInitEngineGraphics())
            return player;
        LoadFirstScene();
        player.ready = true;
        return player;
    }();
    return s_Player;
}

double CPUSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::set<int> GameObjectIDs()
{
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(Kavio::GameObject::kClassID, &ids, false);
    return std::set<int>(ids.begin(), ids.end());
}

// Destroys the root game objects that were not there before (their children
// go with them).
void DestroyNewGameObjects(const std::set<int>& before)
{
    std::vector<Object*> roots;
    for (int id : GameObjectIDs())
    {
        if (before.count(id))
            continue;
        Kavio::GameObject* go = static_cast<Kavio::GameObject*>(Object::FindByInstanceID(id));
        Transform* transform = go ? go->QueryTransform() : nullptr;
        if (go && (!transform || !transform->GetParent()))
            roots.push_back(go);
    }
    for (Object* root : roots)
        DestroyObjectChecked(root, true);
}

// The main thread's wait: WaitForAllOperations as designed (rounds with
// nothing to integrate sleep 20 ms, so the figure includes up to one such
// sleep after the thread finishes), or per-frame steps every 0.1 ms, which
// shows the work itself.
enum WaitKind
{
    kWaitForAllOperations,
    kPollEveryTenthMillisecond
};

void LoadLevel(benchmark::State& state, WaitKind wait)
{
    BenchPlayer& player = Player();
    if (!player.ready)
    {
        state.SkipWithError("the player did not start on the generated folder");
        return;
    }
    const std::set<int> before = GameObjectIDs();
    double threadSeconds = 0.0, mainSeconds = 0.0, mainCPU = 0.0, processCPU = 0.0;
    for (auto _ : state)
    {
        const double mainCPUStart = CPUSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processCPUStart = CPUSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto queued = std::chrono::steady_clock::now();
        auto waiting = queued;
        AsyncOperation* operation = LoadLevelAsync(kGeneratedLevel, true);
        if (!operation)
        {
            state.SkipWithError("level3 was refused");
            return;
        }
        if (wait == kWaitForAllOperations)
            GetPreloadQueue().WaitForAllOperations();
        else
        {
            // The thread's part ends when it hands the operation over; until
            // then the main thread integrates what the thread hands it before
            // the scene (the shared assets, on the first load).
            while (!GetPreloadQueue().HasWaitingOperation() && !operation->IsDone())
            {
                GetPersistentObjectManager()->IntegrateThreadedObjects(0.01f);
                Thread::Sleep(0.0001);
            }
            waiting = std::chrono::steady_clock::now();
            while (!operation->IsDone())
            {
                GetPreloadQueue().UpdatePreloading(false);
                if (!operation->IsDone())
                    Thread::Sleep(0.0001);
            }
            const auto done = std::chrono::steady_clock::now();
            threadSeconds += std::chrono::duration<double>(waiting - queued).count();
            mainSeconds += std::chrono::duration<double>(done - waiting).count();
            // The thread lets go of the operation after its main-thread part.
            while (GetPreloadQueue().IsLoading())
            {
                GetPreloadQueue().UpdatePreloading(false);
                Thread::Sleep(0.0001);
            }
        }
        operation->Release();
        mainCPU += CPUSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCPUStart;
        processCPU += CPUSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCPUStart;

        state.PauseTiming();
        if (GameObjectIDs().size() != before.size() + kGameObjectCount)
        {
            state.SkipWithError("the level did not load every game object");
            state.ResumeTiming();
            return;
        }
        DestroyNewGameObjects(before);
        state.ResumeTiming();
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(kGameObjectCount) * 4.0, benchmark::Counter::kIsIterationInvariantRate);
    if (state.iterations() > 0)
    {
        state.counters["main_cpu_ms"] = mainCPU * 1000.0 / double(state.iterations());
        state.counters["other_cpu_ms"] = (processCPU - mainCPU) * 1000.0 / double(state.iterations());
    }
    if (wait == kPollEveryTenthMillisecond && state.iterations() > 0)
    {
        state.counters["thread_ms"] = threadSeconds * 1000.0 / double(state.iterations());
        state.counters["main_ms"] = mainSeconds * 1000.0 / double(state.iterations());
    }
}
void BM_LoadGeneratedLevel(benchmark::State& state)
{
    LoadLevel(state, kWaitForAllOperations);
}
BENCHMARK(BM_LoadGeneratedLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadGeneratedLevelPolled(benchmark::State& state)
{
    LoadLevel(state, kPollEveryTenthMillisecond);
}
BENCHMARK(BM_LoadGeneratedLevelPolled)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProduceRegisterAwakeFloor(benchmark::State& state)
{
    BenchPlayer& player = Player();
    if (!player.ready)
    {
        state.SkipWithError("the player did not start on the generated folder");
        return;
    }
    // Ids far above the ones the persistent manager hands out in this run.
    const int kFirstID = 1 << 28;
    const ClassID kClasses[4] = {ClassID::GameObject, ClassID::Transform, ClassID::MeshFilter, ClassID::MeshRenderer};
    std::vector<Object*> objects(size_t(kGameObjectCount) * 4);
    for (auto _ : state)
    {
        AwakeAfterLoadQueue queue;
        queue.Reserve(objects.size());
        int id = kFirstID;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            Object** group = &objects[size_t(i) * 4];
            for (int c = 0; c < 4; ++c, id += 2)
                group[c] = Object::Produce(kClasses[c], id, kMemBaseObject, kCreateObjectFromNonMainThread);
            Kavio::GameObject* go = static_cast<Kavio::GameObject*>(group[0]);
            char name[32];
            snprintf(name, sizeof(name), "Object%d", i);
            go->SetName(name);
            go->SetSelfActiveInternal(true);
            Transform* transform = static_cast<Transform*>(group[1]);
            // Before any link: with no receivers and no children this only
            // sets the value and its flags.
            transform->SetLocalPosition(Vector3f(float(i % 100), 0.0f, float(i / 100)));
            dynamic_array<Kavio::ComponentPair>& components = go->GetComponentListInternal();
            components.reserve(3);
            for (int c = 1; c < 4; ++c)
            {
                Kavio::ComponentPair pair {int(kClasses[c]), LazyPtr<Kavio::Component>()};
                pair.component.SetInstanceID(group[c]->GetInstanceID());
                components.push_back(pair);
                static_cast<Kavio::Component*>(group[c])->SetGameObjectInstanceIDInternal(go->GetInstanceID());
            }
            if (i % kChainLength != 0)
            {
                Transform* parent = static_cast<Transform*>(objects[size_t(i - 1) * 4 + 1]);
                transform->SetParentInstanceIDInternal(parent->GetInstanceID());
                LazyPtr<Transform> child;
                child.SetInstanceID(transform->GetInstanceID());
                parent->GetChildrenInternal().reserve(1);
                parent->GetChildrenInternal().push_back(child);
            }
            for (int c = 0; c < 4; ++c)
                queue.Add(*group[c]);
        }
        queue.RegisterAllInstanceIDs();
        queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);

        state.PauseTiming();
        // Components before their game object.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            Object::DestroyByInstanceID((*it)->GetInstanceID());
        state.ResumeTiming();
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(kGameObjectCount) * 4.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProduceRegisterAwakeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadGeneratedLevelBytes(benchmark::State& state)
{
    BenchPlayer& player = Player();
    if (!player.ready)
    {
        state.SkipWithError("the player did not start on the generated folder");
        return;
    }
    const std::string path = player.folder + "/" + BuildLevelFileName(kGeneratedLevel);
    const unsigned size = GetFileLength(path);
    std::vector<char> buffer(size);
    for (auto _ : state)
    {
        if (!ReadFileRange(path, buffer.data(), 0, int(size)))
        {
            state.SkipWithError("level3 could not be read");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_ReadGeneratedLevelBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Player().ready)
        PlayerShutdownEngine();
    const std::string command = "rm -rf '" + Player().folder + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
