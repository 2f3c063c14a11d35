/*
 * Registers callbacks from static initialisers and checks how the process entry runs them:
 * start-up by priority, clean-up in reverse, with repeated calls adding nothing. The callbacks
 * append letters to one shared string, so its content is the order of the calls. The second test
 * forks a child that ends in a fatal error and learns through a pipe whether the clean-up ran
 * there.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/PlayerEntry.h"

namespace
{
std::string g_Order;

// Registered the way the engine's globals register: from static initialisers,
// before the process entry runs.
struct Registrar
{
    Registrar(int priority, void (*up)(), void (*down)()) { RegisterStartupCallback(up, down, priority); }
};
Registrar s_A(0, [] { g_Order += "a"; }, [] { g_Order += "A"; });
Registrar s_B(-1, [] { g_Order += "b"; }, [] { g_Order += "B"; });
Registrar s_C(0, nullptr, [] { g_Order += "C"; });
Registrar s_D(0, [] { g_Order += "d"; }, nullptr);
// Tells a watching parent that the clean-up ran (nothing when unwatched).
int g_CleanupWitness = -1;
// Priority 1 sorts this entry last, so its clean-up comes first; exit code 5 sets a failed write
// apart from the 1 the test expects.
Registrar s_E(1, nullptr, [] {
    if (g_CleanupWitness >= 0 && write(g_CleanupWitness, "cleaned", 7) != 7)
        _exit(5);
});
} // namespace

TEST(PlayerEntry, StartUpCallbacksRunByPriorityAndCleanUpRunsInReverseAtExit)
{
    RecordMainThreadAndRunStartupCallbacks();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_EQ(g_Order, "bad");
    RecordMainThreadAndRunStartupCallbacks(); // once per process
    EXPECT_EQ(g_Order, "bad");

    SetLogFileName("");
    SetBasePath("/data/folder/of/a/game/long/enough/to/own/storage");
    RunExitCleanup();
    EXPECT_EQ(GetBasePath(), "");
    // The path is longer than the 15 characters libstdc++ keeps inside the string, so a capacity
    // below 16 means the heap block is gone.
    EXPECT_LT(GetBasePath().capacity(), 16u) << "its storage is given back";
    // Sorted table: b(-1), a, C (no start-up), d; clean-up from the last entry.
    EXPECT_EQ(g_Order, "badCAB");
    RunExitCleanup();
    EXPECT_EQ(g_Order, "badCAB");
    EXPECT_EQ(GetLogFileName(), "");
}

TEST(PlayerEntry, AFatalErrorEndsThroughTheExitCleanUp)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(pipeFds[0]);
        g_CleanupWitness = pipeFds[1];
        RecordMainThreadAndRunStartupCallbacks();
        SetDialogsDisabled(true);
        ShowFatalErrorAndExit("Failed to start");
    }
    // While the parent holds a write end, read cannot return 0 and the loop below would hang after
    // the child's exit.
    close(pipeFds[1]);
    std::string seen;
    char buffer[64];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        seen.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(seen, "cleaned");
}
