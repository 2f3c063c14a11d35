// Job scheduler: overhead per empty job and scaling of a parallel sum,
// against TBB (parallel_for with one task per job, and task_group).

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
// Compares the cost of submitting and finishing jobs, and the speed-up of a sliced sum, between
// the job scheduler and TBB at equal thread counts. Each scheduler run performs the process setup,
// creates its own scheduler outside the timed loop, and then opens a group, submits the announced
// number of jobs and waits for it in each iteration. The TBB runs cap the parallelism for their
// duration instead. Both sums read one shared array and use the same slice function, so they
// differ in how the work is handed out.
const int kEmptyJobs = 4096;

void SetUpProcess()
{
    // Lets each scheduler benchmark call the setup without repeating it. The flag is not
    // synchronised, so calls must not overlap. It has to run before a scheduler is created.
    static bool s_Done = false;
    if (!s_Done)
    {
        RecordMainThreadID();
        InitializeMemory();
        s_Done = true;
    }
}

int EmptyJob(void*)
{
    return 0;
}

int Processors()
{
    return int(std::thread::hardware_concurrency());
}

// range(0): threads taking part (the caller plus range(0) - 1 workers).
void BM_JobSchedulerEmptyJobs(benchmark::State& state)
{
    SetUpProcess();
    // With range(0) = 1 there are no workers, and the jobs are left to the calling thread.
    JobScheduler scheduler(16, int(state.range(0)) - 1);
    for (auto _ : state)
    {
        // The group is opened with its job count, which must match the number of submissions
        // below.
        int group = scheduler.BeginGroup(kEmptyJobs);
        for (int i = 0; i < kEmptyJobs; ++i)
            scheduler.SubmitJob(group, &EmptyJob, nullptr, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_TbbParallelForEmptyTasks(benchmark::State& state)
{
    // The limit holds while this object lives and includes the calling thread, so range(0) means
    // the same as for the scheduler.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    for (auto _ : state)
    {
        // Grain size 1 with the simple partitioner splits down to single indices, giving 4096
        // tasks. The default partitioner could join indices and hide the cost per task.
        tbb::parallel_for(
            tbb::blocked_range<int>(0, kEmptyJobs, 1), [](const tbb::blocked_range<int>& r) { benchmark::DoNotOptimize(r.begin()); },
            tbb::simple_partitioner());
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_TbbTaskGroupEmptyTasks(benchmark::State& state)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    for (auto _ : state)
    {
        // Created in each iteration, so its setup is timed just as BeginGroup is. It must be
        // waited for before it is destroyed.
        tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// Many small groups, as a frame's systems submit them: 16 empty jobs per
// group, so the fixed cost of a group (reserving, waking, waiting) shows.
const int kSmallGroupJobs = 16;

void BM_JobSchedulerSmallGroups(benchmark::State& state)
{
    SetUpProcess();
    JobScheduler scheduler(16, int(state.range(0)) - 1);
    for (auto _ : state)
    {
        int group = scheduler.BeginGroup(kSmallGroupJobs);
        for (int i = 0; i < kSmallGroupJobs; ++i)
            scheduler.SubmitJob(group, &EmptyJob, nullptr, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * kSmallGroupJobs);
}

void BM_TbbTaskGroupSmallGroups(benchmark::State& state)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kSmallGroupJobs; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kSmallGroupJobs);
}

// Sum of 16 M ints in 256 slices.
const int kValues = 1 << 24;
// 2^24 / 256 = 65536 values per slice with no remainder, so the slices cover the whole array.
const int kSlices = 256;

std::vector<int32_t>& Values()
{
    static std::vector<int32_t> s_Values = [] {
        std::vector<int32_t> v(kValues);
        // The product wraps modulo 2^32 and the shift keeps its top byte, giving values from 0 to
        // 255: i = 1 gives 158, i = 2 gives 60.
        for (int i = 0; i < kValues; ++i)
            v[i] = (i * 2654435761u) >> 24;
        return v;
    }();
    return s_Values;
}

// Input and result of one job. One job writes a given record and the submitter reads its sum after
// the wait, so no lock is needed.
struct Slice
{
    const int32_t* values;
    int count;
    int64_t sum;
};

int SumSlice(void* data)
{
    Slice* s = static_cast<Slice*>(data);
    // Summed in a local and stored once. Neighbouring records can share a cache line, and writing
    // each step to them would make the threads contend for it.
    int64_t sum = 0;
    for (int i = 0; i < s->count; ++i)
        sum += s->values[i];
    s->sum = sum;
    return 0;
}

void BM_JobSchedulerParallelSum(benchmark::State& state)
{
    SetUpProcess();
    JobScheduler scheduler(16, int(state.range(0)) - 1);
    const std::vector<int32_t>& values = Values();
    // Jobs hold pointers to these elements, so the vector must not be resized while a group is
    // running.
    std::vector<Slice> slices(kSlices);
    const int per = kValues / kSlices;
    for (auto _ : state)
    {
        int group = scheduler.BeginGroup(kSlices);
        for (int s = 0; s < kSlices; ++s)
        {
            slices[s] = {values.data() + s * per, per, 0};
            scheduler.SubmitJob(group, &SumSlice, &slices[s], nullptr);
        }
        // Must come before the sums are read; until then jobs may still be writing them.
        scheduler.WaitForGroup(group);
        // Needs 64 bits: 2^24 values of up to 255 can add up to more than 2^31.
        int64_t total = 0;
        for (const Slice& s : slices)
            total += s.sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValues) * 4);
}

void BM_TbbParallelSum(benchmark::State& state)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    const std::vector<int32_t>& values = Values();
    std::vector<Slice> slices(kSlices);
    const int per = kValues / kSlices;
    for (auto _ : state)
    {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, kSlices, 1),
            [&](const tbb::blocked_range<int>& r) {
                for (int s = r.begin(); s < r.end(); ++s)
                {
                    slices[s] = {values.data() + s * per, per, 0};
                    SumSlice(&slices[s]);
                }
            },
            tbb::simple_partitioner());
        int64_t total = 0;
        for (const Slice& s : slices)
            total += s.sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValues) * 4);
}

void ThreadCounts(benchmark::internal::Benchmark* b)
{
    // Doubles from 1, so 12 processors give runs with 1, 2, 4 and 8 threads, and 12 itself is not
    // run.
    for (int t = 1; t <= Processors(); t *= 2)
        b->Arg(t);
}
} // namespace

// Wall time is what counts here: CPU time is by default taken from the benchmark's own thread and
// would leave out work done by the others.
BENCHMARK(BM_JobSchedulerEmptyJobs)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_TbbParallelForEmptyTasks)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_TbbTaskGroupEmptyTasks)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_JobSchedulerSmallGroups)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_TbbTaskGroupSmallGroups)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_JobSchedulerParallelSum)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_TbbParallelSum)->Apply(ThreadCounts)->UseRealTime();

BENCHMARK_MAIN();
