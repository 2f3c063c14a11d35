#pragma once

// An input test with a player-like window over the headless Windows layer:
// its window procedure hands messages to the input owner (and, where a test
// asks, to the input method handling); frames run as the message loop and
// the frame routine run them.

#include <chrono>
#include <functional>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Platform/Windows/Input/IME.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/Input/Tests/InputTestFixture.h"

namespace inputtest
{
// Message-loop passes (messages, then one frame's input) until done() or the
// time is up, for the desktop backend whose events come in their own time;
// the frames' mouse deltas are summed into summedDelta.
inline bool RunFramesUntil(const std::function<bool()>& done, Vector3f& summedDelta, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        GetInputInterface().UpdateInput();
        GetInputInterface().ProcessInput();
        if (InputManager* input = GetInputManager())
            summedDelta = summedDelta + input->GetMouseDelta();
        const bool finished = done();
        GetInputInterface().ClearFrameState();
        if (finished)
            return true;
        MsgWaitForInput(10);
    }
    return false;
}
inline bool RunFramesUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    Vector3f summedDelta(0.0f, 0.0f, 0.0f);
    return RunFramesUntil(done, summedDelta, milliseconds);
}

// The player procedure's order: input state, the event queue, then the
// input method for what is left.
inline LRESULT PlayerLikeWindowProcWithIME(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE)
        GetInputInterface().SetInputActive(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
    bool handled = false;
    LRESULT result = GetInputInterface().ProcessMessage(window, message, wParam, lParam, &handled);
    GetInputInterface().QueueEventFromMessage(window, message, wParam, lParam);
    if (handled)
        return result;
    if (HandleIMEMessage(window, message, wParam, lParam, &result))
        return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowInputTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ResetWindowsLayerForTests();
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = PlayerLikeWindowProcWithIME;
        c.lpszClassName = L"WindowInputTestClass";
        ASSERT_NE(RegisterClassExW(&c), 0);
        m_Window = CreateWindowExW(0, L"WindowInputTestClass", L"Input", WS_OVERLAPPEDWINDOW, 200, 300, 320, 240,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_Window);
    }
    void TearDown() override
    {
        ShutdownInput();
        ResetWindowsLayerForTests();
        InputTest::TearDown();
    }
    void StartInput()
    {
        ASSERT_TRUE(InitInput(m_Window));
        ShowWindow(m_Window, SW_SHOW); // activation makes input active
        RunFrame();
        ASSERT_TRUE(GetRawInputManager()->IsActive());
    }
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void BeginFrame()
    {
        Pump();
        GetInputInterface().UpdateInputForPauseState(0);
        GetInputInterface().ProcessInput();
    }
    void EndFrame() { GetInputInterface().ClearFrameState(); }
    void RunFrame()
    {
        BeginFrame();
        EndFrame();
    }

    HWND m_Window = nullptr;
};
} // namespace inputtest
