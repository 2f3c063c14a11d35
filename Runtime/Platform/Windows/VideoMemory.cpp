#include "Runtime/Platform/Windows/VideoMemory.h"

#include <cstdio>
#include <mutex>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Platform/Windows/ExecutableFolder.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"

const char kVideoMemorySourceAdapter[] = "DXGI";
const char kVideoMemorySourceRegistry[] = "registry";
const char kVideoMemorySourceFallback[] = "fallback";

namespace
{
const char kVideoDeviceMapKey[] = "HARDWARE\\DEVICEMAP\\VIDEO";
const char kDefaultCardFolder[] = "/sys/class/drm";
const int kFallbackVideoMemoryMB = 64;
const int kCardsLooked = 8;

// Everything this file keeps for the process, as it is at process start. The
// lock guards the folder.
struct VideoMemoryState
{
    std::mutex lock;
    std::string cardFolder = kDefaultCardFolder;
};
VideoMemoryState s_VideoMemoryState;

void ResetVideoMemoryState()
{
    std::lock_guard<std::mutex> lock(s_VideoMemoryState.lock);
    s_VideoMemoryState.cardFolder = kDefaultCardFolder;
}
const bool s_VideoMemoryStateResetRegistered = RegisterStateReset(ResetVideoMemoryState, kStateResetSubsystems);

std::string CardFolder()
{
    std::lock_guard<std::mutex> lock(s_VideoMemoryState.lock);
    return s_VideoMemoryState.cardFolder;
}

// A decimal byte count in a sysfs file; 0 when absent or unreadable.
size_t ReadByteCount(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return 0;
    unsigned long long value = 0;
    if (std::fscanf(file, "%llu", &value) != 1)
        value = 0;
    std::fclose(file);
    return size_t(value);
}

// A hexadecimal number in a sysfs file ("0x10de"); -1 when absent.
long ReadHexNumber(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1;
    unsigned long value = 0;
    const bool read = std::fscanf(file, "%lx", &value) == 1;
    std::fclose(file);
    return read ? long(value & 0xFFFF) : -1;
}

// "SYSTEM\" followed by the text from "CurrentControlSet" to its end; empty
// when the device entry is empty or names no control set.
std::string DriverKeyOf(const std::string& deviceEntry)
{
    const size_t at = deviceEntry.find("CurrentControlSet");
    if (deviceEntry.empty() || at == std::string::npos)
        return std::string();
    return "SYSTEM\\" + deviceEntry.substr(at);
}
} // namespace

void SetDisplayCardFolderForTests(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_VideoMemoryState.lock);
    s_VideoMemoryState.cardFolder = folder.empty() ? std::string(kDefaultCardFolder) : folder;
}

int32_t QueryDxgiAdapterMemory(HMONITOR, size_t* dedicatedVideo, size_t* dedicatedSystem, size_t* sharedSystem)
{
    *dedicatedVideo = *dedicatedSystem = *sharedSystem = 0;
    const std::string folder = CardFolder();
    for (int card = 0; card < kCardsLooked; ++card)
    {
        const std::string device = folder + "/card" + std::to_string(card) + "/device/";
        const size_t video = ReadByteCount(device + "mem_info_vram_total");
        if (video == 0)
            continue;
        *dedicatedVideo = video;
        *dedicatedSystem = ReadByteCount(device + "mem_info_vis_vram_total");
        *sharedSystem = ReadByteCount(device + "mem_info_gtt_total");
        return kAdapterQueryOK;
    }
    return kAdapterQueryFailed;
}

std::string GetPrimaryDisplayDeviceID()
{
    const std::string folder = CardFolder();
    for (int card = 0; card < kCardsLooked; ++card)
    {
        const std::string device = folder + "/card" + std::to_string(card) + "/device/";
        const long vendor = ReadHexNumber(device + "vendor");
        const long id = ReadHexNumber(device + "device");
        if (vendor < 0 || id < 0)
            continue;
        char text[64];
        std::snprintf(text, sizeof(text), "PCI\\VEN_%04lX&DEV_%04lX", vendor, id);
        return text;
    }
    return std::string();
}

int VideoMemoryFromAdapterSizes(size_t dedicatedVideo, size_t dedicatedSystem, size_t sharedSystem)
{
    int video = int(dedicatedVideo >> 20);
    if (video != 0 && video < 512)
        video += int(sharedSystem >> 21);
    if (video != 0)
        return video;
    if (dedicatedSystem >> 20)
        return int(dedicatedSystem >> 20);
    return int(sharedSystem >> 20);
}

int GetRegistryVideoMemoryMB()
{
    for (int i = 0; i < 8; ++i)
    {
        const std::string entry =
            ReadRegistryStringAnyRoot(kVideoDeviceMapKey, "\\Device\\Video" + std::to_string(i), std::string());
        const std::string driverKey = DriverKeyOf(entry);
        if (driverKey.empty())
            continue;
        const unsigned size = unsigned(ReadRegistryDword(driverKey, "HardwareInformation.MemorySize", 0));
        if (size == 0)
            continue;
        if (ReadRegistryStringAnyRoot(driverKey, "InstalledDisplayDrivers", std::string()) == "vga")
            continue;
        return int(size >> 20);
    }
    return 0;
}

int GetVideoMemoryMB(HMONITOR monitor, const char** source)
{
    size_t video = 0, system = 0, shared = 0;
    if (QueryDxgiAdapterMemory(monitor, &video, &system, &shared) == kAdapterQueryOK)
    {
        if (const int answer = VideoMemoryFromAdapterSizes(video, system, shared))
        {
            if (source)
                *source = kVideoMemorySourceAdapter;
            return answer;
        }
    }
    // The registry here is the layer's own files: no COM to initialise first.
    if (const int answer = GetRegistryVideoMemoryMB())
    {
        if (source)
            *source = kVideoMemorySourceRegistry;
        return answer;
    }
    if (source)
        *source = kVideoMemorySourceFallback;
    return kFallbackVideoMemoryMB;
}

bool GetDisplayDriverInfo(std::string* registryKey, std::string* driverName, unsigned version[2])
{
    const std::string driverKey =
        DriverKeyOf(ReadRegistryStringAnyRoot(kVideoDeviceMapKey, "\\Device\\Video0", std::string()));
    if (driverKey.empty())
        return false;
    if (registryKey)
        *registryKey = driverKey;
    const std::string driver = ReadRegistryStringAnyRoot(driverKey, "InstalledDisplayDrivers", std::string());
    if (driver.empty())
        return false;
    if (driverName)
        *driverName = driver;
    FileVersionInfo info;
    info.Read(driver + ".dll");
    if (!info.valid || info.fileVersion[0] == 0 || info.fileVersion[1] == 0)
        return false;
    version[0] = unsigned(info.fileVersion[0]) << 16 | info.fileVersion[1];
    version[1] = unsigned(info.fileVersion[2]) << 16 | info.fileVersion[3];
    return true;
}
