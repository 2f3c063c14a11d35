#pragma once

// Test-only injection into the audio kit: virtual playback and record
// devices in place of SDL's, failures of named operations, and counts of
// the calls made. Process-wide; set and cleared on the main thread while no
// system is initialised (the counters may be read any time).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"

namespace AudioKit
{
struct VirtualDriver
{
    std::string name;
    int speakerMode = kSpeakerModeStereo;
};

// The device lists every output type reports from now on (zero playback
// drivers included). A later call changes them: the next System::update
// calls the system callback with the device-list-changed type.
void SetVirtualDevices(const std::vector<VirtualDriver>& playback, const std::vector<std::string>& record);
// A virtual record device: its capture formats and frequency range, and the
// signal it records (sample `frame` at `frequency`, the same on every
// channel; silence without one).
struct VirtualRecordDriver
{
    std::string name;
    unsigned caps = kCapsOutputFormatPCM16;
    int minFrequency = 8000;
    int maxFrequency = 48000;
    std::function<float(uint64_t frame, int frequency)> signal;
};
void SetVirtualDevicesWithRecorders(const std::vector<VirtualDriver>& playback,
                                    const std::vector<VirtualRecordDriver>& record);
// Back to the real lists.
void ClearVirtualDevices();

// Every later call of the operation ("System::init", "Channel::setPaused",
// ...) fails with the result, until cleared.
void InjectFailure(const char* operation, Result result);
void ClearInjectedFailures();

// Calls of an operation since the last reset.
int CallCount(const char* operation);
void ResetCallCounts();
} // namespace AudioKit
