// Stand-in until the message loop and window procedure land: pending
// messages are dispatched, and the first idle pass ends the loop, so that a
// started player reaches its exit sequence. This file is replaced whole by
// the real message loop.

#include "Runtime/Player/MessageLoop.h"

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerState.h"

namespace
{
int s_PauseState = kPlayerRunning;
} // namespace

int RunMessageLoop()
{
    bool quitPosted = false;
    for (;;)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
                return int(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!quitPosted)
        {
            PostQuitMessage(0);
            quitPosted = true;
        }
    }
}

LRESULT PlayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void SetPauseState(int state)
{
    s_PauseState = state;
}
int GetPauseState()
{
    return s_PauseState;
}
void SendApplicationFocus(bool) {}
bool TryQuitPlayer(bool, bool)
{
    return true;
}
bool NotifyApplicationQuit(bool)
{
    return true;
}
bool RequestQuitFromWindow(bool postQuitMessage)
{
    if (postQuitMessage)
        PostQuitMessage(0);
    return true;
}

void FinishPlayerShutdown()
{
    PlayerState& state = GetPlayerState();
    if (state.shutdownFinished)
        return;
    state.shutdownFinished = true;
    PlayerShutdownEngine();
}

void HandleWindowResize(HWND, int, int) {}
