/*
 * Tests the raw and LZMA memory sinks on their own, without a stream around them. Regions typed by
 * hand or built by the writer go in through Feed, whole or in pieces, and Finish settles the
 * outcome. The tests then compare the listed files, the sizes and the exact error text. A log
 * listener gathers the one error that is logged rather than read from the sink.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdarg>
#include <cstdio>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/Tests/WebStreamBytes.h"
#include "Runtime/Serialize/Bundles/WebStreamSink.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"

namespace
{
// Filled by CaptureErrors while it is registered. It outlives a single test, so a test clears it
// before registering the listener.
std::vector<std::string> s_Errors;
bool CaptureErrors(int logType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (logType == kLogTypeError)
        s_Errors.push_back(buffer);
    return true;
}

struct Listed
{
    std::string name;
    std::string data;
    bool operator==(const Listed& o) const { return name == o.name && data == o.data; }
};

std::vector<Listed> List(WebStreamSink& sink)
{
    Mutex::AutoLock lock(sink.GetLock());
    std::vector<Listed> out;
    for (const WebStreamFileEntry& e : sink.GetFileList())
    {
        std::vector<uint8_t> bytes = ReadWebStreamFileData(e);
        out.push_back({e.name, std::string(bytes.begin(), bytes.end())});
    }
    return out;
}

// Hand-typed data region: "a.txt" = "hello" at 28, "b" = "xyz" at 33.
Bytes HandTypedRegion()
{
    Bytes s;
    // The directory takes 28 bytes: 4 for the count, 6 + 8 for "a.txt" with its NUL, offset and
    // size, and 2 + 8 for "b". Offsets count from the start of the region, so "hello" fills 28 to
    // 32 and "xyz" 33 to 35.
    s.u32(2).str("a.txt").u32(28).u32(5).str("b").u32(33).u32(3).raw("hello").raw("xyz");
    return s;
}

std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on every run; the remainder by
        // 7 keeps them in 'a' to 'g'.
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t((seed >> 16) % 7 + 'a'); // compressible, not trivial
    }
    return v;
}
} // namespace

TEST(RawMemorySink, ListsCompleteFilesAsTheyArrive)
{
    Bytes region = HandTypedRegion();
    ASSERT_EQ(region.size(), 36u);
    RawMemorySink sink(36, 0);
    EXPECT_FALSE(sink.ReadDirectory(true)); // nothing yet
    sink.Feed(region.data(), 30);
    ASSERT_TRUE(sink.ReadDirectory(true));
    EXPECT_TRUE(List(sink).empty()); // "hello" ends at 33
    // 34 bytes complete "hello" but bring just one of the three bytes of "xyz", so only the first
    // file is listed.
    sink.Feed(region.data() + 30, 4);
    ASSERT_TRUE(sink.ReadDirectory(true));
    EXPECT_EQ(List(sink), (std::vector<Listed> {{"a.txt", "hello"}}));
    sink.Feed(region.data() + 34, 2);
    sink.Finish();
    EXPECT_FALSE(sink.HasError());
    EXPECT_EQ(List(sink), (std::vector<Listed> {{"a.txt", "hello"}, {"b", "xyz"}}));
    EXPECT_EQ(sink.GetProcessedSize(), 36u);
}

TEST(RawMemorySink, BadDirectories)
{
    Bytes longName;
    // The NUL that would end the name comes only after kWebStreamDirectoryLimit letters, so the
    // directory does not end within the limit.
    longName.u32(1).fill(kWebStreamDirectoryLimit, 'n').u32(0);
    Bytes noSize;
    noSize.u32(1).str("x").u32(9).raw("ab");
    Bytes noNul;
    noNul.u32(1).raw("abc");
    Bytes tooShort;
    tooShort.raw("\x00\x00");
    for (Bytes* region : {&longName, &noSize, &noNul, &tooShort})
    {
        RawMemorySink sink(uint32_t(region->size()), 0);
        sink.Feed(region->data(), int(region->size()));
        EXPECT_FALSE(sink.ReadDirectory(true));
        EXPECT_FALSE(sink.HasError()); // quiet
        // Until Finish, an unreadable directory may just be incomplete; with no more bytes to come
        // it becomes an error.
        sink.Finish();
        EXPECT_EQ(sink.GetError(), "Invalid Kavio Web File (Can't read Directory).") << region->size();
        EXPECT_TRUE(List(sink).empty());
    }
    // Count 0 is a valid, empty directory.
    Bytes empty;
    empty.u32(0);
    RawMemorySink sink(4, 0);
    sink.Feed(empty.data(), 4);
    sink.Finish();
    EXPECT_FALSE(sink.HasError());
}

// An entry whose offset plus size does not fit in 32 bits (it would wrap to a
// small end) is no complete file: it stays out of the list, and the stream's
// other files stay readable.
TEST(RawMemorySink, AnEntryEndingPast32BitsIsLeftOutOfTheList)
{
    Bytes region;
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which 32 bits would cut to 16, inside the 27-byte region.
    // A check on the wrapped end would list the file.
    region.u32(2).str("w").u32(0xFFFFFFF0u).u32(0x20).str("b").u32(24).u32(3).raw("xyz");
    ASSERT_EQ(region.size(), 27u);
    RawMemorySink sink(uint32_t(region.size()), 0);
    sink.Feed(region.data(), int(region.size()));
    EXPECT_TRUE(sink.ReadDirectory(true));
    sink.Finish();
    EXPECT_FALSE(sink.HasError());
    EXPECT_EQ(List(sink), (std::vector<Listed> {{"b", "xyz"}}));
}

TEST(RawMemorySink, BytesBeyondTheTotalAreDroppedAndReported)
{
    s_Errors.clear();
    AddLogListener(CaptureErrors);
    Bytes region = HandTypedRegion();
    // With a total of 34, the first 30 bytes fit and the next 6 would make 36. The whole second
    // piece is dropped, not just its last two bytes, so the processed size stays 30.
    RawMemorySink sink(34, 0);
    sink.Feed(region.data(), 30);
    sink.Feed(region.data() + 30, 6);
    // Released before the first ASSERT, which leaves the test on failure and would otherwise keep
    // the listener registered.
    ReleaseLogListeners();
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "Processing more than expected, 36 < 34\n\n");
    EXPECT_EQ(sink.GetProcessedSize(), 30u);
    EXPECT_EQ(sink.GetDroppedSize(), 6u);
}

TEST(RawMemorySink, CrcOverListedFiles)
{
    Bytes region = HandTypedRegion();
    const uint32_t expected = uint32_t(crc32(0, reinterpret_cast<const Bytef*>("helloxyz"), 8));
    {
        RawMemorySink sink(36, expected);
        sink.Feed(region.data(), 36);
        sink.Finish();
        EXPECT_EQ(sink.GetError(), "");
    }
    // A nonzero expected value is compared; with 0, as in the tests above, the same region
    // finishes without an error.
    RawMemorySink sink(36, 0x1234);
    sink.Feed(region.data(), 36);
    sink.Finish();
    char text[200];
    snprintf(text, sizeof(text), "CRC Mismatch. Provided 1234, calculated %x from downloaded data. Will not load AssetBundle", expected);
    EXPECT_EQ(sink.GetError(), text);
}

TEST(LzmaMemorySink, PiecesAndWholeDecodeAlike)
{
    // Files across several 102,400-byte storage blocks.
    std::vector<WebStreamWriterFile> files = {{"one", PatternBytes(150000, 1)}, {"two", PatternBytes(5, 2)}, {"three", PatternBytes(260000, 3)}};
    std::vector<uint8_t> region = BuildWebStreamDataRegion(files);
    std::vector<uint8_t> lzma = EncodeLzmaAlone(region.data(), region.size(), 5, 1u << 23);
    ASSERT_FALSE(lzma.empty());
    std::vector<Listed> expected;
    for (const WebStreamWriterFile& f : files)
        expected.push_back({f.name, std::string(f.data.begin(), f.data.end())});

    // 13 bytes is the smallest usable piece: the first Feed must bring the whole LZMA header, 5
    // bytes of properties and 8 of size, and here it brings nothing else.
    for (size_t piece : {lzma.size(), size_t(13), size_t(1000), size_t(65537)})
    {
        LzmaMemorySink sink(0);
        for (size_t at = 0; at < lzma.size(); at += piece)
            sink.Feed(lzma.data() + at, int(std::min(piece, lzma.size() - at)));
        EXPECT_EQ(sink.GetTotalSize(), region.size());
        EXPECT_EQ(sink.GetProcessedSize(), region.size());
        sink.Finish();
        EXPECT_EQ(sink.GetError(), "");
        EXPECT_EQ(List(sink), expected) << piece;
    }
}

TEST(LzmaMemorySink, HeaderAndDataErrors)
{
    Bytes region = HandTypedRegion();
    std::vector<uint8_t> good = EncodeLzmaAlone(region.data(), region.size(), 5, 1u << 23);
    ASSERT_GT(good.size(), 13u);
    std::vector<uint8_t> badProps = good;
    badProps[0] = 0xFF; // lc/lp/pb beyond 9 x 5 x 5
    std::vector<uint8_t> hugeDictionary = good;
    // Bytes 1 to 4 hold the dictionary size with the low byte first, so 0x40 in the last gives
    // 0x40000000.
    hugeDictionary[1] = 0; hugeDictionary[2] = 0; hugeDictionary[3] = 0; hugeDictionary[4] = 0x40; // 1 GB
    std::vector<uint8_t> corrupt = good;
    corrupt[13] = 0xFF; // the range coder's first byte must be 0

    struct Case { std::vector<uint8_t>* bytes; int length; const char* error; } cases[] = {
        {&good, 12, "Invalid Kavio Web File (LZMA header to short, got 12, needed 13)."},
        {&badProps, int(good.size()), "Invalid Kavio Web File (Couldn't Decode LZMA Header, Error 4, props: ff00008000)"},
        {&hugeDictionary, int(good.size()), "Invalid Kavio Web File (Couldn't Decode LZMA Header, Error 4, props: 5d00000040)"},
        {&corrupt, int(good.size()), "Invalid Kavio Web File (Decompression Failure)."},
    };
    for (const Case& c : cases)
    {
        LzmaMemorySink sink(0);
        sink.Feed(c.bytes->data(), c.length);
        EXPECT_EQ(sink.GetError(), c.error);
        sink.Feed(good.data(), int(good.size())); // ignored after an error
        EXPECT_EQ(sink.GetError(), c.error);
        sink.Finish();
    }
}

TEST(LzmaMemorySink, StatedSizeOfGigabytesIsNotAllocatedUpFront)
{
    Bytes region = HandTypedRegion();
    std::vector<uint8_t> lzma = EncodeLzmaAlone(region.data(), region.size(), 5, 1u << 16);
    lzma[5] = 0; lzma[6] = 0; lzma[7] = 0; lzma[8] = 0xC0; // 3 GB
    lzma[9] = 0x12; // high half ignored
    LzmaMemorySink sink(0);
    sink.Feed(lzma.data(), int(lzma.size()));
    EXPECT_EQ(sink.GetTotalSize(), 0xC0000000u);
    // The stated size no longer ends decoding at the real 36 bytes, so the test accepts a range:
    // at least those bytes, and under four storage blocks, far from 3 GB.
    EXPECT_GE(sink.GetProcessedSize(), 36u);
    EXPECT_LT(sink.GetProcessedSize(), 4u * kWebStreamStorageBlockSize);
    sink.Finish();
}
