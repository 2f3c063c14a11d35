/*
 * Keeps a process-wide table of loaded plug-in libraries and passes graphics events on to their
 * exports. FindNativePlugin resolves a name, loads the file and lists it through ListNativePlugin,
 * which also tells a new plug-in about an existing device. NotifyPluginsOfGraphicsDevice and
 * SendRenderEventToPlugins later walk the table under its lock. The engine reaches them through
 * NativePluginOwner between InstallNativePlugins and UninstallNativePlugins.
 */
#include "Runtime/Player/NativePlugins.h"

#include <string>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Platform/Windows/PluginFolder.h"
#include "Runtime/Platform/Windows/TextConversion.h"

namespace
{
// Either function may be null when the library lacks that export, so each call tests its pointer
// first.
struct NativePlugin
{
    HMODULE module;
    KavioSetGraphicsDeviceFunction setDevice;
    KavioRenderEventFunction renderEvent;
};

// Everything this file keeps for the process, as it is at process start.
struct NativePluginsState
{
    Mutex lock; // guards the list
    // Each listed module holds one library reference, given back by the reset.
    dynamic_array<NativePlugin> plugins = dynamic_array<NativePlugin>(kMemDynamicArray);
};
// Made on first use, as the list always was.
NativePluginsState& GetNativePluginsState()
{
    static NativePluginsState s_State;
    return s_State;
}

class NativePluginOwner : public NativePluginInterface
{
public:
    // The leading :: picks the free function; without it the method would call itself without end.
    void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event) override
    {
        ::NotifyPluginsOfGraphicsDevice(device, deviceKind, event);
    }
    void SendRenderEventToPlugins(int eventID) override { ::SendRenderEventToPlugins(eventID); }
};
NativePluginOwner s_Owner;

void ResetNativePlugins()
{
    NativePluginsState& state = GetNativePluginsState();
    Mutex::AutoLock lock(state.lock); // the lock stays
    for (const NativePlugin& plugin : state.plugins)
        FreeLibrary(plugin.module);
    state.plugins.clear();
}
const bool s_NativePluginsResetRegistered = RegisterStateReset(ResetNativePlugins, kStateResetPlayer);

bool ListNativePlugin(HMODULE module, KavioSetGraphicsDeviceFunction setDevice, KavioRenderEventFunction renderEvent);
} // namespace

HMODULE LoadPluginLibrary(const char* utf8Path)
{
    std::string path = utf8Path ? utf8Path : "";
    // "Plugins/a.dll" becomes "Plugins\a.dll". Working byte by byte is fine in UTF-8, where no
    // part of a multi-byte character equals '/'.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    std::wstring wide;
    Utf8ToWide(path.c_str(), int(path.size()), wide);
    return LoadLibraryW(wide.c_str());
}

const char* FindNativePlugin(const char* name)
{
    const char* path = FindPluginPath(name);
    if (!path)
        return nullptr;
    // Compares pointers, not text: getting the caller's own pointer back is the sign that no file
    // was found.
    if (path == name)
        return path; // no file of that name: the runtime loads it its own way
    if (HMODULE module = LoadPluginLibrary(path))
    {
        // A library loaded again gives back the extra reference: the listed
        // one keeps it mapped.
        if (!ListNativePlugin(module,
                              reinterpret_cast<KavioSetGraphicsDeviceFunction>(GetProcAddress(module, "KavioSetGraphicsDevice")),
                              reinterpret_cast<KavioRenderEventFunction>(GetProcAddress(module, "KavioRenderEvent"))))
            FreeLibrary(module);
    }
    return path;
}

namespace
{
// False when the module was listed already.
bool ListNativePlugin(HMODULE module, KavioSetGraphicsDeviceFunction setDevice, KavioRenderEventFunction renderEvent)
{
    {
        // Search and insertion share one hold of the lock, so two threads cannot both list the
        // same module.
        Mutex::AutoLock lock(GetNativePluginsState().lock);
        for (const NativePlugin& plugin : GetNativePluginsState().plugins)
            if (plugin.module == module)
                return false;
        GetNativePluginsState().plugins.push_back(NativePlugin{module, setDevice, renderEvent});
    }
    // A plug-in listed after the device was created has missed its initialise event and gets it
    // here.
    if (IsGfxDevice() && setDevice)
    {
        GfxDevice& device = GetGfxDevice();
        setDevice(device.GetNativeDevicePointer(), device.GetRenderer(), kGfxDeviceEventInitialize);
    }
    return true;
}
} // namespace

// Drops the answer, so for a module already listed the caller's extra library reference is not
// given back. A new entry's reference is freed by ResetNativePlugins.
void RegisterNativePlugin(HMODULE module, KavioSetGraphicsDeviceFunction setDevice, KavioRenderEventFunction renderEvent)
{
    ListNativePlugin(module, setDevice, renderEvent);
}

void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event)
{
    Mutex::AutoLock lock(GetNativePluginsState().lock);
    for (const NativePlugin& plugin : GetNativePluginsState().plugins)
        if (plugin.setDevice)
            plugin.setDevice(device, deviceKind, event);
}

void SendRenderEventToPlugins(int eventID)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& real = GetRealGfxDevice();
    Mutex::AutoLock lock(GetNativePluginsState().lock);
    for (const NativePlugin& plugin : GetNativePluginsState().plugins)
    {
        if (!plugin.renderEvent)
            continue;
        // The plug-in may change device state behind the engine's back, so cached state is dropped
        // before the call and again after it; otherwise later drawing could rely on stale values.
        real.InvalidateState();
        plugin.renderEvent(eventID);
        real.InvalidateState();
    }
}

void InstallNativePlugins()
{
    SetNativePluginInterface(&s_Owner);
}

void UninstallNativePlugins()
{
    SetNativePluginInterface(nullptr);
}

int GetNativePluginCount()
{
    Mutex::AutoLock lock(GetNativePluginsState().lock);
    return int(GetNativePluginsState().plugins.size());
}
