/*
 * Checks the cached reader and writer together with the file and memory block providers beneath
 * them. Sources are filled with counting bytes, so an expected value can be worked out from its
 * position alone. A recording provider with 8-byte blocks notes which blocks were locked and which
 * ranges were fetched directly, and LogCapture holds the corruption messages so that their number
 * and text can be compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/FileBlockReader.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace
{
// A provider over a byte array in 8-byte blocks that records how it is used.
class RecordingReader : public CacheReaderBase
{
public:
    explicit RecordingReader(size_t size) : m_Data(size)
    {
        // Each byte equals its position modulo 256.
        for (size_t i = 0; i < size; ++i)
            m_Data[i] = UInt8(i);
    }
    void ReadRange(void* buffer, size_t position, size_t size) override
    {
        m_Ranges.push_back({position, size});
        memcpy(buffer, m_Data.data() + position, size);
    }
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override
    {
        m_Locked.push_back(block);
        size_t start = block * 8;
        // Both ends are clamped to the data, so a last block may be short and a block past the end
        // is empty (begin equals end) instead of pointing outside the vector.
        begin = m_Data.data() + std::min(start, m_Data.size());
        end = m_Data.data() + std::min(start + 8, m_Data.size());
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return 8; }
    std::string GetName() const override { return "recorded"; }
    size_t GetDataSize() const override { return m_Data.size(); }

    std::vector<UInt8> m_Data;
    std::vector<std::pair<size_t, size_t>> m_Ranges;
    std::vector<size_t> m_Locked;
};

std::string TempPath(const char* name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}
}

TEST(CachedBlockReader, ValueAcrossABlockEdge)
{
    RecordingReader provider(32);
    CachedBlockReader reader;
    reader.InitRead(provider, 0, 32);
    // Four bytes from position 6 take 6 and 7 from block 0 and 8 and 9 from block 1; least
    // significant first, that is 0x09080706.
    reader.SetPosition(6);
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(0x09080706u, value);
    EXPECT_EQ(10u, reader.GetPosition());
    EXPECT_EQ(10u, reader.End());
}

TEST(CachedBlockReader, BulkReadGoesAroundTheCacheForWholeBlocks)
{
    RecordingReader provider(64);
    CachedBlockReader reader;
    reader.InitRead(provider, 0, 64);
    reader.SetPosition(4);
    std::vector<UInt8> out(24); // 4 head bytes, 2 whole blocks, 4 tail bytes
    reader.ReadBulk(out.data(), out.size());
    std::vector<UInt8> expected(24);
    std::iota(expected.begin(), expected.end(), UInt8(4));
    EXPECT_EQ(expected, out);
    // Starting at 4, the head ends at the block edge 8 and the tail is 24 to 27. The two whole
    // blocks between them must arrive as one direct request, (8, 16), rather than one per block.
    ASSERT_EQ(1u, provider.m_Ranges.size());
    EXPECT_EQ(8u, provider.m_Ranges[0].first);
    EXPECT_EQ(16u, provider.m_Ranges[0].second);
    EXPECT_EQ(28u, reader.GetPosition());
}

TEST(CachedBlockReader, OneBytePastTheRangeReportsOnceThenZeros)
{
    LogCapture log;
    RecordingReader provider(32);
    CachedBlockReader reader;
    reader.InitRead(provider, 4, 8); // range [4, 12)
    UInt32 a = 0, b = 0;
    reader.Read(a);
    reader.Read(b);
    EXPECT_EQ(0x07060504u, a);
    EXPECT_EQ(0x0B0A0908u, b);
    UInt8 c = 0xEE;
    // Both 4-byte reads have used up [4, 12), so this byte would end at 13, the number in the
    // message. The next read fails too but adds no second message.
    reader.Read(c);
    EXPECT_EQ(0, c);
    UInt32 d = 0xFFFFFFFF;
    reader.Read(d);
    EXPECT_EQ(0u, d);
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("The file 'recorded' is corrupted! Remove it and launch kavio again!\n[Position out of bounds! 13 > 12]",
              log.Messages()[0]);
    EXPECT_EQ(12u, reader.End());
    EXPECT_EQ(1u, log.Messages().size());
}

TEST(CachedBlockReader, BelowTheRangeStartAndBeyondTheData)
{
    LogCapture log;
    RecordingReader provider(16);
    CachedBlockReader reader;
    reader.InitRead(provider, 8, 100);
    reader.SetPosition(2);
    EXPECT_EQ(1u, log.Count("[Position out of bounds! 2 < 8]"));

    // A fresh reader is used because the first one has already made its single report.
    CachedBlockReader beyond;
    beyond.InitRead(provider, 8, 100);
    // Twelve bytes from 8 would end at 20. The limit reported is the provider's 16 bytes, not the
    // 108 that the requested range would allow, and the whole buffer is zeroed although bytes 8 to
    // 15 exist.
    std::vector<UInt8> out(12, 0xAA);
    beyond.ReadBulk(out.data(), out.size());
    EXPECT_EQ(std::vector<UInt8>(12, 0), out);
    EXPECT_EQ(1u, log.Count("[Position out of bounds! 20 > 16]"));
}

TEST(CachedBlockWriter, WritesAcrossBlocksAndAligns)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    CachedBlockWriter writer;
    writer.InitWrite(provider);
    std::vector<UInt8> payload(300);
    std::iota(payload.begin(), payload.end(), UInt8(0));
    UInt8 one = 9;
    writer.Write(one);
    writer.Align();
    writer.Write(payload.data(), payload.size());
    writer.Write(payload.data(), 0);
    // One byte, three bytes of padding and 300 of payload make 304; the zero-length write adds
    // nothing.
    EXPECT_EQ(304u, writer.GetPosition());
    EXPECT_TRUE(writer.FinishWriting());
    ASSERT_EQ(304u, bytes.size());
    // After FinishWriting the vector holds no spare capacity.
    EXPECT_EQ(bytes.size(), bytes.capacity());
    EXPECT_EQ(9, bytes[0]);
    EXPECT_EQ(0, bytes[3]);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin() + 4));
}

TEST(FileBlockReader, KeepsTheMostRecentlyUsedBlocksAndAShortLastBlock)
{
    std::string path = TempPath("blocks.bin");
    std::vector<UInt8> data(20);
    std::iota(data.begin(), data.end(), UInt8(0));
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);

    // Twenty bytes in blocks of 8 give sizes 8, 8 and 4. With room for two blocks, locking 0, 1
    // and 2 in turn pushes out block 0, the least recently used.
    FileBlockReader provider(path, 8, 2);
    EXPECT_EQ(20u, provider.GetDataSize());
    for (size_t b = 0; b < 3; ++b)
    {
        UInt8* begin;
        UInt8* end;
        provider.LockBlock(b, begin, end);
        EXPECT_EQ(b == 2 ? 4 : 8, end - begin) << b;
        EXPECT_EQ(UInt8(b * 8), begin[0]);
        provider.UnlockBlock(b);
    }
    EXPECT_FALSE(provider.IsBlockCached(0));
    EXPECT_TRUE(provider.IsBlockCached(1));
    EXPECT_TRUE(provider.IsBlockCached(2));

    CachedBlockReader reader;
    reader.InitRead(provider, 0, 20);
    std::vector<UInt8> all(20);
    reader.ReadBulk(all.data(), all.size());
    EXPECT_EQ(data, all);
    reader.End();
    remove(path.c_str());
}

TEST(FileBlockReader, MissingFileHasNoData)
{
    LogCapture log;
    FileBlockReader provider(TempPath("does-not-exist.bin"), 8, 2);
    EXPECT_EQ(0u, provider.GetDataSize());
    CachedBlockReader reader;
    reader.InitRead(provider, 0, 4);
    SInt32 value = 5;
    // The start value 5 shows that the failed read really overwrites its target with zero.
    reader.Read(value);
    EXPECT_EQ(0, value);
    EXPECT_EQ(1u, log.Count("corrupted"));
}

TEST(MemoryBlockReader, ReadsAcrossItsBlocks)
{
    const size_t blockSize = MemoryBlockReader::kBlockSize;
    std::vector<UInt8> first(blockSize), second(100);
    std::iota(first.begin(), first.end(), UInt8(0));
    // The second block carries on the count of the first, so the two look like one continuous run
    // of bytes.
    std::iota(second.begin(), second.end(), UInt8(first.size() % 256));
    UInt8* blocks[2] = {first.data(), second.data()};
    MemoryBlockReader provider(blocks, blockSize + second.size());
    EXPECT_EQ(first.data(), provider.GetAddressOfMemory());

    CachedBlockReader reader;
    // Two bytes are left in the first block, so the 4-byte value is split evenly over the edge.
    reader.InitRead(provider, blockSize - 2, 50);
    UInt32 across = 0;
    reader.Read(across);
    UInt8 expected[4] = {UInt8((blockSize - 2) % 256), UInt8((blockSize - 1) % 256), second[0], second[1]};
    UInt32 expectedValue;
    memcpy(&expectedValue, expected, 4);
    EXPECT_EQ(expectedValue, across);

    std::vector<UInt8> range(8);
    // ReadRange takes a position in the whole data and must cross the edge by itself: four bytes
    // from each block, so range[7] is second[3].
    provider.ReadRange(range.data(), blockSize - 4, 8);
    EXPECT_EQ(first[blockSize - 4], range[0]);
    EXPECT_EQ(second[3], range[7]);
}
