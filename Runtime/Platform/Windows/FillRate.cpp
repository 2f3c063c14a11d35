#include "Runtime/Platform/Windows/FillRate.h"

// Rates are render output units x core clock of each adapter's reference
// design, in millions of pixels per second. The rows lie mostly in ascending
// device-id order; the lookup does not rely on it.

namespace
{
const GpuFillrateRow kAmdDevices[] = {
    {0x3150, "Mobility Radeon X600 M24", 1600},
    {0x4A50, "Radeon X800 XT Platinum Edition R420", 8320},
    {0x4E44, "Radeon 9700 Pro", 2600},
    {0x4E48, "Radeon 9800 Pro", 3040},
    {0x6718, "Radeon HD 6970", 28160},
    {0x6719, "Radeon HD 6950", 25600},
    {0x6738, "Radeon HD 6870", 28800},
    {0x6739, "Radeon HD 6850", 24800},
    {0x6798, "Radeon HD 7970", 29600},
    {0x6799, "Radeon HD 7990", 40000},
    {0x679A, "Radeon HD 7950", 25600},
    {0x6818, "Radeon HD 7870", 32000},
    {0x6819, "Radeon HD 7850", 27520},
    {0x683D, "Radeon HD 7770", 16000},
    {0x6898, "Radeon HD 5870", 27200},
    {0x6899, "Radeon HD 5850", 23200},
    {0x68B8, "Radeon HD 5770", 13600},
    {0x68D8, "Radeon HD 5670", 6200},
    {0x7249, "Radeon X1950 XTX", 10400},
    {0x9400, "Radeon HD 2900 XT", 11872},
    {0x9440, "Radeon HD 4870", 12000},
    {0x9442, "Radeon HD 4850", 10000},
    {0x9490, "Radeon HD 4670", 6000},
    {0x9501, "Radeon HD 3870", 12400},
    {0x9990, "Radeon HD 7520G", 3800},
    {0, nullptr, 0},
};

const GpuFillrateRow kNvidiaDevices[] = {
    {0x0020, "Riva TNT", 180},
    {0x0040, "GeForce 6800 Ultra", 6400},
    {0x0042, "GeForce 6800 LE", 2600},
    {0x0091, "GeForce 7800 GTX", 6880},
    {0x0100, "GeForce 256", 480},
    {0x0140, "GeForce 6600 GT", 2000},
    {0x0150, "GeForce2 GTS", 800},
    {0x0191, "GeForce 8800 GTX", 13800},
    {0x0193, "GeForce 8800 GTS", 10000},
    {0x0197, "Tesla C870", -1},
    {0x0200, "GeForce3", 800},
    {0x0250, "GeForce4 Ti 4600", 1200},
    {0x0330, "GeForce FX 5900 Ultra", 1800},
    {0x0400, "GeForce 8600 GTS", 5400},
    {0x05E1, "GeForce GTX 280", 19264},
    {0x05E2, "GeForce GTX 260", 16128},
    {0x0600, "GeForce 8800 GTS 512", 10400},
    {0x0611, "GeForce 8800 GT", 9600},
    {0x0612, "GeForce 9800 GTX", 10800},
    {0x0614, "GeForce 9800 GT", 9600},
    {0x06C0, "GeForce GTX 480", 33600},
    {0x06CD, "GeForce GTX 470", 24280},
    {0x06D1, "Tesla C2050", -1},
    {0x0DC4, "GeForce GTS 450", 12528},
    {0x0DE1, "GeForce GT 430", 2800},
    {0x0E22, "GeForce GTX 460", 21600},
    {0x0FC1, "GeForce GT 640", 14400},
    {0x0FC6, "GeForce GTX 650", 16928},
    {0x1004, "GeForce GTX 780", 41424},
    {0x1005, "GeForce GTX Titan", 40176},
    {0x1080, "GeForce GTX 580", 37056},
    {0x1081, "GeForce GTX 570", 29280},
    {0x1180, "GeForce GTX 680", 32192},
    {0x1183, "GeForce GTX 660 Ti", 21960},
    {0x1184, "GeForce GTX 770", 33472},
    {0x1188, "GeForce GTX 690", 45000},
    {0x1189, "GeForce GTX 670", 29280},
    {0x1200, "GeForce GTX 560 Ti", 26304},
    {0x1244, "GeForce GTX 550 Ti", 21600},
    {0x1251, "GeForce GTX 560M", 18600},
    {0, nullptr, 0},
};

const GpuFillrateRow kIntelDevices[] = {
    {0x0042, "GMA HD", 1466},
    {0x0412, "HD Graphics 4600", 5400},
    {0x2582, "82915G", 1332},
    {0x7121, "I810", 150},
    {0xA011, "GMA 3150", 1067},
    {0, nullptr, 0},
};

const GpuFillrateRow kSisDevices[] = {
    {0x6330, "Mirage", 268},
    {0x6351, "Mirage 3", 600},
    {0, nullptr, 0},
};

const GpuFillrateRow kViaDevices[] = {
    {0x3371, "Chrome9", 502},
    {0, nullptr, 0},
};

const GpuFillrateRow kVmwareDevices[] = {
    {0x0405, "Software", 1000},
    {0, nullptr, 0},
};

const GpuFillrateVendor kVendors[] = {
    {0x1002, kAmdDevices},  {0x10DE, kNvidiaDevices}, {0x8086, kIntelDevices},
    {0x1039, kSisDevices}, {0x1106, kViaDevices},    {0x15AD, kVmwareDevices},
};
static_assert(sizeof(kVendors) / sizeof(kVendors[0]) == 6, "six vendors, in lookup order");
} // namespace

int32_t LookupGpuPixelFillrate(uint32_t vendorID, uint32_t deviceID)
{
    for (const GpuFillrateVendor& vendor : kVendors)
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
    *count = int(sizeof(kVendors) / sizeof(kVendors[0]));
    return kVendors;
}
