#include <atomic>
#include <chrono>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Threads/Tests/LogCapture.h"

namespace
{
struct RangeSum
{
    int first, count;
};

int SumRange(void* data)
{
    const RangeSum* r = static_cast<const RangeSum*>(data);
    long long sum = 0;
    for (int i = 0; i < r->count; ++i)
        sum += r->first + i;
    return int(sum % 1000003);
}

int ExpectedSum(int first, int count)
{
    long long sum = 0;
    for (int i = 0; i < count; ++i)
        sum += first + i;
    return int(sum % 1000003);
}

int Twice(void* data)
{
    return 2 * *static_cast<int*>(data);
}
} // namespace

TEST(JobScheduler, WorkerCountIsProcessorsMinusOneAtMost128)
{
    const int cases[][2] = {{200, 128}, {129, 128}, {128, 127}, {8, 7}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(JobScheduler::WorkerCountForProcessors(c[0]), c[1]) << c[0] << " processors";
}

TEST(JobScheduler, GlobalSchedulerLifecycle)
{
    EXPECT_EQ(GetJobScheduler(), nullptr);
    CreateJobScheduler();
    ASSERT_NE(GetJobScheduler(), nullptr);
    EXPECT_EQ(GetJobScheduler()->GetGroupCount(), 16);
    EXPECT_EQ(GetJobScheduler()->GetWorkerCount(),
              JobScheduler::WorkerCountForProcessors(int(std::thread::hardware_concurrency())));
    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler(), nullptr);
}

namespace
{
struct NameProbe
{
    std::atomic<bool> ran{false};
    std::string name;
};
int RecordThreadName(void* data)
{
    NameProbe* p = static_cast<NameProbe*>(data);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    p->name = name;
    p->ran.store(true);
    return 0;
}
} // namespace

TEST(JobScheduler, WorkersAreNamedKavioWorker)
{
    JobScheduler scheduler(16, 2);
    NameProbe probe;
    int group = scheduler.BeginGroup(1);
    ASSERT_TRUE(scheduler.SubmitJob(group, &RecordThreadName, &probe, nullptr));
    // A worker takes the job while the owner has not started waiting yet.
    for (int i = 0; i < 10000 && !probe.ran.load(); ++i)
        Thread::Sleep(0.001);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(probe.name, "KavioWorker");
}

// 10,000 jobs spread over 16 groups that are all in flight at once.
TEST(JobScheduler, TenThousandJobsInSixteenGroupsGiveTheRightSums)
{
    for (int workers : {0, 1, 3})
    {
        JobScheduler scheduler(16, workers);
        const int kJobs = 10000, kGroups = 16;
        std::vector<RangeSum> ranges(kJobs);
        std::vector<int> results(kJobs, -1);
        int groups[kGroups];
        for (int g = 0; g < kGroups; ++g)
        {
            groups[g] = scheduler.BeginGroup(kJobs / kGroups + 1);
            ASSERT_GE(groups[g], 0);
        }
        for (int j = 0; j < kJobs; ++j)
        {
            ranges[j] = {j * 7, 1 + j % 97};
            ASSERT_TRUE(scheduler.SubmitJob(groups[j % kGroups], &SumRange, &ranges[j], &results[j]));
        }
        for (int g = 0; g < kGroups; ++g)
            scheduler.WaitForGroup(groups[g]);
        for (int j = 0; j < kJobs; ++j)
            ASSERT_EQ(results[j], ExpectedSum(j * 7, 1 + j % 97)) << "job " << j << ", " << workers << " workers";
    }
}

TEST(JobScheduler, SeventeenthGroupIsRefusedAndItsJobsStillRun)
{
    LogCapture log;
    JobScheduler scheduler(16, 2);
    int groups[16];
    for (int g = 0; g < 16; ++g)
        groups[g] = scheduler.BeginGroup(4);
    EXPECT_EQ(scheduler.BeginGroup(4), -1);
    EXPECT_EQ(log.Count("JobScheduler: too many job groups"), 1);

    // The caller ignores the failure: its job is reported, not lost.
    int value = 21, result = 0;
    EXPECT_FALSE(scheduler.SubmitJob(-1, &Twice, &value, &result));
    EXPECT_EQ(result, 42);
    scheduler.WaitForGroup(-1);
    EXPECT_EQ(log.Count("Invalid job group ID"), 2);

    for (int g = 0; g < 16; ++g)
        scheduler.WaitForGroup(groups[g]);
    // Every group is free again.
    for (int g = 0; g < 16; ++g)
        EXPECT_GE(groups[g] = scheduler.BeginGroup(0), 0);
    for (int g = 0; g < 16; ++g)
        scheduler.WaitForGroup(groups[g]);
}

TEST(JobScheduler, MisusedGroupsAreReportedWithoutCorruptingThem)
{
    LogCapture log;
    JobScheduler scheduler(16, 2);
    int value = 5, result = 0;
    // Never begun, and out of range.
    EXPECT_FALSE(scheduler.SubmitJob(3, &Twice, &value, &result));
    EXPECT_EQ(result, 10);
    scheduler.WaitForGroup(3);
    scheduler.WaitForGroup(16);
    EXPECT_EQ(log.Count("Invalid job group ID"), 3);

    // More jobs than the group was begun with: the extra one runs at once.
    int group = scheduler.BeginGroup(2);
    int values[3] = {1, 2, 3}, results[3] = {};
    EXPECT_TRUE(scheduler.SubmitJob(group, &Twice, &values[0], &results[0]));
    EXPECT_TRUE(scheduler.SubmitJob(group, &Twice, &values[1], &results[1]));
    EXPECT_FALSE(scheduler.SubmitJob(group, &Twice, &values[2], &results[2]));
    EXPECT_EQ(results[2], 6);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(results[0], 2);
    EXPECT_EQ(results[1], 4);
    EXPECT_EQ(log.Count("JobScheduler: more jobs submitted than the group was begun with"), 1);

    // A group waited for twice: the second wait is refused, the group stays free.
    scheduler.WaitForGroup(group);
    for (int g = 0; g < 16; ++g)
        EXPECT_GE(scheduler.BeginGroup(1), 0);
}

namespace
{
struct OrderProbe
{
    std::vector<int>* order;
    int index;
};
int RecordOrder(void* data)
{
    OrderProbe* p = static_cast<OrderProbe*>(data);
    p->order->push_back(p->index);
    return p->index;
}
} // namespace

TEST(JobScheduler, WithoutWorkersJobsRunInsideSubmitInOrder)
{
    JobScheduler scheduler(16, 0);
    std::vector<int> order;
    OrderProbe probes[5];
    int results[5] = {};
    int group = scheduler.BeginGroup(5);
    for (int i = 0; i < 5; ++i)
    {
        probes[i] = {&order, i};
        ASSERT_TRUE(scheduler.SubmitJob(group, &RecordOrder, &probes[i], &results[i]));
        EXPECT_EQ(results[i], i); // stored at once
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    scheduler.WaitForGroup(group);
}

TEST(JobScheduler, EmptyGroupWaitReturnsAtOnce)
{
    JobScheduler scheduler(16, 2);
    for (int round = 0; round < 100; ++round)
    {
        int group = scheduler.BeginGroup(0);
        ASSERT_GE(group, 0);
        scheduler.WaitForGroup(group);
    }
}

// Several owners at once, each with its own groups, groups reused quickly
// while workers may still be attached to them.
TEST(JobScheduler, ConcurrentOwnersReuseGroups)
{
    JobScheduler scheduler(16, 3);
    std::atomic<int> failures{0};
    auto owner = [&](int seed) {
        std::vector<RangeSum> ranges(64);
        std::vector<int> results(64);
        for (int round = 0; round < 200; ++round)
        {
            int group = scheduler.BeginGroup(64);
            if (group < 0)
            {
                failures.fetch_add(1);
                continue;
            }
            int jobs = 1 + (round * 7 + seed) % 64;
            for (int j = 0; j < jobs; ++j)
            {
                ranges[j] = {round + j + seed, 1 + j % 13};
                results[j] = -1;
                scheduler.SubmitJob(group, &SumRange, &ranges[j], &results[j]);
            }
            scheduler.WaitForGroup(group);
            for (int j = 0; j < jobs; ++j)
                if (results[j] != ExpectedSum(round + j + seed, 1 + j % 13))
                    failures.fetch_add(1);
        }
    };
    std::thread a(owner, 1), b(owner, 2), c(owner, 3);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
}

namespace
{
// A job that counts its runs and stores its index as its result; its length
// varies so that claimers run dry at different times and split each other's
// ranges.
struct CountedJob
{
    std::atomic<int> runs{0};
    int index = 0;
};
int RunCounted(void* data)
{
    CountedJob* job = static_cast<CountedJob*>(data);
    volatile int spin = 0;
    for (int i = 0; i < (job->index * 37) % 211; ++i)
        spin = spin + i;
    job->runs.fetch_add(1, std::memory_order_relaxed);
    return job->index;
}

// Runs every job of one group of `count` jobs and checks each ran once.
void ExpectEachRunsOnce(JobScheduler& scheduler, int count, const char* what)
{
    std::vector<CountedJob> jobs(static_cast<size_t>(count));
    std::vector<int> results(static_cast<size_t>(count), -1);
    int group = scheduler.BeginGroup(count);
    ASSERT_GE(group, 0) << what;
    for (int i = 0; i < count; ++i)
    {
        jobs[size_t(i)].index = i;
        ASSERT_TRUE(scheduler.SubmitJob(group, &RunCounted, &jobs[size_t(i)], &results[size_t(i)]));
    }
    scheduler.WaitForGroup(group);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(jobs[size_t(i)].runs.load(), 1) << what << ": job " << i << " of " << count;
        ASSERT_EQ(results[size_t(i)], i) << what << ": job " << i << " of " << count;
    }
}
} // namespace

// Group sizes around the publication batches (1, 2, 4, ..., 32) and the
// claimers' chunks; worker counts from one to more than the machine has.
TEST(JobScheduler, EveryJobRunsExactlyOnce)
{
    const int sizes[] = {1, 2, 3, 31, 32, 33, 63, 64, 65, 257, 5000};
    for (int workers : {1, 2, 7, 24})
    {
        JobScheduler scheduler(16, workers);
        for (int round = 0; round < 3; ++round)
            for (int size : sizes)
                ExpectEachRunsOnce(scheduler, size, ("workers " + std::to_string(workers)).c_str());
    }
}

namespace
{
// Job 1 of the group holds its claimer until every other job has run, so
// the jobs its claimer took with it must be taken over by the others.
struct HeldJobs
{
    int count = 0;
    std::atomic<int> done{0};
    std::atomic<bool> timedOut{false};
};
struct HeldJob
{
    HeldJobs* all;
    int index;
};
int RunHeld(void* data)
{
    HeldJob* job = static_cast<HeldJob*>(data);
    if (job->index == 1)
    {
        // A deadline only so that a fault fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (job->all->done.load() < job->all->count - 1)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                job->all->timedOut.store(true);
                break;
            }
            Thread::Sleep(0.001);
        }
    }
    job->all->done.fetch_add(1);
    return 0;
}
} // namespace

TEST(JobScheduler, JobsTakenWithALongJobAreRunByOthers)
{
    for (int workers : {1, 3})
    {
        JobScheduler scheduler(16, workers);
        for (int round = 0; round < 20; ++round)
        {
            HeldJobs all;
            all.count = 40;
            std::vector<HeldJob> jobs(size_t(all.count));
            int group = scheduler.BeginGroup(all.count);
            for (int i = 0; i < all.count; ++i)
            {
                jobs[size_t(i)] = {&all, i};
                scheduler.SubmitJob(group, &RunHeld, &jobs[size_t(i)], nullptr);
            }
            scheduler.WaitForGroup(group);
            ASSERT_FALSE(all.timedOut.load()) << workers << " workers, round " << round;
            ASSERT_EQ(all.done.load(), all.count);
        }
    }
}

namespace
{
// A job that begins a group of its own, fills it and waits for it.
struct OuterJob
{
    JobScheduler* scheduler;
    std::vector<CountedJob>* inner;
    int first, count;
};
int RunOuter(void* data)
{
    OuterJob* job = static_cast<OuterJob*>(data);
    int group = job->scheduler->BeginGroup(job->count);
    for (int i = 0; i < job->count; ++i)
        job->scheduler->SubmitJob(group, &RunCounted, &(*job->inner)[size_t(job->first + i)], nullptr);
    job->scheduler->WaitForGroup(group);
    // Every job of its group has run by now.
    for (int i = 0; i < job->count; ++i)
        if ((*job->inner)[size_t(job->first + i)].runs.load() != 1)
            return -1;
    return 1;
}
} // namespace

TEST(JobScheduler, JobsWaitForGroupsOfTheirOwn)
{
    for (int workers : {0, 1, 3})
    {
        JobScheduler scheduler(16, workers);
        for (int round = 0; round < 10; ++round)
        {
            const int kOuter = 8, kInner = 70;
            std::vector<CountedJob> inner(size_t(kOuter * kInner));
            for (int i = 0; i < kOuter * kInner; ++i)
                inner[size_t(i)].index = i;
            OuterJob outer[kOuter];
            int results[kOuter] = {};
            int group = scheduler.BeginGroup(kOuter);
            for (int j = 0; j < kOuter; ++j)
            {
                outer[j] = {&scheduler, &inner, j * kInner, kInner};
                scheduler.SubmitJob(group, &RunOuter, &outer[j], &results[j]);
            }
            scheduler.WaitForGroup(group);
            for (int j = 0; j < kOuter; ++j)
                ASSERT_EQ(results[j], 1) << workers << " workers, outer job " << j;
            for (int i = 0; i < kOuter * kInner; ++i)
                ASSERT_EQ(inner[size_t(i)].runs.load(), 1) << workers << " workers, inner job " << i;
        }
    }
}

// Four owners keep four groups each in flight at once (all sixteen in use),
// submitting to them in turn and waiting for them in a different order.
TEST(JobScheduler, SixteenGroupsOfFourOwnersAtOnce)
{
    JobScheduler scheduler(16, 3);
    std::atomic<int> failures{0};
    auto owner = [&](int seed) {
        const int kGroups = 4, kJobs = 300;
        std::vector<CountedJob> jobs(size_t(kGroups * kJobs));
        for (int round = 0; round < 30; ++round)
        {
            int groups[kGroups];
            for (int g = 0; g < kGroups; ++g)
                if ((groups[g] = scheduler.BeginGroup(kJobs)) < 0)
                    failures.fetch_add(1);
            for (CountedJob& job : jobs)
                job.runs.store(0);
            const int count = 1 + (round * 53 + seed * 17) % kJobs;
            for (int j = 0; j < count; ++j)
                for (int g = 0; g < kGroups; ++g)
                {
                    jobs[size_t(g * kJobs + j)].index = j;
                    scheduler.SubmitJob(groups[g], &RunCounted, &jobs[size_t(g * kJobs + j)], nullptr);
                }
            for (int g = kGroups - 1; g >= 0; --g)
                scheduler.WaitForGroup(groups[g]);
            for (int g = 0; g < kGroups; ++g)
                for (int j = 0; j < kJobs; ++j)
                    if (jobs[size_t(g * kJobs + j)].runs.load() != (j < count ? 1 : 0))
                        failures.fetch_add(1);
        }
    };
    std::thread a(owner, 1), b(owner, 2), c(owner, 3), d(owner, 4);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(failures.load(), 0);
}

// Groups nobody waited for when the scheduler goes: their jobs, published
// or still in the owner's unfinished batch, run once before it is gone.
TEST(JobScheduler, DestroyingRunsTheJobsOfGroupsNotWaitedFor)
{
    for (int workers : {1, 3})
    {
        const int kGroups = 3;
        const int sizes[kGroups] = {1, 45, 1000};
        std::vector<CountedJob> jobs[kGroups];
        std::vector<int> results[kGroups];
        {
            JobScheduler scheduler(16, workers);
            for (int g = 0; g < kGroups; ++g)
            {
                jobs[g] = std::vector<CountedJob>(size_t(sizes[g]));
                results[g].assign(size_t(sizes[g]), -1);
                int group = scheduler.BeginGroup(sizes[g]);
                for (int i = 0; i < sizes[g]; ++i)
                {
                    jobs[g][size_t(i)].index = i;
                    scheduler.SubmitJob(group, &RunCounted, &jobs[g][size_t(i)], &results[g][size_t(i)]);
                }
            }
        }
        for (int g = 0; g < kGroups; ++g)
            for (int i = 0; i < sizes[g]; ++i)
            {
                ASSERT_EQ(jobs[g][size_t(i)].runs.load(), 1) << workers << " workers, group " << g << ", job " << i;
                ASSERT_EQ(results[g][size_t(i)], i);
            }
    }
}
