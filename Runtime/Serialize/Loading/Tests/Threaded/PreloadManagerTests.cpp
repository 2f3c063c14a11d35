/*
 * Runs the preload queue with its real loading thread and checks which work happens on which
 * thread, in what order and in which frame. An operation is queued, performed on the loading
 * thread and, where it has a main-thread part, integrated by the update steps that the tests call.
 * A shared journal and the awake log record what happened, while gates, the activation flag and
 * the preloading lock hold the thread at known points, so the checks do not depend on timing. The
 * scene and asset loads read small files that the tests write to a temporary folder, and each
 * caller gives back its own reference to an operation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadData.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileFixtures.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Names of performed and integrated operations, in order, from both threads.
struct Journal
{
    // Guards the entries, because Perform adds from the loading thread while the main thread
    // integrates and takes.
    Mutex lock;
    std::vector<std::string> entries;
    void Add(const std::string& entry)
    {
        Mutex::AutoLock hold(lock);
        entries.push_back(entry);
    }
    // Empties the journal as it returns it, so each check sees only what happened since the one
    // before.
    std::vector<std::string> Take()
    {
        Mutex::AutoLock hold(lock);
        std::vector<std::string> result;
        result.swap(entries);
        return result;
    }
};
Journal s_Journal;

// A test operation: records Perform and IntegrateMainThread; optionally
// waits on a gate in Perform; optionally has a main-thread part.
class JournalOperation : public PreloadOperation
{
public:
    // Keeps the name and gate pointers as given. The name must outlive the operation, which string
    // literals do, and the gate must live until Perform has passed it.
    JournalOperation(const char* name, int priority, bool mainThreadPart, Semaphore* gate = nullptr)
        : m_Name(name), m_MainThreadPart(mainThreadPart), m_Gate(gate)
    {
        SetPriority(priority);
    }
    // The entry is added after the gate, so a gated operation is absent from the journal until the
    // test signals. The suffix appears only on the main thread; the expected strings lack it, so
    // they check the thread as well as the order.
    void Perform() override
    {
        if (m_Gate)
            m_Gate->WaitForSignal();
        s_Journal.Add(std::string("perform ") + m_Name + (CurrentThreadIsMainThread() ? " (main)" : ""));
        // With a main-thread part the operation stops at 0.5 and stays not done until
        // IntegrateMainThread finishes it. Without one, Perform is the end of the work.
        SetProgress(m_MainThreadPart ? 0.5f : 1.0f);
        if (!m_MainThreadPart)
            SetDone();
    }
    // Here the suffix marks the opposite case, an integration that ran on the loading thread.
    void IntegrateMainThread() override
    {
        s_Journal.Add(std::string("integrate ") + m_Name + (CurrentThreadIsMainThread() ? "" : " (thread)"));
        SetProgress(1.0f);
        SetDone();
    }
    bool NeedsMainThreadIntegration() override { return m_MainThreadPart; }
    bool GetAllowSceneActivation() override { return m_Allow.load(); }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }

private:
    const char* m_Name;
    bool m_MainThreadPart;
    Semaphore* m_Gate;
    // Atomic, so that the main thread may change it while the loading thread is working on the
    // operation.
    std::atomic<bool> m_Allow{true};
};

// The caller holds one reference and the queue another, so each returned operation needs one
// Release from the test in addition to the queue's own.
JournalOperation* Queue(const char* name, int priority, bool mainThreadPart, Semaphore* gate = nullptr)
{
    JournalOperation* operation = KAVIO_NEW(JournalOperation, kMemSerialization, name, priority, mainThreadPart, gate);
    GetPreloadQueue().AddOperation(operation);
    return operation;
}

class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The journal is global, so whatever an earlier test left in it is thrown away first.
        s_Journal.Take();
        ResetEngineStateForTests();
        m_Log.Listen();
        RegisterPreloadDataClass();
        RegisterAllClasses();
        // The classes are registered before the registry is initialised, so that tests can produce
        // the objects by class id and read them from files.
        RegisterClassCallbacks(StoredProbe::kClassID, RegisterStoredProbeClass, nullptr, nullptr, nullptr);
        Object::InitializeClassRegistry();
        AwakeLog().clear();
    }
    // The preload manager goes first, because its thread may still be using the scene interface
    // and the persistent manager that are taken down after it.
    void TearDown() override
    {
        DestroyPreloadManager();
        SetSceneIntegrationInterface(nullptr);
        DestroyPersistentObjectManager();
        ResetRegistryForTestsEnd();
        // Stays empty in tests that made no folder, and then nothing is removed.
        if (!m_Folder.empty())
        {
            std::string command = "rm -rf '" + m_Folder + "'";
            EXPECT_EQ(system(command.c_str()), 0);
        }
    }
    void MakeFolderWithManager()
    {
        const char* tmp = getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, which is why it is given the string's
        // own buffer. An empty TMPDIR counts as unset.
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/preload_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        // The base folder lets the tests use one short name, such as "level1", both for writing a
        // file and for loading it.
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }
    void Write(const std::string& name, const std::vector<UInt8>& bytes)
    {
        FILE* file = fopen((m_Folder + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    // A file of `count` StoredProbe objects with local ids 1..count.
    static std::vector<UInt8> ProbeFile(int count)
    {
        FixtureDescription desc;
        for (int i = 1; i <= count; ++i)
            desc.objects.push_back(FixtureObject{i, i, "probe", 0, 0});
        return TypeFixtureFile(desc);
    }

    // Collects messages during a test, so that a load which should be quiet can be checked by an
    // empty list.
    LogCapture m_Log;
    std::string m_Folder;
};

// A format-9 little-endian file without type trees (objects are read in the
// current layout), objects of any class with their raw data.
struct RawObject
{
    SInt32 pathID;
    // Need not be a class that exists: one test stores 30000 to see an unknown class skipped.
    SInt16 classID;
    std::vector<UInt8> data;
};
std::vector<UInt8> UntypedFile(const std::vector<RawObject>& objects)
{
    // The header is 20 bytes: big-endian words at offsets 0, 4, 8 and 12, then four single bytes.
    // Three of those words depend on sizes known only at the end, so zeros hold their places until
    // they are patched.
    FixtureBytes file;
    file.BE32(0); // metadata size, patched
    file.BE32(0); // file size, patched
    file.BE32(9);
    file.BE32(0); // data offset, patched
    file.U8(0);
    file.U8(0);
    file.U8(0);
    file.U8(0);
    file.Str("4.5.1f3");
    file.I32(5); // build target
    file.I32(0); // no type trees
    file.I32(0); // 32-bit path ids
    file.I32(SInt32(objects.size()));
    // Offset of the next object, counted from the start of the data and not from the start of the
    // file.
    size_t at = 0;
    for (const RawObject& object : objects)
    {
        file.I32(object.pathID);
        file.I32(SInt32(at));
        file.I32(SInt32(object.data.size()));
        file.I32(object.classID);
        file.I16(object.classID);
        file.I16(0);
        // Rounds up to a multiple of four, so 5 bytes take 8 and an object without data takes
        // none. This must match the padding in the second loop; the two agree because the data
        // itself starts at a multiple of 16.
        at += (object.data.size() + 3) / 4 * 4;
    }
    file.I32(0); // no externals
    file.Str("");
    // Taken before the padding to 16, so the size covers the metadata alone, without the 20 header
    // bytes or the filler.
    const size_t metadataSize = file.Size() - 20;
    file.PadTo(16);
    const size_t dataOffset = file.Size();
    for (const RawObject& object : objects)
    {
        file.bytes.insert(file.bytes.end(), object.data.begin(), object.data.end());
        file.PadTo(4);
    }
    // Offsets 0, 4 and 12 are the three placeholders above; the word at 8 is the format number and
    // stays as it is.
    file.PatchBE32(0, UInt32(metadataSize));
    file.PatchBE32(4, UInt32(file.Size()));
    file.PatchBE32(12, UInt32(dataOffset));
    return file.bytes;
}
// PreloadData: "m_Name", then "m_Assets" as a count and (file id, path id) pairs.
std::vector<UInt8> PreloadDataBytes(const std::string& name, const std::vector<SInt32>& localIDs)
{
    // For the name "preload" and two ids this gives 4 + 7 bytes, one of padding, the count and two
    // pairs of 8, which is 32 bytes.
    FixtureBytes out;
    out.I32(SInt32(name.size()));
    out.bytes.insert(out.bytes.end(), name.begin(), name.end());
    out.PadTo(4);
    out.I32(SInt32(localIDs.size()));
    for (SInt32 id : localIDs)
    {
        // File id 0 refers to the file that holds the list, so plain local ids are enough.
        out.I32(0);
        out.I32(id);
    }
    return out.bytes;
}
std::vector<UInt8> StoredProbeBytes(SInt32 value)
{
    FixtureBytes out;
    FixtureObject object;
    object.value = value;
    object.text = "p";
    // Uses the fixtures' own writer for the probe's data, so the layout is not typed a second time
    // here.
    TypeStoredProbeData(out, object);
    return out.bytes;
}

TEST(PreloadBudget, EachPriorityHasItsBudget)
{
    // Priorities below 0 and above 4 must get the same 4 ms as 1 and 3, not fail or read outside a
    // table.
    const struct
    {
        int priority;
        int milliseconds;
    } cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {-1, 4}, {5, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(IntegrationBudgetMilliseconds(c.priority), c.milliseconds) << c.priority;
}

TEST_F(PreloadManagerTest, HighestPriorityRunsFirstAndEqualPrioritiesInQueueOrder)
{
    // Queued first but with the lowest priority, so it has to run last.
    AsyncOperation* low = Queue("low", 1, false);
    AsyncOperation* first = Queue("first 3", 3, false);
    // Has a main-thread part, and the journal shows its integration before "perform low": the
    // thread does not go on to the next operation while this one waits for the main thread.
    AsyncOperation* second = Queue("second 3", 3, true);
    EXPECT_EQ(low->GetReferenceCount(), 2);
    // The thread starts on the first step that finds work, not before.
    EXPECT_FALSE(GetPreloadQueue().IsThreadRunning());
    EXPECT_TRUE(GetPreloadQueue().IsLoading());

    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(GetPreloadQueue().IsThreadRunning());
    // Nothing is current or queued any more; the thread may still hold the
    // operation lock for a moment while it looks for the next operation.
    for (int i = 0; i < 2000 && GetPreloadQueue().IsLoading(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(GetPreloadQueue().IsLoading());
    const std::vector<std::string> expected = {"perform first 3", "perform second 3", "integrate second 3",
                                               "perform low"};
    EXPECT_EQ(s_Journal.Take(), expected);
    EXPECT_TRUE(low->IsDone());
    EXPECT_FLOAT_EQ(second->GetProgress(), 1.0f);
    // Released from the finished list on a later step; the callers' references remain.
    GetPreloadQueue().UpdatePreloading(false);
    EXPECT_EQ(low->GetReferenceCount(), 1);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(second->GetReferenceCount(), 1);
    // The count is 1 at this point, so this gives up the last reference and the operation must not
    // be used afterwards.
    low->Release();
    first->Release();
    second->Release();
}

// Calls and cleanups are counted separately, because a cleanup is expected even where the
// completion call is left out.
struct CallbackRecord
{
    Object* owner = nullptr;
    int calls = 0;
    int cleanups = 0;
};
void RecordCompletion(Object* owner, void* userData)
{
    static_cast<CallbackRecord*>(userData)->owner = owner;
    ++static_cast<CallbackRecord*>(userData)->calls;
}
void RecordCleanup(void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->cleanups;
}

TEST_F(PreloadManagerTest, ActivationHeldBackKeepsTheOperationWaitingUntilAllowed)
{
    Object* owner = Object::Produce(StoredProbe::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(owner, nullptr);
    CallbackRecord withOwner, ownerGone;

    JournalOperation* held = Queue("held", 0, true);
    // Comes in time although the operation is already queued, since the thread does not start
    // before the first update step.
    held->SetAllowSceneActivation(false);
    held->SetCompletionCallback(RecordCompletion, RecordCleanup, &withOwner, owner->GetInstanceID());
    JournalOperation* behind = Queue("behind", 0, false);
    // 123456 is the id of no object, which stands for an owner destroyed before the operation
    // finished.
    behind->SetCompletionCallback(RecordCompletion, RecordCleanup, &ownerGone, 123456);

    // Waiting for everything returns once only the script could release the
    // held operation (it would otherwise never return).
    GetPreloadQueue().WaitForAllOperations();
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadQueue().UpdatePreloadingOrWait();
    // "behind" is missing although it needs no main-thread part: the held operation stays current
    // and blocks those after it.
    EXPECT_EQ(s_Journal.Take(), std::vector<std::string>{"perform held"});
    EXPECT_FALSE(held->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.5f);
    EXPECT_TRUE(GetPreloadQueue().IsLoading());
    EXPECT_EQ(withOwner.calls, 0);

    held->SetAllowSceneActivation(true);
    GetPreloadQueue().WaitForAllOperations();
    GetPreloadQueue().UpdatePreloading(false);
    const std::vector<std::string> expected = {"integrate held", "perform behind"};
    // Allowing activation releases both: the held operation is integrated first, and only then can
    // the thread take the next one.
    EXPECT_EQ(s_Journal.Take(), expected);
    EXPECT_TRUE(held->IsDone());
    EXPECT_FALSE(GetPreloadQueue().IsLoading());
    EXPECT_EQ(withOwner.calls, 1);
    EXPECT_EQ(withOwner.owner, owner);
    EXPECT_EQ(withOwner.cleanups, 1);
    // An owner that no longer exists: no call, the cleanup still runs.
    EXPECT_EQ(ownerGone.calls, 0);
    EXPECT_EQ(ownerGone.cleanups, 1);
    held->Release();
    behind->Release();
}

TEST_F(PreloadManagerTest, StoppingForcesTheWaitingOperationAndDropsTheQueuedOnes)
{
    Semaphore gate;
    JournalOperation* gated = Queue("gated", 5, true, &gate);
    gated->SetAllowSceneActivation(false);
    // One step is enough to start the thread, which then takes the operation and stops at the
    // gate.
    GetPreloadQueue().UpdatePreloading(false);
    ASSERT_TRUE(GetPreloadQueue().IsThreadRunning());
    // Taken by the thread; its held activation keeps it current until the
    // forced step inside the stop, which comes after the stop request.
    while (GetPreloadQueue().GetQueuedCount() != 0)
        Thread::Sleep(0.001);
    CallbackRecord dropped;
    // Queued only after the loop above. Any earlier it would stay in the queue behind the gated
    // operation, and the count the loop waits for would not reach zero.
    JournalOperation* queued = Queue("queued", 0, false);
    queued->SetCompletionCallback(RecordCompletion, RecordCleanup, &dropped, 0);
    // Must come before the stop: the thread is still inside Perform, blocked on the gate, and
    // could not finish otherwise.
    gate.Signal();

    StopPreloadManager();
    EXPECT_FALSE(GetPreloadQueue().IsThreadRunning());
    const std::vector<std::string> expected = {"perform gated", "integrate gated"};
    EXPECT_EQ(s_Journal.Take(), expected);
    // Done in spite of its held activation, because stopping forces the integration. The operation
    // that was never performed stays not done and gets only its cleanup.
    EXPECT_TRUE(gated->IsDone());
    EXPECT_FALSE(queued->IsDone());
    EXPECT_EQ(dropped.calls, 0);
    // A dropped operation still has its callback data cleaned up, exactly once, so what was
    // attached to it is not leaked.
    EXPECT_EQ(dropped.cleanups, 1);
    EXPECT_EQ(gated->GetReferenceCount(), 1);
    EXPECT_EQ(queued->GetReferenceCount(), 1);
    EXPECT_EQ(GetPreloadQueue().GetQueuedCount(), 0u);
    gated->Release();
    queued->Release();

    // The thread starts again for new work.
    AsyncOperation* again = Queue("again", 0, false);
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(again->IsDone());
    again->Release();
}

// The procedural step follows the update's force: a plain step that
// cancelled would drop the generations a scene load or a script queued
// before the worker took them.
TEST_F(PreloadManagerTest, TheProceduralStepCancelsQueuedGenerationsOnlyWhenForced)
{
    struct Procedural : ProceduralMaterialInterface
    {
        bool pending = true;
        std::vector<int> updates;
        bool HasPendingWork() override { return pending; }
        void Update(bool cancel) override { updates.push_back(int(cancel)); }
    } procedural;
    // The interface is a local object, so the pointer is taken back below before the function
    // returns.
    SetProceduralMaterialInterface(&procedural);
    GetPreloadQueue().UpdatePreloading(false);
    GetPreloadQueue().UpdatePreloading(true);
    procedural.pending = false;
    GetPreloadQueue().UpdatePreloading(false);
    SetProceduralMaterialInterface(nullptr);
    // Two entries for three steps: the plain one passes 0, the forced one 1, and the last makes no
    // call because no work is pending.
    EXPECT_EQ(procedural.updates, (std::vector<int> {0, 1}));
}

std::vector<float> s_Budgets;
void RecordBudget(float seconds)
{
    s_Budgets.push_back(seconds);
}

TEST_F(PreloadManagerTest, TheBudgetFollowsTheRunningThreadsPriority)
{
    PreloadManager& manager = GetPreloadQueue();
    // Puts the recorder in place of the integration step, so each update adds the budget it was
    // given, in seconds.
    manager.SetIntegrateFunction(RecordBudget);
    s_Budgets.clear();
    EXPECT_EQ(manager.GetThreadPriority(), 2);
    manager.SetThreadPriority(kLowPriority); // not running: not kept
    EXPECT_EQ(manager.GetThreadPriority(), 2);
    manager.UpdatePreloading(false);

    Semaphore gate;
    // Keeps the thread busy and the queue occupied while the priority is changed, so the steps
    // below all see a running thread.
    AsyncOperation* gated = Queue("gated", 0, false, &gate);
    manager.UpdatePreloading(false);
    for (ThreadPriority priority : {kLowPriority, kBelowNormalPriority, kHighPriority})
    {
        manager.SetThreadPriority(priority);
        manager.UpdatePreloading(false);
    }
    gate.Signal();
    manager.WaitForAllOperations();
    // Waiting for the operation may add further steps, so at least five are required and only the
    // first five compared.
    ASSERT_GE(s_Budgets.size(), 5u);
    // The first two are the step without a thread and the one that starts it, both at priority 2.
    // Then follow low, below normal and high with 2, 4 and 50 ms.
    const float expected[] = {0.010f, 0.010f, 0.002f, 0.004f, 0.050f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(s_Budgets[size_t(i)], expected[i]) << i;
    gated->Release();
}

// The persistent manager's clock advances 3 ms on every reading, so a budget
// of B ms integrates floor(B / 3) + 1 objects per frame whatever the machine.
std::atomic<int> s_ClockTicks{0};
// With 10 ms, the readings after each object show 3, 6, 9 and 12 ms gone, so the fourth object is
// the last of the frame. Only differences count, so it does not matter that the ticks run on from
// one round to the next.
double SteppingClock()
{
    return 0.003 * s_ClockTicks.fetch_add(1);
}

struct SceneRecord
{
    int calls = 0;
    int index = -1;
    std::string path;
    // Taken before the scene's objects are awakened, as is the log size below, so the two tell
    // what was still waiting and what had already been done.
    size_t queued = 0;
    size_t awakeLogBefore = 0;
};
SceneRecord s_Scene;
void InstallLoadedScene(int sceneIndex, const std::string& scenePath, AwakeAfterLoadQueue& queue)
{
    ++s_Scene.calls;
    s_Scene.index = sceneIndex;
    s_Scene.path = scenePath;
    s_Scene.queued = queue.GetItemCount();
    s_Scene.awakeLogBefore = AwakeLog().size();
    // All ids are registered before the first object is awakened, so an object can find the others
    // of its scene by id while it awakens.
    queue.RegisterAllInstanceIDs();
    queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
}

// The scene-load steps as these tests see them: only single loads.
class RecordingSceneSteps : public SceneIntegrationInterface
{
public:
    bool IntegrateLoadedScene(int sceneIndex, const std::string& scenePath, AwakeAfterLoadQueue& queue) override
    {
        InstallLoadedScene(sceneIndex, scenePath, queue);
        return true;
    }
};
RecordingSceneSteps s_SceneSteps;

TEST_F(PreloadManagerTest, SceneLoadIntegratesSharedAssetsWithinTheBudgetThenInstallsTheScene)
{
    MakeFolderWithManager();
    GetPersistentObjectManager()->SetClock(SteppingClock);
    SetSceneIntegrationInterface(&s_SceneSteps);
    s_Scene = SceneRecord();

    const struct
    {
        ThreadPriority priority;
        std::vector<size_t> perFrame;
    } cases[] = {
        {kNormalPriority, {4, 4, 4, 4, 4}}, {kHighPriority, {17, 3}}, {kLowPriority, std::vector<size_t>(20, 1)}};
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.priority));
        // Fresh files each round: objects of earlier rounds stay loaded.
        ++round;
        // The level gets 3 objects and the shared file 20, different numbers so that the two
        // cannot be confused in the counts below.
        const std::string level = "level" + std::to_string(round);
        const std::string shared = "sharedassets" + std::to_string(round) + ".assets";
        Write(level, ProbeFile(3));
        Write(shared, ProbeFile(20));
        // A gate holds the thread until the priority is set.
        Semaphore gate;
        // Priority 10 puts the gate ahead of the scene load, which therefore waits until the gate
        // is signalled.
        AsyncOperation* gated = Queue("gate", 10, false, &gate);
        LoadSceneOperation* load = QueueSceneLoad(level, shared, round, SceneLoadMode::kSingle, false);
        EXPECT_EQ(load->GetReferenceCount(), 2);
        load->SetAllowSceneActivation(false);
        // This step starts the thread, and it has to come before the priority is set, because a
        // priority set without a running thread is not kept.
        GetPreloadQueue().UpdatePreloading(false);
        GetPreloadQueue().SetThreadPriority(c.priority);
        AwakeLog().clear();
        s_Scene = SceneRecord();
        gate.Signal();

        std::vector<size_t> perFrame;
        size_t seen = 0;
        // Runs until the load waits for its activation. The limit on the frames only keeps a load
        // that never gets there from hanging the test.
        for (int frame = 0; frame < 100000 && !GetPreloadQueue().HasWaitingOperation(); ++frame)
        {
            GetPreloadQueue().UpdatePreloading(false);
            // Frames in which nothing was awakened are left out, so the list does not depend on
            // how fast the thread delivers. With 20 objects, normal priority gives five frames of
            // 4, and high gives 17 and then 3.
            if (AwakeLog().size() > seen)
                perFrame.push_back(AwakeLog().size() - seen);
            seen = AwakeLog().size();
            Thread::Sleep(0.001);
        }
        // Object 1 of the shared file was read for the preload list first; all
        // 20 were then handed over while the thread waited.
        EXPECT_EQ(perFrame, c.perFrame);
        // The load stands at 0.9 with only the activation missing, and the three further steps
        // must change nothing.
        EXPECT_FLOAT_EQ(load->GetProgress(), 0.9f);
        for (int frame = 0; frame < 3; ++frame)
            GetPreloadQueue().UpdatePreloading(false);
        EXPECT_FALSE(load->IsDone());
        EXPECT_EQ(s_Scene.calls, 0);
        EXPECT_TRUE(GetPreloadQueue().IsLoading());

        load->SetAllowSceneActivation(true);
        GetPreloadQueue().WaitForAllOperations();
        EXPECT_TRUE(load->IsDone());
        EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
        EXPECT_EQ(s_Scene.calls, 1);
        EXPECT_EQ(s_Scene.index, round);
        EXPECT_EQ(s_Scene.path, level);
        // The scene step finds the level's 3 objects still queued, after all 20 shared ones were
        // awakened, which makes 23 at the end.
        EXPECT_EQ(s_Scene.queued, 3u);
        EXPECT_EQ(s_Scene.awakeLogBefore, 20u);
        EXPECT_EQ(AwakeLog().size(), 23u);
        GetPreloadQueue().UpdatePreloading(false);
        EXPECT_EQ(load->GetReferenceCount(), 1);
        load->Release();
        gated->Release();
    }
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(PreloadManagerTest, AnAssetLoadReadsThePreloadListOnTheThreadAndNeedsNoMainThreadPart)
{
    MakeFolderWithManager();
    // Object 1 lists 2 and 3 as its assets. Object 4 is in the same file but not in the list, so
    // it shows whether more than the list is loaded.
    Write("sharedassets0.assets", UntypedFile({{1, PreloadData::kClassID, PreloadDataBytes("preload", {2, 3})},
                                               {2, StoredProbe::kClassID, StoredProbeBytes(20)},
                                               {3, StoredProbe::kClassID, StoredProbeBytes(30)},
                                               {4, StoredProbe::kClassID, StoredProbeBytes(40)}}));
    SetSceneIntegrationInterface(&s_SceneSteps);
    s_Scene = SceneRecord();
    PersistentObjectManager& objects = *GetPersistentObjectManager();

    // An asset load has no scene, hence the empty path and the index -1.
    LoadSceneOperation* load = QueueSceneLoad("", "sharedassets0.assets", -1, SceneLoadMode::kAssets, false);
    EXPECT_FALSE(load->NeedsMainThreadIntegration());
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
    EXPECT_EQ(s_Scene.calls, 0);

    // Instance ids are given out at run time, so the expected values are looked up from the file
    // name and local id.
    const int preloadID = objects.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1);
    Object* preload = Object::FindByInstanceID(preloadID);
    ASSERT_NE(preload, nullptr);
    EXPECT_EQ(preload->GetClassID(), PreloadData::kClassID);
    ASSERT_EQ(static_cast<PreloadData*>(preload)->m_Assets.size(), 2u);
    EXPECT_STREQ(preload->GetName(), "preload");
    const std::vector<int> expected = {objects.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2),
                                       objects.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 3)};
    // The order of the stored list has to be kept, and the awake log below must follow it.
    EXPECT_EQ(load->GetPreloadList(), expected);
    ASSERT_EQ(AwakeLog().size(), 2u);
    EXPECT_EQ(AwakeLog()[0].instanceID, expected[0]);
    EXPECT_EQ(AwakeLog()[1].instanceID, expected[1]);
    EXPECT_EQ(AwakeLog()[1].mode, 3);
    EXPECT_EQ(Object::FindByInstanceID(objects.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 4)), nullptr);
    GetPreloadQueue().UpdatePreloading(false);
    EXPECT_EQ(load->GetReferenceCount(), 1);
    load->Release();

    // Nothing to load: done from the start.
    AsyncOperation* nothing = QueueAssetLoad({});
    EXPECT_TRUE(nothing->IsDone());
    EXPECT_FLOAT_EQ(nothing->GetProgress(), 1.0f);
    // One reference only: with nothing to load the operation was never queued, so the caller's is
    // the only one.
    EXPECT_EQ(nothing->GetReferenceCount(), 1);
    nothing->Release();
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(PreloadManagerTest, SceneObjectsLeaveOutGlobalManagersAndForAdditiveLoadsLevelManagers)
{
    MakeFolderWithManager();
    // 1 a stored probe, 2 TimeManager (a global manager), 3 SceneSettings and
    // 4 LightmapSettings (level managers), 5 a game object, 6 a class id no
    // table knows.
    Write("level", UntypedFile({{1, StoredProbe::kClassID, StoredProbeBytes(1)},
                                {2, 5, {}},
                                {3, 29, {}},
                                {4, 157, {}},
                                {5, 1, {}},
                                {6, 30000, {}}}));
    // Objects 2 and 6 are left out under each mode. Object 3 stays for single and first-scene
    // loads and drops out for both additive forms, while object 4 stays even there. The stored
    // objects other than the first have no data, so the choice can rest on class ids alone.
    const struct
    {
        SceneLoadMode mode;
        std::vector<SInt32> ids;
    } cases[] = {{SceneLoadMode::kSingle, {1, 3, 4, 5}},
                 {SceneLoadMode::kFirst, {1, 3, 4, 5}},
                 {SceneLoadMode::kAdditive, {1, 4, 5}},
                 {SceneLoadMode::kAdditiveSecondForm, {1, 4, 5}}};
    for (const auto& c : cases)
        EXPECT_EQ(LoadSceneOperation::CollectSceneObjectIDs("level", c.mode), c.ids) << int(c.mode);
    // A file that is not there gives an empty list and not a failure.
    EXPECT_TRUE(LoadSceneOperation::CollectSceneObjectIDs("absent", SceneLoadMode::kSingle).empty());
}

// A scene load under a mode with no scene step (4 is none of single,
// additive, first scene or asset load) integrates nothing: no scene step, no
// object registered or awakened; the objects it read are freed, not leaked.
TEST_F(PreloadManagerTest, AnUnknownLoadModeIntegratesNothing)
{
    MakeFolderWithManager();
    Write("odd level", ProbeFile(3));
    SetSceneIntegrationInterface(&s_SceneSteps);
    s_Scene = SceneRecord();
    AwakeLog().clear();
    // Taken before the load, so that the comparison at the end covers just the three objects this
    // load reads.
    const int live = StoredProbe::LiveCount();
    LoadSceneOperation* load = QueueSceneLoad("odd level", "", 7, SceneLoadMode(4), false);
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
    EXPECT_EQ(s_Scene.calls, 0);
    EXPECT_TRUE(AwakeLog().empty());
    EXPECT_EQ(StoredProbe::LiveCount(), live);
    GetPreloadQueue().UpdatePreloading(false);
    load->Release();
}

TEST_F(PreloadManagerTest, LockingPreloadingHoldsTheThreadOff)
{
    PreloadManager& manager = GetPreloadQueue();
    // Locked before the operation is queued and the thread started, so there is no moment in which
    // it could be performed too early.
    manager.LockPreloading();
    AsyncOperation* held = Queue("held", 0, false);
    manager.UpdatePreloading(false);
    ASSERT_TRUE(manager.IsThreadRunning());
    // The thread takes the operation off the queue, then waits for the lock.
    while (manager.GetQueuedCount() != 0)
        Thread::Sleep(0.001);
    // The queue is empty by now, yet the operation taken from it has not run, so loading must
    // still be reported.
    EXPECT_TRUE(manager.IsLoading());
    EXPECT_TRUE(s_Journal.Take().empty());
    manager.UnlockPreloading();
    manager.WaitForAllOperations();
    EXPECT_EQ(s_Journal.Take(), std::vector<std::string>{"perform held"});

    // The scripted priority refuses negative values.
    SetAsyncOperationPriorityFromScript(*held, 7);
    EXPECT_EQ(held->GetPriority(), 7);
    // A negative value is logged and stored as 0; it does not leave the earlier 7 in place.
    SetAsyncOperationPriorityFromScript(*held, -1);
    EXPECT_EQ(held->GetPriority(), 0);
    EXPECT_EQ(m_Log.Count("Priority can't be set to negative value"), 1u);
    held->Release();
}

TEST_F(PreloadManagerTest, PreloadDataTypeTreeNamesItsAssetList)
{
    Object* object = Object::Produce(PreloadData::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Object::ClassIDToString(PreloadData::kClassID), "PreloadData");
    EXPECT_TRUE(object->IsDerivedFrom(130));
    TypeTree tree;
    BuildTypeTree(*static_cast<PreloadData*>(object), tree);
    EXPECT_EQ(tree.m_Type, "PreloadData");
    EXPECT_EQ(tree.m_Name, "Base");
    // The name comes before the asset list, the same order in which PreloadDataBytes writes them.
    ASSERT_EQ(tree.m_Children.size(), 2u);
    const TypeTree& name = tree.m_Children.front();
    const TypeTree& assets = tree.m_Children.back();
    EXPECT_EQ(name.m_Name, "m_Name");
    EXPECT_EQ(name.m_Type, "string");
    EXPECT_EQ(assets.m_Name, "m_Assets");
    EXPECT_EQ(assets.m_Type, "vector");
}

TEST_F(PreloadManagerTest, AssetRangesLoadOnlyValidRangesOfAbsentAssets)
{
    MakeFolderWithManager();
    Write("bundle", ProbeFile(4));
    PersistentObjectManager& objects = *GetPersistentObjectManager();
    // Index 0 holds the id of local object 1 and index 3 that of object 4, so ranges below count
    // from 0 while the file counts from 1.
    std::vector<int> table;
    for (int local = 1; local <= 4; ++local)
        table.push_back(objects.GetInstanceIDFromPathAndLocalID("bundle", local));

    // Ranges that lie outside the table, or are empty, load nothing.
    const int bad[][2] = {{-1, 1}, {0, -1}, {4, 1}, {3, 2}, {2, 0}, {0x7fffffff, 0x7fffffff}};
    // Each pair is a start and a count for a table of four: {4, 1} starts at the end, and {3, 2}
    // would need a fifth entry. In the last pair, start plus count goes beyond what an int can
    // hold.
    for (const auto& range : bad)
    {
        AsyncOperation* operation = LoadAssetRangeAsync(table, range[0], range[1], table[0]);
        EXPECT_TRUE(operation->IsDone()) << range[0] << " " << range[1];
        // The operation was not queued, so the caller holds the only reference.
        EXPECT_EQ(operation->GetReferenceCount(), 1);
        operation->Release();
        LoadAssetRangeNow(table, range[0], range[1], table[0]);
    }
    EXPECT_EQ(GetPreloadQueue().GetQueuedCount(), 0u);
    EXPECT_TRUE(AwakeLog().empty());

    AsyncOperation* load = LoadAssetRangeAsync(table, 1, 2, table[1]);
    EXPECT_EQ(load->GetReferenceCount(), 2);
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(load->IsDone());
    ASSERT_EQ(AwakeLog().size(), 2u);
    // Start 1 and count 2 select table[1] and table[2], which are local objects 2 and 3.
    EXPECT_EQ(AwakeLog()[0].instanceID, table[1]);
    EXPECT_EQ(AwakeLog()[1].instanceID, table[2]);
    load->Release();

    // The asset is now in memory: nothing more is loaded, either way.
    AsyncOperation* again = LoadAssetRangeAsync(table, 0, 4, table[1]);
    // The range covers all four entries, two of them not loaded yet, but the asset named last is
    // present and that alone decides.
    EXPECT_TRUE(again->IsDone());
    again->Release();
    LoadAssetRangeNow(table, 0, 4, table[1]);
    EXPECT_EQ(AwakeLog().size(), 2u);
    // Synchronously, in order, on this thread (awakened as loaded on demand).
    LoadAssetRangeNow(table, 2, 2, table[3]);
    // The range also includes table[2], which the earlier load brought in, so only table[3] is new
    // and the log grows by one.
    ASSERT_EQ(AwakeLog().size(), 3u);
    EXPECT_EQ(AwakeLog()[2].instanceID, table[3]);
    EXPECT_EQ(AwakeLog()[2].mode, 1);
}
} // namespace
