#pragma once

// Creation of the Direct3D 11 device (kind 2): the process-wide Direct3D
// device, the capabilities, then the device record; and the registration
// with device selection.

#include "Runtime/GfxDevice/D3D11/D3D11Context.h"

class GfxDevice;

// The device, or null (logged) so that selection tries the next kind.
GfxDevice* CreateGfxDeviceD3D11();

// Registers the creator; `hasArgument` answers the command-line options
// creation reads.
void RegisterGfxDeviceD3D11(CommandLineQueryD3D11 hasArgument);
