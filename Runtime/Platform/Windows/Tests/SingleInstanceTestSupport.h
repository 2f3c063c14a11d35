#pragma once

// The running instance's side of single-instance tests: a window procedure
// that answers the identity message first and keeps the text a second start
// hands it, and this test binary started again as the second start.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/SingleInstance.h"

// The running instance whose window the procedure serves, and the last text
// handed to it.
inline SingleInstance* g_RunningInstance = nullptr;
inline std::string g_HandedText;

inline LRESULT RunningInstanceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The running instance answers the identity message first, for every message.
    if (LRESULT identity = g_RunningInstance->AnswerIdentityMessage(message))
        return identity;
    if (message == WM_COPYDATA)
    {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_HandedText.assign(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Starts this test binary as another process running the one (disabled)
// test named "Suite.Test", on the desktop given (null: this one's); pumps
// this thread's messages until it ends. Its exit code.
inline int RunSecondStart(const std::string& test, const char* desktop = nullptr)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (desktop)
            setenv("KAVIO_DESKTOP", desktop, 1);
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "test", filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
