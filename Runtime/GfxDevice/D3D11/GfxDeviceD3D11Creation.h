#pragma once

// Creation of the Direct3D 11 device (kind 2): the feature levels asked for,
// the API library, and the registration with device selection.

#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"

class GfxDevice;

typedef bool (*CommandLineQueryD3D11)(const char* name);

// Forced levels first ("force-feature-level-9-1" .. "force-feature-level-11-0",
// in that order, each when present), then always 11.0, 10.1 and 10.0: the
// API takes the first level the hardware supports, so a forced level wins
// and without options the 9.x levels are never used.
std::vector<D3D_FEATURE_LEVEL> BuildFeatureLevelList(CommandLineQueryD3D11 hasArgument);

// The device, or null (logged) so that selection tries the next kind.
GfxDevice* CreateGfxDeviceD3D11();

// Registers the creator; `hasArgument` answers the command-line options
// creation reads.
void RegisterGfxDeviceD3D11(CommandLineQueryD3D11 hasArgument);
