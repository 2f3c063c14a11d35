/*
 * Runs one frame of the player at a time and keeps the small state that links one frame to the
 * next. PlayerLoop calls the other routines in order: WaitForTargetFrameRate advances the time
 * that RunFixedSteps then uses up, RenderFrame marks a frame as rendered, and PresentFrame shows
 * it and clears the mark. The present mode is read once near the start, so both places that may
 * present follow the same value. Batch mode leaves out drawing and presenting, while scripts,
 * physics hooks and audio still run.
 */
#include "Runtime/Player/PlayerLoop.h"

// The frame's order is the contract here: each step's insides belong to its
// subsystem, reached through its owner interface; this file fixes only the
// order, the guards and the arguments. The particle updates started at
// StartFrame run on worker threads until FinishFrame, so nothing between the
// two touches emitters or renderers.
//
// Presenting: with present mode 0 a frame rendered in one frame is shown at
// the start of the next (or at its end after a screen change); with mode 1 at
// the end of the same frame; with 2 or more the device presents by itself.

#include <cmath>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct PlayerLoopState
{
    bool insideFrame = false;
    bool frameRendered = false;
    bool screenChanged = false;
    int frameCount = 0;
    int targetFrameRate = -1;
};
PlayerLoopState s_PlayerLoopState;

// Frames a temporary render texture and a cached text mesh may go unused
// before they are freed.
const int kRenderBufferCollectFrames = 15;
const int kTextMeshUnusedFrames = 5;
const float kMaximumTargetFrameRate = 1000.0f;

// Delayed-call stages of the frame.
enum
{
    kDelayedCallsAfterFixedStep = 1,
    kDelayedCallsAfterUpdate = 2,
    kDelayedCallsBeforeFixedSteps = 4,
    kDelayedCallsAfterRendering = 32
};

// Built only after the check for a nested call; built earlier, a refused nested call would clear
// the outer frame's flag on its way out. The destructor covers each return, including the one for
// a lost device.
class FrameGuard
{
public:
    FrameGuard() { s_PlayerLoopState.insideFrame = true; }
    ~FrameGuard() { s_PlayerLoopState.insideFrame = false; }
};

// The device-valid steps (cloth, skinning, movie textures) need a device in
// a valid state.
bool IsDeviceValid()
{
    return IsGfxDevice() && GetGfxDevice().IsValidState();
}

// Compares whole values, so a combination such as 3 answers false and the GUI is drawn.
bool IsStereoModeWithoutGUI(int mode)
{
    return mode == 1 || mode == 2 || mode == 4 || mode == 8;
}

void RunFixedSteps(TimeManager* time)
{
    if (!time)
        return;
    AudioInterface* audio = GetAudioInterface();
    ScriptingHostInterface& scripts = GetScriptingHostInterface();
    // StepFixedTime decides the number of steps, which can be none. The first-step hook runs once
    // in a frame of three steps and not at all in a frame without one.
    for (int step = 0; time->StepFixedTime(); ++step)
    {
        if (step == 0)
            CallFrameHook(kFrameHookPhysicsFirstFixedStep);
        if (audio)
            audio->FixedUpdate();
        scripts.UpdateFixedBehaviours();
        CallFrameHook(kFrameHookAnimatorFixed);
        CallFrameHook(kFrameHookLegacyAnimation);
        // Scripts and animation come before the two simulations, so their changes are in place for
        // this same step; the post-physics hook needs both results.
        CallFrameHook(kFrameHookPhysicsSimulate);
        CallFrameHook(kFrameHookPhysics2DSimulate);
        CallFrameHook(kFrameHookAnimatorPostPhysics);
        GetDelayedCallInterface().Update(kDelayedCallsAfterFixedStep);
    }
}

void DispatchGUIAndMouseEvents()
{
    GUIStateInterface& gui = GetGUIStateInterface();
    // The GUI goes first because the mouse events are told whether it used the event.
    gui.DispatchQueuedEvents();
    if (GetBuildSettingsInterface().UsesOnMouseEvents())
        GetScriptingHostInterface().SendMouseEvents(gui.GetEventUsed() ? 1 : 0, 1);
}
} // namespace

bool PlayerLoop(bool batchMode)
{
    if (s_PlayerLoopState.insideFrame)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    FrameGuard guard;
    FrameTraceSpan trace(kFrameTraceFrame);

    // Having no device is no failure here. A device that recovers lets the frame go on; otherwise
    // the return comes before time, input and the frame count are touched.
    if (IsGfxDevice() && !GetGfxDevice().IsValidState() && !GetGfxDevice().HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        return false;
    }

    GetProceduralMaterialInterface().Update(false);

    if (!batchMode)
        UpdateMouseInsideWindow();

    const int presentMode = IsGfxDevice() ? int(GetGfxDevice().ShouldPresentAtFrameEnd()) : 0;
    if (presentMode == 0)
    {
        if (!batchMode && s_PlayerLoopState.frameRendered)
            PresentFrame();
        if (IsGfxDevice())
            GetGfxDevice().ClearFrameStats();
    }

    // Comes after the mode 0 present, so the finished picture does not wait for the pacing. The
    // time update inside it must precede the fixed steps below.
    WaitForTargetFrameRate();

    // Background work.
    UpdateAllWebStreams();
    if (PreloadManager* preload = GetPreloadManagerIfExists())
        preload->UpdatePreloadingOrWait();
    GetCameraInterface().UpdateSceneNodes();
    GetRenderTextureInterface().CollectTemporary(kRenderBufferCollectFrames);
    GetTextInterface().FreeUnusedTextMeshes(kTextMeshUnusedFrames);
    CallFrameHook(kFrameHookCanvasFrameStart);

    InputInterface& input = GetInputInterface();
    input.ProcessInput();

    DelayedCallInterface& delayedCalls = GetDelayedCallInterface();
    delayedCalls.Update(kDelayedCallsBeforeFixedSteps);

    TimeManager* time = GetTimeManagerPtr();
    // Catches a stopped game, with a tolerance for either sign: a scale of 0 calls the hook, 0.01
    // does not.
    if (time && std::fabs(time->GetTimeScale()) < 0.000001f)
        CallFrameHook(kFrameHookPhysicsZeroTimeScale);
    RunFixedSteps(time);
    CallFrameHook(kFrameHookPhysicsInterpolation);
    CallFrameHook(kFrameHookPhysics2DInterpolation);

    // Read before GUI events and scripts can change it. At frame end only a change from off to on
    // resets the input axes; a field that already had input leaves them alone.
    const bool textFieldInputBefore = input.GetTextFieldInput();
    DispatchGUIAndMouseEvents();

    CallFrameHook(kFrameHookNavigation);

    ScriptingHostInterface& scripts = GetScriptingHostInterface();
    scripts.UpdateBehaviours();
    delayedCalls.Update(kDelayedCallsAfterUpdate);
    CallFrameHook(kFrameHookAnimatorUpdate);
    CallFrameHook(kFrameHookLegacyAnimation);
    CallFrameHook(kFrameHookAnimatorLateUpdate);
    ForEachNetworkManager(&GameManager::NetworkUpdate);

    ParticlesInterface& particles = GetParticlesInterface();
    particles.StartFrame();

    scripts.UpdateLateBehaviours();
    delayedCalls.Update(kDelayedCallsAfterUpdate);

    AudioInterface* audio = GetAudioInterface();
    if (audio)
        audio->Update();
    particles.UpdateAllEmitters();
    // The device state is asked again at each step that needs it, so a device lost part-way
    // through the frame stops the later ones.
    if (IsDeviceValid())
        CallFrameHook(kFrameHookCloth);

    particles.FinishFrame();
    RenderersInterface& renderers = GetRenderersInterface();
    renderers.UpdateAllRenderers();
    if (IsDeviceValid())
        renderers.UpdateAllSkinnedMeshes(1);

    // The video textures (movies and web cameras), through the audio
    // module's registry walk.
    if (IsDeviceValid() && audio)
        audio->UpdateVideoTextures();

    CallFrameHook(kFrameHookCanvasPreRender);

    // Rendering.
    if (!batchMode)
        RenderFrame(false);
    delayedCalls.Update(kDelayedCallsAfterRendering);
    // Runs before EndFrame and the present, while the frame that RenderFrame(false) left open is
    // still current.
    GetScreenshotWriterInterface().UpdateCaptureScreenshot();
    if (!batchMode)
    {
        if (IsGfxDevice())
            GetGfxDevice().EndFrame();
        FinishFramePresent(presentMode);
    }

    // Frame end.
    GetCameraInterface().EndOfFrameSceneNodes();
    if (GetScreenManagerInterface().UpdatePendingResolution())
    {
        // Runs after this frame's present point. Dropping the mark keeps a picture drawn before
        // the change from being shown at the next start, and screenChanged makes the next frame
        // present at its own end.
        s_PlayerLoopState.frameRendered = false;
        s_PlayerLoopState.screenChanged = true;
    }
    input.ClearFrameState();
    GetTextInterface().EndOfFrame();
    ++s_PlayerLoopState.frameCount;
    GetMaterialInterface().ReleasePendingParsedShaders();
    if (input.GetTextFieldInput() && !textFieldInputBefore)
        input.ResetInputAxes();
    GetMemoryManager().FrameMaintenance();
    // Mode 0 cleared its statistics near the start, after its present; mode 1 has only now
    // presented.
    if (presentMode == 1 && IsGfxDevice())
        GetGfxDevice().ClearFrameStats();
    CallFrameHook(kFrameHookUnowned);
    return true;
}

void WaitForTargetFrameRate()
{
    FrameTraceSpan trace(kFrameTraceFramePacing);
    TimeManager* time = GetTimeManagerPtr();
    const int vSyncCount = GetQualitySettingsInterface().GetVSyncCount();
    int supported = GetGraphicsCaps().maxVSyncInterval;
    // A windowed Direct3D 9 device paces at most every frame.
    if (!GetScreenManagerInterface().IsFullscreen() && IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererD3D9)
        supported = std::min(supported, 1);
    if (!time)
        return;
    // The timer paces only when the device cannot: a count of 1 with 1 supported skips the wait, a
    // count of 2 with 1 supported waits. The time update follows the wait so that the new frame
    // time includes it.
    if (vSyncCount == 0 || vSyncCount > supported)
        time->WaitUntilFrameTime(GetTargetFrameRate(vSyncCount));
    time->Update();
}

// A positive count overrides the scripted rate: 2 at 60 Hz gives 30. With count 0, a setting of -1
// gives 1000 and so does 5000.
float GetTargetFrameRate(int vSyncCount)
{
    float rate = float(s_PlayerLoopState.targetFrameRate);
    if (vSyncCount > 0)
    {
        int refreshRate = GetScreenManagerInterface().GetRefreshRate();
        if (refreshRate <= 0)
            refreshRate = 60;
        rate = float(refreshRate) / float(vSyncCount);
    }
    if (rate <= 0.0f)
        return kMaximumTargetFrameRate;
    return std::min(rate, kMaximumTargetFrameRate);
}

void UpdateMouseInsideWindow()
{
    ScreenManagerInterface& screen = GetScreenManagerInterface();
    bool inside = false;
    HWND window = reinterpret_cast<HWND>(screen.GetWindow());
    POINT cursor;
    // The layer has no window-under-point query: the cursor counts as inside
    // when it falls in the screen manager's client area.
    if (window && GetCursorPos(&cursor) && ScreenToClient(window, &cursor))
        inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < screen.GetWidth() && cursor.y < screen.GetHeight();
    screen.SetMouseInsideWindow(inside);
}

bool PrepareFrameForRendering()
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    // Each successful recovery goes round again, because the device may need a new BeginFrame and
    // its state must be checked afresh. A true answer leaves the frame open for the caller to end.
    do
    {
        if (!device.IsInsideFrame())
            device.BeginFrame();
        if (device.IsValidState())
            return true;
    } while (device.HandleInvalidState());
    LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    return false;
}

void RenderFrame(bool presentNow)
{
    if (!PrepareFrameForRendering())
        return;
    CameraInterface& cameras = GetCameraInterface();
    // Offscreen cameras go first so their output is ready for the others. Overlay, GUI and cursor
    // follow in that order, each drawn over what came before.
    cameras.RenderOffscreenCameras();
    cameras.RenderCameras();
    CallFrameHook(kFrameHookCanvasOverlay);
    GfxDevice& device = GetGfxDevice();
    if (!IsStereoModeWithoutGUI(device.GetStereoMode()))
        GetGUIStateInterface().Repaint();
    GetCursorInterface().DrawSoftwareCursor();
    s_PlayerLoopState.frameRendered = true;
    if (presentNow)
    {
        device.EndFrame();
        device.Present();
        s_PlayerLoopState.frameRendered = false;
    }
}

void PresentFrame()
{
    HWND window = reinterpret_cast<HWND>(GetScreenManagerInterface().GetWindow());
    // A hidden window returns with the frame still marked as rendered, so in mode 0 the next frame
    // start tries again.
    if (!window || !IsWindowVisible(window) || !IsGfxDevice())
        return;
    GetGfxDevice().Present();
    s_PlayerLoopState.frameRendered = false;
}

void FinishFramePresent(int presentMode)
{
    // In mode 0 without a screen change the picture stays waiting for the next frame's start. The
    // change flag is cleared in every mode, so it affects one frame only.
    if (presentMode == 1 || (presentMode == 0 && s_PlayerLoopState.screenChanged))
        PresentFrame();
    s_PlayerLoopState.screenChanged = false;
}

void ForEachNetworkManager(void (GameManager::*operation)())
{
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
    {
        // The cast gives null for an empty slot or an object of another kind, and the slot is
        // passed over.
        if (GameManager* manager = dynamic_cast<GameManager*>(GetGameManagerAt(slot)))
            (manager->*operation)();
    }
}

int GetTargetFrameRateSetting()
{
    return s_PlayerLoopState.targetFrameRate;
}

void SetTargetFrameRateSetting(int rate)
{
    // Stored unchecked; GetTargetFrameRate applies the limits when the value is used.
    s_PlayerLoopState.targetFrameRate = rate;
}

int GetPlayerFrameCount()
{
    return s_PlayerLoopState.frameCount;
}

bool IsFrameRendered()
{
    return s_PlayerLoopState.frameRendered;
}

void ResetPlayerLoopForTests()
{
    // This clears insideFrame too, so a call from within a frame would let a nested PlayerLoop
    // through.
    s_PlayerLoopState = PlayerLoopState();
}

namespace
{
const bool s_PlayerLoopStateResetRegistered = RegisterStateReset(ResetPlayerLoopForTests, kStateResetPlayer);
}
