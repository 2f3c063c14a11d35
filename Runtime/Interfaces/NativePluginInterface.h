#pragma once

// Owner: the player shell's native plug-ins (the game's libraries in the data
// folder's "Plugins" that take part in rendering). Null: no plug-in is told
// anything. The graphics devices report their life cycle and the render
// stream's plug-in events through it. Any thread: device events come on the
// device code's thread, render events on the thread that executes the render
// stream.

class NativePluginInterface
{
public:
    virtual ~NativePluginInterface() = default;
    // Every plug-in's "KavioSetGraphicsDevice" with (device, kind, event):
    // 0 initialise, 1 shut down, 2 before a reset, 3 after a reset.
    virtual void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event) {}
    // Every plug-in's "KavioRenderEvent" with the id.
    virtual void SendRenderEventToPlugins(int eventID) {}
};

NativePluginInterface& GetNativePluginInterface();
void SetNativePluginInterface(NativePluginInterface* owner);
