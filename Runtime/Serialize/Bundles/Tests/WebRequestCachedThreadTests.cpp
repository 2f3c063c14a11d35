// Cached web requests against a loopback server: the first request
// downloads into the cache, the repeat loads from it without a request, a
// damaged entry is deleted and fetched again, and without caching the
// bundle comes from the download itself.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <zlib.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachedAssetBundleLoad.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/Tests/CacheTestSupport.h"
#include "Runtime/Serialize/Bundles/Tests/WebRequestTestServer.h"
#include "Runtime/Serialize/Bundles/WebRequestCached.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

using namespace cachetest;

namespace
{
std::atomic<int> s_Registered {0};
std::atomic<bool> s_Conflict {false};
int s_Bundle = 0;
bool RegisterFiles(const std::string&, const std::vector<std::string>&, std::string& error, bool& conflict)
{
    s_Registered.fetch_add(1);
    if (!s_Conflict.load())
        return true;
    error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";
    conflict = true;
    return false;
}
void* FindOrCreate(const std::vector<std::string>&, int) { return &s_Bundle; }
int Integrate(void*) { return 1234; }

bool Exists(int id) { return id == 1234; }
std::atomic<bool> s_Incompatible {false};
bool Compatible(int, const std::string&, std::string& error)
{
    if (s_Incompatible.load())
        error = "incompatible bundle";
    return !s_Incompatible.load();
}
int s_Unloaded = 0;
void Unload(int id) { s_Unloaded = id; }
int Extract(WebStream* stream, const char*) { return stream != nullptr ? 99 : 0; }
// The asset-bundle module as these tests see it.
class FakeBundleModule : public AssetBundleModuleInterface
{
public:
    bool RegisterCachedFiles(const std::string& folder, const std::vector<std::string>& names, std::string& error,
                             bool& conflict) override
    {
        return RegisterFiles(folder, names, error, conflict);
    }
    void* FindOrCreateCachedBundle(const std::vector<std::string>& names, int version) override
    {
        return FindOrCreate(names, version);
    }
    int IntegrateCachedBundle(void* bundle) override { return Integrate(bundle); }
    bool BundleExists(int id) override { return Exists(id); }
    bool CheckCompatibility(int id, const std::string& url, std::string& error) override
    {
        return Compatible(id, url, error);
    }
    void UnloadBundle(int id) override { Unload(id); }
    int ExtractBundle(WebStream* stream, const char* url) override { return Extract(stream, url); }
};
FakeBundleModule s_FakeModule;

std::vector<std::string> s_Errors;
bool CaptureErrors(int logType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (logType == kLogTypeError)
        s_Errors.push_back(buffer);
    return true;
}
void NoIntegration(float) {}

struct CachedRequestFixture : testing::Test
{
    std::string root;
    std::vector<WebStreamWriterFile> files = {{"CAB-main", std::vector<uint8_t>(150000, 9)}, {"CAB-res", {'o', 'k'}}};
    std::vector<uint8_t> stream;
    uint32_t crc = 0;
    TestHttpServer server;
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1", 1);
        root = MakeTempRoot();
        SetCachingRootForTests(root);
        SetAssetBundleModuleInterface(&s_FakeModule);
        GetPreloadQueue().SetIntegrateFunction(NoIntegration);
        WebStreamWriterOptions options;
        options.compressed = true;
        stream = WriteWebStream(files, options);
        uLong c = crc32(0, files[0].data.data(), uInt(files[0].data.size()));
        crc = uint32_t(crc32(c, files[1].data.data(), uInt(files[1].data.size())));
        const std::string body(stream.begin(), stream.end());
        server.Route("/b/level.unity3d", [body](TestHttpConnection& c, const TestHttpRequest&) {
            c.Send(TestHttpServer::Response(200, "OK", body));
        });
        while (!GetCachingManager().IsReady())
            Thread::Sleep(0.001);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        ResetCachingManagerForTests();
        SetAssetBundleModuleInterface(nullptr);
        SetCachingRootForTests("");
        DeleteDirectoryTree(root);
    }
    int Fetch(uint32_t expectedCRC, std::string* error = nullptr)
    {
        WWWCached* request = new WWWCached(server.Url("/b/level.unity3d").c_str(), 3, expectedCRC);
        // As a script yields on the request, one frame after another.
        for (int frame = 0; frame < 2000 && !request->IsDone(); ++frame)
        {
            GetPreloadQueue().UpdatePreloadingOrWait();
            UpdateAllWebStreams();
            Thread::Sleep(0.005);
        }
        const int bundle = GetAssetBundleOfRequest(*request);
        EXPECT_TRUE(request->IsDone());
        if (error)
            *error = request->GetError() ? request->GetError() : "";
        request->Release();
        return bundle;
    }
    std::string Entry() { return GetCachingManager().GetCurrentCache()->GetEntryFolder(server.Url("/b/level.unity3d"), 3); }
};
} // namespace

TEST_F(CachedRequestFixture, FirstRequestCachesTheRepeatMakesNoRequest)
{
    std::string error;
    EXPECT_EQ(Fetch(crc, &error), 1234);
    EXPECT_EQ(error, "");
    EXPECT_EQ(server.RequestCount(), 1u);
    uint64_t lastUsed = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadCacheEntryInfo(Entry(), lastUsed, &names));
    EXPECT_EQ(names, (std::vector<std::string> {"CAB-main", "CAB-res"}));
    EXPECT_EQ(ReadText(Entry() + "/CAB-res"), "ok");

    EXPECT_EQ(Fetch(crc), 1234);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(CachedRequestFixture, DamagedEntryIsDeletedAndDownloadedAgain)
{
    EXPECT_EQ(Fetch(crc), 1234);
    WriteBytesToFile("no", 2, Entry() + "/CAB-res"); // same length, other bytes
    EXPECT_EQ(Fetch(crc), 1234);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(ReadText(Entry() + "/CAB-res"), "ok");
}

TEST_F(CachedRequestFixture, WithoutCachingTheBundleComesFromTheDownloadAndDataIsRefused)
{
    GetCachingManager().SetEnabled(false);
    EXPECT_EQ(Fetch(crc), 99);
    EXPECT_FALSE(DirectoryExists(Entry()));

    WWWCached* request = new WWWCached(server.Url("/b/level.unity3d").c_str(), 3, 0);
    AddLogListener(CaptureErrors);
    s_Errors.clear();
    EXPECT_EQ(request->GetData(), nullptr);
    ReleaseLogListeners();
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "WWWCached data can only be accessed using the assetBundle property!\n\n");
    EXPECT_EQ(request->GetType(), 2);
    request->BlockUntilDone();
    request->Release();
}

TEST_F(CachedRequestFixture, CancelUnloadsABundleNeverHandedOut)
{
    EXPECT_EQ(Fetch(crc), 1234);
    s_Unloaded = 0;
    WWWCached* request = new WWWCached(server.Url("/b/level.unity3d").c_str(), 3, crc);
    request->Cancel();
    EXPECT_EQ(s_Unloaded, 1234);
    EXPECT_TRUE(request->IsDone());
    request->Release();
}

TEST_F(CachedRequestFixture, NameConflictAndIncompatibleBundleEndTheRequestWithTheirError)
{
    EXPECT_EQ(Fetch(crc), 1234);
    struct Case
    {
        bool conflict, incompatible;
        const char* error;
    } cases[] = {
        {true, false, "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle."},
        {false, true, "incompatible bundle"},
    };
    for (const Case& c : cases)
    {
        s_Conflict = c.conflict;
        s_Incompatible = c.incompatible;
        AddLogListener(CaptureErrors);
        s_Errors.clear();
        std::string error;
        EXPECT_EQ(Fetch(crc, &error), 0);
        ReleaseLogListeners();
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(s_Errors.size(), 1u);
        EXPECT_EQ(s_Errors[0], std::string("You are trying to load data from a www stream which had the following error "
                                           "when downloading.\n") + c.error + "\n\n");
        EXPECT_EQ(server.RequestCount(), 1u); // neither turns into a download
    }
    s_Conflict = false;
    s_Incompatible = false;
}
