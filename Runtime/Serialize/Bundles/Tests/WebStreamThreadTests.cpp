/*
 * Runs whole streams through WebStream: Feed hands over the bytes, a decoder thread passes the
 * data to a sink, and List reads the files back. The usual order is Feed with the last-piece flag,
 * then WaitAndUpdate, then the checks; without the wait the decoder may still be working. The last
 * tests put in sinks of their own through SetWebStreamCacheSinkFactory, which serves streams that
 * have a cache name. That factory and the gate flags are shared by the whole process, so they are
 * set before a stream is created.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/StreamBlockPool.h"
#include "Runtime/Serialize/Bundles/Tests/WebStreamBytes.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"

namespace
{
typedef std::vector<std::pair<std::string, std::string>> FileList;

FileList List(WebStream& stream)
{
    FileList out;
    // There is no sink when the header was not accepted, for example after garbage input; that
    // reads as an empty list.
    WebStreamSink* sink = stream.GetSink();
    if (!sink)
        return out;
    // The decoder thread may be adding files, so the lock covers both the walk and the copying of
    // the contents.
    Mutex::AutoLock lock(sink->GetLock());
    for (const WebStreamFileEntry& e : sink->GetFileList())
    {
        std::vector<uint8_t> bytes = ReadWebStreamFileData(e);
        out.push_back({e.name, std::string(bytes.begin(), bytes.end())});
    }
    return out;
}

std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t((seed >> 16) % 5 + 'a');
    }
    return v;
}

std::vector<WebStreamWriterFile> SampleFiles()
{
    return {{"CAB-first", PatternBytes(200000, 1)}, {"second.resS", PatternBytes(7, 2)}, {"third", PatternBytes(300000, 3)}};
}

FileList Expected(const std::vector<WebStreamWriterFile>& files)
{
    FileList out;
    for (const WebStreamWriterFile& f : files)
        out.push_back({f.name, std::string(f.data.begin(), f.data.end())});
    return out;
}

// Owns one reference for the test's scope.
struct StreamRef
{
    WebStream* s;
    // A new stream starts without a reference: after this one Retain the count is 1.
    explicit StreamRef(const char* cache = nullptr, uint32_t crc = 0) : s(new WebStream(cache, 1, crc)) { s->Retain(); }
    ~StreamRef() { s->Release(); }
    WebStream* operator->() { return s; }
};

// Polls up to 2000 times with 5 ms between, so it gives up after about ten seconds and returns
// false instead of hanging the test run. The condition is tested before the first sleep.
bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::vector<std::string> s_Errors;
bool CaptureErrors(int logType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (logType == kLogTypeError)
        s_Errors.push_back(buffer);
    return true;
}
} // namespace

TEST(WebStreamThreads, BothKindsAllAtOnceAndByteByByteListTheSameFiles)
{
    std::vector<WebStreamWriterFile> files = SampleFiles();
    for (bool compressed : {false, true})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        std::vector<uint8_t> bytes = WriteWebStream(files, options);
        ASSERT_FALSE(bytes.empty());
        for (size_t piece : {bytes.size(), size_t(1)})
        {
            StreamRef stream;
            for (size_t at = 0; at < bytes.size(); at += piece)
            {
                // The last piece is clipped to what is left, and the flag is true just for the
                // piece that reaches the end.
                const size_t n = std::min(piece, bytes.size() - at);
                stream->Feed(bytes.data() + at, int(n), at + n == bytes.size());
            }
            stream->WaitAndUpdate();
            EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
            EXPECT_TRUE(stream->IsDone());
            EXPECT_TRUE(stream->IsReady());
            EXPECT_EQ(stream->GetCompletedLevels(), 1);
            EXPECT_EQ(stream->GetSink()->GetKind(), compressed ? kSinkLzmaMemory : kSinkRawMemory);
            EXPECT_EQ(List(*stream.s), Expected(files)) << compressed << " " << piece;
            EXPECT_FLOAT_EQ(stream->GetProgress(), 1.0f);
        }
    }
}

TEST(WebStreamThreads, HandTypedStreamDecodes)
{
    Bytes s = HandTypedRawStream();
    StreamRef stream;
    stream->Feed(s.data(), int(s.size()), true);
    stream->WaitAndUpdate();
    ASSERT_FALSE(stream->HasError()) << stream->GetErrorText();
    // The level ends in the header, 33 and 36, match the ends of "hello" and "xyz", so one file
    // completes with each level.
    EXPECT_EQ(stream->GetCompletedLevels(), 2);
    EXPECT_EQ(List(*stream.s), (FileList {{"a.txt", "hello"}, {"b", "xyz"}}));

    // "KavioWeb" version 2, typed by hand around an LZMA data region that
    // holds the same 36-byte directory and files.
    Bytes region;
    region.u32(2).str("a.txt").u32(28).u32(5).str("b").u32(33).u32(3).raw("hello").raw("xyz");
    std::vector<uint8_t> lzma = EncodeLzmaAlone(region.data(), region.size(), 5, 1u << 16);
    Bytes web;
    web.str("KavioWeb").u32(2).str("").str("");
    // Signature with its NUL 9, version 4, two empty strings 1 each, four 32-bit fields 16, one
    // level pair 8, complete file size 4.
    const uint32_t headerSize = 9 + 4 + 1 + 1 + 16 + 8 + 4; // 43
    const uint32_t total = headerSize + uint32_t(lzma.size());
    // The level's pair is its end in stored bytes and its end after decompression, 36. The file
    // offsets 28 and 33 count in the decompressed region.
    web.u32(total).u32(headerSize).u32(1).u32(1).u32(uint32_t(lzma.size())).u32(36).u32(total).raw(lzma);
    StreamRef compressed;
    compressed->Feed(web.data(), int(web.size()), true);
    compressed->WaitAndUpdate();
    ASSERT_FALSE(compressed->HasError()) << compressed->GetErrorText();
    EXPECT_EQ(compressed->GetCompletedLevels(), 1);
    EXPECT_EQ(List(*compressed.s), (FileList {{"a.txt", "hello"}, {"b", "xyz"}}));
}

TEST(WebStreamThreads, LevelsCompleteInOrderWithOnlyTheirFiles)
{
    // Three levels of one file each; every file spans several blocks so that
    // the stream can stop between them (only full blocks decode early).
    std::vector<WebStreamWriterFile> files = {{"L0", PatternBytes(400000, 4)}, {"L1", PatternBytes(400000, 5)}, {"L2", PatternBytes(400000, 6)}};
    for (bool compressed : {false, true})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        options.filesPerLevel = {1, 1, 1};
        options.requiredLevelCount = 2;
        options.lzmaLevel = 0;
        std::vector<uint8_t> bytes = WriteWebStream(files, options);
        ASSERT_FALSE(bytes.empty());
        StreamRef stream;
        // Compressed data is smaller: feed in fractions of the whole.
        const size_t cuts[] = {bytes.size() * 2 / 5, bytes.size() * 3 / 4, bytes.size()};
        // Uncompressed, the first cut falls near 480,000 bytes, past the first file's 400,000, and
        // the second near 900,000, past 800,000. What is decoded by then also depends on where the
        // last full block ends, so the loop checks that the counts agree, not a fixed count per
        // cut.
        size_t fed = 0;
        int previous = 0;
        for (size_t cut : cuts)
        {
            stream->Feed(bytes.data() + fed, int(cut - fed), cut == bytes.size());
            fed = cut;
            if (cut == bytes.size())
                stream->WaitAndUpdate();
            else
                // Wait until every full block fed so far is decoded.
                WaitFor([&] { return stream->GetReceivedBytes() + int(stream->IsHeaderParsed() ? stream->GetHeader().headerSize : 0) >= int(cut / kStreamBlockSize * kStreamBlockSize); });
            // The earlier cuts have not been through WaitAndUpdate, so the progress is refreshed
            // here before the level count is read.
            stream->UpdateProgress();
            const int completed = stream->GetCompletedLevels();
            EXPECT_GE(completed, previous);
            previous = completed;
            FileList listed = List(*stream.s);
            // One file per level makes the two counts comparable: a file of an unfinished level
            // must not show up in the list.
            ASSERT_EQ(int(listed.size()), completed) << compressed;
            for (int i = 0; i < completed; ++i)
                EXPECT_EQ(listed[i].first, files[i].name);
            EXPECT_EQ(stream->IsReady(), completed >= 2);
        }
        EXPECT_EQ(previous, 3);
        EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
    }
}

TEST(WebStreamThreads, ShortStreamEndsWithBadFileLength)
{
    std::vector<uint8_t> bytes = WriteWebStream(SampleFiles(), WebStreamWriterOptions());
    StreamRef stream;
    // The last-piece flag comes ten bytes early. The stream must end in an error and still count
    // as done, so that a caller polling IsDone does not wait forever.
    stream->Feed(bytes.data(), int(bytes.size() - 10), true);
    stream->WaitAndUpdate();
    EXPECT_TRUE(stream->HasError());
    EXPECT_EQ(stream->GetErrorText(), "Bad file length.");
    EXPECT_TRUE(stream->IsDone());
}

TEST(WebStreamThreads, NotAStreamAndEmptyStream)
{
    std::vector<uint8_t> garbage(1000, 'x');
    // The NUL ends the signature, which then fails as unknown; without it the parser would ask for
    // more bytes. The empty input takes that other way: too short to judge, it becomes the same
    // error because no more bytes will come.
    garbage[20] = 0;
    for (size_t length : {garbage.size(), size_t(0)})
    {
        StreamRef stream;
        stream->Feed(garbage.data(), int(length), true);
        stream->WaitAndUpdate();
        EXPECT_EQ(stream->GetErrorText(), "Invalid Kavio Web File (Can't parse header).");
        EXPECT_TRUE(stream->IsDone());
        EXPECT_EQ(stream->GetSink(), nullptr);
    }
}

TEST(WebStreamThreads, ExpectedCrc)
{
    std::vector<WebStreamWriterFile> files = SampleFiles();
    uLong crc = crc32(0, nullptr, 0);
    for (const WebStreamWriterFile& f : files)
        crc = crc32(crc, f.data.data(), uInt(f.data.size()));
    std::vector<uint8_t> bytes = WriteWebStream(files, WebStreamWriterOptions());
    {
        StreamRef stream(nullptr, uint32_t(crc));
        stream->Feed(bytes.data(), int(bytes.size()), true);
        stream->WaitAndUpdate();
        EXPECT_TRUE(stream->IsDone());
        EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
    }
    StreamRef stream(nullptr, uint32_t(crc) ^ 1);
    stream->Feed(bytes.data(), int(bytes.size()), true);
    stream->WaitAndUpdate();
    EXPECT_TRUE(stream->IsDone());
    char text[200];
    snprintf(text, sizeof(text), "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", uint32_t(crc) ^ 1, uint32_t(crc));
    EXPECT_EQ(stream->GetErrorText(), text);
}

TEST(WebStreamThreads, VersionOneUncompressedStream)
{
    WebStreamWriterOptions options;
    options.streamVersion = 1;
    options.headerPadding = 5;
    std::vector<WebStreamWriterFile> files = SampleFiles();
    std::vector<uint8_t> bytes = WriteWebStream(files, options);
    StreamRef stream;
    stream->Feed(bytes.data(), int(bytes.size()), true);
    stream->WaitAndUpdate();
    ASSERT_FALSE(stream->HasError()) << stream->GetErrorText();
    // A version 1 header has no complete file size; the field stays 0 and the files must still be
    // found and decoded.
    EXPECT_EQ(stream->GetHeader().completeFileSize, 0u);
    EXPECT_EQ(List(*stream.s), Expected(files));
}

TEST(WebStreamThreads, ProgressOfRequiredLevelZeroIsOutOfRange)
{
    WebStreamWriterOptions options;
    options.requiredLevelCount = 0;
    std::vector<uint8_t> bytes = WriteWebStream(SampleFiles(), options);
    StreamRef stream;
    EXPECT_FLOAT_EQ(stream->GetProgress(), 0.0f); // header not parsed yet
    stream->Feed(bytes.data(), int(bytes.size()), true);
    stream->WaitAndUpdate();
    s_Errors.clear();
    AddLogListener(CaptureErrors);
    // A required count of 0 leaves no last required level to ask about, and index 1 is past the
    // single level 0. Both calls return 0 and log an error.
    EXPECT_FLOAT_EQ(stream->GetProgress(), 0.0f);
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(1), 0.0f);
    ReleaseLogListeners();
    EXPECT_EQ(s_Errors, (std::vector<std::string> {"GetProgressForLevel level index is out of range\n\n", "GetProgressForLevel level index is out of range\n\n"}));
    EXPECT_TRUE(stream->IsDone());
}

TEST(WebStreamThreads, StreamWithoutLevelsIsReadyWhenDecoded)
{
    Bytes s;
    s.str("KavioRaw").u32(2).str("").str("");
    // 15 + 16 + 4 = 35 bytes. The region after it has 20: count 4, name 2, offset and size 8,
    // contents 6, so the contents start at 14.
    const uint32_t headerSize = uint32_t(s.size()) + 16 + 4;
    s.u32(0).u32(headerSize).u32(0).u32(0).u32(headerSize + 20).u32(1).str("f").u32(14).u32(6).raw("abcdef");
    StreamRef stream;
    stream->Feed(s.data(), int(s.size()), true);
    stream->WaitAndUpdate();
    EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
    // With no levels there is no level end to reach, so being ready depends on decoding alone.
    EXPECT_TRUE(stream->IsReady());
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(List(*stream.s), (FileList {{"f", "abcdef"}}));
}

TEST(WebStreamThreads, LiveListAndReferences)
{
    std::vector<uint8_t> bytes = WriteWebStream(SampleFiles(), WebStreamWriterOptions());
    const int before = GetLiveWebStreamCount();
    {
        StreamRef stream;
        EXPECT_EQ(stream->GetReferenceCount(), 1);
        EXPECT_EQ(GetLiveWebStreamCount(), before + 1);
        stream->Feed(bytes.data(), int(bytes.size()), true);
        // UpdateAllWebStreams does the updating here in place of WaitAndUpdate, so the stream has
        // to be reached through the live list.
        EXPECT_TRUE(WaitFor([&] { UpdateAllWebStreams(); return stream->IsDone(); }));
        // Every level complete: polled no longer.
        EXPECT_EQ(GetLiveWebStreamCount(), before);
    }
    // Released while the decoder waits for bytes.
    WebStream* s = new WebStream(nullptr, 0, 0);
    s->Retain();
    s->Feed(bytes.data(), 1000, false);
    // Drops the only reference after 1000 bytes and no last-piece flag. The stream must leave the
    // live list at once, although its decoder still expects more; s must not be used afterwards.
    s->Release();
    EXPECT_EQ(GetLiveWebStreamCount(), before);
}

// ---------------------------------------------------------------- back-pressure

namespace
{
// A cache-kind sink whose Feed waits until the test opens the gate, so the
// feeder runs into the block limit.
std::atomic<bool> s_GateOpen {false};
std::atomic<bool> s_FailInFeed {false};
// Counts calls as they enter Feed, before the gate, so 1 with the gate shut means that one block
// is held there and no second call has begun.
std::atomic<int> s_FeedsEntered {0};

// Keeps no files: AddFile and Finish do nothing, and Feed only moves the byte count. The tests
// that use it look at blocks and errors, not at the list.
class GatedSink : public WebStreamSink
{
public:
    explicit GatedSink(uint32_t total) : WebStreamSink(0), m_Total(total) {}
    void AddFile(const std::string&, uint32_t, uint32_t) override {}
    void Finish() override {}
    void Feed(const uint8_t*, int length) override
    {
        // fetch_add returns the old value, so the first block gets 1 and the failure below comes
        // on the second.
        const int entered = s_FeedsEntered.fetch_add(1) + 1;
        while (!s_GateOpen.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Not on the first block: that failure would switch to a memory sink.
        if (s_FailInFeed.load() && entered == 2)
            SetError("gated failure");
        m_Processed.fetch_add(uint32_t(length));
    }
    int GetKind() const override { return kSinkRawCache; }
    uint32_t GetTotalSize() const override { return m_Total; }
    uint32_t GetProcessedSize() const override { return m_Processed.load(); }

private:
    uint32_t m_Total;
    std::atomic<uint32_t> m_Processed {0};
};

WebStreamSink* MakeGatedSink(bool, const std::string&, int, const AssetBundleFileHeader& header, uint32_t)
{
    return KAVIO_NEW(GatedSink, kMemFile, header.GetStoredDataSize());
}

// Fails on its first bytes: the stream falls back to memory.
WebStreamSink* MakeFailingSink(bool, const std::string&, int, const AssetBundleFileHeader&, uint32_t);
class FailingSink : public GatedSink
{
public:
    FailingSink() : GatedSink(0) {}
    void Feed(const uint8_t*, int) override { SetError("cache refused"); }
};
WebStreamSink* MakeFailingSink(bool, const std::string&, int, const AssetBundleFileHeader&, uint32_t)
{
    return KAVIO_NEW(FailingSink, kMemFile);
}
} // namespace

TEST(WebStreamThreads, AtMostNineBlocksAreHeldAndTheFeederWaits)
{
    for (bool fail : {false, true})
    {
        // Reset before the stream exists: the flags still hold the last run's values, and a gate
        // left open would let the first block straight through.
        s_GateOpen = false;
        s_FailInFeed = fail;
        s_FeedsEntered = 0;
        SetWebStreamCacheSinkFactory(MakeGatedSink);
        // Twenty blocks of contents, more than the limit of nine, so the feeder cannot finish
        // while the gate is shut.
        std::vector<uint8_t> bytes = WriteWebStream({{"big", PatternBytes(20 * kStreamBlockSize, 7)}}, WebStreamWriterOptions());
        StreamRef stream("http://127.0.0.1/cached");
        std::atomic<bool> fed {false};
        // Feed blocks once the limit is reached, so it runs on a thread of its own and leaves this
        // one free to open the gate.
        std::thread feeder([&] {
            stream->Feed(bytes.data(), int(bytes.size()), true);
            fed = true;
        });
        // The decoder holds one block in Feed; the feeder fills eight more
        // and then has to wait.
        ASSERT_TRUE(WaitFor([&] { return stream->GetHeldBlockCount() == kMaxHeldStreamBlocks; }));
        // Gives the feeder time to go past the limit if nothing held it back. Afterwards the count
        // must be unchanged, Feed not returned and the sink entered once.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(stream->GetHeldBlockCount(), kMaxHeldStreamBlocks);
        EXPECT_FALSE(fed.load());
        EXPECT_EQ(s_FeedsEntered.load(), 1);
        // Must come before join: with the gate shut no block is freed, and the feeder would never
        // return.
        s_GateOpen = true;
        feeder.join();
        stream->WaitAndUpdate();
        if (fail)
        {
            // The error stops the feeder instead of leaving it waiting.
            EXPECT_EQ(stream->GetErrorText(), "gated failure");
            EXPECT_TRUE(stream->IsDone());
        }
        else
        {
            EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
        }
        EXPECT_LE(stream->GetHeldBlockCount(), kMaxHeldStreamBlocks);
        SetWebStreamCacheSinkFactory(nullptr);
    }
    EXPECT_LE(GetStreamBlockPool().GetFreeCount(), kMaxFreeStreamBlocks);
}

TEST(WebStreamThreads, CacheSinkThatFailsOnItsFirstBlockFallsBackToMemory)
{
    SetWebStreamCacheSinkFactory(MakeFailingSink);
    std::vector<WebStreamWriterFile> files = SampleFiles();
    for (bool compressed : {false, true})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        std::vector<uint8_t> bytes = WriteWebStream(files, options);
        StreamRef stream("http://127.0.0.1/x");
        stream->Feed(bytes.data(), int(bytes.size()), true);
        stream->WaitAndUpdate();
        // The block that the cache sink refused has to reach the memory sink as well: the full
        // lists below could not match if its bytes were lost. The failure is not reported as a
        // stream error, and the cache name is cleared.
        EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
        EXPECT_EQ(stream->GetCacheName(), "");
        EXPECT_EQ(stream->GetSink()->GetKind(), compressed ? kSinkLzmaMemory : kSinkRawMemory);
        EXPECT_EQ(List(*stream.s), Expected(files));
    }
    SetWebStreamCacheSinkFactory(nullptr);
}
