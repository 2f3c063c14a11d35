#pragma once

// The preload manager: owner of the background-loading thread "KavioPreload"
// and of its queue of PreloadOperations.
//
// Each operation does its heavy part (Perform) on the thread and, when it has
// one, its main-thread part (IntegrateMainThread) in a frame of the main
// thread. The thread takes the queued operation of highest priority (the
// earliest among equals), performs it, publishes it as the waiting operation
// when it needs the main thread, and waits on the integration semaphore until
// the main thread has integrated it.
//
// Threads and locks: the queue lock guards the queue, the finished list and
// the current operation; the operation lock is held by the thread for the
// whole of Perform except while it waits for the main-thread part, and can be
// taken by the main thread (LockPreloading) to hold the thread off. The
// waiting operation is one pointer published by the thread and taken by the
// main thread. Everything else in this header is for the main thread.
//
// Per frame the main thread integrates the objects the thread loaded, within
// a budget given by the thread's priority (IntegrationBudgetMilliseconds),
// measured by the persistent object manager's clock (tests install their own
// there); the integration step itself is replaceable for tests.
//
// Other layers are reached through their owners' interfaces: the scripting
// host (the thread's attachment), procedural materials, and the scene-load
// steps with the unused-asset collection (SceneIntegrationInterface). With
// the null ones the thread runs unattached, there is no procedural work, and
// a scene has its objects registered and awakened as they are.

#include <string>
#include <vector>

#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/SerializationTypes.h"

struct LoadProgress;

// Per-frame integration budget of a thread priority: 0 -> 2, 1 -> 4, 2 -> 10,
// 4 -> 50, any other value -> 4 milliseconds.
int IntegrationBudgetMilliseconds(int priority);

// A scene load (a scene path), or an asset load (no scene path): the preload
// list and the shared-assets file are loaded first and handed to the main
// thread frame by frame; the scene's own objects go into the awake queue and
// are installed in one step when scene activation is allowed.
class LoadSceneOperation : public PreloadOperation
{
public:
    LoadSceneOperation(const std::string& scenePath, const std::string& sharedAssetsPath, int sceneIndex,
                       SceneLoadMode loadMode, bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
    void SetAllowSceneActivation(bool allow) override
    {
        m_AllowSceneActivation.store(allow, std::memory_order_relaxed);
    }

    void Perform() override;
    void IntegrateMainThread() override;
    bool NeedsMainThreadIntegration() override { return !m_ScenePath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    // Ids loaded before the scene (set before queuing for asset loads).
    void SetPreloadList(const std::vector<int>& ids) { m_PreloadList = ids; }
    const std::vector<int>& GetPreloadList() const { return m_PreloadList; }
    const std::string& GetScenePath() const { return m_ScenePath; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int GetSceneIndex() const { return m_SceneIndex; }
    SceneLoadMode GetLoadMode() const { return m_LoadMode; }

    // The local ids of the scene file's objects that a load in `loadMode`
    // reads, in file order: every readable object but the global managers,
    // and for additive modes but the level managers other than
    // LightmapSettings. Takes the manager lock; empty without the file.
    static std::vector<SInt32> CollectSceneObjectIDs(const std::string& scenePath, SceneLoadMode loadMode);

private:
    std::atomic<bool> m_AllowSceneActivation{true};
    std::vector<int> m_PreloadList;
    int m_SceneIndex;
    std::string m_ScenePath;
    std::string m_SharedAssetsPath;
    SceneLoadMode m_LoadMode;
    bool m_MustCompleteNextFrame;
    AwakeAfterLoadQueue m_AwakeQueue;
};

// The unused-asset collection as an operation: nothing on the thread, the
// collection on the main thread, then progress 1 and done.
class UnloadUnusedAssetsOperation : public PreloadOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
    bool NeedsMainThreadIntegration() override { return true; }
};

class PreloadManager
{
public:
    PreloadManager();
    // Stops the thread first.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation, appends it to the queue and wakes the thread.
    // Any thread.
    void AddOperation(PreloadOperation* operation);

    // The main thread's per-frame step (force: integrate the waiting
    // operation even when its scene activation is not allowed).
    void UpdatePreloading(bool force);
    // Once per frame: waits for every operation when one of them must
    // complete next frame, else the per-frame step.
    void UpdatePreloadingOrWait();
    // Blocks until the queue is empty and nothing is current, running the
    // per-frame step in between. Also returns when the only work left is an
    // operation held back by scene activation, which nothing could release
    // while the main thread waits here.
    void WaitForAllOperations();
    // The operation lock is held, or an operation is current or queued.
    bool IsLoading();
    // The main thread holds the thread off until UnlockPreloading.
    void LockPreloading();
    void UnlockPreloading();
    // Stops the thread: forced per-frame steps until it has ended, then the
    // finished operations are released and the queued ones dropped (their
    // cleanup run, their reference released). The thread starts again on the
    // next step that finds work.
    void Stop();

    // The scripted background-loading priority: the thread's priority value
    // (2 until set; a value set before the thread runs is not kept).
    int GetThreadPriority() const { return int(m_Thread.GetPriority()); }
    void SetThreadPriority(int priority) { m_Thread.SetPriority(ThreadPriority(priority)); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    // An operation's thread part is over and its main-thread part is due.
    bool HasWaitingOperation() const { return m_Waiting.load(std::memory_order_acquire) != nullptr; }
    // Any thread: cuts short the main thread's pause in WaitForAllOperations
    // because work was handed over (an operation published as waiting or
    // finished, objects allowed for integration). A spare signal only costs
    // the main thread one round without a pause.
    void SignalHandOver() { m_HandOverSemaphore.Signal(); }

    // The integration step, given the budget in seconds. Null restores the
    // default: the persistent object manager's IntegrateThreadedObjects.
    typedef void (*IntegrateFunction)(float budgetSeconds);
    void SetIntegrateFunction(IntegrateFunction function) { m_Integrate = function; }

    size_t GetQueuedCount();

private:
    static void* ThreadEntry(void* manager);
    void Run();
    void ReleaseFinishedOperations();
    bool HasWorkLeftForWait();

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    Semaphore m_QueueSemaphore;
    Semaphore m_HandOverSemaphore; // posted by the thread, waited with a time-out by the main thread
    Mutex m_QueueLock;
    Mutex m_OperationLock;
    std::vector<PreloadOperation*> m_Queue;
    std::vector<PreloadOperation*> m_Finished;
    PreloadOperation* m_Current = nullptr;
    std::atomic<PreloadOperation*> m_Waiting{nullptr};
    void* m_ScriptingDomain = nullptr;
    bool m_Stopping = false; // main thread: no restart while stopping
    IntegrateFunction m_Integrate = nullptr;
};

// The global manager, created on first use (its thread not started yet).
PreloadManager& GetPreloadQueue();
// Null when not created or destroyed.
PreloadManager* GetPreloadManagerIfExists();
// Stops the global manager when it exists.
void StopPreloadManager();
// Stops and deletes it and clears the global (also the tests' reset path).
void DestroyPreloadManager();

// A new LoadSceneOperation, queued; the caller owns the returned reference
// (count 2: the caller's and the queue's).
LoadSceneOperation* QueueSceneLoad(const std::string& scenePath, const std::string& sharedAssetsPath, int sceneIndex,
                                   SceneLoadMode loadMode, bool mustCompleteNextFrame);
// A new UnloadUnusedAssetsOperation, queued (count 2).
UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets();
// An asset load (mode 3, no scene) of the given instance ids, queued (count
// 2); an empty list answers a completed operation (count 1). The asset-bundle
// loads build their preload range into this.
AsyncOperation* QueueAssetLoad(const std::vector<int>& preloadList);

// The asset-bundle loads of one asset, once the bundle has found the asset's
// preload range (preloadIndex, preloadSize) in its container and the asset's
// instance id: `preloadTable` holds the instance ids of the bundle's preload
// table. The range comes from the bundle file and is checked against the
// table first: a range outside it loads nothing.
// Asynchronous: a completed operation (count 1) when the asset is in memory,
// the range is empty or invalid; otherwise a queued asset load of the range
// (count 2).
AsyncOperation* LoadAssetRangeAsync(const std::vector<int>& preloadTable, int preloadIndex, int preloadSize,
                                    int assetInstanceID);
// Synchronous: nothing when the asset is in memory or the range is invalid;
// else every entry of the range is dereferenced in order on the calling
// thread (loaded on demand). Main thread.
void LoadAssetRangeNow(const std::vector<int>& preloadTable, int preloadIndex, int preloadSize, int assetInstanceID);
