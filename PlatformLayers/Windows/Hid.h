#pragma once

// HID devices, device files with overlapped reads, events and XInput, with
// Windows names, types and results.
//
// A HID device is known by its report descriptor (the bytes a device
// describes its reports with); HidD_GetPreparsedData parses it and the HidP
// calls answer from what was parsed. Input reports carry the report id in
// their first byte (0 for a device without report ids), as Windows hands
// them out. The devices themselves come from the backend: the headless one
// has those a test plugs in (HidDevices.h), the desktop one SDL's joysticks.
//
// Device files: CreateFileW opens a plugged device by its path (any other
// path: ERROR_FILE_NOT_FOUND). ReadFile on a handle opened with
// FILE_FLAG_OVERLAPPED always starts a read that completes when
// GetOverlappedResult finds a queued report; a removed device fails every
// read with ERROR_DEVICE_NOT_CONNECTED. CloseHandle closes files and events.
//
// Any thread; one lock inside.

#include <cstdint>

#include "PlatformLayers/Windows/RawInput.h"
#include "PlatformLayers/Windows/WinTypes.h"

typedef LONG NTSTATUS;
typedef USHORT USAGE;
typedef struct _HIDP_PREPARSED_DATA* PHIDP_PREPARSED_DATA;
typedef unsigned char BOOLEAN;
typedef unsigned char UCHAR;

enum : NTSTATUS
{
    HIDP_STATUS_SUCCESS = 0x00110000,
    HIDP_STATUS_INVALID_PREPARSED_DATA = NTSTATUS(0xC0110001),
    HIDP_STATUS_INVALID_REPORT_TYPE = NTSTATUS(0xC0110002),
    HIDP_STATUS_INVALID_REPORT_LENGTH = NTSTATUS(0xC0110003),
    HIDP_STATUS_BUFFER_TOO_SMALL = NTSTATUS(0xC0110007),
    HIDP_STATUS_INCOMPATIBLE_REPORT_ID = NTSTATUS(0xC011000A),
};

enum HIDP_REPORT_TYPE
{
    HidP_Input = 0,
    HidP_Output = 1,
    HidP_Feature = 2
};

struct HIDP_CAPS
{
    USAGE Usage;
    USAGE UsagePage;
    USHORT InputReportByteLength;
    USHORT OutputReportByteLength;
    USHORT FeatureReportByteLength;
    USHORT Reserved[17];
    USHORT NumberLinkCollectionNodes;
    USHORT NumberInputButtonCaps;
    USHORT NumberInputValueCaps;
    USHORT NumberInputDataIndices;
    USHORT NumberOutputButtonCaps;
    USHORT NumberOutputValueCaps;
    USHORT NumberOutputDataIndices;
    USHORT NumberFeatureButtonCaps;
    USHORT NumberFeatureValueCaps;
    USHORT NumberFeatureDataIndices;
};

struct HIDP_RANGE
{
    USAGE UsageMin, UsageMax;
    USHORT StringMin, StringMax;
    USHORT DesignatorMin, DesignatorMax;
    USHORT DataIndexMin, DataIndexMax;
};
struct HIDP_NOT_RANGE
{
    USAGE Usage, Reserved1;
    USHORT StringIndex, Reserved2;
    USHORT DesignatorIndex, Reserved3;
    USHORT DataIndex, Reserved4;
};

struct HIDP_BUTTON_CAPS
{
    USAGE UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;
    USHORT LinkCollection;
    USAGE LinkUsage;
    USAGE LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    ULONG Reserved[10];
    union
    {
        HIDP_RANGE Range;
        HIDP_NOT_RANGE NotRange;
    };
};

struct HIDP_VALUE_CAPS
{
    USAGE UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;
    USHORT LinkCollection;
    USAGE LinkUsage;
    USAGE LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    BOOLEAN HasNull;
    UCHAR Reserved;
    USHORT BitSize;
    USHORT ReportCount;
    USHORT Reserved2[5];
    ULONG UnitsExp;
    ULONG Units;
    LONG LogicalMin, LogicalMax;
    LONG PhysicalMin, PhysicalMax;
    union
    {
        HIDP_RANGE Range;
        HIDP_NOT_RANGE NotRange;
    };
};

struct HIDP_DATA
{
    USHORT DataIndex;
    USHORT Reserved;
    union
    {
        ULONG RawValue;
        BOOLEAN On;
    };
};

// The parsed descriptor; false when it breaks the descriptor rules or
// the layer's limits (fields, report sizes, nesting).
BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsed);
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsed);
// The product name as UTF-16 (two-byte units, here as many WCHARs as fit in
// bufferLength / 2), terminated; false when the device gives none.
BOOLEAN HidD_GetProductString(HANDLE device, void* buffer, ULONG bufferLength);
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, HIDP_CAPS* caps);
// *length: room in, capabilities written out; too little room writes what
// fits and answers HIDP_STATUS_BUFFER_TOO_SMALL.
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length,
                            PHIDP_PREPARSED_DATA preparsed);
NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length,
                           PHIDP_PREPARSED_DATA preparsed);
ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA preparsed);
// The data of one report: buttons that are on (On = 1) and every value
// (RawValue, unsigned as the report holds it), in data-index order. The
// report's length must be the input report length and its first byte one of
// the device's report ids (0 without ids).
NTSTATUS HidP_GetData(HIDP_REPORT_TYPE type, HIDP_DATA* data, ULONG* length, PHIDP_PREPARSED_DATA preparsed,
                      char* report, ULONG reportLength);

// Raw input device facts.
struct RID_DEVICE_INFO_MOUSE
{
    DWORD dwId, dwNumberOfButtons, dwSampleRate;
    BOOL fHasHorizontalWheel;
};
struct RID_DEVICE_INFO_KEYBOARD
{
    DWORD dwType, dwSubType, dwKeyboardMode, dwNumberOfFunctionKeys, dwNumberOfIndicators, dwNumberOfKeysTotal;
};
struct RID_DEVICE_INFO_HID
{
    DWORD dwVendorId, dwProductId, dwVersionNumber;
    USHORT usUsagePage, usUsage;
};
struct RID_DEVICE_INFO
{
    DWORD cbSize;
    DWORD dwType;
    union
    {
        RID_DEVICE_INFO_MOUSE mouse;
        RID_DEVICE_INFO_KEYBOARD keyboard;
        RID_DEVICE_INFO_HID hid;
    };
};
enum : UINT
{
    RIDI_DEVICENAME = 0x20000007,
    RIDI_DEVICEINFO = 0x2000000b
};
// RIDI_DEVICENAME: *size in characters, the terminated path; RIDI_DEVICEINFO:
// *size in bytes, cbSize of the record must be set. Too small: (UINT)-1 with
// ERROR_INSUFFICIENT_BUFFER and *size what is needed.
UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data, UINT* size);

// Files and overlapped reads.
struct OVERLAPPED
{
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(intptr_t(-1)))
enum : DWORD
{
    GENERIC_READ = 0x80000000u,
    GENERIC_WRITE = 0x40000000u,
    FILE_SHARE_READ = 1,
    FILE_SHARE_WRITE = 2,
    FILE_SHARE_DELETE = 4,
    OPEN_EXISTING = 3,
    FILE_FLAG_OVERLAPPED = 0x40000000u,
};
enum : DWORD
{
    ERROR_BAD_ARGUMENTS = 160,
    ERROR_IO_INCOMPLETE = 996,
    ERROR_IO_PENDING = 997,
    ERROR_DEVICE_NOT_CONNECTED = 1167,
    ERROR_INVALID_USER_BUFFER = 1784,
};
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped);
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
BOOL CancelIo(HANDLE file);
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
// CloseHandle (WinApi.h) hands the handles of this file here; false: not one.
bool CloseHidLayerHandle(HANDLE handle);

// XInput ("xinput1_3.dll", entry "XInputGetState").
struct XINPUT_GAMEPAD
{
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    short sThumbLX, sThumbLY, sThumbRX, sThumbRY;
};
struct XINPUT_STATE
{
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
typedef DWORD (*XInputGetStateFunction)(DWORD userIndex, XINPUT_STATE* state);
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
// Whether the library is there to be loaded (the module table asks).
bool IsXInputLibraryPresent();

// The raw-input device list's HID entries (RawInput.cpp lists them after
// the mouse and the keyboard).
UINT ListHidRawInputDevices(RAWINPUTDEVICELIST* list, UINT capacity);
