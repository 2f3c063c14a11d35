#include "Runtime/Platform/Windows/FillRate.h"

#include "Runtime/Platform/Windows/FillRateTable.h"

// The table itself lives in FillRateTable.cpp. The lookup walks it in order and
// stops at the first matching row, so a vendor or device listed twice answers
// with its first row and the rows need not be sorted.

int32_t LookupGpuPixelFillrate(uint32_t vendorID, uint32_t deviceID)
{
    for (const GpuFillrateVendor& vendor : kGpuFillrateVendors)
    {
        if (vendor.vendorID != vendorID)
            continue;
        for (const GpuFillrateRow* row = vendor.devices; row->deviceID != 0; ++row)
            if (row->deviceID == deviceID)
                return row->fillrate;
    }
    return -1;
}

const GpuFillrateVendor* GetGpuFillrateVendors(int* count)
{
    *count = kGpuFillrateVendorCount;
    return kGpuFillrateVendors;
}
