#pragma once

// The native plug-ins: the game's libraries in the data folder's "Plugins"
// folder that scripts import. When the scripting runtime resolves one, it is
// loaded here and its two optional exports are kept:
//   "KavioSetGraphicsDevice"(device, device kind, event), told about the
//     graphics device (0 initialise, also at registration when a device
//     exists; 1 shut down; 2 before a reset; 3 after a reset);
//   "KavioRenderEvent"(event id), called when the render stream reaches a
//     scripted plug-in event, between two invalidations of the real device's
//     state.
// The table lists a module at most once, in registration order, and never
// shrinks.
//
// Threads: registration runs where the runtime resolves a library, device
// events on the device code's thread, render events on the thread that runs
// the render stream. The table is guarded by one recursive lock, so a library
// registered while a render thread dispatches never moves the table under it;
// the initialise event at registration is called after the lock is released.

#include "PlatformLayers/Windows/WinTypes.h"
#include "Runtime/Interfaces/NativePluginInterface.h"

typedef void (*KavioSetGraphicsDeviceFunction)(void* device, int deviceKind, int event);
typedef void (*KavioRenderEventFunction)(int eventID);

enum NativePluginDeviceEvent
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
    kGfxDeviceEventBeforeReset = 2,
    kGfxDeviceEventAfterReset = 3
};

// The scripting runtime's find-plug-in callback (the player hands it to
// SetNativePluginFinder): FindPluginPath's answer (null when none); a file
// found in the plug-in folders is loaded and registered first. A library that fails to load or lacks the exports is
// skipped silently; the path is still returned.
const char* FindNativePlugin(const char* name);

// The UTF-8 path with every '/' made '\', loaded with LoadLibraryW.
HMODULE LoadPluginLibrary(const char* utf8Path);

// Lists the module once; when the graphics device exists, the set-device
// function (if any) is called with the device, its kind and event 0.
void RegisterNativePlugin(HMODULE module, KavioSetGraphicsDeviceFunction setDevice, KavioRenderEventFunction renderEvent);

// Every listed set-device function, in table order.
void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event);

// Only while a graphics device exists: for every listed render-event
// function, in table order, the real device's InvalidateState, the function,
// InvalidateState again.
void SendRenderEventToPlugins(int eventID);

// Installs the owner of NativePluginInterface (start-up; null at shut-down).
void InstallNativePlugins();
void UninstallNativePlugins();

// The number of listed plug-ins (tests).
int GetNativePluginCount();
