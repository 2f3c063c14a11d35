#pragma once

// The pixel fill rate of known graphics adapters, in millions of pixels per
// second, from a table built into the program and keyed by PCI vendor id and
// device id. Reads only constant data: no state, no allocation; any thread.

#include <cstdint>

// The rate of the first row of that vendor's list with that device id (which
// may itself be -1: a device whose rate the table does not give); -1 when no
// row matches. Device id 0 ends a list and never matches.
int32_t LookupGpuPixelFillrate(uint32_t vendorID, uint32_t deviceID);

// The table's shape, for its tests.
struct GpuFillrateRow
{
    uint32_t deviceID; // 0 ends a list
    const char* productName;
    int32_t fillrate;
};
struct GpuFillrateVendor
{
    uint32_t vendorID;
    const GpuFillrateRow* devices;
};
// The vendor entries in lookup order, and their number.
const GpuFillrateVendor* GetGpuFillrateVendors(int* count);
