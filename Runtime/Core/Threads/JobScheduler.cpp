// The job scheduler.
//
// Why it is built this way:
// - A group's pending count carries the owner's reference (1) plus one per
//   unfinished job (the owner takes the jobs' references 64 at a time and
//   gives back what it did not use when it waits), so whoever drops it to 0
//   knows the group is complete: a
//   finishing job releases the done semaphore only when the owner is already
//   waiting (its reference gone), and the owner never waits when it dropped
//   the count itself. Each wait is therefore ended by exactly one release.
// - Workers remember the group they last took a job from ("attached"). While
//   that group is the current one they claim from it with a compare-and-swap
//   and no lock; only switching groups takes the scheduler lock. A group is
//   reserved again only once no worker is attached to it, so no lock-free
//   claim can meet a group being reset.
// - The scheduler lock is a counter with a semaphore: uncontended it is one
//   atomic operation each way.

#include "Runtime/Core/Threads/JobScheduler.h"


#include "PlatformLayers/Linux/PlatformThreads.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
JobScheduler* s_JobScheduler = nullptr;

// References the owner of a group takes at a time for the jobs it submits.
const int kSubmitCreditBatch = 64;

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
    group.submitCredit = 0;
    // The count before the next index, so that a stale claim can never pair
    // the new next index with the old count.
    group.jobCount.store(0);
    group.nextJob.store(0);
    if (size_t(maximumJobs) > group.jobs.capacity())
        group.jobs.reserve(size_t(RoundUpTo256(maximumJobs)));
    group.jobs.resize_uninitialized(size_t(maximumJobs));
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
        int index = group.jobCount.load(std::memory_order_relaxed); // only the owner writes it
        if (size_t(index) < group.jobs.size())
        {
            // The owner takes the jobs' references in batches: pending
            // never drops to 0 while the owner still holds credit, so the
            // count means what it did with one increment per job.
            if (group.submitCredit == 0)
            {
                group.pending.fetch_add(kSubmitCreditBatch);
                group.submitCredit = kSubmitCreditBatch;
            }
            group.submitCredit -= 1;
            Job& job = group.jobs[size_t(index)];
            job.function = function;
            job.userData = userData;
            job.resultSlot = resultSlot;
            // Only the owner writes the count: a release store publishes the
            // job as the atomic increment would, without a locked operation.
            int c = index;
            group.jobCount.store(index + 1, std::memory_order_release);

            int wake = c - group.nextJob.load() + 1;
            for (int i = 0; i < wake && m_SleepingWorkers.load() > 0; ++i)
            {
                if (m_SleepingWorkers.fetch_sub(1) <= 0)
                {
                    m_SleepingWorkers.fetch_add(1);
                    break;
                }
                m_WorkSemaphore.Signal();
            }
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

bool JobScheduler::ClaimJob(JobGroup& group, Job& job)
{
    int value = group.nextJob.load();
    for (;;)
    {
        if (value >= group.jobCount.load())
            return false;
        if (group.nextJob.compare_exchange_weak(value, value + 1))
        {
            job = group.jobs[size_t(value)];
            return true;
        }
    }
}

void JobScheduler::RunJob(JobGroup& group, const Job& job)
{
    int result = job.function(job.userData);
    // The result is published by the decrement that follows (a full barrier).
    if (job.resultSlot)
        *job.resultSlot = result;
    if (group.pending.fetch_sub(1) == 1)
        group.doneSemaphore.Signal();
}

void JobScheduler::WaitForGroup(int groupID)
{
    if (!IsValidGroup(groupID, 351))
        return;
    JobGroup& group = m_Groups[groupID];
    // Drop the owner's reference together with the unused credit.
    int drop = 1 + group.submitCredit;
    group.submitCredit = 0;
    if (group.pending.fetch_sub(drop) != drop)
    {
        m_CurrentGroup.store(groupID, std::memory_order_relaxed);
        Job job;
        while (ClaimJob(group, job))
            RunJob(group, job);
        group.doneSemaphore.WaitForSignal();
    }
    group.pending.fetch_sub(1); // 0 -> -1: free again
}

bool JobScheduler::GetNextJob(int& attachedGroup, JobGroup*& fromGroup, Job& job)
{
    if (attachedGroup >= 0 && attachedGroup == m_CurrentGroup.load(std::memory_order_relaxed) &&
        ClaimJob(m_Groups[attachedGroup], job))
    {
        fromGroup = &m_Groups[attachedGroup];
        return true;
    }

    AcquireLock();
    if (attachedGroup >= 0)
        m_Groups[attachedGroup].attachedWorkers -= 1;
    attachedGroup = -1;
    int start = m_CurrentGroup.load(std::memory_order_relaxed);
    for (int i = 0; i < m_GroupCount; ++i)
    {
        int g = (start + i) % m_GroupCount;
        if (ClaimJob(m_Groups[g], job))
        {
            m_Groups[g].attachedWorkers += 1;
            attachedGroup = g;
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
    for (int g = 0; g < m_GroupCount; ++g)
        if (m_Groups[g].nextJob.load(std::memory_order_relaxed) < m_Groups[g].jobCount.load(std::memory_order_relaxed))
            return true;
    return false;
}

void* JobScheduler::WorkerLoop(void* schedulerPtr)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(schedulerPtr);
    int attachedGroup = -1;
    while (!scheduler->m_Quit.load())
    {
        JobGroup* group = nullptr;
        Job job;
        if (scheduler->GetNextJob(attachedGroup, group, job))
        {
            scheduler->RunJob(*group, job);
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
