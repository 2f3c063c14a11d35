// The player started on a data folder made by the data-folder writer runs
// batch-mode frames with the TimeManager read from "mainData", then quits
// through FinishPlayerShutdown.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
// Keeps the scripts' quit request, as the input manager does.
struct QuitFlagInput : InputInterface
{
    bool quitRequested = false;
    bool IsQuitRequested() const override { return quitRequested; }
    void SetQuitRequested(bool requested) override { quitRequested = requested; }
};

class FramesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_frames_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        SetInputInterface(&m_Input);
        // Batch mode's device.
        InstallGfxDeviceOwner();
        GetGfxDeviceSetup().forcedRenderer = kGfxRendererNull;
    }
    void TearDown() override
    {
        if (IsEngineInitialized())
            PlayerShutdownEngine();
        DestroyPreloadManager();
        SetInputInterface(nullptr);
        GetGfxDeviceSetup() = GfxDeviceSetup();
        ResetEngineStateForTests();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string m_Folder;
    QuitFlagInput m_Input;
};

TEST_F(FramesEndToEndTest, BatchFramesAdvanceTheStoredClocksAndTheQuitShutsDown)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder, DefaultDataFolderDescription()));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();

    ASSERT_TRUE(IsGfxDevice()); // the null device of batch mode
    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    EXPECT_GT(time->GetInstanceID(), 0) << "read from mainData";
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    for (int i = 0; i < 100; ++i)
        CreateGameObject("Static", "Transform", nullptr);

    time->ResetTime();
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(PlayerLoop(true));
    EXPECT_EQ(time->GetFrameCount(), 3);
    EXPECT_EQ(GetPlayerFrameCount(), 3);
    // The second frame advanced one nominal step; the fixed clock followed.
    EXPECT_GE(time->GetCurTime(), 0.02f);
    EXPECT_GE(time->GetFixedTime(), 0.02f);

    FinishPlayerShutdown();
    EXPECT_TRUE(player.quitDone);
    EXPECT_TRUE(player.shutdownFinished);
    EXPECT_FALSE(IsEngineInitialized());
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
    EXPECT_FALSE(IsGfxDevice());
}

// A quit that leaves the engine loaded still ends with the persistent object
// manager destroyed, as one that unloads it does.
TEST_F(FramesEndToEndTest, AQuitThatKeepsTheEngineStillDestroysThePersistentManager)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder, DefaultDataFolderDescription()));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    ASSERT_NE(GetPersistentObjectManager(), nullptr);

    EXPECT_TRUE(TryQuitPlayer(false, true));
    EXPECT_TRUE(IsEngineInitialized());
    EXPECT_EQ(GetPersistentObjectManager(), nullptr);
}
} // namespace
