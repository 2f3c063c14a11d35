// The caching manager with its scan thread, and web streams decoded on their
// decoder threads straight into the cache.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <thread>
#include <zlib.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/Tests/CacheTestSupport.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"

using namespace cachetest;

namespace
{
// The part after "?" changes with no effect on the entry name, which is built from "level.unity3d"
// and the version.
const char kUrl[] = "http://127.0.0.1/bundles/level.unity3d?token=5";

// Stands in for the player's settings. The cache folder name is made of both names joined by "_",
// with "!" turned into "_" and the space kept.
void Names(std::string& company, std::string& product)
{
    company = "Kavio Co";
    product = "Game!";
}

std::vector<std::string> s_Errors;
// Keeps the formatted text of errors only; other log types are dropped. The listener is a plain
// function, so its results go into the file-level s_Errors, which a test has to clear first.
bool CaptureErrors(int logType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (logType == kLogTypeError)
        s_Errors.push_back(buffer);
    return true;
}

// Polls up to 2000 times with 5 milliseconds between, so it gives up after about ten seconds. It
// takes a plain function pointer, so a lambda passed in cannot capture anything.
bool WaitFor(bool (*condition)())
{
    for (int i = 0; i < 2000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct ManagerFixture : testing::Test
{
    std::string root;
    const std::string name = "Kavio Co_Game_";
    void SetUp() override
    {
        root = MakeTempRoot();
        ASSERT_FALSE(root.empty());
        // Root and names must be set before the manager is first asked for, or its scan would work
        // on other folders.
        SetCachingRootForTests(root);
        SetCachingPlayerNamesSource(Names);
    }
    void TearDown() override
    {
        // The manager is reset while its root still exists; only after that are the overrides
        // cleared and the directory deleted.
        ResetCachingManagerForTests();
        SetCachingRootForTests("");
        SetCachingPlayerNamesSource(nullptr);
        DeleteDirectoryTree(root);
    }
    // Returns the manager once its start-up scan is done. Tests that prepare files on disk do so
    // before this call, so that the scan finds them.
    CachingManager& Manager()
    {
        CachingManager& manager = GetCachingManager();
        EXPECT_TRUE(WaitFor([] { return GetCachingManager().IsReady(); }));
        return manager;
    }
    std::string Folder() const { return root + "/" + name; }
    // Sends files through the whole path: packed into a web stream, fed in pieces, decoded and
    // committed to the cache. It returns void because the ASSERT macros leave the function with a
    // plain return.
    void CacheThroughStream(const std::vector<WebStreamWriterFile>& files, bool compressed, int version)
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        const std::vector<uint8_t> bytes = WriteWebStream(files, options);
        ASSERT_FALSE(bytes.empty());
        WebStream* stream = new WebStream(kUrl, version, 0);
        stream->Retain();
        // The last argument marks the final piece. With 2500 bytes the pieces start at 0, 1000 and
        // 2000, and only the third has at + 1000 >= 2500.
        for (size_t at = 0; at < bytes.size(); at += 1000)
            stream->Feed(bytes.data() + at, int(std::min<size_t>(1000, bytes.size() - at)), at + 1000 >= bytes.size());
        // Decoding runs on another thread, so error and sink are looked at only after this wait.
        stream->WaitAndUpdate();
        EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
        ASSERT_NE(stream->GetSink(), nullptr);
        // The sink kind shows that the data really went to the cache and did not fall back to
        // memory.
        EXPECT_EQ(stream->GetSink()->GetKind(), compressed ? kSinkLzmaCache : kSinkRawCache);
        stream->Release();
    }
};
} // namespace

TEST_F(ManagerFixture, InitialiseMeasuresTheCacheDropsExpiredCachesAndDeadWriters)
{
    const uint64_t now = GetCacheTimeNow();
    CreateDirectoryIfMissing(Folder());
    CreateDirectoryIfMissing(Folder() + "/e1");
    WriteBytesToFile("12345", 5, Folder() + "/e1/a");
    WriteCacheEntryInfo(Folder() + "/e1", now - 50, {"a"});
    const std::string infoLength = FormatCacheEntryInfo(now - 50, {"a"});
    CreateDirectoryIfMissing(root + "/Old_Cache");
    WriteBytesToFile("1000\n", 5, root + "/Old_Cache/__info"); // expired in 1970
    CreateDirectoryIfMissing(root + "/Temp");
    CreateDirectoryIfMissing(root + "/Temp/dead");
    // The lock file exists but no process holds it. That marks its writer as dead, so the presence
    // of the file alone must not protect the folder.
    WriteBytesToFile("", 0, root + "/Temp/dead/__lock");

    CachingManager& manager = Manager();
    // Five payload bytes plus the entry's own __info. The expired cache and the dead writer's
    // folder add nothing.
    EXPECT_EQ(manager.GetSpaceOccupied(), 5u + infoLength.size());
    EXPECT_EQ(manager.GetMaximumAvailableDiskSpace(), 9223372036854775807ull);
    EXPECT_FALSE(DirectoryExists(root + "/Old_Cache"));
    EXPECT_FALSE(DirectoryExists(root + "/Temp/dead"));
    // The game's cache info sits in its own folder, never in the root.
    EXPECT_FALSE(FileExists(root + "/__info"));
    const std::string info = ReadText(Folder() + "/__info");
    // Checks the format number and the oldest last use. The expiration date on line one depends on
    // the clock and is left out; the leading line break anchors the match behind it.
    EXPECT_NE(info.find("\n1\n" + std::to_string(now - 50) + "\n"), std::string::npos) << info;

    const std::vector<CacheIndex> index = manager.GetIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].name, name);
}

TEST_F(ManagerFixture, ExpirationDelayIsClampedWithTheMessage)
{
    // Fetched before the listener is added, so messages from the start-up scan do not end up in
    // s_Errors.
    CachingManager& manager = Manager();
    AddLogListener(CaptureErrors);
    s_Errors.clear();
    manager.SetExpirationDelay(20000000);
    ReleaseLogListeners();
    // A delay that is too high is not rejected: 20000000 is cut to 12960000 and one error is
    // logged.
    EXPECT_EQ(manager.GetExpirationDelay(), 12960000);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "Cache expiration may not be higher then 12960000\n\n");
}

TEST_F(ManagerFixture, StreamsOfBothKindsAreCachedFoundAgainAndCheckedByCRC)
{
    std::vector<WebStreamWriterFile> files = {{"CAB-main", std::vector<uint8_t>(200000, 7)}, {"CAB-res", {'h', 'e', 'l', 'l', 'o'}}};
    CachingManager& manager = Manager();
    uLong crc = crc32(0, files[0].data.data(), uInt(files[0].data.size()));
    // Starting from the first result continues the same checksum, so the value covers the bytes of
    // both files in order, without names or directory.
    crc = crc32(crc, files[1].data.data(), uInt(files[1].data.size()));
    for (bool compressed : {false, true})
    {
        // Separate versions give the two kinds separate entries, so the compressed round cannot
        // find what the raw round stored.
        const int version = compressed ? 2 : 1;
        EXPECT_FALSE(manager.IsVersionCached(kUrl, version));
        CacheThroughStream(files, compressed, version);
        ASSERT_TRUE(manager.IsVersionCached(kUrl, version)) << compressed;
        EXPECT_TRUE(manager.MarkAsUsed(kUrl, version));
        const std::string entry = Folder() + "/" + GetCacheEntryName(kUrl, version);
        EXPECT_EQ(ReadText(entry + "/CAB-res"), "hello");
        // Single entries are neither deleted nor versioned by URL.
        EXPECT_FALSE(manager.DeleteFromCache(kUrl));
        EXPECT_EQ(manager.GetVersionFromCache(kUrl), -1);
        // The refused delete must leave the entry in place, as the load below needs it.
        EXPECT_TRUE(manager.IsVersionCached(kUrl, version));

        std::string folder, error;
        std::vector<std::string> names;
        ASSERT_TRUE(manager.PrepareCachedLoad(kUrl, version, uint32_t(crc), folder, names, error)) << error;
        EXPECT_EQ(folder, entry);
        EXPECT_EQ(names, (std::vector<std::string> {"CAB-main", "CAB-res"}));

        // A wrong CRC deletes the entry.
        const uint32_t wrong = uint32_t(crc) ^ 1;
        EXPECT_FALSE(manager.PrepareCachedLoad(kUrl, version, wrong, folder, names, error));
        char expected[200];
        snprintf(expected, sizeof(expected),
                 "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached AssetBundle", wrong,
                 unsigned(crc));
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(DirectoryExists(entry));
        EXPECT_FALSE(manager.IsVersionCached(kUrl, version));
        // With the entry gone, the failure now comes from the missing record and no longer from
        // the checksum.
        EXPECT_FALSE(manager.PrepareCachedLoad(kUrl, version, 0, folder, names, error));
        EXPECT_EQ(error, "Could not read __info file.");
    }
}

TEST_F(ManagerFixture, DisabledCachingDecodesIntoMemoryAndCleanCacheEmptiesTheFolder)
{
    std::vector<WebStreamWriterFile> files = {{"CAB-x", {'1', '2'}}};
    CachingManager& manager = Manager();
    CacheThroughStream(files, false, 1);
    EXPECT_GT(manager.GetSpaceOccupied(), 0u);
    EXPECT_TRUE(manager.CleanCache());
    // Cleaning removes the game's folder itself, not just the entries in it.
    EXPECT_FALSE(DirectoryExists(Folder()));
    EXPECT_EQ(manager.GetSpaceOccupied(), 0u);

    // The stream is built by hand from here on, because CacheThroughStream expects a cache sink
    // and with caching off the data goes to memory.
    manager.SetEnabled(false);
    WebStreamWriterOptions options;
    const std::vector<uint8_t> bytes = WriteWebStream(files, options);
    WebStream* stream = new WebStream(kUrl, 1, 0);
    stream->Retain();
    stream->Feed(bytes.data(), int(bytes.size()), true);
    stream->WaitAndUpdate();
    EXPECT_EQ(stream->GetSink()->GetKind(), kSinkRawMemory);
    stream->Release();
    EXPECT_FALSE(manager.IsVersionCached(kUrl, 1));
}

// A raw cache sink used directly reports lack of space as an error. Behind a WebStream the same
// refusal is no error: the data moves to a memory sink and the load succeeds, just without a cache
// entry.
TEST_F(ManagerFixture, StreamThatDoesNotFitTheCacheGoesOnInMemory)
{
    std::vector<WebStreamWriterFile> files = {{"CAB-big", std::vector<uint8_t>(5000, 3)}};
    CachingManager& manager = Manager();
    // The limit has to be in place before the stream is fed: 5000 bytes cannot fit into 100, even
    // with an empty cache.
    manager.SetMaximumAvailableDiskSpace(100);
    WebStreamWriterOptions options;
    const std::vector<uint8_t> bytes = WriteWebStream(files, options);
    WebStream* stream = new WebStream(kUrl, 1, 0);
    stream->Retain();
    stream->Feed(bytes.data(), int(bytes.size()), true);
    stream->WaitAndUpdate();
    EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
    EXPECT_EQ(stream->GetSink()->GetKind(), kSinkRawMemory);
    stream->Release();
    EXPECT_FALSE(manager.IsVersionCached(kUrl, 1));
    std::set<std::string> temp;
    GetFolderContents(root + "/Temp", temp);
    EXPECT_TRUE(temp.empty()); // the refused writer's folder is gone
}
