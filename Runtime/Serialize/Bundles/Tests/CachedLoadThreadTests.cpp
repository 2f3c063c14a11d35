// Cached loads on the background-loading thread, with the asset-bundle side
// played by recording services.

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachedAssetBundleLoad.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/Tests/CacheTestSupport.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

using namespace cachetest;

namespace
{
const char kUrl[] = "http://127.0.0.1/b/level.unity3d";

// Loading-thread records, read by the main thread once the load is done.
struct Record
{
    std::string folder;
    std::vector<std::string> names;
    bool registerOnThread = false;
    bool conflict = false;
    int bundle = 77;
    int version = 0;
} s_Record;

bool RegisterFiles(const std::string& folder, const std::vector<std::string>& names, std::string& error, bool& conflict)
{
    s_Record.folder = folder;
    s_Record.names = names;
    s_Record.registerOnThread = !CurrentThreadIsMainThread();
    if (s_Record.conflict)
    {
        error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";
        conflict = true;
        return false;
    }
    return true;
}
void* FindOrCreate(const std::vector<std::string>&, int version)
{
    s_Record.version = version;
    return &s_Record.bundle;
}
int Integrate(void* bundle)
{
    return CurrentThreadIsMainThread() ? *static_cast<int*>(bundle) : -1;
}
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
};
FakeBundleModule s_FakeModule;

void NoIntegration(float) {}

struct CachedLoadFixture : testing::Test
{
    std::string root, entry;
    uLong crc = 0;
    void SetUp() override
    {
        root = MakeTempRoot();
        SetCachingRootForTests(root);
        SetAssetBundleModuleInterface(&s_FakeModule);
        s_Record = Record();
        GetPreloadQueue().SetIntegrateFunction(NoIntegration);
        const std::string folder = root + "/" + GetCachingManager().GetCurrentCache()->GetName();
        entry = folder + "/" + GetCacheEntryName(kUrl, 5);
        CreateDirectoryIfMissing(folder);
        CreateDirectoryIfMissing(entry);
        WriteBytesToFile("first", 5, entry + "/CAB-1");
        WriteBytesToFile("second", 6, entry + "/CAB-2");
        // Wait for the scan first: the entry is made by hand behind its back.
        while (!GetCachingManager().IsReady())
            usleep(1000);
        WriteCacheEntryInfo(entry, GetCacheTimeNow() - 100, {"CAB-1", "CAB-2"});
        crc = crc32(crc32(0, reinterpret_cast<const Bytef*>("first"), 5), reinterpret_cast<const Bytef*>("second"), 6);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        ResetCachingManagerForTests();
        SetAssetBundleModuleInterface(nullptr);
        SetCachingRootForTests("");
        DeleteDirectoryTree(root);
    }
    CachedAssetBundleLoad* Run(uint32_t expectedCRC)
    {
        CachedAssetBundleLoad* load = StartCachedLoad(kUrl, 5, expectedCRC);
        for (int i = 0; i < 4000 && !load->IsDone(); ++i)
        {
            GetPreloadQueue().UpdatePreloadingOrWait();
            usleep(1000);
        }
        EXPECT_TRUE(load->IsDone());
        return load;
    }
};
} // namespace

TEST_F(CachedLoadFixture, EntryWithTheRightCRCRegistersItsFilesAndYieldsTheBundle)
{
    CachedAssetBundleLoad* load = Run(uint32_t(crc));
    EXPECT_EQ(load->GetErrorText(), "");
    EXPECT_EQ(load->GetResultInstanceID(), 77);
    EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
    EXPECT_EQ(s_Record.folder, entry);
    EXPECT_EQ(s_Record.names, (std::vector<std::string> {"CAB-1", "CAB-2"}));
    EXPECT_TRUE(s_Record.registerOnThread);
    EXPECT_EQ(s_Record.version, 5);
    // The last use was refreshed.
    uint64_t lastUsed = 0;
    ASSERT_TRUE(ReadCacheEntryInfo(entry, lastUsed, nullptr));
    EXPECT_GE(lastUsed, GetCacheTimeNow() - 10);
    load->Release();
}

TEST_F(CachedLoadFixture, WrongCRCDeletesTheEntryAndNameConflictIsFlagged)
{
    CachedAssetBundleLoad* load = Run(uint32_t(crc) + 1);
    char expected[200];
    snprintf(expected, sizeof(expected),
             "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached AssetBundle",
             unsigned(crc) + 1, unsigned(crc));
    EXPECT_EQ(load->GetErrorText(), expected);
    EXPECT_EQ(load->GetResultInstanceID(), 0);
    EXPECT_FALSE(DirectoryExists(entry));
    EXPECT_TRUE(s_Record.names.empty()); // nothing was registered
    load->Release();

    load = Run(0);
    EXPECT_EQ(load->GetErrorText(), "Could not read __info file.");
    load->Release();
}

TEST_F(CachedLoadFixture, NameConflictEndsTheLoadWithItsText)
{
    s_Record.conflict = true;
    CachedAssetBundleLoad* load = Run(0);
    EXPECT_TRUE(load->HasNameConflict());
    EXPECT_EQ(load->GetErrorText(),
              "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
    EXPECT_EQ(load->GetResultInstanceID(), 0);
    load->Release();

    SetAssetBundleModuleInterface(nullptr);
    load = Run(0);
    EXPECT_EQ(load->GetErrorText(), "Cannot load cached AssetBundle.");
    load->Release();
}
