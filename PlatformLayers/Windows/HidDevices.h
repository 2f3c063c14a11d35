#pragma once

// The HID devices the system has: what the backends (and tests, for the
// headless one) plug in and unplug, and the reports they deliver. Plugging
// and unplugging tell the calling thread's top-level windows, as Windows
// does with WM_DEVICECHANGE for the HID interface class. Any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/Hid.h"

struct HidDeviceDescription
{
    std::wstring path;        // "\\?\HID#VID_...": the device interface path
    std::wstring productName; // empty: the device gives none
    std::vector<uint8_t> reportDescriptor;
    DWORD vendorId = 0, productId = 0;
    bool accessDenied = false; // CreateFileW refuses it (a device another program holds)
};

// A device id (never 0, never reused); 0 when the path is already plugged.
int PlugHidDevice(const HidDeviceDescription& device, bool announce = true);
void UnplugHidDevice(int device, bool announce = true);
// One input report, first byte the report id; queued until a read takes it.
void SendHidInputReport(int device, const std::vector<uint8_t>& report);
// What the XInput library answers for a user index (0 to 3).
void SetXInputState(DWORD userIndex, bool connected, const XINPUT_GAMEPAD& pad = {});
// Whether "xinput1_3.dll" can be loaded (true by default).
void SetXInputLibraryPresent(bool present);
// Forgets every device, handle and XInput state (tests).
void ResetHidForTests();

// The report descriptor parser behind HidD_GetPreparsedData, on its own:
// null when the bytes are refused. Free with HidD_FreePreparsedData.
PHIDP_PREPARSED_DATA ParseHidReportDescriptor(const uint8_t* bytes, size_t size);

// Report descriptors for the common shapes (tests and the desktop backend):
// a game pad (usage page 1, usage 5) or joystick (usage 4) with the given
// buttons (1 bit each), 16-bit axes of the given usages (logical minimum and
// maximum as given) and 8-bit hats of logical range 0 to 7 (8 and above:
// centred).
// The report: id byte 0, buttons packed from bit 0 and padded to a byte,
// then each axis as 2 bytes little-endian, then each hat as one byte.
struct HidPadShape
{
    USAGE usage = 5;
    int buttons = 0;
    std::vector<USAGE> axisUsages; // usage page 1 (0x30 X ...), or 0x200 | usage for page 2
    LONG axisMinimum = 0, axisMaximum = 65535;
    int hats = 0;
};
std::vector<uint8_t> MakeHidPadDescriptor(const HidPadShape& shape);
std::vector<uint8_t> MakeHidPadReport(const HidPadShape& shape, const std::vector<bool>& buttons,
                                      const std::vector<int>& axes, const std::vector<int>& hats);
