#pragma once

// SubstanceSystem: the one service that turns procedural materials into
// texture data. It owns the kit's engine context, a worker thread
// ("KavioSubstanceThread", started at the first wake) that links materials and computes their outputs,
// the queues that feed it, and the main-thread integration that uploads
// finished outputs into the materials' textures. It also keeps the kit's
// memory budget and processor use, advances animated materials and lets the
// loading code and scripts wait for outstanding work.
//
// Queues: pending changes (inputs of linked materials not yet submitted) ->
// generation queue -> current job -> integration list; unlinked materials
// wait in the pack queue. Locks and their nesting (never the other way):
// pending then queue; queue then current job; integration then current job;
// animation, packing, pack-queue; packing then pack-queue (and
// QueueSubstance's pending then queue inside packing); the input lock before
// queue, pending and pack-queue; animation before the input lock. Pending records are unlinked under the pending lock and applied
// after it is released, so the pending lock is never held while the input
// lock is taken. The kept-job lock is innermost: taken under any of these,
// it takes none.
//
// Threads: Update, integration and the waits on the main thread; the queue
// operations from any thread; packing, computation and the kit callbacks on
// the worker. Every caller tolerates a null system (GetSubstanceSystem).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PlatformLayers/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"
#include "Runtime/Textures/Procedural/SubstanceLocks.h"
#include "Runtime/Textures/Procedural/SubstanceTypes.h"

class ProceduralMaterialCore;
class SubstanceArchive;
struct LoadProgress;

// One request to compute one material. Records are reused (the system keeps
// destroyed ones for its next requests), so their maps keep their storage.
struct SubstanceJob
{
    ProceduralMaterialCore* material = nullptr;
    // By input name; setting a name that is present overwrites its value.
    SubstanceFlatMap<std::string, SubstanceValue> inputValues;
    SubstanceOutputs outputs;
    // Its place in the one list that holds it (SubstanceJobList).
    SubstanceJob* previous = nullptr;
    SubstanceJob* next = nullptr;
};

// Each list's slot in m_SystemJobCounts.
enum SubstanceJobListSlot
{
    kPendingChangesSlot = 0,
    kGenerationQueueSlot = 1,
    kIntegrationListSlot = 2
};

// A list of jobs in queue order, linked through the jobs themselves (a job
// is in at most one list: pending, queued or computed), that also counts
// each material's jobs in it (in the material's m_SystemJobCounts slot of
// the list). Moving a job costs no allocation, and asking whether a material
// has a job costs no walk while it has none (a walk over a thousand queued
// materials for each of a thousand requests was most of a frame's queueing
// cost). Guarded by its owner's lock.
class SubstanceJobList
{
public:
    class iterator
    {
    public:
        explicit iterator(SubstanceJob* job) : m_Job(job) {}
        SubstanceJob* operator*() const { return m_Job; }
        iterator& operator++()
        {
            m_Job = m_Job->next;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Job == other.m_Job; }
        bool operator!=(const iterator& other) const { return m_Job != other.m_Job; }

    private:
        SubstanceJob* m_Job;
    };

    explicit SubstanceJobList(SubstanceJobListSlot slot) : m_Slot(slot) {}
    SubstanceJobList(const SubstanceJobList&) = delete;
    SubstanceJobList& operator=(const SubstanceJobList&) = delete;

    bool empty() const { return m_Head == nullptr; }
    SubstanceJob* front() const { return m_Head; }
    iterator begin() const { return iterator(m_Head); }
    iterator end() const { return iterator(nullptr); }

    void push_back(SubstanceJob* job);
    void pop_front() { remove(m_Head); }
    // Unlinks the job at `at`; the position after it.
    iterator erase(iterator at);
    // Unlinks a job of this list.
    void remove(SubstanceJob* job);
    // Empties the list, handing each job to destroy once it is unlinked.
    template <class Destroy>
    void DestroyAll(Destroy destroy)
    {
        while (SubstanceJob* job = m_Head)
        {
            remove(job);
            destroy(job);
        }
    }
    // The material's first job, null when it has none.
    SubstanceJob* Find(const ProceduralMaterialCore* material) const;
    // Without the lock: whether the material has a job in the list of the
    // slot at this moment (as the locked search would answer at the same
    // moment). It reads the material alone: a look from the thread that does
    // not own the list (a wait asks once a material) would otherwise take the
    // list's line from its owner, who writes it job after job.
    static bool Holds(const ProceduralMaterialCore* material, SubstanceJobListSlot slot);
    // Without the lock: the number of jobs in the list at this moment.
    int Length() const { return m_Length.load(); }

private:
    std::atomic<int>& Count(const SubstanceJob* job) const;

    SubstanceJob* m_Head = nullptr;
    SubstanceJob* m_Tail = nullptr;
    std::atomic<int> m_Length{0};
    SubstanceJobListSlot m_Slot;
};

// The hardware resources handed to the kit (88 bytes).
typedef ProceduralKit::HardResources SubstanceHardResources;
static_assert(sizeof(SubstanceHardResources) == 88, "hardware resources are 88 bytes");

// The budget in bytes of a budget value: 0 128 MB, 1 256 MB, 2 512 MB, 3 no
// limit (0), any other 1 byte.
uint32_t SubstanceBudgetBytes(int value);
// The processor bytes and budget of UpdateMemoryBudget, for a usage and a
// processor count.
SubstanceHardResources MakeSubstanceHardResources(int processorUsage, int processorCount, uint32_t budget);

class SubstanceSystem : public ProceduralMaterialInterface
{
public:
    SubstanceSystem();
    ~SubstanceSystem() override;

    ProceduralKit::Context* GetContext() const { return m_Context; }

    // Per-frame service (main thread).
    void Update(bool cancelQueued) override;
    bool HasPendingWork() override;
    void BeginLoadingGeneration() override { m_LoadingGeneration.fetch_add(1); }
    void WaitForLoadingGeneration(LoadProgress& progress) override { WaitForLoadingGeneration(&progress); }
    int GetLoadingGeneration() const { return m_LoadingGeneration.load(); }
    void ReloadAllProceduralMaterials(bool unload, bool upload) override;

    void QueueSubstance(ProceduralMaterialCore* material);
    void QueueInput(ProceduralMaterialCore* material, const std::string& name, const SubstanceValue& value);
    void QueueLoading(ProceduralMaterialCore* material);
    void QueueClearCache(ProceduralMaterialCore* material);
    bool IsProcessing(ProceduralMaterialCore* material);
    bool IsLoadingGenerationDone();
    bool WaitForLoadingGeneration(LoadProgress* progress);
    bool WaitForMaterial(ProceduralMaterialCore* material);
    void ClearProcessingQueue();
    void NotifyMaterialDestroyed(ProceduralMaterialCore* material);
    void NotifyArchiveDestroyed(SubstanceArchive* archive);
    void SetProcessorUsage(int usage);
    int GetProcessorUsage() const { return m_ProcessorUsage.load(); }
    void AddAnimatedMaterial(ProceduralMaterialCore* material);
    void SetCurrentJobOutputs(const SubstanceOutputs& outputs);
    void UpdateMemoryBudget(ProceduralMaterialCore* material, bool isCurrent, bool grow);
    void SetBudgetOwner(ProceduralMaterialCore* material);

    // The working output map of the job being computed (worker thread).
    typedef SubstanceFlatMap<uint32_t, ProceduralTexture*> OutputMap;
    OutputMap& GetOutputMap() { return m_OutputMap; }
    // The job's working sets beside it (worker thread), kept from job to job
    // so that a computation allocates nothing for them: the package
    // identifiers of the outputs to ask for (sorted, each once) and the
    // working identifiers handed to the kit.
    struct JobScratch
    {
        std::vector<uint32_t> altered;
        std::vector<uint32_t> requests;
    };
    JobScratch& GetJobScratch() { return m_JobScratch; }
    ProceduralMaterialCore* GetCurrentJobMaterial();

    // The packing lock (held for the whole of one packing pass, by the worker
    // and by a fixed input's re-link alike).
    Mutex& GetPackingLock();

    // Injectable: the game time animations follow, the processor count.
    typedef double (*TimeSource)();
    void SetTimeSource(TimeSource source) { m_TimeSource = source; }
    void SetProcessorCountForTests(int count) { m_ProcessorCount = count; }

private:
    static void* ThreadMain(void* system);
    void WakeWorker();
    void ProcessNextJob();
    void ProcessLoadingQueue();
    // A job record for the material: a kept one when there is one.
    SubstanceJob* NewJob(ProceduralMaterialCore* material);
    // Frees the job's output data and keeps the record for reuse (up to
    // kKeptJobs records; the rest are deleted). Any thread, under any lock.
    void DestroyJob(SubstanceJob* job);
    // The same for several jobs, the kept records' lock taken once; with
    // handOverBlocks (the main thread's integration) the output data goes to
    // the worker to free (m_UploadedBlocks).
    void DestroyJobs(SubstanceJob* const* jobs, int count, bool handOverBlocks = false);
    static void FreeBlocks(std::vector<void*>& blocks);
    void FreeOneUploadedBlock();
    // The computed jobs one Update integrates at most.
    static const int kIntegratedPerUpdate = 40;
    void AskForNextPass();
    static bool InPackQueue(const std::vector<ProceduralMaterialCore*>& queue, ProceduralMaterialCore* material);

    // Kit callbacks.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* pointer);
    static void OnInputImage(ProceduralKit::Handle*, void*, unsigned inputIndex, void*,
                             ProceduralKit::ImageRequest* request);
    static void OnUnused(void*, void*, void*, void*) {}
    static void OnBudgetExceeded(ProceduralKit::Handle*, unsigned);
    static void OnOutputComputed(ProceduralKit::Handle* handle, unsigned outputIndex, void* user);

    // The members are grouped by the thread that writes them job after job,
    // each group on cache lines of its own: the worker's current job and
    // queue, the main thread's kept records and pending list, and the
    // integration list both hand over. Side by side, every job's writes on
    // one side took the other side's lines away (false sharing).
    ProceduralKit::Context* m_Context = nullptr;
    // Worker: the job being computed and the queue it came from.
    alignas(64) SubstanceListLock m_QueueLock;
    SubstanceJobList m_GenerationQueue{kGenerationQueueSlot};
    SubstanceListLock m_CurrentJobLock;
    SubstanceJob* m_CurrentJob = nullptr;
    // The current job's material, set with m_CurrentJob under its lock and
    // read without by IsProcessing.
    std::atomic<ProceduralMaterialCore*> m_CurrentMaterial{nullptr};
    OutputMap m_OutputMap;
    JobScratch m_JobScratch;
    ProceduralMaterialCore* m_BudgetOwner = nullptr;
    SubstanceListLock m_BudgetLock;
    // Both: computed jobs handed from the worker to the main thread.
    alignas(64) SubstanceListLock m_IntegrationLock;
    SubstanceJobList m_IntegrationList{kIntegrationListSlot};
    // Main thread (and scripts): kept records and pending changes.
    // Destroyed job records kept for reuse, linked through `next`; the lock
    // is taken last, inside any other, and nothing is taken under it.
    static const int kKeptJobs = 1024;
    alignas(64) SubstanceListLock m_KeptJobLock;
    SubstanceJob* m_KeptJobs = nullptr;
    int m_KeptJobCount = 0;
    // Uploaded output data for the worker to free (under m_KeptJobLock), at
    // most kUploadedBlocks; the rest is freed at once. The main thread's own
    // list frees them when no pass is to come.
    static const size_t kUploadedBlocks = 256;
    std::vector<void*> m_UploadedBlocks;
    // Its length, written under the lock and read without: none to take is
    // known without the lock.
    std::atomic<size_t> m_UploadedBlockCount{0};
    std::vector<void*> m_MainBlocksToFree;
    SubstanceListLock m_PendingLock;
    SubstanceJobList m_PendingChanges{kPendingChangesSlot};
    // Rarely written.
    alignas(64) std::atomic<int> m_LoadingGeneration{0};
    std::vector<ProceduralMaterialCore*> m_PackQueue;
    // The pack queue's length, changed with it under its lock and read
    // without: an empty queue is known without the lock.
    std::atomic<size_t> m_PackQueueLength{0};
    Mutex m_PackQueueLock;
    Thread m_Thread;
    std::vector<ProceduralMaterialCore*> m_Animated;
    std::atomic<int> m_ProcessorUsage{1};
    Mutex m_AnimationLock;
    std::atomic<bool> m_Waiting{false};
    Semaphore m_Wake;
    // Signalled by the worker after each pass, so that a wait polls again
    // as soon as there is something to integrate (it still polls at least
    // every millisecond).
    Semaphore m_Progress;
    Mutex m_WorkerStartLock;
    bool m_WorkerStarted = false; // under m_WorkerStartLock, read alone by the destructor
    TimeSource m_TimeSource = nullptr;
    int m_ProcessorCount = 0;
};

SubstanceSystem* GetSubstanceSystem();
// The start-up and clean-up callbacks of the archive's class registration.
void CreateSubstanceSystem();
void DestroySubstanceSystem();

// Script wrappers.
int GetSubstanceProcessorUsage();
void SetSubstanceProcessorUsage(int usage);
void StopSubstanceRebuilds(bool wait);
