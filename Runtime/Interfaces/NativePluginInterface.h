#pragma once

// Owner: the player shell's native plug-ins (the game's libraries in the data
// folder's "Plugins" that take part in rendering). Null: no plug-in is ever
// found or told anything. The scripting host hands FindNativePlugin to the
// runtime as its find-plug-in callback; the graphics devices report their
// life cycle and the render stream's plug-in events. Any thread: registration
// runs where the runtime resolves a library, device events on the device
// code's thread, render events on the thread that executes the render stream.

class NativePluginInterface
{
public:
    virtual ~NativePluginInterface() = default;
    // The path the runtime should load for a library name; null when there is
    // none. A library found in the plug-in folders is loaded and registered.
    virtual const char* FindNativePlugin(const char* name) { return nullptr; }
    // Every plug-in's "KavioSetGraphicsDevice" with (device, kind, event):
    // 0 initialise, 1 shut down, 2 before a reset, 3 after a reset.
    virtual void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event) {}
    // Every plug-in's "KavioRenderEvent" with the id.
    virtual void SendRenderEventToPlugins(int eventID) {}
};

NativePluginInterface& GetNativePluginInterface();
void SetNativePluginInterface(NativePluginInterface* owner);
