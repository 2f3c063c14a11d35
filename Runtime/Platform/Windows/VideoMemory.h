#pragma once

// The video memory of the adapter a graphics device runs on, and the display
// driver's registry key, name and file version. GetVideoMemoryMB asks the
// adapter first, then the display driver's registry key, and falls back to
// 64 MB; it names the source that answered ("DXGI" for the adapter query,
// "registry", "fallback"). The adapter query here reads what the kernel's
// display driver reports of its card (DRM's "mem_info_vram_total",
// "mem_info_vis_vram_total" and "mem_info_gtt_total" in sysfs); a card that
// reports nothing moves on to the registry.
//
// No message is printed; the answer is never 0. Any thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "PlatformLayers/Windows/WinTypes.h"

// The adapter query's result codes (S_OK, E_FAIL).
constexpr int32_t kAdapterQueryOK = 0;
constexpr int32_t kAdapterQueryFailed = int32_t(0x80004005u);

extern const char kVideoMemorySourceAdapter[];  // "DXGI"
extern const char kVideoMemorySourceRegistry[]; // "registry"
extern const char kVideoMemorySourceFallback[]; // "fallback"

// source may be null; it receives one of the three texts above.
int GetVideoMemoryMB(HMONITOR monitor, const char** source);

// The sizes in bytes of the first card that reports its dedicated memory
// (dedicated video, CPU-visible part as dedicated system, and the memory it
// maps from the system as shared); all three zeroed first. kAdapterQueryOK when one
// was found, else kAdapterQueryFailed. The monitor is not looked at: every output of the
// machine is on that card.
int32_t QueryDxgiAdapterMemory(HMONITOR monitor, size_t* dedicatedVideo, size_t* dedicatedSystem, size_t* sharedSystem);

// The memory size of the first display entry under "HARDWARE\DEVICEMAP\VIDEO"
// whose driver is not "vga", in MB; 0 when none.
int GetRegistryVideoMemoryMB();

// The driver key of "\Device\Video0", its "InstalledDisplayDrivers" name and
// that driver file's version (major << 16 | minor, build << 16 | revision);
// either string may be null. False when an entry is missing or the file
// carries no version with a non-zero major and minor.
bool GetDisplayDriverInfo(std::string* registryKey, std::string* driverName, unsigned version[2]);

// The device id string of the primary display device as the display
// enumeration gives it ("PCI\\VEN_%04X&DEV_%04X"): the first card whose
// PCI vendor and device numbers the kernel reports ("device/vendor",
// "device/device" in sysfs); empty when no card reports them.
std::string GetPrimaryDisplayDeviceID();

// Where the cards' facts are read ("/sys/class/drm"); tests point it at a
// folder of their own. Empty restores the default.
void SetDisplayCardFolderForTests(const std::string& folder);

// The answer's rule over adapter sizes in bytes: dedicated video below
// 512 MB gets half of the shared memory added; else dedicated system, else
// shared. 0 when all three are 0.
int VideoMemoryFromAdapterSizes(size_t dedicatedVideo, size_t dedicatedSystem, size_t sharedSystem);
