// Raw input, device notifications and system parameters of the Windows
// layer. The registrations and records are process-wide under one lock;
// WM_INPUT is posted (never sent) to the target, so no procedure runs with
// the lock held.

#include "PlatformLayers/Windows/RawInput.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/Hid.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Keeps the registered raw input targets and turns each mouse event into a stored record plus a
// posted message carrying the record's handle. The receiver reads the record back by that handle,
// which works until enough newer records have pushed it out. Registering a target comes first,
// since events without one are dropped. Device notifications and the mouse-trails setting share
// the same state and lock but do not touch the records.
constexpr size_t kKeptRecords = 4096;
// Made-up device handles. The mouse's is used both in the device list and in each record's header,
// so a program can match a record to its device.
constexpr uintptr_t kMouseDevice = 0x10;
constexpr uintptr_t kKeyboardDevice = 0x20;

// Every handle in recordOrder is also a key of records, oldest at the front. The two must be
// changed together, or eviction would miss records.
struct RawInputState
{
    std::mutex lock;
    // (usage page << 16 | usage) -> registration.
    std::map<uint32_t, RAWINPUTDEVICE> registrations;
    std::map<uintptr_t, RAWINPUT> records;
    std::deque<uintptr_t> recordOrder;
    // Starts at 1 and only grows, so no record has a null handle and none is reused.
    uintptr_t nextRecord = 1;
    std::map<uintptr_t, HWND> notifications;
    // Counts from 1 because a null handle is how RegisterDeviceNotificationW reports failure.
    uintptr_t nextNotification = 1;
    UINT mouseTrails = 0;
};

RawInputState& R()
{
    static RawInputState* s = new RawInputState; // never destroyed: thread exits may still reach it
    return *s;
}

// Packs both 16-bit values without overlap: page 1 and usage 2 give 0x00010002.
uint32_t UsageKey(USHORT page, USHORT usage) { return (uint32_t(page) << 16) | usage; }
} // namespace

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    if (!devices || count == 0 || size != sizeof(RAWINPUTDEVICE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // All entries are checked before any is applied, so one bad entry leaves the registrations
    // untouched.
    for (UINT i = 0; i < count; ++i)
    {
        const RAWINPUTDEVICE& device = devices[i];
        const bool remove = (device.dwFlags & RIDEV_REMOVE) != 0;
        // A removal must not name a window, a named target must exist, and background input needs
        // a target. A plain registration without a target is accepted, but DeliverRawMouseInput
        // has nowhere to send its input.
        if ((remove && device.hwndTarget) || (!remove && device.hwndTarget && !IsWindow(device.hwndTarget)) ||
            ((device.dwFlags & RIDEV_INPUTSINK) && !device.hwndTarget))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    // Applied in order, so a later entry for the same usage pair replaces an earlier one. Removing
    // a pair that is not registered is no error.
    for (UINT i = 0; i < count; ++i)
    {
        const RAWINPUTDEVICE& device = devices[i];
        const uint32_t key = UsageKey(device.usUsagePage, device.usUsage);
        if (device.dwFlags & RIDEV_REMOVE)
            r.registrations.erase(key);
        else
            r.registrations[key] = device;
    }
    return TRUE;
}

UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size, UINT headerSize)
{
    if (!size || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    // Reading does not remove the record, so a program can ask for the size, then the header, then
    // the whole record with one handle.
    auto found = r.records.find(reinterpret_cast<uintptr_t>(input));
    if (found == r.records.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return UINT(-1);
    }
    const UINT needed = command == RID_HEADER ? UINT(sizeof(RAWINPUTHEADER)) : found->second.header.dwSize;
    if (!data)
    {
        *size = needed;
        return 0;
    }
    if (*size < needed)
    {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    // The header is the first member of RAWINPUT, so copying from the start serves both commands
    // and only the length differs.
    std::memcpy(data, &found->second, needed);
    return needed;
}

UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* list, UINT* count, UINT size)
{
    if (!count || size != sizeof(RAWINPUTDEVICELIST))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    // One mouse and one keyboard, then the plugged HID devices.
    const RAWINPUTDEVICELIST devices[] = {{reinterpret_cast<HANDLE>(kMouseDevice), RIM_TYPEMOUSE},
                                          {reinterpret_cast<HANDLE>(kKeyboardDevice), RIM_TYPEKEYBOARD}};
    const UINT fixed = UINT(sizeof(devices) / sizeof(devices[0]));
    // Called with a null list to count. With three HID devices plugged in, available is 5.
    const UINT available = fixed + ListHidRawInputDevices(nullptr, 0);
    if (!list)
    {
        *count = available;
        return 0;
    }
    if (*count < available)
    {
        *count = available;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    std::memcpy(list, devices, sizeof(devices));
    // The fixed entries fill the first two slots and the HID devices follow, limited to the room
    // left: a list of 5 leaves 3.
    return fixed + ListHidRawInputDevices(list + fixed, *count - fixed);
}

void DeliverRawMouseInput(LONG dx, LONG dy, USHORT buttonFlags, USHORT buttonData)
{
    RawInputState& r = R();
    RAWINPUTDEVICE target;
    uintptr_t handle;
    {
        // The registration is copied out and the lock released before the window calls below, so
        // they never run under it.
        std::lock_guard<std::mutex> lock(r.lock);
        auto found = r.registrations.find(UsageKey(1, 2));
        if (found == r.registrations.end() || !found->second.hwndTarget)
            return;
        target = found->second;
    }
    HWND foreground = GetForegroundWindow();
    // Top-level windows are compared, so a target that is a child of the foreground window counts
    // as in the foreground. With no foreground window only a RIDEV_INPUTSINK target gets input.
    const bool inForeground = foreground && TopLevelOf(target.hwndTarget) == TopLevelOf(foreground);
    if (!inForeground && !(target.dwFlags & RIDEV_INPUTSINK))
        return;
    RAWINPUT record = {};
    record.header.dwType = RIM_TYPEMOUSE;
    record.header.dwSize = UINT(sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE));
    record.header.hDevice = reinterpret_cast<HANDLE>(kMouseDevice);
    record.header.wParam = inForeground ? RIM_INPUT : RIM_INPUTSINK;
    record.data.mouse.usFlags = MOUSE_MOVE_RELATIVE;
    record.data.mouse.usButtonFlags = buttonFlags;
    record.data.mouse.usButtonData = buttonData;
    record.data.mouse.lLastX = dx;
    record.data.mouse.lLastY = dy;
    {
        // The record is stored before the message is posted, so the handle can be looked up as
        // soon as the target receives it.
        std::lock_guard<std::mutex> lock(r.lock);
        handle = r.nextRecord++;
        r.records[handle] = record;
        r.recordOrder.push_back(handle);
        // Drops the oldest first. Storing handle 4097 removes handle 1, and GetRawInputData then
        // fails for it with ERROR_INVALID_HANDLE.
        while (r.recordOrder.size() > kKeptRecords)
        {
            r.records.erase(r.recordOrder.front());
            r.recordOrder.pop_front();
        }
    }
    PostMessageW(target.hwndTarget, WM_INPUT, record.header.wParam, LPARAM(handle));
}

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags)
{
    // Read through the common header first: the type and size are checked there, and a filter too
    // short for a device-interface one is refused.
    const DEV_BROADCAST_HDR* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    if (!header || flags != DEVICE_NOTIFY_WINDOW_HANDLE || !IsWindow(static_cast<HWND>(recipient)) ||
        header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    const uintptr_t handle = r.nextNotification++;
    r.notifications[handle] = static_cast<HWND>(recipient);
    return reinterpret_cast<HDEVNOTIFY>(handle);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY notification)
{
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    // A handle that is unknown or already unregistered erases nothing and is reported as an error.
    if (r.notifications.erase(reinterpret_cast<uintptr_t>(notification)) == 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// A window registered twice has two handles and still counts until both are unregistered.
bool HasDeviceNotification(HWND window)
{
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    for (const auto& [handle, recipient] : r.notifications)
        if (recipient == window)
            return true;
    return false;
}

void HidD_GetHidGuid(GUID* guid)
{
    if (guid)
        *guid = GUID {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni)
{
    (void)winIni;
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    // Reading needs pvParam and ignores uiParam, while setting does the reverse. A null pvParam
    // falls out to the same error as an unknown action.
    switch (action)
    {
    case SPI_GETMOUSETRAILS:
        if (!pvParam)
            break;
        *static_cast<UINT*>(pvParam) = r.mouseTrails;
        return TRUE;
    case SPI_SETMOUSETRAILS:
        r.mouseTrails = uiParam;
        return TRUE;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD GetVersion()
{
    // 7601 is 0x1DB1, so the result is 0x1DB10106: low byte 6, next byte 1, top bit clear.
    return (DWORD(7601) << 16) | (DWORD(1) << 8) | DWORD(6);
}

// The handle counters keep running, so a handle from before the reset does not match a record or
// notification made after it.
void ResetRawInputForTests()
{
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    r.registrations.clear();
    r.records.clear();
    r.recordOrder.clear();
    r.notifications.clear();
    r.mouseTrails = 0;
}

// Sets the value that SPI_GETMOUSETRAILS then reports, as if the setting had been changed outside
// the program.
void InjectMouseTrails(UINT trails)
{
    RawInputState& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    r.mouseTrails = trails;
}
