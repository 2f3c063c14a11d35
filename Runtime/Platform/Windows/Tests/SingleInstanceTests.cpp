/*
 * Plays a first instance in this process and starts the test binary again as the second one, so
 * the mutex, the window search and the text hand-over work between two real processes. The two
 * DISABLED_ tests are the child's halves: an ordinary run skips them, RunSecondStart names them,
 * and a failed check in them reaches the parent as a nonzero exit code. The parent's window and
 * g_RunningInstance must stay alive while a child runs, because the window procedure answers from
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "Runtime/Platform/Windows/SingleInstance.h"
#include "Runtime/Platform/Windows/Tests/SingleInstanceTestSupport.h"
#include "Runtime/Platform/Windows/WinUtils.h"

TEST(SingleInstanceTest, SecondProcessFindsTheFirstAndHandsItsText)
{
    SingleInstance first("KavioSingleTest");
    g_RunningInstance = &first;
    // The name stays empty until IsAnotherInstanceRunning has been called, so the order of these
    // checks matters.
    EXPECT_EQ(first.GetMutexName(), "");
    EXPECT_FALSE(first.IsAnotherInstanceRunning());
    EXPECT_EQ(first.GetMutexName(), "KavioSingleTest-SingleInstanceMutex-Default");
    EXPECT_FALSE(first.FindOtherInstanceWindow()); // not another instance

    ASSERT_TRUE(RegisterWindowClass(L"KavioWndClass", RunningInstanceWindowProc, 0));
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"Game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    EXPECT_EQ(RunSecondStart("SingleInstanceHelper.DISABLED_SecondInstance"), 0);
    EXPECT_EQ(g_HandedText, std::string("-arg value", 11)); // with its terminating zero
    EXPECT_FALSE(IsIconic(window)); // restored by the second instance
    EXPECT_EQ(GetForegroundWindow(), window);

    // Another desktop's instance does not see this one.
    EXPECT_EQ(RunSecondStart("SingleInstanceHelper.DISABLED_AloneOnItsDesktop", "SecondDesktop"), 0);

    // Destroying the window still sends messages through RunningInstanceWindowProc, which
    // dereferences g_RunningInstance, so the pointer is cleared last.
    DestroyWindow(window);
    UnregisterWindowClass(L"KavioWndClass");
    g_RunningInstance = nullptr;
}

TEST(SingleInstanceHelper, DISABLED_SecondInstance)
{
    SingleInstance second("KavioSingleTest");
    ASSERT_TRUE(second.IsAnotherInstanceRunning());
    ASSERT_TRUE(second.FindOtherInstanceWindow());
    ASSERT_TRUE(IsIconic(second.GetOtherInstanceWindow()));
    second.ActivateOtherInstance("-arg value");
}

TEST(SingleInstanceHelper, DISABLED_AloneOnItsDesktop)
{
    SingleInstance other("KavioSingleTest");
    EXPECT_FALSE(other.IsAnotherInstanceRunning());
    EXPECT_EQ(other.GetMutexName(), "KavioSingleTest-SingleInstanceMutex-SecondDesktop");
    EXPECT_FALSE(other.FindOtherInstanceWindow());
    std::vector<HWND> seen;
    EnumWindows(
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        LPARAM(&seen));
    EXPECT_TRUE(seen.empty());
}
