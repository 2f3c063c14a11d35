#pragma once

// JobScheduler: short independent jobs on a fixed set of "KavioWorker"
// threads, submitted in job groups.
//
// Contract:
// - A caller reserves a group (BeginGroup), submits at most the reserved
//   number of jobs into it from its own thread, and later waits for it
//   (WaitForGroup), running the group's remaining jobs itself while it waits.
//   At most 16 groups are reserved at a time.
// - Jobs are claimed lock-free; the scheduler lock guards group reservation and
//   the workers' choice of group. Nothing is allocated per job: a group's job
//   array is reserved once per BeginGroup in steps of 256 jobs.
// - Submitted jobs become visible to the workers in batches of 1, 2, 4, ...,
//   32 jobs (the group's first job at once, later ones when their batch is
//   full) and all of them when the owner waits.
// - With no workers every job runs inside SubmitJob, in submission order.
// - Misuse is reported and never corrupts a group: an id that is out of range
//   or names a group that is not reserved is refused with "Invalid job group
//   ID"; such a job, and a job beyond the reserved number, runs at once on the
//   caller (so its result is still stored) instead of being lost.
// - The creating thread owns the scheduler; groups may be used from any
//   thread, each group by one thread.

#include <atomic>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

typedef int (*JobFunction)(void* userData);

class JobScheduler
{
public:
    enum { kDefaultGroupCount = 16, kMaximumWorkers = 128 };

    JobScheduler(int groupCount, int workerCount);
    ~JobScheduler();

    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A reserved group's id, or -1 (reported) when every group is in use.
    int BeginGroup(int maximumJobs);
    // Queues function(userData); its result goes to resultSlot when given.
    // False when the job was not queued (see the contract above).
    bool SubmitJob(int group, JobFunction function, void* userData, int* resultSlot);
    // Returns when every job of the group has finished; frees the group.
    void WaitForGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

    // min(processors - 1, 128), never below 0.
    static int WorkerCountForProcessors(int processors);

private:
    struct Job
    {
        JobFunction function;
        void* userData;
        int* resultSlot;
    };

    // A run of consecutive jobs published together. Claimers take its jobs
    // one by one from its own counter, so a worker working through a batch
    // writes only the batch's line; other claimers touch it only to steal.
    // Accessed through std::atomic_ref once published.
    struct alignas(64) Batch
    {
        int next;       // the next job index to claim (may run past end)
        int end;        // one past the batch's last job
        int unfinished; // jobs of the batch not finished yet
    };

    // The counters every claimer touches sit on cache lines apart from each
    // other and from the neighbouring groups.
    struct alignas(64) JobGroup
    {
        std::atomic<int> pending{-1}; // -1 free; else 1 (owner) + published batches not finished
        int attachedWorkers = 0;      // under the scheduler lock
        // Owner only.
        int submitted = 0;  // jobs written
        int batchStart = 0; // first job of the batch not published yet
        int batchSize = 1;  // jobs at which that batch is published
        int batchCount = 0; // batches published
        alignas(64) std::atomic<int> publishedBatches{0};
        alignas(64) std::atomic<int> nextBatch{0};      // first batch no claimer has taken
        std::atomic<int> firstOpenBatch{0};             // no batch below it has jobs left to claim
        dynamic_array<Job> jobs{kMemDynamicArray};
        dynamic_array<Batch> batches{kMemDynamicArray};
        Semaphore doneSemaphore;
    };

    static void* WorkerLoop(void* scheduler);
    bool IsValidGroup(int group, int line);
    void PublishBatch(JobGroup& group);
    // Claims a job of the group: from `batch` (the claimer's current batch,
    // -1 for none) while it has jobs, else from a batch nobody took, else by
    // stealing from any published batch. Updates `batch`.
    bool ClaimJob(JobGroup& group, int& batch, Job& job);
    void RunJob(JobGroup& group, int batch, const Job& job);
    bool GetNextJob(int& attachedGroup, int& attachedBatch, JobGroup*& fromGroup, Job& job);
    bool AnyGroupHasWork() const;
    void AcquireLock();
    void ReleaseLock();

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Workers;
    std::atomic<bool> m_Quit;
    alignas(64) std::atomic<int> m_LockCount;
    Semaphore m_LockSemaphore;
    alignas(64) Semaphore m_WorkSemaphore;
    std::atomic<int> m_SleepingWorkers;
    alignas(64) std::atomic<int> m_CurrentGroup;
};

// The process-wide scheduler: created by the player shell after the graphics
// device, destroyed at shutdown (and by tests, which may create it again).
void CreateJobScheduler();
// For tests: a scheduler with a chosen worker count.
void CreateJobScheduler(int workerCount);
JobScheduler* GetJobScheduler();
void DestroyJobScheduler();
