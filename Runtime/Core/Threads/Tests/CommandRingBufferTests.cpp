#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Threads/CommandRingBuffer.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/Tests/LogCapture.h"

namespace
{
double ThreadProcessorSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint64_t MonotonicNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}
} // namespace

// A write that exactly reaches the end stays; one byte more wraps to 0, and
// the reader asking for the same sizes wraps at the same point.
TEST(CommandRingBuffer, WrapDecisionIsTakenFromRequestSizes)
{
    struct Case
    {
        unsigned size;
        unsigned expectedOffset;
        int expectedLap;
    } cases[] = {{48, 80, 0}, {49, 0, 1}, {45, 80, 0}, {52, 0, 1}};
    for (const Case& c : cases)
    {
        // 80 of 128 bytes used and released: 48 more reach the end exactly.
        CommandRingBuffer ring;
        ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 128));
        const uint8_t* data = ring.GetData();
        EXPECT_EQ(ring.GetWriteDataPointer(80, 4), data);
        ring.WriteSubmitData();
        EXPECT_EQ(ring.GetReadDataPointer(80, 4), data);
        ring.ReadReleaseData();
        uint8_t* w = static_cast<uint8_t*>(ring.GetWriteDataPointer(c.size, 4));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(unsigned(w - data), c.expectedOffset) << c.size;
        std::memset(w, 0x5A, c.size);
        ring.WriteSubmitData();
        const uint8_t* r = static_cast<const uint8_t*>(ring.GetReadDataPointer(c.size, 4));
        EXPECT_EQ(r, w) << c.size;
        ring.ReadReleaseData();
        // A lap change on each side takes the lock twice (handler, publish).
        EXPECT_EQ(ring.GetLockCount(), c.expectedLap * 4) << c.size;
    }
}

// Within a lap neither side locks, even when it catches up with the other
// and refreshes its limit; a wrap costs the overflow handler's lock and the
// lap-changing publish, on each side.
TEST(CommandRingBuffer, LockOnlyWhenChangingLap)
{
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 1024));
    for (int i = 0; i < 200; ++i)
    {
        ring.WriteValueType<int32_t>(i);
        if (i % 3 == 0)
            ring.WriteSubmitData();
    }
    ring.WriteSubmitData();
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(ring.ReadValueType<int32_t>(), i);
        if (i % 5 == 0)
            ring.ReadReleaseData();
    }
    ring.ReadReleaseData();
    EXPECT_EQ(ring.GetLockCount(), 0);

    // 800 bytes used: 256 more wrap. Writer: overflow handler, then publish.
    ASSERT_NE(ring.GetWriteDataPointer(256, 4), nullptr);
    EXPECT_EQ(ring.GetLockCount(), 1);
    ring.WriteSubmitData();
    EXPECT_EQ(ring.GetLockCount(), 2);
    ring.WriteValueType<int32_t>(7);
    ring.WriteSubmitData(); // same lap again
    EXPECT_EQ(ring.GetLockCount(), 2);
    // Reader: the same two.
    ASSERT_EQ(ring.GetReadDataPointer(256, 4), ring.GetData());
    EXPECT_EQ(ring.GetLockCount(), 3);
    ring.ReadReleaseData();
    EXPECT_EQ(ring.GetLockCount(), 4);
    EXPECT_EQ(ring.ReadValueType<int32_t>(), 7);
    ring.ReadReleaseData();
    EXPECT_EQ(ring.GetLockCount(), 4);
}

TEST(CommandRingBuffer, ReaderBlocksUntilSubmit)
{
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 256));
    std::atomic<bool> started{false}, done{false};
    int32_t got = 0;
    std::thread reader([&] {
        started = true;
        got = ring.ReadValueType<int32_t>();
        ring.ReadReleaseData();
        done = true;
    });
    ring.WriteValueType<int32_t>(77);
    while (!started.load())
        Thread::Sleep(0.001);
    Thread::Sleep(0.03);
    EXPECT_FALSE(done.load()); // written but not submitted
    ring.WriteSubmitData();
    reader.join();
    EXPECT_EQ(got, 77);
    EXPECT_EQ(ring.GetWriteWaitTime(), 0.0);
}

// A reader that finds the ring empty for longer than its short spin sleeps
// on its semaphore (its thread uses almost no processor time meanwhile and
// the wait is counted as the reader's wait) and is woken by the publish
// itself, not by a poll: it has the command a moment after WriteSubmitData.
TEST(CommandRingBuffer, ReaderSleepsOnAnEmptyRingAndWakesAtThePublish)
{
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 4096));
    const int kRounds = 9;
    const double kEmptySeconds = 0.04;
    std::atomic<int> waiting{0};
    std::atomic<uint64_t> published{0};
    std::vector<double> wakeSeconds, processorSeconds;
    std::thread reader([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            const double processorBefore = ThreadProcessorSeconds();
            waiting = round + 1;
            const int32_t value = ring.ReadValueType<int32_t>();
            const uint64_t now = MonotonicNanoseconds();
            ring.ReadReleaseData();
            processorSeconds.push_back(ThreadProcessorSeconds() - processorBefore);
            wakeSeconds.push_back(double(now - published.load()) * 1e-9);
            EXPECT_EQ(value, round);
        }
    });
    for (int round = 0; round < kRounds; ++round)
    {
        while (waiting.load() != round + 1)
            Thread::Sleep(0.001);
        Thread::Sleep(kEmptySeconds);
        ring.WriteValueType<int32_t>(round);
        published = MonotonicNanoseconds();
        ring.WriteSubmitData();
    }
    reader.join();
    ASSERT_EQ(wakeSeconds.size(), size_t(kRounds));
    std::sort(wakeSeconds.begin(), wakeSeconds.end());
    std::sort(processorSeconds.begin(), processorSeconds.end());
    // Spinning through the empty time would cost all of it; sleeping costs
    // the spin and the wake-up.
    EXPECT_LT(processorSeconds[kRounds / 2], kEmptySeconds / 10) << "the reader spun instead of sleeping";
    EXPECT_GT(ring.GetReadWaitTime(), kRounds * kEmptySeconds * 0.8);
    // Woken by the publish: the median wake-up is far below the empty time,
    // even on a loaded machine.
    EXPECT_LT(wakeSeconds[kRounds / 2], kEmptySeconds / 4);
    EXPECT_EQ(ring.GetWriteWaitTime(), 0.0);
}

TEST(CommandRingBuffer, WriterOneLapAheadBlocksUntilRelease)
{
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 64));
    std::memset(ring.GetWriteDataPointer(64, 4), 1, 64); // exactly full
    ring.WriteSubmitData();
    std::atomic<bool> started{false}, done{false};
    std::thread writer([&] {
        started = true;
        ring.WriteValueType<int32_t>(9); // wraps onto unreleased bytes
        ring.WriteSubmitData();
        done = true;
    });
    EXPECT_NE(ring.GetReadDataPointer(64, 4), nullptr);
    while (!started.load())
        Thread::Sleep(0.001);
    Thread::Sleep(0.03);
    EXPECT_FALSE(done.load()); // read, but not released
    ring.ReadReleaseData();
    writer.join();
    EXPECT_EQ(ring.ReadValueType<int32_t>(), 9);
}

TEST(CommandRingBuffer, GrowableBufferGrowsByStepOrRequest)
{
    CommandRingBuffer buffer;
    ASSERT_TRUE(buffer.Create(CommandRingBuffer::kModeGrowable, 0));
    EXPECT_EQ(buffer.GetCurrentSize(), 0u);
    buffer.WriteValueType<int32_t>(1);
    EXPECT_EQ(buffer.GetSize(), 8192u);
    EXPECT_EQ(buffer.GetCurrentSize(), 4u);
    std::memset(buffer.GetWriteDataPointer(8188, 4), 2, 8188); // exactly full
    EXPECT_EQ(buffer.GetSize(), 8192u);
    std::memset(buffer.GetWriteDataPointer(10000, 4), 3, 10000);
    EXPECT_EQ(buffer.GetSize(), 8192u + 10000u);
    EXPECT_EQ(buffer.GetCurrentSize(), 18192u);

    // What was recorded reads back on the same thread; past it is refused.
    LogCapture log;
    EXPECT_EQ(buffer.ReadValueType<int32_t>(), 1);
    EXPECT_EQ(static_cast<const uint8_t*>(buffer.GetReadDataPointer(8188, 4))[8187], 2);
    EXPECT_EQ(static_cast<const uint8_t*>(buffer.GetReadDataPointer(10000, 4))[9999], 3);
    EXPECT_EQ(buffer.GetReadDataPointer(4, 4), nullptr);
    EXPECT_EQ(log.Count("CommandRingBuffer: read past the recorded data"), 1);

    buffer.ResetGrowable();
    EXPECT_EQ(buffer.GetCurrentSize(), 0u);
    EXPECT_EQ(buffer.GetSize(), 18192u);
}

TEST(CommandRingBuffer, ReadOnlyViewNeverBlocksNorWrapsAndRefusesPastItsEnd)
{
    LogCapture log;
    int32_t recorded[4] = {10, 20, 30, 40};
    CommandRingBuffer view;
    view.CreateReadOnly(recorded, sizeof(recorded));
    for (int32_t v : recorded)
        EXPECT_EQ(view.ReadValueType<int32_t>(), v);
    EXPECT_EQ(view.GetLockCount(), 0);
    EXPECT_EQ(view.ReadValueType<int32_t>(), 0); // past the end: zero, reported
    EXPECT_EQ(log.Count("CommandRingBuffer: read past the end of a read-only buffer"), 1);
    EXPECT_EQ(view.GetWriteDataPointer(4, 4), nullptr);
    EXPECT_EQ(log.Count("CommandRingBuffer: write into a read-only buffer"), 1);
    view.Destroy(); // the memory is not the view's
    EXPECT_EQ(recorded[3], 40);
}

TEST(CommandRingBuffer, StreamedBlockOfZeroBytesIsOnlyTheSizeWord)
{
    CommandRingBuffer buffer;
    ASSERT_TRUE(buffer.Create(CommandRingBuffer::kModeGrowable, 0));
    buffer.WriteStreamingData(nullptr, 0, 4, 4096);
    EXPECT_EQ(buffer.GetCurrentSize(), 4u);

    // Layout of a non-empty block: size, then per chunk the bytes at the
    // alignment and a 1234 marker.
    buffer.ResetGrowable();
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    buffer.WriteStreamingData(bytes, 10, 8, 6);
    const uint8_t* d = buffer.GetData();
    int32_t word;
    std::memcpy(&word, d, 4);
    EXPECT_EQ(word, 10);
    EXPECT_EQ(0, std::memcmp(d + 8, bytes, 6)); // chunk 1 at 8, 8 bytes long
    std::memcpy(&word, d + 16, 4);
    EXPECT_EQ(word, 1234);
    EXPECT_EQ(0, std::memcmp(d + 24, bytes + 6, 4)); // chunk 2 at 24
    std::memcpy(&word, d + 32, 4);
    EXPECT_EQ(word, 1234);
    EXPECT_EQ(buffer.GetCurrentSize(), 36u);

    uint8_t back[10] = {};
    buffer.ReadStreamingData(back, 10, 8, 6);
    EXPECT_EQ(0, std::memcmp(back, bytes, 10));
}

TEST(CommandRingBuffer, RequestLargerThanTheRingIsRefusedOnBothSides)
{
    LogCapture log;
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 64));
    EXPECT_EQ(ring.GetWriteDataPointer(65, 4), nullptr);
    EXPECT_EQ(ring.GetWriteDataPointer(0xFFFFFFF0u, 4), nullptr);
    ring.WriteValueType<int32_t>(5);
    ring.WriteSubmitData();
    EXPECT_EQ(ring.GetReadDataPointer(65, 4), nullptr);
    EXPECT_EQ(ring.GetReadDataPointer(0xFFFFFFF0u, 4), nullptr);
    EXPECT_EQ(ring.ReadValueType<int32_t>(), 5); // still in step
    EXPECT_EQ(log.Count("CommandRingBuffer: a write of 68 bytes does not fit in a ring of 64 bytes"), 1);
    EXPECT_EQ(log.Count("CommandRingBuffer: a read of 68 bytes does not fit in a ring of 64 bytes"), 1);
}

namespace
{
// Streams a block several times the ring's size in chunks bigger than the
// ring, between two threads.
void StreamAcross(CommandRingBuffer& ring, unsigned blockSize, unsigned chunkSize)
{
    std::vector<uint8_t> source(blockSize), target(blockSize, 0);
    for (unsigned i = 0; i < blockSize; ++i)
        source[i] = uint8_t(i * 131 + (i >> 9));
    std::thread reader([&] {
        ring.ReadStreamingData(target.data(), blockSize, 4, chunkSize);
        EXPECT_EQ(ring.ReadValueType<int32_t>(), -1);
        ring.ReadReleaseData();
    });
    ring.WriteStreamingData(source.data(), blockSize, 4, chunkSize);
    ring.WriteValueType<int32_t>(-1);
    ring.WriteSubmitData();
    reader.join();
    EXPECT_EQ(source, target);
}
} // namespace

TEST(CommandRingBuffer, StreamsInMemoryStreamWithLockAndSemaphores)
{
    // The caller's memory holds the state blocks first, the data after them.
    std::vector<uint32_t> memory((40 + 4096) / 4, 0xDEADBEEFu);
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.CreateInMemory(CommandRingBuffer::kModeInMemory, unsigned(memory.size() * 4), memory.data()));
    EXPECT_EQ(ring.GetSize(), 4096u);
    EXPECT_EQ(ring.GetData(), reinterpret_cast<uint8_t*>(memory.data()) + 40);
    EXPECT_EQ(memory[5 + 1], 4096u); // the writer block's end
    StreamAcross(ring, 100000, 1024);
    EXPECT_GT(ring.GetReadWaitTime() + ring.GetWriteWaitTime(), 0.0);
    ring.Destroy(); // must not free the caller's memory
}

TEST(CommandRingBuffer, ChunksLargerThanHalfTheRingAreMovedInHalfRingPieces)
{
    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, 4096));
    StreamAcross(ring, 50000, 16384);
}
