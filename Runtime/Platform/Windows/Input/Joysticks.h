#pragma once

// Joysticks and game pads read as HID devices, and the XInput triggers.
//
// Each device is opened by its interface path, its report layout learnt
// from the HID capabilities, and its input reports read with overlapped
// reads collected once per frame (Poll). Reports become up to 20 buttons
// (as button events) and 20 axes of the device's JoystickState, which the
// raw input manager hands to the input manager every frame. Controllers that
// also answer to XInput read their two triggers from XInput as axes 8 and 9.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/Hid.h"

// What a joystick number has: its 20 axes, the button events since the last
// frame and the key codes of its own buttons ("joystick N button B", 0 for
// numbers without names, -1 when the name could not be made). Shared by the
// device and the raw input manager, which keeps it after the device left.
struct JoystickButtonEvent
{
    int button;
    bool down;
};
struct JoystickState
{
    int number = 0;
    int xinput = 0;     // 1: the triggers come from XInput
    int xinputSlot = 0; // the XInput user index when xinput is 1
    int buttonKeyCodes[20];
    std::vector<JoystickButtonEvent> buttonEvents;
    float axes[20] = {};
    explicit JoystickState(int number = 0);
};

// The top-level collections read as joysticks, and those never opened.
bool IsJoystickCollection(USHORT usagePage, USHORT usage);
bool IsIgnoredCollection(USHORT usagePage, USHORT usage);

// One classified HID value: kind 0 axis, 1 slider, 2 hat; index within its kind.
struct JoystickAxisDescriptor
{
    uint16_t kind;
    uint16_t index;
    uint16_t dataIndex;
    int32_t logicalMinimum;
    int32_t logicalMaximum;
};
// Appends at most one descriptor for the value.
void ClassifyHIDValue(std::vector<JoystickAxisDescriptor>& descriptors, USHORT usagePage, USHORT usage,
                      uint16_t dataIndex, int32_t logicalMinimum, int32_t logicalMaximum);

// The axis values of a hat direction (the hat's value minus its logical
// minimum); (0, 0) for centred and every value outside 0 to 7.
void HatDirectionToAxes(int direction, float* x, float* y);

// XInput, loaded at run time; without it joysticks read no separate triggers.
bool LoadXInput();
void UnloadXInput();
// ERROR_DEVICE_NOT_CONNECTED when XInput is not loaded.
DWORD CallXInputGetState(DWORD slot, XINPUT_STATE* state);
bool IsXInputDevicePath(const std::wstring& path);
// The first connected user index not in the used-slot mask (bit s: slot s).
bool FindFreeXInputSlot(uint32_t usedSlots, int* slot);

class HIDJoystick
{
public:
    explicit HIDJoystick(int number);
    ~HIDJoystick();
    HIDJoystick(const HIDJoystick&) = delete;
    HIDJoystick& operator=(const HIDJoystick&) = delete;

    bool Open(const std::wstring& path, uint32_t usedXInputSlots);
    void Close();
    // Collects the reads that completed; false when the device failed or left.
    bool Poll();
    bool ParseReport(const uint8_t* report, size_t length);
    // Held buttons and hats forgotten (focus lost), so they are reported
    // again as changes afterwards.
    void ForgetInputState();

    bool IsOpen() const { return m_Device != nullptr; }
    int GetNumber() const { return m_Number; }
    const std::wstring& GetPath() const { return m_Path; }
    const std::string& GetProductName() const { return m_ProductName; }
    const std::shared_ptr<JoystickState>& GetState() const { return m_State; }

private:
    enum HandlerKind
    {
        kButtonHandler,
        kAxisHandler,
        kHatHandler
    };
    struct Handler
    {
        HandlerKind kind;
        int slot; // axis slot, first hat slot or button number
        int32_t minimum, maximum;
    };
    bool Fail();
    bool StartRead();

    int m_Number;
    HANDLE m_Device = nullptr;
    PHIDP_PREPARSED_DATA m_Preparsed = nullptr;
    std::wstring m_Path;
    std::string m_ProductName;
    std::vector<uint8_t> m_Report;
    HANDLE m_ReadEvent = nullptr;
    OVERLAPPED m_Overlapped = {};
    std::map<uint16_t, Handler> m_Handlers;
    std::vector<HIDP_DATA> m_DataList;
    std::vector<bool> m_Buttons, m_PreviousButtons;
    std::map<uint16_t, int> m_Hats, m_PreviousHats;
    std::shared_ptr<JoystickState> m_State;
    bool m_ReadPending = false;
};
