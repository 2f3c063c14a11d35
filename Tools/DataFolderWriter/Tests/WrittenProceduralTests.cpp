// A procedural archive and material of a game description, written to a data
// folder and loaded back by the engine twice: the material generates after
// loading (behaviour 4), its texture first shows the placeholder pixel and
// then the package formula's pixels, uploaded to the device; the second load
// reads the output cache and computes nothing.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// A 2 x 2 output: red 0.25 + 0.5 x, green 0.5, blue 0.25 y + 0.75, alpha 1,
// with x and y the pixel centres (0.25, 0.75).
const char kPackage[] = "procedural-package 1\n"
                        "input 10 3 color 0.25 0.5 0.75 1\n"
                        "input 11 4 $randomseed 0\n"
                        "output 20 1 1 color.0 + 0.5*x | color.1 | 0.25*y + color.2 | color.3\n";

uint8_t KitByte(float v)
{
    v = std::fmin(1.0f, std::fmax(0.0f, v));
    return uint8_t(std::floor(v * 255.0f + 0.5f));
}

// The pixels the formula gives, computed here term by term as the kit sums.
std::vector<uint8_t> FormulaPixels()
{
    std::vector<uint8_t> pixels;
    for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 2; ++px)
        {
            const float x = (float(px) + 0.5f) / 2.0f, y = (float(py) + 0.5f) / 2.0f;
            float r = 0.0f + 1.0f * 0.25f;
            r = r + 0.5f * x;
            const float g = 0.0f + 1.0f * 0.5f;
            float b = 0.0f + 0.25f * y;
            b = b + 1.0f * 0.75f;
            for (float v : {r, g, b, 1.0f})
                pixels.push_back(KitByte(v));
        }
    return pixels;
}

void Names(std::string& company, std::string& product)
{
    company = "Kavio";
    product = "WrittenProcedural";
}

class WrittenProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/writtenprocedural_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        m_Cache = m_Folder + "/cache";
        ASSERT_TRUE(CreateDirectoryIfMissing(m_Cache));
    }
    void TearDown() override
    {
        StopEngine();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    void Write(const std::string& text)
    {
        std::ofstream(m_Folder + "/package.txt") << kPackage;
        DataFolderDescription description;
        std::string error;
        ASSERT_TRUE(ReadGameDescription(text, m_Folder, description, error)) << error;
        description.builtinResources = false;
        ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    }
    // The loading classes with textures, shaders and procedural materials, on
    // a device that records uploads, with the output cache in the folder.
    void StartEngine()
    {
        ResetEngineStateForTests();
        // The waits integrate on the main thread: this one, before the
        // cache's scanning thread first asks.
        RecordMainThreadID();
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterShaderClasses();
                RegisterProceduralClasses();
            }
        } startup;
        RunClassStartup(startup);
        m_Device = KAVIO_NEW(RecordingTextureDevice, kMemGfxDevice);
        SetGfxDevice(m_Device);
        SetCachingRootForTests(m_Cache);
        SetCachingPlayerNamesSource(Names);
        GetCachingManager().GetCurrentCache()->WaitForScan();
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
        ProceduralKit::ResetCounters();
    }
    void StopEngine()
    {
        ResetEngineStateForTests();
        ResetCachingManagerForTests();
        SetCachingRootForTests("");
        SetCachingPlayerNamesSource(nullptr);
    }
    template <class T>
    static T* Loaded(const char* path, int localID)
    {
        PPtr<Object> asset(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(path, localID));
        return dynamic_cast<T*>(static_cast<Object*>(asset));
    }
    // The texture's uploads, in order.
    std::vector<TextureCall> Uploads(const Texture& texture) const
    {
        std::vector<TextureCall> uploads;
        for (const TextureCall& call : m_Device->calls)
            if (call.op == "upload2d" && call.id == texture.GetTextureID().m_ID)
                uploads.push_back(call);
        return uploads;
    }

    std::string m_Folder;
    std::string m_Cache;
    RecordingTextureDevice* m_Device = nullptr;
};
} // namespace

TEST_F(WrittenProceduralTest, AWrittenMaterialGeneratesAfterLoadingAndTheSecondLoadReadsTheCache)
{
    Write("scene mainData shared sharedassets0.assets\n"
          "asset SubstanceArchive Pkg file package.txt\n"
          "asset ProceduralMaterial Sub archive Pkg behaviour 4 outputs 1\n"
          "object Holder\n");
    const std::vector<uint8_t> expected = FormulaPixels();
    for (int run = 0; run < 2; ++run)
    {
        StartEngine();
        // The PreloadData is local id 1; the archive, the material, then its texture.
        ProceduralMaterial* material = Loaded<ProceduralMaterial>("sharedassets0.assets", 3);
        ASSERT_NE(material, nullptr) << run;
        EXPECT_EQ(material->m_PrototypeName, "Sub");
        ASSERT_EQ(material->m_Inputs.size(), 2u);
        EXPECT_EQ(material->m_Inputs[0].name, "color");
        EXPECT_EQ(material->m_Inputs[0].internalIdentifier, 10u);
        EXPECT_EQ(material->m_Inputs[0].value.scalar[2], 0.75f);
        ASSERT_EQ(material->m_Textures.size(), 1u);
        ProceduralTexture* texture = material->m_Textures[0];
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "Sub_20");
        EXPECT_EQ(texture->GetSubstanceMaterial(), material);

        GetSubstanceSystem()->WaitForMaterial(material);
        const std::vector<TextureCall> uploads = Uploads(*texture);
        ASSERT_GE(uploads.size(), 2u) << run;
        // First the placeholder pixel, then the generated output.
        EXPECT_EQ(uploads.front().width, 1);
        EXPECT_EQ(uploads.front().data, (std::vector<uint8_t> {0xff, 0x00, 0x00, 0xff}));
        EXPECT_EQ(uploads.back().width, 2);
        EXPECT_EQ(uploads.back().height, 2);
        EXPECT_EQ(uploads.back().format, int(kTexFormatRGBA32));
        EXPECT_EQ(uploads.back().data, expected) << run;
        if (run == 0)
            EXPECT_EQ(ProceduralKit::ComputedOutputCount(), 1);
        else
            EXPECT_EQ(ProceduralKit::ComputedOutputCount(), 0) << "the second run reads the cache";
        StopEngine();
    }
}

// Each material names its own cache folder: two materials of one package
// with the writer's zero hash would share one, and their outputs' files.
TEST_F(WrittenProceduralTest, TwoMaterialsOfOnePackageGetTheirOwnCacheHashes)
{
    Write("scene mainData shared sharedassets0.assets\n"
          "asset SubstanceArchive Pkg file package.txt\n"
          "asset ProceduralMaterial Sub archive Pkg behaviour 4 outputs 1\n"
          "asset ProceduralMaterial Other archive Pkg behaviour 5 outputs 1\n"
          "object Holder\n");
    StartEngine();
    ProceduralMaterial* first = Loaded<ProceduralMaterial>("sharedassets0.assets", 3);
    ProceduralMaterial* second = Loaded<ProceduralMaterial>("sharedassets0.assets", 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const uint8_t zero[16] = {};
    EXPECT_NE(std::memcmp(first->m_Hash, zero, 16), 0);
    EXPECT_NE(std::memcmp(first->m_Hash, second->m_Hash, 16), 0);
    EXPECT_NE(first->GetSubstanceCacheFolder(), second->GetSubstanceCacheFolder());
    StopEngine();
}

TEST_F(WrittenProceduralTest, AMaterialWithoutItsArchiveIsRefused)
{
    DataFolderDescription description;
    std::string error;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\n"
                                     "asset ProceduralMaterial Sub behaviour 1\n",
                                     m_Folder, description, error));
    EXPECT_NE(error.find("archive"), std::string::npos) << error;
    description = DataFolderDescription();
    ASSERT_TRUE(ReadGameDescription("scene mainData shared sharedassets0.assets\n"
                                    "asset ProceduralMaterial Sub archive Missing\n",
                                    m_Folder, description, error))
        << error;
    description.builtinResources = false;
    EXPECT_FALSE(WriteDataFolder(m_Folder, description));
}
