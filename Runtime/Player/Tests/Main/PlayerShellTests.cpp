// The player shell's small services: where the data folder and the scripting
// runtime's native folder are, the built-in resource files' names, and the
// hidden window of batch mode.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Player/BatchModeWindow.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace
{
namespace fs = std::filesystem;

// Each test runs against freshly reset engine state and its own temporary directory, which is
// deleted afterwards. The two folder lookups are checked against real directories built up under
// that root, while the resource-name and window tests leave it alone and work on the engine
// objects they create. Those two create their object, check it and destroy it within the test
// body.
class PlayerShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X characters in
        // place, so it needs the string's own writable buffer, and m_Root is set only once the
        // directory exists.
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_shell_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        fs::remove_all(m_Root);
    }
    void Touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::path m_Root;
};

TEST_F(PlayerShellTest, TheDataFolderIsTheExecutablesNameWithDataElseData)
{
    struct Case
    {
        const char* executable;
        std::vector<const char*> mainDataIn;
        const char* found; // empty: none
    };
    const Case cases[] = {
        {"Game", {"Game_Data", "Data"}, "Game_Data"},
        {"Game", {"Data"}, "Data"},
        {"Game", {}, ""},
        // The name keeps its dots: executables here have no extension.
        {"Game.v2", {"Game.v2_Data", "Game_Data"}, "Game.v2_Data"},
        {"Game.v2", {"Game_Data"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.executable) + " -> " + c.found);
        const fs::path folder = m_Root / "case";
        for (const char* data : c.mainDataIn)
            Touch(folder / data / "mainData");
        // The executable's own folder exists in every case, so it is the mainData file that
        // decides. In the second case Game_Data is present but empty, and Data, which holds
        // mainData, is expected.
        fs::create_directories(folder / (std::string(c.executable) + "_Data")); // without mainData unless listed
        const std::string expected = *c.found ? (folder / c.found).string() : std::string();
        EXPECT_EQ(FindDataFolder((folder / c.executable).string(), folder.string()), expected);
        // The cases share one folder name: a Game_Data/mainData left from the first case would be
        // found in the second, where Data is expected.
        fs::remove_all(folder);
    }
}

// Folders are added from least to most preferred and the earlier ones stay, so each step shows the
// new folder winning over those already there.
TEST_F(PlayerShellTest, TheMonoNativeFolderPrefersX86_64ThenX86ThenMonoItself)
{
    const fs::path mono = m_Root / "Mono";
    fs::create_directories(mono);
    EXPECT_EQ(GetMonoNativeFolder(m_Root.string()), mono.string());
    fs::create_directory(mono / "x86");
    EXPECT_EQ(GetMonoNativeFolder(m_Root.string()), (mono / "x86").string());
    fs::create_directory(mono / "x86_64");
    EXPECT_EQ(GetMonoNativeFolder(m_Root.string()), (mono / "x86_64").string());
}

TEST_F(PlayerShellTest, TheBuiltinResourceFilesAreRegisteredUnderTheirNames)
{
    CreatePersistentObjectManager();
    PersistentObjectManager& persistent = *GetPersistentObjectManager();
    persistent.SetBaseFolder("/base");
    RegisterBuiltinResourceFiles("/games/demo");
    EXPECT_EQ(persistent.RemapToAbsolutePath("library/kavio default resources"),
              "/games/demo/Resources/kavio default resources");
    // Relative, so not resolved against the base folder.
    EXPECT_EQ(persistent.RemapToAbsolutePath("resources/kavio_builtin_extra"), "Resources/kavio_builtin_extra");
    // A name that was not registered resolves against the base folder, even with the Resources
    // prefix.
    EXPECT_EQ(persistent.RemapToAbsolutePath("Resources/other"), "/base/Resources/other");
    DestroyPersistentObjectManager();
}

TEST_F(PlayerShellTest, TheBatchModeWindowIsHiddenAndClosingItQuits)
{
    BatchModeWindow* holder = CreateBatchModeWindow(L"Demo");
    ASSERT_NE(holder, nullptr);
    // Closing clears holder->window, so the handle is copied first to ask afterwards whether that
    // window still exists.
    const HWND window = holder->window;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    EXPECT_TRUE(GetClassInfoExW(nullptr, L"Kavio.BatchModeWindow", &windowClass));

    // SendMessageW returns only after the window procedure has handled the message, so the effects
    // can be checked at once.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(holder->window, nullptr);
    EXPECT_TRUE(GetPlayerState().quitDone);
    MSG message;
    // PeekMessageW does not block if no quit was posted, and PM_REMOVE keeps the WM_QUIT from
    // reaching a later message loop on this thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));

    // The holder outlives its window, so it is still destroyed here with a null handle; the window
    // class is gone only after this.
    DestroyBatchModeWindow(holder);
    EXPECT_FALSE(GetClassInfoExW(nullptr, L"Kavio.BatchModeWindow", &windowClass));
}
} // namespace
