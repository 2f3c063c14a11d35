#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "Runtime/Platform/Windows/SingleInstance.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
SingleInstance* g_Instance = nullptr;
std::string g_Received;

LRESULT PlayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The running instance answers the identity message first, for every message.
    if (LRESULT identity = g_Instance->AnswerIdentityMessage(message))
        return identity;
    if (message == WM_COPYDATA)
    {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_Received.assign(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Starts this test binary as another process running one helper test with
// extra environment; pumps this thread's messages until it ends.
int RunOtherProcess(const char* test, const char* desktop)
{
    pid_t child = fork();
    if (child == 0)
    {
        if (desktop)
            setenv("KAVIO_DESKTOP", desktop, 1);
        std::string filter = std::string("--gtest_filter=SingleInstanceHelper.") + test;
        execl("/proc/self/exe", "test", filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(SingleInstanceTest, SecondProcessFindsTheFirstAndHandsItsText)
{
    SingleInstance first("KavioSingleTest");
    g_Instance = &first;
    EXPECT_EQ(first.GetMutexName(), "");
    EXPECT_FALSE(first.IsAnotherInstanceRunning());
    EXPECT_EQ(first.GetMutexName(), "KavioSingleTest-SingleInstanceMutex-Default");
    EXPECT_FALSE(first.FindOtherInstanceWindow()); // not another instance

    ASSERT_TRUE(RegisterWindowClass(L"KavioWndClass", PlayerWindowProc, 0));
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"Game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    EXPECT_EQ(RunOtherProcess("DISABLED_SecondInstance", nullptr), 0);
    EXPECT_EQ(g_Received, std::string("-arg value", 11)); // with its terminating zero
    EXPECT_FALSE(IsIconic(window)); // restored by the second instance
    EXPECT_EQ(GetForegroundWindow(), window);

    // Another desktop's instance does not see this one.
    EXPECT_EQ(RunOtherProcess("DISABLED_AloneOnItsDesktop", "SecondDesktop"), 0);

    DestroyWindow(window);
    UnregisterWindowClass(L"KavioWndClass");
    g_Instance = nullptr;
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
