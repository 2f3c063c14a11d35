#pragma once

// The Direct3D 11 device's capabilities: filled once, right after the API
// device exists, from the adapter's description, the feature level and the
// feature queries, with the "Direct3D:" report in the log.

#include <cstdint>
#include <string>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// What creation learnt from the adapter and the device's queries.
struct DeviceAnswersD3D11
{
    std::u16string description; // the adapter's
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint64_t dedicatedVideoMemory = 0; // bytes
    uint32_t featureLevel = D3D_FEATURE_LEVEL_11_0;
    int msaaSampleMask = 0;      // bit n: n samples with at least one quality level (RGBA8)
    int msaaSampleMaskSRGB = 0;  // the same for sRGB RGBA8
    bool timerQueries = false;   // timestamp-disjoint and timestamp queries could be made
    bool windowedStereo = false; // the DXGI 1.2 factory answers true
    bool logicOperations = false; // the 11.1 options' output-merger logic operations
    int tiledResourcesTier = 0;
};

// 0 for 9.1 .. 5 for 11.0; any other level 0.
int GetFeatureLevelIndexD3D11(uint32_t level);
// The vendor table's name, else "Unknown (ID=%x)".
std::string GetVendorNameD3D11(uint32_t vendorID);
// Fills `caps` and prints the report; returns tier - 1 when tiled resources
// are supported, else 0.
int InitGraphicsCapsD3D11(GraphicsCaps& caps, const DeviceAnswersD3D11& answers);
