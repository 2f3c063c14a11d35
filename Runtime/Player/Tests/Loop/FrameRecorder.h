#pragma once

// A recording implementation behind every owner interface and frame hook the
// frame routine and the message loop call: each operation with an effect
// appends its name to one record; queries answer what the test set.

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Interfaces/TextInterface.h"

namespace gotest
{
inline std::vector<std::string>& Record()
{
    // A static local of an inline function is one object for the whole program, so entries made
    // from different source files including this header land in the same vector. It is built on
    // first use, so no initialisation order between files matters.
    static std::vector<std::string> s_Record;
    return s_Record;
}
inline void Note(const std::string& entry)
{
    // Appends without any lock, so calls must not arrive from two threads at once.
    Record().push_back(entry);
}

// The null device with its frame operations recorded; made with the device
// label so that the engine's device destruction can delete it.
struct RecordingDevice : NullGfxDevice
{
    bool valid = true;
    int recoveries = 0; // HandleInvalidState answers true this many times
    bool presentAtFrameEnd = false;
    int stereoMode = 0;
    bool canBeginFrame = true;
    // Empty unless a test sets it, as are the other callbacks here; each is tested before the call
    // because invoking an empty std::function throws.
    std::function<void()> onDestroy;
    std::function<void()> onAcquireContext;
    // Leaves no entry of its own; a test that cares about the moment of acquisition notes it from
    // the callback.
    void AcquireContextOwnership() override
    {
        if (onAcquireContext)
            onAcquireContext();
    }
    ~RecordingDevice() override
    {
        // Noted before the callback runs, so whatever onDestroy records follows
        // "device.Destroyed". The callback is a member and is still alive here, because members
        // are destroyed after the destructor's body.
        Note("device.Destroyed");
        if (onDestroy)
            onDestroy();
    }
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        Note("device.HandleInvalidState");
        // The count drops on every call, including those that answer false. With recoveries = 2
        // the answers are true, true, false, and the field ends at -1; assign it again to allow
        // more recoveries.
        return recoveries-- > 0;
    }
    bool CanBeginFrame() const override { return canBeginFrame; }
    void BeginFrame() override
    {
        Note("device.BeginFrame");
        // The base class still does its own frame work after the entry is made, so state kept by
        // the null device stays in step. Present, by contrast, is recorded and not forwarded.
        NullGfxDevice::BeginFrame();
    }
    void EndFrame() override
    {
        Note("device.EndFrame");
        NullGfxDevice::EndFrame();
    }
    void Present() override { Note("device.Present"); }
    bool ShouldPresentAtFrameEnd() const override { return presentAtFrameEnd; }
    void ClearFrameStats() override
    {
        Note("device.ClearFrameStats");
        NullGfxDevice::ClearFrameStats();
    }
    int GetStereoMode() const override { return stereoMode; }
};

// The setters record their argument and leave the fields alone: after SetFullscreen(true) the
// record holds "screen.SetFullscreen(1)" while IsFullscreen() still answers what the test stored.
// Likewise OnWindowResized does not change width or height.
struct RecordingScreen : ScreenManagerInterface
{
    bool exists = true;
    HWND__* window = nullptr;
    bool fullscreen = false;
    int width = 640, height = 480, refreshRate = 60;
    bool pendingResolution = false;
    bool HasScreenManager() const override { return exists; }
    HWND__* GetWindow() const override { return window; }
    bool IsFullscreen() const override { return fullscreen; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetRefreshRate() const override { return refreshRate; }
    void SetFullscreen(bool value) override { Note(Format("screen.SetFullscreen(%d)", int(value))); }
    void SetAllowCursorLock(bool value) override { Note(Format("screen.SetAllowCursorLock(%d)", int(value))); }
    void SetMouseInsideWindow(bool value) override { Note(Format("screen.SetMouseInsideWindow(%d)", int(value))); }
    void SetShowCursor(bool value) override { Note(Format("screen.SetShowCursor(%d)", int(value))); }
    void SetLockCursor(bool value) override { Note(Format("screen.SetLockCursor(%d)", int(value))); }
    void OnWindowResized(int w, int h) override { Note(Format("screen.OnWindowResized(%d,%d)", w, h)); }
    bool UpdatePendingResolution() override
    {
        Note("screen.UpdatePendingResolution");
        // The answer is not reset by being read, so a test that sets pendingResolution gets true
        // on every call until it clears the field.
        return pendingResolution;
    }
};

struct RecordingAudio : AudioInterface
{
    void SetPause(bool paused) override { Note(Format("audio.SetPause(%d)", int(paused))); }
    void FixedUpdate() override { Note("audio.FixedUpdate"); }
    void Update() override { Note("audio.Update"); }
    void UpdateVideoTextures() override { Note("audio.UpdateVideoTextures"); }
    void OnApplicationQuit() override { Note("audio.OnApplicationQuit"); }
};

struct RecordingDelayedCalls : DelayedCallInterface
{
    void Update(int mask) override { Note(Format("delayed(%d)", mask)); }
};

struct RecordingGUI : GUIStateInterface
{
    std::function<void()> onDispatch;
    void DispatchQueuedEvents() override
    {
        Note("gui.Dispatch");
        // The entry comes before the callback, so anything a test does during dispatch appears
        // after "gui.Dispatch" in the record.
        if (onDispatch)
            onDispatch();
    }
    bool GetEventUsed() const override { return true; }
    void Repaint() override { Note("gui.Repaint"); }
};

struct RecordingText : TextInterface
{
    void FreeUnusedTextMeshes(int frames) override { Note(Format("text.FreeUnused(%d)", frames)); }
};

struct RecordingRenderers : RenderersInterface
{
    void UpdateAllRenderers() override { Note("renderers.UpdateAll"); }
    void UpdateAllSkinnedMeshes(int mode) override { Note(Format("renderers.Skinned(%d)", mode)); }
};

struct RecordingInput : InputInterface
{
    bool quitRequested = false;
    bool textField = false;
    void ResetInputAxes() override { Note("input.ResetInputAxes"); }
    void UpdateInput() override { Note("input.UpdateInput"); }
    void ProcessInput() override { Note("input.ProcessInput"); }
    void ClearFrameState() override { Note("input.ClearFrameState"); }
    std::function<void(bool)> onSetInputActive;
    void SetInputActive(bool active) override
    {
        Note(Format("input.SetInputActive(%d)", int(active)));
        if (onSetInputActive)
            onSetInputActive(active);
    }
    bool IsQuitRequested() const override { return quitRequested; }
    // Unlike the screen's setters this one stores the value and makes no entry, so a quit request
    // made or withdrawn by the code under test is seen through quitRequested, not in the record.
    void SetQuitRequested(bool requested) override { quitRequested = requested; }
    bool GetTextFieldInput() const override { return textField; }
    void ShutdownInput() override { Note("input.Shutdown"); }
};

struct RecordingScreenshots : ScreenshotWriterInterface
{
    void UpdateCaptureScreenshot() override { Note("screenshot.Update"); }
};

struct RecordingCursor : CursorInterface
{
    void DrawSoftwareCursor() override { Note("cursor.Draw"); }
};

// Entry prefixes do not always follow the type's name: this one writes "shaders.", the render
// textures write "renderBuffers.", and the cameras write both "cameras." and "sceneNodes.".
// Expected sequences must use the strings as written here.
struct RecordingMaterials : MaterialInterface
{
    void ReleasePendingParsedShaders() override { Note("shaders.ReleasePending"); }
};

struct RecordingScripts : ScriptingHostInterface
{
    void UpdateFixedBehaviours() override { Note("scripts.FixedUpdate"); }
    void UpdateBehaviours() override { Note("scripts.Update"); }
    void UpdateLateBehaviours() override { Note("scripts.LateUpdate"); }
    void SendMouseEvents(int used, int second) override { Note(Format("scripts.SendMouseEvents(%d,%d)", used, second)); }
};

struct RecordingCameras : CameraInterface
{
    void RenderOffscreenCameras() override { Note("cameras.RenderOffscreen"); }
    void RenderCameras() override { Note("cameras.Render"); }
    void UpdateSceneNodes() override { Note("sceneNodes.Update"); }
    void EndOfFrameSceneNodes() override { Note("sceneNodes.EndOfFrame"); }
};

struct RecordingRenderTextures : RenderTextureInterface
{
    void CollectTemporary(int frames) override { Note(Format("renderBuffers.Collect(%d)", frames)); }
};

struct RecordingParticles : ParticlesInterface
{
    void StartFrame() override { Note("particles.StartFrame"); }
    void FinishFrame() override { Note("particles.FinishFrame"); }
    void UpdateAllEmitters() override { Note("particles.UpdateAllEmitters"); }
};

struct RecordingProcedural : ProceduralMaterialInterface
{
    void Update(bool force) override { Note(Format("procedural.Update(%d)", int(force))); }
};

struct RecordingQuality : QualitySettingsInterface
{
    int vSyncCount = 0;
    int GetVSyncCount() const override { return vSyncCount; }
};

struct RecordingBuildSettings : BuildSettingsInterface
{
    std::string version = "4.0.0f1";
    bool mouseEvents = true;
    std::string GetVersion() const override { return version; }
    bool UsesOnMouseEvents() const override { return mouseEvents; }
};

struct RecordingPlayerSettings : PlayerSettingsInterface
{
    bool runInBackground = false;
    bool GetRunInBackground() const override { return runInBackground; }
    // Stored without an entry, so a later GetRunInBackground() returns the new value.
    void SetRunInBackground(bool value) override { runInBackground = value; }
};

// Every frame hook notes its slot.
template <int kSlot>
void RecordHook()
{
    // A hook is called without arguments and cannot be told its slot, so the number is a template
    // parameter and every slot gets a function of its own.
    Note(Format("hook%d", kSlot));
}

// The sequence counts from 0 but hook slots count from 1, hence the + 1 in both places: a sequence
// 0, 1, 2 fills slots 1, 2, 3 with functions noting "hook1", "hook2", "hook3".
template <int... kSlots>
void InstallRecordingHooks(std::integer_sequence<int, kSlots...>)
{
    (GetGlobalCallbacks().SetFrameHook(kSlots + 1, &RecordHook<kSlots + 1>), ...);
}

// Installs one of each and removes them again.
struct FrameRecorder
{
    // On the heap, unlike the members below, because the engine's device destruction deletes it.
    // Once that has happened the reference dangles, so read nothing through it after a quit has
    // destroyed the device.
    RecordingDevice& device = *KAVIO_NEW(RecordingDevice, kMemGfxDevice);
    RecordingScreen screen;
    RecordingAudio audio;
    RecordingDelayedCalls delayedCalls;
    RecordingGUI gui;
    RecordingText text;
    RecordingRenderers renderers;
    RecordingInput input;
    RecordingScreenshots screenshots;
    RecordingCursor cursor;
    RecordingMaterials materials;
    RecordingScripts scripts;
    RecordingCameras cameras;
    RecordingRenderTextures renderTextures;
    RecordingParticles particles;
    RecordingProcedural procedural;
    RecordingQuality quality;
    RecordingBuildSettings buildSettings;
    RecordingPlayerSettings playerSettings;

    // The interfaces receive the addresses of this object's members, so it must stay in place
    // while installed. Use one recorder at a time: a second would replace the first's pointers,
    // and whichever is destroyed first clears them for both.
    FrameRecorder()
    {
        // Emptied here and not in the destructor, so the entries, "device.Destroyed" among them,
        // can still be read after the recorder is gone.
        Record().clear();
        SetGfxDevice(&device);
        GetGraphicsCaps().maxVSyncInterval = 4;
        SetScreenManagerInterface(&screen);
        SetAudioInterface(&audio);
        SetDelayedCallInterface(&delayedCalls);
        SetGUIStateInterface(&gui);
        SetTextInterface(&text);
        SetRenderersInterface(&renderers);
        SetInputInterface(&input);
        SetScreenshotWriterInterface(&screenshots);
        SetCursorInterface(&cursor);
        SetMaterialInterface(&materials);
        SetScriptingHostInterface(&scripts);
        SetCameraInterface(&cameras);
        SetRenderTextureInterface(&renderTextures);
        SetParticlesInterface(&particles);
        SetProceduralMaterialInterface(&procedural);
        SetQualitySettingsInterface(&quality);
        SetBuildSettingsInterface(&buildSettings);
        SetPlayerSettingsInterface(&playerSettings);
        InstallRecordingHooks(std::make_integer_sequence<int, kFrameHookCount>());
    }
    ~FrameRecorder()
    {
        // Unless the quit procedure destroyed it already.
        if (IsGfxDevice())
            DestroyGfxDevice();
        // The device goes first, while the interfaces are still installed, so an onDestroy
        // callback can reach them. The pointers are then cleared in the destructor's body, before
        // the members they refer to are destroyed.
        SetScreenManagerInterface(nullptr);
        SetAudioInterface(nullptr);
        SetDelayedCallInterface(nullptr);
        SetGUIStateInterface(nullptr);
        SetTextInterface(nullptr);
        SetRenderersInterface(nullptr);
        SetInputInterface(nullptr);
        SetScreenshotWriterInterface(nullptr);
        SetCursorInterface(nullptr);
        SetMaterialInterface(nullptr);
        SetScriptingHostInterface(nullptr);
        SetCameraInterface(nullptr);
        SetRenderTextureInterface(nullptr);
        SetParticlesInterface(nullptr);
        SetProceduralMaterialInterface(nullptr);
        SetQualitySettingsInterface(nullptr);
        SetBuildSettingsInterface(nullptr);
        SetPlayerSettingsInterface(nullptr);
        // Slots run from 1 to kFrameHookCount inclusive, the same range the constructor filled.
        for (int slot = 1; slot <= kFrameHookCount; ++slot)
            GetGlobalCallbacks().SetFrameHook(slot, nullptr);
    }
};
} // namespace gotest
