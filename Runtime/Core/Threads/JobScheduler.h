#pragma once

// JobScheduler: short independent jobs on a fixed set of "KavioWorker"
// threads, submitted in job groups.
//
// Contract:
// - A caller reserves a group (BeginGroup), submits at most the reserved
//   number of jobs into it from its own thread, and later waits for it
//   (WaitForGroup), running the group's remaining jobs itself while it waits.
//   At most 16 groups are reserved at a time. A job may begin, fill and wait
//   for groups of its own.
// - Every submitted job runs exactly once, on a worker or on the owner; its
//   result is stored before WaitForGroup returns.
// - Jobs are claimed without any lock; the scheduler lock guards only group
//   reservation. Nothing is allocated per job: a group's job array is
//   reserved once per BeginGroup in steps of 256 jobs.
// - Submitted jobs become visible to the workers in batches of 1, 2, 4, ...,
//   64 jobs (the group's first job at once, later ones when their batch is
//   full) and all of them when the owner waits.
// - With no workers every job runs inside SubmitJob, in submission order.
// - Misuse is reported and never corrupts a group: an id that is out of range
//   or names a group that is not reserved is refused with "Invalid job group
//   ID"; such a job, and a job beyond the reserved number, runs at once on the
//   caller (so its result is still stored) instead of being lost.
// - The creating thread owns the scheduler; groups may be used from any
//   thread, each group by one thread. Destroying the scheduler runs the jobs
//   of groups nobody waited for, so none is lost.

#include <atomic>
#include <cstdint>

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

    // The jobs a claimer has taken and not started: [next, end) of the
    // group's job array, packed as end << 32 | next so that the claimer takes
    // one with a single fetch_add while others may split off the upper half
    // with a compare-and-swap. Each on its own cache line.
    //
    // moves counts the claimer's moves of several jobs into its range (from
    // the fresh cursor or split off another range) twice: odd while one is
    // under way, when its jobs are in no range yet. Only the claimer writes
    // it, on the line it writes its range to anyway; a looker reads it with
    // the range (ClaimOtherJob, NoMoveSince).
    struct alignas(64) Range
    {
        std::atomic<uint64_t> bounds{0};
        std::atomic<uint32_t> moves{0};
    };

    // The fields sit on cache lines by who writes them, so that the owner's
    // submissions, the claimers' takes and the finishing counts do not share
    // a line.
    struct alignas(64) JobGroup
    {
        // Owner only (set by BeginGroup, cleared by WaitForGroup).
        std::atomic<bool> reserved{false};
        int submitted = 0; // jobs written
        int published = 0; // jobs visible to claimers
        int batchSize = 1; // unpublished jobs at which they are published
        int capacity = 0;
        // Read-only while the group is reserved.
        alignas(64) Job* jobData = nullptr;
        Range* ranges = nullptr; // [0] the owner's, [1 + i] worker i's
        // Written by the owner at each publication.
        alignas(64) std::atomic<int> publishedJobs{0};
        // Written by claimers taking published jobs nobody took yet.
        alignas(64) std::atomic<int> nextFresh{0};
        // -1 free, -2 being reserved; while reserved: the owner's reference
        // (kOwnerReference less the jobs published, dropped when it waits)
        // less the jobs finished, so whoever brings it to 0 completes it.
        alignas(64) std::atomic<int64_t> pending{-1};
        // Workers claiming from the group (counted in before their first
        // claim); it is not reserved again while any is.
        std::atomic<int> attachedWorkers{0};
        dynamic_array<Job> jobs = dynamic_array<Job>(kMemDynamicArray);
        Semaphore doneSemaphore;
    };

    // A claimer's place: its range slot and the group it claims from, with
    // the jobs it finished there and has not counted off yet.
    struct Claimer
    {
        int slot = 0;
        int group = -1;
        int64_t finished = 0;
    };

    struct WorkerStart
    {
        JobScheduler* scheduler;
        int index;
    };

    static void* WorkerLoop(void* start);
    void RunWorker(int index);
    bool IsValidGroup(int group, int line);
    void Publish(JobGroup& group);
    void WakeWorkers(int jobs);
    // Claims a job: from the claimer's own range, then (unless ownOnly) from
    // the published jobs nobody took, then by splitting another's range.
    // Only a thorough claim that finds nothing proves the group has no job
    // unclaimed (it looks again while jobs are in transit); a quick one may
    // miss jobs being moved between claimers.
    bool ClaimJob(JobGroup& group, int slot, bool ownOnly, bool thorough, Job& job);
    // One look at the fresh jobs and then at the other claimers' ranges;
    // with moves, notes each other claimer's move count as it looked.
    bool ClaimOtherJob(JobGroup& group, int slot, Job& job, uint32_t* moves);
    // Whether no other claimer had a move under way when the look noted its
    // count, nor began one since.
    bool NoMoveSince(const JobGroup& group, int slot, const uint32_t* moves) const;
    static void RunJob(const Job& job);
    static void CountFinished(JobGroup& group, int64_t& finished);
    bool GetNextJob(Claimer& worker, bool thorough, Job& job);
    bool TryAttach(Claimer& worker, int group, bool thorough, Job& job);
    void Detach(Claimer& worker);
    void Sleep(uint32_t seenEpoch);
    void RunLeftOverJobs();
    void AcquireLock();
    void ReleaseLock();

    JobGroup* m_Groups;
    Range* m_Ranges;
    int m_GroupCount;
    int m_WorkerCount;
    // Workers that may spin or be woken at once without crowding the
    // processors this process may use (the caller keeps one).
    int m_ActiveWorkerLimit;
    Thread* m_Workers;
    WorkerStart* m_WorkerStarts;
    std::atomic<bool> m_Quit;
    alignas(64) std::atomic<int> m_LockCount;
    Semaphore m_LockSemaphore;
    // Counted up at each publication: idle workers watch this one line.
    alignas(64) std::atomic<uint32_t> m_Epoch;
    alignas(64) std::atomic<int> m_SleepingWorkers;
    Semaphore m_WorkSemaphore;
    alignas(64) std::atomic<int> m_CurrentGroup;
};

// The process-wide scheduler: created by the player shell after the graphics
// device, destroyed at shutdown (and by tests, which may create it again).
void CreateJobScheduler();
// For tests: a scheduler with a chosen worker count.
void CreateJobScheduler(int workerCount);
JobScheduler* GetJobScheduler();
void DestroyJobScheduler();
