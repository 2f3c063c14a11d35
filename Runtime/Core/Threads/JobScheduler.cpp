// The job scheduler.
//
// Why it is built this way:
// - The owner writes jobs into the group's array and publishes them in
//   batches (1, 2, 4, ... up to kMaximumBatch jobs) with one store. A claimer
//   takes up to kMaximumChunk published jobs at once from the group's fresh
//   cursor into its own range, then takes them one by one from that range, a
//   cache line only it writes unless an idle claimer splits off the upper
//   half. So no line is written by every claimer for every job, and the
//   owner's submissions share no line with the claimers job by job.
// - Finished jobs are counted off a group's pending count once per run of
//   claims (when the claimer finds nothing more in the group), not per job.
//   The count starts at kOwnerReference, which stands for the owner: the
//   owner removes it, less the jobs it published, when it waits. Before that
//   the count cannot reach 0, afterwards it is the number of jobs not counted
//   off, so whoever brings it to 0 knows the group is complete: a worker
//   then releases the done semaphore once, and the owner never waits when it
//   brought it to 0 itself. Each wait is therefore ended by exactly one
//   release.
// - Workers attach to a group (an atomic count on the group) before claiming
//   from it, and a group is reserved again only once no worker is attached:
//   BeginGroup marks the group before it looks at the count and a worker
//   looks at the mark after counting itself in, both sequentially
//   consistent, so one of them always sees the other. No claim can meet a
//   group being reset, and workers never take the lock.
// - Every job enters a claimer's range through the fresh cursor and leaves it
//   claimed, so once a group is complete every range is empty; a reused group
//   needs no range reset, and an empty range is never split.
// - Idle workers watch one counter (the epoch) that every publication counts
//   up, spin a little, then sleep on the work semaphore; a publication wakes
//   sleepers for its jobs. With more workers than the processors this
//   process may use, the extra ones sleep instead of spinning and are not
//   woken, so they do not take processors from the submitting owner.

#include "Runtime/Core/Threads/JobScheduler.h"

#include "PlatformLayers/Linux/PlatformThreads.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
JobScheduler* s_JobScheduler = nullptr;

// The largest batch of jobs the owner publishes at once.
const int kMaximumBatch = 64;
// The most fresh jobs a claimer takes into its range at once.
const int kMaximumChunk = 32;

// Above any job count a group can hold.
const int64_t kOwnerReference = int64_t(1) << 40;
const int64_t kFree = -1;
const int64_t kReserving = -2;

// An idle worker, and an owner whose last jobs run elsewhere, look again
// this many times before sleeping.
const int kSpinsBeforeSleeping = 2000;

inline uint64_t PackRange(uint32_t next, uint32_t end)
{
    return (uint64_t(end) << 32) | next;
}
inline uint32_t RangeNext(uint64_t range)
{
    return uint32_t(range);
}
inline uint32_t RangeEnd(uint64_t range)
{
    return uint32_t(range >> 32);
}

[[gnu::cold, gnu::noinline]] void ReportInvalidGroup(int line)
{
    LogMessage("Invalid job group ID", 0, "", line, kModeError);
}

size_t RoundUpTo256(int n)
{
    return (size_t(n) + 255) & ~size_t(255);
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
    , m_Ranges(nullptr)
    , m_GroupCount(groupCount > 0 ? groupCount : 1)
    , m_WorkerCount(workerCount < 0 ? 0 : (workerCount > kMaximumWorkers ? int(kMaximumWorkers) : workerCount))
    , m_ActiveWorkerLimit(0)
    , m_Workers(nullptr)
    , m_WorkerStarts(nullptr)
    , m_Quit(false)
    , m_LockCount(0)
    , m_Epoch(0)
    , m_SleepingWorkers(0)
    , m_CurrentGroup(0)
{
    const int slots = m_WorkerCount + 1;
    m_Groups = new JobGroup[m_GroupCount];
    m_Ranges = new Range[size_t(m_GroupCount) * size_t(slots)];
    for (int g = 0; g < m_GroupCount; ++g)
        m_Groups[g].ranges = m_Ranges + size_t(g) * size_t(slots);
    if (m_WorkerCount > 0)
    {
        const int spare = GetUsableProcessorCount() - 1;
        m_ActiveWorkerLimit = spare < 1 ? 1 : (spare < m_WorkerCount ? spare : m_WorkerCount);
        m_Workers = new Thread[m_WorkerCount];
        m_WorkerStarts = new WorkerStart[m_WorkerCount];
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_WorkerStarts[i] = {this, i};
            m_Workers[i].SetName("KavioWorker");
            m_Workers[i].Run(&JobScheduler::WorkerLoop, &m_WorkerStarts[i], 0, i);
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
        delete[] m_WorkerStarts;
        RunLeftOverJobs();
    }
    delete[] m_Groups;
    delete[] m_Ranges;
}

void JobScheduler::RunLeftOverJobs()
{
    // Groups begun and never waited for: their jobs still run once, here.
    for (int g = 0; g < m_GroupCount; ++g)
    {
        JobGroup& group = m_Groups[g];
        if (!group.reserved.load(std::memory_order_relaxed))
            continue;
        group.published = group.submitted;
        group.publishedJobs.store(group.submitted, std::memory_order_release);
        int64_t finished = 0;
        Job job;
        while (ClaimJob(group, 0, false, true, job))
        {
            RunJob(job);
            ++finished;
        }
        group.pending.fetch_sub(finished, std::memory_order_acq_rel);
    }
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
        // A free group with no worker attached, else any free group once its
        // attached workers have moved on.
        for (int i = 0; i < m_GroupCount && found < 0; ++i)
            if (m_Groups[i].pending.load() == kFree && m_Groups[i].attachedWorkers.load() == 0)
                found = i;
        for (int i = 0; i < m_GroupCount && found < 0; ++i)
            if (m_Groups[i].pending.load() == kFree)
                found = i;
        if (found < 0)
            break;
        // Only an owner's wait frees a group and only this lock's holder
        // reserves one, so the group stays free until marked here.
        m_Groups[found].pending.store(kReserving);
        if (m_Groups[found].attachedWorkers.load() == 0)
            break;
        // Attached workers move on at their next look for work. Another
        // caller may reserve the group meanwhile, so look again afterwards.
        m_Groups[found].pending.store(kFree);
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
    group.submitted = 0;
    group.published = 0;
    group.batchSize = 1;
    group.capacity = maximumJobs;
    if (size_t(maximumJobs) > group.jobs.capacity())
        group.jobs.reserve(RoundUpTo256(maximumJobs));
    group.jobs.resize_uninitialized(size_t(maximumJobs));
    group.jobData = group.jobs.data();
    group.publishedJobs.store(0, std::memory_order_relaxed);
    group.nextFresh.store(0, std::memory_order_relaxed);
    group.reserved.store(true, std::memory_order_relaxed);
    // Publishes the reset fields to the workers that attach from now on.
    group.pending.store(kOwnerReference, std::memory_order_release);
    ReleaseLock();
    return found;
}

inline bool JobScheduler::IsValidGroup(int group, int line)
{
    // The reservation flag is the owner's: checking it touches no line the
    // claimers write.
    if (group >= 0 && group < m_GroupCount && m_Groups[group].reserved.load(std::memory_order_relaxed)) [[likely]]
        return true;
    ReportInvalidGroup(line);
    return false;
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
        if (index < group.capacity)
        {
            Job& job = group.jobData[index];
            job.function = function;
            job.userData = userData;
            job.resultSlot = resultSlot;
            group.submitted = index + 1;
            if (group.submitted - group.published >= group.batchSize)
                Publish(group);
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

void JobScheduler::Publish(JobGroup& group)
{
    const int count = group.submitted - group.published;
    if (count <= 0)
        return;
    group.published = group.submitted;
    group.publishedJobs.store(group.submitted, std::memory_order_release);
    if (group.batchSize < kMaximumBatch)
        group.batchSize *= 2;
    // Sequentially consistent, paired with a sleeping worker's count and
    // look at the epoch: either it sees the new epoch or this sees it asleep.
    m_Epoch.fetch_add(1);
    WakeWorkers(count);
}

void JobScheduler::WakeWorkers(int jobs)
{
    int sleeping = m_SleepingWorkers.load();
    for (int woken = 0; woken < jobs && sleeping > 0;)
    {
        if (m_WorkerCount - sleeping >= m_ActiveWorkerLimit)
            return;
        if (m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1))
        {
            m_WorkSemaphore.Signal();
            ++woken;
            sleeping -= 1;
        }
    }
}

bool JobScheduler::ClaimJob(JobGroup& group, int slot, bool ownOnly, bool thorough, Job& job)
{
    std::atomic<uint64_t>& mine = group.ranges[slot].bounds;
    uint64_t range = mine.load(std::memory_order_relaxed);
    if (RangeNext(range) < RangeEnd(range))
    {
        // A thief may have emptied it since: then next passes end by one,
        // and the range stays empty until this claimer stores a new one.
        range = mine.fetch_add(1, std::memory_order_acquire);
        if (RangeNext(range) < RangeEnd(range))
        {
            job = group.jobData[RangeNext(range)];
            return true;
        }
    }
    if (ownOnly)
        return false;
    // Jobs being moved into another claimer's range are, for a moment, in
    // neither the fresh cursor nor any range. Finding nothing counts only
    // when no move was under way as the look passed its claimer and none
    // began since; otherwise the look is repeated (a move is a few
    // instructions long). A move that hid jobs from the look began before
    // the look saw the cursor or range it took them from, so a count read
    // after that shows it. Without workers the owner is the only claimer.
    if (m_WorkerCount == 0 || !thorough)
        return ClaimOtherJob(group, slot, job, nullptr);
    uint32_t moves[kMaximumWorkers + 1];
    for (int spin = 1;; ++spin)
    {
        if (ClaimOtherJob(group, slot, job, moves))
            return true;
        if (NoMoveSince(group, slot, moves))
            return false;
        PlatformCpuRelax();
        if ((spin & 255) == 0)
            PlatformYieldThread();
    }
}

bool JobScheduler::NoMoveSince(const JobGroup& group, int slot, const uint32_t* moves) const
{
    const int slots = m_WorkerCount + 1;
    for (int i = 0; i < slots; ++i)
        if (i != slot && ((moves[i] & 1) != 0 || group.ranges[i].moves.load(std::memory_order_acquire) != moves[i]))
            return false;
    return true;
}

bool JobScheduler::ClaimOtherJob(JobGroup& group, int slot, Job& job, uint32_t* moves)
{
    std::atomic<uint64_t>& mine = group.ranges[slot].bounds;
    // Only this claimer writes its count. It is odd from before the
    // compare-and-swap that takes the jobs (whose release publishes it to
    // whoever sees the jobs gone) until after their range is stored (the
    // release of the even count publishes the range to whoever reads it).
    std::atomic<uint32_t>& myMoves = group.ranges[slot].moves;
    const bool others = m_WorkerCount > 0;
    const int published = group.publishedJobs.load(std::memory_order_acquire);
    int fresh = group.nextFresh.load(std::memory_order_acquire);
    while (fresh < published)
    {
        const int take = published - fresh < kMaximumChunk ? published - fresh : kMaximumChunk;
        // Only a take of more than one job moves jobs into a range, and
        // only another claimer could miss them meanwhile.
        const bool move = take > 1;
        const uint32_t count = myMoves.load(std::memory_order_relaxed);
        if (move && others)
            myMoves.store(count + 1, std::memory_order_relaxed);
        const bool taken = group.nextFresh.compare_exchange_weak(fresh, fresh + take);
        if (taken)
        {
            if (move)
                mine.store(PackRange(uint32_t(fresh + 1), uint32_t(fresh + take)), std::memory_order_release);
            job = group.jobData[fresh];
        }
        if (move && others)
            myMoves.store(count + 2, std::memory_order_release);
        if (taken)
            return true;
    }

    // Nothing fresh: split another claimer's range, taking its upper half
    // (at least its last job). Thieves start at different places. The
    // count is read before the range: an even count read there comes with
    // the range its move stored.
    const int slots = m_WorkerCount + 1;
    for (int k = 1; k < slots; ++k)
    {
        const int victim = slot + k < slots ? slot + k : slot + k - slots;
        if (moves)
            moves[victim] = group.ranges[victim].moves.load(std::memory_order_acquire);
        std::atomic<uint64_t>& theirs = group.ranges[victim].bounds;
        uint64_t seen = theirs.load(std::memory_order_acquire);
        while (RangeNext(seen) < RangeEnd(seen))
        {
            const uint32_t next = RangeNext(seen), end = RangeEnd(seen);
            const uint32_t middle = next + (end - next) / 2;
            // Only a split of more than one job moves jobs into a range.
            const bool move = end - middle > 1;
            const uint32_t count = myMoves.load(std::memory_order_relaxed);
            if (move)
                myMoves.store(count + 1, std::memory_order_relaxed);
            const bool taken = theirs.compare_exchange_weak(seen, PackRange(next, middle), std::memory_order_acq_rel,
                                                            std::memory_order_acquire);
            if (taken)
            {
                if (move)
                    mine.store(PackRange(middle + 1, end), std::memory_order_release);
                job = group.jobData[middle];
            }
            if (move)
                myMoves.store(count + 2, std::memory_order_release);
            if (taken)
                return true;
        }
    }
    return false;
}

void JobScheduler::RunJob(const Job& job)
{
    int result = job.function(job.userData);
    // The result is published by the count that follows.
    if (job.resultSlot)
        *job.resultSlot = result;
}

void JobScheduler::CountFinished(JobGroup& group, int64_t& finished)
{
    if (finished == 0)
        return;
    if (group.pending.fetch_sub(finished, std::memory_order_acq_rel) == finished)
        group.doneSemaphore.Signal();
    finished = 0;
}

void JobScheduler::WaitForGroup(int groupID)
{
    if (!IsValidGroup(groupID, 351))
        return;
    JobGroup& group = m_Groups[groupID];
    Publish(group); // the jobs of the batch not full yet
    m_CurrentGroup.store(groupID, std::memory_order_relaxed);
    int64_t finished = 0;
    Job job;
    while (ClaimJob(group, 0, false, true, job))
    {
        RunJob(job);
        ++finished;
    }
    // Drop the owner's reference together with the jobs run here.
    const int64_t drop = kOwnerReference - group.published + finished;
    if (group.pending.fetch_sub(drop, std::memory_order_acq_rel) != drop)
    {
        // The last jobs run on workers and end soon, usually.
        for (int spin = 0; spin < kSpinsBeforeSleeping && group.pending.load(std::memory_order_relaxed) != 0; ++spin)
        {
            PlatformCpuRelax();
            if ((spin & 255) == 255)
                PlatformYieldThread();
        }
        group.doneSemaphore.WaitForSignal();
    }
    group.reserved.store(false, std::memory_order_relaxed);
    group.pending.store(kFree, std::memory_order_release);
}

bool JobScheduler::TryAttach(Claimer& worker, int groupID, bool thorough, Job& job)
{
    JobGroup& group = m_Groups[groupID];
    if (group.pending.load(std::memory_order_relaxed) <= 0)
        return false;
    // Sequentially consistent, paired with BeginGroup's mark and look.
    group.attachedWorkers.fetch_add(1);
    if (group.pending.load() > 0 && ClaimJob(group, worker.slot, false, thorough, job))
    {
        worker.group = groupID;
        return true;
    }
    group.attachedWorkers.fetch_sub(1, std::memory_order_release);
    return false;
}

void JobScheduler::Detach(Claimer& worker)
{
    if (worker.group < 0)
        return;
    JobGroup& group = m_Groups[worker.group];
    CountFinished(group, worker.finished);
    group.attachedWorkers.fetch_sub(1, std::memory_order_release);
    worker.group = -1;
}

bool JobScheduler::GetNextJob(Claimer& worker, bool thorough, Job& job)
{
    const int current = m_CurrentGroup.load(std::memory_order_relaxed);
    if (worker.group >= 0)
    {
        // Stay with the attached group unless the current one (the group
        // last waited on or taken from) has jobs nobody took.
        const JobGroup& currentGroup = m_Groups[current];
        const bool stay = worker.group == current || currentGroup.publishedJobs.load(std::memory_order_relaxed) <=
                                                         currentGroup.nextFresh.load(std::memory_order_relaxed);
        if (ClaimJob(m_Groups[worker.group], worker.slot, !stay, thorough, job))
            return true;
        Detach(worker);
    }
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const int g = current + i < m_GroupCount ? current + i : current + i - m_GroupCount;
        if (TryAttach(worker, g, thorough, job))
        {
            if (g != current)
                m_CurrentGroup.store(g, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

void JobScheduler::Sleep(uint32_t seenEpoch)
{
    // Spin only while no more workers are awake than there are processors
    // to spare.
    if (m_WorkerCount - m_SleepingWorkers.load(std::memory_order_relaxed) <= m_ActiveWorkerLimit)
    {
        for (int spin = 0; spin < kSpinsBeforeSleeping; ++spin)
        {
            PlatformCpuRelax();
            // Looking only every few pauses keeps the idle workers from
            // crowding the line the submitting thread writes.
            if ((spin & 7) == 7 &&
                (m_Epoch.load(std::memory_order_relaxed) != seenEpoch || m_Quit.load(std::memory_order_relaxed)))
                return;
            // With more threads than free processors, an owner may be
            // waiting for this one's processor.
            if ((spin & 255) == 255)
                PlatformYieldThread();
        }
    }
    m_SleepingWorkers.fetch_add(1);
    if (m_Epoch.load() != seenEpoch || m_Quit.load())
    {
        // Work came meanwhile: count this one out again, unless a waker has
        // already done so (its release is then on the way).
        int sleeping = m_SleepingWorkers.load(std::memory_order_relaxed);
        while (sleeping > 0)
            if (m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1))
                return;
    }
    m_WorkSemaphore.WaitForSignal();
}

void JobScheduler::RunWorker(int index)
{
    Claimer worker;
    worker.slot = 1 + index;
    Job job;
    while (!m_Quit.load(std::memory_order_acquire))
    {
        if (!GetNextJob(worker, false, job))
        {
            // The epoch before a last, thorough look: a publication after it
            // is seen, and when it finds nothing every job published before
            // has been claimed, so sleeping strands none.
            const uint32_t seen = m_Epoch.load();
            if (!GetNextJob(worker, true, job))
            {
                Sleep(seen);
                continue;
            }
        }
        RunJob(job);
        worker.finished += 1;
    }
    Detach(worker);
}

void* JobScheduler::WorkerLoop(void* start)
{
    WorkerStart* s = static_cast<WorkerStart*>(start);
    s->scheduler->RunWorker(s->index);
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
