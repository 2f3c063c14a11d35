#pragma once

// Raw input, device-interface notifications and the few system parameters
// the input layer uses, with Windows names, types and results.
//
// Raw input: a process registers usage pairs for a target window; the mouse
// (usage page 1, usage 2) is then reported to that window as WM_INPUT
// messages whose lParam is a handle to the record (GetRawInputData). Mouse
// movement is reported relative (usFlags MOUSE_MOVE_RELATIVE) as the backend
// measures it: the desktop backend gives the device's relative motion, the
// headless one the distance the injected cursor moved (or an injected raw
// motion). Wheels are reported with RI_MOUSE_WHEEL / RI_MOUSE_HWHEEL and the
// signed distance in usButtonData. A target receives its input while its
// window is the foreground one, or always with RIDEV_INPUTSINK.
//
// Record handles stay valid for the last 4096 records. Failures set the last
// error as Windows does. Any thread; messages go to the target's thread.

#include "PlatformLayers/Windows/WinTypes.h"

typedef unsigned short USHORT;
typedef uint32_t ULONG;
typedef struct HRAWINPUT__* HRAWINPUT;
typedef void* HDEVNOTIFY;

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

struct RAWINPUTDEVICE
{
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};

struct RAWINPUTDEVICELIST
{
    HANDLE hDevice;
    DWORD dwType;
};

struct RAWINPUTHEADER
{
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};

struct RAWMOUSE
{
    USHORT usFlags;
    union
    {
        ULONG ulButtons;
        struct
        {
            USHORT usButtonFlags;
            USHORT usButtonData;
        };
    };
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};

struct RAWKEYBOARD
{
    USHORT MakeCode;
    USHORT Flags;
    USHORT Reserved;
    USHORT VKey;
    UINT Message;
    ULONG ExtraInformation;
};

struct RAWHID
{
    DWORD dwSizeHid;
    DWORD dwCount;
    BYTE bRawData[1];
};

struct RAWINPUT
{
    RAWINPUTHEADER header;
    union
    {
        RAWMOUSE mouse;
        RAWKEYBOARD keyboard;
        RAWHID hid;
    } data;
};

enum : DWORD
{
    RIM_TYPEMOUSE = 0,
    RIM_TYPEKEYBOARD = 1,
    RIM_TYPEHID = 2
};
enum : WPARAM
{
    RIM_INPUT = 0,
    RIM_INPUTSINK = 1
};
enum : UINT
{
    RID_INPUT = 0x10000003,
    RID_HEADER = 0x10000005
};
enum : DWORD
{
    RIDEV_REMOVE = 0x00000001,
    RIDEV_INPUTSINK = 0x00000100
};
enum : USHORT
{
    MOUSE_MOVE_RELATIVE = 0,
    MOUSE_MOVE_ABSOLUTE = 1,
    RI_MOUSE_WHEEL = 0x0400,
    RI_MOUSE_HWHEEL = 0x0800
};

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
// data null: *size receives the record's size and the result is 0. Too
// small a buffer: (UINT)-1 with ERROR_INSUFFICIENT_BUFFER and *size the
// size needed. Otherwise the bytes copied.
UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size, UINT headerSize);
// list null: *count receives the number of devices, result 0. Too small a
// list: (UINT)-1 with ERROR_INSUFFICIENT_BUFFER and *count the number needed.
UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* list, UINT* count, UINT size);

// Device-interface notifications (WM_DEVICECHANGE with DBT_DEVICEARRIVAL /
// DBT_DEVICEREMOVECOMPLETE for the registered class).
struct DEV_BROADCAST_HDR
{
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
struct DEV_BROADCAST_DEVICEINTERFACE_W
{
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    WCHAR dbcc_name[1];
};
// 32 bytes as on Windows: the one-unit name (4-byte WCHAR here) fills what
// padding fills there.
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32, "the device-interface filter is 32 bytes");
enum : DWORD
{
    DBT_DEVTYP_DEVICEINTERFACE = 5,
    DEVICE_NOTIFY_WINDOW_HANDLE = 0
};
enum : WPARAM
{
    DBT_DEVNODES_CHANGED = 0x0007,
    DBT_DEVICEARRIVAL = 0x8000,
    DBT_DEVICEREMOVECOMPLETE = 0x8004
};
HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY notification);
// The device-interface class of HID devices.
void HidD_GetHidGuid(GUID* guid);

// System parameters: the mouse-trails setting (SPI_GETMOUSETRAILS reads it
// into *(UINT*)pvParam, SPI_SETMOUSETRAILS sets it from uiParam); other
// actions fail with ERROR_INVALID_PARAMETER.
enum : UINT
{
    SPI_SETMOUSETRAILS = 0x005D,
    SPI_GETMOUSETRAILS = 0x005E
};
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);
// The system's version: major version in the low byte, minor in the next,
// build in the high word (clear top bit: an NT system). Windows 7 SP1 here.
DWORD GetVersion();
