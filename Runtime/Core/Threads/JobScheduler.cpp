// The job scheduler.
//
// Why it is built this way:
// - Jobs are published in batches (1, 2, 4, ... up to kMaximumBatch jobs), and
//   each batch has its own claim counter. A worker takes a whole batch that no
//   one has taken (one compare-and-swap per batch on the group's counter),
//   then claims its jobs one by one from the batch's counter, a cache line
//   that only it writes unless an idle claimer steals from the batch. So no
//   counter is written by every worker for every job, and the owner's
//   submissions do not bounce a line with the claimers job by job.
// - A group's pending count carries the owner's reference (1) plus one per
//   published batch that has unfinished jobs, so whoever drops it to 0 knows
//   the group is complete: a finishing job releases the done semaphore only
//   when the owner is already waiting (its reference gone), and the owner
//   never waits when it dropped the count itself. Each wait is therefore
//   ended by exactly one release.
// - Workers remember the group they last took a job from ("attached"). While
//   that group is the current one they claim from it without the lock; only
//   switching groups takes the scheduler lock. A group is reserved again only
//   once no worker is attached to it, so no lock-free claim can meet a group
//   being reset.
// - The scheduler lock is a counter with a semaphore: uncontended it is one
//   atomic operation each way.

#include "Runtime/Core/Threads/JobScheduler.h"


#include "PlatformLayers/Linux/PlatformThreads.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
JobScheduler* s_JobScheduler = nullptr;

// The largest batch of jobs published at once.
const int kMaximumBatch = 32;

// Batches a group of n jobs may publish: sizes 1, 2, ..., kMaximumBatch, then
// kMaximumBatch each, and one partial batch at the wait.
int MaximumBatchesFor(int jobs)
{
    return jobs / kMaximumBatch + 8;
}

inline std::atomic_ref<int> Atomic(int& value)
{
    return std::atomic_ref<int>(value);
}

// An idle worker looks for work this many times before it sleeps.
const int kSpinsBeforeSleeping = 2000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

int RoundUpTo256(int n)
{
    return (n + 255) & ~255;
}
} // namespace

int JobScheduler::WorkerCountForProcessors(int processors)
{
    int workers = processors - 1;
    if (workers < 0)
        workers = 0;
    return workers < kMaximumWorkers ? workers : int(kMaximumWorkers);
}

JobScheduler::JobScheduler(int groupCount, int workerCount)
    : m_Groups(nullptr)
    , m_GroupCount(groupCount > 0 ? groupCount : 1)
    , m_WorkerCount(workerCount < 0 ? 0 : (workerCount > kMaximumWorkers ? int(kMaximumWorkers) : workerCount))
    , m_Workers(nullptr)
    , m_Quit(false)
    , m_LockCount(0)
    , m_SleepingWorkers(0)
    , m_CurrentGroup(0)
{
    m_Groups = new JobGroup[m_GroupCount];
    if (m_WorkerCount > 0)
    {
        m_Workers = new Thread[m_WorkerCount];
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetName("KavioWorker");
            m_Workers[i].Run(&JobScheduler::WorkerLoop, this, 0, i);
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        m_Quit.store(true); // sequentially consistent: a full barrier
        for (int i = 0; i < m_WorkerCount; ++i)
            m_WorkSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        delete[] m_Workers;
    }
    delete[] m_Groups;
}

void JobScheduler::AcquireLock()
{
    if (m_LockCount.fetch_add(1) != 0)
        m_LockSemaphore.WaitForSignal();
}

void JobScheduler::ReleaseLock()
{
    if (m_LockCount.fetch_sub(1) != 1)
        m_LockSemaphore.Signal();
}

int JobScheduler::BeginGroup(int maximumJobs)
{
    if (maximumJobs < 0)
        maximumJobs = 0;
    AcquireLock();
    int found = -1;
    for (;;)
    {
        for (int i = 0; i < m_GroupCount && found < 0; ++i)
            if (m_Groups[i].pending.load() == -1 && m_Groups[i].attachedWorkers == 0)
                found = i;
        if (found >= 0)
            break;
        for (int i = 0; i < m_GroupCount && found < 0; ++i)
            if (m_Groups[i].pending.load() == -1)
                found = i;
        if (found < 0 || m_Groups[found].attachedWorkers == 0)
            break;
        // Attached workers move on at their next look for work. Another
        // caller may reserve the group meanwhile, so look again afterwards.
        ReleaseLock();
        PlatformYieldThread();
        AcquireLock();
        found = -1;
    }
    if (found < 0)
    {
        ReleaseLock();
        LogMessage("JobScheduler: too many job groups", 0, "", 301, kModeError);
        return -1;
    }

    JobGroup& group = m_Groups[found];
    group.pending.store(1);
    group.submitted = 0;
    group.batchStart = 0;
    group.batchSize = 1;
    group.batchCount = 0;
    group.publishedBatches.store(0);
    group.nextBatch.store(0);
    group.firstOpenBatch.store(0);
    if (size_t(maximumJobs) > group.jobs.capacity())
        group.jobs.reserve(size_t(RoundUpTo256(maximumJobs)));
    group.jobs.resize_uninitialized(size_t(maximumJobs));
    const size_t batches = size_t(MaximumBatchesFor(maximumJobs));
    if (batches > group.batches.capacity())
        group.batches.reserve(size_t(MaximumBatchesFor(RoundUpTo256(maximumJobs))));
    group.batches.resize_uninitialized(batches);
    ReleaseLock();
    return found;
}

bool JobScheduler::IsValidGroup(int group, int line)
{
    // A group that is not reserved would have its free marker counted up.
    if (group < 0 || group >= m_GroupCount || m_Groups[group].pending.load() < 1)
    {
        LogMessage("Invalid job group ID", 0, "", line, kModeError);
        return false;
    }
    return true;
}

bool JobScheduler::SubmitJob(int groupID, JobFunction function, void* userData, int* resultSlot)
{
    if (m_WorkerCount == 0)
    {
        int result = function(userData);
        if (resultSlot)
            *resultSlot = result;
        return true;
    }
    bool queued = false;
    if (IsValidGroup(groupID, 272))
    {
        JobGroup& group = m_Groups[groupID];
        const int index = group.submitted;
        if (size_t(index) < group.jobs.size())
        {
            Job& job = group.jobs[size_t(index)];
            job.function = function;
            job.userData = userData;
            job.resultSlot = resultSlot;
            group.submitted = index + 1;
            if (group.submitted - group.batchStart >= group.batchSize)
                PublishBatch(group);
            return true;
        }
        LogMessage("JobScheduler: more jobs submitted than the group was begun with", 0, "", 272, kModeError);
    }
    // Not queued: run it here so the job is not lost and its result is stored.
    int result = function(userData);
    if (resultSlot)
        *resultSlot = result;
    return queued;
}

void JobScheduler::PublishBatch(JobGroup& group)
{
    const int count = group.submitted - group.batchStart;
    if (count <= 0 || size_t(group.batchCount) >= group.batches.size())
        return;
    Batch& batch = group.batches[size_t(group.batchCount)];
    batch.next = group.batchStart;
    batch.end = group.submitted;
    batch.unfinished = count;
    // The batch's reference before it can be claimed (the owner's own keeps
    // the count above 0 meanwhile).
    group.pending.fetch_add(1, std::memory_order_relaxed);
    group.batchCount += 1;
    // Publishes the jobs and the batch record.
    group.publishedBatches.store(group.batchCount, std::memory_order_release);
    group.batchStart = group.submitted;
    if (group.batchSize < kMaximumBatch)
        group.batchSize *= 2;

    for (int i = 0; i < count && m_SleepingWorkers.load(std::memory_order_relaxed) > 0; ++i)
    {
        if (m_SleepingWorkers.fetch_sub(1) <= 0)
        {
            m_SleepingWorkers.fetch_add(1);
            break;
        }
        m_WorkSemaphore.Signal();
    }
}

bool JobScheduler::ClaimJob(JobGroup& group, int& batchIndex, Job& job)
{
    for (;;)
    {
        if (batchIndex >= 0)
        {
            Batch& batch = group.batches[size_t(batchIndex)];
            const int index = Atomic(batch.next).fetch_add(1, std::memory_order_relaxed);
            if (index < batch.end)
            {
                job = group.jobs[size_t(index)];
                return true;
            }
            batchIndex = -1;
        }
        const int published = group.publishedBatches.load(std::memory_order_acquire);
        int fresh = group.nextBatch.load(std::memory_order_relaxed);
        while (fresh < published)
        {
            if (group.nextBatch.compare_exchange_weak(fresh, fresh + 1, std::memory_order_relaxed))
            {
                batchIndex = fresh;
                break;
            }
        }
        if (batchIndex >= 0)
            continue;
        // Every batch is taken: steal from the first that still has jobs.
        int first = group.firstOpenBatch.load(std::memory_order_relaxed);
        for (int k = first; k < published; ++k)
        {
            Batch& batch = group.batches[size_t(k)];
            if (Atomic(batch.next).load(std::memory_order_relaxed) < batch.end)
            {
                batchIndex = k;
                break;
            }
            if (k == first && group.firstOpenBatch.compare_exchange_strong(first, k + 1, std::memory_order_relaxed))
                first = k + 1;
        }
        if (batchIndex < 0)
            return false;
    }
}

void JobScheduler::RunJob(JobGroup& group, int batchIndex, const Job& job)
{
    int result = job.function(job.userData);
    // The result is published by the decrements that follow.
    if (job.resultSlot)
        *job.resultSlot = result;
    if (Atomic(group.batches[size_t(batchIndex)].unfinished).fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        group.pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        group.doneSemaphore.Signal();
}

void JobScheduler::WaitForGroup(int groupID)
{
    if (!IsValidGroup(groupID, 351))
        return;
    JobGroup& group = m_Groups[groupID];
    PublishBatch(group); // the jobs of the batch not full yet
    // Drop the owner's reference.
    if (group.pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
    {
        m_CurrentGroup.store(groupID, std::memory_order_relaxed);
        int batch = -1;
        Job job;
        while (ClaimJob(group, batch, job))
            RunJob(group, batch, job);
        group.doneSemaphore.WaitForSignal();
    }
    group.pending.fetch_sub(1); // 0 -> -1: free again
}

bool JobScheduler::GetNextJob(int& attachedGroup, int& attachedBatch, JobGroup*& fromGroup, Job& job)
{
    if (attachedGroup >= 0 && attachedGroup == m_CurrentGroup.load(std::memory_order_relaxed) &&
        ClaimJob(m_Groups[attachedGroup], attachedBatch, job))
    {
        fromGroup = &m_Groups[attachedGroup];
        return true;
    }

    AcquireLock();
    if (attachedGroup >= 0)
        m_Groups[attachedGroup].attachedWorkers -= 1;
    attachedGroup = -1;
    attachedBatch = -1;
    int start = m_CurrentGroup.load(std::memory_order_relaxed);
    for (int i = 0; i < m_GroupCount; ++i)
    {
        int g = (start + i) % m_GroupCount;
        int batch = -1;
        if (m_Groups[g].pending.load(std::memory_order_relaxed) > 0 && ClaimJob(m_Groups[g], batch, job))
        {
            m_Groups[g].attachedWorkers += 1;
            attachedGroup = g;
            attachedBatch = batch;
            m_CurrentGroup.store(g, std::memory_order_relaxed);
            ReleaseLock();
            fromGroup = &m_Groups[g];
            return true;
        }
    }
    ReleaseLock();
    return false;
}

bool JobScheduler::AnyGroupHasWork() const
{
    // A batch nobody took yet; stealable jobs of taken batches are found by
    // the claimers that run dry at the next look for work.
    for (int g = 0; g < m_GroupCount; ++g)
        if (m_Groups[g].nextBatch.load(std::memory_order_relaxed) < m_Groups[g].publishedBatches.load(std::memory_order_relaxed))
            return true;
    return false;
}

void* JobScheduler::WorkerLoop(void* schedulerPtr)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(schedulerPtr);
    int attachedGroup = -1;
    int attachedBatch = -1;
    while (!scheduler->m_Quit.load())
    {
        JobGroup* group = nullptr;
        Job job;
        if (scheduler->GetNextJob(attachedGroup, attachedBatch, group, job))
        {
            scheduler->RunJob(*group, attachedBatch, job);
            continue;
        }
        // Work usually arrives in bursts: look again for a moment (without
        // the lock) before sleeping.
        bool found = false;
        // Looking only every few pauses keeps the idle workers from crowding
        // the cache lines the submitting thread writes.
        for (int spin = 0; spin < kSpinsBeforeSleeping && !found; ++spin)
        {
            CpuRelax();
            if (spin % 8 == 7)
                found = scheduler->AnyGroupHasWork() || scheduler->m_Quit.load(std::memory_order_relaxed);
            // With more threads than free processors, a submitting owner
            // may be waiting for this one's processor.
            if (spin % 256 == 255)
                sched_yield();
        }
        if (found)
            continue;
        scheduler->m_SleepingWorkers.fetch_add(1);
        scheduler->m_WorkSemaphore.WaitForSignal();
    }
    return nullptr;
}

void CreateJobScheduler(int workerCount)
{
    if (s_JobScheduler)
        return;
    s_JobScheduler = new JobScheduler(JobScheduler::kDefaultGroupCount, workerCount);
}

void CreateJobScheduler()
{
    CreateJobScheduler(JobScheduler::WorkerCountForProcessors(GetProcessorCount()));
}

JobScheduler* GetJobScheduler()
{
    return s_JobScheduler;
}

void DestroyJobScheduler()
{
    delete s_JobScheduler;
    s_JobScheduler = nullptr;
}
