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
struct NativePlugin
{
    HMODULE module;
    KavioSetGraphicsDeviceFunction setDevice;
    KavioRenderEventFunction renderEvent;
};

Mutex s_PluginLock;
dynamic_array<NativePlugin>& Plugins()
{
    static dynamic_array<NativePlugin> s_Plugins(kMemDynamicArray);
    return s_Plugins;
}

class NativePluginOwner : public NativePluginInterface
{
public:
    void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event) override
    {
        ::NotifyPluginsOfGraphicsDevice(device, deviceKind, event);
    }
    void SendRenderEventToPlugins(int eventID) override { ::SendRenderEventToPlugins(eventID); }
};
NativePluginOwner s_Owner;

void ResetNativePlugins()
{
    Mutex::AutoLock lock(s_PluginLock);
    for (const NativePlugin& plugin : Plugins())
        FreeLibrary(plugin.module);
    Plugins().clear();
}
const bool s_NativePluginsResetRegistered = RegisterStateReset(ResetNativePlugins, kStateResetPlayer);

bool ListNativePlugin(HMODULE module, KavioSetGraphicsDeviceFunction setDevice, KavioRenderEventFunction renderEvent);
} // namespace

HMODULE LoadPluginLibrary(const char* utf8Path)
{
    std::string path = utf8Path ? utf8Path : "";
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
        Mutex::AutoLock lock(s_PluginLock);
        for (const NativePlugin& plugin : Plugins())
            if (plugin.module == module)
                return false;
        Plugins().push_back(NativePlugin{module, setDevice, renderEvent});
    }
    if (IsGfxDevice() && setDevice)
    {
        GfxDevice& device = GetGfxDevice();
        setDevice(device.GetNativeDevicePointer(), device.GetRenderer(), kGfxDeviceEventInitialize);
    }
    return true;
}
} // namespace

void RegisterNativePlugin(HMODULE module, KavioSetGraphicsDeviceFunction setDevice, KavioRenderEventFunction renderEvent)
{
    ListNativePlugin(module, setDevice, renderEvent);
}

void NotifyPluginsOfGraphicsDevice(void* device, int deviceKind, int event)
{
    Mutex::AutoLock lock(s_PluginLock);
    for (const NativePlugin& plugin : Plugins())
        if (plugin.setDevice)
            plugin.setDevice(device, deviceKind, event);
}

void SendRenderEventToPlugins(int eventID)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& real = GetRealGfxDevice();
    Mutex::AutoLock lock(s_PluginLock);
    for (const NativePlugin& plugin : Plugins())
    {
        if (!plugin.renderEvent)
            continue;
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
    Mutex::AutoLock lock(s_PluginLock);
    return int(Plugins().size());
}
