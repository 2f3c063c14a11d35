// Command ring buffer throughput between two threads: 16- and 64-byte
// commands against boost::lockfree::spsc_queue, and 1 MB streamed blocks
// against memcpy of the same bytes.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CommandRingBuffer.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
// Moves fixed-size commands and 1 MB blocks from the benchmark thread to a consumer thread,
// through the command ring or a boost queue, with plain memcpy loops as the reference. In the
// command runs word 0 tells a command from the stop mark, which is negative, and word 1 carries a
// value the consumer adds up; the block runs put an int before each block, where 0 means stop. The
// consumer reports progress through an atomic counter that the producer polls at the end of each
// iteration, which bounds the work left over. After the timed loop the producer sends the stop
// mark and joins the consumer before the shared locals go away.
template <int N>
struct Command
{
    int32_t words[N / 4];
};

const int kCommandsPerIteration = 1 << 16;
const unsigned kRingSize = 8u << 20; // the render thread's default

void SetUpProcess()
{
    // Keeps the setup to one run per process; the ring benchmarks call it before they create a
    // ring.
    static bool s_Done = false;
    if (!s_Done)
    {
        RecordMainThreadID();
        InitializeMemory();
        s_Done = true;
    }
}

// submitEvery: commands written between two publishes (and read between two
// releases).
template <int N>
void BM_RingCommands(benchmark::State& state)
{
    SetUpProcess();
    const int submitEvery = int(state.range(0));
    CommandRingBuffer ring;
    ring.Create(CommandRingBuffer::kModeThreaded, kRingSize);
    std::atomic<int64_t> consumed{0};
    std::atomic<int64_t> checksum{0};
    std::thread consumer([&] {
        int64_t sum = 0, count = 0;
        for (;;)
        {
            // There is no polling around this read, so the loop relies on it to wait until a
            // command has been published.
            Command<N> c = ring.ReadValueType<Command<N>>();
            // Tested before counting, so the stop mark enters neither the count nor the sum.
            if (c.words[0] < 0)
                break;
            sum += c.words[1];
            // Releasing hands the space back to the writer, and the counter follows it. Its
            // release store pairs with the producer's acquire load.
            if (++count % submitEvery == 0)
            {
                ring.ReadReleaseData();
                consumed.store(count, std::memory_order_release);
            }
        }
        // The break skips the release in the loop, so the stop mark and any commands since the
        // last release are given back here.
        ring.ReadReleaseData();
        checksum = sum;
    });
    int64_t produced = 0;
    Command<N> c = {};
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerIteration; ++i)
        {
            c.words[0] = 10001;
            c.words[1] = i;
            ring.WriteValueType(c);
            // The count runs on across iterations, which keeps the publishing points in step with
            // the consumer's own count.
            if (++produced % submitEvery == 0)
                ring.WriteSubmitData();
        }
        ring.WriteSubmitData();
        // The counter moves in steps of submitEvery, so waiting for equality could hang on an
        // unfinished step. With 64, after the first 65536 commands the wait ends once 65472 are
        // reported.
        while (consumed.load(std::memory_order_acquire) < produced - submitEvery)
            std::this_thread::yield();
    }
    c.words[0] = -1;
    ring.WriteValueType(c);
    ring.WriteSubmitData();
    consumer.join();
    // Using the sum keeps the compiler from dropping the consumer's reads; it is read after the
    // join, when it is final.
    benchmark::DoNotOptimize(checksum.load());
    state.SetItemsProcessed(state.iterations() * kCommandsPerIteration);
    state.SetBytesProcessed(state.iterations() * kCommandsPerIteration * int64_t(N));
}

// The queue is static, which keeps its 8 MB of fixed storage off the stack: 524288 commands of 16
// bytes or 131072 of 64. It outlives each call, so a call must leave it empty; the stop mark is
// the last item pushed and the last popped.
template <int N>
void BM_SpscQueueCommands(benchmark::State& state)
{
    // 8 MB of commands in flight at most, like the ring.
    static boost::lockfree::spsc_queue<Command<N>, boost::lockfree::capacity<(8 << 20) / N>> s_Queue;
    std::atomic<int64_t> consumed{0};
    std::atomic<int64_t> checksum{0};
    std::thread consumer([&] {
        int64_t sum = 0, count = 0;
        Command<N> c;
        for (;;)
        {
            // Pop returns false on an empty queue, so the consumer spins without yielding.
            while (!s_Queue.pop(c))
            {
            }
            if (c.words[0] < 0)
                break;
            sum += c.words[1];
            // Progress is reported in steps of 64, which is why the producer below accepts a lag
            // of 64.
            if (++count % 64 == 0)
                consumed.store(count, std::memory_order_release);
        }
        checksum = sum;
    });
    int64_t produced = 0;
    Command<N> c = {};
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerIteration; ++i)
        {
            c.words[0] = 10001;
            c.words[1] = i;
            // Push returns false when the queue is full; retrying keeps each command, so the
            // consumer's count can catch up.
            while (!s_Queue.push(c))
            {
            }
            ++produced;
        }
        while (consumed.load(std::memory_order_acquire) < produced - 64)
            std::this_thread::yield();
    }
    c.words[0] = -1;
    while (!s_Queue.push(c))
    {
    }
    consumer.join();
    benchmark::DoNotOptimize(checksum.load());
    state.SetItemsProcessed(state.iterations() * kCommandsPerIteration);
    state.SetBytesProcessed(state.iterations() * kCommandsPerIteration * int64_t(N));
}

void BM_MemcpyBytes(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> source(bytes, 1), target(bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// memcpy of 1 MB blocks rotating through 16 MB of sources and targets, so
// that, like the ring's 8 MB, the bytes are not all in the cache.
void BM_MemcpyBytesCold(benchmark::State& state)
{
    // Must divide the 16 MB pool, or a copy near the end would run past the buffers. With 1 MB the
    // offset returns to 0 after 16 copies.
    const size_t bytes = size_t(state.range(0));
    const size_t pool = 16u << 20;
    std::vector<uint8_t> source(pool, 1), target(pool);
    size_t offset = 0;
    for (auto _ : state)
    {
        std::memcpy(target.data() + offset, source.data() + offset, bytes);
        benchmark::ClobberMemory();
        offset = (offset + bytes) % pool;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// 1 MB blocks as one in-place item each (how a data block below half the
// ring travels): the writer copies it in, publishes; the reader copies it
// out, releases.
void BM_RingInPlaceBlocks(benchmark::State& state)
{
    SetUpProcess();
    const unsigned kBlock = 1u << 20;
    CommandRingBuffer ring;
    ring.Create(CommandRingBuffer::kModeThreaded, kRingSize);
    std::vector<uint8_t> source(kBlock, 7), target(kBlock);
    std::atomic<int64_t> consumed{0};
    std::thread consumer([&] {
        int64_t count = 0;
        for (;;)
        {
            int32_t more = ring.ReadValueType<int32_t>();
            if (!more)
                break;
            // The pointer refers to the ring's own memory, so the copy has to finish before the
            // release below lets the writer reuse it. Size and alignment match the writer's call.
            std::memcpy(target.data(), ring.GetReadDataPointer(kBlock, 4), kBlock);
            ring.ReadReleaseData();
            consumed.store(++count, std::memory_order_release);
        }
        ring.ReadReleaseData();
    });
    int64_t produced = 0;
    for (auto _ : state)
    {
        // 16 MB per iteration passes through an 8 MB ring, so the writer cannot finish without
        // space released by the reader.
        for (int i = 0; i < 16; ++i)
        {
            ring.WriteValueType<int32_t>(1);
            // Reserves the block inside the ring and fills it in place. The submit must come after
            // the copy, and it publishes the int and its block together.
            std::memcpy(ring.GetWriteDataPointer(kBlock, 4), source.data(), kBlock);
            ring.WriteSubmitData();
            ++produced;
        }
        // The reader reports after each block, so equality is reachable, and the iteration ends
        // with its 16 blocks copied out.
        while (consumed.load(std::memory_order_acquire) < produced)
            std::this_thread::yield();
    }
    ring.WriteValueType<int32_t>(0);
    ring.WriteSubmitData();
    consumer.join();
    state.SetBytesProcessed(state.iterations() * 16 * int64_t(kBlock));
}

// 1 MB blocks streamed through the 8 MB ring in chunks of range(0) bytes,
// copied out by the reader into its own memory.
void BM_RingStreamedBlocks(benchmark::State& state)
{
    SetUpProcess();
    const unsigned chunk = unsigned(state.range(0));
    const unsigned kBlock = 1u << 20;
    CommandRingBuffer ring;
    ring.Create(CommandRingBuffer::kModeThreaded, kRingSize);
    std::vector<uint8_t> source(kBlock, 7), target(kBlock);
    std::atomic<int64_t> consumed{0};
    std::thread consumer([&] {
        int64_t count = 0;
        for (;;)
        {
            int32_t more = ring.ReadValueType<int32_t>();
            if (!more)
                break;
            // Size, alignment and chunk must equal those of the writer's call. Neither loop
            // submits or releases around the streaming calls, so progress depends on those calls
            // publishing and releasing the chunks themselves.
            ring.ReadStreamingData(target.data(), kBlock, 4, chunk);
            consumed.store(++count, std::memory_order_release);
        }
        ring.ReadReleaseData();
    });
    int64_t produced = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 16; ++i)
        {
            ring.WriteValueType<int32_t>(1);
            ring.WriteStreamingData(source.data(), kBlock, 4, chunk);
            ++produced;
        }
        while (consumed.load(std::memory_order_acquire) < produced)
            std::this_thread::yield();
    }
    // The last int is not followed by a streamed block, so it needs its own submit to reach the
    // reader.
    ring.WriteValueType<int32_t>(0);
    ring.WriteSubmitData();
    consumer.join();
    state.SetBytesProcessed(state.iterations() * 16 * int64_t(kBlock));
}
} // namespace

BENCHMARK(BM_RingCommands<16>)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK(BM_SpscQueueCommands<16>)->UseRealTime();
// The first two sizes, 65536 * 16 = 1 MB and 65536 * 64 = 4 MB, are the bytes that one iteration
// of the command runs moves.
BENCHMARK(BM_MemcpyBytes)->Arg(kCommandsPerIteration * 16)->Arg(kCommandsPerIteration * 64)->Arg(1 << 20);
BENCHMARK(BM_RingCommands<64>)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK(BM_SpscQueueCommands<64>)->UseRealTime();
BENCHMARK(BM_MemcpyBytesCold)->Arg(1 << 20);
BENCHMARK(BM_RingInPlaceBlocks)->UseRealTime();
// A 1 MB block travels as 256 chunks of 4096 bytes or 16 chunks of 65536, which shows the cost of
// handing over more often.
BENCHMARK(BM_RingStreamedBlocks)->Arg(4096)->Arg(65536)->UseRealTime();

BENCHMARK_MAIN();
