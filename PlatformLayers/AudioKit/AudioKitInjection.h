#pragma once

// Test-only injection into the audio kit: virtual playback and record
// devices in place of SDL's, failures of named operations, and counts of
// the calls made. Process-wide; set and cleared on the main thread while no
// system is initialised (the counters may be read any time).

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
