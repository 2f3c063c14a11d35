/*
 * Creates the Direct3D 11 device and offers that creator to device selection; the option query is
 * kept in a static because the registered creator takes no arguments.
 */
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/GraphicsCapsD3D11.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"

namespace
{
CommandLineQueryD3D11 s_HasArgument = nullptr;
}

GfxDevice* CreateGfxDeviceD3D11()
{
    if (!CreateD3D11Device(s_HasArgument))
        return nullptr;
    InitGraphicsCapsD3D11(gGraphicsCaps, GetD3D11Globals().answers);
    return KAVIO_NEW(GfxDeviceD3D11, kMemGfxDevice, s_HasArgument);
}

void RegisterGfxDeviceD3D11(CommandLineQueryD3D11 hasArgument)
{
    // Stored before registering, so the creator finds the query whenever selection calls it.
    s_HasArgument = hasArgument;
    RegisterGfxDeviceCreator(kGfxRendererD3D11, &CreateGfxDeviceD3D11);
}
