#include <gtest/gtest.h>

#include <string>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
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
    EXPECT_LT(GetBasePath().capacity(), 16u) << "its storage is given back";
    // Sorted table: b(-1), a, C (no start-up), d; clean-up from the last entry.
    EXPECT_EQ(g_Order, "badCAB");
    RunExitCleanup();
    EXPECT_EQ(g_Order, "badCAB");
    EXPECT_EQ(GetLogFileName(), "");
}
