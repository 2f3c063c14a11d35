// HID devices of the Windows layer: a report descriptor typed byte by byte
// from the HID item rules, its capabilities and report data, descriptors the
// parser must refuse, and device files with overlapped reads.

#include <gtest/gtest.h>

#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/Hid.h"
#include "PlatformLayers/Windows/HidDevices.h"
#include "PlatformLayers/Windows/WinApi.h"

namespace
{
// A joystick with report id 2: three buttons, five bits of padding, then X
// and Y as signed 16-bit values.
const std::vector<uint8_t> kJoystick = {
    0x05, 0x01,       // usage page: generic desktop
    0x09, 0x04,       // usage: joystick
    0xA1, 0x01,       // collection: application
    0x85, 0x02,       // report id 2
    0x05, 0x09,       // usage page: buttons
    0x19, 0x01,       // usage minimum 1
    0x29, 0x03,       // usage maximum 3
    0x15, 0x00,       // logical minimum 0
    0x25, 0x01,       // logical maximum 1
    0x75, 0x01,       // report size 1
    0x95, 0x03,       // report count 3
    0x81, 0x02,       // input: data, variable
    0x75, 0x05,       // report size 5
    0x95, 0x01,       // report count 1
    0x81, 0x01,       // input: constant
    0x05, 0x01,       // usage page: generic desktop
    0x09, 0x30,       // usage: X
    0x09, 0x31,       // usage: Y
    0x16, 0x00, 0x80, // logical minimum -32768
    0x26, 0xFF, 0x7F, // logical maximum 32767
    0x75, 0x10,       // report size 16
    0x95, 0x02,       // report count 2
    0x81, 0x02,       // input: data, variable
    0xC0,             // end collection
};

struct Preparsed
{
    explicit Preparsed(const std::vector<uint8_t>& bytes) : data(ParseHidReportDescriptor(bytes.data(), bytes.size())) {}
    ~Preparsed()
    {
        if (data)
            HidD_FreePreparsedData(data);
    }
    PHIDP_PREPARSED_DATA data;
};

class HidTest : public ::testing::Test
{
protected:
    void TearDown() override { ResetWindowsLayerForTests(); }
};
} // namespace

TEST_F(HidTest, TypedDescriptorGivesItsCapabilitiesAndReportData)
{
    Preparsed p(kJoystick);
    ASSERT_TRUE(p.data);
    HIDP_CAPS caps = {};
    ASSERT_EQ(HidP_GetCaps(p.data, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.UsagePage, 1);
    EXPECT_EQ(caps.Usage, 4);
    EXPECT_EQ(caps.InputReportByteLength, 6); // id byte, one byte of buttons, two words
    ASSERT_EQ(caps.NumberInputButtonCaps, 1);
    ASSERT_EQ(caps.NumberInputValueCaps, 2);
    EXPECT_EQ(HidP_MaxDataListLength(HidP_Input, p.data), 5u);

    HIDP_BUTTON_CAPS buttons[1];
    USHORT count = 1;
    ASSERT_EQ(HidP_GetButtonCaps(HidP_Input, buttons, &count, p.data), HIDP_STATUS_SUCCESS);
    EXPECT_TRUE(buttons[0].IsRange);
    EXPECT_EQ(buttons[0].UsagePage, 9);
    EXPECT_EQ(buttons[0].ReportID, 2);
    EXPECT_EQ(buttons[0].Range.UsageMin, 1);
    EXPECT_EQ(buttons[0].Range.UsageMax, 3);
    EXPECT_EQ(buttons[0].Range.DataIndexMin, 0);
    EXPECT_EQ(buttons[0].Range.DataIndexMax, 2);
    HIDP_VALUE_CAPS values[2];
    count = 1;
    EXPECT_EQ(HidP_GetValueCaps(HidP_Input, values, &count, p.data), HIDP_STATUS_BUFFER_TOO_SMALL);
    count = 2;
    ASSERT_EQ(HidP_GetValueCaps(HidP_Input, values, &count, p.data), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(values[0].NotRange.Usage, 0x30);
    EXPECT_EQ(values[0].NotRange.DataIndex, 3);
    EXPECT_EQ(values[1].NotRange.Usage, 0x31);
    EXPECT_EQ(values[1].LogicalMin, -32768);
    EXPECT_EQ(values[1].LogicalMax, 32767);
    EXPECT_EQ(values[1].BitSize, 16);

    char report[6] = {2, 0x05, 0x34, 0x12, char(0xFF), char(0xFF)};
    HIDP_DATA data[5];
    ULONG length = 5;
    ASSERT_EQ(HidP_GetData(HidP_Input, data, &length, p.data, report, 6), HIDP_STATUS_SUCCESS);
    ASSERT_EQ(length, 4u); // buttons 1 and 3 on, both values
    EXPECT_EQ(data[0].DataIndex, 0);
    EXPECT_EQ(data[0].On, 1);
    EXPECT_EQ(data[1].DataIndex, 2);
    EXPECT_EQ(data[2].DataIndex, 3);
    EXPECT_EQ(data[2].RawValue, 0x1234u);
    EXPECT_EQ(data[3].RawValue, 0xFFFFu); // raw bits, not sign-extended

    length = 5;
    EXPECT_EQ(HidP_GetData(HidP_Input, data, &length, p.data, report, 5), HIDP_STATUS_INVALID_REPORT_LENGTH);
    report[0] = 1;
    EXPECT_EQ(HidP_GetData(HidP_Input, data, &length, p.data, report, 6), HIDP_STATUS_INCOMPATIBLE_REPORT_ID);
    report[0] = 2;
    length = 2;
    EXPECT_EQ(HidP_GetData(HidP_Input, data, &length, p.data, report, 6), HIDP_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 4u);
}

TEST_F(HidTest, DescriptorsBreakingTheRulesAreRefused)
{
    const std::vector<std::vector<uint8_t>> refused = {
        {},                                                   // empty
        {0x05, 0x01, 0x09, 0x04},                             // no collection
        {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01},                 // collection never ended
        {0xC0},                                               // ended before begun
        {0x05, 0x01, 0xA1, 0x01, 0x26, 0xFF},                 // item cut short
        {0xA1, 0x01, 0x75, 0x21, 0x95, 0x01, 0x81, 0x02, 0xC0}, // 33-bit field
        {0xA1, 0x01, 0x75, 0x08, 0x96, 0xD0, 0x07, 0x81, 0x02, 0xC0}, // 2000 fields
        {0xA1, 0x01, 0x19, 0x05, 0x29, 0x01, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02, 0xC0}, // usages 5 to 1
        {0xA1, 0x01, 0x85, 0x00, 0xC0},                       // report id 0
        {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02, 0xC0}, // data before the ids
        {0xA1, 0x01, 0xFE, 0x10, 0x00},                       // long item past the end
        {0xB4, 0xA1, 0x01, 0xC0},                             // pop with nothing pushed
    };
    for (size_t i = 0; i < refused.size(); ++i)
    {
        PHIDP_PREPARSED_DATA data = ParseHidReportDescriptor(refused[i].data(), refused[i].size());
        EXPECT_EQ(data, nullptr) << "case " << i;
        if (data)
            HidD_FreePreparsedData(data);
    }
}

TEST_F(HidTest, DeviceFilesReadReportsOverlappedUntilTheDeviceLeaves)
{
    HidDeviceDescription description;
    description.path = L"\\\\?\\HID#VID_0001&PID_0002#1";
    description.productName = L"Stick";
    description.reportDescriptor = kJoystick;
    const int device = PlugHidDevice(description, false);
    EXPECT_EQ(PlugHidDevice(description, false), 0); // the path is taken

    RAWINPUTDEVICELIST list[3];
    UINT count = 3;
    ASSERT_EQ(GetRawInputDeviceList(list, &count, sizeof(RAWINPUTDEVICELIST)), 3u);
    EXPECT_EQ(list[2].dwType, RIM_TYPEHID);
    WCHAR name[64];
    UINT units = 64;
    ASSERT_NE(GetRawInputDeviceInfoW(list[2].hDevice, RIDI_DEVICENAME, name, &units), UINT(-1));
    EXPECT_EQ(std::wstring(name), description.path);
    RID_DEVICE_INFO info = {};
    info.cbSize = sizeof(info);
    UINT size = sizeof(info);
    ASSERT_NE(GetRawInputDeviceInfoW(list[2].hDevice, RIDI_DEVICEINFO, &info, &size), UINT(-1));
    EXPECT_EQ(info.hid.usUsage, 4);

    EXPECT_EQ(CreateFileW(L"\\\\?\\HID#none", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The "\??\" form names the same device, whatever the case.
    HANDLE file = CreateFileW(L"\\??\\hid#vid_0001&pid_0002#1", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    WCHAR product[8] = {};
    ASSERT_TRUE(HidD_GetProductString(file, product, 8)); // 4 units as the HID calls count
    EXPECT_EQ(std::wstring(product), L"Sti");

    uint8_t buffer[6] = {};
    OVERLAPPED overlapped = {};
    EXPECT_FALSE(ReadFile(file, buffer, 5, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_USER_BUFFER));
    EXPECT_FALSE(ReadFile(file, buffer, 6, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    DWORD transferred = 0;
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_INCOMPLETE));
    SendHidInputReport(device, {2, 1, 0, 0, 0, 0});
    ASSERT_TRUE(GetOverlappedResult(file, &overlapped, &transferred, FALSE));
    EXPECT_EQ(transferred, 6u);
    EXPECT_EQ(buffer[1], 1);

    // A report of no bytes completes the read with nothing copied.
    EXPECT_FALSE(ReadFile(file, buffer, 6, nullptr, &overlapped));
    SendHidInputReport(device, {});
    transferred = 99;
    ASSERT_TRUE(GetOverlappedResult(file, &overlapped, &transferred, FALSE));
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(buffer[1], 1);

    EXPECT_FALSE(ReadFile(file, buffer, 6, nullptr, &overlapped));
    UnplugHidDevice(device, false);
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_FALSE(ReadFile(file, buffer, 6, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));
}
