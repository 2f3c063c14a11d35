// Joysticks read as HID devices, and the XInput triggers.
//
// Everything a device reports through its capabilities and reports is
// outside input: data-index ranges are walked only when ordered, and a
// report is handed to the HID parser only at the device's own report length.

#include "Runtime/Platform/Windows/Input/Joysticks.h"

#include <algorithm>
#include <cmath>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Platform/Windows/Input/KeyCodes.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
// Button numbers a device may claim; the bit sets grow with them.
constexpr int kMaxButtons = 4096;

// Both members are set together by LoadXInput and cleared together by UnloadXInput. A null
// getState is what the other functions test to learn that XInput is absent.
struct XInputLibrary
{
    HMODULE module = nullptr;
    XInputGetStateFunction getState = nullptr;
};
XInputLibrary s_XInput;

void ResetXInput() { UnloadXInput(); }
// The bool exists for its initialiser, which registers the reset callback during static
// initialisation, before any code here is called.
const bool s_XInputResetRegistered = RegisterStateReset(ResetXInput, kStateResetSubsystems);

std::string ErrorText(DWORD code) { return WinErrorToString(int(code)); }

// The device's input capabilities of one kind (none asked when it has none);
// false, reported with the format, when the device refuses them.
template <typename Caps>
bool ReadCaps(NTSTATUS (*get)(HIDP_REPORT_TYPE, Caps*, USHORT*, PHIDP_PREPARSED_DATA), USHORT number,
              PHIDP_PREPARSED_DATA preparsed, std::vector<Caps>& out, const char* failure, const std::string& product)
{
    // The array is sized to the count from the device's capabilities before the call, because the
    // HID parser fills a buffer owned by the caller and takes its capacity through count.
    out.assign(number, Caps {});
    if (number == 0)
        return true;
    USHORT count = number;
    const NTSTATUS status = get(HidP_Input, out.data(), &count, preparsed);
    if (status != HIDP_STATUS_SUCCESS)
    {
        ErrorString(Format(failure, unsigned(status), product.c_str()));
        return false;
    }
    // The parser writes back how many entries it filled. The smaller of the two counts is kept, so
    // the list can shrink but never grow past what was allocated.
    out.resize(std::min<size_t>(count, out.size()));
    return true;
}
} // namespace

// Resolves the key code of each of the first 20 buttons once, so that events need no name lookup.
// The number counts from 0 but the key names count from 1: number 0, button 3 looks up "joystick 1
// button 3".
JoystickState::JoystickState(int number) : number(number)
{
    for (int button = 0; button < 20; ++button)
    {
        const std::string name = Format("joystick %d button %d", number + 1, button);
        buttonKeyCodes[button] = name.empty() ? -1 : KeyNameToKeyCode(name);
    }
    buttonEvents.reserve(256);
}

bool IsJoystickCollection(USHORT usagePage, USHORT usage)
{
    return (usagePage == 1 && (usage == 4 || usage == 5)) || usagePage == 2;
}

// Open drops these collections without a word, while other collections that are no joystick are
// logged as unsupported. The test must therefore come before the one for joysticks.
bool IsIgnoredCollection(USHORT usagePage, USHORT usage)
{
    return (usagePage == 1 && usage == 0x80) || (usagePage == 12 && usage == 1);
}

// Turns one HID value into at most one descriptor; an unknown usage adds nothing. Kind 0 is an
// axis with a fixed index, kind 1 a slider and kind 2 a hat, the last two numbered in the order
// they are met. Open sorts by kind and index afterwards to hand out axis slots.
void ClassifyHIDValue(std::vector<JoystickAxisDescriptor>& descriptors, USHORT usagePage, USHORT usage,
                      uint16_t dataIndex, int32_t logicalMinimum, int32_t logicalMaximum)
{
    auto count = [&descriptors](uint16_t kind) {
        return uint16_t(std::count_if(descriptors.begin(), descriptors.end(),
                                      [kind](const JoystickAxisDescriptor& d) { return d.kind == kind; }));
    };
    // Axes and sliders read from 0 to the maximum's low 16 bits (a reported
    // maximum of -1 is a 16-bit axis of 0 to 65535).
    auto add = [&](uint16_t kind, uint16_t index) {
        // The device's logical minimum is dropped in favour of 0, so ParseReport scales from 0 to
        // the stored maximum.
        descriptors.push_back({kind, index, dataIndex, 0, int32_t(uint16_t(logicalMaximum))});
    };
    if (usagePage == 1 && usage >= 0x30 && usage <= 0x35)
        add(0, uint16_t(usage - 0x30));
    else if ((usagePage == 1 && usage >= 0x36 && usage <= 0x38) || (usagePage == 2 && usage == 0xBB))
    {
        if (count(1) < 2)
            add(1, count(1));
    }
    else if (usagePage == 1 && usage == 0x39)
    {
        // Only hats with exactly eight positions fit the direction table: 0 to 7 and 1 to 8 both
        // pass, 0 to 3 does not. The 64-bit sum keeps extreme limits from overflowing. A fifth hat
        // is ignored.
        if (int64_t(logicalMaximum) - int64_t(logicalMinimum) + 1 == 8 && count(2) < 4)
            descriptors.push_back({2, count(2), dataIndex, logicalMinimum, logicalMaximum});
    }
    else if (usagePage == 2 && usage == 0xBA)
        add(0, 2); // the rudder takes the place of Z
}

// Directions run clockwise in steps of 45 degrees from 0, which is (0, 1): 2 gives (1, 0) and 5
// gives (-0.707, -0.707). Anything outside 0 to 7, such as the -1 stored for a centred hat, gives
// (0, 0).
void HatDirectionToAxes(int direction, float* x, float* y)
{
    static const float kDiagonal = 0.70710677f;
    static const float kAxes[8][2] = {{0, 1},          {kDiagonal, kDiagonal},   {1, 0}, {kDiagonal, -kDiagonal},
                                      {0, -1},         {-kDiagonal, -kDiagonal}, {-1, 0}, {-kDiagonal, kDiagonal}};
    const bool known = direction >= 0 && direction < 8;
    *x = known ? kAxes[direction][0] : 0.0f;
    *y = known ? kAxes[direction][1] : 0.0f;
}

// --- XInput ------------------------------------------------------------------------------

bool LoadXInput()
{
    // Releases an earlier load first, so repeated calls do not pile up module references.
    UnloadXInput();
    HMODULE module = LoadLibraryA("xinput1_3.dll");
    if (!module)
    {
        PrintToLog("XInput1_3.dll not found.\n");
        return false;
    }
    FARPROC entry = GetProcAddress(module, "XInputGetState");
    if (!entry)
    {
        PrintToLog("XInput not found.\n");
        FreeLibrary(module);
        return false;
    }
    // Stored only once both the module and the entry are found; the failure paths above leave
    // s_XInput empty.
    s_XInput.module = module;
    s_XInput.getState = reinterpret_cast<XInputGetStateFunction>(entry);
    return true;
}

void UnloadXInput()
{
    // The pointer leads into the module, so it is cleared before the module can be unloaded.
    s_XInput.getState = nullptr;
    if (s_XInput.module)
        FreeLibrary(s_XInput.module);
    s_XInput.module = nullptr;
}

// Without the library it answers as an unplugged pad would, so callers need just one failure path.
DWORD CallXInputGetState(DWORD slot, XINPUT_STATE* state)
{
    return s_XInput.getState ? s_XInput.getState(slot, state) : DWORD(ERROR_DEVICE_NOT_CONNECTED);
}

// Windows puts IG_ in the device path of pads that XInput also serves. Only the all-upper and
// all-lower spellings are matched.
bool IsXInputDevicePath(const std::wstring& path)
{
    return path.find(L"IG_") != std::wstring::npos || path.find(L"ig_") != std::wstring::npos;
}

// Bit n of usedSlots marks slot n as taken: with 0b0101 only slots 1 and 3 are asked. The first
// free slot with a connected pad wins, since the HID path does not tell which slot belongs to the
// device. On false, *slot is not written.
bool FindFreeXInputSlot(uint32_t usedSlots, int* slot)
{
    if (!s_XInput.getState)
        return false;
    for (int user = 0; user < 4; ++user)
    {
        if (usedSlots & (1u << user))
            continue;
        XINPUT_STATE state = {};
        if (s_XInput.getState(DWORD(user), &state) == ERROR_SUCCESS)
        {
            *slot = user;
            return true;
        }
    }
    return false;
}

// --- HIDJoystick -------------------------------------------------------------------------

HIDJoystick::HIDJoystick(int number) : m_Number(number) {}

HIDJoystick::~HIDJoystick() { Close(); }

// Lets every failing step of Open release whatever was acquired so far and return false in one
// statement.
bool HIDJoystick::Fail()
{
    Close();
    return false;
}

// Starts one overlapped read into m_Report. Completing at once and ERROR_IO_PENDING both count as
// started, because Poll collects the result through GetOverlappedResult in either case. The buffer
// and m_Overlapped must stay put while the read is pending.
bool HIDJoystick::StartRead()
{
    m_Overlapped = OVERLAPPED {};
    m_Overlapped.hEvent = m_ReadEvent;
    if (ReadFile(m_Device, m_Report.data(), DWORD(m_Report.size()), nullptr, &m_Overlapped) ||
        GetLastError() == ERROR_IO_PENDING)
    {
        m_ReadPending = true;
        return true;
    }
    return false;
}

// Opens the device twice: first with a plain handle to query its capabilities and build the
// handler table, then with an overlapped handle for reading without blocking. On success a read is
// already pending; on failure the object is closed again.
bool HIDJoystick::Open(const std::wstring& path, uint32_t usedXInputSlots)
{
    Close();
    m_Path = path;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE device = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        // A device that denies access is passed over silently; other errors are reported.
        if (error != ERROR_ACCESS_DENIED)
            ErrorString(Format("<RI.Hid> Failed to create device file:\r\n %x %s", unsigned(error),
                               ErrorText(error).c_str()));
        return Fail();
    }
    // Stored only after the check, so m_Device never holds INVALID_HANDLE_VALUE, which Close would
    // take for an open handle.
    m_Device = device;
    if (!HidD_GetPreparsedData(m_Device, &m_Preparsed))
    {
        m_Preparsed = nullptr;
        ErrorString("<RI.Hid> Failed to get preparsed data.");
        return Fail();
    }
    // 512 bytes as the HID calls count them: 256 units.
    WCHAR product[256] = {};
    if (HidD_GetProductString(m_Device, product, 512))
    {
        product[255] = 0;
        WideToUtf8(product, m_ProductName);
    }
    HIDP_CAPS caps = {};
    const NTSTATUS capsStatus = HidP_GetCaps(m_Preparsed, &caps);
    if (capsStatus != HIDP_STATUS_SUCCESS)
    {
        ErrorString(Format("<RI.Hid> Failed to get device caps (0x%.8x) for %s.", unsigned(capsStatus),
                           m_ProductName.c_str()));
        return Fail();
    }
    if (IsIgnoredCollection(caps.UsagePage, caps.Usage))
        return Fail();
    if (!IsJoystickCollection(caps.UsagePage, caps.Usage))
    {
        LogString(Format("<RI.Hid> Device is not supported: %s (%.4d, 0x%.4x).", m_ProductName.c_str(),
                         int(caps.UsagePage), unsigned(caps.Usage)));
        return Fail();
    }
    // This length is the yardstick for later reports: Poll and ParseReport accept no other.
    m_Report.assign(caps.InputReportByteLength, 0);

    int buttons = 0;
    std::vector<HIDP_BUTTON_CAPS> buttonCaps;
    if (!ReadCaps(HidP_GetButtonCaps, caps.NumberInputButtonCaps, m_Preparsed, buttonCaps,
                  "<RI.Hid> Failed to get button caps (0x%.8x) for %s.", m_ProductName))
        return Fail();
    for (const HIDP_BUTTON_CAPS& button : buttonCaps)
    {
        // The index is an int although data indices have 16 bits: with a last index of 65535 a
        // 16-bit counter would wrap and never end the loop. Buttons are numbered consecutively
        // across ranges, so data indices 0-9 and 20-21 become buttons 0 to 11.
        const int first = button.IsRange ? button.Range.DataIndexMin : button.NotRange.DataIndex;
        const int last = button.IsRange ? button.Range.DataIndexMax : button.NotRange.DataIndex;
        for (int index = first; index <= last && buttons < kMaxButtons; ++index)
            m_Handlers[uint16_t(index)] = {kButtonHandler, buttons++, 0, 0};
    }
    // At least 20 entries, one for each key code in JoystickState: 12 buttons give 20 entries, 32
    // give 32. Both sets start equal, so the first report yields events only for buttons that are
    // down.
    m_Buttons.assign(size_t(std::max(buttons, 20)), false);
    m_PreviousButtons = m_Buttons;

    std::vector<JoystickAxisDescriptor> descriptors;
    std::vector<HIDP_VALUE_CAPS> valueCaps;
    if (!ReadCaps(HidP_GetValueCaps, caps.NumberInputValueCaps, m_Preparsed, valueCaps,
                  "<RI.Hid> Failed to get value caps (0x%.8x) for %s.", m_ProductName))
        return Fail();
    for (const HIDP_VALUE_CAPS& value : valueCaps)
    {
        if (!value.IsRange)
        {
            ClassifyHIDValue(descriptors, caps.UsagePage, value.NotRange.Usage, value.NotRange.DataIndex,
                             value.LogicalMin, value.LogicalMax);
            continue;
        }
        // The usage moves on with the data index but stops at the range's maximum. Usages 0x30 to
        // 0x31 over data indices 4 to 6 give 0x30, 0x31 and 0x31.
        int usage = value.Range.UsageMin;
        for (int index = value.Range.DataIndexMin; index <= value.Range.DataIndexMax; ++index)
        {
            ClassifyHIDValue(descriptors, caps.UsagePage, USHORT(usage), uint16_t(index), value.LogicalMin,
                             value.LogicalMax);
            if (usage < value.Range.UsageMax)
                ++usage;
        }
    }
    // Slot order thus depends on kind and index, not on the order in which the device lists its
    // values. Being stable, the sort keeps the listed order for equal keys, such as two values
    // that both claim axis index 2.
    std::stable_sort(descriptors.begin(), descriptors.end(),
                     [](const JoystickAxisDescriptor& a, const JoystickAxisDescriptor& b) {
                         return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
                     });
    // Slots are handed out without gaps, one per axis or slider and two per hat. Three axes, one
    // slider and one hat take slots 0-2, 3 and 4-5, the hat's x coming before its y.
    int slot = 0;
    for (const JoystickAxisDescriptor& d : descriptors)
    {
        if (d.kind == 2)
        {
            m_Handlers[d.dataIndex] = {kHatHandler, slot, d.logicalMinimum, d.logicalMaximum};
            m_Hats[uint16_t(slot)] = -1;
            m_PreviousHats[uint16_t(slot)] = -1;
            slot += 2;
        }
        else
            m_Handlers[d.dataIndex] = {kAxisHandler, slot++, d.logicalMinimum, d.logicalMaximum};
    }

    // The longest list HidP_GetData can return for an input report; m_DataList is allocated once
    // here and reused for each report.
    const ULONG dataLength = HidP_MaxDataListLength(HidP_Input, m_Preparsed);
    if (dataLength == 0)
    {
        ErrorString("<RI.Hid> Failed to get maximum data list length.");
        return Fail();
    }
    m_DataList.assign(dataLength, HIDP_DATA {});

    m_State = std::make_shared<JoystickState>(m_Number);
    int xinputSlot = 0;
    if (IsXInputDevicePath(path) && FindFreeXInputSlot(usedXInputSlots, &xinputSlot))
    {
        m_State->xinput = 1;
        m_State->xinputSlot = xinputSlot;
    }

    // The plain handle has to go because overlapped mode is fixed when a handle is created. The
    // preparsed data stays valid without it.
    CloseHandle(m_Device);
    m_Device = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_Device == INVALID_HANDLE_VALUE)
    {
        // Close tests for null only, so the invalid value must not stay in the member.
        m_Device = nullptr;
        ErrorString(Format("<RI.Hid> Failed to open asynchronous device handle:\r\n%s", ErrorText(GetLastError()).c_str()));
        return Fail();
    }
    m_ReadEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_ReadEvent)
    {
        ErrorString(Format("<RI.Hid> Failed to create input event for %s:\r\n%s", m_ProductName.c_str(),
                           ErrorText(GetLastError()).c_str()));
        return Fail();
    }
    if (StartRead())
        return true;
    ErrorString(Format("<RI.Hid> Failed to start reading input report for %s:\r\n%s", m_ProductName.c_str(),
                       ErrorText(GetLastError()).c_str()));
    return Fail();
}

// Works from any partly opened state and may be called repeatedly, since each resource is tested
// and then nulled. The read is cancelled while the device handle still exists. Dropping m_State
// releases only this object's share; other holders keep theirs.
void HIDJoystick::Close()
{
    if (m_Device)
        CancelIo(m_Device);
    m_ReadPending = false;
    if (m_ReadEvent)
        CloseHandle(m_ReadEvent);
    m_ReadEvent = nullptr;
    m_Overlapped = OVERLAPPED {};
    m_Buttons.clear();
    m_PreviousButtons.clear();
    m_Hats.clear();
    m_PreviousHats.clear();
    m_State.reset();
    m_ProductName.clear();
    m_Handlers.clear();
    m_DataList.clear();
    if (m_Preparsed)
        HidD_FreePreparsedData(m_Preparsed);
    m_Preparsed = nullptr;
    if (m_Device)
        CloseHandle(m_Device);
    m_Device = nullptr;
}

// Drains the finished reports without waiting and leaves a new read pending. It returns false only
// when a new read cannot be started. After a disconnect the object is closed, so the next call
// returns true at once; after other errors the device stays open and the next call tries again.
bool HIDJoystick::Poll()
{
    if (!m_Device)
        return true;
    // The limit keeps a device that delivers reports faster than they are parsed from holding up
    // the caller; the rest waits for the next call.
    for (int pass = 0; pass < 1000; ++pass)
    {
        DWORD transferred = 0;
        if (m_ReadPending)
        {
            if (!GetOverlappedResult(m_Device, &m_Overlapped, &transferred, FALSE))
            {
                const DWORD error = GetLastError();
                // The read is still running, so it stays pending and its buffer is left alone.
                if (error == ERROR_IO_INCOMPLETE)
                    return true;
                if (error != ERROR_DEVICE_NOT_CONNECTED)
                    ErrorString(Format("<RI.Hid> Failed to read input report:\r\n%s", ErrorText(error).c_str()));
            }
            m_ReadPending = false;
        }
        // Parsing comes before the next ReadFile because both use m_Report. Reports of a different
        // length are skipped.
        if (transferred == m_Report.size())
            ParseReport(m_Report.data(), m_Report.size());
        m_Overlapped = OVERLAPPED {};
        m_Overlapped.hEvent = m_ReadEvent;
        if (ReadFile(m_Device, m_Report.data(), DWORD(m_Report.size()), nullptr, &m_Overlapped))
        {
            // Even a read that finished at once is marked pending, so the next pass fetches its
            // byte count and parses it.
            m_ReadPending = true;
            continue;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING)
        {
            m_ReadPending = true;
            return true;
        }
        if (error == ERROR_DEVICE_NOT_CONNECTED)
        {
            // Copied first, because Close clears m_ProductName and the warning still needs it.
            const std::string name = m_ProductName;
            Close();
            WarningString(Format("Joystick disconnected (\"%s\").", name.c_str()));
            return false;
        }
        ErrorString(Format("<RI.Hid> Failed to start reading input report:\r\n%s", ErrorText(error).c_str()));
        return false;
    }
    return true;
}

// Turns one report into axis values and button events in m_State. The button and hat states are
// changed only after the parser has succeeded, so a rejected report leaves them as they were.
bool HIDJoystick::ParseReport(const uint8_t* report, size_t length)
{
    if (!m_Preparsed || !m_State || !report || length != m_Report.size())
        return false;
    ULONG count = ULONG(m_DataList.size());
    // The parser reads the report only; its signature is the system's.
    const NTSTATUS status = HidP_GetData(HidP_Input, m_DataList.data(), &count, m_Preparsed,
                                         reinterpret_cast<char*>(const_cast<uint8_t*>(report)), ULONG(length));
    if (status != HIDP_STATUS_SUCCESS)
    {
        ErrorString(Format("<RI.Hid> Failed to get report data (0x%.8x).", unsigned(status)));
        return false;
    }
    count = std::min<ULONG>(count, ULONG(m_DataList.size()));
    JoystickState& state = *m_State;
    m_PreviousButtons = m_Buttons;
    // HidP_GetData lists only the buttons that are on, so all are taken as released first. Hats
    // likewise fall back to centred unless the report names them.
    std::fill(m_Buttons.begin(), m_Buttons.end(), false);
    for (auto& [slot, value] : m_Hats)
    {
        m_PreviousHats[slot] = value;
        value = -1;
    }
    for (ULONG i = 0; i < count; ++i)
    {
        const HIDP_DATA& item = m_DataList[i];
        auto found = m_Handlers.find(item.DataIndex);
        if (found == m_Handlers.end())
            continue;
        const Handler& handler = found->second;
        switch (handler.kind)
        {
        case kAxisHandler:
        {
            // An axis whose range is empty cannot be scaled: it is not read.
            const int64_t range = int64_t(handler.maximum) - int64_t(handler.minimum);
            if (handler.slot >= 0 && handler.slot < 20 && range != 0)
            {
                // Maps the range to -1 to 1 in 64 bits, so doubling a 32-bit value cannot
                // overflow. With 0 to 255, raw 0 gives -255/255 = -1, raw 255 gives 1 and raw 128
                // gives 1/255, about 0.004.
                const int64_t numerator = 2 * (int64_t(item.RawValue) - int64_t(handler.minimum)) - range;
                state.axes[handler.slot] = float(double(numerator) / double(range));
            }
            break;
        }
        case kHatHandler:
        {
            auto hat = m_Hats.find(uint16_t(handler.slot));
            // Counted from the hat's own minimum: on a hat of 1 to 8, raw 3 becomes direction 2,
            // which is (1, 0).
            if (hat != m_Hats.end())
                hat->second = int(int64_t(item.RawValue) - int64_t(handler.minimum));
            break;
        }
        case kButtonHandler:
            if (handler.slot >= 0 && size_t(handler.slot) < m_Buttons.size())
                m_Buttons[size_t(handler.slot)] = item.On != 0;
            break;
        }
    }
    // The triggers come from XInput and replace whatever the report put in slots 8 and 9. They run
    // from 0 to 1, not from -1: a half-pressed 128 gives about 0.5. If the pad does not answer,
    // both read 0.
    if (state.xinput == 1)
    {
        XINPUT_STATE pad = {};
        if (CallXInputGetState(DWORD(state.xinputSlot), &pad) == ERROR_SUCCESS)
        {
            state.axes[8] = float(pad.Gamepad.bLeftTrigger) / 255.0f;
            state.axes[9] = float(pad.Gamepad.bRightTrigger) / 255.0f;
        }
        else
            state.axes[8] = state.axes[9] = 0.0f;
    }
    // Only changes become events, in rising button order; a button held over several reports adds
    // one event, not one per report.
    for (size_t button = 0; button < m_Buttons.size(); ++button)
        if (m_Buttons[button] != m_PreviousButtons[button])
            state.buttonEvents.push_back({int(button), bool(m_Buttons[button])});
    for (const auto& [slot, value] : m_Hats)
    {
        // An unchanged hat keeps the axis values written earlier. A change back to -1 passes here
        // too and sets both axes to 0.
        if (value == m_PreviousHats[slot])
            continue;
        float x, y;
        HatDirectionToAxes(value, &x, &y);
        if (slot < 20)
            state.axes[slot] = x;
        if (slot + 1 < 20)
            state.axes[slot + 1] = y;
    }
    return true;
}

// Sets the current and previous states to released and centred alike. A button still held
// therefore counts as newly pressed in the next report, and one let go in between yields no
// release event. The axis values and the events already in m_State are not touched.
void HIDJoystick::ForgetInputState()
{
    if (!m_Device)
        return;
    std::fill(m_Buttons.begin(), m_Buttons.end(), false);
    std::fill(m_PreviousButtons.begin(), m_PreviousButtons.end(), false);
    for (auto& [slot, value] : m_Hats)
        value = -1;
    for (auto& [slot, value] : m_PreviousHats)
        value = -1;
}
