// The output cache: the folder name from m_Hash, a file's bytes checked
// against the layout typed by hand, a second run served from the cache
// without computing, a missing file recomputed alone, and files whose sizes
// lie deleted and recomputed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"

namespace
{
// Runs the output cache against a temporary folder made anew for each test. Every material from
// CachedMaterial carries the same hash, so a second one over the same archive lands in the same
// cache folder and finds the first one's files. The kit's count of computed outputs tells a hit
// from a computation: it stays still when a file is served and rises by one for an output
// computed. Some tests damage or delete files between two runs, and one calls the write and read
// methods directly.
void Names(std::string& company, std::string& product)
{
    company = "Kavio";
    product = "Procedural";
}

class ProceduralCacheTest : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        std::string pattern = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/cacheXXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
        // copy of the pattern; the folder's final name is read back from the same buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
        SetCachingRootForTests(m_Root);
        SetCachingPlayerNamesSource(Names);
        GetCachingManager().GetCurrentCache()->WaitForScan();
    }
    // Order matters: the base class deletes the materials and destroys the substance system first,
    // so the folder goes last, when neither is left to use it.
    void TearDown() override
    {
        ProceduralTest::TearDown();
        ResetCachingManagerForTests();
        SetCachingRootForTests("");
        SetCachingPlayerNamesSource(nullptr);
        DeleteDirectoryTree(m_Root);
    }
    // A run switches m_LoadingBehavior to kProceduralGenerate, so a material serves for one cached
    // run and a test makes a new one for the next.
    TestProceduralMaterial* CachedMaterial(SubstanceArchive* archive)
    {
        TestProceduralMaterial* material = MakeMaterial(archive, true);
        material->m_LoadingBehavior = kProceduralCache;
        for (int i = 0; i < 16; ++i)
            material->m_Hash[i] = uint8_t(40 + i);
        return material;
    }
    std::string m_Root;
};

TEST_F(ProceduralCacheTest, FolderNameIsTheHashBytesInDecimal)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    // Each byte is printed without padding or separator: 0, 1 and 255 give "01255", and the
    // thirteen 7s follow as one digit each.
    const uint8_t hash[16] = {0, 1, 255, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    std::memcpy(material->m_Hash, hash, 16);
    std::string folder = material->GetSubstanceCacheFolder();
    EXPECT_EQ(folder, GetCachingManager().GetCurrentCache()->GetFolder() + "/01255" + std::string(13, '7'));
}

TEST_F(ProceduralCacheTest, AGenerationWritesOneFileAnOutputInTheDesignedLayout)
{
    TestProceduralMaterial* material = CachedMaterial(MakeArchive());
    Generate(material);
    EXPECT_EQ(material->m_LoadingBehavior, kProceduralGenerate);
    std::string folder = material->GetSubstanceCacheFolder();
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(bytes, folder + "/20.cache"));
    // 4 x 4 RGBA32 (the $outputsize 2, 2), one level: 64 bytes of pixels.
    ASSERT_EQ(bytes.size(), 16u + 64u);
    // The last four bytes are the pixel byte count, 64, low byte first; the test of lying sizes
    // overwrites just these.
    const uint8_t header[16] = {0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 1, 0, 64, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 16), 0);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px)
        {
            ColorPixel p = ExpectedColorPixel(color, 0, 0, px, py, 4, 4);
            // Pixels follow the 16 header bytes in rows without padding: pixel (1, 2) starts at 16
            // + (2 * 4 + 1) * 4 = 52.
            const uint8_t* got = reinterpret_cast<const uint8_t*>(bytes.data()) + 16 + (py * 4 + px) * 4;
            EXPECT_EQ(got[0], p.r);
            EXPECT_EQ(got[1], p.g);
            EXPECT_EQ(got[2], p.b);
            EXPECT_EQ(got[3], p.a);
        }
    uint64_t lastUsed = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadCacheEntryInfo(folder, lastUsed, &names));
    EXPECT_EQ(names, (std::vector<std::string> {"20.cache", "21.cache"}));
    EXPECT_TRUE(material->IsCachedDataAvailable());
}

TEST_F(ProceduralCacheTest, ASecondRunReadsTheCacheAndComputesNothing)
{
    SubstanceArchive* archive = MakeArchive();
    Generate(CachedMaterial(archive));
    std::vector<uint8_t> first = Device().Calls("upload2d").back().data;
    // The counter runs on over both materials, so it is read after the first run and only its
    // change is judged.
    int computed = ProceduralKit::ComputedOutputCount();
    TestProceduralMaterial* again = CachedMaterial(archive);
    Generate(again);
    EXPECT_EQ(ProceduralKit::ComputedOutputCount(), computed);
    EXPECT_EQ(Device().Calls("upload2d").back().data, first);
    EXPECT_EQ(again->m_LoadingBehavior, kProceduralGenerate);
    EXPECT_TRUE(again->m_Textures[0]->HasBeenGenerated());
}

TEST_F(ProceduralCacheTest, AMissingFileIsComputedAloneAndWrittenAlone)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* material = CachedMaterial(archive);
    Generate(material);
    std::string folder = material->GetSubstanceCacheFolder();
    ASSERT_TRUE(DeleteFileOrDirectory(folder + "/21.cache"));
    uint64_t before = 0;
    ASSERT_TRUE(GetRegularFileSize(folder + "/20.cache", before));
    std::string kept;
    ReadStringFromFile(kept, folder + "/20.cache");
    int computed = ProceduralKit::ComputedOutputCount();
    TestProceduralMaterial* again = CachedMaterial(archive);
    Generate(again);
    // Just output 21 is computed; had the missing file spoiled the whole folder, the count would
    // have risen by 2.
    EXPECT_EQ(ProceduralKit::ComputedOutputCount(), computed + 1);
    EXPECT_TRUE(FileExists(folder + "/21.cache"));
    std::string after;
    ReadStringFromFile(after, folder + "/20.cache");
    EXPECT_EQ(after, kept);
    EXPECT_TRUE(again->m_Textures[0]->HasBeenGenerated());
    EXPECT_TRUE(again->m_Textures[1]->HasBeenGenerated());
}

// An output of 256 KB, read into a block of its own (large reads take a
// block of their own alignment), comes back byte for byte with its record.
TEST_F(ProceduralCacheTest, ALargeOutputReadsBackAsItWasWritten)
{
    TestProceduralMaterial* material = CachedMaterial(MakeArchive());
    ProceduralTexture* texture = material->m_Textures[0];
    std::vector<uint8_t> pixels(size_t(256) * 256 * 4);
    // The first term repeats every 256 bytes; the second adds one for each 4096, so blocks of that
    // size swapped or read twice would show. Byte 0 is 0 and byte 4096 is 1.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + (i >> 12));
    const SubstanceOutputRecord output{pixels.data(), 256, 256, 0, 0, 1, 0};
    ASSERT_TRUE(material->WriteCachedOutput(texture, output));
    SubstanceOutputs outputs;
    ASSERT_TRUE(material->ReadCachedOutput(texture, outputs, false));
    const SubstanceOutputRecord& read = outputs[texture];
    EXPECT_EQ(read.width, 256);
    EXPECT_EQ(read.height, 256);
    EXPECT_EQ(read.mipCount, 1);
    ASSERT_NE(read.data, nullptr);
    EXPECT_EQ(std::memcmp(read.data, pixels.data(), pixels.size()), 0);
    // The block from a direct ReadCachedOutput is the caller's to give back, here with
    // FreeSubstanceBlock.
    FreeSubstanceBlock(read.data);
}

// A file's size is not trusted: a length that is not size + 16, or a size
// that is not the record's mip chain, makes the file unreadable; the load
// deletes it and the output is computed again.
TEST_F(ProceduralCacheTest, FilesWhoseSizesLieAreDeletedAndRecomputed)
{
    struct Case
    {
        const char* what;
        size_t sizeAt12;
        size_t extraBytes;
    };
    // The first file is 88 bytes long where 64 + 16 = 80 is due; the second claims far more than
    // its 80 bytes can hold.
    const Case cases[] = {
        {"length not size + 16", 64, 8},
        {"size larger than the file", 0x7FFFFFFF, 0},
        {"size not the mip chain's", 60, 0},
    };
    SubstanceArchive* archive = MakeArchive();
    for (const Case& c : cases)
    {
        TestProceduralMaterial* material = CachedMaterial(archive);
        Generate(material);
        std::string folder = material->GetSubstanceCacheFolder();
        std::string bytes;
        ASSERT_TRUE(ReadStringFromFile(bytes, folder + "/20.cache"));
        for (int i = 0; i < 4; ++i)
            bytes[12 + size_t(i)] = char((c.sizeAt12 >> (8 * i)) & 0xFF);
        // Cutting the file to 76 bytes makes its length agree with the claimed 60, so only the
        // comparison with the mip chain, 4 * 4 * 4 = 64, can refuse it.
        if (c.sizeAt12 == 60)
            bytes.resize(16 + 60);
        bytes.append(c.extraBytes, 'x');
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), int(bytes.size()), folder + "/20.cache"));
        TestProceduralMaterial* again = CachedMaterial(archive);
        EXPECT_FALSE(again->IsCachedDataAvailable()) << c.what;
        int computed = ProceduralKit::ComputedOutputCount();
        Generate(again);
        // Output 21's file was left alone and is still served, so the count rises by one, not two.
        EXPECT_EQ(ProceduralKit::ComputedOutputCount(), computed + 1) << c.what;
        uint64_t length = 0;
        ASSERT_TRUE(GetRegularFileSize(folder + "/20.cache", length));
        EXPECT_EQ(length, 16u + 64u) << c.what << ": written again";
    }
}
} // namespace
