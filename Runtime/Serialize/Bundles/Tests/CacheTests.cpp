// The disk cache's records and names, the cache writers fed directly, and
// the "__lock" convention between processes (fork).

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Serialize/Bundles/CacheFolder.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CacheWriter.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/Tests/CacheTestSupport.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"

using namespace cachetest;

namespace
{
// The query after "?" takes no part in the entry name, so a write through this URL at version 3
// lands in the folder named by kEntry3.
const char kUrl[] = "http://127.0.0.1/x/bundle.unity3d?a=1";
const char kEntry3[] = "4d65372fda67cfb8bff5ed21138310cf80fc19e3"; // SHA-1 of "bundle.unity3d@3"

// Gives each test its own temporary root, so tests do not see one another's entries. Finished
// entries live in root/Co_Game, while writers build theirs under root/Temp until the commit. The
// sinks a test creates share `cache`.
struct CacheFixture : testing::Test
{
    std::string root;
    std::shared_ptr<CacheFolder> cache;
    void SetUp() override
    {
        root = MakeTempRoot();
        ASSERT_FALSE(root.empty());
        // ~0ull >> 1 is 9223372036854775807, so space is no limit unless a test calls Reopen with
        // a smaller number.
        Reopen(~0ull >> 1);
    }
    void TearDown() override
    {
        // The folder object goes first, then the directory tree it works on.
        cache.reset();
        DeleteDirectoryTree(root);
    }
    // Replaces the CacheFolder object on the same root. Tests call it for a smaller space limit,
    // or after changing __info on disk, because a newly opened folder takes both up.
    void Reopen(uint64_t space)
    {
        cache = std::make_shared<CacheFolder>(root, space);
        cache->Open("Co_Game", false);
    }
    std::string Folder() const { return root + "/Co_Game"; }
    // Feeds a region, the directory in the first piece as a stream's first
    // block holds it, the rest in pieces of the given size, and commits.
    std::string WriteRaw(const std::vector<uint8_t>& region, size_t piece, int version = 3)
    {
        // The sink learns the full region size before any data. It is a local, so callers that
        // look into root/Temp afterwards see the state its destructor left.
        RawCacheSink sink(cache, root, kUrl, version, uint32_t(region.size()), 0);
        EXPECT_TRUE(sink.IsUsable());
        const size_t first = std::min<size_t>(region.size(), 100);
        sink.Feed(region.data(), int(first));
        // A 3751-byte region with piece 1000 is fed as 100, 1000, 1000, 1000 and 651 bytes. A
        // region of at most 100 bytes goes in the first call alone. The piece must be above zero,
        // or `at` would not advance.
        for (size_t at = first; at < region.size(); at += piece)
            sink.Feed(region.data() + at, int(std::min(piece, region.size() - at)));
        // The error is read after Finish, so a failure while feeding and one while committing both
        // reach the caller. An empty string means success.
        sink.Finish();
        return sink.GetError();
    }
    // Makes an entry folder by hand with a last-use time and a payload.
    std::string MakeEntry(const std::string& name, uint64_t lastUsed, size_t bytes)
    {
        const std::string path = Folder() + "/" + name;
        CreateDirectoryIfMissing(Folder());
        CreateDirectoryIfMissing(path);
        std::string payload(bytes, 'x');
        WriteBytesToFile(payload.data(), int(payload.size()), path + "/data");
        // This goes straight to disk, past the CacheFolder, so a test has to hand the path to
        // AddEntry before eviction or expiry can deal with it.
        WriteCacheEntryInfo(path, lastUsed, {"data"});
        return path;
    }
};

// Runs body in a child process; the child ends with _exit.
template <typename Body>
pid_t Fork(Body body)
{
    // The child starts with copies of the fixture and of the open pipe ends. What it does to its
    // `cache` object does not show in the parent's; the two processes share only the disk and the
    // pipes.
    pid_t pid = fork();
    if (pid == 0)
    {
        body();
        // Without _exit the child would return into the test body and go on to TearDown, deleting
        // the root while the parent still uses it. It also skips exit handlers and static
        // destructors inherited from the parent.
        _exit(0);
    }
    return pid;
}
} // namespace

TEST(CacheNames, EntryNameIsDigestOfLastComponentWithoutQueryAndWithVersion)
{
    // Scheme, host and directories do not count, so two URLs with the same last component and
    // version share one entry.
    EXPECT_EQ(GetCacheEntryName("http://127.0.0.1/x/bundle.unity3d?a=1&b=2", 3), kEntry3);
    EXPECT_EQ(GetCacheEntryName("https://127.0.0.1/other/bundle.unity3d", 3), kEntry3);
    // Version 0 adds no "@": SHA-1 of "bundle.unity3d".
    EXPECT_EQ(GetCacheEntryName("http://127.0.0.1/bundle.unity3d", 0), "2baae068b4071859ec2ad15f91889a5c8f08d672");
    EXPECT_NE(GetCacheEntryName("http://127.0.0.1/bundle.unity3d", 4), kEntry3);
}

// File names come out of a stream's directory, so a name must not lead out of the entry folder or
// replace the cache's own files. The match is on the whole name: ".." is refused but "a..b"
// passes, and "__info" is refused but "__info2" passes.
TEST(CacheNames, OnlyPlainNamesBecomeFiles)
{
    for (const char* bad : {"", ".", "..", "../x", "a/..", "/etc/passwd", "a/b", "a\\b", "__info", "__lock"})
        EXPECT_FALSE(IsSafeCacheFileName(bad)) << bad;
    for (const char* good : {"CAB-1", "a..b", ".hidden", "sharedassets0.assets", "__info2"})
        EXPECT_TRUE(IsSafeCacheFileName(good)) << good;
}

// An entry info is the line -1, the last-use time, the number of names, then the names. Without a
// names vector the reader needs just the first three lines, so a count of 2 followed by one name
// still passes. With a vector the count must be above zero and met by safe names; names beyond the
// count are ignored.
TEST(CacheInfoRecords, EntryInfoReadingRules)
{
    struct Case
    {
        const char* text;
        bool withoutNames, withNames;
        std::vector<std::string> names;
    } cases[] = {
        {"-1\n1700000000\n2\na\n", true, false, {}},
        {"-1\n1700000000\n2\na\nb\n", true, true, {"a", "b"}},
        {"-1\n1700000000\n2\na\nb\nc\n", true, true, {"a", "b"}},
        {"-1\n1700000000\n0\n", true, false, {}},
        {"-1\n\n1700000000\n\n1\n\na\n", true, true, {"a"}}, // empty lines dropped
        {"5\n1700000000\n1\na\n", false, false, {}},         // a cache info, not an entry info
        {"-1\n1700000000\n", false, false, {}},
        {"-1\n1700000000\n1\n../a\n", true, false, {}},      // unsafe name
    };
    for (const Case& c : cases)
    {
        uint64_t time = 0;
        std::vector<std::string> names;
        // A null names pointer asks for the time alone, which is why the two calls may disagree on
        // the same text.
        EXPECT_EQ(ParseCacheEntryInfo(c.text, time, nullptr), c.withoutNames) << c.text;
        EXPECT_EQ(ParseCacheEntryInfo(c.text, time, &names), c.withNames) << c.text;
        if (c.withNames)
        {
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(time, 1700000000u);
        }
    }
}

TEST(CacheInfoRecords, TimesBeyond2038SurviveTheRoundTrip)
{
    // 4102444800 is above 2147483647, the largest signed 32-bit value, so a time squeezed through
    // a 32-bit time_t would come back wrong.
    const uint64_t year2100 = 4102444800ull;
    EXPECT_EQ(FormatCacheEntryInfo(year2100, {"a", "b"}), "-1\n4102444800\n2\na\nb\n");
    uint64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ParseCacheEntryInfo(FormatCacheEntryInfo(year2100, {"a"}), time, &names));
    EXPECT_EQ(time, year2100);
}

// The first text has one line and the second has three, so the date must be readable without the
// lines after it. 5000000000 does not fit in 32 bits and so checks the width as well.
TEST_F(CacheFixture, CacheInfoLineOneSetsTheExpirationDate)
{
    CreateDirectoryIfMissing(Folder());
    for (const char* text : {"2000000000\n", "5000000000\n1\n0\n"})
    {
        WriteBytesToFile(text, int(strlen(text)), Folder() + "/__info");
        Reopen(1000);
        // strtoull stops at the first line break, which makes the expected value the number on
        // line one.
        EXPECT_EQ(cache->GetExpirationDate(), strtoull(text, nullptr, 10)) << text;
    }
    // Written with format number 1 and the oldest entry's last use (none: 0).
    ASSERT_TRUE(cache->WriteInfo());
    EXPECT_EQ(ReadText(Folder() + "/__info"), "5000000000\n1\n0\n");
}

TEST_F(CacheFixture, RawStreamInSmallPiecesBecomesEntryWithInfo)
{
    // Listed out of data order and cut mid-entry by every piece size.
    const std::vector<NamedData> files = {{"CAB-a", std::string(3000, 'a')}, {"CAB-b", "hello"}, {"CAB-c", std::string(700, 'c')}};
    // The directory lists CAB-c, CAB-a, CAB-b while the bytes follow as a, b, c. The sink
    // therefore has to place data by offset and not by listing position.
    const std::vector<uint8_t> region = MakeRegion(files, {2, 0, 1});
    // All four rounds write the same URL and version, so from the second round on the commit has
    // to replace an entry that already exists.
    for (size_t piece : {size_t(1), size_t(7), size_t(1000), region.size()})
    {
        ASSERT_EQ(WriteRaw(region, piece), "") << piece;
        const std::string entry = Folder() + "/" + kEntry3;
        const std::string info = ReadText(entry + "/__info");
        uint64_t time = 0;
        std::vector<std::string> names;
        // The last-use time comes from the clock and cannot be known beforehand. It is parsed out
        // first and then put into the expected text, which also fixes that names keep the listing
        // order.
        ASSERT_TRUE(ParseCacheEntryInfo(info, time, &names)) << info;
        EXPECT_EQ(info, "-1\n" + std::to_string(time) + "\n3\nCAB-c\nCAB-a\nCAB-b\n");
        for (const NamedData& f : files)
            EXPECT_EQ(ReadText(entry + "/" + f.first), f.second) << piece;
        // The lock file belongs to the writing phase; the committed entry must not carry it.
        EXPECT_FALSE(FileExists(entry + "/__lock"));
        EXPECT_FALSE(FileExists(root + "/__info")); // never in the root
        // The writer's temporary folder has become the entry.
        std::set<std::string> temp;
        GetFolderContents(root + "/Temp", temp);
        EXPECT_TRUE(temp.empty());
        // The entry replaced the previous one and is counted once.
        ASSERT_EQ(cache->GetEntries().size(), 1u);
        // 3705 is the payload, 3000 + 5 + 700 bytes. The entry's own __info counts towards the
        // used space too.
        EXPECT_EQ(cache->GetBytesUsed(), 3705u + info.size());
    }
}

TEST_F(CacheFixture, LzmaStreamDecodesIntoEntry)
{
    const std::vector<NamedData> files = {{"CAB-a", std::string(300000, 'q')}, {"CAB-b", "hello"}};
    const std::vector<uint8_t> region = MakeRegion(files);
    const std::vector<uint8_t> lzma = EncodeLzmaAlone(region.data(), region.size(), 5, 1u << 20);
    ASSERT_FALSE(lzma.empty());
    {
        // Unlike the raw sink, this one is not given the region size. The inner block ends its
        // life before the entry is read back.
        LzmaCacheSink sink(cache, root, kUrl, 3, 0);
        for (size_t at = 0; at < lzma.size(); at += 500)
            sink.Feed(lzma.data() + at, int(std::min<size_t>(500, lzma.size() - at)));
        // Progress is counted in decoded bytes, not in the compressed bytes fed, and is complete
        // before Finish.
        EXPECT_EQ(sink.GetProcessedSize(), region.size());
        sink.Finish();
        ASSERT_EQ(sink.GetError(), "");
    }
    EXPECT_EQ(ReadText(Folder() + "/" + kEntry3 + "/CAB-a"), files[0].second);
    EXPECT_EQ(ReadText(Folder() + "/" + kEntry3 + "/CAB-b"), "hello");
}

// The directory is checked as a whole before anything reaches the cache folder. Bad names, a name
// listed twice and overlapping data ranges all give the same error.
TEST_F(CacheFixture, UnsafeOrOverlappingDirectoriesAreRefusedAndNothingIsWritten)
{
    const std::vector<std::vector<NamedData>> bad = {
        {{"../escape", "x"}}, {{"/tmp/abs", "x"}}, {{"a/b", "x"}}, {{"..", "x"}}, {{"__info", "x"}}, {{"same", "1"}, {"same", "2"}}};
    for (const std::vector<NamedData>& files : bad)
    {
        const std::vector<uint8_t> region = MakeRegion(files);
        EXPECT_EQ(WriteRaw(region, region.size()), "Invalid Kavio Web File (Can't read Directory).") << files[0].first;
    }
    // Two entries claiming the same bytes.
    std::vector<uint8_t> region = MakeRegion({{"a", "1234"}, {"b", "5678"}});
    // The directory takes 4 + 10 + 10 = 24 bytes, so a's data starts at 24 and b's at 28.
    // Big-endian offsets put the low bytes at index 9 for a and 19 for b; the copy turns b's 28
    // into 24.
    region[19] = region[9]; // b's offset := a's offset (low bytes)
    EXPECT_EQ(WriteRaw(region, region.size()), "Invalid Kavio Web File (Can't read Directory).");

    // Even the game's folder is absent, since no write in this test got as far as a commit.
    EXPECT_FALSE(DirectoryExists(Folder()));
    EXPECT_FALSE(FileExists(root + "/escape"));
    std::set<std::string> temp;
    GetFolderContents(root + "/Temp", temp);
    EXPECT_TRUE(temp.empty()); // each refused writer removed its folder
}

// The region has 14 directory bytes and 5000 data bytes, and the sink is told to expect 5014. It
// gets 5004, so Finish must not turn the partial file into an entry.
TEST_F(CacheFixture, ShortStreamCommitsNothing)
{
    const std::vector<uint8_t> region = MakeRegion({{"a", std::string(5000, 'a')}});
    RawCacheSink sink(cache, root, kUrl, 3, uint32_t(region.size()), 0);
    sink.Feed(region.data(), int(region.size() - 10));
    sink.Finish();
    EXPECT_FALSE(DirectoryExists(Folder() + "/" + kEntry3));
    EXPECT_TRUE(cache->GetEntries().empty());
}

TEST_F(CacheFixture, NotEnoughSpaceFailsTheFirstChunk)
{
    Reopen(100);
    const std::vector<uint8_t> region = MakeRegion({{"a", std::string(500, 'a')}});
    // The sink still counts as usable when it is created. The lack of space shows once data
    // arrives, and the error stays until the end.
    EXPECT_EQ(WriteRaw(region, region.size()), "Not enough space in cache to write file.");
    EXPECT_FALSE(DirectoryExists(Folder() + "/" + kEntry3));
}

// MakeRoom(n) deletes entries until the used bytes plus n fit the limit, here 3100. It returns
// false when the entries it may delete are not enough.
TEST_F(CacheFixture, EvictionRemovesOldestFirstButNeverAFolderAnotherProcessHolds)
{
    const uint64_t now = GetCacheTimeNow();
    const std::string oldest = MakeEntry("e1", now - 300, 1000);
    const std::string middle = MakeEntry("e2", now - 200, 1000);
    const std::string newest = MakeEntry("e3", now - 100, 1000);
    Reopen(3100);
    for (const std::string& e : {newest, oldest, middle})
        cache->AddEntry(e, 1000);
    // Entries were added newest first, so this order comes from the last-use times in their __info
    // files and not from the calls.
    EXPECT_EQ(cache->GetEntries()[0].path, oldest);

    // Enough after one eviction: only the oldest goes.
    ASSERT_TRUE(cache->MakeRoom(1000));
    EXPECT_FALSE(DirectoryExists(oldest));
    EXPECT_TRUE(DirectoryExists(middle));
    EXPECT_EQ(cache->GetBytesUsed(), 2000u);

    // Another process reads the now-oldest entry: it is skipped, the next goes.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = Fork([&] {
        File reader;
        reader.Open(middle + "/data", kFileModeRead);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
    });
    char c;
    // Blocks until the child has the file open. Without this the eviction could run before there
    // is a reader to respect.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // 2000 used + 2000 wanted needs one eviction. The oldest is held, so the newest goes, leaving
    // 1000 + 2000 = 3000.
    EXPECT_TRUE(cache->MakeRoom(2000));
    EXPECT_TRUE(DirectoryExists(middle));
    EXPECT_FALSE(DirectoryExists(newest));
    EXPECT_FALSE(cache->MakeRoom(3100)); // only the held entry is left
    (void)!write(release[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    // The child has ended and its open file with it, so the same request now succeeds.
    EXPECT_TRUE(cache->MakeRoom(3100));
    EXPECT_FALSE(DirectoryExists(middle));
}

TEST_F(CacheFixture, ExpiredEntryIsDeletedWhenAdded)
{
    const uint64_t now = GetCacheTimeNow();
    // Ten seconds past the limit against a hundred seconds short of it: the second margin is wide
    // so that a slow run does not expire the fresh entry.
    const std::string expired = MakeEntry("old", now - kCacheDefaultExpirationDelay - 10, 10);
    const std::string fresh = MakeEntry("new", now - kCacheDefaultExpirationDelay + 100, 10);
    const std::string unread = Folder() + "/noinfo";
    CreateDirectoryIfMissing(unread); // time 0: never expires
    cache->AddEntry(expired, 10);
    cache->AddEntry(fresh, 10);
    cache->AddEntry(unread, 0);
    EXPECT_FALSE(DirectoryExists(expired));
    EXPECT_TRUE(DirectoryExists(fresh));
    EXPECT_TRUE(DirectoryExists(unread));
    EXPECT_EQ(cache->GetEntries().size(), 2u);
}

// The child stops halfway through its stream while the parent looks at the disk. The pipes fix the
// order: the parent checks only after the first half is fed, and the child goes on only after the
// checks.
TEST_F(CacheFixture, TwoProcessesNeverSeeAHalfWrittenEntryAndALiveWritersFolderSurvivesCleanUp)
{
    const std::vector<NamedData> files = {{"CAB-a", std::string(20000, 'a')}, {"CAB-b", std::string(20000, 'b')}};
    const std::vector<uint8_t> region = MakeRegion(files);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = Fork([&] {
        RawCacheSink sink(cache, root, kUrl, 3, uint32_t(region.size()), 0);
        sink.Feed(region.data(), int(region.size() / 2));
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        sink.Feed(region.data() + region.size() / 2, int(region.size() - region.size() / 2));
        sink.Finish();
        // The exit status carries the sink's result to the parent, which cannot see the child's
        // objects.
        _exit(sink.HasError() ? 1 : 0);
    });
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    uint64_t time = 0;
    std::vector<std::string> names;
    // Half the data is already written, but only to the folder under Temp; the entry's final path
    // does not exist before the commit.
    EXPECT_FALSE(ReadCacheEntryInfo(Folder() + "/" + kEntry3, time, &names));
    EXPECT_FALSE(DirectoryExists(Folder() + "/" + kEntry3));
    // This process's start-up clean-up leaves the live writer's folder alone.
    CleanCacheTemporaryFolder(root);
    std::set<std::string> temp;
    GetFolderContents(root + "/Temp", temp);
    // The one folder left is the child's. Deleting it here would make the commit that follows
    // fail.
    EXPECT_EQ(temp.size(), 1u);
    (void)!write(release[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(ReadCacheEntryInfo(Folder() + "/" + kEntry3, time, &names));
    EXPECT_EQ(ReadText(Folder() + "/" + kEntry3 + "/CAB-b"), files[1].second);
}

// Kills a writer at twelve different moments. Whatever the moment, the entry folder must be
// missing or complete, never partly filled.
TEST_F(CacheFixture, WriterKilledMidEntryLeavesItAbsentOrWhole)
{
    const std::vector<NamedData> files = {{"CAB-a", std::string(30000, 'a')}, {"CAB-b", std::string(30000, 'b')}};
    const std::vector<uint8_t> region = MakeRegion(files);
    const std::string entry = Folder() + "/" + kEntry3;
    int whole = 0, absent = 0;
    for (int round = 0; round < 12; ++round)
    {
        // An entry left by an earlier round would otherwise be taken for this round's result.
        DeleteDirectoryTree(entry);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = Fork([&] {
            RawCacheSink sink(cache, root, kUrl, 3, uint32_t(region.size()), 0);
            char c = 1;
            (void)!write(ready[1], &c, 1);
            // The 60032-byte region takes 235 pieces with at least 100 microseconds after each, so
            // feeding lasts 23.5 milliseconds or more and the early kills fall inside it.
            for (size_t at = 0; at < region.size(); at += 256)
            {
                sink.Feed(region.data() + at, int(std::min<size_t>(256, region.size() - at)));
                usleep(100);
            }
            sink.Finish();
        });
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
        usleep(useconds_t(round * 8000)); // from the first bytes to past the commit
        kill(child, SIGKILL);
        int status = 0;
        // Waits for the child's end, so nothing changes on disk during the checks below.
        waitpid(child, &status, 0);

        uint64_t time = 0;
        std::vector<std::string> names;
        if (!DirectoryExists(entry))
        {
            ++absent;
            continue;
        }
        ASSERT_TRUE(ReadCacheEntryInfo(entry, time, &names)) << round;
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(ReadText(entry + "/CAB-a"), files[0].second) << round;
        EXPECT_EQ(ReadText(entry + "/CAB-b"), files[1].second) << round;
        ++whole;
    }
    // Round 0 kills without a pause, so at least one missing entry is expected. How many rounds
    // finish depends on the machine, so `whole` is recorded but not checked.
    EXPECT_GT(absent, 0);
    // The dead writers' folders hold no live lock: the next clean-up removes them.
    CleanCacheTemporaryFolder(root);
    std::set<std::string> temp;
    GetFolderContents(root + "/Temp", temp);
    EXPECT_TRUE(temp.empty());
    RecordProperty("whole", whole);
}
