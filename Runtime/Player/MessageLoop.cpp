/*
 * Pumps window messages and, whenever the queue is empty, runs one frame of the player.
 * RunMessageLoop dispatches each message to PlayerWindowProc, which turns focus, size and close
 * messages into changes of s_State and PlayerState; RunIdlePass reads both before it calls
 * PlayerLoop. Messages the procedure does not finish itself fall through to CommonTail for input,
 * cursor and IME handling. A quit attempt clears PlayerState's running first and restores it when
 * a script cancels, quitDone stops further attempts and frames, and shutdownFinished marks the
 * graphics device as gone.
 */
#include "Runtime/Player/MessageLoop.h"

// The pause state machine: losing focus (without runInBackground) only makes
// the pause pending (audio paused, the time flag, no cursor lock, nothing
// broadcast). The next idle pass turns it into paused, broadcasts
// "OnApplicationPause"(true) and still runs that one frame, so scripts see
// the pause before the frames stop. A paused player never falls back to
// pending; focus returning resumes it.
//
// Every way of ending the game goes through TryQuitPlayer, which pauses
// without a broadcast, lets scripts cancel in "OnApplicationQuit", and only
// then takes the engine down. FinishPlayerShutdown is the last step and runs
// once, whichever way the loop ended.

#include "PlatformLayers/Linux/TerminationSignals.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Platform/Windows/SingleInstance.h"
#include "Runtime/Player/HardwareReport.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
// ResetMessageLoopForTests assigns a fresh object, so the initialisers here are also the reset
// values: a new field needs a default that suits a loop not yet started.
struct MessageLoopState
{
    // Starts true so that frames run before the first WM_ACTIVATE arrives.
    bool focused = true;
    // While set, an idle pass only yields when the device cannot begin a
    // frame.
    bool deviceWait = true;
    // A PlayerPauseState. TryQuitPlayer and SetRunInBackground write it directly, so SetPauseState
    // is not the one place where it changes.
    int pauseState = kPlayerRunning;
    bool resizeGuard = false;
    // -1 undecided, else whether the game's build is newer than "2.6.1f3".
    int sendsFocusMessages = -1;
    const SingleInstance* singleInstance = nullptr;
    int windowsVersion = 0;
};
MessageLoopState s_State;

// The newest build whose games do not receive "OnApplicationFocus".
const char* const kLastBuildWithoutFocusMessage = "2.6.1f3";
// The first Windows version (6.3) whose idle passes need not wait for the
// device.
const int kWindowsVersionWithoutDeviceWait = 630;
const int kMinimumWindowSize = 128;

// While the slot is empty, SetPauseState and SendApplicationFocus return without any effect.
bool BuildSettingsExist()
{
    return GetGameManagerAt(kBuildSettingsSlot) != nullptr;
}

void BroadcastBool(MessageIdentifier& message, bool value)
{
    MessageData data;
    data.kind = kMessageBool;
    data.value = value ? 1 : 0;
    SendMessageToAllActiveGameObjects(message, data);
}

void PauseAudio(bool paused)
{
    if (AudioInterface* audio = GetAudioInterface())
        audio->SetPause(paused);
}

void SetTimePause(bool paused)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(paused);
}

// False for every kind while no device exists; the existence test has to come first because
// GetGfxDevice is asked only after it.
bool DeviceIsKind(int renderer)
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == renderer;
}

// The focus flag still holds its old value in the test below, so a second WA_INACTIVE in a row
// repeats the focus message and the input switch but neither the fullscreen change nor the pause.
// With runInBackground the game keeps running and only loses the cursor lock.
void HandleDeactivation()
{
    PlayerState& player = GetPlayerState();
    ScreenManagerInterface& screen = GetScreenManagerInterface();
    if (s_State.focused && !player.quitDone)
    {
        if (DeviceIsKind(kGfxRendererOpenGL))
            screen.SetFullscreen(false);
        screen.SetAllowCursorLock(false);
        if (!GetRunInBackground())
            SetPauseState(kPlayerPausePending);
    }
    SendApplicationFocus(false);
    GetInputInterface().SetInputActive(false);
    // From here on RunMessageLoop may block in GetMessageW instead of polling.
    s_State.focused = false;
}

void HandleActivation(WPARAM wParam)
{
    ScreenManagerInterface& screen = GetScreenManagerInterface();
    // A window that already counts as focused has nothing to resume, so the very first activation
    // does not touch the pause state.
    if (!s_State.focused && screen.HasScreenManager())
    {
        SetPauseState(kPlayerRunning);
        screen.SetAllowCursorLock(true);
    }
    // The high word of WM_ACTIVATE's wParam is non-zero for a minimised window. Such an activation
    // resumes the player but leaves input inactive and sends no focus message.
    if (HIWORD(wParam) == 0)
    {
        GetInputInterface().SetInputActive(true);
        SendApplicationFocus(true);
    }
    s_State.focused = true;
}

// The window redrawn while paused, when no frame runs.
void RepaintPausedWindow()
{
    if (!GetPlayerState().running || s_State.pauseState != kPlayerPaused || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    // An invalid device state skips the drawing only; EndFrame and Present still follow, so each
    // BeginFrame keeps its partner.
    if (device.IsValidState())
    {
        CameraInterface& cameras = GetCameraInterface();
        cameras.RenderOffscreenCameras();
        cameras.RenderCameras();
        GetGUIStateInterface().Repaint();
        GetCursorInterface().DrawSoftwareCursor();
    }
    device.EndFrame();
    device.Present();
}

// Reached after an accepted WM_CLOSE. DestroyWindow sends WM_DESTROY straight into
// PlayerWindowProc, which posts the quit message; that is why WM_CLOSE asks RequestQuitFromWindow
// not to post one. The class is unregistered last because that fails while a window of it exists.
void CloseWindow(HWND window)
{
    if (DeviceIsKind(kGfxRendererOpenGL))
        FinishPlayerShutdown(); // the OpenGL context belongs to the window
    DestroyWindow(window);
    UnregisterClassW(L"KavioWndClass", GetModuleHandleW(nullptr));
    PlayerState& player = GetPlayerState();
    if (player.mainWindow == window)
        player.mainWindow = nullptr;
}

// Input sees the message first, but its result is held back until the message is also queued as an
// event and offered to the cursor, whose claim wins with 1. While running is false, as during a
// quit, input and cursor are skipped, yet IME handling and DefWindowProcW still get their turn.
LRESULT CommonTail(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (GetPlayerState().running)
    {
        InputInterface& input = GetInputInterface();
        bool handled = false;
        const intptr_t result = input.ProcessMessage(window, message, wParam, lParam, &handled);
        input.QueueEventFromMessage(window, message, wParam, lParam);
        if (GetCursorInterface().HandleCursorMessage(message, lParam))
            return 1;
        if (handled)
            return result;
    }
    intptr_t imeResult = 0;
    if (GetInputInterface().HandleIMEMessage(window, message, wParam, lParam, &imeResult))
        return imeResult;
    return DefWindowProcW(window, message, wParam, lParam);
}

// One idle pass of the loop: the device wait, a requested quit, the pause
// and, unless paused, one frame.
void RunIdlePass()
{
    PlayerState& player = GetPlayerState();
    if (s_State.deviceWait && IsGfxDevice() && !GetGfxDevice().CanBeginFrame())
    {
        // Gives up the time slice and goes back to the message queue, so the window stays
        // responsive while the device is busy.
        Sleep(0);
        return;
    }
    // Slows the loop to at most about ten passes a second while the device state is invalid; the
    // pass itself still goes on.
    if (DeviceIsKind(kGfxRendererD3D9) && !GetGfxDevice().IsValidState())
        Sleep(100);

    // A termination signal ends the game as closing its window does.
    if (TakeTerminationRequest() && RequestQuitFromWindow(true))
        return;

    if (GetInputInterface().IsQuitRequested())
    {
        if (player.shutdownFinished || player.quitDone)
            return;
        // Cleared during the quit so that CommonTail feeds no input and no paused repaint runs. A
        // cancel means a script cleared the quit flag, so the pass carries on with its frame and
        // the next one does not ask again.
        player.running = false;
        if (TryQuitPlayer(true, false))
        {
            player.quitDone = true;
            PostQuitMessage(0);
            return;
        }
        player.running = true;
    }

    // This test must stay ahead of the pending one: swapped, the pass that turns pending into
    // paused would return before its last frame.
    if (s_State.pauseState == kPlayerPaused)
        return;
    if (s_State.pauseState == kPlayerPausePending)
        SetPauseState(kPlayerPaused);
    GetInputInterface().UpdateInput();
    PlayerLoop(player.batchMode);
}
} // namespace

int RunMessageLoop()
{
    PlayerState& player = GetPlayerState();
    // Read once, here. With 630 or more the wait is off for the whole run; with 620, or the
    // default 0, it stays on.
    if (s_State.windowsVersion >= kWindowsVersionWithoutDeviceWait)
        s_State.deviceWait = false;

    MSG message = {};
    // Makes sure the thread has a message queue. (The system timer needs no
    // raised resolution here: sleeps are as fine as the kernel's clock.)
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    // The peek may have copied a waiting WM_QUIT without removing it. Clearing the copy lets the
    // loop start and take the real message from the queue.
    message.message = 0;

    while (message.message != WM_QUIT)
    {
        bool retrieved;
        // Polls while frames may be due, otherwise blocks until a message comes. A pending pause
        // must poll even without focus: a blocked loop would never reach the idle pass that
        // completes it. GetMessageW returns 0 for WM_QUIT, which counts as retrieved and is caught
        // below.
        if (s_State.focused || (!player.quitDone && GetRunInBackground()) || s_State.pauseState == kPlayerPausePending)
            retrieved = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        else
            retrieved = GetMessageW(&message, nullptr, 0, 0) != -1;

        if (retrieved)
        {
            if (message.message == WM_QUIT)
                break;
            TranslateMessage(&message);
            DispatchMessageW(&message);
            // Drains the queue before any idle pass, so a frame starts only when no message is
            // waiting.
            continue;
        }
        // After the quit no frame may run; the loop only goes on until WM_QUIT arrives.
        if (player.quitDone)
            continue;
        RunIdlePass();
    }
    return int(message.wParam);
}

LRESULT PlayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s_State.singleInstance)
    {
        if (LRESULT answer = s_State.singleInstance->AnswerIdentityMessage(message))
            return answer;
    }

    PlayerState& player = GetPlayerState();
    // Cases that break still reach CommonTail, so input and DefWindowProcW see them; cases that
    // return end the message here.
    switch (message)
    {
    case WM_DESTROY:
        player.quitDone = true;
        player.running = false;
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        // A minimised window reports no usable client size. Otherwise lParam packs width and
        // height: 0x02D00500 gives 0x0500 = 1280 by 0x02D0 = 720.
        if (wParam != SIZE_MINIMIZED)
            HandleWindowResize(window, LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            HandleDeactivation();
        else
            HandleActivation(wParam);
        break;
    case WM_PAINT:
        // (The layer keeps no invalid regions, so there is nothing to
        // validate afterwards.)
        RepaintPausedWindow();
        return 0;
    case WM_CLOSE:
        // When a script cancels, returning 0 keeps DefWindowProcW from destroying the window.
        if (RequestQuitFromWindow(false))
            CloseWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETMINMAXINFO:
        if (MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam))
        {
            info->ptMinTrackSize.x = kMinimumWindowSize;
            info->ptMinTrackSize.y = kMinimumWindowSize;
        }
        break;
    case WM_WINDOWPOSCHANGING:
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Enter, once per press: auto-repeat has bit 30 set.
        if (wParam == VK_RETURN && (lParam & (LPARAM(1) << 30)) == 0)
        {
            ScreenManagerInterface& screen = GetScreenManagerInterface();
            screen.SetFullscreen(!screen.IsFullscreen());
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam internally, hence the mask: 0xF012 is compared
        // as 0xF010. Returning 0 suppresses the Alt key menu, the screen saver and monitor
        // power-off.
        switch (wParam & 0xFFF0)
        {
        case SC_KEYMENU:
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            return 0;
        default:
            break;
        }
        break;
    case WM_EXITSIZEMOVE:
    {
        RECT client = {};
        GetClientRect(window, &client);
        HandleWindowResize(window, client.right - client.left, client.bottom - client.top);
        break;
    }
    default:
        break;
    }
    return CommonTail(window, message, wParam, lParam);
}

void SetPauseState(int state)
{
    if (state == s_State.pauseState || (s_State.pauseState == kPlayerPaused && state == kPlayerPausePending))
        return;
    // The state stays unchanged here, so a caller cannot assume that its request took effect.
    if (!BuildSettingsExist())
        return;

    PauseAudio(state != kPlayerRunning);
    SetTimePause(true);
    ScreenManagerInterface& screen = GetScreenManagerInterface();
    if (state == kPlayerPaused)
    {
        screen.SetMouseInsideWindow(false);
        screen.SetAllowCursorLock(false);
    }
    else if (state == kPlayerRunning)
        GetInputInterface().ResetInputAxes();

    // Stored before the broadcast, so a script that asks for the pause state from its handler gets
    // the new one.
    s_State.pauseState = state;
    if (state != kPlayerPausePending)
        BroadcastBool(kApplicationPause, state == kPlayerPaused);
}

int GetPauseState()
{
    return s_State.pauseState;
}

void SendApplicationFocus(bool focused)
{
    if (!BuildSettingsExist())
        return;
    if (!focused)
        GetInputInterface().ResetInputAxes();
    // Decided once and then cached until the reset, which is why it waits for BuildSettings. The
    // comparison is strict: a game built with "2.6.1f3" itself gets no message.
    if (s_State.sendsFocusMessages < 0)
    {
        const uint32_t newest = VersionStringToNumber(kLastBuildWithoutFocusMessage);
        s_State.sendsFocusMessages = VersionStringToNumber(GetBuildSettingsInterface().GetVersion()) > newest ? 1 : 0;
    }
    if (s_State.sendsFocusMessages)
        BroadcastBool(kApplicationFocus, focused);
}

bool GetRunInBackground()
{
    return GetPlayerSettingsInterface().GetRunInBackground();
}

// Switching it on resumes a pending or paused player at once, without waiting for focus. Switching
// it off leaves the pause state as it is.
void SetRunInBackground(bool runInBackground)
{
    PlayerSettingsInterface& settings = GetPlayerSettingsInterface();
    if (runInBackground != settings.GetRunInBackground())
        settings.SetRunInBackground(runInBackground);
    if (runInBackground && s_State.pauseState != kPlayerRunning && BuildSettingsExist())
    {
        PauseAudio(false);
        SetTimePause(false);
        GetInputInterface().ResetInputAxes();
        s_State.pauseState = kPlayerRunning;
        BroadcastBool(kApplicationPause, false);
    }
}

bool NotifyApplicationQuit(bool force)
{
    // Without player settings the quit is accepted and nobody is told.
    if (!GetGameManagerAt(kPlayerSettingsSlot))
        return true;
    InputInterface& input = GetInputInterface();
    input.SetQuitRequested(true);
    // Without an input manager to keep the flag there is no cancel request
    // either: the quit is not taken as cancelled.
    const bool flagKept = input.IsQuitRequested();
    MessageData none;
    SendMessageToAllActiveGameObjects(kApplicationQuit, none);
    // The flag was raised before the broadcast, so finding it lowered now means a script
    // cancelled. With force the scripts are still told, but their cancel is ignored. Past this
    // point the quit cannot be taken back.
    if (!force && flagKept && !input.IsQuitRequested())
        return false;

    if (AudioInterface* audio = GetAudioInterface())
        audio->OnApplicationQuit();
    ForEachNetworkManager(&GameManager::NetworkOnApplicationQuit);
    ScreenManagerInterface& screen = GetScreenManagerInterface();
    screen.SetShowCursor(true);
    screen.SetMouseInsideWindow(false);
    screen.SetLockCursor(false);
    screen.SetAllowCursorLock(false);
    StopPreloadManager();
    return true;
}

// With unloadEngine false, engine cleanup and scripting shutdown are skipped, while loading, input
// and the persistent object manager still go. The loading queue goes first, so it is gone before
// the engine and then the persistent object manager are taken down.
bool TryQuitPlayer(bool unloadEngine, bool force)
{
    s_State.pauseState = kPlayerPaused;
    NotePlayerStep("quit: application quit");
    if (!NotifyApplicationQuit(force))
    {
        s_State.pauseState = kPlayerRunning;
        return false;
    }
    NotePlayerStep("quit: background loading queue");
    DestroyPreloadManager();
    NotePlayerStep("quit: input shutdown");
    GetInputInterface().ShutdownInput();
    if (unloadEngine)
    {
        NotePlayerStep("quit: engine cleanup");
        PlayerCleanupEngine();
        // Stopped only when the start-up loaded it.
        if (KAVIO_RUNTIME.mono_get_root_domain)
        {
            NotePlayerStep("quit: scripting runtime shutdown");
            ShutdownScriptingRuntime();
        }
    }
    // Also when the engine stays: nothing may load through it any more.
    NotePlayerStep("quit: persistent object manager");
    PlayerDestroyPersistentObjectManager();
    NotePlayerStep("quit: hardware report request");
    ReleaseHardwareReportRequest();
    return true;
}

// True means the game has ended, now or earlier. Pass true for postQuitMessage when no window is
// destroyed afterwards, as for a termination signal; otherwise WM_DESTROY posts the message.
bool RequestQuitFromWindow(bool postQuitMessage)
{
    PlayerState& player = GetPlayerState();
    if (player.shutdownFinished || player.quitDone)
        return true;
    player.running = false;
    if (TryQuitPlayer(true, false))
    {
        player.quitDone = true;
        if (postQuitMessage)
            PostQuitMessage(0);
        return true;
    }
    player.running = true;
    return false;
}

// A script's cancel does not stop this step: the device is destroyed and running ends false either
// way. The device goes after the quit procedure, so scripts and engine cleanup run before it is
// destroyed.
void FinishPlayerShutdown()
{
    PlayerState& player = GetPlayerState();
    if (player.shutdownFinished)
        return;
    if (!player.quitDone)
    {
        player.running = false;
        if (TryQuitPlayer(true, false))
            player.quitDone = true;
        else
            player.running = true;
    }
    DestroyGfxDevice();
    player.shutdownFinished = true;
    player.running = false;
}

void HandleWindowResize(HWND window, int width, int height)
{
    ScreenManagerInterface& screen = GetScreenManagerInterface();
    if (!screen.HasScreenManager() || screen.GetWindow() != window)
        return;
    // Lets WM_EXITSIZEMOVE follow a WM_SIZE of the same size without a second resize. In
    // fullscreen every size is handed on.
    if (!screen.IsFullscreen() && width == screen.GetWidth() && height == screen.GetHeight())
        return;
    // Saved rather than simply cleared afterwards: if the resize causes another size message, the
    // inner call must not end the outer one's guard.
    const bool previous = s_State.resizeGuard;
    s_State.resizeGuard = true;
    screen.OnWindowResized(width, height);
    s_State.resizeGuard = previous;
}

bool IsHandlingWindowResize()
{
    return s_State.resizeGuard;
}

bool IsPlayerWindowFocused()
{
    return s_State.focused;
}

// The pointer is used for each window message, so the instance must outlive them or be replaced by
// null first.
void SetPlayerSingleInstance(const SingleInstance* instance)
{
    s_State.singleInstance = instance;
}

// Has to be called before RunMessageLoop, which reads the number only at its start.
void SetWindowsVersionNumber(int version)
{
    s_State.windowsVersion = version;
}

void ResetMessageLoopForTests()
{
    s_State = MessageLoopState();
}

namespace
{
// The initialiser exists for its side effect: it registers the reset during static initialisation.
const bool s_MessageLoopStateResetRegistered = RegisterStateReset(ResetMessageLoopForTests, kStateResetPlayer);
}
