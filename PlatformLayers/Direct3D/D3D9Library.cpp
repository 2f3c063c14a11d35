/*
 * Keeps an in-process table of named export lists in place of the system loader, plus a sleep that
 * can be redirected. Installing adds or replaces a table entry; loading finds an entry by name and
 * counts the use, and a lookup by symbol name then yields the function pointer. Freeing lowers the
 * count and leaves the entry in place, since removal goes through installation.
 */
#include "PlatformLayers/Direct3D/D3D9.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// The installed modules, by library name. Loading happens on the device
// thread at creation; installation happens before (tests), so no lock.
struct D3DModule
{
    std::string name;
    std::vector<D3DModuleExport> exports;
    int loadCount = 0;
};

namespace
{
std::vector<D3DModule*>& Modules()
{
    static std::vector<D3DModule*> s_Modules;
    return s_Modules;
}

D3DModule* FindModule(const char* name)
{
    for (D3DModule* module : Modules())
        if (module->name == name)
            return module;
    return nullptr;
}
} // namespace

// Replacing or removing deletes the old entry, so a D3DModule pointer loaded earlier under that
// name must not be used afterwards. Null exports just remove.
void InstallD3DModule(const char* libraryName, const D3DModuleExport* exports, size_t exportCount)
{
    std::vector<D3DModule*>& modules = Modules();
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i]->name == libraryName)
        {
            delete modules[i];
            modules.erase(modules.begin() + long(i));
            break;
        }
    if (!exports)
        return;
    D3DModule* module = new D3DModule;
    module->name = libraryName;
    module->exports.assign(exports, exports + exportCount);
    modules.push_back(module);
}

D3DModule* LoadD3DLibrary(const char* libraryName)
{
    D3DModule* module = libraryName ? FindModule(libraryName) : nullptr;
    if (module)
        ++module->loadCount;
    return module;
}

void* GetD3DProcAddress(D3DModule* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    for (const D3DModuleExport& entry : module->exports)
        if (entry.name && std::strcmp(entry.name, name) == 0)
            return entry.function;
    return nullptr;
}

void FreeD3DLibrary(D3DModule* module)
{
    if (module && module->loadCount > 0)
        --module->loadCount;
}

namespace
{
void (*s_Sleep)(uint32_t) = nullptr;
}

void D3DSleep(uint32_t milliseconds)
{
    if (s_Sleep)
    {
        s_Sleep(milliseconds);
        return;
    }
    // Split in two because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000
    // ns.
    timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

void SetD3DSleepFunction(void (*sleep)(uint32_t milliseconds))
{
    s_Sleep = sleep;
}
