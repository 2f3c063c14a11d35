// The player's start-up and shut-down over data folders made by the
// project's data-folder writer, or (for a "mainData" lacking a manager) by
// the serialized-file writer with the global managers as objects without
// fields of their own.

#include "Runtime/Player/PlayerInit.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Serialize/Bundles/AssetBundleModule.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// A manager without fields, written under any manager class id.
struct EmptyManagerData
{
    static constexpr ClassID kClassID = ClassID::GlobalGameManager;
    static const char* GetClassStringStatic() { return "GlobalGameManager"; }
    template <class TransferFunction> void Transfer(TransferFunction&) {}
};

// (bytes, allocations) of the allocator of every memory label.
typedef std::vector<std::pair<size_t, int>> LabelCounters;
LabelCounters TakeLabelCounters()
{
    LabelCounters counters;
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
        counters.emplace_back(allocator->GetAllocatedMemorySize(), allocator->GetNumberOfAllocations());
    }
    return counters;
}

class PlayerInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_init_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
    }

    void TearDown() override
    {
        if (IsEngineInitialized())
            PlayerShutdownEngine();
        DestroyPreloadManager();
        ResetEngineStateForTests();
        SetBasePath("");
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Every global manager of the slot table except those left out, under
    // the class names the engine registers.
    void WriteMainData(const std::vector<std::string>& leftOut)
    {
        RegisterGameManagerClasses();
        RegisterAllClasses();
        Object::InitializeClassRegistry();
        SerializedFileWriter writer;
        SInt32 pathID = 1;
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        {
            const std::string name = GetManagerSlotClassName(slot);
            const int classID = Object::StringToClassID(name);
            bool skip = classID == -1;
            for (const std::string& left : leftOut)
                skip = skip || left == name;
            if (skip)
                continue;
            EmptyManagerData data;
            writer.AddObject(pathID++, data, classID);
        }
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/mainData"));
        // The engine's start registers the classes itself.
        CallCleanupClassCallbacks();
        Object::ResetForTests();
        ResetClassImplementationsForTests();
    }

    std::string m_Folder;
};

TEST_F(PlayerInitTest, WithoutMainDataThePlayerQuits)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No mainData file was found, quitting player!\n");
    EXPECT_EQ(GetPersistentObjectManager(), nullptr);
    EXPECT_FALSE(IsEngineInitialized());
}

TEST_F(PlayerInitTest, AMissingStartupManagerFailsWithTheSettingsText)
{
    WriteMainData({"PlayerSettings"});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0\n");
}

TEST_F(PlayerInitTest, StartUpPreparesPathsAndManagersAndShutDownReturnsEveryLabelToItsBaseline)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder, DefaultDataFolderDescription()));
    EventManager::StaticDestroy();
    const LabelCounters before = TakeLabelCounters();

    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    PersistentObjectManager* persistent = GetPersistentObjectManager();
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(GetBasePath(), m_Folder);
    EXPECT_EQ(persistent->RemapToAbsolutePath("Library/kavio default resources"),
              m_Folder + "/Resources/kavio default resources");
    EXPECT_EQ(persistent->RemapToAbsolutePath("Resources/kavio_builtin_extra"), "Resources/kavio_builtin_extra");
    for (int slot :
         {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot})
    {
        ASSERT_NE(GetGameManagerSlot(slot), nullptr) << slot;
        EXPECT_GT(GetGameManagerSlot(slot)->GetInstanceID(), 0) << "read from mainData";
    }
    EXPECT_EQ(GetGameManagerSlot(kTagManagerSlot), nullptr) << "not a start-up manager";

    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Initialize engine version: 4.5.1f3 (73cd57f80e3e)\n");
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        EXPECT_GT(GetGameManagerSlot(slot)->GetInstanceID(), 0) << slot;
    EXPECT_TRUE(IsEngineGraphicsInitialized());
    // Found in the built-in resource file through the remapped path.
    Object* errorShader = GetErrorShader();
    ASSERT_NE(errorShader, nullptr);
    EXPECT_EQ(errorShader->GetClassName(), "Shader");
    EXPECT_EQ(GetErrorShader(), errorShader);
    // Destroyed meanwhile, it is looked up again (and read from the file
    // again) instead of answered as a stale pointer.
    const int errorShaderID = errorShader->GetInstanceID();
    Object::DestroyLocked(errorShader);
    Object* reloaded = GetErrorShader();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), errorShaderID);
    EXPECT_EQ(reloaded->GetClassName(), "Shader");
    CreateGameObject("scene object", "Transform", nullptr);

    PlayerShutdownEngine();
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetGameManagerSlot(slot), nullptr) << slot;
    EXPECT_EQ(GetPersistentObjectManager(), nullptr);
    EXPECT_EQ(GetPreloadManagerIfExists(), nullptr);
    EXPECT_FALSE(IsEngineInitialized());

    // The class records stay until the registry's own clean-up at process
    // end; freeing them here leaves what the engine's life allocated.
    Object::ResetForTests();
    EventManager::StaticDestroy();
    const LabelCounters after = TakeLabelCounters();
    for (int label = 0; label < kMemLabelCount; ++label)
        EXPECT_EQ(after[label], before[label]) << GetMemoryLabelName(MemoryLabel(label));
}
} // namespace
