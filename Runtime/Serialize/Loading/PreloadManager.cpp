#include "Runtime/Serialize/Loading/PreloadManager.h"

// Hand-over between the threads, in order for one operation:
//   main:   AddOperation (queue lock) -> queue semaphore
//   thread: picks it (queue lock), Perform (operation lock held); loads
//           queued for the main thread are integrated by the main thread
//           while the thread waits inside the persistent manager
//   thread: publishes it as the waiting operation, waits on the integration
//           semaphore (operation lock released meanwhile)
//   main:   takes the waiting pointer, IntegrateMainThread, integration
//           semaphore
//   thread: moves it to the finished list (queue lock)
//   main:   releases finished operations, running their completion callbacks
// The waiting pointer is stored with release and taken with acquire, so the
// main thread sees everything Perform wrote.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Loading/PreloadData.h"

namespace
{
enum
{
    kPreloadThreadStackSize = 0x80000
};

PreloadManager* s_PreloadManager = nullptr;

void DefaultIntegrate(float budgetSeconds)
{
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->IntegrateThreadedObjects(budgetSeconds);
}

// The thread is about to allow the objects it queued to be integrated: a
// main thread pausing in WaitForAllOperations takes them up at once.
void SignalIntegrationHandOver()
{
    if (s_PreloadManager)
        s_PreloadManager->SignalHandOver();
}

// A scene whose installer is missing (or whose mode has none) still has its
// objects registered and awakened: otherwise they would stay unregistered
// and owned by nobody once the awake queue is emptied.
void RegisterAndAwake(AwakeAfterLoadQueue& queue)
{
    queue.RegisterAllInstanceIDs();
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->AwakeLoadedObjects(queue);
    else
        queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
}
} // namespace


int IntegrationBudgetMilliseconds(int priority)
{
    switch (priority)
    {
    case kLowPriority:
        return 2;
    case kBelowNormalPriority:
        return 4;
    case kNormalPriority:
        return 10;
    case kHighPriority:
        return 50;
    default:
        return 4;
    }
}

// LoadSceneOperation --------------------------------------------------------

LoadSceneOperation::LoadSceneOperation(const std::string& scenePath, const std::string& sharedAssetsPath,
                                       int sceneIndex, SceneLoadMode loadMode, bool mustCompleteNextFrame)
    : m_SceneIndex(sceneIndex), m_ScenePath(scenePath), m_SharedAssetsPath(sharedAssetsPath), m_LoadMode(loadMode),
      m_MustCompleteNextFrame(mustCompleteNextFrame), m_AwakeQueue(kMemSerialization)
{
}

std::vector<SInt32> LoadSceneOperation::CollectSceneObjectIDs(const std::string& scenePath, SceneLoadMode loadMode)
{
    std::vector<SInt32> result;
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return result;
    manager->Lock();
    if (SerializedFile* file = manager->GetStreamByPath(scenePath))
    {
        std::vector<SInt32> readable;
        file->ListReadableObjects(readable);
        // Objects of classes this build cannot make (unknown or out-of-range
        // class ids from the file) are left out of the load; each is named.
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            const ClassInfo* classInfo = Object::ClassIDToClassInfo(info.classID);
            if (info.destroyed == 0 && (!classInfo || !classInfo->factory))
                ErrorStringThread(Format("Could not produce class with ID %d", int(info.classID)));
        }
        const bool additive = loadMode == SceneLoadMode::kAdditive || loadMode == SceneLoadMode::kAdditiveSecondForm;
        for (SInt32 localID : readable)
        {
            // Class ids come from the file; the derivation test refuses ids
            // outside its table.
            const int classID = file->StoredClassID(localID);
            if (Object::IsClassDerivedFrom(classID, ClassID::GlobalGameManager))
                continue;
            if (additive && classID != ClassID::LightmapSettings &&
                Object::IsClassDerivedFrom(classID, ClassID::LevelGameManager))
                continue;
            result.push_back(localID);
        }
    }
    manager->Unlock();
    return result;
}

void LoadSceneOperation::Perform()
{
    GetProceduralMaterialInterface().BeginLoadingGeneration();

    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager && !m_SharedAssetsPath.empty())
    {
        const int id = manager->GetInstanceIDFromPathAndLocalID(m_SharedAssetsPath, 1);
        Object* object = Object::FindByInstanceIDLocked(id);
        if (!object)
            object = manager->LoadObjectFromOtherThread(id);
        // The class is tested through the registry's cached id, never by a
        // cast of an object of another class.
        if (object && object->IsDerivedFrom(PreloadData::kClassID))
        {
            const PreloadData& preload = static_cast<const PreloadData&>(*object);
            m_PreloadList.clear();
            m_PreloadList.reserve(preload.m_Assets.size());
            for (const PPtr<Object>& asset : preload.m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
        }
    }

    std::vector<SInt32> sceneIDs;
    if (!m_ScenePath.empty())
        sceneIDs = CollectSceneObjectIDs(m_ScenePath, m_LoadMode);

    LoadProgress progress;
    progress.target = GetProgressTarget();
    progress.share = 0.9f;
    progress.total = float(m_PreloadList.size() + sceneIDs.size());
    progress.done = 0.0f;

    if (manager)
        manager->LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);

    if (!m_ScenePath.empty())
    {
        if (manager)
        {
            // An empty shared-assets path names no file; asking for it would
            // only add an empty entry to the path table.
            if (!m_SharedAssetsPath.empty())
                manager->LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false, &progress);
            SignalIntegrationHandOver();
            manager->WaitForIntegration();
            manager->Lock();
            std::vector<int> instanceIDs(sceneIDs.size());
            manager->LoadFileCompletelyThreaded(m_ScenePath, sceneIDs.data(), instanceIDs.data(), int(sceneIDs.size()),
                                                true, &progress);
            manager->MoveQueuedObjectsToAwakeQueue(m_AwakeQueue);
            manager->Unlock();
        }
        GetProceduralMaterialInterface().WaitForLoadingGeneration(progress);
        SetProgress(0.9f);
        return;
    }

    if (manager)
    {
        SignalIntegrationHandOver();
        manager->WaitForIntegration();
    }
    GetProceduralMaterialInterface().WaitForLoadingGeneration(progress);
    SetProgress(1.0f);
    SetDone();
}

void LoadSceneOperation::IntegrateMainThread()
{
    KAVIO_ASSERT_MAIN_THREAD();
    if (!m_ScenePath.empty())
    {
        switch (m_LoadMode)
        {
        case SceneLoadMode::kSingle:
            if (!GetSceneIntegrationInterface().IntegrateLoadedScene(m_SceneIndex, m_ScenePath, m_AwakeQueue))
                RegisterAndAwake(m_AwakeQueue);
            break;
        case SceneLoadMode::kAdditive:
        case SceneLoadMode::kAdditiveSecondForm:
            if (!GetSceneIntegrationInterface().IntegrateAdditiveScene(m_ScenePath, m_AwakeQueue))
                RegisterAndAwake(m_AwakeQueue);
            break;
        case SceneLoadMode::kFirst:
            if (!GetSceneIntegrationInterface().IntegrateFirstScene(m_AwakeQueue))
                RegisterAndAwake(m_AwakeQueue);
            break;
        default:
            // No scene step for this mode: nothing is integrated. The objects
            // read are in no registry and owned by nobody once the queue is
            // emptied, so they are freed here rather than leaked.
            for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
                for (const AwakeAfterLoadQueue::Item& item : m_AwakeQueue.GetBucket(bucket))
                    Object::DestructAndFree(item.object);
            break;
        }
    }
    else if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->IntegrateAllThreadedObjects();

    std::vector<int>().swap(m_PreloadList);
    m_AwakeQueue.ClearAll();
    SetProgress(1.0f);
    SetDone();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GetSceneIntegrationInterface().UnloadUnusedAssets();
    SetProgress(1.0f);
    SetDone();
}

// PreloadManager ------------------------------------------------------------

PreloadManager::PreloadManager()
{
    m_Thread.SetName("KavioPreload");
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddOperation(PreloadOperation* operation)
{
    if (!operation)
        return;
    Mutex::AutoLock lock(m_QueueLock);
    operation->Retain();
    m_Queue.push_back(operation);
    m_QueueSemaphore.Signal();
}

size_t PreloadManager::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueueLock);
    return m_Queue.size();
}

void* PreloadManager::ThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    const bool attached = m_ScriptingDomain != nullptr;
    if (attached)
        GetScriptingHostInterface().AttachThread(m_ScriptingDomain);

    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueLock.Lock();
        if (m_Queue.empty())
        {
            // A fresh count of 0: wake-ups of operations taken already are
            // dropped; anything queued after this adds its own.
            while (m_QueueSemaphore.TryWaitForSignal())
            {
            }
            m_QueueLock.Unlock();
            m_QueueSemaphore.WaitForSignal();
            continue;
        }
        size_t best = 0;
        for (size_t i = 1; i < m_Queue.size(); ++i)
            if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
                best = i;
        PreloadOperation* operation = m_Queue[best];
        m_Current = operation;
        m_Queue.erase(m_Queue.begin() + ptrdiff_t(best));
        m_QueueLock.Unlock();

        m_OperationLock.Lock();
        operation->Perform();
        if (operation->NeedsMainThreadIntegration())
        {
            m_Waiting.store(operation, std::memory_order_release);
            m_HandOverSemaphore.Signal();
            m_OperationLock.Unlock();
            m_IntegrationSemaphore.WaitForSignal();
            m_OperationLock.Lock();
        }
        m_QueueLock.Lock();
        m_Finished.push_back(operation);
        m_Current = nullptr;
        m_QueueLock.Unlock();
        m_OperationLock.Unlock();
        m_HandOverSemaphore.Signal();
    }

    if (attached)
        GetScriptingHostInterface().DetachThread();
}

void PreloadManager::UpdatePreloading(bool force)
{
    KAVIO_ASSERT_MAIN_THREAD();
    if (!m_Stopping && !m_Thread.IsRunning())
    {
        bool work;
        {
            Mutex::AutoLock lock(m_QueueLock);
            work = !m_Queue.empty();
        }
        if (work)
        {
            // Without a current domain the thread runs unattached.
            m_ScriptingDomain = GetScriptingHostInterface().GetCurrentDomain();
            m_Thread.Run(ThreadEntry, this, kPreloadThreadStackSize);
        }
    }

    // The procedural step cancels its queued generations only when forced
    // (the manager is being stopped): a plain step must leave a scene's or a
    // script's queued generations to the worker.
    ProceduralMaterialInterface& procedural = GetProceduralMaterialInterface();
    if (procedural.HasPendingWork())
        procedural.Update(force);

    const int budget = IntegrationBudgetMilliseconds(GetThreadPriority());
    (m_Integrate ? m_Integrate : DefaultIntegrate)(float(budget) / 1000.0f);

    PreloadOperation* waiting = m_Waiting.load(std::memory_order_acquire);
    if (waiting && (force || waiting->GetAllowSceneActivation()))
    {
        m_Waiting.store(nullptr, std::memory_order_relaxed);
        waiting->IntegrateMainThread();
        m_IntegrationSemaphore.Signal();
    }

    ReleaseFinishedOperations();
}

void PreloadManager::ReleaseFinishedOperations()
{
    std::vector<PreloadOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueLock);
        finished.swap(m_Finished);
    }
    for (PreloadOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void PreloadManager::UpdatePreloadingOrWait()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_Current && m_Current->MustCompleteNextFrame())
            mustComplete = true;
        for (size_t i = 0; i < m_Queue.size() && !mustComplete; ++i)
            mustComplete = m_Queue[i]->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        UpdatePreloading(false);
}

bool PreloadManager::HasWorkLeftForWait()
{
    Mutex::AutoLock lock(m_QueueLock);
    if (!m_Current)
        return !m_Queue.empty();
    // An operation whose scene activation is not allowed waits for a script,
    // and no script runs while the main thread waits here: nothing behind it
    // can move either.
    PreloadOperation* waiting = m_Waiting.load(std::memory_order_acquire);
    return !(waiting == m_Current && !waiting->GetAllowSceneActivation());
}

void PreloadManager::WaitForAllOperations()
{
    KAVIO_ASSERT_MAIN_THREAD();
    for (;;)
    {
        UpdatePreloading(false);
        if (!HasWorkLeftForWait())
            break;
        // The pauses are bounded as before (20 ms with nothing to integrate,
        // 1 ms while the queued objects are still the thread's own: a
        // scene's, bound for its awake queue, where polling only contends
        // for the integration lock), but the thread cuts them short when it
        // hands work over, so a finished read is taken up at once.
        PersistentObjectManager* manager = GetPersistentObjectManager();
        if (!manager || !manager->HasObjectsToIntegrate())
            m_HandOverSemaphore.WaitForSignal(20);
        else if (!manager->HasObjectsReadyToIntegrate())
            m_HandOverSemaphore.WaitForSignal(1);
    }
}

bool PreloadManager::IsLoading()
{
    if (m_OperationLock.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueLock);
    return m_Current != nullptr || !m_Queue.empty();
}

void PreloadManager::LockPreloading()
{
    KAVIO_ASSERT_MAIN_THREAD();
    while (!m_OperationLock.TryLock())
    {
        UpdatePreloading(false);
        Thread::Sleep(0.004);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_OperationLock.Unlock();
}

void PreloadManager::Stop()
{
    KAVIO_ASSERT_MAIN_THREAD();
    m_Stopping = true;
    m_Thread.SignalQuit();
    while (m_Thread.IsRunning())
    {
        UpdatePreloading(true);
        m_QueueSemaphore.Signal();
        Thread::Sleep(0.01);
    }
    m_Thread.WaitForExit(false);
    m_Stopping = false;

    ReleaseFinishedOperations();
    std::vector<PreloadOperation*> queued;
    {
        Mutex::AutoLock lock(m_QueueLock);
        queued.swap(m_Queue);
    }
    for (PreloadOperation* operation : queued)
    {
        if (operation->HasCompletionCallback())
            operation->CleanupCompletionCallback();
        operation->Release();
    }
    m_ScriptingDomain = nullptr;
}

// Globals ---------------------------------------------------------------------

PreloadManager& GetPreloadQueue()
{
    if (!s_PreloadManager)
        s_PreloadManager = KAVIO_NEW(PreloadManager, kMemManager);
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerIfExists()
{
    return s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager)
        s_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    if (!s_PreloadManager)
        return;
    PreloadManager* manager = s_PreloadManager;
    manager->Stop();
    s_PreloadManager = nullptr;
    KAVIO_DELETE(manager, kMemManager);
}

LoadSceneOperation* QueueSceneLoad(const std::string& scenePath, const std::string& sharedAssetsPath, int sceneIndex,
                                   SceneLoadMode loadMode, bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = KAVIO_NEW(LoadSceneOperation, kMemSerialization, scenePath, sharedAssetsPath,
                                              sceneIndex, loadMode, mustCompleteNextFrame);
    GetPreloadQueue().AddOperation(operation);
    return operation;
}

UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = KAVIO_NEW(UnloadUnusedAssetsOperation, kMemSerialization);
    GetPreloadQueue().AddOperation(operation);
    return operation;
}

AsyncOperation* QueueAssetLoad(const std::vector<int>& preloadList)
{
    if (preloadList.empty())
        return CreateCompletedOperation();
    LoadSceneOperation* operation =
        KAVIO_NEW(LoadSceneOperation, kMemSerialization, std::string(), std::string(), -1, SceneLoadMode::kAssets, false);
    operation->SetPreloadList(preloadList);
    GetPreloadQueue().AddOperation(operation);
    return operation;
}

namespace
{
bool RangeInTable(const std::vector<int>& table, int index, int size)
{
    return index >= 0 && size >= 0 && size_t(index) <= table.size() && size_t(size) <= table.size() - size_t(index);
}
} // namespace

AsyncOperation* LoadAssetRangeAsync(const std::vector<int>& preloadTable, int preloadIndex, int preloadSize,
                                    int assetInstanceID)
{
    if (Object::FindByInstanceID(assetInstanceID) || preloadSize == 0 ||
        !RangeInTable(preloadTable, preloadIndex, preloadSize))
        return CreateCompletedOperation();
    const std::vector<int> range(preloadTable.begin() + preloadIndex,
                                 preloadTable.begin() + preloadIndex + preloadSize);
    return QueueAssetLoad(range);
}

void LoadAssetRangeNow(const std::vector<int>& preloadTable, int preloadIndex, int preloadSize, int assetInstanceID)
{
    if (Object::FindByInstanceID(assetInstanceID) || !RangeInTable(preloadTable, preloadIndex, preloadSize))
        return;
    for (int i = 0; i < preloadSize; ++i)
        InstanceIDToObject(preloadTable[size_t(preloadIndex + i)]);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h): the loading thread
// stops before the persistent manager it reads through goes.
namespace
{
const bool s_PreloadManagerStateResetRegistered = RegisterStateReset(DestroyPreloadManager, kStateResetLoading + 6);
} // namespace
