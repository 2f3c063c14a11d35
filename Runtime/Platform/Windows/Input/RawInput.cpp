// The raw input layer.
//
// Relative raw mouse units are halved into the input manager's delta, y
// growing upwards; one wheel notch counts 1 whatever the driver's step.
// Keys pressed between two frames wait in arrival order and reach the input
// manager in UpdateInput, so a press and release between two frames still
// reads as pressed (and released) in the next frame.

#include "Runtime/Platform/Windows/Input/RawInput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <utility>

#include "PlatformLayers/Windows/Hid.h"
#include "PlatformLayers/Windows/RawInput.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
// State of the layer outside the manager. It is one object so that assigning a default one resets
// every field together.
struct InputLayerState
{
    std::unique_ptr<RawInputManager> manager;
    HDEVNOTIFY deviceNotification = nullptr;
    HWND captureWindow = nullptr;
    int captureCount = 0;
    UINT savedMouseTrails = 0;
    // First half of a surrogate pair, kept until the next unit arrives; 0 when none is waiting.
    uint16_t pendingHighSurrogate = 0;
};
InputLayerState s_Input;

// The notification handle has to be unregistered by hand, because overwriting the state would
// merely forget it.
void ResetInputLayer()
{
    if (s_Input.deviceNotification)
        UnregisterDeviceNotification(s_Input.deviceNotification);
    s_Input.manager.reset();
    s_Input = InputLayerState();
}
// The variable exists so that the registration runs during static initialisation.
const bool s_InputLayerResetRegistered = RegisterStateReset(ResetInputLayer, kStateResetSubsystems);

// Windows virtual keys to engine key codes, indexed directly. Entries not set stay 0, which means
// no key.
struct VirtualKeyTable
{
    int codes[256] = {};
    VirtualKeyTable()
    {
        // Fills consecutive virtual keys from first on, so the order of the values matters: in the
        // list at 0x20, space gives 32 and the next key, 0x21 (page up), gives 280.
        auto set = [this](int first, std::initializer_list<int> values) {
            for (int value : values)
                codes[first++] = value;
        };
        set(0x08, {8, 9});
        codes[0x0D] = 13;
        // OnKeyMessage handles Ctrl and Return itself, as it can tell their two keys apart; these
        // entries serve direct calls of VirtualKeyToKeyCode. The generic Shift (0x10) and Alt
        // (0x12) have no entry and give 0.
        codes[0x11] = 306;
        set(0x13, {19, 301});
        codes[0x1B] = 27;
        set(0x20, {32, 280, 281, 279, 278, 276, 273, 275, 274});
        set(0x2C, {317, 277, 127});
        for (int digit = 0; digit < 10; ++digit)
            codes[0x30 + digit] = 48 + digit;
        for (int letter = 0; letter < 26; ++letter)
            codes[0x41 + letter] = 97 + letter;
        set(0x5B, {310, 309, 319});
        for (int digit = 0; digit < 10; ++digit)
            codes[0x60 + digit] = 256 + digit;
        set(0x6A, {268, 270});
        set(0x6D, {269, 266, 267});
        for (int key = 0; key < 15; ++key)
            codes[0x70 + key] = 282 + key;
        set(0x90, {300, 302});
        set(0xA0, {304, 303, 306, 305, 308, 307});
        set(0xBA, {59, 61, 44, 45, 46, 47, 96});
        set(0xDB, {91, 92, 93, 39, 96});
        // The extra key of 102-key keyboards shares the backslash code with 0xDC.
        codes[0xE2] = 92;
    }
};

const VirtualKeyTable& VirtualKeys()
{
    // Built on the first call, so it does not depend on the order of static initialisation.
    static const VirtualKeyTable s_Table;
    return s_Table;
}

std::string LastErrorText() { return WinErrorToString(int(GetLastError())); }

// The format takes one %s for the error text. Call it straight after the failed function, since
// another Windows call in between may replace the last error.
void ReportError(const char* format)
{
    ErrorString(Format(format, LastErrorText().c_str()));
}

// The top bit is the key's state at this moment, not its state when the message being handled was
// posted.
bool AsyncHeld(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

// A code point as UTF-8 (WCHAR is a whole code point here).
void AppendUtf8(std::string& text, uint32_t c)
{
    const wchar_t wide[2] = {wchar_t(c), 0};
    std::string utf8;
    WideToUtf8(wide, utf8);
    text += utf8;
}

// A typed character of the window messages (WCHAR here is a full code
// point; UTF-16 sources hand their units one by one).
void AppendTypedCharacter(uint32_t c)
{
    // Values up to 0xFFFF may be halves of a surrogate pair and go through the pairing code;
    // larger ones are already whole characters.
    if (c <= 0xFFFF)
    {
        AppendUtf16UnitToInputString(uint16_t(c));
        return;
    }
    InputManager* input = GetInputManager();
    if (input && c <= 0x10FFFF)
        AppendUtf8(input->GetInputStringInternal(), c);
}

// Turns off mouse trails while full screen (they smear a full-screen game),
// and restores them when going windowed.
void ApplyMouseTrailsRule(bool fullScreen)
{
    if (fullScreen)
    {
        const DWORD version = GetVersion();
        // Major version times ten plus the minor one, so 5.1 gives 51. Versions below that are
        // left alone.
        const int number = (version & 0x80000000u) ? 0 : int(version & 0xFF) * 10 + int((version >> 8) & 0xFF) % 10;
        if (number < 51)
            return;
        s_Input.savedMouseTrails = 0;
        UINT trails = 0;
        // Windows treats 0 and 1 both as trails switched off, so only larger values need saving
        // and restoring.
        if (SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0) && trails > 1)
        {
            s_Input.savedMouseTrails = trails;
            SystemParametersInfoW(SPI_SETMOUSETRAILS, 0, nullptr, 0);
        }
    }
    else if (s_Input.savedMouseTrails != 0)
    {
        SystemParametersInfoW(SPI_SETMOUSETRAILS, s_Input.savedMouseTrails, nullptr, 0);
        // Cleared so that a second switch to windowed mode does not write the setting again.
        s_Input.savedMouseTrails = 0;
    }
}
} // namespace

// Values outside the table give 0 instead of reading past its ends.
int VirtualKeyToKeyCode(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < 256 ? VirtualKeys().codes[virtualKey] : 0;
}

// --- RawInputManager ----------------------------------------------------------------

RawInputManager::RawInputManager()
{
    // Resolves the codes for a button on any joystick once, so Update needs no name lookups.
    // Button 5 gives 335.
    for (int button = 0; button < 20; ++button)
    {
        const std::string name = Format("joystick button %d", button);
        m_JoystickButtonKeyCodes[button] = name.empty() ? -1 : KeyNameToKeyCode(name);
    }
}

RawInputManager::~RawInputManager()
{
    Shutdown();
}

// Asks for raw input from mice (usage page 1, usage 2) and sends it to the window. RIDEV_INPUTSINK
// delivers it even when the window is not in the foreground, and requires a target window.
// Registering again moves the delivery to the new window.
bool RawInputManager::RegisterRawMouse(HWND window)
{
    RAWINPUTDEVICE mouse = {};
    mouse.usUsagePage = 1;
    mouse.usUsage = 2;
    mouse.dwFlags = RIDEV_INPUTSINK;
    mouse.hwndTarget = window;
    return RegisterRawInputDevices(&mouse, 1, sizeof(mouse)) != FALSE;
}

// Starts from an empty state, so it can be called again. Each failure path reports its error
// before calling Shutdown, whose own calls could change the last error.
bool RawInputManager::Init(HWND window)
{
    Shutdown();
    m_Window = window;
    UINT count = 0;
    // With a null buffer the call only fills in the number of devices.
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) == UINT(-1))
    {
        ReportError("<RI> Failed to get device count:\r\n%s");
        Shutdown();
        return false;
    }
    // The result is ignored because joysticks work without XInput. It is loaded ahead of the
    // joysticks, whose opening is given the XInput slots already in use.
    LoadXInput();
    std::vector<RAWINPUTDEVICELIST> devices(count);
    // A device plugged in between the two calls makes the buffer too small, so the list is fetched
    // again with the size just reported. With no devices the loop is skipped.
    while (!devices.empty())
    {
        UINT listed = UINT(devices.size());
        const UINT result = GetRawInputDeviceList(devices.data(), &listed, sizeof(RAWINPUTDEVICELIST));
        if (result != UINT(-1))
        {
            // Fewer devices than expected may have been written; the unused entries at the end are
            // cut off.
            devices.resize(result);
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        {
            ReportError("<RI> Failed to get devices:\r\n%s");
            Shutdown();
            return false;
        }
        devices.resize(listed);
    }
    AddRawInputJoysticks(devices);
    if (!RegisterRawMouse(window))
    {
        ReportError("<RI> Failed to register devices:\r\n%s");
        Shutdown();
        return false;
    }
    PrintToLog("<RI> Input initialized.\r\n");
    return true;
}

// Devices are closed before XInput is unloaded and before the list that owns them is emptied. Also
// runs from the destructor and at the start of Init, so it must cope with an empty manager.
void RawInputManager::Shutdown()
{
    for (const std::shared_ptr<HIDJoystick>& joystick : m_Joysticks)
        joystick->Close();
    UnloadXInput();
    m_JoystickStates.clear();
    m_Joysticks.clear();
    m_Window = nullptr;
}

void RawInputManager::GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    // Plain pointers are enough here because m_Joysticks keeps the devices alive for the whole
    // call. Joysticks that left are skipped, so a position in the result is not a joystick number:
    // with 0 and 2 open, the second name belongs to 2.
    std::vector<const HIDJoystick*> open;
    for (const std::shared_ptr<HIDJoystick>& joystick : m_Joysticks)
        if (joystick->IsOpen())
            open.push_back(joystick.get());
    std::stable_sort(open.begin(), open.end(),
                     [](const HIDJoystick* a, const HIDJoystick* b) { return a->GetNumber() < b->GetNumber(); });
    for (const HIDJoystick* joystick : open)
        names.push_back(joystick->GetProductName());
}

// Gaining focus drops the motion gathered so far. Losing it also releases everything held, because
// the key-up messages will go to another window and keys would otherwise stay down.
void RawInputManager::SetActive(bool active)
{
    if (active)
    {
        m_Active = true;
        m_MouseX = m_MouseY = m_Wheel = 0.0f;
        return;
    }
    for (const std::shared_ptr<HIDJoystick>& joystick : m_Joysticks)
        joystick->ForgetInputState();
    m_Active = false;
    m_MouseX = m_MouseY = m_Wheel = 0.0f;
    // Presses still waiting would otherwise be applied after focus returns.
    m_PendingKeys.clear();
    InputManager* input = GetInputManager();
    if (!input)
        return;
    input->SetMouseDelta(Vector3f(0.0f, 0.0f, 0.0f));
    // The mouse buttons, 323 to 329; the next loop releases the codes below them.
    for (int code = kMouseButtonKeyCode; code < kMouseButtonKeyCode + kMouseButtonCount; ++code)
        input->SetKeyState(code, false);
    for (int code = 0; code < kMouseButtonKeyCode; ++code)
        input->SetKeyState(code, false);
    for (auto& [number, state] : m_JoystickStates)
    {
        // Zeroed in the shared state and in the input manager alike, as Update hands over no axes
        // while inactive.
        std::fill(std::begin(state->axes), std::end(state->axes), 0.0f);
        state->buttonEvents.clear();
        for (int axis = 0; axis < 20; ++axis)
            input->SetJoystickPosition(number + 1, axis, 0.0f);
        for (int button = 0; button < 20; ++button)
        {
            input->SetKeyState(m_JoystickButtonKeyCodes[button], false);
            input->SetKeyState(state->buttonKeyCodes[button], false);
        }
    }
}

bool RawInputManager::Rebind(bool flag, HWND window)
{
    (void)flag;
    // Set before the registration, so cursor positions are measured against the new window even if
    // the registration fails. Joysticks are not tied to a window and stay as they are.
    m_Window = window;
    if (RegisterRawMouse(window))
        return true;
    ReportError("<RI> Failed to register devices:\r\n%s");
    return false;
}

// Runs once per frame: refreshes the cursor, polls the joysticks, hands over what was gathered and
// clears it. With discard set the devices are still polled, but the result is thrown away.
bool RawInputManager::Update(bool discard)
{
    InputManager* input = GetInputManager();
    if (!discard && input)
    {
        POINT cursor;
        if (GetCursorPos(&cursor))
        {
            Vector2f position;
            if (GetInputPositionOfScreenPoint(m_Window, cursor, &position))
                input->SetMousePosition(position);
        }
        else if (GetLastError() != ERROR_ACCESS_DENIED)
            ReportError("<I> Failed to get cursor position:\r\n%s");
    }
    // The cursor position above is refreshed without focus too; everything below needs focus.
    if (!m_Active)
        return true;
    // A failed poll leaves before the clearing at the end, so mouse motion and keys gathered so
    // far wait for the next update that gets through.
    if (!PollDevices())
        return false;
    if (!discard && input)
    {
        // Raw y grows downwards, hence the sign: 10 units right and 4 down become (5, -2). The
        // wheel is already in notches and is not scaled.
        input->SetMouseDelta(Vector3f(m_MouseX * 0.5f, m_MouseY * -0.5f, m_Wheel));
        // GetEatKeyPressOnTextFieldFocus also answers true while the GUI shows a modal window.
        const bool eatKeys = input->GetTextFieldInput() && input->GetEatKeyPressOnTextFieldFocus();
        // Keys typed into a text field are dropped, not postponed, as the list is emptied below
        // either way. Joystick input is not affected.
        if (!eatKeys)
            for (const PendingKey& key : m_PendingKeys)
                input->SetKeyState(key.code, key.down);
        for (auto& [number, state] : m_JoystickStates)
        {
            // The input manager's joystick index is one above the number here; index 0 is not
            // written by this loop.
            for (int axis = 0; axis < 20; ++axis)
                input->SetJoystickPosition(number + 1, axis, state->axes[axis]);
            for (const JoystickButtonEvent& event : state->buttonEvents)
            {
                // The event indexes two arrays of 20 codes, so other button numbers must not get
                // through.
                if (event.button < 0 || event.button >= 20)
                    continue;
                // Each event sets two codes, the one for any joystick and the joystick's own. A
                // code of -1 has no key to set.
                if (m_JoystickButtonKeyCodes[event.button] != -1)
                    input->SetKeyState(m_JoystickButtonKeyCodes[event.button], event.down);
                if (state->buttonKeyCodes[event.button] != -1)
                    input->SetKeyState(state->buttonKeyCodes[event.button], event.down);
            }
        }
    }
    // Also reached when discarding, which is how RebindInput and ResetInputAxes get rid of waiting
    // input.
    m_MouseX = m_MouseY = m_Wheel = 0.0f;
    m_PendingKeys.clear();
    for (auto& [number, state] : m_JoystickStates)
        state->buttonEvents.clear();
    return true;
}

// Queues key changes for the next Update instead of applying them at once. The message bits
// separate left from right keys: releasing the right Ctrl sends bits 31 and 24 set, which gives
// code 305 with down false.
LRESULT RawInputManager::OnKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message;
    const uint32_t bits = uint32_t(lParam);
    // Bit 31 is the transition state: 0 for a press, 1 for a release.
    const bool down = (bits & 0x80000000u) == 0;
    const bool extended = (bits & (1u << 24)) != 0;
    switch (wParam)
    {
    // The Enter key of the numeric keypad is the extended one and has its own code, 271.
    case VK_RETURN: AddKey(extended ? 271 : 13, down); break;
    case VK_SHIFT:
        // Both sides' current state: releasing one shift keeps the other held.
        AddKey(304, AsyncHeld(VK_LSHIFT));
        AddKey(303, AsyncHeld(VK_RSHIFT));
        break;
    case VK_CONTROL:
        if (extended)
            AddKey(305, down);
        else
        {
            // Bit 29 tells that Alt is held. On layouts with AltGr, Windows sends a left Ctrl
            // along with the right Alt, so code 313 follows this message too.
            if (bits & (1u << 29))
                AddKey(313, down);
            AddKey(306, down);
        }
        break;
    case VK_MENU:
        if (extended)
        {
            // The right Alt key counts both as alt gr (313) and as right alt (307).
            AddKey(313, down);
            AddKey(307, down);
        }
        else
            AddKey(308, down);
        break;
    default:
    {
        const int code = wParam < 256 ? VirtualKeyToKeyCode(int(wParam)) : 0;
        // Keys without an engine code are not queued.
        if (code != 0)
            AddKey(code, down);
        break;
    }
    }
    return 0;
}

// Adds the motion and wheel steps of one mouse record to the totals that Update hands over.
// Several records can arrive in a frame, so the values are summed.
LRESULT RawInputManager::OnRawInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message, (void)wParam;
    // RAWINPUT needs 8-byte alignment on 64-bit Windows. The stack buffer spares an allocation for
    // ordinary records.
    alignas(8) unsigned char stackBuffer[1024];
    void* buffer = stackBuffer;
    void* heapBuffer = nullptr;
    UINT size = sizeof(stackBuffer);
    const HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(lParam);
    UINT result = UINT(-1);
    // Moves to a heap buffer when the record does not fit. The limit keeps a call that goes on
    // failing from looping for ever.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        result = GetRawInputData(handle, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER));
        if (result != UINT(-1) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        // The previous attempt's buffer is freed first, so at most one is alive, and nothing is
        // left to free if the allocation fails.
        std::free(heapBuffer);
        heapBuffer = std::malloc(size);
        if (!heapBuffer)
        {
            ErrorString("<RI> Out of memory.");
            return 0;
        }
        buffer = heapBuffer;
    }
    if (result == UINT(-1))
        ReportError("<RI> Failed to get input data:\r\n%s");
    else if (result >= sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE))
    {
        const RAWINPUT* record = static_cast<const RAWINPUT*>(buffer);
        if (record->header.dwType == RIM_TYPEMOUSE)
        {
            const RAWMOUSE& mouse = record->data.mouse;
            // The relative flag is the value 0, so this is an exact comparison: records with
            // absolute coordinates, as from tablets or remote sessions, add no motion.
            if (mouse.usFlags == MOUSE_MOVE_RELATIVE)
            {
                m_MouseX += float(mouse.lLastX);
                m_MouseY += float(mouse.lLastY);
            }
            if (mouse.usButtonFlags & RI_MOUSE_WHEEL)
            {
                // The field is unsigned but holds a signed step, so the cast is needed to see
                // backward turns. A step of 120 adds 1, one of -120 adds -1, and -1, 0 and 1 are
                // added as they are.
                const short w = short(mouse.usButtonData);
                m_Wheel += w > 1 ? 1.0f : w < -1 ? -1.0f : float(w);
            }
        }
    }
    std::free(heapBuffer);
    return 0;
}

namespace
{
// At most 1024 units; the "\??" form of a path becomes the "\\?" form.
std::wstring CanonicalDevicePath(const std::wstring& path)
{
    std::wstring canonical = path.substr(0, std::min<size_t>(path.size(), 1023));
    if (canonical.size() >= 3 && canonical.compare(0, 3, L"\\??") == 0)
        canonical[1] = L'\\';
    return canonical;
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    // The sizes are compared first because std::equal would read past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return towlower(x) == towlower(y); });
}
} // namespace

void RawInputManager::AddRawInputJoysticks(const std::vector<RAWINPUTDEVICELIST>& devices)
{
    for (const RAWINPUTDEVICELIST& device : devices)
    {
        if (device.dwType != RIM_TYPEHID)
            continue;
        RID_DEVICE_INFO info = {};
        // Windows requires the structure's size to be filled in before the call.
        info.cbSize = sizeof(info);
        UINT size = sizeof(info);
        // A device that cannot be queried is skipped with a warning; the others are still added.
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_DEVICEINFO, &info, &size) == UINT(-1))
        {
            WarningString(Format("<RI> Failed to get device info:\r\n%s", LastErrorText().c_str()));
            continue;
        }
        if (!IsJoystickCollection(info.hid.usUsagePage, info.hid.usUsage))
            continue;
        WCHAR name[1024] = {};
        // Counted in characters, not bytes, for the device name.
        UINT units = 1024;
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_DEVICENAME, name, &units) == UINT(-1))
        {
            WarningString(Format("<RI> Failed to get device name:\r\n%s", LastErrorText().c_str()));
            continue;
        }
        name[1023] = 0;
        AddJoystick(name, false);
    }
}

// Builds a mask with one bit per slot: slots 0 and 2 in use give 5.
uint32_t RawInputManager::UsedXInputSlots() const
{
    uint32_t used = 0;
    for (const auto& entry : m_JoystickStates)
    {
        const auto& state = entry.second;
        if (!state || state->xinput != 1 || state->xinputSlot < 0 || state->xinputSlot > 3)
            continue;
        // The slot of a joystick that left is free again.
        const auto number = entry.first;
        // The state of a joystick that left stays in the map, so whether it still holds its slot
        // is read from the device itself.
        const bool closed = std::any_of(m_Joysticks.begin(), m_Joysticks.end(), [&](const auto& joystick) {
            return joystick->GetNumber() == number && !joystick->IsOpen();
        });
        if (!closed)
            used |= 1u << state->xinputSlot;
    }
    return used;
}

// Opens a device and gives it a number. An arrival with a known path reopens the existing
// joystick, which thereby keeps its number.
void RawInputManager::AddJoystick(const std::wstring& devicePath, bool notify)
{
    const std::wstring path = CanonicalDevicePath(devicePath);
    const uint32_t used = UsedXInputSlots();
    if (notify)
        for (const std::shared_ptr<HIDJoystick>& joystick : m_Joysticks)
            if (SamePathIgnoringCase(joystick->GetPath(), path))
            {
                // If reopening fails, the function ends here instead of registering the same path
                // under a second number.
                if (!joystick->Open(path, used))
                    return;
                m_JoystickStates[joystick->GetNumber()] = joystick->GetState();
                LogString(Format("Joystick reconnected (\"%s\").", joystick->GetProductName().c_str()));
                return;
            }
    auto joystick = std::make_shared<HIDJoystick>(m_NextJoystickNumber);
    if (!joystick->Open(path, used))
        return;
    m_Joysticks.push_back(joystick);
    m_JoystickStates[joystick->GetNumber()] = joystick->GetState();
    // Advanced only after a successful open, so devices that fail to open use up no numbers.
    ++m_NextJoystickNumber;
    if (notify)
        LogString(Format("Joystick connected (\"%s\").", joystick->GetProductName().c_str()));
}

// A joystick that leaves is closed but stays in the list, so that AddJoystick can find it by path
// when it returns.
int RawInputManager::OnDeviceChange(const std::wstring& devicePath, bool arrived)
{
    if (arrived)
    {
        AddJoystick(devicePath, true);
        return 1;
    }
    const std::wstring path = CanonicalDevicePath(devicePath);
    for (const std::shared_ptr<HIDJoystick>& joystick : m_Joysticks)
    {
        if (!SamePathIgnoringCase(joystick->GetPath(), path))
            continue;
        if (joystick->IsOpen())
        {
            // Copied before closing, so the message does not depend on what Close leaves in the
            // joystick.
            const std::string name = joystick->GetProductName();
            joystick->Close();
            WarningString(Format("Joystick disconnected (\"%s\").", name.c_str()));
        }
        break;
    }
    return 1;
}

bool RawInputManager::PollDevices()
{
    bool all = true;
    // Poll stands on the left of && so that it runs for each joystick, even after an earlier one
    // failed.
    for (const std::shared_ptr<HIDJoystick>& joystick : m_Joysticks)
        all = joystick->Poll() && all;
    return all;
}

RawInputManager* GetRawInputManager() { return s_Input.manager.get(); }

// --- Entry points ---------------------------------------------------------------------

bool InitInput(HWND window)
{
    if (s_Input.manager)
        return true;
    PrintToLog("<RI> Initializing input.\r\n");
    s_Input.manager = std::make_unique<RawInputManager>();
    if (!s_Input.manager->Init(window))
    {
        s_Input.manager.reset();
        PrintToLog("<RI> Input initialization failed.\r\n");
        return false;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // Limits the notifications to HID interfaces.
    HidD_GetHidGuid(&filter.dbcc_classguid);
    // A null result is not treated as an error: input works, but the window gets no notification
    // from this registration.
    s_Input.deviceNotification = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    return true;
}

bool IsInputInitialized() { return s_Input.manager != nullptr; }

void RebindInput(HWND window)
{
    if (s_Input.manager)
    {
        s_Input.manager->Rebind(false, window);
        // Throws away what was gathered for the old window.
        s_Input.manager->Update(true);
    }
    if (InputManager* input = GetInputManager())
        input->ClearFrameState();
}

void BindInputWindow(HWND window, bool fullScreen)
{
    if (s_Input.manager)
        s_Input.manager->Rebind(fullScreen, window);
    // Needs no manager, so the trails are handled even before InitInput.
    ApplyMouseTrailsRule(fullScreen);
}

void SetInputActive(bool active)
{
    if (s_Input.manager)
        s_Input.manager->SetActive(active);
}

void UpdateInput(bool discard)
{
    if (s_Input.manager)
        s_Input.manager->Update(discard);
}

void ResetInputAxes()
{
    // Waiting input is discarded before the reset, or the next frame would bring it back.
    if (s_Input.manager)
        s_Input.manager->Update(true);
    if (InputManager* input = GetInputManager())
        input->ResetInputAxes();
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    if (s_Input.manager)
        s_Input.manager->GetJoystickNames(names);
}

// Clears the handle after unregistering it, so that a later ResetInputLayer does not unregister it
// a second time.
void ShutdownInput()
{
    if (s_Input.deviceNotification)
    {
        UnregisterDeviceNotification(s_Input.deviceNotification);
        s_Input.deviceNotification = nullptr;
    }
    if (s_Input.manager)
    {
        s_Input.manager->Shutdown();
        s_Input.manager.reset();
    }
}

// Counts the buttons held, so the capture lasts until the final one is released: left down, right
// down, left up leaves a count of 1 and the mouse still captured.
void CaptureMouse(HWND window)
{
    if (s_Input.captureWindow == window && s_Input.captureCount > 0)
    {
        ++s_Input.captureCount;
        return;
    }
    if (s_Input.captureWindow)
        ReleaseCapture();
    SetCapture(window);
    // Set after SetCapture, because changing the capture can send WM_CAPTURECHANGED at once, and
    // its handler clears both fields.
    s_Input.captureWindow = window;
    s_Input.captureCount = 1;
}

void ReleaseMouse()
{
    // A button released after the capture was lost finds the count at 0 and must not push it
    // below.
    if (s_Input.captureCount <= 0)
        return;
    if (--s_Input.captureCount == 0)
    {
        // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
        s_Input.captureWindow = nullptr;
        ReleaseCapture();
    }
}

// Converts to client coordinates with y growing upwards from the bottom row. On failure position
// is left untouched.
bool GetInputPositionOfScreenPoint(HWND window, POINT screenPoint, Vector2f* position)
{
    if (!IsWindowVisible(window))
        return false;
    POINT client = screenPoint;
    if (!ScreenToClient(window, &client))
    {
        ReportError("<I.Mouse> Failed to convert screen coordinates to client:\r\n%s");
        return false;
    }
    // With a height of 600, client row 0 becomes 599 and row 599 becomes 0.
    const int height = GetScreenManagerInterface().GetHeight();
    *position = Vector2f(float(client.x), float(height - client.y - 1));
    return true;
}

void AppendUtf16UnitToInputString(uint16_t unit)
{
    InputManager* input = GetInputManager();
    // Every unit takes the waiting half, so a high surrogate not followed directly by a low one is
    // dropped.
    const uint16_t high = std::exchange(s_Input.pendingHighSurrogate, uint16_t(0));
    if (unit >= 0xD800 && unit <= 0xDBFF)
    {
        s_Input.pendingHighSurrogate = unit;
        return;
    }
    if (!input)
        return;
    // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low surrogate with
    // no high one before it is ignored.
    if (unit >= 0xDC00 && unit <= 0xDFFF)
    {
        if (high)
            AppendUtf8(input->GetInputStringInternal(),
                       0x10000u + ((uint32_t(high) - 0xD800u) << 10) + (uint32_t(unit) - 0xDC00u));
        return;
    }
    AppendUtf8(input->GetInputStringInternal(), unit);
}

// Keys and raw mouse motion are gathered by the manager for the next Update, while mouse buttons,
// cursor position and typed text reach the input manager at once.
LRESULT InputProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    RawInputManager* manager = s_Input.manager.get();
    InputManager* input = GetInputManager();
    // Captures the mouse on a press, so that the release is received even outside the window.
    auto press = [&](int code, bool down, bool capture) {
        if (down && capture)
            CaptureMouse(window);
        if (input)
            input->SetKeyState(code, down);
        if (!down && capture)
            ReleaseMouse();
    };
    switch (message)
    {
    case WM_INPUT:
        return manager ? manager->OnRawInput(window, message, wParam, lParam) : 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return manager ? manager->OnKeyMessage(window, message, wParam, lParam) : 0;
    case WM_CHAR:
    {
        // WCHAR is a code point here; UTF-16 units arrive one by one.
        const uint32_t c = wParam > 0xFFFF ? uint32_t(wParam) : uint32_t(wParam & 0xFFFF);
        // Of the control characters below 0x20, only backspace, line feed and carriage return are
        // passed on as text.
        if (c >= 0x20 || c == 8 || c == 10 || c == 13)
            AppendTypedCharacter(c);
        return 0;
    }
    case WM_MOUSEMOVE:
    {
        // The macros keep the sign, which matters because a captured mouse can be left of or above
        // the window.
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Vector2f position;
        if (ClientToScreen(window, &point) && GetInputPositionOfScreenPoint(window, point, &position) && input)
            input->SetMousePosition(position);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // In windows that receive double clicks, the second press arrives as this message instead of a
    // button-down. Without it that press would be lost and its release would have no matching
    // capture.
    case WM_LBUTTONDBLCLK: press(kMouseButtonKeyCode, true, true); return 0;
    case WM_LBUTTONUP: press(kMouseButtonKeyCode, false, true); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: press(kMouseButtonKeyCode + 1, true, true); return 0;
    case WM_RBUTTONUP: press(kMouseButtonKeyCode + 1, false, true); return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: press(kMouseButtonKeyCode + 2, true, true); return 0;
    case WM_MBUTTONUP: press(kMouseButtonKeyCode + 2, false, true); return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP:
    {
        // Button 1 gives 323 + 2 + 1 = 326, "mouse 3", and button 2 gives "mouse 4".
        const WORD which = HIWORD(wParam);
        if (which == 1 || which == 2)
            press(kMouseButtonKeyCode + 2 + which, message != WM_XBUTTONUP, true);
        return 0;
    }
    // The wheel is counted from raw input in OnRawInput, so adding it here would count each notch
    // twice.
    case WM_MOUSEWHEEL:
        if (handled)
            *handled = true;
        return 0;
    case WM_CAPTURECHANGED:
        // Another window may have taken the capture, so the count is dropped and later button
        // releases do not call ReleaseCapture.
        s_Input.captureWindow = nullptr;
        s_Input.captureCount = 0;
        return 0;
    case WM_DEVICECHANGE:
    {
        const DEV_BROADCAST_HDR* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (manager && header && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) &&
            header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
        {
            // The cast is valid only because the device type was checked above; other types have a
            // different layout after the header.
            const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
            manager->OnDeviceChange(std::wstring(device->dbcc_name), wParam == DBT_DEVICEARRIVAL);
        }
        return 0;
    }
    default:
        return 0;
    }
}
