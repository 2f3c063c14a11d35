#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"

namespace
{
CommandLineQueryD3D11 s_HasArgument = nullptr;
}

std::vector<D3D_FEATURE_LEVEL> BuildFeatureLevelList(CommandLineQueryD3D11 hasArgument)
{
    static const struct
    {
        const char* option;
        D3D_FEATURE_LEVEL level;
    } kForced[] = {
        {"force-feature-level-9-1", D3D_FEATURE_LEVEL_9_1},   {"force-feature-level-9-2", D3D_FEATURE_LEVEL_9_2},
        {"force-feature-level-9-3", D3D_FEATURE_LEVEL_9_3},   {"force-feature-level-10-0", D3D_FEATURE_LEVEL_10_0},
        {"force-feature-level-10-1", D3D_FEATURE_LEVEL_10_1}, {"force-feature-level-11-0", D3D_FEATURE_LEVEL_11_0}};
    std::vector<D3D_FEATURE_LEVEL> levels;
    if (hasArgument != nullptr)
        for (const auto& f : kForced)
            if (hasArgument(f.option))
                levels.push_back(f.level);
    levels.insert(levels.end(), {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0});
    return levels;
}

GfxDevice* CreateGfxDeviceD3D11()
{
    const std::vector<D3D_FEATURE_LEVEL> levels = BuildFeatureLevelList(s_HasArgument);
    (void)levels;
    HMODULE library = LoadLibraryA("d3d11.dll");
    if (library == nullptr)
    {
        PrintToLog("d3d11: no D3D11 installed\n");
        return nullptr;
    }
    FARPROC create = GetProcAddress(library, "D3D11CreateDevice");
    if (create == nullptr)
    {
        PrintToLog("d3d11: D3D11CreateDevice not found\n");
        FreeLibrary(library);
        return nullptr;
    }
    // The device record over the API device is not built yet: selection
    // goes on to the next kind.
    FreeLibrary(library);
    return nullptr;
}

void RegisterGfxDeviceD3D11(CommandLineQueryD3D11 hasArgument)
{
    s_HasArgument = hasArgument;
    RegisterGfxDeviceCreator(kGfxRendererD3D11, &CreateGfxDeviceD3D11);
}
