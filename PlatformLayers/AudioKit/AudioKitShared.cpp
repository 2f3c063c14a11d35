// What the kit keeps for the process: the memory callbacks, the error
// texts, and the test injection (virtual devices, armed failures, counts).

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "PlatformLayers/AudioKit/AudioKitInjection.h"
#include "PlatformLayers/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Atomics, so that allocating and freeing can read the callbacks without a lock.
struct MemoryCallbacks
{
    std::atomic<MemoryAllocCallback> allocate {nullptr};
    std::atomic<MemoryFreeCallback> release {nullptr};
    std::atomic<unsigned> types {0};
};
MemoryCallbacks s_Memory;

// The lock guards the maps, the device lists and virtualDevices. The two flags and the serial are
// atomic so they can be read without it, which keeps the check at each entry cheap when no test
// uses it.
struct Injection
{
    std::mutex lock;
    std::atomic<bool> failuresArmed {false};
    std::atomic<bool> counting {false};
    std::map<std::string, Result> failures;
    std::map<std::string, int> counts;
    bool virtualDevices = false;
    std::vector<VirtualDriver> playback;
    std::vector<VirtualRecordDriver> record;
    std::atomic<unsigned> serial {0};
};
Injection& GetInjection()
{
    // Built on first use, in a way C++ makes thread-safe, so it is ready even for calls made
    // during static initialisation.
    static Injection s_Injection;
    return s_Injection;
}
} // namespace

// The callback serves only the types whose bit is in the registered mask. Type 0 has no bit of its
// own and is tested as 0x10000, yet the callback still receives 0.
void* KitAllocate(size_t size, unsigned type)
{
    MemoryAllocCallback allocate = s_Memory.allocate.load(std::memory_order_acquire);
    if (allocate && (s_Memory.types.load(std::memory_order_relaxed) & (type ? type : 0x10000u)) && size <= 0xffffffffu)
        return allocate(unsigned(size), type);
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32, while
    // 32 stays 32.
    return std::aligned_alloc(16, (size + 15) & ~size_t(15));
}

// The type must be the one given to KitAllocate, since it picks between the callback and
// std::free. Null is ignored and never reaches the callback.
void KitFree(void* pointer, unsigned type)
{
    if (!pointer)
        return;
    MemoryFreeCallback release = s_Memory.release.load(std::memory_order_acquire);
    if (release && (s_Memory.types.load(std::memory_order_relaxed) & (type ? type : 0x10000u)))
        release(pointer, type);
    else
        std::free(pointer);
}

Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback allocate, MemoryReallocCallback reallocate,
                         MemoryFreeCallback release, unsigned typeFlags)
{
    // A fixed pool is refused before anything is stored, so the earlier callbacks stay in force.
    if (pool || poolLength)
        return kErrUnsupported;
    // Both callbacks or neither: the negations turn the pointers into bools that must match.
    // Passing two nulls returns the kit to the standard allocator.
    if (!allocate != !release)
        return kErrInvalidParam;
    // Only before the first allocation: a block must go back to where it
    // came from.
    s_Memory.types.store(typeFlags, std::memory_order_relaxed);
    s_Memory.release.store(release, std::memory_order_release);
    // Stored last with release order: a thread that loads this pointer with acquire also sees the
    // mask and the release callback stored before it.
    s_Memory.allocate.store(allocate, std::memory_order_release);
    (void)reallocate; // the kit never reallocates
    return kOK;
}

Result Debug_SetLevel(unsigned)
{
    // This kit build keeps no debug log.
    return kOK;
}

// Returns string literals, so the caller must not free them. The switch has no default; a value
// outside the list falls through to the text after it.
const char* ErrorText(Result result)
{
    switch (result)
    {
    case kOK: return "No errors.";
    case kErrBadCommand: return "The operation is not valid for this object.";
    case kErrChannelAlloc: return "No channel is free and none can be taken.";
    case kErrChannelStolen: return "The channel was taken by a more important sound.";
    case kErrDSPConnection: return "The DSP unit cannot be connected there.";
    case kErrDSPNotFound: return "The DSP unit is not connected.";
    case kErrFileBad: return "The file holds bad data.";
    case kErrFileNotFound: return "The file was not found.";
    case kErrFormat: return "The data is not in a format the kit decodes.";
    case kErrInitialization: return "The system is not initialised.";
    case kErrInitialized: return "The operation cannot be done after initialisation.";
    case kErrInternal: return "An internal error occurred.";
    case kErrInvalidFloat: return "A value that is not a finite number was given.";
    case kErrInvalidParam: return "An argument is not valid.";
    case kErrInvalidSpeaker: return "The speaker mode is not valid.";
    case kErrMemory: return "Not enough memory.";
    case kErrOutputCreateBuffer: return "The output buffer could not be made.";
    case kErrOutputDriverCall: return "The output driver refused a call.";
    case kErrOutputFormat: return "The output device does not take the format.";
    case kErrOutputInit: return "The output could not be opened.";
    case kErrFileCouldNotSeek: return "The file cannot seek there.";
    case kErrRecord: return "Recording failed.";
    case kErrFileEOF: return "The end of the file was reached.";
    case kErrUninitialized: return "The object is not initialised.";
    case kErrUnsupported: return "The operation is not supported.";
    case kErrTooManyChannels: return "Too many channels.";
    case kErrInvalidHandle: return "The handle is not valid (the channel ended or was taken).";
    case kErrNotReady: return "The data is not ready yet.";
    }
    return "Unknown error.";
}

Result CheckInjectedFailure(const char* operation)
{
    Injection& injection = GetInjection();
    // Counting comes first, so calls are counted with no failure armed. It must also stay ahead of
    // the lock below, because CountCall takes the same mutex, which is not recursive.
    if (injection.counting.load(std::memory_order_relaxed))
        CountCall(operation);
    // The usual way out, without touching the mutex or the map.
    if (!injection.failuresArmed.load(std::memory_order_acquire))
        return kOK;
    std::lock_guard<std::mutex> lock(injection.lock);
    auto it = injection.failures.find(operation);
    // The entry is left in place, so the operation keeps failing until it is changed or cleared.
    return it == injection.failures.end() ? kOK : it->second;
}

void CountCall(const char* operation)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    // A name seen for the first time starts at 0 and becomes 1.
    ++injection.counts[operation];
}

// The name must match the string given to KIT_ENTRY exactly, such as "System::recordStart". A
// second call for the same name replaces its result, and kOK makes that one operation pass again.
void InjectFailure(const char* operation, Result result)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    injection.failures[operation] = result;
    // Raised after the map is filled, so a thread that sees the flag finds the entry once it has
    // the lock.
    injection.failuresArmed.store(true, std::memory_order_release);
}

// Disarms all failures at once; the call counts are left alone.
void ClearInjectedFailures()
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    injection.failures.clear();
    injection.failuresArmed.store(false, std::memory_order_release);
}

// Gives 0 for a name that was not counted, which includes a misspelt one.
int CallCount(const char* operation)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    auto it = injection.counts.find(operation);
    return it == injection.counts.end() ? 0 : it->second;
}

// Also switches counting on, and nothing switches it off again. Calls checked before the first
// reset are therefore not counted, so a test calls this before the code it measures.
void ResetCallCounts()
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    injection.counts.clear();
    injection.counting.store(true, std::memory_order_relaxed);
}

// For recorders that need only a name; their other fields keep the defaults of
// VirtualRecordDriver. It takes no lock itself, since the function it forwards to does.
void SetVirtualDevices(const std::vector<VirtualDriver>& playback, const std::vector<std::string>& record)
{
    std::vector<VirtualRecordDriver> drivers;
    for (const std::string& name : record)
    {
        VirtualRecordDriver driver;
        driver.name = name;
        drivers.push_back(driver);
    }
    SetVirtualDevicesWithRecorders(playback, drivers);
}

// Copies both lists and replaces the earlier ones whole. Empty lists are still virtual: they stand
// for a machine with no devices.
void SetVirtualDevicesWithRecorders(const std::vector<VirtualDriver>& playback,
                                    const std::vector<VirtualRecordDriver>& record)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    injection.virtualDevices = true;
    injection.playback = playback;
    injection.record = record;
    // Bumped on each change, here and in ClearVirtualDevices, so a caller can notice a new list by
    // comparing serials instead of lists.
    injection.serial.fetch_add(1, std::memory_order_relaxed);
}

void ClearVirtualDevices()
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    injection.virtualDevices = false;
    injection.playback.clear();
    injection.record.clear();
    injection.serial.fetch_add(1, std::memory_order_relaxed);
}

bool HasVirtualDevices()
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    return injection.virtualDevices;
}

// Only a difference from a remembered value has meaning, as the counter may wrap.
unsigned VirtualDeviceListSerial()
{
    return GetInjection().serial.load(std::memory_order_relaxed);
}

// False means no virtual list is installed and leaves drivers untouched, so the caller can go on
// to real devices. True with an empty result means the test wants no devices.
bool GetVirtualPlayback(std::vector<DriverInfo>& drivers)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    if (!injection.virtualDevices)
        return false;
    drivers.clear();
    for (const VirtualDriver& d : injection.playback)
        drivers.push_back(DriverInfo {d.name, d.speakerMode});
    return true;
}

// Follows the same rule as GetVirtualPlayback, but gives names only. A name's index is the id
// GetVirtualRecordDriver takes.
bool GetVirtualRecord(std::vector<std::string>& drivers)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    if (!injection.virtualDevices)
        return false;
    drivers.clear();
    for (const VirtualRecordDriver& d : injection.record)
        drivers.push_back(d.name);
    return true;
}

bool GetVirtualRecordDriver(int id, VirtualRecordDriver& driver)
{
    Injection& injection = GetInjection();
    std::lock_guard<std::mutex> lock(injection.lock);
    if (!injection.virtualDevices || id < 0 || id >= int(injection.record.size()))
        return false;
    // Handed out as a copy, so its signal can be called without the lock, and a running recording
    // keeps its driver when the list changes.
    driver = injection.record[size_t(id)];
    return true;
}

int SpeakerModeChannels(int speakerMode)
{
    switch (speakerMode)
    {
    case kSpeakerModeMono: return 1;
    case kSpeakerModeQuad: return 4;
    case kSpeakerModeSurround: return 5;
    case kSpeakerMode5Point1: return 6;
    case kSpeakerMode7Point1: return 8;
    // Covers stereo and also any mode not listed above.
    default: return 2;
    }
}
} // namespace AudioKit
