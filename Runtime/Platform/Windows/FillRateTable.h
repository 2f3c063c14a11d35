#pragma once

// The constant data behind LookupGpuPixelFillrate, kept apart from the lookup
// because it is long. Private to the fill-rate files.

#include "Runtime/Platform/Windows/FillRate.h"

inline constexpr int kGpuFillrateVendorCount = 6;

// The vendor entries in lookup order; each device list ends with a row whose
// device id is 0. Constant-initialised, so usable from any static initialiser.
extern const GpuFillrateVendor kGpuFillrateVendors[kGpuFillrateVendorCount];
