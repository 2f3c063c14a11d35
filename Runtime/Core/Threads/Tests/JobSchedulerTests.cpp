#include <atomic>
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
