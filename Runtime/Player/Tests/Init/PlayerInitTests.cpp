// The player's start-up and shut-down over data folders made by the
// project's data-folder writer, or (for a "mainData" lacking a manager) by
// the serialized-file writer with the global managers as objects without
// fields of their own.

#include "Runtime/Player/PlayerInit.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Memory/Tests/LabelCounters.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Serialize/Bundles/AssetBundleModule.h"
#include "Runtime/Serialize/Bundles/StreamBlockPool.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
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
    ClearCollectedErrorDetails();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    // Collected as a detail (and printed as such), then the player's own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Could..... not preload global game manager #0   i=0\n"
              "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0\n");
    EXPECT_EQ(GetCollectedErrorDetails(), "Could..... not preload global game manager #0   i=0");
}

TEST_F(PlayerInitTest, StartUpPreparesPathsAndManagersAndShutDownReturnsEveryLabelToItsBaseline)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder, DefaultDataFolderDescription()));
    // The writer, run in this process, made class state lazily (the
    // game-object manager, the event manager, the key-name tables) that the
    // engine's shut-down frees, and the first start fills process-lifetime
    // stores (the base folder, the preferences cache). One start and shut-down
    // before the baseline settles both, so the checked life below must give
    // back exactly what it takes.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerShutdownEngine();
    // The version line comes once per process, with the first graphics start.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Initialize engine version: 4.5.1f3 (73cd57f80e3e)\n");
    Object::ResetForTests();
    EventManager::StaticDestroy();
    const LabelCounters before = LabelCounters::Take();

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
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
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
    const LabelCounters after = LabelCounters::Take();
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        EXPECT_EQ(after.bytes[size_t(label)], before.bytes[size_t(label)]) << GetMemoryLabelName(MemoryLabel(label));
        EXPECT_EQ(after.allocations[size_t(label)], before.allocations[size_t(label)]) << GetMemoryLabelName(MemoryLabel(label));
    }
}

// The device kinds the selection asked the factory for; Direct3D 9 is made
// (a null device stands in for it).
std::vector<int> s_DeviceAttempts;
GfxDevice* MakeOnlyDirect3D9(int kind, bool)
{
    s_DeviceAttempts.push_back(kind);
    return kind == kGfxRendererD3D9 ? CreateNullGfxDevice() : nullptr;
}

// The device selection sees the loaded PlayerSettings' m_UseDX11: set, it
// tries Direct3D 11 before Direct3D 9; clear, it starts with Direct3D 9.
TEST_F(PlayerInitTest, TheLoadedPlayerSettingsChooseWhetherDirect3D11IsTriedFirst)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder, DefaultDataFolderDescription()));
    for (bool useDX11 : {true, false})
    {
        InstallGfxDeviceOwner();
        GetGfxDeviceSetup() = GfxDeviceSetup();
        GetGfxDeviceSetup().interactive = false;
        SetRealGfxDeviceFactoryForTests(MakeOnlyDirect3D9);
        s_DeviceAttempts.clear();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
        ASSERT_NE(GetPlayerSettings(), nullptr);
        GetPlayerSettings()->m_UseDX11 = useDX11;
        EXPECT_TRUE(PlayerInitEngineGraphics());
        testing::internal::GetCapturedStdout();
        const std::vector<int> expected =
            useDX11 ? std::vector<int>{kGfxRendererD3D11, kGfxRendererD3D9} : std::vector<int>{kGfxRendererD3D9};
        EXPECT_EQ(s_DeviceAttempts, expected) << useDX11;
        PlayerShutdownEngine();
        DestroyGfxDevice();
        SetRealGfxDeviceFactoryForTests(nullptr);
        GetGfxDeviceSetup() = GfxDeviceSetup();
    }
}
} // namespace

namespace
{
// Each entry of a copy of the engine's registry calls a recorder of its own
// index, so running the copy shows the order the process entry would use.
std::vector<int> g_StartupCalls;
std::vector<int> g_CleanupCalls;
template <int kIndex> void RecordStartup() { g_StartupCalls.push_back(kIndex); }
template <int kIndex> void RecordCleanup() { g_CleanupCalls.push_back(kIndex); }
template <int... kIndex>
void Recorders(std::integer_sequence<int, kIndex...>, StartupCallback* startups, CleanupCallback* cleanups)
{
    ((startups[kIndex] = RecordStartup<kIndex>), ...);
    ((cleanups[kIndex] = RecordCleanup<kIndex>), ...);
}
} // namespace

// The engine's own start-up pairs of the linked player run as the engine's
// table lists them, whatever order the linker laid them out in: object
// registry (1), event pool (2), constant strings (8), memory-pool list (15),
// web-stream memory (22); clean-up in the reverse order.
TEST(PlayerStartupCallbacks, TheEnginesPairsRunInTheTablesOrder)
{
    const std::pair<StartupCallback, int> engine[] = {
        {Object::StaticInitialize, 1}, {EventManager::StaticInitialize, 2}, {InitializeConstantStringTable, 8},
        {StaticInitializeMemoryPools, 15}, {StartupWebStreamMemory, 22}};
    StartupCallbackRegistry copy = GetStartupCallbackRegistry();
    std::vector<StartupCallback> original(copy.GetCount());
    StartupCallback startups[kMaxStartupCallbacks];
    CleanupCallback cleanups[kMaxStartupCallbacks];
    Recorders(std::make_integer_sequence<int, kMaxStartupCallbacks>(), startups, cleanups);
    for (int i = 0; i < copy.GetCount(); ++i)
    {
        StartupCallbackEntry& entry = const_cast<StartupCallbackEntry&>(copy.GetEntry(i));
        original[i] = entry.startup;
        entry.startup = startups[i];
        entry.cleanup = cleanups[i];
    }
    auto tableRows = [&](const std::vector<int>& calls) {
        std::vector<int> rows;
        for (int index : calls)
            for (const auto& known : engine)
                if (original[index] == known.first)
                    rows.push_back(known.second);
        return rows;
    };
    g_StartupCalls.clear();
    g_CleanupCalls.clear();
    copy.RunStartup();
    copy.RunCleanup();
    EXPECT_EQ(tableRows(g_StartupCalls), (std::vector<int> {1, 2, 8, 15, 22}));
    EXPECT_EQ(tableRows(g_CleanupCalls), (std::vector<int> {22, 15, 8, 2, 1}));
}
