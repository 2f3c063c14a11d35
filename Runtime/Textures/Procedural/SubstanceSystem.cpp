// The procedural-material system: queues, worker, budget, waits.
//
// Two orders matter beyond the header's nesting list. A pending record is
// unlinked under the pending lock and its values are applied after the lock
// is released: applying takes the input lock, which script setters take
// before the pending lock, so applying under the pending lock could deadlock
// with a script on another thread. And a value for a material in the pack
// queue is applied after the pack-queue lock is released: applying a fixed
// input re-links, which takes the packing lock, and the worker takes the
// packing lock before the pack-queue lock.
//
// The waits poll at least every millisecond, as a sleep between polls
// would, but wait on a signal the worker gives after each pass, so that a
// wait for many materials is not paced by the sleeps: with the worker's 40
// jobs a wake, a thousand materials would otherwise take 25 sleeps.
//
// While a wait runs, the worker and the waiting thread hand work to each
// other at every pass (the worker's progress, the wait's next Update): each
// looks for the other's signal for up to a quarter of a millisecond before
// it sleeps, and neither sleeps on the lists' locks (SubstanceListLock). A
// pass is a few tens of microseconds, and waking a sleeping thread costs
// both sides a system call and the scheduler's latency, on a loaded machine
// more than the pass itself. The worker only looks when jobs
// are left for its next pass, and looks only briefly when no wait runs.

#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

using namespace ProceduralKit;

namespace
{
SubstanceSystem* s_System = nullptr;

// About a pass of the worker's, on current processors.
const int kSpinsBeforeSleeping = 2000;
// While a wait hands passes to and fro, the longest a side looks for the
// other's signal: a pass a loaded machine made outlast the spins put the
// other side to sleep, and its wake (a system call and the scheduler's
// latency) came late for the next pass too, so that every pass of the wait
// then paid for one.
const std::chrono::microseconds kHandOffSpin(250);

// Takes a count of the semaphore when one comes within the spins (for a
// hand-off, within kHandOffSpin).
bool SpinForSignal(Semaphore& semaphore, bool handOff)
{
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (int spin = 1;; ++spin)
    {
        if (semaphore.TryWaitForSignal())
            return true;
        PlatformCpuRelax();
        if (!handOff && spin >= kSpinsBeforeSleeping)
            return false;
        if ((spin & 255) == 0)
        {
            PlatformYieldThread();
            if (handOff && std::chrono::steady_clock::now() - start > kHandOffSpin)
                return false;
        }
    }
}
} // namespace

std::atomic<int>& SubstanceJobList::Count(const SubstanceJob* job) const
{
    return job->material->m_SystemJobCounts[m_Slot];
}

namespace
{
// A count only the holder of its list's lock changes: a load and a store, not
// a locked add. The store is a release, so that a thread reading a job's next
// place without the lock after it read the count of the place the job left
// sees the job there (IsProcessing).
void AddToCount(std::atomic<int>& count, int change)
{
    count.store(count.load(std::memory_order_relaxed) + change, std::memory_order_release);
}
} // namespace

void SubstanceJobList::push_back(SubstanceJob* job)
{
    job->previous = m_Tail;
    job->next = nullptr;
    (m_Tail ? m_Tail->next : m_Head) = job;
    m_Tail = job;
    AddToCount(Count(job), 1);
    AddToCount(m_Length, 1);
}

void SubstanceJobList::remove(SubstanceJob* job)
{
    (job->previous ? job->previous->next : m_Head) = job->next;
    (job->next ? job->next->previous : m_Tail) = job->previous;
    job->previous = job->next = nullptr;
    AddToCount(Count(job), -1);
    AddToCount(m_Length, -1);
}

SubstanceJobList::iterator SubstanceJobList::erase(iterator at)
{
    SubstanceJob* next = (*at)->next;
    remove(*at);
    return iterator(next);
}

bool SubstanceJobList::Holds(const ProceduralMaterialCore* material, SubstanceJobListSlot slot)
{
    return material->m_SystemJobCounts[slot].load(std::memory_order_acquire) != 0;
}

SubstanceJob* SubstanceJobList::Find(const ProceduralMaterialCore* material) const
{
    if (!Holds(material, m_Slot))
        return nullptr;
    for (SubstanceJob* job = m_Head; job; job = job->next)
        if (job->material == material)
            return job;
    return nullptr;
}

uint32_t SubstanceBudgetBytes(int value)
{
    switch (value)
    {
    case 0:
        return 1u << 27;
    case 1:
        return 1u << 28;
    case 2:
        return 1u << 29;
    case 3:
        return 0;
    default:
        return 1;
    }
}

SubstanceHardResources MakeSubstanceHardResources(int processorUsage, int processorCount, uint32_t budget)
{
    SubstanceHardResources resources{};
    int count = std::max(1, processorCount);
    int half = std::max(1, count / 2);
    for (int k = 0; k < 32; ++k)
    {
        bool usable = processorUsage == 1 ? k == 0 : processorUsage == 2 ? k < half : true;
        resources.bytes[4 + k] = usable ? 9 : 1;
    }
    std::memcpy(resources.bytes + 68, &budget, 4);
    return resources;
}

SubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

void CreateSubstanceSystem()
{
    if (!s_System)
    {
        s_System = new SubstanceSystem();
        SetProceduralMaterialInterface(s_System);
    }
}

void DestroySubstanceSystem()
{
    if (s_System)
    {
        SetProceduralMaterialInterface(nullptr);
        delete s_System;
        s_System = nullptr;
    }
}

int GetSubstanceProcessorUsage()
{
    return s_System ? s_System->GetProcessorUsage() : 0;
}

void SetSubstanceProcessorUsage(int usage)
{
    if (s_System)
        s_System->SetProcessorUsage(usage);
}

void StopSubstanceRebuilds(bool wait)
{
    if (!s_System)
        return;
    s_System->ClearProcessingQueue();
    if (wait)
        s_System->WaitForLoadingGeneration(nullptr);
}

namespace
{
ThreadPriority WorkerPriority(int processorUsage)
{
    return processorUsage == 2 || processorUsage == 3 ? kNormalPriority : kLowPriority;
}
} // namespace

void SubstanceSystem::ReloadAllProceduralMaterials(bool unload, bool upload)
{
    ::ReloadAllProceduralMaterials(unload, upload);
}

SubstanceSystem::SubstanceSystem()
{
    CreateContext(&m_Context, this, 0x10003, 0);
    SetCallback(m_Context, kSlotMalloc, reinterpret_cast<AnyRoutine>(&OnMalloc));
    SetCallback(m_Context, kSlotFree, reinterpret_cast<AnyRoutine>(&OnFree));
    SetCallback(m_Context, kSlotInputImage, reinterpret_cast<AnyRoutine>(&OnInputImage));
    SetCallback(m_Context, kSlotUnused10, reinterpret_cast<AnyRoutine>(&OnUnused));
    SetCallback(m_Context, kSlotBudgetExceeded, reinterpret_cast<AnyRoutine>(&OnBudgetExceeded));
    SetCallback(m_Context, kSlotOutputComputed, reinterpret_cast<AnyRoutine>(&OnOutputComputed));
    m_Thread.SetName("KavioSubstanceThread");
    m_ProcessorUsage = 1;
    // Asked once: the system reads a file for it, and every computation
    // applies the budget again.
    m_ProcessorCount = GetProcessorCount();
    // The two lists of uploaded blocks trade places (the main thread's empty
    // when it comes in), so their storage is made once.
    m_UploadedBlocks.reserve(kUploadedBlocks);
    m_MainBlocksToFree.reserve(kUploadedBlocks);
}

// The worker starts at the first wake, so that an engine that never makes a
// procedural material never runs its thread.
void SubstanceSystem::WakeWorker()
{
    {
        Mutex::AutoLock lock(m_WorkerStartLock);
        if (!m_WorkerStarted)
        {
            m_WorkerStarted = true;
            m_Thread.Run(&ThreadMain, this);
            m_Thread.SetPriority(WorkerPriority(m_ProcessorUsage.load()));
        }
    }
    m_Wake.Signal();
}

SubstanceSystem::~SubstanceSystem()
{
    if (m_WorkerStarted)
    {
        m_Thread.SignalQuit();
        m_Wake.Signal();
        m_Thread.WaitForExit();
    }
    if (m_Context)
        ReleaseContext(m_Context);
    for (SubstanceJobList* list : {&m_PendingChanges, &m_GenerationQueue, &m_IntegrationList})
    {
        list->DestroyAll([this](SubstanceJob* job) { DestroyJob(job); });
    }
    while (SubstanceJob* job = m_KeptJobs)
    {
        m_KeptJobs = job->next;
        delete job;
    }
    FreeBlocks(m_UploadedBlocks);
}

void SubstanceSystem::FreeBlocks(std::vector<void*>& blocks)
{
    for (void* block : blocks)
        FreeSubstanceBlock(block);
    blocks.clear();
}

// Worker, before a job: one uploaded block freed for the block the job's
// output will take. A block it takes is freed before the job's material is
// integrated, so once no material is processing every block taken is freed.
void SubstanceSystem::FreeOneUploadedBlock()
{
    if (m_UploadedBlockCount.load(std::memory_order_relaxed) == 0)
        return;
    void* block = nullptr;
    {
        SubstanceListLock::AutoLock lock(m_KeptJobLock);
        if (!m_UploadedBlocks.empty())
        {
            block = m_UploadedBlocks.back();
            m_UploadedBlocks.pop_back();
            m_UploadedBlockCount.store(m_UploadedBlocks.size(), std::memory_order_relaxed);
        }
    }
    FreeSubstanceBlock(block);
}

Mutex& SubstanceSystem::GetPackingLock()
{
    return SubstancePackingLock();
}

SubstanceJob* SubstanceSystem::NewJob(ProceduralMaterialCore* material)
{
    SubstanceJob* job = nullptr;
    {
        SubstanceListLock::AutoLock lock(m_KeptJobLock);
        if ((job = m_KeptJobs))
        {
            m_KeptJobs = job->next;
            --m_KeptJobCount;
        }
    }
    if (!job)
        job = new SubstanceJob();
    job->material = material;
    job->previous = job->next = nullptr;
    return job;
}

// A thousand materials queued at once (a scene's worth) cycle through kept
// records without a trip to the heap; the records beyond that are deleted.
void SubstanceSystem::DestroyJob(SubstanceJob* job)
{
    DestroyJobs(&job, 1);
}

void SubstanceSystem::DestroyJobs(SubstanceJob* const* jobs, int count, bool handOverBlocks)
{
    if (handOverBlocks)
    {
        // Within the list's storage only: nothing is allocated under the lock.
        SubstanceListLock::AutoLock lock(m_KeptJobLock);
        for (int i = 0; i < count; ++i)
            for (auto& entry : jobs[i]->outputs)
                if (entry.second.data && m_UploadedBlocks.size() < m_UploadedBlocks.capacity())
                {
                    m_UploadedBlocks.push_back(entry.second.data);
                    entry.second.data = nullptr;
                }
        m_UploadedBlockCount.store(m_UploadedBlocks.size(), std::memory_order_relaxed);
    }
    for (int i = 0; i < count; ++i)
    {
        SubstanceJob* job = jobs[i];
        for (auto& entry : job->outputs)
            FreeSubstanceBlock(entry.second.data);
        job->outputs.clear();
        job->inputValues.clear();
        job->material = nullptr;
    }
    int kept = 0;
    {
        SubstanceListLock::AutoLock lock(m_KeptJobLock);
        for (; kept < count && m_KeptJobCount < kKeptJobs; ++kept)
        {
            SubstanceJob* job = jobs[kept];
            job->previous = nullptr;
            job->next = m_KeptJobs;
            m_KeptJobs = job;
            ++m_KeptJobCount;
        }
    }
    for (int i = kept; i < count; ++i)
        delete jobs[i];
}

bool SubstanceSystem::InPackQueue(const std::vector<ProceduralMaterialCore*>& queue, ProceduralMaterialCore* material)
{
    return std::find(queue.begin(), queue.end(), material) != queue.end();
}

void* SubstanceSystem::ThreadMain(void* user)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(user);
    bool jobsLeft = false;
    while (!system->m_Thread.IsQuitSignaled())
    {
        if (!(jobsLeft && SpinForSignal(system->m_Wake, system->m_Waiting.load())))
            system->m_Wake.WaitForSignal();
        // Signals given before this wake make this one pass: a signal given
        // after the drain makes the next one, so none is lost.
        while (system->m_Wake.TryWaitForSignal())
        {
        }
        if (system->m_Thread.IsQuitSignaled())
            break;
        for (int i = 0; i < 40; ++i)
            system->ProcessNextJob();
        // Given whether or not someone waits just now: a wait for many
        // materials waits for one at a time, and a signal given between two
        // of them would be missed. At most 256 are kept; each only makes a
        // wait poll once more.
        system->m_Progress.Signal();
        jobsLeft = system->m_GenerationQueue.Length() != 0;
    }
    return nullptr;
}

void SubstanceSystem::ProcessLoadingQueue()
{
    if (m_PackQueueLength.load() == 0)
        return;
    Mutex::AutoLock packing(SubstancePackingLock());
    std::vector<ProceduralMaterialCore*> copy;
    {
        Mutex::AutoLock lock(m_PackQueueLock);
        copy = m_PackQueue;
    }
    SubstanceArchive::PackSubstances(copy);
    for (ProceduralMaterialCore* material : copy)
    {
        if (!material->IsBroken() && ((material->m_Flags & kProceduralRequestedBeforeLink) ||
                                      (material->m_LoadingBehavior != kProceduralDoNothing &&
                                       material->m_LoadingBehavior != kProceduralDoNothingAndCache)))
        {
            QueueSubstance(material);
        }
        Mutex::AutoLock lock(m_PackQueueLock);
        m_PackQueue.erase(std::remove(m_PackQueue.begin(), m_PackQueue.end(), material), m_PackQueue.end());
        m_PackQueueLength = m_PackQueue.size();
    }
}

void SubstanceSystem::ProcessNextJob()
{
    ProcessLoadingQueue();
    SubstanceJob* job = nullptr;
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        if (m_GenerationQueue.empty())
            return;
        job = m_GenerationQueue.front();
        SubstanceListLock::AutoLock current(m_CurrentJobLock);
        m_CurrentJob = job;
        m_CurrentMaterial = job->material;
        // Current before it leaves the queue: IsProcessing, reading the
        // queue's count first, sees one or the other.
        job->material->m_SystemJobCurrent.store(1, std::memory_order_release);
        m_GenerationQueue.pop_front();
    }
    FreeOneUploadedBlock();
    ProceduralMaterialCore* material = job->material;
    for (const auto& value : job->inputValues)
        material->ApplyInput(value.first, value.second);
    m_OutputMap.clear();
    bool integrate = material->GenerateOutputs(job->outputs);
    if (material->m_Flags & kProceduralClearCache)
    {
        UpdateMemoryBudget(material, false, false);
        material->FreeTextureInputImages();
        material->m_Flags &= ~uint32_t(kProceduralClearCache);
    }
    if (integrate)
    {
        // The job stops being current before the integration lock is let
        // go: from then on the main thread may integrate and destroy the
        // record, and a reader of the current job (IsLoadingGenerationDone,
        // NotifyMaterialDestroyed) would follow a destroyed record. It is in
        // the list before it stops being current, so a destroyed material's
        // wait finds it in one place or the other.
        SubstanceListLock::AutoLock lock(m_IntegrationLock);
        m_IntegrationList.push_back(job);
        SubstanceListLock::AutoLock current(m_CurrentJobLock);
        material->m_SystemJobCurrent.store(0, std::memory_order_release);
        m_CurrentJob = nullptr;
        m_CurrentMaterial = nullptr;
        return;
    }
    SubstanceListLock::AutoLock current(m_CurrentJobLock);
    material->m_SystemJobCurrent.store(0, std::memory_order_release);
    DestroyJob(job);
    m_CurrentJob = nullptr;
    m_CurrentMaterial = nullptr;
}

ProceduralMaterialCore* SubstanceSystem::GetCurrentJobMaterial()
{
    SubstanceListLock::AutoLock lock(m_CurrentJobLock);
    return m_CurrentJob ? m_CurrentJob->material : nullptr;
}

void SubstanceSystem::QueueSubstance(ProceduralMaterialCore* material)
{
    if (material->IsBroken())
        return;
    if (!material->HasHandle())
    {
        if (material->m_LoadingBehavior == kProceduralDoNothing ||
            material->m_LoadingBehavior == kProceduralDoNothingAndCache)
            material->m_Flags |= kProceduralRequestedBeforeLink;
        QueueLoading(material);
        return;
    }
    // Each list is searched under its lock only when the material has a job
    // there: a list it has none in answers so without the lock.
    if (SubstanceJobList::Holds(material, kGenerationQueueSlot))
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        if (m_GenerationQueue.Find(material))
            return;
    }
    if (SubstanceJobList::Holds(material, kPendingChangesSlot))
    {
        SubstanceListLock::AutoLock pending(m_PendingLock);
        if (SubstanceJob* job = m_PendingChanges.Find(material))
        {
            SubstanceListLock::AutoLock lock(m_QueueLock);
            m_PendingChanges.remove(job);
            m_GenerationQueue.push_back(job);
            return;
        }
    }
    SubstanceJob* job = NewJob(material);
    SubstanceListLock::AutoLock lock(m_QueueLock);
    m_GenerationQueue.push_back(job);
}

void SubstanceSystem::QueueInput(ProceduralMaterialCore* material, const std::string& name, const SubstanceValue& value)
{
    if (material->IsBroken())
        return;
    if (!material->HasHandle())
    {
        material->ApplyInput(name, value);
        return;
    }
    if (SubstanceJobList::Holds(material, kGenerationQueueSlot))
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        if (SubstanceJob* job = m_GenerationQueue.Find(material))
        {
            job->inputValues[name] = value;
            return;
        }
    }
    if (SubstanceJobList::Holds(material, kPendingChangesSlot))
    {
        SubstanceListLock::AutoLock pending(m_PendingLock);
        if (SubstanceJob* job = m_PendingChanges.Find(material))
        {
            job->inputValues[name] = value;
            return;
        }
    }
    bool packing = false;
    if (m_PackQueueLength.load() != 0)
    {
        Mutex::AutoLock lock(m_PackQueueLock);
        packing = InPackQueue(m_PackQueue, material);
    }
    // A script reads back what it set, in this frame and later, whether or
    // not it asks for a rebuild: the value goes into the material's inputs at
    // once, and the next generation takes it from there. Only while the
    // worker generates this very material does it wait as a pending change
    // (applied by the next queue step after the generation, or taken along
    // by a rebuild asked for meanwhile).
    if (packing || m_CurrentMaterial.load() != material)
    {
        material->ApplyInput(name, value);
        return;
    }
    SubstanceJob* job = NewJob(material);
    job->inputValues[name] = value;
    SubstanceListLock::AutoLock pending(m_PendingLock);
    m_PendingChanges.push_back(job);
}

void SubstanceSystem::QueueLoading(ProceduralMaterialCore* material)
{
    if (material->IsBroken() || material->HasHandle())
        return;
    SubstanceJob* consumed = nullptr;
    {
        SubstanceListLock::AutoLock pending(m_PendingLock);
        if ((consumed = m_PendingChanges.Find(material)))
            m_PendingChanges.remove(consumed);
    }
    if (consumed)
    {
        for (const auto& value : consumed->inputValues)
            material->ApplyInput(value.first, value.second);
        DestroyJob(consumed);
    }
    Mutex::AutoLock lock(m_PackQueueLock);
    if (!InPackQueue(m_PackQueue, material))
        m_PackQueue.push_back(material);
    m_PackQueueLength = m_PackQueue.size();
}

void SubstanceSystem::QueueClearCache(ProceduralMaterialCore* material)
{
    material->m_Flags |= kProceduralClearCache;
    QueueSubstance(material);
}

// Without the lists' locks. A job only moves forward (pack queue, queue,
// current job, integration list), and each move puts it in the next place
// before it leaves the last; looked for in that order, a job on its way is
// always seen in one place or a later one.
bool SubstanceSystem::IsProcessing(ProceduralMaterialCore* material)
{
    if (m_PackQueueLength.load() != 0)
    {
        Mutex::AutoLock lock(m_PackQueueLock);
        if (InPackQueue(m_PackQueue, material))
            return true;
    }
    if (SubstanceJobList::Holds(material, kGenerationQueueSlot))
        return true;
    if (material->m_SystemJobCurrent.load(std::memory_order_acquire) != 0)
        return true;
    return SubstanceJobList::Holds(material, kIntegrationListSlot);
}

bool SubstanceSystem::IsLoadingGenerationDone()
{
    int generation = m_LoadingGeneration.load();
    auto ofGeneration = [generation](const SubstanceJobList& list) {
        for (const SubstanceJob* job : list)
            if (job->material->m_LoadingGeneration == generation)
                return true;
        return false;
    };
    {
        Mutex::AutoLock lock(m_PackQueueLock);
        for (ProceduralMaterialCore* material : m_PackQueue)
            if (material->m_LoadingGeneration == generation)
                return false;
    }
    {
        SubstanceListLock::AutoLock lock(m_PendingLock);
        if (ofGeneration(m_PendingChanges))
            return false;
    }
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        if (ofGeneration(m_GenerationQueue))
            return false;
    }
    {
        SubstanceListLock::AutoLock lock(m_CurrentJobLock);
        if (m_CurrentJob && m_CurrentJob->material->m_LoadingGeneration == generation)
            return false;
    }
    SubstanceListLock::AutoLock lock(m_IntegrationLock);
    return !ofGeneration(m_IntegrationList);
}

// Without the locks, as IsProcessing: the lengths and the current material
// are changed under them and read as they stand.
bool SubstanceSystem::HasPendingWork()
{
    return m_PackQueueLength.load() != 0 || m_PendingChanges.Length() != 0 || m_GenerationQueue.Length() != 0 ||
           m_CurrentMaterial.load() != nullptr || m_IntegrationList.Length() != 0;
}

void SubstanceSystem::Update(bool cancelQueued)
{
    if (HasPendingWork())
        WakeWorker();
    // Changes still waiting for a rebuild are kept in their materials'
    // inputs (not dropped); those of the material being generated wait for
    // the end of its generation.
    {
        std::vector<SubstanceJob*> kept;
        {
            SubstanceListLock::AutoLock pending(m_PendingLock);
            while (!m_PendingChanges.empty())
            {
                SubstanceJob* job = m_PendingChanges.front();
                m_PendingChanges.pop_front();
                kept.push_back(job);
            }
        }
        for (SubstanceJob* job : kept)
        {
            if (m_CurrentMaterial.load() == job->material)
            {
                SubstanceListLock::AutoLock pending(m_PendingLock);
                m_PendingChanges.push_back(job);
                continue;
            }
            for (const auto& value : job->inputValues)
                job->material->ApplyInput(value.first, value.second);
            DestroyJob(job);
        }
    }
    if (!m_Waiting.load() && !cancelQueued)
    {
        float time = m_TimeSource ? float(m_TimeSource()) : 0.0f;
        Mutex::AutoLock animation(m_AnimationLock);
        for (ProceduralMaterialCore* material : m_Animated)
            material->UpdateAnimation(time);
    }
    // Up to 40 computed jobs a frame, taken under one hold of the lock: the
    // worker pushes under it after every job, and taken one at a time they
    // made it wait for the main thread up to 40 times a frame.
    SubstanceJob* integrated[kIntegratedPerUpdate];
    int count = 0;
    {
        SubstanceListLock::AutoLock lock(m_IntegrationLock);
        while (count < kIntegratedPerUpdate && !m_IntegrationList.empty())
        {
            integrated[count++] = m_IntegrationList.front();
            m_IntegrationList.pop_front();
        }
    }
    for (int i = 0; i < count; ++i)
        for (auto& entry : integrated[i]->outputs)
            entry.first->UploadSubstanceTexture(entry.second);
    // The uploaded blocks go back to the worker, which frees one before each
    // job it computes: the worker's own frees and requests of a size meet in
    // its thread cache, where the main thread's frees and the worker's
    // requests each took the other-thread heap's lock (and slept on it when
    // they met there). With no job queued, they are freed here.
    DestroyJobs(integrated, count, true);
    if (m_UploadedBlockCount.load(std::memory_order_relaxed) != 0 && m_GenerationQueue.Length() == 0 &&
        m_PackQueueLength.load() == 0)
    {
        {
            SubstanceListLock::AutoLock lock(m_KeptJobLock);
            m_UploadedBlocks.swap(m_MainBlocksToFree);
            m_UploadedBlockCount.store(0, std::memory_order_relaxed);
        }
        FreeBlocks(m_MainBlocksToFree);
    }
    if (cancelQueued)
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        m_GenerationQueue.DestroyAll([this](SubstanceJob* job) { DestroyJob(job); });
    }
}

// A waiting main thread's Update has woken the worker for the pass after the
// one it integrated; this second signal asks now for the pass after that, so
// that the worker, at the end of its pass, need not wait for the wait's next
// look (which comes only once the pass's outputs are integrated). Signals
// given during a pass make one more pass, and only when jobs are queued.
void SubstanceSystem::AskForNextPass()
{
    if (m_GenerationQueue.Length() != 0 || m_PackQueueLength.load() != 0)
        WakeWorker();
}

bool SubstanceSystem::WaitForLoadingGeneration(LoadProgress* progress)
{
    m_Waiting = true;
    size_t previous = 0;
    {
        Mutex::AutoLock lock(m_PackQueueLock);
        previous = m_PackQueue.size();
    }
    if (progress)
        progress->total += float(previous);
    while (!IsLoadingGenerationDone())
    {
        if (CurrentThreadIsMainThread())
        {
            Update(false);
            AskForNextPass();
        }
        if (progress)
        {
            size_t now = 0;
            {
                Mutex::AutoLock lock(m_PackQueueLock);
                now = m_PackQueue.size();
            }
            if (now < previous)
                progress->done = std::min(progress->total, progress->done + float(previous - now));
            previous = now;
            if (progress->target)
                *progress->target = progress->total == 0 ? 1.0f : progress->done * progress->share / progress->total;
        }
        if (!SpinForSignal(m_Progress, true))
            m_Progress.WaitForSignal(1);
    }
    m_Waiting = false;
    return true;
}

bool SubstanceSystem::WaitForMaterial(ProceduralMaterialCore* material)
{
    m_Waiting = true;
    while (IsProcessing(material))
    {
        if (CurrentThreadIsMainThread())
        {
            Update(false);
            AskForNextPass();
        }
        if (!SpinForSignal(m_Progress, true))
            m_Progress.WaitForSignal(1);
    }
    m_Waiting = false;
    return false;
}

void SubstanceSystem::ClearProcessingQueue()
{
    SubstanceListLock::AutoLock lock(m_QueueLock);
    m_GenerationQueue.DestroyAll([this](SubstanceJob* job) { DestroyJob(job); });
}

void SubstanceSystem::NotifyMaterialDestroyed(ProceduralMaterialCore* material)
{
    if (material->m_Flags & kProceduralRemovedFromSystem)
        return;
    if (material->m_Flags & kProceduralAnimated)
    {
        Mutex::AutoLock animation(m_AnimationLock);
        m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), material), m_Animated.end());
    }
    {
        Mutex::AutoLock animation(m_AnimationLock);
        Mutex::AutoLock packing(SubstancePackingLock());
        Mutex::AutoLock lock(m_PackQueueLock);
        m_PackQueue.erase(std::remove(m_PackQueue.begin(), m_PackQueue.end(), material), m_PackQueue.end());
        m_PackQueueLength = m_PackQueue.size();
    }
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        for (auto it = m_GenerationQueue.begin(); it != m_GenerationQueue.end();)
            if ((*it)->material == material)
            {
                DestroyJob(*it);
                it = m_GenerationQueue.erase(it);
            }
            else
                ++it;
    }
    {
        SubstanceListLock::AutoLock pending(m_PendingLock);
        for (auto it = m_PendingChanges.begin(); it != m_PendingChanges.end();)
            if ((*it)->material == material)
            {
                DestroyJob(*it);
                it = m_PendingChanges.erase(it);
            }
            else
                ++it;
    }
    while (true)
    {
        {
            SubstanceListLock::AutoLock lock(m_CurrentJobLock);
            if (!m_CurrentJob || m_CurrentJob->material->m_HandleRecord != material->m_HandleRecord)
                break;
        }
        Thread::Sleep(0.001);
    }
    {
        SubstanceListLock::AutoLock lock(m_IntegrationLock);
        if (SubstanceJob* job = m_IntegrationList.Find(material))
        {
            m_IntegrationList.remove(job);
            DestroyJob(job);
        }
    }
    {
        SubstanceListLock::AutoLock lock(m_BudgetLock);
        if (m_BudgetOwner == material)
            m_BudgetOwner = nullptr;
    }
    material->m_Flags |= kProceduralRemovedFromSystem;
}

void SubstanceSystem::NotifyArchiveDestroyed(SubstanceArchive* archive)
{
    std::vector<ProceduralMaterialCore*> materials;
    auto note = [&](ProceduralMaterialCore* material) {
        if (material->m_Package == archive &&
            std::find(materials.begin(), materials.end(), material) == materials.end())
            materials.push_back(material);
    };
    {
        Mutex::AutoLock lock(m_AnimationLock);
        for (ProceduralMaterialCore* material : m_Animated)
            note(material);
    }
    {
        Mutex::AutoLock lock(m_PackQueueLock);
        for (ProceduralMaterialCore* material : m_PackQueue)
            note(material);
    }
    {
        SubstanceListLock::AutoLock lock(m_QueueLock);
        for (SubstanceJob* job : m_GenerationQueue)
            note(job->material);
    }
    {
        SubstanceListLock::AutoLock lock(m_CurrentJobLock);
        if (m_CurrentJob)
            note(m_CurrentJob->material);
    }
    {
        SubstanceListLock::AutoLock lock(m_IntegrationLock);
        for (SubstanceJob* job : m_IntegrationList)
            note(job->material);
    }
    for (ProceduralMaterialCore* material : materials)
    {
        uint32_t flags = material->m_Flags;
        NotifyMaterialDestroyed(material);
        // The material lives on; only its place in the system is gone.
        material->m_Flags = flags;
        material->m_Package = nullptr;
    }
}

void SubstanceSystem::SetProcessorUsage(int usage)
{
    Mutex::AutoLock lock(m_WorkerStartLock);
    m_ProcessorUsage = usage;
    if (m_WorkerStarted)
        m_Thread.SetPriority(WorkerPriority(usage));
}

void SubstanceSystem::AddAnimatedMaterial(ProceduralMaterialCore* material)
{
    if (!(material->m_Flags & kProceduralAnimated))
        return;
    Mutex::AutoLock lock(m_AnimationLock);
    if (std::find(m_Animated.begin(), m_Animated.end(), material) == m_Animated.end())
        m_Animated.push_back(material);
}

void SubstanceSystem::SetCurrentJobOutputs(const SubstanceOutputs& outputs)
{
    SubstanceListLock::AutoLock lock(m_CurrentJobLock);
    if (!m_CurrentJob)
    {
        for (const auto& entry : outputs)
            FreeSubstanceBlock(entry.second.data);
        return;
    }
    for (auto& entry : m_CurrentJob->outputs)
    {
        auto kept = outputs.find(entry.first);
        if (kept == outputs.end() || kept->second.data != entry.second.data)
            FreeSubstanceBlock(entry.second.data);
    }
    m_CurrentJob->outputs = outputs;
}

void SubstanceSystem::UpdateMemoryBudget(ProceduralMaterialCore* material, bool isCurrent, bool grow)
{
    if (!material->HasHandle() || !material->m_HandleRecord->handle)
        return;
    if (grow)
        ++material->m_BudgetLevel;
    uint32_t budget;
    if (isCurrent)
        budget = material->m_BudgetLevel >= 0 && material->m_BudgetLevel <= 3 ? SubstanceBudgetBytes(material->m_BudgetLevel)
                                                                              : SubstanceBudgetBytes(0);
    else
        budget = SubstanceBudgetBytes(material->m_CacheSize);
    // Every job sets the budget again, nearly always with the same usage,
    // processor count and budget: the bytes are made again only when one of
    // them changes (per calling thread, the worker's nearly always).
    struct LastResources
    {
        int usage = -1;
        int count = -1;
        uint32_t budget = 0;
        SubstanceHardResources resources{};
    };
    thread_local LastResources t_Last;
    const int usage = m_ProcessorUsage.load(), count = m_ProcessorCount;
    if (t_Last.usage != usage || t_Last.count != count || t_Last.budget != budget)
    {
        t_Last.resources = MakeSubstanceHardResources(usage, count, budget);
        t_Last.usage = usage;
        t_Last.count = count;
        t_Last.budget = budget;
    }
    const SubstanceHardResources& resources = t_Last.resources;
    Handle* handle = material->m_HandleRecord->handle;
    if (SetHardResources(handle, 0, &resources, nullptr, 0) != 0)
        ErrorStringObject("Failed to set substance memory budget", material->GetMaterialInstanceID());
    if (!grow && Compute(handle, 0) != 0)
        ErrorStringObject("Failed to update substance memory budget", material->GetMaterialInstanceID());
}

void SubstanceSystem::SetBudgetOwner(ProceduralMaterialCore* material)
{
    SubstanceListLock::AutoLock lock(m_BudgetLock);
    if (m_BudgetOwner && m_BudgetOwner->m_HandleRecord != material->m_HandleRecord)
        UpdateMemoryBudget(m_BudgetOwner, false, false);
    m_BudgetOwner = material;
    UpdateMemoryBudget(material, true, false);
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* block = AllocateSubstanceBlock(size, alignment < 16 ? 16 : alignment);
    if (!block)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return block;
}

void SubstanceSystem::OnFree(void* pointer)
{
    FreeSubstanceBlock(pointer);
}

void SubstanceSystem::OnInputImage(Handle*, void*, unsigned inputIndex, void*, ImageRequest* request)
{
    if (!s_System)
        return;
    if (ProceduralMaterialCore* material = s_System->GetCurrentJobMaterial())
        material->ApplyTextureInput(inputIndex, request);
}

void SubstanceSystem::OnBudgetExceeded(Handle*, unsigned)
{
    if (!s_System)
        return;
    ProceduralMaterialCore* material = s_System->GetCurrentJobMaterial();
    if (material && material->m_BudgetLevel != 3)
        s_System->UpdateMemoryBudget(material, true, true);
}

void SubstanceSystem::OnOutputComputed(Handle* handle, unsigned outputIndex, void* user)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(user);
    OutputDescription description{};
    if (GetOutputDescription(handle, outputIndex, &description) != 0)
        return;
    auto found = system->m_OutputMap.find(description.identifier);
    if (found == system->m_OutputMap.end())
        return;
    ProceduralTexture* texture = found->second;
    if (texture->GetWorkingIdentifier() != description.identifier)
    {
        WarningString(Format("Received Substance output %08x with no associated texture", description.identifier).c_str());
        return;
    }
    // Only the worker sets the current job and nothing else destroys it, so
    // the worker reads it without the lock, which is not held across the kit.
    SubstanceJob* job = system->m_CurrentJob;
    if (!job)
        return;
    SubstanceOutputRecord& record = job->outputs[texture];
    FreeSubstanceBlock(record.data);
    record = SubstanceOutputRecord{};
    if (GetOutputData(handle, 2, description.identifier, 1, &record) != 0)
        ErrorStringObject("Failed to retrieve substance texture data", job->material->GetMaterialInstanceID());
}
