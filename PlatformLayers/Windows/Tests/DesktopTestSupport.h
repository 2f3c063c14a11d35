#pragma once

// What the desktop backend tests share: a window class that records its
// messages, and a pump that runs until a condition holds or time is up.

#include <chrono>
#include <functional>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"

struct RecordedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<RecordedMessage>& Recorded()
{
    static std::vector<RecordedMessage> s_Recorded;
    return s_Recorded;
}

inline LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Recorded().push_back({message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

inline bool Saw(UINT message, WPARAM wParam)
{
    for (const RecordedMessage& m : Recorded())
        if (m.message == message && m.wParam == wParam)
            return true;
    return false;
}

inline int IndexOf(UINT message)
{
    for (size_t i = 0; i < Recorded().size(); ++i)
        if (Recorded()[i].message == message)
            return int(i);
    return -1;
}

// Pumps with TranslateMessage until done() or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        MsgWaitForInput(10);
    }
    return done();
}

inline HWND CreateRecordingWindow()
{
    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = RecordingWindowProc;
    c.lpszClassName = L"DesktopTestClass";
    RegisterClassExW(&c);
    return CreateWindowExW(0, L"DesktopTestClass", L"Desktop test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 240,
                           nullptr, nullptr, nullptr, nullptr);
}
