// 256 MB of records of random sizes, some of them streamed blocks larger than
// the ring, through a 64 KB ring between two threads.

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Threads/CommandRingBuffer.h"

namespace
{
struct Random
{
    uint64_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
};

// FNV-1a over 64-bit words, then the tail bytes. Not instrumented by the
// thread checker (which would make it the slowest part of the test): the
// ring bytes it reads are also compared by memcmp, which the checker sees.
__attribute__((no_sanitize("thread"))) uint64_t Checksum(uint64_t hash, const uint8_t* data, size_t size)
{
    size_t words = size / 8;
    for (size_t i = 0; i < words; ++i)
    {
        uint64_t w;
        std::memcpy(&w, data + i * 8, 8);
        hash = (hash ^ w) * 0x100000001b3ull;
    }
    for (size_t i = words * 8; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

enum RecordKind : int32_t
{
    kInline = 1,   // bytes reserved in place in the ring
    kStreamed = 2, // a streamed block of any size
    kEnd = 3
};

const uint64_t kTotalBytes = 256ull << 20;
const unsigned kRingSize = 64 << 10;
const size_t kSourceSize = 1 << 20;
const unsigned kMaxStreamed = 300000; // several rings long
} // namespace

TEST(CommandRingBuffer, QuarterGigabyteOfRandomRecordsKeepsItsChecksum)
{
    std::vector<uint8_t> source(kSourceSize + kMaxStreamed);
    Random fill{0x9E3779B97F4A7C15ull};
    for (uint8_t& b : source)
        b = uint8_t(fill.Next());

    CommandRingBuffer ring;
    ASSERT_TRUE(ring.Create(CommandRingBuffer::kModeThreaded, kRingSize));

    uint64_t readerChecksum = 0xcbf29ce484222325ull;
    uint64_t readerBytes = 0;
    int mismatches = 0;
    std::thread reader([&] {
        std::vector<uint8_t> block(kMaxStreamed);
        for (;;)
        {
            int32_t kind = ring.ReadValueType<int32_t>();
            if (kind == kEnd)
                break;
            uint32_t size = ring.ReadValueType<uint32_t>();
            uint32_t offset = ring.ReadValueType<uint32_t>();
            if (kind == kInline)
            {
                uint32_t alignment = ring.ReadValueType<uint32_t>();
                const uint8_t* p = static_cast<const uint8_t*>(ring.GetReadDataPointer(size, alignment));
                readerChecksum = Checksum(readerChecksum, p, size);
                mismatches += std::memcmp(p, &source[offset], size) != 0;
            }
            else
            {
                uint32_t chunk = ring.ReadValueType<uint32_t>();
                ring.ReadStreamingData(block.data(), size, 4, chunk);
                readerChecksum = Checksum(readerChecksum, block.data(), size);
                mismatches += std::memcmp(block.data(), &source[offset], size) != 0;
            }
            readerBytes += size;
            ring.ReadReleaseData();
        }
        ring.ReadReleaseData();
    });

    uint64_t writerChecksum = 0xcbf29ce484222325ull;
    uint64_t writerBytes = 0;
    Random random{12345};
    int streamedBlocks = 0;
    while (writerBytes < kTotalBytes)
    {
        uint32_t pick = random.Next() % 100;
        uint32_t offset = random.Next() % kSourceSize;
        uint32_t size;
        if (pick < 70)
            size = 1 + random.Next() % 256; // small commands
        else if (pick < 97)
            size = 1 + random.Next() % 16384; // large in-place blocks (a quarter ring)
        else
            size = random.Next() % kMaxStreamed; // larger than the ring
        ring.WriteValueType<int32_t>(pick < 97 ? kInline : kStreamed);
        ring.WriteValueType<uint32_t>(size);
        ring.WriteValueType<uint32_t>(offset);
        if (pick < 97)
        {
            uint32_t alignment = 1u << (random.Next() % 5); // 1 .. 16
            ring.WriteValueType<uint32_t>(alignment);
            void* p = ring.GetWriteDataPointer(size, alignment);
            ASSERT_NE(p, nullptr);
            std::memcpy(p, &source[offset], size);
        }
        else
        {
            uint32_t chunk = (random.Next() % 2) ? 4096 : 16384;
            ring.WriteValueType<uint32_t>(chunk);
            ring.WriteStreamingData(&source[offset], size, 4, chunk);
            ++streamedBlocks;
        }
        writerChecksum = Checksum(writerChecksum, &source[offset], size);
        writerBytes += size;
        ring.WriteSubmitData();
    }
    ring.WriteValueType<int32_t>(kEnd);
    ring.WriteSubmitData();
    reader.join();

    EXPECT_GT(streamedBlocks, 100);
    EXPECT_EQ(readerBytes, writerBytes);
    EXPECT_EQ(readerChecksum, writerChecksum);
    EXPECT_EQ(mismatches, 0);
    // Full and empty happened: each side waited on its own semaphore.
    EXPECT_GT(ring.GetReadWaitTime() + ring.GetWriteWaitTime(), 0.0);
}
